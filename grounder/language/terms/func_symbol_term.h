// FuncSymbolTerm: an uninterpreted function term such as f(X, 3).
//
// Its value is the interned ground function symbol of its name over its
// arguments' values: two evaluations under equal bindings give the same
// FUNCSYMBOL index. Evaluation fills a work vector shared by all function
// terms, one per level of nesting under evaluation (f(g(X)) evaluates g one
// level above f); the vectors keep their capacity, so evaluating a symbol
// that is already interned allocates nothing once its levels exist, and a
// term holds no vector of its own.
//
// Matching against a ground value is structural: same name, same number
// of arguments, each argument unified in turn. Preprocessing first
// preprocesses the arguments (pools and intervals inside go first), then
// moves every arithmetic argument out into an assignment I_n = expr on a
// fresh variable, handed to the Expandable as an unnesting literal, with
// I_n left in the argument's place.
//
// Ownership: the term owns its arguments.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_FUNC_SYMBOL_TERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_FUNC_SYMBOL_TERM_H

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class FuncSymbolTerm : public Term {
 public:
  // Takes the arguments over; the grammar gives at least one.
  FuncSymbolTerm(Grounder* grounder, int name, TermVector args);
  FuncSymbolTerm(const FuncSymbolTerm& other);
  FuncSymbolTerm& operator=(const FuncSymbolTerm&) = delete;

  int getName() const { return name_; }
  const TermVector& getArgs() const { return args_; }

  // name "(" args separated by "," ")"
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override;
  bool isComplex() const override { return false; }
  // FUNCSYMBOL of the arguments' values; unbound arguments enter as UNDEF.
  Value getValue(Grounder* grounder) const override;
  CTerm toCTerm(Grounder* grounder) const override;
  // A SYMBOL leaf of the value's text.
  CSPConstraint* toCSPConstraint(Grounder* grounder) const override;
  Value getConstValue(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<FuncSymbolTerm>(*this); }
  void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                  Expandable* expandable) override;
  bool unify(const GlobalStorage* storage, const Value& value, const VarVector& vars,
             ValueVector& subst) const override;
  void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) override;

 private:
  // Interns name_ over the values that value() gives each argument.
  template <class Evaluate>
  Value internOver(Grounder* grounder, Evaluate value) const;

  int name_;  // string index
  TermVector args_;
};

}  // namespace NS_MALTOR

#endif
