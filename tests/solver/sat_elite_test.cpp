// SatElite preprocessing: the clauses handed back on small examples,
// elimination decisions, the progress protocol, model extension, and model
// counts with and without preprocessing checked against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "solver/clause.h"
#include "solver/sat_elite.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

using zorvane_test::Cnf;
using zorvane_test::toLit;
using ClauseSet = std::set<std::vector<int>>;

// Orders by variable first and puts the negative literal before the positive one of the same
// variable, so {-3, 2} becomes {2, -3}. Clauses written by hand in an expected set must follow
// this order, because sets are compared literal by literal.
std::vector<int> sorted(std::vector<int> c) {
  std::sort(c.begin(), c.end(), [](int a, int b) {
    return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a < b;
  });
  return c;
}

int toInt(Literal x) {
  int v = static_cast<int>(varOf(x));
  return isNegative(x) ? -v : v;
}

// Every clause the solver holds, read back from its watch lists and
// constraint objects.
ClauseSet solverClauses(const Solver& s) {
  ClauseSet out;
  for (Var v = 1; v <= s.numVars(); ++v) {
    for (Literal p : {posLit(v), negLit(v)}) {
      const WatchList& w = s.watches(p);
      // The list of p is visited when p becomes true, so it omits the literal that p falsifies;
      // complement(p) puts it back. A short clause can turn up in the lists of several of its
      // literals, and sorting plus the set folds those copies into one.
      for (Literal q : w.binary) out.insert(sorted({toInt(complement(p)), toInt(q)}));
      for (const TernaryPair& t : w.ternary) {
        out.insert(sorted({toInt(complement(p)), toInt(t.first), toInt(t.second)}));
      }
    }
  }
  for (Constraint* c : s.constraints()) {
    // Longer clauses exist as constraint objects. Constraints of another type are passed over, so
    // a test comparing this set says nothing about them.
    const Clause* cl = dynamic_cast<const Clause*>(c);
    if (cl == nullptr) continue;
    std::vector<int> lits;
    for (Literal x : *cl) lits.push_back(toInt(unmarked(x)));
    out.insert(sorted(lits));
  }
  return out;
}

// Progress calls of the current test.
std::vector<std::pair<int, int>> progressTrace;
// The callback gets two numbers and no context pointer, so the trace has to live outside the
// fixture. makeVars empties it, which keeps calls from an earlier test out of the comparison.
void recordProgress(int i, int phase) { progressTrace.emplace_back(i, phase); }

class SatEliteTest : public ::testing::Test {
 protected:
  // Has to run first in a test: it creates the variables, opens the constraint phase and installs
  // the preprocessor. Freezing, settings and clauses come next, and s.endAddConstraints then runs
  // the preprocessing. The raw pointer stays usable afterwards for counters and model extension
  // because the strategies keep the object.
  void makeVars(int n) {
    for (int i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
    pre = new SatElite::SatElite(s);
    // With pure elimination on, a variable of one polarity goes away together with its clauses, as
    // 1 does in {1, 2}, {1, 3}. Tests that want this switch it back on before endAddConstraints.
    pre->elimPure = false;
    pre->progress = recordProgress;
    s.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(pre));
    progressTrace.clear();
  }
  // The bit is or-ed in so that the variable's other flags survive. It must be set before
  // endAddConstraints, where the elimination decisions are made.
  void freeze(int v) { s.state(static_cast<Var>(v)).flags |= VarState::frozenFlag; }
  bool add(const std::vector<int>& clause) {
    cc.start();
    for (int x : clause) cc.add(toLit(x));
    return cc.create();
  }
  bool eliminated(int v) const { return s.state(static_cast<Var>(v)).isEliminated(); }

  // Declared before cc, whose initializer uses it: members are constructed in declaration order.
  Solver s;
  SatElite::SatElite* pre = nullptr;  // owned by the solver's strategies
  ClauseCreator cc{s};
};

