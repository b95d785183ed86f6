// BuiltinLiteral: what the built-in body literals (comparisons,
// assignments, ranges) have in common. They hold under a binding exactly
// when they match, so they are always solved and always facts; they define
// nothing, have no condition literals and no node in the dependency graph,
// and never reach the ground program.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_BUILTIN_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_BUILTIN_LITERAL_H

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class BuiltinLiteral : public Literal {
 public:
  bool checkConditions(LiteralRefs&) override { return true; }
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return true; }
  bool isFact(Grounder*) override { return true; }
  std::unique_ptr<NS_OUTPUT::Object> convert() override { return nullptr; }
  DependencyNode* createNode(ProgramDependencyGraph*, DependencyNode*, int) override {
    return nullptr;
  }
};

}  // namespace NS_MALTOR

#endif
