// OpenAddressIndex: a lookup of references (entry numbers, dense indexes)
// by a well-mixed 32-bit hash, for the interning tables and the lookup index
// of a ChainedHashTable. It is only ever probed, never walked, and every key
// is stored once, so its layout decides no order.
//
// Open addressing over a power-of-two array of slots with linear probing.
// A slot holds the key's full hash and its reference, so a probe reads one
// run of slots and looks at a stored key only when the hashes are equal.
// The home slot is taken from the top bits of the hash times a 64-bit odd
// constant, so hashes that are weak in their low bits still spread over the
// whole array. The array is at most MaxLoadPercent full and has at least
// MinCapacity slots; the user states the figures and why. Erasing shifts
// later slots back, so there are no tombstones. Growing doubles the array
// and re-places every slot by its stored hash without touching a key.
//
// Failure: only reserve, reserveOne and rebuild allocate; when they throw,
// the index is as it was. insertAbsent and erase never allocate.
#ifndef ZORVANE_GROUNDER_BASE_OPEN_ADDRESS_INDEX_H
#define ZORVANE_GROUNDER_BASE_OPEN_ADDRESS_INDEX_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "grounder/base/large_array_allocator.h"

namespace NS_MALTOR {

// Ref is a trivially copyable reference; Empty marks a free slot and is
// never stored.
template <class Ref, Ref Empty, unsigned MaxLoadPercent, size_t MinCapacity>
class OpenAddressIndex {
  static_assert(MaxLoadPercent > 0 && MaxLoadPercent < 100, "a free slot ends every probe");
  static_assert(sizeof(size_t) == 8, "the home is the top bits of a 64-bit product");
  static_assert(MinCapacity > 1 && (MinCapacity & (MinCapacity - 1)) == 0, "power of two");

 public:
  OpenAddressIndex() = default;
  OpenAddressIndex(const OpenAddressIndex&) = delete;
  OpenAddressIndex& operator=(const OpenAddressIndex&) = delete;
  OpenAddressIndex(OpenAddressIndex&& other) noexcept { swap(other); }
  OpenAddressIndex& operator=(OpenAddressIndex&& other) noexcept {
    OpenAddressIndex(std::move(other)).swap(*this);
    return *this;
  }

  size_t size() const { return size_; }
  // Number of slots; 0 before the first allocation (or after clear).
  size_t capacity() const { return slots_ ? mask() + 1 : 0; }
  bool allocated() const { return slots_ != nullptr; }

  // The reference stored under hash for which same(ref) holds; Empty if none.
  template <class Same>
  Ref find(uint32_t hash, Same&& same) const {
    if (!slots_) return Empty;
    const size_t m = mask();
    for (size_t i = home(hash, shift_);; i = (i + 1) & m) {
      const Slot& slot = slots_[i];
      if (slot.ref == Empty) return Empty;
      if (slot.hash == hash && same(slot.ref)) return slot.ref;
    }
  }

  // Room for one more entry, doubling as needed.
  void reserveOne() {
    if (!fits(size_ + 1, capacity())) resize(grownCapacity(size_ + 1, capacity()));
  }

  // Enters ref under hash; it is not stored yet, and reserveOne came first.
  void insertAbsent(uint32_t hash, Ref ref) noexcept {
    assert(ref != Empty && fits(size_ + 1, capacity()));
    place(slots_.get(), mask(), shift_, Slot{hash, ref});
    ++size_;
  }

  // Removes ref, stored under hash, and shifts back the slots after it that
  // would otherwise no longer be reached from their home.
  void erase(uint32_t hash, Ref ref) noexcept {
    const size_t m = mask();
    size_t i = home(hash, shift_);
    while (slots_[i].ref != ref) i = (i + 1) & m;
    for (size_t j = (i + 1) & m; slots_[j].ref != Empty; j = (j + 1) & m) {
      const size_t h = home(slots_[j].hash, shift_);
      // Slot j may move to the hole at i when its home does not lie in the
      // cyclic range (i, j].
      const bool homeAfterHole = i < j ? (h > i && h <= j) : (h > i || h <= j);
      if (homeAfterHole) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Slot{0, Empty};
    --size_;
  }

  // Replaces the contents by what forEach(add) enters through add(hash, ref),
  // in an array sized for n entries.
  template <class ForEach>
  void rebuild(size_t n, ForEach&& forEach) {
    OpenAddressIndex fresh;
    fresh.resize(grownCapacity(n, 0));
    forEach([&fresh](uint32_t hash, Ref ref) { fresh.insertAbsent(hash, ref); });
    swap(fresh);
  }

  // Frees the array.
  void clear() noexcept { OpenAddressIndex().swap(*this); }

  void swap(OpenAddressIndex& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(shift_, other.shift_);
    std::swap(size_, other.size_);
  }

 private:
  struct Slot {
    uint32_t hash;
    Ref ref;
  };
  static constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;

  static bool fits(size_t entries, size_t capacity) {
    return entries * 100 <= capacity * MaxLoadPercent;
  }
  // The capacity for n entries: from capacity (or MinCapacity), doubled
  // until they fit.
  static size_t grownCapacity(size_t n, size_t capacity) {
    size_t c = capacity < MinCapacity ? MinCapacity : capacity;
    while (!fits(n, c)) c *= 2;
    return c;
  }
  static size_t home(uint32_t hash, unsigned shift) {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * MIX) >> shift);
  }
  static void place(Slot* slots, size_t mask, unsigned shift, Slot s) {
    size_t i = home(s.hash, shift);
    while (slots[i].ref != Empty) i = (i + 1) & mask;
    slots[i] = s;
  }

  // Moves every slot into an array of count slots.
  void resize(size_t count) {
    unsigned shift = 64;
    for (size_t c = count; c > 1; c >>= 1) --shift;
    SlotArray slots(static_cast<Slot*>(large_array::allocate(count * sizeof(Slot))),
                    FreeSlots{count * sizeof(Slot)});
    for (size_t i = 0; i < count; ++i) slots[i] = Slot{0, Empty};
    if (slots_) {
      for (size_t i = 0, n = capacity(); i < n; ++i) {
        if (slots_[i].ref != Empty) place(slots.get(), count - 1, shift, slots_[i]);
      }
    }
    slots_ = std::move(slots);
    shift_ = shift;
  }

  // Allocated, the array has 2^(64 - shift_) slots.
  size_t mask() const { return ~size_t{0} >> shift_; }

  // The slots, offered huge pages when large (large_array_allocator.h).
  struct FreeSlots {
    size_t bytes = 0;
    void operator()(Slot* slots) const noexcept { large_array::deallocate(slots, bytes); }
  };
  using SlotArray = std::unique_ptr<Slot[], FreeSlots>;
  SlotArray slots_;
  size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace NS_MALTOR

#endif
