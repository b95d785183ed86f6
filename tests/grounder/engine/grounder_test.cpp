// The Grounder: #const definitions, variables, sections, warnings, the
// steps of prepare and grounding in dependency order.
#include "grounder/engine/grounder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/program.h"

namespace engine_test {
namespace {

// Renders a statement or term as text. The storage goes along because names are held as interned
// ids, which print as text only with the storage that issued them.
std::string printed(const GlobalStorage& s, const Printable& p) {
  std::ostringstream out;
  p.print(&s, out);
  return out.str();
}

// --- #const ---------------------------------------------------------------

TEST(GrounderConst, FirstDefinitionWinsAndLaterOnesWarn) {
  GrounderFixture f;
  int n = f.grounder.internString("n");
  f.grounder.defineConst(n, StubTerm::number(3));
  // Capture starts after the first definition, so the compared text comes from the second one
  // alone.
  testing::internal::CaptureStderr();
  f.grounder.defineConst(n, StubTerm::number(4));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: multiple definitions of #const n\n");
  // The second definition is dropped after its warning: n stays 3 and does not become 4.
  Value v = f.grounder.evalConst(n);
  EXPECT_TRUE(v.equal(Value(Value::INT, 3)));
}

TEST(GrounderConst, UndefinedNameIsItsOwnSymbol) {
  GrounderFixture f;
  int a = f.grounder.internString("a");
  // The value has kind STRING and the name's own id as payload, so an undefined constant passes
  // through as a plain symbol instead of failing.
  EXPECT_TRUE(f.grounder.evalConst(a).equal(Value(Value::STRING, a)));
}

TEST(GrounderConst, ConstantsEvaluateThroughOtherConstants) {
  GrounderFixture f;
  int a = f.grounder.internString("a");
  int b = f.grounder.internString("b");
  // The definition names b before b has one. This works because a definition is evaluated when
  // evalConst asks for it, not when it is stored.
  f.grounder.defineConst(a, StubTerm::symbol(&f.grounder, "b"));
  f.grounder.defineConst(b, StubTerm::number(7));
  EXPECT_TRUE(f.grounder.evalConst(a).equal(Value(Value::INT, 7)));
  // Not cached: each use evaluates the definition again.
  EXPECT_TRUE(f.grounder.evalConst(a).equal(Value(Value::INT, 7)));
}

TEST(GrounderConst, CycleIsAnErrorFromEitherEndAndLeavesNoMark) {
  GrounderFixture f;
  int a = f.grounder.internString("a");
  int b = f.grounder.internString("b");
  f.grounder.defineConst(a, StubTerm::symbol(&f.grounder, "b"));
  f.grounder.defineConst(b, StubTerm::symbol(&f.grounder, "a"));
  // One grounder serves the three rounds, so the later two run after an evaluation that ended by
  // throwing. The message must be the same whether the walk enters the cycle at a or at b.
  for (int name : {a, b, a}) {
    try {
      f.grounder.evalConst(name);
      FAIL() << "no error";
    } catch (const MaltorException& e) {
      EXPECT_STREQ(e.what(), "Error: cyclic constant definition.");
    }
  }
}

TEST(GrounderConst, SelfReferenceIsACycle) {
  GrounderFixture f;
  int a = f.grounder.internString("a");
  f.grounder.defineConst(a, StubTerm::symbol(&f.grounder, "a"));
  EXPECT_THROW(f.grounder.evalConst(a), MaltorException);
}

// --- variables --------------------------------------------------------------

TEST(GrounderVariables, UidsInOrderOfFirstRegistration) {
  GrounderFixture f;
  int x = f.grounder.internString("X");
  int y = f.grounder.internString("Y");
  // Uids follow registration, not interning: Y was interned second but is registered first and
  // gets 1. Registering it again below returns that same 1 and leaves the count at 2.
  EXPECT_EQ(f.grounder.registerVar(y), 1);
  EXPECT_EQ(f.grounder.registerVar(x), 2);
  EXPECT_EQ(f.grounder.registerVar(y), 1);
  EXPECT_EQ(f.grounder.getVarName(2), "X");
  EXPECT_EQ(f.grounder.getVarName(1), "Y");
  EXPECT_EQ(f.grounder.numVars(), 2);
}

TEST(GrounderVariables, FreshNamesSkipRegisteredOnes) {
  GrounderFixture f;
  // With I_0 and I_2 taken, the search for a free number gives 1, then passes over 2 to 3, then
  // gives 4.
  f.grounder.registerVar(f.grounder.internString("I_0"));
  f.grounder.registerVar(f.grounder.internString("I_2"));
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(f.grounder.getString(f.grounder.newVariableName()));
  EXPECT_EQ(names, (std::vector<std::string>{"I_1", "I_3", "I_4"}));
  // Fresh names are not registered until a variable is built from them.
  EXPECT_EQ(f.grounder.numVars(), 2);
}

TEST(GrounderVariables, BindingTablesAreSizedAtPrepareAndGrowBeyond) {
  GrounderFixture f;
  f.rule(f.atom("p", {f.var("X")}), {f.atom("q", {f.var("X")})});
  // Gives q/1 a defining rule, so prepare has no undefined predicate to report.
  f.rule(f.atom("q", {StubTerm::number(1)}));
  f.grounder.prepare(false);
  EXPECT_EQ(f.grounder.bindingTableSize(), 3u);  // one variable + 2
  // Prepare sizes the tables but binds nothing: an unbound variable has an UNDEF value and binder
  // -1.
  EXPECT_EQ(f.grounder.getValue(1).kind, Value::UNDEF);
  EXPECT_EQ(f.grounder.getBinder(1), -1);
  // A uid registered after prepare is read as unbound and bound safely.
  EXPECT_EQ(f.grounder.getValue(50).kind, Value::UNDEF);
  // Uid 50 lies far outside the table of 3, so setValue has to grow it before writing. The last
  // argument, 4, is the binder recorded with the value.
  f.grounder.setValue(50, Value(Value::INT, 9), 4);
  EXPECT_TRUE(f.grounder.getValue(50).equal(Value(Value::INT, 9)));
  EXPECT_EQ(f.grounder.getBinder(50), 4);
  // Slots that growth creates on the way to 50 must read as unbound, not as binder 0, which would
  // be a valid binder.
  EXPECT_EQ(f.grounder.getBinder(49), -1);
  // Unbinding goes through the same call, with an undefined value and binder -1.
  f.grounder.setValue(50, Value(), -1);
  EXPECT_EQ(f.grounder.getValue(50).kind, Value::UNDEF);
}

// --- sections ---------------------------------------------------------------

TEST(GrounderSections, StatementsBeforeTheFirstMarkerJoinAnImplicitBase) {
  GrounderFixture f;
  StubRule* a = f.rule(f.atom("a"));
  StubRule* b = f.rule(f.atom("b"));
  // The warning is due at the first marker, where the earlier statements are found to have no
  // section, so capture has to start before that call and not at prepare.
  testing::internal::CaptureStderr();
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  StubRule* c = f.rule(f.atom("c"));
  // The expected text holds the warning once: by the second marker a section is already open, so c
  // needs no implicit one.
  f.grounder.beginIncSection(INC_VOLATILE, f.sym("t"));
  StubRule* d = f.rule(f.atom("d"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: There are statements not within a #base, #cumulative or #volatile section.\n"
            "         These Statements are put into the #base section.\n");
  // The implicit base counts as a section of its own and comes first, with a and b; the two
  // markers add one section each, with one statement each.
  ASSERT_EQ(f.grounder.getIncSections().size(), 3u);
  EXPECT_EQ(f.grounder.getIncSections()[0].count, 2);
  EXPECT_EQ(f.grounder.getIncSections()[1].count, 1);
  EXPECT_EQ(f.grounder.getIncSections()[2].count, 1);
  // Whatever prepare prints is dropped, since the warning text has already been compared above.
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(a->part(), INC_BASE);
  EXPECT_EQ(b->part(), INC_BASE);
  EXPECT_EQ(c->part(), INC_CUMULATIVE);
  EXPECT_TRUE(c->param().equal(f.sym("t")));
  EXPECT_EQ(d->part(), INC_VOLATILE);
}

TEST(GrounderSections, LeadingMarkerWarnsNothing) {
  GrounderFixture f;
  testing::internal::CaptureStderr();
  // This marker comes before the first statement, so the cumulative marker below finds nothing
  // left outside a section.
  f.grounder.beginIncSection(INC_BASE, Value());
  f.rule(f.atom("a"));
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GrounderSections, WithoutMarkersNoStatementGetsAPart) {
  GrounderFixture f;
  StubRule* a = f.rule(f.atom("a"));
  f.grounder.prepare(false);
  // Part 0 means no section was assigned. This holds for prepare(false); prepare(true) puts such
  // statements into INC_BASE, as the incremental-driven test shows.
  EXPECT_EQ(a->part(), 0);
}

// Statements made while preprocessing (pool copies) join the section of the
// statement they came from; consistency constraints join #base.
TEST(GrounderSections, StatementsAddedWhilePreprocessingKeepTheirOrigin) {
  GrounderFixture f;
  f.grounder.beginIncSection(INC_BASE, Value());
  f.rule(f.atom("a"));
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  StubRule* origin = f.rule(f.atom("b", {StubTerm::step(0)}));
  StubRule* copy = nullptr;
  StubRule* grandchild = nullptr;
  // The callback runs inside prepare, while the statement list is being processed. It captures
  // locals by reference, which is valid because prepare is called before this test body ends.
  origin->onPreprocess = [&](Grounder* g, StubRule*) {
    copy = new StubRule(new StubAtom(g, "c", {StubTerm::step(0)}), {});
    // The copy gets a callback of its own, so the test also covers a statement added by an added
    // statement. The section has to be handed down twice, from origin to copy to grandchild.
    copy->onPreprocess = [&](Grounder* g2, StubRule*) {
      grandchild = new StubRule(new StubAtom(g2, "e"), {});
      g2->addStatement(grandchild);
    };
    g->addStatement(copy);
  };
  // A cumulative rule mentioning a classically negated atom.
  f.rule(f.atom("d"), {new StubAtom(&f.grounder, "-q")});
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  testing::internal::GetCapturedStderr();
  // These two stop the test before the pointers are used if a callback did not run.
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(copy->part(), INC_CUMULATIVE);
  EXPECT_TRUE(copy->param().equal(f.sym("t")));
  EXPECT_EQ(grandchild->part(), INC_CUMULATIVE);
  // Three written rules, the copy, the constraint and the grandchild. The constraint sits at index
  // 4, between copy and grandchild, because the copy is preprocessed after the written rules and
  // appends the grandchild last.
  ASSERT_EQ(f.grounder.numStatements(), 6u);
  // The cast is unchecked and needs statement 4 to be a StubRule; a change in the order of added
  // statements must be followed here.
  auto* constraint = static_cast<StubRule*>(f.grounder.getStatement(4));
  EXPECT_EQ(printed(f.grounder, *constraint), ":- q, -q.");
  EXPECT_EQ(constraint->part(), INC_BASE);
}

// --- #domain ----------------------------------------------------------------

TEST(GrounderDomains, DeclarationsExpandFirstPositionSlowest) {
  GrounderFixture f;
  int p = f.grounder.internString("p");
  int x = f.grounder.internString("X");
  int y = f.grounder.internString("Y");
  int z = f.grounder.internString("Z");
  int w = f.grounder.internString("W");
  // Two positions with two alternatives each give 2 * 2 = 4 declarations: XZ, XW, YZ, YW. The last
  // position varies fastest.
  f.grounder.addDomainDeclaration(p, {{x, y}, {z, w}});
  // A reference to the grounder's own list, so the size check after the second declaration sees
  // the new entries without fetching the list again.
  const auto& d = f.grounder.getDomainDeclarations();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].variables, (std::vector<int32_t>{x, z}));
  EXPECT_EQ(d[1].variables, (std::vector<int32_t>{x, w}));
  EXPECT_EQ(d[2].variables, (std::vector<int32_t>{y, z}));
  EXPECT_EQ(d[3].variables, (std::vector<int32_t>{y, w}));
  f.grounder.addDomainDeclaration(p, {{x, y}});
  ASSERT_EQ(d.size(), 6u);
  // A second declaration for the same predicate is appended to the first and does not replace it:
  // one position with two alternatives adds two entries.
  EXPECT_EQ(d[4].variables, (std::vector<int32_t>{x}));
  EXPECT_EQ(d[5].variables, (std::vector<int32_t>{y}));
}

TEST(GrounderDomains, LiteralIsAddedOncePerRuleThatUsesTheVariable) {
  GrounderFixture f;
  int dom = f.grounder.internString("dom");
  int x = f.grounder.internString("X");
  int y = f.grounder.internString("Y");
  f.rule(f.atom("dom", {StubTerm::number(1)}));
  // X occurs three times, once in the head and twice in the body, yet dom(X) may be appended just
  // once.
  StubRule* withX = f.rule(f.atom("p", {f.var("X")}), {f.atom("q", {f.var("X"), f.var("X")})});
  StubRule* withoutX = f.rule(f.atom("r", {f.var("Z")}), {f.atom("s", {f.var("Z")})});
  // Declared after the rules that use X, because domain literals are added during prepare and not
  // when a rule is stored. The declaration also yields dom(Y), which matches no rule here.
  f.grounder.addDomainDeclaration(dom, {{x, y}});
  f.rule(f.atom("s", {StubTerm::number(1)}));
  f.rule(f.atom("q", {StubTerm::number(1), StubTerm::number(1)}));
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed(f.grounder, *withX), "p(X) :- q(X, X), dom(X).");
  EXPECT_EQ(printed(f.grounder, *withoutX), "r(Z) :- s(Z).");
}

