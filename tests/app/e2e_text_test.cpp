// zorvane --text end to end: rule-language files ground and printed as
// plain rule text, compared with standard output, standard error and the
// exit code; the inputs (several files, standard input, the const option),
// the grounder's reports, syntax errors and the statistics block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_binary.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

// Runs the zorvane binary on small programs and compares what it prints with literal expectations,
// so a change in atom order, spacing or message wording fails here. Each test writes its inputs
// into a TempDir of its own, or hands a string over as standard input, and reads output, errors
// and exit code from the RunResult. The table of whole-output cases goes through runText, while
// the other tests build their argument lists themselves. Syntax errors are compared by the first
// report and the closing line, leaving what comes between them open.
struct TextCase {
  const char* name;
  const char* program;
  std::vector<std::string> options;  // before the file
  const char* out;
  // Compared in full, so a row that expects an empty string also fails on an unexpected warning.
  const char* err;
  int exitCode;
};

// The case name becomes the file name, so names must stay unique for each case to keep its own
// file in the shared directory. Spaces in a name do no harm, as the path is passed as one
// argument.
RunResult runText(const TempDir& dir, const TextCase& c) {
  std::vector<std::string> args = {"--text"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(dir.write(std::string(c.name) + ".lp", c.program));
  return runZorvane(args);
}

TEST(TextRun, GroundPrograms) {
  // Rows that end in an error expect empty output and exit code 1; warnings leave the exit code at
  // 0. In the arithmetic row X = 1 gives r(3), X = 3 gives r(7), and X = 2 is excluded. With two
  // fixed steps the cumulative q appears for 1 and 2, but the volatile r only for the last step,
  // 2. The maximize set names a twice and prints it once, with weight 1.
  const TextCase cases[] = {
      // Independent components keep their input order, dependents follow.
      {"components", "a. b :- a. c. d :- c.", {}, "a.\nc.\nb.\nd.\n", "", 0},
      // Instances follow the walk of the body's domain: 200 lies in bucket 7
      // of 193, 10 in bucket 10.
      {"buckets", "e(10). e(200). p(X) :- e(X).", {}, "e(10).\ne(200).\np(200).\np(10).\n", "",
       0},
      {"pools", "p(a;b,c;d).", {}, "p(a,c).\np(b,c).\np(a,d).\np(b,d).\n", "", 0},
      {"intervals and arithmetic", "q(1..3). r(X * 2 + 1) :- q(X), X != 2.", {},
       "q(1).\nq(2).\nq(3).\nr(3).\nr(7).\n", "", 0},
      {"negation", "p(1). q :- not p(1). r :- not s.", {}, "p(1).\nr.\n",
       "Warning: s/0 is never defined.\n", 0},
      // The consistency constraint of -a mentions a.
      {"classical negation", "-a. b :- -a.", {}, "-a.\nb.\n", "Warning: a/0 is never defined.\n",
       0},
      {"show and hide", "#hide. #show p/1. p(1). q.", {}, "#hide.\n#show p(X0).\np(1).\nq.\n",
       "", 0},
      {"const kept", "#const n = 3. #const n = 4. p(n).", {}, "p(3).\n",
       "Warning: multiple definitions of #const n\n", 0},
      {"const option", "p(n). q(m).", {"--const", "n=5"}, "p(5).\nq(m).\n", "", 0},
      {"const cycle", "#const a = b. #const b = a. p(a).", {}, "",
       "\nmaltor Error: cyclic constant definition.\n", 1},
      // Optimize statements keep their input order.
      {"optimize and compute",
       "a :- not b. b :- not a. minimize [a = 2, b = 0]. maximize {a, a, not a}. compute 2 {a}.",
       {},
       "a :- not b.\nb :- not a.\nminimize [ a = 2 ].\ncompute 2 { a }.\nmaximize [ a = 1, not a = 1 ].\n",
       "", 0},
      // The head gives f(1) its seed; the comparison is left to the
      // extension.
      {"t-atoms", "#nherb f/1. d(1). f(X) #= X + 1 :- d(X). p :- f(1) #= 2. :- f(1) #< 1.", {},
       "d(1).\n :- #<(f(1),1).\n#=(f(1),2).\np.\n", "", 0},
      {"optimize in an incremental section", "#cumulative t. minimize [a]. a.", {}, "",
       "The following statement cant be used with the incremental interface: \n"
       "\tminimize [a = 1].\n\n\nmaltor Error: unsupported statement.\n",
       1},
      {"unsafe", "p(X) :- q. q.", {}, "",
       "the following rule cannot be grounded, weakly restricted variables: { X }\n"
       "\tp(X) :- q.\n\nmaltor Error: the program is not groundable.\n",
       1},
      {"domain", "#domain d(X). d(1). d(2). p(X).", {}, "d(1).\nd(2).\np(1).\np(2).\n", "", 0},
      {"incremental fixed", "#base. p. #cumulative t. q(t). #volatile t. r(t).", {"--ifixed=2"},
       "p.\nq(1).\nq(2).\nr(2).\n", "", 0},
      {"incremental base only", "#base. p. #cumulative t. q(t).", {"--ibase"}, "p.\n", "", 0},
      {"incremental unbounded", "#base. p. #cumulative t. q(t).", {}, "",
       "\nmaltor Error: A fixed number of incremental steps is needed to ground the program.\n", 1},
      {"unclosed comment", "p. %* open\nq.", {}, "", "\nmaltor error: unclosed block comment\n", 1},
  };
  TempDir dir;
  for (const TextCase& c : cases) {
    RunResult r = runText(dir, c);
    // Non-fatal checks let one run show all three results of a failing row and still reach the
    // rows after it.
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }
}

TEST(TextRun, MalformedInputsFailWithTheirFirstSyntaxError) {
  struct Malformed {
    const char* program;
    const char* firstError;
  };
  // Columns count from 1. In the first case the text has six characters, so the error lies at
  // column 7, just past the end, and the token printed is empty.
  const Malformed cases[] = {
      {"p :- q", "syntax error on line 1 column 7 unexpected token: \n"},
      {"a.\nb :-\n:- c.", "syntax error on line 3 column 1 unexpected token: :-\n"},
      {"p(1).\np :- not X < 2.", "syntax error on line 2 column 12 unexpected token: <\n"},
      {"#show.", "syntax error on line 1 column 6 unexpected token: .\n"},
      {"#const c = X.\n", "syntax error on line 1 column 12 unexpected token: X\n"},
      {"\n\n  $domain(1..10).", "syntax error on line 3 column 3 unexpected token: $domain\n"},
      {"#domain p(X), Y.", "syntax error on line 1 column 15 unexpected token: Y\n"},
      {"p(a b).", "syntax error on line 1 column 5 unexpected token: b\n"},
      {"p :- q. \"open\n.", "syntax error on line 1 column 9 unexpected token: \"\n"},
  };
  TempDir dir;
  for (const Malformed& c : cases) {
    // Every case reuses the name bad.lp, so each write has to replace the text of the one before.
    RunResult r = runZorvane({"--text", dir.write("bad.lp", c.program)});
    EXPECT_EQ(r.exitCode, 1) << c.program;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test; further reports may follow the first.
    EXPECT_EQ(r.err.rfind(c.firstError, 0), 0u) << c.program << "\n" << r.err;
    const std::string failed = "\nmaltor Error: Parsing failed.\n";
    // Guards the subtraction below: with shorter error text the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(r.err.size(), failed.size());
    EXPECT_EQ(r.err.substr(r.err.size() - failed.size()), failed) << c.program;
    EXPECT_EQ(r.out, "") << c.program;
  }
}

TEST(TextRun, FilesAreOneProgramAfterTheConstants) {
  TempDir dir;
  // The last rule is left open here and completed by the next file, so it parses only if the files
  // are read as one continuous text in argument order.
  std::string facts = dir.write("facts.lp", "e(1). e(2).\nr(X) :- ");
  std::string rules = dir.write("rules.lp", "e(X), X < n.\n");
  RunResult r = runZorvane({"--text", "-c", "n=2", facts, rules});
  // With n = 2 the condition X < n keeps X = 1 and drops X = 2.
  EXPECT_EQ(r.out, "e(1).\ne(2).\nr(1).\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
  // Line numbers restart with every file.
  std::string bad = dir.write("bad.lp", "p.\nq(.\n");
  r = runZorvane({"--text", facts, rules, bad});
  EXPECT_EQ(r.err.rfind("syntax error on line 2 column 3 unexpected token: .\n", 0), 0u) << r.err;
  EXPECT_EQ(r.exitCode, 1);
}

TEST(TextRun, StandardInputWithoutFiles) {
  std::string program = "p(n). q :- p(7).";
  RunResult r = runZorvane({"--text", "--const", "n=7"}, &program);
  // The rule for q asks for p(7), so q appears only if the constant was replaced in the piped
  // program too.
  EXPECT_EQ(r.out, "p(7).\nq.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(TextRun, FilesThatCannotBeOpened) {
  TempDir dir;
  std::string good = dir.write("good.lp", "p.\n");
  RunResult r = runZorvane({"--text", good, dir.path() + "/missing.lp"});
  // The missing file comes second here; in first place it gets a different message, checked at the
  // end of this test.
  EXPECT_EQ(r.err, "\nmaltor Error: could not open file: " + dir.path() + "/missing.lp\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);
  // A directory opens but cannot be read.
  r = runZorvane({"--text", good, dir.path()});
  EXPECT_EQ(r.err, "\nmaltor Error: could not open file: " + dir.path() + "\n");
  EXPECT_EQ(r.exitCode, 1);
  // The first file is reported before anything is read.
  r = runZorvane({"--text", dir.path() + "/missing.lp", good});
  EXPECT_EQ(r.err, "\nplenk ERROR: Can not read from '" + dir.path() + "/missing.lp'\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(TextRun, StatisticsBlock) {
  TempDir dir;
  std::string file = dir.write("s.lp", "e(1..3). p(X) :- e(X), X > 1. :- p(5). q :- not p(2).");
  RunResult r = runZorvane({"--text", "--stats", file});
  // The constraint vanishes because p(5) cannot be derived, and q because p(2) is a fact. Three e
  // facts and two p instances remain, matching the 5 rules and 5 head atoms counted below.
  EXPECT_EQ(r.out, "e(1).\ne(2).\ne(3).\np(2).\np(3).\n");
  EXPECT_EQ(r.err,
            "=== Grounder Statistics ===\n"
            "#rules      : 5\n"
            "#headatoms  : 5\n"
            "#count      : 0\n"
            "#sum        : 0\n"
            "#min        : 0\n"
            "#max        : 0\n"
            "#compute    : 0\n"
            "#optimize   : 0\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(TextRun, DeepTermsGroundOrFailClearly) {
  // Nesting just inside the parser's cap is ground through every phase;
  // beyond it the run fails with a syntax error, never with a crash.
  auto nested = [](int depth) {
    // Depth 2 gives p(f(f(1))). with one closing bracket more than the depth, for p itself.
    std::string text = "p(";
    for (int i = 0; i < depth; ++i) text += "f(";
    text += "1";
    text += std::string(static_cast<size_t>(depth) + 1, ')');
    return text + ".\n";
  };
  TempDir dir;
  RunResult r = runZorvane({"--text", dir.write("deep.lp", nested(990) + "q(X) :- p(X).")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The p and the q line, of one length each.
  const size_t half = r.out.size() / 2;
  EXPECT_EQ(r.out.substr(0, 6), "p(f(f(");
  EXPECT_EQ(r.out.substr(half, 6), "q(f(f(");
  // Skips the first character of each half, the only place where the two lines may differ, and so
  // compares the whole nested term without spelling it out.
  EXPECT_EQ(r.out.substr(half + 1), r.out.substr(1, half - 1));
  r = runZorvane({"--text", dir.write("deeper.lp", nested(5000))});
  EXPECT_EQ(r.exitCode, 1);
  // The column is left open, so the exact nesting limit can move between 990 and 5000 without
  // breaking the test. The failure message shows only the first 200 characters of the error text.
  EXPECT_EQ(r.err.rfind("syntax error on line 1 column ", 0), 0u) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find("\nmaltor Error: Parsing failed.\n"), std::string::npos);
}

}  // namespace
