// Small stand-ins for the rule language, built only through the engine's
// interfaces: variables, step-valued and constant terms, predicate atoms
// with the atom's matching rules, atoms with conditions, and rules that
// ground by a naive nested-loop join. Enough to drive the Grounder end to
// end without the language layer, which this test program does not link.
#ifndef ZORVANE_TESTS_GROUNDER_ENGINE_ENGINE_FIXTURE_H
#define ZORVANE_TESTS_GROUNDER_ENGINE_ENGINE_FIXTURE_H

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"

namespace NS_MALTOR {
// The constraint-term class belongs to the language layer; the stubs never
// build one.
class CTerm {};
}  // namespace NS_MALTOR

namespace engine_test {

using namespace NS_MALTOR;

// Terms: a variable, a constant value (or symbolic constant looked up with
// evalConst), or the current incremental step plus an offset.
class StubTerm : public Term {
 public:
  // The kind decides which fields count. A VARIABLE uses name_ and uid_, a CONSTANT only value_, a
  // SYMBOL keeps the same string index in name_ and value_, and a STEP keeps its offset as the
  // payload of value_.
  enum Kind { VARIABLE, CONSTANT, SYMBOL, STEP };

  // The term holds no binding of its own: uid_ is the key under which the Grounder's getValue and
  // setValue keep it. Like the other factories this returns a bare pointer, which a StubAtom takes
  // over when it is passed as an argument.
  static StubTerm* variable(Grounder* g, const std::string& name) {
    int index = g->internString(name);
    return new StubTerm(VARIABLE, index, g->registerVar(index), Value());
  }
  static StubTerm* number(int n) { return new StubTerm(CONSTANT, 0, 0, Value(Value::INT, n)); }
  static StubTerm* symbol(Grounder* g, const std::string& name) {
    int index = g->internString(name);
    return new StubTerm(SYMBOL, index, 0, Value(Value::STRING, index));
  }
  static StubTerm* step(int offset) { return new StubTerm(STEP, 0, 0, Value(Value::INT, offset)); }

  int uid() const { return uid_; }
  bool isVariable() const { return kind_ == VARIABLE; }

  void print(const GlobalStorage* s, std::ostream& out) const override {
    switch (kind_) {
      case VARIABLE:
      case SYMBOL: out << s->getString(name_); break;
      case CONSTANT: value_.print(s, out); break;
      // A negative payload prints its own minus sign, so the offsets 2, 0 and -1 give t+2, t+0 and
      // t-1.
      case STEP: out << "t" << (value_.payload < 0 ? "" : "+") << value_.payload; break;
    }
  }
  void getVars(VarSet& vars) const override {
    if (kind_ == VARIABLE) vars.insert(uid_);
  }
  bool isComplex() const override { return false; }
  // A variable gives its current binding, which may be undefined, and a step term moves with the
  // Grounder: offset -1 in step 3 gives 2. A symbol gives its own name here; only getConstValue
  // replaces it through evalConst.
  Value getValue(Grounder* g) const override {
    switch (kind_) {
      case VARIABLE: return g->getValue(uid_);
      case STEP: return Value(Value::INT, g->getIncStep() + value_.payload);
      default: return value_;
    }
  }
  CTerm toCTerm(Grounder*) const override { return CTerm(); }
  CSPConstraint* toCSPConstraint(Grounder*) const override { return nullptr; }
  Value getConstValue(Grounder* g) const override {
    if (kind_ == SYMBOL) return g->evalConst(name_);
    return getValue(g);
  }
  // The copy keeps the uid, so a cloned variable reads the same binding as the original.
  std::unique_ptr<Term> clone() const override { return std::make_unique<StubTerm>(*this); }
  void preprocess(Literal*, std::unique_ptr<Term>&, Grounder*, Expandable*) override {}
  // Matches nothing and binds nothing. Tuples are matched in StubAtom::bindTo instead.
  bool unify(const GlobalStorage*, const Value&, const VarVector&, ValueVector&) const override {
    return false;
  }
  void addIncParam(Grounder*, std::unique_ptr<Term>&, const Value&) override {}

