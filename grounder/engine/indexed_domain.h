// IndexedDomain: the matcher of one body literal in the rule search.
//
// The rule search (BinderSearch) matches the body literals of a rule in a
// fixed order and holds one IndexedDomain per literal. Given the values of
// the variables bound by the literals before it, an IndexedDomain binds the
// literal's remaining (free) variables to one solution after another:
// firstMatch to the first solution under the current binding, nextMatch to
// each further one, reporting MATCHED, NO_MATCH (firstMatch found nothing)
// or EXHAUSTED (nextMatch found nothing more). Variables are read with
// Grounder::getValue and bound with Grounder::setValue, which records the
// binder position; the Grounder is the search's own.
//
// Two general members live here:
// - IndexedDomainMatchOnly, for a literal that binds nothing: firstMatch
//   asks Literal::match, nextMatch leaves the status as the search set it
//   (EXHAUSTED or NO_MATCH), so a test yields at most one solution.
// - IndexedDomainNewDefault, a hash index from the values of a predicate
//   literal's bound variables to the tuples of its free variables, built
//   once from the predicate's Domain (a snapshot: tuples added later are
//   not seen). The solutions of one key are stored flat, one tuple of
//   free-variable values after another, in the walk order of the Domain's
//   atoms, so the match order follows the Domain's chained hash table. A
//   first match is one hash lookup; a next match copies a few values; none
//   allocates.
//
// The literals choose and build their IndexedDomain
// (Literal::createIndexedDomain); the BinderSearch that asked owns it.
// Neither member owns the literal, the terms or the Domain.
#ifndef ZORVANE_GROUNDER_ENGINE_INDEXED_DOMAIN_H
#define ZORVANE_GROUNDER_ENGINE_INDEXED_DOMAIN_H

#include "grounder/base/domain.h"
#include "grounder/base/hash_table.h"
#include "grounder/engine/interfaces.h"
#include "grounder/engine/tuple_table.h"
#include "grounder/base/value.h"

namespace NS_MALTOR {

class BinderSearch;
class Grounder;

class IndexedDomain {
 public:
  // Match status, written by every match operation.
  enum Status : int { MATCHED = 0, EXHAUSTED = 1, NO_MATCH = 2 };

  // Binds the free variables to the first solution and writes MATCHED, or
  // writes NO_MATCH and binds nothing. binder is the literal's position in
  // the search order.
  virtual void firstMatch(int binder, BinderSearch* search, int& status) = 0;
  // Binds the free variables to the next solution and writes MATCHED, or
  // writes EXHAUSTED. Called only after a firstMatch of the same binder that
  // gave MATCHED, while the variables bound before the literal keep their
  // values.
  virtual void nextMatch(int binder, BinderSearch* search, int& status) = 0;
  virtual ~IndexedDomain();
};

class IndexedDomainMatchOnly : public IndexedDomain {
 public:
  explicit IndexedDomainMatchOnly(Literal* literal) : literal_(literal) {}
  void firstMatch(int binder, BinderSearch* search, int& status) override;
  // Leaves status unchanged.
  void nextMatch(int binder, BinderSearch* search, int& status) override;

 private:
  Literal* literal_;  // not owned
};

// Matching through an index from the bound variables' values to the
// free variables' tuples; a subclass fills the index and the variable
// lists in its constructor. Matching allocates nothing.
class IndexedDomainGrouped : public IndexedDomain {
 public:
  // Key: the bound variables' values in boundVars_ order. Value: the flat
  // list of free-variable tuples, each in freeVars_ order.
  using Index = ChainedHashTable<ValueVector, ValueVector, ValueTupleTraits>;

  void firstMatch(int binder, BinderSearch* search, int& status) override;
  void nextMatch(int binder, BinderSearch* search, int& status) override;

  const VarVector& getFreeVars() const { return freeVars_; }
  const VarVector& getBoundVars() const { return boundVars_; }
  const Index& getIndex() const { return index_; }

 protected:
  // Sorts the variables and drops repeats.
  static void sortUnique(VarVector& vars);

  ValueVector key_;      // work area of firstMatch; capacity = bound count
  Index index_;
  VarVector freeVars_;   // ascending, without repeats
  VarVector boundVars_;  // ascending, without repeats

 private:
  // Binds the free variables to the tuple at cursor_ and advances it.
  inline void bindNext(Grounder* grounder, int binder);

  const Value* cursor_ = nullptr;  // next value to hand out
  const Value* end_ = nullptr;     // end of the current key's list
};

// The index of a binder splitter: per key, every combination of the free
// variables once. The atom it was made from stays in the body and tests
// each combination again, so the rest of the body has the same solutions
// without it (the rule search's join of the splitters relies on both).
// The combinations met while the index is built stay known, each with its
// position in its key's list.
class IndexedDomainProjection : public IndexedDomainGrouped {
 public:
  // The position in its key's list of the combination given as the free
  // variables' values then the bound ones (freeVars_ and boundVars_
  // order), counted in tuples; -1 when the index does not list it.
  int64_t rankOf(const Value* freeThenBound) const {
    const int64_t id = combinations_.find(freeThenBound);
    return id < 0 ? -1 : ranks_[static_cast<size_t>(id)];
  }

 protected:
  // Every listed combination, free values then bound ones; the subclass
  // sets the width and fills it with ranks_ while it builds the index.
  TupleTable combinations_;
  std::vector<uint32_t> ranks_;  // by combination number
};

class IndexedDomainNewDefault : public IndexedDomainGrouped {
 public:
  // Indexes every tuple of atoms that the argument terms unify with; bound
  // holds the variables bound before the literal.
  IndexedDomainNewDefault(Grounder* grounder, const ValueTupleSet& atoms, const VarSet& bound,
                          const TermVector& args);
};

}  // namespace NS_MALTOR

#endif
