#include "grounder/language/statements/normal_rule.h"

#include <cassert>
#include <ostream>
#include <typeinfo>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/base/owner_list.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/literals/binder_splitter.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

// Receives what the head hands out while it is preprocessed. A pool copy
// of the head becomes a rule of its own with a copy of the body as it
// stands now (literals the head appended before, such as an interval's
// range literal, included) and the rule's section flags; everything else
// joins the rule's body.
class NormalRuleExpander : public Expandable {
 public:
  NormalRuleExpander(NormalRule* rule, Grounder* grounder) : rule_(rule), grounder_(grounder) {}

  void appendLiteral(Literal* literal, int kind) override {
    if (kind != APPEND_EXPANSION) {
      rule_->appendLiteral(literal, kind);
      return;
    }
    std::unique_ptr<Literal> head(literal);
    LiteralVector body = cloneList(rule_->body_);
    std::unique_ptr<NormalRule> copy(new NormalRule(head.release(), std::move(body)));
    copy->flags_ = rule_->flags_ & NormalRule::SECTION_FLAGS;
    copy->incPart_ = rule_->incPart_;
    grounder_->addStatement(copy.release());
  }

 private:
  NormalRule* rule_;    // not owned
  Grounder* grounder_;  // not owned
};

NormalRule::NormalRule(Literal* head, LiteralVector body) : head_(head), body_(std::move(body)) {}

NormalRule::~NormalRule() = default;

void NormalRule::deleteSearch() { search_.reset(); }

void NormalRule::print(const GlobalStorage* storage, std::ostream& out) const {
  if (head_ != nullptr) head_->print(storage, out);
  if (!body_.empty()) {
    out << " :- ";
    for (size_t i = 0; i < body_.size(); ++i) {
      if (i > 0) out << ", ";
      body_[i]->print(storage, out);
    }
  }
  out << '.';
}

void NormalRule::buildDepGraph(ProgramDependencyGraph* graph) {
  DependencyNode* node = graph->addStatementNode(this, false);
  if (head_ != nullptr) {
    head_->createNode(graph, node, DEP_HEAD);
  } else {
    graph->addEdge(node, node, true);
  }
  for (const std::unique_ptr<Literal>& literal : body_) literal->createNode(graph, node, DEP_BODY);
}

void NormalRule::getVars(VarSet& vars) const {
  if (head_ != nullptr) head_->getVars(vars);
  for (const std::unique_ptr<Literal>& literal : body_) literal->getVars(vars);
}

bool NormalRule::checkConditions(LiteralRefs& nonDomain) {
  nonDomain.clear();
  if (head_ != nullptr && !head_->checkConditions(nonDomain)) return false;
  for (const std::unique_ptr<Literal>& literal : body_) {
    if (!literal->checkConditions(nonDomain)) return false;
  }
  return true;
}

VarVector NormalRule::relevantVars(const VarSet& vars) const {
  VarSet collected;
  if (head_ != nullptr) head_->getVars(collected);
  for (const std::unique_ptr<Literal>& literal : body_) {
    if (!literal->solved()) literal->getVars(collected);
  }
  VarVector relevant;
  for (int var : collected) {
    if (vars.count(var) != 0) relevant.push_back(var);
  }
  return relevant;
}

bool NormalRule::check(Grounder* grounder, VarVector& unsafe) {
  unsafe.clear();
  const Literal* head = head_.get();
  if (body_.empty() && head != nullptr && typeid(*head) == typeid(PredicateLiteral)) {
    // A fact: the graph would hold the head's variables only, so it is safe
    // exactly when there are none, and then there is nothing to split.
    VarSet vars;
    head_->getVars(vars);
    if (vars.empty()) {
      flags_ |= NO_VARIABLES;
      return true;
    }
  }
  SafetyGraph graph(nullptr);
  if (head_ != nullptr) head_->createNode(&graph, true, false);
  for (const std::unique_ptr<Literal>& literal : body_) literal->createNode(&graph, false, false);
  if (!graph.check()) {
    graph.getUnboundVars(unsafe);
    return false;
  }
  if (graph.hasVars()) {
    flags_ &= ~NO_VARIABLES;
  } else {
    flags_ |= NO_VARIABLES;
  }
  // The graph's variables, not the statement's: those of aggregate
  // elements are local to their element and never count here.
  if (grounder->getOptions().bindersplit && graph.hasVars() && !body_.empty()) {
    VarVector relevant = relevantVars(graph.getVars());
    if (relevant.size() != graph.getVars().size()) {
      VarSet relevantSet(relevant.begin(), relevant.end());
      // Splitters appended meanwhile are not offered a split.
      const size_t present = body_.size();
      for (size_t i = 0; i < present; ++i) body_[i]->binderSplit(this, relevantSet);
    }
  }
  return true;
}

void NormalRule::preprocess(Grounder* grounder) {
  if (head_ != nullptr) {
    NormalRuleExpander expander(this, grounder);
    head_->preprocess(grounder, &expander);
  }
  // By index, re-reading the length: literals appended meanwhile are
  // preprocessed too.
  for (size_t i = 0; i < body_.size(); ++i) {
    body_[i]->preprocess(grounder, this);
  }
}

