// DimacsReader: malformed inputs with their messages and lines, duplicate
// literals, tautologies, unused variables and pure literals, the SAT
// preprocessor set aside, and generated formulas whose models are counted by
// brute force.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "logic_program/dimacs_reader.h"
#include "logic_program/read_error.h"
#include "logic_program/stream_source.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/logic_program/breaking_stream.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

using namespace std::string_literals;

// The tests compare this text literally, so $VARS is part of the message and not a place to fill
// in.
const char* const varsMessage =
    "Unrecognized format - variables must be numbered from 1 up to $VARS!";

// Checks that the low four bits of the mark of every variable are zero. Variables are numbered
// from 1, so the loop includes numVars; a solver without variables passes.
bool marksClear(const Solver& s) {
  for (Var v = 1; v <= s.numVars(); ++v) {
    if ((s.state(v).mark & 15) != 0) return false;
  }
  return true;
}

// Three results are told apart: ok means the formula was read, neither ok nor error means a
// conflict was found while reading, and error means a ReadError was raised. The line starts at -1
// because 0 is a line the reader can report.
struct Outcome {
  bool ok = false;
  bool error = false;
  std::string message;
  int line = -1;
};

// Runs the reader and turns a ReadError into an Outcome; other exceptions pass through to the test
// framework. When read raises, the assignment to ok does not happen and it stays false.
Outcome readInto(Solver& s, std::istream& in, bool assignPure = false) {
  Outcome r;
  try {
    r.ok = DimacsReader().read(in, s, assignPure);
  } catch (const ReadError& e) {
    r.error = true;
    r.message = e.what();
    r.line = e.line;
  }
  // Reached after a normal return and after an error alike, so each test using this helper also
  // checks that the reader leaves no marks behind when it gives up halfway.
  EXPECT_TRUE(marksClear(s));
  return r;
}

Outcome readText(Solver& s, const std::string& text, bool assignPure = false) {
  std::istringstream in(text);
  return readInto(s, in, assignPure);
}

// The text is a std::string because some inputs contain a NUL character, at which a plain C string
// would end.
struct ErrorCase {
  std::string text;
  const char* message;
  int line;
};

