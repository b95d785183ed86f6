// BlockStore: raw memory for the program builder's nodes, freed all at once.
//
// A large ground program puts tens of megabytes of atom and body nodes into
// fresh memory while it is handed over, and every 4 KB page of it costs a
// page fault and a TLB entry. Blocks come from the heap as asked until the
// store holds hugeFrom bytes; after that each request is served whole
// from huge_pages::allocate (hugeBytes or a multiple), so that the rest of
// a large program takes a page fault per 2 MB rather than per 4 KB. Where a block lies decides nothing
// but speed.
#ifndef ZORVANE_LOGIC_PROGRAM_BLOCK_STORE_H
#define ZORVANE_LOGIC_PROGRAM_BLOCK_STORE_H

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "solver/huge_pages.h"
#include "solver/pod_vector.h"

namespace Plenk {

class BlockStore {
 public:
  static constexpr size_t hugeBytes = huge_pages::pageBytes;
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


 private:
  struct Block {
    void* at;
    size_t bytes;
    bool huge;  // from huge_pages::allocate, else from operator new
  };
  PodVector<Block> blocks_;
  size_t total_ = 0;
};

// A fixed-size array of trivially copyable T for a table that is replaced
// whole when it grows: an array of hugeBytes or more lies on huge pages
// (huge_pages::allocate), a smaller one on the heap.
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
      fresh.at_ = static_cast<T*>(huge_pages::allocate(bytes));
      fresh.huge_ = true;
    } else {
      fresh.at_ = static_cast<T*>(::operator new(bytes));
    }
    fresh.size_ = n;
    for (size_t i = 0; i < n; ++i) fresh.at_[i] = fill;
    swap(fresh);
  }
  void clear() {
    if (at_ != nullptr) {
      if (huge_) {
        huge_pages::release(at_);
      } else {
        ::operator delete(at_);
      }
    }
    at_ = nullptr;
    size_ = 0;
    huge_ = false;
  }
  void swap(LargeArray& other) noexcept {
    std::swap(at_, other.at_);
    std::swap(size_, other.size_);
    std::swap(huge_, other.huge_);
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
  bool huge_ = false;
};

}  // namespace Plenk

#endif
