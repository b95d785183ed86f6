// Rewriting choice, cardinality and weight rules into basic rules.
//
// Choice rules {h1, ..., hc} :- B use the even-loop encoding: each head h
// gets a fresh atom h' with h :- B, not h'. and h' :- not h., so h is free
// whenever B holds. With several heads and a long body, B is first named by
// one atom x :- B. to keep the total size linear.
//
// Cardinality and weight rules h :- k <= [l0 = w0, ..., ln-1 = wn-1] work on
// the body sorted by weight, highest first, with its suffix sums S[i]:
// - subsets: one rule per way of reaching k that needs its last literal,
//   enumerated depth first and pruned where S says k is out of reach; for a
//   cardinality rule these are the k-element subsets, C(n, k) rules;
// - auxiliary atoms x(i, w), "l_i .. l_n-1 reach weight w", the dynamic-
//   programming encoding with at most two rules per reached state, at most
//   2·k·n rules in all.
// Mode 0 takes subsets below 6 literals and otherwise whichever estimate,
// C(T, k) with T the total weight or 2·k·n, is smaller.
//
// Only reached states of the second encoding get an atom; they are kept in a
// hash map keyed by (i, w), never in a k·n table, since k may be near the
// int32 limit. Weights are non-negative (the readers reject others), so every
// state weight lies in 1..k; sums are taken in 64 bits.
//
// The rule handed in stays as simplification left it: the weight encodings
// sort a copy. Every produced rule is a fresh scratch rule that goes through
// ProgramBuilder::addRule and is simplified and stored like any basic rule.
#include "logic_program/rule_transformer.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <unordered_map>

#include "logic_program/program_builder.h"

