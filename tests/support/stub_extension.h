// A function extension that does nothing: every operation has the answer
// of "no t-atoms". Tests derive from it and override what they observe.
#ifndef ZORVANE_TESTS_SUPPORT_STUB_EXTENSION_H
#define ZORVANE_TESTS_SUPPORT_STUB_EXTENSION_H

#include "extension/csp_solver.h"
#include "solver/solver.h"

namespace zorvane_test {

class StubExtension : public Plenk::CSPSolver {
 public:
  void hook() override {}
  void addConstraint(const CSPConstraint&, int) override {}
  void setSolver(Plenk::Solver& s) override { s.setCSPSolver(this); }
  bool initialize(Plenk::ProgramBuilder&) override { return true; }
  bool isTAtomLiteral(Plenk::Literal) const override { return false; }
  bool propagate(const Plenk::LitVec&, bool&) override { return true; }
  void backjump(uint32_t) override {}
  bool acceptModel() override { return true; }
  bool keepAssignment() override { return false; }
  void printAssignment() override {}
  void setAllFTerms() override {}
  void setFTerm(int, int) override {}
  bool isFTerm(int, int) const override { return false; }
  void hideAllFTerms() override {}
  void setFTermVisibility(int, int, bool) override {}
  bool isShownFTerm(int, int) const override { return false; }
  bool isHiddenFTerm(int, int) const override { return false; }
};

}  // namespace zorvane_test

#endif
