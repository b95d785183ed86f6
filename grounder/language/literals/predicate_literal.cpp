/*
 * Decides what an atom contributes by consulting its predicate's Domain. Preprocessing first
 * simplifies the arguments, the createNode overloads report dependencies and variables, and
 * createIndexedDomain chooses between enumerating tuples and testing a binding. For each binding,
 * the forms taking a Grounder evaluate the arguments into values_, which convert and
 * addCurrentFact then read, so evaluation must come before emission. The forms taking a
 * ValueVector leave values_ untouched.
 */
#include "grounder/language/literals/predicate_literal.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <ostream>

#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/binder_splitter.h"
#include "grounder/language/terms/variable.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

PredicateLiteral::PredicateLiteral(Grounder* grounder, int name, TermVector args)
    : name_(name), predicate_(-1), domain_(nullptr), args_(std::move(args)) {
  // Done in the body because predicate_ is declared before args_: in the initializer list
  // getArity() would read a list not yet constructed.
  predicate_ = grounder->internPredicate(name, getArity());
  domain_ = grounder->getDomain(predicate_);
  values_.resize(args_.size());
}

PredicateLiteral::PredicateLiteral(const PredicateLiteral& other)
    : Literal(other),
      name_(other.name_),
      predicate_(other.predicate_),
      domain_(other.domain_),
      args_(cloneList(other.args_)),
      values_(other.args_.size()) {}

PredicateLiteral::~PredicateLiteral() = default;

void PredicateLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  if (isNeg()) out << "not ";
  out << storage->getString(name_);
  if (args_.empty()) return;
  out << '(';
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i > 0) out << ", ";
    args_[i]->print(storage, out);
  }
  out << ')';
}

void PredicateLiteral::getVars(VarSet& vars) const {
  for (const std::unique_ptr<Term>& term : args_) term->getVars(vars);
}

void PredicateLiteral::preprocess(Grounder* grounder, Expandable* expandable) {
  TermVector& args = args_;
  // A pool clones this literal while its slot is being rewritten; the list
  // itself never changes length, so the slot references stay valid.
  for (size_t i = 0; i < args.size(); ++i) args[i]->preprocess(this, args[i], grounder, expandable);
  for (std::unique_ptr<Term>& arg : args) {
    // For p(X+1, Y) only the first slot is rewritten: the atom becomes p(V, Y) and V = X+1 joins
    // the enclosing rule, so the atom itself no longer computes anything.
    if (!arg->isComplex()) continue;
    int name = grounder->newVariableName();
    // Both variables exist before the assignment takes the argument over,
    // so the slot never holds a term another owner deletes.
    std::unique_ptr<Variable> assigned(new Variable(grounder, name));
    std::unique_ptr<Variable> replacement(new Variable(grounder, name));
    std::unique_ptr<Literal> assignment(new AssignmentLiteral(assigned.release(), arg.get()));
    arg.release();  // now the assignment's
    arg = std::move(replacement);
    expandable->appendLiteral(assignment.release(), APPEND_UNNEST);
  }
  const std::string& text = grounder->getString(name_);
  if (!text.empty() && text[0] == '-') grounder->addClassicalNegation(name_, getArity());
}

void PredicateLiteral::addDefinition() {
  if (!isNeg()) domain_->addDefinition();
}

void PredicateLiteral::removeDefinition() {
  if (!isNeg()) domain_->removeDefinition();
}

void PredicateLiteral::updateSolved() {
  if (!isNeg()) domain_->updateSolved();
}

bool PredicateLiteral::solved() const { return domain_->isSolved(); }

void PredicateLiteral::computeValues(Grounder* grounder) {
  TermVector& args = args_;
  // After addCurrentFact the Domain may have kept the vector and left an empty one here; for p(X,
  // Y) this brings the length from 0 back to 2.
  if (values_.size() != args.size()) values_.resize(args.size());
  for (size_t i = 0; i < args.size(); ++i) values_[i] = args[i]->getValue(grounder);
}

bool PredicateLiteral::isFact(Grounder* grounder) {
  // The tuple is not looked up, so over a solved domain the answer is meaningful only for a
  // binding that match has accepted.
  if (domain_->isSolved()) return true;
  computeValues(grounder);
  if (!isNeg()) return domain_->isFact(values_);
  // While the domain is incomplete an absent tuple may still be derived, so its absence does not
  // yet make the negation a fact.
  return domain_->isComplete() && !domain_->inDomain(values_);
}

bool PredicateLiteral::probeFact(Grounder* grounder, FactProbe& probe) {
  assert(!isNeg());
  // Cleared first, so the early return below cannot leave an earlier binding's search in the
  // caller's probe.
  probe = FactProbe();
  if (domain_->isSolved()) return true;
  computeValues(grounder);
  return domain_->isFact(values_, probe);
}

void PredicateLiteral::addCurrentFact(Evaluator* evaluator, const FactProbe& probe) {
  assert(!isNeg());
  // Nothing is allocated per fact: the Fact holds the atom on the stack,
  // which its owner lets go of again before either goes.
  NS_OUTPUT::Atom atom(false, domain_, predicate_, ValueVector());
  NS_OUTPUT::Fact fact(nullptr);
  // Declared after atom and fact, so its destructor runs before theirs, on return and on a throw
  // alike. Without the release, fact.head would delete an object that lives on the stack.
  struct Lend {
    ValueVector& values;
    NS_OUTPUT::Atom& atom;
    NS_OUTPUT::Fact& fact;
    ~Lend() {
      values.swap(atom.args);
      static_cast<void>(fact.head.release());
    }
  } lend{values_, atom, fact};
  fact.head.reset(&atom);
  values_.swap(atom.args);
  evaluator->addFact(fact, probe);
}

