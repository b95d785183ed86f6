// The ground-program objects: one tree per ground statement.
//
// A statement (Rule, Fact, Integrity, Compute, Optimize) owns its parts, a
// Conjunction, Disjunction or Aggregate owns its literals, and the leaves are
// Atoms (CSPAtoms for t-atoms). Every composite deletes its non-null
// children through their virtual destructors; an Atom's Domain is never
// owned. Trees are not copyable. A writer's print only reads a tree; whoever
// built it deletes it after printing.
//
// Constructors that take a non-constant vector by reference take its
// contents over and leave the caller's vector empty; constant references
// are copied. After construction only the uid changes (addAtom, the ASPils
// writer), and the bounds of a sum aggregate, which the smodels conversion
// raises for negative weights.
//
// Fields are public: the writers and the smodels conversion read them
// directly.
#ifndef ZORVANE_GROUNDER_OUTPUT_OBJECTS_H
#define ZORVANE_GROUNDER_OUTPUT_OBJECTS_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <typeinfo>
#include <vector>

#include "extension/csp_constraint.h"
#include "grounder/base/owner_list.h"
#include "grounder/base/value.h"

namespace NS_MALTOR {

class Domain;

namespace NS_OUTPUT {

class Output;

class Object {
 public:
  explicit Object(bool negated = false) : negated(negated) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The ASPils form (aspils_writer.h); output is the ASPils writer, whose
  // numbering sets uid. Composites write their parts first.
  virtual void printPils(Output* output, std::ostream* out) = 0;
  // The plain rule text; statements end with ".\n" and add to a counter of
  // output.
  virtual void printPlain(Output* output, std::ostream* out) = 0;
  // Enters the head atoms into their predicates' Domains.
  virtual void addDomain(bool fact) = 0;
  virtual ~Object() = default;

  // uid, or -uid when negated.
  int getSignedUid() const { return negated ? -uid : uid; }

  bool negated;  // under default negation; only atoms and aggregates
  int32_t uid = 0;
};

using ObjectVector = std::vector<Object*>;

class Atom : public Object {
 public:
  Atom(bool negated, Domain* domain, int predicate, const ValueVector& args)
      : Object(negated), domain(domain), predicate(predicate), args(args) {}
  Atom(bool negated, int predicate, const ValueVector& args) : Atom(negated, nullptr, predicate, args) {}
  Atom(bool negated, int predicate) : Atom(negated, nullptr, predicate, ValueVector()) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  // Non-negated: addFactAtom when fact, else addAtom, on domain.
  void addDomain(bool fact) override;

  Domain* domain;     // not owned; null for atoms of the plain ground-text reader
  int32_t predicate;  // index into the signature table
  ValueVector args;
};

// A t-atom: an atom carrying its own deep copy of the constraint.
class CSPAtom : public Atom {
 public:
  CSPAtom(bool negated, Domain* domain, int predicate, const ValueVector& args,
          const CSPConstraint& expression)
      : Atom(negated, domain, predicate, args), expression(expression) {}
  CSPAtom(bool negated, int predicate, const ValueVector& args, const CSPConstraint& expression)
      : CSPAtom(negated, nullptr, predicate, args, expression) {}
  CSPAtom(bool negated, int predicate, const CSPConstraint& expression)
      : CSPAtom(negated, nullptr, predicate, ValueVector(), expression) {}

  CSPConstraint expression;
};

// dynamic_cast<Atom*>, with the exact type tested first: nearly every
// literal of a ground tree is a plain Atom, and comparing type_info costs
// far less than the cast. Null for null and for non-atoms.
inline Atom* asAtom(Object* object) {
  if (object == nullptr) return nullptr;
  if (typeid(*object) == typeid(Atom)) return static_cast<Atom*>(object);
  return dynamic_cast<Atom*>(object);
}

class Conjunction : public Object {
 public:
  Conjunction() = default;
  explicit Conjunction(ObjectVector& literals) { this->literals.swap(literals); }
  ~Conjunction() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  ObjectVector literals;  // owned: Atoms, CSPAtoms, Aggregates, DeltaObjects
};

class Disjunction : public Object {
 public:
  Disjunction() = default;
  explicit Disjunction(std::vector<Atom*>& atoms) { this->atoms.swap(atoms); }
  ~Disjunction() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  std::vector<Atom*> atoms;  // owned
};

class Aggregate : public Object {
 public:
  enum Type : int32_t { COUNT = 14, SUM = 15, MAX = 16, MIN = 17, TIMES = 18 };
  // Bits of bounds; a bound not in force is 0. Bounds are inclusive.
  enum Bound : int32_t { LOWER = 1, UPPER = 2 };

