/*
 * Grounds one element L : C1 : ... : Cn [= w] into a table of rows, which the enclosing aggregate
 * then walks, thins out and converts. Preprocessing comes first and may turn one element into
 * several through the expander classes below. The graph builder's createNode then sets up a nested
 * graph, PREPARE turns it into a search over the sorted conditions, and GROUND refills the table
 * through grounded. The cursor methods and convert read that table, not the current binding, so
 * they stay usable after the search has moved on, until the next GROUND.
 */
#include "grounder/language/aggregates/conditional_literal.h"

#include <cassert>
#include <limits>
#include <ostream>
#include <utility>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/aggregates/aggregate_literal.h"
#include "grounder/language/literals/internal_literal.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

// Takes literal over, also when it throws.
std::unique_ptr<PredicateLiteral> asPredicateLiteral(Literal* literal) {
  std::unique_ptr<Literal> owned(literal);
  // The test runs while owned still holds the literal, so the throw deletes it. A null literal
  // fails the cast too and ends in the same exception.
  if (dynamic_cast<PredicateLiteral*>(literal) == nullptr) {
    throw MaltorException("Error: internal grounder error: the element of a condition is no atom.");
  }
  owned.release();
  return std::unique_ptr<PredicateLiteral>(static_cast<PredicateLiteral*>(literal));
}

// Stands for L in the element's graph when the weight has variables: L is
// a head there, so its variables and the weight's are all needed.
class WeightedHeadNode : public InternalLiteral {
 public:
  WeightedHeadNode(Literal* literal, VarSet extra) : literal_(literal), extra_(std::move(extra)) {}

  void createNode(GroundingOrderGraphBuilder* builder, bool head) override {
    // The node is entered for L itself, but what it needs is the union of both sets: with L = p(X)
    // and weight W that is {W, X}. With L alone as the head, nothing here would ask for W to be
    // bound before an instance is recorded.
    VarSet needed = extra_;
    literal_->getVars(needed);
    builder->addLiteralNode(literal_, head, needed, VarSet(), false);
  }
  using InternalLiteral::createNode;
  double heuristicValue() const override { return std::numeric_limits<double>::quiet_NaN(); }

  bool isFact(Grounder*) override { return false; }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<WeightedHeadNode>(literal_, extra_); }
  IndexedDomain* createIndexedDomain(Grounder*, const VarSet&) override {
    return new IndexedDomainMatchOnly(this);
  }
  bool match(Grounder*) override { return false; }

 private:
  Literal* literal_;  // not owned: the element's L
  VarSet extra_;      // the weight's variables
};

// Receives what preprocessing of L produces: pool copies of L become new
// elements of the enclosing literal, binding and unnesting literals
// conditions.
class ConditionalLiteralExpander : public Expandable {
 public:
  ConditionalLiteralExpander(ConditionalLiteral* owner, Expandable* outer)
      : owner_(owner), outer_(outer) {}

  void appendLiteral(Literal* literal, int kind) override {
    if (kind != APPEND_EXPANSION) {
      owner_->appendLiteral(literal, kind);
      return;
    }
    std::unique_ptr<Literal> atom(literal);
    // The clones show the element as it stands now. L is preprocessed before the conditions and
    // the weight, so those written with the element are still in their unprocessed form, and the
    // new element has to be preprocessed itself.
    LiteralVector conditions = cloneList(owner_->getConditions());
    std::unique_ptr<Term> weight(owner_->hasWeight() ? owner_->getWeight()->clone() : nullptr);
    // A new expression allocates before it evaluates its arguments, and the
    // constructor takes them over also when it fails.
    std::unique_ptr<ConditionalLiteral> element(
        new ConditionalLiteral(atom.release(), std::move(conditions)));
    element->setWeight(weight.release());
    outer_->appendLiteral(element.release(), APPEND_EXPANSION);
  }

 private:
  ConditionalLiteral* owner_;
  Expandable* outer_;
};

// Receives what preprocessing of the weight produces: a copy of the whole
// element (a pool) goes to the enclosing literal, binding and unnesting
// literals become conditions.
class WeightExpander : public Expandable {
 public:
  WeightExpander(ConditionalLiteral* owner, Expandable* outer) : owner_(owner), outer_(outer) {}

  void appendLiteral(Literal* literal, int kind) override {
    // The literal arriving here as an expansion is already a complete element and is passed on as
    // it is, whereas ConditionalLiteralExpander has to build an element around a bare L.
    if (kind == APPEND_EXPANSION) {
      outer_->appendLiteral(literal, kind);
    } else {
      owner_->appendLiteral(literal, kind);
    }
  }

