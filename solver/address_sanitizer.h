// ZORVANE_ADDRESS_SANITIZER: 1 in a build with AddressSanitizer (gcc or
// clang), else 0. Allocators that would hide buffers from the sanitizer
// (pools, mappings of their own) step aside in such a build.
#ifndef ZORVANE_SOLVER_ADDRESS_SANITIZER_H
#define ZORVANE_SOLVER_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define ZORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZORVANE_ADDRESS_SANITIZER
#define ZORVANE_ADDRESS_SANITIZER 0
#endif

#endif  // ZORVANE_SOLVER_ADDRESS_SANITIZER_H
