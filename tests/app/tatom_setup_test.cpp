// Programs with t-atoms set up in the application's order, with the
// extension attached: the program is fed to a ProgramBuilder the way the
// grounder's solver bridge feeds it (atoms named as they come, a t-atom that
// is not a seed frozen after the extra atom "dorvyExtraAtom" was made once,
// every t-atom registered with the extension, bodies negative literals
// first), the command line is applied as a solve run applies it, the
// builder is started and ended into the solver by the application's own
// set-up steps (app/run_setup.h), and all models are searched. Every run must give exactly the
// brute-force answers of tests/support/tatom_answers.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "extension/csp_constraint.h"
#include "extension/nerif_solver.h"
#include "logic_program/program_builder.h"
#include "app/run_setup.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "tests/app/app_fixture.h"
#include "tests/support/tatom_answers.h"

namespace {

using zorvane_test::TAnswer;
using zorvane_test::TProgram;
using zorvane_test::TRel;
using zorvane_test::relationText;
using zorvane_test::TSide;

int relationCode(TRel r) {
  switch (r) {
    case TRel::eq: return CSPConstraint::EQ;
    case TRel::neq: return CSPConstraint::NEQ;
    case TRel::le: return CSPConstraint::LE;
    case TRel::lt: return CSPConstraint::LT;
    case TRel::ge: return CSPConstraint::GE;
    case TRel::gt: return CSPConstraint::GT;
  }
  return CSPConstraint::EQ;
}

// The printed answers of every model; none when the set-up failed.
struct RunOutcome {
  bool parsed = false;
  std::multiset<TAnswer> answers;
};

class Collect : public Plenk::Enumerator {
 public:
  Collect(const Plenk::SymbolTable& t, const Plenk::NerifSolver& e, std::multiset<TAnswer>& out)
      : table_(t), ext_(e), out_(out) {}
  // What the model printer prints: the named atoms that are true, in id
  // order, and the extension's values.
  void reportModel(Plenk::Solver& s) override {
    std::vector<std::string> names;
    for (const Plenk::SymbolEntry& e : table_.entries) {
      const std::string name(table_.name(e));
      if (name.empty() || name[0] == '#') continue;
      if (s.isTrue(Plenk::unmarked(e.lit))) names.push_back(name);
    }
    std::string values;
    ext_.appendAssignment(values);
    out_.insert(TAnswer(names, values));
  }

 private:
  const Plenk::SymbolTable& table_;
  const Plenk::NerifSolver& ext_;
  std::multiset<TAnswer>& out_;
};

class BridgeFeed {
 public:
  BridgeFeed(const TProgram& p, Plenk::ProgramBuilder& b, Plenk::NerifSolver& ext, int transExt)
      : p_(p), b_(b), ext_(ext), transExt_(transExt) {}

  void feed() {
    for (const std::string& name : p_.fterms) ftermIds_.push_back(ext_.internSymbol(name));
    // The smodels conversion's false atom comes first, computed false.
    falseAtom_ = b_.newAtom();
    b_.setCompute(falseAtom_, false);
    for (const TProgram::Atom& a : p_.atoms) {
      const uint32_t uid = b_.newAtom();
      uids_.push_back(uid);
      b_.setAtomName(uid, a.name.c_str());
      if (!a.tAtom) continue;
      CSPConstraint tree;
      tree.setRelation(relationCode(a.rel), side(a.left), side(a.right));
      if (!ext_.isSeedTAtom(tree)) {
        if (!b_.hasExtraAtom) {
          const uint32_t e = b_.newAtom();
          b_.setAtomName(e, "dorvyExtraAtom");
          b_.extraAtom = static_cast<int32_t>(e);
          b_.hasExtraAtom = true;
          b_.extraRuleAdded = false;
        }
        b_.freeze(uid);
      }
      ext_.addConstraint(CSPConstraint(tree), static_cast<int>(uid));
    }
    for (const TProgram::Rule& r : p_.rules) addRule(r);
  }

