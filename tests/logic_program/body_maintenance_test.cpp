// The single-node rewrites of equivalence preprocessing: bodies simplified
// under merged atoms and atom values, head lists re-checked, defining-body
// lists reduced, body equality; with the flags they leave for the
// preprocessor.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "logic_program/preprocessor.h"
#include "logic_program/program_builder.h"
#include "tests/logic_program/program_fixtures.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::neg;
using zorvane_test::pos;

// The tests add small rules over five fixed atoms, edit the nodes by hand into the state that
// merging or propagation would leave, run one rewrite and check the node and the flags it set. The
// order is add, start, edit, rewrite: start gives every atom a new literal and resets the flags,
// so an earlier change to a literal would be lost. A test that restarts the program has to call
// start again.
constexpr uint32_t a = 1, b = 2, c = 3, h = 4, x = 5;

std::vector<Literal> litsOf(const BuilderBody& body) {
  // Body literals are built from atom ids, so they compare with posLit(a), while an atom's lit is
  // over solver variables. The copy stays valid when a rewrite changes the body in place.
  return std::vector<Literal>(body.lits(), body.lits() + body.size);
}
std::vector<uint32_t> ids(const IdList& v) { return std::vector<uint32_t>(v.begin(), v.end()); }

class NodeMaintenance : public testing::Test {
 protected:
  void SetUp() override {
    pb.startProgram(nullptr, 5);
    // Makes the highest id known up front, so atoms no rule mentions can be used too.
    pb.resolveAtom(x);
  }

  uint32_t add(RuleType t, const std::vector<uint32_t>& heads, const std::vector<Lit>& body,
               int32_t bound = 0) {
    BuilderRule r;
    r.type = t;
    r.bound = bound;
    for (uint32_t y : heads) r.addHead(y);
    for (const Lit& l : body) r.addToBody(l.atom, l.positive, l.weight);
    pb.addRule(r);
    // The newest body. That is the rule's own body if it made a new one; a rule that repeats an
    // older body shares it and would need that body's id instead.
    return pb.bodies.size() - 1;
  }
  // Gives every atom a variable of its own and sizes the node flags.
  ProgramPreprocessor& start() {
    // Index 0 is skipped. With separate variables no two atoms look equivalent until a test says
    // so.
    for (uint32_t i = 1; i < pb.atoms.size(); ++i) pb.atoms[i]->lit = posLit(pb.newVar(ATOM_VAR));
    // Runs after the rules are added, so the flag table covers their nodes.
    pre.resetNodeInfo();
    return pre;
  }
  bool simplify(uint32_t id, bool strong = true) {
    BodyHashes hashes;
    const bool ok = pb.bodies[id]->simplifyBody(pb, id, hashes, pre, strong);
    lastHashes = hashes;
    // The two low bits mark the signs of a variable already seen in the body. A mark left set
    // would make the next rewrite find repeats that are not there.
    for (uint8_t t : pb.varTypes) EXPECT_EQ(t & 3, 0) << "sign mark left behind";
    return ok;
  }

  ProgramBuilder pb;
  // Works on pb by reference, so it is declared after it.
  ProgramPreprocessor pre{pb, true};
  BodyHashes lastHashes;
};

TEST_F(NodeMaintenance, BasicBodyUnderMergedAtoms) {
  const uint32_t id = add(basicRule, {h}, {pos(a), pos(b)});
  start();
  // b merged into a, which took over b's occurrences.
  pb.atomMap[b] = a;
  // Moves b's occurrence by hand, so a lists the body twice. The rewrite has to bring that back to
  // one.
  pb.atoms[b]->posOccurrences.clear();
  pb.atoms[a]->posOccurrences.push_back(id);
  EXPECT_TRUE(simplify(id));
  EXPECT_EQ(litsOf(*pb.bodies[id]), std::vector<Literal>{posLit(a)});
  EXPECT_EQ(pb.bodies[id]->positives, 1u);
  // before sums the hashes of the literals as stored, b included, and after those that remain.
  EXPECT_EQ(lastHashes.before, literalHash(posLit(a)) + literalHash(posLit(b)));
  EXPECT_EQ(lastHashes.after, literalHash(posLit(a)));
  EXPECT_EQ(ids(pb.atoms[a]->posOccurrences), std::vector<uint32_t>{id});
  EXPECT_FALSE(pb.bodies[id]->removed);
}

