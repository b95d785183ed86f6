// The ground-program objects: one tree per ground statement.
//
// A statement (Rule, Fact, Integrity, Compute, Optimize) owns its parts, a
// Conjunction, Disjunction or Aggregate owns its literals, and the leaves are
// Atoms (CSPAtoms for t-atoms); the owning members are owners. An Atom's
// Domain is never owned. Trees are not copyable. A writer's print only reads a tree; whoever
// built it deletes it after printing.
//
// Constructors take the objects they are handed over, also when they fail:
// a non-constant vector of pointers by reference is left empty; constant
// references are copied. After construction only the uid changes (addAtom, the ASPils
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

// The objects handed over as pointers, now held by owners; list is left
// empty. Should making room fail, the objects go with the exception.
template <class T>
OwnerList<T> takeOver(std::vector<T*>& list) {
  OwnerList<T> owned;
  try {
    owned.reserve(list.size());
  } catch (...) {
    for (T* item : list) {
      std::unique_ptr<T> dropped(item);
    }
    list.clear();
    throw;
  }
  for (T* item : list) owned.emplace_back(item);
  list.clear();
  return owned;
}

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

// A list of objects being handed over to a constructor.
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
  explicit Conjunction(ObjectVector& literals) : literals(takeOver(literals)) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  OwnerList<Object> literals;  // Atoms, CSPAtoms, Aggregates, DeltaObjects
};

class Disjunction : public Object {
 public:
  Disjunction() = default;
  explicit Disjunction(std::vector<Atom*>& atoms) : atoms(takeOver(atoms)) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  OwnerList<Atom> atoms;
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

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  int32_t type;
  OwnerList<Object> literals;
  // weights[i] belongs to literals[i]; COUNT aggregates of the grounder carry
  // none, so nothing reads the weights of a COUNT.
  std::vector<int> weights;
  int32_t bounds = 0;
  int32_t lower = 0;
  int32_t upper = 0;

 private:
  Aggregate(bool negated, int type, ObjectVector& literals, std::vector<int>& weights, int bounds,
            int lower, int upper)
      : Object(negated),
        type(type),
        literals(takeOver(literals)),
        bounds(bounds),
        lower(lower),
        upper(upper) {
    this->weights.swap(weights);
  }
};

class Rule : public Object {
 public:
  Rule(Object* head, Conjunction* body) : head(head), body(body) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  // The head as possible atoms, whatever fact says.
  void addDomain(bool fact) override;

  std::unique_ptr<Object> head;  // Atom, Aggregate or Disjunction
  std::unique_ptr<Conjunction> body;
};

class Fact : public Object {
 public:
  explicit Fact(Object* head) : head(head) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool fact) override;

  std::unique_ptr<Object> head;  // Atom, Aggregate or Disjunction
};

class Integrity : public Object {
 public:
  explicit Integrity(Conjunction* body) : body(body) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  std::unique_ptr<Conjunction> body;
};

class Compute : public Object {
 public:
  Compute(ObjectVector& literals, int models) : literals(takeOver(literals)), models(models) {}

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  OwnerList<Object> literals;
  int32_t models;         // number of models asked for
};

class Optimize : public Object {
 public:
  enum Type : int32_t { MINIMIZE = 0, MAXIMIZE = 1 };

  Optimize(int type, ObjectVector& literals, std::vector<int>& weights)
      : type(type), literals(takeOver(literals)) {
    this->weights.swap(weights);
  }

  void printPils(Output* output, std::ostream* out) override;
  void printPlain(Output* output, std::ostream* out) override;
  void addDomain(bool) override {}

  int32_t type;
  OwnerList<Object> literals;
  std::vector<int> weights;  // parallel to literals
};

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
