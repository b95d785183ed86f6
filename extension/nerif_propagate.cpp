// NerifSolver propagation: recording seed values, brute-force propagation
// over all t-atoms, the closure, regular and special nogoods, and the
// reasons of the literals they force.
//
// Reasons are pooled: a literal forced at decision level L keeps its reason
// until a backjump below L unassigns it, at which point the object moves to
// a spare list and is reused, so steady-state search allocates no reasons.
// A force that only meets a conflict needs its reason just long enough for
// the solver to copy the literals, and borrows one scratch object.
#include <cassert>
#include <iostream>
#include <memory>

#include "extension/nerif_solver.h"
#include "solver/solver.h"

namespace Plenk {

// ---- reasons ------------------------------------------------------------------

void NerifSolver::NerifConstraint::reason(const Literal& p, LitVec& out) {
  if (nerifDebug) {
    const Solver& s = *owner->solver;
    std::cerr << "  Offering Reason for " << description << "\n  isTrue=" << s.isTrue(p)
              << "; isFalse=" << s.isFalse(p) << "\n";
    for (Literal x : reasonLiterals) {
      std::cerr << "  var=" << varOf(x) << " trueValue=" << static_cast<int>(trueValue(x)) << "\n";
    }
  }
  // The literals are appended, so whatever out already holds stays in place.
  for (Literal x : reasonLiterals) out.push_back(x);
}

// Collects the reason into the owner's reasonScratch_, where it stays until the next call
// overwrites it; forceWithScratch has to follow before that. useSelf is set when c's own truth
// value is part of the explanation, that is, when literals of other t-atoms are forced, and left
// unset when c's own literal is forced.
void NerifSolver::NerifConstraint::createStandard(NerifSolver* owner, TAtom* c, bool useSelf,
                                                 bool reasonTruthValue) {
  const Solver& s = *owner->solver;
  LitVec& lits = owner->reasonScratch_;
  lits.clear();
  // Adds the seed's literal in the direction that is currently true, so a reason consists of true
  // literals only. A free literal adds nothing.
  auto contribute = [&s, &lits](const TAtom* t) {
    if (s.isTrue(t->literal)) {
      lits.push_back(t->literal);
    } else if (s.isFalse(t->literal)) {
      lits.push_back(complement(t->literal));
    }
  };
  if (nerifDebug) {
    std::cerr << "Generating Reason with the seed t-atoms of " << c->name << ", useSelf=" << useSelf
              << ", reasonTruthValue=" << reasonTruthValue << "\n";
  }
  if (useSelf) contribute(c);
  for (int f : owner->fTermsOf(c)) {
    const bool assigned = owner->termAssigned[f] != 0;
    if (nerifDebug) std::cerr << " term #=" << f << " reasons:";
    for (const TAtom* seed : owner->seedTAtoms[f]) {
      bool selected;
      if (!assigned) {
        // A seed that shares c's literal cannot explain that literal.
        if (seed->literal == c->literal) continue;
        // An f-term without a value is explained by its seeds of one truth value. The special
        // nogood asks for the false ones, since they are what keeps the f-term from getting a
        // value.
        selected = reasonTruthValue ? s.isTrue(seed->literal) : s.isFalse(seed->literal);
      } else {
        // With a value recorded, reasonTruthValue picks the seeds of that value, and otherwise
        // those of all other values. For X = 5 with seeds X#=5 and X#=6, true selects the first
        // and false the second.
        selected = (seed->seedValue == owner->termValue[f]) == reasonTruthValue;
      }
      if (!selected) continue;
      if (nerifDebug) {
        std::cerr << " " << (s.isTrue(seed->literal) ? "" : "not ") << seed->name;
      }
      contribute(seed);
    }
    if (nerifDebug) std::cerr << "\n";
  }
}

// Hands out a reason object tagged with the current decision level. It belongs to liveReasons_
// until backjump returns it to the spare list.
NerifSolver::NerifConstraint* NerifSolver::acquireReason() {
  // Kept by non-decreasing level, so that a backjump pops only from the end.
  assert(liveReasons_.empty() || liveReasons_.back().level <= solver->decisionLevel());
  // The reason leaves the spare list, or its owner, only once the live list
  // holds it.
  if (!spareReasons_.empty()) {
    NerifConstraint* r = spareReasons_.back();
    liveReasons_.push_back(LiveReason{r, solver->decisionLevel()});
    spareReasons_.pop_back();
    return r;
  }
  // The unique_ptr keeps the object until push_back has succeeded, so an allocation failure there
  // leaks nothing; afterwards the live list owns it and the destructor deletes it.
  std::unique_ptr<NerifConstraint> fresh(new NerifConstraint(this));
  liveReasons_.push_back(LiveReason{fresh.get(), solver->decisionLevel()});
  return fresh.release();
}

// Forces p with the literals that createStandard just left in reasonScratch_. Callers start with
// made at null after each createStandard and pass it to every force of the same loop, so several
// literals forced for one cause share a single reason object and the literals are copied once.
bool NerifSolver::forceWithScratch(Literal p, TAtom* c, NerifConstraint*& made) {
  Solver& s = *solver;
  // A literal that is already true keeps the reason it was assigned with, and no object is taken
  // from the pool.
  if (s.isTrue(p)) return true;
  if (reasonScratch_.empty()) return s.force(p, Antecedent());
  NerifConstraint* r = made;
  if (r == nullptr) {
    // Only a literal that really becomes assigned needs a reason that outlives this call.
    if (s.isFree(p)) {
      r = made = acquireReason();
    } else {
      // The force only records the conflict; the solver copies the literals.
      assert(s.isFalse(p));
      r = conflictReason_.get();
    }
    r->reasonLiterals.assign(reasonScratch_.begin(), reasonScratch_.end());
    r->description = c->name;
  }
  return s.force(p, Antecedent(r));
}

// ---- propagation --------------------------------------------------------------

bool NerifSolver::propagate(const LitVec& newLiterals, bool& again) {
  if (newLiterals.empty()) return true;
  if (nerifDebug) std::cerr << "propagate() --->\n";
  const Solver& s = *solver;
  for (Literal x : newLiterals) {
    const Var v = varOf(x);
    // varStart_ is sized when initialize runs, so a variable beyond that range has no t-atoms, and
    // reading its bucket would run past the end.
    if (v + 1 >= varStart_.size()) continue;
    // The t-atoms of variable v occupy positions varStart_[v] up to, but not including,
    // varStart_[v + 1]; several t-atoms can share one variable.
    for (uint32_t i = varStart_[v], end = varStart_[v + 1]; i != end; ++i) {
      TAtom* t = byVariable_[i].get();
      if (nerifDebug) {
        std::cerr << "PROPAGATE: " << constraintText(t->expression)
                  << "\n     isTrue=" << s.isTrue(t->literal) << "; isFalse=" << s.isFalse(t->literal)
                  << "\n";
      }
      // Only a true seed fixes a value; a false one merely rules a value out. recordTermAssignment
      // fails when the f-term already holds a different value, for instance when X#=3 becomes true
      // while X is 5.
      if (!t->isSeed || !s.isTrue(t->literal) || recordTermAssignment(t)) continue;
      // t is true, so forcing its complement records the conflict of t and
      // the seeds of the value its f-term already has.
      NerifConstraint::createStandard(this, t, false, true);
      NerifConstraint* made = nullptr;
      // The result needs no test: t is true, so its complement is false and the conflict is
      // certain.
      forceWithScratch(complement(t->literal), t, made);
      return false;
    }
  }
  again = false;
  return bruteForcePropagate(again);
}

// Makes one pass over all t-atoms, whichever literals changed. Seeds forced here do not record
// their values in this pass; that happens when their literals come back through propagate, so
// again has to report that there may be more to do.
bool NerifSolver::bruteForcePropagate(bool& again) {
  if (nerifDebug) std::cerr << "in NerifSolver::bruteForcePropagate()\n";
  Solver& s = *solver;
  again = false;
  for (uint32_t i = 0; i != byVariable_.size(); ++i) {
    TAtom* t = byVariable_[i].get();
    if (nerifDebug) {
      std::cerr << "var " << t->variable << " (" << t->name << ")\nchecking if constraint affected: "
                << constraintText(t->expression) << "\n";
    }
    bool truth;
    bool reasonTruthValue;
    TermValue left, right;
    // With both sides evaluated, the t-atom's truth is settled. For X + 1 = 6 and X = 5 its
    // literal is forced true, and the true seeds of X = 5 form the reason.
    if (getValueOfConstraint(t->leftCode, left) && getValueOfConstraint(t->rightCode, right)) {
      const int r = compare(left, t->expression.value, right, &evalMessage_);
      if (r < 0) fail(evalMessage_);
      truth = r == 1;
      reasonTruthValue = true;
      if (nerifDebug) std::cerr << "found dependent t-atom " << t->name << "\n";
    } else {
      if (nerifDebug) std::cerr << "  not all terms have a value!\n";
      // An open seed has nothing to derive here; the nogood checks below apply to the other
      // t-atoms.
      if (t->isSeed) continue;
      // A true t-atom can fix the values its open f-terms must take, a false one can rule out a
      // value that would make it true.
      if (s.isTrue(t->literal)) {
        if (nerifDebug) std::cerr << "closureNogood check on constraint " << t->name << "\n";
        if (!closureNogoodLeftToRight(t, again)) return false;
        if (s.isFalse(t->literal) && !regularNogoodLeftToRight(t, again)) return false;
      } else if (s.isFalse(t->literal)) {
        if (!regularNogoodLeftToRight(t, again)) return false;
      }
      if (!specialNogoodTriggered(t)) {
        if (nerifDebug) std::cerr << "  specialNogood not triggered\n";
        continue;
      }
      if (nerifDebug) std::cerr << "  specialNogood TRIGGERED!!!\n";
      // Some f-term can no longer get a value, so the t-atom cannot hold. Its reason is built from
      // false seeds instead of true ones.
      truth = false;
      reasonTruthValue = false;
    }
    // Tested before the force, after which the literal is no longer free.
    if (s.isFree(t->literal)) again = true;
    if (nerifDebug) {
      std::cerr << "  making t-atom " << t->name << (truth ? " true" : " false") << "\n";
    }
    NerifConstraint::createStandard(this, t, false, reasonTruthValue);
    NerifConstraint* made = nullptr;
    if (!forceWithScratch(truth ? t->literal : complement(t->literal), t, made)) return false;
  }
  return true;
}

// ---- nogoods ------------------------------------------------------------------

bool NerifSolver::closureNogoodLeftToRight(TAtom* c, bool& again) {
  if (nerifDebug) std::cerr << "in NerifSolver::closureNogoodLeftToRight()\n";
  open_.clear();
  for (int f : fTermsOf(c)) {
    // Without seeds there are no candidate values to enumerate, so this check cannot conclude
    // anything; specialNogoodTriggered deals with that case.
    if (seedTAtoms[f].empty()) return true;
    if (!termAssigned[f]) {
      if (nerifDebug) std::cerr << "term w/o assigned val: " << symbolName(f) << "\n";
      open_.push_back(f);
    }
  }
  const uint32_t n = static_cast<uint32_t>(open_.size());
  // These arrays run parallel to open_. commonValues_ holds the value an f-term had in the
  // satisfying combinations found so far, seen_ tells whether there was one, and inCommon_ drops
  // to 0 once a second, different value turns up.
  commonValues_.clear();
  commonValues_.resize(n, TermValue());
  inCommon_.clear();
  inCommon_.resize(n, 1);
  seen_.clear();
  seen_.resize(n, 0);
  nInCommon_ = static_cast<int>(n);
  if (n != 0) exploreRecursivelyClosure(c, 0);
  if (nerifDebug) std::cerr << "f-terms still in common: " << nInCommon_ << "\n";
  if (nInCommon_ < 1) return true;

  NerifConstraint::createStandard(this, c, true, true);
  NerifConstraint* made = nullptr;
  const Solver& s = *solver;
  for (uint32_t i = 0; i != n; ++i) {
    // If no combination satisfied the t-atom, seen_ is still 0 and commonValues_ holds only its
    // default, which must not be forced.
    if (!inCommon_[i] || !seen_[i]) continue;
    for (TAtom* seed : seedTAtoms[open_[i]]) {
      if (s.isFree(seed->literal)) again = true;
      if (seed->seedValue != commonValues_[i]) continue;
      if (nerifDebug) std::cerr << "going to force " << seed->name << "\n";
      if (!forceWithScratch(seed->literal, c, made)) return false;
      if (nerifDebug) std::cerr << "  succeeded!\n";
    }
  }
  if (nerifDebug) std::cerr << "returning true\nSHOULD WE LOOP UNTIL NO MORE CHANGES ARE MADE\n";
  return true;
}

// Tries every combination of seed values for the open f-terms, one f-term per recursion level, and
// tests c at the deepest. For X + Y = 3 with candidates 1, 2 for X and 2, 5 for Y, only X = 1, Y =
// 2 fits, so both stay common. With 1, 2 for Y as well, X = 2, Y = 1 also fits and both drop out.
// The work grows with the product of the seed counts, hence the early exits.
void NerifSolver::exploreRecursivelyClosure(TAtom* c, uint32_t depth) {
  if (nInCommon_ <= 0) return;
  const int f = open_[depth];
  const uint32_t n = static_cast<uint32_t>(open_.size());
  for (const TAtom* p : seedTAtoms[f]) {
    setTemporaryValue(f, p->seedValue);
    if (nerifDebug) {
      std::cerr << "trying " << symbolName(f) << " = " << valueToString(p->seedValue) << "\n";
    }
    if (depth + 1 < n) {
      exploreRecursivelyClosure(c, depth + 1);
    } else if (isTAtomSatisfied(c)) {
      for (uint32_t i = 0; i != n; ++i) {
        if (!inCommon_[i]) continue;
        const TermValue& current = termValue[open_[i]];
        if (!seen_[i] || commonValues_[i] == current) {
          seen_[i] = 1;
          commonValues_[i] = current;
        } else {
          inCommon_[i] = 0;
          --nInCommon_;
        }
      }
    }
    // The f-term was open on entry and must be open again before any exit, or later evaluations
    // would take the trial value for a recorded one.
    termAssigned[f] = 0;
    if (nInCommon_ <= 0) break;
  }
}

// Applies to a false t-atom with exactly one open f-term: a seed value that would make the t-atom
// true is excluded by forcing its seeds false. For X + Y = 7 false, Y = 3 and candidates 4 and 5
// for X, the value 4 is excluded.
bool NerifSolver::regularNogoodLeftToRight(TAtom* c, bool& again) {
  if (nerifDebug) std::cerr << "in NerifSolver::regularNogoodLeftToRight()\n";
  int open = -1;
  int numOpen = 0;
  for (int f : fTermsOf(c)) {
    if (seedTAtoms[f].empty()) return true;
    if (!termAssigned[f]) {
      if (numOpen++ == 0) open = f;
    }
  }
  if (numOpen != 1) return true;
  const TermValue* excluded = nullptr;
  for (const TAtom* d : seedTAtoms[open]) {
    setTemporaryValue(open, d->seedValue);
    const bool satisfied = isTAtomSatisfied(c);
    // The trial value is withdrawn before the result is looked at, so the break below cannot leave
    // it in place.
    termAssigned[open] = 0;
    if (satisfied) {
      // The pointer stays valid because it refers to the seed's own record, which does not move
      // during the search.
      excluded = &d->seedValue;
      break;
    }
  }
  if (excluded == nullptr) return true;
  if (nerifDebug) std::cerr << "excluding value " << valueToString(*excluded) << "\n";

  // The t-atom's own falsity belongs to the reason, together with the seeds of its f-terms that
  // have values.
  NerifConstraint::createStandard(this, c, true, true);
  NerifConstraint* made = nullptr;
  const Solver& s = *solver;
  for (TAtom* seed : seedTAtoms[open]) {
    if (s.isFree(seed->literal)) again = true;
    if (seed->seedValue != *excluded) continue;
    if (nerifDebug) std::cerr << "going to force not " << seed->name << "\n";
    if (!forceWithScratch(complement(seed->literal), c, made)) return false;
  }
  return true;
}

// Reports whether some f-term of t can no longer get a value, having either no seeds at all or
// only false ones. A single seed that is free or true is enough to keep an f-term alive.
bool NerifSolver::specialNogoodTriggered(TAtom* t) {
  const Solver& s = *solver;
  for (int f : fTermsOf(t)) {
    if (seedTAtoms[f].empty()) {
      if (nerifDebug) {
        std::cerr << "OOPS: no seed t-atoms found for term " << f
                  << ". Special nogood will be triggered...\n";
      }
      return true;
    }
    bool allFalse = true;
    for (const TAtom* seed : seedTAtoms[f]) {
      const bool isFalse = s.isFalse(seed->literal);
      if (nerifDebug) std::cerr << "t-atom " << seed->name << "... " << (isFalse ? "false!" : "NOT false!") << "\n";
      if (!isFalse) {
        allFalse = false;
        break;
      }
    }
    if (allFalse) return true;
  }
  return false;
}

}  // namespace Plenk
