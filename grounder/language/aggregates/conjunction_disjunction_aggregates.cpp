/*
 * Turns conditional elements into a list of body literals or into a disjunction of atoms. Both
 * classes follow the same path: preprocess lets each element copy the whole aggregate, match
 * grounds the elements and walks their instances, and convert walks them again to build the output
 * object. convert reads what the last match left in the elements' tables, so a match under the
 * same binding must come first. The classes treat facts differently: a conjunction removes them,
 * while a disjunction is decided by the first one.
 */
#include "grounder/language/aggregates/conjunction_disjunction_aggregates.h"

#include <memory>
#include <ostream>
#include <vector>

#include "grounder/engine/dependency_graph.h"
#include "grounder/base/owner_list.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

// The Atoms of the instances left, elements in list order.
template <class T>
void collectAtoms(const AggregateLiteral& aggregate, OwnerList<T>& atoms) {
  // Restarts each element's cursor, so it does not matter where match left it. Rows that match
  // removed lie beyond the live count and are not seen.
  for (size_t i = 0; i < aggregate.numElements(); ++i) {
    ConditionalLiteral* e = aggregate.element(i);
    for (e->start(); e->hasNext(); e->next()) {
      atoms.push_back(std::unique_ptr<T>(static_cast<NS_OUTPUT::Atom*>(e->convert().release())));
    }
  }
}

}  // namespace

// The arguments are held by owners until the object that takes them over
// exists: a new expression allocates before it evaluates its arguments.
Literal* ConjunctionAggregate::create(Literal* literal, LiteralVector conditions) {
  std::unique_ptr<Literal> atom(literal);
  if (conditions.empty()) return atom.release();
  LiteralVector elements;
  elements.reserve(1);
  elements.push_back(
      std::unique_ptr<Literal>(new ConditionalLiteral(atom.release(), std::move(conditions))));
  return new ConjunctionAggregate(std::move(elements));
}

void ConjunctionAggregate::print(const GlobalStorage* storage, std::ostream& out) const {
  printElements(storage, out, ", ");
}

void ConjunctionAggregate::setNeg(bool neg) {
  for (const std::unique_ptr<Literal>& element : elements_) element->setNeg(neg);
}

void ConjunctionAggregate::preprocess(Grounder* grounder, Expandable* outer) {
  // Copies of the aggregate go to outer and new conditions to the element, so elements_ keeps its
  // length during this loop.
  for (size_t i = 0; i < elements_.size(); ++i) {
    element(i)->preprocessDisjunction(grounder, this, outer);
  }
}

bool ConjunctionAggregate::match(Grounder* grounder) {
  // Stays true unless an instance is left over that is not a fact; with no instances at all the
  // conjunction holds as a fact. For the rows fact, open, fact, both facts are removed, the open
  // one remains and the flag ends false. A return of false leaves later elements ungrounded for
  // this binding, so convert is meaningful only after true.
  fact_ = true;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    e->ground(grounder, GROUND);
    for (e->start(); e->hasNext(); e->next()) {
      if (!e->currentMatches()) return false;
      if (e->currentIsFact()) {
        e->removeCurrent();
      } else {
        fact_ = false;
      }
    }
  }
  return true;
}

std::unique_ptr<NS_OUTPUT::Object> ConjunctionAggregate::convert() {
  OwnerList<NS_OUTPUT::Object> literals;
  collectAtoms(*this, literals);
  auto conjunction = std::make_unique<NS_OUTPUT::Conjunction>();
  conjunction->literals = std::move(literals);
  return conjunction;
}

DependencyNode* ConjunctionAggregate::createNode(ProgramDependencyGraph* graph,
                                                 DependencyNode* statement, int mode) {
  for (const std::unique_ptr<Literal>& element : elements_) {
    DependencyNode* predicate = element->createNode(graph, statement, DEP_STATEMENT_LITERAL);
    // Without a node there is no edge to draw, but the element's conditions have already been
    // entered by the call above.
    if (predicate == nullptr) continue;
    graph->addEdge(statement, predicate, element->isNeg());
    // A positive element in a head also gets the reverse edge, which puts the statement and the
    // predicate on a common cycle. A negated one gets only the forward edge.
    if (mode == DEP_HEAD && !element->isNeg()) graph->addEdge(predicate, statement, false);
  }
  return nullptr;
}

Literal* DisjunctionAggregate::create(LiteralVector elements) {
  // The cast is unchecked, so the list must hold ConditionalLiterals. An empty list or several
  // elements give a null single and end in a disjunction; a lone element without conditions hands
  // out its literal, and its empty shell is deleted with the list.
  auto* single = elements.size() == 1 ? static_cast<ConditionalLiteral*>(elements.front().get()) : nullptr;
  if (single != nullptr && !single->hasConditions()) return single->releaseLiteral().release();
  return new DisjunctionAggregate(std::move(elements));
}

void DisjunctionAggregate::print(const GlobalStorage* storage, std::ostream& out) const {
  printElements(storage, out, " | ");
}

void DisjunctionAggregate::setNeg(bool neg) {
  for (const std::unique_ptr<Literal>& element : elements_) element->setNeg(neg);
}

void DisjunctionAggregate::preprocess(Grounder* grounder, Expandable* outer) {
  for (size_t i = 0; i < elements_.size(); ++i) {
    element(i)->preprocessDisjunction(grounder, this, outer);
  }
}

bool DisjunctionAggregate::match(Grounder* grounder) {
  fact_ = false;
  bool result = false;
  for (size_t i = 0; i < numElements(); ++i) {
    ConditionalLiteral* e = element(i);
    e->ground(grounder, GROUND);
    for (e->start(); e->hasNext(); e->next()) {
      if (!e->currentMatches()) continue;
      // One fact decides the whole disjunction, so the remaining instances and elements are not
      // looked at. Without a fact, a single instance that can hold is enough for true, and no
      // instances at all give false.
      if (e->currentIsFact()) {
        fact_ = true;
        return true;
      }
      result = true;
    }
  }
  return result;
}

std::unique_ptr<NS_OUTPUT::Object> DisjunctionAggregate::convert() {
  OwnerList<NS_OUTPUT::Atom> atoms;
  collectAtoms(*this, atoms);
  auto disjunction = std::make_unique<NS_OUTPUT::Disjunction>();
  disjunction->atoms = std::move(atoms);
  return disjunction;
}

}  // namespace NS_MALTOR
