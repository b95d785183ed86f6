#include "grounder/language/terms/multiple_args_term.h"

#include <cassert>
#include <memory>
#include <ostream>

#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/left_chain.h"

namespace NS_MALTOR {

MultipleArgsTerm::MultipleArgsTerm(Term* first, Term* second) : first_(first), second_(second) {}

MultipleArgsTerm::MultipleArgsTerm(const MultipleArgsTerm& other)
    : ExpandedTerm(other), first_(copyChain(other.first_.get())), second_(other.second_->clone()) {}

MultipleArgsTerm::~MultipleArgsTerm() {
  // A long chain is unlinked pool by pool.
  std::unique_ptr<Term> first = std::move(first_);
  while (MultipleArgsTerm* pool = link(first.get())) {
    std::unique_ptr<Term> next = std::move(pool->first_);
    first = std::move(next);
  }
}

MultipleArgsTerm* MultipleArgsTerm::link(Term* term) {
  return dynamic_cast<MultipleArgsTerm*>(term);
}

std::unique_ptr<Term> MultipleArgsTerm::copyChain(const Term* term) {
  ChainLinks<MultipleArgsTerm> links;
  for (Term* t = const_cast<Term*>(term); MultipleArgsTerm* pool = link(t); t = pool->first_.get()) {
    links.push(pool);
  }
  if (links.size() == 0) return term->clone();
  // Bottom up, each first alternative before its second, as the recursive
  // copy would go.
  std::unique_ptr<Term> copy(links.last()->first_->clone());
  for (size_t i = links.size(); i-- > 0;) {
    std::unique_ptr<Term> second(links[i]->second_->clone());
    std::unique_ptr<MultipleArgsTerm> pool(new MultipleArgsTerm(nullptr, nullptr));
    pool->first_ = std::move(copy);
    pool->second_ = std::move(second);
    copy = std::move(pool);
  }
  return copy;
}

void MultipleArgsTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  ChainLinks<const MultipleArgsTerm> links;
  for (const MultipleArgsTerm* pool = this; pool != nullptr; pool = link(pool->first_.get())) {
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

void MultipleArgsTerm::expandFirst(Literal* owner, std::unique_ptr<Term>& slot,
                                   Expandable* expandable) {
  // The pool leaves the slot now; it is deleted on every way out. While the
  // owner is copied, the slot holds the second alternative.
  std::unique_ptr<MultipleArgsTerm> pool(static_cast<MultipleArgsTerm*>(slot.release()));
  slot = std::move(pool->second_);
  std::unique_ptr<Literal> copy;
  try {
    copy = owner->clone();
  } catch (...) {
    pool->second_ = std::move(slot);
    slot = std::move(pool);  // the owner is as it was
    throw;
  }
  slot = std::move(pool->first_);  // the copy holds its own second alternative
  expandable->appendLiteral(copy.release(), APPEND_EXPANSION);
}

void MultipleArgsTerm::preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                                  Expandable* expandable) {
  assert(self.get() == this);
  // A list a;b;c leans left: the pools of its chain are expanded in a loop,
  // the top one first; then the first alternative of the bottom pool is
  // preprocessed in the slot.
  do {
    expandFirst(owner, self, expandable);
  } while (link(self.get()) != nullptr);
  self->preprocess(owner, self, grounder, expandable);
}

void MultipleArgsTerm::addIncParam(Grounder* grounder, std::unique_ptr<Term>&, const Value& param) {
  ChainLinks<MultipleArgsTerm> links;
  for (MultipleArgsTerm* pool = this; pool != nullptr; pool = link(pool->first_.get())) {
    links.push(pool);
  }
  MultipleArgsTerm* bottom = links.last();
  bottom->first_->addIncParam(grounder, bottom->first_, param);
  for (size_t i = links.size(); i-- > 0;) {
    links[i]->second_->addIncParam(grounder, links[i]->second_, param);
  }
}

}  // namespace NS_MALTOR
