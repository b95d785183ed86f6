// The decision rules of BerkMin, VMTF and VSIDS on small hand-made states.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "solver/clause.h"
#include "solver/heuristic_berkmin.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

// A solver with n atoms and the heuristic h installed; constraints are added
// by the test, then done() ends the set-up.
template <class H>
class HeuristicFixture : public ::testing::Test {
 protected:
  void make(H* heuristic, uint32_t n) {
    h = heuristic;
    // The solver's strategies own the heuristic from here on. The raw pointer h only gives the
    // tests access to members of H that the DecisionHeuristic interface may not have, and must not
    // be deleted.
    s.strategies().setHeuristic(std::unique_ptr<DecisionHeuristic>(h));
    // Variables are numbered from 1, so the tests use 1 to n; variable 0 is the sentinel.
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  // ASSERT macros return from the enclosing function without a value, which is why this helper and
  // the ones below that use them are void.
  void done() { ASSERT_TRUE(s.endAddConstraints(false)); }
  // p -> q
  void implies(Literal p, Literal q) { s.addBinary(complement(p), q, false); }
  // Goes through ClauseCreator so that the solver stores the nogood as well as reporting it. Tests
  // that call h->newConstraint directly only tell the heuristic about a constraint, which is
  // enough for activities and balances but leaves no stored nogood to select from.
  void learn(std::vector<Literal> lits, ConstraintType t) {
    ClauseCreator cc(s);
    cc.start(t);
    for (Literal x : lits) cc.add(x);
    ASSERT_TRUE(cc.create());
  }
  void decide(Literal p) {
    ASSERT_TRUE(s.assume(p));
    ASSERT_TRUE(s.propagate());
  }
  // Passes an empty reason, so only v itself is bumped, once per call, and no other variable gains
  // activity.
  void resolved(Var v, int times = 1) {
    for (int i = 0; i < times; ++i) h->updateReason(s, LitVec(), posLit(v));
  }

  Solver s;
  H* h = nullptr;
};

// Both ends are included: positives(5, 8) gives the four literals of 5, 6, 7 and 8.
std::vector<Literal> positives(Var from, Var to) {
  std::vector<Literal> out;
  for (Var v = from; v <= to; ++v) out.push_back(posLit(v));
  return out;
}

// ---- BerkMin ----------------------------------------------------------------

using Berkmin = HeuristicFixture<PlenkBerkmin>;

TEST_F(Berkmin, BeforeAnyConflictTheBinaryScoreDecides) {
  // Atoms 2 and 4 each have one implication per sign, which earns the bonus of 1024. Atoms 5 and 6
  // have two implications each, but both on the same side, so they get no bonus.
  make(new PlenkBerkmin(0, true), 6);
  // 2 and 4 score 1 + 1 + 1024 each, 5 and 6 score 2, 1 and 3 nothing.
  implies(posLit(2), posLit(5));
  implies(negLit(2), posLit(6));
  implies(posLit(4), posLit(5));
  implies(negLit(4), posLit(6));
  done();
  // Equal consequences both ways: an atom's negative literal; the lower
  // index wins the tie.
  EXPECT_EQ(h->select(s), negLit(2));
  EXPECT_EQ(h->select(s), negLit(2));
  // A body variable gets its positive literal.
  s.state(2).flags |= VarState::bodyFlag;
  EXPECT_EQ(h->select(s), posLit(2));
}

TEST_F(Berkmin, SignFollowsBinaryConsequencesInTheFallback) {
  make(new PlenkBerkmin(0, true), 4);
  implies(negLit(1), posLit(2));
  implies(negLit(1), posLit(3));
  implies(posLit(1), posLit(4));
  done();
  EXPECT_EQ(h->select(s), negLit(1));  // ~1 assigns 3, 1 only 2
}

// Learnt nogoods of conflict type over 1..4 and 5..8; the binary clause on
// 11, 12 makes binary scores count implications (none for 1..8).
class BerkminNogoods : public Berkmin {
 protected:
  // The nogood over 5..8 is learnt last and is therefore examined first; the second parameter of
  // its learn call lets a test turn it into a loop nogood while 1..4 stays a conflict nogood.
  void build(uint32_t maxNogoods, bool loops, ConstraintType second = CT_CONFLICT) {
    make(new PlenkBerkmin(maxNogoods, loops), 12);
    s.addBinary(posLit(11), posLit(12), false);
    done();
    learn(positives(1, 4), CT_CONFLICT);
    learn(positives(5, 8), second);
  }
};

TEST_F(BerkminNogoods, TheMostRecentOpenNogoodIsUsed) {
  build(0, true);
  // One bump in each nogood gives each a clear winner. Once 5 is true the upper nogood is
  // satisfied, and the search moves down to 1..4, where 3 leads.
  resolved(7);
  resolved(3);
  EXPECT_EQ(h->select(s), posLit(7));  // most active of 5..8; learnt sign positive
  decide(posLit(5));
  EXPECT_EQ(h->select(s), posLit(3));
}

TEST_F(BerkminNogoods, MaxNogoodsBoundsOneSelectionAndTheNextResumes) {
  build(1, true);
  resolved(3);
  const Var first = varOf(h->select(s));  // equal activities: random among 5..8
  EXPECT_TRUE(first >= 5 && first <= 8) << first;
  decide(posLit(5));
  // The top nogood is satisfied and the one below is out of range: the
  // fallback (binary scores, no conflict yet) picks 11.
  EXPECT_EQ(h->select(s), negLit(11));
  // The search goes on below the nogood it looked at last, so 1..4 is now reached although the
  // limit per selection is still one.
  EXPECT_EQ(h->select(s), posLit(3));
}

TEST_F(BerkminNogoods, LoopNogoodsOnlyWhenAllowedAndNoConflictNogoodIsOpen) {
  for (bool loops : {true, false}) {
    SCOPED_TRACE(loops);
    // Both rounds share the fixture's solver, so it has to be emptied before build adds the
    // variables and nogoods again.
    s.reset();
    build(0, loops, CT_LOOP);
    resolved(6);
    resolved(3);
    EXPECT_EQ(h->select(s), posLit(3));  // the open conflict nogood below wins
    // This satisfies the conflict nogood and leaves only the loop nogood over 5..8 open. It is
    // used if loops are allowed; otherwise the fallback takes 11 from the binary clause.
    decide(posLit(1));
    if (loops) {
      EXPECT_EQ(h->select(s), posLit(6));
    } else {
      EXPECT_EQ(h->select(s), negLit(11));
    }
  }
}

TEST_F(BerkminNogoods, OnlyTheFirstFiveTiesTakePartInTheRandomChoice) {
  make(new PlenkBerkmin(0, true), 12);
  s.addBinary(posLit(11), posLit(12), false);
  done();
  // All eight variables have activity 0 and tie, but the candidates stop at the fifth literal, so
  // 6, 7 and 8 must not turn up. With even draws, the chance that 200 selections miss one of the
  // five is negligible.
  learn(positives(1, 8), CT_CONFLICT);
  std::set<Var> chosen;
  for (int i = 0; i < 200; ++i) chosen.insert(varOf(h->select(s)));
  EXPECT_EQ(chosen, (std::set<Var>{1, 2, 3, 4, 5}));
}

TEST_F(Berkmin, ActivitiesDecayByEpochs) {
  make(new PlenkBerkmin(0, true), 4);
  done();
  resolved(1, 1000);
  resolved(2, 1000);
  EXPECT_EQ(h->activity(1), 1000u);
  // Setting the counter stands in for making real decisions; select reads it to see whether an
  // epoch has ended.
  s.stats().choices = 100;
  h->select(s);
  EXPECT_EQ(h->epoch(), 0u);
  s.stats().choices = 511;  // the 512th decision starts an epoch
  h->select(s);
  EXPECT_EQ(h->epoch(), 1u);
  // One epoch divides an activity by four: 1000 becomes 250. Further epochs give 62, 15, 3 and 0,
  // so any activity of 1000 is gone after five.
  EXPECT_EQ(h->activity(1), 250u);
  // 2 is untouched for 16 epochs, 1 for 15 more: both end at 0.
  for (uint64_t k = 2; k <= 16; ++k) {
    s.stats().choices = 512 * k - 1;
    h->select(s);
  }
  EXPECT_EQ(h->epoch(), 16u);
  EXPECT_EQ(h->activity(2), 0u);
  EXPECT_EQ(h->activity(1), 0u);
  resolved(3);
  for (uint64_t k = 17; k <= 40; ++k) {
    s.stats().choices = 512 * k - 1;
    h->select(s);
  }
  EXPECT_EQ(h->activity(3), 0u);  // 24 epochs later
}

TEST_F(Berkmin, OccurrencesCountLearntLiteralsOnly) {
  make(new PlenkBerkmin(0, true), 6);
  // If static constraints counted, the balances below would be -1, 1 and 2 instead of -2, 0 and 1.
  h->newConstraint(s, positives(1, 3).data(), 3, CT_STATIC);
  done();
  learn({negLit(1), posLit(2), posLit(3), posLit(4)}, CT_CONFLICT);
  learn({negLit(1), negLit(2), posLit(5), posLit(6)}, CT_LOOP);
  // Atom 1 is negative in both learnt nogoods, 2 occurs once with each sign and cancels out, and 3
  // occurs once positively. Conflict and loop nogoods count alike.
  EXPECT_EQ(h->score(1).occurrences, -2);
  EXPECT_EQ(h->score(2).occurrences, 0);
  EXPECT_EQ(h->score(3).occurrences, 1);
}

TEST_F(Berkmin, CacheSizeAdaptsToTheFallbackSelections) {
  make(new PlenkBerkmin(0, true), 300);
  done();
  resolved(0);  // a conflict has been analysed: the activity cache is used
  resolved(7, 3);
  EXPECT_EQ(h->select(s), negLit(7));
  EXPECT_EQ(h->cacheSize(), 5u);
  decide(negLit(7));
  // Each refill after the cache ran dry doubles it while it holds less
  // than a tenth of the free variables: 5, 10, 20, 40.
  for (int i = 0; i < 60; ++i) decide(h->select(s));
  EXPECT_EQ(h->cacheSize(), 40u);
  h->undoUntil(s, 0);  // 61 fallback selections since the last undo: kept
  EXPECT_EQ(h->cacheSize(), 40u);
  // Only the heuristic was told of the undo, so the solver's assignments are still in place. This
  // is the single selection counted before the next undo, too few to justify a cache of 40.
  h->select(s);
  h->undoUntil(s, 0);  // one: halved
  EXPECT_EQ(h->cacheSize(), 20u);
}

// ---- VMTF -------------------------------------------------------------------

using Vmtf = HeuristicFixture<PlenkVmtf>;

std::vector<Var> listOf(const PlenkVmtf& h) {
  std::vector<Var> out;
  // Variable 0 marks the end of the list, so the walk needs no separate length.
  for (Var v = h.first(); v != 0; v = h.next(v)) out.push_back(v);
  return out;
}

TEST_F(Vmtf, InitialOrderByBinaryScore) {
  make(new PlenkVmtf(8, false), 4);
  implies(posLit(3), posLit(4));
  implies(negLit(3), posLit(1));
  done();
  // Atom 3 scores 1026, 1 and 4 score 1 each and 2 scores nothing; the lower index goes first
  // among equals. The scores only order the list and must not remain as activities, as the next
  // line checks.
  EXPECT_EQ(listOf(*h), (std::vector<Var>{3, 1, 4, 2}));
  for (Var v = 1; v <= 4; ++v) EXPECT_EQ(h->activity(v), 0u) << v;
}

TEST_F(Vmtf, MoveCountsPerNogoodType) {
  struct Case {
    bool loops;
    ConstraintType type;
    uint32_t moved;
  };
  for (const Case& c : {Case{false, CT_CONFLICT, 8}, Case{true, CT_LOOP, 4},
                        Case{false, CT_LOOP, 0}}) {
    SCOPED_TRACE(testing::Message() << c.loops << " " << c.type);
    s.reset();
    make(new PlenkVmtf(8, c.loops), 30);
    done();
    // The nogood uses 11..30 because the list starts in index order: a variable of at least 11 at
    // the front can only have been moved there.
    const std::vector<Literal> lits = positives(11, 30);
    h->newConstraint(s, lits.data(), 20, c.type);
    std::vector<Var> order = listOf(*h);
    ASSERT_EQ(order.size(), 30u);
    for (uint32_t i = 0; i != c.moved; ++i) EXPECT_GE(order[i], 11u) << i;
    // Variable 1 right behind the moved ones shows that no more than c.moved variables went to the
    // front. The balance is counted even when nothing moves.
    EXPECT_EQ(order[c.moved], 1u);
    EXPECT_EQ(h->info(20).occurrences, 1);
  }
}

TEST_F(Vmtf, MovesPreferLowLevelsThenActivity) {
  make(new PlenkVmtf(2, false), 10);
  done();
  decide(posLit(5));
  decide(posLit(6));
  resolved(7, 3);
  // The assigned 6 and 5 come first, so simply moving the first two literals would give a
  // different front of the list.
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
  // The fifth bump brings 2 exactly to its threshold of 0 + 2 * 1 + 3 = 5, and equality is enough
  // to overtake. In the same way, 3 needs 7 at distance 2.
  resolved(2);
  EXPECT_EQ(h->select(s), negLit(2));
  decide(posLit(2));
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
  // Each literal adds its sign to the balance: 1 gets +1 and 2 gets -1, while 3 stays at zero and
  // falls back on its kind.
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
  // A fact of either sign takes its variable off the list, since neither 2 nor 4 can be a decision
  // again.
  s.addUnary(posLit(2));
  s.addUnary(negLit(4));
  ASSERT_TRUE(s.simplify());
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 3, 5}));
  EXPECT_FALSE(h->listed(2));
}

