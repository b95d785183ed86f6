#include "grounder/engine/splitter_join.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"

namespace NS_MALTOR {

void TupleTable::clear() {
  count_ = 0;
  values_.clear();
  std::fill(slots_.begin(), slots_.end(), 0u);
}

bool TupleTable::equalAt(uint32_t id, const Value* values) const {
  const Value* stored = tuple(id);
  for (size_t i = 0; i < width_; ++i) {
    if (!stored[i].equal(values[i])) return false;
  }
  return true;
}

std::pair<uint32_t, bool> TupleTable::insert(const Value* values) {
  if ((count_ + 1) * 10 > slots_.size() * 7) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = valueTupleLookupHash(values, values + width_) & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) {
      const auto id = static_cast<uint32_t>(count_++);
      values_.insert(values_.end(), values, values + width_);
      slots_[i] = id + 1;
      return {id, true};
    }
    if (equalAt(slot - 1, values)) return {slot - 1, false};
  }
}

int64_t TupleTable::find(const Value* values) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  for (size_t i = valueTupleLookupHash(values, values + width_) & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) return -1;
    if (equalAt(slot - 1, values)) return slot - 1;
  }
}

void TupleTable::grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 16 : slots_.size() * 2, 0u);
  const size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < count_; ++id) {
    const Value* values = tuple(id);
    size_t i = valueTupleLookupHash(values, values + width_) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_.swap(slots);
}

SplitterJoin::SplitterJoin(BinderSearch* search) : search_(search), found_(0) {}

SplitterJoin::~SplitterJoin() = default;

std::unique_ptr<SplitterJoin> SplitterJoin::create(BinderSearch* search,
                                                   const std::vector<Literal*>& entryOrder) {
  const std::vector<Literal*>& binders = search->binders_;
  const int n = static_cast<int>(binders.size());
  if (n < 2 || !search->outerVars_.empty()) return nullptr;
  const int last = search->targets_.successTarget[static_cast<size_t>(n)];
  if (last < 1) return nullptr;
  auto domainOf = [search](int b) { return search->domains_[static_cast<size_t>(b)].get(); };

  std::unique_ptr<SplitterJoin> join(new SplitterJoin(search));
  std::map<int, uint32_t> position;  // prefix variable -> its position
  size_t multiplying = 0;
  for (int b = 0; b <= last; ++b) {
    const IndexedDomain* domain = domainOf(b);
    if (const auto* index = dynamic_cast<const IndexedDomainProjection*>(domain)) {
      Splitter splitter(index->getBoundVars().size() + index->getFreeVars().size());
      splitter.binder = b;
      splitter.index = index;
      for (int var : index->getBoundVars()) {
        auto it = position.find(var);
        if (it == position.end()) return nullptr;  // bound outside the prefix
        splitter.positions.push_back(it->second);
      }
      for (int var : index->getFreeVars()) {
        auto inserted = position.emplace(var, static_cast<uint32_t>(join->prefixVars_.size()));
        if (!inserted.second) return nullptr;
        join->prefixVars_.push_back(var);
        splitter.positions.push_back(inserted.first->second);
      }
      if (!index->getFreeVars().empty()) ++multiplying;
      join->splitters_.push_back(std::move(splitter));
    } else if (dynamic_cast<const IndexedDomainMatchOnly*>(domain) == nullptr) {
      return nullptr;
    }
  }
  // One splitter that binds alone multiplies nothing.
  if (multiplying < 2) return nullptr;
  for (int var : search->relevantVars_) {
    if (position.count(var) == 0) return nullptr;
  }

  // The join: every literal but the splitters over solved domains, in entry
  // order. The others are tests of the prefix's values (all their variables
  // are relevant), made again before each instance.
  std::vector<Literal*> rest;
  for (Literal* literal : entryOrder) {
    auto at = std::find(binders.begin(), binders.end(), literal);
    if (at == binders.end()) return nullptr;
    const int b = static_cast<int>(at - binders.begin());
    if (dynamic_cast<const IndexedDomainProjection*>(domainOf(b)) != nullptr) continue;
    if (literal->solved()) {
      rest.push_back(literal);
    } else if (dynamic_cast<const IndexedDomainMatchOnly*>(domainOf(b)) != nullptr) {
      for (int var : search->binderVars_[static_cast<size_t>(b)]) {
        if (position.count(var) == 0) return nullptr;  // a test of more than the prefix
      }
      join->checks_.push_back(b);
    } else {
      return nullptr;
    }
  }
  if (rest.empty()) return nullptr;
  std::sort(join->checks_.begin(), join->checks_.end());
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* literal : rest) builder.addBody(literal);
    builder.build();
  }
  if (!graph.trySortBody(rest)) return nullptr;
  join->restVars_ = graph.getVars();
  for (int var : join->restVars_) {
    int binder = -1;
    for (int b = 0; b < n && binder < 0; ++b) {
      const VarVector& vars = search->binderVars_[static_cast<size_t>(b)];
      if (std::binary_search(vars.begin(), vars.end(), var)) binder = b;
    }
    if (binder < 0) return nullptr;
    join->restBinders_.push_back(binder);
  }
  const VarSet restVars(join->restVars_.begin(), join->restVars_.end());
  for (int var : join->prefixVars_) {
    if (restVars.count(var) == 0) return nullptr;
  }
  if (!join->buildRanks()) return nullptr;

  VarVector projected(join->prefixVars_);
  std::sort(projected.begin(), projected.end());
  join->found_ = TupleTable(join->prefixVars_.size());
  join->tuple_.assign(join->prefixVars_.size(), Value());
  Groundable* collector = join.get();
  join->rest_ = std::make_unique<BinderSearch>(search->grounder_, collector, rest, &graph, projected);
  return join;
}

