/*
 * Treats constraint comparisons as predicates named after their relation. The Domain is consulted
 * only for "#=" instances with exactly one f-term side; other instances pass match but are refused
 * by isFact, so they stay to be emitted. Hence the sides are counted on evaluated values before
 * PredicateLiteral is asked. convert turns each side into a constraint node and joins the two
 * under the relation. Whether a side is an f-term is answered by the grounder's CSPSolver, which
 * must exist by then.
 */
#include "grounder/language/literals/tatom_literal.h"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>

#include "extension/csp_constraint.h"
#include "extension/csp_solver.h"
#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/csp_leaf.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

namespace {

// By grammar code: the predicate name, and the extension's relation.
struct RelationEntry {
  const char* name;
  int csp;
};
// The position is the grammar code, so reordering would change the meaning of parsed atoms: code 3
// yields the name "#>=" and CSPConstraint::GE.
constexpr RelationEntry kRelations[] = {
    {"#=", CSPConstraint::EQ},  {"#!=", CSPConstraint::NEQ}, {"#>", CSPConstraint::GT},
    {"#>=", CSPConstraint::GE}, {"#<=", CSPConstraint::LE},  {"#<", CSPConstraint::LT},
};
constexpr int kNumRelations = static_cast<int>(sizeof(kRelations) / sizeof(kRelations[0]));

bool validRelation(int relation) { return relation >= 0 && relation < kNumRelations; }

// The argument list of the two sides; takes both over, also when it throws.
TermVector sides(Term* left, Term* right) {
  std::unique_ptr<Term> l(left);
  std::unique_ptr<Term> r(right);
  TermVector list;
  // Both sides already have owners should this allocation throw, and the two push_backs after it
  // need no further memory.
  list.reserve(2);
  list.push_back(std::move(l));
  list.push_back(std::move(r));
  return list;
}

// Ends the process instead of throwing, so callers may treat the code after it as unreachable;
// testSide relies on that for its default case.
[[noreturn]] void unknownTermType(int kind) {
  std::cerr << "internal error: unknown term type " << kind << std::endl;
  std::exit(1);
}

void traceValues(const Grounder* grounder, const ValueVector& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    std::cerr << "  val(" << i << ")=";
    values[i].print(grounder, std::cerr);
    std::cerr << '\n';
  }
}

}  // namespace

// Runs in the constructor's initializer list, before the assertion on the code, so it must bear an
// invalid one; it then returns an empty name instead of reading past the table.
const char* TAtomPredicateLiteral::relationName(int relation) {
  return validRelation(relation) ? kRelations[relation].name : "";
}

int TAtomPredicateLiteral::cspRelation(int relation) {
  return validRelation(relation) ? kRelations[relation].csp : -1;
}

// Delegating puts both raw pointers under ownership before the base constructor starts to intern
// names.
TAtomPredicateLiteral::TAtomPredicateLiteral(Grounder* grounder, int relation, Term* left,
                                             Term* right)
    : TAtomPredicateLiteral(grounder, relation, sides(left, right)) {}

// The list has two terms, so each relation is a single predicate of arity 2: all "#=" atoms, in
// heads and bodies, share one Domain.
TAtomPredicateLiteral::TAtomPredicateLiteral(Grounder* grounder, int relation, TermVector list)
    : PredicateLiteral(grounder, grounder->internString(relationName(relation)), std::move(list)),
      relation_(relation),
      grounder_(grounder) {
  assert(validRelation(relation));
  if (debug()) {
    std::cerr << "TAtomPredicateLiteral::TAtomPredicateLiteral(" << relationName(relation) << ") "
              << static_cast<const void*>(this) << '\n';
  }
}

// The head flag has to travel with the copy, since convert applies its head checks according to
// it.
TAtomPredicateLiteral::TAtomPredicateLiteral(const TAtomPredicateLiteral& other)
    : PredicateLiteral(other),
      relation_(other.relation_),
      head_(other.head_),
      grounder_(other.grounder_) {}

TAtomPredicateLiteral::~TAtomPredicateLiteral() = default;

bool TAtomPredicateLiteral::debug() const { return grounder_->getOptions().debug; }

void TAtomPredicateLiteral::print(const GlobalStorage* storage, std::ostream& out) const {
  if (debug()) std::cerr << "TAtomPredicateLiteral::print()\n";
  if (isNeg()) out << "not ";
  getLeft()->print(storage, out);
  out << ' ' << relationName(relation_) << ' ';
  getRight()->print(storage, out);
}

