// SplitterJoin: the rule search of a body whose binder splitters multiply,
// at the cost of the join.
//
// With bindersplit on, r(X,W) :- a(X,Y), b(Y,Z), c(Z,W). gets a splitter
// over X made by a and one over W made by c (binder_splitter.h). Splitters
// rank lowest, so the search order begins with both, and the plain search
// (BinderSearch) tries every pair of an X and a W and looks for a witness
// of each in the rest of the body: |X| x |W| searches for about as many
// instances as the join has solutions.
//
// The plain search gives the same instances when only the pairs with a
// witness are tried, in the order in which it meets them. Call the binders
// up to the last binder of a relevant variable the prefix; here it holds
// splitters and tests (atoms whose variables are all bound before them).
// The join then
//   1. runs the search of the rest of the body (no splitters: the rule's
//      search without bindersplit) once, and keeps the first solution of
//      each distinct tuple of the prefix's variables;
//   2. ranks each tuple by the positions of its values in the splitters'
//      lists, each under the key of the values bound before it, and sorts
//      the tuples by their ranks, splitter by splitter: the order of the
//      plain search's walk of the prefix;
//   3. for each tuple in turn binds its solution, tests the atoms of
//      domains that are not solved, and calls the Groundable.
// Why this is the plain search's output. Every variable of an atom that is
// not solved is relevant, and the prefix binds every relevant variable, so
// such an atom is a test of the prefix's values; the other atoms' truth
// is final. A prefix tuple then has a complete match in the plain search
// exactly when step 1 found it and its tests hold at that moment: step 1
// leaves the atoms that are not solved out, and step 3 tests them when the
// instance is due, after the instances before it have entered their
// domains, as the plain search does. The plain search emits each such tuple
// once (after a success it goes back to the last binder of a relevant
// variable) and no other (backjumping skips only tuples without a match),
// in the order of its walk of the prefix. The instance a rule makes
// depends on the relevant variables alone, so the solution of step 1 makes
// the same instance as the plain search's first match.
//
// The owner allows the join only for a rule whose body holds atoms,
// splitters and equality tests: they raise no error while matched and
// change nothing but the binding, so leaving the dead tuples out, or
// matching in another order in step 1, cannot change what is printed.
//
// Costs: step 1 is the join without splitters; step 2 one lookup per
// splitter and tuple and a sort; step 3 a few tests per tuple. The
// splitters' rank tables are built with the search's matchers. Nothing is
// allocated per binding; the tuple tables grow by doubling.
//
// Ownership: a BinderSearch owns its SplitterJoin, which owns the search
// of step 1 and refers to the outer search's matchers.
#ifndef ZORVANE_GROUNDER_ENGINE_SPLITTER_JOIN_H
#define ZORVANE_GROUNDER_ENGINE_SPLITTER_JOIN_H

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "grounder/engine/interfaces.h"
#include "grounder/engine/tuple_table.h"
#include "grounder/base/value.h"

namespace NS_MALTOR {

class BinderSearch;
class IndexedDomainProjection;

class SplitterJoin : private Groundable {
 public:
  // Builds the matcher of binder b of the search served, unless it exists.
  using MakeDomain = std::function<void(int b)>;

  // The join for search, or null when the search does not have the shape
  // above or the rest of its body cannot be ordered without the
  // splitters. It builds the search's matchers that it looks at or tests
  // with through make; the others it never runs (the caller builds them
  // when the answer is null). entryOrder: the body in the order of its
  // grounding-order graph's entry.
  static std::unique_ptr<SplitterJoin> create(BinderSearch* search,
                                              const std::vector<Literal*>& entryOrder,
                                              const MakeDomain& make);
  ~SplitterJoin() override;

  // Emits what the plain search's loop would emit.
  void ground();

 private:
  struct Splitter {
    const IndexedDomainProjection* index;
    // Positions in the prefix tuple of its free variables, then of its
    // bound ones: the layout of IndexedDomainProjection::rankOf.
    std::vector<uint32_t> positions;
  };

  explicit SplitterJoin(BinderSearch* search);
  // A solution of the rest of the body: kept when its prefix tuple is new.
  void grounded(Grounder* grounder) override;

  BinderSearch* search_;  // the search served; owns this
  VarVector prefixVars_;  // in order of binding
  std::vector<Splitter> splitters_;  // the prefix's splitters, in order
  // Binders of atoms that are not solved, tested before each instance.
  std::vector<int> checks_;
  std::unique_ptr<BinderSearch> rest_;  // the join of step 1
  VarVector restVars_;            // the variables of the join's solutions
  std::vector<int> restBinders_;  // per variable: its binder in the search served
  TupleTable found_;       // prefix tuples of the join's solutions
  ValueVector solutions_;  // per found tuple: its first solution, restVars_ order
  ValueVector tuple_;      // work area: one prefix tuple
  ValueVector key_;        // work area: one splitter's combination
  std::vector<uint32_t> ranks_;  // per found tuple, one per splitter
  std::vector<uint32_t> order_;  // found tuples in emission order
};

}  // namespace NS_MALTOR

#endif
