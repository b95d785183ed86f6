/*
 * Enumerates the bindings under which one body literal holds, either by a single test or from a
 * table built beforehand. The constructor unifies the Domain's atoms with the argument terms and
 * files the free variables' values under the bound variables' values. firstMatch looks up the list
 * for the current binding and leaves cursor_ and end_ on it; nextMatch goes on from there, so
 * another firstMatch discards the earlier position.
 */
#include "grounder/engine/indexed_domain.h"

#include <algorithm>
#include <cassert>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"

namespace NS_MALTOR {

IndexedDomain::~IndexedDomain() = default;

void IndexedDomainMatchOnly::firstMatch(int, BinderSearch* search, int& status) {
  status = literal_->match(search->getGrounder()) ? MATCHED : NO_MATCH;
}

void IndexedDomainMatchOnly::nextMatch(int, BinderSearch*, int&) {}

void IndexedDomainGrouped::sortUnique(VarVector& vars) {
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
}

IndexedDomainNewDefault::IndexedDomainNewDefault(Grounder* grounder, const ValueTupleSet& atoms,
                                                 const VarSet& bound, const TermVector& args) {
  VarSet termVars;
  for (const std::unique_ptr<Term>& term : args) {
    termVars.clear();
    term->getVars(termVars);
    for (int var : termVars) {
      if (bound.count(var) != 0) {
        boundVars_.push_back(var);
      } else {
        freeVars_.push_back(var);
      }
    }
  }
  // A variable is pushed once per argument it occurs in, so p(X, f(X)) lists X twice until here.
  sortUnique(freeVars_);
  sortUnique(boundVars_);
  key_.reserve(boundVars_.size());

  // The substitution holds the free variables first, then the bound ones.
  VarVector unifyVars(freeVars_);
  unifyVars.insert(unifyVars.end(), boundVars_.begin(), boundVars_.end());
  const size_t numFree = freeVars_.size();
  ValueVector subst(unifyVars.size());
  ValueVector probe;
  probe.reserve(boundVars_.size());

  for (const auto& atom : atoms) {
    const ValueTuple& tuple = atom.key;
    // Every tuple of a predicate has its arity; a literal of another arity
    // over the same Domain is a caller's fault.
    assert(tuple.size() == args.size());
    if (tuple.size() != args.size()) continue;
    std::fill(subst.begin(), subst.end(), Value());
    bool unified = true;
    for (size_t i = 0; i < args.size() && unified; ++i) {
      unified = args[i]->unify(grounder, tuple[i], unifyVars, subst);
    }
    if (!unified) continue;
    probe.assign(subst.begin() + static_cast<std::ptrdiff_t>(numFree), subst.end());
    Index::Entry* entry =
        index_.insertGrowFirst(valueTupleHash(probe), probe, [&probe] { return probe; }).first;
    // With X bound in p(X, Y), the atoms p(1, 2) and p(1, 3) both go under key 1, whose list
    // becomes 2, 3. Without free variables nothing is appended, and the entry alone records the
    // match.
    entry->value.insert(entry->value.end(), subst.begin(),
                        subst.begin() + static_cast<std::ptrdiff_t>(numFree));
  }
}

// firstMatch has made room for every free variable (ascending, so the last
// is the largest), and the binding tables never shrink.
void IndexedDomainGrouped::bindNext(Grounder* grounder, int binder) {
  // Each call moves on by freeVars_.size() values, the width of one stored tuple, so cursor_ lands
  // exactly on end_ after the last.
  const Value* cursor = cursor_;
  for (const int* var = freeVars_.data(), *end = var + freeVars_.size(); var != end; ++var) {
    grounder->setBoundValue(*var, *cursor++, binder);
  }
  cursor_ = cursor;
}

void IndexedDomainGrouped::firstMatch(int binder, BinderSearch* search, int& status) {
  Grounder* grounder = search->getGrounder();
  key_.clear();
  for (int var : boundVars_) key_.push_back(grounder->getValue(var));
  const Index::Entry* entry = index_.find(key_);
  if (entry == nullptr) {
    status = NO_MATCH;
    return;
  }
  // bindNext reads a tuple without looking at end_, so with free variables an entry must hold at
  // least one. Without any, cursor_ equals end_ at once: this match binds nothing and the
  // following nextMatch reports EXHAUSTED.
  cursor_ = entry->value.data();
  end_ = cursor_ + entry->value.size();
  if (!freeVars_.empty()) grounder->reserveBindings(static_cast<size_t>(freeVars_.back()) + 1);
  bindNext(grounder, binder);
  status = MATCHED;
}

void IndexedDomainGrouped::nextMatch(int binder, BinderSearch* search, int& status) {
  if (cursor_ == end_) {
    status = EXHAUSTED;
    return;
  }
  bindNext(search->getGrounder(), binder);
  status = MATCHED;
}

}  // namespace NS_MALTOR
