// MultipleArgsTerm: a pool a;b, a term standing for two alternatives.
//
// A pool is expanded away, together with its owner literal, during
// preprocessing: the owner is cloned with the second alternative in the
// pool's place and the clone goes to the Expandable as an expansion (in a
// rule body it becomes a further body literal, in a head the head of a
// further rule); the owner keeps the first alternative, which is
// preprocessed in turn. A list a;b;c is the tree ((a;b);c), so p(a;b;c)
// leaves p(a) and appends p(c), then p(b). Pools after the expanded one
// stay in the clone and are expanded when it is preprocessed, so several
// pools in one literal multiply.
//
// The owner's slot always holds a live term: it holds the second
// alternative while the owner is cloned, then the first.
//
// A long list is a long left chain (left_chain.h): copying, deleting,
// printing, expanding and addIncParam walk it in a loop.
//
// Only printing, cloning, preprocessing and addIncParam reach a pool; the
// other operations give neutral answers.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_MULTIPLE_ARGS_TERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_MULTIPLE_ARGS_TERM_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/terms/expanded_term.h"

namespace NS_MALTOR {

class MultipleArgsTerm : public ExpandedTerm {
 public:
  // Takes both over.
  MultipleArgsTerm(Term* first, Term* second);
  MultipleArgsTerm(const MultipleArgsTerm& other);
  MultipleArgsTerm& operator=(const MultipleArgsTerm&) = delete;
  ~MultipleArgsTerm() override;

  // "(" first "; " second ")"
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  CTerm toCTerm(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<MultipleArgsTerm>(*this); }
  // The expansion; self is the owner's slot holding this pool, which is
  // deleted.
  void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                  Expandable* expandable) override;
  void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) override;

 private:
  // The pool itself when term is one: a link of the chain.
  static MultipleArgsTerm* link(Term* term);
  // A deep copy of term, pools on its left chain copied in a loop.
  static std::unique_ptr<Term> copyChain(const Term* term);
  // One expansion step on the pool in slot (see preprocess): the owner's
  // copy with the second alternative goes to expandable, slot gets the
  // first alternative, and the pool is deleted.
  static void expandFirst(Literal* owner, std::unique_ptr<Term>& slot, Expandable* expandable);

  std::unique_ptr<Term> first_;
  std::unique_ptr<Term> second_;
};

}  // namespace NS_MALTOR

#endif
