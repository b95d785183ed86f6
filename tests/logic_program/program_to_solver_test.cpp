// Ground programs ended into the solver: for small random programs the
// answer sets found by search equal a brute-force stable-model enumeration,
// across preprocessing settings, rule transformation (also of rules held
// back by the Lparse reader, with the highest atom unnamed), every loop
// mode and lookback on and off; in supported-model mode they equal the
// brute-force supported models; optima equal brute-force optima.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/logic_program/program_fixtures.h"
#include "tests/support/lparse_check.h"
#include "tests/support/program.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"
#include "tests/support/supported_models.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::Program;
using zorvane_test::Rule;

Program randomProgram(std::mt19937& rng, bool withMinimize) {
  zorvane_test::ProgramShape shape;
  shape.minAtoms = 3;
  shape.maxAtoms = 7;
  shape.minRules = 2;
  shape.maxRules = 10;
  shape.basicShare = 5;
  shape.choiceShare = 2;
  shape.cardinalityShare = 2;
  shape.weightShare = 1;
  shape.maxBasicBody = 3;
  shape.maxChoiceHeads = 3;
  // Positive literals are favoured so that positive loops are common.
  shape.negativePercent = 33;
  shape.minBound = 0;
  shape.computeTruePercent = 25;
  shape.computeFalsePercent = 25;
  shape.minimizePercent = withMinimize ? 100 : 0;
  shape.maxMinimizeStatements = 2;
  return zorvane_test::randomProgram(rng, shape);
}

std::set<uint32_t> expectedAnswerSets(const Program& p) {
  const std::vector<uint32_t> models = zorvane_test::stableModels(p);
  return std::set<uint32_t>(models.begin(), models.end());
}

std::set<uint32_t> expectedSupportedModels(const Program& p) {
  const std::vector<uint32_t> models = zorvane_test::supportedModels(p);
  return std::set<uint32_t>(models.begin(), models.end());
}

// The cost of m, the last statement written (the most significant) first.
std::vector<int64_t> costOf(const Program& p, uint32_t m) {
  std::vector<int64_t> cost = zorvane_test::costs(p, m);
  return std::vector<int64_t>(cost.rbegin(), cost.rend());
}

