// BlockArray: entries keep their place across blocks, a throwing
// constructor leaves the array as it was, and pop_back undoes an append.
#include "grounder/base/block_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using NS_MALTOR::BlockArray;

// Counts live instances, so the tests see every entry destroyed once.
struct Counted {
  static int live;
  int value;
  explicit Counted(int v) : value(v) {
    if (v < 0) throw std::runtime_error("refused");
    ++live;
  }
  ~Counted() { --live; }
};
int Counted::live = 0;

// Four entries a block: a few dozen entries cross many blocks.
TEST(BlockArray, EntriesKeepTheirPlaceAndPositionAcrossBlocks) {
  BlockArray<Counted, 2> array;
  std::vector<Counted*> addresses;
  for (int i = 0; i < 37; ++i) {
    Counted& entry = array.emplace_back(i * 3);
    addresses.push_back(&entry);
    EXPECT_EQ(&array.back(), &entry);
  }
  ASSERT_EQ(array.size(), 37u);
  for (int i = 0; i < 37; ++i) {
    EXPECT_EQ(&array[static_cast<size_t>(i)], addresses[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(array[static_cast<size_t>(i)].value, i * 3) << i;
  }
  EXPECT_EQ(Counted::live, 37);
  array.clear();
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(Counted::live, 0);
  // Usable again after clear.
  array.emplace_back(5);
  EXPECT_EQ(array[0].value, 5);
  EXPECT_EQ(Counted::live, 1);
}

// A constructor that throws at a block boundary, or inside a block, leaves
// the array as it was; the destructor destroys what was made.
TEST(BlockArray, ThrowingConstructorLeavesTheArrayUnchanged) {
  for (int before : {4, 6}) {
    {
      BlockArray<Counted, 2> array;
      for (int i = 0; i < before; ++i) array.emplace_back(i);
      EXPECT_THROW(array.emplace_back(-1), std::runtime_error);
      EXPECT_EQ(array.size(), static_cast<size_t>(before));
      EXPECT_EQ(array.emplace_back(99).value, 99);
      EXPECT_EQ(array[static_cast<size_t>(before)].value, 99);
      EXPECT_EQ(Counted::live, before + 1);
    }
    EXPECT_EQ(Counted::live, 0);
  }
}

// pop_back undoes the last append, also the first of a block, whose block
// the next append reuses.
TEST(BlockArray, PopBackUndoesTheLastAppend) {
  BlockArray<Counted, 2> array;
  for (int i = 0; i < 5; ++i) array.emplace_back(i);
  Counted* fifth = &array[4];
  array.pop_back();
  EXPECT_EQ(array.size(), 4u);
  EXPECT_EQ(Counted::live, 4);
  EXPECT_EQ(&array.emplace_back(50), fifth);
  array.pop_back();
  array.pop_back();
  EXPECT_EQ(array.back().value, 2);
  EXPECT_EQ(Counted::live, 3);
  array.clear();
  EXPECT_EQ(Counted::live, 0);
}

// Past CARVE_AFTER bytes the blocks come from huge-page chunks: entries
// keep their values and places across the change.
TEST(BlockArray, LargeArrayKeepsItsEntriesAcrossCarvedBlocks) {
  BlockArray<uint64_t, 14> array;
  const size_t n = 2 * NS_MALTOR::large_array::CARVE_AFTER / sizeof(uint64_t);
  for (size_t i = 0; i < n; ++i) array.emplace_back(i * 3);
  const uint64_t* last = &array.back();
  array.pop_back();
  EXPECT_EQ(&array.emplace_back(7), last);
  for (size_t i = 0; i + 1 < n; i += 4099) ASSERT_EQ(array[i], i * 3) << i;
  array.clear();
  array.emplace_back(5);
  EXPECT_EQ(array[0], 5u);
}

}  // namespace
