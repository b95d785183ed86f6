// splitmix64: one fixed sequence of numbers per seed on every platform, for
// the generators of benchmark inputs.
#ifndef ZORVANE_BENCH_SPLITMIX_H
#define ZORVANE_BENCH_SPLITMIX_H

#include <cstdint>

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0.
  template <typename Number>
  Number below(Number n) {
    return static_cast<Number>(next() % static_cast<uint64_t>(n));
  }

 private:
  uint64_t state_;
};

#endif
