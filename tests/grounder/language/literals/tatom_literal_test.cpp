// T-atoms: the relation table, the expression a ground instance carries
// (leaves, f-term, shown and hidden flags), the head errors, truth and fact
// decisions against the "#=" Domain, and how t-atoms enter the safety
// check, the ordering and the index choice.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "extension/csp_constraint.h"
#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/tatom_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/output/objects.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/term_list.h"

namespace language_test {
namespace {

class TAtomTest : public LanguageTest {
 protected:
  using T = TAtomPredicateLiteral;

  TAtomPredicateLiteral* tatom(int relation, Term* left, Term* right, bool neg = false) {
    auto* literal = new TAtomPredicateLiteral(&grounder, relation, left, right);
    literal->setNeg(neg);
    return literal;
  }
  // name(args...) as a term.
  FuncSymbolTerm* fn(const std::string& name, std::initializer_list<Term*> args) {
    return new FuncSymbolTerm(&grounder, str(name), termList(args));
  }
  Value fnValue(const std::string& name, std::initializer_list<int> args) {
    ValueVector values;
    for (int a : args) values.push_back(intValue(a));
    return Value(Value::FUNCSYMBOL, grounder.internFuncSymbol(str(name), values));
  }
  Domain* eqDomain() { return grounder.getDomain(grounder.internPredicate(str("#="), 2)); }

  // The converted instance of the current binding, as a rule emits it.
  std::unique_ptr<NS_OUTPUT::CSPAtom> instance(TAtomPredicateLiteral& literal) {
    literal.isFact(&grounder);
    std::unique_ptr<NS_OUTPUT::Object> object = literal.convert();
    auto* atom = dynamic_cast<NS_OUTPUT::CSPAtom*>(object.get());
    EXPECT_NE(atom, nullptr);
    if (atom == nullptr) return nullptr;
    object.release();
    return std::unique_ptr<NS_OUTPUT::CSPAtom>(atom);
  }
  // A side leaf as "text[F][S][H]" for the f-term, shown, hidden flags.
  std::string leaf(const CSPConstraint* node) {
    std::string text = leafText(*node);
    if (node->isFTerm) text += "F";
    if (node->shown) text += "S";
    if (node->hidden) text += "H";
    return text;
  }
  std::string expression(const CSPConstraint& tree) {
    CSPConstraint* l = nullptr;
    CSPConstraint* r = nullptr;
    int relation = tree.getRelation(l, r);
    return std::string(CSPConstraint::relationText(relation)) + "(" + leaf(l) + "," + leaf(r) + ")";
  }
};

TEST_F(TAtomTest, RelationCodesMapExplicitlyToTheExtensions) {
  struct Row {
    int code;
    const char* name;
    int csp;
  };
  const Row rows[] = {
      {T::EQUAL, "#=", CSPConstraint::EQ},         {T::NOT_EQUAL, "#!=", CSPConstraint::NEQ},
      {T::GREATER, "#>", CSPConstraint::GT},       {T::GREATER_EQUAL, "#>=", CSPConstraint::GE},
      {T::LESS_EQUAL, "#<=", CSPConstraint::LE},   {T::LESS, "#<", CSPConstraint::LT},
  };
  bind("X", intValue(1));
  bind("Y", intValue(2));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(T::relationName(row.code), row.name);
    EXPECT_EQ(T::cspRelation(row.code), row.csp);
    std::unique_ptr<T> literal(tatom(row.code, var("X"), var("Y")));
    EXPECT_EQ(grounder.getString(literal->getName()), row.name);
    EXPECT_EQ(literal->getArity(), 2);
    std::unique_ptr<NS_OUTPUT::CSPAtom> atom = instance(*literal);
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->expression.value, row.csp);
    EXPECT_EQ(atom->predicate, literal->getPredicateId());
  }
  EXPECT_STREQ(T::relationName(6), "");
  EXPECT_EQ(T::cspRelation(-1), -1);
}

