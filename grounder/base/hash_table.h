// ChainedHashTable: the one hash table of the grounder and the output.
//
// Separate chaining over a prime number of buckets, after the classic SGI
// hashtable: an array of bucket heads, each the front of a singly linked
// chain. Every tuple set, index and atom table uses it, because the order
// in which a table is walked decides the order of matches, ground rules and
// atom numbers, and that order must follow these rules exactly (the
// interning tables are never walked and use an InternIndex instead):
// - a new table has the smallest bucket count of the prime list that is at
//   least its size hint (hint 100: 193 buckets);
// - growing for n entries, when n exceeds the bucket count, takes the
//   smallest listed prime >= n and re-links every entry: old buckets from 0
//   upward, each chain from the front, each entry pushed onto the front of
//   its new chain (so entries of one chain that stay together swap order);
// - a new entry is pushed onto the front of its chain;
// - a walk visits buckets from 0 upward and each chain front to back.
//
// Two insertion rules exist, because the callers differ in when they grow:
// insertGrowFirst grows for size + 1 before it searches, whether or not the
// key is present (interning, Domain tuple sets); insertSearchFirst grows
// only when the key turns out to be new (the output's atom tables). Both
// search one chain once, compute the hash once and build the key only for a
// new entry, so a hit allocates nothing.
//
// Each entry caches its key's hash, so growing never hashes again. Keys are
// looked up through probes: any type the Traits can hash and compare with a
// stored key (a string table stores string pointers and is probed with the
// text). Traits provide
//   static uint32_t hash(const Probe&);
//   static bool equal(const Key& stored, const Probe&);
// for every probe type used.
//
// Entry pointers stay valid until their entry is erased or the table is
// destroyed; growing re-links entries without moving them.
//
// Lookup chains. The walk order fixes the order hash (ELF over small
// integers), and that hash is weak: the tuples (i, j) of small numbers share
// one hash per value of 16i + j, so a chain can hold thousands of entries
// with one and the same hash. A table whose Traits set `lookupIndex` can
// keep a lookup index besides: an OpenAddressIndex of entry numbers by
// their well-mixed lookup hash (Traits::lookupHash), at most 70% full (its
// 8-byte slots are probed only for tables with long chains, where a
// sparser array buys little and costs memory). It holds entry numbers, not
// pointers: an entry's number is its block's place among the table's blocks
// times the largest block, plus its place in the block, so the list of
// blocks turns a number into the entry; a number is found from an address
// (a search of the blocks by address) only when a freed slot is reused or
// the index is rebuilt after erasures. It starts without one: the
// ordered chains are short in most tables, and their buckets follow the
// keys' order (neighbouring keys, neighbouring buckets), which the mixed
// hash would scatter. The first insertion whose search walks more than
// lookupActivation entries of one ordered chain builds the index; from then
// on find, the insertions' search and erase's search use it. The ordered chains
// still decide every walk, and growing still re-links them by the rule
// above; entries carry nothing for the index. Erase unlinks from the
// ordered chain by a walk that compares pointers only.
//
// Entries are carved from blocks the table owns (each block as large as the
// entries made so far, from 4 entries up to 16 KB); an erased entry's slot
// goes onto a free list and is reused first. Destruction destroys the live
// entries and frees the blocks, not one entry at a time. Once a table holds
// CARVE_AFTER bytes of slots, its further blocks are carved from huge pages
// (large_array_allocator.h). Where the entries lie in memory never
// influences any order.
#ifndef ZORVANE_GROUNDER_BASE_HASH_TABLE_H
#define ZORVANE_GROUNDER_BASE_HASH_TABLE_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "grounder/base/large_array_allocator.h"
#include "grounder/base/open_address_index.h"