namespace Plenk {

namespace {

// Bodies of fewer literals always use the subset encoding.
constexpr uint32_t minAuxAtomBody = 6;

void startBasicRule(BuilderRule& r, uint32_t head) {
  r.clear();
  r.type = basicRule;
  r.addHead(head);
}

void startBasicRule(BuilderRule& r, const IdVec& heads) {
  r.clear();
  r.type = basicRule;
  for (uint32_t h : heads) r.addHead(h);
}

void addLiteral(BuilderRule& r, Literal x) { r.body.push_back(WeightLiteral{x, 1}); }

uint64_t stateKey(uint32_t index, int32_t weight) {
  return (uint64_t{index} << 32) | static_cast<uint32_t>(weight);
}

}  // namespace

uint64_t cappedBinomial(uint64_t n, uint64_t k, uint64_t cap) {
  if (n < k) return 0;
  if (k == 0 || k == n) return std::min<uint64_t>(1, cap);
  const uint64_t m = std::min(k, n - k);
  // v = C(n, j - 1), which grows with j up to n / 2.
  uint64_t v = n;
  for (uint64_t j = 2; j <= m && v < cap; ++j) {
    // C(n, j) = v · f / j exactly. With g = gcd(v, j), j / g divides f, so
    // dividing first leaves a single product that may overflow.
    const uint64_t f = n - j + 1;
    const uint64_t g = std::gcd(v, j);
    const uint64_t q = f / (j / g);
    const uint64_t r = v / g;
    if (r > UINT64_MAX / q) return cap;
    v = r * q;
  }
  return std::min(v, cap);
}

int ProgramBuilder::addTransformedRule(BuilderRule& r, int mode) {
  // The auxiliary atoms must not take the id of an atom of r.
  resolveRuleAtoms(r);
  const RuleSummary s = r.simplify(atomMarks, suppModels);
  if (r.type == basicRule || r.type == minimizeRule) {
    storeRule(r, s);
    return 1;
  }
  // The produced rules are simplified with the same marks.
  clearRuleMarks(r);
  if (r.type == noRule) return 0;
  return r.transform(*this, mode);
}

int BuilderRule::transform(ProgramBuilder& b, int mode) {
  switch (type) {
    case constraintRule:
    case weightRule:
      return transformWeight(b, mode);
    case choiceRule:
      return transformChoice(b);
    default:
      return 0;
  }
}

int BuilderRule::transformChoice(ProgramBuilder& b) {
  // b + 3c body literals in all with the body atom, c·(b + 2) without.
  const uint64_t numBody = body.size();
  const uint64_t numHeads = heads.size();
  const bool useBodyAtom = numBody + 3 * numHeads < numHeads * (numBody + 2);
  const uint32_t bodyAtom = useBodyAtom ? b.newAtom() : 0;
  BuilderRule r;
  int count = 0;
  for (uint32_t h : heads) {
    const uint32_t other = b.newAtom();
    startBasicRule(r, h);
    if (useBodyAtom) {
      addLiteral(r, posLit(bodyAtom));
    } else {
      for (const WeightLiteral& wl : body) addLiteral(r, wl.lit);
    }
    addLiteral(r, negLit(other));
    b.addRule(r);
    startBasicRule(r, other);
    addLiteral(r, negLit(h));
    b.addRule(r);
    count += 2;
  }
  if (useBodyAtom) {
    startBasicRule(r, bodyAtom);
    for (const WeightLiteral& wl : body) addLiteral(r, wl.lit);
    b.addRule(r);
    ++count;
  }
  return count;
}

int BuilderRule::transformWeight(ProgramBuilder& b, int mode) {
  BuilderRule sorted(*this);
  if (type == constraintRule) {
    for (WeightLiteral& wl : sorted.body) wl.weight = 1;
  } else {
    std::stable_sort(
        sorted.body.begin(), sorted.body.end(),
        [](const WeightLiteral& x, const WeightLiteral& y) { return x.weight > y.weight; });
  }
  const uint32_t n = sorted.body.size();
  PodVector<int64_t> suffix(n + 1, 0);
  for (uint32_t i = n; i-- != 0;) {
    assert(sorted.body[i].weight >= 0);
    suffix[i] = suffix[i + 1] + sorted.body[i].weight;
  }
  bool auxAtoms;
  if (mode == 2) {
    auxAtoms = true;
  } else if (mode == 1 || n < minAuxAtomBody) {
    auxAtoms = false;
  } else if (bound <= 0) {
    auxAtoms = true;
  } else {
    const uint64_t k = static_cast<uint64_t>(bound);
    const uint64_t total = suffix[0] > 0 ? static_cast<uint64_t>(suffix[0]) : 0;
    const uint64_t auxSize = 2 * k * n;
    auxAtoms = cappedBinomial(total, k, auxSize) >= auxSize;
  }
  return auxAtoms ? sorted.transformWeightWithAuxAtoms(b, suffix)
                  : sorted.transformWeightBySubsets(b, suffix);
}

int BuilderRule::transformWeightBySubsets(ProgramBuilder& b, const PodVector<int64_t>& suffix) {
  const uint32_t n = body.size();
  assert(suffix.size() == n + 1);
  BuilderRule r;
  if (bound <= 0) {
    startBasicRule(r, heads);
    b.addRule(r);
    return 1;
  }
  // Positions of the chosen literals, increasing; sum is their weight.
  IdVec chosen;
  int64_t sum = 0;
  int count = 0;
  uint32_t next = 0;
  for (;;) {
    for (; next < n; ++next) {
      chosen.push_back(next);
      sum += body[next].weight;
      if (sum < bound) continue;
      startBasicRule(r, heads);
      for (uint32_t i : chosen) addLiteral(r, body[i].lit);
      b.addRule(r);
      ++count;
      // The literal that reached the bound gives way to the next one.
      chosen.pop_back();
      sum -= body[next].weight;
    }
    // Backtrack to the deepest choice after which the bound is in reach.
    do {
      if (chosen.empty()) return count;
      const uint32_t last = chosen.back();
      chosen.pop_back();
      sum -= body[last].weight;
      next = last + 1;
    } while (next >= n || sum + suffix[next] < bound);
  }
}

int BuilderRule::transformWeightWithAuxAtoms(ProgramBuilder& b, const PodVector<int64_t>& suffix) {
  const uint32_t n = body.size();
  assert(suffix.size() == n + 1);
  BuilderRule r;
  if (bound <= 0) {
    startBasicRule(r, heads);
    b.addRule(r);
    return 1;
  }
  if (n == 0) return 0;

  struct State {
    uint32_t index;
    int32_t weight;
    uint32_t atom;  // x(index, weight); the root state's heads are the rule's
  };
  // x(i, w) of the reached states other than the root (0, bound), which is
  // never reached again since every step moves to i + 1.
  std::unordered_map<uint64_t, uint32_t> atomOf;
  // First in, first out: the states are processed in the order reached.
  PodVector<State> states;
  states.push_back(State{0, bound, 0});
  auto reach = [&](uint32_t index, int32_t weight) {
    auto it = atomOf.emplace(stateKey(index, weight), 0);
    if (it.second) {
      it.first->second = b.newAtom();
      states.push_back(State{index, weight, it.first->second});
    }
    return it.first->second;
  };
  auto startStateRule = [&](uint32_t stateIndex, const State& s) {
    if (stateIndex == 0) {
      startBasicRule(r, heads);
    } else {
      startBasicRule(r, s.atom);
    }
  };

  int count = 0;
  for (uint32_t q = 0; q != states.size(); ++q) {
    const State s = states[q];  // a copy: reach may grow the vector
    const int64_t rest = suffix[s.index + 1];
    if (rest >= s.weight) {
      const uint32_t skip = reach(s.index + 1, s.weight);
      startStateRule(q, s);
      addLiteral(r, posLit(skip));
      b.addRule(r);
      ++count;
    }
    const WeightLiteral& taken = body[s.index];
    const int64_t needed = int64_t{s.weight} - taken.weight;
    if (needed > 0 && rest < needed) continue;
    if (needed > 0) {
      const uint32_t take = reach(s.index + 1, static_cast<int32_t>(needed));
      startStateRule(q, s);
      addLiteral(r, taken.lit);
      addLiteral(r, posLit(take));
    } else {
      startStateRule(q, s);
      addLiteral(r, taken.lit);
    }
    b.addRule(r);
    ++count;
  }
  return count;
}

}  // namespace Plenk
