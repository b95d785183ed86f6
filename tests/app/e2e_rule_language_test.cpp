// Rule-language input end to end: solved (the default mode), printed as
// numeric Lparse (--lparse) and as ASPils (--aspils). Random normal programs
// are solved and their answer sets compared with brute force, both over
// the printed ground program and over the program before grounding; the
// printed ground program solved again by --plenk must give the same
// answers. Fixed programs pin the output forms, the statistics and the
// error exits.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/lparse_check.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using zorvane_test::AnswerSet;
using zorvane_test::sortedAnswers;

// A random normal program as rule-language text over the atoms p(1)..p(n).
// Choices are even loops through the hidden atoms q(i); rules whose head is
// the generator's false atom become integrity constraints.
struct RuleProgram {
  zorvane_test::Program ground;  // with q(i) as atom n+i
  std::string text;
  uint32_t shown = 0;  // atoms 1..shown are p(1)..p(shown)
};

RuleProgram randomRuleProgram(std::mt19937& rng) {
  zorvane_test::ProgramShape shape;
  shape.minAtoms = 2;
  shape.maxAtoms = 7;
  shape.minRules = 1;
  shape.maxRules = 9;
  shape.choiceShare = shape.cardinalityShare = shape.weightShare = 0;
  shape.maxBasicBody = 3;
  shape.plantedLoops = rng() % 2;
  shape.constraintPercent = 50;
  zorvane_test::Program p = zorvane_test::randomProgram(rng, shape);

  RuleProgram r;
  uint32_t falseAtom = 0;
  for (const auto& c : p.compute) falseAtom = c.first;  // the only compute entry
  r.shown = falseAtom != 0 ? p.numAtoms - 1 : p.numAtoms;
  std::ostringstream text;
  auto name = [&](uint32_t a) { return "p(" + std::to_string(a) + ")"; };
  auto body = [&](const std::vector<zorvane_test::Lit>& lits) {
    std::string s;
    for (const zorvane_test::Lit& l : lits) {
      s += (s.empty() ? "" : ", ") + std::string(l.positive ? "" : "not ") + name(l.atom);
    }
    return s;
  };
  for (const zorvane_test::Rule& rule : p.rules) {
    const std::string b = body(rule.body);
    if (rule.heads[0] == falseAtom) {
      text << ":- " << (b.empty() ? "p(1), not p(1)" : b) << ".\n";
      if (!b.empty()) r.ground.basic(0, rule.body);
    } else {
      text << name(rule.heads[0]) << (b.empty() ? "" : " :- " + b) << ".\n";
      r.ground.basic(rule.heads[0], rule.body);
    }
  }
  // Even loops: p(i) :- not q(i). q(i) :- not p(i). for a few atoms.
  const uint32_t choices = rng() % (r.shown + 1) / 2 + (rng() % 2);
  for (uint32_t i = 1; i <= choices && i <= r.shown; ++i) {
    const uint32_t q = r.shown + i;
    text << name(i) << " :- not q(" << i << ").\nq(" << i << ") :- not " << name(i) << ".\n";
    r.ground.basic(i, {zorvane_test::neg(q)});
    r.ground.basic(q, {zorvane_test::neg(i)});
  }
  text << "#hide q/1.\n";
  r.text = text.str();
  return r;
}

// The answer sets of the program before grounding, by the names shown.
// Integrity constraints are rules with head 0 here: a model may satisfy no
// such body.
std::vector<AnswerSet> referenceAnswers(const RuleProgram& r) {
  zorvane_test::Program p;
  p.numAtoms = std::max<uint32_t>(r.ground.numAtoms, r.shown);
  std::vector<std::vector<zorvane_test::Lit>> constraints;
  for (const zorvane_test::Rule& rule : r.ground.rules) {
    if (rule.heads[0] == 0) {
      constraints.push_back(rule.body);
    } else {
      p.basic(rule.heads[0], rule.body);
    }
  }
  p.numAtoms = std::max(p.numAtoms, r.ground.numAtoms);
  std::vector<AnswerSet> result;
  for (uint32_t m : zorvane_test::stableModels(p)) {
    bool violated = false;
    for (const auto& c : constraints) {
      bool holds = true;
      for (const zorvane_test::Lit& l : c) holds = holds && zorvane_test::inSet(m, l.atom) == l.positive;
      violated = violated || holds;
    }
    if (violated) continue;
    AnswerSet set;
    for (uint32_t a : zorvane_test::atomsOf(m)) {
      if (a <= r.shown) set.insert("p(" + std::to_string(a) + ")");
    }
    result.push_back(set);
  }
  std::sort(result.begin(), result.end());
  return result;
}

