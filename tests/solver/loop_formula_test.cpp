// Loop formulas: propagation in both watching states, reasons and
// top-level simplification into clauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solver/loop_formula.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

// Reasons are compared as sets, since the order in which a formula lists its literals is not part
// of what these tests check.
std::vector<Literal> sorted(const LitVec& v) {
  std::vector<Literal> out(v.begin(), v.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Body literals 1 .. k (positive), atoms k + 1 .. k + atoms whose literals
// declare them false.
class LoopFormulaTest : public ::testing::Test {
 protected:
  // Stands for one clause per atom, each made of the whole body plus that atom's negative literal;
  // make(3, 2) covers 1, 2, 3, ~4 and 1, 2, 3, ~5. The formula is registered as a learnt
  // constraint, so tests that expect simplify to remove it do not use the returned pointer.
  LoopFormula* make(uint32_t k, uint32_t atoms) {
    for (uint32_t i = 0; i != k + atoms; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
    LitVec body;
    for (Var v = 1; v <= k; ++v) body.push_back(posLit(v));
    LoopFormula* f = LoopFormula::newLoopFormula(s, k + atoms, body.begin(), k, 0);
    for (Var v = k + 1; v <= k + atoms; ++v) f->addAtom(negLit(v), s);
    s.addLearnt(f, f->size(), CT_LOOP);
    return f;
  }
  Solver s;
};

TEST_F(LoopFormulaTest, SizeAndStatistics) {
  LoopFormula* f = make(3, 2);
  // The shared body is counted once: 3 body literals and 2 atoms give 5, not the 8 literals of two
  // separate clauses.
  EXPECT_EQ(f->size(), 5u);
  EXPECT_EQ(f->numBody(), 3u);
  EXPECT_EQ(f->numAtoms(), 2u);
  EXPECT_EQ(f->type(), CT_LOOP);
  EXPECT_TRUE(f->inAtomState());
  EXPECT_EQ(f->activity(), 2u);
  EXPECT_EQ(s.stats().loops, 1u);
  EXPECT_EQ(s.stats().learntLits[1], 5u);
}

TEST_F(LoopFormulaTest, FalseBodyForcesEveryAtomFalse) {
  LoopFormula* f = make(3, 2);
  for (Var v = 1; v <= 3; ++v) {
    ASSERT_TRUE(s.assume(negLit(v)));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(negLit(4)));
  EXPECT_TRUE(s.isTrue(negLit(5)));
  EXPECT_EQ(s.reason(4).constraint(), f);
  EXPECT_TRUE(f->locked(s));
  LitVec r;
  // The reason for one atom names just the false body; the other atom, forced at the same time,
  // plays no part in it.
  f->reason(negLit(5), r);
  EXPECT_EQ(sorted(r), (std::vector<Literal>{negLit(1), negLit(2), negLit(3)}));
}

TEST_F(LoopFormulaTest, TrueAtomMeetsFalseBodyAsConflict) {
  make(3, 2);
  ASSERT_TRUE(s.assume(posLit(5)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(negLit(1)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(negLit(2)));
  // Only body literal 3 is left: atom 5 is true, so 3 is forced.
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(3)));
  s.undoUntil(1);
  // Falsify the body at once while 5 is true: forcing ~5 fails.
  s.undoUntil(0);
  // The three assumptions are made without propagating in between. Otherwise the formula would
  // force ~5 or the last body literal first, and the true atom could not meet a body that is
  // already false.
  ASSERT_TRUE(s.assume(negLit(1)));
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.force(posLit(5), Antecedent()));
  EXPECT_FALSE(s.propagate());
}

TEST_F(LoopFormulaTest, AtomsThatAreFalseStopNothing) {
  make(3, 2);
  ASSERT_TRUE(s.assume(negLit(4)));
  ASSERT_TRUE(s.assume(negLit(5)));
  ASSERT_TRUE(s.propagate());
  // Each atom's clause is satisfied by its own negative literal, so even a completely false body
  // leaves nothing to force.
  for (Var v = 1; v <= 3; ++v) ASSERT_TRUE(s.assume(negLit(v)));
  EXPECT_TRUE(s.propagate());
  EXPECT_FALSE(s.hasConflict());
}

TEST_F(LoopFormulaTest, TrueAtomForcesTheLastBodyLiteral) {
  LoopFormula* f = make(3, 2);
  ASSERT_TRUE(s.assume(posLit(4)));
  ASSERT_TRUE(s.propagate());
  // A true atom turns the formula to watching its body, because now the last body literal that is
  // not false has to become true.
  EXPECT_FALSE(f->inAtomState());
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.isTrue(posLit(1)));
  EXPECT_EQ(s.reason(1).constraint(), f);
  LitVec r;
  f->reason(posLit(1), r);
  // Unlike the reason for an atom, this one contains the true atom 4 besides the two false body
  // literals: without 4, nothing would require 1.
  EXPECT_EQ(sorted(r), (std::vector<Literal>{negLit(2), negLit(3), posLit(4)}));
  // Back in the atom state once the atom is free again and the body has a
  // free literal left.
  s.undoUntil(0);
  ASSERT_TRUE(s.assume(negLit(1)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(negLit(3)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(f->inAtomState());
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(negLit(4)));
  EXPECT_TRUE(s.isTrue(negLit(5)));
}

TEST_F(LoopFormulaTest, ShortFormulaBecomesClausesAtLevelZero) {
  make(3, 2);
  ASSERT_TRUE(s.addUnary(negLit(3)));  // the body shrinks to two literals
  ASSERT_TRUE(s.simplify());
  EXPECT_TRUE(s.learnts().empty());
  // With body literal 3 gone, each atom's clause has three literals, 1, 2, ~4 and 1, 2, ~5, so two
  // ternary clauses replace the formula and must propagate as it did.
  EXPECT_EQ(s.numTernary(), 2u);
  ASSERT_TRUE(s.assume(negLit(1)));
  ASSERT_TRUE(s.assume(negLit(2)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(negLit(4)));
  EXPECT_TRUE(s.isTrue(negLit(5)));
}

TEST_F(LoopFormulaTest, SatisfiedFormulaIsRemoved) {
  make(3, 2);
  // One true body literal satisfies the clause of every atom, so the formula goes without leaving
  // short clauses behind.
  ASSERT_TRUE(s.addUnary(posLit(2)));
  ASSERT_TRUE(s.simplify());
  EXPECT_TRUE(s.learnts().empty());
  EXPECT_EQ(s.numTernary(), 0u);
  EXPECT_EQ(s.numBinary(), 0u);
}

TEST_F(LoopFormulaTest, LongFormulaShrinksAndKeepsPropagating) {
  LoopFormula* f = make(5, 3);
  ASSERT_TRUE(s.addUnary(negLit(2)));  // body literal
  ASSERT_TRUE(s.addUnary(negLit(7)));  // atom 7 false at level 0
  ASSERT_TRUE(s.simplify());
  ASSERT_EQ(s.learnts().size(), 1u);
  // Body literal 2 and atom 7 are dropped. Four body literals plus an atom are too many for a
  // ternary clause, so the formula itself stays.
  EXPECT_EQ(f->numBody(), 4u);
  EXPECT_EQ(f->numAtoms(), 2u);
  // Both directions are tried after the shrinking, since removing literals moves others and the
  // watches must still fit: first a false body forces atoms 6 and 8, then a true atom 8 forces the
  // last body literal, 4.
  for (Var v : {1u, 3u, 4u, 5u}) {
    ASSERT_TRUE(s.assume(negLit(v)));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(negLit(6)));
  EXPECT_TRUE(s.isTrue(negLit(8)));
  s.undoUntil(0);
  ASSERT_TRUE(s.assume(posLit(8)));
  ASSERT_TRUE(s.propagate());
  for (Var v : {1u, 3u, 5u}) {
    ASSERT_TRUE(s.assume(negLit(v)));
    ASSERT_TRUE(s.propagate());
  }
  EXPECT_TRUE(s.isTrue(posLit(4)));
}

}  // namespace
}  // namespace Plenk
