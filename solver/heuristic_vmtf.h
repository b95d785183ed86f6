// PlenkVmtf: the variable-move-to-front heuristic (Ryan's Siege).
//
// All variables not fixed at the top level stand in one list, the decision
// order. A bounded number of the variables of every new learnt nogood, the
// ones assigned lowest and most active, move to its front; a decision takes
// the first free variable of the list, or the next free one behind it when
// that one is clearly more active. Activities count the variables'
// resolutions in conflict analysis and their learnt occurrences, decayed
// lazily by epochs of 512 decisions; the sign follows the balance of
// positive and negative learnt occurrences.
#ifndef ZORVANE_SOLVER_HEURISTIC_VMTF_H
#define ZORVANE_SOLVER_HEURISTIC_VMTF_H

#include <cstdint>

#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/solver_strategies.h"

namespace Plenk {

class PlenkVmtf : public DecisionHeuristic {
 public:
  // The list is intrusive: a node is the variable's record, linked by
  // variable index. Record 0 is the list head (variable 0 is never listed):
  // its next is the first listed variable, its prev the last, 0 ends the
  // list. An unlisted variable has next = prev = unlisted.
  static constexpr Var unlisted = UINT32_MAX;
  struct VarInfo {
    Var prev;
    Var next;
    uint32_t activity;
    int32_t occurrences;  // +1 per positive, -1 per negative learnt occurrence
    uint32_t epoch;
  };

  // moveCount: variables moved to the front per conflict nogood (half as
  // many for loop nogoods). loops: loop nogoods bump and move too.
  PlenkVmtf(uint32_t moveCount, bool loops) : moveCount_(moveCount), loops_(loops) {}

  void startInit(const Solver& s) override;
  void endInit(Solver& s) override;
  void reinit(bool r) override { reinit_ = r; }
  void resurrect(Var v) override;
  void simplify(const Solver& s, uint32_t trailStart) override;
  void undoUntil(const Solver& s, uint32_t trailPos) override;
  void newConstraint(const Solver& s, const Literal* first, uint32_t size,
                     ConstraintType t) override;
  void updateReason(const Solver& s, const LitVec& lits, Literal resolved) override;
  Literal select(Solver& s) override;

  bool listed(Var v) const { return v != 0 && v < info_.size() && info_[v].next != unlisted; }
  // The first listed variable, 0 for an empty list; then the next ones.
  Var first() const { return info_.empty() ? 0 : info_[0].next; }
  Var next(Var v) const { return info_[v].next; }
  uint32_t activity(Var v) { return decayed(info_[v]); }
  const VarInfo& info(Var v) const { return info_[v]; }
  uint32_t moveCount() const { return moveCount_; }
  bool loops() const { return loops_; }

 private:
  uint32_t decayed(VarInfo& x) {
    if (x.epoch != epoch_) {
      const uint32_t elapsed = epoch_ - x.epoch;
      x.activity = elapsed >= 16 ? 0 : x.activity >> (2 * elapsed);
      x.epoch = epoch_;
    }
    return x.activity;
  }
  void bump(Var v) {
    VarInfo& x = info_[v];
    decayed(x);
    ++x.activity;
  }
  void link(Var v, Var prev);  // inserts v behind prev (0: at the front)
  void unlink(Var v);
  void clearList();
  Literal sign(const Solver& s, Var v) const;
  // Moves are ranked: assigned at a lower level first, then more active.
  bool better(const Solver& s, Var a, Var b) const;

  PodVector<VarInfo> info_;  // per variable, record 0 the list head
  VarVec candidates_;        // bounded heap inside newConstraint, empty between calls
  Var front_ = 0;            // no free listed variable lies before it
  uint32_t epoch_ = 0;
  uint32_t moveCount_;
  bool loops_;
  bool reinit_ = true;
};

}  // namespace Plenk

#endif