 private:
  CSPConstraint* side(const TSide& s) const {
    CSPConstraint* n = new CSPConstraint;
    if (s.kind == TSide::ftermSide) {
      n->setSymbol(ftermIds_[s.fterm]);
      n->isFTerm = true;
    } else {
      n->setInteger(s.constant);
    }
    return n;
  }

  void addRule(const TProgram::Rule& r) {
    Plenk::BuilderRule rule;
    const bool weights = r.kind == TProgram::Rule::weight;
    bool cardinality = false;
    if (r.kind == TProgram::Rule::choice) {
      rule.type = Plenk::choiceRule;
    } else if (weights) {
      // Weights all 1: a cardinality rule, as the conversion writes it.
      cardinality = true;
      for (int w : r.posWeights) cardinality = cardinality && w == 1;
      for (int w : r.negWeights) cardinality = cardinality && w == 1;
      rule.type = cardinality ? Plenk::constraintRule : Plenk::weightRule;
      rule.bound = r.bound;
    } else {
      rule.type = Plenk::basicRule;
    }
    if (r.heads.empty()) rule.addHead(falseAtom_);
    for (int h : r.heads) rule.addHead(uids_[h]);
    for (size_t i = 0; i != r.neg.size(); ++i) {
      rule.addToBody(uids_[r.neg[i]], false, weights ? r.negWeights[i] : 1);
    }
    for (size_t i = 0; i != r.pos.size(); ++i) {
      rule.addToBody(uids_[r.pos[i]], true, weights ? r.posWeights[i] : 1);
    }
    const bool transform = rule.type == Plenk::choiceRule ? (transExt_ & 1) != 0
                           : weights                      ? (transExt_ & 2) != 0
                                                          : false;
    if (transform) {
      b_.addTransformedRule(rule, 0);
    } else {
      b_.addRule(rule);
    }
  }

  const TProgram& p_;
  Plenk::ProgramBuilder& b_;
  Plenk::NerifSolver& ext_;
  int transExt_;
  std::vector<int> ftermIds_;
  std::vector<uint32_t> uids_;
  uint32_t falseAtom_ = 0;
};

// One solve run of p under the command line `options` (all models).
RunOutcome runInApplicationOrder(const TProgram& p, const std::vector<std::string>& options) {
  RunOutcome outcome;
  std::vector<std::string> words{"--number=0"};
  words.insert(words.end(), options.begin(), options.end());
  apptest::OptionRun run(words);
  if (!run.parsed || !run.applied) return outcome;
  outcome.parsed = true;
  Application& app = *run.app;
  Plenk::Solver& s = app.solver;
  app.prepareSolver(s);

  std::unique_ptr<Plenk::NerifSolver> ext(
      new Plenk::NerifSolver(app.cspLazyLearn, app.cspUseCdg, app.weakAnswerSets, app.cspNumAs, false));
  const ProgramSetup setup = app.programSetup();
  std::unique_ptr<Plenk::ProgramBuilder> builder(new Plenk::ProgramBuilder());
  startProgram(*builder, setup);
  BridgeFeed(p, *builder, *ext, app.transExt).feed();

  Plenk::SymbolTable symbols;
  // The programs have no minimize statement: the search collects every
  // model itself.
  std::unique_ptr<Plenk::Enumerator> unused;
  bool ok = endProgram(*builder, s, ext.get(), setup, symbols, unused);
  builder.reset();
  if (ok) {
    Collect collect(symbols, *ext, outcome.answers);
    app.solveParams.enumerator = &collect;
    Plenk::solve(s, 0, app.solveParams);
    app.solveParams.enumerator = nullptr;
  }
  // The solver must not keep a pointer to the deleted extension.
  s.setCSPSolver(nullptr);
  return outcome;
}

std::string answerText(const std::multiset<TAnswer>& answers) {
  std::ostringstream out;
  for (const TAnswer& a : answers) {
    out << "  {";
    for (const std::string& n : a.first) out << " " << n;
    out << " } " << a.second << "\n";
  }
  return out.str();
}

std::string commandLine(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& o : options) text += " " + o;
  return text.empty() ? " (default options)" : text;
}

