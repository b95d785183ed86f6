// Ground statement trees for the tests of the smodels conversion and its
// writers: a plain description of small ground programs over the atoms
// a1 .. an, the object trees built from it, random programs, an answer-set
// enumerator over the description that shares no code with the converter,
// and the solving of a filled program builder.
//
// Meaning of the description (the lparse reading of weight constraints): M
// is an answer set when M equals the least set X closed under the rules
// whose bodies hold, where positive atoms are read in X and everything
// negative in M. An aggregate's lower bound (the upper one for MIN) is read
// like a body: positive elements in X, negated ones in M; its other bound,
// and a negated aggregate as a whole, are read in M. A negative sum weight
// w on l counts as weight -w on the complement of l with both bounds raised
// by -w. A head aggregate derives its positive elements that are in M, and
// M must satisfy it whenever the rule's body holds in M; an integrity
// constraint's body must not hold in M; compute atoms are required true or
// false.
#ifndef ZORVANE_TESTS_GROUNDER_OUTPUT_GROUND_TREES_H
#define ZORVANE_TESTS_GROUNDER_OUTPUT_GROUND_TREES_H

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/run_setup.h"
#include "extension/csp_solver.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"
#include "logic_program/program_builder.h"
#include "solver/symbol_table.h"
#include "output_fixture.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace tree_test {

namespace out = NS_MALTOR::NS_OUTPUT;

struct Elem {
  int atom;  // 1 .. numAtoms
  bool negated;
  int weight;
};

// An aggregate of a small ground program, over its atoms.
struct SmallAggregate {
  int type = out::Aggregate::COUNT;
  bool negated = false;
  int bounds = 0;
  int lower = 0;
  int upper = 0;
  std::vector<Elem> elems;
};

struct BodyItem {
  bool isAggregate = false;
  Elem atom{1, false, 1};
  SmallAggregate aggregate;
};

struct Statement {
  enum Kind { RULE, FACT, INTEGRITY, COMPUTE, MINIMIZE, MAXIMIZE };
  Kind kind = RULE;
  bool headIsAggregate = false;
  int head = 1;  // head atom
  SmallAggregate headAggregate;
  std::vector<BodyItem> body;
  std::vector<Elem> elems;  // compute and optimize statements
};

// A small ground program over the atoms a1 .. a<numAtoms>.
struct SmallGroundProgram {
  int numAtoms = 0;
  std::vector<Statement> statements;
};

using AnswerSet = std::set<std::string>;
using AnswerSets = std::set<AnswerSet>;

inline std::string atomName(int a) { return "a" + std::to_string(a); }

// Predicates a1 .. an, interned in that order (a_i has index i - 1).
class TreeBuilder : public output_test::StorageFixture {
 public:
  explicit TreeBuilder(int numAtoms) {
    for (int a = 1; a <= numAtoms; ++a) pred(atomName(a), 0);
  }
  out::Atom* atom(const Elem& e) { return new out::Atom(e.negated, e.atom - 1); }
  out::Aggregate* aggregate(const SmallAggregate& s) {
    out::ObjectVector lits;
    std::vector<int> weights;
    for (const Elem& e : s.elems) {
      lits.push_back(atom(e));
      if (s.type != out::Aggregate::COUNT) weights.push_back(e.weight);
    }
    switch (s.bounds) {
      case 1: return new out::Aggregate(s.negated, s.type, s.lower, lits, weights);
      case 2: return new out::Aggregate(s.negated, s.type, lits, weights, s.upper);
      case 3: return new out::Aggregate(s.negated, s.type, s.lower, lits, weights, s.upper);
      default: return new out::Aggregate(s.negated, s.type, lits, weights);
    }
  }
  std::unique_ptr<out::Object> statement(const Statement& st) {
    out::ObjectVector lits;
    std::vector<int> weights;
    if (st.kind == Statement::COMPUTE || st.kind == Statement::MINIMIZE ||
        st.kind == Statement::MAXIMIZE) {
      for (const Elem& e : st.elems) {
        lits.push_back(atom(e));
        weights.push_back(e.weight);
      }
      if (st.kind == Statement::COMPUTE) return std::make_unique<out::Compute>(lits, 1);
      return std::make_unique<out::Optimize>(
          st.kind == Statement::MAXIMIZE ? out::Optimize::MAXIMIZE : out::Optimize::MINIMIZE,
          lits, weights);
    }
    for (const BodyItem& b : st.body) {
      lits.push_back(b.isAggregate ? static_cast<out::Object*>(aggregate(b.aggregate))
                                   : atom(b.atom));
    }
    auto head = [&]() -> out::Object* {
      if (st.headIsAggregate) return aggregate(st.headAggregate);
      return atom(Elem{st.head, false, 1});
    };
    switch (st.kind) {
      case Statement::FACT: return std::make_unique<out::Fact>(head());
      case Statement::INTEGRITY:
        return std::make_unique<out::Integrity>(new out::Conjunction(lits));
      default: {
        out::Object* h = head();
        return std::make_unique<out::Rule>(h, new out::Conjunction(lits));
      }
    }
  }
  // initialize, every statement, finalize(true).
  void feed(out::Output& output, const SmallGroundProgram& program) {
    output.initialize(&storage, storage.getPredicates());
    for (const Statement& st : program.statements) {
      std::unique_ptr<out::Object> tree = statement(st);
      output.print(tree.get());
    }
    output.finalize(true);
  }
};

