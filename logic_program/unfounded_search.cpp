// The unfounded-set search, loop nogoods and reasons.
//
// After every unit-propagation fixpoint the atoms whose source body failed
// look for new support (findSource): an atom is supported by a body of
// another SCC that is not false, or by a body of its own SCC that has a
// source itself; otherwise the SCC preds of its bodies join the set under
// search. What is left without support when the set closes is unfounded
// (the greatest unfounded set reachable from the atom, as in smodels'
// source-pointer technique), and its atoms are made false.
//
// The reason of an unfounded set U is the set of false literals that keep
// every body of U from supporting it: the false external bodies, and for
// the bodies of U's SCC the false literals that do not depend on U. Each
// atom a of U then gets the loop nogood (not a or some reason literal
// true), as a clause per atom, one LoopFormula for all of them, or no
// nogood at all with the check itself answering for the reason.
#include <cassert>

#include "logic_program/unfounded_check.h"
#include "solver/clause.h"
#include "solver/loop_formula.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

constexpr uint8_t reasonMark = 1;

void clearReasonMark(Solver& s, Literal x) {
  s.state(varOf(x)).mark &= static_cast<uint8_t>(~3u);
}

}  // namespace

bool DefaultUnfoundedCheck::propagate() {
  return loopMode_ == noLookback ? falsifyUnfoundedSets() : assertUnfoundedSets();
}

void DefaultUnfoundedCheck::reset() {
  for (UfsAtomNode* a : lostSourceQueue_) a->clearFlag(UfsAtomNode::inLostSourceQueue);
  lostSourceQueue_.clear();
  for (UfsAtomNode* a : unfoundedSet_) a->clearFlag(UfsAtomNode::inUnfoundedSet);
  unfoundedSet_.clear();
  // The conflict undoes the level whose assignments caused these pending
  // invalidations; the counts of the bodies never saw them.
  for (UfsAtomNode* a : sourceQueue_) {
    assert(a->sourceBody() != nullptr);
    a->source &= ~UfsAtomNode::invalidBit;
  }
  sourceQueue_.clear();
  invalidBodies_.clear();
  loopAtoms_.clear();
  if (clauseCreator_) clauseCreator_->start();
}

void DefaultUnfoundedCheck::reason(const Literal& p, LitVec& out) {
  assert(varOf(p) >= 1 && varOf(p) <= reasonTable_.size());
  const LitVec& r = reasonTable_[varOf(p) - 1];
  out.insert(out.end(), r.begin(), r.end());
}

// ---- the search ---------------------------------------------------------------

bool DefaultUnfoundedCheck::findUnfoundedSet() {
  if (!sourceQueue_.empty()) propagateSources();
  // Entries may repeat; the lost-source flag keeps each atom queued once.
  for (uint32_t i = 0; i < invalidBodies_.size(); ++i) {
    UfsBodyNode* b = invalidBodies_[i];
    for (UfsAtomNode** it = b->succs.get(); *it != nullptr; ++it) {
      UfsAtomNode* h = *it;
      if (h->sourceBody() != b) continue;
      if (h->hasValidSource()) {
        h->invalidateSource();
        sourceQueue_.push_back(h);
      }
      queueLostSource(h);
    }
  }
  propagateSources();
  invalidBodies_.clear();
  const Solver& s = solver();
  while (!lostSourceQueue_.empty()) {
    UfsAtomNode* h = lostSourceQueue_.front();
    lostSourceQueue_.pop();
    h->clearFlag(UfsAtomNode::inLostSourceQueue);
    if (!h->hasValidSource() && !s.isFalse(h->lit) && !findSource(h)) return true;
  }
  return false;
}

bool DefaultUnfoundedCheck::findSource(UfsAtomNode* h) {
  const Solver& s = solver();
  if (!h->hasFlag(UfsAtomNode::inUnfoundedSet)) {
    h->setFlag(UfsAtomNode::inUnfoundedSet);
    unfoundedSet_.push(h);
  }
  PodVector<UfsAtomNode*>& unsourced = stillUnsourced_;
  unsourced.clear();
  bool found = false;
  while (!unfoundedSet_.empty()) {
    UfsAtomNode* p = unfoundedSet_.front();
    unfoundedSet_.pop();
    if (p->hasValidSource()) {
      p->clearFlag(UfsAtomNode::inUnfoundedSet);
      continue;
    }
    for (UfsBodyNode** it = p->preds.get(); *it != nullptr; ++it) {
      UfsBodyNode* r = *it;
      if (s.isFalse(r->lit)) continue;
      if (r->scc() != p->scc() || r->hasSource()) {
        p->clearFlag(UfsAtomNode::inUnfoundedSet);
        setSource(r, p);
        propagateSources();
        found = true;
        break;
      }
      for (UfsAtomNode** a = r->preds.get(); *a != nullptr; ++a) {
        UfsAtomNode* q = *a;
        if (q->hasValidSource() || s.isFalse(q->lit) || q->hasFlag(UfsAtomNode::inUnfoundedSet)) {
          continue;
        }
        q->setFlag(UfsAtomNode::inUnfoundedSet);
        unfoundedSet_.push(q);
      }
    }
    if (!p->hasValidSource()) unsourced.push_back(p);
  }
  unfoundedSet_.swapContents(unsourced);
  if (found) {
    // Sources found later may have reached atoms set aside before.
    unfoundedSet_.filter([](UfsAtomNode* a) {
      if (!a->hasValidSource()) return true;
      a->clearFlag(UfsAtomNode::inUnfoundedSet);
      return false;
    });
  }
  return unfoundedSet_.empty();
}