bool SplitterJoin::buildRanks() {
  size_t widest = 0;
  for (Splitter& splitter : splitters_) {
    const size_t free = splitter.index->getFreeVars().size();
    const size_t bound = splitter.index->getBoundVars().size();
    widest = std::max(widest, bound + free);
    ValueVector key(bound + free);
    bool distinct = true;
    splitter.index->getIndex().forEach([&](const IndexedDomainGrouped::Index::Entry& entry) {
      std::copy(entry.key.begin(), entry.key.end(), key.begin());
      // An existence test has no free values: its key's one tuple is rank 0.
      const size_t count = free == 0 ? 1 : entry.value.size() / free;
      for (size_t i = 0; i < count; ++i) {
        std::copy(entry.value.begin() + static_cast<std::ptrdiff_t>(i * free),
                  entry.value.begin() + static_cast<std::ptrdiff_t>((i + 1) * free),
                  key.begin() + static_cast<std::ptrdiff_t>(bound));
        if (!splitter.table.insert(key.data()).second) distinct = false;
        splitter.rank.push_back(static_cast<uint32_t>(i));
      }
    });
    // A splitter lists each combination once per key; a second one would be
    // met twice by the plain search.
    if (!distinct) return false;
  }
  key_.assign(widest, Value());
  return true;
}

void SplitterJoin::grounded(Grounder* grounder) {
  for (size_t i = 0; i < prefixVars_.size(); ++i) tuple_[i] = grounder->getValue(prefixVars_[i]);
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
      for (size_t i = 0; i < splitter.positions.size(); ++i) key_[i] = tuple[splitter.positions[i]];
      const int64_t at = splitter.table.find(key_.data());
      listed = at >= 0;
      if (listed) ranks_[id * m + k] = splitter.rank[static_cast<size_t>(at)];
    }
    if (listed) order_.push_back(id);
  }
  const uint32_t* ranks = ranks_.data();
  std::sort(order_.begin(), order_.end(), [ranks, m](uint32_t a, uint32_t b) {
    return std::lexicographical_compare(ranks + a * m, ranks + (a + 1) * m, ranks + b * m,
                                        ranks + (b + 1) * m);
  });

  Grounder* grounder = search_->grounder_;
  Groundable* groundable = search_->groundable_;
  const std::unique_ptr<IndexedDomain>* domains = search_->domains_.data();
  const size_t width = restVars_.size();
  grounder->reserveBindings(static_cast<size_t>(*std::max_element(restVars_.begin(), restVars_.end())) + 1);
  for (uint32_t id : order_) {
    const Value* solution = solutions_.data() + static_cast<size_t>(id) * width;
    for (size_t i = 0; i < width; ++i) {
      grounder->setBoundValue(restVars_[i], solution[i], restBinders_[i]);
    }
    bool holds = true;
    for (int b : checks_) {
      int status = IndexedDomain::MATCHED;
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
