/*
 * Makes V = t a step of the rule search that either stores the term's value in the variable or
 * compares the two. The createNode overloads report what the term needs and what the literal
 * provides; createIndexedDomain later picks storing or comparing from the variables already bound.
 */
#include "grounder/language/literals/assignment_literal.h"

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

// Binds the variable to the term's value: exactly one solution.
class IndexedDomainAssign : public IndexedDomain {
 public:
  // Keeps a plain pointer to the literal's term, so the literal must outlive this domain and keep
  // the term in place.
  IndexedDomainAssign(int uid, const Term* term) : uid_(uid), term_(term) {}

  void firstMatch(int binder, BinderSearch* search, int& status) override {
    Grounder* grounder = search->getGrounder();
    grounder->setValue(uid_, term_->getValue(grounder), binder);
    status = MATCHED;
  }
  void nextMatch(int, BinderSearch*, int& status) override { status = EXHAUSTED; }

 private:
  int uid_;
  const Term* term_;  // the literal's
};

}  // namespace

AssignmentLiteral::AssignmentLiteral(Variable* variable, Term* term)
    : variable_(variable), term_(term) {}

// Copies deeply, so neither literal shares a term with the other. The unchecked cast relies on a
// Variable cloning to a Variable.
AssignmentLiteral::AssignmentLiteral(const AssignmentLiteral& other)
    : BuiltinLiteral(other),
      variable_(static_cast<Variable*>(other.variable_->clone().release())),
      term_(other.term_->clone()) {}

// Defined here because the header only declares Variable, and deleting it through unique_ptr needs
// the complete type.
AssignmentLiteral::~AssignmentLiteral() = default;

void AssignmentLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  variable_->print(storage, out);
  out << " = ";
  term_->print(storage, out);
}

void AssignmentLiteral::getVars(VarSet& vars) const {
  variable_->getVars(vars);
  term_->getVars(vars);
}

void AssignmentLiteral::preprocess(Grounder* grounder, Expandable* expandable) {
  term_->preprocess(this, term_, grounder, expandable);
}

// For X = Y+1 with Y at 2, a free X receives 3, while a bound X is only tested against 3.
IndexedDomain* AssignmentLiteral::createIndexedDomain(Grounder*, const VarSet& bound) {
  if (bound.count(variable_->getUid()) != 0) return new IndexedDomainMatchOnly(this);
  return new IndexedDomainAssign(variable_->getUid(), term_.get());
}

bool AssignmentLiteral::match(Grounder* grounder) {
  Value value = term_->getValue(grounder);
  return value.equal(variable_->getValue(grounder));
}

// For X = Y+1 the needed set is {Y} and the provided set {X}. A variable that also occurs in its
// own term lands in both sets.
void AssignmentLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  VarSet needed;
  term_->getVars(needed);
  builder->addLiteralNode(this, head, needed, VarSet{variable_->getUid()}, false);
}

void AssignmentLiteral::createNode(SafetyGraph* graph, bool, bool delayed) {
  if (delayed) return;  // never deferred
  VarSet needed;
  term_->getVars(needed);
  graph->addNode(std::move(needed), VarSet{variable_->getUid()});
}

void AssignmentLiteral::addIncParam(Grounder* grounder, const Value& param) {
  term_->addIncParam(grounder, term_, param);
}

}  // namespace NS_MALTOR
