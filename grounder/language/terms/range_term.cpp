#include "grounder/language/terms/range_term.h"

#include <cassert>
#include <memory>
#include <ostream>

#include "grounder/engine/grounder.h"
#include "grounder/language/literals/range_literal.h"
#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

RangeTerm::RangeTerm(Term* lower, Term* upper) : lower_(lower), upper_(upper) {}

RangeTerm::RangeTerm(const RangeTerm& other) : ExpandedTerm(other), lower_(nullptr), upper_(nullptr) {
  std::unique_ptr<Term> lower(other.lower_->clone());
  upper_ = other.upper_->clone();
  lower_ = lower.release();
}

RangeTerm::~RangeTerm() {
  delete lower_;
  delete upper_;
}

void RangeTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  lower_->print(storage, out);
  out << "..";
  upper_->print(storage, out);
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
  lower_->addIncParam(grounder, lower_, param);
  upper_->addIncParam(grounder, upper_, param);
}

}  // namespace NS_MALTOR
