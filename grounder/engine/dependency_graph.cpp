#include "grounder/engine/dependency_graph.h"

#include <cassert>
#include <deque>

#include "grounder/engine/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/program.h"

namespace NS_MALTOR {

ProgramDependencyGraph::~ProgramDependencyGraph() = default;

DependencyNode* ProgramDependencyGraph::addStatementNode(Statement* statement, bool chain) {
  nodes_.emplace_back(statement, nullptr, false);
  DependencyNode* node = &nodes_.back();
  statementNodes_.push_back(node);
  if (chain) {
    if (lastChained_ != nullptr) DependencyNode::addEdge(node, lastChained_, false);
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
    nodes_.emplace_back(nullptr, domain, true);
    slot = &nodes_.back();
  }
  slot->tatom = tatom;
  return slot;
}

void ProgramDependencyGraph::computePrograms(Grounder* grounder) {
  findComponents();
  typePredicates(grounder);
  orderPrograms(grounder);
}

void ProgramDependencyGraph::findComponents() {
  size_t n = statementNodes_.size() + predicateNodes_.size();
  indexCounter_ = 1;
  componentCounter_ = static_cast<int32_t>(n) - 1;
  for (DependencyNode* node : statementNodes_) {
    if (node->index == 0) search(node);
  }
  for (DependencyNode* node : predicateNodes_) {
    if (node != nullptr && node->index == 0) search(node);
  }
  assert(componentStack_.empty());
  visits_ = std::vector<Visit>();
  componentStack_ = std::vector<DependencyNode*>();
  members_ = std::vector<DependencyNode*>();
}

void ProgramDependencyGraph::search(DependencyNode* start) {
  visits_.push_back({start, true, 0});
  start->index = indexCounter_++;
  while (!visits_.empty()) {
    // The record is re-read after every push: visits_ may reallocate.
    Visit& top = visits_.back();
    DependencyNode* v = top.node;
    bool descended = false;
    while (top.edge < v->edges.size()) {
      DependencyNode* w = v->edges[top.edge];
      if (w->index == 0) {
        // top.edge still points at w: w is looked at again on the way back.
        w->index = indexCounter_++;
        visits_.push_back({w, true, 0});
        descended = true;
        break;
      }
      if (w->index < v->index) {
        v->index = w->index;
        top.root = false;
      }
      ++top.edge;
    }
    if (descended) continue;
    bool root = top.root;
    visits_.pop_back();
    if (root) {
      closeComponent(v);
    } else {
      componentStack_.push_back(v);
    }
  }
}

void ProgramDependencyGraph::closeComponent(DependencyNode* root) {
  components_.emplace_back(static_cast<uint32_t>(components_.size()));
  DependencyComponent* component = &components_.back();
  members_.clear();
  members_.push_back(root);
  root->component = component;
  if (!root->isPredicate) component->statements.push_back(root->statement);
  --indexCounter_;
  while (!componentStack_.empty() && root->index <= componentStack_.back()->index) {
    DependencyNode* w = componentStack_.back();
    componentStack_.pop_back();
    w->index = componentCounter_;
    w->component = component;
    if (!w->isPredicate) component->statements.push_back(w->statement);
    --indexCounter_;
    members_.push_back(w);
  }
  root->index = componentCounter_;
  --componentCounter_;
  component->type = members_.size() > 1 ? DependencyComponent::BASIC : DependencyComponent::FACT;
  typeComponent(component, members_);
}

// The result does not depend on the order the members are processed in:
// every rule only raises the type to NORMAL or records a dependency once,
// so the members are taken in the order they were placed.
void ProgramDependencyGraph::typeComponent(DependencyComponent* component,
                                           const std::vector<DependencyNode*>& members) {
  bool root = true;
  for (DependencyNode* a : members) {
    if (component->type == DependencyComponent::BASIC && a->isPredicate && a->tatom) {
      component->type = DependencyComponent::NORMAL;
    }
    for (DependencyNode* o : a->edges) {
      DependencyComponent* other = o->component;
      assert(other != nullptr);
      if (other == component) continue;
      if (other->type == DependencyComponent::NORMAL) component->type = DependencyComponent::NORMAL;
      // Components are typed in creation order, so component is the newest
      // dependent other can have: a repeat is always at the back.
      if (other->lastDependent < 0 ||
          dependentLinks_[static_cast<size_t>(other->lastDependent)].component != component) {
        int32_t link = static_cast<int32_t>(dependentLinks_.size());
        dependentLinks_.push_back(DependentLink{component, -1});
        if (other->lastDependent < 0) {
          other->firstDependent = link;
        } else {
          dependentLinks_[static_cast<size_t>(other->lastDependent)].next = link;
        }
        other->lastDependent = link;
        ++component->waiting;
      }
      root = false;
    }
    if (component->type != DependencyComponent::NORMAL) {
      for (DependencyNode* o : a->negativeEdges) {
        if (o->component == component) {
          component->type = DependencyComponent::NORMAL;
          break;
        }
      }
    }
  }
  if (root) roots_.push_back(component);
}

void ProgramDependencyGraph::typePredicates(Grounder* grounder) {
  for (size_t predicate = 0; predicate < predicateNodes_.size(); ++predicate) {
    DependencyNode* node = predicateNodes_[predicate];
    if (node == nullptr) continue;
    node->domain->setType(node->component->type);
    if (node->edges.empty()) grounder->warnNeverDefined(static_cast<int>(predicate));
  }
}

void ProgramDependencyGraph::orderPrograms(Grounder* grounder) {
  std::deque<DependencyComponent*> queue(roots_.begin(), roots_.end());
  while (!queue.empty()) {
    DependencyComponent* component = queue.front();
    queue.pop_front();
    if (!component->statements.empty()) {
      grounder->addProgram(new Program(component->type, component->statements));
    }
    for (int32_t link = component->firstDependent; link >= 0;) {
      const DependentLink& l = dependentLinks_[static_cast<size_t>(link)];
      if (--l.component->waiting == 0) queue.push_back(l.component);
      link = l.next;
    }
  }
}

}  // namespace NS_MALTOR
