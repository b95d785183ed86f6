// What preprocessing leaves in the builder for small programs: literals of
// atoms, bodies and symbol entries, merges, removed bodies, the variable
// list and the equivalence counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "logic_program/preprocessor.h"
#include "logic_program/program_builder.h"
#include "tests/logic_program/program_fixtures.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::neg;
using zorvane_test::pos;

constexpr uint32_t a = 1, b = 2, c = 3, d = 4, h = 5;

class Preprocess : public testing::Test {
 protected:
  void start(int32_t eq) {
    pb.startProgram(nullptr, eq);
    for (uint32_t x = 1; x <= h; ++x) pb.setAtomName(x, "x");
  }
  void add(RuleType t, const std::vector<uint32_t>& heads, const std::vector<Lit>& body,
           int32_t bound = 0) {
    BuilderRule r;
    r.type = t;
    r.bound = bound;
    for (uint32_t x : heads) r.addHead(x);
    for (const Lit& l : body) r.addToBody(l.atom, l.positive, l.weight);
    pb.addRule(r);
  }
  bool run(bool depthFirst = true) {
    ProgramPreprocessor pre(pb, depthFirst);
    const bool ok = pb.eqIterations == 0 ? pre.preprocessSimple() : pre.preprocessEq(pb.eqIterations);
    for (uint8_t t : pb.varTypes) EXPECT_EQ(t & 3, 0) << "sign mark left behind";
    for (uint8_t m : pb.atomMarks) EXPECT_EQ(m, 0) << "atom mark left behind";
    for (const BuilderBody* body : pb.bodies) EXPECT_FALSE(body->mark);
    return ok;
  }
  Literal symbol(uint32_t x) const { return pb.symbols.entries[x].lit; }
  uint32_t vars() const { return pb.varTypes.size() - 1; }
  uint8_t varType(Literal x) const { return pb.varTypes[varOf(x)] >> 5; }

  ProgramBuilder pb;
};

TEST_F(Preprocess, FactsShareTheTrueLiteral) {
  start(5);
  add(basicRule, {a}, {});
  add(basicRule, {b}, {});
  add(basicRule, {c}, {});
  ASSERT_TRUE(run());
  EXPECT_EQ(pb.bodies[0]->lit, trueLiteral);
  EXPECT_EQ(pb.atoms[a]->lit, trueLiteral);
  EXPECT_EQ(pb.atoms[a]->value, value_true);
  EXPECT_EQ(pb.atomMap, (std::map<uint32_t, uint32_t>{{b, a}, {c, a}}));
  for (uint32_t x : {a, b, c}) EXPECT_EQ(symbol(x), trueLiteral) << x;
  EXPECT_EQ(symbol(d), falseLiteral);
  EXPECT_EQ(vars(), 0u);
  EXPECT_EQ(pb.varTypes[0], 0x20);
  // Each fact takes the body's literal; all but the first are then merged.
  EXPECT_EQ(pb.symbols.atomEqs, 2);
  EXPECT_EQ(pb.symbols.otherEqs, 3);
  EXPECT_EQ(pb.symbols.bodyEqs, 0);

  // Simple mode gives every reached node a variable of its own.
  start(0);
  add(basicRule, {a}, {});
  add(basicRule, {b}, {});
  ASSERT_TRUE(run());
  EXPECT_EQ(vars(), 3u);
  EXPECT_EQ(varType(pb.bodies[0]->lit), BODY_VAR);
  EXPECT_EQ(varType(pb.atoms[a]->lit), ATOM_VAR);
  EXPECT_NE(pb.atoms[a]->lit, pb.atoms[b]->lit);
  EXPECT_EQ(symbol(b), pb.atoms[b]->lit);
  EXPECT_TRUE(pb.atomMap.empty());
  EXPECT_EQ(pb.symbols.atomEqs + pb.symbols.bodyEqs + pb.symbols.otherEqs, 0);
}

TEST_F(Preprocess, AtomsAndBodiesShareVariables) {
  // a :- not b: a takes the literal of its only body, the complement of
  // b's; the body {a} of c :- a is merged into that body and c into a.
  start(5);
  add(basicRule, {a}, {neg(b)});
  add(basicRule, {d}, {neg(a)});
  add(basicRule, {c}, {pos(a)});
  add(choiceRule, {b}, {});
  ASSERT_TRUE(run());
  const Literal la = pb.atoms[a]->lit;
  EXPECT_EQ(la, pb.bodies[0]->lit);
  EXPECT_EQ(la, complement(pb.atoms[b]->lit));
  EXPECT_EQ(pb.varTypes[varOf(la)] & 0x10, 0x10);
  EXPECT_EQ(pb.atomMap.at(c), a);
  EXPECT_EQ(symbol(c), la);
  EXPECT_TRUE(pb.bodies[2]->removed);
  EXPECT_EQ(pb.symbols.bodyEqs, 1);
  EXPECT_EQ(pb.symbols.atomEqs, 1);
  EXPECT_NE(symbol(d), falseLiteral);

  // An atom defined by one choice rule still has a variable of its own.
  start(5);
  add(choiceRule, {a}, {pos(b)});
  add(basicRule, {b}, {neg(c)});
  ASSERT_TRUE(run());
  EXPECT_EQ(varType(pb.atoms[a]->lit), ATOM_VAR);
  EXPECT_NE(pb.atoms[a]->lit >> 1, pb.bodies[0]->lit >> 1);
}