Value TAtomPredicateLiteral::sideValue(int side, const ValueVector& values) const {
  const Value& given = values[static_cast<size_t>(side)];
  // A defined value takes precedence over the term. UNDEF means the instance does not fix this
  // side, which is then evaluated under the current binding.
  if (given.kind != Value::UNDEF) return given;
  return (*getArgs())[static_cast<size_t>(side)]->getValue(grounder_);
}

// Judges the term as written, without evaluating it: a string constant is looked up with arity 0
// and f(X) as f with arity 1, whatever X is. Integers, variables and other terms give false.
bool TAtomPredicateLiteral::namesFTerm(const Term* side) const {
  const Plenk::CSPSolver* extension = grounder_->getCSPSolver();
  assert(extension != nullptr);
  if (const auto* constant = dynamic_cast<const Constant*>(side)) {
    const Value& value = constant->getConstant();
    return value.kind == Value::STRING && extension->isFTerm(value.payload, 0);
  }
  if (const auto* symbol = dynamic_cast<const FuncSymbolTerm*>(side)) {
    return extension->isFTerm(symbol->getName(), static_cast<int>(symbol->getArgs().size()));
  }
  return false;
}

// With x and y f-terms, x #= 3 qualifies but x #= y does not, and neither does X #= 3, because a
// variable's shape does not tell what it will be bound to.
bool TAtomPredicateLiteral::seedShaped() const {
  return relation_ == EQUAL && namesFTerm(getLeft()) != namesFTerm(getRight());
}

// A solved Domain settles only the instances it stores. x #= y is not among them, so the shape has
// to be checked as well or the literal would count as settled while isFact still refuses it.
bool TAtomPredicateLiteral::solved() const { return seedShaped() && PredicateLiteral::solved(); }

DependencyNode* TAtomPredicateLiteral::createNode(ProgramDependencyGraph* graph,
                                                  DependencyNode* statement, int mode) {
  // The base adds the ordinary predicate edges. The extra edge below is for body t-atoms that the
  // Domain may not decide, such as x #> 3, or X #= 3 before X is known; x #= 3 does without it.
  DependencyNode* node = PredicateLiteral::createNode(graph, statement, mode);
  // The negative edge to itself makes the statement's component NORMAL.
  if (!head_ && mode != DEP_HEAD && !seedShaped()) graph->addEdge(statement, statement, true);
  return node;
}

bool TAtomPredicateLiteral::testSide(SideTest test, int side, const ValueVector& values) const {
  Value value = sideValue(side, values);
  int name = 0;
  int arity = 0;
  switch (value.kind) {
    // An integer is no f-term but passes the other two tests. Since convert asks for shown first,
    // it marks an integer side as shown.
    case Value::INT: return test != F_TERM;
    case Value::STRING:
      // The arity stays 0, so a plain symbol x is looked up as x/0.
      name = value.payload;
      if (debug()) {
        std::cerr << "arg is String\n"
                  << "arg's string functor uid=" << name << "; arity=" << arity << '\n';
      }
      break;
    case Value::FUNCSYMBOL: {
      const FuncSymbol* symbol = grounder_->getFuncSymbol(value.payload);
      name = symbol->getName();
      arity = static_cast<int>(symbol->getValues().size());
      if (debug()) {
        std::cerr << "arg is FuncSymbol: ";
        symbol->print(grounder_, std::cerr);
        std::cerr << "\narg's functor uid=" << name << "; arity=" << arity << '\n';
      }
      break;
    }
    // A side that is still UNDEF ends the process here, so its variables must be bound, or its
    // value given, before any of these tests.
    default: unknownTermType(value.kind);
  }
  const Plenk::CSPSolver* extension = grounder_->getCSPSolver();
  assert(extension != nullptr);
  switch (test) {
    case F_TERM: return extension->isFTerm(name, arity);
    case SHOWN: return extension->isShownFTerm(name, arity);
    case HIDDEN: return extension->isHiddenFTerm(name, arity);
  }
  return false;
}

bool TAtomPredicateLiteral::sideIsFTerm(int side, const ValueVector& values) const {
  return testSide(F_TERM, side, values);
}

bool TAtomPredicateLiteral::sideIsShown(int side, const ValueVector& values) const {
  return testSide(SHOWN, side, values);
}

bool TAtomPredicateLiteral::sideIsHidden(int side, const ValueVector& values) const {
  return testSide(HIDDEN, side, values);
}

