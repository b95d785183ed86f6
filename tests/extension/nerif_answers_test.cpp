// Whole searches with the extension: every answer is checked against the
// program with an evaluator of the test's own (each t-atom's truth must
// equal its relation under the printed values), and the set of answers must
// equal a brute-force enumeration over the seed values of each f-term.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "extension/nerif_solver.h"
#include "solver/model_printer.h"
#include "solver/random.h"
#include "solver/solve.h"
#include "solver/solver_strategies.h"
#include "tests/extension/nerif_fixture.h"

namespace {

using C = CSPConstraint;
using zorvane_test::NerifProgram;

// A value as printed: an integer or a constant's name.
struct Val {
  // Selects the field that counts: name if set, num otherwise. The comparisons ignore the other
  // one.
  bool sym = false;
  int num = 0;
  std::string name;
  bool operator==(const Val& o) const { return sym == o.sym && (sym ? name == o.name : num == o.num); }
  // Integers sort before constants. The order has to agree with operator==, since sets of values
  // rely on it to drop duplicates.
  bool operator<(const Val& o) const {
    if (sym != o.sym) return sym < o.sym;
    return sym ? name < o.name : num < o.num;
  }
  std::string text() const { return sym ? name : std::to_string(num); }
};

Val intVal(int n) { return Val{false, n, ""}; }
Val symVal(const std::string& s) { return Val{true, 0, s}; }

// One side of a relation in the test's own form. Only the fields noted for its kind are read, and
// a default side is the integer constant 0.
struct Side {
  enum Kind { FTERM, CONST, ARITH } kind = CONST;
  int fterm = 0;  // FTERM, ARITH: index of the f-term
  Val constant;   // CONST; ARITH: the integer operand
  int op = C::PLUS;
  bool constantFirst = false;  // ARITH: k op f instead of f op k
};

// A t-atom as the evaluator sees it; rel uses the same codes as the constraint trees.
struct TDef {
  Side left;
  int rel = C::EQ;
  Side right;
};

// The program of one case: f-terms, their seeds, further t-atoms, plain
// atoms, an optional extra atom and clauses over atom numbers (1-based in
// the order seeds, t-atoms, plain atoms, extra atom; negative: negated).
struct Case {
  std::vector<std::string> fterms;
  std::vector<std::pair<int, Val>> seeds;  // (f-term, value)
  // Runs parallel to seeds and must have the same length.
  std::vector<bool> seedSwapped;           // written value #= f-term
  std::vector<TDef> tatoms;
  // Example of the numbering: with two seeds, one t-atom, one plain atom and the extra atom, the
  // clause {3, -4} says that the t-atom holds or the plain atom does not.
  int plain = 0;
  bool extra = false;
  std::vector<std::vector<int>> clauses;
};

using Values = std::vector<std::optional<Val>>;

// Yields no value if the side reads an f-term that has none; truthOf() depends on telling this
// apart from the value 0.
std::optional<Val> evalSide(const Side& s, const Values& values) {
  switch (s.kind) {
    case Side::CONST:
      return s.constant;
    case Side::FTERM:
      return values[s.fterm];
    case Side::ARITH: {
      const std::optional<Val>& f = values[s.fterm];
      if (!f) return std::nullopt;
      // The order matters for MINUS: with f = 2 and k = 1, f - k is 1 but k - f is -1. Only num is
      // read, so arithmetic must not be combined with symbolic values.
      const long a = s.constantFirst ? s.constant.num : f->num;
      const long b = s.constantFirst ? f->num : s.constant.num;
      // Everything except PLUS and MINUS is computed as a product, so DIVIDE must not be put into
      // a Case.
      const long r = s.op == C::PLUS ? a + b : s.op == C::MINUS ? a - b : a * b;
      return intVal(static_cast<int>(r));
    }
  }
  return std::nullopt;
}

bool truthOf(const TDef& t, const Values& values) {
  const std::optional<Val> l = evalSide(t.left, values);
  const std::optional<Val> r = evalSide(t.right, values);
  // An undefined side makes each relation false, NEQ included: without a value for f, neither f #=
  // 1 nor f #!= 1 holds.
  if (!l || !r) return false;
  switch (t.rel) {
    case C::EQ: return *l == *r;
    case C::NEQ: return !(*l == *r);
    // The order relations compare num alone and are meaningful only between integers, which is why
    // cases with constants keep to EQ and NEQ.
    case C::LE: return l->num <= r->num;
    case C::LT: return l->num < r->num;
    case C::GE: return l->num >= r->num;
    default: return l->num > r->num;
  }
}

// All t-atoms of the case, seeds first, each as a relation.
std::vector<TDef> allTAtoms(const Case& c) {
  // The entry at index i belongs to atom i + 1, an offset that the callers rely on.
  std::vector<TDef> out;
  for (size_t i = 0; i != c.seeds.size(); ++i) {
    Side f;
    f.kind = Side::FTERM;
    f.fterm = c.seeds[i].first;
    Side k;
    k.constant = c.seeds[i].second;
    out.push_back(c.seedSwapped[i] ? TDef{k, C::EQ, f} : TDef{f, C::EQ, k});
  }
  out.insert(out.end(), c.tatoms.begin(), c.tatoms.end());
  return out;
}

// One answer: the true atoms and the printed values.
using Answer = std::pair<std::vector<int>, std::string>;

// Must match the solver's printed assignment character for character, including f-term order and
// the trailing space, because answers are compared with this text. Two values give "f(1)#=1 g#=2
// ", and undefined f-terms are left out.
std::string printedValues(const Case& c, const Values& values) {
  std::string out;
  for (size_t f = 0; f != c.fterms.size(); ++f) {
    if (values[f]) out += c.fterms[f] + "#=" + values[f]->text() + " ";
  }
  return out;
}

bool clausesHold(const Case& c, const std::vector<bool>& truth) {
  for (const std::vector<int>& cl : c.clauses) {
    bool sat = false;
    // A literal holds when the atom's truth equals its sign, so -3 is satisfied by truth[3] ==
    // false. Entry 0 of truth is never addressed, as atoms start at 1.
    for (int x : cl) sat |= truth[std::abs(x)] == (x > 0);
    if (!sat) return false;
  }
  return true;
}

// Goes through each combination of f-term values and, within it, each assignment of the plain
// atoms. The t-atoms are not guessed but computed from the values; combinations that break a
// clause are dropped.
std::set<Answer> referenceAnswers(const Case& c) {
  const std::vector<TDef> ts = allTAtoms(c);
  const int numAtoms = static_cast<int>(ts.size()) + c.plain + (c.extra ? 1 : 0);
  // An f-term can take the value of each of its seeds: every t-atom
  // "f-term #= constant", whichever side the constant is on.
  std::vector<std::set<Val>> distinct(c.fterms.size());
  // Further t-atoms of this form count as seeds too, not just those listed in Case::seeds. The
  // sets merge a value that several atoms offer.
  for (const TDef& t : ts) {
    if (t.rel != C::EQ) continue;
    if (t.left.kind == Side::FTERM && t.right.kind == Side::CONST) {
      distinct[t.left.fterm].insert(t.right.constant);
    } else if (t.right.kind == Side::FTERM && t.left.kind == Side::CONST) {
      distinct[t.right.fterm].insert(t.left.constant);
    }
  }
  std::vector<std::vector<std::optional<Val>>> domains(c.fterms.size());
  for (size_t f = 0; f != c.fterms.size(); ++f) {
    // Having no value is always a choice, so three distinct seed values make four entries.
    domains[f].push_back(std::nullopt);
    for (const Val& v : distinct[f]) domains[f].push_back(v);
  }
  std::set<Answer> out;
  Values values(c.fterms.size());
  std::vector<size_t> pick(c.fterms.size(), 0);
  for (;;) {
    for (size_t f = 0; f != pick.size(); ++f) values[f] = domains[f][pick[f]];
    for (int bits = 0; bits < (1 << c.plain); ++bits) {
      // The extra atom, if present, is never set below and so is false in every expected answer.
      std::vector<bool> truth(numAtoms + 1, false);
      for (size_t i = 0; i != ts.size(); ++i) truth[i + 1] = truthOf(ts[i], values);
      for (int i = 0; i < c.plain; ++i) truth[ts.size() + 1 + i] = ((bits >> i) & 1) != 0;
      if (!clausesHold(c, truth)) continue;
      std::vector<int> trueAtoms;
      for (int a = 1; a <= numAtoms; ++a) {
        if (truth[a]) trueAtoms.push_back(a);
      }
      out.insert(Answer(trueAtoms, printedValues(c, values)));
    }
    // Counts through the combinations like an odometer: a position that reaches the end of its
    // domain returns to 0 and carries into the next. When the last one wraps, f equals pick.size()
    // and all combinations have been visited.
    size_t f = 0;
    while (f != pick.size() && ++pick[f] == domains[f].size()) pick[f++] = 0;
    if (f == pick.size()) break;
  }
  return out;
}

// Builds the case in a NerifProgram; atom uids follow the numbering of
// Case::clauses.
class CaseProgram {
 public:
  // The order of the steps is fixed by the numbering: t-atoms, plain atoms and the extra atom are
  // created as Case counts them, and clauses follow build() because they refer to those atoms.
  // Only a reference to the case is kept, so it must outlive this object.
  CaseProgram(const Case& c, bool randomDecisions) : c_(c), ts_(allTAtoms(c)) {
    for (const std::string& name : c.fterms) fIds_.push_back(p.symbol(name));
    for (size_t i = 0; i != ts_.size(); ++i) {
      const int uid = p.tAtom(relation(ts_[i]), "t" + std::to_string(i));
      // If the program numbered its atoms differently, the clauses would constrain the wrong ones.
      EXPECT_EQ(uid, static_cast<int>(i + 1));
    }
    for (int i = 0; i < c.plain; ++i) p.atom("p" + std::to_string(i));
    if (c.extra) p.extraAtom();
    if (randomDecisions) p.solver.strategies().setHeuristic(std::make_unique<Plenk::SelectRandom>());
    p.build();
    for (const std::vector<int>& cl : c.clauses) {
      std::vector<Plenk::Literal> lits;
      for (int x : cl) {
        lits.push_back(x > 0 ? Plenk::posLit(static_cast<Plenk::Var>(x))
                             : Plenk::negLit(static_cast<Plenk::Var>(-x)));
      }
      // A clause that cannot be added means that the program has no answers; solve() then returns
      // the empty set without searching.
      if (!p.clause(lits)) consistent_ = false;
    }
  }

