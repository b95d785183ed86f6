// The node id list against std::vector on random steps: growth out of the
// inline ids and back to short lists, removals by position, by range and by
// value, copies and moves of inline and of allocated lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "logic_program/id_list.h"

namespace Plenk {
namespace {

// One test applies the same random steps to an IdList and a reference vector and compares them
// after each step; the other follows the capacity through fixed lengths. Both sides are compared
// as vectors, copied out through the list's iterators.
std::vector<uint32_t> contents(const IdList& l) { return std::vector<uint32_t>(l.begin(), l.end()); }

TEST(IdList, RandomStepsAgainstVector) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    IdList list;
    std::vector<uint32_t> ref;
    // Four values make duplicates and successful removals by value common; a thousand make misses
    // common.
    const uint32_t range = round % 2 == 0 ? 4 : 1000;
    for (int step = 0; step < 60; ++step) {
      const uint32_t op = rng() % 8;
      if (op <= 2) {
        const uint32_t x = rng() % range;
        list.push_back(x);
        ref.push_back(x);
      } else if (op == 3 && !ref.empty()) {
        const uint32_t i = rng() % ref.size();
        list.erase(list.begin() + i);
        ref.erase(ref.begin() + i);
      } else if (op == 4) {
        const uint32_t x = rng() % range;
        bool found = false;
        // The last id fills the gap of the first match, so order is not kept: removing 5 from 5 7
        // 5 9 gives 9 7 5.
        for (size_t i = 0; i < ref.size() && !found; ++i) {
          if (ref[i] == x) {
            ref[i] = ref.back();
            ref.pop_back();
            found = true;
          }
        }
        EXPECT_EQ(list.swapRemoveValue(x), found);
      } else if (op == 5 && !ref.empty()) {
        // At most the current size, as shrink is only used to shorten.
        const uint32_t n = rng() % (ref.size() + 1);
        list.shrink(n);
        ref.resize(n);
      } else if (op == 6) {
        IdList copy(list);
        EXPECT_EQ(contents(copy), ref);
        IdList moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(contents(moved), ref);
        // Later steps run on storage that has been copied and moved.
        list = std::move(moved);
      } else if (op == 7 && rng() % 4 == 0) {
        list.clear();
        ref.clear();
      }
      ASSERT_EQ(contents(list), ref) << "round " << round << " step " << step;
      ASSERT_EQ(list.size(), ref.size());
      ASSERT_GE(list.capacity(), list.size());
    }
  }
}

TEST(IdList, GrowsLikePodVectorBeyondTheInlineIds) {
  IdList list;
  EXPECT_EQ(list.capacity(), IdList::inlineCapacity);
  for (uint32_t i = 0; i < IdList::inlineCapacity; ++i) list.push_back(i);
  EXPECT_EQ(list.capacity(), IdList::inlineCapacity);
  list.push_back(9);
  EXPECT_EQ(list.capacity(), 4u);
  for (uint32_t i = 0; i < 2; ++i) list.push_back(i);
  EXPECT_EQ(list.capacity(), 6u);
  // Emptied lists keep their storage.
  list.clear();
  EXPECT_EQ(list.capacity(), 6u);
  IdList other;
  other.push_back(5);
  // Assigning an emptied list must also drop the 5 held before.
  other = list;
  EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace Plenk
