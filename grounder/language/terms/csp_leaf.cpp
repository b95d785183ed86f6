/*
 * Builds the extension's leaf for a ground value, choosing an integer or a symbol by the value's
 * kind.
 */
#include "grounder/language/terms/csp_leaf.h"

#include <cassert>

#include "extension/csp_constraint.h"
#include "extension/csp_solver.h"
#include "grounder/engine/grounder.h"

namespace NS_MALTOR {

CSPConstraint* newCSPLeaf(Grounder* grounder, const Value& value) {
  switch (value.kind) {
    case Value::INT: {
      auto* leaf = new CSPConstraint();
      leaf->setInteger(value.payload);
      return leaf;
    }
    case Value::STRING:
    case Value::FUNCSYMBOL: {
      Plenk::CSPSolver* solver = grounder->getCSPSolver();
      assert(solver != nullptr);
      // The id is fetched before the leaf is allocated, so an exception here leaks no leaf.
      int id = solver->internSymbol(value.toString(grounder));
      auto* leaf = new CSPConstraint();
      leaf->setSymbol(id);
      return leaf;
    }
    // Ends in the null return below, which callers must expect.
    case Value::UNDEF: break;
  }
  return nullptr;
}

}  // namespace NS_MALTOR
