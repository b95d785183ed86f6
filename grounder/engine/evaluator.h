// Evaluators: where the ground objects of a Program go before the output.
//
// The plain Evaluator (FACT and NORMAL programs) enters each object's head
// atoms into their Domains and prints it at once. The BasicProgramEvaluator
// (BASIC programs: recursion over positive bodies only) prints nothing while
// the rules arrive; it computes their least model with counters, one per
// rule for its body occurrences not yet derived, and a worklist of derived
// atoms (the linear-time fixpoint of Dowling and Gallier), then prints every
// atom of the model as a fact and removes every other atom from its Domain.
// So a BASIC program reaches the output as facts only, and its predicates
// are left holding exactly the derived atoms, as facts, which later
// components and later incremental steps rely on.
//
// Model order: by predicate index, and within a predicate in the walk order
// of its atom table (bucket order), not in the order of derivation.
//
// The Grounder drives one pass as initialize, add (any number), evaluate.
// Objects handed to add are taken over and deleted, also when the output
// throws. addFact takes the commonest statement, a fact of one atom, from a
// caller that keeps it (a rule lends it its own values for the call, so no
// object is made per fact) with the caller's probe of the atom's Domain
// (domain.h): it does what add does with that Fact, save the deleting; the
// Domain may keep the atom's arguments as its new tuple instead of a copy.
#ifndef ZORVANE_GROUNDER_ENGINE_EVALUATOR_H
#define ZORVANE_GROUNDER_ENGINE_EVALUATOR_H

#include <cstdint>
#include <vector>

#include "grounder/engine/hash_table.h"
#include "grounder/engine/interfaces.h"
#include "grounder/engine/object_pool.h"

namespace NS_MALTOR {

struct FactProbe;

namespace NS_OUTPUT {
class Atom;
class Fact;
class Rule;
}  // namespace NS_OUTPUT

// From the ObjectPool: each Program makes one.
class Evaluator : public PooledObject {
 public:
  Evaluator() = default;
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;
  virtual ~Evaluator() = default;

  // Keeps the Grounder and its output.
  virtual void initialize(Grounder* grounder);
  // Takes the object over.
  virtual void add(NS_OUTPUT::Object* object);
  // fact's head is a positive Atom (exactly that type) with a Domain, and
  // probe is what Domain::isFact(args, probe) left for its arguments. The
  // caller keeps the fact; its atom's arguments may be taken over by the
  // Domain (they are left empty then).
  virtual void addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe);
  virtual void evaluate() {}

 protected:
  Grounder* grounder_ = nullptr;         // not owned
  NS_OUTPUT::Output* output_ = nullptr;  // not owned
};

class BasicProgramEvaluator : public Evaluator {
 public:
  BasicProgramEvaluator() = default;
  ~BasicProgramEvaluator() override;

  // One empty atom table per predicate known now; more are added when an
  // atom of a later predicate arrives.
  void initialize(Grounder* grounder) override;
  // Records a Rule, derives the head of a Fact, ignores any other object;
  // enters the head atoms into their Domains in every case.
  void add(NS_OUTPUT::Object* object) override;
  void addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe) override;
  // Prints the least model as facts and clears everything.
  void evaluate() override;

  // Derived so far (for tests): the atom of predicate with these arguments.
  bool isDerived(int predicate, const ValueVector& args) const;

 private:
  enum State : int32_t { NOT_DERIVED = 0, DERIVED = 1, QUEUED = 2 };
  struct AtomRecord {
    int32_t state;
    int32_t firstWaiting;  // head of its list in waiting_, -1 for none
    Domain* domain;        // not owned
  };
  // One body occurrence seen underived: the rule that waits, and the next
  // occurrence of the same atom (-1 ends the list). All lists share one
  // vector, so an atom costs no allocation of its own.
  struct Waiting {
    int32_t rule;
    int32_t next;
  };
  struct RuleRecord {
    int32_t head;
    int32_t pending;  // body occurrences not yet derived
  };
  using AtomTable = ChainedHashTable<ValueVector, int32_t, ValueTupleTraits>;

  int32_t atomNumber(const NS_OUTPUT::Atom& atom);
  void recordRule(const NS_OUTPUT::Rule& rule);
  void derive(int32_t atom);

  std::vector<AtomTable> tables_;  // by predicate index
  std::vector<AtomRecord> atoms_;  // by atom number
  std::vector<Waiting> waiting_;   // the waiting lists of all atoms
  std::vector<RuleRecord> rules_;  // by rule number
  std::vector<int32_t> stack_;     // derivation worklist, reused
};

}  // namespace NS_MALTOR

#endif
