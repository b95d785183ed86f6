// Registering atoms is the output's hot path: an atom already numbered
// costs no allocation. This program replaces the global operator new to
// count allocations.
#include <gtest/gtest.h>

#include "grounder/output/objects.h"
#include "output_fixture.h"
#include "tests/support/counting_new.h"

using zorvane_test::allocationCount;

namespace {

TEST(OutputAllocation, KnownAtomsCostNoAllocation) {
  output_test::StorageFixture f;
  int p = f.pred("p", 2);
  output_test::NullOutput out;
  out.initialize(&f.storage, f.storage.getPredicates());
  NS_MALTOR::NS_OUTPUT::Atom a(false, p, {f.num(1), f.sym("x")});
  NS_MALTOR::NS_OUTPUT::Atom b(true, p, {f.num(1), f.sym("x")});
  EXPECT_TRUE(out.addAtom(&a));
  long before = allocationCount();
  EXPECT_FALSE(out.addAtom(&b));
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(b.uid, a.uid);
}

}  // namespace
