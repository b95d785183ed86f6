/*
 * Carves small objects in sequence from chained blocks, and frees the whole chain on destruction.
 */
#include "grounder/base/object_pool.h"

namespace NS_MALTOR {

ObjectPool::~ObjectPool() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
}

void* ObjectPool::allocateFresh(std::size_t size) {
  if (size > MAX_POOLED) return ::operator new(size);
  std::size_t bytes = sizeClass(size) * GRANULE;
  // Both pointers start null, so the first pooled request also gets its block here.
  if (static_cast<std::size_t>(freshEnd_ - fresh_) < bytes) {
    // The rest of the old block stays unused: less than one object.
    char* raw = static_cast<char*>(::operator new(BLOCK_SIZE));
    Block* block = reinterpret_cast<Block*>(raw);
    block->next = blocks_;
    blocks_ = block;
    fresh_ = raw + HEADER;
    freshEnd_ = raw + BLOCK_SIZE;
  }
  void* object = fresh_;
  // A 40-byte request advances by 48, keeping the next object 16-byte aligned.
  fresh_ += bytes;
  return object;
}

}  // namespace NS_MALTOR
