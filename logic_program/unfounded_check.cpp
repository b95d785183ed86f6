// The unfounded-set check's nodes, source pointers and watches.
//
// init builds one node per atom of a non-trivial SCC and per body that
// defines such an atom or contains one positively, and gives every atom
// that can be supported from outside its SCC a source. Sources then spread
// along the SCC (propagateSources): a body whose SCC preds all have valid
// sources, or whose external literals and sourced preds reach its bound,
// becomes the source of its heads. Losing a source spreads the same way,
// flipping the invalid bit of the heads that rested on the body; the search
// for new support is left to the post propagator.
#include "logic_program/unfounded_check.h"

#include <algorithm>
#include <functional>

#include "logic_program/program_builder.h"
#include "solver/clause.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

// Terminators of node lists that were never filled.
DefaultUnfoundedCheck::UfsBodyNode** const noBodies =
    DefaultUnfoundedCheck::NodeListDelete<DefaultUnfoundedCheck::UfsBodyNode>::empty;
DefaultUnfoundedCheck::UfsAtomNode** const noAtoms =
    DefaultUnfoundedCheck::NodeListDelete<DefaultUnfoundedCheck::UfsAtomNode>::empty;

// A null-terminated copy of nodes[0 .. n).
template <class T>
DefaultUnfoundedCheck::NodeListPtr<T> copyNodeList(T* const* nodes, uint32_t n) {
  // The sum is taken in size_t so that n + 1 cannot wrap. The extra slot holds the null on which
  // the loops over preds and succs stop.
  DefaultUnfoundedCheck::NodeListPtr<T> list(new T*[size_t{n} + 1]);
  for (uint32_t i = 0; i != n; ++i) list[i] = nodes[i];
  list[n] = nullptr;
  return list;
}

// Setting the flag again changes nothing, so callers may freeze a shared variable each time they
// meet it.
void freezeVariable(Solver& s, Literal x) { s.state(varOf(x)).flags |= VarState::frozenFlag; }

// A body without a weight array counts each literal as 1, so cardinality and weight bodies share
// the code in UfsAggregate::init.
int32_t bodyWeight(const BuilderBody& b, uint32_t i) {
  const int32_t* w = b.aggregate ? b.aggregate->weights.get() : nullptr;
  return w != nullptr ? w[i] : 1;
}

}  // namespace

// ---- nodes ----------------------------------------------------------------

DefaultUnfoundedCheck::UfsAtomNode::UfsAtomNode(Literal x, uint32_t scc)
    : UfsNode(x, scc), preds(noBodies), succs(noBodies) {}

DefaultUnfoundedCheck::UfsBodyNode::UfsBodyNode(Literal x, uint32_t scc)
    : UfsNode(x, scc), preds(noAtoms), succs(noAtoms) {}

DefaultUnfoundedCheck::UfsBodyNode::~UfsBodyNode() = default;

void DefaultUnfoundedCheck::UfsBodyNode::handleFalseLiteral(DefaultUnfoundedCheck&, uint32_t) {}

// predCount_ holds two things: the choice mark in choiceFlag and, below it, the number of preds
// still without a source. Updates must leave the mark alone, hence the assertion count <
// choiceFlag in init.
UfsNormal::UfsNormal(Literal x, uint32_t scc, bool choice)
    : UfsBodyNode(x, scc), predCount_(choice ? choiceFlag : 0) {}

bool UfsNormal::init(NodeList which, const BuilderBody&, const DefaultUnfoundedCheck::AtomTable&,
                     DefaultUnfoundedCheck& check,
                     DefaultUnfoundedCheck::UfsAtomNode* const* nodes, uint32_t count) {
  if (which == predList) {
    assert(preds.get() == noAtoms && count < choiceFlag);
    if (count != 0) preds = copyNodeList(nodes, count);
    predCount_ = (predCount_ & choiceFlag) | count;
  } else {
    assert(succs.get() == noAtoms);
    if (count != 0) succs = copyNodeList(nodes, count);
    // A choice body does not force its heads: a head that becomes false
    // must not keep resting on it.
    if (isChoice()) {
      // The watch fires when the head becomes false. Its data is the head's index in succs, which
      // handleFalseLiteral uses to find the head without a search.
      for (uint32_t i = 0; i != count; ++i) check.addWatch(complement(succs[i]->lit), this, i);
    }
  }
  // True for a body without SCC preds: it can serve as a source at once. addBodyNode uses this
  // result only from the predList call.
  return unsourcedPreds() == 0;
}

