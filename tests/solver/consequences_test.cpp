// Brave and cautious consequences of small clause sets against the union
// and intersection of their brute-force model sets, under several search
// strategies; the printed lines are compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "solver/clause.h"
#include "solver/consequences.h"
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

using zorvane_test::bruteForceModels;

bool holds(int x, uint32_t bits) {
  bool v = ((bits >> (std::abs(x) - 1)) & 1u) != 0;
  return x > 0 ? v : !v;
}

// A named atom standing for the signed variable `lit`.
struct Atom {
  std::string name;
  int lit;
};

SymbolTable makeTable(const std::vector<Atom>& atoms) {
  SymbolTable t;
  zorvane_test::appendSymbol(t, "", falseLiteral);  // atom 0
  for (const Atom& a : atoms) zorvane_test::appendSymbol(t, a.name, toLit(a.lit));
  zorvane_test::appendSymbol(t, "", toLit(1));  // unnamed: takes no part
  return t;
}

// Without a model nothing is printed: there are no consequences.
std::string expectedLine(int kind, const std::vector<Atom>& atoms, const Cnf& f) {
  std::vector<uint32_t> models = bruteForceModels(f);
  if (models.empty()) return "";
  std::string line = kind == CBConsequences::CAUTIOUS_CONSEQUENCES ? "Cautious" : "Brave";
  line += " consequences: \n";
  for (const Atom& a : atoms) {
    bool some = false;
    bool all = true;
    for (uint32_t m : models) {
      some |= holds(a.lit, m);
      all &= holds(a.lit, m);
    }
    if (kind == CBConsequences::CAUTIOUS_CONSEQUENCES ? all : some) line += a.name + " ";
  }
  return line + "\n";
}

// Checks every model it is handed against the formula.
class CheckedConsequences : public CBConsequences {
 public:
  CheckedConsequences(Solver& s, SymbolTable& t, int kind, bool quiet, const Cnf& f)
      : CBConsequences(s, t, kind, quiet), f_(f) {}
  void reportModel(Solver& s) override {
    if (s.numFreeVars() != 0 || !zorvane_test::satisfies(s, f_)) ++bad;
    ++models;
    CBConsequences::reportModel(s);
  }
  int bad = 0;
  int models = 0;

 private:
  const Cnf& f_;
};

struct Variant {
  const char* name;
  void (*configure)(Solver&, SolveParams&);
};
const Variant variants[] = {
    {"default", nullptr},
    {"no lookback", [](Solver& s, SolveParams&) { s.strategies().noLookback = 1; }},
    {"frequent restarts, reduce, shuffle", [](Solver&, SolveParams& p) {
       p.restartBase = 2;
       p.restartOuter = 6;
       p.reduceOnRestart = true;
       p.reduceBase = 50;
       p.shuffleFirst = 2;
       p.shuffleNext = 3;
     }},
    {"random decisions", [](Solver&, SolveParams& p) {
       p.randomFrequency = 0.5;
       p.restartFactor = 0;
       p.restartBase = 1;
     }},
    {"contracted exclusions", [](Solver& s, SolveParams&) { s.strategies().contraction = 3; }},
};

struct Outcome {
  std::string out;
  int models = 0;
  int bad = 0;
};

Outcome runConsequences(const Cnf& f, const std::vector<Atom>& atoms, int kind, bool quiet,
                    const Variant& v) {
  Outcome r;
  SymbolTable table = makeTable(atoms);
  Solver s;
  SolveParams p;
  if (v.configure) v.configure(s, p);
  bool ok = zorvane_test::load(s, f);
  CheckedConsequences en(s, table, kind, quiet, f);
  // The enumerator never prints models, even with a printer.
  StdOutPrinter printer;
  printer.symbolTable = &table;
  en.printer = &printer;
  p.enumerator = &en;
  testing::internal::CaptureStdout();
  if (ok) {
    EXPECT_FALSE(solve(s, 0, p));
  }
  en.endSearch(s);
  r.out = testing::internal::GetCapturedStdout();
  r.models = en.models;
  r.bad = en.bad;
  EXPECT_EQ(en.numModels(s), en.models != 0 ? 1u : 0u);
  EXPECT_EQ(s.stats().models, static_cast<uint64_t>(en.models));
  return r;
}

