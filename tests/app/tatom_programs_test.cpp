// Random rule-language programs with f-terms and t-atoms, solved by the
// binary (zorvane 0, every answer) and by a reference that shares nothing
// with the grounder, the parser or the solver: the test instantiates its own
// program naively over the domain, builds the ground program of
// tests/support/tatom_answers.h from that and brute-forces its answers
// there (each f-term without a value or with the value of one of its seeds,
// seeds true exactly for the value taken and derived by the rules, every
// other t-atom true exactly when its relation holds under the values, so
// false over an f-term without a value). An answer is compared as the
// printed atoms and the printed values "f(1)#=2".
//
// Programs range over d = {1, .., n} (n = 2 or 3) and a nonempty e within
// it, the f-terms f/1 and g/1 over those numbers, small integer values, the
// atoms p/1, q/1, a and b. A rule variable X or Y is always bound by a d or
// e literal; Z is the local variable of a conditional literal, bound by its
// condition d(Z) or e(Z). Seeds stand in heads (rules, facts, choice
// elements, conditional ones included, with or without bounds) as
// f(A) #= V with V an integer, a variable or a variable plus or times a
// constant; in bodies a "#=" t-atom with one f-term side keeps that f-term
// on the left, so that it names the seed the heads define. Body t-atoms of
// every relation compare f-terms, integers and domain variables (never
// arithmetic over an f-term), positive or negated, alone, as the literal of
// a conditional literal or as elements of count aggregates, in rules and
// integrity constraints. The f-terms are declared in each of the
// directive's forms, before or after the rules, and at times the values of
// one function are hidden.
// Each program runs under one of a few search settings that keep the
// answers.
//
// ZORVANE_RANDOM_SCALE multiplies the number of programs; ZORVANE_RANDOM_SEED
// shifts their seeds (program i uses 20261227 + shift + i). A failure prints
// the seed of its program, the program, and the program made as small as it
// stays failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/random_program.h"
#include "tests/support/tatom_answers.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TAnswer;
using zorvane_test::TempDir;
using zorvane_test::TProgram;
using zorvane_test::TRel;
using zorvane_test::relationText;
using zorvane_test::TSide;

// The variables: X and Y of a rule, Z local to a conditional literal.
enum { kX, kY, kZ, kVars };
const char* const kVarNames[] = {"X", "Y", "Z"};
// Domain predicates d and e; atom predicates p/1, q/1, a/0, b/0.
const char* const kDomainNames[] = {"d", "e"};
const char* const kAtomNames[] = {"p", "q", "a", "b"};
constexpr int kUnaryAtoms = 2;
const char* const kFunctionNames[] = {"f", "g"};

// An integer term: a constant, a variable, or a variable plus or times a
// constant.
struct ITerm {
  enum Kind { constant, variable, plus, times } kind = constant;
  int var = kX;
  int value = 0;
};

struct FTerm {
  int function = 0;
  ITerm arg;  // a constant or a variable
};

struct Side {
  bool isF = false;
  FTerm f;
  ITerm i;
};

struct Literal {
  enum Kind { domain, atom, tatom, count } kind = atom;
  bool neg = false;
  int pred = 0;  // domain: into kDomainNames; atom: into kAtomNames
  ITerm arg;     // domain and unary atoms: a constant or a variable
  Side left, right;
  TRel rel = TRel::eq;
  int condition = -1;  // conditional: the domain predicate that binds Z
  // count: the elements (atoms and t-atoms, conditional at times) and the
  // bounds, -1 when not written.
  std::vector<Literal> elements;
  int lower = -1, upper = -1;
  bool keyword = false;  // written "count {...}"
};

struct Head {
  enum Kind { none, single, choice } kind = none;
  std::vector<Literal> elements;  // atoms and seeds
  int lower = -1, upper = -1;     // choice bounds, -1 when not written
};

struct Rule {
  Head head;
  std::vector<Literal> body;
  std::set<int> vars;  // the rule variables, each bound by a domain literal
};

struct Program {
  int n = 2;
  std::vector<int> e;  // the e facts
  int functions = 1;
  int declaration = 0;
  int hidden = -1;  // the function whose values are not printed, or -1
  bool directivesLast = false;  // the declaration and visibility after the rules
  std::vector<Rule> rules;
};

// Text of the program.

std::string text(const ITerm& t) {
  switch (t.kind) {
    case ITerm::constant: return std::to_string(t.value);
    case ITerm::variable: return kVarNames[t.var];
    case ITerm::plus: return std::string(kVarNames[t.var]) + "+" + std::to_string(t.value);
    case ITerm::times: return std::string(kVarNames[t.var]) + "*" + std::to_string(t.value);
  }
  return "";
}

std::string text(const FTerm& f) { return std::string(kFunctionNames[f.function]) + "(" + text(f.arg) + ")"; }

std::string text(const Side& s) { return s.isF ? text(s.f) : text(s.i); }

