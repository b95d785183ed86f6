// SatElite: CNF preprocessing by subsumption, self-subsuming resolution and
// bounded variable elimination, after Een and Biere, "Effective
// Preprocessing in SAT through Variable and Clause Elimination" (SAT 2005).
//
// While installed as the solver's SAT preprocessor, the static clauses of
// the problem are collected here instead of in the solver. `preprocess`
// builds an occurrence table, removes subsumed clauses, strengthens clauses
// by self-subsuming resolution and replaces all clauses of a variable by
// their non-tautological resolvents whenever that does not add clauses;
// then it hands the remaining clauses back to the solver. The clauses of
// eliminated variables are kept, so that every model of the reduced
// problem can be extended to the eliminated variables afterwards, and
// enumerated over those that the removed clauses leave free.
//
// Technique notes:
// - Every clause carries a 64-bit signature of its variables; a candidate
//   for subsumption is rejected by two word operations before any literal
//   is compared.
// - Backward subsumption scans only the occurrences of the variable of the
//   queued clause with the fewest occurrences.
// - New resolvents are tested against existing clauses through one watched
//   literal per clause instead of full occurrence lists; a binary clause's
//   watched entry carries both its literals, so most entries are settled
//   from the entry and the dense literal marks alone.
// - A dense table of the slots' signatures lets the occurrence scans reject
//   candidates without loading the clauses.
// - Removed clauses leave stale occurrence entries behind; a variable's
//   dirty bit flags them, and they are purged lazily (while the list is
//   scanned, before a slot is reused, by a full compaction).
// - Variables are eliminated in the order of the smallest product of their
//   positive and negative occurrence counts.
#ifndef ZORVANE_SOLVER_SAT_ELITE_H
#define ZORVANE_SOLVER_SAT_ELITE_H

#include <cassert>
#include <cstdint>

#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/solver_strategies.h"
#include "solver/variable_size.h"

namespace Plenk {

class Solver;

namespace SatElite {

// One clause of the preprocessor in a single block: the header below,
// followed by the literals. While the clause lives in a slot, the header
// holds its signature (bit (v - 1) mod 64 set for every variable v); once
// it has moved to the elimination store, the first signature word holds
// the slot it left and the second 0.
class SatClause {
  using Block = VariableSize<SatClause, Literal>;

 public:
  static SatClause* newClause(const Literal* lits, uint32_t size);
  void destroy();

  uint32_t size() const { return sizeQueued_ & sizeMask; }
  // Only shrinks: the block keeps its room.
  void setSize(uint32_t n) {
    assert(n <= size());
    sizeQueued_ = (sizeQueued_ & queuedBit) | n;
  }
  bool queued() const { return (sizeQueued_ & queuedBit) != 0; }
  void setQueued(bool q) { sizeQueued_ = q ? (sizeQueued_ | queuedBit) : (sizeQueued_ & sizeMask); }

  Literal* begin() { return Block::elements(this); }
  Literal* end() { return begin() + size(); }
  const Literal* begin() const { return Block::elements(this); }
  const Literal* end() const { return begin() + size(); }
  Literal& operator[](uint32_t i) {
    assert(i < size());
    return begin()[i];
  }
  Literal operator[](uint32_t i) const {
    assert(i < size());
    return begin()[i];
  }

  uint64_t signature() const { return sig_[0] | (static_cast<uint64_t>(sig_[1]) << 32); }
  void updateSignature();
  void setOldSlot(uint32_t slot) {
    sig_[0] = slot;
    sig_[1] = 0;
  }
  uint32_t oldSlot() const { return sig_[0]; }

 private:
  static constexpr uint32_t queuedBit = 1u << 31;
  static constexpr uint32_t sizeMask = queuedBit - 1;

  SatClause(const Literal* lits, uint32_t size);
  ~SatClause() = default;
  friend Block;

  uint32_t sig_[2];
  uint32_t sizeQueued_;  // bits 0-30 size, bit 31 queued
};

// One entry of a watched list: the slot of a clause whose first literal is
// on the list's variable. For a binary clause `binary` holds the second
// literal, with the mark bit set when the first literal is negative, so
// that the resolvent check settles binary clauses without loading them;
// for a longer clause it is 0.
struct WatchEntry {
  uint32_t slot;
  Literal binary;
};

// Occurrences of one variable. `refs` holds slot x 4 + sign bit (2 for a
// negative literal) for every live clause of the variable, and, while
// `dirty` is set, possibly entries of emptied slots. `watched` lists the
// clauses whose first literal is on this variable. The counts cover live
// clauses only.
struct OccurList {
  PodVector<uint32_t> refs;
  PodVector<WatchEntry> watched;
  uint32_t pos : 31;
  uint32_t dirty : 1;
  uint32_t neg : 30;

  OccurList() : pos(0), dirty(0), neg(0) {}
  OccurList(OccurList&&) noexcept = default;
  OccurList& operator=(OccurList&&) noexcept = default;
  OccurList(const OccurList&) = delete;
  OccurList& operator=(const OccurList&) = delete;
};

class SatElite : public SatPreprocessor {
 public:
  // Called with (0, 0) when preprocessing starts, (i, 1) when iteration i
  // starts, (i, 2) when its elimination phase ends, and at the end with
  // (0, 4) when a time or iteration limit cut the run short, else (0, 3).
  using ProgressCallback = void (*)(int, int);

