// Cross-checks of whole groundings against independent references that
// share nothing with the grounder but the program text:
// - for random positive programs over small domains, the facts the grounder
//   prints are exactly the least model, which the test computes by naive
//   instantiation (a nested-loop join over the atoms derived so far,
//   repeated until nothing changes);
// - for random programs with negation, the answer sets of the numeric
//   Lparse output (brute force over its atoms) are those of the test's own
//   full instantiation of the program over the values 1..3;
// - for random programs with conditional literals, count and sum
//   aggregates, pools and #domain (tests/support/random_conditional_program.h),
//   the answer sets of the numeric Lparse output are those of that header's
//   naive reference, and stratified ones print their one answer set as
//   facts.
//
// The first two kinds have two fact predicates e/1 and f/2 over 1..3 and
// four derived predicates. A rule's variables are bound by its binder
// atoms; it may add comparisons, an assignment W = X + c, arithmetic
// arguments and test atoms over derived predicates. In layered programs
// binders may be lower derived predicates and tests only lower ones; in
// recursive programs the binders are fact predicates and tests may name
// any derived predicate, so components recurse through each other.
// Programs with negation keep the recursive shape without arithmetic, and
// negate some of their tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/grounder/language/language_fixture.h"
#include "tests/support/lparse_check.h"
#include "tests/support/parsed_program.h"
#include "tests/support/random_conditional_program.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"

namespace language_test {
namespace {

using Tuple = std::vector<int>;
using Model = std::map<int, std::set<Tuple>>;  // by predicate

constexpr int kFactPredicates = 2;  // e/1, f/2
const char* const kNames[] = {"e", "f", "p", "q", "r", "s"};

struct Arg {
  int var = -1;  // -1: the constant
  int value = 0;  // the constant, or the offset added to the variable
};
struct Atom {
  int predicate;
  std::vector<Arg> args;
  bool neg = false;
};
struct Comparison {
  int left, right;  // variables
  const char* op;
};
struct TestRule {
  Atom head;
  std::vector<Atom> binders;
  std::vector<Atom> tests;
  std::vector<Comparison> comparisons;
  int assigned = -1;  // W = from + offset
  int from = -1;
  int offset = 0;
};

const char* const kVars[] = {"X", "Y", "Z", "W"};
constexpr int kW = 3;

std::string argText(const Arg& a) {
  if (a.var < 0) return std::to_string(a.value);
  std::string text = kVars[a.var];
  if (a.value != 0) text += "+" + std::to_string(a.value);
  return text;
}

std::string atomText(const Atom& atom) {
  std::string text = std::string(atom.neg ? "not " : "") + kNames[atom.predicate];
  if (atom.args.empty()) return text;
  text += "(";
  for (size_t i = 0; i < atom.args.size(); ++i) text += (i ? "," : "") + argText(atom.args[i]);
  return text + ")";
}

std::string ruleText(const TestRule& r) {
  std::string text = atomText(r.head);
  std::vector<std::string> body;
  for (const Atom& a : r.binders) body.push_back(atomText(a));
  for (const Comparison& c : r.comparisons) {
    body.push_back(std::string(kVars[c.left]) + " " + c.op + " " + kVars[c.right]);
  }
  if (r.assigned >= 0) {
    body.push_back(std::string(kVars[r.assigned]) + " = " + kVars[r.from] + " + " +
                   std::to_string(r.offset));
  }
  for (const Atom& a : r.tests) body.push_back(atomText(a));
  if (!body.empty()) {
    text += " :- ";
    for (size_t i = 0; i < body.size(); ++i) text += (i ? ", " : "") + body[i];
  }
  return text + ".";
}

bool compare(int l, int r, const std::string& op) {
  if (op == "<") return l < r;
  if (op == "<=") return l <= r;
  if (op == "!=") return l != r;
  if (op == "==") return l == r;
  if (op == ">") return l > r;
  return l >= r;
}

// The reference: naive instantiation to the least fixpoint.
class NaiveModel {
 public:
  NaiveModel(const std::vector<TestRule>& rules, const std::vector<int>& arity)
      : rules_(rules), arity_(arity) {}