TEST(DimacsReaderErrors, MessagesAndLines) {
  // The line is the one the reader has reached when it notices the error: "1 2" at the end of
  // input gives 2, but "1 2\n" gives 3, as the newline is passed in search of the next number. The
  // number cases lie around type limits: -2147483648 still fits in 32 bits and is rejected as a
  // variable, whereas 2147483648 does not fit and is rejected as a number.
  const ErrorCase cases[] = {
      {"1 2 0\n", "Unrecognized format - missing problem line!", 1},
      {"c first\n\n  -1 0\n", "Unrecognized format - missing problem line!", 3},
      {"\0"s "p cnf 1 1\n", "Unrecognized format - missing problem line!", 1},
      {"p  cnf 3 1\n", "'cnf'-format expected!", 1},
      {"p dnf 3 1\n", "'cnf'-format expected!", 1},
      {"pcnf 3 1\n", "'cnf'-format expected!", 1},
      {"c\np cn", "'cnf'-format expected!", 2},
      {"p\ncnf 3 1\n", "'cnf'-format expected!", 1},
      {"p cnf 3\n1 0\n", "Bad parameters in the problem line!", 1},
      {"p cnf\n3 1\n", "Bad parameters in the problem line!", 1},
      {"p cnf x 1\n", "Bad parameters in the problem line!", 1},
      {"p cnf -1 1\n1 0\n", "Bad parameters in the problem line!", 1},
      {"p cnf -5 1\n", "Bad parameters in the problem line!", 1},
      {"p cnf 3 -1\n", "Bad parameters in the problem line!", 1},
      {"p cnf 1073741824 1\n", "Bad parameters in the problem line!", 1},
      {"p cnf 4294967297 1\n1 0\n", "Bad parameters in the problem line!", 1},
      {"p cnf 3 4294967297\n", "Bad parameters in the problem line!", 1},
      {"p cnf 3 1\np cnf 3 1\n", "Unrecognized format - second problem line!", 2},
      {"p cnf 3 2\n1 0\n\np cnf 5 1\n", "Unrecognized format - second problem line!", 4},
      {"p cnf 3 1\n1 4 0\n", varsMessage, 2},
      {"p cnf 3 1\n1\n-4 0\n", varsMessage, 3},
      {"p cnf 0 1\n1 0\n", varsMessage, 2},
      {"p cnf 3 1\n-2147483648 0\n", varsMessage, 2},
      {"p cnf 3 1\n2147483647 0\n", varsMessage, 2},
      // 4294967297 would wrap to variable 1.
      {"p cnf 3 1\n4294967297 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n2147483648 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n-2147483649 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n1 2", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n1 2\n", "Bad parameter in clause!", 3},
      {"p cnf 3 1\n1 x 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n1 2 c comment\n0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n1 - 2 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n1 \0"s " 0\n", "Bad parameter in clause!", 2},
      {"p cnf 3 1\n\n\0"s, "Bad parameter in clause!", 3},
      // A carriage return is no white space.
      {"p cnf 2 1\r\n1 2 0\r\n", "Bad parameter in clause!", 1},
      {"p cnf 2 1\n1 2 0\r\n", "Bad parameter in clause!", 2},
  };
  for (const ErrorCase& c : cases) {
    Solver s;
    Outcome r = readText(s, c.text);
    EXPECT_TRUE(r.error) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
  }
}

TEST(DimacsReaderErrors, FailingStreamIsNoEmptyFormula) {
  Solver s;
  std::istringstream failed("p cnf 1 1\n1 0\n");
  failed.setstate(std::ios::badbit);
  Outcome r = readInto(s, failed);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.message, "Could not read from stream!");
  EXPECT_EQ(r.line, 0);

  // A satisfiable prefix, then the stream breaks in the second chunk.
  std::string data = "p cnf 3 1\n1 2 0\n";
  while (data.size() < StreamSource::bufferSize + 100) data += "c padding\n";
  // The expected line is the one reached after the first bufferSize - 1 characters, counting from
  // 1 and adding one for each newline among them. The remaining characters, at least 101, do not
  // move it.
  int lineAtBreak = 1;
  for (uint32_t i = 0; i != StreamSource::bufferSize - 1; ++i) lineAtBreak += data[i] == '\n';
  Solver t;
  zorvane_test::BreakingBuffer buf(data);
  // The stream holds only a pointer to buf, so buf is declared first and outlives it. With the
  // default exception mask, what underflow throws shows up as badbit and is not passed on.
  std::istream in(&buf);
  r = readInto(t, in);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.message, "Could not read from stream!");
  EXPECT_EQ(r.line, lineAtBreak);
}

