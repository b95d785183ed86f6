// Domain: the ground tuples known for one predicate.
//
// `atoms` holds every tuple derived for the predicate so far, a
// ChainedHashTable under the grow-first insertion rule; its walk order
// decides the order of matches of the predicate's literals, and so of the
// ground rules that come out. The facts (tuples known to be true) are not a
// table of their own: an atom entry's mark says the tuple is a fact, so a
// fact costs one entry and one copy of its tuple. A fact that is not (or no
// longer) an atom is kept in `orphanFacts`; a tuple is there only while it is
// not in `atoms`, and moves to its atom entry's mark when it becomes one.
//
// Completion: `pendingDefinitions` counts the statements with the predicate
// in the head that are still to be grounded in the current pass. A
// predicate whose count is 0 is complete (its atoms are final); a complete
// predicate of a FACT or BASIC component is solved (its atoms are facts).
//
// One search per fact. Grounding a fact asks isFact of its tuple and then,
// when the answer is no, enters it with addFactAtom: two searches of the
// same chain. isFact with a FactProbe keeps what its search found, and
// addFactAtom with that probe acts on it: a found atom is marked, a missing
// one pushed without a second search. The growth rule stays as it is:
// addFactAtom still grows for size + 1 first, whether or not the tuple is
// present, and isFact grows nothing. A probe is good while the Domain's
// tuples are as they were: every insertion into or erasure from atoms or
// orphanFacts advances `version_`, and addFactAtom takes a probe of an
// older version for none and searches again.
//
// Tuple storage: atoms and orphanFacts keep ValueTuples, so a tuple of up to
// two values lies in its entry and costs no allocation of its own; the
// tuples of a recursive component's closure are pairs by the million.
//
// Tags. The least-model evaluator numbers the atoms it meets and keeps each
// number on the atom's entry (the mark's bits above the fact bit), so that
// the search that finds an atom in its Domain also finds its number. A tag
// means nothing outside that evaluator, which checks every tag it reads
// against its own records; marking a fact clears it.
//
// Output numbers. The output that numbers a storage's atoms notes each
// atom's number on its entry (the tuple's word), so that the search that
// finds an atom in its Domain also finds its number, and an atom the
// grounder has just matched or inserted costs no search of the output's
// own tables. An output claims a Domain before it reads or writes a word;
// only the first claimant's claims succeed, so the words are one output's.
// Copying a tuple (to orphanFacts, say) leaves its word behind: a new entry
// has none and gets it noted again.
//
// A Domain is owned by the GlobalStorage, one per predicate index.
#ifndef ZORVANE_GROUNDER_BASE_DOMAIN_H
#define ZORVANE_GROUNDER_BASE_DOMAIN_H

#include <cassert>
#include <cstdint>
#include <utility>

#include "grounder/base/hash_table.h"
#include "grounder/base/value.h"

namespace NS_MALTOR {

// A set of tuples, each with a mark (0 when inserted). A Domain keeps its
// fact mark in bit 0 of its atoms' marks and lends the other bits to the
// evaluator of the pass as a tag (Domain::tag).
using ValueTupleSet = ChainedHashTable<ValueTuple, uint32_t, ValueTupleTraits>;

// What Domain::isFact found for a tuple it answered no for, for a following
// Domain::addFactAtom of the same tuple.
struct FactProbe {
  ValueTupleSet::Entry* atom = nullptr;  // the tuple's atom entry; null when it has none
  uint64_t version = 0;                  // the Domain's version then; 0: no probe
  uint32_t hash = 0;                     // ValueTupleTraits::hash of the tuple
};

class Domain {
 public:
  // Component types, as the dependency analysis sets them; UNTYPED until then.
  enum Type : int32_t { FACT = 0, BASIC = 1, NORMAL = 2, UNTYPED = 3 };

  Domain() = default;
  Domain(const Domain&) = delete;
  Domain& operator=(const Domain&) = delete;

  int getType() const { return type_; }
  void setType(int type) { type_ = type; }

