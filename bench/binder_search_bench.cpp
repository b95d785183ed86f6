// The rule search over hash-indexed domains on random graphs.
//
//   binder_search_bench [family] [nodes] [edges] [seed] [runs]
//
// Families, over the edge relation e of a random directed graph:
//   path      q(X,Z) :- e(X,Y), e(Y,Z).          Y irrelevant: one callback per (X,Z)
//   pathall   q(X,Y,Z) :- e(X,Y), e(Y,Z).        every path of length two
//   triangle  t(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X). the last literal only tests
// Prints the time to build the indexes (once per rule preparation), the
// time of `runs` complete searches, the callbacks per run and per second,
// and the number of heap allocations made during the searches, which must
// be 0.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"

namespace {
size_t allocations = 0;
}

// Counts every allocation of the program. Kept out of line, so that the
// compiler does not pair an inlined delete with a built-in new.
__attribute__((noinline)) void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace NS_MALTOR {
// The rule language defines CTerm; this program does not link it and its
// terms never build one.
class CTerm {};
}  // namespace NS_MALTOR

namespace {

using namespace NS_MALTOR;

class VarTerm : public Term {
 public:
  explicit VarTerm(int uid) : uid_(uid) {}
  void print(const GlobalStorage*, std::ostream&) const override {}
  void getVars(VarSet& vars) const override { vars.insert(uid_); }
  bool isComplex() const override { return false; }
  Value getValue(Grounder* g) const override { return g->getValue(uid_); }
  CTerm toCTerm(Grounder*) const override { throw std::logic_error("not used"); }
  CSPConstraint* toCSPConstraint(Grounder*) const override { return nullptr; }
  Value getConstValue(Grounder*) const override { return Value(); }
  std::unique_ptr<Term> clone() const override { return std::make_unique<VarTerm>(uid_); }
  void preprocess(Literal*, std::unique_ptr<Term>&, Grounder*, Expandable*) override {}
  bool unify(const GlobalStorage*, const Value& value, const VarVector& vars,
             ValueVector& subst) const override {
    for (size_t i = 0; i < vars.size(); ++i) {
      if (vars[i] != uid_) continue;
      if (subst[i].kind == Value::UNDEF) {
        subst[i] = value;
        return true;
      }
      return subst[i].equal(value);
    }
    return true;
  }
  void addIncParam(Grounder*, std::unique_ptr<Term>&, const Value&) override {}

 private:
  int uid_;
};

// A positive predicate literal over a complete domain.
class Atom : public Literal {
 public:
  Atom(const Domain* domain, std::vector<int> vars) : domain_(domain) {
    for (int v : vars) args_.push_back(std::make_unique<VarTerm>(v));
    tuple_.reserve(args_.size());
  }
  void print(const GlobalStorage*, std::ostream&) const override {}
  void getVars(VarSet& vars) const override {
    for (const std::unique_ptr<Term>& t : args_) t->getVars(vars);
  }
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder*, Expandable*) override {}
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return true; }
  bool isFact(Grounder*) override { return true; }
  std::unique_ptr<Literal> clone() const override { return nullptr; }
  IndexedDomain* createIndexedDomain(Grounder* g, const VarSet& bound) override {
    VarSet vars;
    getVars(vars);
    for (int v : vars) {
      if (bound.count(v) == 0) return new IndexedDomainNewDefault(g, domain_->getAtoms(), bound, args_);
    }
    return new IndexedDomainMatchOnly(this);
  }
  bool match(Grounder* g) override {
    tuple_.clear();
    for (const std::unique_ptr<Term>& t : args_) tuple_.push_back(t->getValue(g));
    return domain_->inDomain(tuple_);
  }
  std::unique_ptr<NS_OUTPUT::Object> convert() override { return nullptr; }
  DependencyNode* createNode(ProgramDependencyGraph*, DependencyNode*, int) override {
    return nullptr;
  }
  void createNode(GroundingOrderGraphBuilder* b, bool head) override {
    VarSet vars;
    getVars(vars);
    if (head) {
      b->addLiteralNode(this, true, vars, VarSet(), false);
    } else {
      b->addLiteralNode(this, false, VarSet(), vars, false);
    }
  }
  void createNode(SafetyGraph*, bool, bool) override {}
  double heuristicValue() const override {
    return std::pow(static_cast<double>(domain_->getAtoms().size()), 1.0 / args_.size());
  }
  void addIncParam(Grounder*, const Value&) override {}

 private:
  const Domain* domain_;
  TermVector args_;
  ValueVector tuple_;  // work area of match
};

