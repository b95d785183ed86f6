// PredicateLiteral: the atom of the rule language, name(t1, ..., tn),
// possibly under "not".
//
// Everything the literal knows about its predicate it reads from the
// predicate's Domain: the derived tuples, the fact tuples, whether the
// predicate is complete (no defining rule waits to be ground) and whether
// it is solved (complete, and its tuples are all facts). Truth under the
// current binding follows from these:
// - complete domain: the tuple is looked up among all derived tuples; a
//   negative literal over a domain that is not solved is also true for a
//   derived tuple that is not a fact;
// - incomplete domain: only the facts are known, so a positive literal
//   holds for every binding and a negative one unless the tuple is a fact.
// A positive body literal over a complete domain binds its variables from
// the derived tuples (IndexedDomainNewDefault); every other literal is a
// test (IndexedDomainMatchOnly) and needs its variables bound by others.
//
// Current values. match and isFact evaluate the arguments into a vector
// sized at construction (and resized should its size ever differ), and
// convert copies that vector into the ground atom. Rules call isFact before
// convert, so convert always sees the binding being emitted: isFact skips
// the evaluation only for a solved domain, where the literal is a fact and
// is never converted. None of the three allocates, save the atom convert
// returns, the function symbols an argument may intern and new values
// after a Domain kept the last ones.
//
// A rule whose head is a plain positive atom grounds its facts through
// probeFact and addCurrentFact: one search of the Domain serves the fact
// test and the insertion (domain.h), and the Fact and Atom handed to the
// evaluator live on the stack for the call, the atom holding the current
// values lent to it; a new fact's Domain keeps them as its tuple, and the
// next binding's evaluation gives the literal new ones. A fact then costs
// no object and no copy of its values.
//
// Preprocessing rewrites the argument slots in place (intervals, pools,
// #const values), then moves every arithmetic argument into an assignment
// to a fresh variable, and registers the consistency constraint of a
// classically negated predicate (a name beginning with "-") once.
//
// Ownership: the literal owns its argument list and the terms in it; the
// Domain belongs to the storage. The list is never replaced, so a binder
// splitter may keep a pointer to it for the life of the rule.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_PREDICATE_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_PREDICATE_LITERAL_H

#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"

namespace NS_MALTOR {

struct FactProbe;
struct GroundAtom;

class PredicateLiteral : public Literal {
 public:
  // Takes the arguments over; interns (name, number of arguments) as a
  // predicate.
  PredicateLiteral(Grounder* grounder, int name, TermVector args);
  // Clones the arguments; the copy's current values start UNDEF.
  PredicateLiteral(const PredicateLiteral& other);
  ~PredicateLiteral() override;

  Domain* getDomain() const { return domain_; }
  int getPredicateId() const { return predicate_; }
  int getName() const { return name_; }
  int getArity() const { return static_cast<int>(args_.size()); }
  TermVector* getArgs() const { return &args_; }

  // "not " if negated, the name, and "(" args ", " ")" if there are any.
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override;
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder* grounder, Expandable* expandable) override;
  // Positive literals only.
  void addDefinition() override;
  void removeDefinition() override;
  void updateSolved() override;
  bool solved() const override;
  bool isFact(Grounder* grounder) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<PredicateLiteral>(*this); }
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  bool match(Grounder* grounder) override;
  // The atom of the current values.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override;
  // A BinderSplitter over the relevant variables (APPEND_BINDER), for a
  // positive literal over a solved domain some but not all of whose
  // variables are relevant; t-atoms never split.
  void binderSplit(Expandable* expandable, const VarSet& relevant) override;
  void addIncParam(Grounder* grounder, const Value& param) override;

  // The decisions of isFact and match, and the atom of convert, on given
  // values; neither reads nor writes the current values. Virtual for the
  // t-atoms, whose instances a conditional literal also walks.
  virtual bool isFact(const ValueVector& values) const;
  virtual bool match(const ValueVector& values) const;
  virtual std::unique_ptr<NS_OUTPUT::Object> convert(const ValueVector& values) const;

  // isFact, for a positive literal, keeping the Domain's search in probe.
  bool probeFact(Grounder* grounder, FactProbe& probe);
  // Hands the current values to evaluator as a fact (Evaluator::addFact),
  // in a Fact and Atom that live for the call only; the values are lent to
  // the atom and taken back (empty when the Domain kept them), also when
  // the call throws. For a positive literal whose probeFact, with probe,
  // said no.
  void addCurrentFact(Evaluator* evaluator, const FactProbe& probe);
  // The current values as an atom for Evaluator::addRule, with what
  // probeFact left; it refers to the values until they are computed anew.
  GroundAtom currentAtom(const FactProbe& probe) const;

 protected:
  // Marks the predicate's dependency node as a t-atom predicate.
  virtual bool isTAtom() const { return false; }
  const ValueVector& currentValues() const { return values_; }
  // Evaluates every argument into the current values.
  void computeValues(Grounder* grounder);

 private:
  int name_;       // string index of the name as written ("-p" when classically negated)
  int predicate_;  // index of (name, arity) in the storage
  Domain* domain_;  // not owned
  // Its length is fixed. Mutable: the const accessors hand the terms out
  // for rewriting, as a pointer to the list.
  mutable TermVector args_;
  ValueVector values_;  // current values, one per argument
};

}  // namespace NS_MALTOR

#endif