std::string text(const Literal& l) {
  std::string s = l.neg ? "not " : "";
  switch (l.kind) {
    case Literal::domain: s += std::string(kDomainNames[l.pred]) + "(" + text(l.arg) + ")"; break;
    case Literal::atom:
      s += kAtomNames[l.pred];
      if (l.pred < kUnaryAtoms) s += "(" + text(l.arg) + ")";
      break;
    case Literal::tatom: s += text(l.left) + " " + relationText(l.rel) + " " + text(l.right); break;
    case Literal::count:
      if (l.lower >= 0) s += std::to_string(l.lower) + " ";
      s += l.keyword ? "count {" : "{";
      for (size_t i = 0; i != l.elements.size(); ++i) s += (i ? ", " : "") + text(l.elements[i]);
      s += "}";
      if (l.upper >= 0) s += " " + std::to_string(l.upper);
      break;
  }
  if (l.condition >= 0) s += std::string(" : ") + kDomainNames[l.condition] + "(Z)";
  return s;
}

std::string text(const Rule& r) {
  std::string s;
  if (r.head.kind == Head::single) s = text(r.head.elements[0]);
  if (r.head.kind == Head::choice) {
    if (r.head.lower >= 0) s += std::to_string(r.head.lower) + " ";
    s += "{";
    for (size_t i = 0; i != r.head.elements.size(); ++i) s += (i ? ", " : "") + text(r.head.elements[i]);
    s += "}";
    if (r.head.upper >= 0) s += " " + std::to_string(r.head.upper);
  }
  if (!r.body.empty()) {
    s += s.empty() ? ":- " : " :- ";
    for (size_t i = 0; i != r.body.size(); ++i) s += (i ? ", " : "") + text(r.body[i]);
  }
  return s + ".";
}

std::string text(const Program& p) {
  std::string directives;
  switch (p.declaration) {
    case 0: directives = p.functions == 1 ? "#nherb f/1.\n" : "#nherb f/1, g/1.\n"; break;
    case 1: directives = p.functions == 1 ? "#nherb f(X).\n" : "#nherb f(X). #nherb g/1.\n"; break;
    default: directives = "#nherb.\n"; break;
  }
  if (p.hidden == 1) directives += "#hide nherb g/1.\n";
  if (p.hidden == 0) directives += p.functions == 2 ? "#hide nherb. #show nherb g/1.\n" : "#hide nherb f(X).\n";
  std::string s = p.directivesLast ? "" : directives;
  s += "d(1.." + std::to_string(p.n) + ").\n";
  for (int v : p.e) s += "e(" + std::to_string(v) + "). ";
  s += "\n";
  for (const Rule& r : p.rules) s += text(r) + "\n";
  return p.directivesLast ? s + directives : s;
}

