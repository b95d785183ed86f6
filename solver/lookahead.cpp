// Failed-literal detection as a decision heuristic.
//
// Records and touched variables belong to the last probing round; they are
// reset after every selection. Whenever a probe fails the selection ends at
// once with the sentinel literal: the complement just asserted must be
// propagated before anything else is probed or decided, or undoing the next
// probe's level would take its consequences away for good.
#include "solver/lookahead.h"

#include <algorithm>
#include <cassert>

#include "solver/solver.h"

namespace Plenk {

Lookahead::Lookahead(int kind, std::unique_ptr<DecisionHeuristic> heuristic)
    : heuristic_(std::move(heuristic)), kind_(kind) {}

Lookahead::~Lookahead() = default;

void Lookahead::startInit(const Solver& s) {
  cursor_ = 0;
  topFront_ = 0;
  touched_.clear();
  records_.clear();
  if (kind_ == 0) {
    // Probe the smaller of the two sides when it is clearly smaller.
    uint32_t bodies = 0, atoms = 0;
    for (Var v = 1; v <= s.numVars(); ++v) {
      const uint32_t k = varKind(s.state(v));
      bodies += (k & 2) != 0;
      atoms += (k & 1) != 0;
    }
    if (s.numVars() == 0) {
      kind_ = 3;
    } else if (2 * uint64_t{atoms} < bodies) {
      kind_ = 1;
    } else if (2 * uint64_t{bodies} < atoms) {
      kind_ = 2;
    } else {
      kind_ = 3;
    }
  }
  probeKinds_ = static_cast<uint32_t>(kind_);
  if (heuristic_) heuristic_->startInit(s);
}

void Lookahead::endInit(Solver& s) {
  if (heuristic_) heuristic_->endInit(s);
}

void Lookahead::simplify(const Solver& cs, uint32_t trailStart) {
  // Called by the solver on itself at the top level; probing assigns and
  // learns, so it needs the solver writable.
  Solver& s = const_cast<Solver&>(cs);
  // A pending contradiction (an empty clause met while adding constraints)
  // must survive: a probe's undo would clear it.
  if (s.hasConflict()) {
    if (heuristic_) heuristic_->simplify(s, trailStart);
    return;
  }
  if (s.numFreeVars() != 0) {
    while (topFront_ <= s.numVars() && s.value(topFront_) != value_free) ++topFront_;
    if (cursor_ < topFront_) cursor_ = topFront_;
  }
  s.failedLiteral(cursor_, records_, probeKinds_, kind_ != 3, touched_);
  if (heuristic_) heuristic_->simplify(s, trailStart);
}

void Lookahead::undoUntil(const Solver& s, uint32_t trailPos) {
  if (heuristic_) heuristic_->undoUntil(s, trailPos);
}

void Lookahead::newConstraint(const Solver& s, const Literal* lits, uint32_t size,
                              ConstraintType t) {
  if (heuristic_) heuristic_->newConstraint(s, lits, size, t);
}

void Lookahead::updateReason(const Solver& s, const LitVec& lits, Literal resolved) {
  if (heuristic_) heuristic_->updateReason(s, lits, resolved);
}

void Lookahead::resetTouched(uint32_t from) {
  for (uint32_t i = from; i < touched_.size(); ++i) records_[touched_[i]].reset();
  touched_.clear();
}

Literal Lookahead::select(Solver& s) {
  if (s.decisionLevel() >= 1 &&
      s.failedLiteral(cursor_, records_, probeKinds_, kind_ != 3, touched_)) {
    return 0;
  }
  if (!heuristic_) return selectUnit(s);
  resetTouched(0);
  if (s.numFreeVars() == 0) return 0;
  Literal x = heuristic_->select(s);
  const Var v = varOf(x);
  if (v == 0) return x;
  assert(s.value(v) == value_free && "the wrapped heuristic chose an assigned variable");
  if (s.strategies().saveProgress) x = savedSignLiteral(s.state(v), x);
  s.assume(x);
  return 0;
}

Literal Lookahead::selectUnit(Solver& s) {
  Literal best = 0;
  if (kind_ == 3) {
    // Hybrid: the counts of the round's probes, no new ones.
    uint32_t bestScore = 0;
    for (Var v : touched_) {
      ProbeScore& r = records_[v];
      const uint32_t p = r.posCount(), n = r.negCount();
      r.reset();
      if (s.value(v) != value_free) continue;
      if (std::max(p, n) > bestScore) {
        bestScore = std::max(p, n);
        best = n > p ? negLit(v) : posLit(v);
      }
    }
  } else {
    // Maximise the smaller count, then the larger; a variable is dropped
    // without further probes once one of its counts is below the best
    // smaller count.
    uint32_t bestMin = 0, bestMax = 0;
    for (uint32_t i = 0; i != touched_.size(); ++i) {
      const Var v = touched_[i];
      const Literal pos = posLit(v), neg = negLit(v);
      ProbeScore& r = records_[v];
      bool candidate = s.value(v) == value_free;
      bool ok = true;
      if (candidate && !r.probed(pos) && !r.probed(neg)) {
        ok = s.lookahead(neg, records_, touched_, probeKinds_, false);
        candidate = ok && r.count(neg) >= bestMin;
        if (candidate) ok = s.lookahead(pos, records_, touched_, probeKinds_, false);
      } else if (candidate && !r.probed(neg)) {
        candidate = r.count(pos) >= bestMin;
        if (candidate) ok = s.lookahead(neg, records_, touched_, probeKinds_, false);
      } else if (candidate && !r.probed(pos)) {
        candidate = r.count(neg) >= bestMin;
        if (candidate) ok = s.lookahead(pos, records_, touched_, probeKinds_, false);
      }
      if (!ok) {
        resetTouched(i);
        return 0;
      }
      if (candidate) {
        const uint32_t p = r.posCount(), n = r.negCount();
        const uint32_t lo = std::min(p, n), hi = std::max(p, n);
        if (lo > bestMin || (lo == bestMin && hi > bestMax)) {
          best = n > p ? neg : pos;
          bestMin = lo;
          bestMax = hi;
        }
      }
      r.reset();
    }
  }
  touched_.clear();
  // Every probe of the round was undone: the choice is still open.
  assert(best == 0 || s.isFree(best));
  if (best != 0) return best;
  for (Var v = 1; v <= s.numVars(); ++v) {
    if (s.value(v) == value_free) return preferredLiteral(s.state(v), v);
  }
  return 0;
}

}  // namespace Plenk
