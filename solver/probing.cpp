// Probing: single probes, rounds of failed-literal detection, binary
// implication counts and the initial failed-literal detection.
//
// A round walks the variables from a cursor once round, probing the
// selected kinds. It stops at the first failed literal, so that the learnt
// complement is propagated before anything else is probed, and the next
// round resumes at that variable.
#include <algorithm>
#include <cassert>

#include "solver/solver.h"

namespace Plenk {

bool Solver::lookahead(Literal p, PodVector<ProbeScore>& scores, VarVec& touched, uint32_t kinds,
                       bool record) {
  p = unmarked(p);
  assert(isFree(p) && varOf(p) < scores.size());
  const uint32_t start = trail_.size();
  [[maybe_unused]] const uint32_t level = numLevels_;
  const bool ok = assume(p) && propagate();
  --stats_.choices;
  if (!ok) {
    resolveConflict();
    return false;
  }
  scores[varOf(p)].setProbed(p, std::min(trail_.size() - start, ProbeScore::maxCount));
  if (record) {
    for (uint32_t i = start, end = trail_.size(); i != end; ++i) {
      const Var v = varOf(trail_[i]);
      const VarState& st = assign_[v];
      if ((varKind(st) & kinds) == 0) continue;
      ProbeScore& score = scores[v];
      if (!score.anyImplied()) touched.push_back(v);
      score.setImplied(st.value);
    }
  }
  undoUntil(numLevels_ - 1);
  assert(numLevels_ == level && trail_.size() == start && "the probe leaves no trace");
  return true;
}

bool Solver::failedLiteral(Var& cursor, PodVector<ProbeScore>& scores, uint32_t kinds, bool both,
                           VarVec& touched) {
  const uint32_t n = numVars();
  if (scores.size() < n + 1) scores.resize(n + 1);
  touched.clear();
  if (cursor > n) cursor = 0;
  const Var start = cursor;
  do {
    const Var v = cursor;
    const VarState& st = assign_[v];
    if (st.value == value_free && (varKind(st) & kinds) != 0) {
      const Literal first = preferredLiteral(st, v);
      const Literal second = complement(first);
      bool failed = !scores[v].implied(trueValue(first)) &&
                    !lookahead(first, scores, touched, kinds, true);
      if (!failed && (both || varKind(st) == 3) && !scores[v].implied(trueValue(second))) {
        failed = !lookahead(second, scores, touched, kinds, true);
      }
      if (failed) {
        scores[v].reset();
        for (Var t : touched) scores[t].reset();
        touched.clear();
        return true;
      }
    }
    cursor = cursor == n ? 0 : cursor + 1;
  } while (cursor != start);
  return false;
}

uint32_t Solver::propagateBinary(Literal p, uint32_t maxSteps) {
  p = unmarked(p);
  if (assign_[varOf(p)].value != value_free) return 0;
  assert(queueFront_ == trail_.size() && "binary counts need propagation at its fixpoint");
  // Everything assigned here lies behind the real assignment and is taken
  // back below: only value bytes change, no level, reason or queue.
  const uint32_t base = trail_.size();
  assign_[varOf(p)].value = trueValue(p);
  trail_.push_back(p);
  const uint64_t positions = maxSteps == UINT32_MAX ? UINT64_MAX : uint64_t{maxSteps} + 1;
  for (uint32_t i = base; i != trail_.size() && i - base < positions; ++i) {
    const LitVec& implied = watches_[watchIndex(trail_[i])].binary;
    for (const Literal* it = implied.begin(), *end = implied.end(); it != end; ++it) {
      VarState& st = assign_[varOf(*it)];
      if (st.value == value_free) {
        st.value = trueValue(*it);
        trail_.push_back(*it);
      }
    }
  }
  const uint32_t count = trail_.size() - base;
  for (uint32_t i = base; i != trail_.size(); ++i) assign_[varOf(trail_[i])].value = value_free;
  trail_.shrink(base);
  return count;
}

bool Solver::probeInitialFailedLiterals() {
  assert(numLevels_ == 0);
  // A contradiction met while adding constraints leaves the trail as it is;
  // the first probe's undo would clear it.
  if (hasConflict()) return false;
  PodVector<ProbeScore> scores;
  VarVec touched;
  Var cursor = 0;
  while (failedLiteral(cursor, scores, ATOM_VAR, true, touched)) {
    if (hasConflict() || !simplify()) return false;
  }
  return !hasConflict();
}

uint32_t binaryScore(Solver& s, Var v) {
  uint32_t a, b;
  if (s.numBinary() == 0) {
    a = s.numWatches(posLit(v));
    b = s.numWatches(negLit(v));
  } else {
    a = s.propagateBinary(posLit(v), 0);
    b = s.propagateBinary(negLit(v), 0);
    // The literal itself is not a consequence.
    a -= a != 0;
    b -= b != 0;
  }
  return a + b + 1024u * a * b;
}

}  // namespace Plenk