// --- classical negation -------------------------------------------------------

TEST(GrounderClassicalNegation, OneConstraintPerPredicateWithFreshVariables) {
  GrounderFixture f;
  // Occupies I_0, so the constraint variables have to start at I_1.
  f.grounder.registerVar(f.grounder.internString("I_0"));
  // The first two rules share -q/2 and lead to one constraint; the third uses -q/1, a different
  // predicate, and leads to a second. Together with the three rules this makes five statements.
  f.rule(f.atom("a"), {new StubAtom(&f.grounder, "-q", {StubTerm::number(1), StubTerm::number(2)})});
  f.rule(f.atom("b"), {new StubAtom(&f.grounder, "-q", {StubTerm::number(3), StubTerm::number(4)})});
  f.rule(f.atom("c"), {new StubAtom(&f.grounder, "-q", {StubTerm::number(5)})});
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(f.grounder.numStatements(), 5u);
  EXPECT_EQ(printed(f.grounder, *f.grounder.getStatement(3)), ":- q(I_1, I_2), -q(I_1, I_2).");
  // Fresh numbering runs on across constraints: I_1 and I_2 went to the first, so this one gets
  // I_3.
  EXPECT_EQ(printed(f.grounder, *f.grounder.getStatement(4)), ":- q(I_3), -q(I_3).");
  // The constraint's variables are shared between its two atoms.
  auto* constraint = static_cast<StubRule*>(f.grounder.getStatement(3));
  auto* pos = static_cast<StubAtom*>(constraint->bodyAt(0));
  auto* neg = static_cast<StubAtom*>(constraint->bodyAt(1));
  // Equal uids are what make the two atoms join on the same value; equal printed names alone would
  // not prove that.
  EXPECT_EQ(pos->args()[0]->uid(), neg->args()[0]->uid());
  EXPECT_FALSE(pos->isNeg());
  // The minus belongs to the predicate's name. isNeg is a separate flag and stays false for -q
  // too.
  EXPECT_FALSE(neg->isNeg());
}

