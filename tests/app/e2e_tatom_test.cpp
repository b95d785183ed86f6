// T-atoms end to end: rule-language programs with body t-atoms solved by
// the binary, each compared with the ground program written by hand (the
// extension decides the same t-atoms there) and with the answer sets known
// without a solver; and the ground text the grounder prints for them.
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

// An answer line with its words sorted: the order in which f-term values
// print is not the point here.
std::string sortedWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  std::string joined;
  for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
  return joined;
}

struct Answers {
  std::multiset<std::string> sets;  // every answer line, sorted words
  std::string last;                 // the last answer line, sorted words
  std::string optimization;         // the "Optimization:" line after the last answer
};

Answers answersOf(const RunResult& r) {
  Answers a;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 7, "Answer:") == 0 && std::getline(lines, line)) {
      a.last = sortedWords(line);
      a.sets.insert(a.last);
      a.optimization.clear();
    } else if (line.compare(0, 13, "Optimization:") == 0) {
      a.optimization = line;
    }
  }
  return a;
}

struct SolveCase {
  const char* name;
  const char* program;
  const char* ground;  // the same program ground by hand
  std::multiset<std::string> answers;  // sorted words
};

// The program and its ground form, each run with the options and "0",
// give exactly the expected answer sets (a solve run ends with exit code
// 1), and no warning.
void expectAnswers(const SolveCase& c, const std::vector<std::string>& options) {
  TempDir dir;
  const std::string files[] = {dir.write("program.lp", c.program), dir.write("ground.lp", c.ground)};
  for (const std::string& file : files) {
    std::vector<std::string> args = options;
    args.push_back("0");
    args.push_back(file);
    RunResult r = runZorvane(args);
    SCOPED_TRACE(std::string(c.name) + ": " + file);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
    EXPECT_EQ(answersOf(r).sets, c.answers) << r.out;
  }
}

// Each relation in a body whose variable occurs elsewhere only in a fact
// literal: every instance is ground, not the first binding alone, with and
// without binder splitting.
TEST(TAtomAnswers, EveryInstanceOfAVariableOverFacts) {
  const SolveCase cases[] = {
      {"greater", "q(1..3). p :- q(X), X #> 2.",
       "q(1). q(2). q(3). p :- 1 #> 2. p :- 2 #> 2. p :- 3 #> 2.", {"p q(1) q(2) q(3)"}},
      {"greater or equal", "q(1..3). p :- q(X), X #>= 3.",
       "q(1). q(2). q(3). p :- 1 #>= 3. p :- 2 #>= 3. p :- 3 #>= 3.", {"p q(1) q(2) q(3)"}},
      {"equal", "q(1..3). p :- q(X), X #= 3.",
       "q(1). q(2). q(3). p :- 1 #= 3. p :- 2 #= 3. p :- 3 #= 3.", {"p q(1) q(2) q(3)"}},
      {"not equal", "q(1..3). p :- q(X), X #!= 1.",
       "q(1). q(2). q(3). p :- 1 #!= 1. p :- 2 #!= 1. p :- 3 #!= 1.", {"p q(1) q(2) q(3)"}},
      {"less", "q(1..3). p :- q(X), 2 #< X.",
       "q(1). q(2). q(3). p :- 2 #< 1. p :- 2 #< 2. p :- 2 #< 3.", {"p q(1) q(2) q(3)"}},
      {"less or equal", "q(1..3). p :- q(X), 3 #<= X.",
       "q(1). q(2). q(3). p :- 3 #<= 1. p :- 3 #<= 2. p :- 3 #<= 3.", {"p q(1) q(2) q(3)"}},
      // The same as constraints over f-term values 3, 6 and 9: some
      // instance other than the first is violated, so there is no answer.
      {"constraint greater",
       "#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), f(X) #> 5.",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- f(1) #> 5. :- f(2) #> 5. :- f(3) #> 5.",
       {}},
      {"constraint greater or equal",
       "#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), f(X) #>= 6.",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- f(1) #>= 6. :- f(2) #>= 6. :- f(3) #>= 6.",
       {}},
      // Two f-term sides: no seed, the extension compares them.
      {"constraint equal",
       "#nherb f/1, g. d(1..3). g #= 9. f(X) #= X*3 :- d(X). :- d(X), f(X) #= g.",
       "#nherb f/1, g. d(1). d(2). d(3). g #= 9. f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- f(1) #= g. :- f(2) #= g. :- f(3) #= g.",
       {}},
      {"constraint not equal",
       "#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), f(X) #!= 3.",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- f(1) #!= 3. :- f(2) #!= 3. :- f(3) #!= 3.",
       {}},
      {"constraint less", "#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), 5 #< f(X).",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- 5 #< f(1). :- 5 #< f(2). :- 5 #< f(3).",
       {}},
      {"constraint less or equal",
       "#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), 6 #<= f(X).",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 3. f(2) #= 6. f(3) #= 9. "
       ":- 6 #<= f(1). :- 6 #<= f(2). :- 6 #<= f(3).",
       {}},
  };
  for (const char* split : {"--bindersplit=yes", "--bindersplit=no"}) {
    for (const SolveCase& c : cases) {
      SCOPED_TRACE(split);
      expectAnswers(c, {split});
    }
  }
}

