// Ground programs ended into the solver: for small random programs the
// answer sets found by search equal a brute-force stable-model enumeration,
// across preprocessing settings, rule transformation, every loop mode and
// lookback on and off; optima equal brute-force optima.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "brute_force_stable.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::Rule;

struct RandomProgram {
  uint32_t numAtoms = 0;
  std::vector<Rule> rules;
  std::vector<uint32_t> computeTrue, computeFalse;
  std::vector<std::vector<Lit>> minimize;  // highest priority first
};

RandomProgram randomProgram(std::mt19937& rng, bool withMinimize) {
  RandomProgram p;
  auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  p.numAtoms = 3 + pick(5);
  const uint32_t numRules = 2 + pick(9);
  for (uint32_t i = 0; i != numRules; ++i) {
    Rule r;
    uint32_t kind = pick(10);
    r.type = kind < 5 ? basicRule : kind < 7 ? choiceRule : kind < 9 ? constraintRule : weightRule;
    uint32_t numHeads = r.type == choiceRule ? 1 + pick(3) : 1;
    for (uint32_t h = 0; h != numHeads; ++h) r.heads.push_back(1 + pick(p.numAtoms));
    uint32_t numBody = pick(4);
    for (uint32_t b = 0; b != numBody; ++b) {
      uint32_t a = 1 + pick(p.numAtoms);
      // Positive literals are favoured so that positive loops are common.
      r.body.push_back(pick(3) != 0 ? zorvane_test::pos(a, pick(4)) : zorvane_test::neg(a, pick(4)));
    }
    if (r.type == constraintRule || r.type == weightRule) r.bound = static_cast<int32_t>(pick(4));
    p.rules.push_back(r);
  }
  if (pick(4) == 0) p.computeTrue.push_back(1 + pick(p.numAtoms));
  if (pick(4) == 0) p.computeFalse.push_back(1 + pick(p.numAtoms));
  if (withMinimize) {
    uint32_t levels = 1 + pick(2);
    for (uint32_t l = 0; l != levels; ++l) {
      std::vector<Lit> lits;
      for (uint32_t k = 0, n = 1 + pick(3); k != n; ++k) {
        uint32_t a = 1 + pick(p.numAtoms);
        lits.push_back(pick(4) != 0 ? zorvane_test::pos(a, static_cast<int32_t>(pick(4)))
                                    : zorvane_test::neg(a, static_cast<int32_t>(pick(4))));
      }
      p.minimize.push_back(lits);
    }
  }
  return p;
}

bool has(uint32_t set, uint32_t atom) { return ((set >> atom) & 1u) != 0; }

std::set<uint32_t> expectedAnswerSets(const RandomProgram& p) {
  std::set<uint32_t> out;
  for (uint32_t m : zorvane_test::extendedAnswerSets(p.rules, p.numAtoms)) {
    bool ok = true;
    for (uint32_t a : p.computeTrue) ok &= has(m, a);
    for (uint32_t a : p.computeFalse) ok &= !has(m, a);
    if (ok) out.insert(m);
  }
  return out;
}

std::vector<int64_t> costOf(const RandomProgram& p, uint32_t m) {
  std::vector<int64_t> cost;
  for (const std::vector<Lit>& level : p.minimize) {
    int64_t sum = 0;
    for (const Lit& l : level) {
      if (has(m, l.atom) == l.positive) sum += l.weight;
    }
    cost.push_back(sum);
  }
  return cost;
}

// Records every model as the set of the program's atoms that are true.
class Collector : public Enumerator {
 public:
  Collector(const SymbolTable& t, uint32_t numAtoms, Enumerator* inner)
      : table_(t), numAtoms_(numAtoms), inner_(inner) {}
  void reportModel(Solver& s) override {
    uint32_t m = 0;
    for (uint32_t a = 1; a <= numAtoms_ && a < table_.entries.size(); ++a) {
      if (s.isTrue(unmarked(table_.entries[a].lit))) m |= 1u << a;
    }
    models.push_back(m);
    if (inner_) inner_->reportModel(s);
  }
  bool backtrackFromModel(Solver& s) override {
    return inner_ ? inner_->backtrackFromModel(s) : Enumerator::backtrackFromModel(s);
  }
  bool allowRestarts() const override { return inner_ ? inner_->allowRestarts() : false; }
  std::vector<uint32_t> models;

 private:
  const SymbolTable& table_;
  uint32_t numAtoms_;
  Enumerator* inner_;
};

struct Config {
  int32_t eq;
  int loopMode;
  bool transform;
};

struct Found {
  bool consistent = false;
  std::vector<uint32_t> models;
};

