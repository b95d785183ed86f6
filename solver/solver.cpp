// Solver life cycle, assignment, watches and undo.
#include "solver/solver.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "extension/csp_solver.h"
#include "solver/random.h"

namespace Plenk {

// Variable 0 is a sentinel that is true from the start and never enters the trail, so undoing
// levels leaves it alone. Real variables therefore begin at 1, and numVars() subtracts one.
Solver::Solver() {
  VarState sentinel{};
  sentinel.value = value_true;
  sentinel.seen = 1;
  assign_.push_back(sentinel);
}

Solver::~Solver() { destroyDB(); }

void Solver::destroyDB() {
  for (Constraint* c : constraints_) destroyConstraint(c);
  for (LearntConstraint* c : learnts_) destroyConstraint(c);
  // Emptying the lists keeps a second call from freeing the same constraints again.
  constraints_.clear();
  learnts_.clear();
  randHeuristic_.reset();
}

// The address stays the same, but variables, constraints, strategies and the extension pointer all
// go back to their initial state.
void Solver::reset() {
  this->~Solver();
  new (this) Solver();
}

Var Solver::addVar(VarType t) {
  VarState st{};
  if (t == BODY_VAR) st.flags = VarState::bodyFlag;
  assign_.push_back(st);
  return assign_.size() - 1;
}

void Solver::startAddConstraints() {
  // Two lists per variable, sentinel included: 3 variables need 2 * (3 + 1) = 8.
  uint32_t lists = 2 * (numVars() + 1);
  while (watches_.size() < lists) watches_.push_back(WatchList());
  trail_.reserve(numVars());
  strategies_.heuristic()->startInit(*this);
}

void checkPointerAlignment() {
  int* probe = new int(0);
  bool misaligned = (reinterpret_cast<uintptr_t>(probe) & 3u) != 0;
  delete probe;
  if (misaligned) throw std::runtime_error("Unsupported Pointer-Alignment!");
}

bool Solver::endAddConstraints(bool initialLookahead) {
  checkPointerAlignment();
  if (strategies_.satPrePro() != nullptr) {
    // Taken out so that the clauses it hands back reach the solver itself.
    std::unique_ptr<SatPreprocessor> pre = strategies_.releaseSatPrePro();
    bool ok = pre->preprocess();
    // Put back before the result is tested, so the preprocessor stays installed even when the
    // problem is contradictory.
    strategies_.setSatPrePro(std::move(pre));
    if (!ok) return false;
  }
  if (simplify() && initialLookahead) probeInitialFailedLiterals();
  stats_.constraints = numBinary_ + numTernary_ + constraints_.size();
  stats_.binary = numBinary_;
  stats_.ternary = numTernary_;
  // Probing may also have ended in a conflict, so the heuristics are initialised only after this
  // test.
  if (!hasConflict()) {
    strategies_.heuristic()->endInit(*this);
    if (randHeuristic_ != nullptr) randHeuristic_->endInit(*this);
  }
  return !hasConflict();
}

// With a null reason, or with lookback off, the complement of p is all that is added. The conflict
// is emptied again in undoSequence().
void Solver::recordConflict(Literal p, const Antecedent& r) {
  if (strategies_.noLookback == 0 && !r.isNull()) r.reason(p, conflict_);
  conflict_.push_back(complement(p));
}

bool Solver::assume(Literal p) {
  ++stats_.choices;
  if (numLevels_ == levels_.size()) levels_.push_back(DecisionLevel());
  DecisionLevel& dl = levels_[numLevels_];
  // Taken before force() pushes p, so that decision() finds p at this position. The level count
  // also rises first, because force() stamps p with it.
  dl.trailPos = trail_.size();
  assert(dl.undo.empty());
  ++numLevels_;
  levelConflicts_.push_back(static_cast<uint32_t>(stats_.conflicts));
  return force(p, Antecedent());
}

bool Solver::addUnary(Literal p) {
  if (numLevels_ > 0) {
    // A fact found above level 0 would vanish with the current level, so it is also noted as
    // implied at level 0 and forced again after backtracking.
    addImplied(p, 0, Antecedent());
  } else {
    assign_[varOf(p)].seen = 1;
  }
  return force(p, Antecedent());
}

bool Solver::addBinary(Literal p, Literal q, bool asserting) {
  p = unmarked(p);
  q = unmarked(q);
  ++numBinary_;
  // For the clause "p or q", p becoming false makes q necessary, so q goes into the list of p's
  // complement, and the other way round. An asserting call expects q to be false already, as its
  // complement becomes the reason for p.
  watches_[watchIndex(complement(p))].binary.push_back(q);
  watches_[watchIndex(complement(q))].binary.push_back(p);
  return !asserting || force(p, Antecedent(complement(q)));
}

bool Solver::addTernary(Literal p, Literal q, Literal r, bool asserting) {
  p = unmarked(p);
  q = unmarked(q);
  r = unmarked(r);
  ++numTernary_;
  watches_[watchIndex(complement(p))].ternary.push_back(TernaryPair{q, r});
  watches_[watchIndex(complement(q))].ternary.push_back(TernaryPair{p, r});
  watches_[watchIndex(complement(r))].ternary.push_back(TernaryPair{p, q});
  return !asserting || force(p, Antecedent(complement(q), complement(r)));
}

void Solver::countLearnt(uint32_t size, ConstraintType t) {
  ++stats_.learnts;
  stats_.learntLits[t == CT_LOOP ? 1 : 0] += size;
  if (t == CT_LOOP) ++stats_.loops;
  if (size == 2) ++stats_.learntBinary;
  if (size == 3) ++stats_.learntTernary;
}

void Solver::addLearnt(LearntConstraint* c, uint32_t size, ConstraintType t) {
  ConstraintPtr<LearntConstraint> owned(c);
  learnts_.push_back(c);
  static_cast<void>(owned.release());
  countLearnt(size, t);
}

// Takes out the first match only; if c watches p twice, the second watch remains. Without a match
// nothing happens.
void Solver::removeWatch(Literal p, Constraint* c) {
  PodVector<ConstraintWatch>& w = watches_[watchIndex(p)].general;
  for (ConstraintWatch* it = w.begin(); it != w.end(); ++it) {
    if (it->constraint == c) {
      w.erase(it);
      return;
    }
  }
}

bool Solver::hasWatch(Literal p, Constraint* c) const {
  // The table is empty until startAddConstraints(), and a literal without a list has no watches.
  if (watchIndex(p) >= watches_.size()) return false;
  const PodVector<ConstraintWatch>& w = watches_[watchIndex(p)].general;
  for (const ConstraintWatch& cw : w) {
    if (cw.constraint == c) return true;
  }
  return false;
}

ConstraintWatch* Solver::findWatch(Literal p, Constraint* c) {
  PodVector<ConstraintWatch>& w = watches_[watchIndex(p)].general;
  for (ConstraintWatch& cw : w) {
    if (cw.constraint == c) return &cw;
  }
  return nullptr;
}

void Solver::removeUndoWatch(uint32_t level, Constraint* c) {
  // Level 0 has no undo list, and records above the current level are only kept for their storage.
  if (level == 0 || level > numLevels_) return;
  levels_[level - 1].undo.swapRemoveValue(c);
}

uint32_t Solver::numWatches(Literal p) const {
  if (watchIndex(p) >= watches_.size()) return 0;
  const WatchList& w = watches_[watchIndex(p)];
  return w.binary.size() + w.ternary.size() + w.general.size();
}

void Solver::eliminate(Var v, bool elim) {
  VarState& st = assign_[v];
  if (elim && !st.isEliminated()) {
    assert(st.value == value_free);
    st.flags |= VarState::eliminatedFlag;
    // The variable gets a value without entering the trail, so searches for free variables pass it
    // by. numFreeVars() makes up for this with numEliminated_: 10 variables, 4 on the trail and 2
    // eliminated leave 4 free.
    st.value = value_true;
    st.seen = 1;
    ++numEliminated_;
  } else if (!elim && st.isEliminated()) {
    st.flags &= static_cast<uint8_t>(~VarState::eliminatedFlag);
    st.value = value_free;
    st.seen = 0;
    --numEliminated_;
    strategies_.heuristic()->resurrect(v);
  }
}

bool Solver::decide() {
  DecisionHeuristic* h = strategies_.heuristic();
  if (randHeuristic_ != nullptr) {
    uint32_t r = randomDraw();
    // With probability 0.25, draws below 8192 choose the random heuristic, since 8192 / 32768 =
    // 0.25.
    if (randHeuristic_->probability > static_cast<double>(r) / 32768.0) h = randHeuristic_.get();
  }
  if (numFreeVars() == 0) return false;
  Literal p = h->select(*this);
  Var v = varOf(p);
  // No decision was made, so no level is opened, yet the result is true because free variables
  // remain.
  if (v == 0) return true;
  assert(value(v) == value_free && "the heuristic chose an assigned variable");
  if (strategies_.saveProgress) p = savedSignLiteral(assign_[v], p);
  // An assigned literal leaves a conflict; search resolves it.
  assume(p);
  return true;
}

void Solver::setRandomProbability(double p) {
  if (p <= 0.0) {
    randHeuristic_.reset();
    return;
  }
  if (p > 1.0) p = 1.0;
  if (randHeuristic_ == nullptr) {
    randHeuristic_.reset(new SelectRandom());
    randHeuristic_->endInit(*this);
  }
  randomShuffle(randHeuristic_->vars);
  randHeuristic_->cursor = 0;
  randHeuristic_->probability = p;
}

void Solver::undoLevel(bool saveValues) {
  assert(numLevels_ > 0);
  DecisionLevel& dl = levels_[numLevels_ - 1];
  uint32_t start = dl.trailPos;
  for (uint32_t i = trail_.size(); i-- > start;) {
    VarState& st = assign_[varOf(trail_[i])];
    // Must come before the value is cleared; decide() later takes the sign from these bits.
    if (saveValues) st.flags = static_cast<uint8_t>((st.flags & ~VarState::savedMask) | st.value);
    st.reason = Antecedent();
    st.level = 0;
    st.value = value_free;
    st.seen = 0;
  }
  // The trail is cut before the undo calls, so constraints see this level's literals as free,
  // while decisionLevel() still counts the level.
  trail_.shrink(start);
  // Entries may be appended to lower levels' lists meanwhile, not to this one.
  for (uint32_t i = 0; i != dl.undo.size(); ++i) dl.undo[i]->undoLevel(*this);
  levels_[numLevels_ - 1].undo.clear();
  --numLevels_;
  levelConflicts_.pop_back();
  queueFront_ = trail_.size();
}

void Solver::undoSequence(uint32_t L) {
  assert(L < numLevels_);
  conflict_.clear();
  // The heuristic is told first, while the literals are still assigned and on the trail.
  // levels_[L] is the record of level L + 1, the lowest one undone.
  strategies_.heuristic()->undoUntil(*this, levels_[L].trailPos);
  if (cspSolver_ != nullptr) cspSolver_->backjump(L);
  // The topmost level never saves its values. Going from level 5 to 2, level 5 is dropped unsaved,
  // and 4 and 3 are saved if saveProgress is set.
  undoLevel(false);
  while (numLevels_ > L) undoLevel(strategies_.saveProgress);
}

void Solver::undoUntil(uint32_t L) {
  // Levels up to btLevel_ hold decisions already flipped by backtrack(), so a jump must not pass
  // them: with btLevel_ 3, a request for 1 stops at 3.
  if (L < btLevel_) L = btLevel_;
  if (L >= numLevels_) return;
  undoSequence(L);
}

// Flips the latest decision one level lower, as a literal without a reason. If that or a
// re-asserted literal conflicts, the loop goes down another level until it succeeds or reaches the
// root level.
bool Solver::backtrack() {
  for (;;) {
    if (numLevels_ == rootLevel_) return false;
    // Read before the undo, which removes the decision from the trail.
    Literal d = complement(decision(numLevels_));
    btLevel_ = numLevels_ - 1;
    undoSequence(btLevel_);
    bool ok = force(d, Antecedent());
    // Re-assert literals implied at or below the new level; those implied
    // exactly at it are now assigned at their level and leave the list.
    uint32_t j = 0;
    for (uint32_t i = 0; i != implied_.size(); ++i) {
      const ImpliedLiteral& il = implied_[i];
      if (ok) ok = force(il.lit, il.ante);
      if (il.level != btLevel_) implied_[j++] = il;
    }
    implied_.shrink(j);
    if (ok) return true;
  }
}

void Solver::reassertTopLevelImplied() {
  assert(numLevels_ == 0);
  for (const ImpliedLiteral& il : implied_) {
    // The first conflict ends the loop, but the list is still emptied.
    if (il.level == 0 && !force(il.lit, il.ante)) break;
  }
  implied_.clear();
}

}  // namespace Plenk
