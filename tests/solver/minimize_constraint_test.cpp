// The minimize constraint and the optimization enumerator: sums, bounds,
// bound propagation and its reasons, leaving a model in each mode, the
// optimization line; optima and sets of optimal models of random problems
// against brute force.
#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/solver/aggregate_fixtures.h"

namespace Plenk {
namespace {

using zorvane_test::Assignment;
using zorvane_test::Cost;
using zorvane_test::Problem;
using zorvane_test::RecordingPrinter;

// Sends std::cout into a string while alive.
class CoutCapture {
 public:
  // buf_ is declared before old_ and so exists when old_ is initialised; rdbuf(...) installs its
  // buffer and returns the previous one in a single step. Swapping the two members would hand
  // std::cout the buffer of a stream not yet constructed.
  CoutCapture() : old_(std::cout.rdbuf(buf_.rdbuf())) {}
  // The old buffer goes back before buf_ is destroyed, otherwise std::cout would keep writing into
  // a dead buffer. This also runs when a failing check leaves the scope early.
  ~CoutCapture() { std::cout.rdbuf(old_); }
  std::string text() const { return buf_.str(); }

 private:
  std::ostringstream buf_;
  std::streambuf* old_;
};

std::vector<Literal> lits(const LitVec& v) { return std::vector<Literal>(v.begin(), v.end()); }

// Levels are added in order of priority, so level i of the constraint is p.levels[i]. The caller
// owns the raw pointer; optimize() hands it straight to a ConstraintPtr.
MinimizeConstraint* makeMinimize(Solver& s, const Problem& p) {
  auto* mc = new MinimizeConstraint();
  for (const auto& level : p.levels) {
    WeightLitVec lits = zorvane_test::toWeightLits(level);
    mc->addLevel(s, lits);
  }
  mc->simplify(s, false);
  return mc;
}

class MinimizeTest : public ::testing::Test {
 protected:
  // Variables are numbered from 1, so n must reach the highest of the literals a to f that a test
  // uses: a is variable 1, f is variable 6. They are all added before constraint adding starts.
  void makeVars(uint32_t n) {
    for (uint32_t i = 0; i != n; ++i) s.addVar(ATOM_VAR);
    s.startAddConstraints();
  }
  void addLevel(std::vector<WeightLiteral> level) {
    WeightLitVec v;
    for (const WeightLiteral& x : level) v.push_back(x);
    mc.addLevel(s, v);
  }
  // Opens a new decision level for p and propagates to the end, so the sums and forced literals
  // are up to date when it returns true.
  bool decide(Literal p) { return s.assume(p) && s.propagate(); }
  // p must be a literal that propagation made true. The result holds the true literals that forced
  // it, in the order in which the tests expect them, which is the order of assignment.
  LitVec reasonOf(Literal p) {
    LitVec out;
    s.reason(varOf(p)).reason(p, out);
    return out;
  }
  std::vector<int32_t> sums() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i != mc.numLevels(); ++i) out.push_back(mc.level(i).sum);
    return out;
  }
  std::vector<int32_t> bounds() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i != mc.numLevels(); ++i) out.push_back(mc.level(i).bound);
    return out;
  }
  // Leaves the model as the solve driver would and returns to level 0.
  bool leaveModel() {
    // Leaving a model can end above level 0, so the backtrack level is lowered first and only then
    // is everything undone. The tightened bounds survive the undo; the sums fall back to their
    // level 0 values.
    bool more = mc.backtrackFromModel(s);
    s.setBtLevel(0);
    s.undoUntil(0);
    return more;
  }

  Solver s;
  MinimizeConstraint mc;  // destroyed before the solver
  const Literal a = posLit(1), b = posLit(2), c = posLit(3), d = posLit(4), e = posLit(5),
                f = posLit(6);
};

