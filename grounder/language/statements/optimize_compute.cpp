/*
 * Grounds the elements of an optimize or compute statement and turns their instances into one
 * output statement. ElementListLiteral passes the grounder's phases on to the elements; match
 * grounds them, and convert must come after it because it works on the instances this leaves. In
 * convert, an element's cursor picks the instance that the calls on the element then refer to, and
 * where repeats count once, a MemberSet local to the call finds them across the elements. Kept
 * instances become output objects that the returned statement owns; dropped ones also leave their
 * element.
 */
#include "grounder/language/statements/optimize_compute.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "grounder/engine/dependency_graph.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/base/hash_table.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

// One member of a set or compute statement: the signed predicate id and the
// argument values.
struct Member {
  int32_t id;
  ValueVector values;
};

// Lookup key that borrows the argument values, so testing a repeat needs no copy of them. It must
// not outlive the vector it points to.
struct MemberProbe {
  int32_t id;
  const ValueVector* values;
};

struct MemberTraits {
  static uint32_t hash(const MemberProbe& p) {
    // The cast lets the negative ids of negated elements wrap to unsigned. The Member overload
    // goes through this one, so a stored member and a probe for it hash alike.
    return static_cast<uint32_t>(p.id) + valueTupleHash(*p.values);
  }
  static uint32_t hash(const Member& m) { return hash(MemberProbe{m.id, &m.values}); }
  static bool equal(const Member& stored, const MemberProbe& p) {
    return stored.id == p.id && valueTupleEqual(stored.values, *p.values);
  }
  static bool equal(const Member& stored, const Member& m) {
    return equal(stored, MemberProbe{m.id, &m.values});
  }
};

// The members met so far in one statement.
class MemberSet {
 public:
  // True when the current instance of e was not met before; records it.
  bool insert(const ConditionalLiteral& e) {
    int32_t id = e.getPredicateId();
    // With ids from 0 up the complement is negative, so the two forms never meet: an atom with id
    // 3 is recorded as 3, its negation as -4.
    if (e.isNeg()) id = ~id;
    MemberProbe probe{id, &e.currentValues()};
    return members_
        .insertGrowFirst(MemberTraits::hash(probe), probe,
                         [&probe] { return Member{probe.id, *probe.values}; })
        .second;
  }

 private:
  ChainedHashSet<Member, MemberTraits> members_{100};
};

}  // namespace

ElementListLiteral::ElementListLiteral(LiteralVector elements) : elements_(std::move(elements)) {
  // The list is already a member at this point, so a throw destroys it together with its elements.
  for (const std::unique_ptr<Literal>& element : elements_) {
    if (dynamic_cast<ConditionalLiteral*>(element.get()) == nullptr) {
      throw MaltorException("Error: internal grounder error: a statement element is no condition.");
    }
  }
}

ElementListLiteral::ElementListLiteral(const ElementListLiteral& other)
    : Literal(other), Expandable(other) {
  elements_ = cloneList(other.elements_);
}

ElementListLiteral::~ElementListLiteral() = default;

ConditionalLiteral& ElementListLiteral::element(size_t i) const {
  // The constructor and appendLiteral admit only ConditionalLiterals, which is what makes the
  // unchecked cast valid. Any new way into the list has to keep that rule.
  return static_cast<ConditionalLiteral&>(*elements_[i]);
}

void ElementListLiteral::printElements(const GlobalStorage* storage, std::ostream& out) const {
  for (size_t i = 0; i < numElements(); ++i) {
    if (i > 0) out << ", ";
    element(i).print(storage, out);
  }
}

void ElementListLiteral::getVars(VarSet& vars) const {
  for (size_t i = 0; i < numElements(); ++i) element(i).getVars(vars);
}

bool ElementListLiteral::checkConditions(LiteralRefs& nonDomain) {
  for (size_t i = 0; i < numElements(); ++i) {
    if (!element(i).checkConditions(nonDomain)) return false;
  }
  return true;
}

// Walks by index because appendLiteral pushes onto elements_ during the call, which could
// invalidate an iterator.
void ElementListLiteral::preprocess(Grounder* grounder, Expandable*) {
  // Pool copies join the list while it is walked; the length is read anew.
  for (size_t i = 0; i < numElements(); ++i) element(i).preprocess(grounder, this);
}

IndexedDomain* ElementListLiteral::createIndexedDomain(Grounder*, const VarSet&) {
  return new IndexedDomainMatchOnly(this);
}

// Grounding happens as a side effect of matching. The result is true even when no element has an
// instance, so an empty list does not suppress the statement.
bool ElementListLiteral::match(Grounder* grounder) {
  ground(grounder, GROUND);
  return true;
}

void ElementListLiteral::ground(Grounder* grounder, int step) {
  for (size_t i = 0; i < numElements(); ++i) element(i).ground(grounder, step);
}

DependencyNode* ElementListLiteral::createNode(ProgramDependencyGraph* graph,
                                               DependencyNode* statement, int) {
  for (size_t i = 0; i < numElements(); ++i) {
    DependencyNode* predicate = element(i).createNode(graph, statement, DEP_STATEMENT_LITERAL);
    // The edges are added here, so the caller gets null back instead of a node to connect. An
    // element that answers null gets no edge.
    if (predicate != nullptr) graph->addEdge(statement, predicate, false);
  }
  return nullptr;
}

