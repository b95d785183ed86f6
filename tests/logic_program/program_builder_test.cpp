// The program builder's graph: body sharing, node contents, the compute
// statement, minimize statements, names, frozen atoms with the extra atom,
// and the life cycle with its ownership of the unfounded-set check.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"

namespace Plenk {
namespace {

constexpr uint32_t a = 1, b = 2, c = 3, d = 4, h = 5;

struct Lit {
  uint32_t atom;
  bool positive;
  int32_t weight;
};
Lit pos(uint32_t x, int32_t w = 1) { return {x, true, w}; }
Lit neg(uint32_t x, int32_t w = 1) { return {x, false, w}; }

std::vector<uint32_t> ids(const IdVec& v) { return std::vector<uint32_t>(v.begin(), v.end()); }
std::vector<uint32_t> ids(const IdList& v) { return std::vector<uint32_t>(v.begin(), v.end()); }

std::vector<Literal> litsOf(const BuilderBody& body) {
  return std::vector<Literal>(body.lits(), body.lits() + body.size);
}

class Builder : public testing::Test {
 protected:
  void SetUp() override { pb.startProgram(nullptr, 0); }

  // Adds the rule and checks that no mark is left behind.
  void add(RuleType t, const std::vector<uint32_t>& heads, const std::vector<Lit>& body,
           int32_t bound = 0) {
    BuilderRule r;
    r.type = t;
    r.bound = bound;
    for (uint32_t x : heads) r.addHead(x);
    for (const Lit& l : body) r.addToBody(l.atom, l.positive, l.weight);
    pb.addRule(r);
    for (uint32_t i = 0; i < pb.atomMarks.size(); ++i) {
      ASSERT_EQ(pb.atomMarks[i], 0) << "mark left on atom " << i;
    }
  }

  const BuilderAtom& atom(uint32_t id) { return *pb.atoms[id]; }
  const BuilderBody& body(uint32_t id) { return *pb.bodies[id]; }

  ProgramBuilder pb;
};

TEST_F(Builder, StartsWithAtomZeroOnly) {
  EXPECT_EQ(pb.numAtoms(), 1u);
  EXPECT_EQ(atom(0).lit, falseLiteral);
  EXPECT_EQ(atom(0).scc, noScc);
  EXPECT_EQ(atom(0).value, 0u);
  EXPECT_EQ(pb.bodies.size(), 0u);
  ASSERT_EQ(pb.varTypes.size(), 1u);
  EXPECT_EQ(pb.varTypes[0], 0x20);
  EXPECT_EQ(pb.extraAtom, -1);
  EXPECT_FALSE(pb.hasExtraAtom);
  EXPECT_FALSE(pb.ended);
  EXPECT_EQ(pb.newAtom(), 1u);
  BuilderAtom* fourth = pb.resolveAtom(4);
  EXPECT_EQ(fourth, pb.atoms[4]);
  EXPECT_EQ(pb.numAtoms(), 5u);
}

// Atom and body nodes beyond the size from which their blocks come from
// huge pieces: every node keeps its contents, and a reset program starts
// over from small blocks.
TEST_F(Builder, LargeProgramKeepsEveryNode) {
  constexpr uint32_t n = 100000;  // more than 4 MB of atom nodes and of body nodes
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i = 1; i < n; ++i) {
      BuilderRule r;
      r.type = basicRule;
      r.addHead(i + 1);
      r.addToBody(i, true, 1);
      pb.addRule(r);
    }
    ASSERT_EQ(pb.numAtoms(), n + 1);
    ASSERT_EQ(pb.bodies.size(), n - 1);
    for (uint32_t i = 1; i < n; ++i) {
      const BuilderBody& made = body(i - 1);
      ASSERT_EQ(litsOf(made), std::vector<Literal>{posLit(i)}) << "body " << i - 1;
      ASSERT_EQ(ids(made.heads), std::vector<uint32_t>{i + 1}) << "body " << i - 1;
      ASSERT_EQ(ids(atom(i).posOccurrences), std::vector<uint32_t>{i - 1}) << "atom " << i;
      ASSERT_EQ(ids(atom(i + 1).definingBodies), std::vector<uint32_t>{i - 1}) << "atom " << i + 1;
    }
    pb.startProgram(nullptr, 0);
    add(basicRule, {a}, {pos(b)});
    EXPECT_EQ(pb.numAtoms(), 3u);
    EXPECT_EQ(ids(atom(b).posOccurrences), std::vector<uint32_t>{0});
    pb.startProgram(nullptr, 0);
  }
}

