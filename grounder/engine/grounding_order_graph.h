// GroundingOrderGraph: the order in which a rule's body literals are matched.
//
// Every literal of a rule enters one LiteralNode with the variables it
// needs bound before it can be matched and the variables it binds; every
// variable gets one VariableNode with the literals waiting for it. The body
// is then sorted greedily (a topological order chosen by a heuristic):
// among the ready body literals, those whose needed variables are all
// bound, the one with the lowest Literal::heuristicValue comes next; ties,
// and comparisons with a NaN, keep the earlier literal in entry order. Each
// choice binds the variables it provides, which may make waiting literals
// ready. Head literals enter, so that their variables count, but are never
// chosen.
//
// While sorting, the graph records per literal which of its needed
// variables the literals before it bound (in binding order) and which
// variables it provides; BinderSearch derives its backjump targets from
// these records once per rule.
//
// Nested graphs. A conditional literal inside an aggregate, optimize or
// compute literal has a graph of its own for its conditions, filled by a
// builder nested into the rule's builder under the group that the
// enclosing literal opened. A variable of the immediate parent builder met
// in a nested graph is outer: the nested graph gets no node for it (it is
// bound before the conditions are matched) and lists it in outerVars,
// while the group's opener in the parent graph waits for it. Nested
// builders are built after the parent's own literals, so the parent's
// variables are all known when they enter.
//
// Ownership: the graph owns its nodes and dependency records; the builder
// owns its nested builders but not their graphs; neither owns a literal.
#ifndef ZORVANE_GROUNDER_ENGINE_GROUNDING_ORDER_GRAPH_H
#define ZORVANE_GROUNDER_ENGINE_GROUNDING_ORDER_GRAPH_H

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class GroundingOrderGraphBuilder;

class GroundingOrderGraph {
 public:
  GroundingOrderGraph();
  GroundingOrderGraph(const GroundingOrderGraph&) = delete;
  GroundingOrderGraph& operator=(const GroundingOrderGraph&) = delete;
  ~GroundingOrderGraph();

  // The variables that got a node here, in order of first use.
  const VarVector& getVars() const { return varIds_; }
  // Nested graphs: the parent's variables used here, each once, in order of
  // first use; bound before the first literal of this graph is matched.
  const VarVector& getOuterVars() const { return outerVars_; }
  // Records of the sort, for a literal of the sorted body; empty for any
  // other literal.
  const VarVector& getNeededVars(const Literal* literal) const;
  const VarVector& getProvidedVars(const Literal* literal) const;

  // Reorders body; once per graph (a second call does nothing). The new
  // order is swapped in whole, so a failure leaves body as it was.
  // body must hold exactly the literals entered as body literals here, and
  // the rule must have passed its safety check, so that a literal is ready
  // at every position; otherwise MaltorException (an internal error).
  void sortBody(LiteralRefs& body);
  // The same, but false instead of the exception; body is then in no
  // particular order and the graph is spent.
  bool trySortBody(LiteralRefs& body);
  // sortBody for a list that owns its literals: the owners move into the
  // new order, and a failure leaves body as it was.
  void sortBody(LiteralVector& body);
  bool isSorted() const { return sorted_; }
  // The body literals in the order they entered (the order of the body
  // when the graph was built, the sort's tie-break order).
  std::vector<Literal*> getBodyInEntryOrder() const;

 private:
  friend class GroundingOrderGraphBuilder;
  struct VariableNode;

  struct LiteralNode {
    Literal* literal;  // not owned
    // Needed variables not yet bound; for a group's opener also one per
    // distinct outer variable of each nested graph of the group.
    int32_t unbound = 0;
    bool isHead;
    size_t entry;  // position in literalNodes_: the tie-break order
    std::vector<VariableNode*> provides;  // ascending variable id
  };
  struct VariableNode {
    bool bound = false;
    int32_t var;
    std::vector<LiteralNode*> waitingLiterals;  // in entry order
  };
  struct LiteralDependencies {
    VarVector neededVars;    // in binding order
    VarVector providedVars;  // the literal's provides, ascending
  };

  VarVector outerVars_;
  VarVector varIds_;
  std::vector<std::unique_ptr<LiteralNode>> literalNodes_;    // entry order
  std::vector<std::unique_ptr<VariableNode>> variableNodes_;  // creation order
  std::unordered_map<const Literal*, LiteralDependencies> dependencies_;
  bool sorted_ = false;
};

class GroundingOrderGraphBuilder {
 public:
  explicit GroundingOrderGraphBuilder(GroundingOrderGraph* graph);
  GroundingOrderGraphBuilder(const GroundingOrderGraphBuilder&) = delete;
  GroundingOrderGraphBuilder& operator=(const GroundingOrderGraphBuilder&) = delete;
  ~GroundingOrderGraphBuilder();

  void addHead(Literal* literal) { headLiterals_.push_back(literal); }
  void addBody(Literal* literal) { bodyLiterals_.push_back(literal); }
  // Takes nested over into the group that was opened last; throws
  // MaltorException (an internal error) when no literal has opened one.
  void addNested(GroundingOrderGraphBuilder* nested);
  // Enters the heads, then the body literals, through Literal::createNode,
  // then builds the nested builders group by group.
  void build();
  // Called back by Literal::createNode.
  void addLiteralNode(Literal* literal, bool head, const VarSet& needed, const VarSet& provided,
                      bool opensGroup);

 private:
  using LiteralNode = GroundingOrderGraph::LiteralNode;
  using VariableNode = GroundingOrderGraph::VariableNode;

  struct Group {
    LiteralNode* opener;
    std::vector<std::unique_ptr<GroundingOrderGraphBuilder>> nested;  // in order added
  };

  // The node of var in this builder's graph, created when new; null for an
  // outer variable, which makes the group's opener wait for it instead.
  VariableNode* lookupVariable(int var);

  GroundingOrderGraphBuilder* parent_ = nullptr;
  LiteralNode* groupNode_ = nullptr;  // in the parent's graph
  GroundingOrderGraph* graph_;        // not owned
  std::vector<Literal*> headLiterals_;
  std::vector<Literal*> bodyLiterals_;
  std::map<int, VariableNode*> variables_;
  std::vector<Group> groups_;
};

}  // namespace NS_MALTOR

#endif