TEST_F(NodeMaintenance, ComplementaryLiteralsMakeABasicBodyFalse) {
  const uint32_t id = add(basicRule, {h}, {pos(a), pos(b)});
  start();
  // a and b now share a variable with opposite signs, so they cannot both hold. That makes the
  // body false, which is no conflict, so the rewrite still succeeds.
  pb.atoms[b]->lit = complement(pb.atoms[a]->lit);
  EXPECT_TRUE(simplify(id));
  const BuilderBody& body = *pb.bodies[id];
  EXPECT_TRUE(body.removed);
  EXPECT_TRUE(body.heads.empty());
  // h lost a body and has to have its support checked again.
  EXPECT_TRUE(pre.dirty(h));
}

TEST_F(NodeMaintenance, CardinalityBodyUnderAtomValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint8_t>> values;  // atom, value (true ones are facts)
    bool removed;
    RuleType kind;
    std::vector<Literal> lits;
    int32_t bound;
    int32_t sumWeights;  // -1: no aggregate left
    uint32_t value;
    bool headsDirty;
  };
  const std::vector<Case> cases = {
      {"a true", {{a, value_true}}, false, constraintRule, {posLit(b), posLit(c)}, 1, 2, 0, false},
      {"a false", {{a, value_false}}, false, basicRule, {posLit(b), posLit(c)}, 2, -1, 0, true},
      {"a and b true", {{a, value_true}, {b, value_true}}, false, basicRule, {}, 0, -1,
       value_true, false},
      {"a and b false", {{a, value_false}, {b, value_false}}, true, basicRule, {}, 0, -1, 0, true},
      {"a true, b false", {{a, value_true}, {b, value_false}}, false, basicRule, {posLit(c)}, 1,
       -1, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pb.startProgram(nullptr, 5);
    // At least 2 of a, b, c. A true atom lowers the bound by one and a false one just goes: with a
    // true, 1 of b, c remains; with a false, both b and c are needed, which is a basic body; with
    // a and b false, c alone cannot reach 2.
    const uint32_t id = add(constraintRule, {h}, {pos(a), pos(b), pos(c)}, 2);
    start();
    for (const auto& v : k.values) {
      pb.atoms[v.first]->value = v.second;
      // A true value without the fact flag would keep the positive literal, since the atom would
      // still need support.
      pb.atoms[v.first]->fact = v.second == value_true;
    }
    EXPECT_TRUE(simplify(id));
    const BuilderBody& body = *pb.bodies[id];
    EXPECT_EQ(body.removed, k.removed);
    if (k.removed) {
      EXPECT_TRUE(body.heads.empty());
      EXPECT_TRUE(pre.dirty(h));
      // Nothing else is compared for a removed body, so the remaining columns of its row are not
      // read.
      continue;
    }
    EXPECT_EQ(body.kind(), k.kind);
    EXPECT_EQ(litsOf(body), k.lits);
    EXPECT_EQ(body.bound(), k.bound);
    if (k.sumWeights >= 0) {
      ASSERT_TRUE(body.aggregate);
      EXPECT_EQ(body.aggregate->sumWeights, k.sumWeights);
    }
    EXPECT_EQ(body.value, k.value);
    EXPECT_EQ(pre.headsDirty(id), k.headsDirty);
  }
}

