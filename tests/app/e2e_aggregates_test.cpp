// Aggregates, conditions and disjunctions end to end: rule-language files
// ground and printed with --text, and solved in the default mode on
// programs whose answer counts are known without a solver.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

struct TextCase {
  const char* name;
  const char* program;
  const char* out;
};

TEST(AggregateText, GroundForms) {
  const TextCase cases[] = {
      {"choice", "q(1..3). { p(X) : q(X) }.", "q(1).\nq(2).\nq(3).\n {p(1), p(2), p(3)} .\n"},
      {"cardinality head", "row(1..2). col(r;g). 1 { c(X,Y) : col(Y) } 1 :- row(X).",
       "row(1).\nrow(2).\ncol(r).\ncol(g).\n1 {c(1,r), c(1,g)} 1.\n1 {c(2,r), c(2,g)} 1.\n"},
      {"count with both bounds", "q(1..3). {p(X) : q(X)}. t :- 1 { p(X) : q(X) } 2.",
       "q(1).\nq(2).\nq(3).\n {p(1), p(2), p(3)} .\nt :- 1 {p(1), p(2), p(3)} 2.\n"},
      // An element without a weight weighs 1.
      {"sum with a negative weight", "q(1..3). {p(X) : q(X)}. s :- 1 [p(1) = 2, p(2) = -1, p(3)] 2.",
       "q(1).\nq(2).\nq(3).\n {p(1), p(2), p(3)} .\ns :- 1 [p(1) = 2, p(2) = -1, p(3) = 1] 2.\n"},
      {"min with both bounds", "q(1..2). {p(X) : q(X)}. n :- 2 min [ p(Y) : q(Y) = Y ] 2.",
       "q(1).\nq(2).\n {p(1), p(2)} .\nn :- 2 min [p(1) = 1, p(2) = 2] 2.\n"},
      // X takes every value the count can have; bounds beyond the range
      // are left out.
      {"assigned count", "q(1..2). {p(X) : q(X)}. c(N) :- N = count { p(X) : q(X) }.",
       "q(1).\nq(2).\n {p(1), p(2)} .\nc(0) :-  {p(1), p(2)} 0.\nc(1) :- 1 {p(1), p(2)} 1.\n"
       "c(2) :- 2 {p(1), p(2)} .\n"},
      // The empty max is the smallest integer.
      {"assigned max", "q(1..3). {p(X) : q(X)}. m(X) :- X = max [ p(Y) : q(Y) = Y ].",
       "q(1).\nq(2).\nq(3).\n {p(1), p(2), p(3)} .\n"
       "m(-2147483648) :-  max [p(1) = 1, p(2) = 2, p(3) = 3] -2147483648.\n"
       "m(1) :- 1 max [p(1) = 1, p(2) = 2, p(3) = 3] 1.\n"
       "m(2) :- 2 max [p(1) = 1, p(2) = 2, p(3) = 3] 2.\n"
       "m(3) :- 3 max [p(1) = 1, p(2) = 2, p(3) = 3] .\n"},
      {"negated bounded aggregate", "q(1..3). {p(X) : q(X)}. t :- not 2 { p(X) : q(X) } 2.",
       "q(1).\nq(2).\nq(3).\n {p(1), p(2), p(3)} .\nt :- not 2 {p(1), p(2), p(3)} 2.\n"},
      // Facts leave the conjunction; the instance whose atom never holds
      // drops the rule.
      {"conjunction dropped", "q(1..3). p(1). r(2). a :- p(X) : q(X) : not r(X).",
       "q(1).\nq(2).\nq(3).\np(1).\nr(2).\n"},
      {"conjunction kept", "q(1..3). p(1). {p(3)}. a :- p(X) : q(X) : X != 2. b :- not p(X) : q(X).",
       "q(1).\nq(2).\nq(3).\np(1).\n {p(3)} .\na :- p(3).\n"},
      {"disjunctions", "c. a | b : c | d : e. q(1..2). p(X) | -p(X) :- q(X).",
       "c.\nq(1).\nq(2).\na | b.\np(1) | -p(1).\np(2) | -p(2).\n :- p(1), -p(1).\n"
       " :- p(2), -p(2).\n"},
  };
  for (const TextCase& c : cases) {
    TempDir dir;
    RunResult r = runZorvane({"--text", dir.write("p.lp", c.program)});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
  }
}

TEST(AggregateText, SyntaxErrorFailsTheRun) {
  TempDir dir;
  RunResult r = runZorvane({"--text", dir.write("p.lp", "q. p :- X = count {q} 2.\n")});
  EXPECT_EQ(r.err,
            "syntax error on line 1 column 23 unexpected token: 2\n\nmaltor Error: Parsing failed.\n");
  EXPECT_NE(r.exitCode, 0);
}

TEST(AggregateSolve, DisjunctionIsRefused) {
  TempDir dir;
  RunResult r = runZorvane({"0", dir.write("p.lp", "a | b.\n")});
  EXPECT_NE(r.err.find("sorry plenk cannot handle disjunctive rules!"), std::string::npos) << r.err;
  EXPECT_NE(r.exitCode, 0);
}

