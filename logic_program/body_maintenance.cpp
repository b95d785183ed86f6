// Rewriting single body and atom nodes while equivalence preprocessing
// runs: atoms replaced by their representatives, atoms and bodies that got
// a value or a solver literal, bodies merged into equal ones.
//
// Repeated and complementary literals are found through sign marks on
// solver literals (bits 0-1 of the varTypes entry of the literal's
// variable) and on atom ids (atomMarks), set and cleared within one call,
// so no literal list is searched except to find a weight.
#include <algorithm>
#include <cassert>

#include "logic_program/preprocessor.h"
#include "logic_program/program_builder.h"

namespace Plenk {

namespace {

// Solver literal of builder literal x: its atom's literal, complemented for
// a negative x.
Literal solverLiteral(const PodVector<BuilderAtom*>& atoms, Literal x) {
  return (unmarked(atoms[varOf(x)]->lit)) ^ (x & 2u);
}

bool marked(const PodVector<uint8_t>& varTypes, Literal e) {
  return (varTypes[varOf(e)] & signMark(e)) != 0;
}

int32_t clampedSum(int32_t a, int64_t b) { return saturateToInt32(int64_t{a} + b); }

// Whether one of the first n literals has solver literal e and the sign of
// builder literal x. A positive and a negative literal can share a solver
// literal (an atom may take the complemented literal of another); in an
// aggregate they stay apart, since only the positive one depends on the
// support of its atom and merging its weight into either would change which
// assignments support the body.
bool sameSignEntry(const ProgramBuilder& b, const uint32_t* l, uint32_t n, Literal x, Literal e) {
  for (uint32_t j = 0; j != n; ++j) {
    if ((solverLiteral(b.atoms, l[j]) >> 1) == (e >> 1) && isNegative(l[j]) == isNegative(x)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- bodies -----------------------------------------------------------------

bool BuilderBody::onAtomSupported(uint32_t atom) {
  int32_t w = 1;
  if (aggregate && aggregate->weights) {
    const uint32_t* l = lits();
    uint32_t j = 0;
    while (j != positives && l[j] != posLit(atom)) ++j;
    assert(j != positives && "a supporting atom occurs positively in the body");
    if (j != positives) w = aggregate->weights[j];
  }
  threshold = clampedSum(threshold, -int64_t{w});
  return threshold <= 0;
}

void BuilderBody::sortHeads() {
  std::sort(heads.begin(), heads.end());
  heads.shrink(static_cast<uint32_t>(std::unique(heads.begin(), heads.end()) - heads.begin()));
}

bool BuilderBody::equals(const BuilderBody& other) const {
  if (kind() != other.kind() || (aggregate && aggregate->weights) ||
      positives != other.positives || size != other.size || bound() != other.bound()) {
    return false;
  }
  PodVector<uint32_t> sorted(lits(), lits() + size);
  auto byLiteral = [](uint32_t x, uint32_t y) { return (x >> 1) < (y >> 1); };
  std::sort(sorted.begin(), sorted.end(), byLiteral);
  const uint32_t* o = other.lits();
  for (uint32_t i = 0; i != size; ++i) {
    if (!std::binary_search(sorted.begin(), sorted.end(), o[i], byLiteral)) return false;
  }
  return true;
}

int32_t BuilderBody::weightOf(Literal x, const PodVector<BuilderAtom*>& atomTable) const {
  if (!aggregate || !aggregate->weights) return 1;
  const uint32_t* l = lits();
  for (uint32_t i = 0; i != size; ++i) {
    if ((solverLiteral(atomTable, l[i]) >> 1) == (x >> 1)) return aggregate->weights[i];
  }
  assert(false && "weightOf is asked only for literals of the body");
  return 1;
}

bool BuilderBody::simplifyBody(ProgramBuilder& b, uint32_t id, BodyHashes& hashes,
                               ProgramPreprocessor& pre, bool strong) {
  hashes = BodyHashes();
  uint32_t* l = lits();
  for (uint32_t i = 0; i != size; ++i) hashes.before += literalHash(l[i]);

  AggregateInfo* agg = aggregate.get();
  bool isFalse = agg != nullptr && agg->bound >= 0 && std::max(agg->sumWeights, 0) < agg->bound;
  const bool reachable = !isFalse;
  PodVector<uint8_t>& varTypes = b.varTypes;
  uint32_t kept = 0;
  uint32_t keptPositives = 0;
  for (uint32_t i = 0; reachable && i != size && !isFalse; ++i) {
    Literal x = l[i];
    auto mapped = b.atomMap.find(varOf(x));
    if (mapped != b.atomMap.end()) x = atomLiteral(mapped->second, !isNegative(x));
    BuilderAtom* a = b.atoms[varOf(x)];
    const bool hasVar = hasVariable(a->lit);
    const Literal e = unmarked(a->lit) ^ (x & 2u);
    uint32_t atomValue = strong && !hasVar ? value_false : a->value;
    // An atom that is true but no fact is true by the compute statement
    // only and still needs support of its own: dropping it as a true
    // positive literal would let it support itself.
    if (atomValue == value_true && !a->fact && !isNegative(x)) atomValue = value_free;
    const int32_t w = agg && agg->weights ? agg->weights[i] : 1;
    bool drop = true;
    if (atomValue == value_free) {
      if (w == 0) {
        // A literal of weight 0 counts for nothing; keeping it would make it
        // mandatory once the body turns basic.
      } else if (hasVar && marked(varTypes, e) && (!agg || sameSignEntry(b, l, kept, x, e))) {
        if (agg) {
          if (!agg->weights) {
            agg->weights.reset(new int32_t[size]);
            std::fill(agg->weights.get(), agg->weights.get() + size, 1);
          }
          int32_t* weights = agg->weights.get();
          uint32_t first = 0;
          while ((solverLiteral(b.atoms, l[first]) >> 1) != (e >> 1) ||
                 isNegative(l[first]) != isNegative(x)) {
            ++first;
          }
          weights[first] = clampedSum(weights[first], w);
        }
      } else {
        drop = false;
        if (hasVar) varTypes[varOf(e)] |= signMark(e);
      }
      if (w != 0 && hasVar && marked(varTypes, e ^ 2u)) {
        if (!agg) {
          isFalse = true;
        } else {
          const Literal ce = e ^ 2u;
          uint32_t j = 0;
          while ((solverLiteral(b.atoms, l[j]) >> 1) != (ce >> 1)) ++j;
          const int32_t wc = agg->weights ? agg->weights[j] : 1;
          if (int64_t{agg->sumWeights} - std::min(w, wc) < agg->bound) isFalse = true;
        }
      }
    } else if ((atomValue == value_true) == isNegative(x)) {
      // The literal is false.
      if (!agg) {
        isFalse = true;
      } else {
        agg->sumWeights = clampedSum(agg->sumWeights, -int64_t{w});
        if (agg->sumWeights >= std::max(agg->bound, 0)) {
          pre.setHeadsDirty(id);
        } else {
          isFalse = true;
        }
      }
    } else if (agg) {
      agg->sumWeights = clampedSum(agg->sumWeights, -int64_t{w});
      agg->bound = clampedSum(agg->bound, -int64_t{w});
    }
    if (drop) {
      (isNegative(x) ? a->negOccurrences : a->posOccurrences).swapRemoveValue(id);
    } else {
      if (agg && agg->weights) agg->weights[kept] = w;
      l[kept++] = x;
      if (!isNegative(x)) ++keptPositives;
    }
  }
  for (uint32_t i = 0; i != kept; ++i) {
    const Literal e = solverLiteral(b.atoms, l[i]);
    varTypes[varOf(e)] &= static_cast<uint8_t>(~(positiveMark | negativeMark));
  }
  if (!reachable) kept = keptPositives = 0;
  size = kept;
  positives = keptPositives;
  if (isFalse) {
    removed = 1;
    for (uint32_t h : heads) pre.setDirty(h);
    heads.clear();
    return true;
  }
  for (uint32_t i = 0; i != size; ++i) hashes.after += literalHash(l[i]);
  const int32_t n = agg ? std::max(agg->bound, 0) : static_cast<int32_t>(size);
  if (n > 0) {
    if (agg && (n == std::max(agg->sumWeights, 0) || size <= 1)) aggregate.reset();
    return true;
  }
  // Every literal left is irrelevant: the body holds.
  for (uint32_t i = 0; i != size; ++i) {
    BuilderAtom* a = b.atoms[varOf(l[i])];
    (isNegative(l[i]) ? a->negOccurrences : a->posOccurrences).swapRemoveValue(id);
  }
  size = 0;
  positives = 0;
  hashes.after = 0;
  aggregate.reset();
  if (value == value_false) return false;
  value = value_true;
  return true;
}

bool BuilderBody::simplifyHeads(ProgramBuilder& b, ProgramPreprocessor& pre, bool strong) {
  PodVector<uint8_t>& marks = b.atomMarks;
  if (marks.size() < b.atoms.size()) marks.resize(b.atoms.size(), 0);
  const uint32_t* l = lits();
  for (uint32_t i = 0; i != size; ++i) marks[varOf(l[i])] |= signMark(l[i]);

  const bool isChoice = choice != 0;
  const int64_t sum = aggregate ? std::max(aggregate->sumWeights, 0) : 0;
  const int64_t bnd = aggregate ? std::max(aggregate->bound, 0) : 0;
  // Weight of the first literal of atom h with the given sign.
  auto weightOfHead = [&](uint32_t h, bool positive) -> int32_t {
    if (!aggregate || !aggregate->weights) return 1;
    const Literal x = atomLiteral(h, positive);
    for (uint32_t i = 0; i != size; ++i) {
      if (l[i] == x) return aggregate->weights[i];
    }
    return 1;
  };
  // Without the literal of weight w the body cannot reach its bound.
  auto needs = [&](int32_t w) { return aggregate ? sum - w < bnd : true; };

  bool isFalse = false;
  uint32_t kept = 0;
  for (uint32_t i = 0, n = heads.size(); i != n; ++i) {
    const uint32_t h = heads[i];
    if (strong && !hasVariable(b.atoms[h]->lit)) continue;
    const uint8_t m = marks[h];
    if ((m & headMark) != 0) continue;
    if (isChoice) {
      if ((m & (positiveMark | negativeMark)) != 0) {
        pre.setDirty(h);
        continue;
      }
    } else if ((m & positiveMark) != 0 && needs(weightOfHead(h, true))) {
      pre.setDirty(h);
      continue;
    }
    marks[h] |= headMark;
    heads[kept++] = h;
    // h :- not h, B can only hold with h false.
    if (!isFalse && !isChoice && (m & negativeMark) != 0 && needs(weightOfHead(h, false))) {
      isFalse = true;
    }
  }
  heads.shrink(kept);
  for (uint32_t i = 0; i != size; ++i) {
    marks[varOf(l[i])] &= static_cast<uint8_t>(~(positiveMark | negativeMark));
  }
  for (uint32_t h : heads) marks[h] = 0;
  if (!isFalse) {
    std::sort(heads.begin(), heads.end());
    return true;
  }
  for (uint32_t h : heads) pre.setDirty(h);
  heads.clear();
  if (value == value_true) return false;
  value = value_false;
  return true;
}

// ---- atoms ------------------------------------------------------------------

std::pair<bool, uint32_t> BuilderAtom::simplifyBodies(uint32_t id, ProgramBuilder& b,
                                                      ProgramPreprocessor& pre, bool strong) {
  PodVector<uint8_t>& varTypes = b.varTypes;
  uint32_t count = 0;
  uint32_t kept = 0;
  for (uint32_t i = 0, n = definingBodies.size(); i != n; ++i) {
    const uint32_t bodyId = pre.rootOf(definingBodies[i]);
    BuilderBody* body = b.bodies[bodyId];
    if (body->mark || body->removed || body->value == value_false) continue;
    if (strong) {
      // Only finishing a pass asks for strong simplification, when every
      // live body carries a literal of the pass.
      assert(varOf(body->lit) < varTypes.size());
      assert(std::is_sorted(body->heads.begin(), body->heads.end()));
      if (!std::binary_search(body->heads.begin(), body->heads.end(), id)) continue;
      if (body->choice) {
        ++count;
      } else if (!marked(varTypes, body->lit)) {
        varTypes[varOf(body->lit)] |= signMark(body->lit);
        ++count;
      }
    } else {
      ++count;
    }
    body->mark = 1;
    definingBodies[kept++] = bodyId;
  }
  definingBodies.shrink(kept);
  for (uint32_t bodyId : definingBodies) {
    BuilderBody* body = b.bodies[bodyId];
    body->mark = 0;
    if (strong) varTypes[varOf(body->lit)] &= static_cast<uint8_t>(~(positiveMark | negativeMark));
  }
  if (kept != 0) return {true, count};
  fact = 1;
  if (value == value_true) return {false, 0};
  value = value_false;
  return {true, 0};
}

}  // namespace Plenk