GroundAtom PredicateLiteral::currentAtom(const FactProbe& probe) const {
  assert(!isNeg());
  return GroundAtom{domain_, predicate_, &values_, probe};
}

bool PredicateLiteral::match(Grounder* grounder) {
  if (domain_->isComplete()) {
    computeValues(grounder);
    bool derived = domain_->inDomain(values_);
    if (!isNeg()) return derived;
    // Take q(1) a fact and q(2) derived but not a fact: "not q(3)" holds here, "not q(1)" fails
    // below, and "not q(2)" holds without being a fact, so it still has to appear in the ground
    // rule.
    if (!derived) return true;
    if (domain_->isSolved()) return false;
    return !domain_->isFact(values_);
  }
  // Without facts nothing can refute the negation, so the evaluation is spared. The current values
  // are then stale until isFact computes them.
  if (!isNeg() || !domain_->hasFacts()) return true;
  computeValues(grounder);
  return !domain_->isFact(values_);
}

bool PredicateLiteral::isFact(const ValueVector& values) const {
  if (domain_->isSolved()) return true;
  if (!isNeg()) return domain_->isFact(values);
  return domain_->isComplete() && !domain_->inDomain(values);
}

bool PredicateLiteral::match(const ValueVector& values) const {
  if (domain_->isComplete()) {
    bool derived = domain_->inDomain(values);
    if (!isNeg()) return derived;
    if (!derived) return true;
    if (domain_->isSolved()) return false;
    return !domain_->isFact(values);
  }
  return !isNeg() || !domain_->isFact(values);
}

std::unique_ptr<NS_OUTPUT::Object> PredicateLiteral::convert() { return convert(values_); }

std::unique_ptr<NS_OUTPUT::Object> PredicateLiteral::convert(const ValueVector& values) const {
  return std::make_unique<NS_OUTPUT::Atom>(isNeg(), domain_, predicate_, values);
}

IndexedDomain* PredicateLiteral::createIndexedDomain(Grounder* grounder, const VarSet& bound) {
  // One unbound variable is enough to need enumeration: p(X, Y) with only X bound walks the tuples
  // for Y, while p(X, Y) with both bound, or an atom without variables, is merely tested.
  if (domain_->isComplete() && !isNeg()) {
    VarSet vars;
    getVars(vars);
    for (int var : vars) {
      if (bound.count(var) == 0) {
        return new IndexedDomainNewDefault(grounder, domain_->getAtoms(), bound, args_);
      }
    }
  }
  return new IndexedDomainMatchOnly(this);
}

DependencyNode* PredicateLiteral::createNode(ProgramDependencyGraph* graph,
                                             DependencyNode* statement, int mode) {
  DependencyNode* node = graph->getPredicateNode(predicate_, domain_, isTAtom());
  // Edges lead from what depends to what it depends on: for "a :- not b" they run from a to the
  // statement and, marked negative, from the statement to b.
  if (mode == DEP_BODY) {
    graph->addEdge(statement, node, isNeg());
  } else if (mode == DEP_HEAD) {
    graph->addEdge(node, statement, false);
  }
  return node;
}

void PredicateLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  VarSet needed;
  VarSet provided;
  if (head || isNeg() || !domain_->isComplete()) {
    getVars(needed);
  } else {
    // An arithmetic argument cannot be solved for its variable: p(X+1, Y) needs X and provides Y.
    // In p(X, X+1) the variable X lands in both sets.
    for (const std::unique_ptr<Term>& term : args_) term->getVars(term->isComplex() ? needed : provided);
  }
  builder->addLiteralNode(this, head, needed, provided, false);
}

void PredicateLiteral::createNode(SafetyGraph* graph, bool head, bool delayed) {
  if (delayed) return;  // never deferred
  VarSet vars;
  getVars(vars);
  // The first set passed to addNode is what the literal needs, the second what it provides. An
  // incomplete domain has no final tuples to draw from, so there even a positive atom only needs.
  if (!head && !isNeg() && domain_->isComplete()) {
    graph->addNode(VarSet(), std::move(vars));
  } else {
    graph->addNode(std::move(vars), VarSet());
  }
}

double PredicateLiteral::heuristicValue() const {
  constexpr double last = std::numeric_limits<double>::max();
  if (isNeg()) return domain_->isSolved() ? 0.0 : last;
  if (!domain_->isComplete()) return last;
  size_t tuples = domain_->getAtoms().size();
  if (args_.empty() || tuples == 0) return 0.0;
  // The root estimates the values per argument as if the tuples filled a full cross product: 100
  // tuples of arity 2 give 10, 50 tuples of arity 1 give 50. Smaller results are placed earlier.
  return std::pow(static_cast<double>(tuples), 1.0 / static_cast<double>(args_.size()));
}

void PredicateLiteral::binderSplit(Expandable* expandable, const VarSet& relevant) {
  if (isNeg() || isTAtom() || !domain_->isSolved()) return;
  VarSet vars;
  getVars(vars);
  VarVector selected;
  for (int var : vars) {
    if (relevant.count(var) != 0) selected.push_back(var);
  }
  // Only a proper part is worth splitting off: for p(X, Y, Z) with X relevant the splitter covers
  // X, but with none or all three relevant nothing is added.
  if (selected.empty() || selected.size() == vars.size()) return;
  expandable->appendLiteral(new BinderSplitter(domain_, &args_, selected), APPEND_BINDER);
}

void PredicateLiteral::addIncParam(Grounder* grounder, const Value& param) {
  for (std::unique_ptr<Term>& arg : args_) arg->addIncParam(grounder, arg, param);
}

}  // namespace NS_MALTOR