// ---- the meaning of a description --------------------------------------------

class Meaning {
 public:
  explicit Meaning(const SmallGroundProgram& program) : program_(program) {}

  // All answer sets, by brute force over the atoms.
  AnswerSets answerSets() const {
    AnswerSets result;
    const int n = program_.numAtoms;
    for (uint32_t m = 0; m < (1u << n); ++m) {
      if (!stable(m)) continue;
      AnswerSet names;
      for (int a = 1; a <= n; ++a) {
        if (in(m, a)) names.insert(atomName(a));
      }
      result.insert(names);
    }
    return result;
  }

 private:
  static bool in(uint32_t set, int a) { return ((set >> (a - 1)) & 1u) != 0; }
  // Whether e holds: positive elements read in x, negated ones in m.
  static bool holds(const Elem& e, uint32_t x, uint32_t m) {
    return e.negated ? !in(m, e.atom) : in(x, e.atom);
  }

  // The aggregate's bound that reads positive elements in x ("lower"
  // part), and the one read in m; each true without its bound.
  static bool readPart(const SmallAggregate& s, uint32_t x, uint32_t m, bool lowerPart) {
    const bool isMin = s.type == out::Aggregate::MIN;
    // MIN's upper bound is the one read like a body.
    const int flag = (lowerPart != isMin) ? out::Aggregate::LOWER : out::Aggregate::UPPER;
    if ((s.bounds & flag) == 0) return true;
    if (s.type == out::Aggregate::MAX || isMin) {
      for (const Elem& e : s.elems) {
        if (!holds(e, x, m)) continue;
        if (s.type == out::Aggregate::MAX) {
          if (flag == out::Aggregate::LOWER && e.weight >= s.lower) return true;
          if (flag == out::Aggregate::UPPER && e.weight > s.upper) return false;
        } else {
          if (flag == out::Aggregate::UPPER && e.weight <= s.upper) return true;
          if (flag == out::Aggregate::LOWER && e.weight < s.lower) return false;
        }
      }
      // No element reached the bound: the holds part fails, the breaks
      // part is not violated.
      return !lowerPart;
    }
    // COUNT and SUM: weights normalised to non-negative ones.
    int64_t sum = 0, raise = 0;
    for (const Elem& e : s.elems) {
      const int64_t w = s.type == out::Aggregate::COUNT ? 1 : e.weight;
      if (w >= 0) {
        if (holds(e, x, m)) sum += w;
      } else {
        raise -= w;
        const Elem complement{e.atom, !e.negated, 0};
        if (holds(complement, x, m)) sum -= w;
      }
    }
    if (flag == out::Aggregate::LOWER) return sum >= int64_t{s.lower} + raise;
    return sum <= int64_t{s.upper} + raise;
  }

  static bool aggregateHolds(const SmallAggregate& s, uint32_t x, uint32_t m) {
    return readPart(s, x, m, true) && readPart(s, m, m, false);
  }

  static bool bodyHolds(const Statement& st, uint32_t x, uint32_t m) {
    for (const BodyItem& b : st.body) {
      if (!b.isAggregate) {
        if (!holds(b.atom, x, m)) return false;
      } else if (b.aggregate.negated) {
        if (aggregateHolds(b.aggregate, m, m)) return false;
      } else if (!aggregateHolds(b.aggregate, x, m)) {
        return false;
      }
    }
    return true;
  }

  bool stable(uint32_t m) const {
    uint32_t x = 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (const Statement& st : program_.statements) {
        if (st.kind != Statement::RULE && st.kind != Statement::FACT) continue;
        if (!bodyHolds(st, x, m)) continue;
        uint32_t derived = 0;
        if (!st.headIsAggregate) {
          derived = 1u << (st.head - 1);
        } else {
          for (const Elem& e : st.headAggregate.elems) {
            if (!e.negated && in(m, e.atom)) derived |= 1u << (e.atom - 1);
          }
        }
        if ((x | derived) != x) {
          x |= derived;
          changed = true;
        }
      }
    }
    if (x != m) return false;
    for (const Statement& st : program_.statements) {
      switch (st.kind) {
        case Statement::INTEGRITY:
          if (bodyHolds(st, m, m)) return false;
          break;
        case Statement::RULE:
        case Statement::FACT:
          if (st.headIsAggregate && bodyHolds(st, m, m) &&
              !aggregateHolds(st.headAggregate, m, m)) {
            return false;
          }
          break;
        case Statement::COMPUTE:
          for (const Elem& e : st.elems) {
            if (in(m, e.atom) == e.negated) return false;
          }
          break;
        default: break;
      }
    }
    return true;
  }

  const SmallGroundProgram& program_;
};

// ---- random programs ----------------------------------------------------------

