/*
 * Holds what the aggregates have in common: their elements, and either two optional bound terms or
 * one variable that is equal to the aggregate's value. lower_ and upper_ are plain pointers into
 * the owned terms, and preprocess points both at the equal variable, so it must run before such an
 * aggregate is matched. While grounding, computeRange yields the possible values. A free equal
 * variable is then bound to each of them in turn; otherwise match compares the range with the
 * bounds.
 */
#include "grounder/language/aggregates/aggregate_literal.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <ostream>
#include <string>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/dependency_graph.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

namespace {

// Kept as int64_t so that the range ends are compared in 64 bits, before anything is narrowed.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Binds X to minimum, minimum + 1, ..., maximum of the aggregate's range.
class IndexedDomainAggregate : public IndexedDomain {
 public:
  IndexedDomainAggregate(AggregateLiteral* aggregate, int uid)
      : aggregate_(aggregate), uid_(uid) {}

  // Computes the range once and stores it; nextMatch steps through the stored copy. For the range
  // 2 to 4 this binds 2, then nextMatch binds 3 and 4 and reports EXHAUSTED.
  void firstMatch(int binder, BinderSearch* search, int& status) override {
    int64_t minimum = 0, maximum = 0, fixed = 0;
    aggregate_->computeRange(search->getGrounder(), minimum, maximum, fixed);
    // A value beyond 32 bits cannot be bound, and leaving it out would lose
    // the rule instances that need it.
    if (maximum >= minimum) {
      // Checking the two ends covers all values between them. An empty range binds nothing, so its
      // ends are not checked.
      if (minimum < kInt32Min) throwOutOfRange(minimum);
      if (maximum > kInt32Max) throwOutOfRange(maximum);
    }
    min_ = minimum;
    max_ = maximum;
    current_ = min_;
    if (max_ < min_) {
      status = NO_MATCH;
      return;
    }
    bind(binder, search);
    status = MATCHED;
  }
  void nextMatch(int binder, BinderSearch* search, int& status) override {
    if (current_ >= max_) {
      status = EXHAUSTED;
      return;
    }
    // Cannot overflow: current_ has 64 bits and max_ is at most the largest 32-bit value here.
    ++current_;
    bind(binder, search);
    status = MATCHED;
  }

 private:
  [[noreturn]] static void throwOutOfRange(int64_t value) {
    throw MaltorException("Error: aggregate value " + std::to_string(value) +
                          " is out of the 32-bit range.");
  }
  void bind(int binder, BinderSearch* search) {
    // The narrowing loses nothing, since firstMatch has refused ranges beyond 32 bits. The
    // variable and the aggregate get the same value at each step and so stay in agreement.
    search->getGrounder()->setValue(uid_, Value(Value::INT, static_cast<int32_t>(current_)),
                                    binder);
    aggregate_->setValue(current_);
  }

  AggregateLiteral* aggregate_;  // not owned
  int uid_;
  int64_t current_ = 0;
  int64_t min_ = 0;
  int64_t max_ = 0;
};

}  // namespace

// Intersects the range with the bounds, a null bound being no limit. For the range 0 to 10, a
// lower bound of 12 gives CERTAINLY_FALSE, 0 gives CERTAINLY_TRUE, and 3 leaves 3 to 10,
// UNDECIDED.
BoundCheck checkRange(int64_t minimum, int64_t maximum, const int32_t* lower,
                      const int32_t* upper) {
  BoundCheck check;
  check.lo = lower != nullptr ? std::max<int64_t>(*lower, minimum) : minimum;
  check.hi = upper != nullptr ? std::min<int64_t>(*upper, maximum) : maximum;
  // Must be tested first: an empty range without bounds would also pass the next test and count as
  // true.
  if (check.hi < check.lo) {
    check.outcome = BoundCheck::CERTAINLY_FALSE;
  } else if (check.lo <= minimum && check.hi >= maximum) {
    check.outcome = BoundCheck::CERTAINLY_TRUE;
  } else {
    check.outcome = BoundCheck::UNDECIDED;
  }
  return check;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::min(std::max(v, kInt32Min), kInt32Max));
}

AggregateLiteral::AggregateLiteral(LiteralVector elements) : elements_(std::move(elements)) {}

// Clones the terms and elements and sets lower_ and upper_ anew, since copied pointers would refer
// to terms that the source owns.
AggregateLiteral::AggregateLiteral(const AggregateLiteral& other)
    : Literal(other), Expandable() {
  if (other.equal_ != nullptr) {
    equal_.reset(static_cast<Variable*>(other.equal_->clone().release()));
    // A preprocessed source refers to its equal term as its bounds; the
    // copy refers to its own.
    lower_ = other.lower_ == other.equal_.get() ? equal_.get() : nullptr;
    upper_ = other.upper_ == other.equal_.get() ? equal_.get() : nullptr;
  } else {
    if (other.lowerTerm_ != nullptr) lowerTerm_ = other.lowerTerm_->clone();
    if (other.upperTerm_ != nullptr) upperTerm_ = other.upperTerm_->clone();
    lower_ = lowerTerm_.get();
    upper_ = upperTerm_.get();
  }
  elements_ = cloneList(other.elements_);
}