// An atom derived through a t-atom that is not a seed is no fact: the
// extension decides it, so its negation and what depends on it stay open
// for the solver.
TEST(TAtomAnswers, AtomsDerivedThroughATAtomAreNoFacts) {
  const SolveCase cases[] = {
      {"chain and negation", "#nherb f/1. f(1) #= 2. p :- f(1) #> 5. q :- p. r :- not p.",
       "#nherb f/1. f(1) #= 2. p :- f(1) #> 5. q :- p. r :- not p.", {"f(1)#=2 r"}},
      // f is 1, 2, 3: p(1) alone holds, q(X) needs f(X) <= 2 and no p(X).
      {"negated t-atom and negated atom",
       "#nherb f/1. d(1..3). f(X) #= X :- d(X). "
       "q(X) :- d(X), not f(X) #> 2, not p(X). p(X) :- d(X), 2 #> f(X).",
       "#nherb f/1. d(1). d(2). d(3). f(1) #= 1. f(2) #= 2. f(3) #= 3. "
       "p(1) :- 2 #> f(1). p(2) :- 2 #> f(2). p(3) :- 2 #> f(3). "
       "q(1) :- not f(1) #> 2, not p(1). q(2) :- not f(2) #> 2, not p(2). "
       "q(3) :- not f(3) #> 2, not p(3).",
       {"d(1) d(2) d(3) f(1)#=1 f(2)#=2 f(3)#=3 p(1) q(2)"}},
      // Recursion through a t-atom: r(2) holds, so t does not.
      {"recursion", "q(1..3). s(2). r(X) :- q(X), X #> 1, s(X). s(X) :- r(X), q(X). t :- not r(2).",
       "q(1). q(2). q(3). s(2). r(1) :- 1 #> 1, s(1). r(2) :- 2 #> 1, s(2). "
       "r(3) :- 3 #> 1, s(3). s(1) :- r(1). s(2) :- r(2). s(3) :- r(3). t :- not r(2).",
       {"q(1) q(2) q(3) r(2) s(2)"}},
      // A seed over solved seeds is still a fact.
      {"seed", "#nherb f. d(2). f #= 3. p(X) :- d(X), f #= X + 1. r :- not p(2).",
       "#nherb f. d(2). f #= 3. p(2) :- f #= 3. r :- not p(2).", {"d(2) f#=3 p(2)"}},
  };
  for (const SolveCase& c : cases) expectAnswers(c, {});
}

