// ObjectPool: the small-object allocator of the grounder's object trees.
//
// Terms, literals, statements and Programs are made by the million on
// large inputs (several per fact) and freed one by one, most of them only
// when the Grounder goes. Through the general-purpose
// allocator each free costs a search for neighbours to merge with, spread
// over the whole heap; here a freed object goes onto the free list of its
// size class, and the next object of that class reuses it (last freed,
// first reused). This is the segregated free-list scheme of the classic
// small-object allocators.
//
// Size classes are multiples of 16 bytes up to MAX_POOLED; larger requests
// go to the global operator new. Fresh objects are carved from blocks of
// BLOCK_SIZE bytes obtained from the global operator new. Blocks are never
// given back while the process runs: memory freed into a class serves later
// objects of that class only. The pool is reached through a pointer that
// stays valid to the end of the process, so objects may be freed at any
// time, static destruction included.
//
// The classes route through it with class-specific operator new and delete
// (`PooledObject`); with AddressSanitizer they use the global operators, so
// that the sanitizer keeps seeing every object.
//
// One thread: the system has no other.
#ifndef ZORVANE_GROUNDER_BASE_OBJECT_POOL_H
#define ZORVANE_GROUNDER_BASE_OBJECT_POOL_H

#include <cstddef>
#include <new>

#include "solver/address_sanitizer.h"

namespace NS_MALTOR {

class ObjectPool {
 public:
  static constexpr std::size_t GRANULE = 16;
  static constexpr std::size_t MAX_POOLED = 256;
  static constexpr std::size_t BLOCK_SIZE = 64 * 1024;

  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  // Gives the blocks back; every object carved from them must be gone.
  ~ObjectPool();

  // size bytes aligned for any object up to GRANULE; throws std::bad_alloc.
  void* allocate(std::size_t size) {
    if (size <= MAX_POOLED) {
      std::size_t c = sizeClass(size);
      if (FreeObject* object = free_[c]) {
        free_[c] = object->next;
        return object;
      }
    }
    return allocateFresh(size);
  }
  // p came from allocate with the same size.
  void deallocate(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    if (size > MAX_POOLED) {
      ::operator delete(p);
      return;
    }
    FreeObject* object = static_cast<FreeObject*>(p);
    std::size_t c = sizeClass(size);
    object->next = free_[c];
    free_[c] = object;
  }

  // The pool of the process, made at its first use and never destroyed,
  // so objects may still be freed during static destruction. Why it is not
  // the Grounder's: grounder.h.
  static ObjectPool& shared() {
    static ObjectPool* pool = new ObjectPool();
    return *pool;
  }

 private:
  struct FreeObject {
    FreeObject* next;
  };
  struct Block {
    Block* next;
  };
  static constexpr std::size_t CLASSES = MAX_POOLED / GRANULE;
  // Blocks start with their header, padded to keep objects aligned.
  static constexpr std::size_t HEADER = GRANULE;

  // 0 bytes share the class of 1.
  static std::size_t sizeClass(std::size_t size) { return size == 0 ? 1 : (size + GRANULE - 1) / GRANULE; }
  // Beyond MAX_POOLED, or carved from the newest block (a new one when it is
  // used up).
  void* allocateFresh(std::size_t size);

  FreeObject* free_[CLASSES + 1] = {};  // by size class; 0 unused
  Block* blocks_ = nullptr;             // every block, newest first
  char* fresh_ = nullptr;               // next uncarved byte of the newest block
  char* freshEnd_ = nullptr;
};

#if ZORVANE_ADDRESS_SANITIZER
#define ZORVANE_POOLED_OBJECTS 0
#else
#define ZORVANE_POOLED_OBJECTS 1
#endif

// Base of the classes allocated from the shared pool. Deleting through a
// base with a virtual destructor hands the size of the most derived class.
class PooledObject {
 public:
#if ZORVANE_POOLED_OBJECTS
  static void* operator new(std::size_t size) { return ObjectPool::shared().allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept {
    ObjectPool::shared().deallocate(p, size);
  }
#endif

 protected:
  PooledObject() = default;
  ~PooledObject() = default;
};

}  // namespace NS_MALTOR

#endif