TEST_F(TAtomTest, PrintsSidesAroundTheRelation) {
  std::unique_ptr<T> literal(tatom(T::GREATER_EQUAL, fn("f", {var("X")}), num(2), true));
  EXPECT_EQ(printed(*literal), "not f(X) #>= 2");
  std::unique_ptr<T> plain(tatom(T::LESS, var("X"), sym("a")));
  EXPECT_EQ(printed(*plain), "X #< a");
}

TEST_F(TAtomTest, BodyComparisonIsLeftToTheExtension) {
  // X #< Y with X = 1, Y = 2: an atom of "#<" over (1, 2) carrying LT(1, 2);
  // the grounder neither evaluates it nor drops it, and the reverse order
  // is kept as well.
  for (int x : {1, 3}) {
    bind("X", intValue(x));
    bind("Y", intValue(2));
    std::unique_ptr<T> literal(tatom(T::LESS, var("X"), var("Y")));
    EXPECT_TRUE(literal->match(&grounder));
    EXPECT_FALSE(literal->isFact(&grounder));
    std::unique_ptr<NS_OUTPUT::CSPAtom> atom = instance(*literal);
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(expression(atom->expression), "<(" + std::to_string(x) + "S,2S)");
    EXPECT_TRUE(valueTupleEqual(atom->args, ValueVector{intValue(x), intValue(2)}));
    EXPECT_FALSE(atom->negated);
  }
}

TEST_F(TAtomTest, SideFlagsFollowTheDeclarations) {
  csp.setFTerm(str("f"), 1);
  csp.setFTerm(str("g"), 0);
  csp.setFTerm(str("h"), 1);
  csp.setFTermVisibility(str("f"), 1, true);
  csp.setFTermVisibility(str("h"), 1, false);
  // f(1) is shown, g an unlisted f-term, h(1) hidden, a no f-term, f(1,2)
  // not the declared f/1, 7 an integer (shown, never an f-term).
  struct Case {
    std::function<Term*()> make;
    std::string leaf;
  };
  const std::vector<Case> cases = {
      {[this] { return fn("f", {num(1)}); }, "sym:f(1)FS"},
      {[this] { return sym("g"); }, "sym:gF"},
      {[this] { return fn("h", {num(1)}); }, "sym:h(1)FH"},
      {[this] { return sym("a"); }, "sym:a"},
      {[this] { return fn("f", {num(1), num(2)}); }, "sym:f(1,2)"},
      {[] { return num(7); }, "7S"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<T> literal(tatom(T::NOT_EQUAL, c.make(), num(0)));
    SCOPED_TRACE(printed(*literal));
    std::unique_ptr<NS_OUTPUT::CSPAtom> atom = instance(*literal);
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(leaf(atom->expression.left), c.leaf);
  }
}

TEST_F(TAtomTest, HeadAssignsExactlyOneFTerm) {
  csp.setFTerm(str("f"), 1);
  bind("X", intValue(1));
  std::unique_ptr<T> head(new HeadTAtomPredicateLiteral(&grounder, fn("f", {var("X")}), num(3)));
  EXPECT_TRUE(head->isHead());
  EXPECT_EQ(head->getRelation(), T::EQUAL);
  std::unique_ptr<NS_OUTPUT::CSPAtom> atom = instance(*head);
  ASSERT_NE(atom, nullptr);
  EXPECT_EQ(expression(atom->expression), "=(sym:f(1)F,3S)");
  EXPECT_TRUE(valueTupleEqual(atom->args, ValueVector{fnValue("f", {1}), intValue(3)}));

  // The clone is a plain t-atom literal that is still a head.
  std::unique_ptr<Literal> copy(head->clone());
  const Literal* copied = copy.get();
  EXPECT_EQ(typeid(*copied), typeid(TAtomPredicateLiteral));
  EXPECT_TRUE(static_cast<T&>(*copy).isHead());

  std::unique_ptr<T> none(new HeadTAtomPredicateLiteral(&grounder, sym("a"), num(3)));
  none->isFact(&grounder);
  EXPECT_EQ(errorOf([&] { none->convert(); }),
            "error: t-atoms in the head of rules must contain at least one non-Herbrand term");
  std::unique_ptr<T> both(new HeadTAtomPredicateLiteral(&grounder, fn("f", {num(1)}), fn("f", {num(2)})));
  both->isFact(&grounder);
  EXPECT_EQ(errorOf([&] { both->convert(); }),
            "error: dependent t-atoms cannot occur in the head of rules");
  // In a body the same two sides are fine.
  std::unique_ptr<T> body(tatom(T::EQUAL, fn("f", {num(1)}), fn("f", {num(2)})));
  EXPECT_NE(instance(*body), nullptr);
}

// A "#=" t-atom over f(X), 5 (one f-term side) against the "#=" Domain
// holding the derived seed f(1) #= 5 (a fact when asked) and nothing for
// f(2).
enum EqState { INCOMPLETE, COMPLETE, COMPLETE_FACT, SOLVED };

struct SeedCase {
  EqState state;
  bool neg;
  int x;  // f(x) #= 5
  bool match;
  bool isFact;
};

class SeedTruthTest : public TAtomTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedTruthTest, SeedsConsultTheDomain) {
  const SeedCase& c = GetParam();
  csp.setFTerm(str("f"), 1);
  std::unique_ptr<T> literal(tatom(T::EQUAL, fn("f", {var("X")}), num(5), c.neg));
  Domain* domain = literal->getDomain();
  ValueVector seed{fnValue("f", {1}), intValue(5)};
  domain->addAtom(seed);
  if (c.state == COMPLETE_FACT || c.state == SOLVED) domain->addFact(seed);
  if (c.state == INCOMPLETE) domain->addDefinition();
  if (c.state == SOLVED) domain->setSolved(true);

