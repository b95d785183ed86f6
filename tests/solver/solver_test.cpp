// Assignment, trail, watches, unit propagation and undo of the solver,
// on small problems built by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/random.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

std::vector<Literal> trailOf(const Solver& s) {
  return std::vector<Literal>(s.trail().begin(), s.trail().end());
}

// Asks the antecedent stored for p's variable which literals forced p. Use it for literals that
// were forced with an antecedent; decisions and plain facts have none to ask.
std::vector<Literal> reasonOf(const Solver& s, Literal p) {
  LitVec out;
  s.reason(varOf(p)).reason(p, out);
  return std::vector<Literal>(out.begin(), out.end());
}

std::vector<Literal> conflictOf(const Solver& s) {
  return std::vector<Literal>(s.conflict().begin(), s.conflict().end());
}

// Forces `implied` when its watch literal becomes true; records calls into
// a shared log. Optionally drops its watch or rewrites the watch data.
class ImplyConstraint : public Constraint {
 public:
  // An implied literal of 0 means that the constraint forces nothing and only records its calls.
  // The log may be null.
  ImplyConstraint(std::vector<std::string>* log, std::string name, Literal implied)
      : log_(log), name_(std::move(name)), implied_(implied) {}
  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override {
    lastData = data;
    seen.push_back(p);
    if (log_) log_->push_back(name_);
    // data refers to the value stored in the watch, so the change is still there at the next
    // visit. lastData was taken before it and keeps what the solver passed in.
    data += rewrite;
    // Naming this constraint as the antecedent makes the solver come back to reason() when it
    // needs an explanation.
    bool ok = implied_ == 0 || s.force(implied_, Antecedent(this));
    // The two flags are independent: the first reports a conflict, the second says whether the
    // watch stays in the list. A failing constraint can therefore keep its watch.
    return PropResult(ok, keep);
  }
  void reason(const Literal&, LitVec& out) override {
    // Gives all the literals that ever triggered this constraint, whichever literal is asked
    // about. Undoing a level does not shorten the list.
    for (Literal l : seen) out.push_back(l);
  }
  void undoLevel(Solver&) override {
    if (log_) log_->push_back("undo " + name_);
  }
  ConstraintType type() const override { return CT_STATIC; }

  bool keep = true;
  uint32_t rewrite = 0;
  uint32_t lastData = 0;
  std::vector<Literal> seen;

 private:
  std::vector<std::string>* log_;
  std::string name_;
  Literal implied_;
};

class SolverBase : public ::testing::Test {
 protected:
  void makeVars(uint32_t n, VarType t = ATOM_VAR) {
    for (uint32_t i = 0; i != n; ++i) s.addVar(t);
    // Variables come first, constraints after this call. Since variable 0 is taken by the
    // sentinel, the new ones are numbered 1 to n in an empty solver.
    s.startAddConstraints();
  }
  // Constraints owned by the test (not handed to the solver).
  ImplyConstraint* imply(const std::string& name, Literal implied) {
    // The solver and the tests hold raw pointers to these objects. Each sits in its own
    // allocation, so the pointers stay valid when the vector grows.
    owned.emplace_back(new ImplyConstraint(&log, name, implied));
    return owned.back().get();
  }

  Solver s;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<ImplyConstraint>> owned;
};

TEST_F(SolverBase, SentinelIsTrueFromTheStart) {
  EXPECT_EQ(s.numVars(), 0u);
  EXPECT_TRUE(s.isTrue(0));
  // Literal 2 is the negative literal of variable 0, the sentinel, just as literal 0 is its
  // positive one. numVars() leaves the sentinel out, and the first variable added gets number 1.
  EXPECT_TRUE(s.isFalse(2));
  EXPECT_EQ(s.state(0).seen, 1);
  EXPECT_EQ(s.addVar(ATOM_VAR), 1u);
  EXPECT_EQ(s.addVar(BODY_VAR), 2u);
  EXPECT_FALSE(s.state(1).isBody());
  EXPECT_TRUE(s.state(2).isBody());
}