bool UfsNormal::addSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode&) {
  assert(unsourcedPreds() > 0);
  --predCount_;
  return unsourcedPreds() == 0;
}

// True only on the step from 0 to 1 missing preds. With three preds, the first loss returns true
// and the second false, because the heads were already invalidated by the first.
bool UfsNormal::removeSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode&) {
  ++predCount_;
  return unsourcedPreds() == 1;
}

// The head goes to sourceQueue_ so that propagateSources takes the loss on to the bodies
// containing it. It is not put into the lost-source queue, since a false atom needs no new
// support.
void UfsNormal::handleFalseLiteral(DefaultUnfoundedCheck& check, uint32_t data) {
  DefaultUnfoundedCheck::UfsAtomNode* head = succs[data];
  if (head->sourceBody() == this && head->hasValidSource()) {
    head->invalidateSource();
    check.sourceQueue_.push_back(head);
  }
}

UfsAggregate::UfsAggregate(Literal x, uint32_t scc) : UfsBodyNode(x, scc) {}

// Binary search in predOrder_, which init sorts by node address. weights_[0] holds the number of
// preds, so weights_[1 + position] is the weight of the pred found. If a node occurs more than
// once, its lowest position is returned.
uint32_t UfsAggregate::predPosition(const DefaultUnfoundedCheck::UfsAtomNode& a) const {
  assert(predOrder_ != nullptr);
  const uint32_t n = static_cast<uint32_t>(weights_[0]);
  const PredPosition* first = predOrder_.get();
  const PredPosition* it = std::lower_bound(
      first, first + n, &a, [](const PredPosition& x, const DefaultUnfoundedCheck::UfsAtomNode* y) {
        // std::less orders pointers into separate allocations, which a plain < does not guarantee.
        // The sort in init must use the same order.
        return std::less<const DefaultUnfoundedCheck::UfsAtomNode*>()(x.node, y);
      });
  assert(it != first + n && it->node == &a && "a is a pred of the body");
  return it->position;
}

