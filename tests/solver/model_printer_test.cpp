// Answer and DIMACS printing of every model of small clause sets, compared
// byte for byte with output rebuilt from the models themselves; the model
// sets are cross-checked by brute force.
#include <gtest/gtest.h>

#include "tests/support/stub_extension.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "extension/csp_solver.h"
#include "solver/model_printer.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"
#include "tests/support/cnf.h"
#include "tests/support/symbol_tables.h"

namespace Plenk {
namespace {

using zorvane_test::Cnf;
using zorvane_test::toLit;

// All models of f as bit sets (bit v-1 = variable v true).
std::set<uint32_t> modelSet(const Cnf& f) {
  std::vector<uint32_t> all = zorvane_test::bruteForceModels(f);
  return std::set<uint32_t>(all.begin(), all.end());
}

// Hands each model to the printer and records it in the order found.
class RecordingEnumerator : public Enumerator {
 public:
  explicit RecordingEnumerator(int numVars) : numVars_(numVars) {}
  void reportModel(Solver& s) override {
    uint32_t bits = 0;
    for (int v = 1; v <= numVars_; ++v) {
      if (s.isTrue(posLit(static_cast<Var>(v)))) bits |= 1u << (v - 1);
    }
    models.push_back(bits);
    Enumerator::reportModel(s);
  }
  std::vector<uint32_t> models;

 private:
  int numVars_;
};

// Literal of the signed variable x under the model bits.
bool holds(int x, uint32_t bits) {
  if (x == 0) return false;
  bool v = ((bits >> (std::abs(x) - 1)) & 1u) != 0;
  return x > 0 ? v : !v;
}

struct Named {
  const char* name;
  int lit;  // signed variable; 0: the entry keeps the constant false
  bool constantTrue;
  bool marked;  // mark bit set, as consequences leave it
};

TEST(StdOutPrinter, AnswersOfAllModels) {
  // x1 v x2, -x2 v x3, -x4 v -x1: eight models over four variables.
  Cnf f;
  f.numVars = 4;
  f.clauses = {{1, 2}, {-2, 3}, {-4, -1}};
  const std::vector<Named> named = {
      {"", 0, false, false},        // atom 0, never printed
      {"a", 1, false, false},
      {"b", 2, false, true},        // the mark bit must not matter
      {"#aux", 3, false, false},    // hidden
      {"", 4, false, false},        // unnamed
      {"not_d", -4, false, false},  // an atom standing for a negative literal
      {"never", 0, false, false},
      {"always", 0, true, false},
      {"c d", 3, false, false},     // blanks belong to the name
  };
  SymbolTable table;
  for (const Named& n : named) {
    Literal lit = n.constantTrue ? trueLiteral : (n.lit == 0 ? falseLiteral : toLit(n.lit));
    if (n.marked) lit |= markBit;
    zorvane_test::appendSymbol(table, n.name, lit);
  }

  Solver s;
  ASSERT_TRUE(zorvane_test::load(s, f));
  StdOutPrinter printer;
  printer.symbolTable = &table;
  RecordingEnumerator en(f.numVars);
  en.printer = &printer;
  SolveParams p;
  p.enumerator = &en;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(solve(s, 0, p));
  std::string out = testing::internal::GetCapturedStdout();

  std::set<uint32_t> found(en.models.begin(), en.models.end());
  EXPECT_EQ(found.size(), en.models.size());
  EXPECT_EQ(found, modelSet(f));

  std::string expected;
  for (size_t i = 0; i < en.models.size(); ++i) {
    expected += "Answer: " + std::to_string(i + 1) + "\n";
    for (const Named& n : named) {
      if (*n.name == '\0' || *n.name == '#') continue;
      if (n.constantTrue || holds(n.lit, en.models[i])) expected += std::string(n.name) + " ";
    }
    expected += "\n";
  }
  EXPECT_EQ(out, expected);
}

// Prints a fixed text as the extension's values.
class PrintingExtension : public zorvane_test::StubExtension {
 public:
  void printAssignment() override { std::fputs("f(1)=3 g=a ", stdout); }
};

TEST(StdOutPrinter, ExtensionValuesFollowTheAtoms) {
  Cnf f;
  f.numVars = 2;
  f.clauses = {{1}, {-2}};
  SymbolTable table =
      zorvane_test::symbolTable({{"", falseLiteral}, {"a", posLit(1)}, {"b", posLit(2)}});
  Solver s;
  PrintingExtension ext;
  ext.setSolver(s);
  ASSERT_TRUE(zorvane_test::load(s, f));
  StdOutPrinter printer;
  printer.symbolTable = &table;
  Enumerator en;
  en.printer = &printer;
  SolveParams p;
  p.enumerator = &en;
  testing::internal::CaptureStdout();
  solve(s, 0, p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Answer: 1\na f(1)=3 g=a \n");
}

struct DimacsCase {
  int numVars;
  std::vector<int> falseVars;
  const char* expected;
};

TEST(StdOutPrinter, DimacsLinesOfTenValues) {
  const DimacsCase cases[] = {
      {0, {}, "c Model: 1\nv 0 \n"},
      {3, {2}, "c Model: 1\nv 1 -2 3 0 \n"},
      {10, {10}, "c Model: 1\nv 1 2 3 4 5 6 7 8 9 -10 0 \n"},
      {12, {2}, "c Model: 1\nv 1 -2 3 4 5 6 7 8 9 10\nv 11 12 0 \n"},
      {21, {11, 20},
       "c Model: 1\nv 1 2 3 4 5 6 7 8 9 10\nv -11 12 13 14 15 16 17 18 19 -20\nv 21 0 \n"},
  };
  for (const DimacsCase& c : cases) {
    // Unit clauses fix the one model.
    Cnf f;
    f.numVars = c.numVars;
    for (int v = 1; v <= c.numVars; ++v) {
      bool isFalse = false;
      for (int x : c.falseVars) isFalse |= x == v;
      f.clauses.push_back({isFalse ? -v : v});
    }
    Solver s;
    ASSERT_TRUE(zorvane_test::load(s, f));
    StdOutPrinter printer;
    Enumerator en;
    en.printer = &printer;
    SolveParams p;
    p.enumerator = &en;
    testing::internal::CaptureStdout();
    solve(s, 0, p);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.numVars << " variables";
  }
}

TEST(StdOutPrinter, DimacsModelsAreNumbered) {
  // Two free variables: four models, numbered 1 to 4 in the order found.
  Cnf f;
  f.numVars = 2;
  Solver s;
  ASSERT_TRUE(zorvane_test::load(s, f));
  StdOutPrinter printer;
  RecordingEnumerator en(f.numVars);
  en.printer = &printer;
  SolveParams p;
  p.enumerator = &en;
  testing::internal::CaptureStdout();
  solve(s, 0, p);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(en.models.size(), 4u);
  std::string expected;
  for (size_t i = 0; i < en.models.size(); ++i) {
    expected += "c Model: " + std::to_string(i + 1) + "\nv ";
    expected += (en.models[i] & 1u) ? "1 " : "-1 ";
    expected += (en.models[i] & 2u) ? "2 " : "-2 ";
    expected += "0 \n";
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace Plenk
