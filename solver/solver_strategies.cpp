#include "solver/solver_strategies.h"

#include "solver/solver.h"

namespace Plenk {

PostPropagator::~PostPropagator() = default;
void PostPropagator::reset() {}

DecisionHeuristic::~DecisionHeuristic() = default;
void DecisionHeuristic::startInit(const Solver&) {}
void DecisionHeuristic::endInit(Solver&) {}
void DecisionHeuristic::reinit(bool) {}
void DecisionHeuristic::resurrect(Var) {}
void DecisionHeuristic::simplify(const Solver&, uint32_t) {}
void DecisionHeuristic::undoUntil(const Solver&, uint32_t) {}
void DecisionHeuristic::newConstraint(const Solver&, const Literal*, uint32_t, ConstraintType) {}
void DecisionHeuristic::updateReason(const Solver&, const LitVec&, Literal) {}

namespace {

Literal preferredLiteral(const Solver& s, Var v) {
  return s.state(v).isBody() ? posLit(v) : negLit(v);
}

}  // namespace

Literal SelectFirst::select(Solver& s) {
  for (Var v = 1; v <= s.numVars(); ++v) {
    if (s.value(v) == value_free) return preferredLiteral(s, v);
  }
  return 0;
}

void SelectRandom::endInit(Solver& s) {
  vars.clear();
  for (Var v = 1; v <= s.numVars(); ++v) {
    if (s.value(v) == value_free) vars.push_back(v);
  }
  cursor = 0;
}

Literal SelectRandom::select(Solver& s) {
  uint32_t n = vars.size();
  for (uint32_t k = 0; k != n; ++k, ++cursor) {
    if (cursor >= n) cursor = 0;
    Var v = vars[cursor];
    if (s.value(v) == value_free) return preferredLiteral(s, v);
  }
  return 0;
}

SatPreprocessor::~SatPreprocessor() = default;

SolverStrategies::SolverStrategies()
    : heuristic(new SelectFirst()), postProp(new NoPostPropagator()) {}

SolverStrategies::~SolverStrategies() {
  delete postProp;
  delete heuristic;
  delete satPrePro;
}

void SolverStrategies::setSatPrePro(SatPreprocessor* p) {
  if (p != satPrePro) delete satPrePro;
  satPrePro = p;
}

void SolverStrategies::setHeuristic(DecisionHeuristic* h) {
  if (h != heuristic) delete heuristic;
  heuristic = h != nullptr ? h : new SelectFirst();
}

void SolverStrategies::setPostProp(PostPropagator* p) {
  if (p != postProp) delete postProp;
  postProp = p != nullptr ? p : new NoPostPropagator();
}

SatPreprocessor* SolverStrategies::releaseSatPrePro() {
  SatPreprocessor* p = satPrePro;
  satPrePro = nullptr;
  return p;
}

PostPropagator* SolverStrategies::releasePostProp() {
  PostPropagator* p = postProp;
  postProp = new NoPostPropagator();
  return p;
}

}  // namespace Plenk
