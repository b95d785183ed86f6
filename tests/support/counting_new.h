// Replaces the global operator new and delete of a test program with ones
// that count allocations. Include it from exactly one file of the program:
// the replacements are ordinary definitions.
#ifndef ZORVANE_TESTS_SUPPORT_COUNTING_NEW_H
#define ZORVANE_TESTS_SUPPORT_COUNTING_NEW_H

#include <cstdlib>
#include <new>

namespace zorvane_test {
namespace counting_new_detail {
long allocations = 0;
}  // namespace counting_new_detail

// Allocations through operator new since the program started.
long allocationCount() { return counting_new_detail::allocations; }

}  // namespace zorvane_test

// Kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++zorvane_test::counting_new_detail::allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#endif  // ZORVANE_TESTS_SUPPORT_COUNTING_NEW_H
