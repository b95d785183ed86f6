// LargeArrayAllocator: the allocator of the grounder's big flat arrays (the
// bucket arrays of the tuple tables and of the least model's atom table,
// the lookup indexes).
//
// Those arrays are probed at random, one access per lookup, and in a
// recursive component they reach tens of megabytes: with 4 KB pages nearly
// every probe then misses the TLB as well as the caches, and the time per
// atom grows with the table. An array of at least HUGE_MIN bytes is
// therefore allocated aligned to 2 MB, rounded up to a multiple of 2 MB and
// offered to the kernel for transparent huge pages (madvise MADV_HUGEPAGE,
// where the platform has it) before it is first touched; smaller arrays
// come from operator new as before. The offer changes no contents and no
// order, only how the memory is mapped; where the kernel declines it, the
// array is an ordinary one.
#ifndef ZORVANE_GROUNDER_BASE_LARGE_ARRAY_ALLOCATOR_H
#define ZORVANE_GROUNDER_BASE_LARGE_ARRAY_ALLOCATOR_H

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace NS_MALTOR {

namespace large_array {

constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t HUGE_MIN = std::size_t(4) << 20;

// Room for bytes; a block of at least HUGE_MIN bytes is 2 MB aligned and
// offered for huge pages. Throws std::bad_alloc.
inline void* allocate(std::size_t bytes) {
  if (bytes < HUGE_MIN) return ::operator new(bytes);
  const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* p = std::aligned_alloc(HUGE_PAGE, rounded);
  if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  (void)madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
  return p;
}

// Frees what allocate(bytes) gave, bytes the same.
inline void deallocate(void* p, std::size_t bytes) noexcept {
  if (bytes < HUGE_MIN) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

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
