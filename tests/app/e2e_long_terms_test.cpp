// Long and deep terms end to end: rows of left-associative operators of any
// length parse and ground to their values; real nesting past the parser's
// cap is a syntax error that says so; terms that grounding nests far deeper
// by substitution are written, read back with --ground and solved without
// running out of stack. The inputs are generated here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

// The n texts item(0), ..., item(n-1) joined by sep.
std::string row(int n, const std::string& sep, const std::function<std::string(int)>& item) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += sep;
    text += item(i);
  }
  return text;
}

// 32-bit arithmetic that wraps, as the grounder's, for the expected values.
int32_t wrapped(int64_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n)); }

struct ChainCase {
  const char* name;
  std::function<std::string(int)> program;   // of the row length n
  std::function<std::string(int)> expected;  // --text output
};

// The fact p(row) over n items joined by sep.
std::string fact(int n, const std::string& sep, const std::function<std::string(int)>& item) {
  return "p(" + row(n, sep, item) + ").";
}

std::string number(int i) { return std::to_string(i); }

// An item that is first for the first element and rest for the others.
std::function<std::string(int)> firstThen(const char* first, const char* rest) {
  return [first, rest](int i) { return std::string(i == 0 ? first : rest); };
}

std::string qAtom(int i) { return "q(" + std::to_string(i) + ")"; }

std::string countFacts(int n) {
  // p(0) stays in the rule; the further alternatives follow from the last.
  std::string text = "p(0).\n";
  for (int i = n - 1; i >= 1; --i) text += "p(" + std::to_string(i) + ").\n";
  return text;
}

const std::vector<ChainCase>& chainCases() {
  static const std::vector<ChainCase> cases = {
      {"pool", [](int n) { return fact(n, ";", number); }, countFacts},
      {"pool in a body",
       [](int n) { return "q(1). r :- q(" + row(n, ";", firstThen("1", "1")) + ")."; },
       [](int) { return std::string("q(1).\nr.\n"); }},
      {"sum", [](int n) { return fact(n, "+", firstThen("1", "1")); },
       [](int n) { return "p(" + std::to_string(n) + ").\n"; }},
      {"difference",
       [](int n) { return fact(n, "-", number); },
       [](int n) {
         int64_t v = 0;
         for (int i = 1; i < n; ++i) v -= i;
         return "p(" + std::to_string(wrapped(v)) + ").\n";
       }},
      {"product", [](int n) { return fact(n, "*", firstThen("3", "3")); },
       [](int n) {
         uint32_t v = 1;
         for (int i = 0; i < n; ++i) v *= 3u;
         return "p(" + std::to_string(static_cast<int32_t>(v)) + ").\n";
       }},
      {"quotient",
       [](int n) { return "p(100/3/" + row(n - 2, "/", firstThen("1", "1")) + ")."; },
       [](int) { return std::string("p(33).\n"); }},
      {"remainder",
       [](int n) { return fact(n, " mod ", firstThen("100", "7")); },
       [](int) { return std::string("p(2).\n"); }},
      {"bit or",
       [](int n) { return fact(n, "?", [](int i) { return number(1 << (i % 31)); }); },
       [](int n) {
         int32_t v = 0;
         for (int i = 0; i < n; ++i) v |= 1 << (i % 31);
         return "p(" + std::to_string(v) + ").\n";
       }},
      {"bit xor", [](int n) { return fact(n, "^", firstThen("5", "5")); },
       [](int n) { return std::string(n % 2 == 0 ? "p(0).\n" : "p(5).\n"); }},
      {"bit and",
       [](int n) { return fact(n, "&", firstThen("13", "7")); },
       [](int) { return std::string("p(5).\n"); }},
      {"sum of products",
       [](int n) { return fact(n, "+", firstThen("1", "2*3")); },
       [](int n) { return "p(" + std::to_string(1 + 6 * (n - 1)) + ").\n"; }},
      {"pools and intervals under a row",
       [](int n) {
         return "p((0;1)" + row(n - 1, "", [](int) { return std::string("+1"); }) +
                ").\nq(X) :- X = (0;1)" + row(n - 1, "", [](int) { return std::string("*1"); }) +
                "+(1..2).";
       },
       [](int n) {
         return "p(" + std::to_string(n - 1) + ").\nq(2).\np(" + std::to_string(n) + ").\n";
       }},
      {"constant",
       [](int n) { return "#const c = " + row(n, "+", firstThen("1", "1")) + ". p(c)."; },
       [](int n) { return "p(" + std::to_string(n) + ").\n"; }},
      {"assignment and comparison",
       [](int n) {
         const std::string sum = row(n, "+", [](int) { return std::string("1"); });
         return "p(X) :- X = " + sum + ", " + sum + " == " + std::to_string(n) + ".";
       },
       [](int n) { return "p(" + std::to_string(n) + ").\n"; }},
      {"body",
       [](int n) {
         return "{ q(0.." + std::to_string(n - 1) + ") }. p :- " +
                row(n, ", ", qAtom) + ".";
       },
       [](int n) {
         const std::string atoms = row(n, ", ", qAtom);
         return " {" + atoms + "} .\np :- " + atoms + ".\n";
       }},
      {"aggregate elements",
       [](int n) {
         return "{ q(0.." + std::to_string(n - 1) + ") }. p :- " + std::to_string(n) + " { " +
                row(n, ", ", qAtom) + " }.";
       },
       [](int n) {
         const std::string atoms = row(n, ", ", qAtom);
         return " {" + atoms + "} .\np :- " + std::to_string(n) + " {" + atoms + "} .\n";
       }},
  };
  return cases;
}

