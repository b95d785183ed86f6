// The abstract classes between the grounding engine and the rule language.
//
// The engine (driver, dependency analysis, safety check, grounding-order
// graph, rule search) never knows the concrete term, literal and statement
// classes; it works through these interfaces only:
//   Printable  <- Term
//              <- Literal
//              <- Statement (second base Groundable)
//   Expandable, Groundable: callback interfaces added as further bases
//   (a rule is a Statement and an Expandable; a conditional literal is a
//   Literal, a Groundable and an Expandable).
//
// Ownership: the Grounder owns its statements, a statement its literals, a
// literal its terms, a composite literal its elements and conditions.
// clone() copies deeply (a literal keeps its negation). Whatever is handed
// to Expandable::appendLiteral or Statement::addBody, and whatever
// Literal::createIndexedDomain, Literal::convert, Term::toCSPConstraint and
// the clone operations return, belongs to the receiver or caller from then on.
//
// Codes shared by the operations below:
// - grounding step (Statement::ground, Literal::ground): GroundStep;
// - kind of an appended literal (Expandable::appendLiteral): AppendKind;
// - mode of a dependency-graph node (Literal::createNode): DepNodeMode;
// - incremental part (Statement::setIncPart): IncPart.
#ifndef ZORVANE_GROUNDER_ENGINE_INTERFACES_H
#define ZORVANE_GROUNDER_ENGINE_INTERFACES_H

#include <iosfwd>
#include <memory>
#include <set>
#include <vector>

#include "grounder/base/object_pool.h"
#include "grounder/base/owner_list.h"
#include "grounder/base/value.h"
#include "grounder/output/objects.h"

class CSPConstraint;

namespace NS_MALTOR {

class GlobalStorage;
class Grounder;
class Domain;
class IndexedDomain;
class GroundingOrderGraphBuilder;
class SafetyGraph;
class ProgramDependencyGraph;
class DependencyNode;
class Evaluator;
class Program;
class CTerm;

namespace NS_OUTPUT {
class Output;
}  // namespace NS_OUTPUT

class Term;
class Literal;
class Statement;
class Expandable;
class Groundable;

// Variable uids come from Grounder::registerVar: 1, 2, ... in order of first
// registration, so a VarSet walks them in order of first occurrence.
using VarSet = std::set<int>;
using VarVector = std::vector<int>;
using TermVector = OwnerList<Term>;
using LiteralVector = OwnerList<Literal>;
// Literals that are only referred to: owned by a statement elsewhere.
using LiteralRefs = std::vector<Literal*>;

// The literals of list, in order, as references.
inline LiteralRefs refersTo(const LiteralVector& list) {
  LiteralRefs refs;
  refs.reserve(list.size());
  for (const std::unique_ptr<Literal>& literal : list) refs.push_back(literal.get());
  return refs;
}

// Steps of Statement::ground and Literal::ground, always run in the order
// PREPARE (or REPREPARE), GROUND, RELEASE.
enum GroundStep : int {
  PREPARE = 0,    // order the body, build the per-rule search
  REPREPARE = 1,  // rebuild the matchers of a kept search (incremental-driven mode)
  GROUND = 2,     // enumerate the instances
  RELEASE = 3     // free what PREPARE built, except what the next step keeps
};

// Kinds of Expandable::appendLiteral.
enum AppendKind : int {
  APPEND_EXPANSION = 0,  // clone of the owning literal with one pool alternative
  APPEND_BINDER = 1,     // new binding literal (interval literal, binder splitter)
  APPEND_UNNEST = 2      // unnesting assignment literal
};

// Modes of Literal::createNode for the dependency graph.
enum DepNodeMode : int { DEP_BODY = 0, DEP_HEAD = 1, DEP_STATEMENT_LITERAL = 2 };

// Parts of Statement::setIncPart.
enum IncPart : int { INC_BASE = 1, INC_CUMULATIVE = 2, INC_VOLATILE = 3 };

// Every term, literal, statement and Program comes from the ObjectPool.
class Printable : public PooledObject {
 public:
  virtual ~Printable() = default;
  // Rule syntax, values through Value::print; for traces and reports.
  virtual void print(const GlobalStorage* storage, std::ostream& out) const = 0;
};

class Term : public Printable {
 public:
  ~Term() override = default;
  // Adds the uid of every variable in the term; removes nothing.
  virtual void getVars(VarSet& vars) const = 0;
  // True only for arithmetic terms.
  virtual bool isComplex() const = 0;
  // The value under the current binding; UNDEF for an unbound variable.
  // May intern a FuncSymbol.
  virtual Value getValue(Grounder* grounder) const = 0;
  virtual CTerm toCTerm(Grounder* grounder) const = 0;
  // A new expression node for the extension, owned by the caller.
  virtual CSPConstraint* toCSPConstraint(Grounder* grounder) const = 0;
  // The value without any binding; a symbolic constant answers with
  // Grounder::evalConst.
  virtual Value getConstValue(Grounder* grounder) const = 0;
  virtual std::unique_ptr<Term> clone() const = 0;
  // Rewrites the term before analysis. self is the slot holding this term:
  // the term may replace itself there (which deletes it, so nothing of this
  // may be touched after such a replacement). New literals go to expandable
  // with their AppendKind.
  virtual void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                          Expandable* expandable) = 0;
  // Matches the term against a ground value. Only variables listed in vars
  // take part: an UNDEF entry of subst at the variable's position is bound,
  // a bound entry must be equal.
  virtual bool unify(const GlobalStorage* storage, const Value& value, const VarVector& vars,
                     ValueVector& subst) const = 0;
  // Replaces every constant equal to param by the term of the current step.
  virtual void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self,
                           const Value& param) = 0;
};

