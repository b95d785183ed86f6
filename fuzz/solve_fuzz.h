// Shared by the targets that solve: small CNF formulas from bytes, a command
// line applied to a fresh solver as a solve run applies it, and the report
// of a difference from brute force.
#ifndef ZORVANE_FUZZ_SOLVE_FUZZ_H
#define ZORVANE_FUZZ_SOLVE_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/run_setup.h"
#include "app/program_options/option_values.h"
#include "logic_program/program_builder.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"
#include "tests/support/cnf.h"

// Byte 1: the number of variables (at most 12); from byte 2 on one byte per
// literal (variable from bits 1-7, bit 0 negative), 0 ending a clause; at
// most 80 clauses.
inline zorvane_test::Cnf formulaOf(const uint8_t* data, size_t size) {
  zorvane_test::Cnf f;
  f.numVars = 1 + data[1] % 12;
  zorvane_test::Clause clause;
  for (size_t i = 2; i != size && f.clauses.size() < 80; ++i) {
    if (data[i] == 0) {
      f.clauses.push_back(clause);
      clause.clear();
      continue;
    }
    const int v = 1 + (data[i] >> 1) % f.numVars;
    clause.push_back((data[i] & 1) != 0 ? -v : v);
  }
  if (!clause.empty()) f.clauses.push_back(clause);
  return f;
}

[[noreturn]] inline void fail(const char* what, size_t config, const std::string& text) {
  std::fprintf(stderr, "%s under command line %zu\n%s", what, config, text.c_str());
  std::abort();
}

// Parses "zorvane", `options` and `extra` into the application's option
// fields and applies them to s, SatElite included; a refused command line
// is a fault of the target's table.
inline Application& applyCommandLine(const std::vector<std::string>& options,
                                     const std::vector<std::string>& extra, size_t config,
                                     Plenk::Solver& s) {
  std::vector<std::string> words{"zorvane"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  ProgramOptions::OptionValues store;
  std::ostringstream help;
  Application& app = application;
  if (!app.parseOptions(static_cast<int>(words.size()), argv.data(), help, store) ||
      !app.applySolverOptions(s, store)) {
    fail("command line refused", config, app.errorText);
  }
  app.prepareSolver(s);
  return app;
}

// Ends the program of b in s as a solve run does and enumerates every
// model into found (an enumerator with a symbol table `table`, set here,
// and a field inner to which it hands each model on): a program with a
// minimize statement goes through the minimize enumerator the run chooses.
template <class Collect>
inline void solveEveryModel(Plenk::ProgramBuilder& b, Plenk::Solver& s, Application& app,
                            Collect& found) {
  Plenk::SymbolTable symbols;
  std::unique_ptr<Plenk::Enumerator> chosen;
  if (endProgram(b, s, nullptr, app.programSetup(), symbols, chosen)) {
    found.table = &symbols;
    found.inner = chosen.get();
    Plenk::SolveParams params = app.solveParams;
    params.enumerator = &found;
    Plenk::solve(s, 0, params);
  }
  found.table = nullptr;
  found.inner = nullptr;
}

#endif
