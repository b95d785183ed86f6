// ConjunctionAggregate and DisjunctionAggregate: conditional literals in
// rule bodies (p(X) : q(X)) and disjunctive heads (a | b : c).
//
// Neither has a function or bounds. A conjunction holds when every
// instance of its element holds: an instance that cannot hold drops the
// rule instance, facts leave the body, the rest are written into the body
// one by one (the rule flattens the Conjunction). A disjunction is the
// Disjunction of every instance of every element; a fact instance makes the
// head a fact. Both preprocess their elements with preprocessDisjunction,
// so a pool in an element multiplies the whole aggregate, and a range in
// one binds a variable of the rule.
//
// The grammar builds them through create(), which keeps a plain literal
// plain when nothing about it is conditional or disjunctive.
#ifndef ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_CONJUNCTION_DISJUNCTION_AGGREGATES_H
#define ZORVANE_GROUNDER_LANGUAGE_AGGREGATES_CONJUNCTION_DISJUNCTION_AGGREGATES_H

#include "grounder/language/aggregates/aggregate_literal.h"

namespace NS_MALTOR {

class ConjunctionAggregate : public AggregateLiteral {
 public:
  explicit ConjunctionAggregate(LiteralVector elements) : AggregateLiteral(std::move(elements)) {}
  ConjunctionAggregate(const ConjunctionAggregate& other) = default;

  // The literal itself without conditions, else a one-element
  // conjunction. Takes both over.
  static Literal* create(Literal* literal, LiteralVector conditions);

  // The elements separated by ", ".
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  // Negates the element; the aggregate's own flag stays false.
  void setNeg(bool neg) override;
  void preprocess(Grounder* grounder, Expandable* outer) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<ConjunctionAggregate>(*this); }
  bool match(Grounder* grounder) override;
  // A Conjunction of the instances left.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  // Each element's predicate is a body dependency of its sign.
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  using AggregateLiteral::createNode;
  void computeRange(Grounder*, int64_t&, int64_t&, int64_t&) override {}
};

class DisjunctionAggregate : public AggregateLiteral {
 public:
  explicit DisjunctionAggregate(LiteralVector elements) : AggregateLiteral(std::move(elements)) {}
  DisjunctionAggregate(const DisjunctionAggregate& other) = default;

  // One element without conditions gives its literal; otherwise a
  // disjunction over the list. Takes the list over.
  static Literal* create(LiteralVector elements);

  // The elements separated by " | ".
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void setNeg(bool neg) override;
  void preprocess(Grounder* grounder, Expandable* outer) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<DisjunctionAggregate>(*this); }
  bool match(Grounder* grounder) override;
  // A Disjunction of every instance.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  void computeRange(Grounder*, int64_t&, int64_t&, int64_t&) override {}
};

}  // namespace NS_MALTOR

#endif
