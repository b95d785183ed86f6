// LargeArrayAllocator: arrays on either side of the huge-page size keep
// their contents through growth, and each block goes back the way it came
// (the sanitizer build sees a mismatched or missing free); large blocks are
// aligned to the huge page.
#include "grounder/base/large_array_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using NS_MALTOR::LargeArrayAllocator;
namespace large_array = NS_MALTOR::large_array;

TEST(LargeArrayAllocator, GrowthAcrossTheHugePageSizeKeepsTheContents) {
  std::vector<uint64_t, LargeArrayAllocator<uint64_t>> v;
  const size_t n = 3 * large_array::HUGE_MIN / sizeof(uint64_t);  // reallocates across the limit
  for (size_t i = 0; i < n; ++i) v.push_back(i * 2654435761u);
  for (size_t i = 0; i < n; i += 4099) ASSERT_EQ(v[i], i * 2654435761u) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % large_array::HUGE_PAGE, 0u);
  v.resize(10);
  v.shrink_to_fit();  // back below the limit
  EXPECT_EQ(v[9], uint64_t{9} * 2654435761u);
}

TEST(LargeArrayAllocator, BlocksOfEitherKindGoBackTheWayTheyCame) {
  for (size_t bytes : {size_t(1), large_array::HUGE_MIN - 1, large_array::HUGE_MIN,
                       large_array::HUGE_MIN + 1}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(large_array::allocate(bytes));
    p[0] = 1;
    p[bytes - 1] = 2;
    if (bytes >= large_array::HUGE_MIN) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % large_array::HUGE_PAGE, 0u);
    }
    large_array::deallocate(p, bytes);
  }
}

}  // namespace