AggregateLiteral::~AggregateLiteral() = default;

// The cast is unchecked. appendLiteral refuses anything but a condition, while the constructor
// takes its list as it is, so its caller must pass conditions.
ConditionalLiteral* AggregateLiteral::element(size_t i) const {
  return static_cast<ConditionalLiteral*>(elements_[i].get());
}

// Takes ownership of both terms; null means no bound on that side. An equal variable set before is
// deleted.
void AggregateLiteral::setBounds(Term* lower, Term* upper) {
  equal_.reset();
  lowerTerm_.reset(lower);
  upperTerm_.reset(upper);
  lower_ = lower;
  upper_ = upper;
}

void AggregateLiteral::setEqual(Variable* equal) {
  // Has to come first, because setBounds resets equal_. It also leaves lower_ and upper_ null
  // until preprocess runs.
  setBounds(nullptr, nullptr);
  equal_.reset(equal);
}

// Tells whether the literal can still hold, and keeps the narrowed range in computedLower_ and
// computedUpper_. An undecided outcome gives true with or without negation. For a negated
// aggregate with range 0 to 2 and lower bound 3 the bounds certainly fail, so the result is true.
bool AggregateLiteral::checkBounds(Grounder* grounder, int64_t minimum, int64_t maximum) {
  int32_t lower = 0, upper = 0;
  if (lower_ != nullptr) lower = lower_->getValue(grounder).toInt();
  if (upper_ != nullptr) upper = upper_->getValue(grounder).toInt();
  BoundCheck check = checkRange(minimum, maximum, lower_ != nullptr ? &lower : nullptr,
                                upper_ != nullptr ? &upper : nullptr);
  computedLower_ = check.lo;
  computedUpper_ = check.hi;
  switch (check.outcome) {
    case BoundCheck::CERTAINLY_FALSE: return isNeg();
    case BoundCheck::CERTAINLY_TRUE: return !isNeg();
    default: return true;
  }
}

void AggregateLiteral::getVars(VarSet& vars) const {
  // Asks equal_ directly, because lower_ and upper_ do not refer to it before preprocess.
  if (equal_ != nullptr) {
    equal_->getVars(vars);
  } else {
    if (lower_ != nullptr) lower_->getVars(vars);
    if (upper_ != nullptr) upper_->getVars(vars);
  }
  for (const std::unique_ptr<Literal>& element : elements_) element->getVars(vars);
}

bool AggregateLiteral::checkConditions(LiteralRefs& nonDomain) {
  for (const std::unique_ptr<Literal>& element : elements_) {
    if (!element->checkConditions(nonDomain)) return false;
  }
  return true;
}

void AggregateLiteral::preprocessElements(Grounder* grounder) {
  // An element gets this aggregate as its Expandable and can add elements through appendLiteral.
  // Indexing survives a reallocation of elements_, and reading the size anew brings the added ones
  // into the loop.
  for (size_t i = 0; i < elements_.size(); ++i) elements_[i]->preprocess(grounder, this);
}

void AggregateLiteral::preprocess(Grounder* grounder, Expandable* outer) {
  // The elements go first, so a clone made for a pool in a bound copies them already preprocessed.
  preprocessElements(grounder);
  if (equal_ != nullptr) {
    // With both bounds on the same variable, checkBounds becomes a test for equality.
    lower_ = upper_ = equal_.get();
    return;
  }
  // A pool in a bound clones this aggregate; the slot may be replaced.
  if (upperTerm_ != nullptr) upperTerm_->preprocess(this, upperTerm_, grounder, outer);
  upper_ = upperTerm_.get();
  if (lowerTerm_ != nullptr) lowerTerm_->preprocess(this, lowerTerm_, grounder, outer);
  lower_ = lowerTerm_.get();
}

void AggregateLiteral::addDefinition() {
  for (const std::unique_ptr<Literal>& element : elements_) element->addDefinition();
}

void AggregateLiteral::removeDefinition() {
  for (const std::unique_ptr<Literal>& element : elements_) element->removeDefinition();
}

// The id of the equal variable if it is still to be bound, or -1 if there is none or bound already
// has it.
int AggregateLiteral::freeEqualVar(const VarSet& bound) const {
  if (equal_ == nullptr || bound.count(equal_->getUid()) != 0) return -1;
  return equal_->getUid();
}

