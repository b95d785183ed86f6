/*
 * Links a rule's literals to the variables they need and provide, then derives from those links an
 * order in which the body can be matched. Building has each literal call back into addLiteralNode,
 * which sets how many variables it waits for; trySortBody counts these down as chosen literals
 * bind variables. The sort uses up the counts, so it must come after build() has finished, nested
 * builders included, since those raise the counts of openers in the parent's graph. The
 * per-literal records of needed and provided variables are filled only by the sort.
 */
#include "grounder/engine/grounding_order_graph.h"

#include <algorithm>
#include <cassert>

#include "grounder/base/maltor_exception.h"

namespace NS_MALTOR {

GroundingOrderGraph::GroundingOrderGraph() = default;
GroundingOrderGraph::~GroundingOrderGraph() = default;

// A literal without a record gets the shared empty list, so the returned reference stays valid and
// the lookup adds no record. Before the sort every literal is in that case.
const VarVector& GroundingOrderGraph::getNeededVars(const Literal* literal) const {
  static const VarVector none;
  auto it = dependencies_.find(literal);
  return it == dependencies_.end() ? none : it->second.neededVars;
}

const VarVector& GroundingOrderGraph::getProvidedVars(const Literal* literal) const {
  static const VarVector none;
  auto it = dependencies_.find(literal);
  return it == dependencies_.end() ? none : it->second.providedVars;
}

std::vector<Literal*> GroundingOrderGraph::getBodyInEntryOrder() const {
  std::vector<Literal*> body;
  for (const auto& node : literalNodes_) {
    if (!node->isHead) body.push_back(node->literal);
  }
  return body;
}

void GroundingOrderGraph::sortBody(LiteralRefs& body) {
  if (!trySortBody(body)) {
    throw MaltorException(
        "Error: internal grounder error: no body literal can be matched next, although the rule "
        "passed the safety check.");
  }
}

// The sort runs on plain pointers and the owners follow by index. For a body a, b, c sorted to c,
// a, b, from becomes 2, 0, 1.
void GroundingOrderGraph::sortBody(LiteralVector& body) {
  LiteralRefs order = refersTo(body);
  sortBody(order);
  // Where each owner goes; checked whole before any owner moves.
  std::vector<size_t> from;
  from.reserve(order.size());
  for (Literal* literal : order) {
    size_t i = 0;
    while (i < body.size() && body[i].get() != literal) ++i;
    if (i == body.size() || order.size() != body.size()) {
      throw MaltorException(
          "Error: internal grounder error: the sorted body differs from the rule's body.");
    }
    from.push_back(i);
  }
  LiteralVector sorted;
  // Room is made before the first owner leaves body, so no push_back below has to allocate while
  // the owners are split between two lists.
  sorted.reserve(body.size());
  for (size_t i : from) sorted.push_back(std::move(body[i]));
  body.swap(sorted);
}

bool GroundingOrderGraph::trySortBody(LiteralRefs& body) {
  if (sorted_) return true;
  // Ready body literals, ascending in entry order.
  std::vector<LiteralNode*> ready;
  for (const auto& node : literalNodes_) {
    // Heads get a record too: they collect neededVars below although they never enter ready.
    dependencies_.emplace(node->literal, LiteralDependencies());
    if (!node->isHead && node->unbound == 0) ready.push_back(node.get());
  }
  auto byEntry = [](const LiteralNode* a, const LiteralNode* b) { return a->entry < b->entry; };

  // The order is built apart and swapped in at the end: a failing
  // allocation on the way must leave body whole.
  std::vector<Literal*> sorted;
  sorted.reserve(body.size());
  for (size_t position = 0; position < body.size(); ++position) {
    if (ready.empty()) return false;
    // Lowest heuristic value; a later literal wins only when strictly
    // lower, so ties and NaNs keep the earlier one.
    size_t best = 0;
    double bestValue = ready[0]->literal->heuristicValue();
    for (size_t k = 1; k < ready.size(); ++k) {
      double value = ready[k]->literal->heuristicValue();
      if (bestValue > value) {
        best = k;
        bestValue = value;
      }
    }
    LiteralNode* choice = ready[best];
    // erase keeps the rest in entry order, which the tie-break above and the upper_bound below
    // rely on.
    ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(best));

    LiteralDependencies& chosen = dependencies_[choice->literal];
    for (VariableNode* var : choice->provides) {
      chosen.providedVars.push_back(var->var);
      // A variable bound by an earlier choice is still recorded as provided, but its waiting
      // literals must not be counted down twice.
      if (var->bound) continue;
      var->bound = true;
      for (LiteralNode* waiting : var->waitingLiterals) {
        // A literal needing X and Y starts at 2, drops to 1 when X is bound and becomes ready at 0
        // with Y. An opener can stand several times under one variable, for its own need and for
        // nested graphs; it is then counted down, and given the variable, once per entry.
        --waiting->unbound;
        dependencies_[waiting->literal].neededVars.push_back(var->var);
        if (waiting->unbound == 0 && !waiting->isHead) {
          ready.insert(std::upper_bound(ready.begin(), ready.end(), waiting, byEntry), waiting);
        }
      }
    }
    sorted.push_back(choice->literal);
  }
  body.swap(sorted);
  sorted_ = true;
  return true;
}