  bind("X", intValue(c.x));
  ValueVector values{fnValue("f", {c.x}), intValue(5)};
  EXPECT_EQ(literal->match(&grounder), c.match);
  EXPECT_EQ(literal->isFact(&grounder), c.isFact);
  EXPECT_EQ(literal->match(values), c.match);
  EXPECT_EQ(literal->isFact(values), c.isFact);
}

INSTANTIATE_TEST_SUITE_P(
    EqDomain, SeedTruthTest,
    ::testing::Values(
        // Incomplete: everything may hold, only facts are facts (none here).
        SeedCase{INCOMPLETE, false, 1, true, false}, SeedCase{INCOMPLETE, false, 2, true, false},
        SeedCase{INCOMPLETE, true, 1, true, false},
        // Complete: only derived seeds can hold; a negated seed that no head
        // derives certainly holds.
        SeedCase{COMPLETE, false, 1, true, false}, SeedCase{COMPLETE, false, 2, false, false},
        SeedCase{COMPLETE, true, 1, true, false}, SeedCase{COMPLETE, true, 2, true, true},
        SeedCase{COMPLETE_FACT, false, 1, true, true}, SeedCase{COMPLETE_FACT, true, 1, false, false},
        // Solved: facts only.
        SeedCase{SOLVED, false, 1, true, true}, SeedCase{SOLVED, true, 1, false, true}));

TEST_F(TAtomTest, WithoutOneFTermSideTheDomainIsNotAsked) {
  // The "#=" Domain is complete and empty, so a seed would not match; the
  // other forms never look at it and are never facts.
  csp.setFTerm(str("f"), 1);
  ASSERT_TRUE(eqDomain()->isComplete());
  struct Case {
    int relation;
    Term* left;
    Term* right;
    bool match;
  };
  std::vector<Case> cases = {
      {T::EQUAL, fn("f", {num(1)}), num(5), false},            // a seed
      {T::EQUAL, num(5), fn("f", {num(1)}), false},            // either side
      {T::EQUAL, num(1), num(1), true},                        // no f-term
      {T::EQUAL, fn("f", {num(1)}), fn("f", {num(2)}), true},  // two f-terms
      {T::LESS, fn("f", {num(1)}), num(5), true},              // not "#="
      {T::NOT_EQUAL, fn("f", {num(1)}), num(5), true},
  };
  for (Case& c : cases) {
    std::unique_ptr<T> literal(tatom(c.relation, c.left, c.right));
    std::unique_ptr<T> negated(static_cast<T*>(literal->clone().release()));
    negated->setNeg(true);
    SCOPED_TRACE(printed(*literal));
    EXPECT_EQ(literal->match(&grounder), c.match);
    EXPECT_FALSE(literal->isFact(&grounder));
    // Negated seeds outside the complete Domain certainly hold; nothing
    // else is a fact.
    EXPECT_TRUE(negated->match(&grounder));
    EXPECT_EQ(negated->isFact(&grounder), !c.match);
  }
}

