// MaxAggregate and MinAggregate: the extremum aggregates max [...] and
// min [...], mirror images of each other.
//
// The value is the largest (smallest) weight among the instances that
// hold; without any it is the empty-set value, the smallest (largest)
// 32-bit integer, which takes part in the arithmetic like a weight. The
// facts fix a value the extremum cannot fall below (rise above): fixed.
//
// X = max [...] with X free binds X only to the values the extremum can
// take: fixed and every weight of an undecided instance beyond it, each
// once, ascending. The candidates live in a sorted vector that keeps its
// capacity from one first match to the next.
#ifndef ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_MIN_MAX_AGGREGATES_H
#define ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_MIN_MAX_AGGREGATES_H

#include "grounder/language/aggregates/aggregate_literal.h"

namespace NS_MALTOR {

// The common code of both; isMax tells them apart.
class ExtremumAggregate : public AggregateLiteral {
 public:
  ExtremumAggregate(LiteralVector elements, bool isMax)
      : AggregateLiteral(std::move(elements)), isMax_(isMax) {}
  ExtremumAggregate(const ExtremumAggregate& other) = default;

  bool isMax() const { return isMax_; }

  void print(const GlobalStorage* storage, std::ostream& out) const override;
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  void computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                    int64_t& fixed) override;

 private:
  bool isMax_;
};

class MaxAggregate : public ExtremumAggregate {
 public:
  explicit MaxAggregate(LiteralVector elements) : ExtremumAggregate(std::move(elements), true) {}
  MaxAggregate(const MaxAggregate& other) = default;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<MaxAggregate>(*this); }
};

class MinAggregate : public ExtremumAggregate {
 public:
  explicit MinAggregate(LiteralVector elements) : ExtremumAggregate(std::move(elements), false) {}
  MinAggregate(const MinAggregate& other) = default;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<MinAggregate>(*this); }
};

}  // namespace NS_MALTOR

#endif
