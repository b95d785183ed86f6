#include "grounder/language/terms/multiple_args_term.h"

#include <cassert>
#include <memory>
#include <ostream>

#include "grounder/language/terms/cterm.h"

namespace NS_MALTOR {

MultipleArgsTerm::MultipleArgsTerm(Term* first, Term* second) : first_(first), second_(second) {}

MultipleArgsTerm::MultipleArgsTerm(const MultipleArgsTerm& other)
    : ExpandedTerm(other), first_(nullptr), second_(nullptr) {
  std::unique_ptr<Term> first(other.first_->clone());
  second_ = other.second_->clone();
  first_ = first.release();
}

MultipleArgsTerm::~MultipleArgsTerm() {
  delete first_;
  delete second_;
}

void MultipleArgsTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  out << '(';
  first_->print(storage, out);
  out << "; ";
  second_->print(storage, out);
  out << ')';
}

CTerm MultipleArgsTerm::toCTerm(Grounder* grounder) const { return CTerm(grounder, Value()); }

void MultipleArgsTerm::preprocess(Literal* owner, Term*& self, Grounder* grounder,
                                  Expandable* expandable) {
  assert(self == this);
  // The pool leaves the slot now; it is deleted on every way out.
  std::unique_ptr<MultipleArgsTerm> pool(this);
  self = second_;
  std::unique_ptr<Literal> copy;
  try {
    copy.reset(owner->clone());
  } catch (...) {
    self = pool.release();  // the owner is as it was
    throw;
  }
  self = first_;
  first_ = nullptr;  // now the owner's
  std::unique_ptr<Term> second(second_);  // the copy holds its own clone
  second_ = nullptr;
  second.reset();
  expandable->appendLiteral(copy.release(), APPEND_EXPANSION);
  pool.reset();
  self->preprocess(owner, self, grounder, expandable);
}

void MultipleArgsTerm::addIncParam(Grounder* grounder, Term*&, const Value& param) {
  first_->addIncParam(grounder, first_, param);
  second_->addIncParam(grounder, second_, param);
}

}  // namespace NS_MALTOR
