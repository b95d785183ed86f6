/*
 * Cuts a graph of statements and predicates into an ordered series of Programs. Callers fill the
 * shared node and edge tables first; computePrograms() then searches from each unvisited node, and
 * a component is typed and linked to its dependencies as soon as it closes. One pass is enough
 * because a component closes after everything it depends on, so those types are already final.
 * Predicate types and warnings are then read off the nodes, and at the end the component links
 * alone drive the order.
 */
#include "grounder/engine/dependency_graph.h"

#include <cassert>
#include <limits>

#include "grounder/base/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/program.h"

namespace NS_MALTOR {

ProgramDependencyGraph::~ProgramDependencyGraph() = default;

DependencyNode* ProgramDependencyGraph::addStatementNode(Statement* statement, bool chain) {
  assert(nodes_.size() < (size_t(1) << 31));
  DependencyNode* node = &nodes_.emplace_back(static_cast<uint32_t>(nodes_.size()), statement);
  ++statementNodes_;
  if (chain) {
    // The edge makes the earlier chained statement a dependency of the new one, so it lands in an
    // earlier Program or, when both lie on a cycle, in the same one.
    if (lastChained_ != nullptr) addEdge(node, lastChained_, false);
    lastChained_ = node;
  }
  return node;
}

DependencyNode* ProgramDependencyGraph::getPredicateNode(int predicate, Domain* domain, bool tatom) {
  assert(predicate >= 0);
  size_t position = static_cast<size_t>(predicate);
  if (position >= predicateNodes_.size()) predicateNodes_.resize(position + 1, nullptr);
  DependencyNode*& slot = predicateNodes_[position];
  if (slot == nullptr) {
    assert(nodes_.size() < (size_t(1) << 31));
    slot = &nodes_.emplace_back(static_cast<uint32_t>(nodes_.size()), domain);
  }
  slot->tatom = tatom;
  return slot;
}

void ProgramDependencyGraph::addEdge(DependencyNode* from, DependencyNode* to, bool negative) {
  assert(&nodes_[from->id] == from && &nodes_[to->id] == to);
  assert(edges_.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  int32_t link = static_cast<int32_t>(edges_.size());
  EdgeLink& edge = edges_.emplace_back();
  edge.target = to->id;
  edge.negative = negative ? 1 : 0;
  edge.next = -1;
  // firstEdge and lastEdge leave -1 together, so testing one is enough; the tail link spares a
  // walk through the list on each append.
  if (from->lastEdge < 0) {
    from->firstEdge = link;
  } else {
    edges_[static_cast<size_t>(from->lastEdge)].next = link;
  }
  from->lastEdge = link;
}

std::vector<DependencyNode*> ProgramDependencyGraph::edgeTargets(const DependencyNode* node,
                                                               bool negativeOnly) const {
  std::vector<DependencyNode*> targets;
  for (int32_t link = node->firstEdge; link >= 0;) {
    const EdgeLink& edge = edges_[static_cast<size_t>(link)];
    if (!negativeOnly || edge.negative) {
      targets.push_back(const_cast<DependencyNode*>(&nodes_[edge.target]));
    }
    link = edge.next;
  }
  return targets;
}

void ProgramDependencyGraph::computePrograms(Grounder* grounder) {
  findComponents();
  typePredicates(grounder);
  // The order needs the components only: the nodes and edges go before the
  // Programs are made, so that they never take room at the same time.
  nodes_.clear();
  edges_.clear();
  predicateNodes_ = std::vector<DependencyNode*>();
  lastChained_ = nullptr;
  orderPrograms(grounder);
}

void ProgramDependencyGraph::findComponents() {
  // Empty predicate slots count too, which only makes n larger than needed. Component numbers must
  // start so high that a placed node's index is not below an open node's; closeComponent() uses up
  // one number per component and gives back one search number per node, which keeps this true.
  size_t n = statementNodes_ + predicateNodes_.size();
  indexCounter_ = 1;
  componentCounter_ = static_cast<int32_t>(n) - 1;
  componentStatements_.reserve(statementNodes_);
  for (size_t id = 0; id < nodes_.size(); ++id) {
    DependencyNode& node = nodes_[id];
    if (!node.isPredicate && node.index == 0) search(&node);
  }
  // Picks up the predicates that no statement led to, such as those found in heads only.
  for (DependencyNode* node : predicateNodes_) {
    if (node != nullptr && node->index == 0) search(node);
  }
  assert(componentStack_.empty());
  assert(componentStatements_.size() == statementNodes_);
  visits_ = std::vector<Visit>();
  componentStack_ = std::vector<DependencyNode*>();
  members_ = std::vector<DependencyNode*>();
}

void ProgramDependencyGraph::search(DependencyNode* start) {
  visits_.push_back({start, start->firstEdge, true});
  start->index = indexCounter_++;
  while (!visits_.empty()) {
    // The record is re-read after every push: visits_ may reallocate.
    Visit& top = visits_.back();
    DependencyNode* v = top.node;
    bool descended = false;
    while (top.edge >= 0) {
      const EdgeLink& edge = edges_[static_cast<size_t>(top.edge)];
      DependencyNode* w = &nodes_[edge.target];
      if (w->index == 0) {
        // top.edge still points at w: w is looked at again on the way back.
        w->index = indexCounter_++;
        visits_.push_back({w, w->firstEdge, true});
        descended = true;
        break;
      }
      // A lower index means that w is open and leads back to an earlier node, so v cannot close a
      // component. With S -> P -> S, S gets 1 and P gets 2; P sees 1, takes it over and loses
      // root. Back at S, 1 is not below 1, so S stays root and closes both.
      if (w->index < v->index) {
        v->index = w->index;
        top.root = false;
      }
      top.edge = edge.next;
    }
    if (descended) continue;
    bool root = top.root;
    visits_.pop_back();
    if (root) {
      closeComponent(v);
    } else {
      // The root of v's component is still open; v waits here until that root takes it off.
      componentStack_.push_back(v);
    }
  }
}

void ProgramDependencyGraph::closeComponent(DependencyNode* root) {
  uint32_t creation = static_cast<uint32_t>(components_.size());
  DependencyComponent& component =
      components_.emplace_back(creation, static_cast<uint32_t>(componentStatements_.size()));
  members_.clear();
  members_.push_back(root);
  root->component = static_cast<int32_t>(creation);
  if (!root->isPredicate) componentStatements_.push_back(root->statement);
  --indexCounter_;
  // Nodes on top of the stack whose index is not below the root's were reached from it and are not
  // yet placed, so they make up its component.
  while (!componentStack_.empty() && root->index <= componentStack_.back()->index) {
    DependencyNode* w = componentStack_.back();
    componentStack_.pop_back();
    w->index = componentCounter_;
    w->component = static_cast<int32_t>(creation);
    if (!w->isPredicate) componentStatements_.push_back(w->statement);
    --indexCounter_;
    members_.push_back(w);
  }
  // The root keeps its search number until the loop has finished comparing with it. The new number
  // is 0, the mark of an unvisited node, only when each node is a component of its own, and then
  // only for the last one placed, which nothing looks at again.
  root->index = componentCounter_;
  --componentCounter_;
  component.statementCount = static_cast<uint32_t>(componentStatements_.size()) - component.firstStatement;
  component.type = members_.size() > 1 ? DependencyComponent::BASIC : DependencyComponent::FACT;
  typeComponent(component);
}

// The members are processed in the order they were placed. The result does
// not depend on that order: every rule only raises the type to NORMAL or
// records a dependency once.
void ProgramDependencyGraph::typeComponent(DependencyComponent& component) {
  const int32_t self = static_cast<int32_t>(component.creation);
  bool root = true;
  for (DependencyNode* a : members_) {
    if (component.type == DependencyComponent::BASIC && a->isPredicate && a->tatom) {
      component.type = DependencyComponent::NORMAL;
    }
    bool negativeInside = false;
    for (int32_t link = a->firstEdge; link >= 0;) {
      const EdgeLink& edge = edges_[static_cast<size_t>(link)];
      link = edge.next;
      const int32_t target = nodes_[edge.target].component;
      assert(target >= 0);
      if (target == self) {
        if (edge.negative) negativeInside = true;
        continue;
      }
      DependencyComponent& other = components_[static_cast<size_t>(target)];
      // A single-node component can become NORMAL this way too, so the type spreads along chains
      // of dependencies.
      if (other.type == DependencyComponent::NORMAL) component.type = DependencyComponent::NORMAL;
      // Components are typed in creation order, so component is the newest
      // dependent other can have: a repeat is always at the back.
      if (other.lastDependent < 0 ||
          dependentLinks_[static_cast<size_t>(other.lastDependent)].component != component.creation) {
        assert(dependentLinks_.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()));
        int32_t added = static_cast<int32_t>(dependentLinks_.size());
        dependentLinks_.emplace_back(DependentLink{component.creation, -1});
        if (other.lastDependent < 0) {
          other.firstDependent = added;
        } else {
          dependentLinks_[static_cast<size_t>(other.lastDependent)].next = added;
        }
        other.lastDependent = added;
        // Counts a dependency once, however many edges lead to it. If component 2 has two edges
        // into component 0, the first adds a link and sets waiting to 1; the second finds 2 at the
        // back and adds nothing. A second count would keep the component out of the queue.
        ++component.waiting;
      }
      root = false;
    }
    if (negativeInside) component.type = DependencyComponent::NORMAL;
  }
  if (root) roots_.push_back(component.creation);
}

void ProgramDependencyGraph::typePredicates(Grounder* grounder) {
  for (size_t predicate = 0; predicate < predicateNodes_.size(); ++predicate) {
    DependencyNode* node = predicateNodes_[predicate];
    if (node == nullptr) continue;
    node->domain->setType(components_[static_cast<size_t>(node->component)].type);
    if (node->firstEdge >= 0) continue;
    // A relation predicate of t-atoms is the extension's, not the user's:
    // solved without a warning.
    if (node->tatom) {
      node->domain->setSolved(true);
    } else {
      grounder->warnNeverDefined(static_cast<int>(predicate));
    }
  }
}

// The queue is a vector read from the front, starting as the roots: every
// component enters it once.
void ProgramDependencyGraph::orderPrograms(Grounder* grounder) {
  std::vector<uint32_t> queue;
  queue.swap(roots_);
  for (size_t head = 0; head < queue.size(); ++head) {
    const DependencyComponent& component = components_[queue[head]];
    // A component that is a lone predicate yields no Program but still releases its dependents
    // below.
    if (component.statementCount > 0) {
      grounder->addProgram(new Program(component.type, &componentStatements_[component.firstStatement],
                                       component.statementCount));
    }
    for (int32_t link = component.firstDependent; link >= 0;) {
      const DependentLink& l = dependentLinks_[static_cast<size_t>(link)];
      // The last dependency to leave lets the dependent in. If 1 and 2 depend on 0, and 3 on both,
      // the queue runs 0, 1, 2, 3: the count of 3 drops from 2 to 1 at component 1 and to 0 at
      // component 2.
      if (--components_[l.component].waiting == 0) queue.push_back(l.component);
      link = l.next;
    }
  }
}

}  // namespace NS_MALTOR