TEST_F(TAtomTest, GivenValuesStandInForUnboundSides) {
  // The instance form, as a conditional literal asks it: X is local to the
  // element and unbound now; the recorded values decide.
  csp.setFTerm(str("f"), 1);
  std::unique_ptr<T> literal(tatom(T::EQUAL, var("X"), num(5)));
  Domain* domain = literal->getDomain();
  domain->addAtom(ValueVector{fnValue("f", {1}), intValue(5)});
  ValueVector seed{fnValue("f", {1}), intValue(5)};
  ValueVector other{fnValue("f", {2}), intValue(5)};
  ValueVector integer{intValue(2), intValue(5)};
  EXPECT_EQ(literal->countFTermSides(seed), 1);
  EXPECT_EQ(literal->countFTermSides(integer), 0);
  EXPECT_TRUE(literal->match(seed));
  EXPECT_FALSE(literal->match(other));
  EXPECT_TRUE(literal->match(integer));
  std::unique_ptr<NS_OUTPUT::Object> object(literal->convert(seed));
  auto* atom = dynamic_cast<NS_OUTPUT::CSPAtom*>(object.get());
  ASSERT_NE(atom, nullptr);
  EXPECT_EQ(expression(atom->expression), "=(sym:f(1)F,5S)");
}

TEST_F(TAtomTest, FunctionSideOverAnUnboundVariableConvertsTheGivenValue) {
  // f(X) with X local to an element and unbound now still evaluates to a
  // symbol, f(UNDEF): the instance's own value must be converted.
  csp.setFTerm(str("f"), 1);
  uid("X");
  std::unique_ptr<T> literal(tatom(T::GREATER, fn("f", {var("X")}), num(1)));
  std::unique_ptr<NS_OUTPUT::Object> object(
      literal->convert(ValueVector{fnValue("f", {2}), intValue(1)}));
  auto* atom = dynamic_cast<NS_OUTPUT::CSPAtom*>(object.get());
  ASSERT_NE(atom, nullptr);
  EXPECT_EQ(expression(atom->expression), ">(sym:f(2)F,1S)");
}

TEST_F(TAtomTest, OnlySeedShapedTAtomsCountAsSolved) {
  // Every relation Domain solved: only a "#=" with one side naming an
  // f-term and one not looks seeds up; the extension decides the others.
  csp.setFTerm(str("f"), 1);
  csp.setFTerm(str("g"), 0);
  uid("X");
  struct Case {
    int relation;
    Term* left;
    Term* right;
    bool solved;
  };
  std::vector<Case> cases = {
      {T::EQUAL, fn("f", {var("X")}), var("X"), true},
      {T::EQUAL, num(3), sym("g"), true},
      {T::EQUAL, var("X"), num(3), false},
      {T::EQUAL, fn("f", {num(1)}), fn("f", {num(2)}), false},
      {T::EQUAL, fn("h", {num(1)}), num(3), false},  // h is no f-term
      {T::GREATER, fn("f", {num(1)}), num(5), false},
      {T::NOT_EQUAL, fn("f", {num(1)}), num(5), false},
  };
  for (Case& c : cases) {
    std::unique_ptr<T> literal(tatom(c.relation, c.left, c.right));
    SCOPED_TRACE(printed(*literal));
    literal->getDomain()->setSolved(true);
    EXPECT_EQ(literal->solved(), c.solved);
    literal->getDomain()->setSolved(false);
    EXPECT_FALSE(literal->solved());
  }
}