 private:
  ConditionalLiteral* owner_;
  Expandable* outer_;
};

// The expander of conjunction and disjunction elements: a pool copy of L
// makes a copy of the whole aggregate, a binding literal binds a variable
// of the rule, an unnesting literal is a condition.
class DisjunctiveConditionalLiteralExpander : public Expandable {
 public:
  DisjunctiveConditionalLiteralExpander(ConditionalLiteral* owner, AggregateLiteral* aggregate,
                                        Expandable* outer)
      : owner_(owner), aggregate_(aggregate), outer_(outer) {}

  void appendLiteral(Literal* literal, int kind) override {
    if (kind == APPEND_EXPANSION) {
      // The owner's copy inside the aggregate's copy takes the literal over
      // and clears the owner's field; until then it is ours.
      std::unique_ptr<Literal> owned(literal);
      owner_->setLiteralForNextCopy(literal);
      std::unique_ptr<Literal> copy;
      try {
        copy = aggregate_->clone();
      } catch (...) {
        // A cleared field means that a copy had become the owner and was deleted while the
        // exception unwound, so deleting the literal here again would be a double delete. If the
        // field is still set, owned deletes it.
        if (owner_->getLiteralForNextCopy() == nullptr) owned.release();  // a copy has it
        owner_->setLiteralForNextCopy(nullptr);
        throw;
      }
      if (owner_->getLiteralForNextCopy() == nullptr) owned.release();  // the copy has it
      // Matters when no copy took the literal: owned then deletes it at the end of this branch,
      // and a pointer left in the owner would be picked up by the next clone.
      owner_->setLiteralForNextCopy(nullptr);
      outer_->appendLiteral(copy.release(), APPEND_EXPANSION);
    } else if (kind == APPEND_BINDER) {
      outer_->appendLiteral(literal, kind);
    } else {
      owner_->appendLiteral(literal, kind);
    }
  }

 private:
  ConditionalLiteral* owner_;
  AggregateLiteral* aggregate_;
  Expandable* outer_;
};

}  // namespace

ConditionalLiteral::ConditionalLiteral(Literal* literal, LiteralVector conditions)
    : conditions_(std::move(conditions)) {
  // conditions_ is already a member when this can throw, so it is destroyed along with the
  // literal. The element's own flag then mirrors that of L, because addDefinition and the
  // aggregates' dependency code read the sign from the element.
  literal_ = asPredicateLiteral(literal);
  Literal::setNeg(literal_->isNeg());
}

ConditionalLiteral::ConditionalLiteral(const ConditionalLiteral& other)
    : Literal(other), Groundable(), Expandable() {
  // The weight and the conditions are cloned before the literal on offer is taken, so a failure in
  // either leaves the field set and the giver still the owner. The search, the graph and the
  // recorded instances are not copied: a copy starts with an empty table and needs its own
  // PREPARE.
  std::unique_ptr<Term> weight(other.weight_ != nullptr ? other.weight_->clone() : nullptr);
  conditions_ = cloneList(other.conditions_);
  if (other.literalForNextCopy_ != nullptr) {
    // Taken over: the giver learns so from the cleared field.
    literal_.reset(static_cast<PredicateLiteral*>(other.literalForNextCopy_));
    other.literalForNextCopy_ = nullptr;
  } else {
    literal_.reset(static_cast<PredicateLiteral*>(other.literal_->clone().release()));
  }
  weight_ = std::move(weight);
}

ConditionalLiteral::~ConditionalLiteral() = default;

void ConditionalLiteral::setWeight(Term* weight) { weight_.reset(weight); }

std::unique_ptr<PredicateLiteral> ConditionalLiteral::releaseLiteral() { return std::move(literal_); }

int ConditionalLiteral::getPredicateId() const { return literal_->getPredicateId(); }

// Asks L about the recorded argument values rather than its terms under the current binding. The
// cursor must stand on a live row, that is 0 <= cursor_ < count_.
bool ConditionalLiteral::currentMatches() const { return literal_->match(currentValues()); }

bool ConditionalLiteral::currentIsFact() const { return literal_->isFact(currentValues()); }

// With rows A, B, C and the cursor on 0, C moves to row 0, count_ becomes 2 and the cursor -1; the
// caller's next() returns it to 0, where C is now seen. Removing the last row needs no swap, and
// next() then ends the walk. Reading the current row between the removal and next() is not
// allowed, since the cursor may be -1.
void ConditionalLiteral::removeCurrent() {
  assert(hasNext());
  size_t current = static_cast<size_t>(cursor_);
  size_t last = count_ - 1;
  if (current != last) {
    // A swap, not an overwrite, so that the removed row's vector stays beyond count_ with its
    // capacity for reuse. Weights are plain integers, and a copy is enough.
    std::swap(values_[current], values_[last]);
    if (weight_ != nullptr) weights_[current] = weights_[last];
  }
  --count_;
  if (weight_ != nullptr) weights_.pop_back();
  --cursor_;
}

