// The chained hash table: bucket counts, walk and chain order, the two
// insertion rules, erasing, moving, and owning keys.
#include "grounder/base/hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using NS_MALTOR::hashTableBucketCount;

// Keys hash to themselves, so tests place them in chosen buckets.
struct IdentityTraits {
  static uint32_t hash(uint32_t k) { return k; }
  static bool equal(uint32_t stored, uint32_t k) { return stored == k; }
};
using Table = NS_MALTOR::ChainedHashTable<uint32_t, int, IdentityTraits>;

std::vector<uint32_t> walk(const Table& t) {
  std::vector<uint32_t> keys;
  for (const auto& e : t) keys.push_back(e.key);
  std::vector<uint32_t> again;
  t.forEach([&again](const Table::Entry& e) { again.push_back(e.key); });
  EXPECT_EQ(keys, again);
  return keys;
}

TEST(HashTableBucketCount, SmallestListedPrimeAtLeast) {
  struct Case {
    size_t n;
    uint32_t buckets;
  };
  const Case cases[] = {{0, 53},     {53, 53},          {54, 97},         {100, 193},
                        {194, 389},  {390, 769},        {12290, 24593},   {3221225473u, 3221225473u},
                        {3221225474u, 4294967291u}};
  for (const Case& c : cases) EXPECT_EQ(hashTableBucketCount(c.n), c.buckets) << c.n;
}

TEST(ChainedHashTable, WalksBucketsUpwardAndChainsFromTheFront) {
  Table t;
  ASSERT_EQ(t.bucketCount(), 193u);
  for (uint32_t k : {10u, 200u, 5u, 5u + 193u, 5u + 2 * 193u}) t.insertGrowFirst(k);
  // 200 lies in bucket 7, before 10; bucket 5 holds the newest first.
  EXPECT_EQ(walk(t), (std::vector<uint32_t>{5 + 2 * 193, 5 + 193, 5, 200, 10}));
  EXPECT_EQ(t.size(), 5u);
}

TEST(ChainedHashTable, GrowthRelinksOldChainsInReverse) {
  Table t;
  // a and b share a bucket both before and after growing to 389.
  const uint32_t a = 5, b = 5 + 193 * 389;
  t.insertGrowFirst(a);
  t.insertGrowFirst(b);
  EXPECT_EQ(walk(t), (std::vector<uint32_t>{b, a}));
  t.reserve(194);
  ASSERT_EQ(t.bucketCount(), 389u);
  EXPECT_EQ(walk(t), (std::vector<uint32_t>{a, b}));
  EXPECT_NE(t.find(a), nullptr);
  EXPECT_NE(t.find(b), nullptr);
}

// The 194th distinct key grows a table from 193 to 389 buckets under both
// rules; at 193 entries a key already present grows the table only under
// the grow-first rule.
TEST(ChainedHashTable, TheTwoInsertionRulesGrowAtDifferentTimes) {
  Table growFirst, searchFirst;
  for (uint32_t k = 0; k < 193; ++k) {
    EXPECT_TRUE(growFirst.insertGrowFirst(k).second);
    EXPECT_TRUE(searchFirst.insertSearchFirst(k).second);
  }
  EXPECT_EQ(growFirst.bucketCount(), 193u);
  EXPECT_EQ(searchFirst.bucketCount(), 193u);

  EXPECT_FALSE(growFirst.insertGrowFirst(7).second);
  EXPECT_FALSE(searchFirst.insertSearchFirst(7).second);
  EXPECT_EQ(growFirst.bucketCount(), 389u);
  EXPECT_EQ(searchFirst.bucketCount(), 193u);
  EXPECT_EQ(growFirst.size(), 193u);

  EXPECT_TRUE(searchFirst.insertSearchFirst(193).second);
  EXPECT_EQ(searchFirst.bucketCount(), 389u);
  EXPECT_EQ(walk(growFirst).size(), 193u);
}

TEST(ChainedHashTable, MakesTheKeyOnlyForANewEntry) {
  Table t;
  int made = 0;
  auto make = [&made] {
    ++made;
    return 42u;
  };
  auto first = t.insertSearchFirst(42u, 42u, make);
  first.first->value = 9;
  auto second = t.insertGrowFirst(42u, 42u, make);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(second.first, first.first);
  EXPECT_EQ(second.first->value, 9);
}

