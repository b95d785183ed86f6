// Normal rules read by the rule-language parser through the Grounder and
// the plain-text writer: what each program grounds to, line by line in
// output order, and the rule's own steps (printing, pool copies, section
// flags, emission forms).
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/output/objects.h"
#include "grounder/output/text_writer.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/parsed_program.h"

namespace language_test {
namespace {

using zorvane_test::groundText;

GrounderOptions steps(int ifixed, bool ibase = false, bool bindersplit = true) {
  GrounderOptions options;
  options.ifixed = ifixed;
  options.ibase = ibase;
  options.bindersplit = bindersplit;
  return options;
}

struct GroundCase {
  const char* name;
  const char* program;
  const char* output;
  GrounderOptions options = GrounderOptions();
};

class GroundProgram : public ::testing::TestWithParam<GroundCase> {};

TEST_P(GroundProgram, PrintsExactlyTheseLines) {
  const GroundCase& c = GetParam();
  EXPECT_EQ(groundText(c.program, c.options), c.output) << c.program;
}

INSTANTIATE_TEST_SUITE_P(
    Normal, GroundProgram,
    ::testing::Values(
        // Components in breadth-first order from the roots.
        GroundCase{"ComponentOrder", "a. b :- a. c. d :- c.", "a.\nc.\nb.\nd.\n"},
        // Matches follow the walk order of the domain's table.
        GroundCase{"WalkOrder", "e(10). e(200). p(X) :- e(X).",
                   "e(10).\ne(200).\np(200).\np(10).\n"},
        // Body facts are dropped, so a rule over facts becomes a fact; an
        // unsolved body literal stays.
        GroundCase{"FactBodiesAndNegation",
                   "a :- not b. b :- not a. e(1). e(2). p(X) :- e(X), a. q(X) :- e(X), not a.",
                   "a :- not b.\nb :- not a.\ne(1).\ne(2).\np(1) :- a.\np(2) :- a.\n"
                   "q(1) :- not a.\nq(2) :- not a.\n"},
        // A negative literal over a solved domain: false on its tuples,
        // dropped elsewhere.
        GroundCase{"NegationOverSolved", "e(1..3). f(2). p(X) :- e(X), not f(X).",
                   "e(1).\ne(2).\ne(3).\nf(2).\np(1).\np(3).\n"},
        // A head that is a fact already suppresses the instance.
        GroundCase{"HeadFactSuppresses", "p(1). e(1). e(2). p(X) :- e(X).",
                   "p(1).\ne(1).\ne(2).\np(2).\n"},
        GroundCase{"IntegrityConstraints",
                   "a :- not b. b :- not a. e(1). :- e(X), a. :- e(X).",
                   "a :- not b.\nb :- not a.\ne(1).\n :- a.\n :- .\n"},
        GroundCase{"BuiltinLiterals",
                   "e(1..4). p(X,Y) :- e(X), e(Y), X < Y, Y == X + 2. q(Z) :- e(X), Z = X * 10, "
                   "Z >= 30.",
                   "e(1).\ne(2).\ne(3).\ne(4).\np(1,3).\np(2,4).\nq(30).\nq(40).\n"},
        GroundCase{"ArithmeticInHeadAndBodyAtoms", "e(1). e(2). p(X+1) :- e(X). q(X) :- e(X), p(X*2).",
                   "e(1).\ne(2).\np(2).\np(3).\nq(1).\n"},
        // Pools: one rule per head alternative, each with the whole body;
        // in a body every alternative must hold.
        GroundCase{"Pools", "q(1). p(1;2). r :- q(1;2). s :- q(1;1). t(X;Y) :- p(X), Y = X + 5.",
                   "q(1).\np(1).\np(2).\ns.\nt(1).\nt(2).\nt(6).\nt(7).\n"},
        // The pool copy of a head with an interval keeps the interval's
        // range literal.
        GroundCase{"PoolAndIntervalInOneHead", "p(1..2, a;b).",
                   "p(1,a).\np(2,a).\np(1,b).\np(2,b).\n"},
        GroundCase{"IntervalsInBodies", "e(2). p(X) :- e(Y), X = 1..Y. q(X) :- p(X), X = 3..1.",
                   "e(2).\np(1).\np(2).\n"},
        // A non-integer value is simply outside an interval.
        GroundCase{"IntervalAgainstSymbols", "r(a,b). r(2,c). p(X) :- r(1..3,X).",
                   "r(a,b).\nr(2,c).\np(c).\n"},
        GroundCase{"ClassicalNegation", "-p(1). p(1). -p(2). q :- -p(X). r :- -p(2), -p(3).",
                   "-p(1).\np(1).\n-p(2).\nq.\n :- .\n"},
        GroundCase{"ConstAndDomain",
                   "#const n = 3. #const n = 4. #domain e(X). e(1..n). p(X). q(X,Y) :- p(Y), Y < X.",
                   "e(1).\ne(2).\ne(3).\np(1).\np(2).\np(3).\nq(2,1).\nq(3,1).\nq(3,2).\n"},
        GroundCase{"FunctionSymbols", "e(f(1)). e(g(a)). p(X) :- e(f(X)). q(f(X+1)) :- p(X).",
                   "e(f(1)).\ne(g(a)).\np(1).\nq(f(2)).\n"},
        // Recursion: the least model is printed as facts.
        GroundCase{"Recursion", "e(1..3). p(1). p(X) :- e(X), q(X). q(Y) :- e(Y), p(X), Y = X + 1.",
                   "e(1).\ne(2).\ne(3).\np(1).\np(2).\np(3).\nq(2).\nq(3).\n"}),
    [](const ::testing::TestParamInfo<GroundCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Incremental, GroundProgram,
    ::testing::Values(
        // The base part once, the cumulative part from step 1 with the
        // parameter standing for the step; recursion across steps.
        GroundCase{"CumulativeAcrossSteps",
                   "#base. p(0). #cumulative t. p(t) :- q(t). q(t) :- p(t-1).",
                   "p(0).\np(1).\nq(1).\np(2).\nq(2).\n", steps(2)},
        GroundCase{"VolatileInTheLastStepOnly",
                   "#base. a :- not b. b :- not a. #volatile t. v(t) :- a. #cumulative t. c(t).",
                   "a :- not b.\nb :- not a.\nc(1).\nc(2).\nv(2) :- a.\n", steps(2)},
        GroundCase{"IbaseSwitchesTheOtherPartsOff",
                   "#base. p(0). #cumulative t. p(t). #volatile t. q(t).", "p(0).\n",
                   steps(-1, true)},
        GroundCase{"StatementsBeforeTheFirstMarkerAreBase",
                   "a :- not b. b :- not a. #cumulative t. c(t) :- a.",
                   "a :- not b.\nb :- not a.\nc(1) :- a.\n", steps(1)},
        // Pool copies of the head are ground in the same steps as the rule.
        GroundCase{"BasePoolCopiesOnce",
                   "#base. a :- not b. b :- not a. p(1;2) :- a.",
                   "a :- not b.\nb :- not a.\np(1) :- a.\np(2) :- a.\n", steps(2)},
        GroundCase{"CumulativePoolCopiesFromStepOne",
                   "#base. a :- not b. b :- not a. #cumulative t. p(t;t+10) :- a.",
                   "a :- not b.\nb :- not a.\np(1) :- a.\np(11) :- a.\np(2) :- a.\np(12) :- a.\n",
                   steps(2)},
        GroundCase{"VolatilePoolCopiesInTheLastStep",
                   "#base. a :- not b. b :- not a. #volatile t. p(t;t+10) :- a.",
                   "a :- not b.\nb :- not a.\np(2) :- a.\np(12) :- a.\n", steps(2)},
        GroundCase{"IbasePoolCopiesNever",
                   "#base. p(0). #cumulative t. p(t;t+10). #volatile t. q(t;t+10).",
                   "p(0).\n", steps(-1, true)}),
    [](const ::testing::TestParamInfo<GroundCase>& info) { return info.param.name; });

TEST(GroundProgramErrors, UnsafeRulesAndMissingStepsFail) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(errorOf([] { groundText("e(1). p(X) :- e(Y), not q(X)."); }),
            "Error: the program is not groundable.");
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("weakly restricted variables: { X }"), std::string::npos) << report;
  EXPECT_NE(report.find("p(X) :- e(Y), not q(X)."), std::string::npos) << report;

