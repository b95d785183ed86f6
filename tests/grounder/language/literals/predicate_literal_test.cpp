// Predicate literals: truth and fact decisions against every Domain state,
// the index, heuristic and graph entries they choose, unnesting, cloning
// and conversion.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/output/objects.h"
#include "tests/grounder/language/language_fixture.h"

namespace language_test {
namespace {

// The tests make literals with atom(), put their Domain into a chosen state and then ask for
// decisions, matchers or graph nodes. Literals with the same name and arity share one Domain, so a
// change made through one is seen by the others; many tests use this to compare a positive literal
// with its negation. addDefinition makes a Domain incomplete until removeDefinition undoes it, and
// setSolved sets the stronger state directly. Order matters in conversion, which uses the values
// stored by an earlier decision, and in preprocessing, which rewrites the literal in place and
// hands additional literals to a Collector.
class PredicateLiteralTest : public LanguageTest {
 protected:
  // Makes integer values only; tests that need symbols write symValue themselves.
  ValueVector tuple(std::initializer_list<int> numbers) {
    ValueVector values;
    for (int n : numbers) values.push_back(intValue(n));
    return values;
  }
};

TEST_F(PredicateLiteralTest, PrintsNameArgumentsAndNegation) {
  std::unique_ptr<PredicateLiteral> bare(atom("p", {}));
  std::unique_ptr<PredicateLiteral> negated(atom("q", {num(1), var("X")}, true));
  // The minus is part of the predicate's name and is independent of the negation flag, which
  // prints as "not".
  std::unique_ptr<PredicateLiteral> classical(atom("-r", {sym("a")}));
  EXPECT_EQ(printed(*bare), "p");
  EXPECT_EQ(printed(*negated), "not q(1, X)");
  EXPECT_EQ(printed(*classical), "-r(a)");
  // A literal without arguments has arity 0.
  PredicateLiteral none(&grounder, str("p"), TermVector());
  // An empty argument list and atom("p", {}) have to reach the same predicate, or p would be split
  // over two domains.
  EXPECT_EQ(none.getPredicateId(), bare->getPredicateId());
  EXPECT_EQ(none.getArity(), 0);
}

TEST_F(PredicateLiteralTest, SameNameOtherArityIsAnotherPredicate) {
  std::unique_ptr<PredicateLiteral> p0(atom("p", {}));
  std::unique_ptr<PredicateLiteral> p1(atom("p", {num(1)}));
  std::unique_ptr<PredicateLiteral> p1again(atom("p", {var("X")}));
  std::unique_ptr<PredicateLiteral> minusP1(atom("-p", {num(1)}));
  EXPECT_NE(p0->getPredicateId(), p1->getPredicateId());
  // The id depends on the name and the number of arguments, not on the terms: p(1) and p(X) are
  // the same predicate.
  EXPECT_EQ(p1->getPredicateId(), p1again->getPredicateId());
  EXPECT_EQ(p1->getDomain(), p1again->getDomain());
  EXPECT_NE(minusP1->getPredicateId(), p1->getPredicateId());
}

// The domain of p/1 in one of four states, holding the fact 1 and the
// derived non-fact 2; the tuple 3 is absent.
enum DomainState { INCOMPLETE_NO_FACTS, INCOMPLETE, COMPLETE, SOLVED };
enum TupleKind { FACT_TUPLE = 1, DERIVED_TUPLE = 2, ABSENT_TUPLE = 3 };

// The two expectations are independent. On a solved domain isFact is true even where match is
// false, as for the absent p(3), so the fact answer means something only for a literal that
// matches.
struct TruthCase {
  DomainState state;
  bool neg;
  TupleKind tuple;
  bool match;
  bool isFact;
};

class PredicateTruthTest : public PredicateLiteralTest,
                           public ::testing::WithParamInterface<TruthCase> {};

TEST_P(PredicateTruthTest, BindingAndValueFormsDecideAlike) {
  const TruthCase& c = GetParam();
  std::unique_ptr<PredicateLiteral> literal(atom("p", {var("X")}, c.neg));
  Domain* domain = literal->getDomain();
  // In the state without facts the tuple 1 is left out completely, which leaves 2 as the single
  // stored atom.
  if (c.state != INCOMPLETE_NO_FACTS) {
    domain->addFact(tuple({1}));
    domain->addAtom(tuple({1}));
  }
  domain->addAtom(tuple({2}));
  // COMPLETE gets neither this call nor setSolved: it is the state of a domain with no open
  // definitions that has not been marked solved.
  if (c.state == INCOMPLETE_NO_FACTS || c.state == INCOMPLETE) domain->addDefinition();
  if (c.state == SOLVED) domain->setSolved(true);

  bind("X", intValue(c.tuple));
  EXPECT_EQ(literal->match(&grounder), c.match);
  EXPECT_EQ(literal->isFact(&grounder), c.isFact);
  // This form gets the tuple directly instead of evaluating the argument X, and has to reach the
  // same answers as the two calls above.
  EXPECT_EQ(literal->match(tuple({c.tuple})), c.match);
  EXPECT_EQ(literal->isFact(tuple({c.tuple})), c.isFact);
}

// The state changes the answer for the same tuple. For example, not p(2) matches as a non-fact
// while the domain is incomplete or merely complete, but no longer matches once it is solved.
INSTANTIATE_TEST_SUITE_P(
    AllStates, PredicateTruthTest,
    ::testing::Values(
        // Incomplete: positive literals hold for every binding and only facts
        // are facts; negative ones hold unless the tuple is a fact, and are
        // never facts.
        TruthCase{INCOMPLETE_NO_FACTS, false, DERIVED_TUPLE, true, false},
        TruthCase{INCOMPLETE_NO_FACTS, false, ABSENT_TUPLE, true, false},
        TruthCase{INCOMPLETE_NO_FACTS, true, DERIVED_TUPLE, true, false},
        TruthCase{INCOMPLETE, false, FACT_TUPLE, true, true},
        TruthCase{INCOMPLETE, false, ABSENT_TUPLE, true, false},
        TruthCase{INCOMPLETE, true, FACT_TUPLE, false, false},
        TruthCase{INCOMPLETE, true, DERIVED_TUPLE, true, false},
        TruthCase{INCOMPLETE, true, ABSENT_TUPLE, true, false},
        // Complete, not solved: all derived tuples count.
        TruthCase{COMPLETE, false, FACT_TUPLE, true, true},
        TruthCase{COMPLETE, false, DERIVED_TUPLE, true, false},
        TruthCase{COMPLETE, false, ABSENT_TUPLE, false, false},
        TruthCase{COMPLETE, true, FACT_TUPLE, false, false},
        TruthCase{COMPLETE, true, DERIVED_TUPLE, true, false},
        TruthCase{COMPLETE, true, ABSENT_TUPLE, true, true},
        // Solved: a negative literal fails on every derived tuple; whatever
        // matches is a fact.
        TruthCase{SOLVED, false, FACT_TUPLE, true, true},
        TruthCase{SOLVED, false, ABSENT_TUPLE, false, true},
        TruthCase{SOLVED, true, FACT_TUPLE, false, true},
        TruthCase{SOLVED, true, DERIVED_TUPLE, false, true},
        TruthCase{SOLVED, true, ABSENT_TUPLE, true, true}));

TEST_F(PredicateLiteralTest, ConvertEmitsTheValuesOfTheLastDecision) {
  std::unique_ptr<PredicateLiteral> literal(atom("p", {var("X"), sym("a")}, true));
  // An incomplete domain keeps the negative literal from being a fact, which the assertion below
  // relies on.
  literal->getDomain()->addDefinition();
  bind("X", intValue(7));
  // Besides giving the answer, this call evaluates the arguments and stores 7 and a in the
  // literal, where convert() finds them.
  ASSERT_FALSE(literal->isFact(&grounder));
  bind("X", intValue(8));  // a later binding is not seen before the next decision
  // convert() gets no grounder and so cannot evaluate X again. The object it returns belongs to
  // the caller.
  std::unique_ptr<NS_OUTPUT::Object> object(literal->convert());
  auto* atomObject = dynamic_cast<NS_OUTPUT::Atom*>(object.get());
  ASSERT_NE(atomObject, nullptr);
  EXPECT_TRUE(atomObject->negated);
  EXPECT_EQ(atomObject->domain, literal->getDomain());
  EXPECT_EQ(atomObject->predicate, literal->getPredicateId());
  ASSERT_EQ(atomObject->args.size(), 2u);
  EXPECT_TRUE(atomObject->args[0].equal(intValue(7)));
  EXPECT_TRUE(atomObject->args[1].equal(symValue("a")));

  // Explicit values take the place of the stored ones: the atom gets 4 and 5 although the
  // literal's own second argument is the symbol a.
  std::unique_ptr<NS_OUTPUT::Object> given(literal->convert(tuple({4, 5})));
  EXPECT_TRUE(valueTupleEqual(static_cast<NS_OUTPUT::Atom*>(given.get())->args, tuple({4, 5})));
}

TEST_F(PredicateLiteralTest, CloneIsDeepAndKeepsNegation) {
  std::unique_ptr<PredicateLiteral> original(atom("p", {var("X"), sym("a")}, true));
  std::unique_ptr<Literal> copy(original->clone());
  // Destroying the original first means that a copy sharing its terms would use freed memory in
  // the checks below.
  original.reset();
  EXPECT_EQ(printed(*copy), "not p(X, a)");
  EXPECT_TRUE(copy->isNeg());
  static_cast<PredicateLiteral*>(copy.get())->getDomain()->addDefinition();
  bind("X", intValue(1));
  // The incomplete domain holds no fact for this tuple, so the negated copy holds. A copy that had
  // lost its terms could not evaluate X here.
  EXPECT_TRUE(copy->match(&grounder));
}

TEST_F(PredicateLiteralTest, HeuristicValues) {
  const double last = std::numeric_limits<double>::max();
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y")}));
  std::unique_ptr<PredicateLiteral> notQ(atom("q", {var("X"), var("Y")}, true));
  std::unique_ptr<PredicateLiteral> r(atom("r", {}));
  std::unique_ptr<PredicateLiteral> empty(atom("e", {var("X"), var("Y")}));
  for (int i = 0; i < 4; ++i) q->getDomain()->addAtom(tuple({i, i}));
  // Four tuples over two arguments are rated 2. The tolerant comparison allows for rounding in the
  // computed value.
  EXPECT_DOUBLE_EQ(q->heuristicValue(), 2.0);
  // Without arguments there is nothing to enumerate, so the rating is 0; the arity of 0 must not
  // upset the calculation.
  EXPECT_EQ(r->heuristicValue(), 0.0);
  EXPECT_EQ(empty->heuristicValue(), 0.0);
  EXPECT_EQ(notQ->heuristicValue(), last);  // not solved
  q->getDomain()->setSolved(true);
  // Solving the domain through q changes the rating of notQ as well, from the maximum to 0,
  // because both read the same Domain.
  EXPECT_EQ(notQ->heuristicValue(), 0.0);
  // The solved mark is taken back first, so that the last check sees a domain that is incomplete
  // and not solved.
  q->getDomain()->setSolved(false);
  q->getDomain()->addDefinition();
  EXPECT_EQ(q->heuristicValue(), last);  // incomplete
}

TEST_F(PredicateLiteralTest, OnlyPositiveLiteralsOnCompleteDomainsWithFreeVariablesIndex) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y")}));
  std::unique_ptr<PredicateLiteral> notQ(atom("q", {var("X"), var("Y")}, true));
  const VarSet none;
  const VarSet both{uid("X"), uid("Y")};
  // Names the kind of matcher that a literal creates for the given bound variables. The result is
  // a C string, so the checks use EXPECT_STREQ to compare text and not pointers.
  auto kind = [&](PredicateLiteral& literal, const VarSet& bound) {
    std::unique_ptr<IndexedDomain> domain(literal.createIndexedDomain(&grounder, bound));
    if (dynamic_cast<IndexedDomainNewDefault*>(domain.get())) return "index";
    if (dynamic_cast<IndexedDomainMatchOnly*>(domain.get())) return "test";
    return "other";
  };
  EXPECT_STREQ(kind(*q, none), "index");
  // With X bound, Y is still free, so stored tuples have to be enumerated. With both bound, a
  // single test is enough.
  EXPECT_STREQ(kind(*q, VarSet{uid("X")}), "index");
  EXPECT_STREQ(kind(*q, both), "test");
  EXPECT_STREQ(kind(*notQ, none), "test");
  q->getDomain()->addDefinition();
  // A positive literal on an incomplete domain also matches tuples that are not stored, so
  // enumerating the stored ones would miss instances.
  EXPECT_STREQ(kind(*q, none), "test");
}

// Whether a body made of the literals alone binds every variable.
bool safeAlone(std::initializer_list<std::pair<Literal*, bool>> literals) {
  SafetyGraph graph(nullptr);
  // The flag paired with each literal says whether it is a head. A head needs its variables bound
  // and provides none, as the checks with h(X) show.
  for (const auto& [literal, head] : literals) literal->createNode(&graph, head, false);
  return graph.check();
}

TEST_F(PredicateLiteralTest, OnlyPositiveBodyLiteralsOnCompleteDomainsBind) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X")}));
  std::unique_ptr<PredicateLiteral> notQ(atom("q", {var("X")}, true));
  std::unique_ptr<PredicateLiteral> head(atom("h", {var("X")}));
  EXPECT_TRUE(safeAlone({{q.get(), false}}));
  EXPECT_TRUE(safeAlone({{head.get(), true}, {q.get(), false}}));
  EXPECT_FALSE(safeAlone({{head.get(), true}}));
  EXPECT_FALSE(safeAlone({{notQ.get(), false}}));
  q->getDomain()->addDefinition();  // recursive: defined in the same component
  // The same q(X) passed the first check. The graph is built anew on each call, so the domain's
  // state at that moment decides whether q provides X.
  EXPECT_FALSE(safeAlone({{q.get(), false}}));
}