TEST(ChainedHashTable, EraseUnlinksOnlyTheEqualEntry) {
  Table t;
  for (uint32_t k : {3u, 3u + 193u, 3u + 386u, 4u}) t.insertGrowFirst(k);
  EXPECT_EQ(t.erase(3u + 193u), 1u);  // middle of its chain
  EXPECT_EQ(t.erase(3u + 193u), 0u);
  EXPECT_EQ(t.erase(99u), 0u);
  EXPECT_EQ(walk(t), (std::vector<uint32_t>{3 + 386, 3, 4}));
  EXPECT_EQ(t.erase(3u + 386u), 1u);  // front of its chain
  EXPECT_EQ(t.erase(4u), 1u);
  EXPECT_EQ(walk(t), (std::vector<uint32_t>{3}));
  EXPECT_EQ(t.size(), 1u);
  EXPECT_TRUE(t.insertGrowFirst(4u).second);
}

TEST(ChainedHashTable, MovedFromTableIsEmptyAndUsable) {
  Table a;
  a.insertGrowFirst(1u);
  Table b(std::move(a));
  EXPECT_EQ(walk(b), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.find(1u), nullptr);
  EXPECT_EQ(a.erase(1u), 0u);
  EXPECT_TRUE(walk(a).empty());
  EXPECT_TRUE(a.insertGrowFirst(2u).second);
  EXPECT_EQ(walk(a), (std::vector<uint32_t>{2}));
}

// Keys that own heap memory, across thousands of entries (many slot blocks),
// erasing and reinserting (slot reuse) and moving tables over non-empty ones:
// the contents must match a reference set, and the sanitizer run catches a
// key freed twice or never.
struct StringTraits {
  static uint32_t hash(const std::string& s) { return static_cast<uint32_t>(s.size() * 31 + s.back()); }
  static bool equal(const std::string& stored, const std::string& s) { return stored == s; }
};
using StringSet = NS_MALTOR::ChainedHashSet<std::string, StringTraits>;

std::set<std::string> contents(const StringSet& t) {
  std::set<std::string> keys;
  for (const auto& e : t) keys.insert(e.key);
  EXPECT_EQ(keys.size(), t.size());
  return keys;
}

TEST(ChainedHashTable, OwningKeysSurviveSlotReuseAndMoves) {
  auto key = [](int i) { return "a key long enough to live on the heap #" + std::to_string(i); };
  StringSet t;
  std::set<std::string> reference;
  for (int i = 0; i < 5000; ++i) {
    t.insertGrowFirst(key(i));
    reference.insert(key(i));
  }
  for (int i = 0; i < 5000; i += 3) {
    EXPECT_EQ(t.erase(key(i)), 1u);
    reference.erase(key(i));
  }
  for (int i = 0; i < 2000; i += 2) {
    bool fresh = t.insertGrowFirst(key(i)).second;
    EXPECT_EQ(fresh, reference.insert(key(i)).second) << i;
  }
  EXPECT_EQ(contents(t), reference);

  StringSet other;
  other.insertGrowFirst(key(-1));
  other = std::move(t);
  EXPECT_EQ(contents(other), reference);
  EXPECT_TRUE(t.empty());
  EXPECT_TRUE(t.insertGrowFirst(key(-2)).second);
  EXPECT_EQ(contents(t), (std::set<std::string>{key(-2)}));

  StringSet moved(std::move(other));
  EXPECT_EQ(contents(moved), reference);
  EXPECT_TRUE(moved.contains(key(1)));
  EXPECT_FALSE(moved.contains(key(3)));  // erased, not reinserted
}

// A table with a lookup index walks exactly as the same table without one:
// the order hash alone places entries, whatever the lookup hash. Keys with
// few distinct order hashes (long ordered chains) are inserted under both
// insertion rules, erased from the middle and front of chains, reinserted
// and carried through growth and a move; walks and lookups must agree.
struct WeakTraits {
  static uint32_t hash(uint32_t k) { return k % 7; }
  static bool equal(uint32_t stored, uint32_t k) { return stored == k; }
};
struct IndexedWeakTraits : WeakTraits {
  static constexpr bool lookupIndex = true;
  static uint32_t lookupHash(uint32_t k) { return k * 2654435761u; }
};
using PlainWeak = NS_MALTOR::ChainedHashTable<uint32_t, int, WeakTraits>;
using IndexedWeak = NS_MALTOR::ChainedHashTable<uint32_t, int, IndexedWeakTraits>;
static_assert(!PlainWeak::indexed && IndexedWeak::indexed, "lookupIndex opts in");