  EXPECT_EQ(errorOf([] { groundText("#cumulative t. p(t)."); }),
            "Error: A fixed number of incremental steps is needed to ground the program.");
  // Ordering comparisons of different kinds fail at grounding time.
  EXPECT_EQ(errorOf([] { groundText("e(1). e(a). p(X) :- e(X), X < 2."); }),
            "error: comparing different types");
}

class NormalRuleTest : public LanguageTest {
 protected:
  void read(const std::string& text) { zorvane_test::parseProgram(&grounder, text, nullptr); }
  NormalRule* rule(size_t i) { return dynamic_cast<NormalRule*>(grounder.getStatement(i)); }
  std::string statements() {
    std::string out;
    for (size_t i = 0; i < grounder.numStatements(); ++i) {
      out += printed(*grounder.getStatement(i)) + "\n";
    }
    return out;
  }
};

TEST_F(NormalRuleTest, PrintForms) {
  read("p. :- q. p(X) :- q(X), not r.");
  EXPECT_EQ(statements(), "p.\n :- q.\np(X) :- q(X), not r.\n");
}

TEST_F(NormalRuleTest, PreprocessingExpandsHeadPoolsIntoRulesAndBodyPoolsIntoLiterals) {
  read("p(1;2). p :- q(1;2). r(X;Y) :- s(X,Y), X = 1..2.");
  ::testing::internal::CaptureStderr();  // q/1 and s/2 are never defined
  grounder.prepare(false);
  ::testing::internal::GetCapturedStderr();
  // The check has split s over the relevant variable ("true").
  EXPECT_EQ(statements(),
            "p(1).\n"
            "p :- q(1), q(2).\n"
            "r(X) :- s(X, Y), X = I_0, I_0 = [1, 2], true.\n"
            "p(2).\n"
            "r(Y) :- s(X, Y), X = I_1, I_1 = [1, 2], true.\n");
}

TEST_F(NormalRuleTest, OneConsistencyConstraintPerClassicallyNegatedPredicate) {
  read("e(1,2). -q(1,2). -q(X,Y) :- e(X,Y). r :- -q(1,1), not -q(2,2). s :- -q(1).");
  ::testing::internal::CaptureStderr();  // q/2 and q/1 are never defined
  grounder.prepare(false);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(statements(),
            "e(1, 2).\n-q(1, 2).\n-q(X, Y) :- e(X, Y).\nr :- -q(1, 1), not -q(2, 2).\n"
            "s :- -q(1).\n"
            " :- q(I_0, I_1), -q(I_0, I_1).\n :- q(I_2), -q(I_2).\n");
}

TEST_F(NormalRuleTest, IncrementalFlagsAndTheDeltaMarker) {
  GrounderOptions options;
  options.ifixed = 2;
  Grounder fixed(options);
  zorvane_test::parseProgram(
      &fixed, "#base. b(1;2). #cumulative t. c(t;t+1). #volatile t. v(t;0) :- c(t).", nullptr);
  fixed.prepare(false);
  std::vector<std::string> lines;
  std::vector<uint32_t> flags;
  for (size_t i = 0; i < fixed.numStatements(); ++i) {
    std::ostringstream out;
    fixed.getStatement(i)->print(&fixed, out);
    lines.push_back(out.str());
    flags.push_back(dynamic_cast<NormalRule*>(fixed.getStatement(i))->getFlags() &
                    NormalRule::SECTION_FLAGS);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"b(1).", "c(incremental).",
                                             "v(incremental) :- c(incremental), delta.", "b(2).",
                                             "c(I_0) :- I_0 = (incremental + 1).",
                                             "v(0) :- c(incremental), delta."}));
  const uint32_t base = NormalRule::ENABLED | NormalRule::BASE;
  EXPECT_EQ(flags, (std::vector<uint32_t>{base, NormalRule::CUMULATIVE, NormalRule::LAST_STEP, base,
                                          NormalRule::CUMULATIVE, NormalRule::LAST_STEP}));
}