Found solveProgram(const RandomProgram& p, const Config& c, int optimize) {
  Solver s;
  if (c.loopMode == DefaultUnfoundedCheck::noLookback) s.strategies().noLookback = 1;
  ProgramBuilder b;
  b.startProgram(
      std::make_unique<DefaultUnfoundedCheck>(static_cast<DefaultUnfoundedCheck::LoopMode>(c.loopMode)),
      c.eq);
  for (uint32_t a = 1; a <= p.numAtoms; ++a) b.setAtomName(a, ("a" + std::to_string(a)).c_str());
  for (const Rule& r : p.rules) {
    BuilderRule br = zorvane_test::toBuilderRule(r);
    if (c.transform) {
      b.addTransformedRule(br, 0);
    } else {
      b.addRule(br);
    }
  }
  for (auto it = p.minimize.rbegin(); it != p.minimize.rend(); ++it) {
    BuilderRule br;
    br.type = minimizeRule;
    for (const Lit& l : *it) br.addToBody(l.atom, l.positive, l.weight);
    b.addRule(br);
  }
  for (uint32_t a : p.computeTrue) b.setCompute(a, true);
  for (uint32_t a : p.computeFalse) b.setCompute(a, false);
  Found f;
  bool ok = b.endProgram(s, false, false);
  std::unique_ptr<MinimizeEnumerator> minEnum;
  if (ok && b.hasMinimize()) {
    ConstraintPtr<MinimizeConstraint> mc = b.createMinimize(s);
    mc->allOptimal = optimize == 1;
    minEnum.reset(new MinimizeEnumerator(std::move(mc)));
  }
  ok = ok && s.endAddConstraints(false);
  if (!ok) return f;
  f.consistent = true;
  Collector col(b.symbols, p.numAtoms, minEnum.get());
  SolveParams params;
  params.enumerator = &col;
  solve(s, 0, params);
  f.models = col.models;
  return f;
}

const Config configs[] = {
    {0, 0, false}, {1, 0, false}, {5, 1, false}, {-1, 2, false}, {5, 3, false}, {5, 4, false},
    {0, 2, true},  {1, 3, true},  {5, 0, true},  {-1, 4, true},  {-1, 1, false}, {0, 4, false},
};

TEST(EndProgram, SelfBlockingRuleUnderEquivalences) {
  // 2 :- 1, not 2, not 2.  {1}.  3.  plus rules that never fire: {3} is the only
  // answer set.
  RandomProgram p;
  p.numAtoms = 3;
  p.rules.push_back(Rule{basicRule, 0, {2}, {zorvane_test::pos(1), zorvane_test::neg(2), zorvane_test::neg(2)}});
  p.rules.push_back(Rule{constraintRule, 3, {3}, {zorvane_test::pos(2)}});
  p.rules.push_back(Rule{choiceRule, 0, {3, 2, 1}, {zorvane_test::pos(2), zorvane_test::neg(1),
                                                    zorvane_test::neg(2)}});
  p.rules.push_back(Rule{choiceRule, 0, {1}, {}});
  p.rules.push_back(Rule{basicRule, 0, {3}, {}});
  for (const Config& c : configs) {
    Found f = solveProgram(p, c, 0);
    EXPECT_EQ(std::set<uint32_t>(f.models.begin(), f.models.end()), (std::set<uint32_t>{8u}))
        << "eq " << c.eq << " loops " << c.loopMode << " transform " << c.transform;
  }
}

TEST(EndProgram, AnswerSetsEqualBruteForce) {
  std::mt19937 rng(20261226);
  for (int n = 0; n < 3000; ++n) {
    RandomProgram p = randomProgram(rng, false);
    std::set<uint32_t> expected = expectedAnswerSets(p);
    for (const Config& c : configs) {
      Found f = solveProgram(p, c, 0);
      std::set<uint32_t> got(f.models.begin(), f.models.end());
      ASSERT_EQ(got, expected) << "program " << n << " eq " << c.eq << " loops " << c.loopMode
                               << " transform " << c.transform;
      ASSERT_EQ(got.size(), f.models.size()) << "duplicate answer, program " << n;
    }
  }
}

TEST(EndProgram, OptimaEqualBruteForce) {
  std::mt19937 rng(7);
  for (int n = 0; n < 1000; ++n) {
    RandomProgram p = randomProgram(rng, true);
    std::set<uint32_t> answers = expectedAnswerSets(p);
    std::set<uint32_t> optimal;
    std::vector<int64_t> best;
    for (uint32_t m : answers) {
      std::vector<int64_t> c = costOf(p, m);
      if (optimal.empty() || c < best) {
        best = c;
        optimal = {m};
      } else if (c == best) {
        optimal.insert(m);
      }
    }
    for (const Config& c : configs) {
      Found plain = solveProgram(p, c, 0);
      if (answers.empty()) {
        EXPECT_TRUE(plain.models.empty()) << "program " << n;
        continue;
      }
      ASSERT_FALSE(plain.models.empty()) << "program " << n;
      EXPECT_EQ(costOf(p, plain.models.back()), best) << "program " << n << " eq " << c.eq;
      Found all = solveProgram(p, c, 1);
      // With opt-all, the models from the first optimal one on are exactly
      // the optimal ones.
      std::set<uint32_t> tail;
      for (uint32_t m : all.models) {
        if (costOf(p, m) == best) tail.insert(m);
      }
      EXPECT_EQ(tail, optimal) << "program " << n << " eq " << c.eq << " loops " << c.loopMode;
    }
  }
}

}  // namespace
}  // namespace Plenk
