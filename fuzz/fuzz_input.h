// Shared by the reader targets: inputs that name a number from 10^6 up to
// 2^31 - 1 are skipped. Such ids and counts are valid (atoms up to 2^30,
// variables up to 2^30 - 1), and the builder or the solver then creates
// that many atoms or variables: a run out of memory, not a fault. Larger
// numbers still reach the readers and their overflow checks.
#ifndef ZORVANE_FUZZ_FUZZ_INPUT_H
#define ZORVANE_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

inline bool namesHugeValidNumber(const uint8_t* data, size_t size) {
  size_t i = 0;
  while (i != size) {
    if (data[i] < '0' || data[i] > '9') {
      ++i;
      continue;
    }
    while (i != size && data[i] == '0') ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i != size && data[i] >= '0' && data[i] <= '9'; ++i, ++digits) {
      if (digits < 11) value = value * 10 + (data[i] - '0');
    }
    if (digits <= 10 && value >= 1000000 && value <= INT32_MAX) return true;
  }
  return false;
}

#endif