// The predList call has to come first: it sets the weights and the bound that the succList call
// compares. The preds passed in must be in the order of the body's literals.
bool UfsAggregate::init(NodeList which, const BuilderBody& b,
                        const DefaultUnfoundedCheck::AtomTable& atoms,
                        DefaultUnfoundedCheck& check,
                        DefaultUnfoundedCheck::UfsAtomNode* const* nodes, uint32_t count) {
  if (which == succList) {
    assert(succs.get() == noAtoms);
    if (count != 0) succs = copyNodeList(nodes, count);
    return sourcedWeight_ + externalWeight_ >= bound_;
  }
  assert(preds.get() == noAtoms && checkOwner_ == nullptr);
  checkOwner_ = &check;
  Solver& s = check.solver();
  const uint32_t* lits = b.lits();
  uint32_t external = 0;
  // Counts the external literals with the same conditions as the filling loop below. The arrays
  // are allocated to exactly this size, so a change to one loop must be made in the other.
  for (uint32_t j = 0; j != b.size; ++j) {
    const BuilderAtom& a = *atoms[varOf(lits[j])];
    if (j < b.positives) {
      external += a.scc != scc() && !s.isFalse(a.lit);
    } else {
      external += !s.isTrue(a.lit);
    }
  }
  if (count != 0) preds = copyNodeList(nodes, count);
  externalLits_.reset(new Literal[external]);
  if (b.aggregate && b.aggregate->weights) {
    // Layout: the pred count, then the pred weights, then the external weights. With two preds and
    // one external literal there are four entries, and the external weight is at 1 + 2 + 0 = 3.
    weights_.reset(new int32_t[size_t{count} + external + 1]);
    weights_[0] = static_cast<int32_t>(count);
  }

  uint32_t pred = 0;
  for (uint32_t j = 0; j != b.size; ++j) {
    const BuilderAtom& a = *atoms[varOf(lits[j])];
    const int32_t w = bodyWeight(b, j);
    assert(w >= 0);
    // The weight sits above a low bit that marks external literals. An external literal of weight
    // 3 gets 7: 7 & 1 is 1 and 7 >> 1 is 3. A pred of the same weight gets 6.
    const uint32_t data = static_cast<uint32_t>(w) << 1;
    if (j < b.positives) {
      if (s.isFalse(a.lit)) continue;
      totalWeight_ += w;
      if (a.scc == scc()) {
        assert(preds[pred] != nullptr && preds[pred]->lit == a.lit);
        if (weights_) weights_[1 + pred] = w;
        ++pred;
        check.addWatch(complement(a.lit), this, data);
      } else {
        externalWeight_ += w;
        if (weights_) weights_[1 + count + numExternal_] = w;
        externalLits_[numExternal_++] = a.lit;
        check.addWatch(complement(a.lit), this, data | 1u);
        freezeVariable(s, a.lit);
      }
    } else if (!s.isTrue(a.lit)) {
      // An atom without a variable is constantly false, so its negation is
      // external support that never goes away: counted, never watched.
      totalWeight_ += w;
      externalWeight_ += w;
      if (weights_) weights_[1 + count + numExternal_] = w;
      externalLits_[numExternal_++] = complement(a.lit);
      if (hasVariable(a.lit)) {
        check.addWatch(a.lit, this, data | 1u);
        freezeVariable(s, a.lit);
      }
    }
  }
  assert(pred == count && numExternal_ == external);
  // Positions are needed only to look up differing weights, so a body without a weight array has
  // no order table.
  if (weights_ && count != 0) {
    predOrder_.reset(new PredPosition[count]);
    for (uint32_t i = 0; i != count; ++i) predOrder_[i] = PredPosition{preds[i], i};
    std::sort(predOrder_.get(), predOrder_.get() + count,
              [](const PredPosition& x, const PredPosition& y) {
                std::less<const DefaultUnfoundedCheck::UfsAtomNode*> before;
                if (x.node != y.node) return before(x.node, y.node);
                return x.position < y.position;
              });
  }
  bound_ = b.bound();
  sourcedWeight_ = 0;
  // No pred has been counted as sourced yet, so only external support can make the body a source
  // here.
  return externalWeight_ >= bound_;
}

// Recomputes the external weight from the current assignment, because handleFalseLiteral only ever
// subtracts and literals may have become unassigned since. The sourced weight is kept as it is.
bool UfsAggregate::hasSource() {
  const Solver& s = checkOwner_->solver();
  externalWeight_ = 0;
  for (uint32_t i = 0; i != numExternal_; ++i) {
    if (!s.isFalse(externalLits_[i])) externalWeight_ += externalLitWeight(i);
  }
  return sourcedWeight_ + externalWeight_ >= bound_;
}

// True only when this pred lifts the sum over the bound. With bound 5 and external weight 2, a
// pred of weight 3 returns true; a later one of weight 1 returns false, as the heads have been
// offered this source already.
bool UfsAggregate::addSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) {
  const bool below = sourcedWeight_ + externalWeight_ < bound_;
  sourcedWeight_ += weightOfPred(a);
  return below && sourcedWeight_ + externalWeight_ >= bound_;
}

bool UfsAggregate::removeSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) {
  sourcedWeight_ -= weightOfPred(a);
  // Support that rests on preds at all is searched for again.
  return externalWeight_ < bound_;
}

void UfsAggregate::handleFalseLiteral(DefaultUnfoundedCheck& check, uint32_t data) {
  if ((data & 1u) != 0) externalWeight_ -= data >> 1;
  // A body that is no atom's source needs no check, and one whose external literals alone reach
  // the bound still supports its heads. For a false pred the sourced weight stays unchanged here;
  // it follows when propagateSources handles that atom.
  if (sourcedCount != 0 && externalWeight_ < bound_) check.invalidBodies_.push_back(this);
}

// ---- the check --------------------------------------------------------------

DefaultUnfoundedCheck::DefaultUnfoundedCheck(LoopMode mode) : loopMode_(mode) {}