TEST_F(PredicateLiteralTest, GroundingOrderPutsTheBindingLiteralFirst) {
  // h(X) :- not r(X), q(X), s(X): only q binds X; s is incomplete.
  std::unique_ptr<PredicateLiteral> head(atom("h", {var("X")}));
  std::unique_ptr<PredicateLiteral> notR(atom("r", {var("X")}, true));
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X")}));
  std::unique_ptr<PredicateLiteral> s(atom("s", {var("X")}));
  // Makes s unable to provide X although it is a positive literal, which leaves q as the only
  // candidate.
  s->getDomain()->addDefinition();
  GroundingOrderGraph graph;
  GroundingOrderGraphBuilder builder(&graph);
  builder.addHead(head.get());
  // q is placed in the middle, so finding it first afterwards shows that sortBody moved it.
  std::vector<Literal*> body{notR.get(), q.get(), s.get()};
  for (Literal* l : body) builder.addBody(l);
  builder.build();
  graph.sortBody(body);
  ASSERT_EQ(body.size(), 3u);
  // Just the first position is checked. Once q has bound X, the other two are both plain tests,
  // and their relative order is left open.
  EXPECT_EQ(body[0], q.get());
  EXPECT_EQ(graph.getProvidedVars(q.get()), VarVector{uid("X")});
  EXPECT_TRUE(graph.getProvidedVars(notR.get()).empty());
  EXPECT_TRUE(graph.getProvidedVars(s.get()).empty());
}

