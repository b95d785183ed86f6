/*
 * Decides whether every variable can be bound, by growing a set of bound variables until nothing
 * more follows. A node binds what it provides once all it needs is bound; an element does the
 * same, but its own nested graph must pass as well. Nodes and delayed literals are entered first,
 * then check expands the delayed ones and sweeps, and getUnboundVars explains a failure.
 */
#include "grounder/engine/safety_graph.h"

#include <cassert>
#include <utility>

namespace NS_MALTOR {

SafetyGraph::SafetyGraph(SafetyGraph* parent) : parent_(parent) {}

SafetyGraph::~SafetyGraph() = default;

// In an element graph, variables the parent already knows move to the element's needed set, so the
// parent must bind them first. With parent variables {1, 2}, a node needing {1} and providing {3}
// makes the element wait for 1 and binds 3 here at once.
void SafetyGraph::addNode(VarSet needed, VarSet provided) {
  if (parent_ != nullptr) {
    // Element graphs are filled right after their entry is made, so the
    // parent's last entry is this graph's.
    assert(!parent_->elements_.empty() && parent_->elements_.back().graph.get() == this);
    VarSet& outer = parent_->elements_.back().needed;
    const VarSet& parentVars = parent_->vars_;
    for (VarSet* set : {&needed, &provided}) {
      for (auto it = set->begin(); it != set->end();) {
        if (parentVars.count(*it) != 0) {
          outer.insert(*it);
          it = set->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  vars_.insert(provided.begin(), provided.end());
  vars_.insert(needed.begin(), needed.end());
  if (needed.empty()) {
    boundVars_.insert(provided.begin(), provided.end());
  } else if (!provided.empty()) {
    // A node that provides nothing is not kept, since it can bind nothing; its needed variables
    // stay in vars_ and must be bound elsewhere.
    nodes_.push_back({std::move(needed), std::move(provided)});
  }
}

void SafetyGraph::addDelayedNode(Literal* literal, bool head, const VarSet& needed,
                                 const VarSet& provided) {
  delayed_.push_back({literal, head, provided, needed});
  vars_.insert(provided.begin(), provided.end());
  vars_.insert(needed.begin(), needed.end());
}

void SafetyGraph::addElementGraph(Literal* element, bool head) {
  assert(expanding_ != nullptr);
  static const VarSet none;
  const VarSet& needed = expanding_ != nullptr ? expanding_->needed : none;
  const VarSet& provided = expanding_ != nullptr ? expanding_->provided : none;
  // The entry must be in the list before createNode runs, because addNode writes to the parent's
  // last entry. Each entry gets its own copy of needed, which it later extends and erases from.
  elements_.push_back({needed, std::make_unique<SafetyGraph>(this), provided});
  element->createNode(elements_.back().graph.get(), head, false);
}

bool SafetyGraph::check() {
  // Last entered first. The entry leaves the list before its literal is
  // called, so entries the call might add are expanded as well.
  while (!delayed_.empty()) {
    Delayed entry = std::move(delayed_.back());
    delayed_.pop_back();
    expanding_ = &entry;
    entry.literal->createNode(this, entry.head, true);
    expanding_ = nullptr;
  }
  // Elements can bind what nodes wait for, and the reverse. If a node needs 2 and an element
  // provides 2, the first round removes the element, the second the node, and the third finds
  // nothing and ends the loop.
  for (;;) {
    bool removed = sweepNodes();
    if (sweepElements()) removed = true;
    if (!removed) break;
  }
  return allBound() && elements_.empty();
}

bool SafetyGraph::dropBound(VarSet& needed) const {
  for (auto it = needed.begin(); it != needed.end();) {
    if (boundVars_.count(*it) != 0) {
      it = needed.erase(it);
    } else {
      ++it;
    }
  }
  return needed.empty();
}

// Repeats passes over the nodes until one removes nothing; gives whether
// any node was removed.
bool SafetyGraph::sweepNodes() {
  bool any = false;
  for (;;) {
    size_t kept = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      Node& node = nodes_[i];
      // Bound variables are erased for good, which is sound because boundVars_ only grows. New
      // bindings count at once, so a chain in order resolves in one pass and a reversed one needs
      // more.
      if (dropBound(node.needed)) {
        boundVars_.insert(node.provided.begin(), node.provided.end());
      } else {
        if (kept != i) nodes_[kept] = std::move(node);
        ++kept;
      }
    }
    if (kept == nodes_.size()) return any;
    nodes_.resize(kept);
    any = true;
  }
}

bool SafetyGraph::sweepElements() {
  bool any = false;
  for (;;) {
    size_t kept = 0;
    for (size_t i = 0; i < elements_.size(); ++i) {
      Element& element = elements_[i];
      if (dropBound(element.needed) && element.graph->check()) {
        boundVars_.insert(element.provided.begin(), element.provided.end());
      } else {
        if (kept != i) elements_[kept] = std::move(element);
        ++kept;
      }
    }
    if (kept == elements_.size()) return any;
    elements_.resize(kept);
    any = true;
  }
}

void SafetyGraph::getUnboundVars(VarVector& unbound) const {
  const SafetyGraph* graph = this;
  // If all variables here are bound but elements remain, the cause lies deeper, so the search
  // descends into the first one left.
  while (graph->allBound()) {
    if (graph->elements_.empty()) return;
    graph = graph->elements_.front().graph.get();
  }
  for (int var : graph->vars_) {
    if (graph->boundVars_.count(var) == 0) unbound.push_back(var);
  }
}

}  // namespace NS_MALTOR
