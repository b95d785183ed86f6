// Stable models by brute force, independent of the program builder: checks
// for small ground programs against which the builder's rewriting of rules
// is compared.
//
// A set M of atoms is stable when it is the least model of the reduct of the
// program by M (Gelfond-Lifschitz; for choice, cardinality and weight rules
// the reduct of Simons, Niemelä and Soininen): a negative literal "not a"
// holds when a is not in M, positive literals are evaluated in the least
// model under construction, and a choice rule derives only heads in M.
#ifndef ZORVANE_TESTS_LOGIC_PROGRAM_BRUTE_FORCE_STABLE_H
#define ZORVANE_TESTS_LOGIC_PROGRAM_BRUTE_FORCE_STABLE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstdint>
#include <vector>

#include "logic_program/program_builder.h"

namespace zorvane_test {

struct Lit {
  uint32_t atom;
  bool positive;
  int32_t weight;
};
inline Lit pos(uint32_t x, int32_t w = 1) { return {x, true, w}; }
inline Lit neg(uint32_t x, int32_t w = 1) { return {x, false, w}; }

// A rule as written, before any simplification. Weights count only in
// weight rules; bounds only in constraint and weight rules.
struct Rule {
  Plenk::RuleType type;
  int32_t bound;
  std::vector<uint32_t> heads;
  std::vector<Lit> body;
};

inline Plenk::BuilderRule toBuilderRule(const Rule& x) {
  Plenk::BuilderRule r;
  r.type = x.type;
  r.bound = x.bound;
  for (uint32_t h : x.heads) r.addHead(h);
  for (const Lit& l : x.body) r.addToBody(l.atom, l.positive, l.weight);
  return r;
}

// Answer sets of rules over atoms 1..numAtoms (at most 30), as bit masks
// with bit a for atom a, in increasing order.
inline std::vector<uint32_t> extendedAnswerSets(const std::vector<Rule>& rules, uint32_t numAtoms) {
  assert(numAtoms <= 30);
  auto has = [](uint32_t set, uint32_t atom) { return ((set >> atom) & 1u) != 0; };
  std::vector<uint32_t> result;
  for (uint32_t m = 0; m != (1u << numAtoms); ++m) {
    const uint32_t model = m << 1;
    uint32_t least = 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& r : rules) {
        bool fires;
        if (r.type == Plenk::constraintRule || r.type == Plenk::weightRule) {
          int64_t sum = 0;
          for (const Lit& l : r.body) {
            const bool holds = l.positive ? has(least, l.atom) : !has(model, l.atom);
            if (holds) sum += r.type == Plenk::weightRule ? l.weight : 1;
          }
          fires = sum >= r.bound;
        } else {
          fires = std::all_of(r.body.begin(), r.body.end(), [&](const Lit& l) {
            return l.positive ? has(least, l.atom) : !has(model, l.atom);
          });
        }
        if (!fires) continue;
        for (uint32_t h : r.heads) {
          if (r.type == Plenk::choiceRule && !has(model, h)) continue;
          if (!has(least, h)) {
            least |= 1u << h;
            changed = true;
          }
        }
      }
    }
    if (least == model) result.push_back(model);
  }
  return result;
}

// The basic rules a builder holds: every body node with its heads, and the
// bodies that must be false as integrity constraints.
struct BasicProgram {
  static constexpr uint32_t maxAtoms = 256;
  using Set = std::bitset<maxAtoms>;
  struct Body {
    Set pos, neg;
    std::vector<uint32_t> heads;  // empty for an integrity constraint
  };
  std::vector<Body> rules;
  uint32_t numAtoms = 0;  // atom ids are below this
};

// Fails the test when a body is not basic (every extended rule should have
// been rewritten) or the program has too many atoms for the check.
inline BasicProgram basicProgramOf(const Plenk::ProgramBuilder& pb) {
  BasicProgram p;
  p.numAtoms = pb.numAtoms();
  EXPECT_LE(p.numAtoms, BasicProgram::maxAtoms);
  if (p.numAtoms > BasicProgram::maxAtoms) return p;
  for (const Plenk::BuilderBody* b : pb.bodies) {
    EXPECT_EQ(b->kind(), Plenk::basicRule);
    BasicProgram::Body body;
    for (uint32_t i = 0; i != b->size; ++i) {
      const Plenk::Literal x = b->lits()[i];
      (Plenk::isNegative(x) ? body.neg : body.pos).set(Plenk::varOf(x));
    }
    if (b->value == Plenk::value_false) {
      EXPECT_TRUE(b->heads.empty());
      p.rules.push_back(body);
    } else if (!b->heads.empty()) {
      body.heads.assign(b->heads.begin(), b->heads.end());
      p.rules.push_back(body);
    }
  }
  return p;
}

// Stable models of a basic program, projected onto atoms 1..projectOnto, in
// increasing order with repeats kept. The reduct depends only on the atoms
// that occur negatively, so those are guessed and the guess is confirmed by
// the least model.
inline std::vector<uint32_t> basicAnswerSets(const BasicProgram& p, uint32_t projectOnto) {
  using Set = BasicProgram::Set;
  std::vector<uint32_t> guessed;
  Set negAtoms;
  for (const BasicProgram::Body& r : p.rules) negAtoms |= r.neg;
  for (uint32_t a = 0; a != p.numAtoms && a != BasicProgram::maxAtoms; ++a) {
    if (negAtoms[a]) guessed.push_back(a);
  }
  EXPECT_LE(guessed.size(), 20u);
  std::vector<uint32_t> result;
  if (guessed.size() > 20) return result;
  std::vector<const BasicProgram::Body*> active;
  for (uint32_t g = 0; g != (1u << guessed.size()); ++g) {
    Set model;
    for (uint32_t i = 0; i != guessed.size(); ++i) {
      if ((g >> i) & 1u) model.set(guessed[i]);
    }
    active.clear();
    for (const BasicProgram::Body& r : p.rules) {
      if ((r.neg & model).none()) active.push_back(&r);
    }
    Set least;
    for (bool changed = true; changed;) {
      changed = false;
      for (const BasicProgram::Body* r : active) {
        if (r->heads.empty() || (r->pos & ~least).any()) continue;
        for (uint32_t h : r->heads) {
          if (!least[h]) {
            least.set(h);
            changed = true;
          }
        }
      }
    }
    if ((least & negAtoms) != model) continue;
    const bool violated = std::any_of(
        active.begin(), active.end(),
        [&](const BasicProgram::Body* r) { return r->heads.empty() && (r->pos & ~least).none(); });
    if (violated) continue;
    uint32_t projected = 0;
    for (uint32_t a = 1; a <= projectOnto; ++a) {
      if (least[a]) projected |= 1u << a;
    }
    result.push_back(projected);
  }
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace zorvane_test

#endif
