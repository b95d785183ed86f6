/*
 * Replaces the walk over the splitters' combinations by one search of the remaining body, a sort,
 * and a replay of the stored solutions. create checks the outer search step by step and answers
 * null at the first condition that does not hold, so a finished join can rely on all of them.
 * ground runs rest_, which reports each solution to grounded; that fills found_ and solutions_,
 * and ranks_ and order_ are derived from them. These tables share one index, the tuple's number in
 * found_.
 */
#include "grounder/engine/splitter_join.h"

#include <algorithm>
#include <map>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"

namespace NS_MALTOR {

// The width 0 is provisional; create replaces the table once it knows the number of prefix
// variables.
SplitterJoin::SplitterJoin(BinderSearch* search) : search_(search), found_(0) {}

SplitterJoin::~SplitterJoin() = default;

std::unique_ptr<SplitterJoin> SplitterJoin::create(BinderSearch* search,
                                                   const std::vector<Literal*>& entryOrder,
                                                   const MakeDomain& make) {
  const std::vector<Literal*>& binders = search->binders_;
  const int n = static_cast<int>(binders.size());
  if (n < 2 || !search->outerVars_.empty()) return nullptr;
  const int last = search->targets_.successTarget[static_cast<size_t>(n)];
  // A prefix ending at binder 0 has a single binder, too few for the two multiplying splitters
  // required below.
  if (last < 1) return nullptr;
  auto domainOf = [search](int b) { return search->domains_[static_cast<size_t>(b)].get(); };

  std::unique_ptr<SplitterJoin> join(new SplitterJoin(search));
  std::map<int, uint32_t> position;  // prefix variable -> its position
  size_t multiplying = 0;
  for (int b = 0; b <= last; ++b) {
    // The matcher may not exist before this call. Those made here stay in the search even if a
    // later condition makes create return null.
    make(b);
    const IndexedDomain* domain = domainOf(b);
    if (const auto* index = dynamic_cast<const IndexedDomainProjection*>(domain)) {
      Splitter splitter{index, {}};
      for (int var : index->getFreeVars()) {
        // Positions number the prefix variables in order of binding. A splitter that binds X and
        // then one that binds W give X 0 and W 1; a third with free V and bound X gets the
        // positions 2, 0. A variable that is free in a second splitter would have two binders, so
        // the join is refused.
        auto inserted = position.emplace(var, static_cast<uint32_t>(join->prefixVars_.size()));
        if (!inserted.second) return nullptr;
        join->prefixVars_.push_back(var);
        splitter.positions.push_back(inserted.first->second);
      }
      for (int var : index->getBoundVars()) {
        auto it = position.find(var);
        if (it == position.end()) return nullptr;  // bound outside the prefix
        splitter.positions.push_back(it->second);
      }
      // A splitter without free variables is a mere test and adds no factor to the walk.
      if (!index->getFreeVars().empty()) ++multiplying;
      join->splitters_.push_back(std::move(splitter));
    } else if (dynamic_cast<const IndexedDomainMatchOnly*>(domain) == nullptr) {
      return nullptr;
    }
  }
  // One splitter that binds alone multiplies nothing.
  if (multiplying < 2) return nullptr;
  // A tuple of prefix values has to stand for one instance, so a relevant variable outside the
  // prefix rules the join out.
  for (int var : search->relevantVars_) {
    if (position.count(var) == 0) return nullptr;
  }
  auto inPrefix = [&position](const VarVector& vars) {
    return std::all_of(vars.begin(), vars.end(),
                       [&position](int v) { return position.count(v) != 0; });
  };

  // The binders after the prefix: a splitter has only prefix variables, so
  // a solved binder with others is an atom or test of the join, whose
  // matcher the join never needs.
  enum Role { JOINED, SPLITTER, CHECKED };
  std::vector<Role> roles(static_cast<size_t>(n), JOINED);
  for (int b = 0; b < n; ++b) {
    const Literal* literal = binders[static_cast<size_t>(b)];
    const VarVector& vars = search->binderVars_[static_cast<size_t>(b)];
    if (b > last && literal->solved() && !inPrefix(vars)) continue;
    make(b);
    const IndexedDomain* domain = domainOf(b);
    if (dynamic_cast<const IndexedDomainProjection*>(domain) != nullptr) {
      // Splitters enter neither the remaining body nor the checks, wherever they stand; those of
      // the prefix are applied later through their ranks.
      roles[static_cast<size_t>(b)] = SPLITTER;
    } else if (!literal->solved()) {
      // The other atoms are tests of the prefix's values, made again before
      // each instance.
      if (dynamic_cast<const IndexedDomainMatchOnly*>(domain) == nullptr || !inPrefix(vars)) {
        return nullptr;
      }
      roles[static_cast<size_t>(b)] = CHECKED;
      join->checks_.push_back(b);
    }
  }

  // The join: every solved literal but the splitters, in entry order.
  std::vector<Literal*> rest;
  for (Literal* literal : entryOrder) {
    auto at = std::find(binders.begin(), binders.end(), literal);
    if (at == binders.end()) return nullptr;
    if (roles[static_cast<size_t>(at - binders.begin())] == JOINED) rest.push_back(literal);
  }
  if (rest.empty()) return nullptr;
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* literal : rest) builder.addBody(literal);
    builder.build();
  }
  // Without the splitters a literal may lack a binder for its variables; then no order exists and
  // the plain search has to do the work.
  if (!graph.trySortBody(rest)) return nullptr;
  join->restVars_ = graph.getVars();
  for (int var : join->restVars_) {
    int binder = -1;
    // Takes the first binder of the outer search that has the variable, so that ground can bind
    // under that search's numbering rather than that of rest_. The binary search needs each
    // binderVars_ list in ascending order.
    for (int b = 0; b < n && binder < 0; ++b) {
      const VarVector& vars = search->binderVars_[static_cast<size_t>(b)];
      if (std::binary_search(vars.begin(), vars.end(), var)) binder = b;
    }
    if (binder < 0) return nullptr;
    join->restBinders_.push_back(binder);
  }
  const VarSet restVars(join->restVars_.begin(), join->restVars_.end());
  // grounded reads every prefix variable after a solution of the rest, so each must be one that
  // the rest binds.
  for (int var : join->prefixVars_) {
    if (restVars.count(var) == 0) return nullptr;
  }

  size_t widest = 0;
  for (const Splitter& splitter : join->splitters_) {
    widest = std::max(widest, splitter.positions.size());
  }
  join->key_.assign(widest, Value());
  // A sorted copy goes to the search; prefixVars_ itself must keep the order of binding, because
  // the splitters' positions index it.
  VarVector projected(join->prefixVars_);
  std::sort(projected.begin(), projected.end());
  join->found_ = TupleTable(join->prefixVars_.size());
  join->tuple_.assign(join->prefixVars_.size(), Value());
  // Groundable is a private base, so the conversion has to happen here, inside a member;
  // std::make_unique could not do it.
  Groundable* collector = join.get();
  join->rest_ =
      std::make_unique<BinderSearch>(search->grounder_, collector, rest, &graph, projected);
  return join;
}

