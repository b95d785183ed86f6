// A Grounder with an extension for symbol ids, and short builders of the
// language's terms for the tests.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_LANGUAGE_FIXTURE_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_LANGUAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extension/csp_constraint.h"
#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/interfaces.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/variable.h"
#include "tests/support/term_list.h"

namespace language_test {

using namespace NS_MALTOR;

// Keeps what preprocessing hands out, with its kind.
struct Collector : Expandable {
  std::vector<std::unique_ptr<Literal>> literals;
  std::vector<int> kinds;
  void appendLiteral(Literal* literal, int kind) override {
    // Takes over the raw pointer; the literal lives as long as the collector unless a test
    // releases it.
    literals.emplace_back(literal);
    kinds.push_back(kind);
  }
};

// Supplies a grounder with a constraint solver attached and small factories for terms and
// literals. The factories return new objects through raw pointers, which the caller must wrap or
// pass on to an owning term or literal. Names become ids through the grounder's string table, so
// two calls with the same name yield separate objects that mean the same variable or predicate.
class LanguageTest : public ::testing::Test {
 protected:
  LanguageTest() : grounder(GrounderOptions()), csp(false, false, false, 1, false) {
    // Done in the body because csp is declared after grounder and is not yet built when the
    // grounder is.
    grounder.setCSPSolver(&csp);
  }

  int str(const std::string& text) { return grounder.internString(text); }
  Variable* var(const std::string& name) { return new Variable(&grounder, str(name)); }
  int uid(const std::string& name) { return grounder.registerVar(str(name)); }
  static Constant* num(int n) { return new Constant(Value(Value::INT, n)); }
  Constant* sym(const std::string& name) { return new Constant(Value(Value::STRING, str(name))); }
  Value symValue(const std::string& name) { return Value(Value::STRING, str(name)); }
  static Value intValue(int n) { return Value(Value::INT, n); }
  void bind(const std::string& name, const Value& value) { grounder.setValue(uid(name), value, 0); }
  PredicateLiteral* atom(const std::string& name, std::initializer_list<Term*> args = {},
                         bool neg = false) {
    auto* literal = new PredicateLiteral(&grounder, str(name), termList(args));
    literal->setNeg(neg);
    return literal;
  }

  template <class T>
  std::string printed(const T& object) {
    std::ostringstream out;
    object.print(&grounder, out);
    return out.str();
  }
  std::string printed(const Value& value) {
    std::ostringstream out;
    value.print(&grounder, out);
    return out.str();
  }
  // The text of a leaf: the integer, or the name of the symbol id.
  std::string leafText(const CSPConstraint& leaf) {
    if (leaf.getType() == CSPConstraint::INTEGER) return std::to_string(leaf.getInteger());
    if (leaf.getType() == CSPConstraint::SYMBOL) return "sym:" + csp.symbolName(leaf.getSymbol());
    // Other leaf types give a text that no expected integer or symbol matches, so a comparison
    // shows the type number it met.
    return "type " + std::to_string(leaf.getType());
  }

  Grounder grounder;
  Plenk::NerifSolver csp;
};

// The message of the MaltorException that f throws, or "" when it throws
// none.
template <class F>
std::string errorOf(F&& f) {
  // Only MaltorException is turned into text; any other exception passes through and fails the
  // test that called this.
  try {
    f();
  } catch (const MaltorException& e) {
    return e.what();
  }
  return std::string();
}

}  // namespace language_test

#endif