// The answers of p under each command line equal the brute-force ones.
void expectReferenceAnswers(const TProgram& p, const std::vector<std::vector<std::string>>& commandLines,
                            const std::string& what) {
  const std::multiset<TAnswer> stable = zorvane_test::referenceTAnswers(p, false);
  const std::multiset<TAnswer> supported = zorvane_test::referenceTAnswers(p, true);
  for (const std::vector<std::string>& options : commandLines) {
    bool suppModels = false;
    for (const std::string& o : options) suppModels = suppModels || o == "--supp-models";
    const std::multiset<TAnswer>& expected = suppModels ? supported : stable;
    const RunOutcome r = runInApplicationOrder(p, options);
    ASSERT_TRUE(r.parsed) << commandLine(options);
    EXPECT_TRUE(r.answers == expected) << what << " under" << commandLine(options) << "\nfound:\n"
                                   << answerText(r.answers) << "expected:\n"
                                   << answerText(expected);
  }
}

const std::vector<std::vector<std::string>> allCommandLines = {
    {},
    {"--eq=0"},
    {"--supp-models"},
    {"--sat-prepro=yes"},
    {"--sat-prepro=yes", "--eq=0"},
    {"--sat-prepro=yes", "--supp-models"},
    {"--trans-ext=all", "--eq=-1"},
    {"--loops=no", "--lookahead=atom", "--sat-prepro=1,0,-1"},
};

TProgram::Atom seedAtom(const std::string& name, int fterm, int value) {
  TProgram::Atom a;
  a.name = name;
  a.tAtom = true;
  a.left.kind = TSide::ftermSide;
  a.left.fterm = fterm;
  a.right.constant = value;
  return a;
}

TProgram::Atom tAtom(const std::string& name, TSide left, TRel rel, TSide right) {
  TProgram::Atom a;
  a.name = name;
  a.tAtom = true;
  a.left = left;
  a.rel = rel;
  a.right = right;
  return a;
}

TSide fSide(int f) {
  TSide s;
  s.kind = TSide::ftermSide;
  s.fterm = f;
  return s;
}

TSide kSide(int k) {
  TSide s;
  s.constant = k;
  return s;
}

TProgram::Rule choiceOf(int atom) {
  TProgram::Rule r;
  r.kind = TProgram::Rule::choice;
  r.heads = {atom};
  return r;
}

// {f#=1}. ... {f#=4}. with the frozen t-atom f#>2: five answers, the
// valuations without f and f = 1 .. 4; with the t-atom true for 3 and 4.
TProgram choicesWithFrozenTAtom() {
  TProgram p;
  p.fterms = {"f"};
  for (int v = 1; v <= 4; ++v) {
    p.atoms.push_back(seedAtom("f#=" + std::to_string(v), 0, v));
    p.rules.push_back(choiceOf(v - 1));
  }
  p.atoms.push_back(tAtom("f#>2", fSide(0), TRel::gt, kSide(2)));
  return p;
}

// A frozen t-atom that only the extension can make true stays open to it
// under every preprocessing mode; under --eq=0 the body of the extra atom
// got a variable of its own and was taken as the t-atom's support, so that
// forcing the extra atom false made every such t-atom false.
TEST(TAtomSetup, FrozenTAtomStaysOpenUnderEveryPreprocessing) {
  const TProgram p = choicesWithFrozenTAtom();
  const std::multiset<TAnswer> expected = zorvane_test::referenceTAnswers(p, false);
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(expected.count(TAnswer({"f#=4", "f#>2"}, "f#=4 ")), 1u);
  expectReferenceAnswers(p, allCommandLines, "seeds as choices, frozen f#>2");
}

