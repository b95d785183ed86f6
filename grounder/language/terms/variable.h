// Variable: a named variable of the rule language.
//
// A variable is known by the uid that Grounder::registerVar gives its name;
// uids belong to the whole program, not to one rule, so every occurrence of
// a name in any statement reads and writes the same entry of the Grounder's
// value table. The first occurrence in a match binds the value, later ones
// must meet it (unify).
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_VARIABLE_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_VARIABLE_H

#include "grounder/engine/grounder.h"
#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class Variable : public Term {
 public:
  // Registers the name (a string index) on its first use.
  Variable(Grounder* grounder, int name);
  // Copies name and uid without registering again.
  Variable(const Variable& other) = default;
  Variable& operator=(const Variable&) = delete;

  int getUid() const { return uid_; }
  int getName() const { return name_; }

  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override { vars.insert(uid_); }
  bool isComplex() const override { return false; }
  // The current binding; UNDEF while unbound.
  Value getValue(Grounder* grounder) const override;
  CTerm toCTerm(Grounder* grounder) const override;
  // Null while unbound.
  CSPConstraint* toCSPConstraint(Grounder* grounder) const override;
  // A #const term holds no variables; UNDEF.
  Value getConstValue(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<Variable>(*this); }
  void preprocess(Literal*, std::unique_ptr<Term>&, Grounder*, Expandable*) override {}
  // Not in vars: matches anything. Else binds an UNDEF entry of subst, or
  // must equal the entry bound by an earlier occurrence.
  bool unify(const GlobalStorage* storage, const Value& value, const VarVector& vars,
             ValueVector& subst) const override;
  void addIncParam(Grounder*, std::unique_ptr<Term>&, const Value&) override {}

 private:
  int name_;  // string index
  int uid_;
};

}  // namespace NS_MALTOR

#endif