template <class T>
std::vector<uint32_t> keysOf(const T& t) {
  std::vector<uint32_t> keys;
  for (const auto& e : t) keys.push_back(e.key);
  return keys;
}

TEST(ChainedHashTable, LookupIndexChangesNoWalkOrder) {
  PlainWeak plain;
  IndexedWeak indexed;
  for (uint32_t k = 0; k < 3000; ++k) {
    const uint32_t key = (k * 7919u) % 4001u;
    if (k % 2 == 0) {
      EXPECT_EQ(plain.insertGrowFirst(key).second, indexed.insertGrowFirst(key).second);
    } else {
      EXPECT_EQ(plain.insertSearchFirst(key).second, indexed.insertSearchFirst(key).second);
    }
  }
  for (uint32_t key = 0; key < 4001; key += 5) EXPECT_EQ(plain.erase(key), indexed.erase(key));
  for (uint32_t key = 0; key < 4001; key += 10) {
    EXPECT_EQ(plain.insertGrowFirst(key).second, indexed.insertGrowFirst(key).second);
  }
  ASSERT_EQ(plain.bucketCount(), indexed.bucketCount());
  EXPECT_TRUE(indexed.lookupActive());  // the chains of seven hashes are long
  EXPECT_EQ(keysOf(plain), keysOf(indexed));
  IndexedWeak moved(std::move(indexed));
  EXPECT_EQ(keysOf(plain), keysOf(moved));
  for (uint32_t key = 0; key < 4100; ++key) {
    EXPECT_EQ(plain.find(key) != nullptr, moved.find(key) != nullptr) << key;
    if (const auto* e = moved.find(key)) {
      EXPECT_EQ(e->key, key);
    }
  }
  EXPECT_TRUE(indexed.empty());
  EXPECT_TRUE(indexed.insertGrowFirst(5u).second);
  EXPECT_NE(indexed.find(5u), nullptr);
}

// Erasing a set of keys in one walk leaves what erasing them one by one
// leaves: the same walk, and lookups through the rebuilt index that find
// exactly the others, before and after further insertions.
TEST(ChainedHashTable, EraseInOneWalkMatchesErasingOneByOne) {
  IndexedWeak single;
  IndexedWeak batch;
  for (uint32_t k = 0; k < 3000; ++k) {
    const uint32_t key = (k * 7919u) % 4001u;
    single.insertGrowFirst(key);
    batch.insertGrowFirst(key);
  }
  ASSERT_TRUE(batch.lookupActive());
  auto doomed = [](uint32_t key) { return key % 3 == 1; };
  size_t erased = 0;
  for (uint32_t key = 0; key < 4001; ++key) {
    if (doomed(key)) erased += single.erase(key);
  }
  EXPECT_EQ(batch.eraseIf([&](const IndexedWeak::Entry& e) { return doomed(e.key); }), erased);
  EXPECT_EQ(batch.size(), single.size());
  EXPECT_EQ(keysOf(batch), keysOf(single));
  for (uint32_t key = 0; key < 4001; key += 2) {
    EXPECT_EQ(single.insertGrowFirst(key).second, batch.insertGrowFirst(key).second) << key;
  }
  EXPECT_EQ(keysOf(batch), keysOf(single));
  for (uint32_t key = 0; key < 4100; ++key) {
    EXPECT_EQ(batch.find(key) != nullptr, single.find(key) != nullptr) << key;
  }
}

// A table past CARVE_AFTER bytes of slots takes its further blocks from
// huge-page chunks: with the lookup index over all of them, every entry is
// found and walked, erased slots are reused, and the blocks of both kinds
// go back the way they came (the sanitizer build sees a wrong free).
struct RunTraits {  // runs of 64 keys share an order hash: chains long enough for the index
  static constexpr bool lookupIndex = true;
  static uint32_t hash(uint32_t k) { return k >> 6; }
  static uint32_t lookupHash(uint32_t k) { return k * 2654435761u; }
  static bool equal(uint32_t stored, uint32_t k) { return stored == k; }
};

