// ExpandedTerm: the neutral answers of the terms that preprocessing
// replaces in their holder's slot (pools, intervals). Only printing,
// cloning, preprocessing, toCTerm and addIncParam reach such a term; it has
// no variables of its own to report, no value, and unifies with nothing.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_EXPANDED_TERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_EXPANDED_TERM_H

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class ExpandedTerm : public Term {
 public:
  void getVars(VarSet&) const override {}
  bool isComplex() const override { return false; }
  Value getValue(Grounder*) const override { return Value(); }
  CSPConstraint* toCSPConstraint(Grounder*) const override { return nullptr; }
  Value getConstValue(Grounder*) const override { return Value(); }
  bool unify(const GlobalStorage*, const Value&, const VarVector&, ValueVector&) const override {
    return false;
  }
};

}  // namespace NS_MALTOR

#endif