void SplitterJoin::grounded(Grounder* grounder) {
  for (size_t i = 0; i < prefixVars_.size(); ++i) tuple_[i] = grounder->getValue(prefixVars_[i]);
  // Solutions are appended for new tuples alone, which keeps solutions_ in step with found_: with
  // 3 variables in restVars_, the solution of tuple 2 starts at index 6.
  if (!found_.insert(tuple_.data()).second) return;
  for (int var : restVars_) solutions_.push_back(grounder->getValue(var));
}

void SplitterJoin::ground() {
  found_.clear();
  solutions_.clear();
  rest_->ground();

  // Ranks, and the tuples every splitter lists.
  const size_t m = splitters_.size();
  const auto count = static_cast<uint32_t>(found_.size());
  ranks_.resize(static_cast<size_t>(count) * m);
  order_.clear();
  for (uint32_t id = 0; id < count; ++id) {
    const Value* tuple = found_.tuple(id);
    bool listed = true;
    for (size_t k = 0; k < m && listed; ++k) {
      const Splitter& splitter = splitters_[k];
      // Lays out the splitter's values as rankOf expects them, in the leading part of key_; create
      // made it wide enough for the widest splitter.
      for (size_t i = 0; i < splitter.positions.size(); ++i) key_[i] = tuple[splitter.positions[i]];
      const int64_t rank = splitter.index->rankOf(key_.data());
      // A negative rank means that the splitter does not list the combination. The tuple then
      // stays out of order_, and its partly filled row in ranks_ is not read.
      listed = rank >= 0;
      if (listed) ranks_[id * m + k] = static_cast<uint32_t>(rank);
    }
    if (listed) order_.push_back(id);
  }
  const uint32_t* ranks = ranks_.data();
  // Sorts numbers, not rows, so ranks_ and solutions_ stay in place. With two splitters, ranks 0,
  // 7 come before 1, 0.
  std::sort(order_.begin(), order_.end(), [ranks, m](uint32_t a, uint32_t b) {
    return std::lexicographical_compare(ranks + a * m, ranks + (a + 1) * m, ranks + b * m,
                                        ranks + (b + 1) * m);
  });

  Grounder* grounder = search_->grounder_;
  Groundable* groundable = search_->groundable_;
  const std::unique_ptr<IndexedDomain>* domains = search_->domains_.data();
  const size_t width = restVars_.size();
  // restVars_ cannot be empty: create demands splitters with free variables and finds each of
  // those variables in restVars_.
  const int widestVar = *std::max_element(restVars_.begin(), restVars_.end());
  grounder->reserveBindings(static_cast<size_t>(widestVar) + 1);
  for (uint32_t id : order_) {
    const Value* solution = solutions_.data() + static_cast<size_t>(id) * width;
    for (size_t i = 0; i < width; ++i) {
      grounder->setBoundValue(restVars_[i], solution[i], restBinders_[i]);
    }
    bool holds = true;
    for (int b : checks_) {
      int status = IndexedDomain::MATCHED;
      // The checks read the values bound just above, so the binding must come first. One
      // firstMatch is enough, since a match-only domain has no further values to offer.
      domains[b]->firstMatch(b, search_, status);
      if (status != IndexedDomain::MATCHED) {
        holds = false;
        break;
      }
    }
    if (holds) groundable->grounded(grounder);
  }
}

}  // namespace NS_MALTOR