void ConditionalLiteral::setNeg(bool neg) {
  literal_->setNeg(neg);
  Literal::setNeg(neg);
}

void ConditionalLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  literal_->print(storage, out);
  for (const std::unique_ptr<Literal>& condition : conditions_) {
    out << " : ";
    condition->print(storage, out);
  }
  if (weight_ != nullptr) {
    out << " = ";
    weight_->print(storage, out);
  }
}

void ConditionalLiteral::getVars(VarSet& vars) const {
  literal_->getVars(vars);
  for (const std::unique_ptr<Literal>& condition : conditions_) condition->getVars(vars);
  if (weight_ != nullptr) weight_->getVars(vars);
}

bool ConditionalLiteral::checkConditions(LiteralRefs& nonDomain) {
  // Adds the unsolved conditions to the caller's list. The answer depends on the whole list, so
  // entries that were there before the call also make it false.
  for (const std::unique_ptr<Literal>& condition : conditions_) {
    if (!condition->solved()) nonDomain.push_back(condition.get());
  }
  return nonDomain.empty();
}

// The loop goes by index and rereads the size because appendLiteral pushes onto conditions_ during
// the call, which may reallocate the list and would invalidate iterators.
void ConditionalLiteral::preprocessConditions(Grounder* grounder, size_t from) {
  // Conditions may be appended meanwhile; they are preprocessed in turn.
  for (size_t i = from; i < conditions_.size(); ++i) {
    conditions_[i]->preprocess(grounder, this);
  }
}

void ConditionalLiteral::preprocess(Grounder* grounder, Expandable* outer) {
  ConditionalLiteralExpander expander(this, outer);
  literal_->preprocess(grounder, &expander);
  preprocessConditions(grounder, 0);
  if (weight_ != nullptr) {
    // Remembers where the weight's additions start, so that earlier conditions are not
    // preprocessed twice: with 2 conditions before and 1 added by the weight, only index 2 is
    // handled below.
    size_t added = conditions_.size();
    WeightExpander weightExpander(this, outer);
    weight_->preprocess(this, weight_, grounder, &weightExpander);
    // The conditions the weight added (ranges, unnesting).
    preprocessConditions(grounder, added);
  }
}

void ConditionalLiteral::preprocessDisjunction(Grounder* grounder, AggregateLiteral* aggregate,
                                               Expandable* outer) {
  // The expander needs the aggregate to copy it whole for a pool, and outer to receive those
  // copies and the binding literals. The remaining literals lengthen conditions_ and are therefore
  // covered by the step after L.
  DisjunctiveConditionalLiteralExpander expander(this, aggregate, outer);
  literal_->preprocess(grounder, &expander);
  preprocessConditions(grounder, 0);
}

void ConditionalLiteral::addDefinition() {
  // A negated atom defines nothing. Adding and removing test the same flag, so the sign must not
  // change between the two calls, or the definitions would no longer balance.
  if (!isNeg()) literal_->addDefinition();
}

void ConditionalLiteral::removeDefinition() {
  if (!isNeg()) literal_->removeDefinition();
}

bool ConditionalLiteral::solved() const { return literal_->solved(); }

IndexedDomain* ConditionalLiteral::createIndexedDomain(Grounder*, const VarSet&) {
  return new IndexedDomainMatchOnly(this);
}

void ConditionalLiteral::buildOwnGraph() {
  graph_ = std::make_unique<GroundingOrderGraph>();
  GroundingOrderGraphBuilder builder(graph_.get());
  builder.addHead(literal_.get());
  for (const std::unique_ptr<Literal>& condition : conditions_) builder.addBody(condition.get());
  builder.build();
}

