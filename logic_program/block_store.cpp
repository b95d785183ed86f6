/*
 * Hands out memory blocks and records each one's allocator, so that clear returns it to the right
 * one.
 */
#include "logic_program/block_store.h"

#include <new>

namespace Plenk {

void* BlockStore::allocate(size_t bytes, size_t& got) {
  blocks_.reserve(blocks_.size() + 1);  // so that a block is never lost
  void* at = nullptr;
  bool huge = false;
  // The total excludes this request, so the block that crosses hugeFrom still comes from the heap.
  if (total_ >= hugeFrom) {
    got = huge_pages::roundUp(bytes);
    at = huge_pages::allocate(got);
    huge = true;
  } else {
    got = bytes;
    at = ::operator new(bytes);
  }
  blocks_.push_back(Block{at, got, huge});
  total_ += got;
  return at;
}

void BlockStore::clear() {
  for (const Block& b : blocks_) {
    if (b.huge) {
      huge_pages::release(b.at);
    } else {
      ::operator delete(b.at);
    }
  }
  blocks_.clear();
  // A cleared store starts on the heap again.
  total_ = 0;
}

}  // namespace Plenk
