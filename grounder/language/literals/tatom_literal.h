// TAtomPredicateLiteral: a t-atom, t1 REL t2 with REL one of "#=", "#!=",
// "#>", "#>=", "#<=", "#<", whose truth the function and constraint
// extension decides while the solver searches.
//
// To the grounder a t-atom is a predicate literal of the relation's name
// with arity 2, its sides being the two arguments: it is preprocessed
// (arithmetic sides move into assignments on fresh variables), entered into
// the dependency graph and kept in its predicate's Domain as any atom. Only
// "#=" t-atoms with exactly one f-term side (seeds and their uses, such as
// f(3) #= 5) consult their Domain: the head t-atoms of the program derive
// them, so a body seed holds only where a head gave the f-term that value.
// Every other t-atom matches every binding, is never a fact and binds no
// variable in the safety check; its truth is left to the extension
// entirely. All t-atoms are bound after the other literals (the largest
// heuristic value), so a "#=" t-atom binds only what nothing else binds.
//
// Each ground instance converts into an NS_OUTPUT::CSPAtom, an atom of the
// relation predicate that carries the t-atom as a CSPConstraint tree: a
// RELATION root with the extension's relation code over one leaf per side.
// The leaves carry the f-term flag and the shown or hidden flag that the
// extension's declarations give the side's value (an integer side is never
// an f-term and always shown).
//
// Seeds and facts. A "#=" t-atom one side of which names a declared f-term
// and the other not (f(X) #= V, 3 #= g) is seed-shaped: its instances look
// the seeds up and are facts over a solved Domain. No other t-atom is ever
// a fact, so it never counts as solved (its variables tell the ground
// rules apart), and in a body it gives its statement a negative edge to
// itself in the dependency graph: what the statement derives is no fact,
// so its component is NORMAL, as is everything depending on it.
//
// Side tests and conversion take the values given for the instance (the
// ones just computed, or those a conditional literal recorded for one of
// its instances, whose local variables are unbound by then); only where a
// given value is UNDEF is the side read under the current binding. A side
// without a value in either is an internal fault: the process ends with
// exit code 1.
//
// The extension is always present where t-atoms are built (rule-language
// grounding creates it first); its absence is asserted.
//
// HeadTAtomPredicateLiteral is t1 #= t2 in a rule head. A head t-atom
// assigns an f-term its value, so each instance needs exactly one f-term
// side; conversion refuses the others. Its clone is a TAtomPredicateLiteral
// with the head flag kept.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_TATOM_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_TATOM_LITERAL_H

#include "grounder/language/literals/predicate_literal.h"

namespace NS_MALTOR {

class TAtomPredicateLiteral : public PredicateLiteral {
 public:
  // Relation codes as the grammar numbers them.
  enum Relation : int {
    EQUAL = 0,          // "#="
    NOT_EQUAL = 1,      // "#!="
    GREATER = 2,        // "#>"
    GREATER_EQUAL = 3,  // "#>="
    LESS_EQUAL = 4,     // "#<="
    LESS = 5            // "#<"
  };

  // Takes both sides over, also when it throws.
  TAtomPredicateLiteral(Grounder* grounder, int relation, Term* left, Term* right);
  TAtomPredicateLiteral(const TAtomPredicateLiteral& other);
  ~TAtomPredicateLiteral() override;

  // The predicate name of a code; "" for a code outside the table.
  static const char* relationName(int relation);
  // The extension's relation code (CSPConstraint::Relation) of a code; -1
  // outside the table.
  static int cspRelation(int relation);

  int getRelation() const { return relation_; }
  bool isHead() const { return head_; }
  Term* getLeft() const { return (*getArgs())[0].get(); }
  Term* getRight() const { return (*getArgs())[1].get(); }

  // "not " if negated, left, " ", the relation name, " ", right.
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  // Refreshes the current values, then decides as isFact(values).
  bool isFact(Grounder* grounder) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<TAtomPredicateLiteral>(*this); }
  // "#=": the predicate literal's; the others only test.
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  bool match(Grounder* grounder) override;
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  // Not seed-shaped: never solved.
  bool solved() const override;
  // The predicate literal's; in a body, a t-atom that is not seed-shaped
  // also gives the statement a negative edge to itself.
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  using PredicateLiteral::createNode;
  // "#=": the predicate literal's; the others need all their variables and
  // provide none.
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  // The largest finite double, for "#=" too (see the source).
  double heuristicValue() const override;

  bool isFact(const ValueVector& values) const override;
  bool match(const ValueVector& values) const override;
  // The CSPAtom of the values; throws MaltorException for a head instance
  // without exactly one f-term side.
  std::unique_ptr<NS_OUTPUT::Object> convert(const ValueVector& values) const override;

  // The extension's verdicts on side i (0 left, 1 right), its value taken as
  // the side tests above say.
  bool sideIsFTerm(int side, const ValueVector& values) const;
  bool sideIsShown(int side, const ValueVector& values) const;
  bool sideIsHidden(int side, const ValueVector& values) const;
  // Sides, left then right, that are f-terms: 0, 1 or 2.
  int countFTermSides(const ValueVector& values) const;

 protected:
  bool isTAtom() const override { return true; }
  void setHead() { head_ = true; }

 private:
  enum SideTest { F_TERM, SHOWN, HIDDEN };

  // Takes the two sides over.
  TAtomPredicateLiteral(Grounder* grounder, int relation, TermVector list);

  // The value side i stands for: values[i], or its value under the current
  // binding when values[i] is UNDEF.
  Value sideValue(int side, const ValueVector& values) const;
  // The side is a constant or function term of a declared f-term.
  bool namesFTerm(const Term* side) const;
  bool seedShaped() const;
  bool testSide(SideTest test, int side, const ValueVector& values) const;
  // A "#=" t-atom with exactly one f-term side: the only kind that
  // consults the Domain.
  bool usesDomain(const ValueVector& values) const;
  bool debug() const;

  int relation_;  // Relation
  bool head_ = false;
  Grounder* grounder_;  // not owned; debug option, binding and extension
};

class HeadTAtomPredicateLiteral : public TAtomPredicateLiteral {
 public:
  // t1 #= t2 in a head; takes both sides over.
  HeadTAtomPredicateLiteral(Grounder* grounder, Term* left, Term* right);
  ~HeadTAtomPredicateLiteral() override;
};

}  // namespace NS_MALTOR

#endif