TEST_F(Vmtf, VariablesResurrectedDuringSetUpAreListedOnce) {
  make(new PlenkVmtf(8, false), 5);
  // Variable 3 leaves and returns before the list is built, so endInit has to list it once, not a
  // second time for the return. Variable 5 is still eliminated at that point and joins at the end
  // when it comes back.
  s.eliminate(3, true);
  s.eliminate(3, false);
  s.eliminate(5, true);
  done();
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 2, 3, 4}));
  s.eliminate(5, false);
  EXPECT_EQ(listOf(*h), (std::vector<Var>{1, 2, 3, 4, 5}));
  // With the others assigned, selecting 5 shows that its late entry can really be reached.
  for (Var v = 1; v <= 4; ++v) decide(posLit(v));
  EXPECT_EQ(h->select(s), negLit(5));
}

TEST(HeuristicSentinel, ResolvedSentinelBumpsOnlyVmtf) {
  Solver s;
  PlenkVmtf vmtf(8, false);
  PlenkVsids vsids(false);
  s.addVar(ATOM_VAR);
  s.startAddConstraints();
  // The two heuristics are not installed in the solver, so the test makes the set-up calls itself,
  // in the order of the solver's own set-up.
  vmtf.startInit(s);
  vsids.startInit(s);
  ASSERT_TRUE(s.endAddConstraints(false));
  vmtf.endInit(s);
  vsids.endInit(s);
  // Literal 0 is the positive literal of the sentinel. VMTF counts the bump but keeps 0 off the
  // list, where it is the end mark; VSIDS ignores it.
  vmtf.updateReason(s, LitVec(), 0);
  vsids.updateReason(s, LitVec(), 0);
  EXPECT_EQ(vmtf.info(0).activity, 1u);
  EXPECT_FALSE(vmtf.listed(0));
  EXPECT_EQ(vmtf.first(), 1u);
  EXPECT_EQ(vsids.score(0).activity, 0.0);
  EXPECT_FALSE(vsids.inHeap(0));
}

