// BlockArray: an append-only array kept in fixed-size blocks.
//
// Built for tables made one entry per statement and read by position: the
// dependency graph's nodes, edges and components. Growing adds a block and
// never moves an entry, so pointers to entries stay valid, and the array
// never holds an old and a new copy at once as a doubling vector does while
// it grows. An entry is found from its position with a shift and a mask.
// Blocks hold `1 << BlockBits` entries and are allocated uninitialised;
// an entry is constructed when it is appended. `pop_back` removes the last
// entry (to undo an append); `clear` and the destructor remove them all.
// The blocks past the first CARVE_AFTER bytes come from huge pages
// (large_array_allocator.h), for the arrays of millions of entries.
#ifndef ZORVANE_GROUNDER_BASE_BLOCK_ARRAY_H
#define ZORVANE_GROUNDER_BASE_BLOCK_ARRAY_H

#include <cassert>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "grounder/base/large_array_allocator.h"

namespace NS_MALTOR {

template <class T, unsigned BlockBits = 12>
class BlockArray {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from operator new");

 public:
  static constexpr std::size_t BLOCK = std::size_t(1) << BlockBits;

  BlockArray() = default;
  BlockArray(const BlockArray&) = delete;
  BlockArray& operator=(const BlockArray&) = delete;
  ~BlockArray() { clear(); }

  // Constructs an entry at position size(). A throwing constructor leaves
  // the array as it was (a block allocated for it is kept for the next).
  template <class... Args>
  T& emplace_back(Args&&... args) {
    std::size_t block = size_ >> BlockBits;
    if (block == blocks_.size()) {
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 8);
      void* raw = carved(block) ? carver_.take(BLOCK_BYTES) : ::operator new(BLOCK_BYTES);
      blocks_.push_back(static_cast<T*>(raw));
    }
    T* slot = blocks_[block] + (size_ & (BLOCK - 1));
    ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }

  T& operator[](std::size_t i) {
    assert(i < size_);
    return blocks_[i >> BlockBits][i & (BLOCK - 1)];
  }
  const T& operator[](std::size_t i) const {
    assert(i < size_);
    return blocks_[i >> BlockBits][i & (BLOCK - 1)];
  }
  T& back() { return (*this)[size_ - 1]; }
  // Destroys the last entry; its block is kept for the next.
  void pop_back() {
    assert(size_ > 0);
    back().~T();
    --size_;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Destroys every entry, last first, and frees the blocks.
  void clear() {
    while (size_ > 0) {
      --size_;
      blocks_[size_ >> BlockBits][size_ & (BLOCK - 1)].~T();
    }
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (!carved(b)) ::operator delete(blocks_[b]);
    }
    carver_.release();
    blocks_.clear();
    blocks_.shrink_to_fit();
  }

 private:
  // The blocks past the first CARVE_AFTER bytes are carved from huge pages.
  static constexpr std::size_t BLOCK_BYTES = BLOCK * sizeof(T);
  static constexpr std::size_t UNCARVED =
      (large_array::CARVE_AFTER + BLOCK_BYTES - 1) / BLOCK_BYTES;
  static bool carved(std::size_t block) {
    return BLOCK_BYTES <= large_array::ChunkCarver::MAX_BLOCK && block >= UNCARVED;
  }

  std::vector<T*> blocks_;  // owned, each of BLOCK entries
  large_array::ChunkCarver carver_;
  std::size_t size_ = 0;
};

}  // namespace NS_MALTOR

#endif