// The consequence lines of a non-quiet run: one after each model.
std::vector<std::string> blocks(const std::string& out) {
  std::vector<std::string> result;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t first = out.find('\n', pos);
    size_t second = out.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) break;
    result.push_back(out.substr(pos, second + 1 - pos));
    pos = second + 1;
  }
  return result;
}

struct Example {
  const char* name;
  Cnf f;
  std::vector<Atom> atoms;
};

std::vector<Example> examples() {
  std::vector<Example> out;
  // Models {a}, {b}, {a, b} over a, b, c: brave a b, cautious empty.
  out.push_back({"a or b, not c", {3, {{1, 2}, {-3}}}, {{"a", 1}, {"b", 2}, {"c", 3}}});
  // Models {a, b} and {a}: cautious a.
  out.push_back({"a, not c", {3, {{1}, {-3}}}, {{"a", 1}, {"b", 2}, {"c", 3}}});
  out.push_back({"hidden and negative atoms",
                 {4, {{1, 2, 3}, {-1, -2}, {-3, 4}}},
                 {{"#h", 1}, {"b", 2}, {"not_c", -3}, {"d", 4}, {"d_again", 4}}});
  out.push_back({"unsatisfiable", {2, {{1}, {-1, 2}, {-2}}}, {{"a", 1}, {"b", 2}}});
  std::mt19937 rng(4711);
  for (int i = 0; i < 12; ++i) {
    Example e;
    e.name = "random";
    e.f = zorvane_test::randomMixed(10, 14 + i, 3, 100 + i);
    for (int v = 1; v <= 10; ++v) {
      if (rng() % 4 == 0) continue;
      e.atoms.push_back({"p" + std::to_string(v), rng() % 3 == 0 ? -v : v});
    }
    out.push_back(e);
  }
  return out;
}

TEST(CBConsequences, UnionAndIntersectionOfAllModels) {
  for (const Example& e : examples()) {
    for (int kind : {0, 1}) {
      const std::string expected = expectedLine(kind, e.atoms, e.f);
      for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(e.name) + ", kind " + std::to_string(kind) + ", " + v.name);
        Outcome quiet = runConsequences(e.f, e.atoms, kind, true, v);
        EXPECT_EQ(quiet.bad, 0);
        EXPECT_EQ(quiet.out, expected);

        Outcome loud = runConsequences(e.f, e.atoms, kind, false, v);
        EXPECT_EQ(loud.bad, 0);
        std::vector<std::string> lines = blocks(loud.out);
        if (loud.models == 0) {
          EXPECT_EQ(loud.out, "");
        } else {
          ASSERT_EQ(lines.size(), static_cast<size_t>(loud.models)) << loud.out;
          EXPECT_EQ(lines.back(), expected);
        }
      }
    }
  }
}

TEST(CBConsequences, SetsChangeMonotonicallyFromModelToModel) {
  // Brave sets grow and cautious sets shrink; each block is a line of names.
  Cnf f;
  f.numVars = 9;
  f.clauses = {{1, 2, 3}, {-1, -2}, {4, 5, 6}, {-5, -6}, {7, -8}, {8, 9}};
  std::vector<Atom> atoms;
  for (int v = 1; v <= 9; ++v) atoms.push_back({"x" + std::to_string(v), v});
  for (int kind : {0, 1}) {
    Outcome r = runConsequences(f, atoms, kind, false, variants[0]);
    std::vector<std::string> lines = blocks(r.out);
    ASSERT_GT(lines.size(), 1u);
    std::set<std::string> previous;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string names = lines[i].substr(lines[i].find('\n') + 1);
      std::set<std::string> now;
      size_t pos = 0;
      for (size_t blank; (blank = names.find(' ', pos)) != std::string::npos; pos = blank + 1) {
        now.insert(names.substr(pos, blank - pos));
      }
      if (i > 0) {
        const std::set<std::string>& small = kind == 0 ? previous : now;
        const std::set<std::string>& large = kind == 0 ? now : previous;
        for (const std::string& n : small) EXPECT_TRUE(large.count(n)) << n;
      }
      previous = now;
    }
  }
}

