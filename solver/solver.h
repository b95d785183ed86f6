// Plenk::Solver, the conflict-driven search engine.
//
// The assignment is a trail of literals with decision levels; each assigned
// variable records its level and its reason. Propagation follows watch
// lists, one per literal: binary implications first (no constraint call),
// ternary implications second, general constraint watches last. A
// constraint that wants to hear when literal x becomes false registers under
// the complement of x, so the list of a literal p holds what must happen
// when p becomes true.
//
// This file declares the state, the assignment and propagation operations
// (solver.cpp, propagate.cpp, simplify.cpp); conflict analysis, learnt
// nogood deletion and search live in analyze.cpp and search.cpp, the solve
// driver of solve.h in solve.cpp.
#ifndef ZORVANE_SOLVER_SOLVER_H
#define ZORVANE_SOLVER_SOLVER_H

#include <cassert>
#include <cstdint>
#include <memory>

#include "solver/clause.h"
#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/probing.h"
#include "solver/solver_strategies.h"

namespace Plenk {

class CSPSolver;

struct SolverStats {
  uint64_t models = 0;
  uint64_t conflicts = 0;
  uint64_t loops = 0;
  uint64_t choices = 0;
  uint64_t restarts = 0;
  uint64_t learntLits[2] = {0, 0};  // conflict nogoods, loop nogoods
  uint32_t constraints = 0;
  uint32_t binary = 0;
  uint32_t ternary = 0;
  uint32_t learnts = 0;
  uint32_t learntBinary = 0;
  uint32_t learntTernary = 0;
  uint32_t deleted = 0;
};

struct ConstraintWatch {
  Constraint* constraint;
  uint32_t data;
};

// When the list's literal becomes true, first or second must hold.
struct TernaryPair {
  Literal first;
  Literal second;
};

// Everything that must happen when one literal becomes true. Watch lists
// own buffers; they move but are never copied.
struct WatchList {
  LitVec binary;
  PodVector<TernaryPair> ternary;
  PodVector<ConstraintWatch> general;

  WatchList() = default;
  WatchList(WatchList&&) noexcept = default;
  WatchList& operator=(WatchList&&) noexcept = default;
  WatchList(const WatchList&) = delete;
  WatchList& operator=(const WatchList&) = delete;
};

struct DecisionLevel {
  uint32_t trailPos = 0;            // trail position of the level's decision
  PodVector<Constraint*> undo;      // undoLevel() runs when the level is undone

  DecisionLevel() = default;
  DecisionLevel(DecisionLevel&&) noexcept = default;
  DecisionLevel& operator=(DecisionLevel&&) noexcept = default;
  DecisionLevel(const DecisionLevel&) = delete;
  DecisionLevel& operator=(const DecisionLevel&) = delete;
};

// A literal assigned above the level at which it is really implied; it is
// forced again after backtracking below its assignment level.
struct ImpliedLiteral {
  Literal lit;
  uint32_t level;
  Antecedent ante;
};

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Destroys and rebuilds the solver in place.
  void reset();

  // ---- life cycle -------------------------------------------------------
  Var addVar(VarType t);
  // Sizes the watch table and trail; call once all variables exist.
  void startAddConstraints();
  // false: the problem is already contradictory.
  bool endAddConstraints(bool initialLookahead = false);
  void setCSPSolver(CSPSolver* csp) { cspSolver_ = csp; }
  CSPSolver* cspSolver() const { return cspSolver_; }

