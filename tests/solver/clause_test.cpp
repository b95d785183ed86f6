// ClauseCreator forms, clause watches and propagation, contraction.
#include <gtest/gtest.h>

#include <vector>

#include "solver/clause.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

class ClauseTest : public ::testing::Test {
 protected:
  void makeVars(uint32_t n) {
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  Solver s;
};

TEST_F(ClauseTest, TrueLiteralAtLevelZeroSatisfiesTheClause) {
  makeVars(3);
  s.force(posLit(1), Antecedent());
  ClauseCreator cc(s);
  cc.start().add(posLit(1)).add(posLit(1)).add(posLit(2));
  EXPECT_TRUE(cc.create());
  EXPECT_EQ(s.numBinary(), 0u);
  EXPECT_EQ(s.numWatches(negLit(2)), 0u);
}

TEST_F(ClauseTest, EmptyClauseLeavesLiteralZeroAsConflict) {
  makeVars(1);
  s.force(negLit(1), Antecedent());
  ClauseCreator cc(s);
  cc.start().add(posLit(1));  // false at level 0: not added
  EXPECT_FALSE(cc.create());
  ASSERT_EQ(s.conflict().size(), 1u);
  EXPECT_EQ(s.conflict()[0], 0u);
}

TEST_F(ClauseTest, ShortClausesBecomeImplications) {
  makeVars(4);
  ClauseCreator cc(s);
  Clause* out = reinterpret_cast<Clause*>(1);
  ASSERT_TRUE(cc.start().add(posLit(1)).add(posLit(2)).create(&out));
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(cc.start().add(posLit(1)).add(posLit(2)).add(posLit(3)).create());
  EXPECT_EQ(s.numBinary(), 1u);
  EXPECT_EQ(s.numTernary(), 1u);
  EXPECT_TRUE(s.constraints().empty());
  ASSERT_TRUE(cc.start().add(posLit(4)).create());
  EXPECT_TRUE(s.isTrue(posLit(4)));
  EXPECT_EQ(s.stats().learnts, 0u);
}

TEST_F(ClauseTest, AssertingLearntTernaryIsCountedAndForced) {
  makeVars(3);
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.assume(negLit(3)));
  s.undoUntil(2);
  ClauseCreator cc(s);
  cc.startAsserting(CT_CONFLICT, posLit(1)).add(posLit(2)).add(posLit(3));
  ASSERT_TRUE(cc.create());
  EXPECT_TRUE(s.isTrue(posLit(1)));
  EXPECT_EQ(s.stats().learnts, 1u);
  EXPECT_EQ(s.stats().learntTernary, 1u);
  EXPECT_EQ(s.stats().learntLits[0], 3u);
  LitVec r;
  s.reason(1).reason(posLit(1), r);
  EXPECT_EQ(std::vector<Literal>(r.begin(), r.end()), (std::vector<Literal>{negLit(2), negLit(3)}));
}

TEST_F(ClauseTest, AssertingWithASingleLiteralReadsNothingPastTheEnd) {
  makeVars(1);
  ClauseCreator cc(s);
  cc.startAsserting(CT_CONFLICT, posLit(1));
  ASSERT_TRUE(cc.create());
  EXPECT_TRUE(s.isTrue(posLit(1)));
  cc.start(CT_CONFLICT).add(posLit(1));
  EXPECT_TRUE(cc.create());
}

TEST_F(ClauseTest, StaticClauseWatchesShortestListsFirstAndLastOnTies) {
  makeVars(8);
  ClauseCreator cc(s);
  Clause* c = nullptr;
  ASSERT_TRUE(cc.start().add(posLit(1)).add(posLit(2)).add(posLit(3)).add(posLit(4)).create(&c));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(s.hasWatch(negLit(1), c));
  EXPECT_TRUE(s.hasWatch(negLit(4), c));
  EXPECT_FALSE(s.hasWatch(negLit(2), c));

  // Now ~5 and ~8 have a watch each: the middle literals win.
  Clause* d = nullptr;
  ASSERT_TRUE(cc.start().add(posLit(5)).add(posLit(6)).add(posLit(7)).add(posLit(8)).create());
  ASSERT_TRUE(cc.start().add(posLit(5)).add(posLit(6)).add(posLit(7)).add(posLit(8)).create(&d));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(s.hasWatch(negLit(6), d));
  EXPECT_TRUE(s.hasWatch(negLit(7), d));
}

