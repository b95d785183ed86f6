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
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/program_options/option_values.h"
#include "logic_program/dimacs_reader.h"
#include "solver/random.h"
#include "solver/sat_elite.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/solver/cnf_fixtures.h"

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

zorvane_test::Cnf formulaOf(const uint8_t* data, size_t size) {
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

std::string dimacsOf(const zorvane_test::Cnf& f) {
  std::ostringstream out;
  out << "p cnf " << f.numVars << ' ' << f.clauses.size() << '\n';
  for (const zorvane_test::Clause& c : f.clauses) {
    for (int x : c) out << x << ' ';
    out << "0\n";
  }
  return out.str();
}

// Models with every variable that stands in no clause false; the reader
// drops tautologies, so their variables do not count as standing in one.
uint64_t expectedCount(const zorvane_test::Cnf& f) {
  uint32_t used = 0;
  for (const zorvane_test::Clause& c : f.clauses) {
    uint32_t pos = 0, neg = 0;
    for (int x : c) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
    if ((pos & neg) == 0) used |= pos | neg;
  }
  uint64_t n = 0;
  for (uint32_t m : zorvane_test::bruteForceModels(f)) n += (m & ~used) == 0;
  return n;
}

[[noreturn]] void fail(const char* what, size_t config, const std::string& text) {
  std::fprintf(stderr, "%s under command line %zu\n%s", what, config, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t config = data[0] % commandLines.size();
  const bool one = (data[0] & 16) != 0;
  const zorvane_test::Cnf f = formulaOf(data, size);
  const std::string text = dimacsOf(f);

  std::vector<std::string> words{"zorvane", "--dimacs", one ? "--number=1" : "--number=0"};
  words.insert(words.end(), commandLines[config].begin(), commandLines[config].end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  ProgramOptions::OptionValues store;
  std::ostringstream help;
  Application& app = application;
  Plenk::Solver s;
  if (!app.parseOptions(static_cast<int>(words.size()), argv.data(), help, store) ||
      !app.applySolverOptions(s, store)) {
    fail("command line refused", config, app.errorText);
  }
  if (app.seed != -1) Plenk::randomSeed = static_cast<uint32_t>(app.seed);
  if (app.satPrepro[0] != 0) {
    auto* pre = new Plenk::SatElite::SatElite(s);
    pre->maxIters = app.satPrepro[0];
    pre->maxOcc = app.satPrepro[1] < 0 ? UINT32_MAX : static_cast<uint32_t>(app.satPrepro[1]);
    pre->maxSeconds = app.satPrepro[2];
    pre->elimPure = one;
    s.strategies().setSatPrePro(pre);
  }

  std::istringstream in(text);
  Plenk::DimacsReader reader;
  zorvane_test::CheckingEnumerator found(f);
  if (reader.read(in, s, one) && s.endAddConstraints(app.initialLookahead)) {
    Plenk::SolveParams params = app.solveParams;
    params.enumerator = &found;
    Plenk::solve(s, one ? 1 : 0, params);
  }

  const uint64_t expected = expectedCount(f);
  if (found.bad != 0) fail("a model that does not satisfy the formula", config, text);
  if (found.duplicates != 0) fail("a model found twice", config, text);
  const uint64_t wanted = one ? (expected != 0 ? 1 : 0) : expected;
  if (found.models.size() != wanted) fail("models missing or invented", config, text);
  return 0;
}