class Literal : public Printable {
 public:
  Literal() = default;
  Literal(const Literal& other) : neg_(other.neg_) {}
  Literal& operator=(const Literal&) = delete;
  ~Literal() override = default;

  virtual void setNeg(bool neg) { neg_ = neg; }
  // The dependency graph marks an edge negative by it.
  virtual bool isNeg() const { return neg_; }
  virtual void getVars(VarSet& vars) const = 0;
  // Appends the condition literals that are not solved; true when nonDomain
  // is empty afterwards.
  virtual bool checkConditions(LiteralRefs& nonDomain) = 0;
  virtual void preprocess(Grounder* grounder, Expandable* expandable) = 0;
  // Pending definitions of a positive head predicate (composites forward).
  virtual void addDefinition() = 0;
  virtual void removeDefinition() = 0;
  virtual void updateSolved() {}
  // The literal's truth is fully known from solved domains.
  virtual bool solved() const = 0;
  // Under the current binding the literal certainly holds.
  virtual bool isFact(Grounder* grounder) = 0;
  virtual std::unique_ptr<Literal> clone() const = 0;
  // The matcher binding the literal's variables not in bound; owned by the
  // caller.
  virtual IndexedDomain* createIndexedDomain(Grounder* grounder, const VarSet& bound) = 0;
  // The literal holds under the current binding; all its variables are bound.
  virtual bool match(Grounder* grounder) = 0;
  // Own grounding of composite literals; steps as Statement::ground.
  virtual void ground(Grounder* /*grounder*/, int /*step*/) {}
  // The ground object for the current binding; owned by the caller.
  virtual std::unique_ptr<NS_OUTPUT::Object> convert() = 0;
  // Enters the literal's predicates into the dependency graph and links them
  // with the statement's node by mode (DepNodeMode); gives the predicate node
  // or null.
  virtual DependencyNode* createNode(ProgramDependencyGraph* graph, DependencyNode* statement,
                                     int mode) = 0;
  virtual void createNode(GroundingOrderGraphBuilder* builder, bool head) = 0;
  // Called once with delayed false for every literal, and again with
  // delayed true for the literals the graph deferred.
  virtual void createNode(SafetyGraph* graph, bool head, bool delayed) = 0;
  // Body-ordering key: lower is bound earlier; the largest finite double
  // means as late as possible.
  virtual double heuristicValue() const = 0;
  // May append a binder splitter (APPEND_BINDER) for the relevant variables.
  virtual void binderSplit(Expandable* /*expandable*/, const VarSet& /*relevant*/) {}
  virtual void addIncParam(Grounder* grounder, const Value& param) = 0;

 private:
  bool neg_ = false;
};

class Expandable {
 public:
  virtual ~Expandable() = default;
  // Takes over a literal produced while preprocessing (kind: AppendKind).
  virtual void appendLiteral(Literal* literal, int kind) = 0;
};

class Groundable {
 public:
  virtual ~Groundable() = default;
  // One complete match: every variable of the search is bound in the
  // Grounder's value table.
  virtual void grounded(Grounder* grounder) = 0;
};

class Statement : public Printable, public Groundable {
 public:
  ~Statement() override = default;
  // One statement node; literals enter with Literal::createNode (head
  // DEP_HEAD, body DEP_BODY, literal statements DEP_STATEMENT_LITERAL); a
  // statement without head gets a negative edge from its node to itself.
  virtual void buildDepGraph(ProgramDependencyGraph* graph) = 0;
  virtual void getVars(VarSet& vars) const = 0;
  // Empties nonDomain, then Literal::checkConditions over head and body,
  // stopping at the first false.
  virtual bool checkConditions(LiteralRefs& nonDomain) = 0;
  // The safety check; on failure unsafe holds the variables that stay
  // unbound. May be called again until it succeeds.
  virtual bool check(Grounder* grounder, VarVector& unsafe) = 0;
  // Literal::preprocess on every literal; may append literals to the
  // statement and statements to the Grounder.
  virtual void preprocess(Grounder* grounder) = 0;
  virtual void addDefinition() = 0;
  virtual void removeDefinition() = 0;
  virtual void updateSolved() = 0;
  // Steps as GroundStep; instances leave through Groundable::grounded to
  // the Grounder's current Evaluator.
  virtual void ground(Grounder* grounder, int step) = 0;
  // Appends a body literal and takes it over (#domain literals).
  virtual void addBody(Literal* literal) = 0;
  // Marks the statement as part of an incremental section (IncPart); a
  // statement that cannot take part refuses with its own MaltorException.
  virtual void setIncPart(Grounder* grounder, int part, const Value& param) = 0;
};

}  // namespace NS_MALTOR

#endif