TEST_F(NormalRuleTest, VolatileRulesWaitForTheFirstVolatileStepWithoutFixedSteps) {
  read("#volatile t. v(t). #cumulative t. c(t).");
  grounder.prepare(false);
  EXPECT_EQ(rule(0)->getFlags() & NormalRule::SECTION_FLAGS,
            uint32_t(NormalRule::FIRST_VOLATILE_STEP));
  EXPECT_EQ(printed(*rule(0)), "v(incremental) :- delta.");
}

TEST_F(NormalRuleTest, SearchIsKeptReleasedAcrossDrivenStepsAndRebuilt) {
  read("#base. e(1..3). q(2). #cumulative t. p(t,X) :- e(X), X < t, not q(X).");
  std::ostringstream out;
  NS_OUTPUT::LparseOutput output(&out);
  grounder.setOutput(&output);
  grounder.prepare(true);
  grounder.ground();  // steps 0 and 1
  EXPECT_EQ(out.str(), "e(1).\ne(2).\ne(3).\nq(2).\n");
  NormalRule* cumulative = rule(2);
  EXPECT_TRUE(cumulative->hasSearch());
  out.str("");
  grounder.ground();  // step 2
  EXPECT_EQ(out.str(), "p(2,1).\n");
  out.str("");
  grounder.ground();  // step 3: not q(2) fails
  EXPECT_EQ(out.str(), "p(3,1).\n");
}

