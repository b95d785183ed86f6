// Programs keep exactly their answer sets through preprocessing: the stable
// models of the rules as written (brute force over the atoms) against the
// models of the preprocessed builder graph (brute force over its solver
// variables: completion plus well-founded support, see tests/logic_program/program_fixtures.h),
// for simple mode and for 1, 5 and unboundedly many equivalence passes,
// with supported bodies followed depth first and breadth first. Each answer
// set must come from exactly one assignment, and the minimize statements,
// rewritten onto representative atoms, must still give every answer set its
// cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "logic_program/preprocessor.h"
#include "tests/logic_program/program_fixtures.h"
#include "tests/support/program.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"

namespace Plenk {
namespace {

using namespace fixtures;
using zorvane_test::cost;
using zorvane_test::neg;
using zorvane_test::pos;
using zorvane_test::Program;
using zorvane_test::setOf;
using zorvane_test::stableModels;

// Up to maxAtoms atoms (one more for integrity constraints) and maxRules
// rules of all kinds, with repeated and complementary literals, weights
// of 0 and bounds on both sides of the reachable range.
Program randomProgram(std::mt19937& rng, uint32_t maxAtoms = 5, uint32_t maxRules = 7) {
  zorvane_test::ProgramShape shape;
  shape.maxAtoms = maxAtoms;
  shape.maxRules = maxRules;
  shape.constraintPercent = 20;
  shape.computeTruePercent = 7;
  shape.computeFalsePercent = 7;
  shape.minimizePercent = 33;
  return zorvane_test::randomProgram(rng, shape);
}

constexpr int32_t eqModes[] = {0, 1, 5, -1};

struct Outcome {
  bool consistent = false;
  std::vector<uint32_t> answers;  // sorted, repeats kept
  bool costsAgree = true;
  std::string nodes;  // the graph after preprocessing
};

Outcome preprocessAndSolve(const Program& p, int32_t eq, bool depthFirst) {
  Outcome out;
  ProgramBuilder b;
  b.startProgram(nullptr, eq);
  load(p, b);
  out.consistent = applyComputeFalse(b);
  if (out.consistent) {
    ProgramPreprocessor pre(b, depthFirst);
    out.consistent = eq == 0 ? pre.preprocessSimple() : pre.preprocessEq(eq);
  }
  out.nodes = dump(b);
  if (!out.consistent) return out;
  std::vector<const ProgramBuilder::MinimizeStatement*> stmts;
  for (const auto& m : b.minimize) stmts.insert(stmts.begin(), &m);
  for (const TranslatedModel& m : Translation(b, p.numAtoms).models()) {
    out.answers.push_back(m.answer);
    for (size_t k = 0; k != stmts.size(); ++k) {
      int64_t c = 0;
      for (const WeightLiteral& wl : *stmts[k]) {
        const Literal x = unmarked(b.atoms[varOf(wl.lit)]->lit) ^ (wl.lit & 2u);
        if (litValue(x, m.assignment)) c += wl.weight;
      }
      out.costsAgree = out.costsAgree && c == cost(p.minimize[k], m.answer);
    }
  }
  std::sort(out.answers.begin(), out.answers.end());
  return out;
}

// Runs p in every mode against the expected answer sets.
void expectAnswerSets(const Program& p, const std::vector<uint32_t>& expected,
                      const std::string& what) {
  for (int32_t eq : eqModes) {
    for (bool depthFirst : {true, false}) {
      const Outcome got = preprocessAndSolve(p, eq, depthFirst);
      SCOPED_TRACE(testing::Message() << what << ", eq " << eq
                                      << (depthFirst ? ", depth first" : ", breadth first")
                                      << ":\n" << p.text() << got.nodes);
      if (!got.consistent) {
        EXPECT_TRUE(expected.empty()) << "found inconsistent";
        continue;
      }
      EXPECT_EQ(got.answers, expected);
      EXPECT_TRUE(got.costsAgree);
    }
  }
}

TEST(PreprocessorDifferential, RandomProgramsKeepTheirAnswerSets) {
  std::mt19937 rng(61);
  for (int i = 0; i != 1500 && !HasFailure(); ++i) {
    const Program p = i < 1200 ? randomProgram(rng) : randomProgram(rng, 7, 12);
    expectAnswerSets(p, stableModels(p), "program " + std::to_string(i));
  }
}

// Programs on which the graph once lost or invented answer sets.
TEST(PreprocessorDifferential, ProgramsThatOnceWentWrong) {
  struct Case {
    const char* what;
    Program program;
    std::vector<uint32_t> answers;
  };
  const std::vector<Case> cases = {
      {"a body found false in the last pass keeps its variable",
       {2,
        {{constraintRule, {1}, {pos(1), neg(2)}, 2},
         {basicRule, {2}, {pos(1)}, 0},
         {basicRule, {2}, {}, 0},
         {constraintRule, {2}, {pos(1), neg(2), pos(2)}, 2}},
        {},
        {}},
       {setOf({2})}},
      {"a compute statement with a choice body of no heads left, in simple mode",
       {4,
        {{basicRule, {2}, {pos(1)}, 0},
         {choiceRule, {4}, {}, 0},
         {constraintRule, {1}, {neg(3)}, 0}},
        {{4, false}},
        {}},
       {setOf({1, 2})}},
      {"a choice body left without heads by the compute statement, in simple mode",
       {2, {{choiceRule, {2}, {neg(1)}, 0}}, {{2, false}}, {}},
       {0}},
      {"an atom true by the compute statement supports itself",
       {1, {{weightRule, {1}, {pos(1, 2), pos(1, 0), neg(1, 2)}, 1}}, {{1, true}}, {}}, {}},
      {"bodies of an atom true by the compute statement keep it",
       {3,
        {{basicRule, {2}, {pos(1), neg(2)}, 0},
         {choiceRule, {3}, {pos(1), pos(1), pos(2)}, 0},
         {basicRule, {1}, {neg(2)}, 0}},
        {{3, false}, {1, true}},
        {}},
       {}},
      {"a positive and a negative literal with one solver literal",
       {4,
        {{choiceRule, {3}, {pos(2)}, 0},
         {constraintRule, {4}, {}, -1},
         {weightRule, {3}, {pos(3, 2), pos(4, 1), neg(2, 3)}, 4},
         {basicRule, {2}, {pos(4), neg(3)}, 0}},
        {},
        {}},
       {setOf({2, 4}), setOf({3, 4})}},
      {"atoms equal through negation but not in their support",
       {4,
        {{basicRule, {2}, {neg(3)}, 0},
         {basicRule, {3}, {neg(1)}, 0},
         {basicRule, {4}, {neg(1)}, 0},
         {basicRule, {1}, {neg(2)}, 0},
         {basicRule, {2}, {pos(3)}, 0}},
        {},
        {}},
       {setOf({2, 3, 4})}},
      {"a body {not a} handing its heads to a body equal to it only through negation",
       {5,
        {{basicRule, {4}, {}, 0},
         {basicRule, {3}, {neg(5), pos(4)}, 0},
         {basicRule, {4}, {pos(1)}, 0},
         {weightRule, {1}, {neg(4, 2), pos(4, 0), neg(3, 3)}, 0},
         {basicRule, {3}, {pos(5), pos(5)}, 0},
         {constraintRule, {2}, {neg(1), pos(3)}, 1},
         {constraintRule, {5}, {neg(4), neg(1), neg(2)}, 1}},
        {},
        {}},
       {setOf({1, 2, 3, 4})}},
      {"a true body that takes over heads after it was finished",
       {7,
        {{choiceRule, {6, 1}, {pos(4), neg(1), neg(7)}, 0},
         {choiceRule, {6}, {pos(7), pos(7), pos(2)}, 0},
         {basicRule, {6}, {neg(4)}, 0},
         {choiceRule, {5}, {pos(2)}, 0},
         {constraintRule, {6}, {pos(1)}, 0},
         {constraintRule, {2}, {neg(5)}, 0},
         {weightRule, {5}, {neg(1, 0), pos(5, 1)}, 0},
         {choiceRule, {2, 3}, {neg(1)}, 0},
         {choiceRule, {7, 1}, {pos(3), neg(4), pos(3)}, 0},
         {constraintRule, {4}, {}, 0}},
        {},
        {}},
       {setOf({2, 4, 5, 6}), setOf({2, 3, 4, 5, 6})}},
      {"a literal of weight 0 is no condition",
       {3, {{choiceRule, {1, 2}, {}, 0}, {weightRule, {3}, {pos(1, 1), pos(2, 0)}, 1}}, {}, {}},
       {0, setOf({2}), setOf({1, 3}), setOf({1, 2, 3})}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(stableModels(k.program), k.answers) << k.what;
    expectAnswerSets(k.program, k.answers, k.what);
  }
}

}  // namespace
}  // namespace Plenk
