// The groundability check of Programs: what moves forward, what binds,
// and which rule and variables the report names.
#include "grounder/engine/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "grounder/base/maltor_exception.h"

namespace engine_test {
namespace {

// The storage is passed along with the object because printing needs it; callers hand over the
// fixture's grounder for it.
std::string printed(const GlobalStorage& s, const Printable& p) {
  std::ostringstream out;
  p.print(&s, out);
  return out.str();
}

// Runs prepare; gives the report on standard error and whether it failed
// with the groundability error.
struct PrepareResult {
  std::string err;
  bool refused = false;
};
// The expected exception is swallowed here, so a test can compare the report after a refused
// preparation just as after a successful one.
PrepareResult prepare(GrounderFixture& f) {
  PrepareResult r;
  testing::internal::CaptureStderr();
  try {
    f.grounder.prepare(false);
  } catch (const MaltorException& e) {
    // A non-fatal check, so a wrong message still lets the capture below be ended and the result
    // be returned.
    EXPECT_STREQ(e.what(), "Error: the program is not groundable.");
    r.refused = true;
  }
  // Reached on both paths. The capture has to end before the next one starts, since gtest allows
  // only one standard error capturer at a time.
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

// q(X) :- p(X) is entered first but has to wait, as p still has an open definition. p(X) :- d(X),
// q(X) gets X from d, which lies in an earlier Program, so it is safe at once. Counting it off
// completes p, and p then binds X in the waiting rule.
TEST(ProgramCheck, SafeStatementThatCompletesAPredicateIsMovedForward) {
  GrounderFixture f;
  f.rule(f.atom("d", {StubTerm::number(1)}));
  StubRule* first = f.rule(f.atom("q", {f.var("X")}), {f.atom("p", {f.var("X")})});
  StubRule* second =
      f.rule(f.atom("p", {f.var("X")}), {f.atom("d", {f.var("X")}), f.atom("q", {f.var("X")})});
  PrepareResult r = prepare(f);
  EXPECT_FALSE(r.refused) << r.err;
  // Fatal on purpose, because the next line indexes the second Program. The fact d(1) stands alone
  // in the first; p and q depend on each other and share the second.
  ASSERT_EQ(f.grounder.numPrograms(), 2u);
  Program* component = f.grounder.getProgram(1);
  StatementSpan order = component->getStatements();
  EXPECT_EQ(std::vector<Statement*>(order.begin(), order.end()), (std::vector<Statement*>{second, first}));
  // After the check every definition has been counted off.
  EXPECT_TRUE(f.domainOf("p", 1)->isComplete());
  EXPECT_TRUE(f.domainOf("q", 1)->isComplete());
}

// Each rule could get X only from the other's head, so neither predicate is ever completed and no
// rule can go first.
TEST(ProgramCheck, MutualRecursionBindsNothingAndNamesTheLastRule) {
  GrounderFixture f;
  f.rule(f.atom("p", {f.var("X")}), {f.atom("q", {f.var("X")})});
  f.rule(f.atom("q", {f.var("X")}), {f.atom("p", {f.var("X")})});
  PrepareResult r = prepare(f);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.err,
            "the following rule cannot be grounded, weakly restricted variables: { X }\n"
            "\tq(X) :- p(X).\n");
}

// A recursive predicate never binds variables inside its own component,
// even where a base rule gives it some atoms.
TEST(ProgramCheck, RecursivePredicateDoesNotBindInItsOwnComponent) {
  GrounderFixture f;
  f.rule(f.atom("e", {StubTerm::number(1), StubTerm::number(2)}));
  f.rule(f.atom("r", {f.var("X"), f.var("Y")}), {f.atom("e", {f.var("X"), f.var("Y")})});
  // e binds Z and Y, which leaves X, found only in the recursive atom. The base rule is safe, but
  // r stays incomplete while this second definition is open, so only X is listed.
  f.rule(f.atom("r", {f.var("X"), f.var("Y")}),
         {f.atom("r", {f.var("X"), f.var("Z")}), f.atom("e", {f.var("Z"), f.var("Y")})});
  PrepareResult r = prepare(f);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.err,
            "the following rule cannot be grounded, weakly restricted variables: { X }\n"
            "\tr(X, Y) :- r(X, Z), e(Z, Y).\n");
}

// Variables are listed by uid (order of first occurrence), not by name.
TEST(ProgramCheck, UnboundVariablesAreListedByUid) {
  GrounderFixture f;
  // Registering the names up front fixes the uids in the order B, C, A, which differs from the
  // alphabet and from the order in both atoms of the rule below.
  for (const char* name : {"B", "C", "A"}) f.grounder.registerVar(f.grounder.internString(name));
  // Defines s, so that the expected text holds no warning about an undefined predicate.
  f.rule(f.atom("s", {StubTerm::number(1), StubTerm::number(1), StubTerm::number(1)}));
  f.rule(f.atom("r", {f.var("A"), f.var("C"), f.var("B")}),
         {f.notAtom("s", {f.var("A"), f.var("B"), f.var("C")})});
  PrepareResult r = prepare(f);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.err,
            "the following rule cannot be grounded, weakly restricted variables: { B, C, A }\n"
            "\tr(A, C, B) :- not s(A, B, C).\n");
}

