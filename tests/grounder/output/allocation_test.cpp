// Registering atoms is the output's hot path: an atom already numbered
// costs no allocation. This program replaces the global operator new to
// count allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "grounder/output/objects.h"
#include "output_fixture.h"

namespace {

long allocations = 0;

}  // namespace

// All kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(OutputAllocation, KnownAtomsCostNoAllocation) {
  output_test::StorageFixture f;
  int p = f.pred("p", 2);
  output_test::NullOutput out;
  out.initialize(&f.storage, f.storage.getPredicates());
  NS_MALTOR::NS_OUTPUT::Atom a(false, p, {f.num(1), f.sym("x")});
  NS_MALTOR::NS_OUTPUT::Atom b(true, p, {f.num(1), f.sym("x")});
  EXPECT_TRUE(out.addAtom(&a));
  long before = allocations;
  EXPECT_FALSE(out.addAtom(&b));
  EXPECT_EQ(allocations, before);
  EXPECT_EQ(b.uid, a.uid);
}

}  // namespace
