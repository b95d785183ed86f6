/*
 * Provides the basic enumeration that subclasses override: a model goes to the printer if one is
 * set, and the solver's own backtrack() decides whether the search continues.
 */
#include "solver/enumerator.h"

#include "solver/solver.h"

namespace Plenk {

ModelPrinter::~ModelPrinter() = default;

Enumerator::~Enumerator() = default;

void Enumerator::reportModel(Solver& s) {
  if (printer != nullptr) printer->printModel(s);
}

bool Enumerator::backtrackFromModel(Solver& s) { return s.backtrack(); }

bool Enumerator::allowRestarts() const { return false; }

uint64_t Enumerator::numModels(const Solver& s) const { return s.stats().models; }

void Enumerator::endSearch(const Solver&) {}

Enumerator* defaultEnumerator() {
  // Built on the first call and shared by all callers, including its printer pointer.
  static Enumerator instance;
  return &instance;
}

}  // namespace Plenk
