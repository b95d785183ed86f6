// Assignment, relation and range literals: matching and binding through
// the Grounder's value table, their graph entries, and a rule body of them
// ground by the engine's search.
#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "tests/grounder/language/language_fixture.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/range_literal.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "tests/support/term_list.h"

namespace language_test {
namespace {

// The tests create literals on the fixture's grounder, set variables with bind, and then call
// match directly or go through the IndexedDomain that a literal creates. solutions() stands in for
// the search loop: it asks for a first match and then next matches, and turns the values and the
// final status into one string to compare. The value table lives as long as the test, so a binding
// left by one step is seen by the next unless it is set again. The later tests leave single
// literals behind and pass whole bodies to the safety graph, the ordering graph and BinderSearch.
class BuiltinLiteralsTest : public LanguageTest {
 protected:
  Term* plus(Term* l, Term* r) { return new FunctionTerm(FunctionTerm::PLUS, l, r); }
  Term* times(Term* l, Term* r) { return new FunctionTerm(FunctionTerm::TIMES, l, r); }
  FuncSymbolTerm* func(const std::string& name, std::initializer_list<Term*> args) {
    return new FuncSymbolTerm(&grounder, str(name), termList(args));
  }
  // Deletes the term after evaluating it, so the returned value has to stay usable without the
  // term. The tests bind such f(1) and f(2) values and read them later.
  Value valueOf(Term* term) {
    std::unique_ptr<Term> owned(term);
    return owned->getValue(&grounder);
  }
  // Builds just the set of ids that a literal is told are bound. It stores no values, so callers
  // pair it with bind() for the same names.
  VarSet bound(std::initializer_list<const char*> names) {
    VarSet set;
    for (const char* n : names) set.insert(uid(n));
    return set;
  }
  // The values the matcher binds to name, one per solution, then the
  // final status.
  std::string solutions(Literal& literal, const VarSet& before, const std::string& name) {
    // The before set, not the value table, tells the literal whether name is to be enumerated or
    // tested. A stale value of a variable outside the set therefore does not turn an enumeration
    // into a test.
    std::unique_ptr<IndexedDomain> domain(literal.createIndexedDomain(&grounder, before));
    std::string out;
    // The loop below is entered only if firstMatch replaces this with MATCHED.
    int status = IndexedDomain::EXHAUSTED;
    domain->firstMatch(3, &search, status);
    // The cap keeps a matcher that does not end, for example one wrapping around past INT_MAX,
    // from hanging the test. Its long output then fails the string comparison.
    for (int guard = 0; status == IndexedDomain::MATCHED && guard < 100; ++guard) {
      // A variable bound beforehand was not set by this matcher, so its binder need not be level
      // 3, the level passed to firstMatch and nextMatch.
      if (before.count(uid(name)) == 0) {
        EXPECT_EQ(grounder.getBinder(uid(name)), 3);
      }
      out += printed(grounder.getValue(uid(name))) + " ";
      status = IndexedDomain::EXHAUSTED;  // as the search calls it
      domain->nextMatch(3, &search, status);
    }
    return out + (status == IndexedDomain::NO_MATCH ? "no match" : "exhausted");
  }

