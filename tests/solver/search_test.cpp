// Conflict analysis, learnt-nogood deletion, restart schedules and the
// solve driver on real search: every model is checked against the formula
// and counts of models are compared with brute force.
#include <gtest/gtest.h>

#include "tests/support/stub_extension.h"

#include <vector>

#include "extension/csp_solver.h"
#include "solver/clause.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

using zorvane_test::CheckingEnumerator;
using zorvane_test::Cnf;

// The first limit comes from first() and the rest from next(), so n counts both and should be at
// least 1.
std::vector<uint64_t> limits(RestartSchedule s, int n) {
  std::vector<uint64_t> out{s.first()};
  while (static_cast<int>(out.size()) < n) out.push_back(s.next());
  return out;
}

TEST(RestartSchedule, GeometricLubyAndOuterBound) {
  // Limits are truncated from the exact power, not from the previous limit: 100 * 1.5^4 is 506.25
  // and gives 506, whereas 337 * 1.5 would give 505.
  EXPECT_EQ(limits(RestartSchedule(1.5, 100, 0), 6),
            (std::vector<uint64_t>{100, 150, 225, 337, 506, 759}));
  // A factor of 0 selects the Luby sequence, scaled by the base of 32.
  EXPECT_EQ(limits(RestartSchedule(0.0, 32, 0), 9),
            (std::vector<uint64_t>{32, 32, 64, 32, 32, 64, 128, 32, 32}));
  // The outer bound of 200 cuts the first run after 150, because 225 would exceed it. Each
  // following run starts again at 100 and gets one step further, to 225 and then to 337.
  EXPECT_EQ(limits(RestartSchedule(1.5, 100, 200), 9),
            (std::vector<uint64_t>{100, 150, 100, 150, 225, 100, 150, 225, 337}));
  // A base of 0 means no conflict limit at any step, whatever the factor.
  EXPECT_EQ(limits(RestartSchedule(1.5, 0, 0), 3),
            (std::vector<uint64_t>(3, noConflictLimit)));
  const uint32_t lubySeq[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, 1};
  for (uint32_t i = 1; i <= 16; ++i) EXPECT_EQ(luby(i), lubySeq[i - 1]) << i;
  // At i = 2^k - 1 the value is 2^(k-1), as with 2 at 3, 4 at 7 and 8 at 15. The largest 32-bit
  // index therefore gives 2^31 and checks that the computation does not overflow.
  EXPECT_EQ(luby(0xffffffffu), 0x80000000u);
}

struct Outcome {
  bool sat;
  uint64_t models;
  int bad;
  int duplicates;
};

// Solves f under one configuration and returns what the enumerator saw. A maxModels of 0 asks for
// all models. The configuration is applied before loading, so its settings are already in force
// while clauses are added. A conflict during loading counts as unsatisfiable with zero models.
Outcome run(const Cnf& f, uint32_t maxModels, void (*configure)(Solver&, SolveParams&) = nullptr) {
  Solver s;
  SolveParams p;
  if (configure) configure(s, p);
  CheckingEnumerator en(f);
  p.enumerator = &en;
  if (!zorvane_test::load(s, f)) return Outcome{false, 0, 0, 0};
  solve(s, maxModels, p);
  // Checked on every solved formula: the driver must leave no search decisions behind when it
  // returns.
  EXPECT_EQ(s.decisionLevel(), s.btLevel());
  return Outcome{!en.models.empty(), en.models.size(), en.bad, en.duplicates};
}