  void addDefinition() {
    ++pendingDefinitions_;
    solved_ = false;
  }
  void removeDefinition() { --pendingDefinitions_; }
  int getPendingDefinitions() const { return pendingDefinitions_; }
  bool isComplete() const { return pendingDefinitions_ == 0; }
  void updateSolved() { solved_ = pendingDefinitions_ == 0 && (type_ == FACT || type_ == BASIC); }
  bool isSolved() const { return solved_; }
  void setSolved(bool solved) { solved_ = solved; }

  // Whether any tuple was ever added as a fact.
  bool hasFacts() const { return hasFacts_; }
  const ValueTupleSet& getAtoms() const { return atoms_; }
  using Entry = ValueTupleSet::Entry;
  static constexpr uint32_t FACT_MARK = 1;
  static constexpr uint32_t REMOVAL_TAG = UINT32_MAX >> 1;  // a tag no evaluator gives

  static bool isFactEntry(const Entry& e) { return (e.value & FACT_MARK) != 0; }
  // The evaluator's tag on an atom entry; 0 when it has none.
  static uint32_t tag(const Entry& e) { return e.value >> 1; }
  static void setTag(Entry& e, uint32_t tag) {
    assert(tag < REMOVAL_TAG);
    e.value = (tag << 1) | (e.value & FACT_MARK);
  }

  bool isFact(const ValueVector& tuple) const {
    if (const ValueTupleSet::Entry* e = atoms_.find(tuple)) return isFactEntry(*e);
    return !orphanFacts_.empty() && orphanFacts_.contains(tuple);
  }
  // The same answer, with the search kept in probe when it is no (else
  // probe holds none).
  bool isFact(const ValueVector& tuple, FactProbe& probe) {
    const uint32_t hash = ValueTupleTraits::hash(tuple);
    ValueTupleSet::Entry* e = atoms_.searchForInsert(hash, tuple);
    const bool fact =
        e != nullptr ? isFactEntry(*e) : !orphanFacts_.empty() && orphanFacts_.contains(tuple);
    probe = fact ? FactProbe() : FactProbe{e, version_, hash};
    return fact;
  }
  bool inDomain(const ValueVector& tuple) const { return atoms_.contains(tuple); }
  // The atom entry of tuple, whose ValueTupleTraits::hash is hash; null
  // when it has none.
  Entry* findAtom(uint32_t hash, const ValueVector& tuple) { return atoms_.find(hash, tuple); }