  explicit SatElite(Solver& s);
  ~SatElite() override;
  SatElite(const SatElite&) = delete;
  SatElite& operator=(const SatElite&) = delete;

  // Before preprocessing the clause is kept here (units go to the solver
  // at once); afterwards every clause goes straight to the solver.
  bool addClause(const LitVec& clause) override;
  bool preprocess() override;
  void extendModel(PodVector<VarState>& assignment) override;
  bool hasEliminated() const override { return !extension_.empty(); }

  // Number of variables eliminated so far.
  uint32_t numEliminated() const { return elimVars_.size(); }

  ProgressCallback progress = nullptr;
  int maxSeconds = -1;          // -1: no time limit
  int maxIters = -1;            // -1: iterate to a fixpoint
  uint32_t maxOcc = UINT32_MAX; // a variable with more of both signs is kept
  bool elimPure = true;         // also eliminate variables of one sign only

 private:
  // Answers of `subsumes` besides a literal to strike.
  static constexpr Literal subsumedAnswer = 0;   // variable 0, positive
  static constexpr Literal noAnswer = 2;         // variable 0, negative
  static constexpr uint32_t notInHeap = UINT32_MAX;

  struct ElimEntry {
    Var var;
    uint32_t first;  // index of its first record in elimClauses_
  };
  struct ResolventPair {
    SatClause* pos;
    SatClause* neg;
  };

  bool run(bool& limitHit);
  bool addToSolver(const LitVec& clause);
  bool forceUnit(Literal p);
  void freeWorkTables();
  void report(int iteration, int phase) const {
    if (progress != nullptr) progress(iteration, phase);
  }

  void updateSignature(uint32_t slot);
  void setSlotInfo(uint32_t slot);
  void watchClause(uint32_t slot);
  void unwatchClause(uint32_t slot);
  void attachClause(uint32_t slot, bool heapInsert);
  void removeClause(uint32_t slot, bool del);
  bool strengthenClause(uint32_t slot, Literal x);
  bool propagateTopLevel();
  Literal subsumes(const SatClause& c, const SatClause& d);
  static Literal subsumesBinary(Literal a, Literal b, const Literal* d);
  bool backwardSubsumption();
  bool eliminateVar(Var v);
  bool addResolvent(const SatClause& p, const SatClause& n, Var v);
  bool checkResolvent();
  uint32_t allocSlot();
  void compact();
  void purgeOccurrences(Var v);

  // Literal marks of the subsumption and resolvent tests, clear outside
  // them: one byte per literal, dense so that the scans stay in cache.
  void mark(Literal x) { litMarks_[watchIndex(x)] = 1; }
  void unmark(Literal x) { litMarks_[watchIndex(x)] = 0; }
  bool marked(Literal x) const { return litMarks_[watchIndex(x)] != 0; }
  void clearMarks(Var v) {
    litMarks_[watchIndex(posLit(v))] = 0;
    litMarks_[watchIndex(negLit(v))] = 0;
  }

  uint32_t numOccurrences(Var v) const {
    return static_cast<uint32_t>(occurs_[v].pos) + static_cast<uint32_t>(occurs_[v].neg);
  }
  bool eligible(Var v) const;
  uint64_t heapKey(Var v) const {
    return static_cast<uint64_t>(occurs_[v].pos) * occurs_[v].neg;
  }
  void heapUpdate(Var v, bool insert);
  void heapSiftUp(uint32_t i);
  void heapSiftDown(uint32_t i);
  Var heapPop();
  void heapClear();

  Solver* solver_;
  PodVector<OccurList> occurs_;
  PodVector<uint8_t> litMarks_;
  // Elimination store: one entry per eliminated variable in order of
  // elimination; each entry's records follow one another in elimClauses_
  // and end with a null pointer. The store grows as needed.
  PodVector<ElimEntry> elimVars_;
  PodVector<SatClause*> elimClauses_;
  // Literals of eliminated variables chosen freely by extendModel, in order
  // of choice; the top entry, if any, is positive and untried negated.
  LitVec extension_;
  PodVector<Var> heap_;
  PodVector<uint32_t> heapPos_;
  PodVector<SatClause*> slots_;  // null: an emptied slot
  // While preprocessing, per slot: the signature of its clause (0 for an
  // emptied slot) and, when the clause is binary, its literals (else 0), so
  // that scans over occurrences test candidates without loading the clauses.
  struct SlotInfo {
    uint64_t sig;
    Literal bin[2];
  };
  PodVector<SlotInfo> slotInfo_;
  PodVector<SatClause*> posClauses_;
  PodVector<SatClause*> negClauses_;
  PodVector<ResolventPair> pairs_;
  LitVec resolvent_;
  PodVector<uint32_t> queue_;  // slots waiting for backward subsumption
  uint32_t reuseCursor_ = 0;   // next record of the store whose slot is free
  uint32_t queueFront_ = 0;
  uint32_t factsSeen_ = 0;
  uint32_t freedSlots_ = 0;
  bool done_ = false;  // preprocess has started: clauses go to the solver
};

}  // namespace SatElite
}  // namespace Plenk

#endif
