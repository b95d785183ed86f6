// The decision rules of BerkMin on small hand-made states.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "heuristic_fixture.h"
#include "solver/heuristic_berkmin.h"

namespace Plenk {
namespace {

using zorvane_test::HeuristicFixture;
using zorvane_test::positives;

using Berkmin = HeuristicFixture<PlenkBerkmin>;

TEST_F(Berkmin, BeforeAnyConflictTheBinaryScoreDecides) {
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
  EXPECT_EQ(h->select(s), posLit(3));
}

TEST_F(BerkminNogoods, LoopNogoodsOnlyWhenAllowedAndNoConflictNogoodIsOpen) {
  for (bool loops : {true, false}) {
    SCOPED_TRACE(loops);
    s.reset();
    build(0, loops, CT_LOOP);
    resolved(6);
    resolved(3);
    EXPECT_EQ(h->select(s), posLit(3));  // the open conflict nogood below wins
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
  s.stats().choices = 100;
  h->select(s);
  EXPECT_EQ(h->epoch(), 0u);
  s.stats().choices = 511;  // the 512th decision starts an epoch
  h->select(s);
  EXPECT_EQ(h->epoch(), 1u);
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
  h->newConstraint(s, positives(1, 3).data(), 3, CT_STATIC);
  done();
  learn({negLit(1), posLit(2), posLit(3), posLit(4)}, CT_CONFLICT);
  learn({negLit(1), negLit(2), posLit(5), posLit(6)}, CT_LOOP);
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
  h->select(s);
  h->undoUntil(s, 0);  // one: halved
  EXPECT_EQ(h->cacheSize(), 20u);
}

}  // namespace
}  // namespace Plenk