// The generator.

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  Program next() {
    Program p;
    p.n = chance(30) ? 3 : 2;
    for (int v = 1; v <= p.n; ++v) {
      if (chance(60)) p.e.push_back(v);
    }
    if (p.e.empty()) p.e.push_back(1 + below(p.n));
    p.functions = chance(45) ? 2 : 1;
    p.declaration = below(3);
    if (chance(20)) p.hidden = below(p.functions);
    p.directivesLast = chance(20);
    n_ = p.n;
    functions_ = p.functions;
    // Values first: seeds, as facts, rules or choices.
    for (int k = 1 + below(3); k != 0; --k) p.rules.push_back(seedRule());
    if (chance(50)) p.rules.push_back(atomChoice());
    for (int k = 1 + below(chance(20) ? 6 : 4); k != 0; --k) {
      const int kind = below(10);
      if (kind < 5) {
        p.rules.push_back(normalRule());
      } else if (kind < 7) {
        p.rules.push_back(constraint());
      } else if (kind < 8) {
        p.rules.push_back(seedRule());
      } else {
        p.rules.push_back(atomChoice());
      }
    }
    return p;
  }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // The rule being made: the rule variables it uses.
  std::set<int> used_;

  ITerm constant(int lo, int hi) {
    ITerm t;
    t.value = lo + below(hi - lo + 1);
    return t;
  }
  ITerm variable(int var) {
    ITerm t;
    t.kind = ITerm::variable;
    t.var = var;
    return t;
  }
  // A rule variable, or Z inside a conditional literal.
  int ruleVar() {
    const int v = chance(70) ? kX : kY;
    used_.insert(v);
    return v;
  }
  int anyVar(bool local) { return local && chance(70) ? kZ : ruleVar(); }

  // An argument of an f-term or a unary atom: a number of the domain or a
  // variable.
  ITerm argument(bool local) {
    if (chance(30)) return constant(1, n_);
    return variable(anyVar(local));
  }
  // An integer side or seed value.
  ITerm value(bool local) {
    const int kind = below(10);
    if (kind < 5) return constant(kind == 0 ? -1 : 0, 3);
    ITerm t = variable(anyVar(local));
    if (kind == 8) {
      t.kind = ITerm::plus;
      t.value = 1;
    } else if (kind == 9) {
      t.kind = ITerm::times;
      t.value = 1 + below(3);
    }
    return t;
  }
  FTerm fterm(bool local) {
    FTerm f;
    f.function = below(functions_);
    f.arg = argument(local);
    return f;
  }

  Literal seed(bool local) {
    Literal l;
    l.kind = Literal::tatom;
    l.left.isF = true;
    l.left.f = fterm(local);
    l.rel = TRel::eq;
    l.right.i = value(local);
    return l;
  }
  Literal atom(bool local) {
    Literal l;
    l.pred = below(4);
    if (l.pred < kUnaryAtoms) l.arg = argument(local);
    return l;
  }
  // A t-atom of any relation over f-terms, integers and variables; a "#="
  // with one f-term side has it on the left.
  Literal tatom(bool local) {
    Literal l;
    l.kind = Literal::tatom;
    l.rel = static_cast<TRel>(below(6));
    const int shape = below(10);
    if (shape < 5) {
      l.left.isF = true;
      l.left.f = fterm(local);
      l.right.i = value(local);
      if (l.rel != TRel::eq && chance(35)) std::swap(l.left, l.right);
    } else if (shape < 7) {
      l.left.isF = l.right.isF = true;
      l.left.f = fterm(local);
      l.right.f = fterm(local);
    } else {
      l.left.i = variable(anyVar(local));
      l.right.i = value(local);
      if (chance(30)) std::swap(l.left, l.right);
    }
    return l;
  }

  // A body count aggregate over atoms and t-atoms.
  Literal count() {
    Literal l;
    l.kind = Literal::count;
    l.keyword = chance(50);
    for (int k = 1 + below(3); k != 0; --k) {
      const bool conditional = chance(50);
      Literal e = chance(60) ? tatom(conditional) : atom(conditional);
      e.neg = chance(25);
      if (conditional) e.condition = below(2);
      l.elements.push_back(e);
    }
    if (chance(60)) l.lower = below(3);
    if (chance(40)) l.upper = below(3);
    l.neg = chance(25);
    return l;
  }

  // A body literal; a conditional one has Z, bound by its condition.
  Literal bodyLiteral() {
    if (chance(8)) return count();
    const bool conditional = chance(25);
    Literal l = chance(55) ? (chance(25) ? seed(conditional) : tatom(conditional)) : atom(conditional);
    l.neg = chance(30);
    // Z may be missing from the literal: it then stands once per Z.
    if (conditional) l.condition = below(2);
    return l;
  }

  // Domain literals binding every rule variable used, placed among the
  // others.
  void bind(Rule& r) {
    for (int v : used_) {
      Literal d;
      d.kind = Literal::domain;
      d.pred = chance(70) ? 0 : 1;
      d.arg = variable(v);
      r.body.insert(r.body.begin() + below(static_cast<int>(r.body.size()) + 1), d);
    }
    r.vars = used_;
    used_.clear();
  }

  std::vector<Literal> body(int least, int most) {
    std::vector<Literal> b;
    for (int k = least + below(most - least + 1); k != 0; --k) b.push_back(bodyLiteral());
    return b;
  }

  Rule seedRule() {
    Rule r;
    const int kind = below(10);
    if (kind < 5) {
      r.head.kind = Head::single;
      r.head.elements.push_back(seed(false));
      if (chance(60)) r.body = body(0, 2);
    } else {
      // A choice of values, per element or over Z.
      choice(r, [this](bool conditional) { return seed(conditional); });
    }
    bind(r);
    return r;
  }

  Rule atomChoice() {
    Rule r;
    choice(r, [this](bool conditional) { return atom(conditional); });
    bind(r);
    return r;
  }

  // A bounded choice head of one to three elements from make, some of them
  // conditional, and sometimes a short body.
  template <class Make>
  void choice(Rule& r, Make make) {
    r.head.kind = Head::choice;
    for (int k = 1 + below(3); k != 0; --k) {
      const bool conditional = chance(40);
      Literal e = make(conditional);
      if (conditional) e.condition = below(2);
      r.head.elements.push_back(e);
    }
    bounds(r.head);
    if (chance(40)) r.body = body(0, 1);
  }

  void bounds(Head& h) {
    if (chance(15)) h.lower = below(3);
    if (chance(15)) h.upper = 1 + below(2);
  }

  Rule normalRule() {
    Rule r;
    r.head.kind = Head::single;
    r.head.elements.push_back(atom(false));
    r.body = body(1, 3);
    bind(r);
    return r;
  }

  Rule constraint() {
    Rule r;
    r.body = body(1, 3);
    bind(r);
    return r;
  }

  std::mt19937 rng_;
  int n_ = 2;
  int functions_ = 1;
};

// The reference: naive instantiation into a TProgram.

