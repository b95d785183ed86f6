// Plain ground input end to end (--ground): the text writer's output of a
// rule-language program read back reprints the same ground program and
// solves to the same answer sets; syntax errors end the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using zorvane_test::AnswerSet;
using zorvane_test::sortedAnswers;

// The cases range from several answer sets to none: the second program has 6 (the 8 choices of q
// less the 2 with both q(1) and q(2)), and "a. :- a." has none. The empty program checks that
// empty text is accepted.
const char* const PROGRAMS[] = {
    "a :- not b. b :- not a.",
    "p(1..3). q(X) :- p(X), not r(X). r(X) :- p(X), not q(X). :- q(1), q(2).",
    "e(1,2). e(2,3). e(3,1). in(X) :- e(X,Y), not out(X). out(X) :- e(X,Y), not in(X).\n"
    ":- in(X), in(Y), e(X,Y). #hide out/1.",
    "f(g(1),-2). s(\"str\", c). -a :- not a. a :- not -a. #hide.\n#show a.",
    "x :- y. y :- x. z :- not x.",
    "a. :- a.",
    "",
};

TEST(GroundTextRun, TextOutputReadsBackToTheSameProgramAndAnswers) {
  TempDir dir;
  for (const char* program : PROGRAMS) {
    const std::string file = dir.write("p.lp", program);
    const RunResult text = runZorvane({"--text", file});
    // The later runs read text.out, so a failure here has to stop the test.
    ASSERT_EQ(text.exitCode, 0) << program << text.err;

    const RunResult reprint = runZorvane({"--ground", "--text"}, &text.out);
    EXPECT_EQ(reprint.exitCode, 0) << program << reprint.err;
    EXPECT_EQ(reprint.out, text.out) << program;

    const RunResult direct = runZorvane({"0", file});
    const RunResult ground = runZorvane({"--ground", "0"}, &text.out);
    EXPECT_EQ(ground.exitCode, direct.exitCode) << program << ground.err;
    EXPECT_EQ(sortedAnswers(ground.out), sortedAnswers(direct.out)) << program << text.out;

    const RunResult lparse = runZorvane({"--lparse", file});
    // The ground text also goes through the numeric format and is solved from there, which must
    // keep the answer sets of the direct run.
    const RunResult converted = runZorvane({"--ground", "--lparse"}, &text.out);
    EXPECT_EQ(converted.exitCode, 0) << program << converted.err;
    const RunResult solvedBack = runZorvane({"--plenk", "0"}, &converted.out);
    EXPECT_EQ(sortedAnswers(solvedBack.out), sortedAnswers(direct.out)) << program << converted.out;
  }
}

TEST(GroundTextRun, ReadsSeveralFilesAsOneInput) {
  TempDir dir;
  // The rule begun at the end of a.lp is finished by the first "b." of b.lp, so reading each file
  // separately would break it.
  const RunResult r = runZorvane(
      {"--ground", "--text", dir.write("a.lp", "#hide.\na :- "), dir.write("b.lp", "b.\nb.\n")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "#hide.\na :- b.\nb.\n");
}

TEST(GroundTextRun, SyntaxErrorFailsTheRun) {
  TempDir dir;
  const std::string file = dir.write("p.lp", "a.\np(X).\n");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--ground", file}, {"--ground", "--text", file}}) {
    const RunResult r = runZorvane(args);
    EXPECT_NE(r.exitCode, 0) << args[1];
    EXPECT_NE(r.err.find("syntax error on line 2 column 3 unexpected token: X"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Error: Parsing failed."), std::string::npos) << r.err;
  }
}

}  // namespace
