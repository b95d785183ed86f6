// Probes, failed-literal rounds, binary-implication counts and the initial
// failed-literal detection, on small problems built by hand.
#include <gtest/gtest.h>

#include <vector>

#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

// Copies the trail in order of assignment, so comparisons check the order as well as the contents.
std::vector<Literal> trailOf(const Solver& s) {
  return std::vector<Literal>(s.trail().begin(), s.trail().end());
}

class Probing : public ::testing::Test {
 protected:
  // Variables 1..n; those listed in `bodies` are body variables.
  void makeVars(uint32_t n, std::vector<Var> bodies = {}) {
    // Variables start at 1 while index 0 stays reserved, hence the n + 1 scores that can be
    // indexed directly by variable.
    for (Var v = 1; v <= n; ++v) {
      bool body = false;
      for (Var b : bodies) body |= b == v;
      s.addVar(body ? BODY_VAR : ATOM_VAR);
    }
    s.startAddConstraints();
    scores.resize(n + 1);
  }
  // p -> q
  void implies(Literal p, Literal q) { s.addBinary(complement(p), q, false); }
  // 1 -> 2, 1 -> 3, 2 & 3 -> false: probing 1 fails.
  void failedOne() {
    // Assigning 1 makes both 2 and 3 true, which the last clause forbids. Nothing follows at level
    // 0 until 1 is probed, so plain propagation does not reveal it.
    implies(posLit(1), posLit(2));
    implies(posLit(1), posLit(3));
    s.addBinary(negLit(2), negLit(3), false);
  }

  Solver s;
  PodVector<ProbeScore> scores;
  VarVec touched;
};

// Follows the chain 1, 2, ~3, 4, so the probe counts four literals, its own included. The
// assignment is undone afterwards and only the scores and touched keep what was learnt.
TEST_F(Probing, SuccessfulProbeScoresRecordsAndUndoes) {
  makeVars(5, {3});
  implies(posLit(1), posLit(2));
  implies(posLit(2), negLit(3));
  implies(negLit(3), posLit(4));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.lookahead(posLit(1), scores, touched, 1, true));
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(s.trail().empty());
  EXPECT_EQ(s.stats().choices, 0u);
  EXPECT_EQ(scores[1].posCount(), 4u);  // 1, 2, ~3, 4
  EXPECT_TRUE(scores[1].probed(posLit(1)));
  EXPECT_FALSE(scores[1].probed(negLit(1)));
  // Kinds 1: the body variable 3 is not recorded.
  EXPECT_EQ(std::vector<Var>(touched.begin(), touched.end()), (std::vector<Var>{1, 2, 4}));
  EXPECT_TRUE(scores[2].implied(value_true));
  EXPECT_FALSE(scores[2].implied(value_false));
  EXPECT_FALSE(scores[3].anyImplied());
  // A second probe adds to the implied bits; touched only gets new ones.
  ASSERT_TRUE(s.lookahead(negLit(4), scores, touched, 3, true));
  // The clauses also work backwards: ~4 gives 3, 3 gives ~2, ~2 gives ~1. Kinds 3 admits body
  // variables, so 3 is recorded now and is the one new entry in touched.
  EXPECT_EQ(scores[4].negCount(), 4u);  // ~4, 3, ~2, ~1
  EXPECT_EQ(scores[4].posCount(), 0u);
  EXPECT_TRUE(scores[2].implied(value_true) && scores[2].implied(value_false));
  EXPECT_EQ(std::vector<Var>(touched.begin(), touched.end()), (std::vector<Var>{1, 2, 4, 3}));
  // Without record nothing but the probed literal's count changes.
  touched.clear();
  ASSERT_TRUE(s.lookahead(posLit(5), scores, touched, 3, false));
  EXPECT_TRUE(touched.empty());
  EXPECT_FALSE(scores[5].anyImplied());
  EXPECT_EQ(scores[5].posCount(), 1u);
}

