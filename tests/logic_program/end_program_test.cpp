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
#include <string>
#include <vector>

#include <sstream>

#include "brute_force_stable.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "support/random_lparse_corners.h"
#include "support/supported_models.h"

namespace Plenk {
namespace {

using zorvane_test::Lit;
using zorvane_test::Rule;

// Each test builds a RandomProgram, finds its models by enumeration and compares them with what
// solveProgram returns for the entries of configs. Models travel as bit masks with bit a for atom
// a, so both sides compare as plain integers. solveProgram feeds a ProgramBuilder directly or
// through Lparse text, ends the program, adds a minimize constraint if there is one, closes the
// solver's constraints and only then searches. A Collector turns the solver's assignment back into
// masks through the builder's symbol table, so only named atoms show up.
struct RandomProgram {
  uint32_t numAtoms = 0;
  std::vector<Rule> rules;
  std::vector<uint32_t> computeTrue, computeFalse;
  std::vector<std::vector<Lit>> minimize;  // highest priority first
};

// The draws from rng alone decide the program: 3 to 7 atoms and 2 to 10 rules. Few atoms keep the
// enumeration cheap and the shifts by atom id within 32 bits. Adding or reordering a draw changes
// the rest of a seed's sequence.
RandomProgram randomProgram(std::mt19937& rng, bool withMinimize) {
  RandomProgram p;
  auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  p.numAtoms = 3 + pick(5);
  const uint32_t numRules = 2 + pick(9);
  for (uint32_t i = 0; i != numRules; ++i) {
    Rule r;
    uint32_t kind = pick(10);
    // Of the ten values, 0 to 4 give a basic rule, 5 and 6 a choice, 7 and 8 a constraint rule and
    // 9 a weight rule.
    r.type = kind < 5 ? basicRule : kind < 7 ? choiceRule : kind < 9 ? constraintRule : weightRule;
    uint32_t numHeads = r.type == choiceRule ? 1 + pick(3) : 1;
    // Atom ids start at 1. Heads are drawn independently, so a choice rule may name the same atom
    // twice.
    for (uint32_t h = 0; h != numHeads; ++h) r.heads.push_back(1 + pick(p.numAtoms));
    uint32_t numBody = pick(4);
    for (uint32_t b = 0; b != numBody; ++b) {
      uint32_t a = 1 + pick(p.numAtoms);
      // Positive literals are favoured so that positive loops are common.
      r.body.push_back(pick(3) != 0 ? zorvane_test::pos(a, pick(4)) : zorvane_test::neg(a, pick(4)));
    }
    // The bound lies between 0 and 3. A bound of 0 is met with no body literal true, and one above
    // the body's total can never be met.
    if (r.type == constraintRule || r.type == weightRule) r.bound = static_cast<int32_t>(pick(4));
    p.rules.push_back(r);
  }
  // The two draws are independent, so the same atom may be required both true and false, which
  // leaves no model.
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

// Compute statements only filter finished answer sets; they give an atom no support. Requiring
// atom 2 true drops the sets without it but never adds 2 to one.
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

// The supported models, bit a for atom a as above.
std::set<uint32_t> expectedSupportedModels(const RandomProgram& p) {
  zorvane_test::SupportedProgram sp;
  sp.numAtoms = static_cast<int>(p.numAtoms);
  for (const Rule& r : p.rules) {
    zorvane_test::SupportedRule x;
    x.type = r.type;
    x.bound = r.bound;
    x.heads.assign(r.heads.begin(), r.heads.end());
    for (const Lit& l : r.body) x.body.push_back({static_cast<int>(l.atom), l.positive, l.weight});
    sp.rules.push_back(x);
  }
  sp.computeTrue.assign(p.computeTrue.begin(), p.computeTrue.end());
  sp.computeFalse.assign(p.computeFalse.begin(), p.computeFalse.end());
  std::set<uint32_t> out;
  for (const std::set<int>& m : zorvane_test::supportedModels(sp)) {
    uint32_t bits = 0;
    for (int a : m) bits |= 1u << a;
    out.insert(bits);
  }
  return out;
}

// The program in the numeric Lparse format, atoms 1..named named "a<id>".
std::string lparseText(const RandomProgram& p, uint32_t named) {
  std::ostringstream out;
  for (const Rule& r : p.rules) {
    // The format wants negative literals first and tells them apart by their count alone. For 2 :-
    // 1, not 2, not 2 the text after the rule type is 2 3 2 2 2 1: the head, three literals, two
    // of them negative, then the ids. Weights must follow in this same order.
    std::vector<const Lit*> lits;
    for (const Lit& l : r.body) {
      if (!l.positive) lits.push_back(&l);
    }
    const size_t numNeg = lits.size();
    for (const Lit& l : r.body) {
      if (l.positive) lits.push_back(&l);
    }
    out << r.type;
    if (r.type == choiceRule) out << ' ' << r.heads.size();
    for (uint32_t h : r.heads) out << ' ' << h;
    // A weight rule has its bound before the literal counts, a constraint rule after them.
    if (r.type == weightRule) out << ' ' << r.bound;
    out << ' ' << lits.size() << ' ' << numNeg;
    if (r.type == constraintRule) out << ' ' << r.bound;
    for (const Lit* l : lits) out << ' ' << l->atom;
    if (r.type == weightRule) {
      for (const Lit* l : lits) out << ' ' << l->weight;
    }
    out << '\n';
  }
  // A 0 closes the rules, the symbol table and both compute lists. Minimize statements are not
  // written here; solveProgram adds them to the builder itself.
  out << "0\n";
  for (uint32_t a = 1; a <= named; ++a) out << a << " a" << a << '\n';
  out << "0\nB+\n";
  for (uint32_t a : p.computeTrue) out << a << '\n';
  out << "0\nB-\n";
  for (uint32_t a : p.computeFalse) out << a << '\n';
  out << "0\n1\n";
  return out.str();
}

// One sum per level, highest priority first, so comparing two cost vectors with < is the
// lexicographic order of the priorities. A literal that occurs twice in a level counts twice.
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
    // An atom beyond the end of the symbol table is left out of the mask, as if it were false.
    for (uint32_t a = 1; a <= numAtoms_ && a < table_.entries.size(); ++a) {
      if (s.isTrue(unmarked(table_.entries[a].lit))) m |= 1u << a;
    }
    // A vector rather than a set, so that a model reported twice is noticed by the comparison.
    models.push_back(m);
    if (inner_) inner_->reportModel(s);
  }
  // With a minimize constraint the inner enumerator decides how the search goes on after a model;
  // otherwise the base class does.
  bool backtrackFromModel(Solver& s) override {
    return inner_ ? inner_->backtrackFromModel(s) : Enumerator::backtrackFromModel(s);
  }
  bool allowRestarts() const override { return inner_ ? inner_->allowRestarts() : false; }
  std::vector<uint32_t> models;