// A condition that leaves a disjunctive head one atom makes a basic rule on
// every road: solved, as numeric Lparse solved again, as ASPils in the
// forms without disjunctions, and as text ground again.
TEST(AggregateSolve, ConditionalHeadOfOneInstanceIsABasicRule) {
  using zorvane_test::AnswerSet;
  using zorvane_test::sortedAnswers;
  const struct {
    const char* name;
    const char* program;
    std::vector<AnswerSet> answers;
  } cases[] = {
      {"rule", "d(1..2). {q}. p(X) : d(X) : X > 1 :- q.",
       {{"d(1)", "d(2)"}, {"d(1)", "d(2)", "p(2)", "q"}}},
      {"fact", "d(1..2). p(X) : d(X) : X > 1.", {{"d(1)", "d(2)", "p(2)"}}},
      // b : c has no instance, so the head is a alone.
      {"one element left", "{q}. a | b : c :- q.", {{}, {"a", "q"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.write("p.lp", c.program);
    const RunResult solved = runZorvane({"0", file});
    EXPECT_EQ(solved.exitCode, 1);
    EXPECT_EQ(sortedAnswers(solved.out), c.answers) << solved.err;
    EXPECT_EQ(solved.err.find("maltor"), std::string::npos) << solved.err;

    const RunResult lparse = runZorvane({"--lparse", file});
    EXPECT_EQ(lparse.exitCode, 0) << lparse.err;
    EXPECT_EQ(lparse.out.find("\n8 "), std::string::npos) << lparse.out;
    const RunResult again = runZorvane({"--plenk", "0"}, &lparse.out);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(sortedAnswers(again.out), c.answers) << again.err;

    const RunResult text = runZorvane({"--text", file});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    const RunResult ground = runZorvane({"--ground", "0"}, &text.out);
    EXPECT_EQ(sortedAnswers(ground.out), c.answers) << ground.err;
  }
}

TEST(AggregateText, ConditionalHeadOfOneInstanceInEveryAspilsForm) {
  TempDir dir;
  const std::string file =
      dir.write("p.lp", "d(1..2). q :- not r. r :- not q. p(X) : d(X) : X > 1 :- q.");
  const std::string body =
      "4 3 1 d(1) 1 0\n6 2 2 1 0\n4 3 3 d(2) 1 0\n6 2 4 3 0\n"
      "4 3 5 q 1 0\n4 3 6 r 1 0\n8 2 7 -6 0\n5 3 8 5 7 0\n8 2 9 -5 0\n5 3 10 6 9 0\n"
      "4 3 11 p(2) 1 0\n8 2 12 5 0\n5 3 13 11 12 0\n0 0 0\n";
  for (int nf = 1; nf <= 7; ++nf) {
    const RunResult r = runZorvane({"--aspils=" + std::to_string(nf), file});
    EXPECT_EQ(r.out, "1 3 1 " + std::to_string(nf) + " 0 0\n" + body) << nf;
    EXPECT_EQ(r.err, "") << nf;
    EXPECT_EQ(r.exitCode, 0) << nf;
  }
  // Two instances stay a disjunction, which forms 1 and 3 refuse.
  const std::string two =
      dir.write("two.lp", "d(1..2). q :- not r. r :- not q. p(X) : d(X) :- q.");
  for (int nf : {1, 3}) {
    const RunResult r = runZorvane({"--aspils=" + std::to_string(nf), two});
    const std::string end =
        "\nmaltor Disjunction not allowed on this normal form, please choose normal form 2 or "
        "4-7.\n";
    ASSERT_GE(r.err.size(), end.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end);
    EXPECT_EQ(r.exitCode, 1);
  }
  const RunResult solved = runZorvane({"0", two});
  EXPECT_EQ(solved.err, "\nmaltor Error: sorry plenk cannot handle disjunctive rules!\n");
  EXPECT_EQ(solved.out, "");
  EXPECT_EQ(solved.exitCode, 1);
  const RunResult lparse = runZorvane({"--lparse", two});
  EXPECT_NE(lparse.out.find("\n8 2 "), std::string::npos) << lparse.out;
}

// X = agg binds X to every value the aggregate can take; one beyond 32 bits
// ends the run, whichever way the program is ground.
TEST(AggregateText, AssignedValueOutOfTheIntRangeIsAnError) {
  const struct {
    const char* name;
    const char* program;
    const char* value;
  } cases[] = {
      {"sum above", "q(1;2). r(S) :- S = sum [ q(X) : q(X) = 1073741824 ].", "2147483648"},
      {"sum below", "q(1;2). r(S) :- S = sum [ q(X) : q(X) = -1073741825 ].", "-2147483650"},
      // Undecided instances: the largest possible value is beyond.
      {"undecided sum", "q(1;2). {p(X)} :- q(X). r(S) :- S = sum [ p(X) : q(X) = 1073741824 ].",
       "2147483648"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.write("p.lp", c.program);
    const std::string end =
        std::string("\nmaltor Error: aggregate value ") + c.value + " is out of the 32-bit range.\n";
    for (const char* mode : {"--text", "--lparse", "0"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      const RunResult r = runZorvane({mode, file});
      EXPECT_EQ(r.exitCode, 1);
      ASSERT_GE(r.err.size(), end.size()) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end);
      EXPECT_EQ(r.out.find("r("), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Answer"), std::string::npos) << r.out;
    }
  }
  // The largest value that fits is bound.
  TempDir dir;
  const RunResult fits = runZorvane(
      {"--text", dir.write("p.lp", "q(1;2). r(S) :- S = sum [ q(X) : q(X) = 1073741823 ].")});
  EXPECT_EQ(fits.out, "q(1).\nq(2).\nr(2147483646).\n");
  EXPECT_EQ(fits.exitCode, 0);
}

// The number on the "Models" line of a run that enumerates every answer
// (the statistics go to standard error).
int modelCount(const RunResult& r) {
  std::istringstream lines(r.out + r.err);
  std::string line;
  int count = -1;
  while (std::getline(lines, line)) {
    if (line.compare(0, 6, "Models") == 0) count = std::stoi(line.substr(line.find(':') + 1));
  }
  return count;
}

const char* const QUEENS =
    "d(1..n).\n"
    "1 { q(X,Y) : d(Y) } 1 :- d(X).\n"
    ":- q(X,Y), q(X2,Y), d(X), d(X2), d(Y), X < X2.\n"
    ":- q(X,Y), q(X2,Y2), d(X), d(Y), d(X2), d(Y2), X < X2, X2 - X == abs(Y2 - Y).\n";

TEST(AggregateSolve, QueensWithACardinalityHead) {
  TempDir dir;
  const std::string file = dir.write("queens.lp", QUEENS);
  const int answers[] = {10, 4, 40, 92};
  for (int n = 5; n <= 8; ++n) {
    RunResult r = runZorvane({"--number=0", "--const", "n=" + std::to_string(n), file});
    EXPECT_EQ(modelCount(r), answers[n - 5]) << "n = " << n << "\n" << r.err;
  }
}

TEST(AggregateSolve, ColouringsOfACycle) {
  // One colour per node from a count head, different colours along every
  // edge: (2^n) + 2 colourings for even n, (2^n) - 2 for odd n.
  TempDir dir;
  const std::string file = dir.write(
      "cycle.lp",
      "node(1..n). edge(X, X + 1) :- node(X), X < n. edge(n, 1).\n"
      "colour(r;g;b).\n"
      "1 { c(X, C) : colour(C) } 1 :- node(X).\n"
      ":- edge(X, Y), c(X, C), c(Y, C), colour(C).\n");
  for (int n = 3; n <= 8; ++n) {
    RunResult r = runZorvane({"--number=0", "--const", "n=" + std::to_string(n), file});
    int expected = (1 << n) + (n % 2 == 0 ? 2 : -2);
    EXPECT_EQ(modelCount(r), expected) << "n = " << n << "\n" << r.err;
  }
}

TEST(AggregateSolve, SubsetsBySumMinAndMax) {
  struct Case {
    const char* name;
    const char* program;
    int answers;
  };
  const Case cases[] = {
      // Subsets of 1..10 summing to 10: the partitions of 10 into distinct
      // parts.
      {"sum", "e(1..10). { in(X) : e(X) }. :- not 10 [ in(X) : e(X) = X ] 10.", 10},
      // Subsets of 1..8 whose maximum is 5: any subset of 1..4 with 5.
      {"max", "e(1..8). { in(X) : e(X) }. ok :- M = max [ in(X) : e(X) = X ], M == 5. :- not ok.",
       16},
      // Subsets of 1..8 whose minimum is 6: 6 with any subset of 7..8.
      {"min", "e(1..8). { in(X) : e(X) }. :- not 6 min [ in(X) : e(X) = X ] 6.", 4},
      // Negative weights: subsets of -2..2 summing to 0.
      {"negative weights", "e(-2..2). { in(X) : e(X) }. :- not 0 [ in(X) : e(X) = X ] 0.", 8},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = runZorvane({"--number=0", dir.write("p.lp", c.program)});
    EXPECT_EQ(modelCount(r), c.answers) << c.name << "\n" << r.err;
  }
}

// The shared rule programs and their expected answer counts or optima.
TEST(AggregateSolve, SharedRulePrograms) {
  const std::string folder = std::string(ZORVANE_SHARED_DIR) + "/bench/rules/";
  std::ifstream expected(folder + "EXPECTED.tsv");
  if (!expected) GTEST_SKIP() << "no shared rule programs at " << folder;
  std::string line;
  while (std::getline(expected, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, kind;
    int value = 0;
    fields >> file >> kind >> value;
    RunResult r = runZorvane({"--number=0", folder + file});
    if (kind == "answers") {
      EXPECT_EQ(modelCount(r), value) << file << "\n" << r.err;
    } else {
      std::string optimum;
      std::istringstream out(r.out + r.err);
      while (std::getline(out, line)) {
        if (line.compare(0, 13, "Optimization:") == 0) optimum = line.substr(13);
      }
      EXPECT_EQ(std::stoi(optimum.empty() ? "-1" : optimum), value) << file << "\n" << r.err;
    }
  }
}

}  // namespace
