// The solve driver and its restart schedules.
//
// The driver restarts search with limits from a geometric schedule with an
// outer bound (Biere's "inner/outer" scheme) or from the Luby sequence, and
// thins learnt nogoods whenever they exceed a limit that grows at restarts.
#include "solver/solve.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "extension/csp_solver.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

// trunc(x) as an unsigned 64-bit number, saturating instead of overflowing.
uint64_t truncToU64(double x) {
  // The negated test also sends NaN to 0; a plain x <= 0.0 would let it reach the cast, which is
  // undefined for NaN.
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(x);
}

// An outer bound of UINT64_MAX, meaning none, stays there because the product saturates.
uint64_t growOuter(uint64_t outer) { return truncToU64(static_cast<double>(outer) * 1.5); }

}  // namespace

// Each pass either finds i at the end of a block of length 2^(k+1) - 1 and returns 2^k, or maps i
// into the repeated prefix. For i = 6: k = 2 and full = 7, so i becomes 6 - 4 + 1 = 3, which ends
// a block of 3 and gives 2. An i of 0 has no set bit for the inner loop to find.
uint32_t luby(uint32_t i) {
  assert(i >= 1);
  for (;;) {
    uint32_t k = 31;
    while ((i >> k) == 0) --k;  // floor(log2 i)
    uint64_t full = (uint64_t{1} << (k + 1)) - 1;
    if (i == full) return uint32_t{1} << k;
    i = i - (uint32_t{1} << k) + 1;
  }
}

RestartSchedule::RestartSchedule(double factor, uint32_t base, uint32_t outer)
    : factor_(factor), base_(base), outer_(outer == 0 ? UINT64_MAX : outer) {}

// Hands out index 0 itself, so next() continues at index 1; after rewind(), next() yields the base
// instead.
uint64_t RestartSchedule::first() {
  i_ = 1;
  if (base_ == 0) return noConflictLimit;
  if (factor_ != 0.0 && base_ > outer_) outer_ = growOuter(outer_);
  return base_;
}

uint64_t RestartSchedule::next() {
  if (base_ == 0) {
    ++i_;
    return noConflictLimit;
  }
  if (factor_ != 0.0) {
    // With base 100, factor 1.5 and outer 200 the limits run 100, 150, then 225 exceeds 200: the
    // bound becomes 300 and the sequence restarts at 100, 150, 225.
    uint64_t m = truncToU64(std::pow(factor_, static_cast<double>(i_)) * base_);
    if (m > outer_) {
      outer_ = growOuter(outer_);
      i_ = 1;
      return base_;
    }
    ++i_;
    return m;
  }
  // If the index wraps to 0, luby() must not be called, so the base is returned.
  if (++i_ == 0) return base_;
  return static_cast<uint32_t>(base_ * luby(i_));
}

bool modelIsKept(const Solver& s) {
  return (s.cspSolver() != nullptr && s.cspSolver()->keepAssignment()) ||
         (s.strategies().satPrePro() != nullptr && s.strategies().satPrePro()->hasEliminated());
}

