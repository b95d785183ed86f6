// LiteralStatement: a statement that is one literal and no rule, the
// optimize and compute statements (the literal an OptimizeLiteral or a
// ComputeLiteral).
//
// The statement enters its literal into the dependency graph with the
// statement flag: optimize statements (flag 1) are chained in input order,
// so they are ground and reach the output in that order. Grounding runs
// the literal's own steps; at GROUND the literal grounds its elements and
// the statement hands the literal's conversion to the current evaluator.
// Literal statements cannot take part in incremental sections.
//
// Ownership: the statement owns its literal.
#ifndef ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_LITERAL_STATEMENT_H
#define ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_LITERAL_STATEMENT_H

#include <memory>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class LiteralStatement : public Statement {
 public:
  // Takes the literal over; flag 1 for optimize, 0 for compute statements.
  LiteralStatement(Literal* literal, int flag);
  ~LiteralStatement() override;

  Literal* getLiteral() const { return literal_.get(); }
  int getFlag() const { return flag_; }

  // The literal, "." and a line end; flushes.
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void buildDepGraph(ProgramDependencyGraph* graph) override;
  void getVars(VarSet&) const override {}
  bool checkConditions(LiteralRefs& nonDomain) override;
  bool check(Grounder* grounder, VarVector& unsafe) override;
  void preprocess(Grounder* grounder) override;
  void addDefinition() override {}
  void removeDefinition() override {}
  void updateSolved() override {}
  void ground(Grounder* grounder, int step) override;
  void addBody(Literal* literal) override;
  // Refuses: writes the statement to standard error and throws.
  void setIncPart(Grounder* grounder, int part, const Value& param) override;
  // Hands the literal's conversion to the Grounder's current evaluator.
  void grounded(Grounder* grounder) override;

 private:
  std::unique_ptr<Literal> literal_;
  int flag_;
};

}  // namespace NS_MALTOR

#endif
