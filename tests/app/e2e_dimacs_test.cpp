// zorvane --dimacs end to end: result lines, printed models checked against
// the formula by the tests' own DIMACS parser, model counts against brute
// force, and the shared benchmark formulas against their expected verdicts.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/cnf.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using zorvane_test::Cnf;
using zorvane_test::parseDimacs;
using zorvane_test::satisfiedBy;

// The models printed in DIMACS form ("c Model: n", "v ..." lines ending in
// 0), each as the set of true variables.
std::vector<std::set<int>> parseModels(const std::string& out, int numVars, bool* wellFormed) {
  std::vector<std::set<int>> models;
  std::istringstream in(out);
  std::string line;
  // open is true from a model's header to its closing 0; cur collects the true variables of that
  // model and seen the variables printed with either sign.
  bool open = false;
  std::set<int> cur;
  std::set<int> seen;
  *wellFormed = true;
  while (std::getline(in, line)) {
    if (line.rfind("c Model: ", 0) == 0) {
      // A new header before the closing 0 means the previous model was cut short.
      if (open) *wellFormed = false;
      open = true;
      cur.clear();
      seen.clear();
      continue;
    }
    if (line.rfind("v ", 0) != 0) continue;
    if (!open) *wellFormed = false;
    // A model may span several v lines, so cur and seen carry over from line to line and are
    // cleared at the next header.
    std::istringstream ls(line.substr(2));
    int x;
    while (ls >> x) {
      if (x == 0) {
        // Both signs count in seen, so a variable left out is noticed. With numVars 3, "1 -2 3 0"
        // gives seen {1, 2, 3} and the model {1, 3}; "1 3 0" is malformed, though its model is
        // still returned.
        if (static_cast<int>(seen.size()) != numVars) *wellFormed = false;
        models.push_back(cur);
        open = false;
        break;
      }
      seen.insert(std::abs(x));
      if (x > 0) cur.insert(x);
    }
  }
  if (open) *wellFormed = false;
  return models;
}

// Returns the rest of the first "s " line, or an empty string when the run gave no verdict, which
// the bad-input test relies on.
std::string resultLine(const std::string& err) {
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("s ", 0) == 0) return line.substr(2);
  }
  return "";
}

