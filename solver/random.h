// The program-wide pseudo-random generator.
//
// A linear congruential generator (multiplier 214013, increment 2531011,
// modulus 2^32) whose draws are bits 16-30 of the state. The sequence of
// draws is part of the reproducible behaviour for a given seed: shuffling,
// random decisions and random watches all draw from it.
#ifndef ZORVANE_SOLVER_RANDOM_H
#define ZORVANE_SOLVER_RANDOM_H

#include <cstdint>
#include <utility>

namespace Plenk {

// The state of the program-wide generator; set from the seed option.
extern uint32_t randomSeed;

// One draw from the given state: a number in 0..32767.
inline uint32_t randomDraw(uint32_t& seed) {
  seed = seed * 214013u + 2531011u;
  return (seed >> 16) & 0x7fffu;
}

// A draw from the program-wide generator.
inline uint32_t randomDraw() { return randomDraw(randomSeed); }

// trunc(max x r / 32768) for one draw r; the product is taken in 64 bits.
inline uint32_t randomNumber(uint32_t max) {
  return static_cast<uint32_t>((static_cast<uint64_t>(max) * randomDraw()) / 32768u);
}

// For i = 1 to n-1: swap v[i] with v[randomNumber(i + 1)], one draw a step.
template <class T>
void randomShuffle(T* first, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t j = randomNumber(i + 1);
    std::swap(first[i], first[j]);
  }
}

template <class Vec>
void randomShuffle(Vec& v) {
  randomShuffle(v.begin(), v.size());
}

}  // namespace Plenk

#endif