 private:
  StubTerm(Kind kind, int name, int uid, Value value)
      : kind_(kind), name_(name), uid_(uid), value_(value) {}
  Kind kind_;
  int name_;
  // Zero for terms that are not variables, so isVariable must be tested before the uid is used.
  int uid_;
  Value value_;
};

// A predicate atom with the matching rules of the language's atoms: a
// complete domain is consulted through all its tuples, an incomplete one
// through its facts.
class StubAtom : public Literal {
 public:
  // Takes ownership of the argument terms. The predicate is name and arity together, so p without
  // arguments and p(1) have different domains.
  StubAtom(Grounder* g, const std::string& name, std::vector<StubTerm*> args = {},
           bool neg = false, bool tatom = false)
      : name_(g->internString(name)), tatom_(tatom) {
    for (StubTerm* t : args) args_.emplace_back(t);
    // Must follow the filling of args_, whose size is the arity.
    predicate_ = g->internPredicate(name_, static_cast<int>(args_.size()));
    domain_ = g->getDomain(predicate_);
    values_.resize(args_.size());
    setNeg(neg);
  }
  // The arguments are held by unique_ptr and have to be cloned one by one. The values are only
  // given their size, as they depend on the bindings and are computed again by isFact or match.
  StubAtom(const StubAtom& other)
      : Literal(other),
        name_(other.name_),
        predicate_(other.predicate_),
        domain_(other.domain_),
        tatom_(other.tatom_),
        values_(other.values_.size()) {
    // The downcast holds because StubTerm::clone makes a StubTerm.
    for (const auto& t : other.args_) args_.emplace_back(static_cast<StubTerm*>(t->clone().release()));
  }

  Domain* domain() const { return domain_; }
  int predicate() const { return predicate_; }
  const std::vector<std::unique_ptr<StubTerm>>& args() const { return args_; }

