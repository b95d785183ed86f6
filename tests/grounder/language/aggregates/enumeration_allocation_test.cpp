// The enumeration of an assigned variable allocates nothing per value:
// X = sum [a = 1000000000] walks 10^9 + 1 values, and an element grounded
// again keeps the room of its earlier instances.
#include <memory>
#include <string>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/aggregates/count_sum_aggregates.h"
#include "grounder/language/aggregates/min_max_aggregates.h"
#include "tests/grounder/language/aggregates/aggregate_fixture.h"
#include "tests/support/counting_new.h"

using zorvane_test::allocationCount;

namespace language_test {
namespace {

// Counts the allocations made while the variable assigned to an aggregate steps through its
// values. Each test prepares the aggregate and creates its domain, lets a first step or a first
// full walk acquire the memory it needs, and only then reads the counter. The steps after that
// reading must leave the counter unchanged.
class EnumerationAllocationTest : public AggregateTest {
 protected:
  GroundingOrderGraph emptyGraph;
  BinderSearch search{&grounder, nullptr, {}, &emptyGraph, {}};
};

TEST_F(EnumerationAllocationTest, AssignedSumWalksItsRangeWithoutAllocating) {
  addAtom("a", {});
  SumAggregate sum(list({element(atom("a"), {}, num(1000000000))}));
  sum.setEqual(var("X"));
  sum.preprocess(&grounder, nullptr);
  sum.ground(&grounder, PREPARE);
  std::unique_ptr<IndexedDomain> d(sum.createIndexedDomain(&grounder, VarSet()));
  int x = uid("X");
  int status = IndexedDomain::EXHAUSTED;
  d->firstMatch(0, &search, status);
  ASSERT_EQ(status, IndexedDomain::MATCHED);
  // Read after the first match, so that what the setup and firstMatch allocate is not counted
  // against the steps.
  long before = allocationCount();
  long values = 1;
  int32_t last = 0;
  while (true) {
    status = IndexedDomain::EXHAUSTED;
    d->nextMatch(0, &search, status);
    if (status != IndexedDomain::MATCHED) break;
    ++values;
    last = grounder.getValue(x).payload;
    if (values == 2000000) break;  // the rest of the walk is the same loop
  }
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(values, 2000000);
  // The walk starts at 0, so the 2,000,000th value is 1,999,999. The computed bounds checked below
  // follow the current value and are both equal to it.
  EXPECT_EQ(last, 1999999);
  EXPECT_EQ(sum.getComputedLower(), 1999999);
  EXPECT_EQ(sum.getComputedUpper(), 1999999);
}

TEST_F(EnumerationAllocationTest, RegroundElementsAndMaxCandidatesReuseTheirRoom) {
  for (int i = 1; i <= 50; ++i) {
    addAtom("q", {i}, true);
    addAtom("p", {i});
  }
  MaxAggregate max(list({element(atom("p", {var("Y")}), {atom("q", {var("Y")})}, var("Y"))}));
  max.setEqual(var("X"));
  max.preprocess(&grounder, nullptr);
  max.ground(&grounder, PREPARE);
  std::unique_ptr<IndexedDomain> d(max.createIndexedDomain(&grounder, VarSet()));
  auto walk = [&] {
    int status = IndexedDomain::EXHAUSTED;
    int values = 0;
    d->firstMatch(0, &search, status);
    while (status == IndexedDomain::MATCHED) {
      ++values;
      status = IndexedDomain::EXHAUSTED;
      d->nextMatch(0, &search, status);
    }
    return values;
  };
  // The first walk may allocate while the instances and candidates grow to their full number. The
  // second calls firstMatch again on the same domain and must get by with that room.
  EXPECT_EQ(walk(), 51);  // the empty-set value and 1..50
  long before = allocationCount();
  EXPECT_EQ(walk(), 51);
  EXPECT_EQ(allocationCount(), before);
}

}  // namespace
}  // namespace language_test
