// ConditionalLiteral: the element L : C1 : ... : Cn [= w] of aggregates,
// optimize and compute literals.
//
// An element stands for the ground instances of its atom L over every
// binding of its local variables that satisfies the conditions, under the
// binding of the enclosing rule. It grounds itself: it keeps a
// grounding-order graph of the mini-rule L :- C1, ..., Cn (from the rule's
// graph build, nested under the enclosing literal's group, or made at
// prepare when the rule builds none) and a BinderSearch over the
// conditions, and records one instance per complete match: the values of
// L's arguments and, with a weight term, the weight as an integer.
// Instances are not deduplicated here; the count aggregate does that.
//
// The enclosing literal reads the instances through a cursor (start,
// hasNext, next, current*), in one pattern: look at the current instance,
// maybe removeCurrent, then next. removeCurrent swaps the last instance
// into the gap and steps the cursor back, so every instance is visited once
// and removal costs O(1). The instance table keeps its inner vectors
// between evaluations (a live count below the table's length), so a rule
// binding that records no more instances than an earlier one allocates
// nothing.
//
// Preprocessing: literals that preprocessing of L or of a condition
// produces become conditions, except pool copies of L (and of the whole
// element, from a pool in the weight), which go to the enclosing literal as
// new elements. Binding and unnesting literals of the weight become
// conditions too: the enclosing literal's list holds elements only.
//
// Ownership: the element owns L, the conditions, the weight, the search
// and the graph (the graph only until prepare ends).
#ifndef ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_CONDITIONAL_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_CONDITIONAL_LITERAL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"
#include "grounder/language/literals/predicate_literal.h"

namespace NS_MALTOR {

class AggregateLiteral;
class BinderSearch;
class GroundingOrderGraph;

namespace NS_OUTPUT {
class Atom;
}

class ConditionalLiteral : public Literal, public Groundable, public Expandable {
 public:
  // Takes both over; literal must be a PredicateLiteral (MaltorException
  // otherwise, after deleting both).
  ConditionalLiteral(Literal* literal, LiteralVector conditions);
  ConditionalLiteral(const ConditionalLiteral& other);
  ~ConditionalLiteral() override;

  // Takes the weight over (the grammar, right after construction).
  void setWeight(Term* weight);
  const Term* getWeight() const { return weight_.get(); }
  bool hasWeight() const { return weight_ != nullptr; }
  // L, taken out; the element is left without it.
  std::unique_ptr<PredicateLiteral> releaseLiteral();
  bool hasConditions() const { return !conditions_.empty(); }
  const LiteralVector& getConditions() const { return conditions_; }
  PredicateLiteral* getLiteral() const { return literal_.get(); }
  int getPredicateId() const;

  // The preprocess of conjunction and disjunction elements: a pool in L
  // clones the whole aggregate, a range in L binds a rule variable.
  void preprocessDisjunction(Grounder* grounder, AggregateLiteral* aggregate,
                             Expandable* outer);

  // Instance cursor; valid after a GROUND step, within one walk.
  void start() { cursor_ = 0; }
  bool hasNext() const { return cursor_ < static_cast<ptrdiff_t>(count_); }
  void next() { ++cursor_; }
  size_t numInstances() const { return count_; }
  const ValueVector& currentValues() const {
    return values_[static_cast<size_t>(cursor_)];
  }
  int32_t currentWeight() const { return weights_[static_cast<size_t>(cursor_)]; }
  // The current instance can hold / certainly holds.
  bool currentMatches() const;
  bool currentIsFact() const;
  void removeCurrent();

  // Literal.
  void setNeg(bool neg) override;
  // L, " : " and each condition, " = " and the weight.
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override;
  bool checkConditions(LiteralRefs& nonDomain) override;
  void preprocess(Grounder* grounder, Expandable* outer) override;
  void addDefinition() override;
  void removeDefinition() override;
  bool solved() const override;
  // Never asked of an element: false.
  bool isFact(Grounder*) override { return false; }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<ConditionalLiteral>(*this); }
  // Never asked of an element: a test by match.
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  // Never asked of an element: false.
  bool match(Grounder*) override { return false; }
  void ground(Grounder* grounder, int step) override;
  // The Atom of the current instance, with L's negation.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override;
  void addIncParam(Grounder* grounder, const Value& param) override;

  // Groundable: records one instance from the current binding.
  void grounded(Grounder* grounder) override;
  // Expandable: a new condition, whatever the kind.
  void appendLiteral(Literal* literal, int kind) override;

  // Set only while DisjunctiveConditionalLiteralExpander clones the
  // enclosing aggregate: the copy takes this literal as its L.
  void setLiteralForNextCopy(Literal* literal) { literalForNextCopy_ = literal; }
  Literal* getLiteralForNextCopy() const { return literalForNextCopy_; }

 private:
  // Makes the graph of the conditions when no nested build made one.
  void buildOwnGraph();
  void preprocessConditions(Grounder* grounder, size_t from);

  std::unique_ptr<PredicateLiteral> literal_;
  LiteralVector conditions_;
  std::unique_ptr<Term> weight_;  // may be null
  std::unique_ptr<BinderSearch> search_;
  std::unique_ptr<GroundingOrderGraph> graph_;  // from createNode to the end of PREPARE
  std::unique_ptr<Literal> weightedHead_;        // head of graph_, when the weight has variables
  // Instances: values_[0 .. count_) are live; the entries beyond keep their
  // capacity for later evaluations. weights_ is parallel with a weight term.
  std::vector<ValueVector> values_;
  std::vector<int32_t> weights_;
  size_t count_ = 0;
  ptrdiff_t cursor_ = 0;  // may step back to -1 on removing instance 0
  // Not owned; a copy that takes it over clears it.
  mutable Literal* literalForNextCopy_ = nullptr;
};

}  // namespace NS_MALTOR

#endif
