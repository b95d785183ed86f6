/*
 * Builds, propagates and undoes a counting constraint that ties W to a weighted sum reaching a
 * bound. create reduces the input at decision level 0 and builds an object only if the outcome is
 * still open. From then on propagate counts incoming literals against one side's slack and records
 * them on an undo stack in the object's own block, where forceHeavy adds the literals it forces
 * early. undoLevel pops that stack to restore the slacks and reason replays it from the bottom, so
 * both depend on the push order.
 */
#include "solver/weight_constraint.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <stdexcept>

#include "solver/solver.h"

namespace Plenk {

namespace {

// The literal that side `side` forces for list literal l: side 0 (the false
// side) forces l, side 1 (the true side) forces ~l.
inline Literal forcedOn(Literal l, uint32_t side) {
  return side == 0 ? unmarked(l) : complement(l);
}

}  // namespace

size_t BasicAggregate::blockWords(uint32_t size, bool weighted) {
  return weighted ? 3 * static_cast<size_t>(size) + 2 : 2 * static_cast<size_t>(size);
}

bool BasicAggregate::create(Solver& s, Literal W, WeightLitVec& lits, int bound) {
  assert(s.decisionLevel() == 0);
  W = unmarked(W);
  if (bound <= 0) return s.force(W, Antecedent());
  for (const WeightLiteral& x : lits) {
    if (x.weight < 0) throw std::invalid_argument("Weight constraint: negative weight!");
  }
  // 64 bits: the input weights may sum beyond the 32-bit range.
  int64_t rest = bound;
  int64_t sum = 0;
  bool cardinality = true;
  // i advances only past a kept literal, so whatever a removal leaves in this slot is examined
  // next.
  for (uint32_t i = 0; i < lits.size();) {
    WeightLiteral& x = lits[i];
    x.lit = unmarked(x.lit);
    if (x.weight == 0 || s.isFalse(x.lit)) {
      // Weight 0 never matters to the bound; forcing such literals on a
      // firing side would only cut models.
      lits.swapRemove(i);
    } else if (s.isTrue(x.lit)) {
      rest -= x.weight;
      if (rest <= 0) return s.force(W, Antecedent());
      lits.swapRemove(i);
    } else {
      sum += x.weight;
      cardinality = cardinality && x.weight == 1;
      ++i;
    }
  }
  if (rest > sum) return s.force(complement(W), Antecedent());
  if (sum > INT32_MAX) throw std::overflow_error("Weight constraint: sum of weights out of range!");
  // The limit keeps index << 2 within 32 bits and the largest undo index, below 3 * size, within
  // the 31 bits of undoTop_.
  if (lits.size() + 1 > maxSize) throw std::length_error("Weight constraint: too many literals!");
  if (!cardinality) {
    std::stable_sort(lits.begin(), lits.end(), [](const WeightLiteral& a, const WeightLiteral& b) {
      return a.weight > b.weight;
    });
  }
  // Here 0 < rest <= sum <= INT32_MAX, so both casts keep the value and at least one body literal
  // is left.
  BasicAggregate* c = Block::create(blockWords(lits.size() + 1, !cardinality), s, W, lits,
                                    static_cast<int>(rest), static_cast<int>(sum), cardinality);
  s.addConstraint(c);
  return true;
}

BasicAggregate::BasicAggregate(Solver& s, Literal W, const WeightLitVec& lits, int bound, int sum,
                               bool cardinality)
    : size_(lits.size() + 1),
      active_(3),
      undoTop_(0),
      weighted_(cardinality ? 0 : 1) {
  undoTop_ = undoBase() - 1;
  // Weights 3, 2, 1 with bound 4 give slacks 3 and 4: losing weight 3 leaves 3 < 4, so W must be
  // false. Counting W itself takes 1, leaving sum - bound = 2 as the weight that may still be
  // lost.
  slack_[0] = sum - bound + 1;
  slack_[1] = bound;
  Literal* L = this->lits();
  L[0] = complement(W);
  s.addWatch(W, this, 0);
  s.addWatch(complement(W), this, 1);
  s.state(varOf(W)).flags |= VarState::frozenFlag;
  for (uint32_t i = 1; i != size_; ++i) {
    L[i] = lits[i - 1].lit;
    s.addWatch(complement(L[i]), this, 2 * i);
    s.addWatch(L[i], this, 2 * i + 1);
    s.state(varOf(L[i])).flags |= VarState::frozenFlag;
  }
  if (weighted_) {
    int32_t* w = weights();
    w[0] = 1;
    for (uint32_t i = 1; i != size_; ++i) w[i] = lits[i - 1].weight;
    cursor() = 1;
    forcedCount() = 0;
  }
  s.strategies().heuristic()->newConstraint(s, L, size_, CT_STATIC);
}

void BasicAggregate::destroy() {
  this->~BasicAggregate();
  ::operator delete(static_cast<void*>(this));
}

void BasicAggregate::pushUndo(Solver& s, uint32_t entry) {
  uint32_t* U = words();
  uint32_t newestLevel = 0;
  // Entries store no level, so it is read from the newest entry's variable. That variable must be
  // assigned by now, hence forceHeavy forces right after each push.
  if (undoTop_ >= undoBase()) newestLevel = s.level(varOf(lits()[U[undoTop_] >> 2]));
  if (newestLevel != s.decisionLevel()) s.addUndoWatch(this);
  ++undoTop_;
  assert(undoTop_ < undoBase() + size_);
  U[undoTop_] = entry;
}

PropResult BasicAggregate::propagate(const Literal&, uint32_t& data, Solver& s) {
  const uint32_t i = data >> 1;
  const uint32_t side = data & 1;
  if ((active_ & (1u << side)) == 0 || slack_[side] <= 0) return PropResult(true, true);
  Literal* L = lits();
  pushUndo(s, (i << 2) | (side << 1));
  L[i] |= markBit;
  slack_[side] -= weight(i);
  const Literal h = forcedOn(L[0], side);
  if (slack_[side] <= 0) {
    // Set before forcing: reason picks its entries by active_, and the other side then ignores the
    // forced literals when their watches fire.
    active_ = 1u << side;
    if (!isMarked(L[0])) return PropResult(s.force(h, Antecedent(this)), true);
    // If W was counted on the other side, h is already true and nothing follows for the body.
    if (s.isFalse(h)) {
      for (uint32_t k = 1; k != size_; ++k) {
        if (!isMarked(L[k]) && !s.force(forcedOn(L[k], side), Antecedent(this))) {
          return PropResult(false, true);
        }
      }
    }
    return PropResult(true, true);
  }
  if (weighted_ && isMarked(L[0]) && s.isFalse(h)) return PropResult(forceHeavy(s, side), true);
  return PropResult(true, true);
}

bool BasicAggregate::forceHeavy(Solver& s, uint32_t side) {
  const Literal* L = lits();
  const int32_t* w = weights();
  uint32_t& cur = cursor();
  for (; cur < size_; ++cur) {
    if (isMarked(L[cur])) continue;
    // Later literals are lighter: none of them exceeds the slack either.
    if (slack_[side] >= w[cur]) break;
    active_ = 1u << side;
    const Literal x = forcedOn(L[cur], side);
    if (s.isTrue(x)) continue;
    ++forcedCount();
    pushUndo(s, (cur << 2) | (side << 1));
    if (!s.force(x, Antecedent(this))) return false;
  }
  return true;
}

void BasicAggregate::undoLevel(Solver& s) {
  Literal* L = lits();
  const uint32_t* U = words();
  const uint32_t base = undoBase();
  while (undoTop_ >= base) {
    const uint32_t entry = U[undoTop_];
    const uint32_t i = entry >> 2;
    // The level's variables must already be free; the first assigned one belongs to a level that
    // stays.
    if (s.value(varOf(L[i])) != value_free) break;
    if (isMarked(L[i])) {
      L[i] &= ~markBit;
      slack_[(entry >> 1) & 1] += weight(i);
    } else {
      // An unmarked entry was forced early and never reduced the slack, so only the count changes.
      assert(weighted_ && forcedCount() > 0);
      --forcedCount();
    }
    --undoTop_;
  }
  if (!weighted_) {
    // Once a cardinality side fires, neither side pushes again, so the entry that fired is among
    // those just popped.
    active_ = 3;
  } else {
    cursor() = 1;
    // Literals forced early at a lower level still need this side's
    // entries as their reasons.
    if (forcedCount() == 0) active_ = 3;
  }
}

void BasicAggregate::reason(const Literal& p, LitVec& out) {
  const Literal* L = lits();
  const uint32_t* U = words();
  const Literal target = unmarked(p);
  for (uint32_t k = undoBase(); k <= undoTop_; ++k) {
    const uint32_t entry = U[k];
    const uint32_t side = (entry >> 1) & 1;
    // active_ is 1 or 2 after a side has acted, which equals side + 1.
    if (side + 1 != active_) continue;
    const Literal l = L[entry >> 2];
    if (isMarked(l)) {
      out.push_back(side == 0 ? complement(l) : unmarked(l));
    } else if (forcedOn(l, side) == target) {
      // Entries above the target's own came after it was forced and cannot explain it. A literal
      // forced by a fired side has no such entry, so it gets all counted ones.
      break;
    }
  }
}

bool BasicAggregate::simplify(Solver& s, bool) {
  // With a side fired, propagate returns at once for both sides, so the watches have no effect
  // left.
  if (slack_[0] > 0 && slack_[1] > 0) return false;
  const Literal* L = lits();
  for (uint32_t i = 0; i != size_; ++i) {
    s.removeWatch(unmarked(L[i]), this);
    s.removeWatch(complement(L[i]), this);
  }
  return true;
}

}  // namespace Plenk