void NormalRule::addDefinition() {
  if (head_ != nullptr) head_->addDefinition();
}

void NormalRule::removeDefinition() {
  if (head_ != nullptr) head_->removeDefinition();
}

void NormalRule::updateSolved() {
  if (head_ != nullptr) head_->updateSolved();
}

void NormalRule::appendLiteral(Literal* literal, int) {
  std::unique_ptr<Literal> owned(literal);
  body_.push_back(std::move(owned));
}

void NormalRule::setIncPart(Grounder* grounder, int part, const Value& param) {
  if (part == incPart_) return;
  const GrounderOptions& options = grounder->getOptions();
  switch (part) {
    case INC_BASE:
      incPart_ = part;
      flags_ |= BASE;
      return;
    case INC_VOLATILE:
      incPart_ = part;
      flags_ &= ~ENABLED;
      if (options.ibase) return;
      flags_ |= options.ifixed < 0 ? FIRST_VOLATILE_STEP : LAST_STEP;
      appendLiteral(new DeltaLiteral(), APPEND_UNNEST);
      break;
    case INC_CUMULATIVE:
      incPart_ = part;
      flags_ &= ~ENABLED;
      if (options.ibase) return;
      flags_ |= CUMULATIVE;
      break;
    default:
      return;
  }
  if (head_ != nullptr) head_->addIncParam(grounder, param);
  for (const std::unique_ptr<Literal>& literal : body_) literal->addIncParam(grounder, param);
}

void NormalRule::groundLiterals(Grounder* grounder, int step) {
  if (head_ != nullptr) head_->ground(grounder, step);
  for (const std::unique_ptr<Literal>& literal : body_) literal->ground(grounder, step);
}