// SatElite ran after the extension had initialised and eliminated the
// variables of seeds and t-atoms, which then got values the extension never
// saw: both seeds of f true at once.
TEST(TAtomSetup, SeedsAndTAtomsKeepTheirVariablesUnderSatElite) {
  // {f#=1}. {f#=2}. x :- f#=1. x :- f#=2. y :- f#>1.
  TProgram p;
  p.fterms = {"f"};
  p.atoms.push_back(seedAtom("f#=1", 0, 1));
  p.atoms.push_back(seedAtom("f#=2", 0, 2));
  p.atoms.push_back(tAtom("f#>1", fSide(0), TRel::gt, kSide(1)));
  for (const char* name : {"x", "y"}) {
    TProgram::Atom a;
    a.name = name;
    p.atoms.push_back(a);
  }
  p.rules.push_back(choiceOf(0));
  p.rules.push_back(choiceOf(1));
  for (int seed = 0; seed != 2; ++seed) {
    TProgram::Rule r;
    r.heads = {3};
    r.pos = {seed};
    p.rules.push_back(r);
  }
  TProgram::Rule r;
  r.heads = {4};
  r.pos = {2};
  p.rules.push_back(r);
  const std::multiset<TAnswer> expected = zorvane_test::referenceTAnswers(p, false);
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(expected.count(TAnswer({"f#=2", "f#>1", "x", "y"}, "f#=2 ")), 1u);
  expectReferenceAnswers(p, allCommandLines, "two seeds deriving x");
}

// Up to three f-terms with seeds for some of 0..3 (a few written the other
// way round, as a second atom), up to four further t-atoms of any relation,
// up to four plain atoms, some unnamed. Seeds are chosen or derived, plain
// atoms derived by basic, choice, cardinality and weight rules (repeated
// literals and positive loops included) over all atoms, plus integrity
// constraints.
TProgram randomProgram(std::mt19937& rng) {
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto chance = [&below](int percent) { return below(100) < percent; };
  TProgram p;
  const char* names[] = {"f", "g(1)", "h"};
  const int numF = 1 + below(3);
  for (int f = 0; f != numF; ++f) p.fterms.push_back(names[f]);
  auto sideText = [&p](const TSide& x) {
    return x.kind == TSide::ftermSide ? p.fterms[x.fterm] : std::to_string(x.constant);
  };
  auto addAtom = [&](TProgram::Atom a, const std::string& name) {
    a.name = chance(15) ? "" : name;
    p.atoms.push_back(a);
    return static_cast<int>(p.atoms.size()) - 1;
  };
  std::vector<int> seeds, tAtoms, plain;
  for (int f = 0; f != numF; ++f) {
    for (int v = 0; v <= 3; ++v) {
      if (!chance(55)) continue;
      seeds.push_back(addAtom(seedAtom("", f, v), p.fterms[f] + "#=" + std::to_string(v)));
      if (chance(15)) {
        TProgram::Atom swapped = tAtom("", kSide(v), TRel::eq, fSide(f));
        seeds.push_back(addAtom(swapped, std::to_string(v) + "#=" + p.fterms[f]));
      }
    }
  }
  const int numT = below(5);
  for (int i = 0; i != numT; ++i) {
    TSide left = fSide(below(numF));
    TSide right = chance(40) ? fSide(below(numF)) : kSide(below(5));
    if (chance(30)) std::swap(left, right);
    const TRel rel = static_cast<TRel>(below(6));
    tAtoms.push_back(addAtom(tAtom("", left, rel, right), sideText(left) + relationText(rel) + sideText(right)));
  }
  const int numPlain = 1 + below(4);
  for (int i = 0; i != numPlain; ++i) plain.push_back(addAtom(TProgram::Atom(), "p" + std::to_string(i + 1)));

  const int numAtoms = static_cast<int>(p.atoms.size());
  auto fillBody = [&](TProgram::Rule& r, int length, bool weighted) {
    for (int k = 0; k != length; ++k) {
      const int a = below(numAtoms);
      const int w = weighted ? 1 + below(3) : 1;
      if (chance(35)) {
        r.neg.push_back(a);
        r.negWeights.push_back(w);
      } else {
        r.pos.push_back(a);
        r.posWeights.push_back(w);
      }
    }
  };
  for (int s : seeds) {
    const int kind = below(10);
    if (kind == 9) continue;  // no rule: the seed stays false
    TProgram::Rule r;
    r.kind = kind < 7 ? TProgram::Rule::choice : TProgram::Rule::basic;
    r.heads = {s};
    if (r.kind == TProgram::Rule::choice && chance(15) && seeds.size() > 1) {
      r.heads.push_back(seeds[below(static_cast<int>(seeds.size()))]);
    }
    fillBody(r, chance(60) ? 0 : 1 + below(2), false);
    p.rules.push_back(r);
  }
  for (int h : plain) {
    for (int n = 1 + below(2); n != 0; --n) {
      TProgram::Rule r;
      r.heads = {h};
      const int kind = below(10);
      if (kind < 5) {
        fillBody(r, below(4), false);
      } else if (kind < 7) {
        r.kind = TProgram::Rule::choice;
        if (chance(30)) r.heads.push_back(plain[below(numPlain)]);
        fillBody(r, below(3), false);
      } else {
        r.kind = TProgram::Rule::weight;
        const bool cardinality = kind == 7;
        fillBody(r, 1 + below(4), !cardinality);
        // A repeated literal, as the grounder may write one.
        if (chance(30) && !r.pos.empty()) {
          r.pos.push_back(r.pos[0]);
          r.posWeights.push_back(cardinality ? 1 : 1 + below(3));
        }
        int total = 0;
        for (int w : r.posWeights) total += w;
        for (int w : r.negWeights) total += w;
        r.bound = below(total + 2);
      }
      p.rules.push_back(r);
    }
  }
  for (int n = below(3); n != 0; --n) {
    TProgram::Rule r;
    fillBody(r, 1 + below(2), false);
    p.rules.push_back(r);
  }
  return p;
}

