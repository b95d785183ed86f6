// The decision rules of VSIDS on small hand-made states.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "heuristic_fixture.h"
#include "solver/heuristic_vsids.h"

namespace Plenk {
namespace {

using zorvane_test::HeuristicFixture;
using zorvane_test::positives;

using Vsids = HeuristicFixture<PlenkVsids>;

// Each conflict nogood adds the current increment to its variables and then divides the increment
// by 0.95. Bump i therefore contributes (1/0.95)^i, and 19 bumps leave the increment at
// (1/0.95)^19. The balance is counted apart: 19 conflict nogoods and one loop nogood give 20, and
// the static constraint adds nothing.
TEST_F(Vsids, IncrementGrowsPerConflictNogood) {
  make(new PlenkVsids(false), 3);
  done();
  const std::vector<Literal> lits = positives(1, 3);
  for (int i = 0; i < 19; ++i) h->newConstraint(s, lits.data(), 3, CT_CONFLICT);
  h->newConstraint(s, lits.data(), 3, CT_LOOP);
  h->newConstraint(s, lits.data(), 3, CT_STATIC);
  const double expected = std::pow(1 / 0.95, 19);
  EXPECT_NEAR(h->increment(), expected, expected * 1e-12);
  // The loop nogood changed only the balance.
  double sum = 0;
  for (int i = 0; i < 19; ++i) sum += std::pow(1 / 0.95, i);
  EXPECT_NEAR(h->score(1).activity, sum, sum * 1e-12);
  EXPECT_EQ(h->score(1).occurrences, 20);
}

TEST_F(Vsids, ZeroInitialScoresKeepIndexOrder) {
  make(new PlenkVsids(false), 7);
  done();
  EXPECT_EQ(std::vector<Var>(h->heap().begin(), h->heap().end()),
            (std::vector<Var>{1, 2, 3, 4, 5, 6, 7}));
  for (Var v = 0; v <= 7; ++v) EXPECT_EQ(h->score(v).activity, 0.0);
}

TEST_F(Vsids, InitialScoresAreNormalised) {
  make(new PlenkVsids(false), 4);
  // Atom 3 has one implication on each side and scores 1 + 1 + 1024 = 1026, while atom 1 scores 1.
  // Dividing by the largest score leaves 1 and 1/1026.
  implies(posLit(3), posLit(4));
  implies(negLit(3), posLit(1));
  done();
  EXPECT_EQ(h->score(3).activity, 1.0);
  EXPECT_EQ(h->score(1).activity, 1.0 / 1026);
  EXPECT_EQ(h->select(s), negLit(3));
}

TEST_F(Vsids, MostActiveFreeVariableWithItsBalance) {
  make(new PlenkVsids(true), 6);
  done();
  // Resolving raises activity but not the balance, so 5 leads and still gets an atom's default
  // negative literal.
  resolved(5, 2);
  resolved(2);
  EXPECT_EQ(h->select(s), negLit(5));
  const Literal lits[] = {posLit(5), negLit(2)};
  h->newConstraint(s, lits, 2, CT_LOOP);  // loops on: bumps too
  EXPECT_EQ(h->select(s), posLit(5));
  decide(negLit(5));
  EXPECT_EQ(h->select(s), negLit(2));
  EXPECT_FALSE(h->inHeap(5));  // assigned tops leave lazily
  s.undoUntil(0);
  EXPECT_TRUE(h->inHeap(5));
  EXPECT_EQ(h->select(s), posLit(5));
  s.addUnary(posLit(2));
  ASSERT_TRUE(s.simplify());
  EXPECT_FALSE(h->inHeap(2));
}

TEST_F(Vsids, ActivitiesAreRescaledBeyond1e100) {
  make(new PlenkVsids(false), 3);
  done();
  resolved(2);
  const Literal one[] = {posLit(3)};
  // Unscaled, the increment would reach (1/0.95)^5000, about 10^111, so the limit is crossed on
  // the way. Activities must shrink together, or 3 and 2 could change order.
  for (int i = 0; i < 5000; ++i) h->newConstraint(s, one, 1, CT_CONFLICT);
  EXPECT_LE(h->score(3).activity, 1e100);
  EXPECT_LT(h->increment(), 1e100);
  EXPECT_GT(h->score(3).activity, h->score(2).activity);
  EXPECT_GT(h->score(2).activity, 0.0);
  EXPECT_EQ(h->select(s), posLit(3));
}

}  // namespace
}  // namespace Plenk
