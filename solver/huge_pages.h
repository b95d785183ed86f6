// Memory for large arrays that are probed at random.
//
// With 4 KB pages nearly every probe into an array of tens of megabytes
// misses the TLB as well as the caches, and each fresh page costs a fault.
// An array from here is aligned to 2 MB and rounded up to a multiple of it,
// and offered to the kernel for transparent huge pages (MADV_HUGEPAGE, where
// the platform has it) before it is first touched. The offer is advice
// only: contents and order never depend on it, and where the kernel
// declines, the memory is ordinary.
#ifndef ZORVANE_SOLVER_HUGE_PAGES_H
#define ZORVANE_SOLVER_HUGE_PAGES_H

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Plenk {
namespace huge_pages {

constexpr size_t pageBytes = size_t{2} << 20;

// bytes rounded up to a multiple of pageBytes.
inline size_t roundUp(size_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max() - pageBytes) throw std::bad_alloc();
  return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

// roundUp(bytes) bytes aligned to pageBytes. Throws std::bad_alloc.
inline void* allocate(size_t bytes) {
  const size_t rounded = roundUp(bytes);
  void* p = std::aligned_alloc(pageBytes, rounded);
  if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

// Gives back what allocate gave.
inline void release(void* p) noexcept { std::free(p); }

}  // namespace huge_pages
}  // namespace Plenk

#endif
