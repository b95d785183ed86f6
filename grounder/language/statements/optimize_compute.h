// OptimizeLiteral and ComputeLiteral: the element lists of the optimize
// statements (minimize, maximize) and of compute statements, each held by
// a LiteralStatement.
//
// The elements are conditional literals, in input order. The container
// grounds them once per statement (GROUND), then walks their instances in
// element order and, within an element, in cursor order, and either keeps
// an instance (its Atom goes to the output statement) or drops it through
// the cursor (removeCurrent moves the last instance into its place, so the
// moved one is looked at next):
// - minimize/maximize [...] (a multiset): drops instances of weight 0,
//   instances that cannot hold and facts; negative weights stay;
// - minimize/maximize {...} (a set): drops repeats of an atom already met
//   in the statement, then the instances that cannot hold and facts; every
//   kept atom weighs 1;
// - compute {...}: drops repeats and facts, but keeps instances that cannot
//   hold (the compute statement then asks for them and has no answer).
// Repeats are told apart by (predicate id, argument values), with the
// bitwise complement of the id for a negated element, so an atom and its
// default negation are different members.
//
// Safety: every element gets an element graph of its own (the containers
// enter themselves as delayed nodes that provide nothing), so a variable
// bound by the conditions of one element never counts as bound in another.
//
// Ownership: a container owns its element list and the elements; the
// output statement it converts to belongs to the caller.
#ifndef ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_OPTIMIZE_COMPUTE_H
#define ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_OPTIMIZE_COMPUTE_H

#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"

namespace NS_MALTOR {

class ConditionalLiteral;

// What the two containers share: the element list and every operation that
// only walks it.
class ElementListLiteral : public Literal, public Expandable {
 public:
  ~ElementListLiteral() override;

  const LiteralVector& getElements() const { return elements_; }

  void getVars(VarSet& vars) const override;
  // Elements in order, up to the first one with unsolved conditions.
  bool checkConditions(LiteralRefs& nonDomain) override;
  // Every element with this container as its Expandable, also the elements
  // that pool copies append meanwhile.
  void preprocess(Grounder* grounder, Expandable* expandable) override;
  void addDefinition() override {}
  void removeDefinition() override {}
  // Never asked of a container.
  bool solved() const override { return true; }
  bool isFact(Grounder*) override { return false; }
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  // Grounds the elements; true.
  bool match(Grounder* grounder) override;
  void ground(Grounder* grounder, int step) override;
  // A positive edge from the statement to every element's predicate.
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  // A group node without variables, then the elements' nested graphs.
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  // Delayed; then one element graph per element.
  void createNode(SafetyGraph* graph, bool head, bool delayed) override;
  double heuristicValue() const override;
  void addIncParam(Grounder*, const Value&) override {}
  // Takes a new element over (the pool copies of an element).
  void appendLiteral(Literal* literal, int kind) override;

 protected:
  // Takes the list over; every element must be a ConditionalLiteral
  // (MaltorException otherwise, after deleting all).
  explicit ElementListLiteral(LiteralVector elements);
  ElementListLiteral(const ElementListLiteral& other);

  ConditionalLiteral& element(size_t i) const;
  size_t numElements() const { return elements_.size(); }
  void printElements(const GlobalStorage* storage, std::ostream& out) const;

 private:
  LiteralVector elements_;
};

class OptimizeLiteral : public ElementListLiteral {
 public:
  enum Kind : int { MINIMIZE = 0, MAXIMIZE = 1 };

  // Takes the elements over; set: a brace list.
  OptimizeLiteral(int kind, LiteralVector elements, bool set);
  OptimizeLiteral(const OptimizeLiteral& other) = default;
  ~OptimizeLiteral() override;

  int getKind() const { return kind_; }
  bool isSet() const { return set_; }

  // "minimize" or "maximize", " ", the elements in "{}" or "[]".
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<OptimizeLiteral>(*this); }
  // A new NS_OUTPUT::Optimize over the kept instances.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;

 private:
  int kind_;  // Kind
  bool set_;
};

class ComputeLiteral : public ElementListLiteral {
 public:
  // Takes the elements over.
  ComputeLiteral(LiteralVector elements, int models);
  ComputeLiteral(const ComputeLiteral& other) = default;
  ~ComputeLiteral() override;

  int getModels() const { return models_; }

  // "compute {", the elements, "}" (the number of models is not printed).
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<ComputeLiteral>(*this); }
  // A new NS_OUTPUT::Compute over the kept instances.
  std::unique_ptr<NS_OUTPUT::Object> convert() override;

 private:
  int models_;  // the number written after "compute"; 1 when none is
};

}  // namespace NS_MALTOR

#endif