// Strategy variants every search test runs under.
struct Variant {
  const char* name;
  void (*configure)(Solver&, SolveParams&);
};
// The lambdas capture nothing, so they convert to the plain function pointer in Variant. The
// pigeonhole test relies on this table twice: it skips an entry by the name "no lookback" and
// picks the same one as variants[4], so entries must not be inserted before it or renamed without
// adapting that test.
const Variant variants[] = {
    {"default", nullptr},
    {"local strengthening", [](Solver& s, SolveParams&) { s.strategies().strengthenMode = 1; }},
    {"recursive strengthening", [](Solver& s, SolveParams&) { s.strategies().strengthenMode = 2; }},
    {"no strengthening", [](Solver& s, SolveParams&) { s.strategies().strengthenAntecedents = 0; }},
    {"no lookback", [](Solver& s, SolveParams&) { s.strategies().noLookback = 1; }},
    {"luby, short restarts", [](Solver&, SolveParams& p) {
       p.restartFactor = 0;
       p.restartBase = 2;
     }},
    {"frequent restarts, reduce, shuffle", [](Solver& s, SolveParams& p) {
       // The formulas are small, so limits this low are needed for restarts and reductions to come
       // due before the search is over.
       p.restartBase = 3;
       p.restartOuter = 10;
       p.reduceOnRestart = true;
       p.reduceBase = 50;
       p.shuffleFirst = 2;
       p.shuffleNext = 3;
       s.strategies().randomWatches = true;
     }},
    {"random runs and decisions", [](Solver&, SolveParams& p) {
       p.randomRuns = 3;
       p.randomRunConflicts = 5;
       p.randomFrequency = 0.2;
     }},
    {"local restarts, bounded", [](Solver& s, SolveParams& p) {
       p.localRestarts = true;
       p.restartBase = 4;
       p.boundedRestarts = true;
       s.strategies().saveProgress = true;
     }},
    {"no contraction limit hit, no reduce", [](Solver& s, SolveParams& p) {
       s.strategies().contraction = 5;
       p.reduceBase = 0;
     }},
};

TEST(Search, VerdictsAndModelCountsMatchBruteForce) {
  // Small formulas below, at and above the phase transition, plus mixed
  // clause lengths.
  std::vector<Cnf> formulas;
  // Twelve variables with 34 to 78 clauses, a ratio from about 2.8 to 6.5. The phase transition of
  // random 3-SAT lies near 4.27.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    formulas.push_back(zorvane_test::random3Sat(12, 30 + 4 * static_cast<int>(seed), seed));
  }
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    formulas.push_back(zorvane_test::randomMixed(14, 25 + 3 * static_cast<int>(seed), 6, seed));
  }
  for (const Variant& v : variants) {
    for (size_t i = 0; i != formulas.size(); ++i) {
      uint64_t expected = zorvane_test::bruteForceCount(formulas[i]);
      // The full enumeration checks that search carries on correctly after a model, with none lost
      // and none repeated. The run below with a limit of 1 checks the verdict when search stops
      // early.
      Outcome all = run(formulas[i], 0, v.configure);
      EXPECT_EQ(all.models, expected) << v.name << " formula " << i;
      EXPECT_EQ(all.bad, 0) << v.name << " formula " << i;
      EXPECT_EQ(all.duplicates, 0) << v.name << " formula " << i;
      Outcome one = run(formulas[i], 1, v.configure);
      EXPECT_EQ(one.sat, expected != 0) << v.name << " formula " << i;
      EXPECT_EQ(one.bad, 0) << v.name << " formula " << i;
    }
  }
}

TEST(Search, VerdictsOnTwentyVariables) {
  for (uint32_t seed = 100; seed != 110; ++seed) {
    Cnf f = zorvane_test::random3Sat(20, 91, seed);  // ratio 4.55
    // Brute force faces 2^20 assignments here, so it runs once per formula, outside the loop over
    // the variants.
    bool expected = zorvane_test::bruteForceCount(f) != 0;
    for (const Variant& v : variants) {
      Outcome o = run(f, 1, v.configure);
      EXPECT_EQ(o.sat, expected) << v.name << " seed " << seed;
      EXPECT_EQ(o.bad, 0) << v.name << " seed " << seed;
    }
  }
}

TEST(Search, LargerRandomFormulasGiveValidModels) {
  int sat = 0, unsat = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // Too large for brute force, so a reported model is checked against the formula while an
    // unsatisfiable verdict is only counted. The six odd seeds get 420 clauses and the six even
    // ones 560, which is where the lower bound of 6 on sat comes from.
    Cnf f = zorvane_test::random3Sat(120, seed % 2 ? 420 : 560, seed);
    Outcome o = run(f, 1);
    EXPECT_EQ(o.bad, 0) << seed;
    (o.sat ? sat : unsat) += 1;
  }
  // Ratio 3.5 is almost surely satisfiable, 4.67 mostly not.
  EXPECT_GE(sat, 6);
  EXPECT_GE(unsat, 1);
}

