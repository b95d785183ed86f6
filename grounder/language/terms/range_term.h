// RangeTerm: an interval l..u.
//
// Preprocessing replaces it by a fresh variable I_n in its holder's slot and
// hands a RangeLiteral I_n = [l, u], which binds I_n to every integer of
// the interval, to the Expandable as a binding literal; the bounds move
// into that literal unchanged (its own preprocessing handles them). So
// p(1..3) becomes p(I_n) with the binding literal beside it.
//
// Only printing, cloning, preprocessing and addIncParam reach an interval;
// the other operations give neutral answers. A row 1..2..3 is a left chain
// (left_chain.h): copying, deleting, printing and addIncParam walk it in a
// loop.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_RANGE_TERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_RANGE_TERM_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/terms/expanded_term.h"

namespace NS_MALTOR {

class RangeTerm : public ExpandedTerm {
 public:
  // Takes both over.
  RangeTerm(Term* lower, Term* upper);
  RangeTerm(const RangeTerm& other);
  RangeTerm& operator=(const RangeTerm&) = delete;
  ~RangeTerm() override;

  const Term* getLower() const { return lower_.get(); }
  const Term* getUpper() const { return upper_.get(); }

  // lower ".." upper
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  CTerm toCTerm(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<RangeTerm>(*this); }
  // The replacement; self is the slot holding this interval, which is
  // deleted.
  void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                  Expandable* expandable) override;
  void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) override;

 private:
  // The interval itself when term is one: a link of the chain.
  static RangeTerm* link(Term* term);
  // A deep copy of term, intervals on its left chain copied in a loop.
  static std::unique_ptr<Term> copyChain(const Term* term);

  std::unique_ptr<Term> lower_;
  std::unique_ptr<Term> upper_;
};

}  // namespace NS_MALTOR

#endif
