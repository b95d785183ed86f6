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
// (domain.h): it does what add does with that Fact, save the deleting.
// addRule takes the commonest rule, an atom head over a body of positive
// atoms, the same way: as the atoms' values and Domain probes, no object.
//
// The least model's atom table. The model is printed in the walk order of
// one chained table per predicate over every atom the evaluator met (heads
// and body atoms of the rules recorded, facts), and in a recursive
// component most of those are candidates that never fire. So the table
// keeps no keys: each atom is numbered on its Domain entry (Domain::tag),
// found by the search that the fact test of the rule already made, and the
// table is only its ordered chains (OrderChains: the bucket array and, per
// atom, the next atom and the hash), grown and linked by the rules of
// hash_table.h on exactly the calls the keyed table would see. An atom not
// (yet) in its Domain, a body atom that no head has given, waits in a small
// keyed table of its predicate until a head or fact enters it. The tuple is
// then held once, by the Domain.
#ifndef ZORVANE_GROUNDER_ENGINE_EVALUATOR_H
#define ZORVANE_GROUNDER_ENGINE_EVALUATOR_H

#include <cstdint>
#include <vector>

#include "grounder/base/block_array.h"
#include "grounder/base/domain.h"
#include "grounder/base/hash_table.h"
#include "grounder/base/large_array_allocator.h"
#include "grounder/engine/interfaces.h"
#include "grounder/base/object_pool.h"

namespace NS_MALTOR {

namespace NS_OUTPUT {
class Atom;
class Fact;
class Rule;
}  // namespace NS_OUTPUT

// A positive ground atom handed to Evaluator::addRule: its Domain and
// predicate index, its values (the caller's, read during the call) and what
// Domain::isFact(values, probe) left, which said no.
struct GroundAtom {
  Domain* domain;
  int32_t predicate;
  const ValueVector* values;
  FactProbe probe;
};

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
  // caller keeps the fact, its atom's arguments included.
  virtual void addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe);
  // The rule head :- body[0], ..., body[size - 1] (size > 0), as add would
  // take it as a Rule of Atoms; the atoms are the caller's.
  virtual void addRule(const GroundAtom& head, const GroundAtom* body, size_t size);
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
  void addRule(const GroundAtom& head, const GroundAtom* body, size_t size) override;
  // Prints the least model as facts and clears everything.
  void evaluate() override;

  // Derived so far (for tests): the atom of predicate with these arguments.
  bool isDerived(int predicate, const ValueVector& args) const;

 private:
  enum State : int8_t { NOT_DERIVED = 0, DERIVED = 1, QUEUED = 2 };
  // An atom is a record and its flags, kept apart so that a record takes
  // 16 bytes; its hash is read from the entry that holds its tuple.
  struct AtomRecord {
    // Where its tuple is: its Domain entry (inDomain), else its entry in
    // its predicate's table of atoms without one.
    const void* where;
    int32_t firstWaiting;  // head of its list in waiting_, -1 for none
    int32_t next;          // next atom of its chain in its predicate's table, -1 ends
  };
  struct AtomFlags {
    int8_t state;
    bool inDomain;
  };
  // One body occurrence seen underived: the rule that waits, and the next
  // occurrence of the same atom (-1 ends the list). All lists share one
  // array, so an atom costs no allocation of its own. A rule that waits
  // for one occurrence only, the closure rule's case, has no record: its
  // occurrence names the head, as -1 - head.
  struct Waiting {
    int32_t rule;
    int32_t next;
  };
  struct RuleRecord {
    int32_t head;
    int32_t pending;  // body occurrences not yet derived
  };
  using Unentered = ChainedHashTable<ValueVector, int32_t, ValueTupleTraits>;
  // One predicate's atom table: the ordered chains of a chained table of
  // its atoms, linked through AtomRecord::next, with the keyed table's
  // growth (193 buckets at first, grown for size + 1 before every call).
  using ChainBuckets = std::vector<int32_t, LargeArrayAllocator<int32_t>>;
  struct OrderChains {
    ChainBuckets buckets = ChainBuckets(hashTableBucketCount(100), -1);
    size_t size = 0;
    Domain* domain = nullptr;  // of its atoms; not owned
    Unentered unentered{0};    // its atoms without a Domain entry
  };

  OrderChains& chainsOf(int32_t predicate, Domain* domain);
  // The keyed table's growth rule, before each call for an atom.
  void reserve(OrderChains& chains, size_t n);
  // A new atom, pushed onto the front of its chain.
  int32_t newAtom(OrderChains& chains, uint32_t hash, const void* where, bool inDomain);
  // The number of the atom whose Domain entry is entry, numbering it when
  // new; the keyed table's insertion of the atom.
  int32_t atomNumber(OrderChains& chains, Domain::Entry* entry);
  // The same for an atom with no Domain entry, of these values and hash.
  int32_t unenteredNumber(OrderChains& chains, const ValueVector& values, uint32_t hash);
  // An object's atom, entering nothing into its Domain.
  int32_t atomNumber(const NS_OUTPUT::Atom& atom);
  void recordRule(const NS_OUTPUT::Rule& rule);
  // After the head h: waits on body atoms not derived, or derives h.
  void recordBody(int32_t h, const int32_t* body, size_t size);
  void derive(int32_t atom);
  // ValueTupleTraits::hash of the atom's values.
  uint32_t hashOf(int32_t atom) const;

  std::vector<OrderChains> tables_;  // by predicate index
  // In blocks: they grow by millions in a recursive component, and a
  // doubling vector would hold an old and a new copy at its peak.
  BlockArray<AtomRecord, 14> atoms_;  // by atom number
  BlockArray<AtomFlags, 14> flags_;   // by atom number
  BlockArray<Waiting, 14> waiting_;   // the waiting lists of all atoms
  BlockArray<RuleRecord, 14> rules_;  // by rule number
  std::vector<int32_t> stack_;     // derivation worklist, reused
  std::vector<int32_t> bodyAtoms_;           // a rule's body numbers, reused
  std::vector<Domain::Entry*> bodyEntries_;  // addRule's body entries, reused
};

}  // namespace NS_MALTOR

#endif