// Works on values, so the count can differ between bindings of one literal: with x and y f-terms,
// x #= 3 gives 1, x #= y gives 2 and 3 #= 4 gives 0.
int TAtomPredicateLiteral::countFTermSides(const ValueVector& values) const {
  int count = (sideIsFTerm(0, values) ? 1 : 0) + (sideIsFTerm(1, values) ? 1 : 0);
  if (debug()) std::cerr << "nTerms=" << count << '\n';
  return count;
}

// Unlike seedShaped this looks at the instance: X #= 3 uses the Domain when X is bound to the
// f-term x, and not when X is 5.
bool TAtomPredicateLiteral::usesDomain(const ValueVector& values) const {
  return relation_ == EQUAL && countFTermSides(values) == 1;
}

bool TAtomPredicateLiteral::isFact(const ValueVector& values) const {
  if (debug()) std::cerr << "tisFact1\n";
  if (relation_ != EQUAL) {
    if (debug()) std::cerr << "tisFact1a\n";
    return false;
  }
  // Must precede the solved test: over a solved Domain the answer is yes without a lookup, which
  // would turn x #= y into a fact and drop the constraint.
  if (countFTermSides(values) != 1) {
    if (debug()) std::cerr << "tisFact1b\n";
    return false;
  }
  if (getDomain()->isSolved()) {
    if (debug()) std::cerr << "tisFact1d\n";
    return true;
  }
  bool fact = PredicateLiteral::isFact(values);
  if (debug()) std::cerr << "tisFact1c " << fact << '\n';
  return fact;
}

bool TAtomPredicateLiteral::isFact(Grounder* grounder) {
  if (debug()) std::cerr << "tisFact2\n";
  // Always refreshed: a following convert emits these values.
  computeValues(grounder);
  // The base form skips evaluation over a solved Domain. Here x #= y is converted even then, and
  // would be emitted with the previous binding's values.
  const ValueVector& values = currentValues();
  if (relation_ != EQUAL) {
    if (debug()) std::cerr << "tisFact2a\n";
    return false;
  }
  if (countFTermSides(values) != 1) {
    if (debug()) std::cerr << "tisFact2b\n";
    return false;
  }
  if (getDomain()->isSolved()) {
    if (debug()) std::cerr << "tisFact2d\n";
    return true;
  }
  // The qualified name bypasses virtual dispatch, which would lead to this class's own overload
  // and count the sides a second time.
  bool fact = PredicateLiteral::isFact(values);
  if (debug()) std::cerr << (getDomain()->isComplete() ? "tisFact2c " : "isFact2e ") << fact << '\n';
  return fact;
}

bool TAtomPredicateLiteral::match(const ValueVector& values) const {
  if (debug()) {
    std::cerr << "tmatch1\n";
    traceValues(grounder_, values);
  }
  // True here means only that the binding is not rejected; isFact denies such an instance, so it
  // remains in the ground rule as a constraint.
  if (!usesDomain(values)) {
    if (debug()) std::cerr << "tmatch1a\n";
    return true;
  }
  bool result = PredicateLiteral::match(values);
  if (debug()) {
    const Domain* domain = getDomain();
    const char* where = !domain->isComplete() ? "tmatch1e " : !isNeg() ? "tmatch1b " : "tmatch1d ";
    std::cerr << where << result << '\n';
  }
  return result;
}

bool TAtomPredicateLiteral::match(Grounder* grounder) {
  if (debug()) std::cerr << "tmatch2\n";
  // Returns before the arguments are evaluated, so the current values may be old until isFact
  // refreshes them.
  if (relation_ != EQUAL) {
    if (debug()) std::cerr << "tmatch2a\n";
    return true;
  }
  computeValues(grounder);
  const ValueVector& values = currentValues();
  if (countFTermSides(values) != 1) {
    if (debug()) std::cerr << "tmatch2b\n";
    return true;
  }
  bool result = PredicateLiteral::match(values);
  if (debug()) {
    const Domain* domain = getDomain();
    if (domain->isComplete()) {
      std::cerr << (isNeg() ? "tmatch2e " : "tmatch2c ") << result << '\n';
    } else {
      std::cerr << (isNeg() && domain->hasFacts() ? "tmatch2d" : "tmatch2f") << '\n';
    }
  }
  return result;
}

std::unique_ptr<NS_OUTPUT::Object> TAtomPredicateLiteral::convert() {
  if (debug()) std::cerr << "tatompred's convert2\n";
  return convert(currentValues());
}

