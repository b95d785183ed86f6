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
// Layout. A large input makes a node, an edge and a component per fact, so
// the graph keeps them in shared tables instead of objects of their own:
// nodes, edges and components live in BlockArrays and refer to one another
// by position. A node's edges are a list through the edge table (first and
// last link, so appending keeps the order edges were added in); a
// component's statements are a range of one shared statement vector, since
// a component's members are placed together; its dependents are a list
// through the dependent links.
//
// The graph owns its nodes and components, not the statements or Domains;
// it lives only while Grounder::buildPrograms runs.
#ifndef ZORVANE_GROUNDER_ENGINE_DEPENDENCY_GRAPH_H
#define ZORVANE_GROUNDER_ENGINE_DEPENDENCY_GRAPH_H

#include <cstdint>
#include <vector>

#include "grounder/base/block_array.h"
#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class DependencyNode {
 public:
  // A statement node (statement set) or a predicate node (domain set); id
  // is the node's position in the graph's node table.
  DependencyNode(uint32_t id, Statement* statement) : id(id), isPredicate(false), statement(statement) {}
  DependencyNode(uint32_t id, Domain* domain) : id(id), isPredicate(true), domain(domain) {}
  DependencyNode(const DependencyNode&) = delete;
  DependencyNode& operator=(const DependencyNode&) = delete;

  int32_t index = 0;       // search number while open, component number once placed; 0 unvisited
  uint32_t id;             // position in the node table
  int32_t firstEdge = -1;  // the edge list, in order added, duplicates allowed; -1 when empty
  int32_t lastEdge = -1;
  int32_t component = -1;  // creation number of the component; -1 until placed
  bool tatom = false;      // predicate nodes: a t-atom predicate
  bool isPredicate;
  union {
    Statement* statement;  // statement nodes; not owned
    Domain* domain;        // predicate nodes; not owned
  };
};

class DependencyComponent {
 public:
  enum Type : int32_t { FACT = 0, BASIC = 1, NORMAL = 2 };

  DependencyComponent(uint32_t creation, uint32_t firstStatement)
      : firstStatement(firstStatement), creation(creation) {}

  int32_t type = FACT;
  // Distinct components this one depends on that have not yet been made
  // into Programs.
  int32_t waiting = 0;
  // The statements, a range of the graph's component statements: the
  // closing node's statement first, then the other members' in the order
  // they left the component stack.
  uint32_t firstStatement;
  uint32_t statementCount = 0;
  // Distinct components depending on this one, ascending creation number:
  // a dependent completes after its dependencies, so appending keeps it
  // ordered. A list through the graph's dependent links (positions; -1
  // ends it).
  int32_t firstDependent = -1;
  int32_t lastDependent = -1;
  uint32_t creation;  // completion order, from 0; the position in the component table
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
  // Appends the edge from -> to (from depends on to), negative or plain, to
  // the end of from's edge list. Both nodes belong to this graph.
  void addEdge(DependencyNode* from, DependencyNode* to, bool negative);

  // Components, typing, Domain types, never-defined warnings and the order;
  // hands every Program to Grounder::addProgram in grounding order. Called
  // once: it releases the nodes and edges on the way, so the nodes handed
  // out are invalid afterwards.
  void computePrograms(Grounder* grounder);

  // The targets of node's edges, of all or of the negative ones, in the
  // order added.
  std::vector<DependencyNode*> getEdges(const DependencyNode* node) const {
    return edgeTargets(node, false);
  }
  std::vector<DependencyNode*> getNegativeEdges(const DependencyNode* node) const {
    return edgeTargets(node, true);
  }

 private:
  std::vector<DependencyNode*> edgeTargets(const DependencyNode* node, bool negativeOnly) const;
  // One edge of a node's list: its target's id, its sign and the position
  // of the next edge of the same list (-1 ends it).
  struct EdgeLink {
    uint32_t target : 31;
    uint32_t negative : 1;
    int32_t next;
  };
  // A component's dependent: its creation number and the position of the
  // next link of the same list (-1 ends it).
  struct DependentLink {
    uint32_t component;
    int32_t next;
  };
  // A node on the search path: the position of the edge being looked at
  // (-1 when all are done) and whether the node may still close a component.
  struct Visit {
    DependencyNode* node;
    int32_t edge;
    bool root;
  };

  void findComponents();
  // Pearce's search from one unvisited start node.
  void search(DependencyNode* start);
  // Places the members of the component closed by root.
  void closeComponent(DependencyNode* root);
  void typeComponent(DependencyComponent& component);
  void typePredicates(Grounder* grounder);
  void orderPrograms(Grounder* grounder);

  BlockArray<DependencyNode> nodes_;  // creation order; statement and predicate nodes mixed
  size_t statementNodes_ = 0;         // the number of statement nodes
  std::vector<DependencyNode*> predicateNodes_;  // by predicate index; null where none
  BlockArray<EdgeLink> edges_;                   // every node's edge list
  BlockArray<DependencyComponent> components_;   // completion order
  // The components' statements, one range per component, in completion
  // order; sized for every statement node when the search starts.
  std::vector<Statement*> componentStatements_;
  std::vector<uint32_t> roots_;  // ascending creation number
  BlockArray<DependentLink> dependentLinks_;
  DependencyNode* lastChained_ = nullptr;

  // Search state, live during findComponents only.
  std::vector<Visit> visits_;
  std::vector<DependencyNode*> componentStack_;
  std::vector<DependencyNode*> members_;  // of the component being closed, in placing order
  int32_t indexCounter_ = 1;
  int32_t componentCounter_ = 0;
};

}  // namespace NS_MALTOR

#endif