TEST(Search, PigeonholeIsUnsatisfiable) {
  for (const Variant& v : variants) {
    if (std::string(v.name) == "no lookback") continue;  // exponential without learning
    Outcome o = run(zorvane_test::pigeonhole(7, 6), 1, v.configure);
    EXPECT_FALSE(o.sat) << v.name;
  }
  // The variant without learning gets a smaller instance, which it can exhaust.
  Outcome small = run(zorvane_test::pigeonhole(5, 4), 0, variants[4].configure);
  EXPECT_FALSE(small.sat);
  // 4 pigeons in 4 holes: 4! placements, each pigeon in exactly... at least
  // one hole and no two sharing one.
  Cnf f = zorvane_test::pigeonhole(4, 4);
  EXPECT_EQ(run(f, 0).models, zorvane_test::bruteForceCount(f));
}

TEST(Search, SolveOnAConflictReportsNothing) {
  Solver s;
  s.addVar(ATOM_VAR);
  s.startAddConstraints();
  s.addUnary(posLit(1));
  s.addUnary(negLit(1));
  // The empty formula accepts any assignment, so bad would stay 0 even if a model were reported;
  // the test therefore looks at the models themselves.
  Cnf none;
  CheckingEnumerator en(none);
  SolveParams p;
  p.enumerator = &en;
  EXPECT_FALSE(solve(s, 0, p));
  EXPECT_TRUE(en.models.empty());
}

TEST(Search, OneModelWithTheDefaultEnumerator) {
  Cnf f = zorvane_test::random3Sat(10, 20, 7);
  Solver s;
  ASSERT_TRUE(zorvane_test::load(s, f));
  SolveParams p;
  EXPECT_TRUE(solve(s, 1, p));
  // No enumerator is set in the parameters, so the solver's own statistics are the place to see
  // that a model was found.
  EXPECT_EQ(s.stats().models, 1u);
}

// Conflict analysis on a small hand-made problem.
class Analysis : public ::testing::Test {
 protected:
  // Opens the constraint phase and leaves it there. Tests using it add short clauses directly and
  // drive assume, propagate and resolveConflict by hand.
  void makeVars(uint32_t n) {
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  Solver s;
};

TEST_F(Analysis, ConflictAtLevelOneLearnsAFactAtLevelZero) {
  makeVars(3);
  // 1 -> 2, 1 -> 3, (~2 v ~3): deciding 1 fails, ~1 becomes a fact.
  s.addBinary(negLit(1), posLit(2), false);
  s.addBinary(negLit(1), posLit(3), false);
  s.addBinary(negLit(2), negLit(3), false);
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_FALSE(s.propagate());
  ASSERT_TRUE(s.resolveConflict());
  // The learnt nogood is the single literal 1, which has no other level to return to, so the
  // solver goes back to level 0.
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(s.isTrue(negLit(1)));
  EXPECT_EQ(s.stats().conflicts, 1u);
  EXPECT_EQ(s.stats().learnts, 1u);  // asserting unit nogood counted
}

TEST_F(Analysis, FirstUipAndBackjumpLevel) {
  makeVars(6);
  // Level 1: 1. Level 2: 2. Level 3: 3 -> 4, (1 & 4) -> 5, (2 & 5) -> ~4 conflict
  s.addBinary(negLit(3), posLit(4), false);
  s.addTernary(negLit(1), negLit(4), posLit(5), false);
  // Resolving the violated clause {~2, ~5, ~4} with the reason of 5, {~1, ~4, 5}, gives {~1, ~2,
  // ~4}. Literal 4 is then the only one from level 3, which stops the analysis, and the highest
  // remaining level is 2.
  s.addTernary(negLit(2), negLit(5), negLit(4), false);
  for (Var v = 1; v <= 3; ++v) {
    ASSERT_TRUE(s.assume(posLit(v)));
    // The third decision is left unpropagated, since its propagation is the one expected to fail.
    if (v < 3) {
      ASSERT_TRUE(s.propagate());
    }
  }
  ASSERT_FALSE(s.propagate());
  ASSERT_TRUE(s.resolveConflict());
  // UIP is 4: the learnt nogood {1, 2, 4} asserts ~4 at level 2.
  EXPECT_EQ(s.decisionLevel(), 2u);
  EXPECT_TRUE(s.isTrue(negLit(4)));
  EXPECT_EQ(s.level(4), 2u);
  LitVec r;
  s.reason(4).reason(negLit(4), r);
  std::vector<Literal> rv(r.begin(), r.end());
  // The order of the literals in a reason is not part of what is tested, so they are sorted before
  // comparing.
  std::sort(rv.begin(), rv.end());
  EXPECT_EQ(rv, (std::vector<Literal>{posLit(1), posLit(2)}));
  // Seen marks are clean after analysis.
  for (Var v = 1; v <= 6; ++v) EXPECT_EQ(s.state(v).seen, 0) << v;
}

TEST_F(Analysis, WithoutLookbackConflictsBacktrackChronologically) {
  s.strategies().noLookback = 1;
  makeVars(3);
  s.addBinary(negLit(2), posLit(3), false);
  s.addBinary(negLit(2), negLit(3), false);
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_TRUE(s.assume(posLit(2)));
  ASSERT_FALSE(s.propagate());
  ASSERT_TRUE(s.resolveConflict());
  // With learning, the conflict would yield the fact ~2 at level 0. Here just the last decision is
  // undone and flipped, so ~2 holds at level 1 and nothing is learnt.
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_TRUE(s.isTrue(negLit(2)));
  EXPECT_TRUE(s.learnts().empty());
  EXPECT_EQ(s.stats().learnts, 0u);
}

// Enforces the nogood `nogood` (with `at` true as well) lazily: it reports
// the conflict {nogood} once one of those literals is newly assigned and
// all of them are true.
class LateConflictExtension : public zorvane_test::StubExtension {
 public:
  explicit LateConflictExtension(Solver& s) : s_(s) {}
  bool isTAtomLiteral(Literal) const override { return true; }
  // Stays silent until a new literal is `at` or belongs to the nogood, and `at` and the whole
  // nogood are true. The conflict is stored as the true literals themselves, not as a clause of
  // their complements, and returning false signals it.
  bool propagate(const LitVec& lits, bool&) override {
    bool touched = false;
    for (Literal p : lits) {
      touched |= p == at;
      for (Literal q : nogood) touched |= p == q;
    }
    if (!touched || !s_.isTrue(at)) return true;
    for (Literal q : nogood) {
      if (!s_.isTrue(q)) return true;
    }
    // The buffer belongs to the solver and may hold an older conflict, so it is emptied first.
    s_.conflict().clear();
    for (Literal q : nogood) s_.conflict().push_back(q);
    return false;
  }
  Literal at = 0;
  std::vector<Literal> nogood;

