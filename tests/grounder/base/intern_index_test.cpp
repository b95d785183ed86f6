// InternIndex: every stored key is found across growth, and keys are
// compared only on equal hashes.
#include "grounder/base/intern_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using NS_MALTOR::InternIndex;

// Keys are the entries of a vector, each entered under hashOf(key); the
// index must find every stored key and no absent one, and compare keys only
// on equal hashes.
void enterAndFind(const std::function<uint32_t(int)>& hashOf, int count) {
  InternIndex index;
  std::vector<int> keys;
  long compared = 0;
  auto find = [&](int key) {
    return index.find(hashOf(key), [&](int32_t i) {
      ++compared;
      EXPECT_EQ(hashOf(keys[static_cast<size_t>(i)]), hashOf(key));
      return keys[static_cast<size_t>(i)] == key;
    });
  };
  EXPECT_EQ(find(0), -1);  // no slots yet
  for (int k = 0; k < count; ++k) {
    ASSERT_EQ(find(k), -1) << k;
    index.reserveOne();
    keys.push_back(k);
    index.insertAbsent(hashOf(k), k);
    ASSERT_LE(2 * index.size(), index.capacity());
  }
  EXPECT_EQ(index.size(), static_cast<size_t>(count));
  for (int k = count - 1; k >= 0; --k) ASSERT_EQ(find(k), k) << k;
  EXPECT_EQ(find(count), -1);
  EXPECT_EQ(find(-1), -1);
}

TEST(InternIndex, FindsEveryKeyAcrossGrowthWhateverTheHashes) {
  struct Case {
    const char* name;
    std::function<uint32_t(int)> hashOf;
    int count;
  };
  const Case cases[] = {
      {"distinct small hashes", [](int k) { return static_cast<uint32_t>(k); }, 5000},
      {"differing in the top bits only", [](int k) { return static_cast<uint32_t>(k) << 20; }, 3000},
      {"differing in the low bits only", [](int k) { return static_cast<uint32_t>(k & 0xFF); }, 2000},
      {"one hash for all", [](int) { return 0xFFFFFFFFu; }, 600},
      {"hash 0 for all", [](int) { return 0u; }, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enterAndFind(c.hashOf, c.count);
  }
}

TEST(InternIndex, ComparesKeysOnlyOnEqualHashes) {
  InternIndex index;
  for (int32_t i = 0; i < 1000; ++i) {
    index.reserveOne();
    index.insertAbsent(static_cast<uint32_t>(i) * 7919u, i);
  }
  int compared = 0;
  auto same = [&](int32_t) {
    ++compared;
    return true;
  };
  EXPECT_EQ(index.find(500u * 7919u, same), 500);
  EXPECT_EQ(compared, 1);
  EXPECT_EQ(index.find(1u, same), -1);
  EXPECT_EQ(compared, 1);
}

}  // namespace
