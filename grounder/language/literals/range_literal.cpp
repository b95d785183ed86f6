/*
 * Enumerates or tests the integers of an interval. While the variable is free, createIndexedDomain
 * returns a matcher that evaluates the bounds in firstMatch and counts upward in nextMatch;
 * otherwise match compares the bound value with both ends. Both graph forms of createNode request
 * the bounds' variables, because the bounds must be computable before either path can run.
 */
#include "grounder/language/literals/range_literal.h"

#include <limits>
#include <memory>
#include <ostream>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

namespace {

// Binds the variable to lower, lower + 1, ..., upper.
class IndexedDomainRange : public IndexedDomain {
 public:
  // Keeps bare pointers to the bound terms, so it must be created after preprocess and
  // addIncParam, which can put other terms into the slots, and must not outlive the literal.
  IndexedDomainRange(int uid, const Term* lower, const Term* upper)
      : uid_(uid), lower_(lower), upper_(upper) {}

  void firstMatch(int binder, BinderSearch* search, int& status) override {
    Grounder* grounder = search->getGrounder();
    upperBound_ = upper_->getValue(grounder).toInt();
    current_ = lower_->getValue(grounder).toInt();
    // For 3..1 this leaves before setValue, so an empty interval never touches the variable.
    if (current_ > upperBound_) {
      status = NO_MATCH;
      return;
    }
    grounder->setValue(uid_, Value(Value::INT, current_), binder);
    status = MATCHED;
  }
  void nextMatch(int binder, BinderSearch* search, int& status) override {
    // For 2..4, firstMatch gives 2 and the next calls give 3 and 4; after that current_ stays at
    // 4, so further calls keep answering EXHAUSTED.
    if (current_ >= upperBound_) {  // also keeps current_ + 1 in range
      status = EXHAUSTED;
      return;
    }
    ++current_;
    search->getGrounder()->setValue(uid_, Value(Value::INT, current_), binder);
    status = MATCHED;
  }

 private:
  int uid_;
  int32_t current_ = 0;
  int32_t upperBound_ = 0;
  const Term* lower_;  // the literal's
  const Term* upper_;  // the literal's
};

}  // namespace

RangeLiteral::RangeLiteral(Variable* variable, Term* lower, Term* upper)
    : variable_(variable), lower_(lower), upper_(upper) {}

// The cast relies on a Variable cloning itself as a Variable.
RangeLiteral::RangeLiteral(const RangeLiteral& other)
    : BuiltinLiteral(other),
      variable_(static_cast<Variable*>(other.variable_->clone().release())),
      lower_(other.lower_->clone()),
      upper_(other.upper_->clone()) {}

RangeLiteral::~RangeLiteral() = default;

void RangeLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  variable_->print(storage, out);
  out << " = [";
  lower_->print(storage, out);
  out << ", ";
  upper_->print(storage, out);
  out << ']';
}

VarSet RangeLiteral::boundVars() const {
  VarSet vars;
  lower_->getVars(vars);
  upper_->getVars(vars);
  return vars;
}

void RangeLiteral::getVars(VarSet& vars) const {
  lower_->getVars(vars);
  upper_->getVars(vars);
  variable_->getVars(vars);
}

void RangeLiteral::preprocess(Grounder* grounder, Expandable* expandable) {
  // Each bound is passed along with its owning slot, so that rewriting can replace the term in
  // place; the variable is already plain and needs none.
  lower_->preprocess(this, lower_, grounder, expandable);
  upper_->preprocess(this, upper_, grounder, expandable);
}

IndexedDomain* RangeLiteral::createIndexedDomain(Grounder*, const VarSet& bound) {
  if (bound.count(variable_->getUid()) != 0) return new IndexedDomainMatchOnly(this);
  return new IndexedDomainRange(variable_->getUid(), lower_.get(), upper_.get());
}

bool RangeLiteral::match(Grounder* grounder) {
  int32_t lower = lower_->getValue(grounder).toInt();
  Value value = variable_->getValue(grounder);
  // Has to come before toInt, which would raise an error for these kinds instead of letting the
  // test fail.
  if (value.kind == Value::STRING || value.kind == Value::FUNCSYMBOL) return false;
  int32_t n = value.toInt();
  if (lower > n) return false;
  // Evaluated only once the lower bound is met: for 5..u and the value 3, u is never computed.
  return n <= upper_->getValue(grounder).toInt();
}

void RangeLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  builder->addLiteralNode(this, head, boundVars(), VarSet{variable_->getUid()}, false);
}

void RangeLiteral::createNode(SafetyGraph* graph, bool, bool delayed) {
  if (delayed) return;  // never deferred
  graph->addNode(boundVars(), VarSet{variable_->getUid()});
}

// Being late gives other literals the chance to bind the variable first, which turns an
// enumeration of the whole interval into a single comparison.
double RangeLiteral::heuristicValue() const { return std::numeric_limits<double>::max(); }

void RangeLiteral::addIncParam(Grounder* grounder, const Value& param) {
  lower_->addIncParam(grounder, lower_, param);
  upper_->addIncParam(grounder, upper_, param);
}

}  // namespace NS_MALTOR