std::string programText(const TProgram& p) {
  std::ostringstream out;
  auto atomText = [&p](int a) {
    const std::string& n = p.atoms[a].name;
    return n.empty() ? "_" + std::to_string(a) : n;
  };
  for (const TProgram::Rule& r : p.rules) {
    if (r.kind == TProgram::Rule::choice) out << "{";
    for (size_t i = 0; i != r.heads.size(); ++i) out << (i ? ", " : "") << atomText(r.heads[i]);
    if (r.kind == TProgram::Rule::choice) out << "}";
    out << " :- ";
    if (r.kind == TProgram::Rule::weight) out << r.bound << " [";
    for (size_t i = 0; i != r.neg.size(); ++i) {
      out << "not " << atomText(r.neg[i]);
      if (r.kind == TProgram::Rule::weight) out << "=" << r.negWeights[i];
      out << ", ";
    }
    for (size_t i = 0; i != r.pos.size(); ++i) {
      out << atomText(r.pos[i]);
      if (r.kind == TProgram::Rule::weight) out << "=" << r.posWeights[i];
      out << ", ";
    }
    if (r.kind == TProgram::Rule::weight) out << "]";
    out << ".\n";
  }
  return out.str();
}

// A count from the environment, or `fallback`.
int countFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  const long n = std::strtol(text, nullptr, 10);
  return n >= 0 && n < 100000000 ? static_cast<int>(n) : fallback;
}

// ZORVANE_TATOM_PROGRAMS asks for more programs, ZORVANE_TATOM_FIRST starts
// at the program of that number (as a failure names it).
TEST(TAtomSetup, RandomProgramsMatchBruteForce) {
  const int first = countFromEnvironment("ZORVANE_TATOM_FIRST", 0);
  const int count = countFromEnvironment("ZORVANE_TATOM_PROGRAMS", 1000);
  for (int trial = first; trial != first + count; ++trial) {
    std::mt19937 rng(static_cast<uint32_t>(trial) * 2654435761u + 17);
    const TProgram p = randomProgram(rng);
    expectReferenceAnswers(p, allCommandLines, "program " + std::to_string(trial) + ":\n" + programText(p));
    if (HasFailure()) break;
  }
}

}  // namespace
