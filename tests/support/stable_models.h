// Answer sets by brute force, sharing no code with zorvane: the reference
// against which the builder, the preprocessor, the unfounded-set check, the
// search and the whole binary are compared.
//
// A set M of atoms is stable when it satisfies the compute statement and is
// the least model of the reduct of the program by M (Gelfond-Lifschitz; for
// choice, cardinality and weight rules the reduct of Simons, Niemelä and
// Soininen): a negative literal "not a" holds when a is not in M, positive
// literals are evaluated in the least model under construction, a body
// holds when the weights of its holding literals reach its bound (basic and
// choice bodies: when all of them hold), and a choice rule derives only
// heads in M. Sets are bit masks, bit a-1 for atom a.
#ifndef ZORVANE_TESTS_SUPPORT_STABLE_MODELS_H
#define ZORVANE_TESTS_SUPPORT_STABLE_MODELS_H

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "tests/support/program.h"

namespace zorvane_test {

inline bool inSet(uint32_t set, uint32_t atom) { return ((set >> (atom - 1)) & 1u) != 0; }

inline uint32_t setOf(std::initializer_list<uint32_t> atoms) {
  uint32_t s = 0;
  for (uint32_t a : atoms) s |= 1u << (a - 1);
  return s;
}

// The atoms of a mask, in increasing order.
inline std::set<uint32_t> atomsOf(uint32_t set) {
  std::set<uint32_t> out;
  for (uint32_t a = 1; a <= 32; ++a) {
    if (inSet(set, a)) out.insert(a);
  }
  return out;
}

// Body of r with positive literals read in `derived`, negative ones in
// `model`.
inline bool bodyHolds(const Rule& r, uint32_t derived, uint32_t model) {
  int64_t sum = 0;
  for (const Lit& l : r.body) {
    const bool holds = l.positive ? inSet(derived, l.atom) : !inSet(model, l.atom);
    if (holds) sum += r.type == weightType ? l.weight : 1;
  }
  const int64_t need = r.aggregate() ? r.bound : static_cast<int64_t>(r.body.size());
  return sum >= need;
}

// The least model of the reduct of p by m.
inline uint32_t leastModelOfReduct(const Program& p, uint32_t m) {
  uint32_t least = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (const Rule& r : p.rules) {
      if (!bodyHolds(r, least, m)) continue;
      for (uint32_t h : r.heads) {
        const uint32_t bit = 1u << (h - 1);
        if ((least & bit) == 0 && (r.type != choiceType || (m & bit) != 0)) {
          least |= bit;
          changed = true;
        }
      }
    }
  }
  return least;
}

inline bool isStable(const Program& p, uint32_t m) {
  for (const auto& c : p.compute) {
    if (inSet(m, c.first) != c.second) return false;
  }
  return leastModelOfReduct(p, m) == m;
}

// All answer sets in increasing order; at most 24 atoms.
inline std::vector<uint32_t> stableModels(const Program& p) {
  assert(p.numAtoms <= 24);
  std::vector<uint32_t> models;
  for (uint32_t m = 0; m < (1u << p.numAtoms); ++m) {
    if (isStable(p, m)) models.push_back(m);
  }
  return models;
}

// The atoms that the reduct depends on: those under "not" in some body and
// the heads of choice rules. Two sets that agree on them have the same
// reduct.
inline uint32_t reductAtoms(const Program& p) {
  uint32_t atoms = 0;
  for (const Rule& r : p.rules) {
    for (const Lit& l : r.body) {
      if (!l.positive) atoms |= 1u << (l.atom - 1);
    }
    if (r.type == choiceType) {
      for (uint32_t h : r.heads) atoms |= 1u << (h - 1);
    }
  }
  return atoms;
}

// All answer sets in increasing order, for programs of up to 32 atoms of
// which at most maxGuessed are reduct atoms: each choice G of reduct atoms
// gives the least model L of the reduct by G, an answer set when L agrees
// with G on the reduct atoms. False (and no models) beyond these sizes.
inline bool stableModelsByGuess(const Program& p, uint32_t maxGuessed,
                                std::vector<uint32_t>* models) {
  models->clear();
  if (p.numAtoms > 32) return false;
  const uint32_t guessed = reductAtoms(p);
  std::vector<uint32_t> atoms;
  for (uint32_t a = 1; a <= p.numAtoms; ++a) {
    if (inSet(guessed, a)) atoms.push_back(a);
  }
  if (atoms.size() > maxGuessed) return false;
  for (uint64_t bits = 0; bits < (uint64_t{1} << atoms.size()); ++bits) {
    uint32_t g = 0;
    for (size_t i = 0; i != atoms.size(); ++i) {
      if ((bits >> i) & 1u) g |= 1u << (atoms[i] - 1);
    }
    const uint32_t least = leastModelOfReduct(p, g);
    if ((least & guessed) == g && isStable(p, least)) models->push_back(least);
  }
  std::sort(models->begin(), models->end());
  return true;
}

// The weights of the literals of statement that hold in m.
inline int64_t cost(const std::vector<Lit>& statement, uint32_t m) {
  int64_t c = 0;
  for (const Lit& l : statement) {
    if (inSet(m, l.atom) == l.positive) c += l.weight;
  }
  return c;
}

// The cost of m under each minimize statement, in the order written.
inline std::vector<int64_t> costs(const Program& p, uint32_t m) {
  std::vector<int64_t> out;
  for (const std::vector<Lit>& statement : p.minimize) out.push_back(cost(statement, m));
  return out;
}

// The answer sets whose cost vector is least, the most significant
// statement first (`highestFirst`: the statement written first; otherwise
// the one written last); all of them without minimize statement. `best`
// gets that vector (empty without any answer set).
inline std::set<uint32_t> optimalModels(const Program& p, bool highestFirst,
                                        std::vector<int64_t>* best) {
  std::set<uint32_t> optimal;
  best->clear();
  for (uint32_t m : stableModels(p)) {
    std::vector<int64_t> c = costs(p, m);
    if (!highestFirst) c = std::vector<int64_t>(c.rbegin(), c.rend());
    if (optimal.empty() || c < *best) {
      *best = c;
      optimal = {m};
    } else if (c == *best) {
      optimal.insert(m);
    }
  }
  return optimal;
}

}  // namespace zorvane_test

#endif