TEST_F(NodeMaintenance, WeightBodies) {
  // A false literal whose loss leaves the sum below the bound.
  uint32_t id = add(weightRule, {h}, {pos(a, 3), pos(b, 1), pos(c, 1)}, 3);
  start();
  pb.atoms[a]->value = value_false;
  EXPECT_TRUE(simplify(id));
  EXPECT_TRUE(pb.bodies[id]->removed);
  EXPECT_TRUE(pre.dirty(h));

  // Repeats of a solver literal merge their weights when the signs agree
  // and stay apart when they differ: after b's literal became the
  // complement of c's, "not b" and "c" share one solver literal, but only
  // c depends on support.
  pb.startProgram(nullptr, 5);
  id = add(weightRule, {h}, {pos(a, 2), pos(c, 2), neg(b, 3)}, 3);
  start();
  pb.atoms[b]->lit = complement(pb.atoms[c]->lit);
  EXPECT_TRUE(simplify(id));
  EXPECT_EQ(litsOf(*pb.bodies[id]), (std::vector<Literal>{posLit(a), posLit(c), negLit(b)}));
  // a now reads as c and both are positive, so their weights add up to 2 + 2 = 4, which is not cut
  // to the bound 3. "not b" keeps its 3 apart.
  pb.atomMap[a] = c;
  EXPECT_TRUE(simplify(id));
  const BuilderBody& body = *pb.bodies[id];
  EXPECT_EQ(litsOf(body), (std::vector<Literal>{posLit(c), negLit(b)}));
  ASSERT_TRUE(body.aggregate && body.aggregate->weights);
  EXPECT_EQ(body.aggregate->weights[0], 4);
  EXPECT_EQ(body.aggregate->weights[1], 3);

  // A cardinality body with a repeat becomes a weight body.
  pb.startProgram(nullptr, 5);
  id = add(constraintRule, {h}, {pos(a), pos(b), pos(c)}, 2);
  start();
  // a now counts twice, which a cardinality body cannot express, so it gets weight 2 and c keeps
  // 1.
  pb.atomMap[b] = a;
  EXPECT_TRUE(simplify(id));
  EXPECT_EQ(pb.bodies[id]->kind(), weightRule);
  EXPECT_EQ(pb.bodies[id]->weight(0, true), 2);
  EXPECT_EQ(pb.bodies[id]->weight(1, true), 1);
  // Looks the weight up by solver literal through the atoms, where weight() takes a position.
  EXPECT_EQ(pb.bodies[id]->weightOf(pb.atoms[a]->lit, pb.atoms), 2);
}

TEST_F(NodeMaintenance, TrueAtomsOfTheComputeStatementStillNeedSupport) {
  const uint32_t id = add(basicRule, {h}, {pos(a), neg(b)});
  start();
  // a is true by the compute statement only; b is a fact.
  pb.atoms[a]->value = value_true;
  pb.atoms[b]->value = value_false;
  // "not b" is satisfied and needs no support, so it goes. a has yet to be derived, so it stays.
  EXPECT_TRUE(simplify(id));
  EXPECT_EQ(litsOf(*pb.bodies[id]), std::vector<Literal>{posLit(a)});
  pb.atoms[a]->fact = 1;
  EXPECT_TRUE(simplify(id));
  // Once a is a fact nothing is left to check, and an empty basic body is true.
  EXPECT_EQ(pb.bodies[id]->size, 0u);
  EXPECT_EQ(pb.bodies[id]->value, value_true);
}

TEST_F(NodeMaintenance, AFalseBodyThatBecomesTrueIsAConflict) {
  const uint32_t id = add(basicRule, {h}, {pos(a)});
  start();
  pb.bodies[id]->value = value_false;
  pb.atoms[a]->value = value_true;
  pb.atoms[a]->fact = 1;
  // The return value reports a contradiction, here a body fixed to false whose one literal is a
  // true fact.
  EXPECT_FALSE(simplify(id));
}

TEST_F(NodeMaintenance, StrongSimplificationTreatsAtomsWithoutVariablesAsFalse) {
  const uint32_t id = add(basicRule, {h}, {pos(a), neg(b)});
  start();
  pb.atoms[b]->lit = falseLiteral;
  // The weak pass leaves the body as it is, so the strong pass below starts from the same two
  // literals.
  EXPECT_TRUE(simplify(id, false));
  EXPECT_EQ(pb.bodies[id]->size, 2u);
  EXPECT_TRUE(simplify(id, true));
  // b counts as false, so "not b" holds and drops out. When a loses its variable too, the body
  // itself becomes false.
  EXPECT_EQ(litsOf(*pb.bodies[id]), std::vector<Literal>{posLit(a)});
  pb.atoms[a]->lit = falseLiteral;
  EXPECT_TRUE(simplify(id, true));
  EXPECT_TRUE(pb.bodies[id]->removed);
}

