// Restart schedules and the solve driver on real search: every model is
// checked against the formula and counts of models are compared with brute
// force.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/cnf.h"
#include "solver/clause.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

using zorvane_test::CheckingEnumerator;
using zorvane_test::Cnf;

// The schedule is taken by value, so drawing limits here leaves the caller's copy where it was.
// The result holds at least one entry, since first() is stored before n is looked at.
std::vector<uint64_t> limits(RestartSchedule s, int n) {
  std::vector<uint64_t> out{s.first()};
  while (static_cast<int>(out.size()) < n) out.push_back(s.next());
  return out;
}

TEST(RestartSchedule, GeometricLubyAndOuterBound) {
  // Each limit is 100 * 1.5^k cut down to an integer, and the cut must not feed into the next
  // step: 337.5 gives 337, but the next limit is 506 (from 506.25), not the 505 that 337 * 1.5
  // would give.
  EXPECT_EQ(limits(RestartSchedule(1.5, 100, 0), 6),
            (std::vector<uint64_t>{100, 150, 225, 337, 506, 759}));
  // A factor of 0 selects the Luby sequence 1, 1, 2, 1, 1, 2, 4, ... scaled by the base of 32.
  EXPECT_EQ(limits(RestartSchedule(0.0, 32, 0), 9),
            (std::vector<uint64_t>{32, 32, 64, 32, 32, 64, 128, 32, 32}));
  // With an outer bound of 200 the sequence falls back to 100 once the next limit would pass the
  // bound, and each round gets one step further: 100, 150, then 100 to 225, then 100 to 337. That
  // fits a bound growing by the same factor, 200, 300, 450.
  EXPECT_EQ(limits(RestartSchedule(1.5, 100, 200), 9),
            (std::vector<uint64_t>{100, 150, 100, 150, 225, 100, 150, 225, 337}));
  // A base of 0 turns restarts off: no limit at all, instead of a limit of zero conflicts.
  EXPECT_EQ(limits(RestartSchedule(1.5, 0, 0), 3),
            (std::vector<uint64_t>(3, noConflictLimit)));
  const uint32_t lubySeq[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, 1};
  for (uint32_t i = 1; i <= 16; ++i) EXPECT_EQ(luby(i), lubySeq[i - 1]) << i;
  // At an index 2^k - 1 the sequence reaches 2^(k-1), as with 15 giving 8 in the table. The
  // largest 32-bit index is the case k = 32 and must not overflow on the way.
  EXPECT_EQ(luby(0xffffffffu), 0x80000000u);
}

struct Outcome {
  bool sat;
  uint64_t models;
  int bad;
  int duplicates;
};

// Loads f into a fresh solver and searches; maxModels 0 asks for all models. The verdict comes
// from the models the enumerator collected, not from what solve() returns. A formula already
// refused while loading counts as unsatisfiable with no models.
Outcome run(const Cnf& f, uint32_t maxModels, void (*configure)(Solver&, SolveParams&) = nullptr) {
  Solver s;
  SolveParams p;
  if (configure) configure(s, p);
  CheckingEnumerator en(f);
  p.enumerator = &en;
  if (!zorvane_test::load(s, f)) return Outcome{false, 0, 0, 0};
  solve(s, maxModels, p);
  EXPECT_EQ(s.decisionLevel(), s.btLevel());
  return Outcome{!en.models.empty(), en.models.size(), en.bad, en.duplicates};
}

// Strategy variants every search test runs under.
struct Variant {
  const char* name;
  void (*configure)(Solver&, SolveParams&);
};
// The order matters: the pigeonhole test picks "no lookback" by its index 4, and skips it
// elsewhere by its name.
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
  // 34 to 78 clauses over 12 variables, so the ratio runs from about 2.8 to 6.5.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    formulas.push_back(zorvane_test::random3Sat(12, 30 + 4 * static_cast<int>(seed), seed));
  }
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    formulas.push_back(zorvane_test::randomMixed(14, 25 + 3 * static_cast<int>(seed), 6, seed));
  }
  for (const Variant& v : variants) {
    for (size_t i = 0; i != formulas.size(); ++i) {
      uint64_t expected = zorvane_test::bruteForceCount(formulas[i]);
      Outcome all = run(formulas[i], 0, v.configure);
      EXPECT_EQ(all.models, expected) << v.name << " formula " << i;
      EXPECT_EQ(all.bad, 0) << v.name << " formula " << i;
      // A repeated model could make up for a missed one and leave the count right, so duplicates
      // are checked apart from the count.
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
    // Counted once per seed, outside the loop over the variants, because trying assignments of 20
    // variables is the costly part.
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
    // Odd seeds get ratio 3.5 and even seeds 4.67, six formulas of each kind. At 120 variables
    // brute force is out of reach, so only the models and rough verdict totals are checked.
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
  // The variant without learning gets a smaller instance that plain backtracking can exhaust.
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
  // The second fact contradicts the first, so the solver already holds a conflict when solve() is
  // called.
  s.addUnary(negLit(1));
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
  EXPECT_EQ(s.stats().models, 1u);
}

}  // namespace
}  // namespace Plenk
