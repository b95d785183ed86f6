// A symbol storage with a few predicates, builders of object trees, and a
// writer that records nothing, for the output tests.
#ifndef ZORVANE_TESTS_GROUNDER_OUTPUT_OUTPUT_FIXTURE_H
#define ZORVANE_TESTS_GROUNDER_OUTPUT_OUTPUT_FIXTURE_H

#include <string>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/base/value.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"

namespace output_test {

using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

// Lets tests drive the output base without writing text: print and finalize are empty overrides,
// so what remains is the base's own atom numbering, tables and visibility. The two fixtures supply
// the input, interning names and predicates into one shared storage and building values, atoms and
// aggregates from the ids it returns. The tree fixture adds its predicates in the constructor, so
// they exist before a test hands the storage to an output.
class NullOutput : public NS_MALTOR::NS_OUTPUT::Output {
 public:
  NullOutput() : Output(nullptr) {}
  void print(NS_MALTOR::NS_OUTPUT::Object*) override {}
  void finalize(bool) override {}
};

class StorageFixture {
 public:
  int name(const std::string& text) { return storage.internString(text); }
  int pred(const std::string& text, int arity) { return storage.internPredicate(name(text), arity); }
  Value num(int n) { return Value(Value::INT, n); }
  Value sym(const std::string& text) { return Value(Value::STRING, name(text)); }
  Value fun(const std::string& f, const ValueVector& args) {
    return Value(Value::FUNCSYMBOL,
                 storage.internFuncSymbol(new NS_MALTOR::FuncSymbol(name(f), args)));
  }

  GlobalStorage storage;
};

// Predicates a, b, c, d of arity 0 and p/2, and builders of object trees.
class ObjectTreeFixture : public StorageFixture {
 public:
  using Atom = NS_MALTOR::NS_OUTPUT::Atom;
  using Aggregate = NS_MALTOR::NS_OUTPUT::Aggregate;
  using Conjunction = NS_MALTOR::NS_OUTPUT::Conjunction;
  using ObjectVector = NS_MALTOR::NS_OUTPUT::ObjectVector;

  ObjectTreeFixture() {
    for (const char* n : {"a", "b", "c", "d"}) pred(n, 0);
    pred("p", 2);
  }
  // Interns again rather than looking up, so a repeated name gives the same predicate and a name
  // beyond a to d adds a new one.
  Atom* at(const char* n, bool negated = false) { return new Atom(negated, pred(n, 0)); }
  Atom* no(const char* n) { return at(n, true); }
  Conjunction* body(ObjectVector lits) { return new Conjunction(lits); }
  // bounds: 1 the lower, 2 the upper, 3 both, 0 none.
  Aggregate* agg(bool negated, int type, int bounds, int lower, ObjectVector lits,
                 std::vector<int> weights, int upper) {
    // The unused bound is dropped: bounds 2 with lower 7 and upper 5 passes 5 alone, after the
    // weights, while a lower bound goes before the literals.
    switch (bounds) {
      case 3: return new Aggregate(negated, type, lower, lits, weights, upper);
      case 1: return new Aggregate(negated, type, lower, lits, weights);
      case 2: return new Aggregate(negated, type, lits, weights, upper);
      default: return new Aggregate(negated, type, lits, weights);
    }
  }
};

}  // namespace output_test

#endif
