// Failed-literal detection as a heuristic: the kind resolved from the
// variables, where rounds run, the decisions it takes itself and those it
// leaves to the heuristic it wraps.
#include <gtest/gtest.h>

#include <vector>

#include "solver/clause.h"
#include "solver/heuristic_berkmin.h"
#include "solver/lookahead.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

class LookaheadTest : public ::testing::Test {
 protected:
  void make(Lookahead* heuristic, uint32_t n) {
    h = heuristic;
    s.strategies().setHeuristic(std::unique_ptr<DecisionHeuristic>(h));
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  void done() { ASSERT_TRUE(s.endAddConstraints(false)); }
  // p -> q
  void implies(Literal p, Literal q) { s.addBinary(complement(p), q, false); }
  // Probing p fails: p -> a, p -> b, not both a and b.
  void fails(Literal p, Var a, Var b) {
    implies(p, posLit(a));
    implies(p, posLit(b));
    s.addBinary(negLit(a), negLit(b), false);
  }

  Solver s;
  Lookahead* h = nullptr;
};

TEST(LookaheadKind, AutoKindFromTheVariables) {
  struct Case {
    uint32_t bodies, atoms, both;
    int kind;
  };
  const Case cases[] = {
      {10, 4, 0, 1}, {4, 10, 0, 2}, {6, 8, 0, 3}, {0, 0, 0, 3}, {2, 0, 3, 3}, {0, 8, 2, 2},
  };
  for (const Case& c : cases) {
    Solver s;
    Lookahead* h = new Lookahead(0, nullptr);
    s.strategies().setHeuristic(std::unique_ptr<DecisionHeuristic>(h));
    for (uint32_t i = 0; i != c.bodies; ++i) s.addVar(BODY_VAR);
    for (uint32_t i = 0; i != c.atoms; ++i) s.addVar(ATOM_VAR);
    for (uint32_t i = 0; i != c.both; ++i) {
      s.state(s.addVar(ATOM_VAR)).flags |= VarState::atomBodyFlag;
    }
    s.startAddConstraints();
    EXPECT_EQ(h->kind(), c.kind) << c.bodies << " " << c.atoms << " " << c.both;
  }
}

TEST_F(LookaheadTest, TopLevelRoundsRunInSimplify) {
  make(new Lookahead(1, std::make_unique<SelectFirst>()), 4);
  fails(posLit(1), 2, 3);
  done();
  EXPECT_TRUE(s.isTrue(negLit(1)));
  EXPECT_EQ(s.level(1), 0u);
  EXPECT_EQ(s.stats().conflicts, 1u);
}

TEST_F(LookaheadTest, ContradictionMetWhileAddingSurvivesTheTopLevelRound) {
  make(new Lookahead(3, nullptr), 2);
  ClauseCreator cc(s);
  ASSERT_FALSE(cc.start().create());  // the empty clause
  EXPECT_FALSE(s.endAddConstraints(true));
  EXPECT_TRUE(s.hasConflict());
}

// Forces the complement of a top-level fact for a reason that holds at the
// top level as well, whichever of its watched literals becomes true: a
// probe then meets a conflict that no decision can resolve.
class TopLevelContradiction : public Constraint {
 public:
  TopLevelContradiction(Literal fact, Literal why) : fact_(fact), why_(why) {}
  PropResult propagate(const Literal&, uint32_t&, Solver& s) override {
    return PropResult(s.force(complement(fact_), Antecedent(this)), true);
  }
  void reason(const Literal&, LitVec& out) override { out.push_back(why_); }
  ConstraintType type() const override { return CT_STATIC; }

