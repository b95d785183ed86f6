// Test doubles for the grounding-order graph, the indexed domains and the
// rule search: terms (variables, constants, function terms), a literal that
// enters given variable sets and builds the matcher a test gives it, and a
// matcher over a small relation that logs every call.
#ifndef ZORVANE_TESTS_GROUNDER_ENGINE_SEARCH_FAKES_H
#define ZORVANE_TESTS_GROUNDER_ENGINE_SEARCH_FAKES_H

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/base/global_storage.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {
// The rule language defines CTerm; this test program does not link it and
// its terms never build one. An empty stand-in makes the fake terms
// complete classes; it has no members and emits no symbols.
class CTerm {};
}  // namespace NS_MALTOR

namespace search_fakes {

using NS_MALTOR::BinderSearch;
using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Grounder;
using NS_MALTOR::GroundingOrderGraph;
using NS_MALTOR::GroundingOrderGraphBuilder;
using NS_MALTOR::IndexedDomain;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using NS_MALTOR::VarSet;
using NS_MALTOR::VarVector;

inline Value num(int n) { return Value(Value::INT, n); }

// The parts of Term that the engine never asks of these fakes.
class FakeTermBase : public NS_MALTOR::Term {
 public:
  bool isComplex() const override { return false; }
  NS_MALTOR::CTerm toCTerm(Grounder*) const override { throw std::logic_error("not used"); }
  CSPConstraint* toCSPConstraint(Grounder*) const override { throw std::logic_error("not used"); }
  Value getConstValue(Grounder*) const override { throw std::logic_error("not used"); }
  void preprocess(NS_MALTOR::Literal*, std::unique_ptr<Term>&, Grounder*, NS_MALTOR::Expandable*) override {}
  void addIncParam(Grounder*, std::unique_ptr<Term>&, const Value&) override {}
};

class VarTerm : public FakeTermBase {
 public:
  explicit VarTerm(int uid) : uid_(uid) {}
  void print(const GlobalStorage*, std::ostream& out) const override { out << "V" << uid_; }
  void getVars(VarSet& vars) const override { vars.insert(uid_); }
  Value getValue(Grounder* g) const override { return g->getValue(uid_); }
  std::unique_ptr<Term> clone() const override { return std::make_unique<VarTerm>(uid_); }
  bool unify(const GlobalStorage*, const Value& value, const VarVector& vars,
             ValueVector& subst) const override {
    auto it = std::find(vars.begin(), vars.end(), uid_);
    if (it == vars.end()) return true;
    Value& slot = subst[static_cast<size_t>(it - vars.begin())];
    if (slot.kind == Value::UNDEF) {
      slot = value;
      return true;
    }
    return slot.equal(value);
  }

 private:
  int uid_;
};

class ConstTerm : public FakeTermBase {
 public:
  explicit ConstTerm(Value value) : value_(value) {}
  void print(const GlobalStorage* s, std::ostream& out) const override { value_.print(s, out); }
  void getVars(VarSet&) const override {}
  Value getValue(Grounder*) const override { return value_; }
  std::unique_ptr<Term> clone() const override { return std::make_unique<ConstTerm>(value_); }
  bool unify(const GlobalStorage*, const Value& value, const VarVector&,
             ValueVector&) const override {
    return value_.equal(value);
  }

 private:
  Value value_;
};

// name(args...) over interned function symbols; owns its arguments.
class FuncTerm : public FakeTermBase {
 public:
  FuncTerm(int name, std::vector<Term*> args) : name_(name), args_(std::move(args)) {}
  ~FuncTerm() override {
    for (Term* t : args_) delete t;
  }
  void print(const GlobalStorage*, std::ostream& out) const override { out << "f"; }
  void getVars(VarSet& vars) const override {
    for (const Term* t : args_) t->getVars(vars);
  }
  Value getValue(Grounder*) const override { throw std::logic_error("not used"); }
  std::unique_ptr<Term> clone() const override { throw std::logic_error("not used"); }
  bool unify(const GlobalStorage* s, const Value& value, const VarVector& vars,
             ValueVector& subst) const override {
    if (value.kind != Value::FUNCSYMBOL) return false;
    const NS_MALTOR::FuncSymbol* f = s->getFuncSymbol(value.payload);
    if (f->getName() != name_ || f->getValues().size() != args_.size()) return false;
    for (size_t i = 0; i < args_.size(); ++i) {
      if (!args_[i]->unify(s, f->getValues()[i], vars, subst)) return false;
    }
    return true;
  }

 private:
  int name_;
  std::vector<Term*> args_;
};

// A literal that enters the grounding-order graph with the variable sets it
// is given, answers a fixed heuristic value and builds its matcher with the
// factory it is given (null factory: an IndexedDomainMatchOnly of itself,
// which asks matchFn).
class FakeLiteral : public NS_MALTOR::Literal {
 public:
  using Factory = std::function<IndexedDomain*(Grounder*, const VarSet& bound)>;

  FakeLiteral(std::string name, VarSet needed, VarSet provided, double heuristic = 1.0)
      : name(std::move(name)),
        needed(std::move(needed)),
        provided(std::move(provided)),
        heuristic(heuristic) {}

