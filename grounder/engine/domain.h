// Domain: the ground tuples known for one predicate.
//
// `atoms` holds every tuple derived for the predicate so far, `facts` the
// ones known to be true. Both are ChainedHashSets under the grow-first
// insertion rule; the walk order of `atoms` decides the order of matches of
// the predicate's literals, and so of the ground rules that come out.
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

using ValueVectorSet = ChainedHashSet<ValueVector, ValueTupleTraits>;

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

  bool hasFacts() const { return !facts_.empty(); }
  const ValueVectorSet& getAtoms() const { return atoms_; }
  const ValueVectorSet& getFacts() const { return facts_; }
  bool isFact(const ValueVector& tuple) const { return facts_.contains(tuple); }
  bool inDomain(const ValueVector& tuple) const { return atoms_.contains(tuple); }
  // Insert when absent; the tuple is copied only then.
  void addFact(const ValueVector& tuple) { facts_.insertGrowFirst(tuple); }
  void addAtom(const ValueVector& tuple) { atoms_.insertGrowFirst(tuple); }
  // Erases from atoms only; gives the number erased (0 or 1).
  int removeAtom(const ValueVector& tuple) { return static_cast<int>(atoms_.erase(tuple)); }

 private:
  int32_t type_ = UNTYPED;
  int32_t pendingDefinitions_ = 0;
  ValueVectorSet facts_;
  ValueVectorSet atoms_;
  bool solved_ = false;
};

}  // namespace NS_MALTOR

#endif
