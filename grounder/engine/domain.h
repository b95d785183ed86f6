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
// A Domain is owned by the GlobalStorage, one per predicate index.
#ifndef ZORVANE_GROUNDER_ENGINE_DOMAIN_H
#define ZORVANE_GROUNDER_ENGINE_DOMAIN_H

#include <cstdint>

#include "grounder/engine/hash_table.h"
#include "grounder/engine/value.h"

namespace NS_MALTOR {

// A set of tuples, each with a mark (false when inserted); a Domain marks
// its facts.
using ValueVectorSet = ChainedHashTable<ValueVector, bool, ValueTupleTraits>;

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
  const ValueVectorSet& getAtoms() const { return atoms_; }
  bool isFact(const ValueVector& tuple) const {
    if (const ValueVectorSet::Entry* e = atoms_.find(tuple)) return e->value;
    return !orphanFacts_.empty() && orphanFacts_.contains(tuple);
  }
  bool inDomain(const ValueVector& tuple) const { return atoms_.contains(tuple); }
  // Insert when absent; the tuple is copied only then. addFact leaves the
  // atoms as they are.
  void addFact(const ValueVector& tuple) {
    hasFacts_ = true;
    if (ValueVectorSet::Entry* e = atoms_.find(tuple)) {
      e->value = true;
    } else {
      orphanFacts_.insertGrowFirst(tuple);
    }
  }
  void addAtom(const ValueVector& tuple) { insertAtom(tuple); }
  // addFact and addAtom in one: the tuple is a fact and an atom.
  void addFactAtom(const ValueVector& tuple) {
    hasFacts_ = true;
    insertAtom(tuple)->value = true;
  }
  // Erases from atoms only (a fact stays a fact); gives the number erased
  // (0 or 1).
  int removeAtom(const ValueVector& tuple) {
    const ValueVectorSet::Entry* e = atoms_.find(tuple);
    if (e == nullptr) return 0;
    if (e->value) orphanFacts_.insertGrowFirst(e->key);
    return static_cast<int>(atoms_.erase(tuple));
  }

 private:
  // Grow-first insertion into atoms; a new atom that was an orphan fact
  // takes its mark over.
  ValueVectorSet::Entry* insertAtom(const ValueVector& tuple) {
    auto inserted = atoms_.insertGrowFirst(tuple);
    if (inserted.second && !orphanFacts_.empty() && orphanFacts_.erase(tuple) != 0) {
      inserted.first->value = true;
    }
    return inserted.first;
  }

  int32_t type_ = UNTYPED;
  int32_t pendingDefinitions_ = 0;
  ValueVectorSet atoms_;
  ValueVectorSet orphanFacts_{0};  // facts not in atoms; rarely any
  bool hasFacts_ = false;
  bool solved_ = false;
};

}  // namespace NS_MALTOR

#endif