// n and m depend on each other through negation and stay unsolved, while s is a fact. Of the three
// conditions s, n, m the report therefore lists just n and m.
TEST(ProgramCheck, UnsolvedConditionsAreReported) {
  GrounderFixture f;
  f.rule(f.atom("n"), {f.notAtom("m")});
  f.rule(f.atom("m"), {f.notAtom("n")});
  f.rule(f.atom("s"));
  f.rule(f.atom("h"), {new StubConditional(&f.grounder, "k",
                                           {f.atom("s"), f.atom("n"), f.atom("m")})});
  PrepareResult r = prepare(f);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.err,
            "Warning: k/0 is never defined.\n"
            "the following rule cannot be grounded, non domain predicates : { n, m }\n"
            "\th :- k.\n");
}

// Only the first failing Program reports; none after it is checked.
TEST(ProgramCheck, CheckingStopsAtTheFirstFailure) {
  GrounderFixture f;
  f.rule(f.atom("p", {f.var("X")}), {f.notAtom("q", {f.var("X")})});
  // Unsafe in the same way as the rule for p, but independent of it and so in another Program. The
  // exact comparison below would fail if this rule were reported too.
  f.rule(f.atom("r", {f.var("Y")}), {f.notAtom("q", {f.var("Y")})});
  PrepareResult r = prepare(f);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.err,
            "Warning: q/1 is never defined.\n"
            "the following rule cannot be grounded, weakly restricted variables: { X }\n"
            "\tp(X) :- not q(X).\n");
}

TEST(ProgramPrint, HeaderByTypeAndNothingWhenEmpty) {
  GrounderFixture f;
  // Both rules live on the stack and serve three Programs in turn, which works only as long as a
  // Program does not delete its statements.
  StubRule a(new StubAtom(&f.grounder, "a"), {});
  StubRule b(new StubAtom(&f.grounder, "b"), {new StubAtom(&f.grounder, "a")});
  struct Case {
    int type;
    const char* text;
  };
  for (Case c : {Case{Program::FACT, "% fact program:\na.\nb :- a.\n"},
                 Case{Program::BASIC, "% basic program:\na.\nb :- a.\n"},
                 Case{Program::NORMAL, "% normal program:\na.\nb :- a.\n"}}) {
    // Filled anew for each case, because the constructor takes the statements out of the vector it
    // is given.
    std::vector<Statement*> statements{&a, &b};
    Program program(c.type, statements);
    EXPECT_TRUE(statements.empty());
    EXPECT_EQ(printed(f.grounder, program), c.text);
  }
  std::vector<Statement*> none;
  // Without statements even the header is left out.
  EXPECT_EQ(printed(f.grounder, Program(Program::BASIC, none)), "");
}

TEST(ProgramEvaluator, ChosenByTypeAndMadeOnce) {
  for (int type : {Program::FACT, Program::BASIC, Program::NORMAL}) {
    std::vector<Statement*> none;
    Program program(type, none);
    Evaluator* e = program.getEvaluator();
    EXPECT_EQ(dynamic_cast<BasicProgramEvaluator*>(e) != nullptr, type == Program::BASIC);
    // A second call has to return the same object, not an equal new one.
    EXPECT_EQ(program.getEvaluator(), e);
  }
}

}  // namespace
}  // namespace engine_test
