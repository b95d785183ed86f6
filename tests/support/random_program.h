// Random ground programs for the differential tests and the fuzz targets:
// one generator whose shape (sizes, mix of rule types, literals, weights
// and bounds, planted loops, compute and minimize statements) each test
// sets to what it probes.
#ifndef ZORVANE_TESTS_SUPPORT_RANDOM_PROGRAM_H
#define ZORVANE_TESTS_SUPPORT_RANDOM_PROGRAM_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/support/program.h"

namespace zorvane_test {

// The number of random programs a test runs: its own count, times the
// factor in the environment variable ZORVANE_RANDOM_SCALE when that is a
// positive number (for long runs outside CI).
inline uint32_t scaledRandomCount(uint32_t count) {
  const char* scale = std::getenv("ZORVANE_RANDOM_SCALE");
  const long factor = scale != nullptr ? std::strtol(scale, nullptr, 10) : 1;
  return factor > 1 ? count * static_cast<uint32_t>(factor) : count;
}

// The seed a random test runs with in place of its own seed `seed`: seed
// plus the number in the environment variable ZORVANE_RANDOM_SEED (modulo
// 2^32; nothing without it), so that one variable moves every random test
// onto other programs. The tests print the seed in use when they fail.
inline uint32_t randomSeed(uint32_t seed) {
  const char* shift = std::getenv("ZORVANE_RANDOM_SEED");
  return shift != nullptr ? seed + static_cast<uint32_t>(std::strtoul(shift, nullptr, 10)) : seed;
}

struct ProgramShape {
  uint32_t minAtoms = 2, maxAtoms = 5;
  uint32_t minRules = 2, maxRules = 7;
  // Relative frequencies of the rule types.
  uint32_t basicShare = 8, choiceShare = 5, cardinalityShare = 3, weightShare = 4;
  uint32_t minBody = 0;
  uint32_t maxBody = 3;
  uint32_t maxBasicBody = 2;
  uint32_t maxChoiceHeads = 2;
  uint32_t negativePercent = 40;
  // Weights of the literals of weight rules; the others weigh 1.
  int32_t minWeight = 0, maxWeight = 3;
  // Bounds of cardinality and weight rules: from minBound to the total
  // weight of the body plus boundAboveTotal.
  int32_t minBound = -1, boundAboveTotal = 1;
  // {a}. for each of the first third of the atoms.
  bool freeChoices = false;
  // Positive cycles through two or three atoms, some of their rules guarded
  // by a further literal or (with aggregate shares) made aggregates that
  // hold without the loop atom, each with a support that holds while some
  // atom is false.
  uint32_t plantedLoops = 0;
  // Programs with integrity constraints: an extra atom that the compute
  // statement makes false heads a fifth of their rules.
  uint32_t constraintPercent = 0;
  // One compute entry of each value.
  uint32_t computeTruePercent = 0, computeFalsePercent = 0;
  // Programs with minimize statements, how many and how long.
  uint32_t minimizePercent = 0;
  uint32_t maxMinimizeStatements = 1;
  uint32_t maxMinimizeLits = 3;
  int32_t maxMinimizeWeight = 3;
};

class ProgramGenerator {
 public:
  ProgramGenerator(std::mt19937& rng, const ProgramShape& shape) : rng_(rng), shape_(shape) {}

  Program next() {
    Program p;
    p.numAtoms = pick(shape_.minAtoms, shape_.maxAtoms);
    const bool constraints = percent(shape_.constraintPercent);
    const uint32_t falseAtom = constraints ? ++p.numAtoms : 0;
    atoms_ = p.numAtoms - (constraints ? 1 : 0);
    if (shape_.freeChoices) {
      for (uint32_t a = 1; a <= atoms_ / 3; ++a) p.rules.push_back({choiceType, {a}, {}, 0});
    }
    for (uint32_t k = 0; k != shape_.plantedLoops; ++k) plantLoop(p);
    const uint32_t numRules = pick(shape_.minRules, shape_.maxRules);
    for (uint32_t i = 0; i != numRules; ++i) {
      Rule r = randomRule();
      if (constraints && pick(0, 4) == 0) r.heads.back() = falseAtom;
      p.rules.push_back(r);
    }
    if (constraints) p.compute.push_back({falseAtom, false});
    if (percent(shape_.computeTruePercent)) p.compute.push_back({atom(), true});
    if (percent(shape_.computeFalsePercent)) p.compute.push_back({atom(), false});
    if (percent(shape_.minimizePercent)) {
      for (uint32_t n = pick(1, shape_.maxMinimizeStatements); n != 0; --n) {
        std::vector<Lit> m;
        for (uint32_t j = pick(1, shape_.maxMinimizeLits); j != 0; --j) {
          m.push_back(literal(static_cast<int32_t>(draw(0, shape_.maxMinimizeWeight))));
        }
        p.minimize.push_back(m);
      }
    }
    return p;
  }

