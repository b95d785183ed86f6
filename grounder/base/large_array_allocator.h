// LargeArrayAllocator: the allocator of the grounder's big flat arrays (the
// bucket arrays of the tuple tables and of the least model's atom table,
// the lookup indexes).
//
// Those arrays are probed at random, one access per lookup, and in a
// recursive component they reach tens of megabytes: with 4 KB pages nearly
// every probe then misses the TLB as well as the caches, and the time per
// atom grows with the table. An array of at least HUGE_MIN bytes
// therefore comes from huge_pages::allocate (2 MB aligned, offered for
// transparent huge pages); smaller arrays come from operator new.
#ifndef ZORVANE_GROUNDER_BASE_LARGE_ARRAY_ALLOCATOR_H
#define ZORVANE_GROUNDER_BASE_LARGE_ARRAY_ALLOCATOR_H

#include <cstddef>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "solver/huge_pages.h"

namespace NS_MALTOR {

namespace large_array {

constexpr std::size_t HUGE_PAGE = Plenk::huge_pages::pageBytes;
constexpr std::size_t HUGE_MIN = std::size_t(4) << 20;
// A structure carves its blocks from huge pages (ChunkCarver) once it holds
// this many bytes of blocks: the last huge page of each is partly used, so
// small structures keep to operator new.
constexpr std::size_t CARVE_AFTER = std::size_t(16) << 20;

// Room for bytes; a block of at least HUGE_MIN bytes is 2 MB aligned and
// offered for huge pages. Throws std::bad_alloc.
inline void* allocate(std::size_t bytes) {
  if (bytes < HUGE_MIN) return ::operator new(bytes);
  return Plenk::huge_pages::allocate(bytes);
}

// Frees what allocate(bytes) gave, bytes the same.
inline void deallocate(void* p, std::size_t bytes) noexcept {
  if (bytes < HUGE_MIN) {
    ::operator delete(p);
  } else {
    Plenk::huge_pages::release(p);
  }
}

// Carves blocks out of huge-page chunks (HUGE_MIN bytes each, allocate
// above) for a structure that allocates many blocks and frees them only all
// at once: the entry blocks of a large tuple table, the blocks of a large
// BlockArray, whose entries are reached at random as well.
class ChunkCarver {
 public:
  static constexpr std::size_t CHUNK = HUGE_MIN;
  // Blocks up to this size are carved.
  static constexpr std::size_t MAX_BLOCK = CHUNK / 8;

  ChunkCarver() = default;
  ChunkCarver(const ChunkCarver&) = delete;
  ChunkCarver& operator=(const ChunkCarver&) = delete;
  ~ChunkCarver() { release(); }

  // Room for bytes (at most MAX_BLOCK), 16-byte aligned, until release.
  // Throws std::bad_alloc, leaving the carver as it was.
  void* take(std::size_t bytes) {
    bytes = (bytes + 15) / 16 * 16;
    if (chunks_.empty() || used_ + bytes > CHUNK) {
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 4);
      chunks_.push_back(allocate(CHUNK));
      used_ = 0;
    }
    void* p = static_cast<unsigned char*>(chunks_.back()) + used_;
    used_ += bytes;
    return p;
  }
  // Frees every chunk.
  void release() noexcept {
    for (void* chunk : chunks_) deallocate(chunk, CHUNK);
    chunks_.clear();
    used_ = 0;
  }
  void swap(ChunkCarver& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(used_, other.used_);
  }

 private:
  std::vector<void*> chunks_;  // owned
  std::size_t used_ = 0;       // bytes handed out of the newest chunk
};

}  // namespace large_array

template <class T>
struct LargeArrayAllocator {
  using value_type = T;

  LargeArrayAllocator() noexcept = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(large_array::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { large_array::deallocate(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const LargeArrayAllocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace NS_MALTOR

#endif
