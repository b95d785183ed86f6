// Terms are evaluated and built-in literals matched once per binding of a
// rule search: once a value is interned and the binding table has grown,
// none of it allocates.
#include <memory>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "tests/grounder/language/language_fixture.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/range_literal.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "tests/support/counting_new.h"
#include "tests/support/term_list.h"

using zorvane_test::allocationCount;

namespace language_test {
namespace {

using F = FunctionTerm;

// Each test here does the same work twice: a first pass lets interning tables, evaluation stacks
// and the binding table reach their size, then the allocation counter is read and must not move
// during the second pass. The fixture's helper builds function-symbol terms; the tests hold terms,
// literals and domains in smart pointers or on the stack, created before the counter is read.
// Results are checked or used as well, so that a pass does real work.
class EvaluationAllocationTest : public LanguageTest {
 protected:
  FuncSymbolTerm* func(const std::string& name, std::initializer_list<Term*> args) {
    return new FuncSymbolTerm(&grounder, str(name), termList(args));
  }
};

TEST_F(EvaluationAllocationTest, EvaluationAndMatchingAllocateNothing) {
  std::unique_ptr<Term> arithmetic(
      new F(F::TIMES, new F(F::PLUS, var("X"), num(1)), new F(F::ABS, var("Y"), nullptr)));
  std::unique_ptr<Term> symbol(func("f", {var("X"), func("g", {var("Y"), sym("a")})}));
  RelationLiteral relation(RelationLiteral::LESS, var("X"), var("Y"));
  AssignmentLiteral assignment(var("Z"), new F(F::MINUS, var("Y"), var("X")));
  RangeLiteral range(var("Z"), var("X"), var("Y"));
  GroundingOrderGraph emptyGraph;
  BinderSearch search{&grounder, nullptr, {}, &emptyGraph, {}};
  std::unique_ptr<IndexedDomain> assign(assignment.createIndexedDomain(&grounder, VarSet()));
  std::unique_ptr<IndexedDomain> enumerate(range.createIndexedDomain(&grounder, VarSet()));

  // One round over values, matches and domains. For x=1, y=3 the arithmetic gives (1+1)*|3| = 6
  // and the symbol term f(1,g(3,a)).
  auto run = [&](int x, int y) {
    bind("X", intValue(x));
    bind("Y", intValue(y));
    Value total = arithmetic->getValue(&grounder);
    total = symbol->getValue(&grounder);
    // The chain short-circuits, so x must be less than y for assignment.match to run at all.
    bool holds = relation.match(&grounder) && assignment.match(&grounder) && range.match(&grounder);
    int status = 0;
    assign->firstMatch(1, &search, status);
    // Drains the interval, so advancing is measured as well as the first match.
    enumerate->firstMatch(2, &search, status);
    while (status == IndexedDomain::MATCHED) enumerate->nextMatch(2, &search, status);
    return holds || total.kind == Value::UNDEF;
  };
  run(1, 3);  // interns f(1,g(3,a)) and g(3,a), grows the binding table
  long before = allocationCount();
  // Same values as in the first round: other ones would make new function symbols, and interning
  // those allocates.
  run(1, 3);
  EXPECT_EQ(allocationCount(), before);
}

TEST_F(EvaluationAllocationTest, LongRowsEvaluateWithoutAllocating) {
  // A row far longer than those evaluated by recursion, whose right
  // operands are long rows too.
  auto longRow = [&](Term* first, int n) {
    Term* row = first;
    // 100 subtractions and 99 additions of X follow the first operand, so a row starting with i
    // evaluates to i - X.
    for (int i = 1; i < n; ++i) row = new F(i % 2 == 0 ? F::PLUS : F::MINUS, row, var("X"));
    return row;
  };
  Term* outer = var("Y");
  // The total is Y + (0 + ... + 99) - 100*X, which is 7 + 4950 - 100 for X=1.
  for (int i = 0; i < 100; ++i) outer = new F(F::PLUS, outer, longRow(num(i), 200));
  std::unique_ptr<Term> row(outer);
  bind("X", intValue(1));
  bind("Y", intValue(7));
  EXPECT_TRUE(row->getValue(&grounder).equal(intValue(7 + 4950 - 100)));  // grows its stack
  long before = allocationCount();
  bind("X", intValue(2));
  EXPECT_TRUE(row->getValue(&grounder).equal(intValue(7 + 4950 - 200)));
  EXPECT_EQ(allocationCount(), before);
}

TEST_F(EvaluationAllocationTest, RuleSearchOverBuiltinsAllocatesNothing) {
  struct Count : Groundable {
    void grounded(Grounder*) override { ++instances; }
    int instances = 0;
  } count;
  std::unique_ptr<Literal> range(new RangeLiteral(var("I"), num(1), num(50)));
  std::unique_ptr<Literal> assignment(
      new AssignmentLiteral(var("Y"), new F(F::TIMES, var("I"), var("I"))));
  std::unique_ptr<Literal> relation(
      new RelationLiteral(RelationLiteral::GREATER, var("Y"), num(100)));
  // Listed against the flow of bindings: the relation needs Y, which the assignment computes from
  // I, which the range enumerates. sortBody has to reorder this before the search is built.
  std::vector<Literal*> body = {relation.get(), assignment.get(), range.get()};
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* l : body) builder.addBody(l);
    builder.build();
  }
  graph.sortBody(body);
  BinderSearch rule(&grounder, &count, body, &graph, {uid("I"), uid("Y")});
  rule.ground();
  long before = allocationCount();
  rule.ground();
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(count.instances, 2 * 40);
}

}  // namespace
}  // namespace language_test
