/*
 * Searches for the matches of a rule body by backtracking over its binders and reports each one
 * found to the groundable. Jump tables computed once from the binders' variables let the search
 * skip binders whose other matches could not change the outcome. The matchers depend on which
 * variables are bound before them, so they are built in body order; after release they must be
 * rebuilt by reinit before ground may run again. When a SplitterJoin can be made, it does the
 * search instead of the loop here.
 */
#include "grounder/engine/binder_search.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <unordered_map>

#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/splitter_join.h"

namespace NS_MALTOR {

namespace {

// Both ascending.
bool sharesVariable(const VarVector& a, const VarVector& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      return true;
    }
  }
  return false;
}

// The largest first[v] below limit over vars, or -1.
int latestBinderBefore(const std::unordered_map<int, int>& first, const VarVector& vars,
                       int limit) {
  int target = -1;
  for (int var : vars) {
    auto it = first.find(var);
    assert(it != first.end());
    if (it->second < limit) target = std::max(target, it->second);
  }
  return target;
}

// The highest set bit of a bit set of words words, or -1.
int highestBinder(const uint64_t* set, size_t words) {
  // The zero test is needed because __builtin_clzll is undefined for 0. Bit 3 of word 1 has 60
  // leading zeros and gives 64 + 63 - 60 = 67.
  for (size_t w = words; w-- > 0;) {
    if (set[w] != 0) return static_cast<int>(w * 64 + 63 - static_cast<size_t>(__builtin_clzll(set[w])));
  }
  return -1;
}

}  // namespace

BackjumpTargets computeBackjumpTargets(const std::vector<VarVector>& binderVars,
                                       const VarVector& relevantVars) {
  const int n = static_cast<int>(binderVars.size());
  // emplace keeps an existing entry, so first[v] is the earliest binder that uses v. Relevant
  // variables found in no binder get 0, so that later lookups succeed.
  std::unordered_map<int, int> first;
  for (int i = 0; i < n; ++i) {
    for (int var : binderVars[static_cast<size_t>(i)]) first.emplace(var, i);
  }
  for (int var : relevantVars) first.emplace(var, 0);

  BackjumpTargets targets;
  targets.setWords = (static_cast<size_t>(n) + 63) / 64;
  targets.exhaustedConflicts.assign(static_cast<size_t>(n) * targets.setWords, 0);
  targets.closureVars.resize(static_cast<size_t>(n));
  targets.exhaustedTarget.resize(static_cast<size_t>(n));
  VarVector joined;
  // Runs from the last binder down, as each closure is joined from the finished closures of later
  // binders that share a variable with it. One pass over j is enough: a closure joined later
  // already contains any earlier visited one it overlaps.
  for (int k = n - 1; k >= 0; --k) {
    VarVector closure = binderVars[static_cast<size_t>(k)];
    for (int j = n - 1; j > k; --j) {
      const VarVector& later = targets.closureVars[static_cast<size_t>(j)];
      if (!sharesVariable(later, closure)) continue;
      joined.clear();
      std::set_union(closure.begin(), closure.end(), later.begin(), later.end(),
                     std::back_inserter(joined));
      closure.swap(joined);
    }
    targets.exhaustedTarget[static_cast<size_t>(k)] = latestBinderBefore(first, closure, k);
    uint64_t* conflicts = &targets.exhaustedConflicts[static_cast<size_t>(k) * targets.setWords];
    for (int var : closure) {
      int binder = first.find(var)->second;
      if (binder < k) conflicts[binder / 64] |= uint64_t(1) << (binder % 64);
    }
    targets.closureVars[static_cast<size_t>(k)] = std::move(closure);
  }
  // A binder without a first match fails because of its own variables alone, so no closure is
  // needed. With binders over X, Y and (X,Z), a failure of binder 2 goes back to 0, since another
  // Y cannot help.
  targets.noMatchTarget.resize(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    targets.noMatchTarget[static_cast<size_t>(m)] =
        latestBinderBefore(first, binderVars[static_cast<size_t>(m)], m);
  }
  // Entry n serves a complete match, entry c < n the exhaustion of the binder a success had jumped
  // to. If only X of binder 0 is relevant, a success goes straight back to 0.
  targets.successTarget.resize(static_cast<size_t>(n) + 1);
  for (int c = 0; c <= n; ++c) {
    targets.successTarget[static_cast<size_t>(c)] = latestBinderBefore(first, relevantVars, c);
  }
  return targets;
}

BinderSearch::BinderSearch(Grounder* grounder, Groundable* groundable,
                           const std::vector<Literal*>& body, const GroundingOrderGraph* graph,
                           const VarVector& relevantVars, bool joinSplitters)
    : grounder_(grounder),
      groundable_(groundable),
      binders_(body),
      localVars_(graph->getVars()),
      relevantVars_(relevantVars),
      outerVars_(graph->getOuterVars().begin(), graph->getOuterVars().end()),
      joinSplitters_(joinSplitters) {
  if (joinSplitters_) entryOrder_ = graph->getBodyInEntryOrder();
  const size_t n = binders_.size();
  providedVars_.resize(n);
  binderVars_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    providedVars_[i] = graph->getProvidedVars(binders_[i]);
    VarVector& vars = binderVars_[i];
    vars = graph->getNeededVars(binders_[i]);
    vars.insert(vars.end(), providedVars_[i].begin(), providedVars_[i].end());
    // Sorted without duplicates, as sharesVariable and set_union need.
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  }
  targets_ = computeBackjumpTargets(binderVars_, relevantVars_);
  carried_.assign(targets_.exhaustedConflicts.size(), 0);
  createDomains();
}

