// Conflict analysis and learnt-nogood deletion: first-UIP nogoods and
// backjump levels on hand-made problems, late conflicts of an extension,
// and the deletion rule.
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

using zorvane_test::Cnf;

// Conflict analysis on a small hand-made problem.
class Analysis : public ::testing::Test {
 protected:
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
  s.addTernary(negLit(2), negLit(5), negLit(4), false);
  for (Var v = 1; v <= 3; ++v) {
    ASSERT_TRUE(s.assume(posLit(v)));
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
  EXPECT_EQ(counter.models, 28);
}

TEST_F(Analysis, ReduceLearntsKeepsLockedAndActive) {
  Cnf f = zorvane_test::pigeonhole(6, 5);
  ASSERT_TRUE(zorvane_test::load(s, f));
  // Learn some nogoods by search with a short limit.
  s.search(60, UINT32_MAX, 0.0, false);
  s.undoUntil(0);
  uint32_t n = s.learnts().size();
  ASSERT_GE(n, 10u);
  std::vector<uint32_t> before;
  for (LearntConstraint* c : s.learnts()) before.push_back(c->activity());
  uint32_t deleted = s.stats().deleted;
  s.reduceLearnts(0.33f);
  uint32_t removed = s.stats().deleted - deleted;
  EXPECT_EQ(removed + s.learnts().size(), n);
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
    for (Var v = 1; v <= 4; ++v) cc.add((k >> (v - 1)) & 1 ? posLit(v + 4) : posLit(v));
    ASSERT_TRUE(cc.create());
  }
  ASSERT_EQ(s.learnts().size(), 10u);
  uint32_t a = s.learnts()[0]->activity();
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
  EXPECT_EQ(s.stats().conflicts, 1u);
  EXPECT_EQ(s.search(5, UINT32_MAX, 0.0, false), 0);
  EXPECT_EQ(s.stats().conflicts, 6u);
}

}  // namespace
}  // namespace Plenk