  void print(const GlobalStorage* s, std::ostream& out) const override {
    if (isNeg()) out << "not ";
    out << s->getString(name_);
    if (!args_.empty()) {
      out << "(";
      for (size_t i = 0; i < args_.size(); ++i) {
        if (i > 0) out << ", ";
        args_[i]->print(s, out);
      }
      out << ")";
    }
  }
  void getVars(VarSet& vars) const override {
    for (const auto& t : args_) t->getVars(vars);
  }
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder* g, Expandable*) override {
    const std::string& text = g->getString(name_);
    // A leading minus belongs to the name: -p with two arguments is registered as the name "-p"
    // with arity 2.
    if (!text.empty() && text[0] == '-') g->addClassicalNegation(name_, static_cast<int>(args_.size()));
  }
  // A negated atom defines nothing, so this and the next two methods leave its domain alone.
  // StubRule forwards them to its head only, never to its body.
  void addDefinition() override {
    if (!isNeg()) domain_->addDefinition();
  }
  void removeDefinition() override {
    if (!isNeg()) domain_->removeDefinition();
  }
  void updateSolved() override {
    if (!isNeg()) domain_->updateSolved();
  }
  bool solved() const override { return domain_->isSolved(); }
  // Tells whether the literal is certain, so that it can be left out of an instance. It is meant
  // for a literal that has already matched or been enumerated.
  bool isFact(Grounder* g) override {
    // In a solved domain nothing is left open, so a literal that got this far holds. This path
    // returns without filling values_.
    if (domain_->isSolved()) return true;
    computeValues(g);
    if (!isNeg()) return domain_->isFact(values_);
    // Absence proves a negated atom only once the domain is complete; before that the tuple may
    // still be added.
    return domain_->isComplete() && !domain_->inDomain(values_);
  }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<StubAtom>(*this); }
  IndexedDomain* createIndexedDomain(Grounder*, const VarSet&) override { return nullptr; }
  // Decides whether the literal can still hold under the current bindings. For "not p(1)" over a
  // complete domain: p(1) absent passes, p(1) present in a solved domain fails, and p(1) present
  // but undecided passes unless it is a fact.
  bool match(Grounder* g) override {
    if (domain_->isComplete()) {
      computeValues(g);
      bool in = domain_->inDomain(values_);
      if (!isNeg()) return in;
      if (!in) return true;
      if (domain_->isSolved()) return false;
      return !domain_->isFact(values_);
    }
    // An incomplete domain cannot refute a positive atom. The values are not computed on this
    // path, so isFact has to run before convert.
    if (!isNeg()) return true;
    computeValues(g);
    return !domain_->isFact(values_);
  }
  // Uses values_ as they stand, so they must have been computed for the current bindings. In
  // StubRule::grounded this follows an isFact that returned false, which has just computed them.
  std::unique_ptr<NS_OUTPUT::Object> convert() override {
    return std::make_unique<NS_OUTPUT::Atom>(isNeg(), domain_, predicate_, values_);
  }
  DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                             int mode) override {
    // Edges point from the dependent to what it needs. For p :- not q the statement gets a
    // negative edge to q, and p gets a positive edge to the statement, whatever the sign of the
    // head atom.
    DependencyNode* node = graph->getPredicateNode(predicate_, domain_, tatom_);
    if (mode == DEP_BODY) graph->addEdge(statement, node, isNeg());
    if (mode == DEP_HEAD) graph->addEdge(node, statement, false);
    return node;
  }
  void createNode(GroundingOrderGraphBuilder*, bool) override {}
  void createNode(SafetyGraph* graph, bool head, bool) override {
    VarSet vars;
    getVars(vars);
    // The atom can supply its variables only under the conditions in which StubRule::join
    // enumerates a domain: positive, in the body and complete. Otherwise its variables have to be
    // bound by other literals.
    if (!head && !isNeg() && domain_->isComplete()) {
      graph->addNode(VarSet(), vars);
    } else {
      graph->addNode(vars, VarSet());
    }
  }
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder*, const Value&) override {}

  // Binds the free variables to the tuple's values, or tests the bound
  // ones; newly bound uids are appended to bound.
  bool bindTo(Grounder* g, const ValueVector& tuple, int binder, VarVector& bound) {
    for (size_t i = 0; i < args_.size(); ++i) {
      const StubTerm& t = *args_[i];
      // A variable that occurs twice is bound at its first place and compared at its second: p(X,
      // X) against the tuple (1, 2) sets X to 1 and then fails on 2.
      if (t.isVariable() && g->getValue(t.uid()).kind == Value::UNDEF) {
        g->setValue(t.uid(), tuple[i], binder);
        bound.push_back(t.uid());
      } else if (!t.getValue(g).equal(tuple[i])) {
        // The variables bound before the mismatch stay bound. The caller must free those listed in
        // bound after a failure too.
        return false;
      }
    }
    return true;
  }
  // The answer depends on the bindings of the moment: q(X) has no free variable once an earlier
  // body atom has bound X.
  bool hasFreeVariable(Grounder* g) const {
    for (const auto& t : args_) {
      if (t->isVariable() && g->getValue(t->uid()).kind == Value::UNDEF) return true;
    }
    return false;
  }

 private:
  // Refreshes values_ in place. The result is good only until a binding changes.
  void computeValues(Grounder* g) {
    for (size_t i = 0; i < args_.size(); ++i) values_[i] = args_[i]->getValue(g);
  }

  int name_;
  int predicate_;
  Domain* domain_;
  bool tatom_;
  std::vector<std::unique_ptr<StubTerm>> args_;
  ValueVector values_;
};

// A literal with condition atoms (stands for a conditional literal): its
// conditions must be solved before its statement can be ground.
class StubConditional : public StubAtom {
 public:
  // Takes ownership of the condition atoms. The atom itself has no arguments.
  StubConditional(Grounder* g, const std::string& name, std::vector<StubAtom*> conditions)
      : StubAtom(g, name) {
    for (StubAtom* c : conditions) conditions_.emplace_back(c);
  }
  // Collects all unsolved conditions instead of stopping at the first. The pointers put in the
  // list still belong to this literal.
  bool checkConditions(LiteralRefs& nonDomain) override {
    for (const auto& c : conditions_) {
      if (!c->solved()) nonDomain.push_back(c.get());
    }
    return nonDomain.empty();
  }
  // The inherited clone would copy only the StubAtom part and lose the conditions, so this returns
  // null instead.
  std::unique_ptr<Literal> clone() const override { return nullptr; }

 private:
  std::vector<std::unique_ptr<StubAtom>> conditions_;
};

// A rule head :- body, grounded by a nested-loop join over the body in
// order: a positive atom over a complete domain with a free variable
// enumerates its domain, any other literal is tested. Instances leave as
// the language's rules do: a matching head that is a fact satisfies the
// rule, facts are dropped from the body.
class StubRule : public Statement, public Expandable {
 public:
  // Takes ownership of the head and the body literals. A null head makes the rule an integrity
  // constraint, and chain is passed on to addStatementNode.
  StubRule(StubAtom* head, std::vector<Literal*> body, bool chain = false)
      : head_(head), chain_(chain) {
    for (Literal* l : body) body_.emplace_back(l);
  }