// ---- falsifying unfounded sets ------------------------------------------------

bool DefaultUnfoundedCheck::assertUnfoundedSets() {
  Solver& s = solver();
  while (findUnfoundedSet()) {
    clauseCreator_->start();
    while (!unfoundedSet_.empty()) {
      UfsAtomNode* a = unfoundedSet_.front();
      // On failure the atom stays in the set, which reset empties.
      if (!s.isFalse(a->lit) && !assertAtom(a->lit)) return false;
      unfoundedSet_.pop();
      a->clearFlag(UfsAtomNode::inUnfoundedSet);
    }
    if (!loopAtoms_.empty()) createLoopFormula();
  }
  return true;
}

bool DefaultUnfoundedCheck::falsifyUnfoundedSets() {
  Solver& s = solver();
  clauseCreator_->start();
  while (findUnfoundedSet()) {
    while (!unfoundedSet_.empty()) {
      UfsAtomNode* a = unfoundedSet_.front();
      if (!s.force(complement(a->lit), Antecedent())) return false;
      unfoundedSet_.pop();
      a->clearFlag(UfsAtomNode::inUnfoundedSet);
    }
    if (!s.unitPropagate()) return false;
  }
  return true;
}

bool DefaultUnfoundedCheck::assertAtom(Literal a) {
  Solver& s = solver();
  ClauseCreator& cc = *clauseCreator_;
  const Literal notA = complement(a);
  // The first atom of a set collects the reasons; later ones reuse them,
  // except in distinctReason mode.
  const bool reuse = loopMode_ != distinctReason && cc.size() != 0;
  if (!reuse) {
    if (s.isTrue(a)) {
      cc.startAsserting(CT_LOOP, a);
      complementReasons_ = true;
      collectReasons();
      s.conflict().assign(cc.lits().begin(), cc.lits().end());
      cc.start();
      return false;
    }
    cc.startAsserting(CT_LOOP, notA);
    complementReasons_ = loopMode_ == noReason;
    collectReasons();
    if (loopMode_ == noReason) {
      storeReason(a);
      return propagateAssertion(s.force(notA, Antecedent(constraintSide())));
    }
    if (loopMode_ == sharedReason && cc.size() >= 4) {
      loopAtoms_.push_back(notA);
      return propagateAssertion(s.force(notA, Antecedent()));
    }
    return propagateAssertion(cc.create());
  }

  if (s.isTrue(a)) {
    if (!loopAtoms_.empty()) createLoopFormula();
    LitVec& conflict = s.conflict();
    conflict.clear();
    conflict.push_back(a);
    for (uint32_t i = 1; i < cc.size(); ++i) {
      if (loopMode_ == noReason) {
        conflict.push_back(cc[i]);
      } else if (complement(cc[i]) != a) {
        conflict.push_back(complement(cc[i]));
      }
    }
    return false;
  }
  if (loopMode_ == noReason) {
    storeReason(a);
    return propagateAssertion(s.force(notA, Antecedent(constraintSide())));
  }
  if (loopMode_ == sharedReason && cc.size() > 3) {
    const bool ok = s.force(notA, Antecedent());
    loopAtoms_.push_back(notA);
    return propagateAssertion(ok);
  }
  cc.setAssertingLiteral(notA);
  return propagateAssertion(cc.create());
}

bool DefaultUnfoundedCheck::propagateAssertion(bool ok) {
  if (ok && solver().unitPropagate()) return true;
  if (!loopAtoms_.empty()) createLoopFormula();
  return false;
}

void DefaultUnfoundedCheck::storeReason(Literal a) {
  Solver& s = solver();
  if (reasonTable_.size() < s.numVars()) reasonTable_.resize(s.numVars());
  const ClauseCreator& cc = *clauseCreator_;
  reasonTable_[varOf(a) - 1].assign(cc.lits().begin() + 1, cc.lits().end());
}