  // ---- accessors ----------------------------------------------------------
  uint32_t decisionLevel() const { return numLevels_; }
  uint32_t numVars() const { return assign_.size() - 1; }
  uint32_t numAssigned() const { return trail_.size(); }
  uint32_t numFreeVars() const { return numVars() - trail_.size() - numEliminated_; }
  uint8_t value(Var v) const { return assign_[v].value; }
  bool isTrue(Literal p) const { return assign_[varOf(p)].value == trueValue(p); }
  bool isFalse(Literal p) const { return assign_[varOf(p)].value == falseValue(p); }
  bool isFree(Literal p) const { return assign_[varOf(p)].value == value_free; }
  uint32_t level(Var v) const { return assign_[v].level; }
  Antecedent& reason(Var v) { return assign_[v].reason; }
  const Antecedent& reason(Var v) const { return assign_[v].reason; }
  VarState& state(Var v) { return assign_[v]; }
  const VarState& state(Var v) const { return assign_[v]; }
  PodVector<VarState>& assignment() { return assign_; }
  const PodVector<VarState>& assignment() const { return assign_; }
  const LitVec& trail() const { return trail_; }
  bool hasConflict() const { return !conflict_.empty(); }
  const LitVec& conflict() const { return conflict_; }
  LitVec& conflict() { return conflict_; }
  SolverStrategies& strategies() { return strategies_; }
  const SolverStrategies& strategies() const { return strategies_; }
  SolverStats& stats() { return stats_; }
  const SolverStats& stats() const { return stats_; }
  uint32_t queueFront() const { return queueFront_; }
  uint32_t numBinary() const { return numBinary_; }
  uint32_t numTernary() const { return numTernary_; }
  uint32_t numEliminated() const { return numEliminated_; }
  // Literals processed by unit propagation so far.
  uint64_t numPropagated() const { return numPropagated_; }
  uint32_t rootLevel() const { return rootLevel_; }
  uint32_t btLevel() const { return btLevel_; }
  void setRootLevel(uint32_t l) { rootLevel_ = l; }
  void setBtLevel(uint32_t l) { btLevel_ = l; }
  // Trail position of the decision of level l (1 <= l <= decisionLevel()).
  uint32_t levelStart(uint32_t l) const {
    assert(l >= 1 && l <= numLevels_);
    return levels_[l - 1].trailPos;
  }
  Literal decision(uint32_t l) const { return trail_[levelStart(l)]; }
  const PodVector<Constraint*>& constraints() const { return constraints_; }
  const PodVector<LearntConstraint*>& learnts() const { return learnts_; }
  const PodVector<ImpliedLiteral>& implied() const { return implied_; }
  const WatchList& watches(Literal p) const { return watches_[watchIndex(p)]; }
  SelectRandom* randomHeuristic() const { return randHeuristic_.get(); }
  bool shuffleRequested() const { return shuffle_; }
  void requestShuffle() { shuffle_ = true; }

  // ---- assignment ---------------------------------------------------------
  // Assigns p at the current level with reason r. false: p is false; the
  // conflict then holds r's reason literals (unless lookback is off) and
  // the complement of p.
  bool force(Literal p, const Antecedent& r) {
    VarState& st = assign_[varOf(p)];
    if (st.value == value_free) {
      st.value = trueValue(p);
      st.level = numLevels_;
      st.reason = r;
      trail_.push_back(unmarked(p));
      return true;
    }
    if (st.value == trueValue(p)) return true;
    recordConflict(p, r);
    return false;
  }
  // Opens a new decision level with p as its decision.
  bool assume(Literal p);
  bool addUnary(Literal p);
  bool addBinary(Literal p, Literal q, bool asserting);
  bool addTernary(Literal p, Literal q, Literal r, bool asserting);
  // Problem constraints of more than three literals, owned by the solver
  // (freed by the exception when the list cannot grow).
  void addConstraint(Constraint* c) {
    ConstraintPtr<Constraint> owned(c);
    constraints_.push_back(c);
    static_cast<void>(owned.release());
  }
  // A learnt nogood object, owned by the solver; counts it.
  void addLearnt(LearntConstraint* c, uint32_t size, ConstraintType t);
  // Counts a learnt nogood in the statistics.
  void countLearnt(uint32_t size, ConstraintType t);
  void addWatch(Literal p, Constraint* c, uint32_t data) {
    watches_[watchIndex(p)].general.push_back(ConstraintWatch{c, data});
  }
  void removeWatch(Literal p, Constraint* c);
  bool hasWatch(Literal p, Constraint* c) const;
  // The first watch of c in p's general list; null when there is none.
  ConstraintWatch* findWatch(Literal p, Constraint* c);
  void addUndoWatch(Constraint* c) {
    assert(numLevels_ > 0);
    levels_[numLevels_ - 1].undo.push_back(c);
  }
  // Appends c to the undo list of decision level `level` (1 .. current).
  void addUndoWatch(uint32_t level, Constraint* c) {
    assert(level >= 1 && level <= numLevels_);
    levels_[level - 1].undo.push_back(c);
  }
  void removeUndoWatch(uint32_t level, Constraint* c);
  uint32_t numWatches(Literal p) const;
  void eliminate(Var v, bool elim);
  void addImplied(Literal p, uint32_t level, const Antecedent& a) {
    implied_.push_back(ImpliedLiteral{unmarked(p), level, a});
  }

  // ---- propagation ------------------------------------------------------
  bool unitPropagate();
  // Unit propagation, the post propagator and the extension to a fixpoint.
  bool propagate();
  // false: every variable is assigned.
  bool decide();
  void setRandomProbability(double p);

