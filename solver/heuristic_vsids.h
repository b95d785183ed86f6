// PlenkVsids: variable state independent decaying sum (Chaff).
//
// Every variable has a floating-point activity; the variables of each new
// learnt nogood are bumped by an increment that grows by 1/0.95 after every
// conflict nogood, which decays all older bumps relatively without touching
// them. A binary max-heap on activity yields the most active free variable;
// assigned variables leave it lazily when they reach the top and come back
// when they are unassigned. The sign follows the balance of positive and
// negative learnt occurrences.
#ifndef ZORVANE_SOLVER_HEURISTIC_VSIDS_H
#define ZORVANE_SOLVER_HEURISTIC_VSIDS_H

#include <cstdint>

#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/solver_strategies.h"

namespace Plenk {

class PlenkVsids : public DecisionHeuristic {
 public:
  struct VarScore {
    double activity;
    int32_t occurrences;  // +1 per positive, -1 per negative learnt occurrence
  };

  // loops: loop nogoods bump too (otherwise they only change the balance).
  explicit PlenkVsids(bool loops) : loops_(loops) {}

  void startInit(const Solver& s) override;
  void endInit(Solver& s) override;
  void reinit(bool r) override { reinit_ = r; }
  void resurrect(Var v) override;
  void simplify(const Solver& s, uint32_t trailStart) override;
  void undoUntil(const Solver& s, uint32_t trailPos) override;
  void newConstraint(const Solver& s, const Literal* lits, uint32_t size,
                     ConstraintType t) override;
  void updateReason(const Solver& s, const LitVec& lits, Literal resolved) override;
  Literal select(Solver& s) override;

  double increment() const { return increment_; }
  const VarScore& score(Var v) const { return scores_[v]; }
  bool inHeap(Var v) const { return v < heapIndex_.size() && heapIndex_[v] >= 0; }
  const VarVec& heap() const { return heap_; }
  bool loops() const { return loops_; }

 private:
  double act(Var v) const { return scores_[v].activity; }
  void bump(Var v);
  void insert(Var v);
  void remove(Var v);
  void siftUp(uint32_t pos);
  void siftDown(uint32_t pos);
  void place(Var v, uint32_t pos) {
    heap_[pos] = v;
    heapIndex_[v] = static_cast<int32_t>(pos);
  }

  PodVector<VarScore> scores_;   // per variable, the sentinel included
  PodVector<int32_t> heapIndex_; // position in heap_, -1 when not in it
  VarVec heap_;                  // max-heap on activity; equal ones keep their places
  double increment_ = 1.0;
  bool loops_;
  bool reinit_ = true;
};

}  // namespace Plenk

#endif