// A body literal that converts to a conjunction of two atoms, as a
// conjunction aggregate does. Built by hand, not parsed: it is never a fact
// and always matches, which keeps the rule's emission apart from the
// aggregate's own matching (the aggregate tests parse that).
class ConjunctionLiteral : public PredicateLiteral {
 public:
  ConjunctionLiteral(Grounder* g, int name, int other)
      : PredicateLiteral(g, name, TermVector()), other_(g, other, TermVector()) {}
  bool isFact(Grounder*) override { return false; }
  bool match(Grounder*) override { return true; }
  std::unique_ptr<NS_OUTPUT::Object> convert() override {
    std::unique_ptr<NS_OUTPUT::Object> first(PredicateLiteral::convert());
    std::unique_ptr<NS_OUTPUT::Object> second(other_.convert());
    NS_OUTPUT::ObjectVector both{first.release(), second.release()};
    return std::make_unique<NS_OUTPUT::Conjunction>(both);
  }

 private:
  PredicateLiteral other_;
};

TEST_F(NormalRuleTest, EmissionFlattensConjunctionsAndPicksTheForm) {
  read("a :- not b. b :- not a.");
  LiteralVector first;
  first.emplace_back(new ConjunctionLiteral(&grounder, str("x"), str("y")));
  grounder.addStatement(new NormalRule(new PredicateLiteral(&grounder, str("h"), TermVector()),
                                       std::move(first)));
  LiteralVector second;
  second.emplace_back(new ConjunctionLiteral(&grounder, str("x"), str("z")));
  second.emplace_back(new PredicateLiteral(&grounder, str("a"), TermVector()));
  grounder.addStatement(new NormalRule(nullptr, std::move(second)));
  std::ostringstream out;
  NS_OUTPUT::LparseOutput output(&out);
  grounder.setOutput(&output);
  ::testing::internal::CaptureStderr();  // x/0 is never defined
  grounder.prepare(false);
  ::testing::internal::GetCapturedStderr();
  grounder.ground();
  EXPECT_EQ(out.str(), "a :- not b.\nb :- not a.\nh :- x, y.\n :- x, z, a.\n");
}

}  // namespace
}  // namespace language_test
