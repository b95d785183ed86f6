// NerifSolver during search: recording values, forcing evaluated t-atoms,
// the closure, regular and special nogoods, their reasons, backjumps and
// the lifetime of reason objects.
#include "extension/nerif_solver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/extension/nerif_fixture.h"

namespace {

using Plenk::Literal;
using Plenk::NerifError;
using Plenk::NerifSolver;
using zorvane_test::fTermLeaf;
using zorvane_test::intLeaf;
using zorvane_test::NerifProgram;
using zorvane_test::opNode;
using zorvane_test::relation;
using C = CSPConstraint;

// Build() adds one variable per atom in uid order, so a uid serves directly as the variable number
// here and in neg().
Literal pos(int uid) { return NerifProgram::lit(uid); }
Literal neg(int uid) { return Plenk::negLit(static_cast<Plenk::Var>(uid)); }

TEST(NerifPropagate, TwoValuesForOneFTermConflict) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int d = p.atom("d");
  const int s2 = p.seed(f, 2);
  const int s3 = p.seed(f, 3);
  p.build();
  // Both clauses read "d implies the seed", so the single decision on d makes the two seeds true
  // at the same level without either being decided.
  ASSERT_TRUE(p.clause({neg(d), pos(s2)}));
  ASSERT_TRUE(p.clause({neg(d), pos(s3)}));
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(pos(d)));
  EXPECT_FALSE(p.solver.propagate());
  const std::set<Literal> conflict(p.solver.conflict().begin(), p.solver.conflict().end());
  // The conflict names the two seeds that give f(1) different values, not d, which is merely what
  // implied them.
  EXPECT_EQ(conflict, (std::set<Literal>{pos(s2), pos(s3)}));
  // Resolving 2 against 3 leads back to d, so its negation is learned, and undoing the decision
  // takes the recorded value with it.
  EXPECT_TRUE(p.solver.resolveConflict());
  EXPECT_TRUE(p.solver.isFalse(pos(d)));
  EXPECT_FALSE(p.ext.hasValue(f));
}

TEST(NerifPropagate, EvaluatedTAtomIsExplainedByTheSeeds) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int g = p.symbol("g(1)");
  const int f2 = p.seed(f, 2);
  // A second candidate for which the relation would fail (9 < 5), so t really depends on which
  // seed of f(1) holds.
  p.seed(f, 9);
  const int g5 = p.seed(g, 5);
  const int t = p.tAtom(relation(C::LT, fTermLeaf(f), fTermLeaf(g)), "f(1)#<g(1)");
  p.build();
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(pos(f2)));
  ASSERT_TRUE(p.solver.propagate());
  // The one seed of g(1) is still open, and a candidate is not a value, so f(1) = 2 alone does not
  // decide t.
  EXPECT_TRUE(p.solver.isFree(pos(t)));
  ASSERT_TRUE(p.solver.assume(pos(g5)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isTrue(pos(t)));
  // Just the seeds that supplied the values 2 and 5 are named. The seed f(1) #= 9, false by now,
  // plays no part in the evaluation.
  EXPECT_EQ(p.reasonOf(t), (std::set<Literal>{pos(f2), pos(g5)}));
  EXPECT_EQ(p.assignment(), "f(1)#=2 g(1)#=5 ");
}

TEST(NerifPropagate, ClosureForcesTheOnlySatisfyingValue) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int g = p.symbol("g(1)");
  const int f3 = p.seed(f, 3);
  const int f4 = p.seed(f, 4);
  const int f5 = p.seed(f, 5);
  const int g4 = p.seed(g, 4);
  const int t = p.tAtom(relation(C::EQ, fTermLeaf(f), fTermLeaf(g)), "f(1)#=g(1)");
  p.build();
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(pos(g4)));
  ASSERT_TRUE(p.solver.propagate());
  // With g(1) = 4 recorded and t true, the seeds 3, 4 and 5 of f(1) are tried. Only 4 = 4 holds,
  // so that seed is forced.
  ASSERT_TRUE(p.solver.assume(pos(t)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isTrue(pos(f4)));
  EXPECT_EQ(p.reasonOf(f4), (std::set<Literal>{pos(t), pos(g4)}));
  // The recorded value 4 then rules out the other seeds.
  EXPECT_TRUE(p.solver.isFalse(pos(f3)));
  EXPECT_TRUE(p.solver.isFalse(pos(f5)));
  EXPECT_EQ(p.assignment(), "f(1)#=4 g(1)#=4 ");
}

