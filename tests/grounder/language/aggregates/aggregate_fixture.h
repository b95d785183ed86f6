// Aggregates over hand-made Domains: atoms and facts entered directly, the
// aggregate prepared and matched as a rule would (match, isFact, convert),
// and the converted object printed by the plain-text writer.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_FIXTURE_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_FIXTURE_H

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/domain.h"
#include "grounder/language/aggregates/aggregate_literal.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/output/objects.h"
#include "grounder/output/text_writer.h"
#include "tests/grounder/language/language_fixture.h"

namespace language_test {

class AggregateTest : public LanguageTest {
 protected:
  Domain* domain(const std::string& name, size_t arity) {
    return grounder.getDomain(grounder.internPredicate(str(name), static_cast<int>(arity)));
  }
  // A derived tuple that may hold; with isFact it certainly holds.
  void addAtom(const std::string& name, std::initializer_list<int> args, bool isFact = false) {
    ValueVector tuple;
    for (int a : args) tuple.push_back(intValue(a));
    Domain* d = domain(name, tuple.size());
    d->addAtom(tuple);
    if (isFact) d->addFact(tuple);
  }
  static LiteralVector list(std::initializer_list<Literal*> literals) {
    LiteralVector owned;
    for (Literal* literal : literals) owned.emplace_back(literal);
    return owned;
  }
  // L : conditions (= weight).
  static ConditionalLiteral* element(Literal* literal, std::initializer_list<Literal*> conditions,
                                     Term* weight = nullptr) {
    auto* e = new ConditionalLiteral(literal, list(conditions));
    if (weight != nullptr) e->setWeight(weight);
    return e;
  }

  // The plain text of a ground object.
  std::string text(NS_OUTPUT::Object* object) {
    std::ostringstream out;
    NS_OUTPUT::LparseOutput writer(&out);
    writer.initialize(&grounder, grounder.getPredicates());
    object->printPlain(&writer, &out);
    return out.str();
  }
  // What a rule makes of the literal under the current binding: "false",
  // "fact", or the text of the converted object.
  std::string outcome(Literal& literal) {
    if (!literal.match(&grounder)) return "false";
    if (literal.isFact(&grounder)) return "fact";
    std::unique_ptr<NS_OUTPUT::Object> object(literal.convert());
    return text(object.get());
  }
  // Prepares a literal that no rule graph holds, then the outcome.
  std::string prepared(Literal& literal) {
    literal.ground(&grounder, PREPARE);
    return outcome(literal);
  }
};

}  // namespace language_test

#endif
