// Simplification of single rules: a table of rules with the rule, summary
// and marks each must leave; and the literal hash against values worked
// out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logic_program/program_builder.h"

namespace Plenk {
namespace {

// Atom ids also index expectedMarks in the table test, which has 8 entries, so an atom used in a
// case there has to stay below 8.
constexpr uint32_t a = 1, b = 2, c = 3, h = 4;
// Two of these added together no longer fit in int32_t. The cases that use it expect a merged
// "a=max, a=max" to stay at max and a total above max not to wrap around.
constexpr int32_t big = INT32_MAX;

struct Lit {
  uint32_t atom;
  bool positive;
  int32_t weight;
};
Lit pos(uint32_t x, int32_t w = 1) { return {x, true, w}; }
Lit neg(uint32_t x, int32_t w = 1) { return {x, false, w}; }

// One row of the table: the rule as handed to makeRule, then what simplify must leave. A row whose
// outType is noRule is compared only by type and value, so its other expected fields are mere
// fillers.
struct Case {
  const char* rule;
  RuleType type;
  int32_t bound;
  std::vector<uint32_t> heads;
  std::vector<Lit> body;
  // Expected outcome; heads, body and bound only for rules that are kept.
  RuleType outType;
  // Heads and body are compared position by position, so they are listed in the order of their
  // first occurrence in the input.
  std::vector<uint32_t> outHeads;
  std::vector<Lit> outBody;
  // For a basic, choice or minimize rule this is the number of body literals left, whatever bound
  // went in: "a :- b, b." enters with 0 and ends with 1. Kept constraint and weight rules retain
  // their own bound.
  int32_t outBound;
  // In the table, 1 goes with a kept rule whose body is empty, as in "a.". 2 goes with a body that
  // cannot be true, either because it needs the negation of its own head, as in "a :- not a.", or
  // because the bound exceeds the total weight, 4 against 1 + 2. Rules dropped for other reasons
  // have 0.
  uint32_t value;
  // Number of positive literals in the simplified body, with repeats counted once.
  uint32_t positives;
};

// The type has to be set before the body is filled, because addToBody looks at it: under
// constraintRule a weight of 7 is stored as 1.
BuilderRule makeRule(RuleType t, int32_t bound, const std::vector<uint32_t>& heads,
                     const std::vector<Lit>& body) {
  BuilderRule r;
  r.type = t;
  r.bound = bound;
  for (uint32_t x : heads) r.addHead(x);
  for (const Lit& l : body) r.addToBody(l.atom, l.positive, l.weight);
  return r;
}

// Only these types have their weights compared. A weight rule that turns into a basic one is
// checked by its literals alone.
bool weighted(RuleType t) { return t == weightRule || t == minimizeRule; }

TEST(BuilderRuleSimplify, Table) {
  // Two effects recur in the constraint and weight rows. Repeats add up, so "2 {a, a, b}" becomes
  // a weight rule with a=2 and b=1. An atom and its negation cannot both count, so "3 [a=2, not
  // a=1]" is dropped: the weights sum to 3, but at most 2 can be reached. With "not a=2, b=1"
  // instead, 2 + 1 reaches the bound 3 and the rule is kept.
  const std::vector<Case> cases = {
      {"a :- b, b.", basicRule, 0, {a}, {pos(b), pos(b)}, basicRule, {a}, {pos(b)}, 1, 0, 1},
      {"a :- b, not b.", basicRule, 0, {a}, {pos(b), neg(b)}, noRule, {}, {}, 0, 0, 0},
      {"a :- a, b.", basicRule, 0, {a}, {pos(a), pos(b)}, noRule, {}, {}, 0, 0, 0},
      {"a :- not a.", basicRule, 0, {a}, {neg(a)}, basicRule, {a}, {neg(a)}, 1, 2, 0},
      // Repeats do not hide a head that is in its own positive body.
      {"a :- a, a, b.", basicRule, 0, {a}, {pos(a), pos(a), pos(b)}, noRule, {}, {}, 0, 0, 0},
      {"a :- b, not a, not a.", basicRule, 0, {a}, {pos(b), neg(a), neg(a)},
       basicRule, {a}, {pos(b), neg(a)}, 2, 2, 1},
      {"a.", basicRule, 0, {a}, {}, basicRule, {a}, {}, 0, 1, 0},
      {"{a, b} :- a.", choiceRule, 0, {a, b}, {pos(a)}, choiceRule, {b}, {pos(a)}, 1, 0, 1},
      {"{a} :- not a.", choiceRule, 0, {a}, {neg(a)}, noRule, {}, {}, 0, 0, 0},
      {"{a, a, b} :- c.", choiceRule, 0, {a, a, b}, {pos(c)},
       choiceRule, {a, b}, {pos(c)}, 1, 0, 1},
      {"{a}.", choiceRule, 0, {a}, {}, choiceRule, {a}, {}, 0, 1, 0},
      {"a :- 0 {b, c}.", constraintRule, 0, {a}, {pos(b), pos(c)}, basicRule, {a}, {}, 0, 1, 0},
      {"a :- -1 {b}.", constraintRule, -1, {a}, {pos(b)}, basicRule, {a}, {}, 0, 1, 0},
      {"a :- 3 {b, c}.", constraintRule, 3, {a}, {pos(b), pos(c)}, noRule, {}, {}, 0, 2, 0},
      {"a :- 2 {b, not c}.", constraintRule, 2, {a}, {pos(b), neg(c)},
       basicRule, {a}, {pos(b), neg(c)}, 2, 0, 1},
      {"h :- 2 {a, a, b}.", constraintRule, 2, {h}, {pos(a), pos(a), pos(b)},
       weightRule, {h}, {pos(a, 2), pos(b, 1)}, 2, 0, 2},
      {"h :- 1 {a, not a, b}.", constraintRule, 1, {h}, {pos(a), neg(a), pos(b)},
       constraintRule, {h}, {pos(a), neg(a), pos(b)}, 1, 0, 2},
      {"h :- 2 {a, a, not a}.", constraintRule, 2, {h}, {pos(a), pos(a), neg(a)},
       weightRule, {h}, {pos(a, 2), neg(a, 1)}, 2, 0, 1},
      {"h :- 2 [a=2, not a=1].", weightRule, 2, {h}, {pos(a, 2), neg(a, 1)},
       weightRule, {h}, {pos(a, 2), neg(a, 1)}, 2, 0, 1},
      {"h :- 3 [a=2, not a=1].", weightRule, 3, {h}, {pos(a, 2), neg(a, 1)},
       noRule, {}, {}, 0, 0, 0},
      {"h :- 3 [a=2, not a=2, b=1].", weightRule, 3, {h}, {pos(a, 2), neg(a, 2), pos(b, 1)},
       weightRule, {h}, {pos(a, 2), neg(a, 2), pos(b, 1)}, 3, 0, 2},
      {"h :- 4 [a=2, not a=2, b=1].", weightRule, 4, {h}, {pos(a, 2), neg(a, 2), pos(b, 1)},
       noRule, {}, {}, 0, 0, 0},
      {"h :- 3 [a=1, b=2].", weightRule, 3, {h}, {pos(a, 1), pos(b, 2)},
       basicRule, {h}, {pos(a), pos(b)}, 2, 0, 2},
      {"h :- 4 [a=1, b=2].", weightRule, 4, {h}, {pos(a, 1), pos(b, 2)},
       noRule, {}, {}, 0, 2, 0},
      // Reaching the whole total needs no literal of weight 0.
      {"h :- 3 [a=1, b=0, not c=2].", weightRule, 3, {h}, {pos(a, 1), pos(b, 0), neg(c, 2)},
       basicRule, {h}, {pos(a), neg(c)}, 2, 0, 1},
      {"h :- 2 [h=1, a=1, b=1].", weightRule, 2, {h}, {pos(h), pos(a), pos(b)},
       weightRule, {h}, {pos(h), pos(a), pos(b)}, 2, 0, 3},
      {"h :- 2 [h=2, a=1].", weightRule, 2, {h}, {pos(h, 2), pos(a, 1)},
       noRule, {}, {}, 0, 0, 0},
      {"h :- 2 [not h=2, a=1].", weightRule, 2, {h}, {neg(h, 2), pos(a, 1)},
       weightRule, {h}, {neg(h, 2), pos(a, 1)}, 2, 2, 1},
      {"h :- 1 [not h=1, a=1].", weightRule, 1, {h}, {neg(h, 1), pos(a, 1)},
       weightRule, {h}, {neg(h, 1), pos(a, 1)}, 1, 0, 1},
      {"h :- 5 [a=max, a=max, b=1].", weightRule, 5, {h}, {pos(a, big), pos(a, big), pos(b, 1)},
       weightRule, {h}, {pos(a, big), pos(b, 1)}, 5, 0, 2},
      {"h :- max [a=max, b=max].", weightRule, big, {h}, {pos(a, big), pos(b, big)},
       weightRule, {h}, {pos(a, big), pos(b, big)}, big, 0, 2},
      {"minimize [a=1, b=2, a=3].", minimizeRule, 0, {}, {pos(a, 1), pos(b, 2), pos(a, 3)},
       minimizeRule, {}, {pos(a, 4), pos(b, 2)}, 2, 0, 2},
      {"minimize [a=0, not b=-5].", minimizeRule, 0, {}, {pos(a, 0), neg(b, -5)},
       minimizeRule, {}, {pos(a, 0), neg(b, -5)}, 2, 0, 1},
      {"minimize [].", minimizeRule, 0, {}, {}, minimizeRule, {}, {}, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rule);
    BuilderRule r = makeRule(k.type, k.bound, k.heads, k.body);
    // simplify leaves marks set, so each case starts with an empty vector; a shared one would
    // carry atoms over from the previous rule.
    PodVector<uint8_t> marks;
    RuleSummary s = r.simplify(marks);
    EXPECT_EQ(r.type, k.outType);
    EXPECT_EQ(s.value, k.value);
    if (k.outType == noRule) continue;
    EXPECT_EQ(s.positives, k.positives);
    EXPECT_EQ(r.bound, k.outBound);
    EXPECT_EQ(std::vector<uint32_t>(r.heads.begin(), r.heads.end()), k.outHeads);
    // The loop below indexes r.body by the expected positions, so a difference in length has to
    // end the test here.
    ASSERT_EQ(r.body.size(), k.outBody.size());
    // The rule's hash is the sum of its literals' hashes, wrapping modulo 2^32. Weights do not
    // enter it.
    uint32_t hash = 0;
    std::vector<uint8_t> expectedMarks(8, 0);
    for (size_t i = 0; i < k.outBody.size(); ++i) {
      const Lit& l = k.outBody[i];
      EXPECT_EQ(r.body[i].lit, atomLiteral(l.atom, l.positive)) << i;
      if (weighted(r.type)) {
        EXPECT_EQ(r.body[i].weight, l.weight) << i;
      }
      hash += literalHash(atomLiteral(l.atom, l.positive));
      // Bit 1 stands for a positive occurrence, 2 for a negative one and 4 for a head. For "a :-
      // not a." atom a ends up with 2 + 4 = 6.
      expectedMarks[l.atom] |= l.positive ? 1 : 2;
    }
    EXPECT_EQ(s.hash, hash);
    // The kept body atoms and heads are left marked for the builder.
    for (uint32_t x : k.outHeads) expectedMarks[x] |= 4;
    for (uint32_t x = 0; x < expectedMarks.size(); ++x) {
      // marks may be shorter than the expected vector; an atom beyond its end counts as unmarked.
      EXPECT_EQ(x < marks.size() ? marks[x] : 0, expectedMarks[x]) << "atom " << x;
    }
  }
}

// Under supported-model semantics a head in its own positive body supports
// itself and stays; everything else is simplified as for stable models.
TEST(BuilderRuleSimplify, SupportedModelsKeepSelfSupportingHeads) {
  struct SuppCase {
    const char* rule;
    RuleType type;
    int32_t bound;
    std::vector<uint32_t> heads;
    std::vector<Lit> body;
    RuleType outType;
    std::vector<uint32_t> outHeads;
    uint32_t value;
  };
  // "{a, b} :- not a." still loses a, since a is false whenever the body holds. In "h :- 2 {h,
  // h}." the repeats merge to weight 2, so the single literal h reaches the bound and the rule
  // becomes basic.
  const std::vector<SuppCase> cases = {
      {"a :- a, b.", basicRule, 0, {a}, {pos(a), pos(b)}, basicRule, {a}, 0},
      {"a :- a.", basicRule, 0, {a}, {pos(a)}, basicRule, {a}, 0},
      {"{a, b} :- a.", choiceRule, 0, {a, b}, {pos(a)}, choiceRule, {a, b}, 0},
      {"{a, b} :- not a.", choiceRule, 0, {a, b}, {neg(a)}, choiceRule, {b}, 0},
      {"{a} :- not a.", choiceRule, 0, {a}, {neg(a)}, noRule, {}, 0},
      {"h :- 2 [h=2, a=1].", weightRule, 2, {h}, {pos(h, 2), pos(a, 1)}, weightRule, {h}, 0},
      {"h :- 2 {h, h}.", constraintRule, 2, {h}, {pos(h), pos(h)}, basicRule, {h}, 0},
      {"a :- not a.", basicRule, 0, {a}, {neg(a)}, basicRule, {a}, 2},
      {"a :- b, not b.", basicRule, 0, {a}, {pos(b), neg(b)}, noRule, {}, 0},
  };
  for (const SuppCase& k : cases) {
    SCOPED_TRACE(k.rule);
    BuilderRule r = makeRule(k.type, k.bound, k.heads, k.body);
    PodVector<uint8_t> marks;
    // The second argument selects supported-model semantics; the table test above leaves it out
    // and gets the stable-model treatment.
    const RuleSummary s = r.simplify(marks, true);
    EXPECT_EQ(r.type, k.outType);
    EXPECT_EQ(s.value, k.value);
    if (k.outType == noRule) continue;
    EXPECT_EQ(std::vector<uint32_t>(r.heads.begin(), r.heads.end()), k.outHeads);
  }
}

TEST(BuilderRuleSimplify, WeightsAreKeptOnlyWhereTheyCount) {
  BuilderRule r;
  r.type = constraintRule;
  r.addToBody(a, true, 7).addToBody(b, false, 3);
  EXPECT_EQ(r.body[0].weight, 1);
  EXPECT_EQ(r.body[1].weight, 1);
  EXPECT_EQ(r.getWeight(a, true), 1);
  // clear also resets the type, so it must be set again before weighted literals are added.
  r.clear();
  EXPECT_TRUE(r.body.empty() && r.heads.empty());
  EXPECT_EQ(r.type, noRule);
  EXPECT_EQ(r.bound, 0);
  r.type = weightRule;
  // Nothing is merged before simplify: getWeight tells the two signs of a apart and gives the
  // weight of the first matching entry, 7, not the sum 16.
  r.addToBody(a, true, 7).addToBody(a, false, 3).addToBody(a, true, 9);
  EXPECT_EQ(r.getWeight(a, true), 7);
  EXPECT_EQ(r.getWeight(a, false), 3);
}

TEST(LiteralHash, ValuesAndOrderIndependence) {
  // Worked out by hand from x = 32767a - 1 (positive), ~(32767a) (negative).
  EXPECT_EQ(literalHash(atomLiteral(1, true)), 0x117675f4u);
  EXPECT_EQ(literalHash(atomLiteral(1, false)), 0x4685ce0eu);
  EXPECT_EQ(literalHash(atomLiteral(2, true)), 0x22ecefe9u);
  EXPECT_EQ(literalHash(atomLiteral(3, false)), 0x617038e1u);
  EXPECT_EQ(literalHash(atomLiteral(1000, true)), 0x8689e98cu);

  // All three bodies reduce to the same literals: 0x117675f4 + 0x22ecefe9 + 0x617038e1 =
  // 0x95d39ebe. The repeated 2 in the last one must be removed before summing, or its hash would
  // count twice.
  const std::vector<std::vector<Lit>> orders = {
      {pos(1), pos(2), neg(3)}, {neg(3), pos(1), pos(2)}, {pos(2), neg(3), pos(2), pos(1)}};
  for (const auto& body : orders) {
    BuilderRule r = makeRule(basicRule, 0, {5}, body);
    PodVector<uint8_t> marks;
    EXPECT_EQ(r.simplify(marks).hash, 0x95d39ebeu);
  }
}

}  // namespace
}  // namespace Plenk