  // Called once from preprocess (to add statements the way pool copies do).
  std::function<void(Grounder*, StubRule*)> onPreprocess;

  int part() const { return part_; }
  const Value& param() const { return param_; }
  int groundCount() const { return groundCount_; }
  size_t bodySize() const { return body_.size(); }
  Literal* bodyAt(size_t i) const { return body_[i].get(); }

  void print(const GlobalStorage* s, std::ostream& out) const override {
    if (head_) head_->print(s, out);
    if (!body_.empty()) {
      out << (head_ ? " :- " : ":- ");
      for (size_t i = 0; i < body_.size(); ++i) {
        if (i > 0) out << ", ";
        body_[i]->print(s, out);
      }
    }
    out << ".";
  }
  void buildDepGraph(ProgramDependencyGraph* graph) override {
    DependencyNode* node = graph->addStatementNode(this, chain_);
    if (head_) head_->createNode(graph, node, DEP_HEAD);
    for (const auto& l : body_) l->createNode(graph, node, DEP_BODY);
    // The negative edge to itself makes the statement a component that counts as NORMAL without
    // any other recursion. It needs part_, so setIncPart has to come before this call.
    if (!head_ || part_ == INC_VOLATILE) graph->addEdge(node, node, true);
  }
  void getVars(VarSet& vars) const override {
    if (head_) head_->getVars(vars);
    for (const auto& l : body_) l->getVars(vars);
  }
  bool checkConditions(LiteralRefs& nonDomain) override {
    // The literals only append, so the list is cleared here once. The search ends at the first
    // literal with unsolved conditions, and the list then holds that literal's conditions alone.
    nonDomain.clear();
    if (head_ && !head_->checkConditions(nonDomain)) return false;
    for (const auto& l : body_) {
      if (!l->checkConditions(nonDomain)) return false;
    }
    return true;
  }
  // Each literal adds its own node to a fresh safety graph, the head as one that cannot bind. On
  // failure unsafe receives the variables left unbound; on success it stays empty.
  bool check(Grounder*, VarVector& unsafe) override {
    unsafe.clear();
    SafetyGraph graph(nullptr);
    if (head_) head_->createNode(&graph, true, false);
    for (const auto& l : body_) l->createNode(&graph, false, false);
    if (graph.check()) return true;
    graph.getUnboundVars(unsafe);
    return false;
  }
  void preprocess(Grounder* g) override {
    if (head_) head_->preprocess(g, this);
    // Goes by index because a literal gets this rule as its Expandable and may append to body_,
    // which would invalidate iterators. Literals appended meanwhile are visited as well.
    for (size_t i = 0; i < body_.size(); ++i) body_[i]->preprocess(g, this);
    if (onPreprocess) {
      // The hook is moved out and the member cleared before the call, so it runs once even if it
      // leads back into preprocess.
      auto hook = std::move(onPreprocess);
      onPreprocess = nullptr;
      hook(g, this);
    }
  }
  void addDefinition() override {
    if (head_) head_->addDefinition();
  }
  void removeDefinition() override {
    if (head_) head_->removeDefinition();
  }
  void updateSolved() override {
    if (head_) head_->updateSolved();
  }
  void ground(Grounder* g, int step) override {
    // Ignores the steps other than GROUND, and rules whose section is not active in the current
    // incremental step.
    if (step != GROUND || !active(g)) return;
    ++groundCount_;
    join(g, 0);
  }
  void addBody(Literal* literal) override { body_.emplace_back(literal); }
  void setIncPart(Grounder*, int part, const Value& param) override {
    part_ = part;
    param_ = param;
  }
  // Adds at the end, as addBody does, and takes ownership; the number is ignored.
  void appendLiteral(Literal* literal, int) override { body_.emplace_back(literal); }

