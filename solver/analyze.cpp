// Conflict analysis, nogood minimisation and learnt-nogood deletion.
//
// First-UIP learning: the trail is walked backwards from the conflict,
// resolving away literals of the conflict level until exactly one remains,
// the first unique implication point. Literals of lower levels form the
// learnt nogood (stored as a clause of false literals), which is then
// minimised: a literal whose reason is implied by the other literals of the
// nogood is dropped, tested either locally (all its reason literals are in
// the nogood) or recursively through their reasons, pruned by a mask of the
// nogood's decision levels (Sorensson and Biere's minimisation).
#include <algorithm>
#include <cassert>

#include "solver/clause.h"
#include "solver/solver.h"

namespace Plenk {

bool Solver::resolveConflict() {
  ++stats_.conflicts;
  if (rootLevel_ >= numLevels_) return false;
  // Without lookback the conflict holds only the forced literal; it is
  // always resolved by flipping the last decision.
  if (strategies_.noLookback == 1) return backtrack();
  for (;;) {
    if (rootLevel_ >= numLevels_) return false;
    // A conflict raised late (by a post propagator or the extension) may
    // have no literal at the current level; the levels above its highest
    // one fail whatever their decisions, so they are left first.
    uint32_t top = 0;
    for (Literal x : conflict_) top = std::max(top, level(varOf(x)));
    if (top == numLevels_) break;
    if (top <= rootLevel_) return false;
    LitVec& saved = analysisLits_;
    saved.assign(conflict_.begin(), conflict_.end());
    uint32_t target = std::max(top, btLevel_);
    if (target < numLevels_) {
      undoSequence(target);
    } else {
      // At the backtrack level: its decision fails in both branches.
      if (!backtrack()) return false;
      if (numLevels_ < top) {
        saved.clear();
        return true;
      }
    }
    conflict_.swap(saved);
    saved.clear();
  }
  if (numLevels_ == btLevel_) return backtrack();
  ClauseCreator& cc = learntCreator_;
  uint32_t u = analyzeConflict(cc);
  // u lies below the conflict level and btLevel_ below it too (the case
  // numLevels_ == btLevel_ left above), so there is always a level to undo.
  uint32_t target = std::max(u, btLevel_);
  assert(target < numLevels_);
  undoSequence(target);
  bool ok = cc.create();
  if (u < btLevel_ && ok) {
    Literal asserted = trail_.back();
    addImplied(asserted, u, reason(varOf(asserted)));
  }
  return ok;
}

uint32_t Solver::analyzeConflict(ClauseCreator& cc) {
  const uint32_t dl = numLevels_;
  strategies_.heuristic()->undoUntil(*this, levels_[dl - 1].trailPos);
  strategies_.heuristic()->updateReason(*this, conflict_, 0);
  analysisLits_.clear();
  uint32_t mask = 0;
  uint32_t open = 0;  // literals of the conflict level still to resolve
  LitVec& r = conflict_;
  Literal p = 0;
  for (;;) {
    for (Literal l : r) {
      VarState& st = assign_[varOf(l)];
      if (st.seen) continue;
      st.seen = 1;
      if (st.level == dl) {
        ++open;
      } else {
        analysisLits_.push_back(complement(l));
        mask |= 1u << (st.level & 31);
      }
    }
    // The next seen literal of the conflict level on the trail; everything
    // walked over is unassigned, the level is undone by the backjump anyway.
    for (;;) {
      p = trail_.back();
      VarState& st = assign_[varOf(p)];
      if (st.seen) {
        st.seen = 0;
        break;
      }
      st.reason = Antecedent();
      st.level = 0;
      st.value = value_free;
      trail_.pop_back();
    }
    assert(open > 0);
    --open;
    r.clear();
    if (open == 0) break;
    reason(varOf(p)).reason(p, r);
    strategies_.heuristic()->updateReason(*this, r, p);
  }
  if (queueFront_ > trail_.size()) queueFront_ = trail_.size();
  cc.startAsserting(CT_CONFLICT, complement(p));
  cc.reserve(analysisLits_.size() + 1);
  strengthenConflict(cc, mask);
  for (Literal l : analysisLits_) assign_[varOf(l)].seen = 0;
  analysisLits_.clear();
  return cc.size() == 1 ? 0 : level(varOf(cc[cc.secondWatch()]));
}

void Solver::strengthenConflict(ClauseCreator& cc, uint32_t mask) {
  redundantStack_.clear();
  const uint32_t enabled = static_cast<uint32_t>(strategies_.strengthenAntecedents);
  for (Literal l : analysisLits_) {
    const Antecedent& a = reason(varOf(l));
    uint32_t kind = a.kindMask();
    if (kind == 0 || (kind & enabled) == 0 || !isRedundant(l, mask)) cc.add(l);
  }
  for (Literal q : redundantStack_) assign_[varOf(q)].seen = 0;
  redundantStack_.clear();
}

bool Solver::isRedundant(Literal l, uint32_t mask) {
  if (strategies_.strengthenMode == 1) {
    conflict_.clear();
    Literal t = complement(l);
    reason(varOf(t)).reason(t, conflict_);
    for (Literal x : conflict_) {
      if (!assign_[varOf(x)].seen) return false;
    }
    return true;
  }
  // Depth-first over reasons; entries of a successful test keep their seen
  // marks so that later tests stop at them.
  const uint32_t base = redundantStack_.size();
  redundantStack_.push_back(complement(l));
  for (uint32_t i = base; i != redundantStack_.size(); ++i) {
    Literal q = redundantStack_[i];
    conflict_.clear();
    reason(varOf(q)).reason(q, conflict_);
    for (Literal x : conflict_) {
      VarState& st = assign_[varOf(x)];
      if (st.seen) continue;
      if (!st.reason.isNull() && (mask & (1u << (st.level & 31))) != 0) {
        st.seen = 1;
        redundantStack_.push_back(unmarked(x));
        continue;
      }
      for (uint32_t k = base; k != redundantStack_.size(); ++k) {
        assign_[varOf(redundantStack_[k])].seen = 0;
      }
      redundantStack_.shrink(base);
      return false;
    }
  }
  return true;
}

void Solver::reduceLearnts(float f) {
  uint32_t n = learnts_.size();
  if (n == 0) return;
  uint32_t budget;
  double threshold;
  if (f >= 1.0f) {
    budget = n;
    threshold = -1.0;  // every unlocked nogood goes
  } else {
    if (f < 0.0f) f = 0.0f;
    uint64_t sum = 0;
    for (LearntConstraint* c : learnts_) sum += c->activity();
    threshold = 1.5 * (static_cast<double>(sum) / n);
    budget = static_cast<uint32_t>(n * static_cast<double>(f));
  }
  uint32_t j = 0;
  for (uint32_t i = 0; i != n; ++i) {
    LearntConstraint* c = learnts_[i];
    if (budget == 0 || c->locked(*this) || (f < 1.0f && c->activity() > threshold)) {
      c->decreaseActivity();
      learnts_[j++] = c;
    } else {
      c->removeWatches(*this);
      c->destroy();
      --budget;
    }
  }
  stats_.deleted += n - j;
  learnts_.shrink(j);
}

}  // namespace Plenk
