// The unfounded-set check of non-tight logic programs.
//
// An atom on a positive cycle of the program (a non-trivial strongly
// connected component of the positive dependency graph) may only be true
// while some rule body supports it from outside every unfounded set. The
// check keeps one node per such atom and per body around it, and for each
// atom a source pointer to a body that supported it when it was set
// ("source pointers", as in smodels and clasp). A body that becomes false
// or an aggregate that drops below its bound invalidates the sources that
// rest on it; invalidation only flips a bit, and support is searched for
// lazily, after unit propagation, starting from the atoms whose source body
// failed. An atom that finds no new source belongs to an unfounded set,
// whose atoms are made false, with loop nogoods as reasons (one clause per
// atom, one shared LoopFormula, or the check itself as reason, by loop
// mode).
//
// The check is both the solver's post propagator (the search) and, through
// a private base, a constraint whose watches tell it of false bodies and
// literals. Every watch of the check carries its meaning in the data word:
// even data 2k means body node k became false, odd data 2i + 1 means entry
// i of the watch table fired.
//
// The nodes, sources and watches live in unfounded_check.cpp, the search,
// the loop nogoods and the reasons in unfounded_search.cpp.
#ifndef ZORVANE_LOGIC_PROGRAM_UNFOUNDED_CHECK_H
#define ZORVANE_LOGIC_PROGRAM_UNFOUNDED_CHECK_H

#include <cassert>
#include <cstdint>
#include <memory>

#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/solver_strategies.h"

namespace Plenk {

struct BuilderAtom;
class BuilderBody;
class ClauseCreator;
class Solver;
class UfsNormal;
class UfsAggregate;

// A first-in first-out queue that keeps its storage: the read position
// moves, and the buffer is reused once the queue runs empty.
template <class T>
class NodeQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  uint32_t size() const { return items_.size() - head_; }
  T front() const {
    assert(!empty());
    return items_[head_];
  }
  void push(T x) { items_.push_back(x); }
  void pop() {
    assert(!empty());
    if (++head_ == items_.size()) clear();
  }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  const T* begin() const { return items_.begin() + head_; }
  const T* end() const { return items_.end(); }
  // Replaces the contents by `v`'s, in order; v receives the old storage.
  void swapContents(PodVector<T>& v) {
    if (head_ != 0) {
      uint32_t j = 0;
      for (uint32_t i = head_; i != items_.size(); ++i) items_[j++] = items_[i];
      items_.shrink(j);
      head_ = 0;
    }
    items_.swap(v);
  }
  // Keeps the entries for which keep(x) holds, in order.
  template <class P>
  void filter(P keep) {
    uint32_t j = 0;
    for (uint32_t i = head_; i != items_.size(); ++i) {
      if (keep(items_[i])) items_[j++] = items_[i];
    }
    items_.shrink(j);
    head_ = 0;
  }

 private:
  PodVector<T> items_;
  uint32_t head_ = 0;
};

class DefaultUnfoundedCheck : public PostPropagator, private Constraint {
 public:
  // What is learnt for the atoms of an unfounded set.
  enum LoopMode : int {
    commonReason = 0,    // one loop clause per atom over one set of reasons
    distinctReason = 1,  // reasons collected anew for every atom
    sharedReason = 2,    // one LoopFormula for all atoms of the set
    noReason = 3,        // nothing learnt; the check explains the atoms
    noLookback = 4       // atoms made false without any reason
  };

  using AtomTable = PodVector<BuilderAtom*>;
  using BodyTable = PodVector<BuilderBody*>;

  class UfsBodyNode;

  // Owner of a null-terminated node list made with new[]. A node without
  // entries holds the one static terminator, which is never deleted.
  template <class T>
  struct NodeListDelete {
    static inline T* empty[1] = {nullptr};
    void operator()(T** list) const {
      if (list != empty) delete[] list;
    }
  };
  template <class T>
  using NodeListPtr = std::unique_ptr<T*[], NodeListDelete<T>>;

  // What atom and body nodes share: the solver literal and a word with
  // the SCC id in bits 0-29 and two flag bits.
  struct UfsNode {
    static constexpr uint32_t sccMask = (1u << 30) - 1;
    static constexpr uint32_t flag30 = 1u << 30;
    static constexpr uint32_t flag31 = 1u << 31;