BinderSearch::~BinderSearch() = default;

void BinderSearch::createDomains() {
  const size_t n = binders_.size();
  join_.reset();
  domains_.clear();
  domains_.resize(n);
  // make refers to this local vector, so it may be called only until createDomains returns.
  std::vector<VarSet> bound(n, outerVars_);  // per binder: the variables bound before it
  for (size_t i = 1; i < n; ++i) {
    bound[i] = bound[i - 1];
    bound[i].insert(providedVars_[i - 1].begin(), providedVars_[i - 1].end());
  }
  auto make = [this, &bound](int b) {
    std::unique_ptr<IndexedDomain>& domain = domains_[static_cast<size_t>(b)];
    const auto i = static_cast<size_t>(b);
    if (domain == nullptr) domain.reset(binders_[i]->createIndexedDomain(grounder_, bound[i]));
  };
  if (joinSplitters_ && grounder_->getOptions().splitterJoin) {
    join_ = SplitterJoin::create(this, entryOrder_, make);
  }
  // Without the join every matcher is needed; with it, only the ones it has
  // built.
  if (join_ == nullptr) {
    for (size_t i = 0; i < n; ++i) make(static_cast<int>(i));
  }
  released_ = false;
}

void BinderSearch::release() {
  join_.reset();
  for (auto& domain : domains_) domain.reset();
  released_ = true;
}

void BinderSearch::reinit() { createDomains(); }

void BinderSearch::unbindLocalVars() {
  for (int var : localVars_) grounder_->setValue(var, Value(), -1);
}

void BinderSearch::ground() {
  if (released_) {
    throw MaltorException("Error: internal grounder error: a released rule search was run.");
  }
  if (join_ != nullptr) {
    join_->ground();
    unbindLocalVars();
    return;
  }
  const int n = static_cast<int>(binders_.size());
  if (n == 0) {
    groundable_->grounded(grounder_);
    unbindLocalVars();
    return;
  }
  const std::unique_ptr<IndexedDomain>* const domains = domains_.data();
  const int* const noMatch = targets_.noMatchTarget.data();
  const int* const exhausted = targets_.exhaustedTarget.data();
  const int* const success = targets_.successTarget.data();
  const uint64_t* const conflicts = targets_.exhaustedConflicts.data();
  uint64_t* const carried = carried_.data();
  const size_t words = targets_.setWords;
  // mark is the binder to which the last success jumped back, or -1; it never exceeds b when a
  // binder is tried.
  int b = 0;
  int status = IndexedDomain::MATCHED;
  int mark = -1;
  do {
    // MATCHED means b was entered from the binder before it, so its matching starts afresh with no
    // conflicts handed to it. Other states mean a jump back to b, which goes on with its next
    // match.
    if (status == IndexedDomain::MATCHED) {
      // One word for the usual rule of at most 64 binders.
      if (words == 1) {
        carried[b] = 0;
      } else {
        std::fill(carried + static_cast<size_t>(b) * words,
                  carried + static_cast<size_t>(b + 1) * words, uint64_t(0));
      }
      domains[b]->firstMatch(b, this, status);
    } else {
      domains[b]->nextMatch(b, this, status);
    }
    switch (status) {
      case IndexedDomain::MATCHED:
        if (++b == n) {
          // Not MATCHED, so that the binder jumped to is advanced rather than restarted.
          status = IndexedDomain::EXHAUSTED;
          groundable_->grounded(grounder_);
          b = success[n];
          mark = b;
        }
        break;
      case IndexedDomain::EXHAUSTED: {
        // Until mark itself is exhausted no jump may pass it, as its further matches can give new
        // solutions; then the next earlier relevant binder takes its place.
        if (mark == b) mark = success[b];
        const uint64_t* own = conflicts + static_cast<size_t>(b) * words;
        const uint64_t* handed = carried + static_cast<size_t>(b) * words;
        const int target = std::max({exhausted[b], highestBinder(handed, words), mark});
        if (target >= 0) {
          // Every bit is below b and at most target.
          uint64_t* into = carried + static_cast<size_t>(target) * words;
          for (size_t w = 0; w < words; ++w) into[w] |= own[w] | handed[w];
          into[target / 64] &= ~(uint64_t(1) << (target % 64));
        }
        b = target;
        break;
      }
      case IndexedDomain::NO_MATCH:
        // The binders of b's own variables before the target are in the
        // target's closure already; nothing needs to be handed on.
        b = noMatch[b];
        // A mark above b would make a later exhaustion jump forward, so it is lowered along with
        // b.
        if (b < mark) mark = b;
        break;
      default:
        throw MaltorException("Error: internal grounder error: unknown match status.");
    }
  } while (b >= 0);
  unbindLocalVars();
}

}  // namespace NS_MALTOR
