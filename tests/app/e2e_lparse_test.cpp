// zorvane --plenk end to end: numeric Lparse programs whose answer sets,
// consequences and optima were worked out by hand, and random programs
// whose printed answer sets are checked for stability and counted against
// brute force, or, with --supp-models, compared with the brute-force
// supported models.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/lparse_check.h"
#include "tests/support/random_lparse_corners.h"
#include "tests/support/random_program.h"
#include "tests/support/supported_models.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using zorvane_test::AnswerSet;
using zorvane_test::printedAnswers;
using zorvane_test::sortedAnswers;

// Checks every answer set printed for `text`: it must be a stable model of
// the program, and an "Optimization: " line behind it must give its
// minimize sums. Returns the number of answers checked.
size_t checkPrintedModels(const std::string& text, const std::string& out, const std::string& what) {
  const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
  std::istringstream in(out);
  std::string line;
  size_t checked = 0;
  zorvane_test::IdSet last;
  bool haveLast = false;
  while (std::getline(in, line)) {
    if (line.rfind("Optimization: ", 0) == 0) {
      EXPECT_TRUE(haveLast) << what << ": optimization line without an answer\n" << out;
      std::istringstream vs(line.substr(14));
      std::vector<int64_t> values;
      for (int64_t v; vs >> v;) values.push_back(v);
      EXPECT_EQ(values, zorvane_test::minimizeSums(p, last)) << what << "\n" << out;
      continue;
    }
    if (line.rfind("Answer: ", 0) != 0) continue;
    std::string atoms;
    std::getline(in, atoms);
    std::istringstream as(atoms);
    AnswerSet names;
    for (std::string a; as >> a;) names.insert(a);
    zorvane_test::IdSet shown;
    EXPECT_TRUE(zorvane_test::idsOf(p, names, &shown)) << what << ": unknown atom in " << atoms;
    EXPECT_TRUE(zorvane_test::stableShown(p, shown, &last))
        << what << ": not an answer set: " << atoms << "\n" << text;
    haveLast = true;
    ++checked;
  }
  return checked;
}

std::set<AnswerSet> asSet(const std::vector<AnswerSet>& v) { return std::set<AnswerSet>(v.begin(), v.end()); }

std::string program(const std::string& rules, const std::string& names,
                    const std::string& compute = "B+\n0\nB-\n0\n") {
  return rules + "0\n" + names + "0\n" + compute + "1\n";
}

TEST(LparseRun, AnswerSetsOfSmallPrograms) {
  const std::string names3 = "1 a\n2 b\n3 c\n";
  struct Case {
    const char* name;
    std::string text;
    std::set<AnswerSet> expected;
  } cases[] = {
      // {a, b}. c :- a, not b.
      {"choice", program("3 2 1 2 0 0\n1 3 2 1 2 1\n", names3),
       {{}, {"b"}, {"a", "c"}, {"a", "b"}}},
      // a :- not b. b :- not a.
      {"tight, two answers", program("1 1 1 1 2\n1 2 1 1 1\n", "1 a\n2 b\n"), {{"a"}, {"b"}}},
      // a :- b. b :- a. a :- not c. c :- not a.
      {"positive loop", program("1 1 1 0 2\n1 2 1 0 1\n1 1 1 1 3\n1 3 1 1 1\n", names3),
       {{"a", "b"}, {"c"}}},
      // a :- b. b :- a. (unsupported loop only)
      {"unfounded loop", program("1 1 1 0 2\n1 2 1 0 1\n", "1 a\n2 b\n"), {{}}},
      // {a, b, c}. d :- 2 {a, b, c}. with d in B+.
      {"cardinality with compute", program("3 3 1 2 3 0 0\n2 4 3 0 2 1 2 3\n", names3 + "4 d\n",
                                           "B+\n4\n0\nB-\n0\n"),
       {{"a", "b", "d"}, {"a", "c", "d"}, {"b", "c", "d"}, {"a", "b", "c", "d"}}},
      // {a, b}. d :- 3 [a = 2, not b = 2]. with d in B+: a and not b.
      {"weight rule", program("3 2 1 2 0 0\n5 4 3 2 1 2 1 2 2\n", "1 a\n2 b\n4 d\n",
                              "B+\n4\n0\nB-\n0\n"),
       {{"a", "d"}}},
      // {a, b}. with b in B-.
      {"compute false", program("3 2 1 2 0 0\n", "1 a\n2 b\n", "B+\n0\nB-\n2\n0\n"), {{}, {"a"}}},
      // Contradiction: a. with a in B-.
      {"inconsistent", program("1 1 0 0\n", "1 a\n", "B+\n0\nB-\n1\n0\n"), {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (const char* eq : {"--eq=0", "--eq=5"}) {
      RunResult r = runZorvane({"--plenk", "--number=0", eq, dir.write("p.lp", c.text)});
      EXPECT_EQ(r.exitCode, 1) << c.name;
      std::vector<AnswerSet> found = printedAnswers(r.out);
      checkPrintedModels(c.text, r.out, c.name);
      EXPECT_EQ(asSet(found), c.expected) << c.name << " " << eq << "\n" << r.out << r.err;
      EXPECT_EQ(found.size(), c.expected.size()) << c.name << " " << eq;
      std::string models = "Models      : " + std::to_string(c.expected.size());
      EXPECT_NE(r.err.find(models), std::string::npos) << c.name << "\n" << r.err;
    }
  }
}

// Random programs: every printed answer set is stable, and all of them are
// found, once each, whatever the preprocessing and the search options.
TEST(LparseRun, RandomProgramsAgainstBruteForce) {
  const std::vector<std::vector<std::string>> configs = {
      {},
      {"--eq=0", "--trans-ext=all"},
      {"--eq=-1", "--trans-ext=weight", "--heuristic=vsids"},
      {"--lookback=no"},
      {"--trans-ext=choice", "--heuristic=vmtf", "--restarts=1", "--save-progress"},
      {"--sat-prepro=yes", "--lookahead=atom", "--loops=distinct"},
      {"--loops=no", "--initial-lookahead", "--contraction=2", "--deletion=0"},
  };
  TempDir dir;
  int nonEmpty = 0;
  for (uint32_t i = 1; i <= 120; ++i) {
    const uint32_t seed = zorvane_test::randomSeed(i);
    const int atoms = 4 + static_cast<int>(seed % 7);
    const std::string text = zorvane_test::randomLparse(atoms, atoms + 2 + static_cast<int>(seed % 5), seed);
    const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
    const size_t expected = zorvane_test::allAnswerSets(p).size();
    nonEmpty += expected != 0;
    const std::string path = dir.write("r.lp", text);
    for (size_t c = 0; c != configs.size(); ++c) {
      std::vector<std::string> args = {"--plenk", "--number=0"};
      args.insert(args.end(), configs[c].begin(), configs[c].end());
      args.push_back(path);
      RunResult r = runZorvane(args);
      const std::string what = "seed " + std::to_string(seed) + ", config " + std::to_string(c);
      ASSERT_EQ(r.exitCode, 1) << what << "\n" << r.err << text;
      EXPECT_EQ(checkPrintedModels(text, r.out, what), expected) << what << "\n" << r.out << text;
      std::vector<AnswerSet> found = printedAnswers(r.out);
      EXPECT_EQ(asSet(found).size(), found.size()) << what << ": an answer set printed twice";
    }
  }
  // The generator must give both satisfiable and unsatisfiable programs.
  EXPECT_GT(nonEmpty, 20);
  EXPECT_LT(nonEmpty, 120);
}

// Random programs with a minimize statement: every printed answer is an
// answer set with its printed cost, the last one is optimal, and with
// --opt-all every optimal answer set is printed.
TEST(LparseRun, RandomMinimizeAgainstBruteForce) {
  const std::vector<std::vector<std::string>> configs = {{}, {"--opt-restart"}, {"--eq=0", "--trans-ext=all"}};
  TempDir dir;
  int optimised = 0;
  for (uint32_t i = 1; i <= 60; ++i) {
    const uint32_t seed = zorvane_test::randomSeed(i);
    const int atoms = 4 + static_cast<int>(seed % 6);
    const std::string text = zorvane_test::randomLparse(atoms, atoms + 3, 1000 + seed, true);
    const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
    int64_t best;
    const std::set<zorvane_test::IdSet> optimal = zorvane_test::optimalAnswerSets(p, &best);
    optimised += !optimal.empty();
    const std::string path = dir.write("m.lp", text);
    for (size_t c = 0; c != configs.size(); ++c) {
      for (bool all : {false, true}) {
        std::vector<std::string> args = {"--plenk", "--number=0"};
        args.insert(args.end(), configs[c].begin(), configs[c].end());
        if (all) args.push_back("--opt-all");
        args.push_back(path);
        RunResult r = runZorvane(args);
        const std::string what =
            "seed " + std::to_string(seed) + ", config " + std::to_string(c) + (all ? ", opt-all" : "");
        checkPrintedModels(text, r.out, what);
        if (optimal.empty()) {
          EXPECT_TRUE(printedAnswers(r.out).empty()) << what;
          continue;
        }
        const size_t lastOpt = r.out.rfind("Optimization: ");
        ASSERT_NE(lastOpt, std::string::npos) << what << "\n" << r.out;
        EXPECT_EQ(std::stoll(r.out.substr(lastOpt + 14)), best) << what << "\n" << r.out << text;
        if (!all) continue;
        // The optimal answers are those printed with the optimum's cost.
        std::set<AnswerSet> printedOptimal;
        std::istringstream in(r.out);
        std::string line, atomsLine;
        while (std::getline(in, line)) {
          if (line.rfind("Answer: ", 0) == 0) std::getline(in, atomsLine);
          if (line.rfind("Optimization: ", 0) == 0 && std::stoll(line.substr(14)) == best) {
            std::istringstream as(atomsLine);
            AnswerSet names;
            for (std::string a; as >> a;) names.insert(a);
            printedOptimal.insert(names);
          }
        }
        std::set<AnswerSet> expected;
        for (const zorvane_test::IdSet& m : optimal) expected.insert(zorvane_test::namesOf(m));
        EXPECT_EQ(printedOptimal, expected) << what << "\n" << r.out << text;
      }
    }
  }
  EXPECT_GT(optimised, 20);
}

// The supported models of the Lparse text as zorvane prints them: the names
// of their named atoms, sorted, one entry per model.
std::vector<AnswerSet> expectedSupportedAnswers(const std::string& text) {
  const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
  std::map<int, std::string> nameOf;
  for (const auto& entry : p.ids) nameOf[entry.second] = entry.first;
  std::vector<AnswerSet> v;
  for (uint32_t m : zorvane_test::supportedModels(p.program)) {
    AnswerSet names;
    for (int a : zorvane_test::idsOfMask(m)) {
      auto it = nameOf.find(a);
      if (it != nameOf.end()) names.insert(it->second);
    }
    v.push_back(names);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// The option sets the corner programs run under: every --trans-ext value,
// with and without equivalence and SAT preprocessing; supported: with
// --supp-models.
struct CornerConfig {
  std::vector<std::string> options;
  bool supported;
};
const std::vector<CornerConfig> cornerConfigs = {
    {{}, false},
    {{"--trans-ext=choice"}, false},
    {{"--trans-ext=weight"}, false},
    {{"--trans-ext=all"}, false},
    {{"--eq=0"}, false},
    {{"--eq=0", "--trans-ext=all"}, false},
    {{"--eq=-1", "--trans-ext=choice", "--loops=distinct"}, false},
    {{"--sat-prepro=yes"}, false},
    {{"--sat-prepro=yes", "--trans-ext=all"}, false},
    {{"--sat-prepro=yes", "--eq=0", "--trans-ext=weight"}, false},
    {{"--supp-models"}, true},
    {{"--supp-models", "--trans-ext=choice"}, true},
    {{"--supp-models", "--trans-ext=weight"}, true},
    {{"--supp-models", "--trans-ext=all", "--eq=3"}, true},
    {{"--supp-models", "--sat-prepro=yes"}, true},
    {{"--supp-models", "--sat-prepro=yes", "--trans-ext=all", "--heuristic=vsids"}, true},
};

// Random programs from the corners of reading and rewriting (unnamed atoms
// at the top of the id range met only in held-back or dropped rules,
// repeated literals and heads, heads in their own bodies, weight bodies on
// positive loops) under one option set each: the stable models of the
// brute force, and with --supp-models its supported models.
class LparseCornerRun : public ::testing::TestWithParam<size_t> {};

TEST_P(LparseCornerRun, RandomCornerProgramsAgainstBruteForce) {
  const size_t c = GetParam();
  const CornerConfig& config = cornerConfigs[c];
  TempDir dir;
  int stableDiffers = 0;
  const uint32_t numPrograms = zorvane_test::scaledRandomCount(150);
  for (uint32_t i = 1; i <= numPrograms; ++i) {
    const uint32_t seed = zorvane_test::randomSeed(i);
    const int named = 3 + static_cast<int>(seed % 6);
    const int unnamed = static_cast<int>(seed % 4);
    const std::string text =
        zorvane_test::randomLparseCorners(named, unnamed, named + 2 + static_cast<int>(seed % 5), seed);
    const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
    const size_t expected = zorvane_test::allAnswerSets(p).size();
    const std::vector<AnswerSet> supported = expectedSupportedAnswers(text);
    stableDiffers += supported.size() != expected;
    const std::string path = dir.write("r.lp", text);
    std::vector<std::string> args = {"--plenk", "--number=0"};
    args.insert(args.end(), config.options.begin(), config.options.end());
    args.push_back(path);
    RunResult r = runZorvane(args);
    const std::string what = "seed " + std::to_string(seed) + ", config " + std::to_string(c);
    ASSERT_EQ(r.exitCode, 1) << what << "\n" << r.err << text;
    if (config.supported) {
      EXPECT_EQ(sortedAnswers(r.out), supported) << what << "\n" << r.out << text;
      continue;
    }
    EXPECT_EQ(checkPrintedModels(text, r.out, what), expected) << what << "\n" << r.out << text;
  }
  // Positive loops must make the two semantics differ now and then.
  EXPECT_GT(stableDiffers, 10);
}

INSTANTIATE_TEST_SUITE_P(EveryConfig, LparseCornerRun,
                         ::testing::Range<size_t>(0, cornerConfigs.size()));

// Corner programs on which a rewriting option, --sat-prepro or
// --supp-models once went wrong.
TEST(LparseRun, CornerProgramsThatOnceWentWrong) {
  // {4, 7} :- not 3. 3 :- not 9. 9 :- 2 [9=0, 1=2, 9=2]. 1 :- 9, 3. 1 :- 3.
  // 2 :- 9. 2 :- 1. 7 :- 1. :- 2, 7. (and a weight rule that is dropped)
  // 9 holds only through its own weight body, so no answer set, but two
  // supported models.
  const std::string ownWeightBody = program(
      "5 1 1 2 0 4 4 0 0\n3 3 4 4 7 1 1 3\n1 3 1 1 9\n5 9 2 3 0 9 1 9 0 2 2\n1 1 2 0 9 3\n"
      "1 1 1 0 3\n1 2 1 0 9\n1 2 1 0 1\n1 7 1 0 1\n1 12 2 0 2 7\n",
      "1 a1\n2 a2\n3 a3\n4 a4\n5 a5\n6 a6\n7 a7\n8 a8\n9 a9\n", "B+\n0\nB-\n12\n0\n");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::vector<AnswerSet> expected;
    const char* atomsLine;  // of --stats
  } cases[] = {
      // {1}. with no name: atom 1 occurs only in the held-back choice, and
      // its transformation's atom took id 1.
      {"an atom only in a held-back choice rule", program("3 1 1 0 0\n", ""),
       {"--trans-ext=choice"}, {{}, {}}, "Atoms       : 2     (Original: 1 Auxiliary: 1)"},
      // {3}. 2 :- 1 {3}. with 2 named a: atom 3 occurs only in the held-back
      // rules.
      {"an atom only in held-back rules", program("3 1 3 0 0\n2 2 1 0 1 3\n", "2 a\n"),
       {"--trans-ext=all"}, {{}, {"a"}}, "Atoms       : 4     (Original: 3 Auxiliary: 1)"},
      // 3 :- 3. {1}. 2 :- 1 [1=1]. with 2 named b: atom 3, only in a dropped
      // rule, still counts.
      {"an atom only in a dropped rule", program("1 3 1 0 3\n3 1 1 0 0\n5 2 1 1 0 1 1\n", "2 b\n"),
       {"--trans-ext=all"}, {{}, {"b"}}, "Atoms       : 4     (Original: 3 Auxiliary: 1)"},
      // {4}. 1 :- not 2, not 3. 4 :- not 3, not 4. 4 :- 2 [4=1].
      // 1 :- 2, 3. {2, 3, 4} :- not 3, 2, 4. with 1 in B-: the choice
      // supports 2 and 4 from a body that holds in {2, 4}.
      {"choice heads in their own body support themselves",
       program("3 1 4 0 0\n1 1 2 2 2 3\n1 4 2 2 3 4\n5 4 2 1 0 4 1\n1 1 2 0 2 3\n"
               "3 3 2 3 4 3 1 3 2 4\n",
               "2 q(2,x)\n3 p3\n4 p4\n", "B+\n0\nB-\n1\n0\n"),
       {"--supp-models"}, {{"p4", "q(2,x)"}}, nullptr},
      // a :- b. b :- a. d. e :- 2 [e=2, d=1]: supported models rest on a
      // positive loop and on a head in its own weight body.
      {"positive loops and self-supporting heads",
       program("1 1 1 0 2\n1 2 1 0 1\n1 3 0 0\n5 4 2 2 0 4 3 2 1\n", "1 a\n2 b\n3 d\n4 e\n"),
       {"--supp-models"},
       {{"d"}, {"d", "e"}, {"a", "b", "d"}, {"a", "b", "d", "e"}},
       nullptr},
      // Found by the random corner programs: SatElite and the unfounded-set
      // check let 9 stand on its own weight body.
      {"a loop atom held by its own weight body", ownWeightBody, {"--sat-prepro=yes"}, {}, nullptr},
      {"the same program's supported models", ownWeightBody, {"--supp-models", "--sat-prepro=yes"},
       {{"a2", "a9"}, {"a2", "a4", "a9"}}, nullptr},
  };
  TempDir dir;
  for (Case& c : cases) {
    std::sort(c.expected.begin(), c.expected.end());
    const std::string path = dir.write("p.lp", c.text);
    for (const char* eq : {"--eq=0", "--eq=5"}) {
      std::vector<std::string> args = {"--plenk", "--number=0", "--stats", eq};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(path);
      RunResult r = runZorvane(args);
      EXPECT_EQ(r.exitCode, 1) << c.name;
      EXPECT_EQ(sortedAnswers(r.out), c.expected) << c.name << " " << eq << "\n" << r.out << r.err;
      if (c.atomsLine != nullptr) {
        EXPECT_NE(r.err.find(c.atomsLine), std::string::npos) << c.name << "\n" << r.err;
      }
    }
  }
}

TEST(LparseRun, AnswerLinesAreExact) {
  TempDir dir;
  // a. b :- not a. c :- a.
  std::string text = program("1 1 0 0\n1 2 1 1 1\n1 3 1 0 1\n", "1 a\n2 b\n3 c\n");
  RunResult r = runZorvane({"--plenk", dir.write("p.lp", text)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Answer: 1\na c \n");
  EXPECT_EQ(r.err.rfind("\nModels      : 1     \nTime        : ", 0), 0u) << r.err;
}

TEST(LparseRun, MinimizeFindsTheOptimum) {
  TempDir dir;
  // {a, b}. :- not a, not b. minimize [a = 2, b = 1].
  std::string text = program("3 2 1 2 0 0\n1 3 2 2 1 2\n6 0 2 0 1 2 2 1\n", "1 a\n2 b\n",
                             "B+\n0\nB-\n3\n0\n");
  RunResult r = runZorvane({"--plenk", "--number=0", dir.write("p.lp", text)});
  EXPECT_EQ(r.exitCode, 1);
  checkPrintedModels(text, r.out, "minimize");
  std::vector<AnswerSet> found = printedAnswers(r.out);
  ASSERT_FALSE(found.empty()) << r.out;
  EXPECT_EQ(found.back(), AnswerSet{"b"});
  // The last optimization line holds the optimum.
  std::string last = r.out.substr(r.out.rfind("Optimization: "));
  EXPECT_EQ(last, "Optimization: 1 \n");

  RunResult all = runZorvane({"--plenk", "--number=0", "--opt-all", dir.write("q.lp", text)});
  checkPrintedModels(text, all.out, "minimize, opt-all");
  std::vector<AnswerSet> allFound = printedAnswers(all.out);
  ASSERT_FALSE(allFound.empty());
  EXPECT_EQ(allFound.back(), AnswerSet{"b"});
}

// Programs on which the search once went wrong. Each prints exactly the
// brute-force answer sets (with a minimize statement and --opt-all: the
// optimal ones), once each, and counts them in the statistics.
TEST(LparseRun, ProgramsThatOnceWentWrong) {
  struct Case {
    const char* name;
    int numAtoms;
    std::string rules;
    std::vector<std::string> options;
  } cases[] = {
      // {a4} :- a5, a1, a2. a4 :- a3. {a3}. {a2} :- not a4. a5 :- a3, a4. {a1}.
      // Failed-literal probes ran while SatElite held the completion, and a
      // distinct loop reason lost the atoms falsified before it: a3 was
      // refuted for good.
      {"distinct loop reasons without the completion", 5,
       "3 1 4 3 0 5 1 2\n1 4 1 0 3\n3 1 3 0 0\n3 1 2 1 1 4\n2 5 3 0 3 3 4 4\n3 1 1 0 0\n",
       {"--sat-prepro=yes", "--lookahead=atom", "--loops=distinct"}},
      // Every answer set is optimal, and SatElite eliminates variables: the
      // models that only extend the eliminated ones were printed but not
      // counted.
      {"optimal extensions of eliminated variables", 5,
       "3 1 4 3 0 5 1 2\n1 4 1 0 3\n3 1 2 1 1 4\n3 1 3 1 1 5\n2 5 3 0 3 3 4 4\n3 1 1 0 0\n6 0 0 0\n",
       {"--sat-prepro=yes", "--opt-all"}},
      // {a7, a4}. a6 :- not a6, not a8. a6 :- 1 {a7, a8, a6}.
      // a6 :- 1 {a8, a1, a8}. {a1} :- not a8. a6 :- 3 {a1, a1, a7}.
      // SatElite eliminated a7, which the unfounded-set check counted as
      // support of a6: {a6} and {a4, a6} were printed as answer sets.
      {"eliminated external support of a loop", 8,
       "3 2 7 4 0 0\n1 6 3 3 6 8 8\n2 6 3 0 1 7 8 6\n2 6 3 0 1 8 1 8\n3 2 1 1 2 2 8 8\n"
       "2 6 3 0 3 1 1 7\n",
       {"--sat-prepro=yes"}},
      // a8 :- 1 {not a2, a4}. {a5} :- not a2. {a5} :- not a1. a4. a5 :- a4.
      // {a3} :- a6. a6 :- not a7. a7 :- not a8.
      // In the third pass of equivalence preprocessing the true body {a6}
      // handed a3 to the true choice body, which no pass visited any more:
      // it was removed with a3, and {a3, a4, a5, a6, a8} was lost.
      {"heads handed to an unvisited body", 8,
       "2 8 2 1 2 1 4\n3 1 5 1 1 2\n3 1 5 1 1 1\n1 4 0 0\n1 5 1 0 4\n3 1 3 1 0 6\n1 6 1 1 7\n"
       "1 7 1 1 8\n",
       {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string atomNames;
    for (int a = 1; a <= c.numAtoms; ++a) atomNames += std::to_string(a) + " a" + std::to_string(a) + "\n";
    const std::string text = program(c.rules, atomNames);
    const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
    int64_t best;
    std::set<AnswerSet> expected;
    for (const zorvane_test::IdSet& m : zorvane_test::optimalAnswerSets(p, &best)) {
      expected.insert(zorvane_test::namesOf(m));
    }
    std::vector<std::string> args = {"--plenk", "--number=0", "--stats"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.write("p.lp", text));
    RunResult r = runZorvane(args);
    EXPECT_EQ(r.exitCode, 1) << c.name;
    checkPrintedModels(text, r.out, c.name);
    const std::vector<AnswerSet> found = printedAnswers(r.out);
    EXPECT_EQ(asSet(found), expected) << c.name << "\n" << r.out;
    EXPECT_EQ(found.size(), expected.size()) << c.name << "\n" << r.out;
    const std::string models = "Models      : " + std::to_string(expected.size()) + " ";
    EXPECT_NE(r.err.find(models), std::string::npos) << c.name << "\n" << r.err;
  }
}

// a5 :- a8. a5 :- a10. a8 :- 2 [a8 = 2, a8 = 2, a10 = 3]. {a7, a9}.
// a10 :- not a7, a8, a9. a2 :- a10. a10 :- 3 [not a5 = 2, a7 = 3].
// a11 :- a2, a5, a5. Compute: not a11. Atom 11 has the empty name.
// While SatElite held the completion, a10 became false with its source still
// valid, and a8 was sourced again through a10's weight; when a10 then lost
// its source, a8 lost its own but was never searched, and {a5, a8}, held only
// by a8's own weight body, was printed.
TEST(LparseRun, LoopAtomRestingOnAFalseAtomOfItsWeightBody) {
  const std::string text = program(
      "1 5 1 0 8\n1 5 1 0 10\n5 8 2 3 0 8 8 10 2 2 3\n3 2 7 9 0 0\n1 10 3 1 7 8 9\n1 2 1 0 10\n"
      "5 10 3 2 1 5 7 2 3\n1 11 3 0 2 5 5\n",
      "11 \n1 a1\n3 a3\n4 a4\n5 a5\n6 a6\n7 a7\n8 a8\n9 a9\n", "B+\n0\nB-\n11\n0\n");
  const std::vector<std::vector<std::string>> optionSets = {
      {},
      {"--sat-prepro=yes"},
      {"--sat-prepro=yes", "--loops=no"},
      {"--sat-prepro=yes", "--loops=distinct"},
      {"--sat-prepro=yes", "--loops=shared"},
      {"--sat-prepro=1,0,-1"},
  };
  TempDir dir;
  const std::string path = dir.write("p.lp", text);
  for (const std::vector<std::string>& options : optionSets) {
    std::vector<std::string> args = {"--plenk", "--number=0"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    const RunResult r = runZorvane(args);
    const std::string what = options.empty() ? "default options" : options[0] + (options.size() > 1 ? " " + options[1] : "");
    EXPECT_EQ(r.exitCode, 1) << what;
    checkPrintedModels(text, r.out, what);
    const std::vector<AnswerSet> found = printedAnswers(r.out);
    EXPECT_EQ(found.size(), 2u) << what << "\n" << r.out;
    EXPECT_EQ(asSet(found), (std::set<AnswerSet>{{}, {"a9"}})) << what << "\n" << r.out;
  }
}

// g :- not p, q. q. p :- g. p :- f. r :- not f. r :- not p. {f}.
// Equivalence preprocessing makes g the complement of p, so the body {g}
// of p is p's complement: p must hold. Its unit clause was made while p's
// support clause was collected, and the support clause, whose first literal
// it had made false, then asserted that literal: the one answer set
// {f, p, q} was lost under the default options.
TEST(LparseRun, AtomWithItsComplementAsBody) {
  const std::string text = program("1 1 2 1 4 3\n1 3 0 0\n1 4 1 0 1\n1 4 1 0 2\n1 5 1 1 2\n1 5 1 1 4\n3 1 2 0 0\n",
                                   "1 g\n2 f\n3 q\n4 p\n5 r\n");
  TempDir dir;
  const std::string path = dir.write("p.lp", text);
  for (const char* eq : {"--eq=5", "--eq=1", "--eq=-1", "--eq=0"}) {
    const RunResult r = runZorvane({"--plenk", "--number=0", eq, path});
    EXPECT_EQ(r.exitCode, 1) << eq;
    checkPrintedModels(text, r.out, eq);
    EXPECT_EQ(printedAnswers(r.out), (std::vector<AnswerSet>{{"f", "p", "q"}})) << eq << "\n" << r.out;
  }
}

TEST(LparseRun, BraveAndCautiousConsequences) {
  TempDir dir;
  // {a, b}. c :- a. c :- b. :- not a, not b.
  std::string text = program("3 2 1 2 0 0\n1 3 1 0 1\n1 3 1 0 2\n1 4 2 2 1 2\n",
                             "1 a\n2 b\n3 c\n", "B+\n0\nB-\n4\n0\n");
  std::string path = dir.write("p.lp", text);
  RunResult brave = runZorvane({"--plenk", "--number=0", "--brave", path});
  EXPECT_NE(brave.out.find("Brave consequences: "), std::string::npos) << brave.out;
  std::string line = brave.out.substr(brave.out.rfind("Brave consequences: "));
  std::istringstream bl(line.substr(20));
  AnswerSet got;
  std::string a;
  while (bl >> a) got.insert(a);
  EXPECT_EQ(got, (AnswerSet{"a", "b", "c"}));

  RunResult cautious = runZorvane({"--plenk", "--number=0", "--cautious", path});
  line = cautious.out.substr(cautious.out.rfind("Cautious consequences: "));
  std::istringstream cl(line.substr(23));
  got.clear();
  while (cl >> a) got.insert(a);
  EXPECT_EQ(got, (AnswerSet{"c"}));
  EXPECT_NE(cautious.err.find("Models      : 1"), std::string::npos) << cautious.err;
}

// Random programs: the last consequence line printed is the union (brave)
// or the intersection (cautious) of the brute-force answer sets; without
// an answer set nothing is printed and no model is counted.
TEST(LparseRun, RandomConsequencesAgainstBruteForce) {
  const std::vector<std::vector<std::string>> configs = {
      {}, {"--sat-prepro=yes"}, {"--eq=0", "--trans-ext=all", "--loops=distinct"}};
  auto lastConsequences = [](const std::string& out, const std::string& header) {
    AnswerSet atoms;
    const size_t at = out.rfind(header);
    if (at == std::string::npos) return atoms;
    std::istringstream in(out.substr(at + header.size()));
    for (std::string a; in >> a;) atoms.insert(a);
    return atoms;
  };
  TempDir dir;
  for (uint32_t i = 1; i <= 60; ++i) {
    const uint32_t seed = zorvane_test::randomSeed(i);
    const int atoms = 4 + static_cast<int>(seed % 6);
    const std::string text = zorvane_test::randomLparse(atoms, atoms + 3, 5000 + seed);
    const zorvane_test::LpProgram p = zorvane_test::parseLparse(text);
    AnswerSet brave, cautious;
    for (int a = 1; a <= atoms; ++a) cautious.insert("a" + std::to_string(a));
    const auto answerSets = zorvane_test::allAnswerSets(p);
    if (answerSets.empty()) cautious.clear();
    for (const zorvane_test::IdSet& m : answerSets) {
      const AnswerSet names = zorvane_test::namesOf(m);
      brave.insert(names.begin(), names.end());
      AnswerSet common;
      std::set_intersection(cautious.begin(), cautious.end(), names.begin(), names.end(),
                            std::inserter(common, common.end()));
      cautious.swap(common);
    }
    const std::string path = dir.write("c.lp", text);
    for (size_t c = 0; c != configs.size(); ++c) {
      const std::string what = "seed " + std::to_string(seed) + ", config " + std::to_string(c);
      std::vector<std::string> args = {"--plenk", "--number=0"};
      args.insert(args.end(), configs[c].begin(), configs[c].end());
      args.push_back("--brave");
      args.push_back(path);
      const std::string models = answerSets.empty() ? "Models      : 0 " : "Models      : 1 ";
      RunResult r = runZorvane(args);
      EXPECT_EQ(lastConsequences(r.out, "Brave consequences: "), brave) << what << "\n" << r.out << text;
      EXPECT_NE(r.err.find(models), std::string::npos) << what << "\n" << r.err;
      if (answerSets.empty()) {
        EXPECT_EQ(r.out, "") << what;
      }
      args[args.size() - 2] = "--cautious";
      r = runZorvane(args);
      EXPECT_EQ(lastConsequences(r.out, "Cautious consequences: "), cautious)
          << what << "\n" << r.out << text;
      EXPECT_NE(r.err.find(models), std::string::npos) << what << "\n" << r.err;
      if (answerSets.empty()) {
        EXPECT_EQ(r.out, "") << what;
      }
    }
  }
}

TEST(LparseRun, BadInputIsAReadError) {
  TempDir dir;
  RunResult r = runZorvane({"--plenk", dir.write("bad.lp", "1 1 1 0 2 3\n0\n")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Failed!\nError(1): Too many atoms!\n");
  EXPECT_EQ(r.out, "");
  std::string empty;
  RunResult e = runZorvane({"--plenk"}, &empty);
  EXPECT_EQ(e.err, "Failed!\nError(1): Rule type expected!\n");
}

TEST(LparseRun, HelpAndVersionExitWithZero) {
  for (const char* opt : {"--help", "--version", "--syntax"}) {
    RunResult r = runZorvane({opt});
    EXPECT_EQ(r.exitCode, 0) << opt;
    EXPECT_FALSE(r.out.empty()) << opt;
    EXPECT_NE(r.err.find("zorvane version "), std::string::npos) << opt;
  }
}

}  // namespace