    UfsNode(Literal x, uint32_t scc) : lit(x), sccAndFlags(scc & sccMask) {}
    uint32_t scc() const { return sccAndFlags & sccMask; }
    bool hasFlag(uint32_t f) const { return (sccAndFlags & f) != 0; }
    void setFlag(uint32_t f) { sccAndFlags |= f; }
    void clearFlag(uint32_t f) { sccAndFlags &= ~f; }

    Literal lit;
    uint32_t sccAndFlags;
  };

  struct UfsAtomNode : UfsNode {
    static constexpr uint32_t inLostSourceQueue = flag30;
    static constexpr uint32_t inUnfoundedSet = flag31;
    static constexpr uintptr_t invalidBit = 1;
    static constexpr uintptr_t noSource = 1;

    UfsAtomNode(Literal x, uint32_t scc);
    UfsAtomNode(const UfsAtomNode&) = delete;
    UfsAtomNode& operator=(const UfsAtomNode&) = delete;

    bool hasValidSource() const { return (source & invalidBit) == 0; }
    // The source body, valid or not; null when the atom never had one.
    UfsBodyNode* sourceBody() const {
      return reinterpret_cast<UfsBodyNode*>(source & ~invalidBit);
    }
    void invalidateSource() { source |= invalidBit; }

    // Defining bodies that had a variable and were not false at init, those
    // of other SCCs first (reverse list order), then those of the atom's own
    // SCC in list order.
    NodeListPtr<UfsBodyNode> preds;
    // Bodies of the atom's SCC in which it occurs positively and that were
    // not false at init.
    NodeListPtr<UfsBodyNode> succs;
    // The supporting body; bit 0 set: invalid. noSource: none at all.
    uintptr_t source = noSource;
  };

  class UfsBodyNode : public UfsNode {
   public:
    static constexpr uint32_t marked = flag30;  // while collecting reasons
    enum NodeList { predList, succList };

    UfsBodyNode(Literal x, uint32_t scc);
    virtual ~UfsBodyNode();
    UfsBodyNode(const UfsBodyNode&) = delete;
    UfsBodyNode& operator=(const UfsBodyNode&) = delete;

    // Takes over a copy of nodes[0 .. count) as its preds (first call) or
    // succs (second call). Result: the body can support its heads.
    virtual bool init(NodeList which, const BuilderBody& b, const AtomTable& atoms,
                      DefaultUnfoundedCheck& check, UfsAtomNode* const* nodes,
                      uint32_t count) = 0;
    virtual bool hasSource() = 0;
    // a, a pred, got a valid source. true: the body became a source.
    virtual bool addSourcedPredecessor(const UfsAtomNode& a) = 0;
    // a, a pred, lost its source. true: the sources of the heads resting on
    // the body must be invalidated.
    virtual bool removeSourcedPredecessor(const UfsAtomNode& a) = 0;
    // An odd-data watch of this node fired; `data` is its table entry's.
    virtual void handleFalseLiteral(DefaultUnfoundedCheck& check, uint32_t data);
    // Adds the literals that keep the body from supporting the unfounded set.
    virtual void addReasonLiterals(DefaultUnfoundedCheck& check) = 0;

    // The atoms of the body's SCC among its positive literals that were not
    // false at init.
    NodeListPtr<UfsAtomNode> preds;
    // The heads in some non-trivial SCC that were not false at init, in
    // head-list order.
    NodeListPtr<UfsAtomNode> succs;
    uint32_t sourcedCount = 0;  // atoms whose `source` points here
  };

  explicit DefaultUnfoundedCheck(LoopMode mode);
  ~DefaultUnfoundedCheck() override;
  DefaultUnfoundedCheck(const DefaultUnfoundedCheck&) = delete;
  DefaultUnfoundedCheck& operator=(const DefaultUnfoundedCheck&) = delete;

  // Builds the nodes of the builder atoms from firstAtom on that have a
  // variable, lie in a non-trivial SCC and are not false, with the bodies
  // around them, and sets the first sources. Atoms left without a source
  // are made false; false: that failed. Run at decision level 0, after the
  // program's constraints were added.
  bool init(Solver& s, const AtomTable& atoms, const BodyTable& bodies, uint32_t firstAtom);

