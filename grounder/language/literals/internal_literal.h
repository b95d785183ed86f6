// InternalLiteral: the base of the literals the grounder makes for itself
// (binder splitters, the delta marker, stand-ins in grounding-order graphs),
// which never come from the program text. It answers the parts of the
// Literal interface they have no use for with neutral values: it prints
// nothing, has no variables, no conditions and no definitions, needs no
// preprocessing, is solved, converts to nothing, has no dependency-graph
// node, adds nothing to the safety graph, orders at 0 and takes no
// incremental parameter. Each literal states what it is (isFact, match,
// clone, its indexed domain and its grounding-order node) and overrides
// only what differs.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LITERALS_INTERNAL_LITERAL_H
#define ZORVANE_GROUNDER_LANGUAGE_LITERALS_INTERNAL_LITERAL_H

#include <ostream>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

class InternalLiteral : public Literal {
 public:
  void print(const GlobalStorage*, std::ostream&) const override {}
  void getVars(VarSet&) const override {}
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder*, Expandable*) override {}
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return true; }
  std::unique_ptr<NS_OUTPUT::Object> convert() override { return nullptr; }
  DependencyNode* createNode(ProgramDependencyGraph*, DependencyNode*, int) override {
    return nullptr;
  }
  void createNode(SafetyGraph*, bool, bool) override {}
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder*, const Value&) override {}

 protected:
  InternalLiteral() = default;
  InternalLiteral(const InternalLiteral&) = default;
};

}  // namespace NS_MALTOR

#endif