// Only true literals count. With a and c true, level 0 has 2 from a, since its third entry is the
// complement of c; level 1 has 1. Once c is false and d true, the sums are 2+4=6 and 1+3=4.
TEST_F(MinimizeTest, SumsFollowTheAssignmentAndNothingIsForcedWithoutBounds) {
  makeVars(4);
  addLevel({{a, 2}, {b, 1}, {negLit(3), 4}});
  addLevel({{a, 1}, {d, 3}});  // a counts on both levels
  ASSERT_TRUE(decide(a));
  ASSERT_TRUE(decide(c));
  EXPECT_EQ(sums(), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(s.isFree(b));
  EXPECT_TRUE(s.isFree(d));
  s.undoUntil(1);
  EXPECT_EQ(sums(), (std::vector<int32_t>{2, 1}));
  ASSERT_TRUE(decide(negLit(3)));
  ASSERT_TRUE(decide(d));
  EXPECT_EQ(sums(), (std::vector<int32_t>{6, 4}));
  s.undoUntil(0);
  EXPECT_EQ(sums(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(s.numWatches(a), 1u);  // one watch for both occurrences
}

// a is true beforehand, so its weight 3 moves into the sum for good; b is false and adds nothing;
// c has weight 0. Only d and e stay as literals, heaviest first, and none of the dropped ones is
// watched.
TEST_F(MinimizeTest, AssignedLiteralsAndWeightZeroLeaveTheLevel) {
  makeVars(5);
  s.force(a, Antecedent());
  s.force(negLit(2), Antecedent());
  addLevel({{a, 3}, {b, 5}, {c, 0}, {d, 1}, {e, 2}});
  EXPECT_EQ(mc.level(0).sum, 3);
  ASSERT_EQ(mc.level(0).literals.size(), 2u);
  EXPECT_EQ(mc.level(0).literals[0].lit, e);
  EXPECT_EQ(mc.level(0).literals[1].lit, d);
  EXPECT_EQ(s.numWatches(a) + s.numWatches(b) + s.numWatches(c), 0u);
  // Variable 4 is d, which the level still refers to and therefore freezes. Variable 3 is c,
  // dropped for its weight 0 and left unfrozen.
  EXPECT_TRUE(s.state(4).isFrozen());
  EXPECT_FALSE(s.state(3).isFrozen());
}

// Weight -2 on a is rewritten as the constant -2 plus weight 2 on the complement of a. So the sum
// starts at -2, is -2+1=-1 with a and b true, and -2+2=0 with a false.
TEST_F(MinimizeTest, NegativeWeightsCountAsComplementsWithAConstant) {
  makeVars(2);
  addLevel({{a, -2}, {b, 1}});
  EXPECT_EQ(mc.level(0).sum, -2);
  ASSERT_TRUE(decide(a));
  ASSERT_TRUE(decide(b));
  EXPECT_EQ(mc.level(0).sum, -1);
  s.undoUntil(0);
  ASSERT_TRUE(decide(negLit(1)));
  EXPECT_EQ(mc.level(0).sum, 0);
}

// The greatest value a level can reach must stay below INT_MAX: INT_MAX-1 plus 1 is refused, while
// INT_MAX-2 plus 1 is accepted. INT_MIN is refused as a weight because its negation does not fit
// in 32 bits.
TEST_F(MinimizeTest, LevelsWhoseValueLeavesTheRangeAreRefused) {
  makeVars(3);
  addLevel({{a, 1}});
  const std::vector<std::vector<WeightLiteral>> bad = {
      {{b, INT_MAX - 1}, {c, 1}},
      {{b, INT_MIN}, {c, 1}},
      {{posLit(0), 5}, {b, INT_MIN}},  // the value would fit, the weight not
      {{b, INT_MAX}},
  };
  for (const auto& level : bad) {
    try {
      addLevel(level);
      ADD_FAILURE() << "no error";
    } catch (const std::overflow_error& ex) {
      EXPECT_EQ(std::string(ex.what()), "Minimize statement: sum of weights out of range!");
    }
  }
  // A refused level must leave nothing behind. The complement of b is checked too, since a
  // negative weight would put the watch there.
  EXPECT_EQ(mc.numLevels(), 1u);
  EXPECT_EQ(s.numWatches(b) + s.numWatches(negLit(2)) + s.numWatches(c), 0u);
  addLevel({{b, INT_MAX - 2}, {c, 1}});
  addLevel({{b, INT_MIN + 1}});
  // The complement carries weight INT_MAX here, yet the value only runs from INT_MIN+1 to 0, so it
  // is in range. Index 2 also shows that the refused levels took no place in the numbering.
  EXPECT_EQ(mc.level(2).sum, INT_MIN + 1);
}

// Costs compare level by level, the first level deciding. After a model of cost (5, 3) the next
// must be smaller, which is expressed as (5, 2): only the last bound drops by one, and each bound
// may still be reached.
TEST_F(MinimizeTest, ModelsTightenTheBounds) {
  makeVars(6);
  addLevel({{a, 2}, {b, 3}, {c, 4}});
  addLevel({{d, 1}, {e, 2}, {f, 3}});
  for (Literal x : {a, b, d, e, negLit(3), negLit(6)}) ASSERT_TRUE(decide(x));
  EXPECT_EQ(sums(), (std::vector<int32_t>{5, 3}));
  EXPECT_TRUE(leaveModel());
  EXPECT_EQ(bounds(), (std::vector<int32_t>{5, 2}));
  EXPECT_EQ(mc.numModels(), 1u);
  // Level 0 below 5, or 5 with level 1 at most 2.
  ASSERT_TRUE(decide(a));
  // With a and b true level 0 stands at its bound 5, so c with weight 4 is out. Only now does
  // level 1 matter, and f with weight 3 exceeds its bound 2.
  ASSERT_TRUE(decide(b));
  EXPECT_TRUE(s.isFalse(c));
  EXPECT_TRUE(s.isFalse(f));
  ASSERT_TRUE(decide(e));
  EXPECT_TRUE(s.isFalse(d));
  // a and b make level 0 tight and e uses up the 2 on level 1, leaving no room for d. All three
  // are needed: without a or b, level 1 would not be restricted.
  EXPECT_EQ(lits(reasonOf(negLit(4))), (std::vector<Literal>{a, b, e}));
}

// In this mode the bounds become the model's own cost, so equal models are still accepted. An
// equal model raises the count, a better one restarts it at 1. The cost (4, 6) is better than (5,
// 3) because 4 < 5 already decides.
TEST_F(MinimizeTest, AllOptimalKeepsTheBoundsAndCountsEqualModels) {
  makeVars(6);
  mc.allOptimal = 1;
  addLevel({{a, 2}, {b, 3}, {c, 4}});
  addLevel({{d, 1}, {e, 2}, {f, 3}});
  for (Literal x : {a, b, d, e, negLit(3), negLit(6)}) ASSERT_TRUE(decide(x));
  EXPECT_TRUE(leaveModel());
  EXPECT_EQ(bounds(), (std::vector<int32_t>{5, 3}));
  EXPECT_EQ(mc.numModels(), 1u);
  for (Literal x : {a, b, d, e}) ASSERT_TRUE(decide(x));
  EXPECT_EQ(s.numFreeVars(), 0u);
  EXPECT_TRUE(leaveModel());
  EXPECT_EQ(mc.numModels(), 2u);
  for (Literal x : {c, d, e, f}) ASSERT_TRUE(decide(x));  // (4, 6)
  // c takes level 0 to 4, so a (4+2) and b (4+3) would both pass the bound 5 and are forced false.
  // Level 1 may go to 6 despite its bound 3, as level 0 is below its own bound.
  EXPECT_EQ(s.numFreeVars(), 0u);
  EXPECT_TRUE(leaveModel());
  EXPECT_EQ(mc.numModels(), 1u);
  EXPECT_EQ(bounds(), (std::vector<int32_t>{4, 6}));
}

TEST_F(MinimizeTest, GivenBoundsAcceptAnEqualModel) {
  makeVars(3);
  addLevel({{a, 2}, {b, 1}});
  addLevel({{c, 1}});
  // Bounds set by hand are inclusive on the last level as well: a model of cost (2, 1) is let
  // through, unlike after a model found in the default mode.
  mc.level(0).bound = 2;
  mc.level(1).bound = 1;
  ASSERT_TRUE(decide(a));
  EXPECT_TRUE(s.isFalse(b));
  EXPECT_EQ(lits(reasonOf(negLit(2))), (std::vector<Literal>{a}));
  ASSERT_TRUE(decide(c));
  EXPECT_EQ(sums(), (std::vector<int32_t>{2, 1}));
  // With c true, b leaves no room for a.
  s.undoUntil(0);
  ASSERT_TRUE(decide(c));
  ASSERT_TRUE(s.assume(b));
  EXPECT_TRUE(s.propagate());
  EXPECT_TRUE(s.isFalse(a));
}

// Propagation on a lower level depends on the levels before it. While level 0 is below its bound,
// level 1 is unrestricted; once a makes level 0 tight, c already fills level 1 and d is forced
// false. Its reason therefore names both c and a, whereas b needs a alone.
TEST_F(MinimizeTest, ForcesAreJustifiedByTheLevelThatNeedsThem) {
  makeVars(4);
  addLevel({{a, 1}, {b, 1}});
  addLevel({{c, 1}, {d, 1}});
  mc.level(0).bound = 1;
  mc.level(1).bound = 1;
  // Level 0 below its bound allows anything on level 1.
  ASSERT_TRUE(decide(c));
  EXPECT_TRUE(s.isFree(a));
  EXPECT_TRUE(s.isFree(d));
  ASSERT_TRUE(decide(a));  // level 0 tight, then level 1
  EXPECT_TRUE(s.isFalse(b));
  EXPECT_TRUE(s.isFalse(d));
  EXPECT_EQ(lits(reasonOf(negLit(2))), (std::vector<Literal>{a}));
  EXPECT_EQ(lits(reasonOf(negLit(4))), (std::vector<Literal>{c, a}));

  // Level 1 beyond its bound: level 0 must stay below its own, and the
  // forces are justified by level 1.
  s.undoUntil(0);
  mc.level(1).bound = 0;
  ASSERT_TRUE(decide(c));
  EXPECT_TRUE(s.isFalse(a));
  EXPECT_TRUE(s.isFalse(b));
  EXPECT_EQ(lits(reasonOf(negLit(1))), (std::vector<Literal>{c}));
  EXPECT_EQ(lits(reasonOf(negLit(2))), (std::vector<Literal>{c}));
}

// Both a and b are on the trail before propagation starts, so together they reach 2 against the
// bound 1. The conflict names exactly these two; c takes no part.
TEST_F(MinimizeTest, ConflictNogoodHoldsTheLiteralsCountedBefore) {
  makeVars(3);
  addLevel({{a, 1}, {b, 1}, {c, 1}});
  mc.level(0).bound = 1;
  ASSERT_TRUE(s.assume(a));
  s.force(b, Antecedent());  // not propagated yet when a is counted
  EXPECT_FALSE(s.propagate());
  EXPECT_EQ(lits(s.conflict()), (std::vector<Literal>{a, b}));
  EXPECT_EQ(mc.level(0).sum, 2);
  s.undoUntil(0);
  // Undoing after a conflict must take back just the weights that were added. A remainder here
  // would make later bounds too strict; a negative sum would make them too loose.
  EXPECT_EQ(mc.level(0).sum, 0);
  ASSERT_TRUE(decide(b));
  EXPECT_TRUE(s.isFalse(a));
  EXPECT_TRUE(s.isFalse(c));
}

// The model costs 0 and contains no true literal of the level, so no decision could be flipped to
// improve it. The return value false ends the search, and the model is still counted.
TEST_F(MinimizeTest, ModelWithoutMinimizeLiteralsIsOptimal) {
  makeVars(2);
  addLevel({{a, 1}});
  ASSERT_TRUE(decide(b));
  ASSERT_TRUE(decide(negLit(1)));
  EXPECT_FALSE(mc.backtrackFromModel(s));
  EXPECT_EQ(mc.numModels(), 1u);
}

TEST_F(MinimizeTest, WeightZeroLiteralsDoNotHideTheDecisionToFlip) {
  // a decided at level 1, b at level 2: the cost 1 comes from a alone.
  makeVars(2);
  addLevel({{a, 1}, {b, 0}});
  ASSERT_TRUE(decide(a));
  ASSERT_TRUE(decide(b));
  // The cost 1 lowers the bound to 0. Flipping b would leave the cost unchanged, so the search has
  // to go back past a as well, which ends at level 0 with a false.
  EXPECT_TRUE(mc.backtrackFromModel(s));
  EXPECT_EQ(s.decisionLevel(), 0u);
  EXPECT_TRUE(s.isFalse(a));
}

TEST_F(MinimizeTest, BacktrackThatRunsOutOfLevelsEndsTheSearch) {
  makeVars(2);
  addLevel({{a, 1}});
  ASSERT_TRUE(decide(a));
  ASSERT_TRUE(decide(b));
  // a was learnt as a fact meanwhile; flipping it must fail.
  s.addImplied(a, 0, Antecedent());
  // The new bound 0 demands that a be false, but on return to level 0 a becomes true again as a
  // fact. No level is left to undo, so the result is false rather than an assertion failure.
  EXPECT_FALSE(mc.backtrackFromModel(s));
}

// The model costs (1, 3), so the bounds become (1, 2). After the restart the first decision is the
// complement of b, the heaviest literal of the last level.
TEST_F(MinimizeTest, RestartDecidesAgainstTheLastLevelFirst) {
  makeVars(3);
  mc.restartOnModel = true;
  addLevel({{a, 1}});
  addLevel({{b, 2}, {c, 1}});
  for (Literal x : {a, b, c}) ASSERT_TRUE(decide(x));
  EXPECT_TRUE(mc.backtrackFromModel(s));
  EXPECT_EQ(bounds(), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(s.decisionLevel(), 1u);
  EXPECT_EQ(s.decision(1), negLit(2));
}

// a is already true, so the sum is 2 before any bound is given. Bound 1 cannot be met; bound 3
// leaves room for b or c; bound 2 is tight, and integrateBounds itself must force both false,
// since no new assignment would trigger it.
TEST_F(MinimizeTest, GivenBoundsAreCheckedAgainstLevelZero) {
  makeVars(3);
  s.force(a, Antecedent());
  addLevel({{a, 2}, {b, 1}, {c, 1}});
  mc.level(0).bound = 1;
  EXPECT_FALSE(mc.integrateBounds(s));
  mc.level(0).bound = 3;
  EXPECT_TRUE(mc.integrateBounds(s));
  EXPECT_TRUE(s.isFree(b));
  mc.level(0).bound = 2;
  EXPECT_TRUE(mc.integrateBounds(s));
  EXPECT_TRUE(s.isFalse(b));
  EXPECT_TRUE(s.isFalse(c));
}

// Two separate constraints share the solver: mc gives the line for cost (5, 3), while the
// enumerator owns one with c alone and prints 0. Each value is followed by a blank, the last one
// included.
TEST_F(MinimizeTest, OptimizationLineFollowsTheModel) {
  makeVars(3);
  addLevel({{a, 5}});
  addLevel({{b, 3}});
  MinimizeEnumerator en(ConstraintPtr<MinimizeConstraint>(new MinimizeConstraint()));
  WeightLitVec one;
  one.push_back(WeightLiteral{c, 1});
  en.constraint()->addLevel(s, one);
  for (Literal x : {a, b, negLit(3)}) ASSERT_TRUE(decide(x));
  std::ostringstream out;
  mc.printOptimum(out);
  EXPECT_EQ(out.str(), "Optimization: 5 3 \n");

  struct AnswerPrinter : ModelPrinter {
    void printModel(const Solver&) override { std::cout << "Answer\n"; }
  } answer;
  std::string text;
  {
    CoutCapture cap;
    // Without a printer only the optimization line appears; with one, the model comes first and
    // the line follows it.
    en.reportModel(s);
    en.printer = &answer;
    en.reportModel(s);
    text = cap.text();
  }
  EXPECT_EQ(text, "Optimization: 0 \nAnswer\nOptimization: 0 \n");
  EXPECT_FALSE(en.allowRestarts());
  en.constraint()->restartOnModel = true;
  EXPECT_TRUE(en.allowRestarts());
}

// ---- random problems against brute force -----------------------------

enum class Mode { Better, AllOptimal, Restart };

// A null configure leaves the solver and the parameters at their defaults. The captureless lambdas
// convert to plain function pointers.
struct Variant {
  const char* name;
  void (*configure)(Solver&, SolveParams&);
};

using zorvane_test::SelectPositive;

// GivenBoundsAreHonoured takes its variant by index 1, so new entries belong at the end.
const Variant variants[] = {
    {"default", nullptr},
    {"positive decisions", [](Solver& s, SolveParams&) { s.strategies().setHeuristic(std::make_unique<SelectPositive>()); }},
    {"positive decisions, no lookback", [](Solver& s, SolveParams&) {
       s.strategies().setHeuristic(std::make_unique<SelectPositive>());
       s.strategies().noLookback = 1;
     }},
    {"positive decisions, recursive strengthening, saved phases", [](Solver& s, SolveParams& p) {
       s.strategies().setHeuristic(std::make_unique<SelectPositive>());
       s.strategies().strengthenMode = 2;
       s.strategies().saveProgress = true;
       p.localRestarts = true;
       p.restartBase = 3;
     }},
    {"random decisions, restarts, shuffle", [](Solver&, SolveParams& p) {
       p.randomFrequency = 0.5;
       p.restartBase = 2;
       p.restartFactor = 0;
       p.boundedRestarts = true;
       p.shuffleFirst = 1;
       p.shuffleNext = 2;
       p.reduceBase = 50;
       p.reduceOnRestart = true;
     }},
};

// searched stays false when loading or the given bounds already fail at level 0; the vectors are
// then empty, which the checks treat as a run without models.
struct OptRun {
  bool searched = false;
  std::vector<Assignment> models;
  std::vector<Cost> costs;
  std::vector<Cost> lines;  // values of the optimization lines printed
  bool linesWellFormed = true;
  uint64_t numModels = 0;
  int bad = 0;
};

// Reads one cost per line, so "Optimization: 5 3 " gives (5, 3). wellFormed is only ever cleared,
// never set, so the caller must start it as true. Lines with another beginning are skipped but
// count as malformed.
std::vector<Cost> parseOptimizationLines(const std::string& text, bool& wellFormed) {
  std::vector<Cost> out;
  const std::string head = "Optimization: ";
  if (!text.empty() && text.back() != '\n') wellFormed = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, head.size(), head) != 0) {
      wellFormed = false;
      continue;
    }
    Cost c;
    size_t pos = head.size();
    while (pos < line.size()) {
      size_t blank = line.find(' ', pos);
      // Every value must be followed by exactly one blank. A missing blank, or two in a row, ends
      // the line early; the values read so far are kept.
      if (blank == std::string::npos || blank == pos) {
        wellFormed = false;
        break;
      }
      c.push_back(std::stoll(line.substr(pos, blank - pos)));
      pos = blank + 1;
    }
    out.push_back(c);
  }
  return out;
}

// bounds: values for the first levels, as given up front; null for none.
OptRun optimize(const Problem& p, Mode mode, const Variant& v,
                const std::vector<int32_t>* bounds = nullptr) {
  // The solver is configured before the problem is loaded, and the enumerator is declared after it
  // so that the constraint it owns is destroyed first. Mode flags and bounds are set before
  // solving, since they steer what happens at each model.
  OptRun r;
  Solver s;
  SolveParams params;
  if (v.configure) v.configure(s, params);
  RecordingPrinter printer(p);
  if (!zorvane_test::loadProblem(s, p)) return r;
  MinimizeEnumerator en(ConstraintPtr<MinimizeConstraint>(makeMinimize(s, p)));
  MinimizeConstraint& mc = *en.constraint();
  mc.allOptimal = mode == Mode::AllOptimal;
  mc.restartOnModel = mode == Mode::Restart;
  if (bounds != nullptr) {
    // Surplus bounds are ignored, and levels beyond those given keep the bound they had.
    for (uint32_t i = 0; i < bounds->size() && i < mc.numLevels(); ++i) mc.level(i).bound = (*bounds)[i];
    if (!mc.integrateBounds(s)) return r;
  }
  en.printer = &printer;
  params.enumerator = &en;
  r.searched = true;
  std::string text;
  {
    CoutCapture cap;
    solve(s, 0, params);
    // The text is copied out while the capture is alive; std::cout is restored before anything is
    // parsed or reported.
    text = cap.text();
  }
  r.models = printer.models;
  r.costs = printer.costs;
  r.bad = printer.bad;
  r.lines = parseOptimizationLines(text, r.linesWellFormed);
  r.numModels = en.numModels(s);
  return r;
}

// What every run must show, whatever the mode.
void checkCommon(const OptRun& r, const zorvane_test::BruteForce& bf, const std::string& what) {
  EXPECT_EQ(r.bad, 0) << what;
  EXPECT_TRUE(r.linesWellFormed) << what;
  // The lines come from the enumerator, the costs from the printer that saw the models. Comparing
  // the whole vectors checks number, order and values at once.
  EXPECT_EQ(r.lines, r.costs) << what;
  if (bf.models.empty()) {
    EXPECT_TRUE(r.models.empty()) << what;
    return;
  }
  // Guards the call of back() below. A fatal failure leaves only this helper, so the callers test
  // for empty results again themselves.
  ASSERT_FALSE(r.models.empty()) << what;
  EXPECT_EQ(r.costs.back(), bf.optimum) << what;
}

// Gives 100 problems. To find the seed of a failing index i, use i+1 below 70 and i+130 from there
// on: index 70 is seed 200, index 99 is seed 229.
std::vector<Problem> randomProblems() {
  std::vector<Problem> out;
  for (uint32_t seed = 1; seed <= 70; ++seed) out.push_back(zorvane_test::randomProblem(seed));
  zorvane_test::ProblemShape negative;
  negative.negativeMinimizeWeights = true;
  for (uint32_t seed = 200; seed <= 229; ++seed) {
    out.push_back(zorvane_test::randomProblem(seed, negative));
  }
  return out;
}

// Each model must be strictly better than the one before, so the last is optimal and the count of
// models at the best cost ends at 1.
TEST(MinimizeSearch, OptimaMatchBruteForce) {
  const std::vector<Problem> problems = randomProblems();
  for (const Variant& v : variants) {
    for (size_t i = 0; i != problems.size(); ++i) {
      zorvane_test::BruteForce bf = zorvane_test::bruteForce(problems[i]);
      for (Mode mode : {Mode::Better, Mode::Restart}) {
        std::string what = std::string(v.name) + (mode == Mode::Restart ? ", restart" : "") +
                           ", problem " + std::to_string(i);
        OptRun r = optimize(problems[i], mode, v);
        checkCommon(r, bf, what);
        for (size_t k = 1; k < r.costs.size(); ++k) {
          EXPECT_LT(r.costs[k], r.costs[k - 1]) << what << " model " << k;
        }
        if (!r.models.empty()) {
          EXPECT_EQ(bf.optimal.count(r.models.back()), 1u) << what;
          EXPECT_EQ(r.numModels, 1u) << what;
        }
      }
    }
  }
}

// The search may pass through worse models first, so costs may fall or stay equal but not rise.
// Only models at the optimum are compared with brute force, and the count against the set size
// reveals repeats.
TEST(MinimizeSearch, OptAllGivesExactlyTheOptimalModels) {
  const std::vector<Problem> problems = randomProblems();
  for (const Variant& v : variants) {
    for (size_t i = 0; i != problems.size(); ++i) {
      zorvane_test::BruteForce bf = zorvane_test::bruteForce(problems[i]);
      std::string what = std::string(v.name) + ", problem " + std::to_string(i);
      OptRun r = optimize(problems[i], Mode::AllOptimal, v);
      checkCommon(r, bf, what);
      std::set<Assignment> optimal;
      size_t reported = 0;
      for (size_t k = 0; k != r.models.size(); ++k) {
        if (k > 0) {
          EXPECT_FALSE(r.costs[k - 1] < r.costs[k]) << what << " model " << k;
        }
        if (r.costs[k] == bf.optimum) {
          optimal.insert(r.models[k]);
          ++reported;
        }
      }
      EXPECT_EQ(optimal, bf.optimal) << what;
      EXPECT_EQ(reported, optimal.size()) << what << ": an optimal model came twice";
      if (!bf.models.empty()) {
        EXPECT_EQ(r.numModels, optimal.size()) << what;
      }
    }
  }
}

TEST(MinimizeSearch, GivenBoundsAreHonoured) {
  const std::vector<Problem> problems = randomProblems();
  const Variant& positive = variants[1];
  for (size_t i = 0; i != problems.size(); ++i) {
    zorvane_test::BruteForce bf = zorvane_test::bruteForce(problems[i]);
    if (bf.models.empty()) continue;
    std::string what = "problem " + std::to_string(i);
    std::vector<int32_t> optimum(bf.optimum.begin(), bf.optimum.end());
    // The optimum itself: the first model is optimal and nothing follows.
    OptRun r = optimize(problems[i], Mode::Better, positive, &optimum);
    checkCommon(r, bf, what + ", optimum");
    // The bound is inclusive, so the optimum is found once; after that the last bound drops below
    // it and nothing is left.
    EXPECT_EQ(r.models.size(), 1u) << what;
    // Only the first level given: the rest is optimised as usual.
    std::vector<int32_t> first(1, optimum[0]);
    r = optimize(problems[i], Mode::Better, positive, &first);
    checkCommon(r, bf, what + ", first level");
    if (!r.costs.empty()) {
      // The first level can be neither above its given bound nor below the optimum, so the first
      // model already has the right value there.
      EXPECT_EQ(r.costs.front()[0], bf.optimum[0]) << what;
    }
    // Below the optimum: no model.
    std::vector<int32_t> below = optimum;
    // Lowering only the last level gives the greatest cost below the optimum, for example (4, 5)
    // for (4, 6). Whether the bounds fail at once or during the search, no model may appear.
    --below.back();
    r = optimize(problems[i], Mode::Better, positive, &below);
    EXPECT_TRUE(r.models.empty()) << what << ", below";
  }
}

}  // namespace
}  // namespace Plenk