 private:
  Solver& s_;
};

TEST_F(Analysis, ConflictWithoutLiteralsOfTheCurrentLevelIsResolved) {
  makeVars(5);
  LateConflictExtension ext(s);
  ext.setSolver(s);
  ext.at = posLit(4);
  ext.nogood = {posLit(1), posLit(2)};
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_TRUE(s.assume(posLit(2)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(posLit(3)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(posLit(4)));
  ASSERT_FALSE(s.propagate());
  // The nogood {1, 2} lies on levels 1 and 2 only.
  ASSERT_TRUE(s.resolveConflict());
  // The nogood has been violated since level 2 but is noticed at level 4. Analysis has to treat
  // level 2 as the conflict level: 2 is the only literal there, so its complement is asserted at
  // level 1, the level of the other literal.
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_TRUE(s.isTrue(negLit(2)));
  for (Var v = 1; v <= 5; ++v) EXPECT_EQ(s.state(v).seen, 0) << v;

  // With the whole search: the extension's nogood is respected in every model.
  Solver t;
  for (int i = 0; i < 5; ++i) t.addVar(ATOM_VAR);
  t.startAddConstraints();
  LateConflictExtension ext2(t);
  ext2.setSolver(t);
  ext2.at = posLit(5);
  ext2.nogood = {posLit(1), posLit(2), posLit(5)};
  ASSERT_TRUE(t.endAddConstraints(false));
  struct Counter : Enumerator {
    void reportModel(Solver& s) override {
      ++models;
      if (s.isTrue(posLit(1)) && s.isTrue(posLit(2)) && s.isTrue(posLit(5))) ++bad;
    }
    int models = 0, bad = 0;
  } counter;
  SolveParams p;
  p.enumerator = &counter;
  solve(t, 0, p);
  EXPECT_EQ(counter.bad, 0);
  // Five free variables have 32 assignments; those with 1, 2 and 5 true leave 3 and 4 open, so 4
  // are excluded.
  EXPECT_EQ(counter.models, 28);
}

TEST_F(Analysis, ReduceLearntsKeepsLockedAndActive) {
  Cnf f = zorvane_test::pigeonhole(6, 5);
  ASSERT_TRUE(zorvane_test::load(s, f));
  // Learn some nogoods by search with a short limit.
  s.search(60, UINT32_MAX, 0.0, false);
  // Back at level 0, nogoods that served as reasons for higher assignments are no longer locked by
  // them.
  s.undoUntil(0);
  uint32_t n = s.learnts().size();
  ASSERT_GE(n, 10u);
  std::vector<uint32_t> before;
  for (LearntConstraint* c : s.learnts()) before.push_back(c->activity());
  uint32_t deleted = s.stats().deleted;
  s.reduceLearnts(0.33f);
  uint32_t removed = s.stats().deleted - deleted;
  EXPECT_EQ(removed + s.learnts().size(), n);
  // The fraction is an upper bound, since nogoods that must be kept may lower the number removed.
  // With the sum above, it also ensures that each nogood is either still listed or counted as
  // deleted.
  EXPECT_LE(removed, static_cast<uint32_t>(n * 0.33));
  // Search still works after the reduction.
  SolveParams p;
  EXPECT_FALSE(solve(s, 1, p));
}

TEST(ReduceLearnts, CountsOfTheDeletionRule) {
  // Ten unlocked learnt clauses of equal activity: 0.33 deletes three.
  Solver s;
  for (int i = 0; i < 8; ++i) s.addVar(ATOM_VAR);
  s.startAddConstraints();
  ClauseCreator cc(s);
  for (int k = 0; k < 10; ++k) {
    cc.start(CT_CONFLICT);
    // Bit v - 1 of k chooses between v and v + 4, so k = 5 gives {5, 2, 7, 4}. This makes ten
    // different clauses that are all stored as learnt ones.
    for (Var v = 1; v <= 4; ++v) cc.add((k >> (v - 1)) & 1 ? posLit(v + 4) : posLit(v));
    ASSERT_TRUE(cc.create());
  }
  ASSERT_EQ(s.learnts().size(), 10u);
  uint32_t a = s.learnts()[0]->activity();
  // 10 * 0.33 is 3.3 and is rounded down to 3. The seven survivors have their activity halved, so
  // old merit fades from one reduction to the next.
  s.reduceLearnts(0.33f);
  EXPECT_EQ(s.learnts().size(), 7u);
  EXPECT_EQ(s.stats().deleted, 3u);
  for (LearntConstraint* c : s.learnts()) EXPECT_EQ(c->activity(), a >> 1);
  s.reduceLearnts(1.0f);
  EXPECT_TRUE(s.learnts().empty());
  EXPECT_EQ(s.stats().deleted, 10u);
}

TEST(ReduceLearnts, LockedNogoodsSurviveAndAreHalved) {
  Solver s;
  for (int i = 0; i < 5; ++i) s.addVar(ATOM_VAR);
  s.startAddConstraints();
  ClauseCreator cc(s);
  // With 2, 3 and 4 false, the clause {1, 2, 3, 4} asserts 1 as soon as it is created and becomes
  // its reason. Deleting it would leave that assignment without an antecedent, so it must survive
  // even a fraction of 1.0.
  for (Var v = 2; v <= 4; ++v) s.assume(negLit(v));
  cc.startAsserting(CT_CONFLICT, posLit(1)).add(posLit(2)).add(posLit(3)).add(posLit(4));
  ASSERT_TRUE(cc.create());
  ASSERT_EQ(s.learnts().size(), 1u);
  ASSERT_TRUE(s.learnts()[0]->locked(s));
  uint32_t a = s.learnts()[0]->activity();
  s.reduceLearnts(1.0f);
  ASSERT_EQ(s.learnts().size(), 1u);
  EXPECT_EQ(s.learnts()[0]->activity(), a >> 1);
  EXPECT_EQ(s.stats().deleted, 0u);
}

TEST(Search, ZeroConflictLimitIsNotUnlimited) {
  Cnf f = zorvane_test::pigeonhole(8, 7);
  Solver s;
  ASSERT_TRUE(zorvane_test::load(s, f));
  EXPECT_EQ(s.search(0, UINT32_MAX, 0.0, false), 0);
  // The limit is tested after a conflict has been handled, so a limit of 0 still allows one. In a
  // restart schedule, by contrast, a base of 0 means unlimited.
  EXPECT_EQ(s.stats().conflicts, 1u);
  EXPECT_EQ(s.search(5, UINT32_MAX, 0.0, false), 0);
  // The limit applies to each call rather than to the running total: 5 more conflicts after the
  // first make 6. The returned 0 means undecided, so the instance must be too hard to be settled
  // within these few conflicts.
  EXPECT_EQ(s.stats().conflicts, 6u);
}

}  // namespace
}  // namespace Plenk
