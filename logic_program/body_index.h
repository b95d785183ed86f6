// The program builder's index of bodies by the hash of their literal set.
//
// A multimap from body hash to body id with the operations the builder and
// the preprocessor use: the ids filed under one hash are met in the order
// they were inserted, and the same id may be filed more than once.
//
// Nearly every hash has one body, so a hash's first id lives in its slot of
// an open-addressing table of distinct hashes (linear probing, Fibonacci
// mixing of the key, at most half full), eight bytes a slot: finding a
// hash and its first body is one probe sequence, and a program of distinct
// bodies keeps nothing else. The ids filed after the first wait in an
// overflow index of the same kind whose slots head singly linked lists of
// entries in insertion order, kept in one pool with a free list, so that
// inserting and erasing allocate nothing once the pool has grown; a slot
// bit says the hash has such ids. Erasing a hash's first id moves its
// second into the slot. A hash whose list becomes empty keeps its slot
// until the index is cleared.
#ifndef ZORVANE_LOGIC_PROGRAM_BODY_INDEX_H
#define ZORVANE_LOGIC_PROGRAM_BODY_INDEX_H

#include <cassert>
#include <cstdint>
#include <utility>

#include "logic_program/block_store.h"
#include "solver/pod_vector.h"

namespace Plenk {

namespace body_index_detail {

// The overflow index: every filing in a list of its own hash's slot.
class ChainedIndex {
  static constexpr uint32_t none = UINT32_MAX;

  struct Slot {
    uint32_t hash;
    uint32_t head;  // entry index, none for an empty list
    uint32_t tail;
    uint32_t used;  // 0: free slot
  };

 public:
  // One filing: `first` the hash, `second` the body id (the names of a
  // multimap's value pair, which the callers use).
  struct Entry {
    uint32_t first;
    uint32_t second;
    uint32_t next;  // entry index, none at the end of a list
  };

  // The first entry filed under hash; none when there is none.
  uint32_t first(uint32_t hash) const {
    const uint32_t s = findSlot(hash);
    return s != none ? slots_[s].head : none;
  }
  const Entry& entry(uint32_t e) const { return entries_[e]; }

  // Files body under hash, behind the entries already filed there.
  void emplace(uint32_t hash, uint32_t body) {
    if (2 * (usedSlots_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[slotFor(hash)];
    uint32_t e;
    if (freeEntry_ != none) {
      e = freeEntry_;
      freeEntry_ = entries_[e].next;
      entries_[e] = Entry{hash, body, none};
    } else {
      e = entries_.size();
      entries_.push_back(Entry{hash, body, none});
    }
    if (slot.head == none) {
      slot.head = e;
    } else {
      entries_[slot.tail].next = e;
    }
    slot.tail = e;
    ++size_;
  }

  // Removes entry e; the indexes of other entries stay valid.
  void erase(uint32_t e) {
    assert(e < entries_.size());
    Slot& slot = slots_[findSlot(entries_[e].first)];
    uint32_t prev = none;
    for (uint32_t x = slot.head; x != e; x = entries_[x].next) {
      assert(x != none && "the entry is filed under its hash");
      prev = x;
    }
    const uint32_t next = entries_[e].next;
    if (prev == none) {
      slot.head = next;
    } else {
      entries_[prev].next = next;
    }
    if (slot.tail == e) slot.tail = prev;
    entries_[e].next = freeEntry_;
    freeEntry_ = e;
    --size_;
  }

  uint32_t size() const { return size_; }
  void clear() {
    slots_.clear();
    entries_.clear();
    bits_ = 0;
    usedSlots_ = 0;
    size_ = 0;
    freeEntry_ = none;
  }

 private:
  uint32_t home(uint32_t hash) const {
    // Fibonacci hashing: the high bits of the product pick the slot.
    return static_cast<uint32_t>((uint64_t{hash} * 0x9e3779b97f4a7c15ull) >> (64 - bits_));
  }
  // The slot of hash, none when the hash was never filed.
  uint32_t findSlot(uint32_t hash) const {
    if (slots_.empty()) return none;
    const uint32_t mask = slots_.size() - 1;
    for (uint32_t s = home(hash);; s = (s + 1) & mask) {
      if (!slots_[s].used) return none;
      if (slots_[s].hash == hash) return s;
    }
  }
  // The slot of hash, taken when the hash is new; a free slot must exist.
  uint32_t slotFor(uint32_t hash) {
    const uint32_t mask = slots_.size() - 1;
    for (uint32_t s = home(hash);; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (!slot.used) {
        slot = Slot{hash, none, none, 1};
        ++usedSlots_;
        return s;
      }
      if (slot.hash == hash) return s;
    }
  }
  void grow() {
    PodVector<Slot> old;
    old.swap(slots_);
    const uint32_t n = old.empty() ? 16 : 2 * old.size();
    bits_ = 0;
    while ((uint64_t{1} << bits_) < n) ++bits_;
    slots_.resize(n, Slot{0, none, none, 0});
    usedSlots_ = 0;
    for (const Slot& o : old) {
      if (o.used) slots_[slotFor(o.hash)] = o;
    }
  }

  PodVector<Slot> slots_;  // size 0 or a power of two, at most half used
  PodVector<Entry> entries_;
  uint32_t bits_ = 0;  // log2 of the table size
  uint32_t usedSlots_ = 0;
  uint32_t size_ = 0;  // filed entries
  uint32_t freeEntry_ = none;
};

}  // namespace body_index_detail

class BodyIndex {
  using Overflow = body_index_detail::ChainedIndex;
  static constexpr uint32_t none = UINT32_MAX;
  // Values of Slot::first besides an id, with or without moreBit.
  static constexpr uint32_t freeSlot = UINT32_MAX;
  static constexpr uint32_t emptyList = UINT32_MAX - 1;  // the hash has no ids left
  static constexpr uint32_t moreBit = 1u << 31;           // further ids in the overflow
  static constexpr uint32_t idMask = moreBit - 1;

