// RangeLiteral: V = [l, u], the binding literal of an interval term l..u.
//
// Preprocessing replaces an interval by a fresh variable V and hands this
// literal to the enclosing rule or conditional literal. While V is free
// before it, it binds V to every integer from l to u, both included
// (IndexedDomainRange; the bounds are read once per first match, and
// 3..1 is empty); once V is bound it is a test. A value of V that is not
// an integer (a symbol, a function symbol) is simply outside the interval;
// bounds that are not integers are the conversion error of Value::toInt.
//
// Always solved, always a fact, no dependency node, never in the ground
// program; it comes last among the ready literals of a body (the largest
// heuristic value). It owns its variable and both bounds.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_RANGE_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_RANGE_LITERAL_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/literals/builtin_literal.h"

namespace NS_MALTOR {

class Variable;

class RangeLiteral : public BuiltinLiteral {
 public:
  // Takes all three over.
  RangeLiteral(Variable* variable, Term* lower, Term* upper);
  RangeLiteral(const RangeLiteral& other);
  ~RangeLiteral() override;

  const Variable* getVariable() const { return variable_.get(); }

  // V " = [" l ", " u "]"
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  // The bounds' variables, then the variable.
  void getVars(VarSet& vars) const override;
  // The lower bound, then the upper one.
  void preprocess(Grounder* grounder, Expandable* expandable) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<RangeLiteral>(*this); }
  // IndexedDomainRange while the variable is free, else a test.
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  bool match(Grounder* grounder) override;
  // Needs the bounds' variables, provides the variable.
  using BuiltinLiteral::createNode;  // the dependency-graph form
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override;
  void addIncParam(Grounder* grounder, const Value& param) override;

 private:
  VarSet boundVars() const;

  std::unique_ptr<Variable> variable_;
  std::unique_ptr<Term> lower_;
  std::unique_ptr<Term> upper_;
};

}  // namespace NS_MALTOR

#endif
