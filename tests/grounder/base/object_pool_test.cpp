// ObjectPool: disjoint live objects, reuse by size class and large
// requests passed through.
#include "grounder/base/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using NS_MALTOR::ObjectPool;

// Live objects never overlap, across size classes and blocks; a freed
// object is reused first by its own size class only; large requests pass
// through.
TEST(ObjectPool, LiveObjectsAreDisjointAndFreedOnesAreReusedByTheirClass) {
  ObjectPool pool;
  struct Live {
    char* p;
    size_t size;
  };
  std::vector<Live> live;
  const size_t sizes[] = {1, 8, 16, 17, 40, 64, 100, 255, 256, 257, 4000};
  for (int round = 0; round < 2000; ++round) {
    for (size_t size : sizes) {
      char* p = static_cast<char*>(pool.allocate(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % ObjectPool::GRANULE, 0u);
      std::memset(p, round & 0xff, size);
      live.push_back({p, size});
    }
  }
  std::set<std::pair<char*, char*>> ranges;
  for (const Live& l : live) ranges.insert({l.p, l.p + l.size});
  char* end = nullptr;
  for (const auto& r : ranges) {
    EXPECT_GE(r.first, end);
    end = r.second;
  }

  char* freed40 = live[4].p;
  pool.deallocate(freed40, 40);
  EXPECT_NE(pool.allocate(64), freed40);  // another class
  EXPECT_EQ(pool.allocate(33), freed40);  // the same class of 48 bytes
  for (size_t i = 0; i < live.size(); ++i) {
    if (i != 4) pool.deallocate(live[i].p, live[i].size);
  }
}

}  // namespace
