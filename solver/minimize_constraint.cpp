#include "solver/minimize_constraint.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "solver/solve.h"
#include "solver/solver.h"

namespace Plenk {

MinimizeConstraint::MinimizeConstraint() { undo_.push_back(UndoEntry{0, processedBit}); }

MinimizeConstraint::~MinimizeConstraint() {
  for (Level* l : levels_) delete l;
}

void MinimizeConstraint::addLevel(Solver& s, WeightLitVec& literals) {
  assert(s.decisionLevel() == 0);
  // Weights are normalised to positive ones, so that a level's sum only
  // grows with the assignment: w < 0 on l counts as the constant w plus -w
  // on ~l. The value range is checked, in 64 bits, before anything changes.
  int64_t fixed = 0;  // constants of negative weights and true literals
  int64_t open = 0;   // weights of the free literals
  bool inRange = true;
  for (const WeightLiteral& in : literals) {
    // INT32_MIN has no positive counterpart.
    inRange = inRange && in.weight != INT32_MIN;
    const int64_t w = in.weight < 0 ? -static_cast<int64_t>(in.weight) : in.weight;
    const Literal x = in.weight < 0 ? complement(in.lit) : unmarked(in.lit);
    if (in.weight < 0) fixed += in.weight;
    if (s.isTrue(x)) {
      fixed += w;
    } else if (s.isFree(x)) {
      open += w;
    }
  }
  // One value of room at both ends: noBound stays free and sum - 1 defined.
  if (!inRange || fixed <= INT32_MIN || fixed + open >= INT32_MAX) {
    throw std::overflow_error("Minimize statement: sum of weights out of range!");
  }
  auto level = std::make_unique<Level>();
  level->sum = static_cast<int32_t>(fixed);
  for (const WeightLiteral& in : literals) {
    const Literal x = in.weight < 0 ? complement(in.lit) : unmarked(in.lit);
    // Weight 0 never changes a sum; counted, such a literal could pass for
    // the one that raised the cost last when a model is left.
    if (in.weight != 0 && s.isFree(x)) {
      level->literals.push_back(WeightLiteral{x, in.weight < 0 ? -in.weight : in.weight});
    }
  }
  std::stable_sort(level->literals.begin(), level->literals.end(),
                   [](const WeightLiteral& a, const WeightLiteral& b) { return a.weight > b.weight; });

  const uint32_t L = levels_.size();
  levels_.push_back(level.get());
  Level* lv = level.release();
  const uint32_t entries = 2 * (s.numVars() + 1);
  while (literalIndex_.size() < entries) literalIndex_.push_back(noList);
  for (uint32_t pos = 0; pos != lv->literals.size(); ++pos) {
    const Literal x = lv->literals[pos].lit;
    uint32_t& list = literalIndex_[watchIndex(x)];
    if (list == noList) {
      list = occurrences_.size();
      occurrences_.push_back(PodVector<Occurrence>());
      s.addWatch(x, this, list);
      s.state(varOf(x)).flags |= VarState::frozenFlag;
    }
    occurrences_[list].push_back(Occurrence{L, pos});
  }
}

bool MinimizeConstraint::simplify(Solver&, bool) {
  PodVector<uint32_t>().swap(literalIndex_);
  // Room for the worst case, so that propagation never grows the stack:
  // each watched literal counted once and forced once while assigned, one
  // extra entry for a conflict, and the sentinel.
  undo_.reserve(2 * occurrences_.size() + 2);
  return false;
}

void MinimizeConstraint::pushUndo(Solver& s, Literal lit, uint32_t word) {
  if (s.level(varOf(undo_.back().lit)) != s.decisionLevel()) s.addUndoWatch(this);
  undo_.push_back(UndoEntry{lit, word});
}

PropResult MinimizeConstraint::propagate(const Literal& p, uint32_t& data, Solver& s) {
  const PodVector<Occurrence>& occ = occurrences_[data];
  for (const Occurrence& o : occ) {
    Level& l = *levels_[o.level];
    l.sum += l.literals[o.pos].weight;
  }
  if (occ[0].level < active_) active_ = occ[0].level;
  const uint32_t entry = undo_.size();
  pushUndo(s, p, processedBit | data);
  const Level& A = *levels_[active_];
  if (A.bound == noBound) return PropResult(true, true);
  if (A.sum <= A.bound && propagateLevels(s)) return PropResult(true, true);
  // p must not be true. Its entry goes behind a forced entry for ~p so that
  // reason(~p) covers exactly the literals counted before p; literals just
  // forced lose their entries, they are undone with this level anyway.
  undo_.shrink(entry);
  undo_.push_back(UndoEntry{complement(p), active_});
  undo_.push_back(UndoEntry{unmarked(p), processedBit | data});
  bool ok = s.force(complement(p), Antecedent(this));
  assert(!ok);
  return PropResult(ok, true);
}

bool MinimizeConstraint::propagateLevels(Solver& s) {
  uint32_t J = active_;
  for (;;) {
    Level& A = *levels_[active_];
    const WeightLiteral* lits = A.literals.begin();
    const uint32_t n = A.literals.size();
    for (; scanPos_ < n; ++scanPos_) {
      const WeightLiteral& x = lits[scanPos_];
      if (!s.isFree(x.lit)) continue;
      const int32_t reached = A.sum + x.weight;
      // Later free literals are lighter and fit as well.
      if (reached < A.bound) return true;
      if (reached == A.bound && J == active_) {
        // x makes the level tight: the first later level that is not
        // tight decides.
        uint32_t k = active_ + 1;
        while (k < levels_.size() && levels_[k]->sum == levels_[k]->bound) ++k;
        if (k == levels_.size() || levels_[k]->sum < levels_[k]->bound) return true;
        J = k;
      }
      pushUndo(s, complement(x.lit), J);
      bool ok = s.force(complement(x.lit), Antecedent(this));
      assert(ok);
      (void)ok;
    }
    if (A.sum < A.bound) return true;
    if (A.sum > A.bound) return false;
    if (active_ + 1 == levels_.size()) return true;
    ++active_;
    scanPos_ = 0;
    J = active_;
    if (levels_[active_]->sum > levels_[active_]->bound) return false;
  }
}

void MinimizeConstraint::undoLevel(Solver& s) {
  for (;;) {
    const UndoEntry e = undo_.back();
    if (s.value(varOf(e.lit)) != value_free) break;
    undo_.pop_back();
    if ((e.word & processedBit) != 0) {
      for (const Occurrence& o : occurrences_[e.word & ~processedBit]) {
        Level& l = *levels_[o.level];
        l.sum -= l.literals[o.pos].weight;
        if (o.level <= active_) active_ = o.level;
      }
    }
    // The literals forced on the active level may be free again.
    scanPos_ = 0;
  }
}

void MinimizeConstraint::reason(const Literal& p, LitVec& out) {
  const Literal target = unmarked(p);
  // The forced entry of p: the newest entry of p that is not a counted one
  // (p may also be a minimize literal itself, counted after its force).
  uint32_t end = undo_.size();
  while (end > 1 && !(undo_[end - 1].lit == target && (undo_[end - 1].word & processedBit) == 0)) {
    --end;
  }
  assert(end > 1 && "reason asked for a literal the constraint did not force");
  const uint32_t J = levels_.size() == 1 ? 0 : undo_[end - 1].word;
  for (uint32_t i = 1; i + 1 < end; ++i) {
    const UndoEntry& e = undo_[i];
    if ((e.word & processedBit) == 0) continue;
    if (occurrences_[e.word & ~processedBit][0].level <= J) out.push_back(e.lit);
  }
}

void MinimizeConstraint::countKeptModel() {
  if (allOptimal) takeBounds();
}

void MinimizeConstraint::takeBounds() {
  if (!levels_.empty()) {
    const uint32_t last = levels_.size() - 1;
    for (uint32_t i = 0; i != last; ++i) {
      Level& l = *levels_[i];
      if (l.sum < l.bound) models_ = 0;
      l.bound = l.sum;
    }
    Level& l = *levels_[last];
    if (l.sum < l.bound || !allOptimal) {
      models_ = 1;
    } else {
      ++models_;
    }
    l.bound = allOptimal ? l.sum : l.sum - 1;
  } else {
    models_ = 1;
  }
}

bool MinimizeConstraint::backtrackFromModel(Solver& s) {
  takeBounds();
  int64_t e;
  if (allOptimal) {
    e = static_cast<int64_t>(s.decisionLevel()) - 1;
  } else {
    // The decision that made the last minimize literal true; the sentinel
    // (level 0) when none is true. Literals of weight 0 are never counted,
    // so this entry really raised a sum.
    uint32_t i = undo_.size() - 1;
    while ((undo_[i].word & processedBit) == 0) --i;
    e = static_cast<int64_t>(s.level(varOf(undo_[i].lit))) - 1;
  }
  if (e < static_cast<int64_t>(s.rootLevel())) return false;
  // A restart goes back no further than the backtrack level. When that
  // keeps every true minimize literal, the subtree below it holds no better
  // model and is left chronologically as in the default mode.
  if (!restartOnModel || e < static_cast<int64_t>(s.btLevel())) {
    // A backtrack that fails has run out of levels: nothing is left.
    do {
      if (!s.backtrack()) return false;
    } while (static_cast<int64_t>(s.decisionLevel()) > e);
    active_ = 0;
    scanPos_ = 0;
    return propagateLevels(s);
  }
  s.undoUntil(0);
  active_ = 0;
  scanPos_ = 0;
  if (!selectAfterRestart(s)) return false;
  return propagateLevels(s);
}

bool MinimizeConstraint::selectAfterRestart(Solver& s) {
  for (uint32_t i = levels_.size(); i-- > 0;) {
    for (const WeightLiteral& x : levels_[i]->literals) {
      if (s.isFree(x.lit)) {
        s.assume(complement(x.lit));
        return true;
      }
    }
  }
  if (s.numAssigned() + s.numEliminated() == s.numVars()) return false;
  Literal p = s.strategies().heuristic()->select(s);
  const Var v = varOf(p);
  if (v == 0) return true;
  if (s.strategies().saveProgress) p = savedSignLiteral(s.state(v), p);
  return s.assume(p);
}

bool MinimizeConstraint::integrateBounds(Solver& s) {
  assert(s.decisionLevel() == 0);
  if (levels_.empty()) return true;
  active_ = 0;
  scanPos_ = 0;
  const Level& A = *levels_[0];
  if (A.bound == noBound) return true;
  return A.sum <= A.bound && propagateLevels(s);
}

void MinimizeConstraint::printOptimum(std::ostream& os) const {
  os << "Optimization: ";
  for (const Level* l : levels_) os << l->sum << ' ';
  os << '\n';
}

MinimizeEnumerator::~MinimizeEnumerator() = default;

void MinimizeEnumerator::reportModel(Solver& s) {
  Enumerator::reportModel(s);
  if (modelIsKept(s)) constraint_->countKeptModel();
  constraint_->printOptimum(std::cout);
  // Flushed like an answer, so that an interrupt loses no line.
  std::cout.flush();
}

bool MinimizeEnumerator::backtrackFromModel(Solver& s) { return constraint_->backtrackFromModel(s); }

bool MinimizeEnumerator::allowRestarts() const { return constraint_->restartOnModel; }

uint64_t MinimizeEnumerator::numModels(const Solver&) const { return constraint_->numModels(); }

}  // namespace Plenk