TEST(DimacsRun, SatisfiableAndUnsatisfiableResultLines) {
  TempDir dir;
  std::string sat = dir.write("sat.cnf", "p cnf 3 3\n1 2 0\n-1 3 0\n-2 -3 0\n");
  RunResult r = runZorvane({"--dimacs", sat});
  // Exit code 1 is expected for both verdicts, so the result line has to tell them apart.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(resultLine(r.err), "SATISFIABLE");
  bool ok;
  auto models = parseModels(r.out, 3, &ok);
  EXPECT_TRUE(ok) << r.out;
  // The formula has two models, {1, 3} and {2}. Without --number=0 one is expected, and either
  // passes the check below.
  ASSERT_EQ(models.size(), 1u);
  EXPECT_TRUE(satisfiedBy(parseDimacs(zorvane_test::readWhole(sat)), models[0]));
  EXPECT_NE(r.err.find("c Models       : 1\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("c Time         : "), std::string::npos) << r.err;

  std::string unsat = dir.write("unsat.cnf", "p cnf 1 2\n1 0\n-1 0\n");
  r = runZorvane({"--dimacs", unsat});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(resultLine(r.err), "UNSATISFIABLE");
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("c Models       : 0\n"), std::string::npos) << r.err;
}

TEST(DimacsRun, ReadsStandardInputWithoutFiles) {
  std::string input = "p cnf 2 1\n1 2 0\n";
  RunResult r = runZorvane({"--dimacs"}, &input);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(resultLine(r.err), "SATISFIABLE");
}

TEST(DimacsRun, ModelFormTenValuesALine) {
  TempDir dir;
  // The unit clause makes variable 2 false in every model, so "-2 " can be looked for whatever
  // else the solver picks. Twelve values take two lines: ten, then two and the 0.
  std::string text = "p cnf 12 2\n-2 0\n1 3 4 5 6 7 8 9 10 11 12 0\n";
  std::string f = dir.write("twelve.cnf", text);
  RunResult r = runZorvane({"--dimacs", "--sat-prepro=0", f});
  bool ok;
  auto models = parseModels(r.out, 12, &ok);
  EXPECT_TRUE(ok) << r.out;
  ASSERT_EQ(models.size(), 1u);
  EXPECT_TRUE(satisfiedBy(parseDimacs(text), models[0]));
  std::istringstream in(r.out);
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_EQ(l1, "c Model: 1");
  EXPECT_EQ(l2.rfind("v ", 0), 0u);
  EXPECT_NE(l2.find("-2 "), std::string::npos);
  EXPECT_NE(l2.back(), ' ');
  // The last line ends in "0 " with a space, unlike the full line before it. The size guard turns
  // a missing line into a failed comparison; on an empty line size() - 2 would wrap and substr
  // would throw.
  EXPECT_EQ(l3.size() >= 4 ? l3.substr(l3.size() - 2) : "", "0 ");
}

TEST(DimacsRun, ModelCountsAgreeWithBruteForceWithAndWithoutPreprocessing) {
  TempDir dir;
  // The fixed seed and unsigned wraparound give the same formulas on every run, so the k in a
  // failure message identifies the formula.
  uint32_t seed = 7;
  for (int k = 0; k < 12; ++k) {
    // Random formulas of 8 to 12 variables with clauses of 1 to 4 literals.
    std::ostringstream text;
    // n cycles through 8 to 12 while m grows from 10 to 43; k = 6 gives 9 variables and 28
    // clauses.
    int n = 8 + k % 5, m = 10 + 3 * k;
    std::vector<std::string> lines;
    for (int c = 0; c < m; ++c) {
      std::ostringstream cl;
      int len = 1 + (seed = seed * 1103515245u + 12345u) % 4;
      for (int i = 0; i < len; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Nothing stops a variable from being drawn twice in one clause, so repeated or opposite
        // literals can occur.
        int v = 1 + static_cast<int>((seed >> 8) % n);
        cl << ((seed >> 20) & 1 ? v : -v) << " ";
      }
      cl << "0\n";
      lines.push_back(cl.str());
    }
    text << "p cnf " << n << " " << m << "\n";
    for (const std::string& l : lines) text << l;
    Cnf f = parseDimacs(text.str());
    uint64_t expected = zorvane_test::readerModelCount(f);
    std::string path = dir.write("f" + std::to_string(k) + ".cnf", text.str());
    for (const char* pre : {"--sat-prepro=0", "--sat-prepro=yes"}) {
      RunResult r = runZorvane({"--dimacs", "--number=0", pre, path});
      bool ok;
      auto models = parseModels(r.out, n, &ok);
      EXPECT_TRUE(ok) << pre << " formula " << k;
      EXPECT_EQ(models.size(), expected) << pre << " formula " << k;
      // The count alone would miss a model printed twice in place of another. Right count, no
      // duplicates and every model satisfying the formula together mean that exactly the set of
      // models was printed.
      std::set<std::set<int>> distinct(models.begin(), models.end());
      EXPECT_EQ(distinct.size(), models.size()) << pre << " formula " << k;
      for (const auto& model : models) EXPECT_TRUE(satisfiedBy(f, model)) << pre << " formula " << k;
      EXPECT_EQ(resultLine(r.err), expected ? "SATISFIABLE" : "UNSATISFIABLE");
    }
  }
}

TEST(DimacsRun, BadInputIsAReadError) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"p cnf 2 1\n1 x 0\n", "Failed!\nError(2): "},
      {"p cnf -1 1\n", "Failed!\nError(1): Bad parameters in the problem line!"},
  };
  for (const Case& c : cases) {
    RunResult r = runZorvane({"--dimacs", dir.write("bad.cnf", c.text)});
    EXPECT_EQ(r.exitCode, 1) << c.text;
    // rfind at position 0 is a prefix test, so the text after the expected start is left open.
    EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << r.err;
    EXPECT_EQ(resultLine(r.err), "");
  }
  RunResult missing = runZorvane({"--dimacs", dir.path() + "/no-such.cnf"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "\nplenk ERROR: Can not read from '" + dir.path() + "/no-such.cnf'\n");
}

std::string benchDir() { return std::string(ZORVANE_SHARED_DIR) + "/bench/dimacs"; }

// Maps file name to verdict, split at the first tab. If the file cannot be opened the map is
// empty, which makes the tests skip.
std::map<std::string, std::string> expectedVerdicts() {
  std::map<std::string, std::string> out;
  std::ifstream in(benchDir() + "/EXPECTED.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

class BenchFormula : public ::testing::TestWithParam<std::string> {};

TEST_P(BenchFormula, VerdictMatchesAndModelSatisfiesEveryClause) {
  const std::map<std::string, std::string> expected = expectedVerdicts();
  if (expected.empty()) GTEST_SKIP() << "no benchmark formulas at " << benchDir();
  const std::string name = GetParam();
  auto it = expected.find(name);
  ASSERT_NE(it, expected.end()) << name << " is not in EXPECTED.tsv";
  const std::string path = benchDir() + "/" + name;
  RunResult r = runZorvane({"--dimacs", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(resultLine(r.err), it->second) << name;
  Cnf f = parseDimacs(zorvane_test::readWhole(path));
  bool ok;
  auto models = parseModels(r.out, f.numVars, &ok);
  EXPECT_TRUE(ok) << name;
  // The run does not ask for all models, so a satisfiable formula must print one and an
  // unsatisfiable one none.
  EXPECT_EQ(models.size(), it->second == "SATISFIABLE" ? 1u : 0u) << name;
  for (const auto& m : models) EXPECT_TRUE(satisfiedBy(f, m)) << name;
}

std::vector<std::string> benchFormulas() {
  std::vector<std::string> names;
  for (const auto& e : expectedVerdicts()) names.push_back(e.first);
  // Without a placeholder the suite would have no test to report as skipped; the test body skips
  // before looking this name up.
  if (names.empty()) names.push_back("absent");
  return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s;
  // gtest takes only letters, digits and underscores here: "a-1.cnf" becomes "a_1_cnf". Names
  // differing only in punctuation would collide, and gtest rejects duplicates.
  for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Shared, BenchFormula, ::testing::ValuesIn(benchFormulas()), testName);

}  // namespace