void ElementListLiteral::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  builder->addLiteralNode(this, head, VarSet(), VarSet(), true);
  for (size_t i = 0; i < numElements(); ++i) element(i).createNode(builder, head);
}

void ElementListLiteral::createNode(SafetyGraph* graph, bool head, bool delayed) {
  // Works in two rounds: a call with delayed false only registers the container, and the element
  // graphs are built when it is called again with delayed true.
  if (!delayed) {
    graph->addDelayedNode(this, head, VarSet(), VarSet());
    return;
  }
  for (size_t i = 0; i < numElements(); ++i) graph->addElementGraph(&element(i), head);
}

double ElementListLiteral::heuristicValue() const {
  // Comparisons by <, > or == with NaN are false, so this value never ranks as better or worse
  // than another.
  return std::numeric_limits<double>::quiet_NaN();
}

void ElementListLiteral::appendLiteral(Literal* literal, int) {
  // Takes ownership before the check, so a rejected literal is deleted by the throw and the caller
  // must not delete it again.
  std::unique_ptr<Literal> owned(literal);
  if (dynamic_cast<ConditionalLiteral*>(literal) == nullptr) {
    throw MaltorException("Error: internal grounder error: a statement element is no condition.");
  }
  elements_.push_back(std::move(owned));
}

OptimizeLiteral::OptimizeLiteral(int kind, LiteralVector elements, bool set)
    : ElementListLiteral(std::move(elements)), kind_(kind), set_(set) {}

OptimizeLiteral::~OptimizeLiteral() = default;

void OptimizeLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  out << (kind_ == MINIMIZE ? "minimize" : "maximize") << ' ' << (set_ ? '{' : '[');
  printElements(storage, out);
  out << (set_ ? '}' : ']');
}

std::unique_ptr<NS_OUTPUT::Object> OptimizeLiteral::convert() {
  OwnerList<NS_OUTPUT::Object> kept;
  std::vector<int> weights;
  MemberSet members;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral& e = element(i);
    for (e.start(); e.hasNext(); e.next()) {
      bool keep;
      int weight = 1;
      if (set_) {
        // insert comes first so that an atom is recorded even if it is then dropped. For {a, a, b}
        // with b a fact, the first a is kept with weight 1, the second is a repeat and b goes.
        keep = members.insert(e) && e.currentMatches() && !e.currentIsFact();
      } else {
        // The grammar gives every bracket element a weight term.
        if (e.hasWeight()) weight = e.currentWeight();
        // Repeats count again here: [a=2, a=2, b=0, c=-1] keeps both a and c, with weights 2, 2,
        // -1. An instance that cannot hold adds nothing and a fact adds the same to every answer,
        // so dropping them does not change which answer is best.
        keep = weight != 0 && e.currentMatches() && !e.currentIsFact();
      }
      if (!keep) {
        // The last instance takes the freed place, and next() still runs after continue and must
        // stop at it. Of instances 1, 2, 3 with 1 dropped, the visiting order is 1, 3, 2.
        e.removeCurrent();
        continue;
      }
      kept.push_back(e.convert());
      // Pushed in step with kept: weights[i] belongs to literals[i] of the output statement.
      weights.push_back(weight);
    }
  }
  // The statement is built with empty lists and filled afterwards, which hands the kept objects
  // over without copying them.
  NS_OUTPUT::ObjectVector none;
  std::vector<int> noWeights;
  auto optimize = std::make_unique<NS_OUTPUT::Optimize>(
      kind_ == MINIMIZE ? NS_OUTPUT::Optimize::MINIMIZE : NS_OUTPUT::Optimize::MAXIMIZE, none,
      noWeights);
  optimize->literals = std::move(kept);
  optimize->weights.swap(weights);
  return optimize;
}

ComputeLiteral::ComputeLiteral(LiteralVector elements, int models)
    : ElementListLiteral(std::move(elements)), models_(models) {}

ComputeLiteral::~ComputeLiteral() = default;

void ComputeLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  out << "compute {";
  printElements(storage, out);
  out << '}';
}

std::unique_ptr<NS_OUTPUT::Object> ComputeLiteral::convert() {
  OwnerList<NS_OUTPUT::Object> kept;
  MemberSet members;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral& e = element(i);
    for (e.start(); e.hasNext(); e.next()) {
      // An instance that cannot hold stays: the statement demands it.
      if (!members.insert(e) || (e.currentMatches() && e.currentIsFact())) {
        // For {a, a, b} with b a fact, only the first a survives: the second is a repeat, and b
        // holds anyway, so demanding it adds nothing.
        e.removeCurrent();
        continue;
      }
      kept.push_back(e.convert());
    }
  }
  NS_OUTPUT::ObjectVector none;
  auto compute = std::make_unique<NS_OUTPUT::Compute>(none, models_);
  compute->literals = std::move(kept);
  return compute;
}

}  // namespace NS_MALTOR
