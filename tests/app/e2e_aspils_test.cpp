// ASPils output end to end: rule-language files printed with --aspils=N,
// read back by the tests' own reader and solved by its brute force; the
// answer sets must be those of solving the file directly. Aggregates of
// every kind, with every choice of bounds, stand in a head, in a body and
// negated in a body, in every normal form that takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/aspils_check.h"

namespace {

using zorvane_test::AnswerSet;
using zorvane_test::AspilsAnswers;
using zorvane_test::AspilsProgram;
using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

constexpr uint32_t kMaxGuessed = 16;

std::string show(std::vector<AnswerSet> sets) {
  std::sort(sets.begin(), sets.end());
  return zorvane_test::showAnswerSets(sets);
}

// The answer sets of ASPils text by the reader's brute force.
std::string aspilsAnswers(const std::string& text) {
  AspilsProgram p;
  const std::string error = zorvane_test::readAspils(text, &p);
  if (!error.empty()) return "unreadable: " + error;
  AspilsAnswers answers;
  std::string why;
  if (!zorvane_test::aspilsAnswerSets(p, kMaxGuessed, &answers, &why)) return "not solved: " + why;
  return show(answers.answers);
}

// Every normal form on the file: refused exactly where the program read in
// form 7 has what the form does not take, and read back with the answer
// sets of solving it otherwise. The number of forms that took it.
int checkEveryForm(const std::string& file, const std::string& program) {
  const RunResult solved = runZorvane({"0", file});
  EXPECT_EQ(solved.exitCode, 1) << program << solved.err;
  const std::string expected = show(zorvane_test::printedAnswers(solved.out));
  AspilsProgram full;
  int took = 0;
  for (int nf = 7; nf >= 1; --nf) {
    const RunResult r = runZorvane({"--aspils=" + std::to_string(nf), file});
    SCOPED_TRACE("--aspils=" + std::to_string(nf) + "\n" + program + "\n" + r.out);
    if (nf == 7) {
      EXPECT_EQ(zorvane_test::readAspils(r.out, &full), "");
    } else if (zorvane_test::aspilsRefuses(full, nf)) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find("\nmaltor "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(" not allowed "), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(aspilsAnswers(r.out), expected);
    ++took;
  }
  return took;
}

// The reproduction: a sum with a negative weight and only an upper bound
// is a c line in normal form 5, whose lower bound must not cut off the
// answer sets whose sum is below 0 ({a, nb, x} has the sum -1).
TEST(AspilsRun, SumWithNegativeWeightAndOnlyAnUpperBound) {
  TempDir dir;
  const std::string program = "a :- not na. na :- not a. b :- not nb. nb :- not b. x :- [a=-1, b=2] 1.";
  const std::string file = dir.write("p.lp", program);
  const RunResult r = runZorvane({"--aspils=5", file});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1 3 1 5 0 0\n4 3 1 a 1 0\n4 3 2 na 1 0\n8 2 3 -2 0\n5 3 4 1 3 0\n8 2 5 -1 0\n5 3 6 2 5 0\n"
            "4 3 7 b 1 0\n4 3 8 nb 1 0\n8 2 9 -8 0\n5 3 10 7 9 0\n8 2 11 -7 0\n5 3 12 8 11 0\n"
            "4 3 13 x 1 0\nc 7 14 -1 1 1 7 -1 2 0\n8 2 15 14 0\n5 3 16 13 15 0\n0 0 0\n");
  EXPECT_EQ(aspilsAnswers(r.out), "{ a b x }\n{ a nb x }\n{ b na }\n{ na nb x }\n");
  EXPECT_EQ(checkEveryForm(file, program), 2);  // forms 5 and 7
}

struct Kind {
  const char* name;
  const char* open;   // before the elements
  const char* close;  // after them
  bool weighted;
};

// Each kind of aggregate with each choice of bounds, over weights without
// and with negative ones, in a head, in a body and negated in a body.
TEST(AspilsRun, AbsentAndPresentBoundsInEveryNormalForm) {
  const Kind kinds[] = {
      {"count", "{", "}", false},
      {"sum", "[", "]", true},
      {"max", "max [", "]", true},
      {"min", "min [", "]", true},
  };
  // Weights of p(1), p(2) and not p(3), with bounds that cut inside the
  // range of values.
  struct Weights {
    int w[3];
    int lower, upper;
  };
  const Weights plain = {{1, 2, 1}, 2, 3}, negative = {{-1, 2, -2}, -1, 1}, counted = {{1, 1, 1}, 1, 2};
  TempDir dir;
  int n = 0;
  for (const Kind& kind : kinds) {
    std::vector<Weights> choices = {counted};
    if (kind.weighted) choices = {plain, negative};
    // A count with a negative lower bound, which forms 3 and 4 refuse.
    if (!kind.weighted) choices.push_back({{1, 1, 1}, -1, 2});
    for (const Weights& ws : choices) {
      for (int bounds = 0; bounds < 4; ++bounds) {
        auto aggregate = [&](const std::string& atom) {
          std::string a = (bounds & 1) ? std::to_string(ws.lower) + " " : "";
          a += kind.open;
          for (int i = 0; i < 3; ++i) {
            a += std::string(i ? ", " : "") + (i == 2 ? "not " : "") + atom + "(" + std::to_string(i + 1) +
                 ")";
            if (kind.weighted) a += " = " + std::to_string(ws.w[i]);
          }
          a += kind.close;
          if (bounds & 2) a += " " + std::to_string(ws.upper);
          return a;
        };
        const std::string program = "{p(1..3)}. {q}. h :- " + aggregate("p") + ". n :- not " +
                                    aggregate("p") + ". " + aggregate("r") + " :- q.";
        SCOPED_TRACE(program);
        EXPECT_GE(checkEveryForm(dir.write("p" + std::to_string(n++) + ".lp", program), program), 1);
      }
    }
  }
}

// The reader keeps to the format: a text that breaks it is refused with
// the line, and a well-formed one means what its lines say.
TEST(AspilsCheck, ReaderRefusesBrokenText) {
  struct Case {
    const char* text;
    const char* error;  // the start of the reader's message
  };
  const std::string head = "1 3 1 7 0 0\n4 3 1 a 1 0\n";
  const Case cases[] = {
      {"1 3 1 8 0 0\n0 0 0\n", "line 1 "},
      {"1 3 1 7 0 0\n", "no last line"},
      {"1 3 1 7 0 0\n0 0 0", "the text does not end"},
      {"1 3 1 7 0 0\n0 0 0\n6 2 1 1 0\n", "line 3 "},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 3 2 1 0\n0 0 0\n", "line 3 (6 3 2 1 0): count"},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 2 3 2 0\n4 3 2 b 1 0\n0 0 0\n", "line 3 (6 2 3 2 0): refers to 2"},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 2 1 1 0\n0 0 0\n", "line 3 (6 2 1 1 0): number 1 written twice"},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 2 3 1 0\n0 0 0\n", "number 2 never written"},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 2 2 -1 0\n0 0 0\n", "line 3 (6 2 2 -1 0): a negated head"},
      {"1 3 1 3 0 0\n4 3 1 a 1 0\n9 2 2 1 0\n0 0 0\n", "line 3 (9 2 2 1 0): no such line"},
      {"1 3 1 5 0 0\n4 3 2 a 1 0\ne 2 1 2 0\n1b 3 3 1 1 0\n6 2 4 1 0\n0 0 0\n", "line 4 "},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n8 2 2 1 0\n1b 3 3 2 1 0\n0 0 0\n", "line 4 (1b 3 3 2 1 0): refers to 2"},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\nd 3 3 1 1 0\nf 2 2 3 0\n6 2 4 2 0\n1d 3 5 1e 1 2 0\n0 0 0\n", "line 6 "},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n1d 3 2 1e 1 1 0\n0 0 0\n", "line 3 "},
      {"1 3 1 7 0 0\n4 3 1 a 1 0\n6 2 2 1  0\n0 0 0\n", "line 3 (6 2 2 1  0): malformed"},
  };
  for (const Case& c : cases) {
    AspilsProgram p;
    const std::string error = zorvane_test::readAspils(c.text, &p);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << error;
  }
}