class Reference {
 public:
  explicit Reference(const Program& p) : p_(p) {
    for (int v = 1; v <= p.n; ++v) facts_[0].push_back(v);
    facts_[1] = p.e;
  }

  // Every answer as its printed line, sorted; nullopt when the brute force
  // would take too long.
  std::optional<std::vector<std::string>> answers(uint64_t budget) {
    ground();
    build();
    if (plainAtoms_ > 30) return std::nullopt;
    uint64_t work = uint64_t{1} << plainAtoms_;
    std::vector<std::set<int>> values(tp_.fterms.size());
    for (const TProgram::Atom& a : tp_.atoms) {
      if (a.tAtom && a.rel == TRel::eq && a.left.kind == TSide::ftermSide && a.right.kind == TSide::constantSide) {
        values[static_cast<size_t>(a.left.fterm)].insert(a.right.constant);
      }
    }
    for (const std::set<int>& v : values) work = std::min(work * (v.size() + 1), budget + 1);
    if (work > budget) return std::nullopt;
    std::string domain;
    for (int d = 0; d != 2; ++d) {
      for (int v : facts_[d]) domain += std::string(kDomainNames[d]) + "(" + std::to_string(v) + ") ";
    }
    // Answers that differ only in hidden values print alike: both count.
    std::multiset<std::string> lines;
    for (const TAnswer& a : zorvane_test::referenceTAnswers(tp_, false)) {
      std::set<std::string> atoms, fvalues;
      std::istringstream d(domain);
      for (std::string x; d >> x;) atoms.insert(x);
      for (const std::string& x : a.first) atoms.insert(x);
      std::istringstream v(a.second);
      for (std::string x; v >> x;) {
        if (p_.hidden < 0 || x.rfind(std::string(kFunctionNames[p_.hidden]) + "(", 0) != 0) fvalues.insert(x);
      }
      lines.insert(answerLine(atoms, fvalues));
    }
    return std::vector<std::string>(lines.begin(), lines.end());
  }

  static std::string answerLine(const std::set<std::string>& atoms, const std::set<std::string>& values) {
    std::string s;
    for (const std::string& a : atoms) s += a + " ";
    s += "|";
    for (const std::string& v : values) s += " " + v;
    return s;
  }

 private:
  // A ground body literal: an ordinary atom or seed by name, or a t-atom
  // that the values decide.
  struct GLit {
    bool open = false;
    std::string name;
    TProgram::Atom tatom;
    bool neg = false;
    // A count aggregate: its distinct element literals that are not
    // decided yet, how many are true anyway, and its bounds.
    bool aggregate = false;
    std::vector<GLit> elements;
    int fixed = 0;
    int lower = -1, upper = -1;
  };
  struct GRule {
    Head::Kind kind = Head::none;
    std::vector<std::string> heads;  // distinct
    int lower = -1, upper = -1;
    std::vector<GLit> body;
  };

  int eval(const ITerm& t, const int* b) const {
    switch (t.kind) {
      case ITerm::constant: return t.value;
      case ITerm::variable: return b[t.var];
      case ITerm::plus: return b[t.var] + t.value;
      case ITerm::times: return b[t.var] * t.value;
    }
    return 0;
  }
  std::string ftermName(const FTerm& f, const int* b) const {
    return std::string(kFunctionNames[f.function]) + "(" + std::to_string(eval(f.arg, b)) + ")";
  }
  int ftermIndex(const std::string& name) {
    auto it = fterms_.find(name);
    if (it != fterms_.end()) return it->second;
    const int i = static_cast<int>(tp_.fterms.size());
    tp_.fterms.push_back(name);
    fterms_[name] = i;
    return i;
  }
  bool isFact(int pred, int v) const {
    for (int x : facts_[pred]) {
      if (x == v) return true;
    }
    return false;
  }
  static bool compare(int l, TRel r, int rr) {
    switch (r) {
      case TRel::eq: return l == rr;
      case TRel::neq: return l != rr;
      case TRel::le: return l <= rr;
      case TRel::lt: return l < rr;
      case TRel::ge: return l >= rr;
      case TRel::gt: return l > rr;
    }
    return false;
  }