  // ---- post propagator ----------------------------------------------------
  // Finds unfounded sets and falsifies their atoms; false: conflict.
  bool propagate() override;
  void reset() override;

  // ---- constraint side ----------------------------------------------------
  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override;
  // Appends the literals that made p, an atom falsified in noReason mode,
  // false.
  void reason(const Literal& p, LitVec& out) override;
  ConstraintType type() const override { return CT_STATIC; }

  // ---- inspection -----------------------------------------------------------
  LoopMode loopMode() const { return loopMode_; }
  uint32_t numAtomNodes() const { return atomNodes_.size(); }
  uint32_t numBodyNodes() const { return bodyNodes_.size(); }
  // The node of a builder atom or body; null when it has none.
  const UfsAtomNode* atomNode(uint32_t atomId) const;
  const UfsBodyNode* bodyNode(uint32_t bodyId) const;

 private:
  friend class UfsNormal;
  friend class UfsAggregate;

  struct WatchEntry {
    UfsBodyNode* node;
    uint32_t data;
  };

  Constraint* constraintSide() { return this; }
  Solver& solver() const {
    assert(solver_ != nullptr);
    return *solver_;
  }

  // ---- nodes (unfounded_check.cpp) ------------------------------------
  UfsAtomNode* addAtomNode(uint32_t atomId, const AtomTable& atoms);
  void initAtomNode(UfsAtomNode* n, const BuilderAtom& a, const AtomTable& atoms,
                    const BodyTable& bodies);
  UfsBodyNode* addBodyNode(uint32_t bodyId, const AtomTable& atoms, const BodyTable& bodies);
  void addWatch(Literal p, UfsBodyNode* n, uint32_t data);
  void setSource(UfsBodyNode* b, UfsAtomNode* a);
  void propagateSources();
  // Queues a for the search of a new source, once.
  void queueLostSource(UfsAtomNode* a);
  void releaseNodes();

  // ---- search (unfounded_search.cpp) ---------------------------------
  bool findUnfoundedSet();
  bool findSource(UfsAtomNode* h);
  bool assertUnfoundedSets();
  bool falsifyUnfoundedSets();
  bool assertAtom(Literal a);
  // unitPropagate after an assertion; pending loop atoms get their
  // formula before a failure is reported.
  bool propagateAssertion(bool ok);
  void storeReason(Literal a);
  void collectReasons();
  void addReasonLiteral(Literal x, const UfsBodyNode* r);
  void createLoopFormula();

  PodVector<UfsAtomNode*> atomNodes_;  // owned; index = atom node id
  PodVector<UfsBodyNode*> bodyNodes_;  // owned; index = body node id
  // Bodies that may no longer support the atoms they source.
  PodVector<UfsBodyNode*> invalidBodies_;
  PodVector<WatchEntry> watchTable_;
  // Atoms whose source was set or invalidated and not yet propagated.
  PodVector<UfsAtomNode*> sourceQueue_;
  // Atoms that lost their source, because the source body failed or
  // because it rested on an atom that lost its own; each looks for a new
  // source unless it is false.
  NodeQueue<UfsAtomNode*> lostSourceQueue_;
  // The set under search, afterwards the unfounded set found.
  NodeQueue<UfsAtomNode*> unfoundedSet_;
  PodVector<UfsAtomNode*> stillUnsourced_;  // scratch of findSource
  PodVector<UfsBodyNode*> markedBodies_;
  PodVector<Literal> markedLiterals_;
  // Negated atoms waiting for one shared LoopFormula.
  LitVec loopAtoms_;
  Solver* solver_ = nullptr;
  // noReason mode: per variable v at index v - 1 the true literals that
  // made its atom unfounded; created on first need.
  PodVector<LitVec> reasonTable_;
  std::unique_ptr<ClauseCreator> clauseCreator_;
  // Per builder atom and body id: its node index + 1, 0 for none.
  PodVector<uint32_t> atomNodeIndex_;
  PodVector<uint32_t> bodyNodeIndex_;
  // Scratch node lists of init.
  PodVector<UfsBodyNode*> bodyScratch_;
  PodVector<UfsAtomNode*> atomScratch_;
  LoopMode loopMode_;
  // Reason literals enter the clause complemented (as true literals).
  bool complementReasons_ = false;
};