  // Whether the numbers noted on the entries are those of the output whose
  // serial number is output (never 0): it claimed them now or before.
  bool claimNumbers(uint64_t output) {
    assert(output != 0);
    if (numberOwner_ == 0) numberOwner_ = output;
    return numberOwner_ == output;
  }
  // The output's number noted on an atom entry; 0 when none is.
  static uint32_t number(const Entry& e) { return e.key.word(); }
  static void setNumber(Entry& e, uint32_t number) { e.key.setWord(number); }
  // Insert when absent; the tuple is copied only then. addFact leaves the
  // atoms as they are.
  void addFact(const ValueVector& tuple) {
    hasFacts_ = true;
    if (ValueTupleSet::Entry* e = atoms_.find(tuple)) {
      e->value |= FACT_MARK;
    } else if (orphanFacts_
                   .insertGrowFirst(ValueTupleTraits::hash(tuple), tuple,
                                    [&tuple] { return ValueTuple(tuple); })
                   .second) {
      ++version_;
    }
  }
  void addAtom(const ValueVector& tuple) { insertAtom(tuple); }
  // addAtom for the tuple that isFact(tuple, probe) answered no for, with
  // that search when the probe is still good; gives the tuple's entry and
  // whether it is new.
  std::pair<Entry*, bool> addAtomEntry(const ValueVector& tuple, const FactProbe& probe) {
    if (probe.version != version_) return insertAtom(tuple);
    assert(probe.hash == ValueTupleTraits::hash(tuple));
    assert(probe.atom == atoms_.find(tuple));
    if (probe.atom != nullptr) {
      atoms_.reserve(atoms_.size() + 1);  // the grow-first rule, for a present tuple too
      return {probe.atom, false};
    }
    // Neither an atom nor an orphan fact (isFact said no): a new atom.
    ++version_;
    return {atoms_.insertAbsent(probe.hash, ValueTuple(tuple)), true};
  }
  // The atom entry of the tuple that isFact(tuple, probe) answered no for
  // (null for none), without a second search while the probe is good.
  Entry* findAtom(const ValueVector& tuple, const FactProbe& probe) const {
    if (probe.version != version_) return atoms_.find(tuple);
    assert(probe.atom == atoms_.find(tuple));
    return probe.atom;
  }
  // addFact and addAtom in one: the tuple is a fact and an atom.
  void addFactAtom(const ValueVector& tuple) {
    hasFacts_ = true;
    insertAtom(tuple).first->value |= FACT_MARK;
  }
  // addFactAtom of an atom entry's own tuple; clears its tag.
  void markFact(Entry& e) { markFact(e, atoms_.size()); }
  // The same while atoms marked for removal wait (markForRemoval): size is
  // the number of atoms there would be had they been removed one by one.
  void markFact(Entry& e, size_t size) {
    hasFacts_ = true;
    atoms_.reserve(size + 1);  // the grow-first rule, as for any insertion
    e.value = FACT_MARK;
  }
  // removeAtom of an atom entry's own tuple, put off until removeMarked:
  // removing atoms one by one walks a chain each, all at once one walk.
  void markForRemoval(Entry& e) { e.value = (REMOVAL_TAG << 1) | (e.value & FACT_MARK); }
  // Removes the atoms marked for removal as removeAtom does, one walk of
  // the table; the others keep their order. Gives the number removed.
  size_t removeMarked() {
    size_t removed = atoms_.eraseIf([this](const Entry& e) {
      if (tag(e) != REMOVAL_TAG) return false;
      if (isFactEntry(e)) orphanFacts_.insertGrowFirst(e.key);
      return true;
    });
    if (removed != 0) ++version_;
    return removed;
  }
  // The same for the tuple that isFact(tuple, probe) answered no for.
  // Gives the tuple's entry.
  Entry* addFactAtom(const ValueVector& tuple, const FactProbe& probe) {
    hasFacts_ = true;
    Entry* e;
    if (probe.version != version_) {
      e = insertAtom(tuple).first;
    } else if (probe.atom != nullptr) {
      assert(probe.hash == ValueTupleTraits::hash(tuple));
      assert(probe.atom == atoms_.find(tuple));
      atoms_.reserve(atoms_.size() + 1);  // the grow-first rule, for a present tuple too
      e = probe.atom;
    } else {
      // Neither an atom nor an orphan fact (isFact said no): a new atom.
      assert(probe.hash == ValueTupleTraits::hash(tuple));
      assert(atoms_.find(tuple) == nullptr);
      ++version_;
      e = atoms_.insertAbsent(probe.hash, ValueTuple(tuple));
    }
    e->value |= FACT_MARK;
    return e;
  }
  // Erases from atoms only (a fact stays a fact); gives the number erased
  // (0 or 1).
  int removeAtom(const ValueVector& tuple) {
    const ValueTupleSet::Entry* e = atoms_.find(tuple);
    if (e == nullptr) return 0;
    ++version_;
    if (isFactEntry(*e)) orphanFacts_.insertGrowFirst(e->key);
    return static_cast<int>(atoms_.erase(tuple));
  }

 private:
  // Grow-first insertion into atoms; a new atom that was an orphan fact
  // takes its mark over. Gives the entry and whether it is new.
  std::pair<Entry*, bool> insertAtom(const ValueVector& tuple) {
    auto inserted = atoms_.insertGrowFirst(ValueTupleTraits::hash(tuple), tuple,
                                           [&tuple] { return ValueTuple(tuple); });
    if (!inserted.second) return inserted;
    ++version_;
    const ValueTuple& key = inserted.first->key;
    if (!orphanFacts_.empty() && orphanFacts_.erase(key) != 0) inserted.first->value = FACT_MARK;
    return inserted;
  }

  int32_t type_ = UNTYPED;
  int32_t pendingDefinitions_ = 0;
  ValueTupleSet atoms_;
  ValueTupleSet orphanFacts_{0};  // facts not in atoms; rarely any
  uint64_t version_ = 1;           // advanced by every change of atoms' or orphanFacts' tuples
  uint64_t numberOwner_ = 0;       // the output whose numbers the words hold; 0: none yet
  bool hasFacts_ = false;
  bool solved_ = false;
};

}  // namespace NS_MALTOR

#endif
