/*
 * Looks up and adds tuples by walking the slots from the hash's low bits to the first free one.
 * Single tuples are not removed, so a free slot proves absence. insert grows the table before it
 * probes, which guarantees the free slot that ends each walk.
 */
#include "grounder/engine/tuple_table.h"

#include <algorithm>

namespace NS_MALTOR {

namespace {

uint32_t hashOf(const Value* values, size_t width) {
  return valueTupleLookupHash(values, values + width);
}

}  // namespace

void TupleTable::clear() {
  count_ = 0;
  values_.clear();
  std::fill(slots_.begin(), slots_.end(), uint64_t(0));
}

bool TupleTable::equalAt(uint32_t id, const Value* values) const {
  const Value* stored = tuple(id);
  // With width 0 any two tuples are equal, so such a table holds at most one.
  for (size_t i = 0; i < width_; ++i) {
    if (!stored[i].equal(values[i])) return false;
  }
  return true;
}

std::pair<uint32_t, bool> TupleTable::insert(const Value* values) {
  // Of 16 slots 11 may be used; the next call doubles them, even if its tuple turns out to be a
  // duplicate.
  if ((count_ + 1) * 10 > slots_.size() * 7) rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const uint32_t hash = hashOf(values, width_);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) {
      const auto id = static_cast<uint32_t>(count_++);
      values_.insert(values_.end(), values, values + width_);
      // Adding 1 keeps a used slot from being 0 when both hash and number are 0.
      slots_[i] = (uint64_t(hash) << 32) | (uint64_t(id) + 1);
      return {id, true};
    }
    const auto id = static_cast<uint32_t>(slot) - 1;
    if (static_cast<uint32_t>(slot >> 32) == hash && equalAt(id, values)) return {id, false};
  }
}

int64_t TupleTable::find(const Value* values) const {
  // Without slots the mask would wrap around and the probe would read past the table.
  if (slots_.empty()) return -1;
  const uint32_t hash = hashOf(values, width_);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return -1;
    const auto id = static_cast<uint32_t>(slot) - 1;
    if (static_cast<uint32_t>(slot >> 32) == hash && equalAt(id, values)) return id;
  }
}

void TupleTable::rehash(size_t size) {
  std::vector<uint64_t> slots(size, uint64_t(0));
  const size_t mask = size - 1;
  for (uint64_t slot : slots_) {
    if (slot == 0) continue;
    size_t i = static_cast<uint32_t>(slot >> 32) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_.swap(slots);
}

}  // namespace NS_MALTOR
