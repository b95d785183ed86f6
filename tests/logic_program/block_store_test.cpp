// The builder's node storage: blocks that never overlap and keep what was
// written to them, past the size from which they come from huge pieces,
// requests larger than a piece, and a store used again after clear.
#include "logic_program/block_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Plenk {
namespace {

struct Taken {
  unsigned char* at;
  size_t bytes;
  size_t before;  // the store's size when the block was asked for
};

// Fills each block with its own byte value.
std::vector<Taken> fill(BlockStore& store, size_t request, size_t upTo) {
  std::vector<Taken> taken;
  while (store.size() < upTo) {
    size_t got = 0;
    const size_t before = store.size();
    auto* at = static_cast<unsigned char*>(store.allocate(request, got));
    EXPECT_GE(got, request);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % alignof(std::max_align_t), 0u);
    std::memset(at, static_cast<int>(taken.size() % 251 + 1), got);
    taken.push_back({at, got, before});
  }
  return taken;
}

void expectIntact(const std::vector<Taken>& taken) {
  for (size_t i = 0; i < taken.size(); ++i) {
    const unsigned char want = static_cast<unsigned char>(i % 251 + 1);
    const Taken& t = taken[i];
    ASSERT_EQ(t.at[0], want) << "block " << i;
    ASSERT_EQ(t.at[t.bytes / 2], want) << "block " << i;
    ASSERT_EQ(t.at[t.bytes - 1], want) << "block " << i;
  }
}

TEST(BlockStore, BlocksStayApartAcrossTheHugeThreshold) {
  struct Case {
    size_t request;
  };
  // Node blocks, and one request larger than a huge piece.
  const Case cases[] = {{64 * 1024}, {32 * 1024}, {BlockStore::hugeBytes + 1}};
  for (const Case& c : cases) {
    BlockStore store;
    const size_t upTo = BlockStore::hugeFrom + 3 * BlockStore::hugeBytes;
    std::vector<Taken> taken = fill(store, c.request, upTo);
    expectIntact(taken);
    size_t total = 0;
    for (const Taken& t : taken) total += t.bytes;
    EXPECT_EQ(store.size(), total);
    // Below the threshold a block is the size asked for; past it, on
    // Linux, whole pieces aligned to a piece.
#if defined(__linux__)
    size_t huge = 0;
#endif
    for (const Taken& t : taken) {
      if (t.before < BlockStore::hugeFrom) {
        EXPECT_EQ(t.bytes, c.request);
        continue;
      }
#if defined(__linux__)
      ++huge;
      EXPECT_EQ(t.bytes % BlockStore::hugeBytes, 0u);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(t.at) % BlockStore::hugeBytes, 0u);
#endif
    }
#if defined(__linux__)
    EXPECT_GE(huge, 2u);
#endif
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    // Small again after clear.
    size_t got = 0;
    void* again = store.allocate(c.request, got);
    EXPECT_EQ(got, c.request);
    std::memset(again, 7, got);
  }
}

}  // namespace
}  // namespace Plenk
