// OpenAddressIndex: erasing shifts later slots back so that every other
// stored reference stays reachable, also within long runs of equal hashes
// and runs that wrap around the end of the array.
#include "grounder/base/open_address_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

namespace {

using Index = NS_MALTOR::OpenAddressIndex<int32_t, -1, 50, 8>;

void eraseAndFind(const std::function<uint32_t(int32_t)>& hashOf, int32_t count, int32_t stride) {
  Index index;
  std::set<int32_t> stored;
  auto find = [&](int32_t key) {
    return index.find(hashOf(key), [key](int32_t ref) { return ref == key; });
  };
  for (int32_t k = 0; k < count; ++k) {
    index.reserveOne();
    index.insertAbsent(hashOf(k), k);
    stored.insert(k);
  }
  // Erase in an order unrelated to the slots, checking every key each time.
  for (int32_t n = 0; n < count; ++n) {
    const int32_t k = (n * stride) % count;
    index.erase(hashOf(k), k);
    stored.erase(k);
    ASSERT_EQ(index.size(), stored.size());
    for (int32_t j = 0; j < count; ++j) {
      ASSERT_EQ(find(j), stored.count(j) != 0 ? j : -1) << "after erasing " << k;
    }
  }
}

TEST(OpenAddressIndex, EraseKeepsTheOthersReachable) {
  SCOPED_TRACE("distinct hashes");
  eraseAndFind([](int32_t k) { return static_cast<uint32_t>(k); }, 200, 37);
  SCOPED_TRACE("three hashes: long runs");
  eraseAndFind([](int32_t k) { return static_cast<uint32_t>(k % 3); }, 60, 7);
  SCOPED_TRACE("one hash");
  eraseAndFind([](int32_t) { return 12345u; }, 30, 11);
}

TEST(OpenAddressIndex, RebuildReplacesTheContents) {
  Index index;
  index.reserveOne();
  index.insertAbsent(1u, 1);
  index.rebuild(100, [](auto&& add) {
    for (int32_t k = 2; k < 102; ++k) add(static_cast<uint32_t>(k * 7), k);
  });
  EXPECT_EQ(index.size(), 100u);
  EXPECT_LE(2 * index.size(), index.capacity());
  EXPECT_EQ(index.find(1u, [](int32_t) { return true; }), -1);
  for (int32_t k = 2; k < 102; ++k) {
    EXPECT_EQ(index.find(static_cast<uint32_t>(k * 7), [k](int32_t r) { return r == k; }), k);
  }
}

}  // namespace