  // Runs the search; answers found and the number of answers that failed
  // the check or came twice.
  std::set<Answer> solve(int& bad) {
    std::set<Answer> found;
    bad = 0;
    if (!consistent_ || !p.start()) return found;
    // The checker writes to found and bad through references while the search runs.
    Checker checker(*this, found, bad);
    Plenk::SolveParams params;
    params.enumerator = &checker;
    Plenk::solve(p.solver, 0, params);
    return found;
  }

  NerifProgram p;

 private:
  class Checker : public Plenk::Enumerator {
   public:
    Checker(CaseProgram& owner, std::set<Answer>& found, int& bad)
        : owner_(owner), found_(found), bad_(bad) {}
    // Runs once per answer. It rebuilds the values from the printed text and tests the t-atoms and
    // clauses against them, so a wrong value, a wrong truth value or a wrong printout raises the
    // count.
    void reportModel(Plenk::Solver& s) override {
      // An answer must assign all variables.
      if (s.numFreeVars() != 0) ++bad_;
      const Case& c = owner_.c_;
      const std::string printed = owner_.p.assignment();
      // The printed values, read back by name.
      Values values(c.fterms.size());
      std::istringstream in(printed);
      std::string item;
      while (in >> item) {
        // If "#=" is missing, eq + 2 wraps around to 1. The item has at least one character, so
        // substr() stays in range, and the check below rejects the item.
        const size_t eq = item.find("#=");
        const std::string name = item.substr(0, eq);
        const std::string text = item.substr(eq + 2);
        size_t f = 0;
        while (f != c.fterms.size() && c.fterms[f] != name) ++f;
        if (f == c.fterms.size() || eq == std::string::npos) {
          ++bad_;
          continue;
        }
        // A leading digit or minus sign marks an integer, so the constants used in a case must not
        // begin with either.
        const bool isNumber = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
        values[f] = isNumber ? intVal(std::stoi(text)) : symVal(text);
      }
      // Numbers start at 1, which makes this the number of the last atom as well.
      const int numAtoms = static_cast<int>(owner_.p.builder.numAtoms()) - 1;
      std::vector<bool> truth(numAtoms + 1, false);
      std::vector<int> trueAtoms;
      for (int a = 1; a <= numAtoms; ++a) {
        truth[a] = s.isTrue(Plenk::posLit(static_cast<Plenk::Var>(a)));
        if (truth[a]) trueAtoms.push_back(a);
      }
      for (size_t i = 0; i != owner_.ts_.size(); ++i) {
        if (truth[i + 1] != truthOf(owner_.ts_[i], values)) ++bad_;
      }
      // The extra atom is numbered last, so truth[numAtoms] is its value.
      if (c.extra && truth[numAtoms]) ++bad_;
      if (!clausesHold(c, truth)) ++bad_;
      // A failed insertion means that the same atoms and values were reported before.
      if (!found_.insert(Answer(trueAtoms, printed)).second) ++bad_;
    }

