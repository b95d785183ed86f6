// The solve driver: repeated searches under a restart schedule, a learnt
// nogood limit that grows at restarts, optional initial random runs and
// periodic shuffling; every model goes to the enumerator.
#ifndef ZORVANE_SOLVER_SOLVE_H
#define ZORVANE_SOLVER_SOLVE_H

#include <cstdint>

#include "solver/enumerator.h"
#include "solver/literal.h"

namespace Plenk {

class Solver;

struct SolveParams {
  SolveParams();

  double reduceBase = 3.0;    // initial learnt limit = P / reduceBase; 0: none
  double reduceGrowth = 1.1;  // growth of the limit at restarts
  double reduceMax = 3.0;     // growth only below P x reduceMax; 0: no bound
  double restartFactor = 1.5; // geometric factor; 0: Luby sequence
  double randomFrequency = 0.0;
  Enumerator* enumerator;  // not owned
  uint32_t restartBase = 100;  // 0: no restarts
  uint32_t restartOuter = 0;   // outer bound of the geometric sequence; 0: none
  uint32_t randomRuns = 0;
  uint32_t randomRunConflicts = 0;
  uint32_t shuffleFirst = 0;
  uint32_t shuffleNext = 0;
  bool boundedRestarts = false;
  bool localRestarts = false;
  bool reduceOnRestart = false;
};

constexpr uint64_t noConflictLimit = UINT64_MAX;

// The i-th value (i >= 1) of the Luby, Sinclair and Zuckerman sequence
// 1, 1, 2, 1, 1, 2, 4, 1, ...
uint32_t luby(uint32_t i);

// Conflict limits of successive searches: geometric (base x factor^i,
// starting again at base, with a larger outer bound, whenever a limit would
// exceed the bound) or base x luby(i); without a base, no limit at all.
class RestartSchedule {
 public:
  RestartSchedule(double factor, uint32_t base, uint32_t outer);
  // The limit of the first regular search.
  uint64_t first();
  // The limit of the search after the current one.
  uint64_t next();
  // Restarts the schedule from index 0, as after the random runs.
  void rewind() { i_ = 0; }

 private:
  double factor_;
  uint32_t base_;
  uint64_t outer_;
  uint32_t i_ = 0;
};

// true: maxModels models were found; false: no further model exists.
// maxModels 0 asks for all models.
bool solve(Solver& s, uint32_t maxModels, SolveParams& p);
// Whether the search stays on the model just found instead of backtracking
// from it: the extension keeps the assignment, or the SAT preprocessor has
// a further extension of its eliminated variables.
bool modelIsKept(const Solver& s);
bool solveUnderAssumptions(Solver& s, const LitVec& assumptions, uint32_t maxModels,
                           SolveParams& p);

}  // namespace Plenk

#endif