GroundingOrderGraphBuilder::GroundingOrderGraphBuilder(GroundingOrderGraph* graph)
    : graph_(graph) {}

GroundingOrderGraphBuilder::~GroundingOrderGraphBuilder() = default;

void GroundingOrderGraphBuilder::addNested(GroundingOrderGraphBuilder* nested) {
  // Owned before the check, so the exception also deletes nested.
  std::unique_ptr<GroundingOrderGraphBuilder> owned(nested);
  if (groups_.empty()) {
    throw MaltorException(
        "Error: internal grounder error: a nested condition outside an aggregate, optimize or "
        "compute literal.");
  }
  groups_.back().nested.push_back(std::move(owned));
}

void GroundingOrderGraphBuilder::build() {
  for (Literal* literal : headLiterals_) literal->createNode(this, true);
  for (Literal* literal : bodyLiterals_) literal->createNode(this, false);
  // Nested builders only ever get added to groups of this builder while its
  // own literals enter, so the groups are final here.
  for (Group& group : groups_) {
    for (auto& nested : group.nested) {
      nested->parent_ = this;
      nested->groupNode_ = group.opener;
      nested->build();
    }
  }
}

void GroundingOrderGraphBuilder::addLiteralNode(Literal* literal, bool head, const VarSet& needed,
                                                const VarSet& provided, bool opensGroup) {
  auto owned = std::make_unique<LiteralNode>();
  LiteralNode* node = owned.get();
  node->literal = literal;
  node->isHead = head;
  node->entry = graph_->literalNodes_.size();
  graph_->literalNodes_.push_back(std::move(owned));
  for (int var : needed) {
    if (VariableNode* varNode = lookupVariable(var)) {
      ++node->unbound;
      varNode->waitingLiterals.push_back(node);
    }
  }
  for (int var : provided) {
    if (VariableNode* varNode = lookupVariable(var)) node->provides.push_back(varNode);
  }
  if (opensGroup) groups_.push_back(Group{node, {}});
}

GroundingOrderGraphBuilder::VariableNode* GroundingOrderGraphBuilder::lookupVariable(int var) {
  if (parent_ != nullptr) {
    auto outer = parent_->variables_.find(var);
    if (outer != parent_->variables_.end()) {
      VarVector& outerVars = graph_->outerVars_;
      // The opener's count goes up together with one waiting entry, once per variable and nested
      // graph; if the two got out of step, the opener would become ready too early or never.
      if (std::find(outerVars.begin(), outerVars.end(), var) == outerVars.end()) {
        outerVars.push_back(var);
        ++groupNode_->unbound;
        outer->second->waitingLiterals.push_back(groupNode_);
      }
      return nullptr;
    }
  }
  VariableNode*& slot = variables_[var];
  if (slot == nullptr) {
    auto owned = std::make_unique<VariableNode>();
    owned->var = var;
    slot = owned.get();
    graph_->variableNodes_.push_back(std::move(owned));
    graph_->varIds_.push_back(var);
  }
  return slot;
}

}  // namespace NS_MALTOR