   private:
    CaseProgram& owner_;
    std::set<Answer>& found_;
    int& bad_;
  };

  // Returns a new tree that the enclosing relation takes over. F-terms and constants are both
  // symbols, but they need different leaves: one stands for a value to be found, the other for
  // itself.
  CSPConstraint* node(const Side& s) {
    switch (s.kind) {
      case Side::FTERM:
        return zorvane_test::fTermLeaf(fIds_[s.fterm]);
      case Side::CONST:
        return s.constant.sym ? zorvane_test::constantLeaf(p.symbol(s.constant.name))
                              : zorvane_test::intLeaf(s.constant.num);
      case Side::ARITH: {
        CSPConstraint* f = zorvane_test::fTermLeaf(fIds_[s.fterm]);
        CSPConstraint* k = zorvane_test::intLeaf(s.constant.num);
        return s.constantFirst ? zorvane_test::opNode(s.op, k, f) : zorvane_test::opNode(s.op, f, k);
      }
    }
    return nullptr;
  }
  CSPConstraint relation(const TDef& t) {
    return zorvane_test::relation(t.rel, node(t.left), node(t.right));
  }

  const Case& c_;
  std::vector<TDef> ts_;
  std::vector<int> fIds_;
  bool consistent_ = true;
};

// Checks the answers one by one through bad, then as a whole against the reference. The sizes are
// compared first because they say whether answers are missing or surplus, which the comparison of
// the sets does not.
void expectSameAnswers(const Case& c, bool randomDecisions, const std::string& what) {
  CaseProgram program(c, randomDecisions);
  int bad = 0;
  const std::set<Answer> found = program.solve(bad);
  EXPECT_EQ(bad, 0) << what;
  const std::set<Answer> expected = referenceAnswers(c);
  EXPECT_EQ(found.size(), expected.size()) << what;
  EXPECT_TRUE(found == expected) << what;
}

Side fSide(int f) {
  Side s;
  s.kind = Side::FTERM;
  s.fterm = f;
  return s;
}

Side constSide(const Val& v) {
  Side s;
  s.constant = v;
  return s;
}

TEST(NerifAnswers, EachRelationOverTwoFTermsAndConstants) {
  for (int rel = 0; rel <= 5; ++rel) {
    Case c;
    c.fterms = {"f(1)", "g"};
    for (int f = 0; f < 2; ++f) {
      for (int v = 0; v <= 2; ++v) {
        c.seeds.emplace_back(f, intVal(v));
        // Writes the middle value as 1 #= f, so both spellings of a seed occur for each f-term.
        c.seedSwapped.push_back(v == 1);
      }
    }
    c.tatoms = {TDef{fSide(0), rel, fSide(1)}, TDef{fSide(0), rel, constSide(intVal(1))},
                TDef{constSide(intVal(1)), rel, fSide(1)}};
    // Without clauses every combination of values is an answer: 4 x 4.
    expectSameAnswers(c, false, "relation " + std::to_string(rel));
    // Guards the reference itself: three values or none for each of two f-terms.
    EXPECT_EQ(referenceAnswers(c).size(), 16u);
    // The first t-atom must hold.
    c.clauses = {{static_cast<int>(c.seeds.size()) + 1}};
    expectSameAnswers(c, false, "relation " + std::to_string(rel) + " required");
    expectSameAnswers(c, true, "relation " + std::to_string(rel) + " required, random");
  }
}

TEST(NerifAnswers, SymbolicValues) {
  Case c;
  c.fterms = {"f", "g"};
  c.seeds = {{0, intVal(1)}, {0, symVal("a")}, {1, symVal("a")}, {1, symVal("b")}, {1, intVal(1)}};
  c.seedSwapped = {false, true, false, false, true};
  c.tatoms = {TDef{fSide(0), C::EQ, fSide(1)}, TDef{fSide(1), C::NEQ, constSide(symVal("b"))},
              TDef{constSide(symVal("a")), C::EQ, fSide(0)}};
  expectSameAnswers(c, false, "free");
  // The seeds are atoms 1 to 5. Atom 6 demands f #= g, which leaves both at 1 or both at a; the
  // second clause holds in either case, as g is not b.
  c.clauses = {{6}, {7, 8}};
  expectSameAnswers(c, false, "constrained");
}

TEST(NerifAnswers, ValuesFollowTheAtomsOfEachAnswer) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int s3 = p.seed(f, 3);
  p.seed(f, 4);
  const int q = p.atom("q");
  p.build();
  // With q ruled out by the next clause, the first one forces the seed for 3, so exactly one
  // answer exists.
  ASSERT_TRUE(p.clause({NerifProgram::lit(s3), NerifProgram::lit(q)}));
  ASSERT_TRUE(p.clause({Plenk::negLit(static_cast<Plenk::Var>(q))}));
  ASSERT_TRUE(p.start());
  Plenk::StdOutPrinter printer;
  printer.symbolTable = &p.builder.symbols;
  Plenk::Enumerator en;
  en.printer = &printer;
  Plenk::SolveParams params;
  params.enumerator = &en;
  testing::internal::CaptureStdout();
  // The result is false although an answer was printed, so it cannot be read as "no answer found".
  EXPECT_FALSE(Plenk::solve(p.solver, 0, params));
  // The seed atom and the value of f(1) have the same text, which is why it appears twice.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Answer: 1\nf(1)#=3 f(1)#=3 \n");
}

