/*
 * Turns an interval into a fresh variable plus a binding literal, and walks rows of intervals in
 * loops so that stack depth does not grow with their length. The loops collect the links from the
 * outermost interval down, then work back up from the innermost. After preprocessing the bounds
 * belong to the literal, and this term is deleted before the call returns.
 */
#include "grounder/language/terms/range_term.h"

#include <cassert>
#include <memory>
#include <ostream>

#include "grounder/engine/grounder.h"
#include "grounder/language/literals/range_literal.h"
#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/left_chain.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

RangeTerm::RangeTerm(Term* lower, Term* upper) : lower_(lower), upper_(upper) {}

RangeTerm::RangeTerm(const RangeTerm& other)
    : ExpandedTerm(other), lower_(copyChain(other.lower_.get())), upper_(other.upper_->clone()) {}

RangeTerm::~RangeTerm() {
  // A long chain is unlinked interval by interval.
  std::unique_ptr<Term> lower = std::move(lower_);
  // Each interval is deleted with its lower bound already moved out, so its own destructor finds
  // no chain to follow. A null lower bound, as preprocess leaves it, ends the loop at once.
  while (RangeTerm* range = link(lower.get())) {
    std::unique_ptr<Term> next = std::move(range->lower_);
    lower = std::move(next);
  }
}

RangeTerm* RangeTerm::link(Term* term) { return dynamic_cast<RangeTerm*>(term); }

std::unique_ptr<Term> RangeTerm::copyChain(const Term* term) {
  ChainLinks<RangeTerm> links;
  for (Term* t = const_cast<Term*>(term); RangeTerm* range = link(t); t = range->lower_.get()) {
    links.push(range);
  }
  if (links.size() == 0) return term->clone();
  // Bottom up, each lower bound before its upper bound.
  std::unique_ptr<Term> copy(links.last()->lower_->clone());
  for (size_t i = links.size(); i-- > 0;) {
    std::unique_ptr<Term> upper(links[i]->upper_->clone());
    std::unique_ptr<RangeTerm> range(new RangeTerm(nullptr, nullptr));
    range->lower_ = std::move(copy);
    range->upper_ = std::move(upper);
    copy = std::move(range);
  }
  return copy;
}

void RangeTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  ChainLinks<const RangeTerm> links;
  for (const RangeTerm* range = this; range != nullptr; range = link(range->lower_.get())) {
    links.push(range);
  }
  links.last()->lower_->print(storage, out);
  for (size_t i = links.size(); i-- > 0;) {
    out << "..";
    links[i]->upper_->print(storage, out);
  }
}

CTerm RangeTerm::toCTerm(Grounder* grounder) const { return CTerm(grounder, Value()); }

void RangeTerm::preprocess(Literal*, std::unique_ptr<Term>& self, Grounder* grounder, Expandable* expandable) {
  assert(self.get() == this);
  int name = grounder->newVariableName();
  // Two variables with one name share a uid, so what the literal binds is what the holder's slot
  // reads.
  std::unique_ptr<Variable> bound(new Variable(grounder, name));
  std::unique_ptr<Variable> replacement(new Variable(grounder, name));
  std::unique_ptr<Literal> range(new RangeLiteral(bound.get(), lower_.get(), upper_.get()));
  // Ownership is given up only once the literal exists; if building it throws, the bounds still
  // belong to this term.
  bound.release();  // now the literal's
  lower_.release();
  upper_.release();
  // Overwriting self directly would delete this term in the middle of its own method.
  std::unique_ptr<Term> interval = std::move(self);  // deleted on the way out
  self = std::move(replacement);
  expandable->appendLiteral(range.release(), APPEND_BINDER);
}

void RangeTerm::addIncParam(Grounder* grounder, std::unique_ptr<Term>&, const Value& param) {
  ChainLinks<RangeTerm> links;
  for (RangeTerm* range = this; range != nullptr; range = link(range->lower_.get())) links.push(range);
  RangeTerm* bottom = links.last();
  // Each bound is passed with its own slot. Lower bounds further up are intervals themselves, and
  // the loop reaches their parts.
  bottom->lower_->addIncParam(grounder, bottom->lower_, param);
  for (size_t i = links.size(); i-- > 0;) {
    links[i]->upper_->addIncParam(grounder, links[i]->upper_, param);
  }
}

}  // namespace NS_MALTOR