struct Counter : Groundable {
  long long calls = 0;
  void grounded(Grounder*) override { ++calls; }
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string family = argc > 1 ? argv[1] : "path";
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int edges = argc > 3 ? std::atoi(argv[3]) : 20000;
  const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1;
  const int runs = argc > 5 ? std::atoi(argv[5]) : 5;
  if (nodes < 1 || edges < 0 || runs < 1) {
    std::fprintf(stderr, "usage: binder_search_bench [family] [nodes] [edges] [seed] [runs]\n");
    return 2;
  }
  const int X = 1, Y = 2, Z = 3;
  Grounder grounder{GrounderOptions()};
  Domain e;
  std::mt19937 random(seed);
  for (int i = 0; i < edges; ++i) {
    e.addAtom({Value(Value::INT, static_cast<int>(random() % static_cast<unsigned>(nodes))),
               Value(Value::INT, static_cast<int>(random() % static_cast<unsigned>(nodes)))});
  }

  std::vector<std::unique_ptr<Atom>> body;
  std::unique_ptr<Atom> head;
  VarVector relevant;
  if (family == "path" || family == "pathall") {
    body.push_back(std::make_unique<Atom>(&e, std::vector<int>{X, Y}));
    body.push_back(std::make_unique<Atom>(&e, std::vector<int>{Y, Z}));
    relevant = family == "path" ? VarVector{X, Z} : VarVector{X, Y, Z};
  } else if (family == "triangle") {
    body.push_back(std::make_unique<Atom>(&e, std::vector<int>{X, Y}));
    body.push_back(std::make_unique<Atom>(&e, std::vector<int>{Y, Z}));
    body.push_back(std::make_unique<Atom>(&e, std::vector<int>{Z, X}));
    relevant = {X, Y, Z};
  } else {
    std::fprintf(stderr, "unknown family %s (path, pathall, triangle)\n", family.c_str());
    return 2;
  }
  head = std::make_unique<Atom>(&e, std::vector<int>(relevant.begin(), relevant.end()));

  auto start = std::chrono::steady_clock::now();
  GroundingOrderGraph graph;
  {
    GroundingOrderGraphBuilder builder(&graph);
    builder.addHead(head.get());
    for (auto& l : body) builder.addBody(l.get());
    builder.build();
  }
  std::vector<Literal*> order;
  for (auto& l : body) order.push_back(l.get());
  graph.sortBody(order);
  Counter counter;
  BinderSearch search(&grounder, &counter, order, &graph, relevant);
  const double prepare = seconds(start);

  grounder.setValue(Z + 1, Value(), -1);  // size the binding table before measuring
  start = std::chrono::steady_clock::now();
  const size_t before = allocations;
  for (int r = 0; r < runs; ++r) search.ground();
  const double searching = seconds(start);
  const size_t during = allocations - before;

  const long long perRun = counter.calls / runs;
  std::printf("family %s, %d nodes, %zu edges\n", family.c_str(), nodes, e.getAtoms().size());
  std::printf("prepare (indexes): %.3f s\n", prepare);
  std::printf("search: %.3f s for %d runs (%.4f s each), %lld callbacks per run\n", searching, runs,
              searching / runs, perRun);
  std::printf("allocations during the searches: %zu\n", during);
  return during == 0 ? 0 : 1;
}