namespace {

// The body holds atoms, binder splitters and equality tests only: matching
// it raises no error and changes nothing but the binding, whatever the
// order, so the rule search may join its splitters (splitter_join.h).
bool joinableBody(const LiteralVector& body) {
  for (const std::unique_ptr<Literal>& owner : body) {
    const Literal* literal = owner.get();
    const std::type_info& type = typeid(*literal);
    if (type == typeid(PredicateLiteral) || type == typeid(BinderSplitter)) continue;
    if (type == typeid(RelationLiteral) &&
        static_cast<const RelationLiteral*>(literal)->raisesNothing()) {
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

void NormalRule::ground(Grounder* grounder, int step) {
  const GrounderOptions& options = grounder->getOptions();
  const int incStep = grounder->getIncStep();
  bool activated = false;
  if ((flags_ & LAST_STEP) != 0 && incStep == options.ifixed) {
    flags_ = (flags_ & ~LAST_STEP) | ENABLED;
    activated = true;
  }
  if ((flags_ & CUMULATIVE) != 0 && incStep >= 1) {
    flags_ = (flags_ & ~CUMULATIVE) | ENABLED;
    activated = true;
  }
  if ((flags_ & FIRST_VOLATILE_STEP) != 0 && incStep >= options.firstVolatileStep) {
    flags_ = (flags_ & ~FIRST_VOLATILE_STEP) | ENABLED;
    activated = true;
  }
  if (activated && step == REPREPARE) step = PREPARE;  // never prepared before
  if ((flags_ & ENABLED) == 0) return;

  switch (step) {
    case PREPARE: {
      deleteSearch();
      if (body_.empty() || (flags_ & NO_VARIABLES) != 0) {
        groundLiterals(grounder, PREPARE);
        break;
      }
      GroundingOrderGraph graph;
      {
        GroundingOrderGraphBuilder builder(&graph);
        if (head_ != nullptr) builder.addHead(head_.get());
        for (const std::unique_ptr<Literal>& literal : body_) builder.addBody(literal.get());
        builder.build();
      }
      const VarVector& graphVars = graph.getVars();
      VarVector relevant = relevantVars(VarSet(graphVars.begin(), graphVars.end()));
      graph.sortBody(body_);
      search_ = std::make_unique<BinderSearch>(grounder, this, refersTo(body_), &graph, relevant,
                                               joinableBody(body_));
      groundLiterals(grounder, PREPARE);
      break;
    }
    case REPREPARE:
      if (search_ != nullptr) search_->reinit();
      groundLiterals(grounder, REPREPARE);
      break;
    case GROUND:
      if (search_ != nullptr) {
        search_->ground();
        break;
      }
      for (const std::unique_ptr<Literal>& literal : body_) {
        if (!literal->match(grounder)) return;
      }
      grounded(grounder);
      break;
    case RELEASE:
      if (search_ != nullptr && grounder->isIncremental()) {
        search_->release();
      } else {
        deleteSearch();
      }
      groundLiterals(grounder, RELEASE);
      if ((flags_ & BASE) != 0) flags_ &= ~ENABLED;
      break;
    default:
      break;
  }
}

namespace {

// Adds a converted body object; a conjunction is flattened: its literals
// join the body in their order.
void addToBody(OwnerList<NS_OUTPUT::Object>& body, std::unique_ptr<NS_OUTPUT::Object> object) {
  // A plain atom, the usual case, is not a conjunction: no cast needed.
  const NS_OUTPUT::Object* plain = object.get();
  if (typeid(*plain) != typeid(NS_OUTPUT::Atom)) {
    if (auto* conjunction = dynamic_cast<NS_OUTPUT::Conjunction*>(object.get())) {
      appendAll(body, std::move(conjunction->literals));
      return;
    }
  }
  body.push_back(std::move(object));
}

}  // namespace

namespace {

// The head as a plain positive atom (no t-atom), or null. The type is told
// by the address of its type_info: no name comparison for the other heads,
// and at worst a false null, which takes the general path.
PredicateLiteral* plainAtom(Literal* head) {
  if (&typeid(*head) != &typeid(PredicateLiteral) || head->isNeg()) return nullptr;
  return static_cast<PredicateLiteral*>(head);
}

}  // namespace

// A plain atom head is converted only once the instance turns out to be a
// rule: a fact goes to the evaluator through addCurrentFact, with the
// search of the head's fact test (predicate_literal.h). Converting is a
// copy of the head's values, which the body leaves alone, so converting
// after the body gives the same atom. While the body is plain positive
// atoms (and literals that are facts), nothing is converted: the atoms go
// to Evaluator::addRule as values with their fact tests' searches; the
// first other literal converts the atoms kept so far, in their order, and
// the rest of the body follows as objects.
void NormalRule::grounded(Grounder* grounder) {
  Evaluator* evaluator = grounder->getEvaluator();
  assert(evaluator != nullptr);
  std::unique_ptr<NS_OUTPUT::Object> head;
  PredicateLiteral* atomHead = nullptr;
  FactProbe probe;
  if (head_ != nullptr && head_->match(grounder)) {
    atomHead = plainAtom(head_.get());
    if (atomHead != nullptr) {
      if (atomHead->probeFact(grounder, probe)) return;  // satisfied already
    } else {
      if (head_->isFact(grounder)) return;
      head = head_->convert();
    }
  }
  OwnerList<NS_OUTPUT::Object> body;
  bool converting = atomHead == nullptr;
  groundAtoms_.clear();
  for (const std::unique_ptr<Literal>& owner : body_) {
    Literal* literal = owner.get();
    if (!converting) {
      if (PredicateLiteral* atom = plainAtom(literal)) {
        FactProbe atomProbe;
        if (!atom->probeFact(grounder, atomProbe))
          groundAtoms_.push_back(atom->currentAtom(atomProbe));
        continue;
      }
      if (literal->isFact(grounder)) continue;
      converting = true;
      for (const GroundAtom& kept : groundAtoms_) {
        addToBody(body, std::make_unique<NS_OUTPUT::Atom>(false, kept.domain, kept.predicate,
                                                          *kept.values));
      }
      groundAtoms_.clear();
    } else if (literal->isFact(grounder)) {
      continue;
    }
    std::unique_ptr<NS_OUTPUT::Object> object = literal->convert();
    assert(object != nullptr);
    if (object != nullptr) addToBody(body, std::move(object));
  }
  if (atomHead != nullptr) {
    if (!converting && !groundAtoms_.empty()) {
      evaluator->addRule(atomHead->currentAtom(probe), groundAtoms_.data(), groundAtoms_.size());
      return;
    }
    if (body.empty()) {
      atomHead->addCurrentFact(evaluator, probe);
      return;
    }
    head = atomHead->convert();
  }
  std::unique_ptr<NS_OUTPUT::Object> statement;
  if (head != nullptr && body.empty()) {
    statement.reset(new NS_OUTPUT::Fact(head.get()));
    head.release();
  } else {
    auto conjunction = std::make_unique<NS_OUTPUT::Conjunction>();
    conjunction->literals = std::move(body);
    if (head != nullptr) {
      statement.reset(new NS_OUTPUT::Rule(head.get(), conjunction.get()));
      head.release();
    } else {
      statement.reset(new NS_OUTPUT::Integrity(conjunction.get()));
    }
    conjunction.release();
  }
  evaluator->add(statement.release());
}

void DeltaLiteral::print(const GlobalStorage*, std::ostream& out) const { out << "delta"; }

bool DeltaLiteral::isFact(Grounder* grounder) { return grounder->getOptions().ifixed >= 0; }

IndexedDomain* DeltaLiteral::createIndexedDomain(Grounder*, const VarSet&) {
  return new IndexedDomainMatchOnly(this);
}

std::unique_ptr<NS_OUTPUT::Object> DeltaLiteral::convert() {
  return std::make_unique<NS_OUTPUT::DeltaObject>();
}

DependencyNode* DeltaLiteral::createNode(ProgramDependencyGraph* graph, DependencyNode* statement, int) {
  graph->addEdge(statement, statement, true);
  return nullptr;
}

void DeltaLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  builder->addLiteralNode(this, head, VarSet(), VarSet(), false);
}

}  // namespace NS_MALTOR