void DefaultUnfoundedCheck::collectReasons() {
  Solver& s = solver();
  const uint32_t scc = unfoundedSet_.front()->scc();
  for (UfsAtomNode* u : unfoundedSet_) {
    if (s.isFalse(u->lit)) continue;
    for (UfsBodyNode** it = u->preds.get(); *it != nullptr; ++it) {
      UfsBodyNode* r = *it;
      if (r->hasFlag(UfsBodyNode::marked)) continue;
      r->setFlag(UfsBodyNode::marked);
      markedBodies_.push_back(r);
      if (r->scc() == scc) {
        r->addReasonLiterals(*this);
      } else if (s.isFalse(r->lit)) {
        addReasonLiteral(r->lit, r);
      }
    }
  }
  for (UfsBodyNode* r : markedBodies_) {
    r->clearFlag(UfsBodyNode::marked);
    clearReasonMark(s, r->lit);
  }
  for (Literal x : markedLiterals_) clearReasonMark(s, x);
  markedBodies_.clear();
  markedLiterals_.clear();
}

void DefaultUnfoundedCheck::addReasonLiteral(Literal x, const UfsBodyNode* r) {
  Solver& s = solver();
  VarState& st = s.state(varOf(x));
  if ((st.mark & reasonMark) != 0 || st.level == 0) return;
  st.mark |= reasonMark;
  if (x != r->lit) markedLiterals_.push_back(x);
  ClauseCreator& cc = *clauseCreator_;
  if (!complementReasons_) {
    cc.add(x);
  } else if (complement(x) != cc[0]) {
    cc.add(complement(x));
  }
}

void DefaultUnfoundedCheck::createLoopFormula() {
  Solver& s = solver();
  ClauseCreator& cc = *clauseCreator_;
  const uint32_t n = loopAtoms_.size();
  assert(n != 0);
  if (n == 1) {
    // The atom was forced without a reason; the clause becomes it.
    cc.setAssertingLiteral(loopAtoms_[0]);
    Clause* c = nullptr;
    cc.create(&c);
    assert(c != nullptr);
    if (c != nullptr) s.reason(varOf(loopAtoms_[0])) = Antecedent(c);
  } else {
    const uint32_t k = cc.size() - 1;
    assert(k >= 3 && cc.secondWatch() >= 1);
    LoopFormula* f = LoopFormula::newLoopFormula(s, k + n, cc.lits().begin() + 1, k,
                                                 cc.secondWatch() - 1);
    s.addLearnt(f, k + n, CT_LOOP);
    for (Literal x : loopAtoms_) {
      s.reason(varOf(x)) = Antecedent(f);
      f->addAtom(x, s);
    }
    f->updateHeuristic(s);
  }
  loopAtoms_.clear();
}

// ---- reason literals of the bodies ---------------------------------------------

void UfsNormal::addReasonLiterals(DefaultUnfoundedCheck& check) {
  const Solver& s = check.solver();
  for (DefaultUnfoundedCheck::UfsAtomNode** a = preds.get(); *a != nullptr; ++a) {
    // A body that needs an atom of the set does not support it anyway.
    if ((*a)->hasFlag(DefaultUnfoundedCheck::UfsAtomNode::inUnfoundedSet) &&
        !s.isFalse((*a)->lit)) {
      return;
    }
  }
  if (s.isFalse(lit)) {
    check.addReasonLiteral(lit, this);
    return;
  }
  // Not false, yet needing no atom of the set: the atoms it needed left the
  // set false (with distinct reasons the set shrinks atom by atom), and
  // propagation has not made the body false, as when the clauses of the
  // completion are still with the SAT preprocessor. Those atoms are the
  // reason.
  for (DefaultUnfoundedCheck::UfsAtomNode** a = preds.get(); *a != nullptr; ++a) {
    if (s.isFalse((*a)->lit)) check.addReasonLiteral((*a)->lit, this);
  }
}

void UfsAggregate::addReasonLiterals(DefaultUnfoundedCheck& check) {
  const Solver& s = check.solver();
  if (s.isFalse(lit)) {
    int64_t rest = totalWeight_;
    for (uint32_t i = 0; preds[i] != nullptr; ++i) {
      const DefaultUnfoundedCheck::UfsAtomNode* a = preds[i];
      if (!a->hasFlag(DefaultUnfoundedCheck::UfsAtomNode::inUnfoundedSet) || s.isFalse(a->lit)) {
        continue;
      }
      rest -= predWeight(i);
      if (rest < bound_) return;  // cannot reach the bound without the set
    }
    check.addReasonLiteral(lit, this);
    return;
  }
  for (uint32_t i = 0; i != numExternal_; ++i) {
    if (s.isFalse(externalLits_[i])) check.addReasonLiteral(externalLits_[i], this);
  }
  for (DefaultUnfoundedCheck::UfsAtomNode** a = preds.get(); *a != nullptr; ++a) {
    if (s.isFalse((*a)->lit)) check.addReasonLiteral((*a)->lit, this);
  }
}

}  // namespace Plenk