TEST(NerifPropagate, ClosureOverTwoOpenFTerms) {
  // f(1) + g(1) #= 2 over seeds {0, 1} for f(1) and {1, 5} for g(1): only
  // f(1) = 1, g(1) = 1 satisfies it.
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int g = p.symbol("g(1)");
  p.seed(f, 0);
  const int f1 = p.seed(f, 1);
  const int g1 = p.seed(g, 1);
  p.seed(g, 5);
  const int t = p.tAtom(relation(C::EQ, opNode(C::PLUS, fTermLeaf(f), fTermLeaf(g)), intLeaf(2)),
                        "f(1)+g(1)#=2");
  p.build();
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(pos(t)));
  bool again = false;
  Plenk::LitVec lits;
  lits.push_back(pos(t));
  // Calling the extension directly instead of solver.propagate() runs one round, so the checks
  // below see its effect alone. The flag reports that the round forced something.
  ASSERT_TRUE(p.ext.propagate(lits, again));
  EXPECT_TRUE(again);
  // The sums are 0+1=1, 0+5=5, 1+1=2 and 1+5=6, so a single pair reaches 2 and both of its seeds
  // are forced.
  EXPECT_TRUE(p.solver.isTrue(pos(f1)));
  EXPECT_TRUE(p.solver.isTrue(pos(g1)));
  // Neither f-term had a value when the pair was found, so the true t-atom is the whole
  // explanation.
  EXPECT_EQ(p.reasonOf(f1), (std::set<Literal>{pos(t)}));
  // Both seeds share one reason object.
  EXPECT_EQ(p.ext.numLiveReasons(), 1u);
}

TEST(NerifPropagate, RegularNogoodExcludesTheFirstSatisfyingValue) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int f1 = p.seed(f, 1);
  const int f3 = p.seed(f, 3);
  const int f4 = p.seed(f, 4);
  const int t = p.tAtom(relation(C::GT, fTermLeaf(f), intLeaf(2)), "f(1)#>2");
  p.build();
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(neg(t)));
  bool again = false;
  Plenk::LitVec lits;
  lits.push_back(neg(t));
  // With t false no value above 2 may be taken. The seed 1 does not satisfy f(1) > 2, 3 is the
  // first that does, and the round stops there without excluding 4.
  ASSERT_TRUE(p.ext.propagate(lits, again));
  EXPECT_TRUE(again);
  EXPECT_TRUE(p.solver.isFalse(pos(f3)));
  EXPECT_TRUE(p.solver.isFree(pos(f4)));
  EXPECT_TRUE(p.solver.isFree(pos(f1)));
  EXPECT_EQ(p.reasonOf(f3), (std::set<Literal>{neg(t)}));
  // Every round tries the seeds in the same order, so 4 stays open; giving
  // f(1) that value contradicts the false t-atom.
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isFree(pos(f4)));
  ASSERT_TRUE(p.solver.assume(pos(f4)));
  EXPECT_FALSE(p.solver.propagate());
  const std::set<Literal> conflict(p.solver.conflict().begin(), p.solver.conflict().end());
  // Now 4 > 2 evaluates to true while t is false, so the conflict joins the false t-atom with the
  // seed that gave the value.
  EXPECT_EQ(conflict, (std::set<Literal>{neg(t), pos(f4)}));
}