 private:
  // Uniform in lo..hi.
  int64_t draw(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  uint32_t pick(int64_t lo, int64_t hi) { return static_cast<uint32_t>(draw(lo, hi)); }
  bool percent(uint32_t p) { return p != 0 && pick(0, 99) < p; }
  uint32_t atom() { return pick(1, atoms_); }
  Lit literal(int32_t w) { return {atom(), !percent(shape_.negativePercent), w}; }
  int32_t weight(int32_t type) {
    return type == weightType ? static_cast<int32_t>(draw(shape_.minWeight, shape_.maxWeight)) : 1;
  }
  int32_t bound(const Rule& r, int32_t lo, int32_t aboveTotal) {
    int32_t total = 0;
    for (const Lit& l : r.body) total += l.weight;
    return static_cast<int32_t>(draw(lo, std::max(lo, total + aboveTotal)));
  }

  Rule randomRule() {
    const uint32_t shares[] = {shape_.basicShare, shape_.choiceShare, shape_.cardinalityShare,
                               shape_.weightShare};
    const int32_t types[] = {basicType, choiceType, cardinalityType, weightType};
    uint32_t k = pick(0, shares[0] + shares[1] + shares[2] + shares[3] - 1);
    size_t t = 0;
    while (k >= shares[t]) k -= shares[t++];
    Rule r{types[t], {}, {}, 0};
    const uint32_t heads = r.type == choiceType ? pick(1, shape_.maxChoiceHeads) : 1;
    for (uint32_t j = 0; j != heads; ++j) r.heads.push_back(atom());
    const uint32_t maxBody = r.type == basicType ? shape_.maxBasicBody : shape_.maxBody;
    for (uint32_t j = pick(shape_.minBody, std::max(shape_.minBody, maxBody)); j != 0; --j) {
      r.body.push_back(literal(weight(r.type)));
    }
    if (r.aggregate()) r.bound = bound(r, shape_.minBound, shape_.boundAboveTotal);
    return r;
  }

  void plantLoop(Program& p) {
    const uint32_t first = atom();
    const uint32_t length = pick(2, 3);
    auto member = [&](uint32_t k) { return (first + k % length) % atoms_ + 1; };
    const bool aggregates = shape_.cardinalityShare + shape_.weightShare != 0;
    for (uint32_t k = 0; k != length; ++k) {
      Rule r{basicType, {member(k)}, {pos(member(k + 1))}, 0};
      if (aggregates && pick(0, 2) == 0) {
        // Reachable without the loop atom: the bound stays below the total.
        r.type = shape_.weightShare == 0 || (shape_.cardinalityShare != 0 && pick(0, 1) == 0)
                     ? cardinalityType
                     : weightType;
        for (uint32_t n = pick(1, 2); n != 0; --n) r.body.push_back({atom(), pick(0, 3) != 0, 1});
        for (Lit& l : r.body) l.weight = r.type == weightType ? static_cast<int32_t>(pick(1, 3)) : 1;
        r.bound = bound(r, 1, -1);
      } else if (pick(0, 2) == 0) {
        r.body.push_back({atom(), pick(0, 1) == 1, 1});
      }
      p.rules.push_back(r);
    }
    p.rules.push_back({basicType, {member(pick(0, length - 1))}, {neg(atom())}, 0});
  }

  std::mt19937& rng_;
  ProgramShape shape_;
  uint32_t atoms_ = 0;
};

inline Program randomProgram(std::mt19937& rng, const ProgramShape& shape) {
  return ProgramGenerator(rng, shape).next();
}

}  // namespace zorvane_test

#endif
