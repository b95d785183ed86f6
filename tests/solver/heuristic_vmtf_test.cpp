// The decision rules of VMTF on small hand-made states; the resolved sentinel
// against VSIDS.
#include <gtest/gtest.h>

#include <vector>

#include "heuristic_fixture.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"

namespace Plenk {
namespace {

using zorvane_test::HeuristicFixture;
using zorvane_test::positives;

using Vmtf = HeuristicFixture<PlenkVmtf>;

// Walks the links from the front of the list. Variable 0 is the end marker, so it can never be an
// entry itself.
std::vector<Var> listOf(const PlenkVmtf& h) {
  std::vector<Var> out;
  for (Var v = h.first(); v != 0; v = h.next(v)) out.push_back(v);
  return out;
}

TEST_F(Vmtf, InitialOrderByBinaryScore) {
  make(new PlenkVmtf(8, false), 4);
  // 3 occurs in both binary clauses, 4 and 1 in one each, and 2 in none. That gives 3 first, then
  // the tie between 1 and 4 by lower index, then 2. The scores only sort the list: the activities
  // read 0 afterwards.
  implies(posLit(3), posLit(4));
  implies(negLit(3), posLit(1));
  done();
  EXPECT_EQ(listOf(*h), (std::vector<Var>{3, 1, 4, 2}));
  for (Var v = 1; v <= 4; ++v) EXPECT_EQ(h->activity(v), 0u) << v;
}

TEST_F(Vmtf, MoveCountsPerNogoodType) {
  struct Case {
    bool loops;
    ConstraintType type;
    uint32_t moved;
  };
  // With a move count of 8, a conflict nogood moves 8 variables, a loop nogood half of that, and a
  // loop nogood with loops disabled none.
  for (const Case& c : {Case{false, CT_CONFLICT, 8}, Case{true, CT_LOOP, 4},
                        Case{false, CT_LOOP, 0}}) {
    SCOPED_TRACE(testing::Message() << c.loops << " " << c.type);
    s.reset();
    make(new PlenkVmtf(8, c.loops), 30);
    done();
    const std::vector<Literal> lits = positives(11, 30);
    h->newConstraint(s, lits.data(), 20, c.type);
    std::vector<Var> order = listOf(*h);
    ASSERT_EQ(order.size(), 30u);
    for (uint32_t i = 0; i != c.moved; ++i) EXPECT_GE(order[i], 11u) << i;
    // Without binary clauses the list starts as 1 to 30, so 1 comes right behind the moved block.
    EXPECT_EQ(order[c.moved], 1u);
    // The occurrence is counted even in the case where nothing moves.
    EXPECT_EQ(h->info(20).occurrences, 1);
  }
}

TEST_F(Vmtf, MovesPreferLowLevelsThenActivity) {
  make(new PlenkVmtf(2, false), 10);
  done();
  // Each decision opens a level, so 5 sits on level 1 and 6 on level 2 when the nogood arrives.
  decide(posLit(5));
  decide(posLit(6));
  resolved(7, 3);
  const std::vector<Literal> lits{negLit(6), negLit(5), posLit(8), posLit(7)};
  h->newConstraint(s, lits.data(), 4, CT_CONFLICT);
  // Kept: the free 7 and 8; the most active moves last and comes first.
  EXPECT_EQ(listOf(*h)[0], 7u);
  EXPECT_EQ(listOf(*h)[1], 8u);
}

TEST_F(Vmtf, SecondFreeVariableOnlyWhenClearlyMoreActive) {
  make(new PlenkVmtf(8, false), 10);
  done();
  resolved(2, 4);
  EXPECT_EQ(h->select(s), negLit(1));  // 4 < 0 + 2 * 1 + 3
  // The fifth bump reaches the bound of 5, and equality is enough to prefer 2.
  resolved(2);
  EXPECT_EQ(h->select(s), negLit(2));
  decide(posLit(2));
  // The assigned 2 still counts towards the distance from 1 to 3, so the bound is 0 + 2 * 2 + 3 =
  // 7.
  resolved(3, 6);
  EXPECT_EQ(h->select(s), negLit(1));  // distance 2: 6 < 7
  resolved(3);
  EXPECT_EQ(h->select(s), negLit(3));
}

TEST_F(Vmtf, SignFollowsTheBalance) {
  make(new PlenkVmtf(8, false), 3);
  s.state(3).flags |= VarState::bodyFlag;
  done();
  const Literal lits[] = {posLit(1), negLit(2)};
  h->newConstraint(s, lits, 2, CT_CONFLICT);  // the list is 2, 1, 3 now
  EXPECT_EQ(h->select(s), negLit(2));
  decide(negLit(2));
  EXPECT_EQ(h->select(s), posLit(1));
  decide(negLit(1));
  EXPECT_EQ(h->select(s), posLit(3));  // a body without balance
}

TEST_F(Vmtf, TopLevelFactsLeaveTheList) {
  make(new PlenkVmtf(8, false), 5);
  done();
  s.addUnary(posLit(2));
  s.addUnary(negLit(4));
  ASSERT_TRUE(s.simplify());
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 3, 5}));
  EXPECT_FALSE(h->listed(2));
}

TEST_F(Vmtf, VariablesResurrectedDuringSetUpAreListedOnce) {
  make(new PlenkVmtf(8, false), 5);
  s.eliminate(3, true);
  s.eliminate(3, false);
  // 5 is still eliminated when set-up ends, so it is left out until its later resurrection appends
  // it at the back.
  s.eliminate(5, true);
  done();
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 2, 3, 4}));
  s.eliminate(5, false);
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 2, 3, 4, 5}));
  for (Var v = 1; v <= 4; ++v) decide(posLit(v));
  EXPECT_EQ(h->select(s), negLit(5));
}

TEST(HeuristicSentinel, ResolvedSentinelBumpsOnlyVmtf) {
  Solver s;
  PlenkVmtf vmtf(8, false);
  PlenkVsids vsids(false);
  s.addVar(ATOM_VAR);
  s.startAddConstraints();
  // Neither heuristic is installed in the solver, so the test itself must call the set-up hooks
  // around endAddConstraints.
  vmtf.startInit(s);
  vsids.startInit(s);
  ASSERT_TRUE(s.endAddConstraints(false));
  vmtf.endInit(s);
  vsids.endInit(s);
  // Literal 0 belongs to the sentinel variable 0. VMTF counts the bump but keeps 0 out of its
  // list, while VSIDS leaves both score and heap untouched.
  vmtf.updateReason(s, LitVec(), 0);
  vsids.updateReason(s, LitVec(), 0);
  EXPECT_EQ(vmtf.info(0).activity, 1u);
  EXPECT_FALSE(vmtf.listed(0));
  EXPECT_EQ(vmtf.first(), 1u);
  EXPECT_EQ(vsids.score(0).activity, 0.0);
  EXPECT_FALSE(vsids.inHeap(0));
}

}  // namespace
}  // namespace Plenk