TEST(NerifPropagate, SpecialNogood) {
  // f(1) #< g(1) with f(1) = 1 while the seeds of g(1) become false.
  for (bool tTrue : {false, true}) {
    NerifProgram p;
    const int f = p.symbol("f(1)");
    const int g = p.symbol("g(1)");
    const int f1 = p.seed(f, 1);
    const int f2 = p.seed(f, 2);
    const int g0 = p.seed(g, 0);
    const int g3 = p.seed(g, 3);
    const int t = p.tAtom(relation(C::LT, fTermLeaf(f), fTermLeaf(g)), "f(1)#<g(1)");
    p.build();
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.solver.assume(pos(f1)));
    ASSERT_TRUE(p.solver.propagate());
    // Recording 1 rules out the other seed of f(1). This false literal turns up again in the
    // reason checked at the end.
    EXPECT_TRUE(p.solver.isFalse(pos(f2)));
    ASSERT_TRUE(p.solver.assume(neg(g0)));
    ASSERT_TRUE(p.solver.propagate());
    // The seed 3 is still open and 1 < 3 would hold, so t cannot be decided yet.
    EXPECT_TRUE(p.solver.isFree(pos(t)));
    if (tTrue) {
      // Instead the closure over g(1) finds 3, the only value above 1.
      ASSERT_TRUE(p.solver.assume(pos(t)));
      ASSERT_TRUE(p.solver.propagate());
      EXPECT_TRUE(p.solver.isTrue(pos(g3)));
      EXPECT_EQ(p.reasonOf(g3), (std::set<Literal>{pos(t), pos(f1)}));
      continue;
    }
    // This removes the last candidate of g(1). It can no longer get a value, so a t-atom over it
    // cannot hold and t is forced false.
    ASSERT_TRUE(p.solver.assume(neg(g3)));
    ASSERT_TRUE(p.solver.propagate());
    EXPECT_TRUE(p.solver.isFalse(pos(t)));
    // g(1) has no seed left; f(1) has the value 1, so its seed of another
    // value (false) is named too.
    EXPECT_EQ(p.reasonOf(t), (std::set<Literal>{neg(g0), neg(g3), neg(f2)}));
  }
}

TEST(NerifPropagate, SpecialNogoodAgainstATrueTAtomConflicts) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int f1 = p.seed(f, 1);
  const int t = p.tAtom(relation(C::NEQ, fTermLeaf(f), intLeaf(1)), "f(1)#!=1");
  p.build();
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.solver.assume(pos(t)));
  // The only candidate gives 1 != 1, which fails, so the closure has nothing to force. Finding no
  // satisfying value is not reported as a conflict here, and the seed stays open.
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isFree(pos(f1)));
  ASSERT_TRUE(p.solver.assume(neg(f1)));
  // Without any seed left for f(1) the t-atom would have to be false, but it was decided true, so
  // propagation fails instead of forcing it.
  EXPECT_FALSE(p.solver.propagate());
  const std::set<Literal> conflict(p.solver.conflict().begin(), p.solver.conflict().end());
  EXPECT_EQ(conflict, (std::set<Literal>{neg(f1), pos(t)}));
}

TEST(NerifPropagate, BackjumpKeepsValuesUpToItsLevel) {
  NerifProgram p;
  int seeds[4];
  int ids[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = p.symbol("f(" + std::to_string(i) + ")");
    // Each f-term has a single seed, so the four decisions do not affect one another and each
    // value belongs to exactly one level.
    seeds[i] = p.seed(ids[i], 10 + i);
  }
  p.build();
  ASSERT_TRUE(p.start());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(p.solver.assume(pos(seeds[i])));
    ASSERT_TRUE(p.solver.propagate());
    EXPECT_EQ(p.ext.levelOf(ids[i]), static_cast<uint32_t>(i + 1));
  }
  // The values were recorded at levels 1 to 4, so going back to level 2 keeps f(0) and f(1) and
  // drops f(2) and f(3).
  p.solver.undoUntil(2);
  EXPECT_TRUE(p.ext.hasValue(ids[0]));
  EXPECT_TRUE(p.ext.hasValue(ids[1]));
  EXPECT_FALSE(p.ext.hasValue(ids[2]));
  EXPECT_FALSE(p.ext.hasValue(ids[3]));
  EXPECT_EQ(p.assignment(), "f(0)#=10 f(1)#=11 ");
  // Recorded again at the level where they come back.
  ASSERT_TRUE(p.solver.assume(pos(seeds[3])));
  ASSERT_TRUE(p.solver.propagate());
  // Two levels were left, so the new decision opens level 3. The level 4 from the first time must
  // not survive the backjump.
  EXPECT_EQ(p.ext.levelOf(ids[3]), 3u);
}

