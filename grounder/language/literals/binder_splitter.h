// BinderSplitter: enumerates the distinct combinations of a body atom's
// relevant variables, so that the rule search does not repeat instances.
//
// In p(X) :- q(X,Y). with q solved, only X tells the instances apart, yet
// matching q binds X and Y together and meets each X once per Y. The rule
// then gets a splitter over X in front of q: an index of the distinct X
// values of q's tuples, ready from the start (it needs nothing and ranks
// lowest). The atom stays in the body and is matched with X bound; after a
// complete match the search goes back to the splitter (the latest binder
// of a relevant variable) and takes the next X.
//
// A splitter is made only by a positive atom over a solved domain, some but
// not all of whose variables are relevant, during the rule's safety check
// with the bindersplit option on. It is always a fact and never reaches the
// ground program; it prints as "true".
//
// Its index (IndexedDomainBS) is rebuilt at every preparation of the rule
// from the domain's tuples in their walk order: per key of the values of
// the splitter's variables bound before it, the distinct tuples of the
// values of the others, flat, in order of first occurrence. The distinct
// combinations stay in a table with their positions in their key's lists,
// by which the rule search orders the splitters' join (splitter_join.h).
//
// Ownership: the splitter shares the atom's argument list and Domain and
// owns neither; it keeps its own copy of the variable uids.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_BINDER_SPLITTER_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_BINDER_SPLITTER_H

#include "grounder/engine/interfaces.h"
#include "grounder/language/literals/internal_literal.h"

namespace NS_MALTOR {

class BinderSplitter : public InternalLiteral {
 public:
  // vars: the relevant variables of the atom, ascending; copied.
  BinderSplitter(Domain* domain, const TermVector* args, const VarVector& vars)
      : domain_(domain), args_(args), vars_(vars) {}

  const VarVector& getSplitVars() const { return vars_; }

  // "true"
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override { vars.insert(vars_.begin(), vars_.end()); }
  bool isFact(Grounder*) override { return true; }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<BinderSplitter>(*this); }
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  // Never asked (its index always binds). True is sound: the atom it was
  // made for stays in the body and tests the binding itself.
  bool match(Grounder*) override { return true; }
  // Needs nothing, provides its variables.
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  using InternalLiteral::createNode;

 private:
  Domain* domain_;          // not owned
  const TermVector* args_;  // the atom's; not owned
  VarVector vars_;          // ascending
};

}  // namespace NS_MALTOR

#endif