  // The ground literal of l under b: true or false when the grounder's
  // facts or arithmetic decide it, otherwise appended to out.
  bool groundLiteral(const Literal& l, const int* b, std::vector<GLit>& out) {
    GLit g;
    g.neg = l.neg;
    switch (l.kind) {
      case Literal::count: groundCount(l, b, g); break;
      case Literal::domain: return isFact(l.pred, eval(l.arg, b)) != l.neg;
      case Literal::atom:
        g.name = kAtomNames[l.pred];
        if (l.pred < kUnaryAtoms) g.name += "(" + std::to_string(eval(l.arg, b)) + ")";
        break;
      case Literal::tatom: {
        const int fs = (l.left.isF ? 1 : 0) + (l.right.isF ? 1 : 0);
        if (fs == 0) return compare(eval(l.left.i, b), l.rel, eval(l.right.i, b)) != l.neg;
        if (fs == 1 && l.rel == TRel::eq) {
          g.name = seedName(l, b);
          break;
        }
        g.open = true;
        g.tatom.tAtom = true;
        g.tatom.rel = l.rel;
        g.tatom.left = side(l.left, b);
        g.tatom.right = side(l.right, b);
        break;
      }
    }
    out.push_back(g);
    return true;
  }
  // The elements of a count aggregate, each distinct literal once (an atom
  // and its negation are different members).
  void groundCount(const Literal& l, const int* outer, GLit& g) {
    g.aggregate = true;
    g.lower = l.lower;
    g.upper = l.upper;
    std::set<std::string> members;
    int b[kVars] = {outer[kX], outer[kY], outer[kZ]};
    for (const Literal& e : l.elements) {
      std::vector<int> zs = {b[kZ]};
      if (e.condition >= 0) zs = facts_[e.condition];
      for (int z : zs) {
        b[kZ] = z;
        if (!members.insert(memberKey(e, b)).second) continue;
        std::vector<GLit> one;
        const bool holds = groundLiteral(e, b, one);
        if (!one.empty()) {
          g.elements.push_back(one[0]);
        } else if (holds) {
          ++g.fixed;
        }
      }
    }
  }
  std::string memberKey(const Literal& e, const int* b) const {
    std::string key = e.neg ? "not " : "";
    if (e.kind == Literal::atom) return key + headName(e, b);
    auto side = [&](const Side& s) { return s.isF ? ftermName(s.f, b) : std::to_string(eval(s.i, b)); };
    return key + side(e.left) + relationText(e.rel) + side(e.right);
  }
  std::string seedName(const Literal& l, const int* b) const {
    return ftermName(l.left.f, b) + "#=" + std::to_string(eval(l.right.i, b));
  }
  TSide side(const Side& s, const int* b) {
    TSide t;
    if (s.isF) {
      t.kind = TSide::ftermSide;
      t.fterm = ftermIndex(ftermName(s.f, b));
    } else {
      t.constant = eval(s.i, b);
    }
    return t;
  }

  // The instances of l under b: one, or one per value of Z of a
  // conditional literal. False when one of them is false.
  bool groundConditional(const Literal& l, int* b, std::vector<GLit>& out) {
    if (l.condition < 0) return groundLiteral(l, b, out);
    for (int z : facts_[l.condition]) {
      b[kZ] = z;
      if (!groundLiteral(l, b, out)) return false;
    }
    return true;
  }

  void addHead(GRule& g, const std::string& name) {
    for (const std::string& h : g.heads) {
      if (h == name) return;
    }
    g.heads.push_back(name);
  }
  std::string headName(const Literal& l, const int* b) const {
    if (l.kind == Literal::tatom) return seedName(l, b);
    std::string name = kAtomNames[l.pred];
    if (l.pred < kUnaryAtoms) name += "(" + std::to_string(eval(l.arg, b)) + ")";
    return name;
  }

  // Every instance of every rule over every binding of its variables to
  // numbers of d (its domain literals drop the others).
  void ground() {
    for (const Rule& r : p_.rules) {
      int b[kVars] = {1, 1, 1};
      const int xs = r.vars.count(kX) != 0 ? p_.n : 1, ys = r.vars.count(kY) != 0 ? p_.n : 1;
      for (b[kX] = 1; b[kX] <= xs; ++b[kX]) {
        for (b[kY] = 1; b[kY] <= ys; ++b[kY]) {
          GRule g;
          g.kind = r.head.kind;
          g.lower = r.head.lower;
          g.upper = r.head.upper;
          bool holds = true;
          for (const Literal& l : r.body) holds = holds && groundConditional(l, b, g.body);
          if (!holds) continue;
          for (const Literal& e : r.head.elements) {
            if (e.condition < 0) {
              addHead(g, headName(e, b));
              continue;
            }
            for (int z : facts_[e.condition]) {
              b[kZ] = z;
              addHead(g, headName(e, b));
            }
          }
          rules_.push_back(g);
        }
      }
    }
  }

  int atomIndex(const std::string& name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    TProgram::Atom a;
    const size_t eq = name.find("#=");
    if (eq == std::string::npos) {
      a.name = name;
      ++plainAtoms_;
    } else {
      a.tAtom = true;
      a.rel = TRel::eq;
      a.left.kind = TSide::ftermSide;
      a.left.fterm = ftermIndex(name.substr(0, eq));
      a.right.constant = std::stoi(name.substr(eq + 2));
    }
    tp_.atoms.push_back(a);
    const int i = static_cast<int>(tp_.atoms.size()) - 1;
    atoms_[name] = i;
    return i;
  }
  int openIndex(const GLit& g) {
    const std::string key = "open " + tatomKey(g.tatom);
    auto it = atoms_.find(key);
    if (it != atoms_.end()) return it->second;
    tp_.atoms.push_back(g.tatom);
    const int i = static_cast<int>(tp_.atoms.size()) - 1;
    atoms_[key] = i;
    return i;
  }
  static std::string tatomKey(const TProgram::Atom& a) {
    auto side = [](const TSide& s) {
      return s.kind == TSide::ftermSide ? "f" + std::to_string(s.fterm) : std::to_string(s.constant);
    };
    return side(a.left) + "," + std::to_string(static_cast<int>(a.rel)) + "," + side(a.right);
  }
  int auxAtom() {
    tp_.atoms.push_back(TProgram::Atom());
    ++plainAtoms_;
    return static_cast<int>(tp_.atoms.size()) - 1;
  }

