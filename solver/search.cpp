// Conflict-driven search: propagation, decisions and conflict resolution
// alternate until a model, exhaustion or the conflict limit of the search;
// the solve driver (solve.cpp) runs it under a restart schedule.
#include <cassert>

#include "extension/csp_solver.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace Plenk {

int Solver::search(uint64_t maxConflicts, uint32_t maxLearnts, double randomProbability,
                   bool localRestarts) {
  setRandomProbability(randomProbability);
  if (!simplify()) return 2;
  for (;;) {
    if (propagate()) {
      if (learnts_.size() > maxLearnts) reduceLearnts(0.75f);
      if (decide()) {
        if (!hasConflict()) continue;
      } else if (cspSolver_ == nullptr || cspSolver_->acceptModel()) {
        ++stats_.models;
        if (strategies_.satPrePro() != nullptr) strategies_.satPrePro()->extendModel(assign_);
        return 1;
      } else {
        assert(hasConflict() && "a rejected model must leave a conflict");
      }
    }
    if (!resolveConflict()) return 2;
    if (numLevels_ == 0 && !simplify()) return 2;
    if (localRestarts) {
      if (numLevels_ == 0) continue;
      uint32_t since = static_cast<uint32_t>(stats_.conflicts) - levelConflicts_[numLevels_ - 1];
      if (since > maxConflicts) break;
    } else if (maxConflicts != noConflictLimit) {
      // A limit of 0 stops after the first conflict, like a limit of 1.
      if (maxConflicts <= 1) break;
      --maxConflicts;
    }
  }
  if (btLevel_ < numLevels_) undoSequence(btLevel_);
  return 0;
}

}  // namespace Plenk
