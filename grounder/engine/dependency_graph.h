// ProgramDependencyGraph: cuts the parsed program into Programs.
//
// Nodes are statements and predicates; an edge A -> B means A depends on B:
// a statement depends on the predicates of its body (negatively for a
// negated literal), a predicate on every statement with it in the head. The
// strongly connected components are found by Pearce's space-saving variant
// of Tarjan's algorithm ("A space-efficient algorithm for finding strongly
// connected components", 2005), run with explicit stacks: one visit record
// per node on the search path and one component stack, so a chain of any
// length costs heap, never call stack. A node's `index` is its search
// number while it is open and the component number c (counting down from
// N - 1) once it is placed, so placed nodes never lower an open node's index.
//
// Each component is typed when it completes (FACT: one node, BASIC: a
// recursive component, NORMAL: negation inside, a t-atom predicate in a
// recursive component, or a dependency on a NORMAL component) and records
// its dependents. Programs are then made breadth-first from the roots,
// a component entering the queue once all components it depends on have
// left it. Every order here is a creation order (statement order, predicate
// index, component completion number), never an address, so a program is
// cut the same way on every run.
//
// The graph owns its nodes and components, not the statements or Domains;
// it lives only while Grounder::buildPrograms runs.
#ifndef ZORVANE_GROUNDER_ENGINE_DEPENDENCY_GRAPH_H
#define ZORVANE_GROUNDER_ENGINE_DEPENDENCY_GRAPH_H

#include <cstdint>
#include <deque>
#include <vector>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class DependencyComponent;

class DependencyNode {
 public:
  // A statement node (statement set) or a predicate node (domain set).
  DependencyNode(Statement* statement, Domain* domain, bool isPredicate)
      : isPredicate(isPredicate), statement(statement), domain(domain) {}
  DependencyNode(const DependencyNode&) = delete;
  DependencyNode& operator=(const DependencyNode&) = delete;

  // Appends to->edges of from, and to its negativeEdges when negative.
  static void addEdge(DependencyNode* from, DependencyNode* to, bool negative) {
    from->edges.push_back(to);
    if (negative) from->negativeEdges.push_back(to);
  }

  bool tatom = false;  // predicate nodes: a t-atom predicate
  int32_t index = 0;   // search number while open, component number once placed; 0 unvisited
  bool isPredicate;
  DependencyComponent* component = nullptr;  // null until placed
  Statement* statement;  // statement nodes; not owned
  Domain* domain;        // predicate nodes; not owned
  std::vector<DependencyNode*> edges;          // in order added, duplicates allowed
  std::vector<DependencyNode*> negativeEdges;  // the negative ones among edges
};

class DependencyComponent {
 public:
  enum Type : int32_t { FACT = 0, BASIC = 1, NORMAL = 2 };

  explicit DependencyComponent(uint32_t creation) : creation(creation) {}

  int32_t type = FACT;
  // Distinct components this one depends on that have not yet been made
  // into Programs.
  int32_t waiting = 0;
  // The closing node's statement first, then the other members in the
  // order they left the component stack.
  std::vector<Statement*> statements;
  // Distinct components depending on this one, ascending creation number:
  // a dependent completes after its dependencies, so appending keeps it
  // ordered. A list through the graph's dependent links (positions; -1
  // ends it), so a component costs no allocation of its own.
  int32_t firstDependent = -1;
  int32_t lastDependent = -1;
  uint32_t creation;  // completion order, from 0
};

class ProgramDependencyGraph {
 public:
  ProgramDependencyGraph() = default;
  ProgramDependencyGraph(const ProgramDependencyGraph&) = delete;
  ProgramDependencyGraph& operator=(const ProgramDependencyGraph&) = delete;
  ~ProgramDependencyGraph();

  // Appends a statement node. With chain set, the node depends on the
  // previous node made with chain set (minimize and maximize statements
  // follow one another in input order) and becomes the last chained one.
  DependencyNode* addStatementNode(Statement* statement, bool chain);
  // The node of predicate `predicate` (its index in the GlobalStorage),
  // made on first request with `domain`; the t-atom mark is set anew by
  // every request. Predicate literals call it with their own predicate id,
  // Domain and whether they are t-atoms.
  DependencyNode* getPredicateNode(int predicate, Domain* domain, bool tatom);

  // Components, typing, Domain types, never-defined warnings and the order;
  // hands every Program to Grounder::addProgram in grounding order.
  void computePrograms(Grounder* grounder);

  const std::vector<DependencyNode*>& getStatementNodes() const { return statementNodes_; }
  const std::vector<DependencyNode*>& getPredicateNodes() const { return predicateNodes_; }

 private:
  void findComponents();
  // Pearce's search from one unvisited start node.
  void search(DependencyNode* start);
  // Places the members of the component closed by root.
  void closeComponent(DependencyNode* root);
  void typeComponent(DependencyComponent* component, const std::vector<DependencyNode*>& members);
  void typePredicates(Grounder* grounder);
  void orderPrograms(Grounder* grounder);

  // Every node and component, in creation order; a deque keeps them in
  // place as it grows and makes them a block at a time.
  std::deque<DependencyNode> nodes_;
  std::vector<DependencyNode*> statementNodes_;         // creation order
  std::vector<DependencyNode*> predicateNodes_;         // by predicate index; null where none
  std::deque<DependencyComponent> components_;  // completion order
  std::vector<DependencyComponent*> roots_;  // ascending creation number
  // The components' dependent lists, one link per dependency.
  struct DependentLink {
    DependencyComponent* component;
    int32_t next;  // position of the next link of the same list; -1 at the end
  };
  std::vector<DependentLink> dependentLinks_;
  DependencyNode* lastChained_ = nullptr;

  // Search state, live during findComponents only.
  struct Visit {
    DependencyNode* node;
    bool root;
    size_t edge;  // position in node->edges
  };
  std::vector<Visit> visits_;
  std::vector<DependencyNode*> componentStack_;
  std::vector<DependencyNode*> members_;  // of the component being closed
  int32_t indexCounter_ = 1;
  int32_t componentCounter_ = 0;
};

}  // namespace NS_MALTOR

#endif
