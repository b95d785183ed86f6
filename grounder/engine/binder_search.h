// BinderSearch: enumeration of a rule body's bindings with static
// conflict-directed backjumping.
//
// The body literals (binders) are matched in the order of the rule's
// GroundingOrderGraph, each through its IndexedDomain; every complete match
// calls Groundable::grounded once. The search never backtracks
// chronologically. With first[v] the binder that binds variable v (the
// first binder that mentions it, since needed variables are bound earlier):
// - a binder whose first match finds nothing jumps back to the latest
//   earlier binder of one of its own variables (noMatchTarget): no binder
//   in between can change the values it was matched with;
// - a binder without a further match jumps back to the latest earlier
//   binder of a variable of its closure, its own variables joined with those
//   of the later binders connected to it (exhaustedTarget): those later
//   binders' failures may have depended on them;
// - a complete match jumps back to the latest binder of a relevant variable,
//   one whose value tells the Groundable's instances apart (successTarget):
//   other choices only repeat instances. Until the binder jumped to is
//   exhausted, the success mark keeps exhausted jumps from passing it.
// Every target is a binder position or -1, which ends the search. This is
// graph-based backjumping (Dechter) with the targets fixed per rule: they
// follow from the variables alone and are computed once at construction
// (computeBackjumpTargets, a pure function).
//
// Carried conflicts. When an exhausted binder jumps to the success mark
// rather than to its own target, the binders of its closure that lie before
// the mark are still responsible for its failures, yet the mark's binder
// need not be connected to them; jumping on from the mark by the mark's own
// closure alone would skip them and lose instances (r(Y), p(X), s(Z),
// t(Y,Z) with Y irrelevant: after the Z values of the first Y, the other Y
// values are never tried). So every exhausted jump hands its conflict set,
// the binders of its closure plus what was carried to it, to the binder it
// jumps to, as in Prosser's conflict-directed backjumping; a binder's
// carried set is emptied at each of its first matches. The sets are bit
// sets over binder positions, allocated once per search.
//
// The enumeration loop keeps three integers of state besides the carried
// sets and allocates nothing.
//
// A search over zero binders (an empty condition list) makes exactly one
// callback per run.
//
// Splitters. When the owner allows it (a rule whose body holds atoms,
// binder splitters and equality tests) and the search begins with
// splitters that multiply, a SplitterJoin (splitter_join.h) finds the
// splitters' combinations through the join of the rest of the body in
// place of this loop; the instances and their order are the loop's.
//
// Ownership: the search owns its IndexedDomains; it owns neither the
// Grounder, the Groundable nor the literals. release() frees the
// IndexedDomains between incremental steps and reinit() builds them anew
// over the domains as they are then.
#ifndef ZORVANE_GROUNDER_ENGINE_BINDER_SEARCH_H
#define ZORVANE_GROUNDER_ENGINE_BINDER_SEARCH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class Grounder;
class GroundingOrderGraph;
class SplitterJoin;

// Targets of a search over n binders; see the top of this file.
struct BackjumpTargets {
  std::vector<VarVector> closureVars;  // per binder, ascending
  std::vector<int> noMatchTarget;      // per binder
  std::vector<int> exhaustedTarget;    // per binder
  std::vector<int> successTarget;      // per position 0 .. n
  // Bit sets over binder positions, setWords words per binder: binder k's
  // set holds first[v] < k for every v of closureVars[k];
  // exhaustedTarget[k] is its highest bit.
  size_t setWords = 0;
  std::vector<uint64_t> exhaustedConflicts;
};

// binderVars: per binder, its needed and provided variables, ascending,
// without repeats. A relevant variable that no binder mentions counts as
// bound by binder 0.
BackjumpTargets computeBackjumpTargets(const std::vector<VarVector>& binderVars,
                                       const VarVector& relevantVars);

class BinderSearch {
 public:
  // body is in the order sorted by graph; the graph may be destroyed
  // afterwards. Creates the IndexedDomains. joinSplitters: the owner is a
  // rule, whose instances depend on the relevant variables alone, and its
  // body's literals raise nothing and change nothing but the binding while
  // matched, so a SplitterJoin may serve the search.
  BinderSearch(Grounder* grounder, Groundable* groundable, const std::vector<Literal*>& body,
               const GroundingOrderGraph* graph, const VarVector& relevantVars,
               bool joinSplitters = false);
  BinderSearch(const BinderSearch&) = delete;
  BinderSearch& operator=(const BinderSearch&) = delete;
  ~BinderSearch();

  // One complete enumeration under the current binding of the outer
  // variables. When it returns normally every local variable is unbound.
  void ground();
  // Frees the IndexedDomains; ground() needs a reinit() after this.
  void release();
  // Builds the IndexedDomains anew, as the constructor does.
  void reinit();

  Grounder* getGrounder() const { return grounder_; }
  size_t size() const { return binders_.size(); }
  const BackjumpTargets& getTargets() const { return targets_; }
  const std::vector<VarVector>& getBinderVars() const { return binderVars_; }
  // The join that serves the search; null when the plain loop runs.
  const SplitterJoin* getSplitterJoin() const { return join_.get(); }

 private:
  friend class SplitterJoin;

  void createDomains();
  void unbindLocalVars();

  Grounder* grounder_;      // not owned
  Groundable* groundable_;  // not owned
  std::vector<Literal*> binders_;  // search order; not owned
  std::vector<std::unique_ptr<IndexedDomain>> domains_;  // per binder; null while released
  std::vector<VarVector> binderVars_;
  BackjumpTargets targets_;
  VarVector localVars_;  // the graph's variables, unbound after each run
  VarVector relevantVars_;
  VarSet outerVars_;  // bound before the first binder
  std::vector<VarVector> providedVars_;  // per binder
  // Per binder, setWords words: the conflicts handed to it by exhausted
  // binders since its last first match.
  std::vector<uint64_t> carried_;
  bool released_ = false;
  bool joinSplitters_;
  std::vector<Literal*> entryOrder_;  // the body in the graph's entry order
  std::unique_ptr<SplitterJoin> join_;  // built with the IndexedDomains
};

}  // namespace NS_MALTOR

#endif
