// AssignmentLiteral: V = t, a built-in body literal.
//
// While V is free before it, the literal binds V to the value of t, once
// (IndexedDomainAssign); once V is bound by an earlier literal, it is a test
// of equality. It comes from the grammar and from the unnesting of
// arithmetic arguments (predicate literals, function-symbol terms), each
// with a fresh variable.
//
// Like every built-in body literal it is always solved and always a fact,
// adds no node to the dependency graph and never reaches the ground
// program. It owns its variable and its term.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_ASSIGNMENT_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_ASSIGNMENT_LITERAL_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/literals/builtin_literal.h"

namespace NS_MALTOR {

class Variable;

class AssignmentLiteral : public BuiltinLiteral {
 public:
  // Takes both over.
  AssignmentLiteral(Variable* variable, Term* term);
  AssignmentLiteral(const AssignmentLiteral& other);
  ~AssignmentLiteral() override;

  const Variable* getVariable() const { return variable_.get(); }
  const Term* getTerm() const { return term_.get(); }

  // V " = " t
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  // The variable, then the term's.
  void getVars(VarSet& vars) const override;
  // The term only.
  void preprocess(Grounder* grounder, Expandable* expandable) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<AssignmentLiteral>(*this); }
  // IndexedDomainAssign while the variable is free, else a test.
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  // The term's value (first), equal to the variable's.
  bool match(Grounder* grounder) override;
  // Needs the term's variables, provides the variable.
  using BuiltinLiteral::createNode;  // the dependency-graph form
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder* grounder, const Value& param) override;

 private:
  std::unique_ptr<Variable> variable_;
  std::unique_ptr<Term> term_;
};

}  // namespace NS_MALTOR

#endif