namespace NS_MALTOR {

// The bucket counts a table may take, ascending.
inline constexpr uint32_t hashTablePrimes[] = {
    53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
    6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
    786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

// The smallest listed prime that is at least n; the largest one for n beyond
// it (a table never holds that many entries).
inline uint32_t hashTableBucketCount(size_t n) {
  for (uint32_t p : hashTablePrimes) {
    if (p >= n) return p;
  }
  return hashTablePrimes[std::size(hashTablePrimes) - 1];
}

// Mapped type of a table used as a set.
struct NoValue {};

// Whether Traits asks for a lookup index (static constexpr bool lookupIndex).
template <class Traits, class = void>
struct HashTableIndexed : std::false_type {};
template <class Traits>
struct HashTableIndexed<Traits, std::void_t<decltype(Traits::lookupIndex)>>
    : std::bool_constant<Traits::lookupIndex> {};

template <class Key, class Mapped, class Traits>
class ChainedHashTable {
 public:
  static constexpr bool indexed = HashTableIndexed<Traits>::value;

  struct Entry;
  // The bucket heads; a large array is offered huge pages.
  using BucketArray = std::vector<Entry*, LargeArrayAllocator<Entry*>>;

  struct Entry {
    Entry(Entry* n, Key&& k, uint32_t h) : next(n), key(std::move(k)), value(), hash(h) {}
    Entry* next;
    Key key;
    Mapped value;
    uint32_t hash;  // Traits::hash of key
  };

  // Forward iterator over the entries in walk order; allocates nothing.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    reference operator*() const { return *entry_; }
    pointer operator->() const { return entry_; }
    const_iterator& operator++() {
      entry_ = entry_->next;
      if (entry_ == nullptr) seek(bucket_ + 1);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& o) const { return entry_ == o.entry_; }
    bool operator!=(const const_iterator& o) const { return entry_ != o.entry_; }

   private:
    friend class ChainedHashTable;
    const_iterator(const ChainedHashTable* table, size_t bucket) : table_(table) { seek(bucket); }
    // Moves to the front of the first non-empty bucket from b on.
    void seek(size_t b) {
      const BucketArray& buckets = table_->buckets_;
      while (b < buckets.size() && buckets[b] == nullptr) ++b;
      bucket_ = b;
      entry_ = b < buckets.size() ? buckets[b] : nullptr;
    }
    const ChainedHashTable* table_ = nullptr;
    size_t bucket_ = 0;
    const Entry* entry_ = nullptr;
  };

  // Ordered-chain length at which an indexed table builds its lookup
  // chains; far above the longest chain a reasonable hash gives.
  static constexpr size_t lookupActivation = 24;

  explicit ChainedHashTable(size_t sizeHint = 100)
      : buckets_(hashTableBucketCount(sizeHint), nullptr) {}
  ChainedHashTable(const ChainedHashTable&) = delete;
  ChainedHashTable& operator=(const ChainedHashTable&) = delete;
  ChainedHashTable(ChainedHashTable&& other) noexcept
      : buckets_(std::move(other.buckets_)), lookup_(std::move(other.lookup_)), size_(other.size_) {
    takeSlots(other);
    other.buckets_.clear();
    other.lookup_.clear();
    other.size_ = 0;
  }
  ChainedHashTable& operator=(ChainedHashTable&& other) noexcept {
    if (this != &other) {
      freeEntries();
      buckets_ = std::move(other.buckets_);
      lookup_ = std::move(other.lookup_);
      size_ = other.size_;
      takeSlots(other);
      other.buckets_.clear();
      other.lookup_.clear();
      other.size_ = 0;
    }
    return *this;
  }
  ~ChainedHashTable() { freeEntries(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t bucketCount() const { return buckets_.size(); }
  // Front of bucket b's chain; null when the bucket is empty.
  const Entry* bucketFront(size_t b) const { return buckets_[b]; }
  size_t bucketOf(uint32_t hash) const { return hash % buckets_.size(); }

  // The growth rule: makes room for n entries.
  void reserve(size_t n) {
    if (n > buckets_.size()) rehash(hashTableBucketCount(n));
  }

  // hash is Traits::hash(probe); a table with a lookup index searches by the
  // lookup hash instead.
  template <class Probe>
  Entry* find(uint32_t hash, const Probe& probe) const {
    if (buckets_.empty()) return nullptr;
    if (lookupActive()) return findIndexed(lookupHashOf(probe), probe);
    size_t walked = 0;
    return findOrdered(hash, probe, walked);
  }
  // Whether the lookup index is built (never for a table without one).
  bool lookupActive() const { return indexed && lookup_.allocated(); }
  template <class Probe>
  Entry* find(const Probe& probe) const {
    return find(Traits::hash(probe), probe);
  }
  template <class Probe>
  bool contains(const Probe& probe) const {
    return find(probe) != nullptr;
  }

  // Grow for size + 1, then search; on a miss push a new entry with key
  // makeKey() and a value-initialised value onto the front of its chain.
  // Gives the entry and whether it is new. makeKey is called only on a miss.
  template <class Probe, class MakeKey>
  std::pair<Entry*, bool> insertGrowFirst(uint32_t hash, const Probe& probe, MakeKey&& makeKey) {
    reserve(size_ + 1);
    if (Entry* e = search(hash, probe)) return {e, false};
    return {pushFront(hash, makeKey()), true};
  }
  // Search, and only on a miss grow for size + 1 and push the new entry.
  template <class Probe, class MakeKey>
  std::pair<Entry*, bool> insertSearchFirst(uint32_t hash, const Probe& probe, MakeKey&& makeKey) {
    if (Entry* e = search(hash, probe)) return {e, false};
    reserve(size_ + 1);
    return {pushFront(hash, makeKey()), true};
  }
  // The same, with the key copied from a probe of the key's own type.
  std::pair<Entry*, bool> insertGrowFirst(const Key& key) {
    return insertGrowFirst(Traits::hash(key), key, [&key] { return key; });
  }
  std::pair<Entry*, bool> insertSearchFirst(const Key& key) {
    return insertSearchFirst(Traits::hash(key), key, [&key] { return key; });
  }

  // The insertions' search alone: no growth, but a long walk builds the
  // lookup index as it does there. For a caller that inserts later itself
  // (insertAbsent after a miss; reserve for size + 1 after a hit under the
  // grow-first rule), as long as the table is unchanged meanwhile.
  template <class Probe>
  Entry* searchForInsert(uint32_t hash, const Probe& probe) {
    if (buckets_.empty()) return nullptr;
    return search(hash, probe);
  }

  // Pushes a key that the caller has just searched for in vain, growing for
  // size + 1 first (a no-op after insertGrowFirst's rule has been applied).
  Entry* insertAbsent(uint32_t hash, Key key) {
    reserve(size_ + 1);
    return pushFront(hash, std::move(key));
  }

  // Unlinks and frees the entry equal to probe; gives the number erased.
  template <class Probe>
  size_t erase(uint32_t hash, const Probe& probe) {
    if (buckets_.empty()) return 0;
    Entry* found = nullptr;
    const bool active = lookupActive();
    if (active) {
      const uint32_t lookupHash = lookupHashOf(probe);
      const SlotId id = findIndexedId(lookupHash, probe);
      if (id == NO_SLOT) return 0;
      found = entryAt(id);
      lookup_.erase(lookupHash, id);
    }
    for (Entry** link = &buckets_[bucketOf(hash)]; *link != nullptr; link = &(*link)->next) {
      Entry* e = *link;
      if (active ? e == found : e->hash == hash && Traits::equal(e->key, probe)) {
        *link = e->next;
        releaseEntry(e);
        --size_;
        return 1;
      }
    }
    assert(found == nullptr);
    return 0;
  }
  template <class Probe>
  size_t erase(const Probe& probe) {
    return erase(Traits::hash(probe), probe);
  }

  // Unlinks and frees, in one walk, every entry for which remove(entry)
  // holds (remove may read the entry, not the table); the others keep
  // their chains and their order. Gives the number erased.
  template <class F>
  size_t eraseIf(F&& remove) {
    size_t erased = 0;
    for (Entry*& front : buckets_) {
      for (Entry** link = &front; *link != nullptr;) {
        Entry* e = *link;
        if (remove(static_cast<const Entry&>(*e))) {
          *link = e->next;
          releaseEntry(e);
          ++erased;
        } else {
          link = &e->next;
        }
      }
    }
    size_ -= erased;
    if (erased != 0 && lookupActive()) {
      // The old index goes first, so that the two are never held at once;
      // should the new one fail, the table searches its ordered chains.
      lookup_.clear();
      buildLookup(size_);
    }
    return erased;
  }

  // Walk order as stated at the top of this file.
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(); }

  // Calls f(entry) for every entry in walk order.
  template <class F>
  void forEach(F&& f) const {
    for (Entry* front : buckets_) {
      for (const Entry* e = front; e != nullptr; e = e->next) f(*e);
    }
  }

 private:
  // An unused slot: storage for one Entry, linked while it is free.
  union Slot {
    Slot* nextFree;
    alignas(Entry) unsigned char storage[sizeof(Entry)];
  };
  // A block of slots; the header is followed by the slots themselves.
  struct Block {
    Block* next;
    uint32_t count;
    uint32_t carved;  // taken from carver_, not from operator new
    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(Slot) == 0, "slots follow the block header unpadded");
  // Blocks stay well below the size whose release makes the C allocator
  // consolidate all its small free chunks at once.
  static constexpr size_t maxBlockSlots = 16384 / sizeof(Slot) > 4 ? 16384 / sizeof(Slot) : 4;

  // An entry's number: block << slotBits | place in the block.
  using SlotId = uint32_t;
  static constexpr SlotId NO_SLOT = UINT32_MAX;
  static constexpr unsigned slotBits = [] {
    unsigned bits = 0;
    while ((size_t(1) << bits) < maxBlockSlots) ++bits;
    return bits;
  }();
  static constexpr size_t maxBlocks = (size_t(1) << (32 - slotBits)) - 1;  // keeps NO_SLOT free
  using LookupIndex = OpenAddressIndex<SlotId, NO_SLOT, 70, 64>;

  template <class Probe>
  static uint32_t lookupHashOf(const Probe& probe) {
    if constexpr (indexed) {
      return Traits::lookupHash(probe);
    } else {
      (void)probe;
      return 0;
    }
  }

  // The number of the entry equal to probe through the lookup index, which
  // is built; NO_SLOT for none.
  template <class Probe>
  SlotId findIndexedId(uint32_t lookupHash, const Probe& probe) const {
    return lookup_.find(lookupHash, [this, &probe](SlotId id) {
      return Traits::equal(entryAt(id)->key, probe);
    });
  }
  template <class Probe>
  Entry* findIndexed(uint32_t lookupHash, const Probe& probe) const {
    const SlotId id = findIndexedId(lookupHash, probe);
    return id == NO_SLOT ? nullptr : entryAt(id);
  }

  Entry* entryAt(SlotId id) const {
    Slot& slot = blockTable_[id >> slotBits][id & ((SlotId(1) << slotBits) - 1)];
    return reinterpret_cast<Entry*>(slot.storage);
  }
  // The number of a slot of this table, by a search of the blocks by address.
  SlotId slotIdOf(const void* slot) const {
    if (blocksSorted_ != blockTable_.size()) {
      blocksByAddress_.clear();
      for (size_t b = 0; b < blockTable_.size(); ++b) {
        blocksByAddress_.push_back(BlockPlace{reinterpret_cast<uintptr_t>(blockTable_[b]), b});
      }
      std::sort(blocksByAddress_.begin(), blocksByAddress_.end(),
                [](const BlockPlace& a, const BlockPlace& b) { return a.address < b.address; });
      blocksSorted_ = blockTable_.size();
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(slot);
    auto after = std::upper_bound(
        blocksByAddress_.begin(), blocksByAddress_.end(), address,
        [](uintptr_t a, const BlockPlace& b) { return a < b.address; });
    assert(after != blocksByAddress_.begin());
    const BlockPlace& place = *(after - 1);
    const size_t offset = (address - place.address) / sizeof(Slot);
    assert(offset < maxBlockSlots);
    return static_cast<SlotId>(place.block << slotBits | offset);
  }

  // The ordered chain's search; walked counts the entries visited.
  template <class Probe>
  Entry* findOrdered(uint32_t hash, const Probe& probe, size_t& walked) const {
    for (Entry* e = buckets_[bucketOf(hash)]; e != nullptr; e = e->next) {
      ++walked;
      if (e->hash == hash && Traits::equal(e->key, probe)) return e;
    }
    return nullptr;
  }

  // The insertions' search (the table has buckets): through the index when
  // it is built, else along the ordered chain, building the index after a
  // long walk.
  template <class Probe>
  Entry* search(uint32_t hash, const Probe& probe) {
    if (lookupActive()) return findIndexed(lookupHashOf(probe), probe);
    size_t walked = 0;
    Entry* e = findOrdered(hash, probe, walked);
    if (indexed && walked > lookupActivation) buildLookup(size_ + 1);
    return e;
  }

  // Builds the index anew over every entry, sized for n entries: in slot
  // order while every slot handed out holds an entry, else along the chains.
  void buildLookup(size_t n) {
    blocksByAddress_.reserve(blockTable_.size());
    lookup_.rebuild(n, [this](auto&& add) {
      if (freeSlots_ == nullptr) {
        assert(slotsInUse() == size_);
        for (size_t b = 0; b < blockTable_.size(); ++b) {
          const size_t used = b + 1 == blockTable_.size() ? blockUsed_ : blockSlots(b);
          for (size_t i = 0; i < used; ++i) {
            const Entry* e = reinterpret_cast<const Entry*>(blockTable_[b][i].storage);
            add(lookupHashOf(e->key), static_cast<SlotId>(b << slotBits | i));
          }
        }
        return;
      }
      for (Entry* front : buckets_) {
        for (Entry* e = front; e != nullptr; e = e->next) add(lookupHashOf(e->key), slotIdOf(e));
      }
    });
  }

  // Adds a new entry of slot id, already linked into its ordered chain, to
  // the built index.
  void addToLookup(Entry* e, SlotId id) {
    lookup_.reserveOne();
    lookup_.insertAbsent(lookupHashOf(e->key), id);
  }

  Entry* pushFront(uint32_t hash, Key&& key) {
    assert(!buckets_.empty());
    SlotId id = NO_SLOT;
    Slot* slot = takeSlot(id);
    Entry*& front = buckets_[bucketOf(hash)];
    Entry* e;
    try {
      e = new (slot->storage) Entry(front, std::move(key), hash);
    } catch (...) {
      slot->nextFree = freeSlots_;
      freeSlots_ = slot;
      throw;
    }
    front = e;
    if (lookupActive()) {
      try {
        addToLookup(e, id == NO_SLOT ? slotIdOf(e) : id);
      } catch (...) {
        front = e->next;
        releaseEntry(e);
        throw;
      }
    }
    ++size_;
    return e;
  }

  // A free slot, from the free list, else the current block, else a new
  // one; id is set to a new slot's number (a reused one's is left to
  // slotIdOf).
  Slot* takeSlot(SlotId& id) {
    if (freeSlots_ != nullptr) {
      Slot* slot = freeSlots_;
      freeSlots_ = slot->nextFree;
      return slot;
    }
    if (blockUsed_ == (blocks_ != nullptr ? blocks_->count : 0)) {
      const size_t count = blockSlots(blockTable_.size());
      if (blockTable_.size() == maxBlocks) throw std::length_error("hash table too large");
      // Doubling: growing by one would leave a trail of freed copies.
      if (blockTable_.size() == blockTable_.capacity()) {
        blockTable_.reserve(2 * blockTable_.size() + 8);
      }
      // A large table carves its later blocks from huge pages.
      const size_t bytes = sizeof(Block) + count * sizeof(Slot);
      const bool carve = bytes <= large_array::ChunkCarver::MAX_BLOCK &&
                         slotCount_ * sizeof(Slot) >= large_array::CARVE_AFTER;
      void* raw = carve ? carver_.take(bytes) : ::operator new(bytes);
      blocks_ = new (raw) Block{blocks_, static_cast<uint32_t>(count), carve ? 1u : 0u};
      blockTable_.push_back(blocks_->slots());
      blockUsed_ = 0;
      slotCount_ += count;
    }
    id = static_cast<SlotId>((blockTable_.size() - 1) << slotBits | blockUsed_);
    return &blocks_->slots()[blockUsed_++];
  }
  // The slots of block b (counted from the oldest): as many as all before
  // it, from 4 up to maxBlockSlots.
  static size_t blockSlots(size_t b) {
    size_t count = 4;
    for (size_t i = 1; i < b && count < maxBlockSlots; ++i) count *= 2;
    return count > maxBlockSlots ? maxBlockSlots : count;
  }

  void releaseEntry(Entry* e) {
    e->~Entry();
    Slot* slot = reinterpret_cast<Slot*>(e);
    slot->nextFree = freeSlots_;
    freeSlots_ = slot;
  }

  void takeSlots(ChainedHashTable& other) {
    blocks_ = other.blocks_;
    freeSlots_ = other.freeSlots_;
    blockUsed_ = other.blockUsed_;
    slotCount_ = other.slotCount_;
    blockTable_.swap(other.blockTable_);
    other.blockTable_.clear();
    carver_.swap(other.carver_);
    blocksByAddress_.clear();
    blocksSorted_ = 0;
    other.blocksByAddress_.clear();
    other.blocksSorted_ = 0;
    other.blocks_ = nullptr;
    other.freeSlots_ = nullptr;
    other.blockUsed_ = 0;
    other.slotCount_ = 0;
  }

  void rehash(size_t count) {
    BucketArray fresh(count, nullptr);
    for (Entry* e : buckets_) {
      while (e != nullptr) {
        Entry* next = e->next;
        Entry*& front = fresh[e->hash % count];
        e->next = front;
        front = e;
        e = next;
      }
    }
    buckets_.swap(fresh);
  }

  void freeEntries() {
    if (!std::is_trivially_destructible<Entry>::value && freeSlots_ == nullptr) {
      // No slot was ever freed: every slot handed out holds an entry.
      // Destroyed in the order they were made (block by block, oldest
      // first), so what the keys own goes back to the allocator in the
      // order it was taken, not scattered over the heap in bucket order.
      assert(slotsInUse() == size_);
      destroyInSlotOrder(blocks_);
    } else if (!std::is_trivially_destructible<Entry>::value) {
      for (Entry* e : buckets_) {
        while (e != nullptr) {
          Entry* next = e->next;
          e->~Entry();
          e = next;
        }
      }
    }
    for (auto& front : buckets_) front = nullptr;
    lookup_.clear();
    while (blocks_ != nullptr) {
      Block* next = blocks_->next;
      if (blocks_->carved == 0) ::operator delete(blocks_);
      blocks_ = next;
    }
    carver_.release();
    blockTable_.clear();
    blocksByAddress_.clear();
    blocksSorted_ = 0;
    freeSlots_ = nullptr;
    blockUsed_ = 0;
    slotCount_ = 0;
    size_ = 0;
  }

  // Destroys the entries of every block, oldest block first, each block in
  // slot order; the chain (newest first) is reversed for the walk and
  // restored on the way.
  void destroyInSlotOrder(Block* newest) {
    Block* older = nullptr;
    for (Block* b = newest; b != nullptr;) {
      Block* next = b->next;
      b->next = older;
      older = b;
      b = next;
    }
    // older is now the oldest block, linked towards the newest.
    Block* restored = nullptr;
    for (Block* b = older; b != nullptr;) {
      size_t used = b == newest ? blockUsed_ : b->count;
      for (size_t i = 0; i < used; ++i) reinterpret_cast<Entry*>(b->slots()[i].storage)->~Entry();
      Block* next = b->next;
      b->next = restored;
      restored = b;
      b = next;
    }
    assert(restored == newest);
  }
  size_t slotsInUse() const { return blocks_ == nullptr ? 0 : slotCount_ - blocks_->count + blockUsed_; }

  BucketArray buckets_;
  LookupIndex lookup_;  // unallocated until built
  size_t size_ = 0;
  std::vector<Slot*> blockTable_;  // each block's first slot, the oldest first
  large_array::ChunkCarver carver_;  // the later blocks of a large table
  // For slotIdOf: the blocks by address, sorted for the first blocksSorted_.
  struct BlockPlace {
    uintptr_t address;
    size_t block;
  };
  mutable std::vector<BlockPlace> blocksByAddress_;
  mutable size_t blocksSorted_ = 0;
  Block* blocks_ = nullptr;  // owned; the newest first
  Slot* freeSlots_ = nullptr;
  size_t blockUsed_ = 0;     // slots handed out of the newest block
  size_t slotCount_ = 0;     // slots in all blocks
};

// A table used as a set: Mapped is NoValue.
template <class Key, class Traits>
using ChainedHashSet = ChainedHashTable<Key, NoValue, Traits>;

}  // namespace NS_MALTOR

#endif