void ConditionalLiteral::ground(Grounder* grounder, int step) {
  switch (step) {
    case PREPARE:
      // An element without conditions gets no search. GROUND takes the null search_ as the sign of
      // this and records exactly one instance from the binding of the rule.
      if (!conditions_.empty()) {
        try {
          if (graph_ == nullptr) buildOwnGraph();
          // Sorting comes before the search is made, so that the search is built over the
          // conditions in their final order.
          graph_->sortBody(conditions_);
          search_ = std::make_unique<BinderSearch>(grounder, this, refersTo(conditions_),
                                                   graph_.get(), graph_->getVars());
        } catch (...) {
          // After a failure nothing half used remains: a later PREPARE finds graph_ null and
          // builds a graph of its own. The graph is dropped before the head node it was built
          // with.
          graph_.reset();
          weightedHead_.reset();
          throw;
        }
      }
      graph_.reset();
      weightedHead_.reset();
      break;
    case REPREPARE:
      if (search_ != nullptr) search_->reinit();
      break;
    case GROUND:
      // Only the count returns to zero; the rows of values_ stay as spare storage. weights_ has to
      // be emptied because grounded appends to it, and row i and weight i must share an index.
      count_ = 0;
      weights_.clear();
      if (search_ != nullptr) {
        search_->ground();
      } else {
        grounded(grounder);
      }
      break;
    case RELEASE:
      if (search_ != nullptr) {
        // Outside incremental grounding the search is gone after this step. Another GROUND then
        // needs a PREPARE first, since a null search_ would be read as an element without
        // conditions.
        if (grounder->isIncremental()) {
          search_->release();
        } else {
          search_.reset();
        }
      }
      break;
    default: break;
  }
}

void ConditionalLiteral::grounded(Grounder* grounder) {
  // The weight first: a conversion error records nothing.
  int32_t weight = 0;
  if (weight_ != nullptr) weight = weight_->getValue(grounder).toInt();
  // Spare rows are refilled before new ones are added: after a binding with 5 instances, one with
  // 3 reuses rows 0 to 2. The count rises last, so a row whose arguments fail to evaluate never
  // becomes live.
  if (count_ == values_.size()) values_.emplace_back();
  ValueVector& values = values_[count_];
  values.clear();
  for (const std::unique_ptr<Term>& arg : *literal_->getArgs()) {
    values.push_back(arg->getValue(grounder));
  }
  if (weight_ != nullptr) weights_.push_back(weight);
  ++count_;
}

void ConditionalLiteral::appendLiteral(Literal* literal, int) {
  // Owned before the list grows, so a failing push_back deletes the literal instead of leaking it.
  std::unique_ptr<Literal> owned(literal);
  conditions_.push_back(std::move(owned));
}

std::unique_ptr<NS_OUTPUT::Object> ConditionalLiteral::convert() { return literal_->convert(currentValues()); }

DependencyNode* ConditionalLiteral::createNode(ProgramDependencyGraph* graph,
                                               DependencyNode* statement, int mode) {
  // The mode applies to L alone; the conditions are body dependencies even when the element stands
  // in a head. The node returned is that of L, which the aggregate uses to draw its edges, and it
  // may be null.
  DependencyNode* node = literal_->createNode(graph, statement, mode);
  for (const std::unique_ptr<Literal>& condition : conditions_) {
    condition->createNode(graph, statement, DEP_BODY);
  }
  return node;
}

void ConditionalLiteral::createNode(GroundingOrderGraphBuilder* builder, bool) {
  graph_ = std::make_unique<GroundingOrderGraph>();
  weightedHead_.reset();
  auto nested = std::make_unique<GroundingOrderGraphBuilder>(graph_.get());
  VarSet weightVars;
  if (weight_ != nullptr) weight_->getVars(weightVars);
  if (!weightVars.empty()) {
    weightedHead_ = std::make_unique<WeightedHeadNode>(literal_.get(), std::move(weightVars));
    nested->addHead(weightedHead_.get());
  } else {
    nested->addHead(literal_.get());
  }
  for (const std::unique_ptr<Literal>& condition : conditions_) nested->addBody(condition.get());
  builder->addNested(nested.release());
}

void ConditionalLiteral::createNode(SafetyGraph* graph, bool, bool) {
  // The weight needs its variables and provides none, hence the empty second set. L is entered as
  // a head, and only the conditions are entered as body literals.
  if (weight_ != nullptr) {
    VarSet needed;
    weight_->getVars(needed);
    graph->addNode(needed, VarSet());
  }
  literal_->createNode(graph, true, false);
  for (const std::unique_ptr<Literal>& condition : conditions_) {
    condition->createNode(graph, false, false);
  }
}

double ConditionalLiteral::heuristicValue() const {
  return std::numeric_limits<double>::quiet_NaN();
}

void ConditionalLiteral::addIncParam(Grounder* grounder, const Value& param) {
  literal_->addIncParam(grounder, param);
  for (const std::unique_ptr<Literal>& condition : conditions_) {
    condition->addIncParam(grounder, param);
  }
  if (weight_ != nullptr) weight_->addIncParam(grounder, weight_, param);
}

}  // namespace NS_MALTOR