// Probing 1 assigns all 17000 variables, more than the counter can hold. It must stop at 16383,
// which is 2^14 - 1, and not spill into the count for the negative literal.
TEST_F(Probing, CountIsCappedAt16383) {
  const uint32_t n = 17000;
  makeVars(n);
  for (Var v = 2; v <= n; ++v) implies(posLit(1), posLit(v));
  ASSERT_TRUE(s.lookahead(posLit(1), scores, touched, 1, false));
  EXPECT_EQ(scores[1].posCount(), 16383u);
  EXPECT_EQ(scores[1].negCount(), 0u);
  EXPECT_TRUE(s.trail().empty());
}

// A failed probe returns false, backs out to level 0 and leaves ~1 there as a fact. It counts as a
// conflict but not as a choice, and records neither a score nor a touched variable.
TEST_F(Probing, FailedProbeLearnsTheComplementAndIsNoChoice) {
  makeVars(3);
  failedOne();
  EXPECT_FALSE(s.lookahead(posLit(1), scores, touched, 1, true));
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{negLit(1)}));
  EXPECT_EQ(s.stats().conflicts, 1u);
  EXPECT_EQ(s.stats().choices, 0u);
  EXPECT_FALSE(scores[1].probed(posLit(1)));
  EXPECT_TRUE(touched.empty());
}

// The ternary clause becomes an implication only under the assumption 4, so the count 2 covers 1
// and 2. The probe must leave that assumption and its level in place; the one choice counted is
// the assume call.
TEST_F(Probing, ProbeAboveTheTopLevelReturnsToItsLevel) {
  makeVars(4);
  s.addTernary(negLit(4), negLit(1), posLit(2), false);  // 4 & 1 -> 2
  ASSERT_TRUE(s.assume(posLit(4)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.lookahead(posLit(1), scores, touched, 1, true));
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{posLit(4)}));
  EXPECT_EQ(scores[1].posCount(), 2u);
  EXPECT_EQ(s.stats().choices, 1u);
}

// A true result means that a literal failed, with cursor naming its variable and the complement
// already assigned. The scores and touched of the whole round are discarded, as they were gathered
// before the new fact was known.
TEST_F(Probing, RoundStopsAtTheFirstFailedLiteral) {
  makeVars(4);
  // Probing 3 fails; 2 implies 4 is recorded before.
  implies(posLit(3), posLit(1));
  implies(posLit(3), negLit(1));
  implies(negLit(2), negLit(4));
  ASSERT_TRUE(s.propagate());
  Var cursor = 2;
  EXPECT_TRUE(s.failedLiteral(cursor, scores, 1, true, touched));
  EXPECT_EQ(cursor, 3u);
  EXPECT_TRUE(s.isTrue(negLit(3)));
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(touched.empty());
  for (Var v = 0; v <= 4; ++v) EXPECT_EQ(scores[v].word, 0u) << v;
}

TEST_F(Probing, RoundSkipsImpliedLiteralsAndSelectsKinds) {
  makeVars(5, {5});
  implies(negLit(1), negLit(2));  // probing ~1 implies ~2
  implies(posLit(5), posLit(3));
  ASSERT_TRUE(s.propagate());
  Var cursor = 0;
  EXPECT_FALSE(s.failedLiteral(cursor, scores, 1, true, touched));
  // A round that finds nothing returns false and leaves the cursor where it started. The negative
  // literal of 1 is probed first, and since it implies ~2, that literal needs no probe of its own.
  EXPECT_EQ(cursor, 0u);
  EXPECT_TRUE(scores[1].probed(negLit(1)) && scores[1].probed(posLit(1)));
  EXPECT_FALSE(scores[2].probed(negLit(2)));  // already implied by ~1
  EXPECT_TRUE(scores[2].probed(posLit(2)));
  // The body variable is neither probed nor recorded under kinds 1.
  EXPECT_EQ(scores[5].word, 0u);
  // Without both, an atom is probed on its preferred (negative) literal
  // only; a body on its positive one.
  PodVector<ProbeScore> fresh;
  // fresh starts empty and is grown by the call. Kinds 3 selects atoms and bodies.
  EXPECT_FALSE(s.failedLiteral(cursor, fresh, 3, false, touched));
  EXPECT_TRUE(fresh[3].probed(negLit(3)));
  EXPECT_FALSE(fresh[3].probed(posLit(3)));
  EXPECT_TRUE(fresh[5].probed(posLit(5)));
  EXPECT_FALSE(fresh[5].probed(negLit(5)));
  // An atom-and-body variable is probed on both even then.
  s.state(4).flags |= VarState::atomBodyFlag;
  PodVector<ProbeScore> third;
  EXPECT_FALSE(s.failedLiteral(cursor, third, 2, false, touched));
  // Kinds 2 asks for bodies: variable 4 qualifies through its flag, while the plain atom 1 is left
  // alone.
  EXPECT_TRUE(third[4].probed(negLit(4)) && third[4].probed(posLit(4)));
  EXPECT_EQ(third[1].word, 0u);
  EXPECT_EQ(s.stats().choices, 0u);
  EXPECT_EQ(s.stats().conflicts, 0u);
}