  // The ground program over the atoms that some rule can derive (atoms
  // without such a rule are false, and so are rules that need them).
  void build() {
    std::set<std::string> possible;
    for (bool changed = true; changed;) {
      changed = false;
      for (const GRule& g : rules_) {
        bool fires = true;
        for (const GLit& l : g.body) {
          fires = fires && (l.open || l.neg || l.aggregate || possible.count(l.name) != 0);
        }
        if (!fires) continue;
        for (const std::string& h : g.heads) changed |= possible.insert(h).second;
      }
    }
    for (const GRule& g : rules_) {
      TProgram::Rule r;
      bool usable = true;
      for (const GLit& l : g.body) {
        if (!usable) break;
        if (l.aggregate) {
          usable = addCount(l, possible, r);
          continue;
        }
        if (!l.open && possible.count(l.name) == 0) {
          usable = l.neg;
          continue;
        }
        const int a = l.open ? openIndex(l) : atomIndex(l.name);
        (l.neg ? r.neg : r.pos).push_back(a);
      }
      if (!usable) continue;
      std::vector<int> heads;
      for (const std::string& h : g.heads) heads.push_back(atomIndex(h));
      if (g.kind != Head::choice) {
        r.heads = heads;
        tp_.rules.push_back(r);
        continue;
      }
      // A choice whose bounds hold: lower L and upper U become the
      // auxiliary atoms "at least L" and "at least U + 1" over the elements.
      if (!heads.empty()) {
        TProgram::Rule c = r;
        c.kind = TProgram::Rule::choice;
        c.heads = heads;
        tp_.rules.push_back(c);
      }
      if (g.lower > 0) {
        TProgram::Rule i = r;
        i.neg.push_back(atLeast(g.lower, heads, {}));
        tp_.rules.push_back(i);
      }
      if (g.upper >= 0 && g.upper < static_cast<int>(heads.size())) {
        TProgram::Rule i = r;
        i.pos.push_back(atLeast(g.upper + 1, heads, {}));
        tp_.rules.push_back(i);
      }
    }
  }

  // "At least bound of lits": a weight rule on an auxiliary atom.
  int atLeast(int bound, const std::vector<int>& pos, const std::vector<int>& neg) {
    TProgram::Rule w;
    w.kind = TProgram::Rule::weight;
    w.heads = {auxAtom()};
    w.pos = pos;
    w.neg = neg;
    w.posWeights.assign(pos.size(), 1);
    w.negWeights.assign(neg.size(), 1);
    w.bound = bound;
    tp_.rules.push_back(w);
    return w.heads[0];
  }

  // The count aggregate l as body literals of r; false when it is false.
  bool addCount(const GLit& l, const std::set<std::string>& possible, TProgram::Rule& r) {
    int fixed = l.fixed;
    std::vector<int> pos, neg;
    for (const GLit& e : l.elements) {
      if (!e.open && possible.count(e.name) == 0) {
        fixed += e.neg ? 1 : 0;
        continue;
      }
      (e.neg ? neg : pos).push_back(e.open ? openIndex(e) : atomIndex(e.name));
    }
    // Of the n open literals, from lo to hi must hold.
    const int n = static_cast<int>(pos.size() + neg.size());
    const int lo = l.lower < 0 ? 0 : l.lower - fixed;
    const int hi = l.upper < 0 ? n : l.upper - fixed;
    if (hi < 0 || lo > n || lo > hi) return l.neg;
    if (lo <= 0 && hi >= n) return !l.neg;
    const int low = lo > 0 ? atLeast(lo, pos, neg) : -1;
    const int high = hi < n ? atLeast(hi + 1, pos, neg) : -1;
    if (!l.neg) {
      if (low >= 0) r.pos.push_back(low);
      if (high >= 0) r.neg.push_back(high);
      return true;
    }
    TProgram::Rule holds;
    holds.heads = {auxAtom()};
    if (low >= 0) holds.pos.push_back(low);
    if (high >= 0) holds.neg.push_back(high);
    tp_.rules.push_back(holds);
    r.neg.push_back(holds.heads[0]);
    return true;
  }

  const Program& p_;
  std::vector<int> facts_[2];
  std::vector<GRule> rules_;
  TProgram tp_;
  std::map<std::string, int> fterms_, atoms_;
  int plainAtoms_ = 0;
};

