// DimacsReader: reads a propositional formula in DIMACS CNF straight into a
// Plenk::Solver, one solver variable per DIMACS variable (DIMACS variable v
// is solver variable v) and one static clause per input clause, through the
// ClauseCreator and so through the SAT preprocessor when one is installed.
//
// Repeated literals are dropped and tautologies skipped with the help of
// four scratch bits per variable in VarState::mark, one bit test per
// literal and no set per clause: bits 0/1 say that the variable occurs
// positively/negatively in the clause being read, bits 2/3 that it does in
// some kept clause. After reading, variables in no kept clause are forced
// false and, on request, pure literals are forced true; the bits are clear
// again when read() returns or raises.
#ifndef ZORVANE_LOGIC_PROGRAM_DIMACS_READER_H
#define ZORVANE_LOGIC_PROGRAM_DIMACS_READER_H

#include <cstdint>
#include <iosfwd>

#include "solver/literal.h"

namespace Plenk {

class Solver;

class DimacsReader {
 public:
  // Formulas with more clauses than this (by their problem line) bypass
  // SAT preprocessing: the preprocessor is set aside while reading.
  static constexpr int32_t maxPreprocessedClauses = 4000000;
  // Highest variable count of a problem line: a literal holds 30 bits of
  // variable index.
  static constexpr int32_t maxVariables = (1 << 30) - 1;

  // Reads the whole input into s, which holds no variables yet, and leaves
  // the adding of constraints open (the caller ends it). Returns false when
  // the formula proved contradictory while reading; the rest of the input is
  // then not read. Every format problem, and a stream that fails, raises
  // ReadError. assignPure forces pure literals to their sign, which keeps
  // satisfiability but not the set of models. The preprocessor set aside is
  // back in place whenever the call returns or raises.
  bool read(std::istream& in, Solver& s, bool assignPure);

 private:
  LitVec clause_;  // scratch: the distinct literals of the clause being read
};

}  // namespace Plenk

#endif
