/*
 * Renders the solver's current assignment as text, in a format chosen by whether symbolTable is
 * set, and flushes stdout once the model is complete.
 */
#include "solver/model_printer.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>

#include "extension/csp_solver.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace Plenk {

void StdOutPrinter::printModel(const Solver& s) {
  const uint64_t number = s.stats().models;
  if (symbolTable != nullptr) {
    std::printf("Answer: %" PRIu64 "\n", number);
    for (const SymbolEntry& e : symbolTable->entries) {
      const std::string_view name = symbolTable->name(e);
      if (name.empty() || name[0] == '#') continue;
      const Literal x = unmarked(e.lit);
      assert(varOf(x) <= s.numVars());
      if (!s.isTrue(x)) continue;
      // A string_view need not end in a null character, so the length is passed explicitly.
      std::fwrite(name.data(), 1, name.size(), stdout);
      std::fputc(' ', stdout);
    }
    if (s.cspSolver() != nullptr) {
      // The extension may write through a stream of its own; what is
      // buffered here must come first.
      std::fflush(stdout);
      s.cspSolver()->printAssignment();
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  std::printf("c Model: %" PRIu64 "\nv ", number);
  const uint32_t n = s.numVars();
  for (Var v = 1; v <= n; ++v) {
    std::printf(s.value(v) == value_false ? "-%" PRIu32 : "%" PRIu32, v);
    // With n = 12 the break after 10 gives a second line "v 11 12 0"; with n = 10 the v < n test
    // keeps the closing 0 on the first.
    if (v % 10 == 0 && v < n) std::fputs("\nv", stdout);
    std::fputc(' ', stdout);
  }
  std::fputs("0 \n", stdout);
  std::fflush(stdout);
}

}  // namespace Plenk