// Records every model as the set of the program's atoms that are true.
class Collector : public Enumerator {
 public:
  Collector(const SymbolTable& t, uint32_t numAtoms, Enumerator* inner)
      : table_(t), numAtoms_(numAtoms), inner_(inner) {}
  void reportModel(Solver& s) override {
    uint32_t m = 0;
    for (uint32_t a = 1; a <= numAtoms_ && a < table_.entries.size(); ++a) {
      if (s.isTrue(unmarked(table_.entries[a].lit))) m |= 1u << (a - 1);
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
  // The rules go through the Lparse reader, which holds the extended rules
  // of these kinds back (its transExt; -1: the rules are added directly),
  // and the highest atom gets no name.
  int readerTransExt = -1;
  bool supported = false;  // no unfounded-set check, suppModels
};

// The atoms whose values the symbol table shows.
uint32_t namedAtoms(const Program& p, const Config& c) {
  return c.readerTransExt >= 0 ? p.numAtoms - 1 : p.numAtoms;
}

// The models a config must find, projected onto its named atoms, in
// increasing order; repeats are kept.
std::vector<uint32_t> expectedModels(const Program& p, const Config& c) {
  const uint32_t mask = (1u << namedAtoms(p, c)) - 1u;
  std::vector<uint32_t> out;
  for (uint32_t m : c.supported ? expectedSupportedModels(p) : expectedAnswerSets(p)) {
    out.push_back(m & mask);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Found {
  bool consistent = false;
  std::vector<uint32_t> models;
};

Found solveProgram(const Program& p, const Config& c, int optimize) {
  Solver s;
  if (c.loopMode == DefaultUnfoundedCheck::noLookback) s.strategies().noLookback = 1;
  ProgramBuilder b;
  std::unique_ptr<DefaultUnfoundedCheck> check;
  if (!c.supported) {
    check = std::make_unique<DefaultUnfoundedCheck>(static_cast<DefaultUnfoundedCheck::LoopMode>(c.loopMode));
  }
  b.startProgram(std::move(check), c.eq);
  b.suppModels = c.supported;
  Found f;
  const uint32_t named = namedAtoms(p, c);
  if (c.readerTransExt >= 0) {
    std::istringstream in(zorvane_test::lparseText(p, named));
    LparseReader reader;
    reader.transExt = c.readerTransExt;
    reader.read(in, b);
    // Every atom of the input counts, whether or not a rule of it is kept.
    uint32_t highest = named;
    for (const Rule& r : p.rules) {
      for (uint32_t h : r.heads) highest = std::max(highest, h);
      for (const Lit& l : r.body) highest = std::max(highest, l.atom);
    }
    for (const auto& x : p.compute) highest = std::max(highest, x.first);
    EXPECT_EQ(reader.stats.atoms, static_cast<int32_t>(highest));
  }
  for (uint32_t a = 1; a <= p.numAtoms && c.readerTransExt < 0; ++a) {
    b.setAtomName(a, ("a" + std::to_string(a)).c_str());
  }
  for (const Rule& r : p.rules) {
    if (c.readerTransExt >= 0) break;
    BuilderRule br = fixtures::toBuilderRule(r);
    if (c.transform) {
      b.addTransformedRule(br, 0);
    } else {
      b.addRule(br);
    }
  }
  for (const std::vector<Lit>& statement : p.minimize) {
    BuilderRule br = fixtures::minimizeRuleOf(statement);
    b.addRule(br);
  }
  for (const auto& x : p.compute) {
    if (c.readerTransExt < 0) b.setCompute(x.first, x.second);
  }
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
  Collector col(b.symbols, named, minEnum.get());
  SolveParams params;
  params.enumerator = &col;
  solve(s, 0, params);
  f.models = col.models;
  return f;
}

const Config configs[] = {
    {0, 0, false},         {1, 0, false},         {5, 1, false},        {-1, 2, false},
    {5, 3, false},         {5, 4, false},         {0, 2, true},         {1, 3, true},
    {5, 0, true},          {-1, 4, true},         {-1, 1, false},       {0, 4, false},
    {5, 0, false, 3},      {0, 2, false, 1},      {-1, 1, false, 2},    {0, 0, false, 0},
    {0, 0, false, -1, true}, {0, 0, true, -1, true}, {0, 0, false, 3, true},
    // Equivalence preprocessing follows support: supported-model mode
    // leaves it out.
    {5, 0, false, -1, true},
};

TEST(EndProgram, SelfBlockingRuleUnderEquivalences) {
  // 2 :- 1, not 2, not 2.  {1}.  3.  plus rules that never fire: {3} is the only
  // answer set.
  Program p;
  p.numAtoms = 3;
  p.rules.push_back(Rule{basicRule, {2}, {zorvane_test::pos(1), zorvane_test::neg(2), zorvane_test::neg(2)}, 0});
  p.rules.push_back(Rule{constraintRule, {3}, {zorvane_test::pos(2)}, 3});
  p.rules.push_back(Rule{choiceRule, {3, 2, 1}, {zorvane_test::pos(2), zorvane_test::neg(1),
                                                 zorvane_test::neg(2)}, 0});
  p.rules.push_back(Rule{choiceRule, {1}, {}, 0});
  p.rules.push_back(Rule{basicRule, {3}, {}, 0});
  for (const Config& c : configs) {
    Found f = solveProgram(p, c, 0);
    const uint32_t shown = c.readerTransExt >= 0 ? 0u : zorvane_test::setOf({3});  // atom 3 is unnamed
    EXPECT_EQ(f.models, (std::vector<uint32_t>{shown}))
        << "eq " << c.eq << " loops " << c.loopMode << " transform " << c.transform << " reader "
        << c.readerTransExt << " supported " << c.supported;
  }
}

TEST(EndProgram, AnswerSetsEqualBruteForce) {
  const uint32_t seed = zorvane_test::randomSeed(20261226);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const int numPrograms = static_cast<int>(zorvane_test::scaledRandomCount(3000));
  for (int n = 0; n < numPrograms; ++n) {
    Program p = randomProgram(rng, false);
    for (const Config& c : configs) {
      Found f = solveProgram(p, c, 0);
      std::sort(f.models.begin(), f.models.end());
      // Repeats count: a model found twice fails as one missing would.
      ASSERT_EQ(f.models, expectedModels(p, c))
          << "program " << n << " eq " << c.eq << " loops " << c.loopMode << " transform "
          << c.transform << " reader " << c.readerTransExt << " supported " << c.supported;
    }
  }
}

TEST(EndProgram, OptimaEqualBruteForce) {
  std::mt19937 rng(7);
  for (int n = 0; n < 1000; ++n) {
    Program p = randomProgram(rng, true);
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
      // Minimize statements and unnamed atoms do not meet here.
      if (c.readerTransExt >= 0 || c.supported) continue;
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