 private:
  Literal fact_, why_;
};

TEST_F(LookaheadTest, UnresolvableProbeConflictFailsTheTopLevelRound) {
  make(new Lookahead(1, std::make_unique<SelectFirst>()), 3);
  ASSERT_TRUE(s.addUnary(posLit(2)));
  ASSERT_TRUE(s.addUnary(posLit(3)));
  TopLevelContradiction c(posLit(2), posLit(3));
  s.addWatch(posLit(1), &c, 0);
  s.addWatch(negLit(1), &c, 0);
  EXPECT_FALSE(s.endAddConstraints(false));
  EXPECT_TRUE(s.hasConflict());
}

TEST_F(LookaheadTest, NoProbingAtLevelZeroButBeforeEveryDecisionAbove) {
  make(new Lookahead(1, std::make_unique<PlenkBerkmin>(0, true)), 6);
  done();
  // Facts the top-level round has not seen: 4 fails, and so does 6 under 5.
  fails(posLit(4), 2, 3);
  s.addTernary(negLit(5), negLit(6), posLit(1), false);
  s.addTernary(negLit(5), negLit(6), negLit(1), false);
  EXPECT_EQ(h->select(s), 0u);  // the wrapper decided itself
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_EQ(s.stats().choices, 1u);
  EXPECT_EQ(s.stats().conflicts, 0u);
  EXPECT_EQ(s.value(4), value_free);

  s.undoUntil(0);
  ASSERT_TRUE(s.assume(posLit(5)));
  ASSERT_TRUE(s.propagate());
  EXPECT_EQ(h->select(s), 0u);  // 4 failed: its complement is a fact
  EXPECT_EQ(s.stats().conflicts, 1u);
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(s.isTrue(negLit(4)));

  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(posLit(5)));
  ASSERT_TRUE(s.propagate());
  EXPECT_EQ(h->select(s), 0u);  // 6 fails under 5
  EXPECT_EQ(s.stats().conflicts, 2u);
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_TRUE(s.isTrue(negLit(6)));

  ASSERT_TRUE(s.propagate());
  const uint64_t choices = s.stats().choices;
  EXPECT_EQ(h->select(s), 0u);  // nothing fails: BerkMin's literal is decided
  EXPECT_EQ(s.stats().conflicts, 2u);
  EXPECT_EQ(s.decisionLevel(), 2u);
  EXPECT_EQ(s.stats().choices, choices + 1);
}

TEST_F(LookaheadTest, SavedValueOverridesTheWrappedChoice) {
  make(new Lookahead(1, std::make_unique<SelectFirst>()), 3);
  done();
  s.strategies().saveProgress = true;
  s.state(1).flags |= value_true;
  EXPECT_EQ(h->select(s), 0u);
  EXPECT_EQ(s.decision(1), posLit(1));
}

TEST_F(LookaheadTest, UnitChoiceWithoutProbesTakesTheFirstFreeVariable) {
  make(new Lookahead(2, nullptr), 3);  // bodies only: nothing is probed
  done();
  EXPECT_EQ(h->select(s), negLit(1));
  ASSERT_TRUE(s.assume(posLit(1)));
  s.state(2).flags |= VarState::bodyFlag;
  EXPECT_EQ(h->select(s), posLit(2));
}

TEST_F(LookaheadTest, HybridUnitChoiceTakesTheLargestCount) {
  make(new Lookahead(3, nullptr), 8);
  for (Var v = 3; v <= 6; ++v) implies(negLit(2), negLit(v));
  done();
  EXPECT_EQ(h->select(s), negLit(2));
}

TEST_F(LookaheadTest, AtomUnitChoiceMaximisesTheSmallerCount) {
  make(new Lookahead(1, nullptr), 12);
  for (Var v = 3; v <= 5; ++v) implies(posLit(1), posLit(v));  // 1 assigns 4
  for (Var v = 6; v <= 7; ++v) implies(negLit(1), posLit(v));  // ~1 assigns 3
  for (Var v = 8; v <= 12; ++v) implies(posLit(2), posLit(v)); // 2 assigns 6, ~2 one
  done();
  EXPECT_EQ(h->select(s), posLit(1));
}

TEST_F(LookaheadTest, UnitChoiceStopsAtTheFirstFailedProbe) {
  make(new Lookahead(1, nullptr), 4);
  // The round probes ~1, which implies ~2: ~2 itself is never probed.
  implies(negLit(1), negLit(2));
  done();
  // Now ~2 fails; the choice probes it and must leave the learnt 2 to
  // propagation before anything else happens.
  implies(negLit(2), posLit(3));
  implies(negLit(2), negLit(3));
  const uint64_t conflicts = s.stats().conflicts;
  EXPECT_EQ(h->select(s), 0u);
  EXPECT_EQ(s.stats().conflicts, conflicts + 1);
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(s.isTrue(posLit(2)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(1)));

  zorvane_test::Cnf f;
  f.numVars = 4;
  f.clauses = {{1, -2}, {2, 3}, {2, -3}};
  zorvane_test::CheckingEnumerator en(f);
  SolveParams p;
  p.enumerator = &en;
  solve(s, 0, p);
  EXPECT_EQ(en.models.size(), 4u);
  EXPECT_EQ(en.bad, 0);
}

}  // namespace
}  // namespace Plenk