  // Declared before search, whose initializer takes its address, so it is constructed first and
  // destroyed last.
  GroundingOrderGraph emptyGraph;
  // Has no body and nothing to ground. It serves as the search argument that firstMatch and
  // nextMatch require.
  BinderSearch search{&grounder, nullptr, {}, &emptyGraph, {}};
};

TEST_F(BuiltinLiteralsTest, AssignmentBindsOnceOrTests) {
  AssignmentLiteral assign(var("Y"), plus(var("X"), num(1)));
  EXPECT_EQ(printed(assign), "Y = (X + 1)");
  bind("X", intValue(4));
  // X is 4, so X + 1 yields the single value 5, and the next call finds no second one.
  EXPECT_EQ(solutions(assign, bound({"X"}), "Y"), "5 exhausted");

  // Y bound before it: a test of equality.
  bind("Y", intValue(5));
  EXPECT_EQ(solutions(assign, bound({"X", "Y"}), "Y"), "5 exhausted");
  bind("Y", intValue(6));
  EXPECT_EQ(solutions(assign, bound({"X", "Y"}), "Y"), "no match");
  // This symbol prints like the integer 5 but is of another kind, so equality with 4 + 1 fails
  // without raising an error.
  bind("Y", symValue("5"));
  EXPECT_FALSE(assign.match(&grounder));

  // The assigned side may also be a function symbol. Its argument is evaluated first, so X = 4
  // gives f(4) and not f(X).
  AssignmentLiteral symbolic(var("Z"), func("f", {var("X")}));
  EXPECT_EQ(solutions(symbolic, bound({"X"}), "Z"), "f(4) exhausted");
}

TEST_F(BuiltinLiteralsTest, RelationsCompareByCode) {
  bind("A", symValue("a"));
  bind("F", valueOf(func("f", {num(1)})));
  // Values of different kinds can be tested for equality, where they are simply unequal, but they
  // have no order, so LESS raises this error.
  const char* differentTypes = "error: comparing different types";
  // When error is set, match is expected to raise it and holds is not looked at; those rows just
  // fill it with false.
  struct Case {
    int code;
    Term* left;
    Term* right;
    const char* printed;
    bool holds;
    const char* error;
  } cases[] = {
      {RelationLiteral::EQUAL, num(1), var("A"), "1 == A", false, nullptr},
      {RelationLiteral::NOT_EQUAL, num(1), var("A"), "1 != A", true, nullptr},
      {RelationLiteral::LESS, num(1), var("A"), "1 < A", false, differentTypes},
      {RelationLiteral::GREATER, num(2), num(1), "2 > 1", true, nullptr},
      {RelationLiteral::GREATER, num(1), num(1), "1 > 1", false, nullptr},
      {RelationLiteral::GREATER_EQUAL, num(1), num(1), "1 >= 1", true, nullptr},
      {RelationLiteral::LESS_EQUAL, num(2), num(1), "2 <= 1", false, nullptr},
      {RelationLiteral::LESS, num(INT_MIN), num(INT_MAX), "-2147483648 < 2147483647", true,
       nullptr},
      {RelationLiteral::LESS, sym("ab"), sym("abc"), "ab < abc", true, nullptr},
      {RelationLiteral::GREATER, sym("b"), sym("abc"), "b > abc", true, nullptr},
      {RelationLiteral::EQUAL, var("F"), func("f", {num(1)}), "F == f(1)", true, nullptr},
      {RelationLiteral::LESS_EQUAL, var("F"), var("F"), "F <= F", false,
       "error: comparing function symbols"},
      // The right term is evaluated first, so its error is the one raised.
      {RelationLiteral::EQUAL, plus(var("A"), num(1)), plus(var("F"), num(1)),
       "(A + 1) == (F + 1)", false, "error trying to convert functionsymbol to int"},
  };
  for (const Case& c : cases) {
    RelationLiteral relation(c.code, c.left, c.right);
    EXPECT_EQ(printed(relation), c.printed);
    // The copy has to print the same operator and both terms, which shows that the relation code
    // is carried over too.
    std::unique_ptr<Literal> copy(relation.clone());
    EXPECT_EQ(printed(*copy), c.printed);
    if (c.error != nullptr) {
      EXPECT_EQ(errorOf([&] { relation.match(&grounder); }), c.error) << c.printed;
      continue;
    }
    EXPECT_EQ(relation.match(&grounder), c.holds) << c.printed;
    // A relation never binds: its matcher is the test itself.
    EXPECT_EQ(solutions(relation, bound({"A"}), "A"), c.holds ? "a exhausted" : "no match");
  }
}

TEST_F(BuiltinLiteralsTest, RangeEnumeratesBothEndsIncluded) {
  // The rows cover a single value, an empty interval (3 to 1), a negative bound and an upper bound
  // of INT_MAX, where stepping past the end before comparing would overflow.
  struct Case {
    int32_t lower, upper;
    const char* expected;
  } cases[] = {
      {1, 3, "1 2 3 exhausted"},
      {2, 2, "2 exhausted"},
      {3, 1, "no match"},
      {-1, 0, "-1 0 exhausted"},
      {INT_MAX - 1, INT_MAX, "2147483646 2147483647 exhausted"},
  };
  for (const Case& c : cases) {
    RangeLiteral range(var("I"), num(c.lower), num(c.upper));
    EXPECT_EQ(solutions(range, VarSet(), "I"), c.expected) << c.lower << ".." << c.upper;
  }

  // The bounds are read once per first match.
  RangeLiteral byBound(var("I"), num(1), var("N"));
  EXPECT_EQ(printed(byBound), "I = [1, N]");
  bind("N", intValue(2));
  std::unique_ptr<IndexedDomain> domain(byBound.createIndexedDomain(&grounder, bound({"N"})));
  int status = -1;
  domain->firstMatch(0, &search, status);
  bind("N", intValue(5));
  domain->nextMatch(0, &search, status);
  EXPECT_EQ(status, IndexedDomain::MATCHED);
  // Reset as in solutions(), because the MATCHED left from the previous call must not be mistaken
  // for another solution.
  status = IndexedDomain::EXHAUSTED;
  domain->nextMatch(0, &search, status);
  EXPECT_EQ(status, IndexedDomain::EXHAUSTED);

  RangeLiteral symbolic(var("I"), num(1), sym("a"));
  EXPECT_EQ(errorOf([&] { solutions(symbolic, VarSet(), "I"); }),
            "error trying to convert string to int");
}

TEST_F(BuiltinLiteralsTest, RangeWithItsVariableBoundIsATest) {
  // The 2 inside f(2) lies within the interval used below, but the function symbol as a whole is
  // no integer and has to be rejected.
  bind("F", valueOf(func("f", {num(2)})));
  struct Case {
    Value value;
    bool holds;
  } cases[] = {
      {intValue(0), false}, {intValue(1), true},    {intValue(2), true},
      {intValue(3), true},  {intValue(4), false},   {symValue("a"), false},
      {grounder.getValue(uid("F")), false},
  };
  RangeLiteral range(var("I"), num(1), num(3));
  for (const Case& c : cases) {
    bind("I", c.value);
    EXPECT_EQ(range.match(&grounder), c.holds) << printed(c.value);
    EXPECT_EQ(solutions(range, bound({"I"}), "I"), c.holds ? printed(c.value) + " exhausted"
                                                           : std::string("no match"));
  }
  // A symbolic value is outside the interval, but symbolic bounds stay
  // an error.
  RangeLiteral badLower(var("I"), sym("a"), num(3));
  bind("I", intValue(2));
  EXPECT_EQ(errorOf([&] { badLower.match(&grounder); }), "error trying to convert string to int");
  RangeLiteral badUpper(var("I"), num(1), sym("a"));
  EXPECT_EQ(errorOf([&] { badUpper.match(&grounder); }), "error trying to convert string to int");
}

TEST_F(BuiltinLiteralsTest, BuiltinsAreFactsOutsideTheDependencyGraph) {
  std::vector<std::unique_ptr<Literal>> literals;
  literals.emplace_back(new AssignmentLiteral(var("Y"), var("X")));
  literals.emplace_back(new RelationLiteral(RelationLiteral::LESS, var("X"), var("Y")));
  literals.emplace_back(new RangeLiteral(var("I"), num(1), var("X")));
  // Listed in the order of literals. The assignment and the relation report no cost, while the
  // range reports the largest possible value although its bounds are simple.
  const double heuristics[] = {0.0, 0.0, std::numeric_limits<double>::max()};
  for (size_t i = 0; i < literals.size(); ++i) {
    Literal& l = *literals[i];
    EXPECT_TRUE(l.solved()) << printed(l);
    EXPECT_TRUE(l.isFact(&grounder)) << printed(l);
    EXPECT_FALSE(l.isNeg());
    // There is no atom to output for a builtin, so conversion yields null and callers have to
    // expect that.
    EXPECT_EQ(l.convert(), nullptr);
    // The cast selects the dependency graph overload. Both the graph and the statement node are
    // null, so the call must return without using either.
    EXPECT_EQ(l.createNode(static_cast<ProgramDependencyGraph*>(nullptr), nullptr, DEP_BODY),
              nullptr);
    EXPECT_EQ(l.heuristicValue(), heuristics[i]) << printed(l);
    LiteralRefs nonDomain;
    EXPECT_TRUE(l.checkConditions(nonDomain));
    EXPECT_TRUE(nonDomain.empty());
  }
}

// What each literal needs bound and binds, through the safety check.
TEST_F(BuiltinLiteralsTest, SafetyNeedsAndProvides) {
  // Takes over the literals passed in and deletes them once the check has used the nodes made from
  // them. The result is true when every variable can be bound in some order.
  auto safe = [&](std::vector<Literal*> body) {
    SafetyGraph graph(nullptr);
    for (Literal* l : body) l->createNode(&graph, false, false);
    bool ok = graph.check();
    for (Literal* l : body) delete l;
    return ok;
  };
  // I from the range, then Y from the assignment, then the relation.
  EXPECT_TRUE(safe({new RelationLiteral(RelationLiteral::GREATER, var("Y"), num(2)),
                    new AssignmentLiteral(var("Y"), times(var("I"), num(2))),
                    new RangeLiteral(var("I"), num(1), num(3))}));
  // Even an equality only compares, so X == 2 does not provide X; an assignment is needed for
  // that.
  EXPECT_FALSE(safe({new RelationLiteral(RelationLiteral::EQUAL, var("X"), num(2))}));
  EXPECT_FALSE(safe({new AssignmentLiteral(var("Y"), var("X"))}));
  // A range provides its own variable but needs those in its bounds, and nothing here provides N.
  // The next case adds N = 3 and becomes safe.
  EXPECT_FALSE(safe({new RangeLiteral(var("I"), num(1), var("N"))}));
  EXPECT_TRUE(safe({new AssignmentLiteral(var("N"), num(3)),
                    new RangeLiteral(var("I"), num(1), var("N"))}));
}

// p(I, Y) :- Y > 2, Y = I * 2, I = [1, 3]: the body is sorted by what the
// literals need and provide, and ground by the search.
TEST_F(BuiltinLiteralsTest, RuleBodyGroundBySearch) {
  class Recorder : public Groundable {
   public:
    Recorder(int i, int y) : i_(i), y_(y) {}
    void grounded(Grounder* g) override {
      text += "(" + std::to_string(g->getValue(i_).payload) + "," +
              std::to_string(g->getValue(y_).payload) + ")";
    }
    std::string text;

   private:
    int i_, y_;
  };
  std::unique_ptr<Literal> relation(
      new RelationLiteral(RelationLiteral::GREATER, var("Y"), num(2)));
  std::unique_ptr<Literal> assignment(new AssignmentLiteral(var("Y"), times(var("I"), num(2))));
  std::unique_ptr<Literal> range(new RangeLiteral(var("I"), num(1), num(3)));
  // The list starts in the reverse of a workable order, so the comparison after sorting fails if
  // sortBody leaves it alone.
  std::vector<Literal*> body = {relation.get(), assignment.get(), range.get()};
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* l : body) builder.addBody(l);
    builder.build();
  }
  graph.sortBody(body);
  ASSERT_EQ(body, (std::vector<Literal*>{range.get(), assignment.get(), relation.get()}));
  Recorder recorder(uid("I"), uid("Y"));
  // The search receives the body after sorting, because evaluating I * 2 or Y > 2 first would read
  // unbound variables.
  BinderSearch rule(&grounder, &recorder, body, &graph, {uid("I"), uid("Y")});
  rule.ground();
  // I = 1 gives Y = 2, which fails Y > 2. I = 2 and I = 3 give 4 and 6 and are recorded in range
  // order.
  EXPECT_EQ(recorder.text, "(2,4)(3,6)");
  EXPECT_EQ(grounder.getValue(uid("I")).kind, Value::UNDEF);  // unbound after the run
}

}  // namespace
}  // namespace language_test
