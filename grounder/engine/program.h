// Program: one strongly connected component of the dependency graph, the
// unit the Grounder checks and grounds.
//
// Its type decides the evaluator: FACT (one node) and NORMAL (negation or a
// NORMAL dependency) print every ground object at once; BASIC (recursion
// without negation) reduces its ground rules to their least model first.
// The statements are the Grounder's; the check reorders them into the order
// they are grounded in, so that a statement whose body needs a predicate of
// the same component comes after the statements that complete it.
//
// Most Programs of a large input are single facts, so a Program of one
// statement keeps it in place of a pointer to an array of its own; the
// statements are handed out as a StatementSpan over whichever holds them.
// For the same reason the plain Evaluator of a FACT or NORMAL Program is
// made inside the Program, not on the heap; a BASIC Program's evaluator is
// a BasicProgramEvaluator of its own. A Program of one statement thus takes
// one 48-byte object in all.
#ifndef ZORVANE_GROUNDER_ENGINE_PROGRAM_H
#define ZORVANE_GROUNDER_ENGINE_PROGRAM_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/evaluator.h"
#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

// The statements of a Program in order, as a view that may be reordered in
// place; valid while the Program lives.
class StatementSpan {
 public:
  StatementSpan(Statement** begin, size_t size) : begin_(begin), size_(size) {}

  Statement** begin() const { return begin_; }
  Statement** end() const { return begin_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Statement*& operator[](size_t i) const {
    assert(i < size_);
    return begin_[i];
  }

 private:
  Statement** begin_;
  size_t size_;
};

class Program : public Printable {
 public:
  enum Type : int32_t { FACT = 0, BASIC = 1, NORMAL = 2 };

  // Takes the contents of statements over, leaving it empty.
  Program(int type, std::vector<Statement*>& statements);
  // Copies the count statements from statements on.
  Program(int type, Statement* const* statements, size_t count);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() override;

  int getType() const { return type_; }
  // The Program's own statements: the check reorders them. Statements are
  // not owned.
  StatementSpan getStatements() { return StatementSpan(data(), size_); }
  // Made on first request: a BasicProgramEvaluator for BASIC, a plain
  // Evaluator otherwise; owned, destroyed with the Program.
  Evaluator* getEvaluator();

  // The groundability check: conditions, then safety with reordering. On
  // failure writes its report to standard error and gives false; on success
  // the statements stand in grounding order.
  bool check(Grounder* grounder);

  // Nothing for an empty Program; else the type's header line and every
  // statement on a line of its own.
  void print(const GlobalStorage* storage, std::ostream& out) const override;

 private:
  void assign(Statement* const* statements, size_t count);
  Statement** data() { return size_ == 1 ? &one_ : many_.get(); }
  Statement* const* data() const { return size_ == 1 ? &one_ : many_.get(); }
  bool checkConditions(Grounder* grounder);
  bool checkSafety(Grounder* grounder);

  int16_t type_;
  bool evaluatorMade_ = false;
  uint32_t size_ = 0;
  // The active member follows size_, set once by assign.
  union {
    Statement* one_;                         // size_ 1
    std::unique_ptr<Statement*[]> many_;  // otherwise (null when empty)
  };
  // Constructed on first request (evaluatorMade_): plain_ for FACT and
  // NORMAL, basic_ for BASIC.
  union {
    Evaluator plain_;
    std::unique_ptr<BasicProgramEvaluator> basic_;
  };
};

}  // namespace NS_MALTOR

#endif
