// SmodelsConverter: ground statements rewritten into the rule kinds of the
// smodels format.
//
// The converter is the common base of the numeric Lparse writer and of the
// solver bridge. It turns each statement tree into basic, cardinality,
// choice, weight, minimize and disjunctive rules and the compute statement,
// handed as lists of atom uids to seven abstract operations. What the
// smodels kinds cannot say directly is rewritten with auxiliary atoms, after
// the usual lparse translation of weight constraints:
// - an aggregate with bounds gets up to two atoms: `holds`, derived when
//   the bound it expresses is met, and `breaks`, derived when the other one
//   is violated; the aggregate holds exactly when holds is true and breaks
//   false. COUNT and SUM make them with cardinality and weight rules (upper
//   bound u as the rule "at least u + 1"), MAX and MIN with one-literal
//   basic rules;
// - a negative sum weight w on l becomes weight -w on the complement of l,
//   both bounds raised by -w;
// - a negated body aggregate becomes a fresh atom a :- holds, not breaks,
//   and the body literal not a;
// - a head aggregate becomes integrity rules on its bound atoms and a
//   choice over its positive literals;
// - maximize is minimize over the complements of the literals;
// - a disjunctive head of one atom is a basic rule, one of none an
//   integrity constraint; only two atoms or more make a disjunctive rule.
// Bounds are computed in 64 bits: a bound that lies above the 32-bit range
// belongs to a rule that can never fire, and that rule is left out (its
// bound atom then stays false).
//
// Uid order. The false atom first (at initialize); then, statement by
// statement, body literals in order (an aggregate's literals, then its
// holds and breaks atoms, then a negated aggregate's own atom), then the
// head. COUNT and SUM make the holds rule before breaks is numbered; MAX
// and MIN number both first. Every writer built on the converter shows this
// order.
//
// The nine work lists are members, reused by every statement, so a
// statement allocates nothing once they have grown. The lists handed to the
// rule operations are valid only during the call.
#ifndef ZORVANE_GROUNDER_OUTPUT_SMODELS_CONVERTER_H
#define ZORVANE_GROUNDER_OUTPUT_SMODELS_CONVERTER_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "grounder/output/output.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class Aggregate;
class Conjunction;
class Optimize;
class Compute;

class SmodelsConverter : public Output {
 public:
  using UidVector = std::vector<int>;

  explicit SmodelsConverter(std::ostream* out);

  // The base initialize, then the false atom from newUid.
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override;
  // Converts Fact, Integrity, Rule, Optimize and Compute trees; any other
  // object, and null, gives nothing. Throws MaltorException for a TIMES
  // aggregate, for weights that do not match the literals, and through
  // getIncUid for a DeltaObject.
  void print(Object* statement) override;
  // 0 until initialize.
  int getFalseAtom() const { return falseAtom_; }

  // The rule operations. Uid lists hold positive uids: pos the atoms, neg
  // the atoms under "not"; weight lists run parallel to their uid lists.
  // head :- pos, not neg.
  virtual void printBasicRule(int head, const UidVector& pos, const UidVector& neg) = 0;
  // head :- at least bound of the body literals.
  virtual void printConstraintRule(int head, int bound, const UidVector& pos,
                                   const UidVector& neg) = 0;
  // {heads} :- pos, not neg.
  virtual void printChoiceRule(const UidVector& heads, const UidVector& pos,
                               const UidVector& neg) = 0;
  // head :- the weights of the true body literals add up to at least bound.
  virtual void printWeightRule(int head, int bound, const UidVector& pos, const UidVector& neg,
                               const UidVector& posWeights, const UidVector& negWeights) = 0;
  virtual void printMinimizeRule(const UidVector& pos, const UidVector& neg,
                                 const UidVector& posWeights, const UidVector& negWeights) = 0;
  // heads[0] | ... :- pos, not neg.
  virtual void printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                                    const UidVector& neg) = 0;
  // pos must be true, neg false; models answer sets are asked for.
  virtual void printComputeRule(int models, const UidVector& pos, const UidVector& neg) = 0;

 protected:
  int falseAtom_ = 0;

 private:
  // holds and breaks of one aggregate, 0 for none.
  struct BoundAtoms {
    int holds = 0;
    int breaks = 0;
  };

  // addAtom on an Atom (or CSPAtom) and its signed uid; 0 for anything else.
  int registerLiteral(Object* literal);
  int registerAtom(Atom* atom);
  void convertBody(Conjunction* body);
  void convertHead(Object* head);
  void convertOptimize(Optimize* optimize);
  void convertCompute(Compute* compute);
  // Numbers the bound atoms of a, making their rules; empties and fills the
  // aggregate lists (for an aggregate with bounds).
  BoundAtoms convertAggregate(Aggregate* a, bool inBody);
  void convertCount(Aggregate* a, BoundAtoms& atoms);
  void convertSum(Aggregate* a, bool inBody, BoundAtoms& atoms);
  void convertMaxMin(Aggregate* a, BoundAtoms& atoms);
  void convertBodyAggregate(Aggregate* a);
  void convertHeadAggregate(Aggregate* a);
  // One-literal basic rule head :- uid (positive) or head :- not uid.
  void printUnitRule(int head, int uid, bool positive);

  bool warned_ = false;  // the negative-weight warning was printed
  // Statement lists.
  UidVector heads_, pos_, neg_, posWeights_, negWeights_;
  // Aggregate lists.
  UidVector aggPos_, aggNeg_, aggPosWeights_, aggNegWeights_;
  // One-element and empty lists for the rules of MAX, MIN and negated
  // aggregates.
  UidVector unit_, unitOther_, empty_;
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
