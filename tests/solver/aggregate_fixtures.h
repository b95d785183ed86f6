// Small random problems of clauses, weight constraints and minimize levels,
// built through the solver API, with references independent of the solver:
// a model checker, the cost of an assignment and brute-force enumeration of
// all models and of the optimal ones.
#ifndef ZORVANE_TESTS_SOLVER_AGGREGATE_FIXTURES_H
#define ZORVANE_TESTS_SOLVER_AGGREGATE_FIXTURES_H

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "solver/clause.h"
#include "solver/enumerator.h"
#include "solver/solver.h"
#include "solver/weight_constraint.h"
#include "tests/support/cnf.h"

namespace zorvane_test {

// A literal as a signed variable, with a weight.
struct WeightedLit {
  int lit;
  int weight;
};

// head <=> bound <= sum of the weights of the true body literals.
struct Aggregate {
  int head;
  std::vector<WeightedLit> body;
  int bound;
};

struct Problem {
  int numVars = 0;
  std::vector<Clause> clauses;
  std::vector<Aggregate> aggregates;
  std::vector<std::vector<WeightedLit>> levels;  // level 0 first
};

using Cost = std::vector<int64_t>;
using Assignment = uint32_t;  // bit v-1 set: variable v true

inline bool holds(Assignment a, int lit) {
  bool v = ((a >> (std::abs(lit) - 1)) & 1u) != 0;
  return lit > 0 ? v : !v;
}

inline bool satisfies(Assignment a, const Problem& p) {
  for (const Clause& cl : p.clauses) {
    bool sat = false;
    for (int x : cl) sat |= holds(a, x);
    if (!sat) return false;
  }
  for (const Aggregate& g : p.aggregates) {
    int64_t sum = 0;
    for (const WeightedLit& x : g.body) sum += holds(a, x.lit) ? x.weight : 0;
    if (holds(a, g.head) != (sum >= g.bound)) return false;
  }
  return true;
}

inline Cost cost(Assignment a, const Problem& p) {
  Cost c;
  for (const auto& level : p.levels) {
    int64_t sum = 0;
    for (const WeightedLit& x : level) sum += holds(a, x.lit) ? x.weight : 0;
    c.push_back(sum);
  }
  return c;
}

struct BruteForce {
  std::set<Assignment> models;
  std::set<Assignment> optimal;  // models of the lexicographically least cost
  Cost optimum;
};

inline BruteForce bruteForce(const Problem& p) {
  BruteForce r;
  for (Assignment a = 0; a < (Assignment{1} << p.numVars); ++a) {
    if (!satisfies(a, p)) continue;
    r.models.insert(a);
    Cost c = cost(a, p);
    if (r.optimal.empty() || c < r.optimum) {
      r.optimal.clear();
      r.optimum = c;
    }
    if (c == r.optimum) r.optimal.insert(a);
  }
  return r;
}

struct ProblemShape {
  int minAtoms = 5;
  int maxAtoms = 9;
  int maxAggregates = 3;
  int maxLevels = 3;
  bool negativeMinimizeWeights = false;
};

// Atoms 1..n, then one head variable per aggregate. Bodies range over the
// atoms and earlier heads; clauses and minimize levels over all variables.
// Weights 0 appear on purpose; some aggregates are cardinality constraints.
inline Problem randomProblem(uint32_t seed, const ProblemShape& shape = ProblemShape()) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto sign = [&rng](int v) { return rng() & 1 ? v : -v; };
  Problem p;
  int atoms = pick(shape.minAtoms, shape.maxAtoms);
  int aggregates = pick(1, shape.maxAggregates);
  p.numVars = atoms + aggregates;
  for (int k = 0; k < aggregates; ++k) {
    Aggregate g;
    g.head = atoms + k + 1;
    bool cardinality = pick(0, 2) == 0;
    int n = pick(1, 5);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      int w = cardinality ? 1 : pick(0, 4);
      g.body.push_back(WeightedLit{sign(pick(1, atoms + k)), w});
      sum += w;
    }
    g.bound = pick(-1, sum + 1);
    p.aggregates.push_back(g);
  }
  int clauses = pick(0, p.numVars);
  for (int c = 0; c < clauses; ++c) {
    Clause cl;
    int n = pick(1, 3) == 1 ? 1 : pick(2, 3);
    if (n == 1 && pick(0, 3) != 0) n = 2;  // few unit clauses
    for (int i = 0; i < n; ++i) cl.push_back(sign(pick(1, p.numVars)));
    p.clauses.push_back(cl);
  }
  int levels = pick(1, shape.maxLevels);
  for (int l = 0; l < levels; ++l) {
    std::vector<WeightedLit> level;
    int n = pick(1, 5);
    for (int i = 0; i < n; ++i) {
      int lo = shape.negativeMinimizeWeights ? -4 : 0;
      level.push_back(WeightedLit{sign(pick(1, p.numVars)), pick(lo, 5)});
    }
    p.levels.push_back(level);
  }
  return p;
}

inline Plenk::WeightLitVec toWeightLits(const std::vector<WeightedLit>& in) {
  Plenk::WeightLitVec out;
  for (const WeightedLit& x : in) out.push_back(Plenk::WeightLiteral{toLit(x.lit), x.weight});
  return out;
}

// Adds clauses and aggregates to a fresh solver, as a program builder
// would; false when the problem is contradictory at once.
inline bool loadProblem(Plenk::Solver& s, const Problem& p) {
  for (int v = 0; v < p.numVars; ++v) s.addVar(Plenk::ATOM_VAR);
  s.startAddConstraints();
  if (!addClauses(s, p.clauses)) return false;
  for (const Aggregate& g : p.aggregates) {
    Plenk::WeightLitVec lits = toWeightLits(g.body);
    if (!Plenk::BasicAggregate::create(s, toLit(g.head), lits, g.bound < 0 ? 0 : g.bound)) {
      return false;
    }
  }
  return s.endAddConstraints(false);
}

inline Assignment assignmentOf(const Plenk::Solver& s, int numVars) {
  Assignment a = 0;
  for (int v = 1; v <= numVars; ++v) {
    if (s.isTrue(Plenk::posLit(static_cast<Plenk::Var>(v)))) a |= Assignment{1} << (v - 1);
  }
  return a;
}

// Checks every model against the problem and records it with its cost.
class RecordingPrinter : public Plenk::ModelPrinter {
 public:
  explicit RecordingPrinter(const Problem& p) : p_(p) {}
  void printModel(const Plenk::Solver& s) override {
    Assignment a = assignmentOf(s, p_.numVars);
    if (s.numFreeVars() != 0 || !satisfies(a, p_)) ++bad;
    models.push_back(a);
    costs.push_back(cost(a, p_));
  }
  std::vector<Assignment> models;
  std::vector<Cost> costs;
  int bad = 0;

 private:
  const Problem& p_;
};

}  // namespace zorvane_test

#endif
