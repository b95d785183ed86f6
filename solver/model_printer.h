// StdOutPrinter: writes each model to standard output, as an answer set
// over the named atoms of a symbol table or, without a table, in the DIMACS
// solution form.
#ifndef ZORVANE_SOLVER_MODEL_PRINTER_H
#define ZORVANE_SOLVER_MODEL_PRINTER_H

#include "solver/enumerator.h"

namespace Plenk {

struct SymbolTable;

class StdOutPrinter : public ModelPrinter {
 public:
  StdOutPrinter() = default;

  // "Answer: n" and the true named atoms (names beginning with '#' are
  // hidden) followed by the extension's values; without a table
  // "c Model: n" and "v" lines of ten values each, closed by "0".
  void printModel(const Solver& s) override;

  const SymbolTable* symbolTable = nullptr;  // not owned; null: DIMACS form
};

}  // namespace Plenk

#endif