TEST(AspilsCheck, ReaderGivesTheLinesTheirMeaning) {
  struct Case {
    const char* what;
    const char* text;
    const char* answers;
  };
  const Case cases[] = {
      {"worked example of normal form 2: a disjunction",
       "1 3 1 2 0 0\n4 3 1 a 1 0\n4 3 2 b 1 0\n9 3 3 1 2 0\n"
       "4 3 4 c 1 0\n8 2 5 4 0\n5 3 6 3 5 0\n6 2 7 4 0\n"
       "1d 3 8 1e 1 3 0\n0 0 0\n",
       "not solved: a disjunctive program"},
      {"an even loop and a hidden atom",
       "1 3 1 1 0 0\n4 3 1 a 1 0\n4 2 2 b 0\n8 2 3 -2 0\n5 3 4 1 3 0\n"
       "8 2 5 -1 0\n5 3 6 2 5 0\n0 0 0\n",
       "{ }\n{ a }\n"},
      {"compute literals",
       "1 3 1 1 0 0\n4 3 1 a 1 0\n4 3 2 b 1 0\n8 2 3 -2 0\n5 3 4 1 3 0\n8 2 5 -1 0\n"
       "5 3 6 2 5 0\n7 2 7 -1 0\n0 0 0\n",
       "{ a }\n"},
      // 0 <= 2a - b <= 1 chosen over a and b: {} and {a, b}.
      {"a c line in a head",
       "1 3 1 5 0 0\n4 3 2 a 1 0\n4 3 3 b 1 0\nc 7 1 0 1 2 3 2 -1 0\n6 2 4 1 0\n0 0 0\n", "{ }\n{ a b }\n"},
      // The same with bound lines; b is derived by a positive body.
      {"an f line with bound lines in a body",
       "1 3 1 7 0 0\n4 3 2 a 1 0\ne 2 1 2 0\n6 2 3 1 0\n4 3 5 b 1 0\nd 3 6 2 2 0\nd 3 7 5 -1 0\n"
       "f 3 4 6 7 0\n1b 3 8 4 1 0\n19 3 9 4 2 0\n8 2 10 4 0\n5 3 11 5 10 0\n0 0 0\n",
       "{ }\n{ a b }\n"},
      // max >= 2 or not: the negated aggregate is read in the answer set.
      {"a negated max",
       "1 3 1 7 0 0\n4 3 2 a 1 0\ne 2 1 2 0\n6 2 3 1 0\n4 3 5 b 1 0\nd 3 6 2 2 0\n"
       "10 2 4 6 0\n1b 3 7 4 2 0\n8 2 8 -4 0\n5 3 9 5 8 0\n0 0 0\n",
       "{ a }\n{ b }\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aspilsAnswers(c.text), c.answers) << c.what;
  }
}

}  // namespace
