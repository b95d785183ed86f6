// Top-level simplification.
//
// Facts found at decision level 0 are used once to shrink the problem:
// satisfied binary and ternary implications leave the watch lists, ternary
// clauses that lost a false literal become binary, and every constraint
// gets the chance to simplify itself or to be destroyed.
#include <cassert>

#include "solver/random.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

// Removes the first pair containing x; false when there is none.
bool removeTernaryEntry(PodVector<TernaryPair>& list, Literal x) {
  return list.swapRemoveFirst([x](const TernaryPair& t) { return t.first == x || t.second == x; });
}

}  // namespace

// A heuristic's simplify may probe (failed-literal detection); a probe whose
// conflict no decision resolves leaves that conflict pending, and the
// problem is then unsatisfiable.
bool Solver::simplify() {
  if (numLevels_ != 0) return true;
  if (trail_.empty()) {
    strategies_.heuristic()->simplify(*this, 0);
    if (hasConflict()) return false;
  }
  for (;;) {
    uint32_t s = lastSimplify_;
    if (s >= trail_.size() && !shuffle_) return true;
    if (!propagate()) return false;
    simplifySAT();
    strategies_.heuristic()->simplify(*this, s);
    if (hasConflict()) return false;
  }
}

void Solver::simplifySAT() {
  assert(numLevels_ == 0);
  for (; lastSimplify_ < trail_.size(); ++lastSimplify_) {
    Literal p = trail_[lastSimplify_];
    assign_[varOf(p)].seen = 1;
    simplifyShort(p);
    watches_[watchIndex(p)].general.clear();
    watches_[watchIndex(complement(p))].general.clear();
  }
  if (shuffle_) {
    randomShuffle(constraints_);
    randomShuffle(learnts_);
  }
  simplifyDB(constraints_);
  simplifyDB(learnts_);
  shuffle_ = false;
}

void Solver::simplifyShort(Literal p) {
  const Literal np = complement(p);
  WatchList& pos = watches_[watchIndex(p)];
  WatchList& neg = watches_[watchIndex(np)];

  // Implications triggered by p are satisfied by what p forced.
  pos.binary.clear();
  // Clauses (p v q) are satisfied: drop their other half from ~q's list.
  // The entry may already be gone.
  for (Literal q : neg.binary) watches_[watchIndex(complement(q))].binary.swapRemoveValue(p);
  numBinary_ -= neg.binary.size();
  neg.binary.clear();

  // Clauses (p v x v y) are satisfied.
  for (const TernaryPair& t : neg.ternary) {
    removeTernaryEntry(watches_[watchIndex(complement(t.first))].ternary, p);
    removeTernaryEntry(watches_[watchIndex(complement(t.second))].ternary, p);
  }
  numTernary_ -= neg.ternary.size();
  neg.ternary.clear();

  // Clauses (~p v x v y) lose ~p and become binary while x and y are free.
  for (const TernaryPair& t : pos.ternary) {
    Literal x = t.first, y = t.second;
    if (!isFree(x) || !isFree(y)) continue;
    removeTernaryEntry(watches_[watchIndex(complement(x))].ternary, np);
    removeTernaryEntry(watches_[watchIndex(complement(y))].ternary, np);
    --numTernary_;
    watches_[watchIndex(complement(x))].binary.push_back(y);
    watches_[watchIndex(complement(y))].binary.push_back(x);
    ++numBinary_;
  }
  pos.ternary.clear();
}

template <class C>
void Solver::simplifyDB(PodVector<C*>& list) {
  uint32_t j = 0;
  for (uint32_t i = 0; i != list.size(); ++i) {
    C* c = list[i];
    if (c->simplify(*this, shuffle_)) {
      c->destroy();
    } else {
      list[j++] = c;
    }
  }
  list.shrink(j);
}

template void Solver::simplifyDB(PodVector<Constraint*>&);
template void Solver::simplifyDB(PodVector<LearntConstraint*>&);

}  // namespace Plenk
