// Predicate literals decide and convert once per binding of a rule search:
// once the function symbols of their arguments are interned, their
// decisions allocate nothing and a conversion allocates only the atom it
// returns; a search through a binder splitter allocates nothing either, nor
// does a fact lent to the evaluator.
#include <memory>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/literals/binder_splitter.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/counting_new.h"
#include "tests/support/term_list.h"

using zorvane_test::allocationCount;

namespace language_test {
namespace {

class PredicateAllocationTest : public LanguageTest {
 protected:
  void addTuple(Domain* domain, int x, int y, bool fact) {
    ValueVector values{intValue(x), intValue(y)};
    if (fact) domain->addFact(values);
    domain->addAtom(values);
  }
};

TEST_F(PredicateAllocationTest, DecisionsAllocateNothingAndConversionOnlyTheAtom) {
  std::unique_ptr<PredicateLiteral> positive(
      atom("q", {new FuncSymbolTerm(&grounder, str("g"), termList({var("X")})), var("Y")}));
  std::unique_ptr<PredicateLiteral> negative(atom("q", {var("X"), var("Y")}, true));
  Domain* domain = negative->getDomain();
  for (int x = 0; x < 5; ++x) addTuple(domain, x, x + 1, x % 2 == 0);
  auto decide = [&](int x, int y) {
    bind("X", intValue(x));
    bind("Y", intValue(y));
    return int(positive->match(&grounder)) + int(positive->isFact(&grounder)) +
           int(negative->match(&grounder)) + int(negative->isFact(&grounder));
  };
  for (int x = 0; x < 5; ++x) decide(x, x + 1);  // interns g(0) .. g(4)
  long before = allocationCount();
  int holds = 0;
  for (int round = 0; round < 100; ++round) {
    for (int x = 0; x < 5; ++x) holds += decide(x, x + 1);
  }
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(holds, 100 * 2);  // not q(1,2) and not q(3,4): derived, no facts

  ASSERT_FALSE(negative->isFact(&grounder));
  before = allocationCount();
  std::unique_ptr<NS_OUTPUT::Object> object(negative->convert());
  EXPECT_EQ(allocationCount() - before, 2);  // the atom and its argument values
}

// A fact of a rule's plain atom head goes to the evaluator in objects on the
// stack holding the literal's own values: with the atom already in the
// Domain nothing is allocated, and the values are the literal's again after.
TEST_F(PredicateAllocationTest, LentFactOfAKnownAtomAllocatesNothing) {
  struct Facts : NS_OUTPUT::Output {
    Facts() : Output(nullptr) {}
    void print(NS_OUTPUT::Object* statement) override {
      auto* fact = dynamic_cast<NS_OUTPUT::Fact*>(statement);
      ASSERT_NE(fact, nullptr);
      const ValueVector& args = static_cast<NS_OUTPUT::Atom*>(fact->head.get())->args;
      ASSERT_EQ(args.size(), 2u);
      sum += args[0].payload + args[1].payload;
    }
    void finalize(bool) override {}
    int sum = 0;
  } facts;
  grounder.setOutput(&facts);
  Evaluator plain;
  plain.initialize(&grounder);
  std::unique_ptr<PredicateLiteral> p(atom("p", {var("X"), num(7)}));
  Domain* domain = p->getDomain();
  for (int x = 0; x < 10; ++x) domain->addAtom({intValue(x), intValue(7)});
  bind("X", intValue(0));  // the binding's own storage
  long before = allocationCount();
  for (int x = 0; x < 10; ++x) {
    bind("X", intValue(x));
    FactProbe probe;
    ASSERT_FALSE(p->probeFact(&grounder, probe));
    p->addCurrentFact(&plain, probe);
    ASSERT_TRUE(p->probeFact(&grounder, probe));  // its values are back
  }
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(facts.sum, 45 + 70);
  EXPECT_EQ(domain->getAtoms().size(), 10u);
  for (int x = 0; x < 10; ++x) EXPECT_TRUE(domain->isFact({intValue(x), intValue(7)}));
}

TEST_F(PredicateAllocationTest, SearchThroughASplitterAllocatesNothing) {
  struct Count : Groundable {
    void grounded(Grounder*) override { ++instances; }
    int instances = 0;
  } count;
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y")}));
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 10; ++y) addTuple(q->getDomain(), x, y, true);
  }
  q->getDomain()->setSolved(true);
  struct Keep : Expandable {
    std::unique_ptr<Literal> literal;
    void appendLiteral(Literal* l, int) override { literal.reset(l); }
  } keep;
  q->binderSplit(&keep, VarSet{uid("X")});
  ASSERT_NE(keep.literal, nullptr);
  std::vector<Literal*> body = {q.get(), keep.literal.get()};
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* l : body) builder.addBody(l);
    builder.build();
  }
  graph.sortBody(body);
  ASSERT_EQ(body[0], keep.literal.get());
  BinderSearch rule(&grounder, &count, body, &graph, {uid("X")});
  rule.ground();
  EXPECT_EQ(count.instances, 10);  // once per X
  long before = allocationCount();
  rule.ground();
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(count.instances, 20);
}

}  // namespace
}  // namespace language_test
