/*
 * Computes the interval an extremum can lie in, enumerates the values a free variable can take
 * from it, and builds the ground aggregate. computeRange comes first: it grounds the elements and
 * removes the instances that do not match, leaving the rest in place. firstMatch and convert then
 * walk those remaining instances without testing them again. convert also relies on the range
 * stored by the last computeRange.
 */
#include "grounder/language/aggregates/min_max_aggregates.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Binds X to each value the extremum can take, ascending.
class IndexedDomainExtremumAggregate : public IndexedDomain {
 public:
  IndexedDomainExtremumAggregate(ExtremumAggregate* aggregate, int uid)
      : aggregate_(aggregate), uid_(uid) {}

  // Recomputes the range on each call, so the elements hold the instances of this match before
  // they are walked. Always ends in MATCHED, since at least one candidate exists.
  void firstMatch(int binder, BinderSearch* search, int& status) override {
    int64_t minimum = 0, maximum = 0, fixed = 0;
    aggregate_->computeRange(search->getGrounder(), minimum, maximum, fixed);
    candidates_.clear();
    bool isMax = aggregate_->isMax();
    for (size_t i = 0; i < aggregate_->numElements(); ++i) {
      ConditionalLiteral* e = aggregate_->element(i);
      for (e->start(); e->hasNext(); e->next()) {
        int32_t w = e->currentWeight();
        // The strict comparison drops every fact, as none lies beyond fixed. For max with a fact 3
        // and undecided weights 2, 5, 7, only 5 and 7 pass, and with fixed added the candidates
        // become 3, 5, 7.
        if (isMax ? w > fixed : w < fixed) candidates_.push_back(w);
      }
    }
    // Pushed unconditionally, so the list is never empty and bind can read position 0 even when
    // the elements have no instances.
    candidates_.push_back(static_cast<int32_t>(fixed));
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    cursor_ = 0;
    bind(binder, search);
    status = MATCHED;
  }
  void nextMatch(int binder, BinderSearch* search, int& status) override {
    if (cursor_ + 1 >= candidates_.size()) {
      status = EXHAUSTED;
      return;
    }
    ++cursor_;
    bind(binder, search);
    status = MATCHED;
  }

 private:
  // Gives the variable and the aggregate the same value, so that both agree on the solution being
  // tried.
  void bind(int binder, BinderSearch* search) {
    int32_t v = candidates_[cursor_];
    search->getGrounder()->setValue(uid_, Value(Value::INT, v), binder);
    aggregate_->setValue(v);
  }

  ExtremumAggregate* aggregate_;  // not owned
  int uid_;
  std::vector<int32_t> candidates_;  // ascending, without repeats
  size_t cursor_ = 0;
};

}  // namespace

void ExtremumAggregate::print(const GlobalStorage* storage, std::ostream& out) const {
  printBracketed(storage, out, isMax_ ? "max [" : "min [");
}

// The enumerating domain keeps a raw pointer to this aggregate, which therefore has to outlive it.
// A negative uid leaves the choice to the base class.
IndexedDomain* ExtremumAggregate::createIndexedDomain(Grounder* grounder, const VarSet& bound) {
  int uid = freeEqualVar(bound);
  if (uid >= 0) return new IndexedDomainExtremumAggregate(this, uid);
  return AggregateLiteral::createIndexedDomain(grounder, bound);
}

void ExtremumAggregate::computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                                     int64_t& fixed) {
  fact_ = true;
  // The empty-set value: no instance holds.
  int64_t empty = isMax_ ? kInt32Min : kInt32Max;
  int64_t extreme = empty;  // over every instance that can hold
  fixed = empty;            // over the facts
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    e->ground(grounder, GROUND);
    for (e->start(); e->hasNext(); e->next()) {
      if (!e->currentMatches()) {
        // Later walks see only what is left here, so skipping without removal would let impossible
        // weights into the candidates and the output.
        e->removeCurrent();
        continue;
      }
      int64_t w = e->currentWeight();
      if (e->currentIsFact()) {
        fixed = isMax_ ? std::max(fixed, w) : std::min(fixed, w);
      } else {
        fact_ = false;
      }
      // Facts count here as well, which keeps fixed and extreme in order. With a fact 3 and
      // undecided 2 and 5, max gives [3, 5] and min gives [2, 3]. Without instances both ends are
      // the empty-set value.
      extreme = isMax_ ? std::max(extreme, w) : std::min(extreme, w);
    }
  }
  if (isMax_) {
    minimum = fixed;
    maximum = extreme;
  } else {
    minimum = extreme;
    maximum = fixed;
  }
  rangeMin_ = minimum;
  rangeMax_ = maximum;
}

std::unique_ptr<NS_OUTPUT::Object> ExtremumAggregate::convert() {
  OwnerList<NS_OUTPUT::Object> literals;
  std::vector<int> weights;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    for (e->start(); e->hasNext(); e->next()) {
      literals.push_back(e->convert());
      weights.push_back(e->currentWeight());
    }
  }
  int type = isMax_ ? NS_OUTPUT::Aggregate::MAX : NS_OUTPUT::Aggregate::MIN;
  // Only a bound strictly inside the range is written: for the range [3, 7], a lower bound of 3 is
  // left out and an upper bound of 5 is kept.
  bool writeLower = computedLower_ > rangeMin_, writeUpper = computedUpper_ < rangeMax_;
  // The range lies within 32 bits, and so do the bounds clamped into it.
  int32_t lo = clampToInt32(computedLower_), hi = clampToInt32(computedUpper_);
  const int bounds = (writeLower ? NS_OUTPUT::Aggregate::LOWER : 0) |
                     (writeUpper ? NS_OUTPUT::Aggregate::UPPER : 0);
  return NS_OUTPUT::makeAggregate(isNeg(), type, literals, weights, bounds, lo, hi);
}

}  // namespace NS_MALTOR
