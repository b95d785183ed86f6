#include "logic_program/block_store.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Plenk {

void* BlockStore::allocateHuge(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Map one piece more than asked and unmap what lies outside the aligned
  // range.
  const size_t mapped = bytes + hugeBytes;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + hugeBytes - 1) & ~(uintptr_t{hugeBytes} - 1);
  if (aligned != start) munmap(p, aligned - start);
  const uintptr_t end = start + mapped;
  if (end != aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  void* at = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the mapping is plain memory.
  madvise(at, bytes, MADV_HUGEPAGE);
  return at;
#else
  (void)bytes;
  return nullptr;
#endif
}

void BlockStore::freeHuge(void* at, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  munmap(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void* BlockStore::allocate(size_t bytes, size_t& got) {
  blocks_.reserve(blocks_.size() + 1);  // so that a block is never lost
  void* at = nullptr;
  bool mapped = false;
  if (total_ >= hugeFrom) {
    got = (bytes + hugeBytes - 1) / hugeBytes * hugeBytes;
    at = allocateHuge(got);
    mapped = at != nullptr;
  }
  if (at == nullptr) {
    got = bytes;
    at = ::operator new(bytes);
  }
  blocks_.push_back(Block{at, got, mapped});
  total_ += got;
  return at;
}

void BlockStore::clear() {
  for (const Block& b : blocks_) {
    if (b.mapped) {
      freeHuge(b.at, b.bytes);
    } else {
      ::operator delete(b.at);
    }
  }
  blocks_.clear();
  total_ = 0;
}

}  // namespace Plenk