// A t-atom element of a conditional literal over the element's local
// variable: each instance reaches the extension with its own values.
TEST(TAtomAnswers, ConditionalElementsKeepTheirInstances) {
  const SolveCase cases[] = {
      {"conjunction", "#nherb f/1. d(1..2). f(1) #= 2. f(2) #= 3. p :- f(X) #> 1 : d(X).",
       "#nherb f/1. d(1). d(2). f(1) #= 2. f(2) #= 3. p :- f(1) #> 1, f(2) #> 1.",
       {"d(1) d(2) f(1)#=2 f(2)#=3 p"}},
      {"count in a body", "#nherb f/1. d(1..2). f(1) #= 2. f(2) #= 3. p :- 1 {f(X) #> 2 : d(X)}.",
       "#nherb f/1. d(1). d(2). f(1) #= 2. f(2) #= 3. p :- 1 {f(1) #> 2, f(2) #> 2}.",
       {"d(1) d(2) f(1)#=2 f(2)#=3 p"}},
      {"choice of seeds", "#nherb f/1. d(1..2). {f(X) #= 1 : d(X)}.",
       "#nherb f/1. d(1). d(2). {f(1) #= 1, f(2) #= 1}.",
       {"d(1) d(2)", "d(1) d(2) f(1)#=1", "d(1) d(2) f(2)#=1", "d(1) d(2) f(1)#=1 f(2)#=1"}},
      {"one seed of two", "#nherb f/1. d(1..2). 1 {f(X) #= 1 : d(X)} 1.",
       "#nherb f/1. d(1). d(2). 1 {f(1) #= 1, f(2) #= 1} 1.",
       {"d(1) d(2) f(1)#=1", "d(1) d(2) f(2)#=1"}},
  };
  for (const SolveCase& c : cases) expectAnswers(c, {});
}

// A maximize over such elements ends on the optimum of its ground form.
TEST(TAtomAnswers, MaximizeOverConditionalElements) {
  const char* const choices =
      "a(X) :- d(X), not b(X). b(X) :- d(X), not a(X). f(X) #= X :- a(X). f(X) #= 0 :- b(X). ";
  const std::string program =
      std::string("#nherb f/1. d(1..3). ") + choices + "#maximize [f(X) #> 1 : d(X) = X].";
  const std::string ground = std::string("#nherb f/1. d(1). d(2). d(3). ") + choices +
                             "#maximize [f(1) #> 1 = 1, f(2) #> 1 = 2, f(3) #> 1 = 3].";
  TempDir dir;
  Answers expected = answersOf(runZorvane({"0", dir.write("ground.lp", ground)}));
  Answers found = answersOf(runZorvane({"0", dir.write("program.lp", program)}));
  EXPECT_EQ(expected.last, "a(1) a(2) a(3) d(1) d(2) d(3) f(1)#=1 f(2)#=2 f(3)#=3");
  EXPECT_FALSE(expected.optimization.empty());
  EXPECT_EQ(found.last, expected.last);
  EXPECT_EQ(found.optimization, expected.optimization);
}

TEST(TAtomText, BodyTAtomsGroundEveryInstanceAndWarnNothing) {
  struct TextCase {
    const char* name;
    const char* program;
    const char* out;
  };
  const TextCase cases[] = {
      {"variable over facts", "q(1..3). p :- q(X), X #> 2.",
       "q(1).\nq(2).\nq(3).\np :- #>(1,2).\np :- #>(2,2).\np :- #>(3,2).\n"},
      {"constraint", "#nherb f/1. d(1..2). f(X) #= X*3 :- d(X). :- d(X), f(X) #> 5.",
       "d(1).\nd(2).\n#=(f(1),3).\n#=(f(2),6).\n :- #>(f(1),5).\n :- #>(f(2),5).\n"},
      {"no fact through a t-atom", "#nherb f/1. f(1) #= 2. p :- f(1) #> 5. q :- p. r :- not p.",
       "#=(f(1),2).\np :- #>(f(1),5).\nq :- p.\nr :- not p.\n"},
      {"seed fact", "#nherb f. d(2). f #= 3. p(X) :- d(X), f #= X + 1.", "d(2).\n#=(f,3).\np(2).\n"},
  };
  for (const TextCase& c : cases) {
    TempDir dir;
    RunResult r = runZorvane({"--text", dir.write("p.lp", c.program)});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.exitCode, 0) << c.name;
  }
}

// A condition must be decided by the grounder: a t-atom other than a seed
// is refused as one, not left out of the instances.
TEST(TAtomText, TAtomConditionIsRefused) {
  TempDir dir;
  RunResult r = runZorvane(
      {"--text", dir.write("p.lp", "d(1..3). {q(X)} :- d(X). p :- q(X) : d(X) : X #> 1.")});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "the following rule cannot be grounded, non domain predicates : { X #> 1 }\n"
            "\tp :- q(X) : d(X) : X #> 1.\n\nmaltor Error: the program is not groundable.\n");
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace
