/*
 * Implements constant terms and the term that replaces a section's parameter. A constant equal to
 * the parameter is swapped for an IncTerm in its holder's slot; one that stays may take its #const
 * value in preprocess, and from then on its stored value is used as it is. The swap has to come
 * first: with parameter k and a #const k of 5, preprocessing would leave 5, which no longer equals
 * k.
 */
#include "grounder/language/terms/constant.h"

#include <cassert>
#include <ostream>

#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/language/terms/csp_leaf.h"
#include "grounder/language/terms/cterm.h"

namespace NS_MALTOR {

namespace {

// The parameter of an incremental section: the step being ground, read
// from the Grounder at each use (0 for the base step). It keeps the
// Grounder for unify, which is only given the storage.
class IncTerm : public Term {
 public:
  explicit IncTerm(Grounder* grounder) : grounder_(grounder) {}

  void print(const GlobalStorage*, std::ostream& out) const override { out << "incremental"; }
  void getVars(VarSet&) const override {}
  bool isComplex() const override { return false; }
  Value getValue(Grounder* grounder) const override { return step(grounder); }
  CTerm toCTerm(Grounder*) const override { throw unsupported(); }
  CSPConstraint* toCSPConstraint(Grounder*) const override { throw unsupported(); }
  Value getConstValue(Grounder* grounder) const override { return step(grounder); }
  // A clone shares the Grounder and stores no step, so it follows later steps just as the original
  // does.
  std::unique_ptr<Term> clone() const override { return std::make_unique<IncTerm>(grounder_); }
  void preprocess(Literal*, std::unique_ptr<Term>&, Grounder*, Expandable*) override {}
  bool unify(const GlobalStorage*, const Value& value, const VarVector&,
             ValueVector&) const override {
    // Binds nothing; it only tests. In step 3 the value 3 matches and 2 does not.
    return value.equal(step(grounder_));
  }
  void addIncParam(Grounder*, std::unique_ptr<Term>&, const Value&) override {}

 private:
  static Value step(const Grounder* grounder) { return Value(Value::INT, grounder->getIncStep()); }
  static MaltorException unsupported() {
    return MaltorException("error: incremental grounding currently not supported with Zentra");
  }

  Grounder* grounder_;
};

}  // namespace

void Constant::print(const GlobalStorage* storage, std::ostream& out) const {
  value_.print(storage, out);
}

CTerm Constant::toCTerm(Grounder* grounder) const { return CTerm(grounder, value_); }

CSPConstraint* Constant::toCSPConstraint(Grounder* grounder) const {
  return newCSPLeaf(grounder, value_);
}

Value Constant::getConstValue(Grounder* grounder) const {
  // Same lookup as preprocess but without storing the result, so it also gives the #const value
  // before preprocessing.
  if (value_.kind == Value::STRING) return grounder->evalConst(value_.payload);
  return value_;
}

void Constant::preprocess(Literal*, std::unique_ptr<Term>&, Grounder* grounder, Expandable*) {
  if (value_.kind == Value::STRING) value_ = grounder->evalConst(value_.payload);
}

void Constant::addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) {
  if (!value_.equal(param)) return;
  // self must be the slot that owns this constant, or the reset would destroy another term. The
  // new term is built before the old one goes, and no member may be touched after the reset.
  assert(self.get() == this);
  self.reset(new IncTerm(grounder));  // deletes this
}

}  // namespace NS_MALTOR