// Small normal programs with aggregates of the four convertible types in
// bodies and heads (head aggregates are the choices), even loops, negated
// aggregates, negative bounds and weights, bounds
// at the edge of the 32-bit range, integrity constraints and sometimes a
// compute statement; no disjunctions and no optimize statements.
inline SmallGroundProgram randomSmallProgram(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  SmallGroundProgram program;
  program.numAtoms = pick(3, 5);
  auto elem = [&](int wlo, int whi) {
    return Elem{pick(1, program.numAtoms), pick(0, 3) == 0, pick(wlo, whi)};
  };
  auto aggregate = [&](bool inBody) {
    SmallAggregate s;
    const int types[] = {out::Aggregate::COUNT, out::Aggregate::SUM, out::Aggregate::MAX,
                         out::Aggregate::MIN};
    s.type = types[pick(0, 3)];
    s.negated = inBody && pick(0, 3) == 0;
    s.bounds = pick(0, 9) == 0 ? 0 : pick(1, 3);
    const bool sum = s.type == out::Aggregate::SUM;
    for (int k = pick(inBody ? 0 : 1, 3); k > 0; --k) {
      s.elems.push_back(elem(sum ? -2 : -1, sum ? 3 : 4));
    }
    if (s.bounds & out::Aggregate::LOWER) s.lower = pick(-2, 4);
    if (s.bounds & out::Aggregate::UPPER) s.upper = pick(s.lower - 1, 4);
    // Bounds at the top of the range: an upper bound that nothing can break
    // and a lower bound that negative weights raise beyond the range.
    if (pick(0, 14) == 0) {
      if (s.bounds & out::Aggregate::UPPER) s.upper = INT32_MAX;
      else if (s.bounds & out::Aggregate::LOWER) s.lower = INT32_MAX;
    }
    return s;
  };
  // Sometimes an even loop a :- not b. b :- not a.
  if (pick(0, 2) == 0) {
    const int x = pick(1, program.numAtoms);
    const int y = pick(1, program.numAtoms);
    for (const auto& [head, other] : {std::make_pair(x, y), std::make_pair(y, x)}) {
      Statement st;
      st.head = head;
      BodyItem b;
      b.atom = Elem{other, true, 1};
      st.body.push_back(b);
      program.statements.push_back(st);
    }
  }
  const int numStatements = pick(2, 6);
  for (int i = 0; i < numStatements; ++i) {
    Statement st;
    const int kind = pick(0, 19);
    if (kind < 2) {
      st.kind = Statement::INTEGRITY;
    } else if (kind < 4) {
      st.kind = Statement::FACT;
    } else if (kind == 4) {
      st.kind = Statement::COMPUTE;
      st.elems.push_back(elem(1, 1));
      program.statements.push_back(st);
      continue;
    }
    st.headIsAggregate = st.kind != Statement::INTEGRITY && pick(0, 2) == 0;
    if (st.headIsAggregate) {
      st.headAggregate = aggregate(false);
    } else {
      st.head = pick(1, program.numAtoms);
    }
    if (st.kind != Statement::FACT) {
      for (int k = pick(st.kind == Statement::INTEGRITY ? 1 : 0, 3); k > 0; --k) {
        BodyItem b;
        b.isAggregate = pick(0, 3) == 0;
        if (b.isAggregate) {
          b.aggregate = aggregate(true);
        } else {
          b.atom = elem(1, 1);
        }
        st.body.push_back(b);
      }
    }
    program.statements.push_back(st);
  }
  return program;
}

// ---- solving ----------------------------------------------------------------------

// The solve options of these tests: the unfounded-set check, no
// equivalence preprocessing.
inline ProgramSetup treeSetup() {
  ProgramSetup setup;
  setup.eqIterations = 0;
  return setup;
}

// A builder started with the unfounded-set check, as the application does.
inline void startBuilder(Plenk::ProgramBuilder& b) { startProgram(b, treeSetup()); }

// Ends b's program and enumerates every answer set as the set of names of
// its true named atoms; none when the program is inconsistent.
inline AnswerSets solveBuilder(Plenk::ProgramBuilder& b, Plenk::CSPSolver* extension = nullptr) {
  Plenk::Solver s;
  AnswerSets result;
  Plenk::SymbolTable symbols;
  // A minimize statement's enumerator is not used: every model is collected.
  std::unique_ptr<Plenk::Enumerator> unused;
  if (!endProgram(b, s, extension, treeSetup(), symbols, unused)) return result;
  struct Collect : Plenk::Enumerator {
    const Plenk::SymbolTable* table;
    AnswerSets* out;
    void reportModel(Plenk::Solver& solver) override {
      AnswerSet m;
      for (const Plenk::SymbolEntry& e : table->entries) {
        if (e.nameSize != 0 && solver.isTrue(Plenk::unmarked(e.lit))) {
          m.insert(std::string(table->name(e)));
        }
      }
      out->insert(m);
    }
  } collect;
  collect.table = &symbols;
  collect.out = &result;
  Plenk::SolveParams params;
  params.enumerator = &collect;
  Plenk::solve(s, 0, params);
  return result;
}

}  // namespace tree_test

#endif