// Variable 1 is assigned and the others are bodies, so kinds 1 leaves no candidate. The round must
// still end, with the cursor unchanged and the scores grown to one entry per variable plus index
// 0.
TEST_F(Probing, RoundWithoutSelectedFreeVariablesChangesNothing) {
  makeVars(3, {2, 3});
  s.addUnary(posLit(1));
  ASSERT_TRUE(s.propagate());
  scores.clear();
  Var cursor = 2;
  EXPECT_FALSE(s.failedLiteral(cursor, scores, 1, true, touched));
  EXPECT_EQ(cursor, 2u);
  EXPECT_EQ(scores.size(), 4u);
  for (const ProbeScore& x : scores) EXPECT_EQ(x.word, 0u);
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{posLit(1)}));
  EXPECT_EQ(s.stats().choices, 0u);
  // Old entries survive growth.
  scores.shrink(2);
  // Only indices 0 and 1 remain after the shrink. The next round grows the vector again and must
  // keep the 7 stored here.
  scores[1].setProbed(posLit(1), 7);
  EXPECT_FALSE(s.failedLiteral(cursor, scores, 1, true, touched));
  EXPECT_EQ(scores[1].posCount(), 7u);
}

// The second argument limits how many implied literals are followed in turn after the first one.
// From 1, limit 0 gives 1, 2, 3; limit 1 also follows 2, which adds nothing; limit 2 follows 3 as
// well and reaches 4. A literal already assigned gives 0.
TEST_F(Probing, PropagateBinaryCountsAndRestores) {
  makeVars(5);
  implies(posLit(1), posLit(2));
  implies(posLit(2), posLit(3));
  implies(posLit(3), posLit(4));
  implies(posLit(1), posLit(3));
  s.addUnary(posLit(5));
  ASSERT_TRUE(s.propagate());
  const std::vector<Literal> before = trailOf(s);
  EXPECT_EQ(s.propagateBinary(posLit(5), UINT32_MAX), 0u);
  EXPECT_EQ(s.propagateBinary(negLit(5), 0), 0u);
  EXPECT_EQ(s.propagateBinary(posLit(1), 0), 3u);  // 1 and its own 2, 3
  EXPECT_EQ(s.propagateBinary(posLit(1), 1), 3u);  // 2 adds nothing new
  EXPECT_EQ(s.propagateBinary(posLit(1), 2), 4u);
  EXPECT_EQ(s.propagateBinary(posLit(1), UINT32_MAX), 4u);
  EXPECT_EQ(s.propagateBinary(posLit(4), UINT32_MAX), 1u);
  EXPECT_EQ(s.propagateBinary(negLit(4), UINT32_MAX), 4u);  // ~4, ~3, ~2, ~1
  EXPECT_EQ(trailOf(s), before);
  // The temporary assignments must leave no trace in the propagation queue either, otherwise a
  // later propagate would start at the wrong place.
  EXPECT_EQ(s.queueFront(), s.numAssigned());
  for (Var v = 1; v <= 4; ++v) EXPECT_EQ(s.value(v), value_free) << v;
}

