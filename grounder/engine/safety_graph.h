// SafetyGraph: can every variable of one statement be bound?
//
// Each literal enters the variables it needs bound and the ones it then
// binds. A literal that needs nothing binds its variables at once; the
// others become nodes, resolved by a fixpoint that binds a node's provided
// variables once all its needed ones are bound. The statement is safe when
// every variable ends up bound.
//
// Aggregates, optimize and compute literals are deferred: in the first pass
// they only enter their variables; the check then expands them, last
// entered first, into one nested graph per element (a conditional literal).
// A nested graph takes the element's own literals; the variables it shares
// with the enclosing graph are moved into its entry's needed set, since they
// can only be bound outside. An element entry resolves when its needed set
// is bound and its nested graph is safe; it then binds the entry's provided
// variables (an aggregate's assigned variable).
//
// The graph lives within one Statement::check; it owns its nodes, entries
// and nested graphs, not the literals.
#ifndef ZORVANE_GROUNDER_ENGINE_SAFETY_GRAPH_H
#define ZORVANE_GROUNDER_ENGINE_SAFETY_GRAPH_H

#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class SafetyGraph {
 public:
  // parent: the enclosing graph of an element graph; null for a statement.
  explicit SafetyGraph(SafetyGraph* parent);
  SafetyGraph(const SafetyGraph&) = delete;
  SafetyGraph& operator=(const SafetyGraph&) = delete;
  ~SafetyGraph();

  // A literal that binds or needs variables directly.
  void addNode(VarSet needed, VarSet provided);
  // A deferred literal (aggregate: needed are its bound terms' variables,
  // provided its assignment variable; optimize and compute: both empty).
  void addDelayedNode(Literal* literal, bool head, const VarSet& needed, const VarSet& provided);
  // Called by the deferred literal being expanded, once per element.
  void addElementGraph(Literal* element, bool head);

  // Expands the deferred literals and runs the fixpoint; true when safe.
  bool check();

  const VarSet& getVars() const { return vars_; }
  bool hasVars() const { return !vars_.empty(); }
  // Appends, in ascending id, the unbound variables of the statement, or
  // when those are all bound, of the first element left unresolved.
  void getUnboundVars(VarVector& unbound) const;

 private:
  struct Delayed {
    Literal* literal;  // not owned
    bool head;
    VarSet provided;
    VarSet needed;
  };
  struct Node {
    VarSet needed;  // still unbound
    VarSet provided;
  };
  struct Element {
    VarSet needed;  // variables of this graph the element needs, still unbound
    std::unique_ptr<SafetyGraph> graph;
    VarSet provided;
  };

  bool allBound() const { return boundVars_.size() == vars_.size(); }
  // Drops bound variables from needed; true when none is left.
  bool dropBound(VarSet& needed) const;
  bool sweepNodes();
  bool sweepElements();

  SafetyGraph* parent_;
  VarSet vars_;
  VarSet boundVars_;
  std::vector<Delayed> delayed_;
  std::vector<Node> nodes_;
  std::vector<Element> elements_;
  // The deferred entry being expanded by check, for addElementGraph.
  const Delayed* expanding_ = nullptr;
};

}  // namespace NS_MALTOR

#endif