// A free equal variable makes the aggregate a generator of values. Once it is bound elsewhere the
// aggregate is a test: with the range 2 to 4 and the variable at 3, match narrows the range to 3
// and accepts.
IndexedDomain* AggregateLiteral::createIndexedDomain(Grounder*, const VarSet& bound) {
  int uid = freeEqualVar(bound);
  if (uid >= 0) return new IndexedDomainAggregate(this, uid);
  return new IndexedDomainMatchOnly(this);
}

bool AggregateLiteral::match(Grounder* grounder) {
  int64_t minimum = 0, maximum = 0, fixed = 0;
  computeRange(grounder, minimum, maximum, fixed);
  return checkBounds(grounder, minimum, maximum);
}

void AggregateLiteral::ground(Grounder* grounder, int step) {
  for (const std::unique_ptr<Literal>& element : elements_) element->ground(grounder, step);
}

// The aggregate has no node of its own, hence the null result; its elements' predicates are linked
// straight to the statement. In a head, each element that is not negated also gets an edge back.
DependencyNode* AggregateLiteral::createNode(ProgramDependencyGraph* graph,
                                             DependencyNode* statement, int mode) {
  for (const std::unique_ptr<Literal>& element : elements_) {
    DependencyNode* predicate = element->createNode(graph, statement, DEP_STATEMENT_LITERAL);
    if (predicate == nullptr) continue;
    graph->addEdge(statement, predicate, true);
    if (mode == DEP_HEAD && !element->isNeg()) graph->addEdge(predicate, statement, false);
  }
  return nullptr;
}

// Bound terms must have their variables bound before the aggregate can be evaluated. An equal
// variable is not needed but provided, see providedVars.
VarSet AggregateLiteral::neededVars() const {
  VarSet vars;
  if (equal_ == nullptr) {
    if (lower_ != nullptr) lower_->getVars(vars);
    if (upper_ != nullptr) upper_->getVars(vars);
  }
  return vars;
}

VarSet AggregateLiteral::providedVars() const {
  VarSet vars;
  if (equal_ != nullptr) equal_->getVars(vars);
  return vars;
}

void AggregateLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  builder->addLiteralNode(this, head, neededVars(), providedVars(), true);
  for (const std::unique_ptr<Literal>& element : elements_) element->createNode(builder, head);
}

// Runs in two phases. The first enters the aggregate as a whole; the call with delayed set belongs
// to SafetyGraph::check, since addElementGraph relies on the entry being expanded at that time.
void AggregateLiteral::createNode(SafetyGraph* graph, bool head, bool delayed) {
  if (!delayed) {
    graph->addDelayedNode(this, head, neededVars(), providedVars());
    return;
  }
  for (const std::unique_ptr<Literal>& element : elements_) graph->addElementGraph(element.get(), head);
}

double AggregateLiteral::heuristicValue() const { return std::numeric_limits<double>::max(); }

void AggregateLiteral::addIncParam(Grounder* grounder, const Value& param) {
  // The terms may be replaced in their slots, so lower_ and upper_ are read again. With an equal
  // variable both must keep pointing at it, and the empty slots would make them null.
  if (equal_ == nullptr) {
    if (upperTerm_ != nullptr) upperTerm_->addIncParam(grounder, upperTerm_, param);
    if (lowerTerm_ != nullptr) lowerTerm_->addIncParam(grounder, lowerTerm_, param);
    lower_ = lowerTerm_.get();
    upper_ = upperTerm_.get();
  }
  for (const std::unique_ptr<Literal>& element : elements_) element->addIncParam(grounder, param);
}

void AggregateLiteral::appendLiteral(Literal* literal, int) {
  // Ownership is taken before the type is tested, so the literal is freed when the exception is
  // thrown.
  std::unique_ptr<Literal> owned(literal);
  if (dynamic_cast<ConditionalLiteral*>(literal) == nullptr) {
    throw MaltorException("Error: internal grounder error: an aggregate element is no condition.");
  }
  elements_.push_back(std::move(owned));
}

// The caller's opening has to contain the bracket that is closed here. After preprocess an equal
// variable is printed on both sides, as lower and as upper bound.
void AggregateLiteral::printBracketed(const GlobalStorage* storage, std::ostream& out,
                                      const char* opening) const {
  if (isNeg()) out << "not ";
  if (lower_ != nullptr) {
    lower_->print(storage, out);
    out << ' ';
  }
  out << opening;
  printElements(storage, out, ", ");
  out << ']';
  if (upper_ != nullptr) {
    out << ' ';
    upper_->print(storage, out);
  }
}

void AggregateLiteral::printElements(const GlobalStorage* storage, std::ostream& out,
                                     const char* sep) const {
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (i > 0) out << sep;
    elements_[i]->print(storage, out);
  }
}

}  // namespace NS_MALTOR