  // Turns the current bindings into one output object. The join calls it once all body literals
  // have matched.
  void grounded(Grounder* g) override {
    std::unique_ptr<NS_OUTPUT::Object> head;
    // A head that is already a fact satisfies the instance, so nothing is written. A head that
    // cannot match is left out, and the instance is then written as a constraint on its body.
    if (head_ && head_->match(g)) {
      if (head_->isFact(g)) return;
      head = head_->convert();
    }
    NS_OUTPUT::ObjectVector body;
    for (const auto& l : body_) {
      // Literals that are certain are dropped: if p is a fact and q is undecided, r :- p, q leaves
      // as r :- q.
      if (!l->isFact(g)) body.push_back(l->convert().release());
    }
    NS_OUTPUT::Object* object;
    if (head && body.empty()) {
      object = new NS_OUTPUT::Fact(head.release());
    } else if (head) {
      object = new NS_OUTPUT::Rule(head.release(), new NS_OUTPUT::Conjunction(body));
    } else {
      // Without a head the instance stays a constraint, even if its whole body was dropped.
      object = new NS_OUTPUT::Integrity(new NS_OUTPUT::Conjunction(body));
    }
    g->getEvaluator()->add(object);
  }

 private:
  // The section rules of the language: #base in step 0 only, #cumulative
  // from step 1 on, #volatile in the last step.
  bool active(Grounder* g) const {
    switch (part_) {
      case INC_BASE: return g->getIncStep() == 0;
      case INC_CUMULATIVE: return g->getIncStep() >= 1;
      // With ifixed set to 1, a volatile rule is ground in step 1 and in no other.
      case INC_VOLATILE: return g->getIncStep() == g->getOptions().ifixed;
      default: return true;
    }
  }
  // Handles body literal i and recurses for the next, so the depth is the length of the body.
  // Reaching the end means that the literals have all passed under the current bindings.
  void join(Grounder* g, size_t i) {
    if (i == body_.size()) {
      grounded(g);
      return;
    }
    auto* atom = dynamic_cast<StubAtom*>(body_[i].get());
    if (atom && !atom->isNeg() && atom->domain()->isComplete() && atom->hasFreeVariable(g)) {
      // The tuples are copied before the loop, so no iterator into the domain is held while deeper
      // calls hand instances to the evaluator.
      std::vector<ValueVector> tuples;
      for (const auto& e : atom->domain()->getAtoms()) {
        tuples.emplace_back(e.key.begin(), e.key.end());
      }
      for (const ValueVector& tuple : tuples) {
        VarVector bound;
        if (atom->bindTo(g, tuple, static_cast<int>(i), bound)) join(g, i + 1);
        // Frees the variables again, also after a failed bindTo, so that the next tuple starts
        // from the same bindings. With p holding 1 and 2, X is 1 for the first round, free again,
        // and then 2.
        for (int uid : bound) g->setValue(uid, Value(), -1);
      }
      return;
    }
    // Negated atoms, atoms with no free variable, atoms over incomplete domains and literals that
    // are not StubAtoms end up here. Matching binds nothing, so there is nothing to undo.
    if (body_[i]->match(g)) join(g, i + 1);
  }

  std::unique_ptr<StubAtom> head_;
  std::vector<std::unique_ptr<Literal>> body_;
  bool chain_;
  int part_ = 0;
  Value param_;
  // Counts the ground calls that got past the step and section tests, not the instances they
  // produced.
  int groundCount_ = 0;
};

// A literal that does nothing of its own except what its safety hook says:
// stands for aggregates and their elements in the safety graph.
class ScriptedLiteral : public Literal {
 public:
  using SafetyHook = std::function<void(SafetyGraph*, bool head, bool delayed)>;
  explicit ScriptedLiteral(SafetyHook hook) : hook_(std::move(hook)) {}

  void print(const GlobalStorage*, std::ostream& out) const override { out << "scripted"; }
  void getVars(VarSet&) const override {}
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder*, Expandable*) override {}
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return true; }
  bool isFact(Grounder*) override { return true; }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<ScriptedLiteral>(*this); }
  IndexedDomain* createIndexedDomain(Grounder*, const VarSet&) override { return nullptr; }
  bool match(Grounder*) override { return true; }
  // Since isFact is true, StubRule::grounded drops this literal and does not ask it for an object.
  std::unique_ptr<NS_OUTPUT::Object> convert() override { return nullptr; }
  // Adds neither node nor edge, so the literal has no influence on the grounding order.
  DependencyNode* createNode(ProgramDependencyGraph*, DependencyNode*, int) override {
    return nullptr;
  }
  void createNode(GroundingOrderGraphBuilder*, bool) override {}
  // The flags reach the hook unchanged, so a test decides which nodes go into the safety graph for
  // each call.
  void createNode(SafetyGraph* graph, bool head, bool delayed) override {
    hook_(graph, head, delayed);
  }
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder*, const Value&) override {}

 private:
  SafetyHook hook_;
};