 private:
  // Borrowed, as is inner_: solveProgram declares the builder and the minimize enumerator before
  // the collector, so both outlive it.
  const SymbolTable& table_;
  uint32_t numAtoms_;
  Enumerator* inner_;
};

// The field order matters: configs fills this struct by position and leaves trailing fields at
// their defaults.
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
uint32_t namedAtoms(const RandomProgram& p, const Config& c) {
  return c.readerTransExt >= 0 ? p.numAtoms - 1 : p.numAtoms;
}

// The models a config must find, projected onto its named atoms, in
// increasing order; repeats are kept.
std::vector<uint32_t> expectedModels(const RandomProgram& p, const Config& c) {
  // Sets bits 1 up to the last named atom. With 2 named atoms this is 8 - 2 = 6, bits 1 and 2.
  const uint32_t mask = (2u << namedAtoms(p, c)) - 2u;
  std::vector<uint32_t> out;
  for (uint32_t m : c.supported ? expectedSupportedModels(p) : expectedAnswerSets(p)) {
    out.push_back(m & mask);
  }
  // Masking can break the order of the set: with atom 3 unnamed, the models 2 and 8 become 2 and
  // 0.
  std::sort(out.begin(), out.end());
  return out;
}

struct Found {
  bool consistent = false;
  std::vector<uint32_t> models;
};

Found solveProgram(const RandomProgram& p, const Config& c, int optimize) {
  Solver s;
  // The solver has to be told as well when the check runs without lookback; the loop mode alone
  // covers just the check.
  if (c.loopMode == DefaultUnfoundedCheck::noLookback) s.strategies().noLookback = 1;
  ProgramBuilder b;
  DefaultUnfoundedCheck* check =
      c.supported ? nullptr
                  : new DefaultUnfoundedCheck(static_cast<DefaultUnfoundedCheck::LoopMode>(c.loopMode));
  b.startProgram(check, c.eq);
  b.suppModels = c.supported;
  Found f;
  const uint32_t named = namedAtoms(p, c);
  if (c.readerTransExt >= 0) {
    std::istringstream in(lparseText(p, named));
    LparseReader reader;
    reader.transExt = c.readerTransExt;
    reader.read(in, b);
    // Every atom of the input counts, whether or not a rule of it is kept.
    uint32_t highest = named;
    for (const Rule& r : p.rules) {
      for (uint32_t h : r.heads) highest = std::max(highest, h);
      for (const Lit& l : r.body) highest = std::max(highest, l.atom);
    }
    for (uint32_t a : p.computeTrue) highest = std::max(highest, a);
    for (uint32_t a : p.computeFalse) highest = std::max(highest, a);
    // With 5 atoms of which 4 are named, the reader must count 5 once a rule or compute statement
    // mentions atom 5, and 4 otherwise.
    EXPECT_EQ(reader.stats.atoms, static_cast<int32_t>(highest));
  }
  // Names, rules and compute statements are added here only for direct configs; for the reader
  // they already came with the text.
  for (uint32_t a = 1; a <= p.numAtoms && c.readerTransExt < 0; ++a) {
    b.setAtomName(a, ("a" + std::to_string(a)).c_str());
  }
  for (const Rule& r : p.rules) {
    if (c.readerTransExt >= 0) break;
    BuilderRule br = zorvane_test::toBuilderRule(r);
    if (c.transform) {
      b.addTransformedRule(br, 0);
    } else {
      b.addRule(br);
    }
  }
  // Added from the lowest priority to the highest, since a later minimize statement outranks an
  // earlier one. costOf relies on the same ranking with its first level on top.
  for (auto it = p.minimize.rbegin(); it != p.minimize.rend(); ++it) {
    BuilderRule br;
    br.type = minimizeRule;
    for (const Lit& l : *it) br.addToBody(l.atom, l.positive, l.weight);
    b.addRule(br);
  }
  for (uint32_t a : p.computeTrue) {
    if (c.readerTransExt < 0) b.setCompute(a, true);
  }
  for (uint32_t a : p.computeFalse) {
    if (c.readerTransExt < 0) b.setCompute(a, false);
  }
  bool ok = b.endProgram(s, false, false);
  std::unique_ptr<MinimizeEnumerator> minEnum;
  // The minimize constraint goes in after endProgram has succeeded and before endAddConstraints
  // closes the constraints.
  if (ok && b.hasMinimize()) {
    MinimizeConstraint* mc = b.createMinimize(s);
    mc->allOptimal = optimize == 1;
    minEnum.reset(new MinimizeEnumerator(mc));
  }
  ok = ok && s.endAddConstraints(false);
  // An inconsistent program returns no models, which is what the tests expect when there is no
  // answer set.
  if (!ok) return f;
  f.consistent = true;
  Collector col(b.symbols, named, minEnum.get());
  SolveParams params;
  params.enumerator = &col;
  solve(s, 0, params);
  f.models = col.models;
  return f;
}

// Entries that set supported spell out -1 for the reader when they add rules directly, because the
// fields are positional.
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
  RandomProgram p;
  p.numAtoms = 3;
  // Choosing 1 would reduce this rule to 2 :- not 2, which has no model. Without 1 nothing
  // supports 2, and 3 is a fact.
  p.rules.push_back(Rule{basicRule, 0, {2}, {zorvane_test::pos(1), zorvane_test::neg(2), zorvane_test::neg(2)}});
  p.rules.push_back(Rule{constraintRule, 3, {3}, {zorvane_test::pos(2)}});
  p.rules.push_back(Rule{choiceRule, 0, {3, 2, 1}, {zorvane_test::pos(2), zorvane_test::neg(1),
                                                    zorvane_test::neg(2)}});
  p.rules.push_back(Rule{choiceRule, 0, {1}, {}});
  p.rules.push_back(Rule{basicRule, 0, {3}, {}});
  for (const Config& c : configs) {
    Found f = solveProgram(p, c, 0);
    // Mask 8 is bit 3. With atom 3 unnamed the one model still has to be reported, as an empty
    // mask.
    const uint32_t shown = c.readerTransExt >= 0 ? 0u : 8u;  // atom 3 is unnamed
    EXPECT_EQ(f.models, (std::vector<uint32_t>{shown}))
        << "eq " << c.eq << " loops " << c.loopMode << " transform " << c.transform << " reader "
        << c.readerTransExt << " supported " << c.supported;
  }
}