TEST(GrounderClassicalNegation, MissingFactoryIsAClearError) {
  // Built without the fixture, so nothing has supplied the factory that prepare needs to build the
  // constraint for -q.
  Grounder grounder{GrounderOptions()};
  grounder.addStatement(new StubRule(new StubAtom(&grounder, "a"), {new StubAtom(&grounder, "-q")}));
  EXPECT_THROW(grounder.prepare(false), MaltorException);
}

// --- never defined ---------------------------------------------------------

TEST(GrounderWarnings, NeverDefinedPredicateIsSolvedAndReportedOnce) {
  GrounderFixture f;
  f.rule(f.atom("p", {f.var("X")}), {f.atom("q", {f.var("X")})});
  f.rule(f.atom("r", {f.var("Y")}), {f.atom("q", {f.var("Y")})});
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  // Two rules read q/1, but the warning is given per predicate, not per use.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: q/1 is never defined.\n");
  Domain* q = f.domainOf("q", 1);
  // No rule can add atoms to q, so its empty domain counts as complete and the rules that read it
  // need not wait.
  EXPECT_TRUE(q->isSolved());
  EXPECT_EQ(q->getAtoms().size(), 0u);
}

TEST(GrounderWarnings, PredicateWithEmptyNameIsNotReported) {
  GrounderFixture f;
  f.rule(f.atom("p"), {f.atom("")});
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- grounding passes -------------------------------------------------------

struct PassCase {
  // Used as the suffix of the generated test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  // Whether the three markers are issued. Without them the same rules form a program with no
  // sections.
  bool sections;
  int ifixed;
  bool ibase;
  std::vector<std::string> lines;  // printed statements
};

class GrounderPasses : public testing::TestWithParam<PassCase> {};

// #base: b.   #cumulative t: c(t).   #volatile t: v(t).
TEST_P(GrounderPasses, StepsFollowTheOptions) {
  const PassCase& c = GetParam();
  // The options are handed to the grounder on construction, so they have to be filled in before
  // the fixture is built.
  GrounderOptions options;
  options.ifixed = c.ifixed;
  options.ibase = c.ibase;
  GrounderFixture f(options);
  if (c.sections) f.grounder.beginIncSection(INC_BASE, Value());
  f.rule(f.atom("b"));
  if (c.sections) f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  // The step term prints as the step being ground, which lets the expected lines show in which
  // steps a section ran.
  f.rule(f.atom("c", {StubTerm::step(0)}));
  if (c.sections) f.grounder.beginIncSection(INC_VOLATILE, f.sym("t"));
  f.rule(f.atom("v", {StubTerm::step(0)}));
  f.grounder.prepare(false);
  f.grounder.ground();
  EXPECT_EQ(f.output.lines, c.lines);
  EXPECT_EQ(f.output.initialized, 1);
  // However many steps ran, the output is finalized once, with true. The incremental-driven mode
  // passes false after each call instead.
  EXPECT_EQ(f.output.finalized, std::vector<bool>{true});
}

// With ifixed 2, the base runs once, the cumulative part in steps 1 and 2, and the volatile part
// in the last step alone, giving c(1), c(2), v(2). With 0, step 0 is also the last, so v(0)
// appears but no c. Without sections, ifixed and ibase have no effect and one pass at step 0
// grounds everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrounderPasses,
    testing::Values(
        PassCase{"NoSectionsOnePass", false, 5, false, {"b.", "c(0).", "v(0)."}},
        PassCase{"NoSectionsIgnoresIbase", false, -1, true, {"b.", "c(0).", "v(0)."}},
        PassCase{"FixedTwoRunsThreeSteps", true, 2, false, {"b.", "c(1).", "c(2).", "v(2)."}},
        PassCase{"FixedZero", true, 0, false, {"b.", "v(0)."}},
        PassCase{"IbaseOnePassOnly", true, 2, true, {"b."}}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST(GrounderGround, IncrementalProgramNeedsAFixedNumberOfSteps) {
  GrounderFixture f;
  // The default options set no number of steps, and this section makes the program incremental, so
  // ground cannot tell where to stop.
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  f.rule(f.atom("c", {StubTerm::step(0)}));
  f.grounder.prepare(false);
  try {
    f.grounder.ground();
    FAIL() << "no error";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "Error: A fixed number of incremental steps is needed to ground the program.");
  }
  // The error comes after the output was initialized and before it was finalized, so an output
  // must cope with a run that has no end call.
  EXPECT_EQ(f.output.initialized, 1);
  EXPECT_TRUE(f.output.finalized.empty());
  // The evaluator must be cleared on the error path as well, not just after a complete run.
  EXPECT_EQ(f.grounder.getEvaluator(), nullptr);
}

TEST(GrounderGround, ProgramsAreGroundInDependencyOrder) {
  GrounderFixture f;
  f.rule(f.atom("a"));
  f.rule(f.atom("b"), {f.atom("a")});
  f.rule(f.atom("c"));
  f.rule(f.atom("d"), {f.atom("c")});
  f.grounder.prepare(false);
  f.grounder.ground();
  // Both facts come before both dependent rules, with written order kept within each group.
  // Following each chain to its end would give a, b, c, d.
  EXPECT_EQ(f.output.lines, (std::vector<std::string>{"a.", "c.", "b.", "d."}));
}

TEST(GrounderGround, DebugTracesProgramsAndStatements) {
  GrounderOptions options;
  options.debug = true;
  GrounderFixture f(options);
  f.rule(f.atom("a"));
  // p and q need each other, so they form one program and are traced under a single heading.
  f.rule(f.atom("p"), {f.atom("q")});
  f.rule(f.atom("q"), {f.atom("p")});
  // A null head makes the rule a constraint, which prints with nothing before ":-".
  f.rule(nullptr, {f.atom("a")});
  // Capture covers prepare too. Nothing of it appears in the expected text because each body
  // predicate has a rule that defines it.
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  f.grounder.ground();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "grounding fact program...\n"
            "  a.\n"
            "grounding basic program...\n"
            "  p :- q.\n"
            "  q :- p.\n"
            "grounding normal program...\n"
            "  :- a.\n");
}

