// RuleLanguageFactory: the rule language's classes for the objects the
// grounding engine builds itself, the atoms of #domain declarations and the
// consistency constraints of classically negated predicates.
//
// The engine knows only its own interfaces; whoever builds a Grounder for
// the rule language (the parser front end, the tests) installs this factory
// before preparing. Every operation takes over the objects of the vector
// it is given, also when it throws, and leaves the vector empty.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LANGUAGE_FACTORY_H
#define ZORVANE_GROUNDER_LANGUAGE_LANGUAGE_FACTORY_H

#include "grounder/engine/grounder.h"

namespace NS_MALTOR {

class RuleLanguageFactory : public LanguageFactory {
 public:
  // A Variable.
  std::unique_ptr<Term> createVariable(Grounder* grounder, int name) override;
  // A positive PredicateLiteral.
  std::unique_ptr<Literal> createPredicateLiteral(Grounder* grounder, int name,
                                                  TermVector args) override;
  // A NormalRule without head.
  std::unique_ptr<Statement> createConstraint(Grounder* grounder, LiteralVector body) override;
};

// Gives the grounder a RuleLanguageFactory.
void installRuleLanguage(Grounder* grounder);

}  // namespace NS_MALTOR

#endif