// Blanks and comments alone need no problem line; the first clause without one is an error.
TEST(DimacsReader, EmptyInputsAreEmptyFormulas) {
  for (const char* text : {"", "\n \t\n", "c only a comment", "c a\nc b\n"}) {
    Solver s;
    Outcome r = readText(s, text);
    EXPECT_FALSE(r.error) << text;
    EXPECT_TRUE(r.ok) << text;
    EXPECT_EQ(s.numVars(), 0u);
  }
  Solver s;
  Outcome r = readText(s, "p cnf 0 0\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(s.numVars(), 0u);
}

TEST(DimacsReader, TautologyIsDroppedAndItsVariablesForcedFalse) {
  Solver s;
  Outcome r = readText(s, "p cnf 2 1\n1 -1 0\n");
  ASSERT_FALSE(r.error);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(s.numVars(), 2u);
  EXPECT_TRUE(s.isTrue(negLit(1)));
  EXPECT_TRUE(s.isTrue(negLit(2)));
  // The tautology must leave no trace in any of the clause stores, whatever their size class.
  EXPECT_EQ(s.numBinary() + s.numTernary() + s.constraints().size(), 0u);

  // Repeats around a complementary pair; the dropped clause is no
  // occurrence, so variable 1 is not pure positive.
  Solver t;
  r = readText(t, "p cnf 3 2\n1 2 1 -2 2 0\n1 3 0\n", true);
  ASSERT_FALSE(r.error);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(t.isTrue(posLit(1)));
  // Variable 2 occurs only in the dropped clause, so it is set to false like a variable that is
  // never used.
  EXPECT_TRUE(t.isTrue(negLit(2)));
  EXPECT_TRUE(t.isTrue(posLit(3)));
  // The clause 1 3 remains stored although both its literals are already true.
  EXPECT_EQ(t.numBinary(), 1u);
}

TEST(DimacsReader, RepeatedLiteralsCollapse) {
  Solver s;
  Outcome r = readText(s, "p cnf 4 3\n1 1 2 0\n3 3 3 0\n-4 2 -4 1 -4 0\n");
  ASSERT_FALSE(r.error);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(s.numBinary(), 1u);     // 1 2
  EXPECT_EQ(s.numTernary(), 1u);    // -4 2 1
  EXPECT_TRUE(s.isTrue(posLit(3)));  // the unit 3
  // Pure literals are not assigned here and the unit 3 shares no variable with the other clauses,
  // so these stay free.
  EXPECT_TRUE(s.isFree(posLit(1)));
  EXPECT_TRUE(s.isFree(posLit(2)));
  EXPECT_TRUE(s.isFree(posLit(4)));
}

TEST(DimacsReader, UnusedVariablesAndPureLiterals) {
  struct Case {
    const char* text;
    bool assignPure;
    // Per variable 1..: 't' true, 'f' false, '.' free.
    const char* values;
  } cases[] = {
      {"p cnf 3 1\n1 2 0\n", false, "..f"},
      {"p cnf 3 1\n1 2 0\n", true, "ttf"},
      {"p cnf 3 2\n-1 2 0\n-1 -2 0\n", true, "f.f"},
      {"p cnf 3 2\n-1 2 0\n-1 -2 0\n", false, "..f"},
      {"p cnf 4 3\n1 -2 3 0\n-1 2 0\n2 3 -4 0\n", true, "..tf"},
  };
  // Purity is judged once, over all kept clauses. In the last case 3 becomes true and 4 false,
  // which leaves only "-1 2" unsatisfied; 1 and 2 would now be pure as well, but they occurred
  // with both signs and stay free.
  for (const Case& c : cases) {
    Solver s;
    Outcome r = readText(s, c.text, c.assignPure);
    ASSERT_FALSE(r.error) << c.text;
    EXPECT_TRUE(r.ok) << c.text;
    std::string values;
    for (Var v = 1; v <= s.numVars(); ++v) {
      values += s.isTrue(posLit(v)) ? 't' : s.isTrue(negLit(v)) ? 'f' : '.';
    }
    EXPECT_EQ(values, c.values) << c.text << " pure " << c.assignPure;
  }
}

// The conflicts are an empty clause, a clause falsified by two earlier units, and two opposite
// units. A conflict is reported by returning false, not by raising an error.
TEST(DimacsReader, ConflictStopsReading) {
  // The text after the conflict is never looked at.
  const char* texts[] = {
      "p cnf 2 1\n0\n",
      "p cnf 2 3\n1 0\n2 0\n-1 -2 0\nnot read at all",
      "p cnf 2 2\n1 0 -1 0 p cnf 4 4\n",
  };
  for (const char* text : texts) {
    Solver s;
    Outcome r = readText(s, text, true);
    EXPECT_FALSE(r.error) << text;
    EXPECT_FALSE(r.ok) << text;
  }
}

TEST(DimacsReader, Layout) {
  // Clauses across lines, several on one line, comments behind clauses,
  // blanks and tabs anywhere, no newline at the end, an unchecked count.
  Solver s;
  Outcome r = readText(s,
                       "c header\n"
                       "  p cnf 5 99\n"
                       "1\t-2\n"
                       "\n 3 0 -1 2 0 c behind a clause\n"
                       "4 5 0\tc tab\n"
                       "c\n"
                       "-4\n-5\n\n0",
                       false);
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(s.numVars(), 5u);
  // The clauses are 1 -2 3, then -1 2, 4 5 and -4 -5: one ternary and three binary, against the 99
  // announced.
  EXPECT_EQ(s.numTernary(), 1u);
  EXPECT_EQ(s.numBinary(), 3u);
}

// Records the clauses handed to it.
class RecordingPreprocessor : public SatPreprocessor {
 public:
  // The flag lives outside the object so that it can be read after the object is gone. It must
  // outlive the preprocessor, whose destructor writes to it.
  explicit RecordingPreprocessor(bool* destroyed) : destroyed_(destroyed) {}
  ~RecordingPreprocessor() override { *destroyed_ = true; }
  bool addClause(const LitVec& clause) override {
    // Copies the literals, so the record does not depend on the caller's vector after the call.
    clauses.emplace_back(clause.begin(), clause.end());
    return true;
  }
  bool preprocess() override { return true; }
  // Nothing is ever eliminated, so there is no model to extend.
  void extendModel(PodVector<VarState>&) override {}
  bool hasEliminated() const override { return false; }

  std::vector<std::vector<Literal>> clauses;

 private:
  bool* destroyed_;
};

TEST(DimacsReaderPreprocessor, LargeFormulasBypassIt) {
  // Covers both sides of the limit. What counts is the number announced in the problem line, since
  // the text itself has just two clauses in both rounds.
  for (int clauses : {DimacsReader::maxPreprocessedClauses,
                      DimacsReader::maxPreprocessedClauses + 1}) {
    // Declared before the solver, which owns the preprocessor and destroys it at the end of the
    // scope, when the flag is written.
    bool destroyed = false;
    Solver s;
    // The raw pointer is kept for looking at the recorded clauses; ownership passes to the solver
    // in the next line.
    auto* pre = new RecordingPreprocessor(&destroyed);
    s.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(pre));
    Outcome r = readText(s, "p cnf 3 " + std::to_string(clauses) + "\n1 2 0\n-2 3 0\n");
    ASSERT_FALSE(r.error);
    EXPECT_TRUE(r.ok);
    // Even when bypassed, the same object must be in place again after reading, not destroyed or
    // replaced.
    EXPECT_EQ(s.strategies().satPrePro(), pre);
    EXPECT_FALSE(destroyed);
    bool bypassed = clauses > DimacsReader::maxPreprocessedClauses;
    // Each clause goes to exactly one place: to the preprocessor up to the limit, or straight into
    // the solver's binary clauses above it.
    EXPECT_EQ(pre->clauses.size(), bypassed ? 0u : 2u) << clauses;
    EXPECT_EQ(s.numBinary(), bypassed ? 2u : 0u) << clauses;
  }
}