// The reference's brute force: valuations times subsets of the ordinary
// atoms.
constexpr uint64_t kBudget = uint64_t{1} << 15;

// The answers of a run as the reference writes them: atoms and f-term
// values (the words with "#=") of every answer, sorted.
std::vector<std::string> printedAnswers(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Answer: ", 0) != 0) continue;
    std::getline(in, line);
    std::istringstream words(line);
    std::set<std::string> atoms, values;
    for (std::string w; words >> w;) (w.find("#=") != std::string::npos ? values : atoms).insert(w);
    lines.push_back(Reference::answerLine(atoms, values));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What a run of the binary on a program gives against the reference.
struct Outcome {
  bool skipped = false;  // too large for the brute force
  std::string mismatch;  // empty when both agree
  size_t answers = 0;
};

// Search settings that leave the answers alone; each program runs under one.
const std::vector<std::string> kSearchOptions[] = {
    {},
    {"--heuristic=vsids"},
    {"--heuristic=vmtf"},
    {"--eq=0"},
    {"--sat-prepro=yes"},
    {"--trans-ext=all"},
    {"--lookahead=atom"},
    {"--rand-freq=0.3", "--seed=7"},
    {"--restarts=1,1.1", "--local-restarts"},
};

const std::vector<std::string>& searchOptions(uint32_t seed) {
  return kSearchOptions[seed % (sizeof kSearchOptions / sizeof kSearchOptions[0])];
}

std::string commandLine(const std::vector<std::string>& options) {
  std::string s = "zorvane 0";
  for (const std::string& o : options) s += " " + o;
  return s;
}

Outcome check(const Program& program, const std::vector<std::string>& options, const TempDir& dir) {
  Outcome o;
  const std::optional<std::vector<std::string>> expected = Reference(program).answers(kBudget);
  if (!expected) {
    o.skipped = true;
    return o;
  }
  o.answers = expected->size();
  std::vector<std::string> args = {"0"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir.write("p.lp", text(program)));
  const RunResult r = runZorvane(args);
  if (r.exitCode != 1 || r.err.find("rror") != std::string::npos) {
    o.mismatch = "exit code " + std::to_string(r.exitCode) + "\n" + r.err;
    return o;
  }
  const std::vector<std::string> found = printedAnswers(r.out);
  std::vector<std::string> missing, extra;
  std::set_difference(expected->begin(), expected->end(), found.begin(), found.end(), std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected->begin(), expected->end(), std::back_inserter(extra));
  if (missing.empty() && extra.empty()) return o;
  o.mismatch = std::to_string(found.size()) + " answers printed, " + std::to_string(expected->size()) + " expected\n";
  for (const std::string& l : missing) o.mismatch += "  missing: " + l + "\n";
  for (const std::string& l : extra) o.mismatch += "  not an answer: " + l + "\n";
  return o;
}

// Whether a rule's non-domain literals or head use variable v.
bool uses(const ITerm& t, int v) { return t.kind != ITerm::constant && t.var == v; }
bool uses(const Side& s, int v) { return s.isF ? uses(s.f.arg, v) : uses(s.i, v); }
bool uses(const Literal& l, int v) {
  if (l.kind == Literal::tatom) return uses(l.left, v) || uses(l.right, v);
  if (l.kind == Literal::count) {
    for (const Literal& e : l.elements) {
      if (uses(e, v)) return true;
    }
    return false;
  }
  return (l.kind == Literal::domain || l.pred < kUnaryAtoms) && uses(l.arg, v);
}
bool uses(const Rule& r, int v) {
  for (const Literal& e : r.head.elements) {
    if (uses(e, v)) return true;
  }
  for (const Literal& l : r.body) {
    if (l.kind != Literal::domain && uses(l, v)) return true;
  }
  return false;
}

// Drops the domain literals of variables that the rest of the rule no
// longer uses.
void unbindUnused(Rule& r) {
  for (int v : {kX, kY}) {
    if (uses(r, v)) continue;
    r.vars.erase(v);
    for (size_t i = r.body.size(); i-- != 0;) {
      if (r.body[i].kind == Literal::domain && uses(r.body[i].arg, v)) r.body.erase(r.body.begin() + i);
    }
  }
}

// Smaller programs that differ from p by one rule, literal, element, e fact
// or domain number less.
std::vector<Program> reductions(const Program& p) {
  std::vector<Program> out;
  for (size_t i = 0; i != p.rules.size(); ++i) {
    Program q = p;
    q.rules.erase(q.rules.begin() + i);
    out.push_back(q);
  }
  for (size_t i = 0; i != p.rules.size(); ++i) {
    const Rule& r = p.rules[i];
    for (size_t k = 0; k != r.body.size(); ++k) {
      if (r.body[k].kind == Literal::domain) continue;
      Program q = p;
      q.rules[i].body.erase(q.rules[i].body.begin() + k);
      unbindUnused(q.rules[i]);
      if (q.rules[i].head.kind != Head::none || !q.rules[i].body.empty()) out.push_back(q);
    }
    if (r.head.kind == Head::choice && r.head.elements.size() > 1) {
      for (size_t k = 0; k != r.head.elements.size(); ++k) {
        Program q = p;
        q.rules[i].head.elements.erase(q.rules[i].head.elements.begin() + k);
        unbindUnused(q.rules[i]);
        out.push_back(q);
      }
    }
    if (r.head.lower >= 0 || r.head.upper >= 0) {
      Program q = p;
      q.rules[i].head.lower = q.rules[i].head.upper = -1;
      out.push_back(q);
    }
    for (size_t k = 0; k != r.body.size(); ++k) {
      if (r.body[k].condition < 0 && !r.body[k].neg) continue;
      Program q = p;
      q.rules[i].body[k].condition = -1;
      q.rules[i].body[k].neg = false;
      if (!uses(q.rules[i].body[k], kZ)) out.push_back(q);
    }
  }
  if (p.e.size() > 1) {
    for (size_t k = 0; k != p.e.size(); ++k) {
      Program q = p;
      q.e.erase(q.e.begin() + k);
      out.push_back(q);
    }
  }
  if (p.n == 3 && p.e.back() != 3) {
    Program q = p;
    q.n = 2;
    out.push_back(q);
  }
  return out;
}

// The failing program made as small as reductions keep it failing.
Program shrink(Program p, const std::vector<std::string>& options, const TempDir& dir) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (const Program& q : reductions(p)) {
      const Outcome o = check(q, options, dir);
      if (!o.skipped && !o.mismatch.empty()) {
        p = q;
        smaller = true;
        break;
      }
    }
  }
  return p;
}

