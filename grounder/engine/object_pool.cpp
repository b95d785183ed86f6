/*
 * Hands out small objects from one free list per size class, cutting new ones from large blocks
 * when a list is empty, and sends larger requests to the global heap. A freed piece goes to the
 * front of its list and is reused first; blocks are released only with the pool.
 */
#include "grounder/engine/object_pool.h"

#include <cassert>

namespace NS_MALTOR {

ObjectPool::~ObjectPool() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
}

void* ObjectPool::allocate(std::size_t size) {
  if (size > MAX_POOLED) return ::operator new(size);
  std::size_t c = sizeClass(size == 0 ? 1 : size);
  if (FreeObject* object = free_[c]) {
    free_[c] = object->next;
    return object;
  }
  std::size_t bytes = c * GRANULE;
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
  fresh_ += bytes;
  return object;
}

// size must equal the one given to allocate: no record of it is kept, and it alone picks the heap
// or the list.
void ObjectPool::deallocate(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  if (size > MAX_POOLED) {
    ::operator delete(p);
    return;
  }
  std::size_t c = sizeClass(size == 0 ? 1 : size);
  FreeObject* object = static_cast<FreeObject*>(p);
  object->next = free_[c];
  free_[c] = object;
}

ObjectPool& ObjectPool::shared() {
  // Never destroyed: objects may still be freed during static destruction.
  static ObjectPool* pool = new ObjectPool();
  return *pool;
}

}  // namespace NS_MALTOR
