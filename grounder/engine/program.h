// Program: one strongly connected component of the dependency graph, the
// unit the Grounder checks and grounds.
//
// Its type decides the evaluator: FACT (one node) and NORMAL (negation or a
// NORMAL dependency) print every ground object at once; BASIC (recursion
// without negation) reduces its ground rules to their least model first.
// The statements are the Grounder's; the check reorders them into the order
// they are grounded in, so that a statement whose body needs a predicate of
// the same component comes after the statements that complete it.
#ifndef ZORVANE_GROUNDER_ENGINE_PROGRAM_H
#define ZORVANE_GROUNDER_ENGINE_PROGRAM_H

#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class Program : public Printable {
 public:
  enum Type : int32_t { FACT = 0, BASIC = 1, NORMAL = 2 };

  // Takes the contents of statements over, leaving it empty.
  Program(int type, std::vector<Statement*>& statements);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() override;

  int getType() const { return type_; }
  // The vector itself: the check reorders it. Statements are not owned.
  std::vector<Statement*>& getStatements() { return statements_; }
  // Made on first request: a BasicProgramEvaluator for BASIC, a plain
  // Evaluator otherwise; owned.
  Evaluator* getEvaluator();

  // The groundability check: conditions, then safety with reordering. On
  // failure writes its report to standard error and gives false; on success
  // the statements stand in grounding order.
  bool check(Grounder* grounder);

  // Nothing for an empty Program; else the type's header line and every
  // statement on a line of its own.
  void print(const GlobalStorage* storage, std::ostream& out) const override;

 private:
  bool checkConditions(Grounder* grounder);
  bool checkSafety(Grounder* grounder);

  int32_t type_;
  std::vector<Statement*> statements_;
  std::unique_ptr<Evaluator> evaluator_;
};

}  // namespace NS_MALTOR

#endif