TEST(EndProgram, AnswerSetsEqualBruteForce) {
  std::mt19937 rng(20261226);
  const int numPrograms = static_cast<int>(zorvane_test::scaledRandomCount(3000));
  for (int n = 0; n < numPrograms; ++n) {
    RandomProgram p = randomProgram(rng, false);
    for (const Config& c : configs) {
      Found f = solveProgram(p, c, 0);
      // Configs may find the models in different orders, so only the sorted lists are compared.
      std::sort(f.models.begin(), f.models.end());
      ASSERT_EQ(f.models, expectedModels(p, c))
          << "program " << n << " eq " << c.eq << " loops " << c.loopMode << " transform "
          << c.transform << " reader " << c.readerTransExt << " supported " << c.supported;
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
      // The test for empty is needed for the first model, as no cost vector is less than an empty
      // one. With costs (2,1), (1,5), (1,5), the second replaces the first and the third joins it.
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
      // Only the cost of the last model is checked, since any of several optimal models may end
      // the search.
      EXPECT_EQ(costOf(p, plain.models.back()), best) << "program " << n << " eq " << c.eq;
      Found all = solveProgram(p, c, 1);
      // With opt-all, the models from the first optimal one on are exactly
      // the optimal ones.
      std::set<uint32_t> tail;
      // Models met on the way to the optimum cost more and are skipped by their cost.
      for (uint32_t m : all.models) {
        if (costOf(p, m) == best) tail.insert(m);
      }
      EXPECT_EQ(tail, optimal) << "program " << n << " eq " << c.eq << " loops " << c.loopMode;
    }
  }
}

}  // namespace
}  // namespace Plenk