  struct Slot {
    uint32_t hash;
    uint32_t first;  // freeSlot, emptyList, or the first id, with moreBit
  };

 public:
  // Largest id the index files.
  static constexpr uint32_t maxBody = idMask - 2;

  // One filing: `first` the hash, `second` the body id (the names of a
  // multimap's value pair, which the callers use).
  struct Entry {
    uint32_t first;
    uint32_t second;
  };

  // Walks the entries of one hash, in insertion order: the slot's id, then
  // those of the overflow.
  class Iterator {
   public:
    const Entry& operator*() const { return current_; }
    const Entry* operator->() const { return &current_; }
    Iterator& operator++() {
      uint32_t next;
      if (overflowEntry_ == none) {
        next = more_ ? index_->overflow_.first(current_.first) : none;
      } else {
        next = index_->overflow_.entry(overflowEntry_).next;
      }
      overflowEntry_ = next;
      if (next == none) {
        index_ = nullptr;
      } else {
        current_.second = index_->overflow_.entry(next).second;
      }
      return *this;
    }
    bool operator==(const Iterator& o) const {
      return index_ == o.index_ && (index_ == nullptr || overflowEntry_ == o.overflowEntry_);
    }
    bool operator!=(const Iterator& o) const { return !(*this == o); }

   private:
    friend class BodyIndex;
    Iterator() = default;
    // At the slot's id.
    Iterator(const BodyIndex* index, uint32_t hash, uint32_t first)
        : index_(index), current_{hash, first & idMask}, more_((first & moreBit) != 0) {}
    const BodyIndex* index_ = nullptr;  // null at the end
    Entry current_{0, 0};
    uint32_t overflowEntry_ = none;  // none: at the slot's id
    bool more_ = false;
  };

  // The entries filed under hash, in insertion order.
  std::pair<Iterator, Iterator> equal_range(uint32_t hash) const {
    const uint32_t s = findSlot(hash);
    if (s == none || slots_[s].first == emptyList) return {Iterator(), Iterator()};
    return {Iterator(this, hash, slots_[s].first), Iterator()};
  }

  // Files body under hash, behind the entries already filed there.
  void emplace(uint32_t hash, uint32_t body) {
    assert(body <= maxBody);
    if (2 * (usedSlots_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[slotFor(hash)];
    if (slot.first == freeSlot || slot.first == emptyList) {
      slot.first = body;
    } else {
      overflow_.emplace(hash, body);
      slot.first |= moreBit;
    }
    ++size_;
  }

  // Removes the entry it points at. Iterators to other entries of the same
  // hash may move; those of other hashes stay valid.
  void erase(Iterator it) {
    assert(it.index_ == this);
    const uint32_t hash = it.current_.first;
    Slot& slot = slots_[findSlot(hash)];
    if (it.overflowEntry_ == none) {
      // The slot's id: the overflow's first takes its place.
      if ((slot.first & moreBit) == 0) {
        slot.first = emptyList;
      } else {
        const uint32_t e = overflow_.first(hash);
        assert(e != none);
        const uint32_t next = overflow_.entry(e).next;
        slot.first = overflow_.entry(e).second | (next != none ? moreBit : 0);
        overflow_.erase(e);
      }
    } else {
      overflow_.erase(it.overflowEntry_);
      if (overflow_.first(hash) == none) slot.first &= ~moreBit;
    }
    --size_;
  }

  uint32_t count(uint32_t hash) const {
    uint32_t n = 0;
    for (auto r = equal_range(hash); r.first != r.second; ++r.first) ++n;
    return n;
  }
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    slots_.clear();
    overflow_.clear();
    bits_ = 0;
    usedSlots_ = 0;
    size_ = 0;
  }

 private:
  uint32_t home(uint32_t hash) const {
    // Fibonacci hashing: the high bits of the product pick the slot.
    return static_cast<uint32_t>((uint64_t{hash} * 0x9e3779b97f4a7c15ull) >> (64 - bits_));
  }
  // The slot of hash, none when the hash was never filed.
  uint32_t findSlot(uint32_t hash) const {
    if (slots_.empty()) return none;
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (uint32_t s = home(hash);; s = (s + 1) & mask) {
      if (slots_[s].first == freeSlot) return none;
      if (slots_[s].hash == hash) return s;
    }
  }
  // The slot of hash, taken when the hash is new; a free slot must exist.
  uint32_t slotFor(uint32_t hash) {
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (uint32_t s = home(hash);; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.first == freeSlot) {
        slot = Slot{hash, emptyList};
        ++usedSlots_;
        return s;
      }
      if (slot.hash == hash) return s;
    }
  }
  void grow() {
    const uint32_t n = slots_.empty() ? 16 : 2 * static_cast<uint32_t>(slots_.size());
    LargeArray<Slot> old;
    old.assign(n, Slot{0, freeSlot});
    old.swap(slots_);
    bits_ = 0;
    while ((uint64_t{1} << bits_) < n) ++bits_;
    usedSlots_ = 0;
    for (const Slot& o : old) {
      if (o.first != freeSlot) slots_[slotFor(o.hash)] = o;
    }
  }

  // Size 0 or a power of two, at most half used; on huge pages when large.
  LargeArray<Slot> slots_;
  Overflow overflow_;      // the ids after each hash's first
  uint32_t bits_ = 0;      // log2 of the table size
  uint32_t usedSlots_ = 0;
  uint32_t size_ = 0;  // filed entries
};

}  // namespace Plenk

#endif
