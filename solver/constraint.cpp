/*
 * Gives constraints their neutral defaults: hooks that do nothing, zero activity, and a destroy()
 * that uses plain delete.
 */
#include "solver/constraint.h"

namespace Plenk {

void Constraint::undoLevel(Solver&) {}
bool Constraint::simplify(Solver&, bool) { return false; }
void Constraint::destroy() { delete this; }
Constraint::~Constraint() = default;

uint32_t LearntConstraint::activity() const { return 0; }
void LearntConstraint::decreaseActivity() {}

}  // namespace Plenk