// ---- VSIDS ------------------------------------------------------------------

using Vsids = HeuristicFixture<PlenkVsids>;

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
  // Bump i is worth the increment before its own growth, so the exponents run from 0 to 18, not
  // from 1 to 19.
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
  implies(posLit(3), posLit(4));
  implies(negLit(3), posLit(1));
  done();
  EXPECT_EQ(h->score(3).activity, 1.0);
  // Atom 1 has a single implication against 1026 for atom 3, the largest score, by which all are
  // divided.
  EXPECT_EQ(h->score(1).activity, 1.0 / 1026);
  EXPECT_EQ(h->select(s), negLit(3));
}

TEST_F(Vsids, MostActiveFreeVariableWithItsBalance) {
  make(new PlenkVsids(true), 6);
  done();
  resolved(5, 2);
  resolved(2);
  EXPECT_EQ(h->select(s), negLit(5));
  const Literal lits[] = {posLit(5), negLit(2)};
  h->newConstraint(s, lits, 2, CT_LOOP);  // loops on: bumps too
  EXPECT_EQ(h->select(s), posLit(5));
  decide(negLit(5));
  // Atom 5 is still in the heap when it is decided; this select drops it and takes 2, whose one
  // negative occurrence gives the sign. Undoing must put 5 back, or it could never be chosen
  // again.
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
  // Growth by 1/0.95 would pass 1e100 before the 5000th nogood. Rescaling keeps the small activity
  // of 2 above zero and below that of 3.
  for (int i = 0; i < 5000; ++i) h->newConstraint(s, one, 1, CT_CONFLICT);
  EXPECT_LE(h->score(3).activity, 1e100);
  EXPECT_LT(h->increment(), 1e100);
  EXPECT_GT(h->score(3).activity, h->score(2).activity);
  EXPECT_GT(h->score(2).activity, 0.0);
  EXPECT_EQ(h->select(s), posLit(3));
}

}  // namespace
}  // namespace Plenk
