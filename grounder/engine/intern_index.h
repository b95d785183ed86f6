// InternIndex: the lookup of an interning table (texts, function symbols).
//
// An interning table maps a key to the dense index it was first given; the
// keys live outside, by index, and the table is only ever probed, never
// walked, so its layout decides no order. It is open addressing over a
// power-of-two array of slots with linear probing, at most half full. A slot
// holds the key's full 32-bit hash and its index (8 bytes, eight slots to a
// cache line), so a probe reads one run of slots and looks at a stored key
// only when the hashes are equal. The home slot is taken from the top bits
// of the hash times a 64-bit odd constant, so hashes that are weak in their
// low bits (or small) still spread over the whole array.
//
// Nothing is erased, so there are no tombstones. Growing doubles the array
// and re-places every slot by its stored hash without touching a key.
//
// Failure: only reserveOne allocates; when it throws, the table is as it
// was. insertAbsent never allocates.
#ifndef ZORVANE_GROUNDER_ENGINE_INTERN_INDEX_H
#define ZORVANE_GROUNDER_ENGINE_INTERN_INDEX_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace NS_MALTOR {

class InternIndex {
 public:
  InternIndex() = default;
  InternIndex(const InternIndex&) = delete;
  InternIndex& operator=(const InternIndex&) = delete;

  size_t size() const { return size_; }
  // Number of slots; 0 before the first reserveOne.
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }

  // The index stored under hash for which same(index) holds; -1 if none.
  template <class Same>
  int32_t find(uint32_t hash, Same&& same) const {
    if (!slots_) return -1;
    for (size_t i = home(hash);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index < 0) return -1;
      if (slot.hash == hash && same(slot.index)) return slot.index;
    }
  }

  // Room for one more entry: grows when it would be more than half full.
  void reserveOne() {
    if (!fits(size_ + 1, capacity())) grow();
  }

  // Enters index under hash; its key is not stored yet, and reserveOne came
  // first.
  void insertAbsent(uint32_t hash, int32_t index) noexcept {
    assert(index >= 0 && fits(size_ + 1, capacity()));
    place(slots_.get(), mask_, shift_, Slot{hash, index});
    ++size_;
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t index;  // -1: empty
  };
  static constexpr size_t INITIAL_CAPACITY = 256;
  static constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;

  // At most half of the slots are used: a miss then reads about three
  // slots, most often within one cache line. (At 70%, the runs grow long
  // enough to cost measurably more.)
  static bool fits(size_t entries, size_t capacity) { return 2 * entries <= capacity; }
  static size_t homeIn(uint32_t hash, unsigned shift) {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * MIX) >> shift);
  }
  size_t home(uint32_t hash) const { return homeIn(hash, shift_); }
  static void place(Slot* slots, size_t mask, unsigned shift, Slot s) {
    size_t i = homeIn(s.hash, shift);
    while (slots[i].index >= 0) i = (i + 1) & mask;
    slots[i] = s;
  }

  void grow() {
    size_t capacity = slots_ ? 2 * (mask_ + 1) : INITIAL_CAPACITY;
    unsigned shift = 64;
    for (size_t c = capacity; c > 1; c >>= 1) --shift;
    std::unique_ptr<Slot[]> slots(new Slot[capacity]);
    std::memset(static_cast<void*>(slots.get()), 0xFF, capacity * sizeof(Slot));  // index -1: empty
    if (slots_) {
      for (size_t i = 0; i <= mask_; ++i) {
        if (slots_[i].index >= 0) place(slots.get(), capacity - 1, shift, slots_[i]);
      }
    }
    slots_ = std::move(slots);
    mask_ = capacity - 1;
    shift_ = shift;
  }

  std::unique_ptr<Slot[]> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t size_ = 0;
};

}  // namespace NS_MALTOR

#endif