TEST(TAtomPrograms, RandomProgramsMatchNaiveGroundingAndBruteForce) {
  const uint32_t first = zorvane_test::randomSeed(20261227);
  const uint32_t count = zorvane_test::scaledRandomCount(100);
  TempDir dir;
  uint32_t run = 0, skipped = 0, empty = 0;
  size_t answers = 0;
  for (uint32_t seed = first; run < count; ++seed) {
    ASSERT_LT(seed - first, 4 * count) << "too many programs exceed the brute force";
    const Program program = Generator(seed).next();
    const std::vector<std::string>& options = searchOptions(seed);
    const Outcome o = check(program, options, dir);
    if (o.skipped) {
      ++skipped;
      continue;
    }
    ++run;
    answers += o.answers;
    empty += o.answers == 0 ? 1 : 0;
    if (o.mismatch.empty()) continue;
    const Program small = shrink(program, options, dir);
    ADD_FAILURE() << "seed " << seed << " (ZORVANE_RANDOM_SEED=" << seed - 20261227 << " runs it first), "
                  << commandLine(options) << ":\n"
                  << text(program) << o.mismatch << "made smaller:\n"
                  << text(small) << check(small, options, dir).mismatch;
    break;  // one failing program is enough to read
  }
  std::printf("[ programs ] %u run from seed %u (%zu answers, %u without any), %u skipped as too large\n", run,
              first, answers, empty, skipped);
}

// Programs whose answers were once wrong (the random programs above find
// each of these faults), with their answers written out.
TEST(TAtomPrograms, ProgramsOnceWrongGiveTheirAnswers) {
  struct Case {
    const char* program;
    std::vector<std::string> answers;  // sorted, as printedAnswers writes them
  };
  const Case cases[] = {
      // A t-atom over a variable that only a solved literal binds: every
      // binding counts, not just the first.
      {"q(1..3). p :- q(X), X #> 2.", {"p q(1) q(2) q(3) |"}},
      // Seeds from arithmetic heads; the constraint rules out every answer.
      {"#nherb f/1. d(1..3). f(X) #= X*3 :- d(X). :- d(X), f(X) #> 5.", {}},
      // A head over a t-atom body is no fact: p is false, so q is too.
      {"#nherb f/1. f(1) #= 2. p :- f(1) #> 5. q :- p. r :- not p.", {"r | f(1)#=2"}},
      // A conditional body literal over t-atoms.
      {"#nherb f/1. d(1..2). f(1) #= 2. f(2) #= 3. p :- f(X) #> 1 : d(X).", {"d(1) d(2) p | f(1)#=2 f(2)#=3"}},
      // Conditional seeds in a choice: each f-term on its own.
      {"#nherb f/1. d(1..2). {f(X) #= 1 : d(X)}.",
       {"d(1) d(2) |", "d(1) d(2) | f(1)#=1", "d(1) d(2) | f(1)#=1 f(2)#=1", "d(1) d(2) | f(2)#=1"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const RunResult r = runZorvane({"0", dir.write("p.lp", c.program)});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(printedAnswers(r.out), c.answers) << r.out;
  }
}

}  // namespace