TEST_F(SolverBase, ForceRecordsReasonsAndConflicts) {
  makeVars(3);
  ASSERT_TRUE(s.force(posLit(1), Antecedent()));
  // Forcing a literal that is already true succeeds without a trace: no second trail entry, and
  // the null antecedent of the first call stays.
  ASSERT_TRUE(s.force(posLit(1), Antecedent(posLit(3))));  // already true
  EXPECT_EQ(trailOf(s), std::vector<Literal>{posLit(1)});
  EXPECT_TRUE(s.reason(1).isNull());

  // The mark bit does not reach the trail.
  ASSERT_TRUE(s.force(negLit(2) | markBit, Antecedent(posLit(1))));
  EXPECT_EQ(s.trail().back(), negLit(2));
  EXPECT_EQ(reasonOf(s, negLit(2)), std::vector<Literal>{posLit(1)});

  // 2 is already false, so forcing it fails. The conflict consists of the antecedent's literals
  // followed by the complement of the forced one, here 1, ~3 and ~2. The antecedent is taken as
  // given: 3 has no value at this point.
  EXPECT_FALSE(s.force(posLit(2), Antecedent(posLit(1), negLit(3))));
  EXPECT_EQ(conflictOf(s), (std::vector<Literal>{posLit(1), negLit(3), negLit(2)}));

  Solver noLookback;
  noLookback.strategies().noLookback = 1;
  noLookback.addVar(ATOM_VAR);
  noLookback.startAddConstraints();
  noLookback.force(posLit(1), Antecedent());
  // Without lookback the antecedent is not expanded. The conflict holds only the literal that
  // stood in the way, and posLit(0) does not show up in it.
  EXPECT_FALSE(noLookback.force(negLit(1), Antecedent(posLit(0))));
  EXPECT_EQ(conflictOf(noLookback), std::vector<Literal>{posLit(1)});
}

TEST_F(SolverBase, BinaryTernaryAndGeneralWatchesPropagateInThatOrder) {
  makeVars(6);
  // When 1 becomes true: 2 (binary), 3 by (~1 v 3 v 4) with 4 false, and 5
  // through a constraint watching 1.
  ASSERT_TRUE(s.addUnary(negLit(4)));
  ASSERT_TRUE(s.propagate());
  ImplyConstraint* c = imply("c", posLit(5));
  // The three are added in the reverse of the order in which they must fire, so the trail 2, 3, 5
  // shows that the kind of watch decides and not the time of adding.
  s.addWatch(posLit(1), c, 17);
  s.addTernary(negLit(1), posLit(3), posLit(4), false);
  s.addBinary(negLit(1), posLit(2), false);
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_TRUE(s.propagate());
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{negLit(4), posLit(1), posLit(2), posLit(3), posLit(5)}));
  EXPECT_EQ(reasonOf(s, posLit(2)), std::vector<Literal>{posLit(1)});
  EXPECT_EQ(reasonOf(s, posLit(3)), (std::vector<Literal>{posLit(1), negLit(4)}));
  EXPECT_EQ(s.reason(5).constraint(), c);
  EXPECT_EQ(c->lastData, 17u);
  EXPECT_EQ(s.level(5), 1u);
  EXPECT_EQ(s.level(4), 0u);
  EXPECT_EQ(s.queueFront(), s.trail().size());
}

TEST_F(SolverBase, TernaryImpliesEitherSide) {
  makeVars(3);
  s.addTernary(posLit(1), posLit(2), posLit(3), false);
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.propagate());
  // With only 3 false, two literals of the clause are still open and nothing may be forced.
  EXPECT_EQ(s.trail().size(), 1u);
  ASSERT_TRUE(s.assume(negLit(1)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(2)));
  // The literal whose propagation fired the clause comes first in the reason, then the other false
  // side.
  EXPECT_EQ(reasonOf(s, posLit(2)), (std::vector<Literal>{negLit(1), negLit(3)}));
}

TEST_F(SolverBase, BinaryConflictLeavesTheViolatedNogood) {
  makeVars(2);
  s.addBinary(negLit(1), posLit(2), false);
  s.addBinary(negLit(1), negLit(2), false);
  ASSERT_TRUE(s.assume(posLit(1)));
  EXPECT_FALSE(s.propagate());
  EXPECT_EQ(conflictOf(s), (std::vector<Literal>{posLit(1), posLit(2)}));
  // 2 reached the trail but was never propagated, because the conflict came up while 1 was being
  // handled. The queue must still end up empty, or later propagation would start from stale
  // entries.
  EXPECT_EQ(s.queueFront(), s.trail().size());
}