TEST_F(Builder, EqualBodiesShareOneNode) {
  add(basicRule, {a}, {pos(b), neg(c)});
  add(basicRule, {d}, {neg(c), pos(b)});
  ASSERT_EQ(pb.bodies.size(), 1u);
  EXPECT_EQ(ids(body(0).heads), (std::vector<uint32_t>{a, d}));
  EXPECT_EQ(ids(atom(a).definingBodies), std::vector<uint32_t>{0});
  EXPECT_EQ(ids(atom(d).definingBodies), std::vector<uint32_t>{0});
  EXPECT_EQ(pb.bodyIndex.size(), 1u);

  // The same rule again repeats head and body in both lists.
  add(basicRule, {a}, {pos(b), neg(c)});
  EXPECT_EQ(pb.bodies.size(), 1u);
  EXPECT_EQ(ids(body(0).heads), (std::vector<uint32_t>{a, d, a}));
  EXPECT_EQ(ids(atom(a).definingBodies), (std::vector<uint32_t>{0, 0}));
}

TEST_F(Builder, BodiesOfDifferentKindsOrBoundsStayApart) {
  add(basicRule, {a}, {pos(b), pos(c)});
  add(choiceRule, {d}, {pos(b), pos(c)});
  EXPECT_EQ(pb.bodies.size(), 2u);
  EXPECT_EQ(body(0).kind(), basicRule);
  EXPECT_EQ(body(1).kind(), choiceRule);

  // Weight bodies are never shared, though they are indexed.
  add(weightRule, {h}, {pos(a, 1), pos(b, 2), pos(c, 1)}, 2);
  add(weightRule, {h}, {pos(a, 1), pos(b, 2), pos(c, 1)}, 2);
  EXPECT_EQ(pb.bodies.size(), 4u);
  const uint32_t hash = literalHash(posLit(a)) + literalHash(posLit(b)) + literalHash(posLit(c));
  EXPECT_EQ(pb.bodyIndex.count(hash), 2u);

  // Constraint bodies are shared when the bound agrees too.
  add(constraintRule, {h}, {pos(a), pos(b), pos(c)}, 2);
  add(constraintRule, {d}, {pos(c), pos(a), pos(b)}, 2);
  add(constraintRule, {d}, {pos(c), pos(a), pos(b)}, 1);
  EXPECT_EQ(pb.bodies.size(), 6u);
  EXPECT_EQ(ids(body(4).heads), (std::vector<uint32_t>{h, d}));
  EXPECT_EQ(ids(body(5).heads), std::vector<uint32_t>{d});

  // A different literal set with the same size and kind is not shared.
  add(basicRule, {d}, {pos(b), pos(h)});
  EXPECT_EQ(pb.bodies.size(), 7u);
}

