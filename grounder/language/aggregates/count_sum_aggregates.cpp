#include "grounder/language/aggregates/count_sum_aggregates.h"

#include <vector>

#include "grounder/base/hash_table.h"
#include "grounder/base/value.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

// A member of a count: the predicate id, complemented for a negated
// element, and the atom's arguments. The key points at the values of an
// instance the walk keeps: kept instances never move while the range is
// computed (a removal moves a later instance into the gap), and the
// instance tables do not grow then.
struct CountKey {
  int32_t signedId;
  const ValueVector* values;
};
struct CountKeyTraits {
  static uint32_t hash(const CountKey& k) {
    return static_cast<uint32_t>(k.signedId) + valueTupleHash(*k.values);
  }
  static bool equal(const CountKey& stored, const CountKey& k) {
    return stored.signedId == k.signedId && valueTupleEqual(*stored.values, *k.values);
  }
};
using CountSet = ChainedHashTable<CountKey, NoValue, CountKeyTraits>;

// The written literals (and with weights their weights) of the instances
// left in the elements, elements in list order, instances in cursor order.
void collectInstances(const AggregateLiteral& aggregate, OwnerList<NS_OUTPUT::Object>& literals,
                      std::vector<int>* weights) {
  for (size_t i = 0; i < aggregate.numElements(); ++i) {
    ConditionalLiteral* element = aggregate.element(i);
    for (element->start(); element->hasNext(); element->next()) {
      literals.push_back(element->convert());
      if (weights != nullptr) weights->push_back(element->currentWeight());
    }
  }
}

// The ground aggregate with the bounds the decision keeps.
std::unique_ptr<NS_OUTPUT::Object> makeAggregate(bool negated, int type,
                                                 OwnerList<NS_OUTPUT::Object>& literals,
                                                 std::vector<int>& weights, bool writeLower,
                                                 int64_t lower, bool writeUpper, int64_t upper) {
  const int bounds = (writeLower ? NS_OUTPUT::Aggregate::LOWER : 0) |
                     (writeUpper ? NS_OUTPUT::Aggregate::UPPER : 0);
  return NS_OUTPUT::makeAggregate(negated, type, literals, weights, bounds, clampToInt32(lower),
                                  clampToInt32(upper));
}

}  // namespace

void CountAggregate::print(const GlobalStorage* storage, std::ostream& out) const {
  printBracketed(storage, out, "sum [");
}

void CountAggregate::computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                                  int64_t& fixed) {
  fact_ = true;
  minimum = maximum = fixed = 0;
  rangeMin_ = rangeMax_ = 0;
  CountSet seen;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    e->ground(grounder, GROUND);
    int32_t id = e->getPredicateId();
    int32_t signedId = e->isNeg() ? ~id : id;
    for (e->start(); e->hasNext(); e->next()) {
      // A repeated atom counts once, whichever element it comes from. Only
      // kept instances enter the set: a repeat of an atom that cannot hold
      // cannot hold either.
      CountKey key{signedId, &e->currentValues()};
      uint32_t hash = CountKeyTraits::hash(key);
      if (seen.find(hash, key) != nullptr || !e->currentMatches()) {
        e->removeCurrent();
        continue;
      }
      seen.insertAbsent(hash, key);
      if (e->currentIsFact()) {
        ++fixed;
        ++rangeMax_;
      } else {
        fact_ = false;
        ++maximum;
        ++rangeMax_;
      }
    }
  }
  minimum += fixed;
  maximum += fixed;
}

std::unique_ptr<NS_OUTPUT::Object> CountAggregate::convert() {
  OwnerList<NS_OUTPUT::Object> literals;
  std::vector<int> weights;
  collectInstances(*this, literals, nullptr);
  return makeAggregate(isNeg(), NS_OUTPUT::Aggregate::COUNT, literals, weights,
                       computedLower_ > rangeMin_, computedLower_,
                       computedUpper_ < rangeMax_, computedUpper_);
}

void SumAggregate::print(const GlobalStorage* storage, std::ostream& out) const {
  printBracketed(storage, out, "sum [");
}

void SumAggregate::computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                                int64_t& fixed) {
  fact_ = true;
  minimum = maximum = fixed = 0;
  rangeMin_ = rangeMax_ = 0;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    e->ground(grounder, GROUND);
    for (e->start(); e->hasNext(); e->next()) {
      int64_t w = e->currentWeight();
      if (!e->currentMatches()) {
        e->removeCurrent();
        continue;
      }
      if (e->currentIsFact()) {
        fixed += w;
      } else {
        fact_ = false;
        (w > 0 ? maximum : minimum) += w;
      }
      (w > 0 ? rangeMax_ : rangeMin_) += w;
    }
  }
  minimum += fixed;
  maximum += fixed;
}

std::unique_ptr<NS_OUTPUT::Object> SumAggregate::convert() {
  OwnerList<NS_OUTPUT::Object> literals;
  std::vector<int> weights;
  collectInstances(*this, literals, &weights);
  return makeAggregate(isNeg(), NS_OUTPUT::Aggregate::SUM, literals, weights,
                       lower_ != nullptr && computedLower_ > rangeMin_, computedLower_,
                       upper_ != nullptr && computedUpper_ < rangeMax_, computedUpper_);
}

}  // namespace NS_MALTOR
