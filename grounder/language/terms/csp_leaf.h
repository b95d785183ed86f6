// The leaf of the extension's expression tree that stands for one ground
// value: an INT becomes an INTEGER leaf; a STRING or a FUNCSYMBOL becomes a
// SYMBOL leaf whose id the extension hands out for the value's text
// (Value::toString: "a", "f(1,a)"); an UNDEF has no leaf. Variables,
// constants, function-symbol terms and the t-atom literal build their
// leaves here. The flags of the leaf stay false.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_CSP_LEAF_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_CSP_LEAF_H

#include "grounder/base/value.h"

class CSPConstraint;

namespace NS_MALTOR {

class Grounder;

// A new leaf owned by the caller, or null for UNDEF. The grounder must hold
// the extension (GlobalStorage::getCSPSolver) when the value is symbolic.
CSPConstraint* newCSPLeaf(Grounder* grounder, const Value& value);

}  // namespace NS_MALTOR

#endif