TEST(LongTermsRun, RowsOfLeftAssociativeOperatorsParseAndGround) {
  // Just past the old cap, and a hundred times that.
  TempDir dir;
  for (int n : {1001, 100000}) {
    for (const ChainCase& c : chainCases()) {
      const RunResult r = runZorvane({"--text", dir.write("row.lp", c.program(n) + "\n")});
      EXPECT_EQ(r.exitCode, 0) << c.name << " " << n;
      EXPECT_EQ(r.err, "") << c.name << " " << n;
      EXPECT_TRUE(r.out == c.expected(n))
          << c.name << " " << n << ": " << r.out.substr(0, 200);
    }
  }
}

TEST(LongTermsRun, RowsOfIntervalsGround) {
  // Each interval of the row binds a variable of its own: the rule search
  // grows faster than the row, so these rows are shorter.
  TempDir dir;
  for (int n : {1001, 2000}) {
    const std::string ones = row(n, "..", [](int) { return std::string("1"); });
    const std::string file = dir.write("range.lp", "p(" + ones + ").\nq(0..2..3).\n");
    const RunResult r = runZorvane({"--text", file});
    EXPECT_EQ(r.exitCode, 0) << n << r.err;
    EXPECT_EQ(r.out, "p(1).\nq(0).\nq(1).\nq(2).\nq(3).\n") << n;
  }
}

TEST(LongTermsRun, RealNestingPastTheCapIsASyntaxErrorThatSaysSo) {
  const int n = 100000;
  const std::string deep(static_cast<size_t>(n), '(');
  const std::string shut(static_cast<size_t>(n), ')');
  auto repeated = [](const std::string& s, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += s;
    return text;
  };
  struct NestingCase {
    const char* name;
    std::string program;
    std::string token;  // the token at which the nesting is refused
  };
  const NestingCase cases[] = {
      {"parentheses", "p(" + deep + "1" + shut + ").", "("},
      {"arguments", "p(" + repeated("f(", n) + "1" + shut + ").", "f"},
      {"prefix minus", "p(" + repeated("-", n) + "1).", "-"},
      {"complement", "p(" + repeated("~", n) + "1).", "~"},
      {"absolute value", "p(" + repeated("abs(", n) + "1" + shut + ").", "abs"},
      {"right operands", "p(" + repeated("1+(", n) + "1" + shut + ").", "1"},
      {"pools in arguments", "p(" + repeated("1;f(", n) + "1" + shut + ").", "1"},
      {"body atom", ":- q(" + repeated("g(", n) + "1" + shut + ").", "g"},
  };
  TempDir dir;
  for (const NestingCase& c : cases) {
    const RunResult r = runZorvane({"--text", dir.write("deep.lp", c.program + "\nq.\n")});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    const std::string start = "syntax error on line 1 column ";
    const std::string end = " unexpected token: " + c.token +
                            " (nesting too deep: more than 1000 levels)\n"
                            "\nmaltor Error: Parsing failed.\n";
    ASSERT_EQ(r.err.rfind(start, 0), 0u) << c.name << ": " << r.err.substr(0, 300);
    ASSERT_GE(r.err.size(), start.size() + end.size()) << c.name << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - end.size() + end.find('\n')) << c.name << r.err;
  }
}