// ---- small examples ---------------------------------------------------------

struct Example {
  const char* name;
  int numVars;
  std::vector<std::vector<int>> clauses;
  bool elimPure;
  // Limit on occurrences per polarity. The rows with cutoff 2 show that a variable drops out when
  // both sides exceed it (3 + 3), while 3 + 1 is still a candidate because one side is within the
  // limit.
  uint32_t maxOcc;
  bool freezeAllButOne;  // only variable 1 may be eliminated
  // Clauses left in the solver after preprocessing, each in the order that sorted() produces.
  ClauseSet expected;
  // Also fixes the total: the test expects exactly one elimination if true and zero if false, so a
  // row must not cause any other variable to be eliminated.
  bool firstEliminated;
};

const uint32_t noCutoff = UINT32_MAX;

// The rows pin the decision rule: a variable goes if its resolvents do not outnumber the clauses
// they replace. 2 + 2 gives 4 for 4 and is accepted; 3 + 3 gives 9 for 6 and 3 + 2 gives 6 for 5,
// both refused. In the tautology row, 3 of the 9 resolvents contain a complementary pair such as 2
// and -2, which leaves 6 for 6, so 1 is eliminated.
const Example examples[] = {
    {"subsumed clause", 3, {{1, 2}, {1, 2, 3}}, false, noCutoff, false, {{1, 2}}, false},
    {"self-subsuming resolution", 3, {{1, 2}, {-1, 2, 3}}, false, noCutoff, false,
     {{1, 2}, {2, 3}}, false},
    {"long subsuming clause", 11,
     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, false, noCutoff,
     false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, false},
    {"long strengthening clause", 11,
     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, false, noCutoff,
     false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, false},
    {"2 + 2 occurrences, 4 resolvents: eliminated", 9,
     {{1, 2, 3}, {1, 4, 5}, {-1, 6, 7}, {-1, 8, 9}}, false, noCutoff, true,
     {{2, 3, 6, 7}, {2, 3, 8, 9}, {4, 5, 6, 7}, {4, 5, 8, 9}}, true},
    {"3 + 3 occurrences, 9 resolvents: kept", 13,
     {{1, 2, 3}, {1, 4, 5}, {1, 6, 7}, {-1, 8, 9}, {-1, 10, 11}, {-1, 12, 13}}, false, noCutoff,
     true, {{1, 2, 3}, {1, 4, 5}, {1, 6, 7}, {-1, 8, 9}, {-1, 10, 11}, {-1, 12, 13}}, false},
    {"3 + 2 occurrences, 6 resolvents: kept", 11,
     {{1, 2, 3}, {1, 4, 5}, {1, 6, 7}, {-1, 8, 9}, {-1, 10, 11}}, false, noCutoff, true,
     {{1, 2, 3}, {1, 4, 5}, {1, 6, 7}, {-1, 8, 9}, {-1, 10, 11}}, false},
    {"tautological resolvents do not count", 4,
     {{1, 2}, {1, 3}, {1, 4}, {-1, -2}, {-1, -3}, {-1, -4}}, false, noCutoff, true,
     {{2, -3}, {2, -4}, {-2, 3}, {3, -4}, {-2, 4}, {-3, 4}}, true},
    {"cutoff 2: 3 + 3 occurrences are no candidate", 4,
     {{1, 2}, {1, 3}, {1, 4}, {-1, -2}, {-1, -3}, {-1, -4}}, false, 2, true,
     {{1, 2}, {1, 3}, {1, 4}, {-1, -2}, {-1, -3}, {-1, -4}}, false},
    {"cutoff 2: 3 + 1 occurrences are", 9, {{1, 2, 3}, {1, 4, 5}, {1, 6, 7}, {-1, 8, 9}},
     false, 2, true, {{2, 3, 8, 9}, {4, 5, 8, 9}, {6, 7, 8, 9}}, true},
    {"pure variable eliminated", 3, {{1, 2}, {1, 3}}, true, noCutoff, true, {}, true},
    {"pure variable kept without elimPure", 3, {{1, 2}, {1, 3}}, false, noCutoff, true,
     {{1, 2}, {1, 3}}, false},
};

