// PlenkBerkmin: the BerkMin decision heuristic (Goldberg and Novikov), the
// solver's default.
//
// Variables earn activity by taking part in conflict analysis. A decision
// is taken among the free variables of the most recently learnt nogood
// that is not yet satisfied; only when there is none does the heuristic
// fall back to the most active free variable overall, or, before the first
// conflict, to a score from binary implications. Activities decay lazily:
// an epoch counter advances every 512 decisions, and an activity is divided
// by 4 per elapsed epoch only when it is next read or bumped.
#ifndef ZORVANE_SOLVER_HEURISTIC_BERKMIN_H
#define ZORVANE_SOLVER_HEURISTIC_BERKMIN_H

#include <cstdint>

#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/solver_strategies.h"

namespace Plenk {

class PlenkBerkmin : public DecisionHeuristic {
 public:
  struct HScore {
    uint32_t activity;
    int32_t occurrences;  // +1 per positive, -1 per negative learnt occurrence
    uint32_t epoch;       // epoch in which activity was last brought up to date
  };

  // maxNogoods: learnt nogoods one selection examines below the top, 0 for
  // all. loops: loop nogoods count as open nogoods too.
  PlenkBerkmin(uint32_t maxNogoods, bool loops);

  void startInit(const Solver& s) override;
  void reinit(bool r) override { reinit_ = r; }
  void resurrect(Var v) override;
  void undoUntil(const Solver& s, uint32_t trailPos) override;
  void newConstraint(const Solver& s, const Literal* first, uint32_t size,
                     ConstraintType t) override;
  void updateReason(const Solver& s, const LitVec& lits, Literal resolved) override;
  Literal select(Solver& s) override;

  // The tie-break generator, separate from the program-wide one; the seed
  // option does not set it.
  static uint32_t randomSeed;

  // The activity of v as of the current epoch.
  uint32_t activity(Var v) { return decayed(scores_[v]); }
  const HScore& score(Var v) const { return scores_[v]; }
  uint32_t epoch() const { return epoch_; }
  uint32_t cacheSize() const { return cacheSize_; }
  uint32_t maxNogoods() const { return maxNogoods_; }
  bool loops() const { return loops_; }

 private:
  uint32_t decayed(HScore& h) {
    if (h.epoch != epoch_) {
      // Divided by 4 per elapsed epoch; 16 epochs take any 32-bit value to 0.
      const uint32_t elapsed = epoch_ - h.epoch;
      h.activity = elapsed >= 16 ? 0 : h.activity >> (2 * elapsed);
      h.epoch = epoch_;
    }
    return h.activity;
  }
  void bump(Var v) {
    HScore& h = scores_[v];
    decayed(h);
    ++h.activity;
  }

  bool hasTopUnsat(Solver& s);
  // Walks top down to bottom, looking for an open nogood of type t; its
  // free literals are left in freeLits_.
  bool findUnsat(Solver& s, uint32_t& top, uint32_t bottom, ConstraintType t);
  Literal selectByActivity(Solver& s);
  Literal signByOccurrences(Solver& s, Var v);
  Literal signByBinary(Solver& s, Var v);
  // A variable is better when it is more active, or as active and smaller.
  bool better(Var a, Var b) const {
    return scores_[a].activity > scores_[b].activity ||
           (scores_[a].activity == scores_[b].activity && a < b);
  }
  void refreshEpochs();

  PodVector<HScore> scores_;
  VarVec cache_;            // most active free variables, best first
  LitVec freeLits_;         // free literals of the chosen open nogood
  LitVec freeLoopLits_;     // those of an open loop nogood kept as fallback
  uint32_t topConflict_ = UINT32_MAX;  // learnts from here on are satisfied
  uint32_t topOther_ = UINT32_MAX;     // the same for loop nogoods
  Var front_ = 1;                      // no free variable lies below it
  uint32_t cacheFront_ = 0;
  uint32_t cacheSize_ = 5;
  uint32_t epoch_ = 0;
  uint32_t fallbackCount_ = 0;  // activity-based selections since the last undo
  uint32_t maxNogoods_;
  bool loops_;
  bool reinit_ = true;
};

}  // namespace Plenk

#endif
