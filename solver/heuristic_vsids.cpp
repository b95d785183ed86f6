// The VSIDS heuristic.
//
// Heap updates are O(log n) per bump. Instead of decaying every activity
// after a conflict the increment grows; one rescaling pass runs only when an
// activity passes 1e100.
#include "solver/heuristic_vsids.h"

#include <cassert>

#include "solver/solver.h"

namespace Plenk {

namespace {

constexpr double rescaleLimit = 1e100;
constexpr double decayFactor = 1.0526315789473684;  // 1 / 0.95

}  // namespace

// With reinit_ off, old activities and balances survive and only new variables start at zero.
// Variables count from 1, so the array needs one entry more than numVars.
void PlenkVsids::startInit(const Solver& s) {
  if (reinit_) scores_.clear();
  if (scores_.size() < s.numVars() + 1) scores_.resize(s.numVars() + 1, VarScore{0.0, 0});
}

// Puts the free variables into the heap. Initial scores are computed only when it starts out
// empty; otherwise a variable added now keeps the activity it already has.
void PlenkVsids::endInit(Solver& s) {
  if (reinit_) {
    heap_.clear();
    heapIndex_.clear();
  }
  const bool initScores = heap_.empty();
  increment_ = 1.0;
  double maximum = 0.0;
  const uint32_t n = s.numVars();
  if (heapIndex_.size() < n + 1) heapIndex_.resize(n + 1, -1);
  for (Var v = 1; v <= n; ++v) {
    if (s.value(v) != value_free || inHeap(v)) continue;
    if (initScores) {
      const double score = binaryScore(s, v);
      scores_[v].activity = score;
      if (score > maximum) maximum = score;
    }
    insert(v);
  }
  // The largest score becomes 1, equal to the first increment: scores 2 and 8 turn into 0.25 and
  // 1. A common positive divisor leaves the heap order built above valid.
  if (initScores && maximum > 0.0) {
    for (VarScore& x : scores_) x.activity /= maximum;
  }
}

// Holds v aside while smaller parents move down, then writes it once. From position 5 the path is
// 2, then 0.
void PlenkVsids::siftUp(uint32_t pos) {
  const Var v = heap_[pos];
  const double a = act(v);
  while (pos != 0) {
    const uint32_t parent = (pos - 1) / 2;
    if (!(a > act(heap_[parent]))) break;
    place(heap_[parent], pos);
    pos = parent;
  }
  place(v, pos);
}

void PlenkVsids::siftDown(uint32_t pos) {
  const Var v = heap_[pos];
  const double a = act(v);
  const uint32_t n = heap_.size();
  for (;;) {
    uint32_t child = 2 * pos + 1;
    if (child >= n) break;
    if (child + 1 < n && act(heap_[child + 1]) > act(heap_[child])) ++child;
    if (!(act(heap_[child]) > a)) break;
    place(heap_[child], pos);
    pos = child;
  }
  place(v, pos);
}

void PlenkVsids::insert(Var v) {
  // Before endInit (failed literals found while constraints are still
  // being set up) the index may not cover v yet.
  if (heapIndex_.size() <= v) heapIndex_.resize(v + 1, -1);
  if (heapIndex_[v] >= 0) return;
  heap_.push_back(v);
  siftUp(heap_.size() - 1);
}

// v must be in the heap, or its index of -1 would become a huge position. The last element fills
// the gap and may come from another subtree, so it can need to rise or sink; at most one of the
// two sifts moves it.
void PlenkVsids::remove(Var v) {
  const uint32_t pos = static_cast<uint32_t>(heapIndex_[v]);
  const Var last = heap_.back();
  heap_.pop_back();
  heapIndex_[v] = -1;
  if (pos == heap_.size()) return;
  place(last, pos);
  siftUp(pos);
  siftDown(static_cast<uint32_t>(heapIndex_[last]));
}

void PlenkVsids::resurrect(Var v) {
  if (v >= scores_.size()) return;
  if (!inHeap(v)) {
    insert(v);
    return;
  }
  const uint32_t pos = static_cast<uint32_t>(heapIndex_[v]);
  siftUp(pos);
  siftDown(static_cast<uint32_t>(heapIndex_[v]));
}

void PlenkVsids::simplify(const Solver& s, uint32_t trailStart) {
  const LitVec& trail = s.trail();
  for (uint32_t i = trailStart; i < trail.size(); ++i) {
    const Var v = varOf(trail[i]);
    if (inHeap(v)) remove(v);
  }
}

// Must run while the undone literals are still on the trail, since they are read from there.
void PlenkVsids::undoUntil(const Solver& s, uint32_t trailPos) {
  const LitVec& trail = s.trail();
  for (uint32_t i = trailPos; i < trail.size(); ++i) {
    const Var v = varOf(trail[i]);
    if (!inHeap(v)) insert(v);
  }
}

void PlenkVsids::bump(Var v) {
  double& a = scores_[v].activity;
  a += increment_;
  // Activities and increment shrink together, so later bumps keep their relative weight: 2e100
  // with increment 1e99 becomes 2 and 0.1.
  if (a > rescaleLimit) {
    for (VarScore& x : scores_) x.activity *= 1e-100;
    increment_ *= 1e-100;
  }
  // A bump only raises v, so sifting up is enough.
  if (inHeap(v)) siftUp(static_cast<uint32_t>(heapIndex_[v]));
}

void PlenkVsids::updateReason(const Solver&, const LitVec&, Literal resolved) {
  if (varOf(resolved) != 0) bump(varOf(resolved));
}

void PlenkVsids::newConstraint(const Solver&, const Literal* lits, uint32_t size,
                               ConstraintType t) {
  if (t == CT_STATIC) return;
  const bool bumps = t != CT_LOOP || loops_;
  for (const Literal* it = lits, *end = lits + size; it != end; ++it) {
    const Var v = varOf(*it);
    scores_[v].occurrences += isNegative(*it) ? -1 : 1;
    if (bumps) bump(v);
  }
  // Growing after the loop gives all literals of one conflict the same weight; successive
  // increments are 1, 1.0526, 1.1080.
  if (t == CT_CONFLICT) increment_ *= decayFactor;
}

Literal PlenkVsids::select(Solver& s) {
  while (!heap_.empty() && s.value(heap_[0]) != value_free) {
    const Var top = heap_[0];
    const Var last = heap_.back();
    heap_.pop_back();
    heapIndex_[top] = -1;
    // When top was the only element, last is top itself and must not be put back.
    if (!heap_.empty()) {
      place(last, 0);
      siftDown(0);
    }
  }
  assert(!heap_.empty() && "every free variable is in the heap");
  if (heap_.empty()) return 0;
  const Var v = heap_[0];
  // The chosen variable stays in the heap. Three positive and five negative occurrences give -2,
  // hence the negative literal.
  return literalByBalance(scores_[v].occurrences, s.state(v), v);
}

}  // namespace Plenk