DefaultUnfoundedCheck::~DefaultUnfoundedCheck() { releaseNodes(); }

// The node vectors own their nodes; watchTable_ and invalidBodies_ only point to them and are
// emptied along with them. Dropping the clause creator makes the next init build one for the
// solver it is given.
void DefaultUnfoundedCheck::releaseNodes() {
  for (UfsAtomNode* n : atomNodes_) delete n;
  for (UfsBodyNode* n : bodyNodes_) delete n;
  atomNodes_.clear();
  bodyNodes_.clear();
  invalidBodies_.clear();
  watchTable_.clear();
  clauseCreator_.reset();
  // Swapping with a temporary also gives the memory back, which clear need not do.
  PodVector<LitVec>().swap(reasonTable_);
}

// The index table stores the position plus one, so that 0 can mean "no node": the first node is
// stored as 1.
const DefaultUnfoundedCheck::UfsAtomNode* DefaultUnfoundedCheck::atomNode(uint32_t atomId) const {
  if (atomId >= atomNodeIndex_.size() || atomNodeIndex_[atomId] == 0) return nullptr;
  return atomNodes_[atomNodeIndex_[atomId] - 1];
}

const DefaultUnfoundedCheck::UfsBodyNode* DefaultUnfoundedCheck::bodyNode(uint32_t bodyId) const {
  if (bodyId >= bodyNodeIndex_.size() || bodyNodeIndex_[bodyId] == 0) return nullptr;
  return bodyNodes_[bodyNodeIndex_[bodyId] - 1];
}

// Can be called again as the program grows: the index tables are extended with zeros and only
// atoms from firstAtom on are initialised. Returns false when the solver refuses to make an
// unsupported atom false.
bool DefaultUnfoundedCheck::init(Solver& s, const AtomTable& atoms, const BodyTable& bodies,
                                 uint32_t firstAtom) {
  solver_ = &s;
  if (!clauseCreator_) clauseCreator_.reset(new ClauseCreator(s));
  if (atomNodeIndex_.size() < atoms.size()) atomNodeIndex_.resize(atoms.size(), 0);
  if (bodyNodeIndex_.size() < bodies.size()) bodyNodeIndex_.resize(bodies.size(), 0);
  const uint32_t firstNew = atomNodes_.size();
  for (uint32_t i = firstAtom; i < atoms.size(); ++i) {
    const BuilderAtom& a = *atoms[i];
    if (!hasVariable(a.lit) || a.scc == noScc || s.isFalse(a.lit)) continue;
    initAtomNode(addAtomNode(i, atoms), a, atoms, bodies);
  }
  // Runs only once all nodes are linked. Spreading a source walks the atom's succs, and an atom
  // that addBodyNode created has none until initAtomNode fills them.
  propagateSources();
  for (uint32_t i = firstNew; i != atomNodes_.size(); ++i) {
    const UfsAtomNode* n = atomNodes_[i];
    if (s.isFalse(n->lit) || n->hasValidSource()) continue;
    // After the fixpoint, an atom without a source can be derived only through atoms that lack one
    // too. It is unfounded under the current assignment and is made false with an empty
    // antecedent.
    if (!s.force(complement(n->lit), Antecedent())) return false;
  }
  return true;
}

DefaultUnfoundedCheck::UfsAtomNode* DefaultUnfoundedCheck::addAtomNode(uint32_t atomId,
                                                                       const AtomTable& atoms) {
  // An atom can be reached first through a body, as pred or head, and later by the loop in init.
  // Both must get the same node.
  if (atomNodeIndex_[atomId] != 0) return atomNodes_[atomNodeIndex_[atomId] - 1];
  const BuilderAtom& a = *atoms[atomId];
  // The pointer keeps the node from leaking if push_back throws; afterwards atomNodes_ owns it and
  // releaseNodes deletes it.
  std::unique_ptr<UfsAtomNode> n(new UfsAtomNode(a.lit, a.scc));
  atomNodes_.push_back(n.get());
  atomNodeIndex_[atomId] = atomNodes_.size();
  freezeVariable(solver(), a.lit);
  return n.release();
}