TEST(DimacsReaderPreprocessor, PutBackWhenReadingRaises) {
  // Each tail fails after the start of a clause or behind a complete one: variable 5 exceeds 3, a
  // second problem line appears, or the input ends before the closing 0.
  const std::string tails[] = {"1 2 0\n5 0\n", "1 2 0\np cnf 3 1\n", "1 2"};
  for (const std::string& tail : tails) {
    bool destroyed = false;
    Solver s;
    auto* pre = new RecordingPreprocessor(&destroyed);
    s.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(pre));
    // The announced count has to stay above DimacsReader::maxPreprocessedClauses. Otherwise the
    // preprocessor is not set aside and the check below says nothing about putting it back.
    Outcome r = readText(s, "p cnf 3 4000001\n" + tail);
    EXPECT_TRUE(r.error) << tail;
    EXPECT_EQ(s.strategies().satPrePro(), pre) << tail;
    EXPECT_FALSE(destroyed);
  }
}

// A formula written with random layout: blanks, tabs, newlines inside and
// between clauses, comments; repeated literals and tautologies included.
std::string writeCnf(const zorvane_test::Cnf& f, std::mt19937& rng) {
  // Every result contains at least one white space character, so neighbouring numbers cannot run
  // together. Half of the draws give a single blank.
  auto gap = [&rng]() -> std::string {
    switch (rng() % 8) {
      case 0: return "\n";
      case 1: return "\t";
      case 2: return " \n  ";
      case 3: return "  ";
      default: return " ";
    }
  };
  std::string out = "c generated\np cnf " + std::to_string(f.numVars) + " " +
                    std::to_string(f.clauses.size()) + "\n";
  for (const zorvane_test::Clause& cl : f.clauses) {
    for (int x : cl) out += std::to_string(x) + gap();
    out += "0";
    // A comment extends to the end of its line, so it brings its own newline; without it the next
    // clause would be swallowed.
    out += rng() % 4 == 0 ? " c note\n" : gap();
  }
  return out;
}