// The answer sets of numeric Lparse text by brute force, by the names in
// its symbol table.
std::vector<AnswerSet> lparseAnswers(const std::string& text) {
  const zorvane_test::LpProgram lp = zorvane_test::parseLparse(text);
  std::vector<AnswerSet> result;
  for (const zorvane_test::IdSet& m : zorvane_test::allAnswerSets(lp)) {
    AnswerSet set;
    for (const auto& entry : lp.ids) {
      if (m.count(entry.second) != 0) set.insert(entry.first);
    }
    result.push_back(set);
  }
  std::sort(result.begin(), result.end());
  return result;
}

TEST(RuleLanguageRun, RandomNormalProgramsMatchBruteForce) {
  std::mt19937 rng(20261226);
  TempDir dir;
  for (int round = 0; round < 60; ++round) {
    const RuleProgram r = randomRuleProgram(rng);
    const std::string file = dir.write("p" + std::to_string(round) + ".lp", r.text);
    const RunResult solved = runZorvane({"0", file});
    const RunResult printed = runZorvane({"--lparse", file});
    ASSERT_EQ(solved.exitCode, 1) << r.text << solved.err;
    ASSERT_EQ(printed.exitCode, 0) << r.text << printed.err;
    const std::vector<AnswerSet> found = sortedAnswers(solved.out);
    EXPECT_EQ(found, referenceAnswers(r)) << r.text;
    EXPECT_EQ(found, lparseAnswers(printed.out)) << r.text << printed.out;
    const RunResult again = runZorvane({"--plenk", "0"}, &printed.out);
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_EQ(sortedAnswers(again.out), found) << r.text << printed.out;
  }
}

TEST(RuleLanguageRun, PrintsNumericLparse) {
  TempDir dir;
  const struct {
    const char* program;
    const char* out;
  } cases[] = {
      {"a :- not b. b :- not a.", "1 3 1 1 2\n1 2 1 1 3\n0\n3 a\n2 b\n0\nB+\n0\nB-\n1\n0\n1\n"},
      {"", "0\n0\nB+\n0\nB-\n1\n0\n1\n"},
      // A fact is a rule without body; a hidden atom keeps its number but
      // has no name.
      {"p(1). q(X) :- p(X), not r(X). r(1) :- not q(1). #hide r/1.",
       "1 2 0 0\n1 4 1 1 3\n1 3 1 1 4\n0\n2 p(1)\n4 q(1)\n0\nB+\n0\nB-\n1\n0\n1\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = runZorvane({"--lparse", dir.write("p.lp", c.program)});
    EXPECT_EQ(r.exitCode, 0) << c.program << r.err;
    EXPECT_EQ(r.out, c.out) << c.program;
  }
}

TEST(RuleLanguageRun, PrintsAspils) {
  TempDir dir;
  const RunResult r = runZorvane({"--aspils", "1", dir.write("p.lp", "a :- not b. b :- not a.")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("1 3 1 1 0 0\n", 0), 0u) << r.out;
  const std::string tail = "0 0 0\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_NE(r.out.find("4 3 1 a 1 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 3 2 b 1 0\n"), std::string::npos) << r.out;
}

TEST(RuleLanguageRun, PrintRunStatistics) {
  TempDir dir;
  const std::string file = dir.write("p.lp", "a :- not b. b :- not a. c :- a.");
  const RunResult lparse = runZorvane({"--lparse", "--stats", file});
  EXPECT_EQ(lparse.exitCode, 0);
  // The false atom is the one auxiliary atom.
  EXPECT_EQ(lparse.err,
            "=== Grounder Statistics ===\n#rules      : 3\n#atoms      : 3\n#aux. atoms : 1\n"
            "#count      : 0\n#sum        : 0\n#min        : 0\n#max        : 0\n"
            "#compute    : 0\n#optimize   : 0\n");
  const RunResult aspils = runZorvane({"--aspils", "1", "--stats", file});
  EXPECT_EQ(aspils.exitCode, 0);
  EXPECT_NE(aspils.err.find("#atoms      : "), std::string::npos) << aspils.err;
  EXPECT_EQ(aspils.err.find("#aux. atoms"), std::string::npos) << aspils.err;
}

TEST(RuleLanguageRun, SolvesWithStatistics) {
  TempDir dir;
  const std::string file = dir.write("p.lp", "a :- not b. b :- not a. c :- a. c :- b.");
  const RunResult r = runZorvane({"0", "--stats", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(sortedAnswers(r.out), (std::vector<AnswerSet>{{"a", "c"}, {"b", "c"}})) << r.out;
  for (const char* line : {"Models      : 2     \n", "  Reading   : ", "  Grounding : ",
                           "  Prepro.   : ", "  Solving   : ", "Atoms       : 4     \n",
                           "Rules       : 4     (1: 4)\n", "Tight       : Yes\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
  // The false atom and the three program atoms; no unfounded-set check.
  const RunResult supported = runZorvane({"0", "--stats", "--supp-models", file});
  EXPECT_NE(supported.err.find("Tight       : N/A\n"), std::string::npos) << supported.err;
  EXPECT_EQ(sortedAnswers(supported.out), sortedAnswers(r.out));
}

TEST(RuleLanguageRun, SolverOptionsApply) {
  TempDir dir;
  // p and q support only each other, once p holds through not r.
  const std::string loop = dir.write("loop.lp", "p :- q. q :- p. p :- not r. r :- not p.");
  const std::vector<AnswerSet> both = {{"p", "q"}, {"r"}};
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"0"}, {"0", "--trans-ext=all", "--eq=0"},
        {"0", "--heuristic=vsids", "--seed=7"}, {"0", "--supp-models"},
        {"0", "--sat-prepro=20,25,-1"}, {"0", "--lookahead=atom"}}) {
    std::vector<std::string> args = options;
    args.push_back(loop);
    const RunResult r = runZorvane(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(sortedAnswers(r.out), both) << options.back() << "\n" << r.out << r.err;
  }
  EXPECT_EQ(sortedAnswers(runZorvane({"1", loop}).out).size(), 1u);
  const RunResult quiet = runZorvane({"0", "--quiet", loop});
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("Models      : 2"), std::string::npos) << quiet.err;
  const RunResult cautious = runZorvane({"0", "--cautious", loop});
  EXPECT_EQ(cautious.exitCode, 1);
  EXPECT_NE(cautious.out.find("Cautious consequences: \n\n"), std::string::npos) << cautious.out;
  EXPECT_NE(cautious.err.find("Models      : 1"), std::string::npos) << cautious.err;
}

TEST(RuleLanguageRun, SupportedModelsIncludeUnfoundedLoops) {
  TempDir dir;
  // With t true, p and q hold only through each other: supported, not stable.
  const std::string file = dir.write("p.lp", "p :- q. q :- p. p :- s. s :- not t. t :- not s.");
  EXPECT_EQ(sortedAnswers(runZorvane({"0", file}).out),
            (std::vector<AnswerSet>{{"p", "q", "s"}, {"t"}}));
  EXPECT_EQ(sortedAnswers(runZorvane({"0", "--supp-models", file}).out),
            (std::vector<AnswerSet>{{"p", "q", "s"}, {"p", "q", "t"}, {"t"}}));
}

TEST(RuleLanguageRun, ErrorsExitWithOne) {
  TempDir dir;
  const struct {
    const char* program;
    std::vector<std::string> options;
    const char* errorEnd;
  } cases[] = {
      {"a :- not.", {}, "\nmaltor Error: Parsing failed.\n"},
      {"p(.", {"--lparse"}, "\nmaltor Error: Parsing failed.\n"},
      {"p(X) :- q. q.", {}, "\nmaltor Error: the program is not groundable.\n"},
      {"p(X) :- q. q.", {"--aspils", "2"}, "\nmaltor Error: the program is not groundable.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(dir.write("p.lp", c.program));
    const RunResult r = runZorvane(args);
    EXPECT_EQ(r.exitCode, 1) << c.program;
    const std::string end = c.errorEnd;
    ASSERT_GE(r.err.size(), end.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
    EXPECT_EQ(r.out.find("Answer"), std::string::npos);
  }
  const RunResult missing = runZorvane({"--lparse", dir.path() + "/none.lp"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Can not read from '"), std::string::npos) << missing.err;
}

TEST(RuleLanguageRun, InconsistentProgramHasNoAnswer) {
  TempDir dir;
  const RunResult r = runZorvane({"0", dir.write("p.lp", "a. :- a.")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Models      : 0"), std::string::npos) << r.err;
}

// Consequences of a program without an answer set: none printed and no
// model counted, as for a plain run; a consistent program counts one.
TEST(RuleLanguageRun, InconsistentProgramHasNoConsequences) {
  TempDir dir;
  const std::string inconsistent = dir.write("p.lp", "a :- not a. b.");
  const std::string consistent = dir.write("q.lp", "{a}. b :- a.");
  for (const char* kind : {"--cautious", "--brave"}) {
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, {"--quiet"}, {"--stats"}}) {
      std::vector<std::string> args = {"0", kind};
      args.insert(args.end(), more.begin(), more.end());
      args.push_back(inconsistent);
      const RunResult r = runZorvane(args);
      const std::string what = std::string(kind) + (more.empty() ? "" : " " + more[0]);
      EXPECT_EQ(r.exitCode, 1) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err.rfind("\nModels      : 0     \nTime        : ", 0), 0u) << what << r.err;
      EXPECT_EQ(r.err.find("Enumerated"), std::string::npos) << what << r.err;
      args.back() = consistent;
      const RunResult ok = runZorvane(args);
      EXPECT_EQ(ok.err.rfind("\nModels      : 1     ", 0), 0u) << what << ok.err;
      EXPECT_NE(ok.out.find(kind[2] == 'c' ? "Cautious consequences: \n\n"
                                           : "Brave consequences: \na b \n"),
                std::string::npos)
          << what << ok.out;
    }
  }
}

TEST(RuleLanguageRun, ExampleColouring) {
  const RunResult r = runZorvane({"0", ZORVANE_SOURCE_DIR "/examples/colouring.lp"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::vector<AnswerSet> found = sortedAnswers(r.out);
  EXPECT_EQ(found.size(), 6u) << r.out;
  for (const AnswerSet& a : found) EXPECT_EQ(a.size(), 4u) << r.out;
}

// Every answer places n queens, one per row, none attacking another; the
// counts are those of the n-queens problem.
TEST(RuleLanguageRun, ExampleQueens) {
  const struct {
    std::vector<std::string> args;
    size_t n, solutions;
  } cases[] = {{{}, 8, 92}, {{"--const", "n=6"}, 6, 4}, {{"--const", "n=5"}, 5, 10}};
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "0");
    args.push_back(ZORVANE_SOURCE_DIR "/examples/queens.lp");
    const RunResult r = runZorvane(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<AnswerSet> found = sortedAnswers(r.out);
    EXPECT_EQ(found.size(), c.solutions) << r.out;
    for (const AnswerSet& a : found) {
      std::vector<std::pair<int, int>> queens;
      for (const std::string& atom : a) {
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(atom.c_str(), "q(%d,%d)", &x, &y), 2) << atom;
        queens.emplace_back(x, y);
      }
      ASSERT_EQ(queens.size(), c.n) << r.out;
      for (size_t i = 0; i != queens.size(); ++i) {
        for (size_t j = i + 1; j != queens.size(); ++j) {
          const int dx = queens[j].first - queens[i].first, dy = queens[j].second - queens[i].second;
          EXPECT_TRUE(dx != 0 && dy != 0 && dx != dy && dx != -dy) << r.out;
        }
      }
    }
  }
}

}  // namespace