TEST_F(SatEliteTest, SmallExamples) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    // Each row gets its own solver, so facts, clauses and counters of one example cannot reach the
    // next. The fixture's solver is not used here.
    Solver fresh;
    SatElite::SatElite* p = new SatElite::SatElite(fresh);
    for (int i = 0; i != e.numVars; ++i) fresh.addVar(ATOM_VAR);
    fresh.startAddConstraints();
    p->elimPure = e.elimPure;
    p->maxOcc = e.maxOcc;
    fresh.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(p));
    // Starts at 2 to leave variable 1 as the sole candidate. In the tautology row 2, 3 and 4 occur
    // in both polarities among the resolvents, so without freezing they could be eliminated too
    // and the expected set would no longer hold.
    if (e.freezeAllButOne) {
      for (Var v = 2; v <= fresh.numVars(); ++v) fresh.state(v).flags |= VarState::frozenFlag;
    }
    ClauseCreator creator(fresh);
    for (const std::vector<int>& c : e.clauses) {
      creator.start();
      for (int x : c) creator.add(toLit(x));
      ASSERT_TRUE(creator.create());
    }
    EXPECT_EQ(fresh.numBinary() + fresh.numTernary() + fresh.constraints().size(), 0u)
        << "clauses must wait for preprocessing";
    ASSERT_TRUE(fresh.endAddConstraints(false));
    EXPECT_EQ(solverClauses(fresh), e.expected);
    EXPECT_EQ(fresh.state(1).isEliminated(), e.firstEliminated);
    EXPECT_EQ(p->numEliminated(), e.firstEliminated ? 1u : 0u);
    // The solver and the preprocessor keep separate counts, which have to agree.
    EXPECT_EQ(fresh.numEliminated(), p->numEliminated());
  }
}

TEST_F(SatEliteTest, FrozenVariablesAreNeverEliminated) {
  makeVars(9);
  for (int v = 1; v <= 9; ++v) freeze(v);
  // The first element names its type; the element type of the list is deduced from it and the bare
  // braces after it are converted. These are the clauses of the 2 + 2 row, where 1 is eliminated
  // when it is not frozen.
  for (auto c : {std::vector<int>{1, 2, 3}, {1, 4, 5}, {-1, 6, 7}, {-1, 8, 9}}) add(c);
  ASSERT_TRUE(s.endAddConstraints(false));
  EXPECT_FALSE(eliminated(1));
  EXPECT_EQ(solverClauses(s).size(), 4u);
}

TEST_F(SatEliteTest, EmptyAndUnitClauses) {
  makeVars(3);
  LitVec none;
  // Handed straight to the preprocessor, without the clause creator, so that its own treatment of
  // an empty clause is tested. The solver is in conflict from here on, which is why the remaining
  // cases use a second one.
  EXPECT_FALSE(pre->addClause(none));
  EXPECT_TRUE(s.hasConflict());

  Solver t;
  for (int i = 0; i != 3; ++i) t.addVar(ATOM_VAR);
  t.startAddConstraints();
  SatElite::SatElite* q = new SatElite::SatElite(t);
  t.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(q));
  ClauseCreator c(t);
  ASSERT_TRUE(c.start().add(negLit(2)).create());
  // A unit is assigned at once and does not wait for endAddConstraints, unlike the longer clauses.
  EXPECT_TRUE(t.isTrue(negLit(2)));
  // Repeated literals make a unit too; a tautology is dropped.
  LitVec twice;
  twice.push_back(posLit(3));
  twice.push_back(posLit(3));
  EXPECT_TRUE(q->addClause(twice));
  EXPECT_TRUE(t.isTrue(posLit(3)));
  LitVec taut;
  taut.push_back(posLit(1));
  taut.push_back(negLit(1));
  // Success here means that there was no conflict, not that a clause was stored: variable 1 is
  // still free at the end and the solver holds no clause.
  EXPECT_TRUE(q->addClause(taut));
  ASSERT_TRUE(t.endAddConstraints(false));
  EXPECT_TRUE(solverClauses(t).empty());
  EXPECT_TRUE(t.isFree(posLit(1)));
}

