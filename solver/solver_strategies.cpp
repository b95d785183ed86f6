/*
 * Supplies empty bodies for the optional hooks, so a heuristic need only implement select() and a
 * post propagator only propagate(). Both stock heuristics look for a free variable and return its
 * preferred literal, or 0, which Solver::decide() takes as no decision. SolverStrategies starts
 * with working defaults and its setters replace null by them, so only the preprocessor can be
 * absent.
 */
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

Literal SelectFirst::select(Solver& s) {
  for (Var v = 1; v <= s.numVars(); ++v) {
    if (s.value(v) == value_free) return preferredLiteral(s.state(v), v);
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

// Resumes at the last pick and visits each slot at most once, wrapping at the end: with 4 entries
// and cursor 3 the order is 3, 0, 1, 2. An empty list gives 0.
Literal SelectRandom::select(Solver& s) {
  uint32_t n = vars.size();
  for (uint32_t k = 0; k != n; ++k, ++cursor) {
    if (cursor >= n) cursor = 0;
    Var v = vars[cursor];
    if (s.value(v) == value_free) return preferredLiteral(s.state(v), v);
  }
  return 0;
}

SatPreprocessor::~SatPreprocessor() = default;

SolverStrategies::SolverStrategies()
    : heuristic_(new SelectFirst()), postProp_(new NoPostPropagator()) {}

SolverStrategies::~SolverStrategies() {
  postProp_.reset();
  heuristic_.reset();
  satPrePro_.reset();
}

void SolverStrategies::setSatPrePro(std::unique_ptr<SatPreprocessor> p) {
  satPrePro_ = std::move(p);
}

void SolverStrategies::setHeuristic(std::unique_ptr<DecisionHeuristic> h) {
  heuristic_ = h != nullptr ? std::move(h) : std::unique_ptr<DecisionHeuristic>(new SelectFirst());
}

void SolverStrategies::setPostProp(std::unique_ptr<PostPropagator> p) {
  postProp_ = p != nullptr ? std::move(p) : std::unique_ptr<PostPropagator>(new NoPostPropagator());
}

std::unique_ptr<SatPreprocessor> SolverStrategies::releaseSatPrePro() {
  return std::move(satPrePro_);
}

std::unique_ptr<PostPropagator> SolverStrategies::releasePostProp() {
  // Built before the swap, so a failed allocation leaves the old propagator installed.
  std::unique_ptr<PostPropagator> p(new NoPostPropagator());
  p.swap(postProp_);
  return p;
}

}  // namespace Plenk
