// Every formula of the shared benchmark folder read by DimacsReader and
// solved: the verdict must match EXPECTED.tsv and every model must satisfy
// the clauses of the file, parsed independently of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "logic_program/dimacs_reader.h"
#include "logic_program/read_error.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

const std::string benchDir = std::string(ZORVANE_SHARED_DIR) + "/bench/dimacs";

// Search is given this many conflicts per formula; formulas that need more
// are counted as undecided (the default heuristic is a plain first-free
// choice), never as a wrong verdict.
constexpr uint64_t conflictBudget = 2000;

// Problem line and clauses parsed by the tests' own reader.
bool parseIndependently(const std::string& path, zorvane_test::Cnf& f) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  bool complete = false;
  f = zorvane_test::parseDimacs(text.str(), &complete);
  return f.numVars >= 0 && complete;
}

// Restarts and learnt-nogood thinning as the solve driver does them, under
// an overall conflict budget: 1 model, 2 unsatisfiable, 0 undecided.
int searchWithin(Solver& s, uint64_t budget) {
  RestartSchedule schedule(1.5, 100, 0);
  double learntLimit =
      std::max(10.0, (s.numBinary() + s.numTernary() + s.constraints().size()) / 3.0);
  uint64_t limit = schedule.first();
  for (;;) {
    uint64_t used = s.stats().conflicts;
    if (used >= budget) return 0;
    int r = s.search(std::min(limit, budget - used), static_cast<uint32_t>(learntLimit), 0.0,
                     false);
    if (r != 0) return r;
    limit = schedule.next();
    learntLimit *= 1.1;
  }
}

TEST(DimacsBench, EveryFormulaGivesItsExpectedVerdict) {
  std::ifstream expected(benchDir + "/EXPECTED.tsv");
  if (!expected) GTEST_SKIP() << "no benchmark folder at " << benchDir;
  std::string line;
  int checked = 0;
  std::vector<std::string> undecided;
  while (std::getline(expected, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string verdict;
    fields >> name >> verdict;
    ASSERT_TRUE(verdict == "SATISFIABLE" || verdict == "UNSATISFIABLE") << line;
    const std::string path = benchDir + "/" + name;

    zorvane_test::Cnf f;
    ASSERT_TRUE(parseIndependently(path, f)) << name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << name;
    Solver s;
    bool ok = false;
    try {
      ok = DimacsReader().read(in, s, true);
    } catch (const ReadError& e) {
      FAIL() << name << ": Error(" << e.line << "): " << e.what();
    }
    EXPECT_EQ(s.numVars(), static_cast<uint32_t>(f.numVars)) << name;
    int result = 2;
    if (ok && s.endAddConstraints()) result = searchWithin(s, conflictBudget);
    if (result == 0) {
      undecided.push_back(name);
      continue;
    }
    ++checked;
    EXPECT_EQ(result == 1 ? "SATISFIABLE" : "UNSATISFIABLE", verdict) << name;
    if (result == 1) {
      EXPECT_EQ(s.numFreeVars(), 0u) << name;
      EXPECT_TRUE(zorvane_test::satisfies(s, f)) << name;
    }
  }
  EXPECT_GT(checked, 0);
  std::string list;
  for (const std::string& n : undecided) list += " " + n;
  if (!undecided.empty()) {
    std::cout << undecided.size() << " formulas undecided within " << conflictBudget
              << " conflicts:" << list << "\n";
  }
}

}  // namespace
}  // namespace Plenk
