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

 private:
  struct Block {
    void* at;
    size_t bytes;
    bool mapped;  // from allocateHuge, else from operator new
  };
  // bytes (a multiple of hugeBytes) aligned to hugeBytes; null when the
  // system has no such mapping.
  static void* allocateHuge(size_t bytes);
  static void freeHuge(void* at, size_t bytes);

  PodVector<Block> blocks_;
  size_t total_ = 0;
};

}  // namespace Plenk

#endif