// Basic and choice bodies, and every body outside all non-trivial SCCs.
class UfsNormal : public DefaultUnfoundedCheck::UfsBodyNode {
 public:
  UfsNormal(Literal x, uint32_t scc, bool choice);

  bool init(NodeList which, const BuilderBody& b, const DefaultUnfoundedCheck::AtomTable& atoms,
            DefaultUnfoundedCheck& check, DefaultUnfoundedCheck::UfsAtomNode* const* nodes,
            uint32_t count) override;
  bool hasSource() override { return unsourcedPreds() == 0; }
  bool addSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) override;
  bool removeSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) override;
  void handleFalseLiteral(DefaultUnfoundedCheck& check, uint32_t data) override;
  void addReasonLiterals(DefaultUnfoundedCheck& check) override;

  uint32_t unsourcedPreds() const { return predCount_ & ~choiceFlag; }
  bool isChoice() const { return (predCount_ & choiceFlag) != 0; }

 private:
  static constexpr uint32_t choiceFlag = 1u << 31;
  // Bits 0-30: preds without a valid source; bit 31: a choice body.
  uint32_t predCount_;
};

// Constraint and weight bodies inside a non-trivial SCC. Weights are summed
// in 64 bits, so no sum of 32-bit weights can overflow.
class UfsAggregate : public DefaultUnfoundedCheck::UfsBodyNode {
 public:
  UfsAggregate(Literal x, uint32_t scc);

  bool init(NodeList which, const BuilderBody& b, const DefaultUnfoundedCheck::AtomTable& atoms,
            DefaultUnfoundedCheck& check, DefaultUnfoundedCheck::UfsAtomNode* const* nodes,
            uint32_t count) override;
  bool hasSource() override;
  bool addSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) override;
  bool removeSourcedPredecessor(const DefaultUnfoundedCheck::UfsAtomNode& a) override;
  void handleFalseLiteral(DefaultUnfoundedCheck& check, uint32_t data) override;
  void addReasonLiterals(DefaultUnfoundedCheck& check) override;

  int64_t externalWeight() const { return externalWeight_; }
  int64_t sourcedWeight() const { return sourcedWeight_; }
  int64_t bound() const { return bound_; }

 private:
  int64_t predWeight(uint32_t i) const { return weights_ ? weights_[i + 1] : 1; }
  int64_t externalLitWeight(uint32_t i) const {
    return weights_ ? weights_[weights_[0] + 1 + i] : 1;
  }
  // The first position of a in preds: a binary search of predOrder_.
  uint32_t predPosition(const DefaultUnfoundedCheck::UfsAtomNode& a) const;
  // The weight a source change of pred a moves.
  int64_t weightOfPred(const DefaultUnfoundedCheck::UfsAtomNode& a) const {
    return weights_ ? predWeight(predPosition(a)) : 1;
  }

  struct PredPosition {
    const DefaultUnfoundedCheck::UfsAtomNode* node;
    uint32_t position;
  };

  DefaultUnfoundedCheck* checkOwner_ = nullptr;
  // numExternal_ entries: the literals that support the body from outside
  // its SCC (atoms of other SCCs, negated atoms), those false at init left
  // out. A negated atom without a variable is constantly false, so its
  // entry is trueLiteral and supports the body for good.
  std::unique_ptr<Literal[]> externalLits_;
  uint32_t numExternal_ = 0;
  // Weight bodies only: [number of preds, pred weights in preds order,
  // weights of externalLits in order].
  std::unique_ptr<int32_t[]> weights_;
  // Weight bodies only: the preds with their positions, ordered by node
  // address and position.
  std::unique_ptr<PredPosition[]> predOrder_;
  int64_t totalWeight_ = 0;     // literals not false at init
  int64_t bound_ = 0;
  int64_t externalWeight_ = 0;  // externalLits not false (lazily refreshed)
  int64_t sourcedWeight_ = 0;   // preds with a valid source
};

}  // namespace Plenk

#endif