TEST(CBConsequences, MarkBitsHoldTheSet) {
  Cnf f{3, {{1}, {-3}}};
  std::vector<Atom> atoms = {{"a", 1}, {"b", 2}, {"c", 3}};
  SymbolTable table = makeTable(atoms);
  Solver s;
  ASSERT_TRUE(zorvane_test::load(s, f));
  {
    CBConsequences en(s, table, CBConsequences::CAUTIOUS_CONSEQUENCES, true);
    for (size_t i = 1; i <= 3; ++i) EXPECT_TRUE(isMarked(table.entries[i].lit));
    EXPECT_FALSE(isMarked(table.entries[0].lit));
    EXPECT_FALSE(isMarked(table.entries[4].lit));
    for (size_t i = 1; i <= 3; ++i) EXPECT_TRUE(s.state(varOf(table.entries[i].lit)).isFrozen());
    SolveParams p;
    p.enumerator = &en;
    testing::internal::CaptureStdout();
    solve(s, 0, p);
    en.endSearch(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cautious consequences: \na \n");
  }
  EXPECT_TRUE(isMarked(table.entries[1].lit));
  EXPECT_FALSE(isMarked(table.entries[2].lit));
  EXPECT_FALSE(isMarked(table.entries[3].lit));
  EXPECT_EQ(unmarked(table.entries[1].lit), posLit(1));
}

TEST(CBConsequences, LiteralsOfVariablesTheSolverNeverGotAreIgnored) {
  // A program found inconsistent while being built can leave such literals
  // in the table; the enumerator is still made and reports at the end.
  SymbolTable table =
      zorvane_test::symbolTable({{"", falseLiteral}, {"a", posLit(7)}, {"b", negLit(9)}});
  Solver s;
  s.addVar(ATOM_VAR);
  CBConsequences en(s, table, CBConsequences::CAUTIOUS_CONSEQUENCES, false);
  testing::internal::CaptureStdout();
  en.printConsequences();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cautious consequences: \na b \n");
  // No model was found: no consequences and no answer to count.
  testing::internal::CaptureStdout();
  en.endSearch(s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(en.numModels(s), 0u);
}

// Every general watch must belong to a constraint the solver still owns.
bool watchesBelongToSolver(const Solver& s) {
  std::set<const Constraint*> owned(s.constraints().begin(), s.constraints().end());
  owned.insert(s.learnts().begin(), s.learnts().end());
  for (Var v = 0; v <= s.numVars(); ++v) {
    for (Literal p : {posLit(v), negLit(v)}) {
      for (const ConstraintWatch& w : s.watches(p).general) {
        if (!owned.count(w.constraint)) return false;
      }
    }
  }
  return true;
}

TEST(CBConsequences, DestructionRemovesTheWatchesOfTheLastExclusion) {
  // Stopping after the first model leaves the exclusion clause of that
  // model in place; once the enumerator is gone the solver must be usable.
  // Exactly one of each pair holds, all above level 0: every first model
  // collects four literals, for brave and for cautious.
  Cnf f;
  f.numVars = 8;
  for (int v = 1; v <= 8; v += 2) {
    f.clauses.push_back({v, v + 1});
    f.clauses.push_back({-v, -(v + 1)});
  }
  std::vector<Atom> atoms;
  for (int v = 1; v <= 8; ++v) atoms.push_back({"x" + std::to_string(v), v});
  for (int kind : {0, 1}) {
    SymbolTable table = makeTable(atoms);
    Solver s;
    ASSERT_TRUE(zorvane_test::load(s, f));
    auto* en = new CBConsequences(s, table, kind, true);
    SolveParams p;
    p.enumerator = en;
    EXPECT_TRUE(solve(s, 1, p));
    EXPECT_FALSE(watchesBelongToSolver(s)) << "the exclusion clause is watched";
    delete en;
    EXPECT_TRUE(watchesBelongToSolver(s));

    zorvane_test::CheckingEnumerator all(f);
    p.enumerator = &all;
    solve(s, 0, p);
    EXPECT_EQ(all.bad, 0);
    EXPECT_GT(all.models.size(), 0u);
  }
}

}  // namespace
}  // namespace Plenk
