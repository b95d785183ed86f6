// CBConsequences: brave consequences (atoms true in some answer set) and
// cautious consequences (atoms true in every answer set) by enumeration with
// exclusion nogoods.
//
// After each model the enumerator updates the consequence set and collects
// the true literals whose model-wide change could still alter the set: for
// brave the complements of named atoms outside the set, for cautious the
// atoms still in it. Their conjunction is a nogood: it is added as a clause
// (owned here, not by the solver, so learnt-nogood deletion never touches
// it) and handed to conflict analysis as the current conflict, which moves
// the search to a model that changes the set. The search is exhausted when
// no such model exists.
//
// The set needs no memory of its own: bit 0 of a symbol entry's literal is
// set while the atom belongs to it. Only entries with a name take part.
#ifndef ZORVANE_SOLVER_CONSEQUENCES_H
#define ZORVANE_SOLVER_CONSEQUENCES_H

#include <cstdint>

#include "solver/clause.h"
#include "solver/constraint.h"
#include "solver/enumerator.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"

namespace Plenk {

struct SymbolTable;

class CBConsequences : public Enumerator {
 public:
  enum Kind { BRAVE_CONSEQUENCES = 0, CAUTIOUS_CONSEQUENCES = 1 };

  // Freezes the variables of the named atoms, so that SAT preprocessing
  // keeps them; cautious starts with every named atom in the set.
  CBConsequences(Solver& s, SymbolTable& table, int kind, bool quiet);
  ~CBConsequences() override;
  CBConsequences(const CBConsequences&) = delete;
  CBConsequences& operator=(const CBConsequences&) = delete;

  // Updates the set and collects the literals of the next exclusion; prints
  // the set unless quiet. The model itself is not printed.
  void reportModel(Solver& s) override;
  // Replaces the previous exclusion clause by the new one and resolves the
  // exclusion as a conflict; false when no model can change the set.
  bool backtrackFromModel(Solver& s) override;
  bool allowRestarts() const override { return true; }
  // The consequences form one answer, when there is a model at all.
  uint64_t numModels(const Solver& s) const override;
  // Prints the set when it was not printed after each model. Without a
  // model there are no consequences to print, as no answer is printed.
  void endSearch(const Solver& s) override;

  void printConsequences();

 private:
  // Appends p; position 0 keeps the first literal of the highest level.
  void collect(const Solver& s, Literal p);

  // Earlier exclusion clauses, watch-free, that were still the reason of an
  // assigned literal when they were replaced; owned.
  PodVector<Clause*> kept_;
  LitVec collected_;
  ConstraintPtr<Clause> current_;  // the exclusion after the last model
  SymbolTable* table_;             // not owned
  int kind_;
  bool quiet_;
  // The solver whose watch lists hold current_'s watches.
  Solver* solver_;
};

}  // namespace Plenk

#endif