// The models the reader must leave: those of the non-tautological clauses
// with every variable outside them false.
zorvane_test::Cnf expectedFormula(const zorvane_test::Cnf& f) {
  zorvane_test::Cnf g;
  g.numVars = f.numVars;
  // Indexed by variable number, so entry 0 is unused.
  std::vector<bool> used(f.numVars + 1, false);
  for (const zorvane_test::Clause& cl : f.clauses) {
    std::set<int> lits(cl.begin(), cl.end());
    bool tautology = false;
    for (int x : lits) tautology |= lits.count(-x) != 0;
    if (tautology) continue;
    // Done only for clauses that are kept: a variable found solely in tautologies must count as
    // unused.
    for (int x : lits) used[std::abs(x)] = true;
    g.clauses.push_back(cl);
  }
  for (int v = 1; v <= f.numVars; ++v) {
    // For the single clause "1 -1" over two variables the result is the units -1 and -2.
    if (!used[v]) g.clauses.push_back({-v});
  }
  return g;
}

TEST(DimacsReader, GeneratedFormulasKeepTheirModels) {
  // The generator has a fixed seed and its sequence is laid down by the standard, so a failing
  // layout comes back on the next run.
  std::mt19937 rng(7);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // Gives 4 to 12 variables, which keeps the brute-force count at no more than 4096 assignments.
    int vars = 4 + static_cast<int>(seed % 9);
    zorvane_test::Cnf f = zorvane_test::randomMixed(vars, 2 + static_cast<int>(seed % 23), 4, seed);
    zorvane_test::Cnf g = expectedFormula(f);
    uint64_t expected = zorvane_test::bruteForceCount(g);
    std::string text = writeCnf(f, rng);

    Solver s;
    Outcome r = readText(s, text);
    ASSERT_FALSE(r.error) << r.message << "\n" << text;
    // Stays 0 when reading or endAddConstraints finds a conflict, so in that case the brute-force
    // count must be 0 too.
    uint64_t found = 0;
    if (r.ok && s.endAddConstraints()) {
      // Checked against g, not f, so that a model with an unused variable set to true is counted
      // as bad. The enumerator is passed by address and has to live until solve returns.
      zorvane_test::CheckingEnumerator en(g);
      SolveParams p;
      p.enumerator = &en;
      solve(s, 0, p);
      EXPECT_EQ(en.bad, 0);
      EXPECT_EQ(en.duplicates, 0);
      found = en.models.size();
    }
    EXPECT_EQ(found, expected) << text;

    // Pure literals keep satisfiability, and every model stays a model.
    Solver t;
    // The number of models is not compared here, because fixing pure literals can lose some: "1 2"
    // has three models over its variables, but only the one with both true remains.
    r = readText(t, text, true);
    ASSERT_FALSE(r.error);
    bool sat = false;
    if (r.ok && t.endAddConstraints()) {
      zorvane_test::CheckingEnumerator en(f);
      SolveParams p;
      p.enumerator = &en;
      solve(t, 1, p);
      EXPECT_EQ(en.bad, 0);
      sat = !en.models.empty();
    }
    // The count for g also decides f: tautologies always hold, and setting unused variables to
    // false cannot break a clause.
    EXPECT_EQ(sat, expected != 0) << text;
  }
}

}  // namespace
}  // namespace Plenk
