#include "grounder/language/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
long allocations = 0;
}  // namespace

// Kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace language_test {

long allocationCount() { return allocations; }

}  // namespace language_test