void DefaultUnfoundedCheck::initAtomNode(UfsAtomNode* n, const BuilderAtom& a,
                                         const AtomTable& atoms, const BodyTable& bodies) {
  assert(n->preds.get() == noBodies && n->succs.get() == noBodies);
  const Solver& s = solver();
  PodVector<UfsBodyNode*>& list = bodyScratch_;
  list.clear();
  uint32_t external = 0;
  for (uint32_t id : a.definingBodies) {
    const BuilderBody& b = *bodies[id];
    if (!hasVariable(b.lit) || s.isFalse(b.lit)) continue;
    UfsBodyNode* bn = addBodyNode(id, atoms, bodies);
    list.push_back(bn);
    external += bn->scc() != n->scc();
  }
  if (!list.empty()) {
    // Bodies of other SCCs come first, so that external support is met
    // first: each is put in front of the others, which reverses them.
    NodeListPtr<UfsBodyNode> preds(new UfsBodyNode*[size_t{list.size()} + 1]);
    // The two parts grow apart from the boundary. For bodies A, B, C, D with B and C external,
    // both indices start at 2: A goes to 2, B to 1, C to 0 and D to 3, giving C, B, A, D.
    uint32_t front = external, back = external;
    for (UfsBodyNode* bn : list) {
      if (bn->scc() != n->scc()) {
        preds[--front] = bn;
      } else {
        preds[back++] = bn;
      }
    }
    preds[back] = nullptr;
    n->preds = std::move(preds);
  }

  list.clear();
  for (uint32_t id : a.posOccurrences) {
    const BuilderBody& b = *bodies[id];
    // Bodies outside the atom's SCC are left out: they do not count it as a pred, so a change of
    // its source does not concern them.
    if (b.scc != n->scc() || !hasVariable(b.lit) || s.isFalse(b.lit)) continue;
    list.push_back(addBodyNode(id, atoms, bodies));
  }
  if (!list.empty()) n->succs = copyNodeList(list.begin(), list.size());
}

DefaultUnfoundedCheck::UfsBodyNode* DefaultUnfoundedCheck::addBodyNode(uint32_t bodyId,
                                                                       const AtomTable& atoms,
                                                                       const BodyTable& bodies) {
  if (bodyNodeIndex_[bodyId] != 0) return bodyNodes_[bodyNodeIndex_[bodyId] - 1];
  Solver& s = solver();
  const BuilderBody& b = *bodies[bodyId];
  std::unique_ptr<UfsBodyNode> owner;
  // Outside a non-trivial SCC even an extended body is a plain node: it has no preds to weigh, and
  // support from it depends on its literal alone.
  if (b.scc == noScc || !b.aggregate) {
    owner.reset(new UfsNormal(b.lit, b.scc, b.choice != 0));
  } else {
    owner.reset(new UfsAggregate(b.lit, b.scc));
  }
  bodyNodes_.push_back(owner.get());
  UfsBodyNode* n = owner.release();
  const uint32_t index = bodyNodes_.size() - 1;
  bodyNodeIndex_[bodyId] = index + 1;
  // The low bit tells propagate what the rest of the data indexes: 0 for bodyNodes_, 1 for
  // watchTable_. Index 5 becomes 10 here and 11 in addWatch.
  s.addWatch(complement(b.lit), constraintSide(), index << 1);

  PodVector<UfsAtomNode*>& list = atomScratch_;
  list.clear();
  // Only a body inside a non-trivial SCC has preds.
  const uint32_t* lits = b.lits();
  const uint32_t numPositive = b.scc != noScc ? b.positives : 0;
  for (uint32_t j = 0; j != numPositive; ++j) {
    const uint32_t id = varOf(lits[j]);
    const BuilderAtom& a = *atoms[id];
    // UfsAggregate::init walks the literals with a matching filter and assigns weights by
    // position, so skipping different atoms here would shift the weights.
    if (!hasVariable(a.lit) || a.scc != b.scc || s.isFalse(a.lit)) continue;
    list.push_back(addAtomNode(id, atoms));
  }
  const bool source = n->init(UfsBodyNode::predList, b, atoms, *this, list.begin(), list.size());

  list.clear();
  for (uint32_t id : b.heads) {
    const BuilderAtom& a = *atoms[id];
    if (!hasVariable(a.lit) || a.scc == noScc || s.isFalse(a.lit)) continue;
    UfsAtomNode* h = addAtomNode(id, atoms);
    // A head in another SCC rests on the body as a whole and can take it as source at once. A head
    // in the same SCC has to wait until the preds are sourced, unless external support already
    // suffices.
    if (!h->hasValidSource() && (h->scc() != n->scc() || source)) setSource(n, h);
    list.push_back(h);
  }
  n->init(UfsBodyNode::succList, b, atoms, *this, list.begin(), list.size());
  freezeVariable(s, b.lit);
  return n;
}

