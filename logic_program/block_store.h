// BlockStore: raw memory for the program builder's nodes, freed all at once.
//
// A large ground program puts tens of megabytes of atom and body nodes into
// fresh memory while it is handed over, and every 4 KB page of it costs a
// page fault and a TLB entry. Blocks come from the heap as asked until the
// store holds hugeFrom bytes; after that each request is served from
// pieces of hugeBytes aligned to hugeBytes that, on Linux, are marked for
// transparent huge pages, so that the rest of a large program takes a page
// fault per 2 MB rather than per 4 KB. Where a block lies decides nothing
// but speed.
#ifndef ZORVANE_LOGIC_PROGRAM_BLOCK_STORE_H
#define ZORVANE_LOGIC_PROGRAM_BLOCK_STORE_H

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "solver/pod_vector.h"

namespace Plenk {

class BlockStore {
 public:
  static constexpr size_t hugeBytes = size_t{2} << 20;
  static constexpr size_t hugeFrom = size_t{4} << 20;

  BlockStore() = default;
  BlockStore(const BlockStore&) = delete;
  BlockStore& operator=(const BlockStore&) = delete;
  ~BlockStore() { clear(); }

  // A block of at least bytes, aligned for any node; its size in got
  // (hugeBytes, or more for a larger request, once the store is large).
  // Throws std::bad_alloc.
  void* allocate(size_t bytes, size_t& got);
  // Frees every block.
  void clear();
  // Bytes of all blocks.
  size_t size() const { return total_; }

  // bytes (a multiple of hugeBytes) aligned to hugeBytes and marked for
  // huge pages; null when the system has no such mapping. freeHuge takes
  // it back.
  static void* allocateHuge(size_t bytes);
  static void freeHuge(void* at, size_t bytes);

 private:
  struct Block {
    void* at;
    size_t bytes;
    bool mapped;  // from allocateHuge, else from operator new
  };
  PodVector<Block> blocks_;
  size_t total_ = 0;
};

// A fixed-size array of trivially copyable T for a table that is replaced
// whole when it grows: an array of hugeBytes or more lies on huge pages
// (BlockStore::allocateHuge), a smaller one on the heap.
template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable<T>::value, "copied as bytes when replaced");

 public:
  LargeArray() = default;
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;
  ~LargeArray() { clear(); }

  // A fresh array of n copies of fill in place of this one; when it
  // throws std::bad_alloc, the array is as it was.
  void assign(size_t n, const T& fill) {
    LargeArray fresh;
    const size_t bytes = n * sizeof(T);
    if (bytes >= BlockStore::hugeBytes) {
      fresh.bytes_ = (bytes + BlockStore::hugeBytes - 1) / BlockStore::hugeBytes * BlockStore::hugeBytes;
      fresh.at_ = static_cast<T*>(BlockStore::allocateHuge(fresh.bytes_));
      fresh.mapped_ = fresh.at_ != nullptr;
    }
    if (fresh.at_ == nullptr) {
      fresh.bytes_ = bytes;
      fresh.at_ = static_cast<T*>(::operator new(bytes));
    }
    fresh.size_ = n;
    for (size_t i = 0; i < n; ++i) fresh.at_[i] = fill;
    swap(fresh);
  }
  void clear() {
    if (at_ != nullptr) {
      if (mapped_) {
        BlockStore::freeHuge(at_, bytes_);
      } else {
        ::operator delete(at_);
      }
    }
    at_ = nullptr;
    size_ = bytes_ = 0;
    mapped_ = false;
  }
  void swap(LargeArray& other) noexcept {
    std::swap(at_, other.at_);
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
    std::swap(mapped_, other.mapped_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return at_[i]; }
  const T& operator[](size_t i) const { return at_[i]; }
  const T* begin() const { return at_; }
  const T* end() const { return at_ + size_; }

 private:
  T* at_ = nullptr;
  size_t size_ = 0;
  size_t bytes_ = 0;
  bool mapped_ = false;
};

}  // namespace Plenk

#endif