TEST_F(SolverBase, GeneralWatchesAreCompactedInOnePass) {
  makeVars(4);
  ImplyConstraint* dropped = imply("dropped", 0);
  dropped->keep = false;
  ImplyConstraint* kept = imply("kept", 0);
  kept->rewrite = 5;
  // Fails by design: 2 is made true below, so forcing ~2 is a conflict in the middle of the watch
  // list.
  ImplyConstraint* failing = imply("failing", negLit(2));
  ImplyConstraint* unvisited = imply("unvisited", 0);
  s.addWatch(posLit(1), dropped, 1);
  s.addWatch(posLit(1), kept, 2);
  s.addWatch(posLit(1), failing, 3);
  s.addWatch(posLit(1), unvisited, 4);
  ASSERT_TRUE(s.force(posLit(2), Antecedent()));
  ASSERT_TRUE(s.assume(posLit(1)));
  EXPECT_FALSE(s.propagate());
  EXPECT_EQ(log, (std::vector<std::string>{"dropped", "kept", "failing"}));
  // A reference to the live list, so the checks after removeWatch see the changes. The pass has
  // closed the gap left by "dropped", stored 2 + 5 = 7 for "kept", and moved up "unvisited"
  // although it was not called.
  const PodVector<ConstraintWatch>& w = s.watches(posLit(1)).general;
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].constraint, kept);
  EXPECT_EQ(w[0].data, 7u);
  EXPECT_EQ(w[1].constraint, failing);
  EXPECT_EQ(w[2].constraint, unvisited);
  EXPECT_EQ(w[2].data, 4u);
  EXPECT_FALSE(s.hasWatch(posLit(1), dropped));
  EXPECT_TRUE(s.hasWatch(posLit(1), unvisited));
  // 1000 is far beyond the four variables; queries for such literals answer "no watch" and do not
  // grow the lists.
  EXPECT_FALSE(s.hasWatch(posLit(1000), unvisited));
  EXPECT_EQ(s.numWatches(posLit(1000)), 0u);
  // Removal keeps the order of the others and copes with absent entries.
  s.removeWatch(posLit(1), failing);
  s.removeWatch(posLit(1), failing);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].constraint, unvisited);
}

TEST_F(SolverBase, UndoUntilRespectsBacktrackLevelAndUndoLists) {
  makeVars(5);
  for (Var v = 1; v <= 4; ++v) {
    ASSERT_TRUE(s.assume(posLit(v)));
    // The undo watch is attached to the current decision level, so constraint "l3" is called when
    // level 3 is undone.
    s.addUndoWatch(imply("l" + std::to_string(v), 0));
  }
  s.undoUntil(4);
  // A target at or above the current level changes nothing.
  s.undoUntil(7);
  EXPECT_EQ(s.decisionLevel(), 4u);
  s.setBtLevel(2);
  // The backtrack level is a floor: asking for level 1 stops at 2. The levels are undone from the
  // top down, which gives "undo l4" before "undo l3".
  s.undoUntil(1);
  EXPECT_EQ(s.decisionLevel(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"undo l4", "undo l3"}));
  EXPECT_EQ(s.trail().size(), 2u);
  EXPECT_EQ(s.value(3), value_free);
  EXPECT_EQ(s.level(3), 0u);
  EXPECT_TRUE(s.reason(3).isNull());
  // An entry already gone is ignored.
  s.removeUndoWatch(2, owned[0].get());
  s.removeUndoWatch(9, owned[0].get());
  s.removeUndoWatch(2, owned[1].get());
  // Without lowering the floor again, undoUntil(0) would stop at level 2.
  s.setBtLevel(0);
  s.undoUntil(0);
  EXPECT_EQ(log.back(), "undo l1");
}

