/*
 * Evaluates two terms and compares their values to accept or reject a binding. The matcher and
 * match both end in holds, which reads the terms through operand caches. Those caches mirror the
 * term slots, so each step that may exchange a term is followed by cacheOperands. Both graph forms
 * of createNode report all variables as needed.
 */
#include "grounder/language/literals/relation_literal.h"

#include <memory>
#include <ostream>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/terms/function_term.h"

namespace NS_MALTOR {

RelationLiteral::RelationLiteral(int relation, Term* left, Term* right)
    : relation_(relation), left_(left), right_(right) {
  cacheOperands();
}

RelationLiteral::RelationLiteral(const RelationLiteral& other)
    : BuiltinLiteral(other),
      relation_(other.relation_),
      left_(other.left_->clone()),
      right_(other.right_->clone()) {
  cacheOperands();
}

// Must run after construction, preprocess and addIncParam; otherwise the caches would still
// describe a term its slot no longer holds.
void RelationLiteral::cacheOperands() {
  leftOperand_.set(left_.get());
  rightOperand_.set(right_.get());
}

RelationLiteral::~RelationLiteral() = default;

void RelationLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  // Indexed by the relation code, so the order must match the Relation enum: code 3 prints " >= ".
  // A code outside 0 to 5 prints the two terms with no separator.
  static const char* const separators[] = {" == ", " != ", " > ", " >= ", " <= ", " < "};
  left_->print(storage, out);
  if (relation_ >= EQUAL && relation_ <= LESS) out << separators[relation_];
  right_->print(storage, out);
}

void RelationLiteral::getVars(VarSet& vars) const {
  left_->getVars(vars);
  right_->getVars(vars);
}

void RelationLiteral::preprocess(Grounder* grounder, Expandable* expandable) {
  left_->preprocess(this, left_, grounder, expandable);
  right_->preprocess(this, right_, grounder, expandable);
  cacheOperands();
}

bool RelationLiteral::holds(Grounder* grounder) const {
  // Both sides are evaluated before any comparison; when both would raise an error, the right
  // one's is the one reported.
  const Value right = rightOperand_.value(right_.get(), grounder);
  const Value left = leftOperand_.value(left_.get(), grounder);
  switch (relation_) {
    case EQUAL: return left.equal(right);
    case NOT_EQUAL: return !left.equal(right);
    // The sign of compare orders left against right: for 3 and 5 it is negative, so LESS and
    // LESS_EQUAL hold and the two GREATER forms fail.
    case GREATER: return left.compare(grounder, right) > 0;
    case GREATER_EQUAL: return left.compare(grounder, right) >= 0;
    case LESS_EQUAL: return left.compare(grounder, right) <= 0;
    case LESS: return left.compare(grounder, right) < 0;
    // An unknown code rejects each binding rather than stopping the run.
    default: return false;
  }
}

// The test of a relation: as IndexedDomainMatchOnly, with the relation
// evaluated in place rather than through Literal::match.
class IndexedDomainRelation final : public IndexedDomainMatchOnly {
 public:
  explicit IndexedDomainRelation(RelationLiteral* relation)
      : IndexedDomainMatchOnly(relation), relation_(relation) {}
  // Only the first match is replaced; what follows it stays with the base class. The call to holds
  // is direct, which is why this class is a friend and is defined after it.
  void firstMatch(int, BinderSearch* search, int& status) override {
    status = relation_->holds(search->getGrounder()) ? MATCHED : NO_MATCH;
  }

 private:
  RelationLiteral* relation_;  // not owned
};

// The bound set is ignored: even with X bound, X == Y does not assign Y.
IndexedDomain* RelationLiteral::createIndexedDomain(Grounder*, const VarSet&) {
  return new IndexedDomainRelation(this);
}

bool RelationLiteral::match(Grounder* grounder) { return holds(grounder); }

void RelationLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  VarSet needed;
  getVars(needed);
  builder->addLiteralNode(this, head, needed, VarSet(), false);
}

void RelationLiteral::createNode(SafetyGraph* graph, bool, bool delayed) {
  if (delayed) return;  // never deferred
  VarSet needed;
  getVars(needed);
  // For X == Y+1 both X and Y are needed and nothing is provided, so this literal cannot make
  // either of them safe.
  graph->addNode(std::move(needed), VarSet());
}

void RelationLiteral::addIncParam(Grounder* grounder, const Value& param) {
  left_->addIncParam(grounder, left_, param);
  right_->addIncParam(grounder, right_, param);
  cacheOperands();
}

}  // namespace NS_MALTOR