Case randomCase(std::mt19937& rng, bool symbolic) {
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  Case c;
  const int numF = 2 + static_cast<int>(rng() % 2);
  const char* names[] = {"f(1)", "g(1)", "h"};
  for (int f = 0; f < numF; ++f) c.fterms.push_back(names[f]);
  std::vector<Val> domain = {intVal(0), intVal(1), intVal(2)};
  if (symbolic) domain.push_back(symVal("a"));
  for (int f = 0; f < numF; ++f) {
    for (const Val& v : domain) {
      // An f-term may end up with no seed at all and then often has no value in any answer.
      if (!chance(60)) continue;
      c.seeds.emplace_back(f, v);
      c.seedSwapped.push_back(chance(20));
      if (chance(10)) {  // the same value once more, as another atom
        c.seeds.emplace_back(f, v);
        c.seedSwapped.push_back(true);
      }
    }
  }
  // An f-term, a constant or (without symbolic values) f-term op integer.
  auto randomSide = [&](bool allowConst) {
    // 0 is a plain f-term, 1 a constant and 2 arithmetic, which symbolic cases never draw. If a
    // constant is drawn but not allowed, the side becomes a plain f-term.
    const int kind = static_cast<int>(rng() % (symbolic ? 2 : 3));
    if (kind == 1 && allowConst) {
      // No seed offers "b", so an f-term can take it only through a t-atom that equates the two.
      if (symbolic && chance(40)) return constSide(symVal(chance(50) ? "a" : "b"));
      // Covers -1 to 3, one step beyond the integer seeds 0 to 2 on both sides.
      return constSide(intVal(static_cast<int>(rng() % 5) - 1));
    }
    Side s = fSide(static_cast<int>(rng() % numF));
    if (kind == 2) {
      s.kind = Side::ARITH;
      s.constant = intVal(static_cast<int>(rng() % 4) - 1);
      // Relies on PLUS, MINUS and TIMES having consecutive codes; DIVIDE stays out of reach.
      s.op = C::PLUS + static_cast<int>(rng() % 3);
      s.constantFirst = chance(50);
    }
    return s;
  };
  const int numT = 2 + static_cast<int>(rng() % 3);
  for (int i = 0; i < numT; ++i) {
    TDef t;
    t.rel = symbolic ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 6);
    t.left = randomSide(true);
    // At most one side is a constant, so each relation mentions an f-term.
    t.right = randomSide(t.left.kind != Side::CONST);
    c.tatoms.push_back(t);
  }
  c.plain = static_cast<int>(rng() % 3);
  c.extra = chance(30);
  const int numAtoms = static_cast<int>(c.seeds.size() + c.tatoms.size()) + c.plain + (c.extra ? 1 : 0);
  const int numClauses = static_cast<int>(rng() % 5);
  for (int k = 0; k < numClauses; ++k) {
    std::vector<int> cl;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < len; ++i) {
      const int a = 1 + static_cast<int>(rng() % numAtoms);
      // Skips an atom already in the clause with either sign, so no clause repeats an atom or is
      // trivially true. The first draw is always accepted, hence a clause may be shorter than len
      // but never empty.
      if (std::find(cl.begin(), cl.end(), a) != cl.end() ||
          std::find(cl.begin(), cl.end(), -a) != cl.end()) {
        continue;
      }
      cl.push_back(chance(50) ? a : -a);
    }
    c.clauses.push_back(cl);
  }
  return c;
}

TEST(NerifAnswers, RandomProgramsMatchBruteForce) {
  // The generator is fully specified by the standard, so the fixed seed gives the same sequence on
  // each run. It is shared by all trials: to repeat trial 57, the cases before it must be
  // generated too.
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 1000; ++trial) {
    // Symbolic trials are 3, 7, 11 and so on. All are odd, so they always run with random
    // decisions.
    const bool symbolic = trial % 4 == 3;
    const Case c = randomCase(rng, symbolic);
    Plenk::randomSeed = static_cast<uint32_t>(trial + 1);
    expectSameAnswers(c, trial % 2 == 1, "trial " + std::to_string(trial));
    // Ends at the first failing trial, whose number is in the message.
    if (HasFailure()) break;
  }
}

}  // namespace
