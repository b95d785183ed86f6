// Rewriting extended rules into basic rules: the rules and auxiliary atoms
// of small cases, the choice between the two weight encodings, and random
// rules whose rewritten program must have exactly the answer sets of the
// original, both checked by brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logic_program/program_builder.h"
#include "logic_program/rule_transformer.h"
#include "tests/logic_program/program_fixtures.h"
#include "tests/support/program.h"
#include "tests/support/stable_models.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::neg;
using zorvane_test::pos;
using zorvane_test::Rule;
using fixtures::toBuilderRule;

constexpr uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8;
// Atoms created by the rewriting start here.
constexpr uint32_t firstAux = 9;

std::string atomName(uint32_t id) {
  if (id >= 1 && id < firstAux) return std::string(1, "abcdefgh"[id - 1]);
  return "x" + std::to_string(id);
}

// The stored rules as text, sorted; each body lists its positive literals,
// then its negative ones, each group by atom id.
std::vector<std::string> storedRules(const ProgramBuilder& pb) {
  std::vector<std::string> out;
  for (const BuilderBody* body : pb.bodies) {
    std::vector<Literal> lits(body->lits(), body->lits() + body->size);
    std::sort(lits.begin(), lits.end(), [](Literal x, Literal y) {
      return isNegative(x) != isNegative(y) ? isNegative(y) : varOf(x) < varOf(y);
    });
    std::string text;
    for (Literal x : lits) {
      text += text.empty() ? " :- " : ", ";
      text += (isNegative(x) ? "not " : "") + atomName(varOf(x));
    }
    if (body->value == value_false) out.push_back(text.substr(1) + ".");
    for (uint32_t head : body->heads) out.push_back(atomName(head) + text + ".");
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool marksClear(const ProgramBuilder& pb) {
  return std::all_of(pb.atomMarks.begin(), pb.atomMarks.end(), [](uint8_t m) { return m == 0; });
}

bool sameRule(const BuilderRule& x, const BuilderRule& y) {
  if (x.type != y.type || x.bound != y.bound || x.heads.size() != y.heads.size() ||
      x.body.size() != y.body.size()) {
    return false;
  }
  for (uint32_t i = 0; i != x.heads.size(); ++i) {
    if (x.heads[i] != y.heads[i]) return false;
  }
  for (uint32_t i = 0; i != x.body.size(); ++i) {
    if (x.body[i].lit != y.body[i].lit || x.body[i].weight != y.body[i].weight) return false;
  }
  return true;
}

// Adds r through addTransformedRule and checks what must hold for every
// rule: no marks left, and the rule left as simplification alone leaves it.
int addTransformed(ProgramBuilder& pb, const Rule& rule, int mode) {
  BuilderRule r = toBuilderRule(rule);
  BuilderRule simplified = toBuilderRule(rule);
  PodVector<uint8_t> marks;
  simplified.simplify(marks);
  const int count = pb.addTransformedRule(r, mode);
  EXPECT_TRUE(marksClear(pb));
  EXPECT_TRUE(sameRule(r, simplified)) << "the handed rule was changed";
  return count;
}

struct Case {
  const char* rule;
  Rule input;
  int mode;
  int count;
  uint32_t newAtoms;
  std::vector<std::string> stored;
};

TEST(RuleTransform, RulesAndAtomsProduced) {
  const std::vector<Case> cases = {
      {"{a} :- b.", {choiceRule, {a}, {pos(b)}, 0}, 0, 2, 1,
       {"a :- b, not x9.", "x9 :- not a."}},
      {"{a, b, c} :- d, e, f, g.", {choiceRule, {a, b, c}, {pos(d), pos(e), pos(f), pos(g)}, 0},
       0, 7, 4,
       {"a :- x9, not x10.", "b :- x9, not x11.", "c :- x9, not x12.", "x10 :- not a.",
        "x11 :- not b.", "x12 :- not c.", "x9 :- d, e, f, g."}},
      {"{a, b} :- not c.", {choiceRule, {a, b}, {neg(c)}, 0}, 0, 4, 2,
       {"a :- not c, not x9.", "b :- not c, not x10.", "x10 :- not b.", "x9 :- not a."}},
      {"{a}.", {choiceRule, {a}, {}, 0}, 0, 2, 1, {"a :- not x9.", "x9 :- not a."}},
      {"{a, b} :- a, not b.", {choiceRule, {a, b}, {pos(a), neg(b)}, 0}, 0, 0, 0, {}},
      {"h :- 2 {a, b, c}.", {constraintRule, {h}, {pos(a), pos(b), pos(c)}, 2}, 0, 3, 0,
       {"h :- a, b.", "h :- a, c.", "h :- b, c."}},
      {"h :- 2 {a, not b, c}.", {constraintRule, {h}, {pos(a), neg(b), pos(c)}, 2}, 0, 3, 0,
       {"h :- a, c.", "h :- a, not b.", "h :- c, not b."}},
      {"h :- 3 [a=2, b=2, c=1].", {weightRule, {h}, {pos(a, 2), pos(b, 2), pos(c, 1)}, 3}, 0, 3,
       0, {"h :- a, b.", "h :- a, c.", "h :- b, c."}},
      {"h :- 4 [a=2, b=2, c=1].", {weightRule, {h}, {pos(a, 2), pos(b, 2), pos(c, 1)}, 4}, 0, 1,
       0, {"h :- a, b."}},
      // Sorted by weight, highest first, on a copy.
      {"h :- 3 [a=1, b=2, c=2].", {weightRule, {h}, {pos(a, 1), pos(b, 2), pos(c, 2)}, 3}, 1, 3,
       0, {"h :- a, b.", "h :- a, c.", "h :- b, c."}},
      {"h :- 0 {a, b}.", {constraintRule, {h}, {pos(a), pos(b)}, 0}, 0, 1, 0, {"h."}},
      {"h :- 3 [a=1, b=2].", {weightRule, {h}, {pos(a, 1), pos(b, 2)}, 3}, 0, 1, 0,
       {"h :- a, b."}},
      {"h :- 4 [a=1, b=2].", {weightRule, {h}, {pos(a, 1), pos(b, 2)}, 4}, 2, 0, 0, {}},
      {"h :- 3 {a, b}.", {constraintRule, {h}, {pos(a), pos(b)}, 3}, 0, 0, 0, {}},
      // Literals of weight 0 are not needed to reach the whole total.
      {"h :- 2 [a=2, not b=0].", {weightRule, {h}, {pos(a, 2), neg(b, 0)}, 2}, 0, 1, 0,
       {"h :- a."}},
      {"h :- 2 [a=1, b=0, c=1].", {weightRule, {h}, {pos(a, 1), pos(b, 0), pos(c, 1)}, 2}, 0, 1,
       0, {"h :- a, c."}},
      {"h :- 1 [a=0, b=1, c=1].", {weightRule, {h}, {pos(a, 0), pos(b, 1), pos(c, 1)}, 1}, 1, 2,
       0, {"h :- b.", "h :- c."}},
      // The produced rule h :- h, a can never fire and is dropped.
      {"h :- 2 [h=1, a=1, b=1].", {weightRule, {h}, {pos(h), pos(a), pos(b)}, 2}, 0, 3, 0,
       {"h :- a, b."}},
      // Every way of reaching the bound needs not h: the body must be false.
      {"h :- 2 [not h=2, a=1].", {weightRule, {h}, {neg(h, 2), pos(a, 1)}, 2}, 0, 1, 0,
       {":- not h."}},
      {"a :- b, not c.", {basicRule, {a}, {pos(b), neg(c)}, 0}, 0, 1, 0, {"a :- b, not c."}},
      // Auxiliary atoms x9 = x(1, 2), x10 = x(1, 1), x11 = x(2, 1).
      {"h :- 2 {a, b, c}, auxiliary atoms.", {constraintRule, {h}, {pos(a), pos(b), pos(c)}, 2},
       2, 6, 3,
       {"h :- a, x10.", "h :- x9.", "x10 :- b.", "x10 :- x11.", "x11 :- c.", "x9 :- b, x11."}},
      {"h :- 2 [a=2, b=1, c=1], auxiliary atoms.",
       {weightRule, {h}, {pos(a, 2), pos(b, 1), pos(c, 1)}, 2}, 2, 4, 2,
       {"h :- a.", "h :- x9.", "x10 :- c.", "x9 :- b, x10."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rule);
    ProgramBuilder pb;
    pb.startProgram(nullptr, 0);
    pb.resolveAtom(h);
    EXPECT_EQ(addTransformed(pb, k.input, k.mode), k.count);
    EXPECT_EQ(pb.numAtoms() - firstAux, k.newAtoms);
    EXPECT_EQ(storedRules(pb), k.stored);
  }
}

TEST(RuleTransform, MinimizeStatementsAreStored) {
  ProgramBuilder pb;
  pb.startProgram(nullptr, 0);
  EXPECT_EQ(addTransformed(pb, {minimizeRule, {}, {pos(a, 2), neg(b, 1)}, 0}, 0), 1);
  ASSERT_TRUE(pb.hasMinimize());
  EXPECT_EQ(pb.minimize.front().size(), 2u);
  EXPECT_TRUE(pb.bodies.empty());
}

TEST(CappedBinomial, ExactValuesAndCaps) {
  struct Row {
    uint64_t n, k, cap, expected;
  };
  const uint64_t none = UINT64_MAX;
  const std::vector<Row> rows = {
      {6, 3, none, 20},
      {12, 6, none, 924},
      {12, 6, 144, 144},
      {5, 0, none, 1},
      {5, 5, none, 1},
      {3, 5, none, 0},
      {7, 1, none, 7},
      {7, 6, none, 7},
      {60, 30, none, 118264581564861424ull},
      {67, 33, none, 14226520737620288370ull},
      // C(68, 34) does not fit in 64 bits.
      {68, 34, none, none},
      // Bounds near the int32 limit: the running product passes the cap at
      // once.
      {2147483647, 1073741823, 2 * 1073741823ull * 6, 2 * 1073741823ull * 6},
      {2147483647ull * 40, 2147483647, none, none},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(cappedBinomial(r.n, r.k, r.cap), r.expected) << r.n << " over " << r.k;
  }
}

// The basic rules a builder holds: every body node with its heads, and the
// bodies that must be false as integrity constraints.
struct BasicProgram {
  static constexpr uint32_t maxAtoms = 256;
  using Set = std::bitset<maxAtoms>;
  struct Body {
    Set pos, neg;
    std::vector<uint32_t> heads;  // empty for an integrity constraint
  };
  std::vector<Body> rules;
  uint32_t numAtoms = 0;  // atom ids are below this
};

// Fails the test when a body is not basic (every extended rule should have
// been rewritten) or the program has too many atoms for the check.
BasicProgram basicProgramOf(const Plenk::ProgramBuilder& pb) {
  BasicProgram p;
  p.numAtoms = pb.numAtoms();
  EXPECT_LE(p.numAtoms, BasicProgram::maxAtoms);
  if (p.numAtoms > BasicProgram::maxAtoms) return p;
  for (const Plenk::BuilderBody* b : pb.bodies) {
    EXPECT_EQ(b->kind(), Plenk::basicRule);
    BasicProgram::Body body;
    for (uint32_t i = 0; i != b->size; ++i) {
      const Plenk::Literal x = b->lits()[i];
      (Plenk::isNegative(x) ? body.neg : body.pos).set(Plenk::varOf(x));
    }
    if (b->value == Plenk::value_false) {
      EXPECT_TRUE(b->heads.empty());
      p.rules.push_back(body);
    } else if (!b->heads.empty()) {
      body.heads.assign(b->heads.begin(), b->heads.end());
      p.rules.push_back(body);
    }
  }
  return p;
}

// Stable models of a basic program by brute force, projected onto atoms
// 1..projectOnto (bit a-1 for atom a), in increasing order with repeats
// kept. The reduct depends only on the atoms
// that occur negatively, so those are guessed and the guess is confirmed by
// the least model.
std::vector<uint32_t> basicAnswerSets(const BasicProgram& p, uint32_t projectOnto) {
  using Set = BasicProgram::Set;
  std::vector<uint32_t> guessed;
  Set negAtoms;
  for (const BasicProgram::Body& r : p.rules) negAtoms |= r.neg;
  for (uint32_t a = 0; a != p.numAtoms && a != BasicProgram::maxAtoms; ++a) {
    if (negAtoms[a]) guessed.push_back(a);
  }
  EXPECT_LE(guessed.size(), 20u);
  std::vector<uint32_t> result;
  if (guessed.size() > 20) return result;
  std::vector<const BasicProgram::Body*> active;
  for (uint32_t g = 0; g != (1u << guessed.size()); ++g) {
    Set model;
    for (uint32_t i = 0; i != guessed.size(); ++i) {
      if ((g >> i) & 1u) model.set(guessed[i]);
    }
    active.clear();
    for (const BasicProgram::Body& r : p.rules) {
      if ((r.neg & model).none()) active.push_back(&r);
    }
    Set least;
    for (bool changed = true; changed;) {
      changed = false;
      for (const BasicProgram::Body* r : active) {
        if (r->heads.empty() || (r->pos & ~least).any()) continue;
        for (uint32_t h : r->heads) {
          if (!least[h]) {
            least.set(h);
            changed = true;
          }
        }
      }
    }
    if ((least & negAtoms) != model) continue;
    const bool violated = std::any_of(
        active.begin(), active.end(),
        [&](const BasicProgram::Body* r) { return r->heads.empty() && (r->pos & ~least).none(); });
    if (violated) continue;
    uint32_t projected = 0;
    for (uint32_t a = 1; a <= projectOnto; ++a) {
      if (least[a]) projected |= 1u << (a - 1);
    }
    result.push_back(projected);
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Answer sets of the rules as written and of what the builder stored after
// rewriting them, over atoms 1..numAtoms.
void expectSameAnswerSets(const std::vector<Rule>& rules, uint32_t numAtoms, int mode) {
  ProgramBuilder pb;
  pb.startProgram(nullptr, 0);
  pb.resolveAtom(numAtoms);
  for (const Rule& r : rules) {
    if (r.type == basicRule) {
      BuilderRule br = toBuilderRule(r);
      pb.addRule(br);
    } else {
      addTransformed(pb, r, mode);
    }
  }
  const BasicProgram basic = basicProgramOf(pb);
  EXPECT_EQ(basicAnswerSets(basic, numAtoms), zorvane_test::stableModels({numAtoms, rules, {}, {}}));
}

TEST(RuleTransform, EncodingChosenBySize) {
  struct Row {
    const char* rule;
    int32_t bound;
    std::vector<int32_t> weights;
    int count;
    uint32_t newAtoms;
  };
  const int32_t k32 = 357913942;  // 2·k·6 wraps to 8 in 32 bits
  const std::vector<Row> rows = {
      {"3 of 6: C(6, 3) = 20 < 36, subsets", 3, std::vector<int32_t>(6, 1), 20, 0},
      {"3 of 5: fewer than 6 literals, subsets", 3, std::vector<int32_t>(5, 1), 10, 0},
      {"6 of 12: C(12, 6) = 924 >= 144, auxiliary atoms", 6, std::vector<int32_t>(12, 1), 78,
       41},
      {"2·k·n beyond 32 bits: C(k + 1, k) < 2·k·6, subsets", k32, {k32 - 4, 1, 1, 1, 1, 1}, 5,
       0},
      {"bound near a billion: auxiliary atoms for reached states only", 1200000001,
       {600000000, 600000000, 600000000, 1, 1, 1}, 13, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const uint32_t n = row.weights.size();
    Rule rule{weightRule, {n + 1}, {}, row.bound};
    for (uint32_t i = 0; i != n; ++i) rule.body.push_back(pos(i + 1, row.weights[i]));
    ProgramBuilder pb;
    pb.startProgram(nullptr, 0);
    pb.resolveAtom(n + 1);
    EXPECT_EQ(addTransformed(pb, rule, 0), row.count);
    EXPECT_EQ(pb.numAtoms() - (n + 2), row.newAtoms);
    // Every mode keeps the answer sets of the rule.
    if (n <= 6) {
      std::vector<Rule> program = {rule, {choiceRule, {}, {}, 0}};
      for (uint32_t i = 1; i <= n; ++i) program[1].heads.push_back(i);
      for (int mode : {0, 1, 2}) expectSameAnswerSets(program, n + 1, mode);
    }
  }
}

// Random small programs: choice, cardinality and weight rules (and a few
// basic ones, for negation and positive loops) with repeated and
// complementary literals, weights of 0, and bounds at 0, at the total and
// above it.
Rule randomRule(std::mt19937& rng, uint32_t numAtoms, uint32_t& choiceHeadsLeft) {
  auto draw = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto atom = [&] { return 1 + draw(numAtoms); };
  Rule r{noRule, {}, {}, 0};
  const uint32_t kind = draw(10);
  r.type = kind < 2 ? basicRule
                    : kind < 5 ? choiceRule : kind < 7 ? constraintRule : weightRule;
  if (r.type == choiceRule && choiceHeadsLeft == 0) r.type = weightRule;
  uint32_t bodySize;
  if (r.type == choiceRule) {
    const uint32_t numHeads = 1 + draw(std::min(choiceHeadsLeft, 3u));
    choiceHeadsLeft -= numHeads;
    for (uint32_t i = 0; i != numHeads; ++i) r.heads.push_back(atom());
    bodySize = draw(5);
  } else {
    r.heads.push_back(atom());
    bodySize = r.type == basicRule ? draw(3) : draw(8);
  }
  // Mostly distinct body atoms, so that long bodies survive simplification.
  std::vector<uint32_t> unused;
  for (uint32_t x = 1; x <= numAtoms; ++x) unused.push_back(x);
  int64_t total = 0;
  for (uint32_t i = 0; i != bodySize; ++i) {
    const int32_t w = r.type == weightRule ? static_cast<int32_t>(draw(4)) : 1;
    uint32_t x = atom();
    if (!unused.empty() && draw(4) != 0) {
      const uint32_t at = draw(static_cast<uint32_t>(unused.size()));
      x = unused[at];
      unused.erase(unused.begin() + at);
    }
    r.body.push_back(draw(2) == 0 ? pos(x, w) : neg(x, w));
    total += w;
  }
  if (r.type == constraintRule || r.type == weightRule) {
    const uint32_t edge = draw(8);
    if (edge == 0) {
      r.bound = 0;
    } else if (edge == 1) {
      r.bound = static_cast<int32_t>(total);
    } else if (edge == 2) {
      r.bound = static_cast<int32_t>(total + 1);
    } else {
      r.bound = 1 + static_cast<int32_t>(draw(static_cast<uint32_t>(std::max<int64_t>(total, 1))));
    }
  }
  return r;
}

TEST(RuleTransform, RandomRulesKeepTheirAnswerSets) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const uint32_t numAtoms = 3 + rng() % 4;
    const uint32_t numRules = 1 + rng() % 5;
    const int mode = static_cast<int>(seed % 3);
    uint32_t choiceHeadsLeft = 5;
    std::vector<Rule> rules;
    // Often a free choice over some atoms first, so that the other rules
    // see their bodies in many states.
    if (rng() % 2 == 0) {
      rules.push_back({choiceRule, {}, {}, 0});
      for (uint32_t x = 1; x <= numAtoms && choiceHeadsLeft > 2; ++x) {
        if (rng() % 2 == 0) {
          rules.back().heads.push_back(x);
          --choiceHeadsLeft;
        }
      }
    }
    for (uint32_t i = 0; i != numRules; ++i) {
      rules.push_back(randomRule(rng, numAtoms, choiceHeadsLeft));
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectSameAnswerSets(rules, numAtoms, mode);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace Plenk
