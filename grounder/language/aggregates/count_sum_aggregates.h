// CountAggregate and SumAggregate: the cardinality and weight aggregates.
//
// count {...} counts the distinct element atoms that hold (set semantics:
// a repeated atom, from any element, is dropped while the range is
// computed; an atom and its default negation are different members); sum
// [...] adds the weights of the instances that hold (multiset semantics:
// nothing is dropped but what cannot hold). Both print as "sum [...]".
//
// The range of the written literals, [rangeMin, rangeMax], decides which
// computed bounds the ground aggregate carries: a bound the literals imply
// anyway is left out. Duplicate detection is one hash set per range
// computation, so an aggregate over n instances costs O(n).
#ifndef ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_COUNT_SUM_AGGREGATES_H
#define ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_COUNT_SUM_AGGREGATES_H

#include "grounder/language/aggregates/aggregate_literal.h"

namespace NS_MALTOR {

class CountAggregate : public AggregateLiteral {
 public:
  explicit CountAggregate(LiteralVector elements) : AggregateLiteral(std::move(elements)) {}
  CountAggregate(const CountAggregate& other) = default;

  void print(const GlobalStorage* storage, std::ostream& out) const override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<CountAggregate>(*this); }
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  void computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                    int64_t& fixed) override;
};

class SumAggregate : public AggregateLiteral {
 public:
  explicit SumAggregate(LiteralVector elements) : AggregateLiteral(std::move(elements)) {}
  SumAggregate(const SumAggregate& other) = default;

  void print(const GlobalStorage* storage, std::ostream& out) const override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<SumAggregate>(*this); }
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  void computeRange(Grounder* grounder, int64_t& minimum, int64_t& maximum,
                    int64_t& fixed) override;
};

}  // namespace NS_MALTOR

#endif
