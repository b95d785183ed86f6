// T-atoms decide once per binding of a rule search: once the function
// symbols of their sides are interned, matching and the fact test, with
// their questions to the extension, allocate nothing.
#include <memory>

#include "grounder/base/domain.h"
#include "grounder/language/literals/tatom_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/counting_new.h"
#include "tests/support/term_list.h"

using zorvane_test::allocationCount;

namespace language_test {
namespace {

class TAtomAllocationTest : public LanguageTest {};

TEST_F(TAtomAllocationTest, DecisionsAllocateNothing) {
  csp.setFTerm(str("f"), 1);
  auto f = [this] {
    return new FuncSymbolTerm(&grounder, str("f"), termList({var("X")}));
  };
  std::unique_ptr<TAtomPredicateLiteral> seed(
      new TAtomPredicateLiteral(&grounder, TAtomPredicateLiteral::EQUAL, f(), var("Y")));
  std::unique_ptr<TAtomPredicateLiteral> negated(
      new TAtomPredicateLiteral(&grounder, TAtomPredicateLiteral::EQUAL, f(), var("Y")));
  negated->setNeg(true);
  std::unique_ptr<TAtomPredicateLiteral> less(
      new TAtomPredicateLiteral(&grounder, TAtomPredicateLiteral::LESS, f(), var("Y")));
  Domain* domain = seed->getDomain();
  for (int x = 0; x < 5; ++x) {
    ValueVector fx{intValue(x)};
    domain->addAtom(ValueVector{Value(Value::FUNCSYMBOL, grounder.internFuncSymbol(str("f"), fx)),
                                intValue(x + 1)});
  }
  auto decide = [&](int x, int y) {
    bind("X", intValue(x));
    bind("Y", intValue(y));
    int holds = 0;
    for (TAtomPredicateLiteral* t : {seed.get(), negated.get(), less.get()}) {
      holds += int(t->match(&grounder)) + int(t->isFact(&grounder));
    }
    return holds;
  };
  for (int x = 0; x < 10; ++x) decide(x, 1);  // interns f(0) .. f(9)
  long before = allocationCount();
  int holds = 0;
  for (int round = 0; round < 100; ++round) {
    for (int x = 0; x < 10; ++x) holds += decide(x, x + 1);
  }
  EXPECT_EQ(allocationCount(), before);
  // x < 5: the seed matches, its negation too (not a fact), "#<" matches;
  // x >= 5: the negation matches and is a fact, "#<" matches.
  EXPECT_EQ(holds, 100 * (5 * 3 + 5 * 3));
}

}  // namespace
}  // namespace language_test