TEST_F(NodeMaintenance, SimplifyHeads) {
  // {a} :- a drops its head.
  uint32_t id = add(choiceRule, {a, b}, {pos(c)});
  start();
  // Replaces c by a after the rule is added. A choice of a that depends on a cannot support it,
  // while b is unaffected.
  pb.bodies[id]->lits()[0] = posLit(a);
  EXPECT_TRUE(pb.bodies[id]->simplifyHeads(pb, pre, false));
  EXPECT_EQ(ids(pb.bodies[id]->heads), std::vector<uint32_t>{b});
  EXPECT_TRUE(pre.dirty(a));

  // h :- not h, x can only hold with h false.
  pb.startProgram(nullptr, 5);
  id = add(basicRule, {h}, {neg(c), pos(x)});
  start();
  // Positive literals are stored first, so index 1 is "not c" although the rule names it first.
  pb.bodies[id]->lits()[1] = negLit(h);
  EXPECT_TRUE(pb.bodies[id]->simplifyHeads(pb, pre, false));
  // If the body held, h would be true and "not h" false, so the body can never hold.
  EXPECT_EQ(pb.bodies[id]->value, value_false);
  EXPECT_TRUE(pb.bodies[id]->heads.empty());
  EXPECT_TRUE(pre.dirty(h));

  // Repeated heads go, the rest are sorted; with strong, heads without a
  // variable go too.
  pb.startProgram(nullptr, 5);
  id = add(choiceRule, {c, a, b}, {pos(x)});
  // Adds the repeat directly to the list.
  pb.bodies[id]->heads.push_back(a);
  start();
  pb.atoms[b]->lit = falseLiteral;
  EXPECT_TRUE(pb.bodies[id]->simplifyHeads(pb, pre, true));
  EXPECT_EQ(ids(pb.bodies[id]->heads), (std::vector<uint32_t>{a, c}));
  // The marks used to find repeated heads must be cleared again for the next body.
  for (uint8_t m : pb.atomMarks) EXPECT_EQ(m, 0);
}

TEST_F(NodeMaintenance, SimplifyBodies) {
  const uint32_t removed = add(basicRule, {h}, {pos(a)});
  start();
  pb.bodies[removed]->removed = 1;
  std::pair<bool, uint32_t> r = pb.atoms[h]->simplifyBodies(h, pb, pre, true);
  EXPECT_TRUE(r.first);
  // The second part of the result is the number of bodies that count as different. With none left,
  // h becomes false for good.
  EXPECT_EQ(r.second, 0u);
  EXPECT_EQ(pb.atoms[h]->value, value_false);
  EXPECT_TRUE(pb.atoms[h]->fact);

  pb.atoms[h]->value = value_true;
  // The call above emptied the list, so the removed body is filed again. An atom that must be true
  // but has no body left is a conflict.
  pb.atoms[h]->definingBodies.push_back(removed);
  EXPECT_FALSE(pb.atoms[h]->simplifyBodies(h, pb, pre, true).first);

  // Repeats and bodies with equal literals count once; choice bodies on
  // their own.
  pb.startProgram(nullptr, 5);
  const uint32_t b1 = add(basicRule, {h}, {pos(a)});
  // The same body as b1, so no new one is made and b1 is listed twice for h.
  add(basicRule, {h}, {pos(a)});
  const uint32_t b2 = add(basicRule, {h}, {pos(b)});
  const uint32_t b3 = add(choiceRule, {h}, {pos(c)});
  start();
  pb.bodies[b1]->lit = posLit(pb.newVar(BODY_VAR));
  pb.bodies[b2]->lit = pb.bodies[b1]->lit;
  pb.bodies[b3]->lit = pb.bodies[b1]->lit;
  EXPECT_EQ(ids(pb.atoms[h]->definingBodies), (std::vector<uint32_t>{b1, b1, b2, b3}));
  r = pb.atoms[h]->simplifyBodies(h, pb, pre, false);
  // Without strong, only the repeated id goes. Bodies that share a literal stay separate.
  EXPECT_EQ(r.second, 3u);
  EXPECT_EQ(ids(pb.atoms[h]->definingBodies), (std::vector<uint32_t>{b1, b2, b3}));
  r = pb.atoms[h]->simplifyBodies(h, pb, pre, true);
  // b1 and b2 have the same literal and count as one. The choice body b3 shares it too but counts
  // on its own, which gives 2.
  EXPECT_EQ(r.second, 2u);
  for (const BuilderBody* body : pb.bodies) EXPECT_FALSE(body->mark);
  for (uint8_t t : pb.varTypes) EXPECT_EQ(t & 3, 0);
}