  // ---- undo ---------------------------------------------------------------
  void undoLevel(bool saveValues);
  // Undoes every level above max(L, btLevel).
  void undoUntil(uint32_t L);
  // Chronological backtracking; false at the root level.
  bool backtrack();
  // At level 0: forces the implied literals recorded at level 0 again and
  // empties the list.
  void reassertTopLevelImplied();

  // ---- top-level simplification -----------------------------------------
  bool simplify();
  void simplifySAT();
  void simplifyShort(Literal p);

  // ---- probing (probing.cpp) -------------------------------------------
  // Probes p at a new decision level; a probe is no choice. true: no
  // conflict; p's count is stored in scores and the level undone; with
  // record, each variable of `kinds` assigned by the probe gets the implied
  // bit of its value and joins touched unless it had one. false: p failed
  // and resolveConflict() has handled it (its complement learnt and
  // asserted, not yet propagated).
  bool lookahead(Literal p, PodVector<ProbeScore>& scores, VarVec& touched, uint32_t kinds,
                 bool record);
  // One round of failed-literal detection from cursor once round the
  // variables: each free variable of `kinds` is probed on its preferred
  // literal, and on the complement too when both is set or it stands for an
  // atom and a body; literals already implied in the round are skipped.
  // true: a probe failed; cursor stays on its variable and the records of
  // the round are cleared. false: a full circle without a failed literal.
  bool failedLiteral(Var& cursor, PodVector<ProbeScore>& scores, uint32_t kinds, bool both,
                     VarVec& touched);
  // Assigns p and follows binary implications from it for at most
  // maxSteps + 1 trail positions (UINT32_MAX: no limit), then takes it all
  // back. Returns the number of literals assigned, p included; 0 when p's
  // variable is assigned. Propagation must be at its fixpoint.
  uint32_t propagateBinary(Literal p, uint32_t maxSteps);
  // At level 0: failed-literal rounds over all atoms, both literals each,
  // alternating with top-level simplification until a round finds nothing.
  // false: the problem is contradictory.
  bool probeInitialFailedLiterals();

  // ---- conflict analysis and learnt nogoods (analyze.cpp) --------------
  bool resolveConflict();
  uint32_t analyzeConflict(ClauseCreator& cc);
  void strengthenConflict(ClauseCreator& cc, uint32_t mask);
  bool isRedundant(Literal l, uint32_t mask);
  void reduceLearnts(float f);

  // ---- search (search.cpp) ----------------------------------------------
  // 1 model, 2 unsatisfiable, 0 conflict limit reached.
  int search(uint64_t maxConflicts, uint32_t maxLearnts, double randomProbability,
             bool localRestarts);

 private:
  friend class SolverTestAccess;

  void recordConflict(Literal p, const Antecedent& r);
  // Undoes levels down to L (< decisionLevel()).
  void undoSequence(uint32_t L);
  template <class C>
  void simplifyDB(PodVector<C*>& list);
  void reduceLearntsTo(float f);
  void destroyDB();

  SolverStats stats_;
  SolverStrategies strategies_;
  PodVector<VarState> assign_;
  PodVector<Constraint*> constraints_;
  PodVector<LearntConstraint*> learnts_;
  PodVector<ImpliedLiteral> implied_;
  LitVec conflict_;
  LitVec analysisLits_;
  LitVec trail_;
  // Level records are kept beyond numLevels_ so that their undo lists keep
  // their storage from one decision to the next.
  PodVector<DecisionLevel> levels_;
  uint32_t numLevels_ = 0;
  PodVector<uint32_t> levelConflicts_;
  PodVector<WatchList> watches_;
  uint32_t queueFront_ = 0;
  uint32_t numBinary_ = 0;
  uint32_t numTernary_ = 0;
  uint32_t lastSimplify_ = 0;
  uint32_t rootLevel_ = 0;
  uint32_t btLevel_ = 0;
  uint32_t numEliminated_ = 0;
  uint64_t numPropagated_ = 0;
  std::unique_ptr<SelectRandom> randHeuristic_;  // while the probability is positive
  bool shuffle_ = false;
  CSPSolver* cspSolver_ = nullptr;
  LitVec cspLits_;  // scratch: new t-atom literals handed to the extension
  LitVec redundantStack_;  // scratch of the recursive redundancy test
  // The learnt nogood of each conflict; restarted by analyzeConflict, so
  // that its literal buffer is reused instead of allocated per conflict.
  ClauseCreator learntCreator_{*this};
};

// Throws std::runtime_error("Unsupported Pointer-Alignment!") when heap
// addresses are not 4-byte aligned (the reason tags need two free bits).
void checkPointerAlignment();

}  // namespace Plenk

#endif