  Aggregate(bool negated, int type, int lower, ObjectVector& literals, std::vector<int>& weights,
            int upper)
      : Aggregate(negated, type, literals, weights, LOWER | UPPER, lower, upper) {}
  Aggregate(bool negated, int type, int lower, ObjectVector& literals, std::vector<int>& weights)
      : Aggregate(negated, type, literals, weights, LOWER, lower, 0) {}
  Aggregate(bool negated, int type, ObjectVector& literals, std::vector<int>& weights, int upper)
      : Aggregate(negated, type, literals, weights, UPPER, 0, upper) {}
  Aggregate(bool negated, int type, ObjectVector& literals, std::vector<int>& weights)
      : Aggregate(negated, type, literals, weights, 0, 0, 0) {}
  Aggregate(bool negated, int type) : Object(negated), type(type) {}
  ~Aggregate() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  int32_t type;
  ObjectVector literals;     // owned
  // weights[i] belongs to literals[i]; COUNT aggregates of the grounder carry
  // none, so nothing reads the weights of a COUNT.
  std::vector<int> weights;
  int32_t bounds = 0;
  int32_t lower = 0;
  int32_t upper = 0;

 private:
  Aggregate(bool negated, int type, ObjectVector& literals, std::vector<int>& weights, int bounds,
            int lower, int upper)
      : Object(negated), type(type), bounds(bounds), lower(lower), upper(upper) {
    this->literals.swap(literals);
    this->weights.swap(weights);
  }
};

class Rule : public Object {
 public:
  Rule(Object* head, Conjunction* body) : head(head), body(body) {}
  ~Rule() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  // The head as possible atoms, whatever fact says.
  void addDomain(bool fact) override;

  Object* head;       // owned: Atom, Aggregate or Disjunction
  Conjunction* body;  // owned
};

class Fact : public Object {
 public:
  explicit Fact(Object* head) : head(head) {}
  ~Fact() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  Object* head;  // owned: Atom, Aggregate or Disjunction
};

class Integrity : public Object {
 public:
  explicit Integrity(Conjunction* body) : body(body) {}
  ~Integrity() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  Conjunction* body;  // owned
};

class Compute : public Object {
 public:
  Compute(ObjectVector& literals, int models) : models(models) { this->literals.swap(literals); }
  ~Compute() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  ObjectVector literals;  // owned
  int32_t models;         // number of models asked for
};

class Optimize : public Object {
 public:
  enum Type : int32_t { MINIMIZE = 0, MAXIMIZE = 1 };

  Optimize(int type, ObjectVector& literals, std::vector<int>& weights) : type(type) {
    this->literals.swap(literals);
    this->weights.swap(weights);
  }
  ~Optimize() override;

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  int32_t type;
  ObjectVector literals;     // owned
  std::vector<int> weights;  // parallel to literals
};

// Hands the objects of list over to the empty owning list into, in order;
// should making room fail, list still owns them.
template <class T, class U>
void handOver(std::vector<T*>& into, OwnerList<U>& list) {
  into.reserve(list.size());
  for (std::unique_ptr<U>& item : list) into.push_back(item.release());
  list.clear();
}

// An aggregate that takes the objects of literals over, with weights
// (moved) and the bounds in force (Aggregate::Bound bits).
std::unique_ptr<Aggregate> makeAggregate(bool negated, int type, OwnerList<Object>& literals,
                                         std::vector<int>& weights, int bounds, int lower,
                                         int upper);

// Body marker of the current incremental step's volatile rules.
class DeltaObject : public Object {
 public:
  DeltaObject() = default;

  // Both forms ask output for getIncUid, which throws with every writer of
  // this system; the plain form writes "delta(" first, the ASPils form
  // nothing.
  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
