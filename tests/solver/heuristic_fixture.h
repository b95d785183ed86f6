// A solver with atoms and one decision heuristic installed, for the tests
// of the decision rules of BerkMin, VMTF and VSIDS on small hand-made states.
#ifndef ZORVANE_TESTS_SOLVER_HEURISTIC_FIXTURE_H
#define ZORVANE_TESTS_SOLVER_HEURISTIC_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "solver/clause.h"
#include "solver/solver.h"

namespace zorvane_test {

// A solver with n atoms and the heuristic h installed; constraints are added
// by the test, then done() ends the set-up.
template <class H>
class HeuristicFixture : public ::testing::Test {
 protected:
  void make(H* heuristic, uint32_t n) {
    h = heuristic;
    s.strategies().setHeuristic(std::unique_ptr<Plenk::DecisionHeuristic>(h));
    for (uint32_t i = 0; i != n; ++i) s.addVar(Plenk::ATOM_VAR);
    s.startAddConstraints();
  }
  void done() { ASSERT_TRUE(s.endAddConstraints(false)); }
  // p -> q
  void implies(Plenk::Literal p, Plenk::Literal q) { s.addBinary(Plenk::complement(p), q, false); }
  void learn(std::vector<Plenk::Literal> lits, Plenk::ConstraintType t) {
    Plenk::ClauseCreator cc(s);
    cc.start(t);
    for (Plenk::Literal x : lits) cc.add(x);
    ASSERT_TRUE(cc.create());
  }
  void decide(Plenk::Literal p) {
    ASSERT_TRUE(s.assume(p));
    ASSERT_TRUE(s.propagate());
  }
  void resolved(Plenk::Var v, int times = 1) {
    for (int i = 0; i < times; ++i) h->updateReason(s, Plenk::LitVec(), Plenk::posLit(v));
  }

  Plenk::Solver s;
  H* h = nullptr;
};

inline std::vector<Plenk::Literal> positives(Plenk::Var from, Plenk::Var to) {
  std::vector<Plenk::Literal> out;
  for (Plenk::Var v = from; v <= to; ++v) out.push_back(Plenk::posLit(v));
  return out;
}

}  // namespace zorvane_test

#endif