  Model compute() {
    for (bool changed = true; changed;) {
      changed = false;
      for (const TestRule& r : rules_) {
        std::vector<int> binding(4, 0);
        std::vector<bool> bound(4, false);
        std::vector<Tuple> heads;
        join(r, 0, binding, bound, heads);
        for (const Tuple& t : heads) changed |= model_[r.head.predicate].insert(t).second;
      }
    }
    return model_;
  }

 private:
  static int value(const Arg& a, const std::vector<int>& binding) {
    return a.var < 0 ? a.value : binding[static_cast<size_t>(a.var)] + a.value;
  }
  void join(const TestRule& r, size_t i, std::vector<int>& binding, std::vector<bool>& bound,
            std::vector<Tuple>& heads) {
    if (i == r.binders.size()) {
      finish(r, binding, heads);
      return;
    }
    const Atom& atom = r.binders[i];
    // Snapshot: the model grows only between rounds.
    const std::set<Tuple> tuples = model_[atom.predicate];
    for (const Tuple& t : tuples) {
      std::vector<int> saved = binding;
      std::vector<bool> savedBound = bound;
      bool ok = true;
      for (size_t k = 0; k < atom.args.size() && ok; ++k) {
        const Arg& a = atom.args[k];
        if (a.var < 0) {
          ok = t[k] == a.value;
        } else if (bound[static_cast<size_t>(a.var)]) {
          ok = t[k] == binding[static_cast<size_t>(a.var)] + a.value;
        } else {
          binding[static_cast<size_t>(a.var)] = t[k];
          bound[static_cast<size_t>(a.var)] = true;
        }
      }
      if (ok) join(r, i + 1, binding, bound, heads);
      binding = saved;
      bound = savedBound;
    }
  }
  void finish(const TestRule& r, std::vector<int> binding, std::vector<Tuple>& heads) {
    if (r.assigned >= 0) {
      binding[static_cast<size_t>(r.assigned)] = binding[static_cast<size_t>(r.from)] + r.offset;
    }
    for (const Comparison& c : r.comparisons) {
      if (!compare(binding[static_cast<size_t>(c.left)], binding[static_cast<size_t>(c.right)],
                   c.op)) {
        return;
      }
    }
    for (const Atom& atom : r.tests) {
      Tuple t;
      for (const Arg& a : atom.args) t.push_back(value(a, binding));
      if (model_[atom.predicate].count(t) == 0) return;
    }
    Tuple head;
    for (const Arg& a : r.head.args) head.push_back(value(a, binding));
    heads.push_back(head);
  }

  const std::vector<TestRule>& rules_;
  const std::vector<int>& arity_;
  Model model_;
};

class RandomProgram {
 public:
  RandomProgram(unsigned seed, bool negation) : rng_(seed), negation_(negation) {
    recursive_ = negation || pick(2) == 0;
    arity_ = {1, 2};
    for (int p = kFactPredicates; p < 6; ++p) arity_.push_back(1 + pick(2));
    for (int n = 3 + pick(6); n > 0; --n) {
      int predicate = pick(kFactPredicates);
      TestRule fact;
      fact.head.predicate = predicate;
      for (int k = 0; k < arity_[static_cast<size_t>(predicate)]; ++k) {
        fact.head.args.push_back(constant());
      }
      rules_.push_back(fact);
    }
    for (int p = kFactPredicates; p < 6; ++p) {
      if (pick(4) == 0) {  // a fact of a derived predicate
        TestRule fact;
        fact.head.predicate = p;
        for (int k = 0; k < arity_[static_cast<size_t>(p)]; ++k) fact.head.args.push_back(constant());
        rules_.push_back(fact);
      }
      for (int n = 1 + pick(2); n > 0; --n) rules_.push_back(rule(p));
    }
  }