TEST_F(SolverBase, SavedValuesSkipTheHighestUndoneLevel) {
  s.strategies().saveProgress = true;
  makeVars(5);
  // Decides ~1, 2, ~3, 4, ~5 on levels 1 to 5. Undoing to level 2 then frees 5, 4 and 3, and only
  // 4 and 3 have their values saved.
  for (Var v = 1; v <= 5; ++v) ASSERT_TRUE(s.assume(v % 2 ? negLit(v) : posLit(v)));
  s.undoUntil(2);
  EXPECT_EQ(s.state(5).savedValue(), 0);            // highest level: not saved
  EXPECT_EQ(s.state(4).savedValue(), value_true);   // decided positive
  EXPECT_EQ(s.state(3).savedValue(), value_false);  // decided negative
  EXPECT_EQ(s.state(2).savedValue(), 0);            // still assigned
  // The next decision on 4 follows its saved value, not the heuristic's.
  s.undoUntil(0);
  for (Var v = 1; v <= 3; ++v) ASSERT_TRUE(s.assume(posLit(v)));
  // 4 is the first free variable. The heuristic alone would pick ~4, since it prefers negative
  // atoms, but the value saved above is true.
  ASSERT_TRUE(s.decide());
  EXPECT_EQ(s.trail().back(), posLit(4));
}

TEST_F(SolverBase, BacktrackFlipsTheLastDecisionAndReassertsImplied) {
  makeVars(3);
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_TRUE(s.assume(posLit(2)));
  ASSERT_TRUE(s.addUnary(posLit(3)));  // a fact learnt above level 0
  // 3 belongs to level 0 but was set on level 2, so undoing would lose it. The implied list
  // remembers it for reassertion, and it does not count as a seen top-level fact yet.
  ASSERT_EQ(s.implied().size(), 1u);
  EXPECT_EQ(s.state(3).seen, 0);

  // Level 2 is undone and its decision returns as ~2 on level 1. The backtrack level rises to 1,
  // which keeps the flipped literal from being undone by a later undoUntil. 3 is asserted again,
  // still above its own level, so its implied entry stays.
  ASSERT_TRUE(s.backtrack());
  EXPECT_EQ(s.decisionLevel(), 1u);
  EXPECT_EQ(s.btLevel(), 1u);
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{posLit(1), negLit(2), posLit(3)}));
  EXPECT_EQ(s.level(3), 1u);
  EXPECT_EQ(s.implied().size(), 1u);

  ASSERT_TRUE(s.backtrack());
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_EQ(trailOf(s), (std::vector<Literal>{negLit(1), posLit(3)}));
  EXPECT_EQ(s.level(3), 0u);
  // 3 now sits on level 0 where it belongs and needs no further reassertion. With no decision left
  // to flip, the next backtrack() fails.
  EXPECT_TRUE(s.implied().empty());
  EXPECT_FALSE(s.backtrack());
}

TEST_F(SolverBase, EndAddConstraintsDetectsTopLevelContradiction) {
  makeVars(2);
  s.addBinary(negLit(1), posLit(2), false);
  s.addBinary(negLit(1), negLit(2), false);
  ASSERT_TRUE(s.addUnary(posLit(1)));
  // The fact 1 forces 2 through one clause and ~2 through the other. No decision is involved, so
  // the problem as a whole has no solution.
  EXPECT_FALSE(s.endAddConstraints(false));
  EXPECT_TRUE(s.hasConflict());

  Solver ok;
  ok.addVar(ATOM_VAR);
  ok.addVar(ATOM_VAR);
  ok.startAddConstraints();
  ok.addBinary(negLit(1), posLit(2), false);
  ok.addUnary(posLit(1));
  EXPECT_TRUE(ok.endAddConstraints(false));
  // The one top-level simplification ran: 2 is a fact, the implication gone.
  EXPECT_TRUE(ok.isTrue(posLit(2)));
  EXPECT_EQ(ok.stats().binary, 0u);
  EXPECT_EQ(ok.state(2).seen, 1);
}

TEST_F(SolverBase, SimplifyShortRemovesSatisfiedAndShortensTernaries) {
  makeVars(5);
  s.addBinary(posLit(1), posLit(2), false);              // satisfied by 1
  s.addTernary(posLit(1), posLit(3), posLit(4), false);  // satisfied by 1
  s.addTernary(negLit(1), posLit(3), posLit(5), false);  // becomes (3 v 5)
  ASSERT_EQ(s.numBinary(), 1u);
  ASSERT_EQ(s.numTernary(), 2u);
  ASSERT_TRUE(s.addUnary(posLit(1)));
  ASSERT_TRUE(s.simplify());
  // The count is 1 again but for another clause: (1 v 2) is gone and the shortened (3 v 5) has
  // taken its place.
  EXPECT_EQ(s.numBinary(), 1u);
  EXPECT_EQ(s.numTernary(), 0u);
  EXPECT_TRUE(s.watches(negLit(2)).binary.empty());
  EXPECT_TRUE(s.watches(negLit(3)).ternary.empty());
  EXPECT_TRUE(s.watches(negLit(4)).ternary.empty());
  EXPECT_TRUE(s.watches(negLit(5)).ternary.empty());
  ASSERT_EQ(s.watches(negLit(3)).binary.size(), 1u);
  // A binary clause is stored under the complement of each of its literals, with the other literal
  // as the entry: when 3 becomes false, 5 follows, and the other way round.
  EXPECT_EQ(s.watches(negLit(3)).binary[0], posLit(5));
  EXPECT_EQ(s.watches(negLit(5)).binary[0], posLit(3));
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(5)));
}