TEST(ChainedHashTable, LargeTableCarvesItsLaterBlocks) {
  NS_MALTOR::ChainedHashTable<uint32_t, int, RunTraits> t;
  const uint32_t n = static_cast<uint32_t>(2 * NS_MALTOR::large_array::CARVE_AFTER / 24);
  for (uint32_t k = 0; k < n; ++k) ASSERT_TRUE(t.insertGrowFirst(k).second);
  ASSERT_TRUE(t.lookupActive());
  for (uint32_t k = 0; k < n; k += 3) ASSERT_EQ(t.erase(k), 1u);
  for (uint32_t k = 0; k < n; k += 6) ASSERT_TRUE(t.insertGrowFirst(k).second);
  size_t walked = 0;
  for (const auto& e : t) walked += e.key % 3 != 0 || e.key % 6 == 0;
  EXPECT_EQ(walked, t.size());
  for (uint32_t k = 0; k < n; k += 7) {
    EXPECT_EQ(t.find(k) != nullptr, k % 3 != 0 || k % 6 == 0) << k;
  }
  NS_MALTOR::ChainedHashTable<uint32_t, int, RunTraits> moved(std::move(t));
  EXPECT_NE(moved.find(n - 1), nullptr);
}

// Short ordered chains never build the lookup index: a table of
// well-spread keys keeps the ordered buckets alone.
struct SpreadTraits : IdentityTraits {
  static constexpr bool lookupIndex = true;
  static uint32_t lookupHash(uint32_t k) { return k * 2654435761u; }
};

TEST(ChainedHashTable, ShortChainsBuildNoLookupIndex) {
  NS_MALTOR::ChainedHashTable<uint32_t, int, SpreadTraits> t;
  for (uint32_t k = 0; k < 20000; ++k) t.insertGrowFirst(k);
  EXPECT_FALSE(t.lookupActive());
  EXPECT_NE(t.find(19999u), nullptr);
  EXPECT_EQ(t.erase(7u), 1u);
  EXPECT_EQ(t.find(7u), nullptr);
}

}  // namespace

namespace {

// A key that reports its destruction.
struct TrackedKey {
  uint32_t id;
  std::vector<uint32_t>* destroyed;
  TrackedKey(uint32_t id, std::vector<uint32_t>* destroyed) : id(id), destroyed(destroyed) {}
  TrackedKey(TrackedKey&& other) noexcept : id(other.id), destroyed(other.destroyed) {
    other.destroyed = nullptr;
  }
  TrackedKey(const TrackedKey&) = delete;
  ~TrackedKey() {
    if (destroyed != nullptr) destroyed->push_back(id);
  }
};
struct TrackedTraits {
  static uint32_t hash(uint32_t k) { return k; }
  static bool equal(const TrackedKey& stored, uint32_t k) { return stored.id == k; }
};
using TrackedSet = NS_MALTOR::ChainedHashSet<TrackedKey, TrackedTraits>;

}  // namespace

// Destruction destroys every live key once: in the order the keys were
// made when no entry was ever erased (over several slot blocks), and by
// the bucket walk once an erased slot lies among them.
TEST(ChainedHashTable, DestroysEveryKeyOnceInCreationOrderWhenNothingWasErased) {
  std::vector<uint32_t> destroyed;
  std::vector<uint32_t> made;
  {
    TrackedSet set;
    for (uint32_t k = 0; k < 1000; ++k) {
      uint32_t id = (k * 7919u) % 1009u;  // scattered over the buckets
      set.insertGrowFirst(id, id, [&] { return TrackedKey(id, &destroyed); });
      made.push_back(id);
    }
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, made);

  destroyed.clear();
  {
    TrackedSet set;
    for (uint32_t id = 0; id < 300; ++id) {
      set.insertGrowFirst(id, id, [&] { return TrackedKey(id, &destroyed); });
    }
    EXPECT_EQ(set.erase(17u, 17u), 1u);
    EXPECT_EQ(destroyed, std::vector<uint32_t>{17});
  }
  std::multiset<uint32_t> once(destroyed.begin(), destroyed.end());
  EXPECT_EQ(once.size(), 300u);
  for (uint32_t id = 0; id < 300; ++id) EXPECT_EQ(once.count(id), 1u) << id;
}