TEST_F(PredicateLiteralTest, DependencyEdgesByMode) {
  std::unique_ptr<PredicateLiteral> notP(atom("p", {var("X")}, true));
  std::unique_ptr<PredicateLiteral> p(atom("p", {var("X")}));
  ProgramDependencyGraph graph;
  // The statement itself is null because the test looks only at edges between nodes.
  DependencyNode* statement = graph.addStatementNode(nullptr, false);
  DependencyNode* body = notP->createNode(&graph, statement, DEP_BODY);
  DependencyNode* head = p->createNode(&graph, statement, DEP_HEAD);
  DependencyNode* none = p->createNode(&graph, statement, DEP_STATEMENT_LITERAL);
  // Literals on the same domain share one node whatever their sign or mode, so p and not p do not
  // get separate nodes.
  EXPECT_EQ(body, head);
  EXPECT_EQ(none, head);
  EXPECT_EQ(head->domain, p->getDomain());
  EXPECT_FALSE(head->tatom);
  // The three calls model p(X) :- not p(X). The body use adds an edge from the statement to p, the
  // head use one from p back to the statement, and the third mode adds none, so each list has one
  // entry.
  EXPECT_EQ(graph.getEdges(statement), std::vector<DependencyNode*>{head});
  // The negative use is listed here in addition to the ordinary edges, so code following only
  // getEdges still sees the dependency.
  EXPECT_EQ(graph.getNegativeEdges(statement), std::vector<DependencyNode*>{head});
  EXPECT_EQ(graph.getEdges(head), std::vector<DependencyNode*>{statement});
  EXPECT_TRUE(graph.getNegativeEdges(head).empty());
}