void DefaultUnfoundedCheck::addWatch(Literal p, UfsBodyNode* n, uint32_t data) {
  watchTable_.push_back(WatchEntry{n, data});
  solver().addWatch(p, constraintSide(), ((watchTable_.size() - 1) << 1) | 1u);
}

void DefaultUnfoundedCheck::setSource(UfsBodyNode* b, UfsAtomNode* a) {
  // Refusing atoms that have a valid source keeps the first one found and lets propagateSources
  // terminate on cyclic bodies.
  if (a->hasValidSource() || solver().isFalse(a->lit)) return;
  // Counting up before down matters when an atom returns to the body it had lost: the count goes
  // from 1 to 2 and back to 1, without passing through 0.
  ++b->sourcedCount;
  if (UfsBodyNode* old = a->sourceBody()) --old->sourcedCount;
  a->source = reinterpret_cast<uintptr_t>(b);
  sourceQueue_.push_back(a);
}

void DefaultUnfoundedCheck::propagateSources() {
  const Solver& s = solver();
  // setSource and the loss branch append to the queue during the loop, so it is walked by index
  // and its size is read anew each time.
  for (uint32_t i = 0; i < sourceQueue_.size(); ++i) {
    UfsAtomNode* a = sourceQueue_[i];
    if (a->hasValidSource()) {
      for (UfsBodyNode** r = a->succs.get(); *r != nullptr; ++r) {
        // The pred is counted before the body is tested for being false. Skipping the call for a
        // false body would leave its counter wrong once the body is no longer false.
        if (!(*r)->addSourcedPredecessor(*a) || s.isFalse((*r)->lit)) continue;
        for (UfsAtomNode** h = (*r)->succs.get(); *h != nullptr; ++h) setSource(*r, *h);
      }
    } else {
      for (UfsBodyNode** r = a->succs.get(); *r != nullptr; ++r) {
        if (!(*r)->removeSourcedPredecessor(*a)) continue;
        for (UfsAtomNode** h = (*r)->succs.get(); *h != nullptr; ++h) {
          UfsAtomNode* head = *h;
          // Heads in other SCCs do not depend on the body's preds, and heads with another source
          // are unaffected. Skipping those already invalid keeps a loss from being counted twice
          // in their succs.
          if (head->scc() != (*r)->scc() || head->sourceBody() != *r || !head->hasValidSource()) {
            continue;
          }
          head->invalidateSource();
          sourceQueue_.push_back(head);
          // The atom that lost its source first may be false already, and
          // is then not searched from: the heads resting on it are.
          queueLostSource(head);
        }
      }
    }
  }
  sourceQueue_.clear();
}

void DefaultUnfoundedCheck::queueLostSource(UfsAtomNode* a) {
  // The flag keeps an atom from entering the queue twice when it loses its source repeatedly.
  if (a->hasFlag(UfsAtomNode::inLostSourceQueue)) return;
  a->setFlag(UfsAtomNode::inLostSourceQueue);
  lostSourceQueue_.push(a);
}

// Only records what has to be looked at again. No source is searched for here, so the solver can
// finish its own propagation first.
PropResult DefaultUnfoundedCheck::propagate(const Literal&, uint32_t& data, Solver&) {
  if ((data & 1u) != 0) {
    const WatchEntry& w = watchTable_[data >> 1];
    w.node->handleFalseLiteral(*this, w.data);
  } else {
    UfsBodyNode* b = bodyNodes_[data >> 1];
    if (b->sourcedCount != 0) invalidBodies_.push_back(b);
  }
  return PropResult(true, true);
}

}  // namespace Plenk