TEST(GrounderGround, NoOutputIsAClearError) {
  Grounder grounder{GrounderOptions()};
  // Prepare stays outside the expectation: it must succeed without an output, and the error
  // belongs to ground.
  grounder.prepare(false);
  EXPECT_THROW(grounder.ground(), MaltorException);
}

// The incremental-driven mode: each ground call runs up to and including
// firstVolatileStep on the first call, then one step per call.
TEST(GrounderGround, IncrementalDrivenModeWarnsWithoutSections) {
  GrounderFixture f;
  StubRule* a = f.rule(f.atom("a"));
  testing::internal::CaptureStderr();
  f.grounder.prepare(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: There are no #base, #cumulative or #volatile sections.\n");
  // Here a statement without markers is placed in the base, so it can be ground once and left out
  // of later steps.
  EXPECT_EQ(a->part(), INC_BASE);
  f.grounder.ground();
  // The counter holds the step that comes next: the first call leaves it at 2, and the second
  // moves it on by one.
  EXPECT_EQ(f.grounder.getIncStep(), 2);
  f.grounder.ground();
  EXPECT_EQ(f.grounder.getIncStep(), 3);
  EXPECT_EQ(f.output.initialized, 1);
  // The second call reinitializes the output instead of initializing it again.
  EXPECT_EQ(f.output.reinitialized, 1);
  EXPECT_EQ(f.output.finalized, (std::vector<bool>{false, false}));
  // The second call adds no line: a base statement is not ground again.
  EXPECT_EQ(f.output.lines, std::vector<std::string>{"a."});
}

}  // namespace
}  // namespace engine_test
