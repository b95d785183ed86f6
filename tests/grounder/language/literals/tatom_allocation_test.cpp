// T-atoms decide once per binding of a rule search: once the function
// symbols of their sides are interned, matching and the fact test, with
// their questions to the extension, allocate nothing.
#include <cstdlib>
#include <memory>
#include <new>

#include "grounder/engine/domain.h"
#include "grounder/language/literals/tatom_literal.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "tests/grounder/language/language_fixture.h"

namespace {
long allocations = 0;
}  // namespace

// Kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace language_test {
namespace {

class TAtomAllocationTest : public LanguageTest {};

TEST_F(TAtomAllocationTest, DecisionsAllocateNothing) {
  csp.setFTerm(str("f"), 1);
  auto f = [this] {
    return new FuncSymbolTerm(&grounder, str("f"), new TermVector{var("X")});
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
  long before = allocations;
  int holds = 0;
  for (int round = 0; round < 100; ++round) {
    for (int x = 0; x < 10; ++x) holds += decide(x, x + 1);
  }
  EXPECT_EQ(allocations, before);
  // x < 5: the seed matches, its negation too (not a fact), "#<" matches;
  // x >= 5: the negation matches and is a fact, "#<" matches.
  EXPECT_EQ(holds, 100 * (5 * 3 + 5 * 3));
}

}  // namespace
}  // namespace language_test
