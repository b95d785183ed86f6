// Cardinality and weight constraints: creation, propagation in both
// directions, reasons, undo and simplification; model counts of random
// problems against brute force.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "solver/solve.h"
#include "solver/solver.h"
#include "solver/weight_constraint.h"
#include "tests/solver/aggregate_fixtures.h"

namespace Plenk {
namespace {

using zorvane_test::Problem;
using zorvane_test::RecordingPrinter;

std::vector<Literal> lits(const LitVec& v) { return std::vector<Literal>(v.begin(), v.end()); }

class WeightConstraintTest : public ::testing::Test {
 protected:
  // Variable 1 is W; the body variables follow.
  void makeVars(uint32_t n) {
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  // Creates W = var 1 <=> bound <= body; the new constraint, or null.
  BasicAggregate* make(std::vector<WeightLiteral> body, int bound) {
    WeightLitVec v;
    for (const WeightLiteral& x : body) v.push_back(x);
    // create() only reports whether there was a conflict. Comparing the number of constraints
    // tells whether it also added one, which is then the last in the list.
    uint32_t before = s.constraints().size();
    created = BasicAggregate::create(s, W, v, bound);
    if (s.constraints().size() == before) return nullptr;
    return static_cast<BasicAggregate*>(s.constraints().back());
  }
  // False means a conflict, either with the current value of p or during propagation.
  bool decide(Literal p) { return s.assume(p) && s.propagate(); }
  LitVec reasonOf(Literal p) {
    LitVec out;
    s.reason(varOf(p)).reason(p, out);
    return out;
  }

  Solver s;
  // The literals are tied to fixed variable numbers, W to 1 and a to d to 2 to 5. A test must call
  // makeVars with enough variables for those it uses.
  const Literal W = posLit(1);
  const Literal a = posLit(2), b = posLit(3), c = posLit(4), d = posLit(5);
  bool created = false;
};

TEST_F(WeightConstraintTest, SettledCasesForceTheHeadWithoutAConstraint) {
  struct Case {
    const char* name;
    std::vector<Literal> trueLits, falseLits;
    std::vector<WeightLiteral> body;
    int bound;
    uint8_t headValue;  // value_free: a constraint is made
  };
  // True literals lower the bound and false ones drop out; the rest is compared with the open
  // weight. In the last two cases a is true and b + c can still give 2: for bound 4 the rest is 3,
  // so W is false; for bound 3 the rest is 2, so W stays open and a constraint is needed.
  const Case cases[] = {
      {"bound 0", {}, {}, {{a, 1}}, 0, value_true},
      {"bound below 0", {}, {}, {}, -3, value_true},
      {"true literals reach the bound", {a, b}, {}, {{a, 2}, {c, 5}, {b, 1}}, 3, value_true},
      {"false literals do not count", {}, {a}, {{a, 4}, {b, 1}}, 2, value_false},
      {"empty list", {}, {}, {}, 1, value_false},
      {"weight 0 does not count", {}, {}, {{a, 0}, {b, 0}}, 1, value_false},
      {"open weight below the rest", {a}, {}, {{a, 1}, {b, 1}, {c, 1}}, 4, value_false},
      {"open weight reaches the rest", {a}, {}, {{a, 1}, {b, 1}, {c, 1}}, 3, value_free},
  };
  for (const Case& k : cases) {
    s.reset();
    makeVars(5);
    // The values must be set before make(), because create() judges the body by the current
    // assignment.
    for (Literal x : k.trueLits) s.force(x, Antecedent());
    for (Literal x : k.falseLits) s.force(complement(x), Antecedent());
    BasicAggregate* agg = make(k.body, k.bound);
    EXPECT_TRUE(created) << k.name;
    EXPECT_EQ(s.value(1), k.headValue) << k.name;
    EXPECT_EQ(agg != nullptr, k.headValue == value_free) << k.name;
  }
}

TEST_F(WeightConstraintTest, HeadForcedAgainstItsValueIsAConflict) {
  makeVars(3);
  s.force(complement(W), Antecedent());
  s.force(a, Antecedent());
  // a alone reaches the bound of 2, so W would have to be true, but it is already false. create()
  // reports the conflict and leaves no constraint behind.
  EXPECT_EQ(make({{a, 2}, {b, 1}}, 2), nullptr);
  EXPECT_FALSE(created);
  EXPECT_TRUE(s.hasConflict());
}

TEST_F(WeightConstraintTest, CreationKeepsOpenLiteralsSortedByWeight) {
  makeVars(6);
  s.force(posLit(6), Antecedent());
  // b and d (weight 2) keep their order; the weight-0 literal and the true
  // literal leave the list, the true one lowering the bound to 3.
  BasicAggregate* agg = make({{a, 1}, {b, 2}, {negLit(6), 7}, {c, 0}, {d, 2}, {posLit(6), 1}}, 4);
  ASSERT_NE(agg, nullptr);
  ASSERT_TRUE(agg->isWeighted());
  ASSERT_EQ(agg->size(), 4u);
  // Position 0 holds the head, as the complement of W and with weight 1. The body follows from the
  // heaviest to the lightest literal.
  EXPECT_EQ(agg->literal(0), complement(W));
  EXPECT_EQ(agg->literal(1), b);
  EXPECT_EQ(agg->literal(2), d);
  EXPECT_EQ(agg->literal(3), a);
  EXPECT_EQ(agg->weight(0), 1);
  EXPECT_EQ(agg->weight(3), 1);
  // slack(0) belongs to the false side: the open weight 5 less the bound 3, plus 1 that is used up
  // when W becomes true. slack(1) belongs to the true side and starts at the bound itself.
  EXPECT_EQ(agg->slack(0), 5 - 3 + 1);
  EXPECT_EQ(agg->slack(1), 3);
  EXPECT_EQ(agg->activeSides(), 3u);
  // Variables in the constraint are frozen, the head included. c had weight 0 and never entered
  // it, so variable 4 stays unfrozen and unwatched.
  for (Var v : {1u, 2u, 3u, 5u}) EXPECT_TRUE(s.state(v).isFrozen()) << v;
  EXPECT_FALSE(s.state(4).isFrozen());
  EXPECT_EQ(s.numWatches(W), 1u);
  EXPECT_EQ(s.numWatches(negLit(2)), 1u);
  EXPECT_EQ(s.numWatches(posLit(4)), 0u);

  BasicAggregate* card = make({{a, 1}, {c, 0}, {b, 1}}, 1);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->isWeighted());
  // The head, a and b. The literal with weight 0 has left, and what remains has weight 1
  // throughout, so no weights are needed.
  EXPECT_EQ(card->size(), 3u);
}

TEST_F(WeightConstraintTest, BadWeightsAreRefusedBeforeAnythingIsForced) {
  makeVars(4);
  EXPECT_THROW(make({{a, 1}, {b, -1}}, 1), std::invalid_argument);
  try {
    // INT_MAX + 1 does not fit into the sum. The error has to come before any literal is forced,
    // which the two checks after the block confirm.
    make({{a, INT_MAX}, {b, 1}}, 2);
    ADD_FAILURE() << "no error";
  } catch (const std::overflow_error& e) {
    EXPECT_EQ(std::string(e.what()), "Weight constraint: sum of weights out of range!");
  }
  EXPECT_TRUE(s.constraints().empty());
  EXPECT_EQ(s.numAssigned(), 0u);
  // Sums that need no constraint, or fit, are fine.
  s.force(c, Antecedent());
  // a and b together would overflow, but the true literal c gives 5 and already reaches the bound
  // of 3. The head is settled without the sum being needed.
  EXPECT_EQ(make({{c, 5}, {a, INT_MAX}, {b, INT_MAX}}, 3), nullptr);
  EXPECT_TRUE(s.isTrue(W));
  s.reset();
  makeVars(4);
  // The largest case that fits: the sum is exactly INT_MAX, so the false side gets INT_MAX -
  // INT_MAX + 1 = 1. Adding the 1 before subtracting the bound would overflow.
  BasicAggregate* agg = make({{a, INT_MAX - 1}, {b, 1}}, INT_MAX);
  ASSERT_NE(agg, nullptr);
  EXPECT_EQ(agg->slack(0), 1);
  EXPECT_EQ(agg->slack(1), INT_MAX);
  ASSERT_TRUE(decide(a));
  ASSERT_TRUE(decide(b));
  EXPECT_TRUE(s.isTrue(W));
}

TEST_F(WeightConstraintTest, CardinalityWithHeadFalseForcesTheRestFalse) {
  makeVars(5);
  ASSERT_NE(make({{a, 1}, {b, 1}, {c, 1}, {d, 1}}, 3), nullptr);
  ASSERT_TRUE(decide(complement(W)));
  // The true side starts at slack 3; ~W and c take 1 each and leave 1. A literal is forced only
  // when its weight is larger than the slack, so a is still free. Once a is true the slack is 0,
  // and b and d must be false.
  ASSERT_TRUE(decide(c));
  EXPECT_TRUE(s.isFree(a));
  ASSERT_TRUE(decide(a));
  EXPECT_TRUE(s.isFalse(b));
  EXPECT_TRUE(s.isFalse(d));
  EXPECT_EQ(lits(reasonOf(complement(b))), (std::vector<Literal>{complement(W), c, a}));
  EXPECT_EQ(lits(reasonOf(complement(d))), (std::vector<Literal>{complement(W), c, a}));
}

TEST_F(WeightConstraintTest, BodyReachingTheBoundForcesTheHead) {
  makeVars(5);
  ASSERT_NE(make({{a, 1}, {b, 1}, {c, 1}, {d, 1}}, 2), nullptr);
  ASSERT_TRUE(decide(complement(a)));  // counted on the false side only
  ASSERT_TRUE(decide(d));
  EXPECT_TRUE(s.isFree(W));
  ASSERT_TRUE(decide(b));
  EXPECT_TRUE(s.isTrue(W));
  // Only the true literals explain W. ~a was assigned earlier but plays no part in reaching the
  // bound.
  EXPECT_EQ(lits(reasonOf(W)), (std::vector<Literal>{d, b}));
  // Three false body literals make the bound unreachable.
  s.undoUntil(0);
  ASSERT_TRUE(decide(negLit(2)));
  ASSERT_TRUE(decide(negLit(3)));
  EXPECT_TRUE(s.isFree(W));
  // The false side starts at 4 - 2 + 1 = 3 and each false body literal takes 1. The third brings
  // it to 0, as c alone cannot reach 2.
  ASSERT_TRUE(decide(negLit(5)));
  EXPECT_TRUE(s.isFalse(W));
  EXPECT_EQ(lits(reasonOf(complement(W))), (std::vector<Literal>{negLit(2), negLit(3), negLit(5)}));
}

TEST_F(WeightConstraintTest, WeightsForceHeavyLiteralsEarly) {
  makeVars(4);
  // W <=> 4 <= 3a + 2b + 2c.
  ASSERT_NE(make({{a, 3}, {b, 2}, {c, 2}}, 4), nullptr);
  // The false side starts at 7 - 4 + 1 = 4 and W leaves 3. That is not less than the weight of a,
  // so a can still be lost. After ~a the slack is 0, and both b and c are needed to reach 4.
  ASSERT_TRUE(decide(W));
  for (Literal x : {a, b, c}) EXPECT_TRUE(s.isFree(x));
  ASSERT_TRUE(decide(complement(a)));
  EXPECT_TRUE(s.isTrue(b));
  EXPECT_TRUE(s.isTrue(c));
  EXPECT_EQ(lits(reasonOf(b)), (std::vector<Literal>{W, complement(a)}));

  s.undoUntil(0);
  ASSERT_TRUE(decide(complement(W)));
  for (Literal x : {a, b, c}) EXPECT_TRUE(s.isFree(x));
  // ~W has left 3 on the true side and b lowers it to 1. Both a (3) and c (2) are heavier than
  // that and would bring the sum to the bound.
  ASSERT_TRUE(decide(b));
  EXPECT_TRUE(s.isFalse(a));
  EXPECT_TRUE(s.isFalse(c));
  EXPECT_EQ(lits(reasonOf(complement(a))), (std::vector<Literal>{complement(W), b}));
  EXPECT_EQ(lits(reasonOf(complement(c))), (std::vector<Literal>{complement(W), b}));

  // Literals heavier than the slack are forced as soon as W is known.
  s.undoUntil(0);
  ASSERT_TRUE(decide(c));
  ASSERT_TRUE(decide(complement(W)));
  EXPECT_TRUE(s.isFalse(a));
  EXPECT_TRUE(s.isFalse(b));
  // The reason follows the order of assignment, so c comes before ~W here.
  EXPECT_EQ(lits(reasonOf(complement(a))), (std::vector<Literal>{c, complement(W)}));
}

TEST_F(WeightConstraintTest, ConflictsAreReportedWithTheirLiterals) {
  makeVars(4);
  ASSERT_NE(make({{a, 1}, {b, 1}, {c, 1}}, 2), nullptr);
  ASSERT_TRUE(decide(complement(W)));
  ASSERT_TRUE(s.assume(a));
  // Both a and b are true before either is propagated. When a is handled, the slack drops from 1
  // to 0 and ~b would have to be forced; b is true, so the conflict names ~W, a and b.
  s.force(b, Antecedent());  // b is not propagated yet when a fires
  EXPECT_FALSE(s.propagate());
  EXPECT_EQ(lits(s.conflict()), (std::vector<Literal>{complement(W), a, b}));
}

TEST_F(WeightConstraintTest, FiredSideSwitchesTheOtherOffUntilUndo) {
  makeVars(5);
  BasicAggregate* agg = make({{a, 1}, {b, 1}, {c, 1}, {d, 2}}, 3);
  ASSERT_NE(agg, nullptr);
  ASSERT_TRUE(decide(complement(a)));
  ASSERT_TRUE(decide(complement(b)));
  EXPECT_TRUE(s.isFree(W));
  ASSERT_TRUE(decide(complement(c)));  // only d (2) is left: the bound is out of reach
  EXPECT_TRUE(s.isFalse(W));
  // Only the false side is left on. The bound is out of reach and W is false, so the true side can
  // no longer be violated and needs no more updates.
  EXPECT_EQ(agg->activeSides(), 1u);
  const int32_t trueSlack = agg->slack(1);
  ASSERT_TRUE(decide(d));
  // d is true and would normally take 2 from this slack, but a side that is switched off is not
  // updated.
  EXPECT_EQ(agg->slack(1), trueSlack);
  EXPECT_EQ(agg->activeSides(), 1u);
  s.undoUntil(2);
  EXPECT_EQ(agg->activeSides(), 3u);
  // ~a and ~b are still assigned and have taken 2 of the 3. The true side is back at 3, since no
  // literal it counts is assigned.
  EXPECT_EQ(agg->slack(0), 1);
  EXPECT_EQ(agg->slack(1), 3);
  s.undoUntil(0);
  EXPECT_EQ(agg->slack(0), 3);
  EXPECT_EQ(agg->slack(1), 3);
  // The same level again gives the same result.
  ASSERT_TRUE(decide(complement(a)));
  ASSERT_TRUE(decide(complement(b)));
  ASSERT_TRUE(decide(complement(c)));
  EXPECT_TRUE(s.isFalse(W));
}

TEST_F(WeightConstraintTest, UndoKeepsEarlyForcesOfLowerLevelsExplained) {
  makeVars(5);
  // W <=> 5 <= 3a + 2b + c + d: W true leaves 2 to lose.
  BasicAggregate* agg = make({{a, 3}, {b, 2}, {c, 1}, {d, 1}}, 5);
  ASSERT_NE(agg, nullptr);
  // The false side starts at 7 - 5 + 1 = 3 and W takes 1. a weighs 3, more than the 2 left, and is
  // forced; b weighs exactly 2 and stays free.
  ASSERT_TRUE(decide(W));
  EXPECT_TRUE(s.isTrue(a));
  EXPECT_TRUE(s.isFree(b));
  EXPECT_EQ(lits(reasonOf(a)), (std::vector<Literal>{W}));
  // c takes the slack from 2 to 1, which makes b indispensable as well. The reason of a must not
  // gain ~c by this, as a was forced one level earlier.
  ASSERT_TRUE(decide(complement(c)));
  EXPECT_TRUE(s.isTrue(b));
  EXPECT_EQ(lits(reasonOf(b)), (std::vector<Literal>{W, complement(c)}));
  ASSERT_TRUE(decide(complement(d)));  // slack 0: the false side fires
  s.undoUntil(2);
  // Switching the true side on again at this point would be too early: a and b remain assigned and
  // their reasons are still read from the false side.
  EXPECT_EQ(agg->activeSides(), 1u);  // a and b still need the false side
  EXPECT_EQ(lits(reasonOf(b)), (std::vector<Literal>{W, complement(c)}));
  s.undoUntil(1);
  EXPECT_EQ(agg->activeSides(), 1u);
  EXPECT_TRUE(s.isTrue(a));
  EXPECT_TRUE(s.isFree(b));
  // ~c has been given back, so the slack is 2 again and b is free. a remains forced by W alone,
  // and that keeps the true side off until level 0.
  EXPECT_EQ(agg->slack(0), 2);
  s.undoUntil(0);
  EXPECT_EQ(agg->activeSides(), 3u);
  EXPECT_EQ(agg->slack(0), 3);
}

TEST_F(WeightConstraintTest, SimplifyRemovesSettledConstraints) {
  makeVars(4);
  ASSERT_NE(make({{a, 1}, {b, 1}, {c, 1}}, 2), nullptr);
  ASSERT_NE(make({{a, 2}, {b, 1}, {c, 1}}, 3), nullptr);
  ASSERT_TRUE(s.endAddConstraints(false));
  s.force(a, Antecedent());
  ASSERT_TRUE(s.simplify());
  // With a true, both constraints still need one of b and c, so neither is settled and both stay.
  EXPECT_EQ(s.constraints().size(), 2u);
  s.force(b, Antecedent());
  ASSERT_TRUE(s.simplify());
  EXPECT_TRUE(s.isTrue(W));
  EXPECT_TRUE(s.constraints().empty());
  // c is still unassigned, so its lists can only be empty because the constraints took their
  // watches with them.
  EXPECT_EQ(s.numWatches(posLit(4)) + s.numWatches(negLit(4)), 0u);
}

// Model counts of random problems with every strategy variant.
struct Variant {
  const char* name;
  // A null pointer keeps the defaults. Lambdas stored here must not capture anything, as they have
  // to convert to a plain function pointer.
  void (*configure)(Solver&, SolveParams&);
};

using zorvane_test::SelectPositive;

const Variant countVariants[] = {
    {"default", nullptr},
    {"positive decisions", [](Solver& s, SolveParams&) { s.strategies().setHeuristic(std::make_unique<SelectPositive>()); }},
    {"recursive strengthening", [](Solver& s, SolveParams&) { s.strategies().strengthenMode = 2; }},
    {"no lookback", [](Solver& s, SolveParams&) { s.strategies().noLookback = 1; }},
    {"random, restarts, shuffle", [](Solver&, SolveParams& p) {
       p.randomFrequency = 0.3;
       p.restartBase = 2;
       p.restartFactor = 0;
       p.boundedRestarts = true;
       p.shuffleFirst = 1;
       p.shuffleNext = 2;
       p.reduceBase = 50;
     }},
};

TEST(WeightConstraintSearch, ModelCountsMatchBruteForce) {
  for (const Variant& v : countVariants) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      Problem p = zorvane_test::randomProblem(seed);
      zorvane_test::BruteForce expected = zorvane_test::bruteForce(p);
      Solver s;
      SolveParams params;
      if (v.configure) v.configure(s, params);
      // The printer gets the problem so that it can check the models it records; bad counts those
      // that fail.
      RecordingPrinter printer(p);
      Enumerator en;
      en.printer = &printer;
      params.enumerator = &en;
      // A problem refused while loading is not searched. No models are recorded then, and the
      // comparison below expects brute force to find none either.
      if (zorvane_test::loadProblem(s, p)) solve(s, 0, params);
      std::set<zorvane_test::Assignment> found(printer.models.begin(), printer.models.end());
      EXPECT_EQ(printer.bad, 0) << v.name << " seed " << seed;
      // The set drops repeated models, so a smaller size than the list means that some model was
      // reported twice.
      EXPECT_EQ(found.size(), printer.models.size()) << v.name << " seed " << seed;
      // Compares the assignments themselves and not just their number, so a wrong model cannot
      // stand in for a missed one.
      EXPECT_EQ(found, expected.models) << v.name << " seed " << seed;
    }
  }
}

}  // namespace
}  // namespace Plenk
