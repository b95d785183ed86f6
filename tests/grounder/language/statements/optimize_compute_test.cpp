// Optimize and compute statements, and t-atoms, read by the rule-language
// parser through the Grounder into the plain-text writer: which instances
// each statement keeps, the order of the statements, the safety of their
// elements and the refusals.
#include <memory>
#include <sstream>
#include <string>

#include "grounder/base/maltor_exception.h"
#include "grounder/language/statements/literal_statement.h"
#include "grounder/language/statements/optimize_compute.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/parsed_program.h"

namespace language_test {
namespace {

using zorvane_test::groundText;

// a, b and c may each hold or not.
const char* const kOpen = "a :- not na. na :- not a. b :- not nb. nb :- not b. c :- not nc. nc :- not c. ";
const char* const kOpenText =
    "a :- not na.\nna :- not a.\nb :- not nb.\nnb :- not b.\nc :- not nc.\nnc :- not c.\n";

struct StatementCase {
  const char* name;
  const char* program;  // after kOpen
  const char* output;   // after kOpenText
};

class StatementText : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementText, KeepsTheseInstances) {
  const StatementCase& c = GetParam();
  EXPECT_EQ(groundText(std::string(kOpen) + c.program), std::string(kOpenText) + c.output)
      << c.program;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementText,
    ::testing::Values(
        // A multiset drops weight 0; an element without weight weighs 1 and
        // a negative weight stays.
        StatementCase{"Multiset", "minimize [a = 2, b = 0, not c, b = 0 - 3].",
                      "minimize [ a = 2, not c = 1, b = -3 ].\n"},
        // A set counts each literal once, an atom and its negation apart.
        StatementCase{"Set", "maximize {a, a, not a}.", "maximize [ a = 1, not a = 1 ].\n"},
        StatementCase{"Empty", "minimize []. compute {}.", "minimize [  ].\ncompute 1 {  }.\n"},
        // Facts leave every statement; an impossible atom leaves optimize
        // statements, but a compute statement keeps demanding it.
        StatementCase{"FactsAndImpossibleAtoms",
                      "f. g :- h, not a. minimize [f, g, a]. compute 3 {f, g, a, a}.",
                      "f.\nminimize [ a = 1 ].\ncompute 3 { g, a }.\n"},
        // Optimize statements keep input order whatever they depend on.
        StatementCase{"InputOrder", "d :- a. minimize [d]. minimize [a]. maximize [b].",
                      "d :- a.\nminimize [ d = 1 ].\nminimize [ a = 1 ].\nmaximize [ b = 1 ].\n"},
        // Every instance of a multiset element counts; a set keeps the first.
        StatementCase{"RepeatedInstances",
                      "q(1,1). q(1,2). p(X) :- q(X,Y), a. minimize [p(X) : q(X,Y) = Y]. "
                      "minimize {p(X) : q(X,Y)}.",
                      "q(1,1).\nq(1,2).\np(1) :- a.\nminimize [ p(1) = 1, p(1) = 2 ].\n"
                      "minimize [ p(1) = 1 ].\n"},
        // A pool in an element makes one element per alternative, each with
        // the element's weight.
        StatementCase{"Pools", "q(1) :- a. q(2) :- b. minimize [q(1;2) = 3]. compute {q(1;2)}.",
                      "q(1) :- a.\nq(2) :- b.\nminimize [ q(1) = 3, q(2) = 3 ].\n"
                      "compute 1 { q(1), q(2) }.\n"},
        // Weights from the conditions: a weighted cover.
        StatementCase{"WeightedElements",
                      "w(1,5). w(2,7). in(X) :- w(X,W), not out(X). out(X) :- w(X,W), not in(X). "
                      "minimize [in(X) : w(X,W) = W].",
                      "w(1,5).\nw(2,7).\nin(1) :- not out(1).\nin(2) :- not out(2).\n"
                      "out(1) :- not in(1).\nout(2) :- not in(2).\n"
                      "minimize [ in(1) = 5, in(2) = 7 ].\n"}));

TEST(StatementSafety, EveryElementBindsItsOwnVariables) {
  // X is bound by the conditions of the first element only; in the second
  // it is unbound, in optimize and compute statements alike.
  const char* programs[] = {
      "q(1). r(1). p(X) :- q(X). compute {p(X) : q(X), r(X)}.",
      "q(1). r(1). p(X) :- q(X). minimize [p(X) : q(X), r(X)].",
  };
  for (const char* program : programs) {
    testing::internal::CaptureStderr();
    std::string error = errorOf([&] { groundText(program); });
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Error: the program is not groundable.") << program;
    EXPECT_NE(report.find("weakly restricted variables: { X }"), std::string::npos) << report;
  }
  EXPECT_EQ(groundText("q(1). r(1). p(X) :- q(X). compute {p(X) : q(X), r(X) : q(X)}."),
            "q(1).\nr(1).\np(1).\ncompute 1 {  }.\n");
}

TEST(StatementForms, PrintsAsWritten) {
  Grounder grounder{GrounderOptions()};
  zorvane_test::parseProgram(
      &grounder, "minimize [p(X) : q(X) = X, not r]. maximize {s}. compute 3 {a, not b : c}.",
      nullptr);
  ASSERT_EQ(grounder.numStatements(), 3u);
  std::string text;
  for (size_t i = 0; i < grounder.numStatements(); ++i) {
    std::ostringstream out;
    grounder.getStatement(i)->print(&grounder, out);
    text += out.str();
  }
  EXPECT_EQ(text,
            "minimize [p(X) : q(X) = X, not r = 1].\nmaximize {s = 1}.\ncompute {a = 1, not b : c = 1}.\n");
  auto* compute = dynamic_cast<LiteralStatement*>(grounder.getStatement(2));
  ASSERT_NE(compute, nullptr);
  EXPECT_EQ(compute->getFlag(), 0);
  EXPECT_EQ(static_cast<ComputeLiteral*>(compute->getLiteral())->getModels(), 3);
}

TEST(StatementForms, IncrementalSectionsRefuseThem) {
  testing::internal::CaptureStderr();
  std::string error = errorOf([] { groundText("#base. a. #cumulative t. minimize [a]."); });
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "Error: unsupported statement.");
  EXPECT_EQ(report,
            "The following statement cant be used with the incremental interface: \n"
            "\tminimize [a = 1].\n\n");
}