bool solve(Solver& s, uint32_t maxModels, SolveParams& p) {
  if (s.hasConflict()) return false;
  Enumerator& en = *p.enumerator;
  const double problemSize = std::min<double>(
      s.numVars(), static_cast<double>(s.numBinary()) + s.numTernary() + s.constraints().size());

  const bool hasLimit = p.reduceBase != 0.0;
  double limit = 0.0;
  double maxLimit = p.reduceMax != 0.0 ? problemSize * p.reduceMax : DBL_MAX;
  if (hasLimit) {
    double q = std::trunc(problemSize / p.reduceBase);
    limit = q > 10.0 ? q : 10.0;
    if (s.learnts().size() > limit) limit = s.learnts().size();
  }
  // Evaluated anew for each search, so growth of limit at a restart takes effect in the next one.
  auto learntLimit = [&]() -> uint32_t {
    if (!hasLimit) return UINT32_MAX;
    return limit >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(limit);
  };

  RestartSchedule schedule(p.restartFactor, p.restartBase, p.restartOuter);
  uint32_t runs = 0;
  double probability;
  uint64_t maxConflicts;
  if (p.randomRuns != 0) {
    runs = p.randomRuns;
    probability = 1.0;
    maxConflicts = p.randomRunConflicts;
    schedule.rewind();
  } else {
    probability = p.randomFrequency;
    maxConflicts = schedule.first();
  }
  uint64_t shuffleAt = p.shuffleFirst;
  const bool noRestartAfterModel = !en.allowRestarts() && !p.boundedRestarts;
  uint32_t found = 0;

  for (;;) {
    int r = s.search(maxConflicts, learntLimit(), probability, p.localRestarts);
    if (r == 1) {
      en.reportModel(s);
      // A kept model skips the enumerator's backtracking. When backtracking fails the result is
      // false even though models were already reported, and even if this one would have reached
      // maxModels.
      if (!modelIsKept(s) && !en.backtrackFromModel(s)) {
        s.undoUntil(0);
        return false;
      }
      if (maxModels != 0 && ++found == maxModels) {
        s.undoUntil(0);
        return true;
      }
      runs = 0;
      probability = p.randomFrequency;
      if (noRestartAfterModel) maxConflicts = noConflictLimit;
      continue;
    }
    if (r == 2) {
      s.undoUntil(0);
      return false;
    }
    // Random runs count neither as restarts nor towards limit growth; after the last one the
    // rewound schedule supplies its first limit.
    if (runs != 0) {
      if (--runs == 0) {
        schedule.rewind();
        maxConflicts = schedule.next();
        probability = p.randomFrequency;
      }
      continue;
    }
    // A restart.
    maxConflicts = schedule.next();
    if (p.reduceOnRestart) s.reduceLearnts(0.33f);
    // The bound is tested before growing, so one step may overshoot it: with maxLimit 900, a limit
    // of 890 can become 979.
    if (hasLimit && maxLimit > limit) {
      double pending = static_cast<double>(s.learnts().size()) + static_cast<double>(maxConflicts);
      if (pending > limit) {
        limit = std::min(limit * p.reduceGrowth, 4294967295.0);
      }
    }
    // Equality makes shuffleFirst 5 and shuffleNext 3 match restart counts 5, 8, 11; a shuffleNext
    // of 0 leaves only 5.
    if (++s.stats().restarts == shuffleAt) {
      s.requestShuffle();
      shuffleAt += p.shuffleNext;
    }
  }
}

bool solveUnderAssumptions(Solver& s, const LitVec& assumptions, uint32_t maxModels,
                           SolveParams& p) {
  if (s.hasConflict()) return false;
  if (!assumptions.empty() && !s.simplify()) return false;
  for (Literal a : assumptions) {
    if (s.isTrue(a)) continue;
    // Earlier assumptions may already have forced the opposite through propagation.
    if (s.isFalse(a)) {
      s.undoUntil(0);
      return false;
    }
    s.assume(a);
    --s.stats().choices;
    if (!s.propagate()) {
      s.undoUntil(0);
      return false;
    }
  }
  s.setRootLevel(s.decisionLevel());
  // search() undoes down to this level when its conflict limit is hit, so the assumptions survive
  // restarts.
  s.setBtLevel(std::max(s.btLevel(), s.decisionLevel()));
  bool r = solve(s, maxModels, p);
  s.setBtLevel(0);
  s.setRootLevel(0);
  // simplify() returns at once above level 0, so the undo has to precede it.
  s.undoUntil(0);
  s.reassertTopLevelImplied();
  s.simplify();
  return r;
}

// solve() dereferences the enumerator unchecked, so a replacement must be a valid object that
// outlives the call.
SolveParams::SolveParams() : enumerator(defaultEnumerator()) {}

}  // namespace Plenk