TEST_F(SolverBase, SelectFirstPrefersNegativeAtomsAndPositiveBodies) {
  s.addVar(ATOM_VAR);
  s.addVar(BODY_VAR);
  s.startAddConstraints();
  SelectFirst h;
  EXPECT_EQ(h.select(s), negLit(1));
  s.force(posLit(1), Antecedent());
  EXPECT_EQ(h.select(s), posLit(2));
  s.force(posLit(2), Antecedent());
  // Literal 0 belongs to the sentinel and can never be a decision, so it serves as the answer
  // "nothing left to assign". decide() turns it into false.
  EXPECT_EQ(h.select(s), 0u);
  EXPECT_FALSE(s.decide());
}

TEST_F(SolverBase, SelectRandomStaysOnTheVariableReturned) {
  makeVars(3);
  SelectRandom h;
  h.endInit(s);
  ASSERT_EQ(h.vars.size(), 3u);
  // Starts at the last position, so that the next step has to wrap. The test goes through h.vars
  // and not through variable numbers because it does not assume an order there.
  h.cursor = 2;
  Literal first = h.select(s);
  EXPECT_EQ(varOf(first), h.vars[2]);
  EXPECT_EQ(h.select(s), first);
  s.force(first, Antecedent());
  EXPECT_EQ(varOf(h.select(s)), h.vars[0]);  // wraps to the start
  s.force(posLit(h.vars[0]), Antecedent());
  s.force(posLit(h.vars[1]), Antecedent());
  EXPECT_EQ(h.select(s), 0u);
}

TEST_F(SolverBase, RandomDecisionsDrawOnlyWhenEnabled) {
  makeVars(3);
  // The seed is global; it is put back at the end so that this test does not change the random
  // numbers of others.
  uint32_t saved = randomSeed;
  randomSeed = 1;
  s.setRandomProbability(0.0);
  EXPECT_EQ(s.randomHeuristic(), nullptr);
  ASSERT_TRUE(s.decide());
  EXPECT_EQ(randomSeed, 1u);  // no draw
  EXPECT_EQ(s.trail().back(), negLit(1));

  s.undoUntil(0);
  s.setRandomProbability(2.0);
  ASSERT_NE(s.randomHeuristic(), nullptr);
  // Probabilities above 1 are cut to 1, so the decision below surely takes the random heuristic.
  EXPECT_EQ(s.randomHeuristic()->probability, 1.0);
  SelectRandom* h = s.randomHeuristic();
  ASSERT_TRUE(s.decide());
  EXPECT_EQ(varOf(s.trail().back()), h->vars[0]);
  randomSeed = saved;
}

TEST_F(SolverBase, EliminatedVariablesCountAsAssigned) {
  makeVars(2);
  s.eliminate(2, true);
  s.eliminate(2, true);
  // Eliminating the same variable twice counts once; otherwise the number of free variables would
  // come out one too low.
  EXPECT_EQ(s.numEliminated(), 1u);
  EXPECT_EQ(s.value(2), value_true);
  EXPECT_EQ(s.state(2).seen, 1);
  EXPECT_EQ(s.numFreeVars(), 1u);
  s.force(posLit(1), Antecedent());
  EXPECT_FALSE(s.decide());
  s.eliminate(2, false);
  EXPECT_EQ(s.value(2), value_free);
  // 2 is free again, while 1 has been assigned in the meantime, so the number is the same as
  // before for another reason.
  EXPECT_EQ(s.numFreeVars(), 1u);
}

}  // namespace
}  // namespace Plenk
