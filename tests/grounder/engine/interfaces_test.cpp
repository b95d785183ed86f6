#include "grounder/engine/interfaces.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace engine_test {
namespace {

TEST(LiteralBase, NegationFlagStartsFalseAndIsCopied) {
  GrounderFixture f;
  StubAtom a(&f.grounder, "a");
  EXPECT_FALSE(a.isNeg());
  a.setNeg(true);
  std::unique_ptr<Literal> copy(a.clone());
  EXPECT_TRUE(copy->isNeg());
  a.setNeg(false);
  EXPECT_TRUE(copy->isNeg());
}

// The base operations a literal need not override do nothing: no Domain
// changes, no literal appended.
TEST(LiteralBase, DefaultOperationsDoNothing) {
  GrounderFixture f;
  ScriptedLiteral literal([](SafetyGraph*, bool, bool) {});
  StubRule sink(nullptr, {});
  literal.updateSolved();
  literal.ground(&f.grounder, GROUND);
  literal.binderSplit(&sink, VarSet{1, 2});
  EXPECT_EQ(sink.bodySize(), 0u);
}

TEST(TermVars, CollectingTwiceLeavesTheSetUnchanged) {
  GrounderFixture f;
  StubAtom a(&f.grounder, "p", {f.var("X"), f.var("Y"), f.var("X")});
  VarSet vars;
  a.getVars(vars);
  VarSet once = vars;
  a.getVars(vars);
  EXPECT_EQ(vars, once);
  EXPECT_EQ(vars, (VarSet{1, 2}));
}

}  // namespace
}  // namespace engine_test
