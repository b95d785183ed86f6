#include "grounder/language/language_factory.h"

#include <memory>

#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/owned_lists.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

namespace {

// A new owned list with the contents of items, which is left empty; the
// contents are deleted if the list cannot be made.
template <class Owned, class List>
Owned takeOver(List& items) {
  Owned list;
  try {
    list.reset(new List());
  } catch (...) {
    for (auto* item : items) delete item;
    items.clear();
    throw;
  }
  list->swap(items);
  return list;
}

}  // namespace

std::unique_ptr<Term> RuleLanguageFactory::createVariable(Grounder* grounder, int name) {
  return std::make_unique<Variable>(grounder, name);
}

std::unique_ptr<Literal> RuleLanguageFactory::createPredicateLiteral(Grounder* grounder, int name,
                                                                     TermVector& args) {
  OwnedTermList list = takeOver<OwnedTermList>(args);
  // The literal is allocated before the list is released to it, and takes
  // it over also when its constructor throws.
  return std::unique_ptr<Literal>(new PredicateLiteral(grounder, name, list.release()));
}

std::unique_ptr<Statement> RuleLanguageFactory::createConstraint(Grounder*, LiteralVector& body) {
  OwnedLiteralList list = takeOver<OwnedLiteralList>(body);
  return std::unique_ptr<Statement>(new NormalRule(nullptr, list.release()));
}

void installRuleLanguage(Grounder* grounder) {
  grounder->setLanguageFactory(std::make_unique<RuleLanguageFactory>());
}

}  // namespace NS_MALTOR
