// AggregateLiteral: the common base of the aggregates count, sum, min, max,
// and of the conjunctions and disjunctions of conditional literals.
//
// An aggregate holds a list of elements (ConditionalLiterals, in the order
// written) and either bound terms (L agg U, each optional) or an assigned
// variable (X = agg). Under one binding of its rule the subclass grounds
// the elements, drops the instances that cannot hold and computes the
// range [minimum, maximum] of the values the aggregate can still take
// (computeRange); the base compares that range with the bounds
// (checkBounds): certainly false, certainly true or undecided. The bounds
// are clamped into the range, so a converted aggregate carries only the
// bounds its literals do not already imply.
//
// Arithmetic. Sums of weights are accumulated in 64 bits, so the range
// cannot wrap; it is never wider than n * 2^31 for n instances. The bound
// terms and weights are 32-bit integers. A bound that the ground object
// cannot hold in 32 bits only arises when the range itself leaves the
// 32-bit range; it is saturated there (clampToInt32).
//
// Assigned variable. With X free, IndexedDomainAggregate binds X to every
// integer of [minimum, maximum] in ascending order (the part of it that a
// 32-bit integer can hold), setting both computed bounds to the value; with
// X bound, preprocessing points both bound terms at X and the aggregate is
// a plain test. The enumeration keeps three integers and allocates nothing.
//
// Ownership: the aggregate owns its elements, its bound terms and its
// equal term (an assigned variable, which excludes bound terms). The bounds
// in force refer to the bound terms, or after preprocessing to the equal
// term.
#ifndef ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_LITERAL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"

namespace NS_MALTOR {

class ConditionalLiteral;
class Variable;

// The outcome of comparing the range [minimum, maximum] with the bounds.
struct BoundCheck {
  enum Outcome : int { CERTAINLY_FALSE = 0, CERTAINLY_TRUE = 1, UNDECIDED = 2 };
  int64_t lo;  // the lower bound raised to minimum
  int64_t hi;  // the upper bound lowered to maximum
  Outcome outcome;
};

// Clamps the bounds (null: none) into [minimum, maximum] and classifies.
BoundCheck checkRange(int64_t minimum, int64_t maximum, const int32_t* lower,
                      const int32_t* upper);

// v saturated to the 32-bit range.
int32_t clampToInt32(int64_t v);

class AggregateLiteral : public Literal, public Expandable {
 public:
  explicit AggregateLiteral(LiteralVector elements);
  AggregateLiteral(const AggregateLiteral& other);
  ~AggregateLiteral() override;

  // Either may be null; clears the equal term. Takes both over.
  void setBounds(Term* lower, Term* upper);
  // X = agg; clears the bound terms. Takes the variable over.
  void setEqual(Variable* equal);
  // Both computed bounds := v (enumeration of the assigned variable).
  void setValue(int64_t v) { computedLower_ = computedUpper_ = v; }
  // Evaluates the bound terms (lower first) under the current binding,
  // stores the clamped bounds and answers the match as the negation flag
  // makes of the outcome.
  bool checkBounds(Grounder* grounder, int64_t minimum, int64_t maximum);
  // Grounds every element (GROUND step), drops the instances that cannot
  // hold, sets the fact flag and the range fields; minimum and maximum
  // receive the aggregate's possible values, fixed the part the facts fix.
  virtual void computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                            int64_t& fixed) = 0;

  const LiteralVector& getLiterals() const { return elements_; }
  ConditionalLiteral* element(size_t i) const;
  size_t numElements() const { return elements_.size(); }
  const Term* getLower() const { return lower_; }
  const Term* getUpper() const { return upper_; }
  const Variable* getEqual() const { return equal_.get(); }
  int64_t getComputedLower() const { return computedLower_; }
  int64_t getComputedUpper() const { return computedUpper_; }
  int64_t getRangeMin() const { return rangeMin_; }
  int64_t getRangeMax() const { return rangeMax_; }

  // Literal.
  void getVars(VarSet& vars) const override;
  bool checkConditions(LiteralRefs& nonDomain) override;
  void preprocess(Grounder* grounder, Expandable* outer) override;
  void addDefinition() override;
  void removeDefinition() override;
  bool solved() const override { return false; }
  bool isFact(Grounder*) override { return fact_; }
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  bool match(Grounder* grounder) override;
  void ground(Grounder* grounder, int step) override;
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override;
  void addIncParam(Grounder* grounder, const Value& param) override;

  // Expandable: a new element, whatever the kind.
  void appendLiteral(Literal* literal, int kind) override;

 protected:
  // The variable of X = agg while it is free before the aggregate, else -1.
  int freeEqualVar(const VarSet& bound) const;
  // "not " when negated, "L ", opening, the elements separated by ", ",
  // "]", " U".
  void printBracketed(const GlobalStorage* storage, std::ostream& out, const char* opening) const;
  // The elements' texts separated by sep.
  void printElements(const GlobalStorage* storage, std::ostream& out, const char* sep) const;
  // Preprocessing of the elements by index, the list growing meanwhile.
  void preprocessElements(Grounder* grounder);
  // The bound terms' variables (no equal term), or the equal term's.
  VarSet neededVars() const;
  VarSet providedVars() const;

  LiteralVector elements_;  // the ConditionalLiterals
  std::unique_ptr<Term> lowerTerm_;  // the bounds' own terms, without an equal term
  std::unique_ptr<Term> upperTerm_;
  std::unique_ptr<Variable> equal_;
  // The bounds in force: the bound terms, or the equal term once
  // preprocessed; null where there is none.
  const Term* lower_ = nullptr;
  const Term* upper_ = nullptr;
  bool fact_ = false;
  int64_t computedLower_ = 0;
  int64_t computedUpper_ = 0;
  int64_t rangeMin_ = 0;
  int64_t rangeMax_ = 0;
};

}  // namespace NS_MALTOR

#endif