TEST_F(SatEliteTest, UnitsFromPreprocessingReachTheSolver) {
  makeVars(4);
  // Strengthening (1 v 2) by (1 v -2) leaves the unit 1, which satisfies
  // (1 v 3 v 4) and shortens (-1 v 3).
  for (auto c : {std::vector<int>{1, 2}, {1, -2}, {1, 3, 4}, {-1, 3}}) add(c);
  ASSERT_TRUE(s.endAddConstraints(false));
  EXPECT_TRUE(s.isTrue(posLit(1)));
  EXPECT_TRUE(s.isTrue(posLit(3)));
  // The fact 1 satisfies the first three clauses and the fact 3 the last one, so nothing is left
  // to hand back.
  EXPECT_TRUE(solverClauses(s).empty());
}

TEST_F(SatEliteTest, ConflictFoundByPreprocessing) {
  makeVars(2);
  // The first two clauses resolve to 1 and the last two to -1, so the contradiction appears
  // without any search.
  for (auto c : {std::vector<int>{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}) add(c);
  EXPECT_FALSE(s.endAddConstraints(false));
  EXPECT_TRUE(s.hasConflict());
  ASSERT_FALSE(progressTrace.empty());
  // The closing call is made on failure as well, so a progress display can rely on it.
  EXPECT_EQ(progressTrace.back(), std::make_pair(0, 3));
}

// ---- iterations and progress ------------------------------------------------

using Trace = std::vector<std::pair<int, int>>;

TEST_F(SatEliteTest, ProgressToAFixpoint) {
  makeVars(3);
  // Eliminating 2 adds the resolvent (1 v 3).
  add({1, 2});
  add({-2, 3});
  ASSERT_TRUE(s.endAddConstraints(false));
  EXPECT_TRUE(eliminated(2));
  EXPECT_EQ(solverClauses(s), (ClauseSet{{1, 3}}));
  // In phases 1 and 2 the first number is the iteration; the opening and closing calls pass 0.
  // Variables 1 and 3 have one polarity each and elimPure is off, so 2 is the one variable that
  // can go. The next two tests use the same clauses and differ in maxIters alone.
  EXPECT_EQ(progressTrace, (Trace{{0, 0}, {1, 1}, {1, 2}, {0, 3}}));
}

TEST_F(SatEliteTest, IterationLimitEndsWithOneMoreSubsumptionRound) {
  makeVars(3);
  pre->maxIters = 1;
  add({1, 2});
  add({-2, 3});
  ASSERT_TRUE(s.endAddConstraints(false));
  // Stopping at the limit is reported by a closing phase 4 in place of 3. The resulting clause is
  // the same as without the limit.
  EXPECT_EQ(progressTrace, (Trace{{0, 0}, {1, 1}, {1, 2}, {0, 4}}));
  EXPECT_EQ(solverClauses(s), (ClauseSet{{1, 3}}));
}

TEST_F(SatEliteTest, SecondIterationWhenResolventsAreQueued) {
  makeVars(3);
  pre->maxIters = 2;
  add({1, 2});
  add({-2, 3});
  ASSERT_TRUE(s.endAddConstraints(false));
  // The resolvent {1, 3} is still queued after the first iteration and the limit allows another,
  // so a second one runs. It has nothing to eliminate, and the run closes with phase 3.
  EXPECT_EQ(progressTrace, (Trace{{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {0, 3}}));
}

TEST_F(SatEliteTest, TimeLimitStopsEliminationAfterAThousand) {
  makeVars(3000);
  pre->elimPure = true;
  // Zero is a limit that has already run out, not the absence of one.
  pre->maxSeconds = 0;
  // Gives 1500 disjoint pairs, {1, 2} up to {2999, 3000}. With elimPure each pair can lose at
  // least one variable, so a count between 1 and 1499 shows that elimination started and was cut
  // short.
  for (int i = 1; i < 3000; i += 2) add({i, i + 1});
  ASSERT_TRUE(s.endAddConstraints(false));
  EXPECT_EQ(progressTrace.back(), std::make_pair(0, 4));
  EXPECT_GT(pre->numEliminated(), 0u);
  EXPECT_LT(pre->numEliminated(), 1500u);
}

// Facts that reach the solver behind the preprocessor's back (here from
// the progress callback) falsify a clause that is still to be handed back:
// preprocessing must report the conflict.
Solver* solverToDisturb = nullptr;
void forceFactsAfterElimination(int i, int phase) {
  recordProgress(i, phase);
  // At this point {1, 2} is still held by the preprocessor, so making both literals false leaves
  // it violated when it is handed back.
  if (phase == 2) {
    solverToDisturb->force(negLit(1), Antecedent());
    solverToDisturb->force(negLit(2), Antecedent());
  }
}

TEST_F(SatEliteTest, FailedHandBackIsAConflict) {
  makeVars(2);
  // With both variables frozen the clause cannot disappear through elimination and must be handed
  // back.
  freeze(1);
  freeze(2);
  solverToDisturb = &s;
  pre->progress = forceFactsAfterElimination;
  add({1, 2});
  // Run as endAddConstraints runs it, to see its own answer.
  std::unique_ptr<SatPreprocessor> taken = s.strategies().releaseSatPrePro();
  EXPECT_FALSE(taken->preprocess());
  // Ownership goes back to the strategies, which keeps the object behind the fixture's pre alive.
  s.strategies().setSatPrePro(std::move(taken));
  EXPECT_TRUE(s.hasConflict());
  EXPECT_EQ(progressTrace.back(), std::make_pair(0, 3));
}

TEST_F(SatEliteTest, ClausesAfterPreprocessingGoToTheSolver) {
  makeVars(4);
  freeze(1);
  freeze(2);
  add({1, 2, 3});
  add({-3, 4});
  ASSERT_TRUE(s.endAddConstraints(false));
  // The preprocessor stays installed after its run, so its presence alone must not divert later
  // clauses into it. The clauses added below use the frozen variables 1 and 2, which are sure to
  // be still there.
  ASSERT_EQ(s.strategies().satPrePro(), pre);
  const uint32_t binaries = s.numBinary();
  // As top-level simplification does with a short loop formula.
  ASSERT_TRUE(add({-1, 2}));
  EXPECT_EQ(s.numBinary(), binaries + 1);
  EXPECT_EQ(s.strategies().satPrePro(), pre);
  ASSERT_TRUE(add({1}));
  EXPECT_TRUE(s.isTrue(posLit(1)));
  // The new binary clause has to be watched as well as counted: the fact 1 must propagate 2
  // through it.
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(2)));
}

