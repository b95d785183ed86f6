// TupleTable: a set of value tuples of one width, numbered 0, 1, ... in
// order of insertion.
//
// The tuples lie flat, one after another, and an open-addressing table
// finds them: linear probing over a power of two of slots, at most 70%
// full, each slot the tuple's valueTupleLookupHash and its number, so a
// probe compares values only on equal hashes and growing reads no tuple.
// An insertion copies the tuple's values and nothing else: filling a table
// allocates only when it doubles. No order depends on the hash; the
// numbers give the order.
#ifndef ZORVANE_GROUNDER_ENGINE_TUPLE_TABLE_H
#define ZORVANE_GROUNDER_ENGINE_TUPLE_TABLE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "grounder/base/value.h"

namespace NS_MALTOR {

class TupleTable {
 public:
  explicit TupleTable(size_t width = 0) : width_(width) {}

  size_t width() const { return width_; }
  size_t size() const { return count_; }
  const Value* tuple(uint32_t id) const { return values_.data() + id * width_; }
  // Keeps the slots' memory.
  void clear();
  // The number of the tuple at values (width values), and whether it was
  // new; a new tuple is copied.
  std::pair<uint32_t, bool> insert(const Value* values);
  // The number of the tuple, or -1.
  int64_t find(const Value* values) const;

 private:
  bool equalAt(uint32_t id, const Value* values) const;
  void rehash(size_t size);

  size_t width_;
  size_t count_ = 0;
  ValueVector values_;           // count_ * width_ values
  // hash << 32 | (number + 1) per used slot, 0 free; size a power of two
  std::vector<uint64_t> slots_;
};

}  // namespace NS_MALTOR

#endif