  std::string name;
  VarSet needed;
  VarSet provided;
  double heuristic;
  bool opensGroup = false;
  bool isSolved = false;
  // Added to the builder right after this literal's node, as a conditional
  // literal inside an aggregate does; the builder takes them over.
  std::vector<GroundingOrderGraphBuilder*> nestedBuilders;
  Factory factory;
  std::function<bool(Grounder*)> matchFn;
  int domainsCreated = 0;

  void print(const GlobalStorage*, std::ostream& out) const override { out << name; }
  void getVars(VarSet& vars) const override {
    vars.insert(needed.begin(), needed.end());
    vars.insert(provided.begin(), provided.end());
  }
  bool checkConditions(NS_MALTOR::LiteralRefs&) override { return true; }
  void preprocess(Grounder*, NS_MALTOR::Expandable*) override {}
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return isSolved; }
  bool isFact(Grounder*) override { return false; }
  std::unique_ptr<Literal> clone() const override { throw std::logic_error("not used"); }
  IndexedDomain* createIndexedDomain(Grounder* g, const VarSet& bound) override {
    ++domainsCreated;
    if (factory) return factory(g, bound);
    return new NS_MALTOR::IndexedDomainMatchOnly(this);
  }
  bool match(Grounder* g) override { return matchFn ? matchFn(g) : true; }
  std::unique_ptr<NS_MALTOR::NS_OUTPUT::Object> convert() override { return nullptr; }
  NS_MALTOR::DependencyNode* createNode(NS_MALTOR::ProgramDependencyGraph*,
                                        NS_MALTOR::DependencyNode*, int) override {
    return nullptr;
  }
  void createNode(GroundingOrderGraphBuilder* builder, bool head) override {
    builder->addLiteralNode(this, head, needed, provided, opensGroup);
    for (GroundingOrderGraphBuilder* nested : nestedBuilders) builder->addNested(nested);
    nestedBuilders.clear();
  }
  void createNode(NS_MALTOR::SafetyGraph*, bool, bool) override {}
  double heuristicValue() const override { return heuristic; }
  void addIncParam(Grounder*, const Value&) override {}
};

// Matcher over a relation: rows of values for vars (ascending uids). The
// variables not bound before the literal are free; a first match takes the
// first row that agrees with the bound ones, a next match the next such
// row. Every call is appended to log as F<binder> or N<binder> followed by
// + (MATCHED), - (NO_MATCH) or . (EXHAUSTED).
class RelationDomain : public IndexedDomain {
 public:
  RelationDomain(VarVector vars, std::vector<ValueVector> rows, const VarSet& bound,
                 std::string* log)
      : vars_(std::move(vars)), rows_(std::move(rows)), log_(log) {
    for (size_t i = 0; i < vars_.size(); ++i) {
      (bound.count(vars_[i]) != 0 ? boundPos_ : freePos_).push_back(i);
    }
  }
  void firstMatch(int binder, BinderSearch* search, int& status) override {
    row_ = 0;
    scan(binder, search, status, NO_MATCH);
    record('F', binder, status);
  }
  void nextMatch(int binder, BinderSearch* search, int& status) override {
    ++row_;
    scan(binder, search, status, EXHAUSTED);
    record('N', binder, status);
  }

 private:
  void scan(int binder, BinderSearch* search, int& status, int none) {
    Grounder* g = search->getGrounder();
    for (; row_ < rows_.size(); ++row_) {
      const ValueVector& row = rows_[row_];
      bool agrees = true;
      for (size_t p : boundPos_) agrees = agrees && g->getValue(vars_[p]).equal(row[p]);
      if (!agrees) continue;
      for (size_t p : freePos_) g->setValue(vars_[p], row[p], binder);
      status = MATCHED;
      return;
    }
    status = none;
  }
  void record(char op, int binder, int status) {
    if (log_ == nullptr) return;
    if (!log_->empty()) *log_ += ' ';
    *log_ += op;
    *log_ += std::to_string(binder);
    *log_ += status == MATCHED ? '+' : status == NO_MATCH ? '-' : '.';
  }

  VarVector vars_;
  std::vector<ValueVector> rows_;
  std::vector<size_t> boundPos_;
  std::vector<size_t> freePos_;
  size_t row_ = 0;
  std::string* log_;
};

// Records each complete match as the values of the watched variables,
// "{1=2,3=5}", and appends it to the log as well.
class RecordingGroundable : public NS_MALTOR::Groundable {
 public:
  RecordingGroundable(VarVector watched, std::string* log)
      : watched_(std::move(watched)), log_(log) {}
  std::vector<ValueVector> matches;

  void grounded(Grounder* g) override {
    ValueVector values;
    std::ostringstream text;
    text << "{";
    for (size_t i = 0; i < watched_.size(); ++i) {
      values.push_back(g->getValue(watched_[i]));
      text << (i == 0 ? "" : ",") << watched_[i] << "=";
      values.back().print(g, text);
    }
    text << "}";
    matches.push_back(values);
    if (log_ != nullptr) {
      if (!log_->empty()) *log_ += ' ';
      *log_ += text.str();
    }
  }

 private:
  VarVector watched_;
  std::string* log_;
};

}  // namespace search_fakes

#endif