// ---- model extension ----------------------------------------------------------

TEST_F(SatEliteTest, ExtensionStepsThroughBothValuesOfAFreeVariable) {
  makeVars(2);
  pre->elimPure = true;
  freeze(2);
  add({1, 2});
  ASSERT_TRUE(s.endAddConstraints(false));
  ASSERT_TRUE(eliminated(1));
  EXPECT_FALSE(pre->hasEliminated());

  // With 2 true the clause {1, 2} holds whatever 1 is. The first extension picks true and
  // hasEliminated reports that another value is pending; the second picks false and nothing
  // remains.
  s.assume(posLit(2));
  pre->extendModel(s.assignment());
  EXPECT_EQ(s.value(1), value_true);
  EXPECT_TRUE(pre->hasEliminated());
  pre->extendModel(s.assignment());
  EXPECT_EQ(s.value(1), value_false);
  EXPECT_FALSE(pre->hasEliminated());
  s.undoUntil(0);

  // With 2 false the clause forces 1 to be true, so a single extension exhausts the choices.
  s.assume(negLit(2));
  pre->extendModel(s.assignment());
  EXPECT_EQ(s.value(1), value_true);
  EXPECT_FALSE(pre->hasEliminated());
}

// Records complete models of any size and checks them against the formula.
class ModelRecorder : public Enumerator {
 public:
  // Keeps a reference, so the formula has to outlive the recorder.
  explicit ModelRecorder(const Cnf& f) : f_(f) {}
  void reportModel(Solver& s) override {
    // No variable may be free at this point, which also requires the eliminated ones to have been
    // given values before the report.
    if (s.numFreeVars() != 0 || !zorvane_test::satisfies(s, f_)) ++bad;
    std::vector<bool> m;
    for (Var v = 1; v <= s.numVars(); ++v) m.push_back(s.isTrue(posLit(v)));
    if (!models.insert(m).second) ++duplicates;
  }
  std::set<std::vector<bool>> models;
  int bad = 0;
  int duplicates = 0;