TEST_F(Probing, BinaryScore) {
  makeVars(4);
  // Without binary implications the watch counts are used.
  s.addTernary(posLit(1), posLit(2), posLit(3), false);
  EXPECT_EQ(binaryScore(s, 1), 1u);  // no watch on 1, one on ~1
  implies(posLit(1), posLit(2));
  implies(posLit(1), posLit(3));
  implies(negLit(1), posLit(4));
  // Literal 1 has two binary implications and ~1 has one. The score is their sum plus 1024 times
  // their product, 3 + 2048 = 2051, so variables with implications on both sides rank far higher.
  EXPECT_EQ(binaryScore(s, 1), 2u + 1u + 1024u * 2u);
  // Only ~4 implies something, so the product is 0 and the sum 1 remains.
  EXPECT_EQ(binaryScore(s, 4), 1u);
}

TEST_F(Probing, InitialDetectionLearnsFailedLiteralsAtTheTopLevel) {
  makeVars(6, {6});
  failedOne();
  // ~1 makes 4 fail, but only once ~1 is known: the rounds alternate with
  // simplification.
  s.addTernary(posLit(1), negLit(4), posLit(5), false);
  s.addTernary(posLit(1), negLit(4), negLit(5), false);
  // The body variable 6 fails too, but only atoms are probed.
  implies(posLit(6), posLit(2));
  implies(posLit(6), posLit(3));
  // Probing 1 fails and makes ~1 a fact. The two ternary clauses then shrink to 4 implies 5 and 4
  // implies ~5, so 4 fails in turn. That accounts for the two conflicts counted below; 6 stays
  // free.
  ASSERT_TRUE(s.endAddConstraints(true));
  EXPECT_TRUE(s.isTrue(negLit(1)));
  EXPECT_TRUE(s.isTrue(negLit(4)));
  EXPECT_EQ(s.level(1), 0u);
  EXPECT_EQ(s.level(4), 0u);
  EXPECT_EQ(s.value(6), value_free);
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_EQ(s.stats().choices, 0u);
  EXPECT_EQ(s.stats().conflicts, 2u);
}

TEST_F(Probing, InitialDetectionOnlyWhenAsked) {
  makeVars(3);
  failedOne();
  ASSERT_TRUE(s.endAddConstraints(false));
  EXPECT_EQ(s.value(1), value_free);
  EXPECT_EQ(s.stats().conflicts, 0u);
}

// Once 1 has failed, ~1 is a fact and forces both 3 and ~3 at level 0. With nothing left to undo,
// the result is false and the conflict stays set.
TEST_F(Probing, InitialDetectionFindsContradictions) {
  makeVars(3);
  // Both literals of 1 fail; unit propagation alone sees nothing.
  implies(posLit(1), posLit(2));
  implies(posLit(1), negLit(2));
  implies(negLit(1), posLit(3));
  implies(negLit(1), negLit(3));
  EXPECT_FALSE(s.endAddConstraints(true));
  EXPECT_TRUE(s.hasConflict());
}

// Learnt facts follow from the clauses, so they may shorten the search but must not remove or add
// models. The ten problems have 12 variables and 42 to 60 clauses.
TEST(ProbingSearch, InitialDetectionKeepsModelCounts) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    zorvane_test::Cnf f = zorvane_test::random3Sat(12, 40 + 2 * static_cast<int>(seed), seed);
    Solver s;
    for (int v = 0; v < f.numVars; ++v) s.addVar(ATOM_VAR);
    s.startAddConstraints();
    ClauseCreator cc(s);
    bool ok = true;
    for (const zorvane_test::Clause& cl : f.clauses) {
      cc.start();
      for (int x : cl) cc.add(zorvane_test::toLit(x));
      // After the first failure no further clause is created and solving is skipped. The
      // enumerator then holds no models, which must agree with a brute force count of 0.
      ok = ok && cc.create();
    }
    ok = ok && s.endAddConstraints(true);
    zorvane_test::CheckingEnumerator en(f);
    SolveParams p;
    p.enumerator = &en;
    if (ok) solve(s, 0, p);
    EXPECT_EQ(en.models.size(), zorvane_test::bruteForceCount(f)) << seed;
    EXPECT_EQ(en.bad, 0) << seed;
    EXPECT_EQ(en.duplicates, 0) << seed;
  }
}

}  // namespace
}  // namespace Plenk
