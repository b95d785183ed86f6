// How the solver drives an attached function extension: which literals it
// hands over, the order of a backjump, and propagation of what the
// extension forces.
#include <gtest/gtest.h>

#include "tests/support/stub_extension.h"

#include <string>
#include <vector>

#include "extension/csp_solver.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

// Records calls into a shared log; forces `toForce` once when handed
// `trigger`.
class FakeExtension : public zorvane_test::StubExtension {
 public:
  FakeExtension(Solver& s, std::vector<std::string>& log) : s_(s), log_(log) {}
  bool isTAtomLiteral(Literal p) const override { return varOf(p) >= firstTAtom; }
  bool propagate(const LitVec& lits, bool& again) override {
    std::string entry = "propagate";
    for (Literal p : lits) entry += " " + std::to_string(p);
    log_.push_back(entry);
    for (Literal p : lits) {
      if (p == trigger && toForce != 0) {
        if (!s_.force(toForce, Antecedent())) return false;
        again = askAgain;
      }
    }
    return true;
  }
  void backjump(uint32_t level) override {
    log_.push_back("backjump " + std::to_string(level) + " at " +
                   std::to_string(s_.decisionLevel()));
  }

  Var firstTAtom = 3;
  Literal trigger = 0;
  Literal toForce = 0;
  bool askAgain = false;

 private:
  Solver& s_;
  std::vector<std::string>& log_;
};

class RecordingHeuristic : public SelectFirst {
 public:
  explicit RecordingHeuristic(std::vector<std::string>& log) : log_(log) {}
  void undoUntil(const Solver& s, uint32_t pos) override {
    log_.push_back("heuristic " + std::to_string(pos) + " at " +
                   std::to_string(s.decisionLevel()));
  }

 private:
  std::vector<std::string>& log_;
};

class ExtensionProtocol : public ::testing::Test {
 protected:
  ExtensionProtocol() : ext(s, log) {
    s.strategies().setHeuristic(std::make_unique<RecordingHeuristic>(log));
    for (int i = 0; i < 6; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
    ext.setSolver(s);
  }
  Solver s;
  std::vector<std::string> log;
  FakeExtension ext;
};

TEST_F(ExtensionProtocol, OnlyNewTAtomLiteralsAreHandedOver) {
  s.addBinary(negLit(1), posLit(3), false);
  ASSERT_TRUE(s.assume(posLit(1)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(posLit(2)));
  ASSERT_TRUE(s.propagate());
  ASSERT_TRUE(s.assume(negLit(4)));
  ASSERT_TRUE(s.propagate());
  EXPECT_EQ(log, (std::vector<std::string>{"propagate " + std::to_string(posLit(3)), "propagate",
                                           "propagate " + std::to_string(negLit(4))}));
}

TEST_F(ExtensionProtocol, BackjumpTellsHeuristicThenExtensionThenUndoes) {
  for (Var v = 1; v <= 3; ++v) ASSERT_TRUE(s.assume(posLit(v)));
  log.clear();
  s.undoUntil(1);
  EXPECT_EQ(log, (std::vector<std::string>{"heuristic 1 at 3", "backjump 1 at 3"}));
  EXPECT_EQ(s.decisionLevel(), 1u);
}

TEST_F(ExtensionProtocol, LiteralsForcedWithoutAnotherRoundAreStillPropagated) {
  // The extension forces 5 when it sees 3 but does not ask for another
  // round; 5 implies 6 by a binary clause.
  s.addBinary(negLit(5), posLit(6), false);
  ext.trigger = posLit(3);
  ext.toForce = posLit(5);
  ext.askAgain = false;
  ASSERT_TRUE(s.assume(posLit(3)));
  ASSERT_TRUE(s.propagate());
  EXPECT_TRUE(s.isTrue(posLit(6)));
  EXPECT_EQ(s.queueFront(), s.trail().size());
  // The extension heard of what it forced and of what followed.
  EXPECT_EQ(log.back(), "propagate " + std::to_string(posLit(5)) + " " + std::to_string(posLit(6)));
}

TEST_F(ExtensionProtocol, ExtensionConflictEndsPropagation) {
  ext.trigger = posLit(3);
  ext.toForce = negLit(2);
  ASSERT_TRUE(s.assume(posLit(2)));
  ASSERT_TRUE(s.assume(posLit(3)));
  EXPECT_FALSE(s.propagate());
  EXPECT_TRUE(s.hasConflict());
  EXPECT_EQ(s.queueFront(), s.trail().size());
}

}  // namespace
}  // namespace Plenk
