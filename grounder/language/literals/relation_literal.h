// RelationLiteral: a comparison of two terms, a built-in body literal.
//
// "==" and "!=" compare by Value::equal, so values of different kinds are
// simply unequal; the order relations use Value::compare, which refuses
// values of different kinds and function symbols. A relation binds
// nothing: its matcher is always a test, so its variables must be bound by
// other literals. Always solved, always a fact, no dependency node, never
// in the ground program. It owns both terms.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_RELATION_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_RELATION_LITERAL_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/literals/builtin_literal.h"
#include "grounder/language/terms/function_term.h"

namespace NS_MALTOR {


class RelationLiteral : public BuiltinLiteral {
 public:
  // Codes as the grammar numbers them: "==" 0, "!=" 1, ">" 2, ">=" 3,
  // "<=" 4, "<" 5.
  enum Relation : int {
    EQUAL = 0,
    NOT_EQUAL = 1,
    GREATER = 2,
    GREATER_EQUAL = 3,
    LESS_EQUAL = 4,
    LESS = 5
  };

  // Takes both terms over.
  RelationLiteral(int relation, Term* left, Term* right);
  RelationLiteral(const RelationLiteral& other);
  ~RelationLiteral() override;

  int getRelation() const { return relation_; }
  // "==" or "!=" between terms without arithmetic: the test compares
  // values for equality only, so it raises no error whatever the binding.
  bool raisesNothing() const {
    return (relation_ == EQUAL || relation_ == NOT_EQUAL) && !left_->isComplex() &&
           !right_->isComplex();
  }

  // left, " == " (or the code's separator), right
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override;
  void preprocess(Grounder* grounder, Expandable* expandable) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<RelationLiteral>(*this); }
  // Always a test.
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  // Evaluates the right term, then the left one.
  bool match(Grounder* grounder) override;
  // Needs both terms' variables, provides none.
  using BuiltinLiteral::createNode;  // the dependency-graph form
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder* grounder, const Value& param) override;

 private:
  // Renews the operand caches from the term slots.
  void cacheOperands();
  // match without the virtual call, for the literal's own test domain.
  inline bool holds(Grounder* grounder) const;
  friend class IndexedDomainRelation;

  int relation_;
  std::unique_ptr<Term> left_;
  std::unique_ptr<Term> right_;
  OperandCache leftOperand_;
  OperandCache rightOperand_;
};

}  // namespace NS_MALTOR

#endif