 private:
  const Cnf& f_;
};

TEST_F(SatEliteTest, ManyEliminationsExtendEveryModel) {
  // The implication chain 1 -> 2 -> ... -> 400 has 401 models; all inner
  // variables are eliminated, far beyond any fixed room in the store.
  const int n = 400;
  makeVars(n);
  Cnf f;
  f.numVars = n;
  for (int i = 1; i < n; ++i) f.clauses.push_back({-i, i + 1});
  for (const auto& c : f.clauses) add(c);
  ASSERT_TRUE(s.endAddConstraints(false));
  // Each inner variable occurs once per polarity, so one resolvent replaces two clauses. The ends
  // 1 and 400 have a single polarity and stay because elimPure is off.
  EXPECT_EQ(pre->numEliminated(), static_cast<uint32_t>(n - 2));
  ModelRecorder en(f);
  SolveParams p;
  p.enumerator = &en;
  solve(s, 0, p);
  // What remains is -1 v 400 with three models. Both ends true or both false fix the inner
  // variables, giving one model each; 1 false and 400 true leaves 399 places where the chain can
  // turn true, 401 in total.
  EXPECT_EQ(en.models.size(), static_cast<size_t>(n + 1));
  EXPECT_EQ(en.bad, 0);
  EXPECT_EQ(en.duplicates, 0);
}

// ---- model counts on random formulas ---------------------------------------

struct Setting {
  const char* name;
  bool elimPure;
  int maxIters;
  uint32_t maxOcc;
  int maxSeconds;
  int frozenEvery;  // freeze every k-th variable; 0: none
};

// No row carries an expected count: settings may change how much is eliminated but not the number
// of models, so a new row needs no further data.
const Setting settings[] = {
    {"fixpoint", false, -1, noCutoff, -1, 0},
    {"fixpoint, pure", true, -1, noCutoff, -1, 0},
    {"one iteration", false, 1, noCutoff, -1, 0},
    {"two iterations, pure", true, 2, noCutoff, -1, 0},
    {"cutoff 3", false, -1, 3, -1, 0},
    {"frozen thirds, pure", true, -1, noCutoff, -1, 3},
    {"one iteration, cutoff 1, pure", true, 1, 1, -1, 0},
};

struct Count {
  uint64_t models;
  int bad;
  int duplicates;
  uint32_t eliminated;
};