// Builds stub variables, atoms and constraints for the Grounder.
class StubFactory : public LanguageFactory {
 public:
  std::unique_ptr<Term> createVariable(Grounder* g, int name) override {
    // StubTerm::variable interns the name itself, so the index is turned back into its text first.
    return std::unique_ptr<Term>(StubTerm::variable(g, g->getString(name)));
  }
  std::unique_ptr<Literal> createPredicateLiteral(Grounder* g, int name,
                                                  TermVector args) override {
    std::vector<StubTerm*> terms;
    // Ownership passes to the new StubAtom. The downcast requires that the arguments are
    // StubTerms, as those from createVariable are.
    for (std::unique_ptr<Term>& t : args) terms.push_back(static_cast<StubTerm*>(t.release()));
    return std::make_unique<StubAtom>(g, g->getString(name), terms);
  }
  std::unique_ptr<Statement> createConstraint(Grounder*, LiteralVector body) override {
    std::vector<Literal*> literals;
    literals.reserve(body.size());
    for (std::unique_ptr<Literal>& literal : body) literals.push_back(literal.release());
    // The null head makes this an integrity constraint, which now owns the released literals.
    return std::make_unique<StubRule>(nullptr, literals);
  }
};

// Records every printed statement as its plain text, and the calls of the
// driver.
class RecordingOutput : public NS_OUTPUT::Output {
 public:
  RecordingOutput() : NS_OUTPUT::Output(&stream_) {}
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override {
    // The base class must still receive the storage and the predicates; the count is only added on
    // top.
    Output::initialize(storage, predicates);
    ++initialized;
  }
  void reinitialize() override { ++reinitialized; }
  void print(NS_OUTPUT::Object* statement) override {
    std::ostringstream text;
    statement->printPlain(this, &text);
    // The text goes through a stream of its own, and one trailing newline is cut, so a test can
    // compare a line with "p0." directly.
    std::string line = text.str();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // Keeps the flag of each call in order, so the size also tells how often the output was
  // finalized.
  void finalize(bool last) override { finalized.push_back(last); }

  std::vector<std::string> lines;
  int initialized = 0;
  int reinitialized = 0;
  std::vector<bool> finalized;

 private:
  std::ostringstream stream_;
};

// A Grounder with the stub factory and a recording output.
struct GrounderFixture {
  explicit GrounderFixture(GrounderOptions options = GrounderOptions()) : grounder(options) {
    grounder.setLanguageFactory(std::make_unique<StubFactory>());
    // The Grounder is given the address of a member, so a fixture must stay where it was built.
    grounder.setOutput(&output);
  }
  StubTerm* var(const std::string& name) { return StubTerm::variable(&grounder, name); }
  // The new atom has no owner until it is passed to rule() or to another constructor that takes it
  // over.
  StubAtom* atom(const std::string& name, std::vector<StubTerm*> args = {}) {
    return new StubAtom(&grounder, name, std::move(args));
  }
  StubAtom* notAtom(const std::string& name, std::vector<StubTerm*> args = {}) {
    return new StubAtom(&grounder, name, std::move(args), true);
  }
  // Adds the rule to the Grounder at once, so the order of the calls is the input order. The
  // returned pointer lets a test look at the rule later.
  StubRule* rule(StubAtom* head, std::vector<Literal*> body = {}) {
    auto* r = new StubRule(head, std::move(body));
    grounder.addStatement(r);
    return r;
  }
  // Interns the name and the predicate itself, so it can be called before a rule mentions them.
  // The arity must match the one used in the atoms.
  Domain* domainOf(const std::string& name, int arity) {
    return grounder.getDomain(grounder.internPredicate(grounder.internString(name), arity));
  }
  Value sym(const std::string& name) { return Value(Value::STRING, grounder.internString(name)); }

  // Declared before grounder, so it is destroyed after the Grounder that was given its address.
  RecordingOutput output;
  Grounder grounder;
};

}  // namespace engine_test

#endif