TEST(TAtomText, SeedsFromHeadsAndComparisonsInBodies) {
  // Heads give f(1) and f(2) their seeds (here facts); the body seed
  // f(X) #= 3 holds only where a head derived it, and the comparisons are
  // left in the rules for the extension. T-atoms print as atoms of their
  // relation predicates.
  testing::internal::CaptureStderr();
  EXPECT_EQ(groundText("#nherb f/1. d(1). d(2). f(X) #= X + 2 :- d(X). "
                   "p(X) :- d(X), f(X) #= 3. :- f(2) #< 4. q :- not f(1) #!= 1."),
            "d(1).\nd(2).\n :- #<(f(2),4).\nq :- not #!=(f(1),1).\n#=(f(1),3).\n#=(f(2),4).\n"
            "p(1).\n");
  testing::internal::GetCapturedStderr();
  // Under a choice the seed stays in the body.
  EXPECT_EQ(groundText("#nherb f. a :- not b. b :- not a. f #= 1 :- a. p :- f #= 1. r :- not f #= 2."),
            "a :- not b.\nb :- not a.\n#=(f,1) :- a.\np :- #=(f,1).\nr.\n");
}

TEST(TAtomText, EqualityBindsOnlyWhatNothingElseBinds) {
  // d binds X first, so X #= 3 is a test that always holds (no f-term); as
  // the only binder of Y, f(Y) #= 5 takes Y from the derived seeds.
  testing::internal::CaptureStderr();
  EXPECT_EQ(groundText("d(3). d(4). p(X) :- d(X), X #= 3."),
            "d(3).\nd(4).\np(3) :- #=(3,3).\np(4) :- #=(4,3).\n");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(groundText("#nherb f/1. a :- not b. b :- not a. f(1) #= 5 :- a. f(2) #= 6. q(Y) :- f(Y) #= 5."),
            "a :- not b.\nb :- not a.\n#=(f(2),6).\n#=(f(1),5) :- a.\nq(1) :- #=(f(1),5).\n");
}

TEST(TAtomText, DebugOptionTracesWithoutChangingTheGrounding) {
  const char* program = "#nherb f/1. d(1). f(X) #= 2 :- d(X). p(X) :- d(X), f(X) #= 2, f(X) #> 1.";
  testing::internal::CaptureStderr();
  const std::string plain = groundText(program);
  testing::internal::GetCapturedStderr();
  GrounderOptions debug;
  debug.debug = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(groundText(program, debug), plain);
  const std::string trace = testing::internal::GetCapturedStderr();
  for (const char* line : {"TAtomPredicateLiteral::TAtomPredicateLiteral(#=) ",
                           "TAtomPredicateLiteral::createNode3() ", "tatompred's convert()\n",
                           "arg is FuncSymbol: f(1)\narg's functor uid=", "nTerms=1\n",
                           "convert() using values:\n  val(0)=f(1)\n  val(1)=2\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
}

TEST(TAtomText, HeadWithoutExactlyOneFTermStopsGrounding) {
  EXPECT_EQ(errorOf([] { groundText("#nherb f/1. a #= 3."); }),
            "error: t-atoms in the head of rules must contain at least one non-Herbrand term");
  EXPECT_EQ(errorOf([] { groundText("#nherb f/1. f(1) #= f(2)."); }),
            "error: dependent t-atoms cannot occur in the head of rules");
}

TEST(TAtomText, OnlyEqualityBindsAVariable) {
  testing::internal::CaptureStderr();
  std::string error = errorOf([] { groundText("#nherb f/1. d(1). p(X) :- f(1) #< X."); });
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "Error: the program is not groundable.");
  EXPECT_NE(report.find("weakly restricted variables: { X }"), std::string::npos) << report;
}

}  // namespace
}  // namespace language_test
