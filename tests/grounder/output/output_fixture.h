// A symbol storage with a few predicates, and a writer that records
// nothing, for the output tests.
#ifndef ZORVANE_TESTS_GROUNDER_OUTPUT_OUTPUT_FIXTURE_H
#define ZORVANE_TESTS_GROUNDER_OUTPUT_OUTPUT_FIXTURE_H

#include <string>

#include "grounder/engine/global_storage.h"
#include "grounder/engine/value.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"

namespace output_test {

using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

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

}  // namespace output_test

#endif
