// Lookahead: failed-literal detection during search.
//
// Before every decision above the top level, and at every top-level
// simplification, a round of probes runs over the variables of the chosen
// kinds (atoms, bodies or both); each failed probe teaches the solver the
// complement of its literal. The decision itself is left to a wrapped
// heuristic, which receives the learning events; without one, the probe
// counts decide (the unit heuristic): the variable whose literals assign
// the most, its weaker literal first unless both kinds are probed.
#ifndef ZORVANE_SOLVER_LOOKAHEAD_H
#define ZORVANE_SOLVER_LOOKAHEAD_H

#include <cstdint>
#include <memory>

#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/probing.h"
#include "solver/solver_strategies.h"

namespace Plenk {

class Lookahead : public DecisionHeuristic {
 public:
  // kind: 0 auto (resolved at startInit), 1 atoms, 2 bodies, 3 hybrid.
  // heuristic: the wrapped one; null for the unit choice.
  Lookahead(int kind, std::unique_ptr<DecisionHeuristic> heuristic);
  ~Lookahead() override;

  void startInit(const Solver& s) override;
  void endInit(Solver& s) override;
  void simplify(const Solver& s, uint32_t trailStart) override;
  void undoUntil(const Solver& s, uint32_t trailPos) override;
  void newConstraint(const Solver& s, const Literal* lits, uint32_t size,
                     ConstraintType t) override;
  void updateReason(const Solver& s, const LitVec& lits, Literal resolved) override;
  Literal select(Solver& s) override;

  int kind() const { return kind_; }
  DecisionHeuristic* heuristic() const { return heuristic_.get(); }

 private:
  Literal selectUnit(Solver& s);
  void resetTouched(uint32_t from);

  PodVector<ProbeScore> records_;  // per variable: counts, implied and probed bits
  VarVec touched_;                 // variables the last round's probes implied
  std::unique_ptr<DecisionHeuristic> heuristic_;
  int kind_;
  uint32_t probeKinds_ = 0;
  Var cursor_ = 0;     // where the next round starts
  Var topFront_ = 0;   // no free variable lies below it at the top level
};

}  // namespace Plenk

#endif