TEST_F(TAtomTest, SideWithoutAnyValueEndsTheProcess) {
  std::unique_ptr<T> literal(tatom(T::LESS, var("X"), num(5)));
  ValueVector unbound(2);
  EXPECT_EXIT(literal->countFTermSides(unbound), ::testing::ExitedWithCode(1),
              "internal error: unknown term type 3");
}

TEST_F(TAtomTest, OnlyEqualityBindsVariables) {
  // "#=" is a predicate literal of a complete Domain: it binds; the other
  // relations need everything and bind nothing.
  uid("X");
  uid("Y");
  std::unique_ptr<T> eq(tatom(T::EQUAL, var("X"), var("Y")));
  std::unique_ptr<T> lt(tatom(T::LESS, var("X"), var("Y")));
  {
    SafetyGraph graph(nullptr);
    eq->createNode(&graph, false, false);
    EXPECT_TRUE(graph.check());
  }
  {
    SafetyGraph graph(nullptr);
    lt->createNode(&graph, false, false);
    EXPECT_FALSE(graph.check());
    VarVector unbound;
    graph.getUnboundVars(unbound);
    EXPECT_EQ(unbound, (VarVector{uid("X"), uid("Y")}));
  }
  // Both come last; "#=" binds only what no other literal binds.
  EXPECT_EQ(lt->heuristicValue(), std::numeric_limits<double>::max());
  EXPECT_EQ(eq->heuristicValue(), std::numeric_limits<double>::max());
  VarSet none;
  std::unique_ptr<IndexedDomain> eqIndex(eq->createIndexedDomain(&grounder, none));
  std::unique_ptr<IndexedDomain> ltIndex(lt->createIndexedDomain(&grounder, none));
  EXPECT_NE(dynamic_cast<IndexedDomainNewDefault*>(eqIndex.get()), nullptr);
  EXPECT_NE(dynamic_cast<IndexedDomainMatchOnly*>(ltIndex.get()), nullptr);
}

TEST_F(TAtomTest, ArithmeticSideBecomesAnAssignment) {
  // Y #= X + 1 turns into Y #= V with V = X + 1 handed to the rule.
  std::unique_ptr<T> literal(
      tatom(T::EQUAL, var("Y"), new FunctionTerm(FunctionTerm::PLUS, var("X"), num(1))));
  Collector rule;
  literal->preprocess(&grounder, &rule);
  ASSERT_EQ(rule.literals.size(), 1u);
  EXPECT_EQ(rule.kinds[0], APPEND_UNNEST);
  auto* assignment = dynamic_cast<AssignmentLiteral*>(rule.literals[0].get());
  ASSERT_NE(assignment, nullptr);
  std::string fresh = printed(*literal->getRight());
  EXPECT_EQ(printed(*literal), "Y #= " + fresh);
  EXPECT_EQ(printed(*assignment), fresh + " = (X + 1)");

  // The rule search binds V to X + 1; the t-atom's leaf is V's value.
  bind("Y", intValue(2));
  bind(fresh, intValue(5));
  std::unique_ptr<NS_OUTPUT::CSPAtom> atom = instance(*literal);
  ASSERT_NE(atom, nullptr);
  EXPECT_EQ(expression(atom->expression), "=(2S,5S)");
}

TEST_F(TAtomTest, TAtomPredicatesAreMarkedInTheDependencyGraph) {
  std::unique_ptr<T> lt(tatom(T::LESS, num(1), num(2)));
  std::unique_ptr<T> lt2(tatom(T::LESS, num(3), num(4)));
  EXPECT_EQ(lt->getPredicateId(), lt2->getPredicateId());
  ProgramDependencyGraph graph;
  DependencyNode* statement = graph.addStatementNode(nullptr, false);
  DependencyNode* node = lt->createNode(&graph, statement, DEP_BODY);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->tatom);
  EXPECT_EQ(lt2->createNode(&graph, statement, DEP_BODY), node);
}

}  // namespace
}  // namespace language_test