TEST_F(Preprocess, EqualBodiesAreMerged) {
  // x :- y makes x stand for y; the bodies {x, c} and {y, c} then agree.
  start(5);
  add(choiceRule, {b, c}, {});
  add(basicRule, {a}, {pos(b)});
  add(basicRule, {d}, {pos(a), pos(c)});
  add(basicRule, {h}, {pos(b), pos(c)});
  ASSERT_TRUE(run());
  EXPECT_EQ(pb.atomMap.at(a), b);
  // {a, c} became {b, c}, merged into h's body, and d into h.
  EXPECT_TRUE(pb.bodies[2]->removed);
  EXPECT_FALSE(pb.bodies[3]->removed);
  EXPECT_EQ(pb.symbols.bodyEqs, 1);
  EXPECT_EQ(pb.atomMap.at(d), h);
  EXPECT_EQ(symbol(d), symbol(h));
  EXPECT_EQ(symbol(h), pb.bodies[3]->lit);
}

TEST_F(Preprocess, OnePassKeepsWhatLaterPassesReplace) {
  // {b, not c} becomes true only when the pass ends: with one pass it keeps
  // a variable, forced true; with more it joins the fact body.
  for (int32_t eq : {1, 5, -1}) {
    SCOPED_TRACE(eq);
    start(eq);
    add(basicRule, {b}, {});
    add(basicRule, {a}, {pos(b), neg(c)});
    ASSERT_TRUE(run());
    const BuilderBody& body = *pb.bodies[1];
    if (eq == 1) {
      EXPECT_FALSE(body.removed);
      EXPECT_EQ(body.value, value_true);
      EXPECT_NE(varOf(body.lit), 0u);
      EXPECT_EQ(symbol(a), body.lit);
    } else {
      EXPECT_TRUE(body.removed);
      EXPECT_EQ(symbol(a), trueLiteral);
      EXPECT_EQ(vars(), 0u);
    }
    EXPECT_EQ(symbol(b), trueLiteral);
  }
}

TEST_F(Preprocess, UnsupportedNodesStayFalse) {
  for (int32_t eq : {0, 5}) {
    SCOPED_TRACE(eq);
    start(eq);
    add(basicRule, {a}, {pos(b)});
    add(basicRule, {b}, {pos(a)});
    add(basicRule, {c}, {neg(d)});
    ASSERT_TRUE(run());
    EXPECT_EQ(symbol(a), falseLiteral);
    EXPECT_EQ(symbol(b), falseLiteral);
    EXPECT_NE(symbol(c), falseLiteral);
    if (eq != 0) {
      EXPECT_TRUE(pb.bodies[0]->removed);
      EXPECT_TRUE(pb.bodies[1]->removed);
    } else {
      EXPECT_EQ(pb.bodies[0]->lit, falseLiteral);
    }
  }
}

TEST_F(Preprocess, WeightBodySupportCountsTheNegativeWeights) {
  // h :- 4 [a=1, b=2, not c=2] needs positive weight 2 once c is false.
  struct Case {
    uint32_t derivable;
    bool supported;
  };
  for (const Case& k : {Case{a, false}, Case{b, true}}) {
    for (int32_t eq : {0, 5}) {
      SCOPED_TRACE(testing::Message() << "atom " << k.derivable << ", eq " << eq);
      start(eq);
      add(choiceRule, {k.derivable}, {});
      add(weightRule, {h}, {pos(a, 1), pos(b, 2), neg(c, 2)}, 4);
      ASSERT_TRUE(run());
      EXPECT_EQ(symbol(h) != falseLiteral, k.supported);
    }
  }
}

TEST_F(Preprocess, ConflictsMakeTheProgramInconsistent) {
  // A fact that the compute statement makes false.
  start(5);
  add(basicRule, {a}, {});
  pb.setCompute(a, false);
  EXPECT_FALSE(run());
  // b :- a merges b into the fact a, against b's false value.
  start(5);
  add(basicRule, {a}, {});
  add(basicRule, {b}, {pos(a)});
  pb.setCompute(b, false);
  EXPECT_FALSE(run());
  // Simple mode leaves that to the solver.
  start(0);
  add(basicRule, {a}, {});
  add(basicRule, {b}, {pos(a)});
  pb.setCompute(b, false);
  EXPECT_TRUE(run());
}

TEST_F(Preprocess, MinimizeStatementsFollowTheMerges) {
  start(5);
  add(choiceRule, {b}, {});
  add(basicRule, {a}, {pos(b)});
  BuilderRule m;
  m.type = minimizeRule;
  m.addToBody(a, true, 1).addToBody(a, false, 2).addToBody(c, true, 3);
  pb.addRule(m);
  ASSERT_TRUE(run());
  ASSERT_EQ(pb.atomMap.at(a), b);
  const ProgramBuilder::MinimizeStatement& stmt = pb.minimize.front();
  ASSERT_EQ(stmt.size(), 3u);
  EXPECT_EQ(stmt[0].lit, posLit(b));
  EXPECT_EQ(stmt[1].lit, negLit(b));
  EXPECT_EQ(stmt[2].lit, posLit(c));
  EXPECT_EQ(stmt[1].weight, 2);
}

TEST_F(Preprocess, ALiteralOfWeightZeroIsNoCondition) {
  // h :- 1 [a=1, b=0] holds exactly when a holds.
  start(5);
  add(choiceRule, {a, b}, {});
  add(weightRule, {h}, {pos(a, 1), pos(b, 0)}, 1);
  ASSERT_EQ(pb.bodies.size(), 2u);
  EXPECT_EQ(pb.bodies[1]->kind(), basicRule);
  EXPECT_EQ(pb.bodies[1]->size, 1u);
  ASSERT_TRUE(run());
  EXPECT_EQ(symbol(h), pb.atoms[a]->lit);
}

}  // namespace
}  // namespace Plenk