  std::string text() const {
    std::string out;
    for (const TestRule& r : rules_) out += ruleText(r) + "\n";
    return out;
  }
  std::vector<std::string> leastModel() const {
    Model model = NaiveModel(rules_, arity_).compute();
    std::vector<std::string> lines;
    for (const auto& [predicate, tuples] : model) {
      for (const Tuple& t : tuples) {
        Atom atom{predicate, {}};
        for (int v : t) atom.args.push_back(Arg{-1, v});
        lines.push_back(atomText(atom) + ".");
      }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  Arg constant() { return Arg{-1, 1 + pick(3)}; }
  int arity(int predicate) const { return arity_[static_cast<size_t>(predicate)]; }

  TestRule rule(int head) {
    TestRule r;
    std::vector<bool> bound(4, false);
    // Binders over X, Y, Z.
    for (int n = 1 + pick(3); n > 0; --n) {
      int predicate = pick(kFactPredicates);
      if (!recursive_ && head > kFactPredicates && pick(3) == 0) {
        predicate = kFactPredicates + pick(head - kFactPredicates);
      }
      Atom atom{predicate, {}};
      for (int k = 0; k < arity(predicate); ++k) {
        if (pick(6) == 0) {
          atom.args.push_back(constant());
        } else {
          int var = pick(3);
          atom.args.push_back(Arg{var, 0});
          bound[static_cast<size_t>(var)] = true;
        }
      }
      r.binders.push_back(atom);
    }
    std::vector<int> vars;
    for (int v = 0; v < 3; ++v) {
      if (bound[static_cast<size_t>(v)]) vars.push_back(v);
    }
    if (vars.empty()) {  // only constants: bind X
      r.binders.push_back(Atom{0, {Arg{0, 0}}});
      vars.push_back(0);
    }
    auto anyVar = [&] { return vars[static_cast<size_t>(pick(static_cast<int>(vars.size())))]; };
    if (pick(3) == 0) {
      static const char* const ops[] = {"<", "<=", "!=", "==", ">", ">="};
      r.comparisons.push_back(Comparison{anyVar(), anyVar(), ops[pick(6)]});
    }
    if (!negation_ && pick(3) == 0) {
      r.assigned = kW;
      r.from = anyVar();
      r.offset = pick(3);
      vars.push_back(kW);
    }
    // Tests over derived predicates: lower ones in layered programs, any
    // in recursive ones (the head's own included).
    int tests = pick(3);
    for (int n = 0; n < tests; ++n) {
      int range = recursive_ ? 6 - kFactPredicates : head - kFactPredicates;
      if (range <= 0) break;
      int predicate = kFactPredicates + pick(range);
      Atom atom{predicate, {}};
      for (int k = 0; k < arity(predicate); ++k) {
        atom.args.push_back(!negation_ && pick(5) == 0 ? Arg{anyVar(), 1} : Arg{anyVar(), 0});
      }
      atom.neg = negation_ && pick(2) == 0;
      r.tests.push_back(atom);
    }
    r.head.predicate = head;
    for (int k = 0; k < arity(head); ++k) {
      r.head.args.push_back(pick(5) == 0 ? constant()
                                         : Arg{anyVar(), !negation_ && pick(4) == 0 ? 1 : 0});
    }
    return r;
  }

 public:
  const std::vector<TestRule>& rules() const { return rules_; }

 private:

  std::mt19937 rng_;
  bool negation_;
  bool recursive_;
  std::vector<int> arity_;
  std::vector<TestRule> rules_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LeastModel, RandomPositiveProgramsPrintTheirLeastModel) {
  for (unsigned i = 1; i <= 400; ++i) {
    const unsigned seed = zorvane_test::randomSeed(i);
    RandomProgram program(seed, false);
    for (bool split : {true, false}) {
      GrounderOptions options;
      options.bindersplit = split;
      ::testing::internal::CaptureStderr();  // never-defined warnings
      std::string printed;
      try {
        printed = zorvane_test::groundText(program.text(), options);
      } catch (const std::exception& e) {
        printed = std::string("exception: ") + e.what();
      }
      std::string warnings = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(lines(printed), program.leastModel())
          << "seed " << seed << (split ? "" : " without bindersplit") << "\n"
          << program.text() << warnings;
    }
  }
}

// The reference for programs with negation: every rule instantiated over
// the values 1..3, restricted to the atoms that can be derived at all (the
// least model with negation ignored; atoms outside it are false in every
// answer set), then all answer sets by brute force. nullopt when more than
// 14 atoms remain.
std::optional<std::set<std::set<std::string>>> referenceAnswerSets(
    const std::vector<TestRule>& rules) {
  struct Instance {
    std::string head;
    std::vector<std::string> pos, neg;
  };
  std::vector<Instance> instances;
  auto name = [](const Atom& atom, const std::vector<int>& binding) {
    Atom ground{atom.predicate, {}};
    for (const Arg& a : atom.args) {
      ground.args.push_back(Arg{-1, a.var < 0 ? a.value : binding[static_cast<size_t>(a.var)]});
    }
    return atomText(ground);
  };
  for (const TestRule& r : rules) {
    std::vector<int> binding(4, 1);
    for (int code = 0; code < 27; ++code) {
      for (int v = 0, c = code; v < 3; ++v, c /= 3) binding[static_cast<size_t>(v)] = 1 + c % 3;
      bool holds = true;
      for (const Comparison& c : r.comparisons) {
        holds = holds && compare(binding[static_cast<size_t>(c.left)],
                                 binding[static_cast<size_t>(c.right)], c.op);
      }
      if (!holds) continue;
      Instance instance{name(r.head, binding), {}, {}};
      for (const Atom& a : r.binders) instance.pos.push_back(name(a, binding));
      for (const Atom& a : r.tests) (a.neg ? instance.neg : instance.pos).push_back(name(a, binding));
      instances.push_back(instance);
    }
  }
  std::set<std::string> possible;
  for (bool changed = true; changed;) {
    changed = false;
    for (const Instance& i : instances) {
      bool fires = true;
      for (const std::string& a : i.pos) fires = fires && possible.count(a) != 0;
      if (fires) changed |= possible.insert(i.head).second;
    }
  }
  if (possible.size() > 14) return std::nullopt;
  std::map<std::string, uint32_t> ids;
  std::vector<std::string> names;
  for (const std::string& a : possible) {
    ids[a] = static_cast<uint32_t>(names.size()) + 1;
    names.push_back(a);
  }
  zorvane_test::Program program;
  program.numAtoms = static_cast<uint32_t>(names.size());
  for (const Instance& i : instances) {
    bool usable = true;
    for (const std::string& a : i.pos) usable = usable && possible.count(a) != 0;
    if (!usable) continue;
    zorvane_test::Rule rule{zorvane_test::basicType, {ids[i.head]}, {}, 0};
    for (const std::string& a : i.pos) rule.body.push_back(zorvane_test::pos(ids[a]));
    for (const std::string& a : i.neg) {
      if (possible.count(a) != 0) rule.body.push_back(zorvane_test::neg(ids[a]));
    }
    program.rules.push_back(rule);
  }
  std::set<std::set<std::string>> models;
  for (uint32_t m : zorvane_test::stableModels(program)) {
    std::set<std::string> model;
    for (uint32_t a : zorvane_test::atomsOf(m)) model.insert(names[a - 1]);
    models.insert(model);
  }
  return models;
}

// The grounder's numeric Lparse output of the text read by the
// rule-language parser, or (plain) its plain text; a syntax error throws.
std::string grounding(const std::string& text, bool bindersplit, bool plain = false) {
  GrounderOptions options;
  options.bindersplit = bindersplit;
  return plain ? zorvane_test::groundText(text, options)
               : zorvane_test::groundLparse(text, options);
}

// The answer sets of a numeric Lparse program by the names of their atoms.
std::set<std::set<std::string>> named(const zorvane_test::LpProgram& lp,
                                      const std::vector<uint32_t>& masks) {
  std::map<int, std::string> names;
  for (const auto& [name, id] : lp.ids) names[id] = name;
  std::set<std::set<std::string>> models;
  for (uint32_t m : masks) {
    std::set<std::string> model;
    for (uint32_t a : zorvane_test::atomsOf(m)) {
      if (names.count(static_cast<int>(a)) != 0) model.insert(names[static_cast<int>(a)]);
    }
    models.insert(model);
  }
  return models;
}

// The answer sets of the grounder's numeric Lparse output, by name;
// nullopt when it has more than 16 atoms (the false atom included).
std::optional<std::set<std::set<std::string>>> groundAnswerSets(const std::string& text, bool bindersplit) {
  const zorvane_test::LpProgram lp = zorvane_test::parseLparse(grounding(text, bindersplit));
  if (lp.program.numAtoms > 16) return std::nullopt;
  return named(lp, zorvane_test::stableModels(lp.program));
}

TEST(AnswerSets, RandomProgramsWithNegationKeepTheirAnswerSets) {
  int checked = 0;
  for (unsigned i = 1; i <= 300; ++i) {
    const unsigned seed = zorvane_test::randomSeed(i);
    RandomProgram program(seed, true);
    std::optional<std::set<std::set<std::string>>> expected =
        referenceAnswerSets(program.rules());
    if (!expected) continue;
    for (bool split : {true, false}) {
      ::testing::internal::CaptureStderr();  // never-defined warnings
      std::optional<std::set<std::set<std::string>>> found;
      try {
        found = groundAnswerSets(program.text(), split);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      std::string warnings = ::testing::internal::GetCapturedStderr();
      if (!found) continue;
      if (split) ++checked;
      ASSERT_EQ(*found, *expected) << "seed " << seed << (split ? "" : " without bindersplit")
                                  << "\n" << program.text() << warnings;
    }
  }
  EXPECT_GT(checked, 150) << checked;
}

// Programs with conditional literals, count and sum aggregates over
// elements with local variables, pools and #domain: the answer sets of the
// grounder's numeric Lparse output (brute force over its reduct atoms) are
// those of the naive reference. Programs whose reference has more than 14
// derivable atoms, or whose output more than 16 reduct atoms, are skipped.
TEST(AnswerSets, RandomConditionalProgramsKeepTheirAnswerSets) {
  namespace conditional = zorvane_test::conditional;
  const uint32_t count = zorvane_test::scaledRandomCount(250);
  uint32_t checked = 0, seed = 0;
  while (checked < count) {
    ++seed;
    ASSERT_LT(seed, 4 * count) << "too many programs exceed the brute force";
    const uint32_t used = zorvane_test::randomSeed(seed);
    const conditional::Program program = conditional::Generator(used).next();
    const std::string text = conditional::text(program);
    const std::optional<std::set<std::set<std::string>>> expected =
        conditional::Reference(program).answerSets(14);
    if (!expected) continue;
    bool compared = false;
    for (bool split : {true, false}) {
      ::testing::internal::CaptureStderr();  // never-defined and negative-weight warnings
      std::string lparse, error;
      try {
        lparse = grounding(text, split);
      } catch (const std::exception& e) {
        error = e.what();
      }
      const std::string warnings = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(error, "") << "seed " << used << (split ? "" : " without bindersplit") << "\n" << text << warnings;
      const zorvane_test::LpProgram lp = zorvane_test::parseLparse(lparse);
      std::vector<uint32_t> masks;
      if (!zorvane_test::stableModelsByGuess(lp.program, 16, &masks)) continue;
      compared = true;
      ASSERT_EQ(named(lp, masks), *expected)
          << "seed " << used << (split ? "" : " without bindersplit") << "\n" << text << lparse << warnings;
    }
    if (compared) ++checked;
  }
  std::printf("[ programs ] %u compared, %u skipped as too large\n", checked, seed - checked);
}

// Stratified programs of the same forms print exactly their one answer
// set as facts: every literal is decided once the predicates below are.
TEST(LeastModel, RandomStratifiedConditionalProgramsPrintTheirAnswerSet) {
  namespace conditional = zorvane_test::conditional;
  const uint32_t count = zorvane_test::scaledRandomCount(150);
  uint32_t checked = 0, seed = 0;
  while (checked < count) {
    ++seed;
    ASSERT_LT(seed, 4 * count) << "too many programs exceed the brute force";
    const uint32_t used = zorvane_test::randomSeed(seed);
    const conditional::Program program = conditional::Generator(used, true).next();
    const std::string text = conditional::text(program);
    const std::optional<std::set<std::set<std::string>>> expected =
        conditional::Reference(program).answerSets(14);
    if (!expected) continue;
    ASSERT_EQ(expected->size(), 1u) << "seed " << used << "\n" << text;
    std::vector<std::string> facts;
    for (const std::string& atom : *expected->begin()) facts.push_back(atom + ".");
    std::sort(facts.begin(), facts.end());
    for (bool split : {true, false}) {
      ::testing::internal::CaptureStderr();  // never-defined and negative-weight warnings
      std::string printed;
      try {
        printed = grounding(text, split, true);
      } catch (const std::exception& e) {
        printed = std::string("exception: ") + e.what();
      }
      const std::string warnings = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(lines(printed), facts) << "seed " << used << (split ? "" : " without bindersplit") << "\n"
                                       << text << warnings;
    }
    ++checked;
  }
  std::printf("[ programs ] %u compared, %u skipped as too large\n", checked, seed - checked);
}

}  // namespace
}  // namespace language_test