TEST_F(NodeMaintenance, Equality) {
  const uint32_t basic = add(basicRule, {h}, {pos(a), neg(b)});
  const uint32_t choice = add(choiceRule, {h}, {pos(a), neg(b)});
  const uint32_t w1 = add(weightRule, {h}, {pos(a, 2), pos(b, 1)}, 2);
  const uint32_t w2 = add(weightRule, {h}, {pos(a, 2), pos(b, 1)}, 2);
  const uint32_t other = add(basicRule, {x}, {pos(c), neg(b)});
  start();
  const BuilderBody& bb = *pb.bodies[basic];
  EXPECT_TRUE(bb.equals(bb));
  EXPECT_FALSE(bb.equals(*pb.bodies[choice]));
  EXPECT_FALSE(pb.bodies[w1]->equals(*pb.bodies[w2]));
  // Weight bodies do not even equal themselves, so equals is no test of identity for them.
  EXPECT_FALSE(pb.bodies[w1]->equals(*pb.bodies[w1]));
  pb.bodies[other]->lits()[0] = posLit(a);
  // The heads still differ, x against h. Only kind and literals matter here.
  EXPECT_TRUE(bb.equals(*pb.bodies[other]));
  pb.bodies[other]->lits()[0] = negLit(a);
  EXPECT_FALSE(bb.equals(*pb.bodies[other]));
}

TEST_F(NodeMaintenance, SortHeadsAndSupport) {
  const uint32_t id = add(weightRule, {x}, {pos(a, 2), pos(b, 1), neg(c, 1)}, 3);
  pb.bodies[id]->heads.push_back(c);
  pb.bodies[id]->heads.push_back(x);
  pb.bodies[id]->sortHeads();
  // The list x, c, x comes out in id order with the repeat gone.
  EXPECT_EQ(ids(pb.bodies[id]->heads), (std::vector<uint32_t>{c, x}));
  BuilderBody& body = *pb.bodies[id];
  // The bound 3 less the weight 1 of "not c", since negative literals need no support. Supporting
  // b leaves 2 - 1 = 1, not enough, and supporting a gives 1 - 2 = -1, at which point the body is
  // supported.
  EXPECT_EQ(body.threshold, 2);
  EXPECT_FALSE(body.onAtomSupported(b));
  EXPECT_TRUE(body.onAtomSupported(a));
  EXPECT_EQ(body.threshold, -1);
}

TEST_F(NodeMaintenance, FlagsBeyondTheTableAreIgnored) {
  add(basicRule, {h}, {pos(a)});
  start();
  const uint32_t beyond = pb.atoms.size() + 100;
  pre.setDirty(beyond);
  pre.setHeadsDirty(beyond);
  EXPECT_FALSE(pre.dirty(beyond));
  EXPECT_FALSE(pre.headsDirty(beyond));
  EXPECT_EQ(pre.root(beyond), ProgramPreprocessor::noNode);
  // A node without an entry is its own root, while root reports noNode for it.
  EXPECT_EQ(pre.rootOf(beyond), beyond);
  // Without a table (simple mode) every flag is ignored.
  ProgramPreprocessor simple(pb, true);
  simple.setDirty(h);
  EXPECT_FALSE(simple.dirty(h));
}

}  // namespace
}  // namespace Plenk
