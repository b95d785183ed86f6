// NormalRule: every rule of the rule language, head :- body.
//
// The head is one literal or none (an integrity constraint); disjunctions
// and aggregate heads arrive already folded into one head literal. The body
// is a list of literals or none (a fact). A rule takes part in every phase
// of the grounder:
// - preprocessing: the head is preprocessed through a NormalRuleExpander,
//   which turns each pool copy of the head into a rule of its own with a
//   copy of the body as it stands at that moment, and appends every other
//   new literal to this rule's body; then the body literals are
//   preprocessed by index, the ones appended meanwhile included, so a pool
//   in the body gives further body literals of the same rule;
// - incremental sections: flags that switch the rule on in the right step;
// - dependency graph and safety check, with binder splitting after a
//   successful check;
// - grounding: the body is sorted once by a grounding-order graph and a
//   BinderSearch enumerates its bindings; each complete binding is emitted
//   as a Rule, Fact or Integrity to the current Evaluator. Body literals
//   that are facts under the binding are left out, and an instance whose
//   head is already a fact is not emitted.
//
// Flags. A new rule is enabled only. #base sets the base flag (ground in
// one pass only); #cumulative and #volatile clear the enabled flag and set
// the flag that names the step that enables the rule again. Pool copies of
// the head carry all section flags of their rule, so they are ground in
// the same steps; a second setIncPart for the part a rule already belongs
// to changes nothing.
//
// Ownership: the rule owns its head, its body list and its literals, and
// the search between the prepare and release steps (and, in
// incremental-driven grounding, from one step to the next).
#ifndef ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_NORMAL_RULE_H
#define ZORVANE_GROUNDER_LANGUAGE_STATEMENTS_NORMAL_RULE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"
#include "grounder/language/literals/internal_literal.h"

namespace NS_MALTOR {

class BinderSearch;
struct GroundAtom;

class NormalRule : public Statement, public Expandable {
 public:
  enum Flag : uint32_t {
    ENABLED = 1u << 0,              // takes part in the current step
    BASE = 1u << 1,                 // #base: ground in one pass only
    LAST_STEP = 1u << 2,            // #volatile, waiting for step ifixed
    CUMULATIVE = 1u << 3,           // #cumulative, waiting for step 1
    FIRST_VOLATILE_STEP = 1u << 4,  // #volatile, waiting for firstVolatileStep
    NO_VARIABLES = 1u << 5          // set by the check
  };
  static constexpr uint32_t SECTION_FLAGS =
      ENABLED | BASE | LAST_STEP | CUMULATIVE | FIRST_VOLATILE_STEP;

  // Takes both over; head may be null, body empty. Enabled only.
  NormalRule(Literal* head, LiteralVector body);
  NormalRule(const NormalRule&) = delete;
  NormalRule& operator=(const NormalRule&) = delete;
  ~NormalRule() override;

  Literal* getHead() const { return head_.get(); }
  // Empty when the rule has no body.
  const LiteralVector& getBody() const { return body_; }
  uint32_t getFlags() const { return flags_; }
  bool hasSearch() const { return search_ != nullptr; }

  // head " :- " body "." (body literals separated by ", ").
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void buildDepGraph(ProgramDependencyGraph* graph) override;
  void getVars(VarSet& vars) const override;
  bool checkConditions(LiteralRefs& nonDomain) override;
  bool check(Grounder* grounder, VarVector& unsafe) override;
  void preprocess(Grounder* grounder) override;
  void addDefinition() override;
  void removeDefinition() override;
  void updateSolved() override;
  void ground(Grounder* grounder, int step) override;
  void addBody(Literal* literal) override { appendLiteral(literal, APPEND_BINDER); }
  void setIncPart(Grounder* grounder, int part, const Value& param) override;
  // Appends to the body, whatever the kind.
  void appendLiteral(Literal* literal, int kind) override;
  // Emits the instance of the current binding.
  void grounded(Grounder* grounder) override;

 private:
  friend class NormalRuleExpander;

  // The head's and the unsolved body literals' variables that are in vars,
  // ascending.
  VarVector relevantVars(const VarSet& vars) const;
  // Literal::ground with step on the head and every body literal.
  void groundLiterals(Grounder* grounder, int step);
  void deleteSearch();

  std::unique_ptr<Literal> head_;  // null for an integrity constraint
  LiteralVector body_;
  // Goes first: it refers to the literals.
  std::unique_ptr<BinderSearch> search_;
  // grounded's body atoms for Evaluator::addRule, reused by every binding.
  std::vector<GroundAtom> groundAtoms_;
  uint32_t flags_ = ENABLED;
  int32_t incPart_ = 0;  // the part setIncPart gave, 0 for none
};

// The body marker of a #volatile rule; a DeltaObject in the ground rule
// unless the number of steps is fixed.
class DeltaLiteral : public InternalLiteral {
 public:
  DeltaLiteral() = default;

  // "delta"
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  bool solved() const override { return false; }
  // With a fixed number of steps (ifixed 0 or more) it is dropped.
  bool isFact(Grounder* grounder) override;
  std::unique_ptr<Literal> clone() const override { return std::make_unique<DeltaLiteral>(*this); }
  IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) override;
  bool match(Grounder*) override { return true; }
  std::unique_ptr<NS_OUTPUT::Object> convert() override;
  // A negative edge from the statement to itself; no node.
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override;
  // Needs and provides nothing.
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override;
  using InternalLiteral::createNode;  // the safety-graph form
};

}  // namespace NS_MALTOR

#endif
