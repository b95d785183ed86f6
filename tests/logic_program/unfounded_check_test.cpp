// The unfounded-set check: nodes and sources after init, loss of sources,
// the loop nogoods and reasons of every loop mode, and answer sets of small
// non-tight programs against a brute-force stable-model check.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "logic_program/unfounded_check.h"
#include "solver/loop_formula.h"
#include "solver/random.h"
#include "tests/logic_program/ground_program.h"

namespace Plenk {
namespace {

using zorvane_test::AtomSet;
using zorvane_test::GroundProgram;
using zorvane_test::neg;
using zorvane_test::pos;
using zorvane_test::Program;

using Mode = DefaultUnfoundedCheck::LoopMode;
const Mode allModes[] = {DefaultUnfoundedCheck::commonReason,
                         DefaultUnfoundedCheck::distinctReason,
                         DefaultUnfoundedCheck::sharedReason, DefaultUnfoundedCheck::noReason,
                         DefaultUnfoundedCheck::noLookback};
const char* modeName(Mode m) {
  static const char* names[] = {"common", "distinct", "shared", "no", "no lookback"};
  return names[m];
}

std::vector<Literal> sorted(std::vector<Literal> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The true literals that made x true, by way of its reason.
std::vector<Literal> reasonOf(Solver& s, Literal x) {
  LitVec out;
  s.reason(varOf(x)).reason(x, out);
  return sorted(std::vector<Literal>(out.begin(), out.end()));
}

// Decides p on a new level and propagates.
bool decide(Solver& s, Literal p) {
  s.assume(p);
  return s.propagate();
}

class UnfoundedCheckTest : public testing::TestWithParam<Mode> {
 protected:
  // Ends the program into the solver with a check of the test's mode.
  GroundProgram& end(const Program& p, bool atomsWithoutRulesHaveNoVar = false) {
    g.reset(new GroundProgram(p, atomsWithoutRulesHaveNoVar));
    check = new DefaultUnfoundedCheck(GetParam());
    ended = g->end(check);
    return *g;
  }
  const DefaultUnfoundedCheck::UfsAtomNode& node(uint32_t atom) {
    const DefaultUnfoundedCheck::UfsAtomNode* n = check->atomNode(atom);
    EXPECT_NE(n, nullptr);
    return *n;
  }
  const DefaultUnfoundedCheck::UfsBodyNode* body(std::vector<zorvane_test::Lit> lits) {
    int id = g->bodyId(lits);
    EXPECT_GE(id, 0);
    return id < 0 ? nullptr : check->bodyNode(static_cast<uint32_t>(id));
  }
  Literal notLit(uint32_t atom) { return complement(g->atomLit(atom)); }
  Literal bodyLit(std::vector<zorvane_test::Lit> lits) {
    return g->bodyLit(static_cast<uint32_t>(g->bodyId(lits)));
  }
  Mode mode() const { return GetParam(); }

  std::unique_ptr<GroundProgram> g;
  DefaultUnfoundedCheck* check = nullptr;  // owned by g's solver
  bool ended = false;
};

constexpr uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, x = 7, y = 8, z = 9;

TEST_P(UnfoundedCheckTest, LoopWithoutSupportIsFalseAtTheTopLevel) {
  GroundProgram& p = end(Program().basic(a, {pos(b)}).basic(b, {pos(a)}));
  ASSERT_TRUE(ended);
  EXPECT_EQ(check->numAtomNodes(), 2u);
  EXPECT_EQ(check->numBodyNodes(), 2u);
  EXPECT_EQ(p.s.decisionLevel(), 0u);
  EXPECT_TRUE(p.s.isFalse(p.atomLit(a)));
  EXPECT_TRUE(p.s.isFalse(p.atomLit(b)));
  EXPECT_FALSE(node(a).hasValidSource());
  EXPECT_EQ(node(a).sourceBody(), nullptr);
  EXPECT_TRUE(p.s.state(varOf(p.atomLit(a))).isFrozen());
  EXPECT_TRUE(p.s.state(varOf(p.bodyLit(0))).isFrozen());
  EXPECT_EQ(p.solveAll(), (std::set<AtomSet>{{}}));
}

TEST_P(UnfoundedCheckTest, InitFailsOnATrueAtomWithoutSource) {
  GroundProgram p(Program().basic(a, {pos(b)}).basic(b, {pos(a)}));
  p.pb.setCompute(a, true);
  EXPECT_FALSE(p.end(new DefaultUnfoundedCheck(GetParam())));
}

TEST_P(UnfoundedCheckTest, LostExternalSupportFalsifiesTheLoop) {
  // a :- b. b :- a. a :- not c. {c}.
  GroundProgram& p =
      end(Program().basic(a, {pos(b)}).basic(b, {pos(a)}).basic(a, {neg(c)}).choice({c}, {}));
  ASSERT_TRUE(ended);
  const DefaultUnfoundedCheck::UfsBodyNode* notC = body({neg(c)});
  EXPECT_EQ(node(a).sourceBody(), notC);
  EXPECT_TRUE(node(a).hasValidSource());
  EXPECT_EQ(node(b).sourceBody(), body({pos(a)}));
  EXPECT_TRUE(node(b).hasValidSource());
  // External bodies come first.
  EXPECT_EQ(node(a).preds[0], notC);
  EXPECT_EQ(node(a).preds[1], body({pos(b)}));
  EXPECT_EQ(node(a).preds[2], nullptr);
  EXPECT_EQ(notC->sourcedCount, 1u);

  ASSERT_TRUE(decide(p.s, p.atomLit(c)));
  EXPECT_TRUE(p.s.isFalse(p.atomLit(a)));
  EXPECT_TRUE(p.s.isFalse(p.atomLit(b)));
  // a's loop nogood (not a, or the body {not c}) leaves b to the
  // completion: b is only derived from a.
  if (mode() == DefaultUnfoundedCheck::noLookback) {
    EXPECT_TRUE(p.s.reason(varOf(p.atomLit(a))).isNull());
    EXPECT_EQ(p.s.stats().loops, 0u);
  } else {
    EXPECT_EQ(reasonOf(p.s, notLit(a)), std::vector<Literal>{complement(bodyLit({neg(c)}))});
    EXPECT_EQ(p.s.stats().loops, mode() == DefaultUnfoundedCheck::noReason ? 0u : 1u);
  }
  p.s.undoUntil(0);
  EXPECT_EQ(p.solveAll(), (std::set<AtomSet>{{a, b}, {c}}));
}

TEST_P(UnfoundedCheckTest, FalseChoiceHeadDropsItsSourceAtOnce) {
  // {a} :- b. b :- a. b :- not c. {c}.
  GroundProgram& p =
      end(Program().choice({a}, {pos(b)}).basic(b, {pos(a)}).basic(b, {neg(c)}).choice({c}, {}));
  ASSERT_TRUE(ended);
  EXPECT_EQ(node(a).sourceBody(), body({pos(b)}));
  EXPECT_TRUE(node(a).hasValidSource());
  EXPECT_EQ(node(b).sourceBody(), body({neg(c)}));
  ASSERT_TRUE(decide(p.s, notLit(a)));
  EXPECT_FALSE(node(a).hasValidSource());
  EXPECT_TRUE(node(b).hasValidSource());
  EXPECT_FALSE(p.s.isFalse(p.atomLit(b)));
  p.s.undoUntil(0);
  EXPECT_EQ(p.solveAll(), (std::set<AtomSet>{{b}, {a, b}, {c}}));
}

TEST_P(UnfoundedCheckTest, WeightBodyWithExternalSupportKeepsItsHeads) {
  // x :- [y = 1, e = 1, f = 1] >= 2. y :- x. y :- not g. {e, f, g}.
  const uint32_t gAtom = 4;
  Program prog = Program()
                     .weight(x, 2, {pos(y, 1), pos(e, 1), pos(f, 1)})
                     .basic(y, {pos(x)})
                     .basic(y, {neg(gAtom)})
                     .choice({e, f, gAtom}, {});
  GroundProgram& p = end(prog);
  ASSERT_TRUE(ended);
  const DefaultUnfoundedCheck::UfsBodyNode* w = body({pos(y), pos(e), pos(f)});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(node(x).sourceBody(), w);
  for (uint32_t atom : {e, f, gAtom}) ASSERT_TRUE(decide(p.s, p.atomLit(atom)));
  // y lost its external source but finds one through x, which the
  // external weight of e and f keeps supported.
  EXPECT_TRUE(node(x).hasValidSource());
  EXPECT_EQ(node(x).sourceBody(), w);
  EXPECT_TRUE(node(y).hasValidSource());
  EXPECT_EQ(node(y).sourceBody(), body({pos(x)}));
  EXPECT_FALSE(p.s.isFalse(p.atomLit(x)));
  EXPECT_FALSE(p.s.isFalse(p.atomLit(y)));

  // Without e the loop has no support left once g holds: the false e keeps
  // the weight body, which is not false itself, from supporting it. The
  // same reason comes out every time.
  for (int round = 0; round < 2; ++round) {
    p.s.undoUntil(0);
    for (Literal l : {notLit(e), p.atomLit(f), p.atomLit(gAtom)}) ASSERT_TRUE(decide(p.s, l));
    EXPECT_TRUE(p.s.isFalse(p.atomLit(x)));
    EXPECT_TRUE(p.s.isFalse(p.atomLit(y)));
    if (mode() != DefaultUnfoundedCheck::noLookback) {
      // y lost its source first; x follows it by the completion.
      EXPECT_EQ(reasonOf(p.s, notLit(y)),
                sorted({notLit(e), complement(bodyLit({neg(gAtom)}))})) << round;
    }
  }
  p.s.undoUntil(0);
  EXPECT_EQ(p.solveAll(), zorvane_test::stableModelSets(prog));
}

TEST_P(UnfoundedCheckTest, BodyOfAnotherSccStaysTheSource) {
  // p :- q. q :- p. p :- not x.   a :- b. b :- a. a :- p. b :- not y.
  const uint32_t pAtom = 3, qAtom = 4;
  GroundProgram& p = end(Program()
                             .basic(pAtom, {pos(qAtom)})
                             .basic(qAtom, {pos(pAtom)})
                             .basic(pAtom, {neg(x)})
                             .basic(a, {pos(b)})
                             .basic(b, {pos(a)})
                             .basic(a, {pos(pAtom)})
                             .basic(b, {neg(y)})
                             .choice({x, y}, {}));
  ASSERT_TRUE(ended);
  EXPECT_EQ(p.sccCount, 2u);
  const DefaultUnfoundedCheck::UfsBodyNode* viaP = body({pos(pAtom)});
  EXPECT_EQ(node(a).sourceBody(), viaP);
  ASSERT_TRUE(decide(p.s, p.atomLit(y)));
  EXPECT_EQ(node(a).sourceBody(), viaP);
  EXPECT_TRUE(node(a).hasValidSource());
  EXPECT_EQ(node(b).sourceBody(), body({pos(a)}));
  EXPECT_TRUE(node(b).hasValidSource());
  ASSERT_TRUE(decide(p.s, p.atomLit(x)));
  for (uint32_t atom : {a, b, pAtom, qAtom}) EXPECT_TRUE(p.s.isFalse(p.atomLit(atom)));
}

// A negated atom without a variable is constantly true and supports an
// aggregate body for good.
TEST_P(UnfoundedCheckTest, NegatedAtomWithoutVariableIsExternalSupport) {
  // x :- 1 {not a, y}. y :- x.
  Program prog = Program().cardinality(x, 1, {neg(a), pos(y)}).basic(y, {pos(x)});
  GroundProgram& p = end(prog, true);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(hasVariable(p.atomLit(a)));
  EXPECT_EQ(p.sccCount, 1u);
  EXPECT_TRUE(node(x).hasValidSource());
  EXPECT_EQ(p.solveAll(), (std::set<AtomSet>{{x, y}}));
  EXPECT_EQ(p.models, zorvane_test::stableModelSets(prog));

  // The constant support counts with its weight, which may not be enough.
  Program heavy = Program().weight(x, 2, {neg(a, 1), pos(y, 2)}).basic(y, {pos(x)});
  GroundProgram& q = end(heavy, true);
  ASSERT_TRUE(ended);
  EXPECT_EQ(q.solveAll(), (std::set<AtomSet>{{}}));
  EXPECT_EQ(q.models, zorvane_test::stableModelSets(heavy));
}

TEST_P(UnfoundedCheckTest, TrueUnfoundedAtomIsAConflict) {
  // a :- b. b :- a. a :- not c. {c}.
  GroundProgram& p =
      end(Program().basic(a, {pos(b)}).basic(b, {pos(a)}).basic(a, {neg(c)}).choice({c}, {}));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(decide(p.s, p.atomLit(a)));
  p.s.assume(p.atomLit(c));
  EXPECT_FALSE(p.s.propagate());
  std::vector<Literal> expected{p.atomLit(a)};
  if (mode() != DefaultUnfoundedCheck::noLookback) {
    expected.push_back(complement(bodyLit({neg(c)})));
  }
  std::vector<Literal> conflict(p.s.conflict().begin(), p.s.conflict().end());
  EXPECT_EQ(sorted(conflict), sorted(expected));
  EXPECT_EQ(conflict[0], p.atomLit(a));
}

// The set's first atom is open, a later one true: asserting the first
// leaves the later one in conflict with the set's reasons.
TEST_P(UnfoundedCheckTest, LaterTrueAtomOfTheSetIsAConflict) {
  // a :- b, d. b :- a. b :- c. c :- b. a :- not x. {d, x}.
  GroundProgram& p = end(Program()
                             .basic(a, {pos(b), pos(d)})
                             .basic(b, {pos(a)})
                             .basic(b, {pos(c)})
                             .basic(c, {pos(b)})
                             .basic(a, {neg(x)})
                             .choice({d, x}, {}));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(decide(p.s, p.atomLit(b)));
  ASSERT_TRUE(p.s.isFree(p.atomLit(a)));
  p.s.assume(p.atomLit(x));
  EXPECT_FALSE(p.s.propagate());
  EXPECT_TRUE(p.s.isFalse(p.atomLit(a)));
  std::vector<Literal> conflict(p.s.conflict().begin(), p.s.conflict().end());
  ASSERT_FALSE(conflict.empty());
  EXPECT_EQ(conflict[0], p.atomLit(b));
  std::vector<Literal> expected{p.atomLit(b)};
  if (mode() == DefaultUnfoundedCheck::distinctReason) {
    // Collected anew over b and c: b's body {a} is false now.
    expected.push_back(complement(bodyLit({pos(a)})));
  } else if (mode() != DefaultUnfoundedCheck::noLookback) {
    expected.push_back(complement(bodyLit({neg(x)})));
  }
  EXPECT_EQ(sorted(conflict), sorted(expected));
}

// Three external bodies fail one after another; the last failure leaves
// {a, b, c} unfounded. Falsifying a leaves the loop b, c open, so b is
// asserted too; c then follows from the completion.
TEST_P(UnfoundedCheckTest, LoopNogoodsOfAThreeAtomSet) {
  // a :- b, c. b :- a. b :- c. c :- b. a :- not x. a :- not y. c :- not z.
  GroundProgram& p = end(Program()
                             .basic(a, {pos(b), pos(c)})
                             .basic(b, {pos(a)})
                             .basic(b, {pos(c)})
                             .basic(c, {pos(b)})
                             .basic(a, {neg(x)})
                             .basic(a, {neg(y)})
                             .basic(c, {neg(z)})
                             .choice({x, y, z}, {}));
  ASSERT_TRUE(ended);
  for (uint32_t atom : {z, x, y}) ASSERT_TRUE(decide(p.s, p.atomLit(atom)));
  for (uint32_t atom : {a, b, c}) ASSERT_TRUE(p.s.isFalse(p.atomLit(atom)));
  const std::vector<Literal> reasons = sorted({complement(bodyLit({neg(x)})),
                                               complement(bodyLit({neg(y)})),
                                               complement(bodyLit({neg(z)}))});
  const Antecedent ra = p.s.reason(varOf(p.atomLit(a)));
  const Antecedent rb = p.s.reason(varOf(p.atomLit(b)));
  switch (mode()) {
    case DefaultUnfoundedCheck::commonReason:
      EXPECT_EQ(p.s.stats().loops, 2u);
      EXPECT_EQ(p.s.stats().learntLits[1], 8u);
      EXPECT_NE(ra, rb);
      break;
    case DefaultUnfoundedCheck::distinctReason:
      // b's reasons come from b and c only: its body {a} is false now.
      EXPECT_EQ(p.s.stats().loops, 2u);
      EXPECT_EQ(p.s.stats().learntLits[1], 7u);
      EXPECT_EQ(reasonOf(p.s, notLit(a)), reasons);
      EXPECT_EQ(reasonOf(p.s, notLit(b)),
                sorted({complement(bodyLit({pos(a)})), complement(bodyLit({neg(z)}))}));
      return;
    case DefaultUnfoundedCheck::sharedReason: {
      EXPECT_EQ(p.s.stats().loops, 1u);
      EXPECT_EQ(p.s.stats().learntLits[1], 5u);
      ASSERT_EQ(ra, rb);
      ASSERT_EQ(p.s.learnts().size(), 1u);
      const LearntConstraint* lf = p.s.learnts()[0];
      EXPECT_EQ(ra.constraint(), lf);
      EXPECT_EQ(lf->type(), CT_LOOP);
      EXPECT_EQ(lf->size(), 5u);
      break;
    }
    case DefaultUnfoundedCheck::noReason: {
      EXPECT_EQ(p.s.stats().loops, 0u);
      EXPECT_TRUE(p.s.learnts().empty());
      ASSERT_EQ(ra, rb);
      // The check's reason appends to what the vector holds.
      LitVec out;
      out.push_back(p.atomLit(d));
      ra.reason(notLit(a), out);
      ASSERT_EQ(out.size(), 4u);
      EXPECT_EQ(out[0], p.atomLit(d));
      break;
    }
    case DefaultUnfoundedCheck::noLookback:
      EXPECT_TRUE(ra.isNull());
      EXPECT_TRUE(rb.isNull());
      return;
  }
  EXPECT_EQ(reasonOf(p.s, notLit(a)), reasons);
  EXPECT_EQ(reasonOf(p.s, notLit(b)), reasons);
}

// A false aggregate body of the set's SCC is a reason only when it does not
// depend on the set.
TEST_P(UnfoundedCheckTest, FalseAggregateBodyInTheSet) {
  struct Case {
    RuleType type;
    int32_t bound;
    std::vector<zorvane_test::Lit> aggregate;
    bool isReason;
  };
  const Case cases[] = {
      // 5 - (2 + 2) < 3: needs the set's atoms c and d.
      {weightRule, 3, {pos(c, 2), pos(d, 2), pos(e, 1)}, false},
      // 4 - 2 >= 2: e and f would do.
      {constraintRule, 2, {pos(c), pos(d), pos(e), pos(f)}, true},
  };
  for (const Case& k : cases) {
    // a :- aggregate. a :- c. a :- d. c :- a. d :- a. a :- not x. {x, e, f}.
    Program prog;
    prog.rules.push_back({k.type, {a}, k.aggregate, k.bound});
    prog.basic(a, {pos(c)})
        .basic(a, {pos(d)})
        .basic(c, {pos(a)})
        .basic(d, {pos(a)})
        .basic(a, {neg(x)})
        .choice({x, e, f}, {});
    GroundProgram& p = end(prog);
    ASSERT_TRUE(ended);
    ASSERT_EQ(p.pb.bodies[p.bodyId(k.aggregate)]->kind(), k.type);
    const Literal agg = bodyLit(k.aggregate);
    ASSERT_TRUE(decide(p.s, complement(agg)));
    ASSERT_TRUE(decide(p.s, p.atomLit(x)));
    ASSERT_TRUE(p.s.isFalse(p.atomLit(a)));
    if (mode() != DefaultUnfoundedCheck::noLookback) {
      std::vector<Literal> expected{complement(bodyLit({neg(x)}))};
      if (k.isReason) expected.push_back(complement(agg));
      EXPECT_EQ(reasonOf(p.s, notLit(a)), sorted(expected)) << k.type;
    }
    p.s.undoUntil(0);
    EXPECT_EQ(p.solveAll(), zorvane_test::stableModelSets(prog));
  }
}

// An aggregate that loses a sourced pred no longer vouches for its heads,
// even when the preds still sourced reach the bound: their sources may rest
// on those very heads.
TEST_P(UnfoundedCheckTest, AggregateLosingASourcedPredSearchesItsHeadsAgain) {
  // h :- 1 {p, q}. p :- h. q :- h. q :- not x. {x}.
  const uint32_t h = 1, pAtom = 2, q = 3;
  Program prog = Program()
                     .cardinality(h, 1, {pos(pAtom), pos(q)})
                     .basic(pAtom, {pos(h)})
                     .basic(q, {pos(h)})
                     .basic(q, {neg(x)})
                     .choice({x}, {});
  GroundProgram& p = end(prog);
  ASSERT_TRUE(ended);
  const DefaultUnfoundedCheck::UfsBodyNode* agg = body({pos(pAtom), pos(q)});
  EXPECT_EQ(node(h).sourceBody(), agg);
  EXPECT_EQ(agg->sourcedCount, 1u);
  ASSERT_TRUE(decide(p.s, p.atomLit(x)));
  for (uint32_t atom : {h, pAtom, q}) EXPECT_TRUE(p.s.isFalse(p.atomLit(atom)));
  p.s.undoUntil(0);
  EXPECT_EQ(p.solveAll(), zorvane_test::stableModelSets(prog));
  EXPECT_EQ(p.models, (std::set<AtomSet>{{h, pAtom, q}, {x}}));
}

// An external body that fails at the top level leaves no reason: the loop
// nogood of each atom is the negated atom alone.
TEST_P(UnfoundedCheckTest, TopLevelReasonsLeaveUnitNogoods) {
  // a :- b. b :- a. a :- not c. c :- d. d.
  GroundProgram& p = end(Program()
                             .basic(a, {pos(b)})
                             .basic(b, {pos(a)})
                             .basic(a, {neg(c)})
                             .basic(c, {pos(d)})
                             .basic(d, {}));
  ASSERT_TRUE(ended);
  EXPECT_EQ(p.s.decisionLevel(), 0u);
  EXPECT_TRUE(p.s.isFalse(p.atomLit(a)));
  EXPECT_TRUE(p.s.isFalse(p.atomLit(b)));
  if (mode() == DefaultUnfoundedCheck::noReason) {
    EXPECT_TRUE(reasonOf(p.s, notLit(a)).empty());
  } else if (mode() != DefaultUnfoundedCheck::noLookback) {
    // b follows a by the completion.
    EXPECT_EQ(p.s.stats().loops, 1u);
    EXPECT_EQ(p.s.stats().learntLits[1], 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(LoopModes, UnfoundedCheckTest, testing::ValuesIn(allModes),
                         [](const testing::TestParamInfo<Mode>& info) {
                           std::string n = modeName(info.param);
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

// ---- answer sets against brute force ---------------------------------------

// Decides a random free variable with a random sign, so that atoms are
// also tried true and loops come up during search.
class RandomSigns : public DecisionHeuristic {
 public:
  explicit RandomSigns(uint32_t seed) : rng_(seed) {}
  Literal select(Solver& s) override {
    std::vector<Var> free;
    for (Var v = 1; v <= s.numVars(); ++v) {
      if (s.value(v) == value_free) free.push_back(v);
    }
    if (free.empty()) return 0;
    Var v = free[rng_() % free.size()];
    return rng_() % 2 ? posLit(v) : negLit(v);
  }

 private:
  std::mt19937 rng_;
};

// Audits every literal the check assigns, and every conflict it reports,
// against the answer sets found by brute force: what the check derives must
// hold in each of them, since loop nogoods, the completion and what is
// learnt from them are satisfied by every answer set. Enumeration leaves
// assumptions behind (each flipped decision is forced without a reason),
// so only the answer sets that agree with the literals forced without a
// reason, decisions aside, count.
class AuditedCheck : public DefaultUnfoundedCheck {
 public:
  AuditedCheck(Mode m, GroundProgram& g, const std::set<AtomSet>& answers)
      : DefaultUnfoundedCheck(m), g_(g), answers_(answers) {}

  bool propagate() override {
    Solver& s = g_.s;
    // The variables exist once the program is ended.
    if (assignments_.empty()) {
      for (const AtomSet& answer : answers_) assignments_.push_back(g_.assignmentOf(answer));
    }
    const uint32_t start = s.numAssigned();
    const bool ok = DefaultUnfoundedCheck::propagate();
    collectAssumptions();
    for (uint32_t i = start; i < s.trail().size(); ++i) {
      const Literal p = s.trail()[i];
      LitVec nogood;
      s.reason(varOf(p)).reason(p, nogood);
      nogood.push_back(complement(p));
      audit(nogood, p, "reason");
    }
    if (!ok) audit(s.conflict(), 0, "conflict");
    return ok;
  }

 private:
  // The literals on the trail forced without a reason, decisions aside.
  void collectAssumptions() {
    const Solver& s = g_.s;
    assumed_.clear();
    for (uint32_t i = 0, level = 1; i < s.trail().size(); ++i) {
      while (level <= s.decisionLevel() && s.levelStart(level) < i) ++level;
      const bool decision = level <= s.decisionLevel() && s.levelStart(level) == i;
      const Literal x = s.trail()[i];
      if (!decision && s.reason(varOf(x)).isNull()) assumed_.push_back(x);
    }
  }

  // The literals must not all hold in an answer set that agrees with the
  // assumptions other than `self`.
  void audit(const LitVec& nogood, Literal self, const char* what) {
    for (const std::vector<uint8_t>& v : assignments_) {
      auto holds = [&v](Literal x) { return v[varOf(x)] == trueValue(x); };
      bool agrees = true;
      for (Literal x : assumed_) agrees = agrees && (x == self || holds(x));
      if (!agrees) continue;
      if (std::all_of(nogood.begin(), nogood.end(), holds)) {
        ADD_FAILURE() << "unsound " << what << " of " << nogood.size() << " literals in mode "
                      << modeName(loopMode());
        return;
      }
    }
  }

  GroundProgram& g_;
  std::set<AtomSet> answers_;
  std::vector<std::vector<uint8_t>> assignments_;
  LitVec assumed_;
};

struct SolveSetting {
  const char* name;
  bool randomSigns;
  double randomFrequency;
  uint32_t restartBase;
  double reduceBase;
};

TEST(UnfoundedCheckAnswerSets, RandomNonTightProgramsInEveryLoopMode) {
  const SolveSetting settings[] = {{"first free", false, 0.0, 100, 3.0},
                                   {"random, restarts", false, 0.4, 2, 50.0},
                                   {"random signs, restarts", true, 0.0, 3, 50.0}};
  uint32_t programs = 0, nonTight = 0, unsupported = 0;
  uint64_t loopNogoods = 0;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    const bool extended = seed % 2 == 0;
    const uint32_t atoms = 5 + seed % 6;
    const bool noVarWithoutRules = seed % 3 == 0;
    Program prog = zorvane_test::randomLoopProgram(atoms, atoms + 3 + seed % 4, seed, extended);
    const std::set<AtomSet> expected = zorvane_test::stableModelSets(prog);
    ++programs;
    // Without the check the completion alone admits its supported models.
    GroundProgram completion(prog, noVarWithoutRules);
    if (completion.end(nullptr)) unsupported += completion.solveAll() != expected;
    nonTight += completion.sccCount != 0;
    for (Mode m : allModes) {
      for (const SolveSetting& st : settings) {
        randomSeed = seed;
        GroundProgram p(prog, noVarWithoutRules);
        if (st.randomSigns) p.s.strategies().setHeuristic(std::make_unique<RandomSigns>(seed));
        // Without lookback the check's assignments have no reasons.
        DefaultUnfoundedCheck* check = m == DefaultUnfoundedCheck::noLookback
                                           ? new DefaultUnfoundedCheck(m)
                                           : new AuditedCheck(m, p, expected);
        const bool consistent = p.end(check);
        SolveParams params;
        params.randomFrequency = st.randomFrequency;
        params.restartBase = st.restartBase;
        params.reduceBase = st.reduceBase;
        std::set<AtomSet> got = consistent ? p.solveAll(params) : std::set<AtomSet>();
        ASSERT_EQ(got, expected) << "seed " << seed << ", mode " << modeName(m) << ", "
                                 << st.name;
        ASSERT_FALSE(HasFailure()) << "seed " << seed << ", mode " << modeName(m) << ", "
                                   << st.name;
        EXPECT_EQ(p.duplicateModels, 0);
        EXPECT_EQ(p.partialModels, 0);
        loopNogoods += p.s.stats().loops;
      }
    }
  }
  // The generator plants a positive loop, which survives most of the time,
  // and the check has work to do beyond its initialisation.
  EXPECT_GT(nonTight * 4, programs * 3);
  EXPECT_GT(unsupported * 5, programs);
  EXPECT_GT(loopNogoods * 4, programs);
}

}  // namespace
}  // namespace Plenk