// Counts the models of f with the given setting, or without a preprocessor if it is null. The
// solver is local and owns the preprocessor, so the elimination count is copied into the result
// before both are destroyed.
Count countModels(const Cnf& f, const Setting* setting) {
  Solver s;
  for (int v = 0; v < f.numVars; ++v) s.addVar(ATOM_VAR);
  SatElite::SatElite* p = nullptr;
  if (setting != nullptr) {
    p = new SatElite::SatElite(s);
    p->elimPure = setting->elimPure;
    p->maxIters = setting->maxIters;
    p->maxOcc = setting->maxOcc;
    p->maxSeconds = setting->maxSeconds;
    s.strategies().setSatPrePro(std::unique_ptr<SatPreprocessor>(p));
    // The zero test comes first because a step of 0 would not advance the loop. With 3, variables
    // 1, 4, 7 and so on are frozen.
    for (int v = 1; setting->frozenEvery != 0 && v <= f.numVars; v += setting->frozenEvery) {
      s.state(static_cast<Var>(v)).flags |= VarState::frozenFlag;
    }
  }
  zorvane_test::CheckingEnumerator en(f);
  SolveParams params;
  params.enumerator = &en;
  // Loaded as zorvane_test::load does, after the variables were frozen.
  s.startAddConstraints();
  ClauseCreator cc(s);
  bool ok = true;
  for (const auto& clause : f.clauses) {
    // The set drops repeated literals, and a clause holding both x and -x is skipped since it
    // excludes no model.
    std::set<int> lits(clause.begin(), clause.end());
    bool taut = false;
    for (int x : lits) taut |= lits.count(-x) != 0;
    if (taut) continue;
    cc.start();
    for (int x : lits) cc.add(toLit(x));
    if (!cc.create()) {
      ok = false;
      break;
    }
  }
  // A conflict while loading or preprocessing skips the search and leaves the count at 0, which is
  // what brute force gives for an unsatisfiable formula.
  if (ok && s.endAddConstraints(false)) solve(s, 0, params);
  return Count{en.models.size(), en.bad, en.duplicates, p != nullptr ? p->numEliminated() : 0};
}

TEST(SatEliteModels, CountsMatchWithAndWithoutPreprocessing) {
  std::vector<Cnf> formulas;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    formulas.push_back(zorvane_test::random3Sat(14, 20 + 5 * static_cast<int>(seed), seed));
  }
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    formulas.push_back(zorvane_test::randomMixed(14, 14 + 4 * static_cast<int>(seed), 4, seed));
  }
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    formulas.push_back(zorvane_test::randomMixed(16, 20, 12, 100 + seed));
  }
  // Mostly binary clauses: the resolvent check settles these from the
  // watched entries alone.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    formulas.push_back(zorvane_test::randomMixed(14, 16 + 2 * static_cast<int>(seed), 2, 200 + seed));
    formulas.push_back(zorvane_test::randomMixed(13, 18, 3, 300 + seed));
  }
  formulas.push_back(zorvane_test::pigeonhole(4, 3));
  formulas.push_back(zorvane_test::pigeonhole(3, 3));

  uint32_t eliminated = 0;
  for (size_t i = 0; i != formulas.size(); ++i) {
    const uint64_t expected = zorvane_test::bruteForceCount(formulas[i]);
    // The solver alone is compared with brute force first, and the settings then with its result,
    // so a failure shows whether search or preprocessing is involved.
    Count plain = countModels(formulas[i], nullptr);
    EXPECT_EQ(plain.models, expected) << "formula " << i;
    for (const Setting& st : settings) {
      Count c = countModels(formulas[i], &st);
      EXPECT_EQ(c.models, plain.models) << st.name << ", formula " << i;
      EXPECT_EQ(c.bad, 0) << st.name << ", formula " << i;
      EXPECT_EQ(c.duplicates, 0) << st.name << ", formula " << i;
      eliminated += c.eliminated;
    }
  }
  // The formulas must exercise elimination and extension at all.
  EXPECT_GT(eliminated, 100u);
}

}  // namespace
}  // namespace Plenk
