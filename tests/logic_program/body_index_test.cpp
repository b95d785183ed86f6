// The builder's body index against std::multimap, whose order of equal keys
// (insertion order) the builder and the preprocessor rely on: random
// filings and removals over few and over many distinct hashes, hash 0 and
// repeated ids included, across the table's growth and the reuse of freed
// entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "logic_program/body_index.h"

namespace Plenk {
namespace {

std::vector<uint32_t> filed(const BodyIndex& index, uint32_t hash) {
  std::vector<uint32_t> out;
  for (auto r = index.equal_range(hash); r.first != r.second; ++r.first) {
    EXPECT_EQ(r.first->first, hash);
    out.push_back(r.first->second);
  }
  return out;
}

std::vector<uint32_t> filed(const std::multimap<uint32_t, uint32_t>& ref, uint32_t hash) {
  std::vector<uint32_t> out;
  auto r = ref.equal_range(hash);
  for (auto it = r.first; it != r.second; ++it) out.push_back(it->second);
  return out;
}

TEST(BodyIndex, AgreesWithAMultimap) {
  struct Case {
    uint32_t hashes;  // distinct hashes drawn from
    uint32_t bodies;  // distinct ids drawn from
    int steps;
  };
  const Case cases[] = {{3, 5, 400}, {50, 20, 3000}, {5000, 100000, 20000}};
  for (const Case& c : cases) {
    std::mt19937 rng(c.hashes);
    BodyIndex index;
    std::multimap<uint32_t, uint32_t> ref;
    auto drawHash = [&] {
      const uint32_t k = rng() % c.hashes;
      return k == 0 ? 0u : k * 2654435761u;  // hash 0 is the true bodies' key
    };
    for (int step = 0; step != c.steps; ++step) {
      const uint32_t hash = drawHash();
      if (rng() % 3 != 0 || ref.count(hash) == 0) {
        const uint32_t body = rng() % c.bodies;
        index.emplace(hash, body);
        ref.emplace(hash, body);
      } else {
        // Remove the k-th entry of the hash, as the preprocessor removes a
        // body's entry by walking the hash's entries.
        uint32_t k = rng() % ref.count(hash);
        auto r = index.equal_range(hash);
        auto it = r.first;
        for (uint32_t i = 0; i != k; ++i) ++it;
        index.erase(it);
        auto refIt = ref.equal_range(hash).first;
        std::advance(refIt, k);
        ref.erase(refIt);
      }
      ASSERT_EQ(filed(index, hash), filed(ref, hash)) << "step " << step;
      ASSERT_EQ(index.size(), ref.size());
    }
    for (uint32_t k = 0; k != c.hashes; ++k) {
      const uint32_t hash = k == 0 ? 0u : k * 2654435761u;
      EXPECT_EQ(filed(index, hash), filed(ref, hash));
      EXPECT_EQ(index.count(hash), ref.count(hash));
    }
    EXPECT_EQ(index.count(1), 0u);
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(filed(index, 0).empty());
  }
}

}  // namespace
}  // namespace Plenk
