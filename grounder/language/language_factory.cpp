#include "grounder/language/language_factory.h"

#include <memory>

#include "grounder/base/owner_list.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

std::unique_ptr<Term> RuleLanguageFactory::createVariable(Grounder* grounder, int name) {
  return std::make_unique<Variable>(grounder, name);
}

// A new expression allocates before it evaluates its arguments, and the
// constructors take the lists over also when they fail.
std::unique_ptr<Literal> RuleLanguageFactory::createPredicateLiteral(Grounder* grounder, int name,
                                                                     TermVector args) {
  return std::unique_ptr<Literal>(new PredicateLiteral(grounder, name, std::move(args)));
}

std::unique_ptr<Statement> RuleLanguageFactory::createConstraint(Grounder*, LiteralVector body) {
  return std::unique_ptr<Statement>(new NormalRule(nullptr, std::move(body)));
}

void installRuleLanguage(Grounder* grounder) {
  grounder->setLanguageFactory(std::make_unique<RuleLanguageFactory>());
}

}  // namespace NS_MALTOR
