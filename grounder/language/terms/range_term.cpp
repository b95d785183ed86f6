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

RangeTerm::RangeTerm(const RangeTerm& other) : ExpandedTerm(other), lower_(nullptr), upper_(nullptr) {
  std::unique_ptr<Term> lower(copyChain(other.lower_));
  upper_ = other.upper_->clone().release();
  lower_ = lower.release();
}

RangeTerm::~RangeTerm() {
  Term* lower = lower_;
  while (RangeTerm* range = link(lower)) {
    lower = range->lower_;
    range->lower_ = nullptr;
    delete range;
  }
  delete lower;
  delete upper_;
}

RangeTerm* RangeTerm::link(Term* term) { return dynamic_cast<RangeTerm*>(term); }

Term* RangeTerm::copyChain(const Term* term) {
  ChainLinks<RangeTerm> links;
  for (Term* t = const_cast<Term*>(term); RangeTerm* range = link(t); t = range->lower_) {
    links.push(range);
  }
  if (links.size() == 0) return term->clone().release();
  // Bottom up, each lower bound before its upper bound.
  std::unique_ptr<Term> copy(links.last()->lower_->clone());
  for (size_t i = links.size(); i-- > 0;) {
    std::unique_ptr<Term> upper(links[i]->upper_->clone());
    std::unique_ptr<RangeTerm> range(new RangeTerm(nullptr, nullptr));
    range->lower_ = copy.release();
    range->upper_ = upper.release();
    copy = std::move(range);
  }
  return copy.release();
}

void RangeTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  ChainLinks<const RangeTerm> links;
  for (const RangeTerm* range = this; range != nullptr; range = link(range->lower_)) {
    links.push(range);
  }
  links.last()->lower_->print(storage, out);
  for (size_t i = links.size(); i-- > 0;) {
    out << "..";
    links[i]->upper_->print(storage, out);
  }
}

CTerm RangeTerm::toCTerm(Grounder* grounder) const { return CTerm(grounder, Value()); }

void RangeTerm::preprocess(Literal*, Term*& self, Grounder* grounder, Expandable* expandable) {
  assert(self == this);
  int name = grounder->newVariableName();
  std::unique_ptr<Variable> bound(new Variable(grounder, name));
  std::unique_ptr<Variable> replacement(new Variable(grounder, name));
  std::unique_ptr<Literal> range(new RangeLiteral(bound.release(), lower_, upper_));
  lower_ = nullptr;  // now the literal's
  upper_ = nullptr;
  std::unique_ptr<RangeTerm> interval(this);
  self = replacement.release();
  expandable->appendLiteral(range.release(), APPEND_BINDER);
}

void RangeTerm::addIncParam(Grounder* grounder, Term*&, const Value& param) {
  ChainLinks<RangeTerm> links;
  for (RangeTerm* range = this; range != nullptr; range = link(range->lower_)) links.push(range);
  RangeTerm* bottom = links.last();
  bottom->lower_->addIncParam(grounder, bottom->lower_, param);
  for (size_t i = links.size(); i-- > 0;) {
    links[i]->upper_->addIncParam(grounder, links[i]->upper_, param);
  }
}

}  // namespace NS_MALTOR