TEST_F(Builder, BodyNodeContents) {
  // Positive literals first, each group in the order of the rule.
  add(basicRule, {h}, {neg(c), pos(a), neg(b), pos(d)});
  const BuilderBody& basic = body(0);
  EXPECT_EQ(litsOf(basic), (std::vector<Literal>{posLit(a), posLit(d), negLit(c), negLit(b)}));
  EXPECT_EQ(basic.size, 4u);
  EXPECT_EQ(basic.positives, 2u);
  EXPECT_EQ(basic.threshold, 2);
  EXPECT_EQ(basic.lit, falseLiteral);
  EXPECT_EQ(basic.scc, noScc);
  EXPECT_FALSE(basic.aggregate);
  EXPECT_EQ(ids(atom(a).posOccurrences), std::vector<uint32_t>{0});
  EXPECT_EQ(ids(atom(d).posOccurrences), std::vector<uint32_t>{0});
  // Negative occurrences are kept only for equivalence preprocessing.
  EXPECT_TRUE(atom(c).negOccurrences.empty());
  EXPECT_TRUE(pb.initialBodies.empty());

  add(weightRule, {h}, {pos(a, 1), neg(b, 2), pos(c, 3)}, 3);
  const BuilderBody& weight = body(1);
  EXPECT_EQ(weight.kind(), weightRule);
  EXPECT_EQ(litsOf(weight), (std::vector<Literal>{posLit(a), posLit(c), negLit(b)}));
  ASSERT_TRUE(weight.aggregate && weight.aggregate->weights);
  EXPECT_EQ(std::vector<int32_t>(weight.aggregate->weights.get(),
                                 weight.aggregate->weights.get() + 3),
            (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(weight.aggregate->sumWeights, 6);
  EXPECT_EQ(weight.aggregate->bound, 3);
  EXPECT_EQ(weight.threshold, 1);

  add(constraintRule, {h}, {pos(a), neg(b), pos(d)}, 2);
  const BuilderBody& card = body(2);
  EXPECT_EQ(card.kind(), constraintRule);
  ASSERT_TRUE(card.aggregate);
  EXPECT_FALSE(card.aggregate->weights);
  EXPECT_EQ(card.aggregate->sumWeights, 3);
  EXPECT_EQ(card.bound(), 2);
  EXPECT_EQ(card.threshold, 1);

  // Thresholds below 1 need no positive atom: the initial bodies.
  add(basicRule, {h}, {neg(a), neg(b)});
  add(weightRule, {h}, {neg(b, 2), pos(a, 1)}, 2);
  add(choiceRule, {d}, {});
  EXPECT_EQ(body(3).threshold, 0);
  EXPECT_EQ(body(4).threshold, 0);
  EXPECT_EQ(body(5).threshold, 0);
  EXPECT_EQ(ids(pb.initialBodies), (std::vector<uint32_t>{3, 4, 5}));
}

TEST_F(Builder, NegativeOccurrencesWithEquivalencePreprocessing) {
  pb.startProgram(nullptr, 5);
  add(basicRule, {h}, {pos(a), neg(b)});
  add(basicRule, {d}, {neg(b)});
  EXPECT_EQ(ids(atom(b).negOccurrences), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(ids(atom(a).posOccurrences), std::vector<uint32_t>{0});
}

TEST_F(Builder, FactsAndFalseBodies) {
  add(basicRule, {a}, {});
  add(constraintRule, {b}, {pos(c), pos(d)}, 0);  // bound 0: a fact as well
  ASSERT_EQ(pb.bodies.size(), 1u);
  EXPECT_EQ(body(0).value, value_true);
  EXPECT_EQ(body(0).size, 0u);
  EXPECT_EQ(ids(body(0).heads), (std::vector<uint32_t>{a, b}));
  EXPECT_TRUE(atom(a).fact);
  EXPECT_TRUE(atom(b).fact);
  EXPECT_EQ(ids(pb.initialBodies), std::vector<uint32_t>{0});

  // b :- not a first gives the body {not a} a head; a :- not a then makes
  // it false and takes the head away again; c :- not a attaches nothing.
  add(basicRule, {d}, {neg(h)});
  add(basicRule, {h}, {neg(h)});
  ASSERT_EQ(pb.bodies.size(), 2u);
  EXPECT_EQ(body(1).value, value_false);
  EXPECT_TRUE(body(1).heads.empty());
  EXPECT_TRUE(atom(d).definingBodies.empty());
  EXPECT_TRUE(atom(h).definingBodies.empty());
  add(basicRule, {c}, {neg(h)});
  EXPECT_EQ(pb.bodies.size(), 2u);
  EXPECT_TRUE(body(1).heads.empty());
  EXPECT_TRUE(atom(c).definingBodies.empty());
}

// Dropped rules leave no body behind, but their atoms exist: an auxiliary
// atom made afterwards must not take the id of one of them.
TEST_F(Builder, DroppedRulesLeaveOnlyTheirAtoms) {
  add(basicRule, {a}, {pos(b), neg(b)});
  add(basicRule, {a}, {pos(a), pos(b)});
  add(choiceRule, {a}, {neg(a)});
  add(constraintRule, {a}, {pos(b), pos(c)}, 3);
  add(weightRule, {h}, {pos(a, 2), neg(a, 1)}, 3);
  EXPECT_TRUE(pb.bodies.empty());
  EXPECT_TRUE(pb.bodyIndex.empty());
  EXPECT_EQ(pb.numAtoms(), h + 1);
  for (uint32_t x = 1; x <= h; ++x) {
    EXPECT_TRUE(atom(x).definingBodies.empty() && atom(x).posOccurrences.empty()) << x;
  }
  EXPECT_EQ(pb.newAtom(), h + 1);
}

TEST_F(Builder, ComputeStatement) {
  struct Step {
    uint32_t atom;
    bool value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    uint32_t atomValue;  // of atom 1
    uint32_t atomZero;
    std::vector<uint32_t> computeFalse;
  };
  const std::vector<Case> cases = {
      {"B+ then B-", {{1, true}, {1, false}}, value_true, value_true, {1}},
      {"B- then B+", {{1, false}, {1, true}}, value_false, value_true, {1}},
      {"B+ twice", {{1, true}, {1, true}}, value_true, 0, {}},
      {"B- twice", {{1, false}, {1, false}}, value_false, 0, {1, 1}},
      {"other atoms", {{1, true}, {3, false}, {2, false}}, value_true, 0, {3, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pb.startProgram(nullptr, 0);
    for (const Step& s : k.steps) pb.setCompute(s.atom, s.value);
    EXPECT_EQ(atom(1).value, k.atomValue);
    EXPECT_EQ(atom(0).value, k.atomZero);
    EXPECT_EQ(ids(pb.computeFalse), k.computeFalse);
  }
  EXPECT_EQ(pb.numAtoms(), 4u);
}

TEST_F(Builder, MinimizeStatements) {
  EXPECT_FALSE(pb.hasMinimize());
  add(minimizeRule, {}, {pos(a, 1), neg(b, 2), pos(a, 3)});
  add(minimizeRule, {}, {pos(9, 0)});
  add(minimizeRule, {}, {});
  EXPECT_TRUE(pb.hasMinimize());
  EXPECT_TRUE(pb.bodies.empty());
  EXPECT_EQ(pb.numAtoms(), 10u);
  std::vector<std::vector<std::pair<Literal, int32_t>>> statements;
  for (const ProgramBuilder::MinimizeStatement& m : pb.minimize) {
    statements.emplace_back();
    for (const WeightLiteral& wl : m) statements.back().emplace_back(wl.lit, wl.weight);
  }
  using P = std::pair<Literal, int32_t>;
  const std::vector<std::vector<P>> newestFirst = {
      {}, {P{posLit(9), 0}}, {P{posLit(a), 4}, P{negLit(b), 2}}};
  EXPECT_EQ(statements, newestFirst);
}

TEST_F(Builder, Names) {
  pb.setAtomName(7, "g(1)");
  ASSERT_EQ(pb.symbols.entries.size(), 8u);
  EXPECT_EQ(pb.numAtoms(), 8u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(pb.symbols.name(i), "");
    EXPECT_EQ(pb.symbols.entries[i].lit, falseLiteral);
  }
  EXPECT_EQ(pb.symbols.name(7), "g(1)");
  pb.setAtomName(3, "c").setAtomName(3, "d e ");
  EXPECT_EQ(pb.symbols.name(3), "d e ");
  EXPECT_EQ(pb.symbols.name(7), "g(1)");
  pb.setAtomName(9, "h(2)tail", 4);
  EXPECT_EQ(pb.symbols.name(9), "h(2)");
  EXPECT_EQ(pb.symbols.name(8), "");
  EXPECT_EQ(pb.symbols.entries.size(), 10u);
}

TEST_F(Builder, FrozenAtomsWithTheExtraAtom) {
  // As the grounder's bridge does it for t-atoms that are not seeds.
  add(basicRule, {a}, {});
  uint32_t extra = pb.newAtom();
  pb.setAtomName(extra, "dorvyExtraAtom");
  pb.extraAtom = static_cast<int32_t>(extra);
  pb.hasExtraAtom = true;
  pb.extraRuleAdded = false;
  pb.freeze(a).freeze(b);
  ASSERT_TRUE(pb.incremental);
  EXPECT_EQ(ids(pb.incremental->frozen), (std::vector<uint32_t>{a, b}));
  EXPECT_TRUE(pb.incremental->released.empty());
  EXPECT_EQ(pb.incremental->atomCount, 0u);
  EXPECT_EQ(pb.incremental->varCount, 1u);
  EXPECT_EQ(pb.symbols.name(extra), "dorvyExtraAtom");
  pb.unfreeze(b);
  EXPECT_EQ(ids(pb.incremental->released), std::vector<uint32_t>{b});

  // A further step keeps atoms and frozen atoms; frozen facts lose the
  // fact flag, bodies go.
  pb.updateProgram();
  EXPECT_EQ(pb.incremental->atomCount, pb.numAtoms());
  EXPECT_EQ(pb.incremental->varCount, 1u);
  EXPECT_TRUE(pb.incremental->released.empty());
  EXPECT_FALSE(atom(a).fact);
  EXPECT_TRUE(atom(a).definingBodies.empty());
  EXPECT_TRUE(pb.bodies.empty());
  EXPECT_EQ(pb.symbols.name(extra), "dorvyExtraAtom");

  // A new program forgets the frozen atoms but not the extra atom.
  pb.startProgram(nullptr, 0);
  EXPECT_FALSE(pb.incremental);
  EXPECT_EQ(pb.extraAtom, static_cast<int32_t>(extra));
  EXPECT_TRUE(pb.hasExtraAtom);
  EXPECT_TRUE(pb.symbols.entries.empty());
}

TEST_F(Builder, StartProgramForgetsTheLastProgram) {
  add(basicRule, {a}, {pos(b)});
  add(minimizeRule, {}, {pos(a, 1)});
  pb.setCompute(c, false);
  pb.setAtomName(a, "a");
  pb.symbols.bodies = 3;
  pb.varTypes.push_back(0x40);
  pb.atomMap[2] = 1;
  pb.startProgram(nullptr, 0);
  EXPECT_EQ(pb.numAtoms(), 1u);
  EXPECT_TRUE(pb.bodies.empty() && pb.bodyIndex.empty() && pb.initialBodies.empty());
  EXPECT_FALSE(pb.hasMinimize());
  EXPECT_TRUE(pb.computeFalse.empty());
  EXPECT_TRUE(pb.symbols.entries.empty());
  EXPECT_EQ(pb.symbols.bodies, 0);
  EXPECT_TRUE(pb.atomMap.empty());
  ASSERT_EQ(pb.varTypes.size(), 1u);
  EXPECT_EQ(pb.varTypes[0], 0x20);
}

class CountedCheck : public DefaultUnfoundedCheck {
 public:
  explicit CountedCheck(int& deleted)
      : DefaultUnfoundedCheck(DefaultUnfoundedCheck::commonReason), deleted_(deleted) {}
  ~CountedCheck() override { ++deleted_; }

 private:
  int& deleted_;
};

TEST(BuilderUnfoundedCheck, OwnedUntilHandedOver) {
  int deleted = 0;
  {
    ProgramBuilder pb;
    auto* first = new CountedCheck(deleted);
    pb.startProgram(std::unique_ptr<DefaultUnfoundedCheck>(first), 0);
    EXPECT_EQ(pb.unfoundedCheck(), first);
    EXPECT_TRUE(pb.ownsUnfoundedCheck());
    pb.startProgram(pb.releaseUnfoundedCheck(), 0);  // the same check again stays alive
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(pb.unfoundedCheck(), first);
    EXPECT_TRUE(pb.ownsUnfoundedCheck());
    pb.startProgram(std::make_unique<CountedCheck>(deleted), 0);  // the owned one goes
    EXPECT_EQ(deleted, 1);

    auto* handed = static_cast<CountedCheck*>(pb.unfoundedCheck());
    std::unique_ptr<DefaultUnfoundedCheck> taken = pb.releaseUnfoundedCheck();
    EXPECT_EQ(taken.get(), handed);
    EXPECT_EQ(pb.unfoundedCheck(), handed);
    EXPECT_FALSE(pb.ownsUnfoundedCheck());
    EXPECT_EQ(pb.releaseUnfoundedCheck(), nullptr);  // handed over only once
    pb.startProgram(nullptr, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(pb.unfoundedCheck(), nullptr);
    taken.reset();
    EXPECT_EQ(deleted, 2);

    pb.startProgram(std::make_unique<CountedCheck>(deleted), 0);
  }
  EXPECT_EQ(deleted, 3);  // the builder's destructor deleted the last one
}

}  // namespace
}  // namespace Plenk