// The text of depth nested f( around inner, and its closing parentheses.
std::string nested(int depth, const std::string& inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "f(";
  return text + inner + std::string(static_cast<size_t>(depth), ')');
}

// Rules q1 ... q(rules) that each nest the argument of the one before by
// steps substitutions of 990 levels: depth 990 * steps * rules at the end.
std::string substitutionProgram(int rules, int steps) {
  std::string text = "q0(1).\n";
  for (int r = 1; r <= rules; ++r) {
    text += "q" + std::to_string(r) + "(Y" + std::to_string(steps) + ") :- ";
    text += "q" + std::to_string(r - 1) + "(Y0)";
    for (int s = 1; s <= steps; ++s) {
      text += ", Y" + std::to_string(s) + " = " + nested(990, "Y" + std::to_string(s - 1));
    }
    text += ".\n";
  }
  return text;
}

TEST(LongTermsRun, DeepSubstitutedTermsAreWrittenReadBackAndSolved) {
  struct DeepCase {
    const char* name;
    std::string program;
    int depth;  // of the deepest atom's argument
  };
  const DeepCase cases[] = {
      // Two rules of 990 levels each, one substitution per rule.
      {"two rules", "q0(1).\nq1(" + nested(990, "X") + ") :- q0(X).\nq2(" + nested(990, "X") +
                        ") :- q1(X).\n",
       1980},
      {"a hundred thousand levels", substitutionProgram(4, 26), 4 * 26 * 990},
  };
  TempDir dir;
  for (const DeepCase& c : cases) {
    const std::string file = dir.write("deep.lp", c.program);
    const RunResult text = runZorvane({"--text", file});
    ASSERT_EQ(text.exitCode, 0) << c.name << text.err.substr(0, 300);
    // The last fact holds the deepest term.
    const std::string last = text.out.substr(text.out.rfind("\nq") + 1);
    const std::string name = last.substr(0, last.find('('));
    EXPECT_TRUE(last == name + "(" + nested(c.depth, "1") + ").\n")
        << c.name << ": " << last.substr(0, 100);

    const RunResult reprint = runZorvane({"--ground", "--text"}, &text.out);
    EXPECT_EQ(reprint.exitCode, 0) << c.name << reprint.err.substr(0, 300);
    EXPECT_TRUE(reprint.out == text.out) << c.name;

    const RunResult direct = runZorvane({"0", file});
    const RunResult ground = runZorvane({"--ground", "0"}, &text.out);
    EXPECT_EQ(direct.exitCode, 1) << c.name;
    EXPECT_EQ(ground.exitCode, 1) << c.name << ground.err.substr(0, 300);
    EXPECT_EQ(direct.out.rfind("Answer: 1\nq0(1) q1(f(f(", 0), 0u) << c.name;
    EXPECT_TRUE(ground.out == direct.out) << c.name;

    for (const char* writer : {"--lparse", "--aspils=1"}) {
      const RunResult written = runZorvane({writer, file});
      const RunResult converted = runZorvane({"--ground", writer}, &text.out);
      EXPECT_EQ(written.exitCode, 0) << c.name << writer << written.err.substr(0, 300);
      EXPECT_EQ(converted.exitCode, 0) << c.name << writer << converted.err.substr(0, 300);
      EXPECT_NE(written.out.find(nested(c.depth, "1")), std::string::npos) << c.name << writer;
      EXPECT_TRUE(converted.out == written.out) << c.name << writer;
    }
  }
}

}  // namespace
