// Constant: a number, an identifier or a quoted string, holding one Value.
//
// The grammar stores numbers as INT values and identifiers and strings as
// STRING values of their text. Two rewrites happen before grounding, in
// this order:
// - addIncParam (statements of a #cumulative or #volatile section): a
//   constant equal to the section's parameter replaces itself in its
//   holder's slot by the incremental term, which stands for the step being
//   ground and prints as "incremental";
// - preprocess: a STRING constant that names a #const definition takes the
//   definition's value (any kind but UNDEF); other constants stay.
// A constant changes its value at most once, in preprocessing.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_CONSTANT_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_CONSTANT_H

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class Constant : public Term {
 public:
  explicit Constant(const Value& value) : value_(value) {}
  Constant(const Constant& other) = default;
  Constant& operator=(const Constant&) = delete;

  const Value& getConstant() const { return value_; }

  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet&) const override {}
  bool isComplex() const override { return false; }
  Value getValue(Grounder*) const override { return value_; }
  CTerm toCTerm(Grounder* grounder) const override;
  CSPConstraint* toCSPConstraint(Grounder* grounder) const override;
  // STRING: Grounder::evalConst of the text; other kinds: the value.
  Value getConstValue(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<Constant>(*this); }
  // #const substitution.
  void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                  Expandable* expandable) override;
  bool unify(const GlobalStorage*, const Value& value, const VarVector&,
             ValueVector&) const override {
    return value.equal(value_);
  }
  // Equal to param: stores the incremental term into self and deletes
  // itself.
  void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) override;

 private:
  Value value_;
};

}  // namespace NS_MALTOR

#endif
