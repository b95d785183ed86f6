// libFuzzer target: small numeric Lparse programs solved in process, as a
// solve run would under one of a table of command lines, against the
// brute-force answer sets of the test checker, or with --supp-models
// against the brute-force supported models (both share no code with
// zorvane). Byte 0 picks the command line (bits 0-4), whether the program
// has a minimize statement (bit 5), with --opt-all (bit 6) or --opt-restart
// (bit 7); byte 1 the number of atoms (bits 0-3, at most 10) and, without a
// minimize statement, how many of the highest ones have no name (bits 4-5);
// the rest gives the rules. Without minimize statement the models found,
// shown on their named atoms, must be exactly the brute-force ones, each
// once. With one, every model must be an answer set, each better than the
// one before (with --opt-all, or when it extends the same assignment of the
// SAT preprocessor's variables: none worse), the last one optimal, and with
// --opt-all every optimal answer set among them. A difference aborts, so
// the fuzzer reports it as a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/solve_fuzz.h"
#include "logic_program/program_builder.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/lparse_check.h"
#include "tests/support/supported_models.h"

namespace {

const std::vector<std::vector<std::string>> commandLines = {
    {},
    {"--trans-ext=all"},
    {"--trans-ext=choice", "--eq=0"},
    {"--trans-ext=weight", "--eq=-1", "--heuristic=vsids"},
    {"--lookback=no"},
    {"--lookback=no", "--lookahead=body", "--eq=0"},
    {"--heuristic=vmtf", "--restarts=1", "--save-progress"},
    {"--sat-prepro=yes", "--lookahead=atom", "--loops=distinct"},
    {"--loops=no", "--initial-lookahead", "--contraction=2", "--deletion=0"},
    {"--loops=shared", "--heuristic=none", "--trans-ext=all"},
    {"--lookahead=hybrid", "--heuristic=unit"},
    {"--rand-freq=0.5", "--seed=7", "--bounded-restarts", "--restarts=2"},
    {"--sat-prepro=1,2,-1", "--trans-ext=weight"},
    {"--local-restarts", "--strengthen=all", "--recursive-str", "--rand-watches=no"},
    {"--shuffle=1,1", "--restarts=1", "--loops=common"},
    {"--rand-prob=5,3", "--eq=1", "--heuristic=berkmin"},
    {"--trans-ext=choice"},
    {"--trans-ext=weight"},
    {"--eq=0"},
    {"--sat-prepro=yes"},
    {"--sat-prepro=yes", "--trans-ext=all"},
    {"--sat-prepro=yes", "--eq=0", "--trans-ext=choice"},
    {"--sat-prepro=yes", "--loops=no", "--trans-ext=weight"},
    {"--supp-models"},
    {"--supp-models", "--trans-ext=choice"},
    {"--supp-models", "--trans-ext=weight"},
    {"--supp-models", "--trans-ext=all"},
    {"--supp-models", "--sat-prepro=yes"},
    {"--supp-models", "--sat-prepro=yes", "--trans-ext=all", "--heuristic=vsids"},
    {"--supp-models", "--eq=3", "--lookahead=atom"},
    {"--supp-models", "--lookback=no"},
    {"--supp-models", "--restarts=1", "--heuristic=vmtf"},
};

// One rule per header byte: bits 0-2 the kind (basic, choice, cardinality,
// weight or a compute entry; with a minimize statement an entry of it in
// place of the compute entry), bits 3-4 the body length, bits 5-7 the
// number of negative literals (at most the length). Then the heads (a
// choice takes one or two), one byte per body literal (for weight rules
// bits 0-1 are its weight) and a bound byte. A rule cut short by the end
// is dropped. Atoms above `named` get no name.
std::string programOf(const uint8_t* data, size_t size, bool minimize, int n, int named) {
  std::ostringstream out;
  std::vector<std::pair<bool, int>> compute;
  std::vector<std::pair<int, int>> negMin, posMin;  // atom, weight
  size_t i = 2;
  auto next = [&](uint8_t& b) {
    if (i == size) return false;
    b = data[i++];
    return true;
  };
  auto atom = [n](uint8_t b) { return 1 + b % n; };
  uint8_t h;
  for (int rules = 0; rules != 24 && next(h); ++rules) {
    static const int kinds[8] = {1, 1, 1, 3, 3, 2, 5, 0};
    const int type = kinds[h & 7];
    const int len = (h >> 3) & 3;
    const int numNeg = (h >> 5) % (len + 1);
    uint8_t b;
    if (type == 0) {
      if (!next(b)) break;
      if (!minimize) {
        compute.emplace_back((b & 1) != 0, atom(b >> 1));
      } else {
        ((b & 4) != 0 ? negMin : posMin).emplace_back(atom(b >> 3), b & 3);
      }
      continue;
    }
    std::vector<int> heads;
    const int numHeads = type == 3 ? 1 + ((h >> 7) & 1) + (len == 3 ? 1 : 0) : 1;
    bool complete = true;
    for (int k = 0; k != numHeads && complete; ++k) {
      complete = next(b);
      heads.push_back(atom(b));
    }
    std::vector<int> body, weights;
    for (int k = 0; k != len && complete; ++k) {
      complete = next(b);
      body.push_back(atom(b >> 2));
      weights.push_back(b & 3);
    }
    int bound = 0;
    if (complete && (type == 2 || type == 5)) {
      complete = next(b);
      bound = b % (type == 2 ? len + 1 : 6);
    }
    if (!complete) break;
    out << type;
    if (type == 3) out << ' ' << numHeads;
    for (int a : heads) out << ' ' << a;
    if (type == 5) out << ' ' << bound;
    out << ' ' << len << ' ' << numNeg;
    if (type == 2) out << ' ' << bound;
    for (int a : body) out << ' ' << a;
    if (type == 5) {
      for (int w : weights) out << ' ' << w;
    }
    out << '\n';
  }
  if (minimize) {
    out << "6 0 " << negMin.size() + posMin.size() << ' ' << negMin.size();
    for (const auto& l : negMin) out << ' ' << l.first;
    for (const auto& l : posMin) out << ' ' << l.first;
    for (const auto& l : negMin) out << ' ' << l.second;
    for (const auto& l : posMin) out << ' ' << l.second;
    out << '\n';
  }
  out << "0\n";
  for (int a = 1; a <= named; ++a) out << a << " a" << a << '\n';
  out << "0\nB+\n";
  for (const auto& c : compute) {
    if (c.first) out << c.second << '\n';
  }
  out << "0\nB-\n";
  for (const auto& c : compute) {
    if (!c.first) out << c.second << '\n';
  }
  out << "0\n1\n";
  return out.str();
}

// Every model as the set of its true named atoms; the minimize enumerator,
// when there is one, does the rest.
struct Collect : Plenk::Enumerator {
  const Plenk::SymbolTable* table = nullptr;
  int numAtoms = 0;
  Plenk::Enumerator* inner = nullptr;
  std::vector<zorvane_test::IdSet> models;
  void reportModel(Plenk::Solver& s) override {
    zorvane_test::IdSet m;
    for (int a = 1; a <= numAtoms && a < static_cast<int>(table->entries.size()); ++a) {
      if (s.isTrue(Plenk::unmarked(table->entries[a].lit))) m.insert(a);
    }
    models.push_back(m);
    if (inner != nullptr) inner->reportModel(s);
  }
  bool backtrackFromModel(Plenk::Solver& s) override {
    return inner != nullptr ? inner->backtrackFromModel(s) : Enumerator::backtrackFromModel(s);
  }
  bool allowRestarts() const override { return inner != nullptr ? inner->allowRestarts() : false; }
};

// m without the atoms above named.
zorvane_test::IdSet shown(const zorvane_test::IdSet& m, int named) {
  return zorvane_test::IdSet(m.begin(), m.lower_bound(named + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t config = (data[0] & 31) % commandLines.size();
  const bool minimize = (data[0] & 32) != 0;
  const bool optAll = minimize && (data[0] & 64) != 0;
  const int n = 1 + (data[1] & 15) % 10;
  const int unnamed = minimize ? 0 : std::min((data[1] >> 4) & 3, n - 1);
  const int named = n - unnamed;
  const std::string text = programOf(data, size, minimize, n, named);

  std::vector<std::string> extra;
  if (optAll) extra.push_back("--opt-all");
  if (minimize && !optAll && (data[0] & 128) != 0) extra.push_back("--opt-restart");
  extra.insert(extra.end(), commandLines[config].begin(), commandLines[config].end());
  Plenk::Solver s;
  Application& app = applyCommandLine({"--number=0"}, extra, config, s);

  // As the solve run sets up a logic program.
  Plenk::ProgramBuilder b;
  startProgram(b, app.programSetup());
  std::istringstream in(text);
  readLparse(in, b, app.transExt);
  const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
  Collect found;
  found.numAtoms = named;
  solveEveryModel(b, s, app, found);

  std::set<zorvane_test::IdSet> expected;
  if (app.suppModels) {
    for (uint32_t m : zorvane_test::supportedModels(p.program)) {
      expected.insert(zorvane_test::idsOfMask(m));
    }
  } else {
    expected = zorvane_test::allAnswerSets(p);
  }
  if (!minimize) {
    std::multiset<zorvane_test::IdSet> want, got(found.models.begin(), found.models.end());
    for (const zorvane_test::IdSet& m : expected) want.insert(shown(m, named));
    if (got != want) {
      fail(got.size() > want.size() ? "a model found twice or invented" : "models differ from brute force",
           config, text);
    }
    return 0;
  }
  // The least cost under the first minimize statement and the models with it.
  int64_t best = INT64_MAX;
  std::set<zorvane_test::IdSet> optimal;
  for (const zorvane_test::IdSet& m : expected) {
    const int64_t cost = zorvane_test::minimizeSums(p, m)[0];
    if (cost < best) optimal.clear();
    if (cost > best) continue;
    best = cost;
    optimal.insert(m);
  }
  int64_t previous = INT64_MAX;
  std::set<zorvane_test::IdSet> foundOptimal;
  for (const zorvane_test::IdSet& m : found.models) {
    if (expected.count(m) == 0) fail("a model that is no answer set", config, text);
    const int64_t cost = zorvane_test::minimizeSums(p, m)[0];
    // Extensions of eliminated variables follow their model with its value.
    const bool equalAllowed = optAll || app.satPrepro[0] != 0;
    if (equalAllowed ? cost > previous : cost >= previous) {
      fail("a model no better than the last", config, text);
    }
    previous = cost;
    if (cost == best) foundOptimal.insert(m);
  }
  if (found.models.empty() != expected.empty()) fail("answer sets missing or invented", config, text);
  if (!expected.empty() && previous != best) fail("the last model is not optimal", config, text);
  if (optAll && foundOptimal != optimal) fail("optimal answer sets missing", config, text);
  return 0;
}
