/*
 * Reads and matches a variable through its uid, while the name serves only for printing.
 * Evaluation takes the binding from the Grounder's table, whereas unify works on the caller's
 * subst and leaves that table alone.
 */
#include "grounder/language/terms/variable.h"

#include <ostream>

#include "grounder/engine/grounder.h"
#include "grounder/language/terms/csp_leaf.h"
#include "grounder/language/terms/cterm.h"

namespace NS_MALTOR {

Variable::Variable(Grounder* grounder, int name) : name_(name), uid_(grounder->registerVar(name)) {}

void Variable::print(const GlobalStorage* storage, std::ostream& out) const {
  out << storage->getString(name_);
}

Value Variable::getValue(Grounder* grounder) const { return grounder->getValue(uid_); }

CTerm Variable::toCTerm(Grounder* grounder) const { return CTerm(grounder, getValue(grounder)); }

CSPConstraint* Variable::toCSPConstraint(Grounder* grounder) const {
  return newCSPLeaf(grounder, getValue(grounder));
}

Value Variable::getConstValue(Grounder*) const { return Value(); }

bool Variable::unify(const GlobalStorage*, const Value& value, const VarVector& vars,
                     ValueVector& subst) const {
  // Entry i of subst belongs to vars[i], so subst must be at least as long as vars. Matching X
  // twice against 1 and then 2 stores 1, then fails.
  for (size_t i = 0; i < vars.size(); ++i) {
    if (vars[i] != uid_) continue;
    if (subst[i].kind == Value::UNDEF) {
      subst[i] = value;
      return true;
    }
    return subst[i].equal(value);
  }
  return true;
}

}  // namespace NS_MALTOR
