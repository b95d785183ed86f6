// Unit propagation.
//
// Each trail literal p is processed once: binary implications of p's watch
// list first, then ternary pairs, then the general watches, whose
// constraints may rewrite their watch data or move the watch elsewhere.
// The general list is walked by index and compacted in the same pass.
// After unit propagation reaches a fixpoint the post propagator (the
// unfounded-set check) runs, then the function extension; the round repeats
// until nothing is left to propagate.
#include <cassert>

#include "extension/csp_solver.h"
#include "solver/solver.h"

namespace Plenk {

bool Solver::unitPropagate() {
  const bool lookback = strategies_.noLookback == 0;
  const uint32_t firstQueued = queueFront_;
  // Counted once per call, not per literal.
  struct CountPropagated {
    Solver& s;
    uint32_t first;
    ~CountPropagated() { s.numPropagated_ += s.queueFront_ - first; }
  } counter{*this, firstQueued};
  while (queueFront_ < trail_.size()) {
    const Literal p = trail_[queueFront_++];
    // The watches of p say what follows from p being true.
    assert(isTrue(p) && "a queued trail literal is true");
    WatchList& wl = watches_[watchIndex(p)];

    // Forcing literals never changes binary or ternary lists, so they are
    // walked by pointer.
    for (const Literal* it = wl.binary.begin(), *end = wl.binary.end(); it != end; ++it) {
      const Literal q = *it;
      VarState& st = assign_[varOf(q)];
      if (st.value == trueValue(q)) continue;
      if (st.value == value_free) {
        st.value = trueValue(q);
        st.level = numLevels_;
        st.reason = Antecedent(p);
        trail_.push_back(q);
        continue;
      }
      if (lookback) conflict_.push_back(p);
      conflict_.push_back(complement(q));
      return false;
    }

    for (const TernaryPair* it = wl.ternary.begin(), *end = wl.ternary.end(); it != end; ++it) {
      const Literal x = it->first;
      const Literal y = it->second;
      if (isTrue(x) || isTrue(y)) continue;
      if (isFalse(y)) {
        if (!force(x, Antecedent(p, complement(y)))) return false;
      } else if (isFalse(x)) {
        if (!force(y, Antecedent(p, complement(x)))) return false;
      }
    }

    // Constraints may append watches to any list, this one included, so the
    // list is re-read after every call.
    PodVector<ConstraintWatch>& general = wl.general;
    uint32_t i = 0, j = 0;
    bool ok = true;
    for (uint32_t n = general.size(); i != n; ++i) {
      ConstraintWatch w = general[i];
      PropResult r = w.constraint->propagate(p, w.data, *this);
      if (r.keepWatch) general[j++] = w;
      if (!r.ok) {
        ok = false;
        ++i;
        break;
      }
    }
    // Close up: keep unvisited watches and any appended during the walk.
    for (uint32_t n = general.size(); i != n; ++i) general[j++] = general[i];
    general.shrink(j);
    if (!ok) return false;
  }
  return true;
}

bool Solver::propagate() {
  uint32_t start = queueFront_;
  for (;;) {
    if (!unitPropagate() || !strategies_.postProp()->propagate()) break;
    // Whatever the post propagator or the extension forced is propagated
    // before the round ends: no assignment is left half-propagated.
    if (queueFront_ != trail_.size()) continue;
    if (cspSolver_ == nullptr) return true;
    cspLits_.clear();
    for (uint32_t i = start, end = trail_.size(); i != end; ++i) {
      if (cspSolver_->isTAtomLiteral(trail_[i])) cspLits_.push_back(trail_[i]);
    }
    start = trail_.size();
    bool again = false;
    if (!cspSolver_->propagate(cspLits_, again)) break;
    if (!again && queueFront_ == trail_.size()) return true;
  }
  queueFront_ = trail_.size();
  strategies_.postProp()->reset();
  return false;
}

}  // namespace Plenk