TEST_F(ClauseTest, LongClausePropagatesInBothDirections) {
  makeVars(6);
  ClauseCreator cc(s);
  Clause* c = nullptr;
  for (Var v = 1; v <= 6; ++v) cc.add(posLit(v));
  ASSERT_TRUE(cc.create(&c));
  ASSERT_TRUE(s.endAddConstraints(false));
  // Falsify from the middle outwards; the last free literal is forced.
  const Var order[] = {3, 1, 6, 4, 2};
  for (Var v : order) {
    ASSERT_TRUE(s.assume(negLit(v)));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(posLit(5)));
  EXPECT_EQ(s.reason(5).constraint(), c);
  EXPECT_TRUE(c->locked(s));
  LitVec r;
  c->reason(posLit(5), r);
  EXPECT_EQ(r.size(), 5u);
  // One more falsification of the forced literal is a conflict.
  s.undoUntil(0);
  for (Var v : {1u, 2u, 3u, 4u, 5u}) ASSERT_TRUE(s.assume(negLit(v)));
  ASSERT_TRUE(s.force(negLit(6), Antecedent()));
  EXPECT_FALSE(s.propagate());
}

// A learnt clause over 1 (asserting) and n - 1 false literals spread over
// the levels 1 .. n - 1, created after a backjump to level n - 1.
Clause* makeLongLearnt(Solver& s, uint32_t n) {
  for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
  s.startAddConstraints();
  for (Var v = 2; v <= n; ++v) s.assume(negLit(v));
  s.undoUntil(n - 1);
  ClauseCreator cc(s);
  cc.startAsserting(CT_CONFLICT, posLit(1));
  for (Var v = 2; v <= n; ++v) cc.add(posLit(v));
  Clause* c = nullptr;
  EXPECT_TRUE(cc.create(&c));
  return c;
}

TEST(ClauseContraction, StartsAtTheContractionLimit) {
  Solver below;
  Clause* c = makeLongLearnt(below, 249);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->isContracted());
  EXPECT_EQ(c->size(), 249u);

  Solver at;
  Clause* d = makeLongLearnt(at, 250);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isContracted());
  EXPECT_EQ(d->fullSize(), 250u);
  EXPECT_TRUE(at.isTrue(posLit(1)));
  // The reason still covers every literal, hidden ones included.
  LitVec r;
  d->reason(posLit(1), r);
  EXPECT_EQ(r.size(), 249u);
}

TEST(ClauseContraction, HiddenLiteralsReturnAsLevelsAreUndone) {
  Solver s;
  const uint32_t n = 260;
  Clause* c = makeLongLearnt(s, n);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->isContracted());
  uint32_t visible = c->size();
  EXPECT_LT(visible, n);
  s.undoUntil(n - 10);
  EXPECT_GT(c->size(), visible);
  EXPECT_TRUE(c->isContracted());
  s.undoUntil(0);
  EXPECT_FALSE(c->isContracted());
  EXPECT_EQ(c->size(), n);

  // With everything visible again the clause propagates as a whole: the
  // marker is no longer mistaken for the other watch.
  for (Var v = 1; v < n; ++v) {
    ASSERT_TRUE(s.assume(negLit(v)));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(posLit(n)));
}

TEST(ClauseContraction, ContractedClauseStillPropagatesWhileHidden) {
  Solver s;
  const uint32_t n = 300;
  Clause* c = makeLongLearnt(s, n);
  ASSERT_TRUE(c->isContracted());
  // Undo just above the first hidden level and falsify what became free,
  // except one literal: that one must be forced by the clause.
  s.undoUntil(n - 3);
  std::vector<Var> freeVars;
  for (Var v = 1; v <= n; ++v) {
    if (s.value(v) == value_free) freeVars.push_back(v);
  }
  ASSERT_GE(freeVars.size(), 2u);
  for (size_t k = 0; k + 1 < freeVars.size(); ++k) {
    ASSERT_TRUE(s.assume(negLit(freeVars[k])));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(posLit(freeVars.back())));
}

TEST_F(ClauseTest, SimplifyRemovesFalseLiteralsAndSatisfiedClauses) {
  makeVars(6);
  ClauseCreator cc(s);
  Clause* shrinking = nullptr;
  Clause* satisfied = nullptr;
  ASSERT_TRUE(cc.start().add(posLit(1)).add(posLit(2)).add(posLit(3)).add(posLit(4)).create(&shrinking));
  ASSERT_TRUE(cc.start().add(posLit(5)).add(posLit(2)).add(posLit(3)).add(posLit(4)).create(&satisfied));
  ASSERT_EQ(s.constraints().size(), 2u);
  s.addUnary(negLit(1));
  s.addUnary(posLit(5));
  ASSERT_TRUE(s.simplify());
  // (1 v 2 v 3 v 4) became the ternary (2 v 3 v 4); the other is satisfied.
  EXPECT_TRUE(s.constraints().empty());
  EXPECT_EQ(s.numTernary(), 1u);
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(4)));
}

}  // namespace
}  // namespace Plenk
