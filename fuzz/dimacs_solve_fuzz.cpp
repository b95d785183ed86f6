// libFuzzer target: small DIMACS formulas read and solved in process, as a
// --dimacs solve run would under one of a table of command lines, against
// brute force. Byte 0 picks the command line (bits 0-3) and one model
// (bit 4) or all of them; byte 1 the number of variables (at most 12);
// then one byte per literal (variable from bits 1-7, bit 0 negative), 0
// ending a clause. Every model must satisfy the formula and none may
// repeat; with all models asked for, their number must be the brute-force
// count (variables in no clause are false, as the reader sets them); with
// one model there must be one exactly when the formula is satisfiable. A
// difference aborts, so the fuzzer reports it as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/solve_fuzz.h"
#include "logic_program/dimacs_reader.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace {

const std::vector<std::vector<std::string>> commandLines = {
    {},
    {"--sat-prepro=no"},
    {"--sat-prepro=1,2,-1"},
    {"--heuristic=vsids"},
    {"--heuristic=vmtf", "--save-progress"},
    {"--lookback=no"},
    {"--lookahead=atom"},
    {"--lookahead=hybrid", "--sat-prepro=no"},
    {"--lookback=no", "--lookahead=body"},
    {"--initial-lookahead"},
    {"--restarts=1", "--local-restarts", "--reduce-on-restart"},
    {"--rand-freq=0.3", "--seed=3", "--bounded-restarts"},
    {"--shuffle=1,1", "--restarts=2"},
    {"--heuristic=none", "--rand-watches=no"},
    {"--deletion=0", "--contraction=2", "--strengthen=no"},
    {"--rand-prob=3,5", "--recursive-str", "--strengthen=bin"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t config = data[0] % commandLines.size();
  const bool one = (data[0] & 16) != 0;
  const zorvane_test::Cnf f = formulaOf(data, size);
  const std::string text = zorvane_test::dimacsText(f);

  Plenk::Solver s;
  Application& app = applyCommandLine({"--dimacs", one ? "--number=1" : "--number=0"},
                                      commandLines[config], config, s);

  std::istringstream in(text);
  Plenk::DimacsReader reader;
  zorvane_test::CheckingEnumerator found(f);
  if (reader.read(in, s, one) && s.endAddConstraints(app.initialLookahead)) {
    Plenk::SolveParams params = app.solveParams;
    params.enumerator = &found;
    Plenk::solve(s, one ? 1 : 0, params);
  }

  const uint64_t expected = zorvane_test::readerModelCount(f);
  if (found.bad != 0) fail("a model that does not satisfy the formula", config, text);
  if (found.duplicates != 0) fail("a model found twice", config, text);
  const uint64_t wanted = one ? (expected != 0 ? 1 : 0) : expected;
  if (found.models.size() != wanted) fail("models missing or invented", config, text);
  return 0;
}