std::unique_ptr<NS_OUTPUT::Object> TAtomPredicateLiteral::convert(const ValueVector& values) const {
  if (debug()) std::cerr << "tatompred's convert()\n";
  std::unique_ptr<CSPConstraint> nodes[2];
  for (int side = 0; side < 2; ++side) {
    const Term* term = (*getArgs())[static_cast<size_t>(side)].get();
    const Value& given = values[static_cast<size_t>(side)];
    // Evaluated even when a value is given, because comparing the two shows whether the term still
    // stands for this instance.
    Value bound = term->getValue(grounder_);
    if (bound.kind == Value::UNDEF && given.kind == Value::UNDEF) unknownTermType(given.kind);
    // The side converts itself where its value is the instance's (an
    // IncTerm side refuses there); an instance of a conditional literal,
    // whose local variables are unbound now, converts from its own values.
    if (given.kind == Value::UNDEF || bound.equal(given)) {
      nodes[side].reset(term->toCSPConstraint(grounder_));
    } else {
      // Suppose an instance was stored with X = 2 and X is unbound by now: the term yields UNDEF,
      // which differs from 2, so the leaf is made from the stored 2.
      nodes[side].reset(newCSPLeaf(grounder_, given));
    }
    assert(nodes[side] != nullptr);
    CSPConstraint& node = *nodes[side];
    node.isFTerm = sideIsFTerm(side, values);
    // Shown takes precedence; a side that passes neither test keeps both flags as the node was
    // created with.
    if (sideIsShown(side, values)) {
      node.shown = true;
    } else if (sideIsHidden(side, values)) {
      node.hidden = true;
    }
  }
  CSPConstraint relation;
  // The nodes are handed over as left and right, an order that matters for relations such as "#<".
  relation.setRelation(cspRelation(relation_), nodes[0].release(), nodes[1].release());
  if (head_) {
    // A head must define exactly one f-term: x #= 3 passes, x #= y counts 2 and 3 #= 4 counts 0,
    // and both are refused. This waits until now because a variable side shows its kind only
    // through its value.
    int fterms = countFTermSides(values);
    if (fterms > 1) throw MaltorException("error: dependent t-atoms cannot occur in the head of rules");
    if (fterms == 0) {
      throw MaltorException(
          "error: t-atoms in the head of rules must contain at least one non-Herbrand term");
    }
  }
  if (debug()) {
    std::cerr << "convert() using values:\n";
    traceValues(grounder_, values);
  }
  return std::make_unique<NS_OUTPUT::CSPAtom>(isNeg(), getDomain(), getPredicateId(), values,
                                              relation);
}

IndexedDomain* TAtomPredicateLiteral::createIndexedDomain(Grounder* grounder, const VarSet& bound) {
  if (debug()) std::cerr << "TAtomPredicateLiteral::createIndexedDomain() " << static_cast<const void*>(this) << '\n';
  if (relation_ == EQUAL) return PredicateLiteral::createIndexedDomain(grounder, bound);
  // The other relations are tests even when variables are unbound, so those variables must come
  // from other literals.
  return new IndexedDomainMatchOnly(this);
}

void TAtomPredicateLiteral::createNode(SafetyGraph* graph, bool head, bool delayed) {
  if (debug()) std::cerr << "TAtomPredicateLiteral::createNode3() " << static_cast<const void*>(this) << '\n';
  if (relation_ == EQUAL) {
    PredicateLiteral::createNode(graph, head, delayed);
    return;
  }
  if (delayed) return;  // never deferred
  VarSet vars;
  getVars(vars);
  // All variables are needed and none provided, in a head as well as in a body.
  graph->addNode(std::move(vars), VarSet());
}

// Every t-atom, "#=" included, comes after the other literals. A "#="
// t-atom over a complete Domain could bind its variables, but only from the
// derived seeds: were it ordered before another literal binding the same
// variables, its instances without exactly one f-term side (X #= 3 with X
// from d(X)), which hold without being in the Domain, would be lost. Last,
// it binds only the variables nothing else binds.
double TAtomPredicateLiteral::heuristicValue() const {
  if (debug() && relation_ != EQUAL) {
    std::cerr << "Not #=. Heuristic value for grounding is the highest, because it cannot be used "
                 "for grounding just like 'not l'\n";
  }
  return std::numeric_limits<double>::max();
}

// Heads are built with "#=" only. setHead turns on the f-term count checks in convert and keeps
// createNode from adding the statement's negative edge to itself.
HeadTAtomPredicateLiteral::HeadTAtomPredicateLiteral(Grounder* grounder, Term* left, Term* right)
    : TAtomPredicateLiteral(grounder, EQUAL, left, right) {
  setHead();
}

HeadTAtomPredicateLiteral::~HeadTAtomPredicateLiteral() = default;

}  // namespace NS_MALTOR
