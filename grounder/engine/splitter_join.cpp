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
  const int n = static_cast<int>(search->binders_.size());
  if (n < 2 || !search->outerVars_.empty()) return nullptr;
  const int last = search->targets_.successTarget[static_cast<size_t>(n)];
  if (last < 1) return nullptr;

  std::unique_ptr<SplitterJoin> join(new SplitterJoin(search));
  join->suffix_ = last + 1;
  std::map<int, uint32_t> position;  // prefix variable -> its position
  size_t multiplying = 0;
  for (int b = 0; b <= last; ++b) {
    const IndexedDomain* domain = search->domains_[static_cast<size_t>(b)].get();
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
        join->prefixBinders_.push_back(b);
        splitter.positions.push_back(inserted.first->second);
      }
      if (!index->getFreeVars().empty()) ++multiplying;
      join->splitters_.push_back(std::move(splitter));
    } else if (dynamic_cast<const IndexedDomainMatchOnly*>(domain) != nullptr) {
      join->tests_.push_back(b);
    } else {
      return nullptr;
    }
  }
  // One splitter that binds alone multiplies nothing.
  if (multiplying < 2) return nullptr;
  for (int var : search->relevantVars_) {
    if (position.count(var) == 0) return nullptr;
  }

  // The rest of the body, in entry order: every literal but the splitters,
  // and of those only the ones over solved domains.
  std::vector<Literal*> rest;
  for (Literal* literal : entryOrder) {
    auto at = std::find(search->binders_.begin(), search->binders_.end(), literal);
    if (at == search->binders_.end()) return nullptr;
    const IndexedDomain* domain = search->domains_[static_cast<size_t>(at - search->binders_.begin())].get();
    if (dynamic_cast<const IndexedDomainProjection*>(domain) != nullptr) continue;
    if (literal->solved()) rest.push_back(literal);
  }
  if (rest.empty()) return nullptr;
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    for (Literal* literal : rest) builder.addBody(literal);
    builder.build();
  }
  if (!graph.trySortBody(rest)) return nullptr;
  const VarSet restVars(graph.getVars().begin(), graph.getVars().end());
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
  found_.insert(tuple_.data());
}

void SplitterJoin::ground() {
  found_.clear();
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
  const std::unique_ptr<IndexedDomain>* domains = search_->domains_.data();
  const size_t width = prefixVars_.size();
  if (width > 0) {
    grounder->reserveBindings(static_cast<size_t>(*std::max_element(prefixVars_.begin(), prefixVars_.end())) + 1);
  }
  for (uint32_t id : order_) {
    const Value* tuple = found_.tuple(id);
    for (size_t i = 0; i < width; ++i) grounder->setBoundValue(prefixVars_[i], tuple[i], prefixBinders_[i]);
    bool passed = true;
    for (int b : tests_) {
      int status = IndexedDomain::MATCHED;
      domains[b]->firstMatch(b, search_, status);
      if (status != IndexedDomain::MATCHED) {
        passed = false;
        break;
      }
    }
    if (passed) search_->enumerate(suffix_);
  }
}

}  // namespace NS_MALTOR
