// Supported models by brute force, sharing no code with zorvane: the
// reference for --supp-models.
//
// A set M of atoms is a supported model (a model of Clark's completion) when
// - M satisfies every rule: a basic, cardinality or weight rule whose body
//   holds in M has its head in M (a choice rule asks nothing);
// - every atom of M is supported: some rule with the atom among its heads,
//   choice rules included, has a body that holds in M;
// - M satisfies the compute statement.
// A body holds in M as in bodyHolds of stable_models.h with every literal
// read in M: cardinality bodies count every literal once as written,
// repeats included. Unlike stable models, positive loops need no support
// from outside: {a, b} is a supported model of a :- b. b :- a. Sets are bit
// masks, bit a-1 for atom a; Lparse text goes through parseLparse of
// lparse_check.h.
#ifndef ZORVANE_TESTS_SUPPORT_SUPPORTED_MODELS_H
#define ZORVANE_TESTS_SUPPORT_SUPPORTED_MODELS_H

#include <cassert>
#include <cstdint>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/stable_models.h"

namespace zorvane_test {

inline bool isSupportedModel(const Program& p, uint32_t m) {
  for (const auto& c : p.compute) {
    if (inSet(m, c.first) != c.second) return false;
  }
  uint32_t supported = 0;
  for (const Rule& r : p.rules) {
    if (!bodyHolds(r, m, m)) continue;
    for (uint32_t h : r.heads) {
      if (r.type != choiceType && !inSet(m, h)) return false;
      supported |= 1u << (h - 1);
    }
  }
  return (m & ~supported) == 0;
}

// All supported models in increasing order; at most 24 atoms.
inline std::vector<uint32_t> supportedModels(const Program& p) {
  assert(p.numAtoms <= 24);
  std::vector<uint32_t> models;
  for (uint32_t m = 0; m < (1u << p.numAtoms); ++m) {
    if (isSupportedModel(p, m)) models.push_back(m);
  }
  return models;
}

}  // namespace zorvane_test

#endif
