#include "grounder/language/terms/multiple_args_term.h"

#include <cassert>
#include <memory>
#include <ostream>

#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/left_chain.h"

namespace NS_MALTOR {

MultipleArgsTerm::MultipleArgsTerm(Term* first, Term* second) : first_(first), second_(second) {}

MultipleArgsTerm::MultipleArgsTerm(const MultipleArgsTerm& other)
    : ExpandedTerm(other), first_(nullptr), second_(nullptr) {
  std::unique_ptr<Term> first(copyChain(other.first_));
  second_ = other.second_->clone().release();
  first_ = first.release();
}

MultipleArgsTerm::~MultipleArgsTerm() {
  Term* first = first_;
  while (MultipleArgsTerm* pool = link(first)) {
    first = pool->first_;
    pool->first_ = nullptr;
    delete pool;
  }
  delete first;
  delete second_;
}

MultipleArgsTerm* MultipleArgsTerm::link(Term* term) {
  return dynamic_cast<MultipleArgsTerm*>(term);
}

Term* MultipleArgsTerm::copyChain(const Term* term) {
  ChainLinks<MultipleArgsTerm> links;
  for (Term* t = const_cast<Term*>(term); MultipleArgsTerm* pool = link(t); t = pool->first_) {
    links.push(pool);
  }
  if (links.size() == 0) return term->clone().release();
  // Bottom up, each first alternative before its second, as the recursive
  // copy would go.
  std::unique_ptr<Term> copy(links.last()->first_->clone());
  for (size_t i = links.size(); i-- > 0;) {
    std::unique_ptr<Term> second(links[i]->second_->clone());
    std::unique_ptr<MultipleArgsTerm> pool(new MultipleArgsTerm(nullptr, nullptr));
    pool->first_ = copy.release();
    pool->second_ = second.release();
    copy = std::move(pool);
  }
  return copy.release();
}

void MultipleArgsTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  ChainLinks<const MultipleArgsTerm> links;
  for (const MultipleArgsTerm* pool = this; pool != nullptr; pool = link(pool->first_)) {
    links.push(pool);
    out << '(';
  }
  links.last()->first_->print(storage, out);
  for (size_t i = links.size(); i-- > 0;) {
    out << "; ";
    links[i]->second_->print(storage, out);
    out << ')';
  }
}

CTerm MultipleArgsTerm::toCTerm(Grounder* grounder) const { return CTerm(grounder, Value()); }

void MultipleArgsTerm::expandFirst(Literal* owner, Term*& slot, Expandable* expandable) {
  // The pool leaves the slot now; it is deleted on every way out.
  std::unique_ptr<MultipleArgsTerm> pool(static_cast<MultipleArgsTerm*>(slot));
  slot = pool->second_;
  std::unique_ptr<Literal> copy;
  try {
    copy = owner->clone();
  } catch (...) {
    slot = pool.release();  // the owner is as it was
    throw;
  }
  slot = pool->first_;
  pool->first_ = nullptr;  // now the owner's
  std::unique_ptr<Term> second(pool->second_);  // the copy holds its own clone
  pool->second_ = nullptr;
  second.reset();
  expandable->appendLiteral(copy.release(), APPEND_EXPANSION);
}

void MultipleArgsTerm::preprocess(Literal* owner, Term*& self, Grounder* grounder,
                                  Expandable* expandable) {
  assert(self == this);
  // A list a;b;c leans left: the pools of its chain are expanded in a loop,
  // the top one first; then the first alternative of the bottom pool is
  // preprocessed in the slot.
  do {
    expandFirst(owner, self, expandable);
  } while (link(self) != nullptr);
  self->preprocess(owner, self, grounder, expandable);
}

void MultipleArgsTerm::addIncParam(Grounder* grounder, Term*&, const Value& param) {
  ChainLinks<MultipleArgsTerm> links;
  for (MultipleArgsTerm* pool = this; pool != nullptr; pool = link(pool->first_)) links.push(pool);
  MultipleArgsTerm* bottom = links.last();
  bottom->first_->addIncParam(grounder, bottom->first_, param);
  for (size_t i = links.size(); i-- > 0;) {
    links[i]->second_->addIncParam(grounder, links[i]->second_, param);
  }
}

}  // namespace NS_MALTOR