TEST(NerifPropagate, ReasonsAreMadeOnlyForForcedLiteralsAndReused) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int g = p.symbol("g(1)");
  const int d = p.atom("d");
  const int f2 = p.seed(f, 2);
  const int g5 = p.seed(g, 5);
  const int t = p.tAtom(relation(C::LT, fTermLeaf(f), fTermLeaf(g)), "f(1)#<g(1)");
  const int u = p.tAtom(relation(C::GE, fTermLeaf(f), intLeaf(0)), "f(1)#>=0");
  p.build();
  ASSERT_TRUE(p.start());
  EXPECT_EQ(p.ext.numLiveReasons(), 0u);
  ASSERT_TRUE(p.solver.assume(pos(f2)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isTrue(pos(u)));
  ASSERT_TRUE(p.solver.assume(pos(g5)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isTrue(pos(t)));
  // One reason explains u, forced at level 1 by f(1) = 2, and one explains t, forced at level 2 by
  // 2 < 5.
  EXPECT_EQ(p.ext.numLiveReasons(), 2u);
  // More rounds over the same t-atoms force nothing and make nothing.
  for (int i = 0; i < 5; ++i) {
    bool again = false;
    Plenk::LitVec lits;
    lits.push_back(pos(g5));
    ASSERT_TRUE(p.ext.propagate(lits, again));
    EXPECT_FALSE(again);
  }
  // The atom d occurs in no t-atom, so it opens a further level without creating a reason.
  ASSERT_TRUE(p.solver.assume(pos(d)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_EQ(p.ext.numLiveReasons(), 2u);
  // The reason of t belongs to level 2 and moves to the spare ones, while that of u at level 1
  // stays in use and must keep its literals.
  p.solver.undoUntil(1);
  EXPECT_EQ(p.ext.numLiveReasons(), 1u);
  EXPECT_EQ(p.ext.numSpareReasons(), 1u);
  EXPECT_EQ(p.reasonOf(u), (std::set<Literal>{pos(f2)}));
  p.solver.undoUntil(0);
  EXPECT_EQ(p.ext.numLiveReasons(), 0u);
  EXPECT_EQ(p.ext.numSpareReasons(), 2u);
  // The decisions come in the opposite order this time. Two reasons are needed at most, and the
  // total staying at 2 shows that the spare ones are taken before new ones are made.
  ASSERT_TRUE(p.solver.assume(pos(g5)));
  ASSERT_TRUE(p.solver.propagate());
  ASSERT_TRUE(p.solver.assume(pos(f2)));
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_EQ(p.ext.numLiveReasons() + p.ext.numSpareReasons(), 2u);
  EXPECT_EQ(p.reasonOf(t), (std::set<Literal>{pos(f2), pos(g5)}));
}

// g(1) / f(1) #= 2 with g(1) = 4 and f(1) open over the seeds 0 and 2: the
// nogoods try f(1) = 0, which divides by zero. That try only fails; the
// run ends when the search itself gives f(1) the value 0.
TEST(NerifPropagate, SpeculativeEvaluationErrorsOnlyFailTheTry) {
  for (bool tTrue : {true, false}) {
    NerifProgram p;
    const int f = p.symbol("f(1)");
    const int g = p.symbol("g(1)");
    const int f0 = p.seed(f, 0);
    const int f2 = p.seed(f, 2);
    const int g4 = p.seed(g, 4);
    const int t = p.tAtom(
        relation(C::EQ, opNode(C::DIVIDE, fTermLeaf(g), fTermLeaf(f)), intLeaf(2)), "g(1)/f(1)#=2");
    p.build();
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.solver.assume(pos(g4)));
    ASSERT_TRUE(p.solver.propagate());
    ASSERT_TRUE(p.solver.assume(tTrue ? pos(t) : neg(t)));
    ASSERT_TRUE(p.solver.propagate());
    // A true t makes the closure force f(1) = 2, since 4 / 2 = 2. A false t makes the regular
    // nogood exclude that same seed, so one try decides both runs.
    EXPECT_EQ(p.solver.isTrue(pos(f2)), tTrue);
    EXPECT_EQ(p.solver.isFalse(pos(f2)), !tTrue);
    if (tTrue) {
      EXPECT_TRUE(p.solver.isFalse(pos(f0)));
      continue;
    }
    EXPECT_TRUE(p.solver.isFree(pos(f0)));
    // Here 0 becomes the recorded value of f(1), so 4 / 0 is no longer a try, and the error leaves
    // solver.propagate() as an exception.
    ASSERT_TRUE(p.solver.assume(pos(f0)));
    try {
      p.solver.propagate();
      ADD_FAILURE() << "no error";
    } catch (const NerifError& e) {
      EXPECT_STREQ(e.what(), "error: arithmetic operator 4 divides 4 by zero. Aborting.");
    }
  }
}

}  // namespace