TEST_F(PredicateLiteralTest, DefinitionsCountForPositiveLiteralsOnly) {
  std::unique_ptr<PredicateLiteral> p(atom("p", {}));
  std::unique_ptr<PredicateLiteral> notP(atom("p", {}, true));
  notP->addDefinition();
  // notP shares p's Domain, so a negative literal that counted its definition would make the
  // domain incomplete here.
  EXPECT_TRUE(p->getDomain()->isComplete());
  p->addDefinition();
  EXPECT_FALSE(p->getDomain()->isComplete());
  notP->removeDefinition();
  // The removal through notP must have no effect either; otherwise it would cancel the definition
  // that p added.
  EXPECT_FALSE(p->getDomain()->isComplete());
  p->removeDefinition();
  p->getDomain()->setType(Domain::BASIC);
  // As with definitions, the negative literal leaves the domain alone, so p is still unsolved
  // until it updates the state itself.
  notP->updateSolved();
  EXPECT_FALSE(p->solved());
  p->updateSolved();
  EXPECT_TRUE(p->solved());
  EXPECT_TRUE(notP->solved());
}

TEST_F(PredicateLiteralTest, ArithmeticArgumentsAreUnnestedIntoAssignments) {
  std::unique_ptr<PredicateLiteral> literal(
      atom("p", {new FunctionTerm(FunctionTerm::PLUS, var("X"), num(1)), var("Y")}));
  Collector collector;
  // Replaces X + 1 inside the literal with the new variable I_0 and passes the matching assignment
  // to the collector. The plain variable Y stays where it is.
  literal->preprocess(&grounder, &collector);
  EXPECT_EQ(printed(*literal), "p(I_0, Y)");
  ASSERT_EQ(collector.literals.size(), 1u);
  EXPECT_EQ(collector.kinds[0], APPEND_UNNEST);
  auto* assignment = dynamic_cast<AssignmentLiteral*>(collector.literals[0].get());
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(printed(*assignment), "I_0 = (X + 1)");
  VarSet vars;
  literal->getVars(vars);
  // X has moved out of the literal and now occurs only in the assignment, so both have to remain
  // in the same body for the meaning to be kept.
  EXPECT_EQ(vars, (VarSet{uid("I_0"), uid("Y")}));
  EXPECT_EQ(assignment->getVariable()->getUid(), uid("I_0"));
}

TEST_F(PredicateLiteralTest, PoolsLeaveTheFirstAlternativeAndHandOutCopies) {
  std::unique_ptr<PredicateLiteral> literal(
      atom("p", {new MultipleArgsTerm(num(1), num(2)), new MultipleArgsTerm(sym("a"), sym("b"))},
           true));
  Collector collector;
  // Each pool keeps its first alternative in place and sends a copy of the literal, negation
  // included, for the other one.
  literal->preprocess(&grounder, &collector);
  EXPECT_EQ(printed(*literal), "not p(1, a)");
  ASSERT_EQ(collector.literals.size(), 2u);
  // The order follows the arguments: the copy with 2 is made while the second pool is still whole,
  // the copy with b after the first argument has become 1. Expanding the first copy later gives
  // (2, a) and (2, b), so all four combinations arise once.
  EXPECT_EQ(collector.kinds, (std::vector<int>{APPEND_EXPANSION, APPEND_EXPANSION}));
  // The copies still hold the later pools; preprocessing them expands those.
  EXPECT_EQ(printed(*collector.literals[0]), "not p(2, (a; b))");
  EXPECT_EQ(printed(*collector.literals[1]), "not p(1, b)");
}

}  // namespace
}  // namespace language_test
