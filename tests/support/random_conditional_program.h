// Random rule-language programs with conditional literals, count and sum
// aggregates over elements with local variables, pools in arguments and
// #domain declarations, and their answer sets by a reference that shares
// nothing with the grounder but the program text.
//
// Programs have the fact predicates e/1 and f/2 over 1..3, the derived
// predicates p, q, r, s (arity 1 or 2) and v/1, which takes the values of
// assigned aggregates (v(N) :- ..., N = count {...}). A rule's variables X
// and Y are bound by e and f atoms of its body, D by the declaration
// #domain e(D) when the program has it, N by an assignment. (Some programs
// also declare #domain e(Z1), which makes the local variable Z1 of every
// rule that mentions it a rule variable.) An element binds its own local
// variables by e and f conditions (in some rules all elements name them
// alike, each binding them on its own); its further conditions are negated
// e and f atoms and comparisons. Derived atoms are tested positively or
// negatively, in conditional body literals, in count and sum aggregates
// (with bounds, negated, or assigned) and in choice, count and sum heads
// with conditional elements (a negated one only counts towards the head's
// bounds); any derived predicate may occur in any body, so programs
// recurse through negation and aggregates.
//
// The reference grounds by the language's meaning: pools are expanded by
// where they stand (a head pool gives one rule per alternative, a pool in a
// body atom or a condition a conjunction, a pool in an element's atom or
// weight further elements); then #domain e(D) adds e(D) to the body of
// every rule that mentions D (inside elements too); every rule variable
// runs over 1..3 (an assigned one over the whole range of its aggregate)
// and every local variable over 1..3, checked against the facts. Answer
// sets of the ground program then come by brute force: a set M is one when
// it is a model and the least model of the reduct by M, where an
// aggregate's lower bound is reached by its positive literals in the least
// model under construction and its negative literals in M (negative
// weights turned into positive ones on the complement), and its upper
// bound, a negated aggregate and the bounds of a head aggregate are read in
// M; a head aggregate derives only its positive atoms that are in M. A
// count counts distinct literals, a sum every instance.
#ifndef ZORVANE_TESTS_SUPPORT_RANDOM_CONDITIONAL_PROGRAM_H
#define ZORVANE_TESTS_SUPPORT_RANDOM_CONDITIONAL_PROGRAM_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zorvane_test {
namespace conditional {

constexpr int kE = 0, kF = 1, kFirstDerived = 2, kV = 6, kPredicates = 7;
inline const char* predicateName(int p) {
  static const char* const names[] = {"e", "f", "p", "q", "r", "s", "v"};
  return names[p];
}

// Variables by index: X, Y, D, N, then the local ones Z1, Z2, ...
constexpr int kX = 0, kY = 1, kD = 2, kN = 3, kFirstLocal = 4, kMaxVars = 40;
inline std::string varName(int v) {
  static const char* const names[] = {"X", "Y", "D", "N"};
  return v < kFirstLocal ? names[v] : "Z" + std::to_string(v - kFirstLocal + 1);
}

// A variable, a constant or a pool of variables and constants.
struct Term {
  int var = -1;  // -1: the constant
  int value = 0;
  std::vector<Term> pool;  // not empty: the alternatives
};
inline Term constant(int v) { return Term{-1, v, {}}; }
inline Term variable(int v) { return Term{v, 0, {}}; }

struct Atom {
  int predicate = 0;
  std::vector<Term> args;
  bool neg = false;
};

enum Op { kLess, kLessEq, kGreater, kGreaterEq, kEqual, kUnequal };
struct Comparison {
  Term left, right;  // no pools
  int op = kLess;
};

struct Condition {
  bool isAtom = true;
  Atom atom;  // over e or f
  Comparison comparison;
};

struct Element {
  Atom atom;
  std::vector<Condition> conditions;
  bool weighted = false;
  Term weight;
};

enum AggregateKind { kConjunction, kCount, kSum };
struct Aggregate {
  int kind = kCount;
  bool neg = false;
  bool keyword = true;  // count {...} and sum [...] rather than {...} and [...]
  std::optional<Term> lower, upper;
  int assigned = -1;  // N = agg
  std::vector<Element> elements;
};

struct BodyLiteral {
  enum Kind { kAtom, kComparison, kAggregate } kind = kAtom;
  Atom atom;
  Comparison comparison;
  Aggregate aggregate;
};

struct Rule {
  enum HeadKind { kNone, kAtomHead, kAggregateHead } head = kAtomHead;
  Atom atom;
  Aggregate aggregate;
  std::vector<BodyLiteral> body;
};

struct Program {
  std::set<std::vector<int>> facts[2];  // e and f tuples
  std::vector<int> arity = std::vector<int>(kPredicates, 1);
  bool domain = false;       // #domain e(D).
  bool localDomain = false;  // #domain e(Z1).
  bool alternatives = false;  // both as #domain e(D;Z1).
  std::vector<Rule> rules;
};

// Printing.

inline std::string text(const Term& t) {
  if (!t.pool.empty()) {
    std::string s;
    for (const Term& a : t.pool) s += (s.empty() ? "" : ";") + text(a);
    return s;
  }
  return t.var < 0 ? std::to_string(t.value) : varName(t.var);
}

inline std::string text(const Atom& a) {
  std::string s = std::string(a.neg ? "not " : "") + predicateName(a.predicate);
  if (a.args.empty()) return s;
  s += "(";
  for (size_t i = 0; i != a.args.size(); ++i) s += (i ? "," : "") + text(a.args[i]);
  return s + ")";
}

inline std::string text(const Comparison& c) {
  static const char* const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
  return text(c.left) + ops[c.op] + text(c.right);
}

inline std::string text(const Element& e) {
  std::string s = text(e.atom);
  for (const Condition& c : e.conditions) s += " : " + (c.isAtom ? text(c.atom) : text(c.comparison));
  if (e.weighted) s += " = " + (e.weight.pool.empty() ? text(e.weight) : "(" + text(e.weight) + ")");
  return s;
}

inline std::string text(const Aggregate& a) {
  if (a.kind == kConjunction) return text(a.elements.front());
  std::string list;
  for (const Element& e : a.elements) list += (list.empty() ? "" : ", ") + text(e);
  std::string s = a.kind == kCount ? std::string(a.keyword ? "count " : "") + "{" + list + "}"
                                   : std::string(a.keyword ? "sum " : "") + "[" + list + "]";
  if (a.assigned >= 0) return varName(a.assigned) + " = " + s;
  if (a.lower) s = text(*a.lower) + " " + s;
  if (a.upper) s += " " + text(*a.upper);
  return (a.neg ? "not " : "") + s;
}

inline std::string text(const Rule& r) {
  std::string s = r.head == Rule::kAtomHead ? text(r.atom) : r.head == Rule::kAggregateHead ? text(r.aggregate) : "";
  std::string body;
  for (const BodyLiteral& l : r.body) {
    body += body.empty() ? "" : ", ";
    body += l.kind == BodyLiteral::kAtom ? text(l.atom)
            : l.kind == BodyLiteral::kComparison ? text(l.comparison)
                                                 : text(l.aggregate);
  }
  if (!body.empty()) s += (s.empty() ? ":- " : " :- ") + body;
  return s + ".";
}

inline std::string text(const Program& p) {
  std::string s;
  for (int k = 0; k != 2; ++k) {
    for (const std::vector<int>& t : p.facts[k]) {
      Atom a{k, {}, false};
      for (int v : t) a.args.push_back(constant(v));
      s += text(a) + ". ";
    }
  }
  s += "\n";
  if (p.domain && p.localDomain && p.alternatives) {
    s += "#domain e(D;Z1).\n";
  } else {
    if (p.domain) s += "#domain e(D).\n";
    if (p.localDomain) s += "#domain e(Z1).\n";
  }
  for (const Rule& r : p.rules) s += text(r) + "\n";
  return s;
}

// The generator.

class Generator {
 public:
  // Stratified programs have no choices, no integrity constraints and no
  // recursion: a rule's body names only derived predicates below its head's
  // (v above all), so every predicate is known once the lower ones are and
  // the program has one answer set.
  explicit Generator(uint32_t seed, bool stratified = false) : rng_(seed), stratified_(stratified) {}

  Program next() {
    Program p;
    for (int n = 4 + pick(5); n > 0; --n) {
      if (pick(2) == 0) {
        p.facts[kE].insert({1 + pick(3)});
      } else {
        p.facts[kF].insert({1 + pick(3), 1 + pick(3)});
      }
    }
    p.arity[kF] = 2;
    for (int q = kFirstDerived; q != kV; ++q) p.arity[static_cast<size_t>(q)] = pick(5) == 0 ? 2 : 1;
    p.domain = pick(4) == 0;
    p.localDomain = pick(10) == 0;
    p.alternatives = pick(2) == 0;
    program_ = &p;
    if (!stratified_ && percent(60)) freedom(&p);
    for (int n = 3 + pick(4); n > 0; --n) p.rules.push_back(rule());
    return p;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool percent(int n) { return pick(100) < n; }
  int arity(int predicate) const { return program_->arity[static_cast<size_t>(predicate)]; }
  int derived() { return kFirstDerived + pick(kV - kFirstDerived); }
  // A derived predicate that a body may name; -1 when there is none.
  int bodyDerived() { return below_ <= kFirstDerived ? -1 : kFirstDerived + pick(below_ - kFirstDerived); }

  // A term over the given variables or a constant of 1..3.
  Term simple(const std::vector<int>& vars) {
    if (vars.empty() || pick(4) == 0) return constant(1 + pick(3));
    return variable(vars[static_cast<size_t>(pick(static_cast<int>(vars.size())))]);
  }
  // At times a pool of two of them.
  Term argument(const std::vector<int>& vars, int poolPercent) {
    if (!percent(poolPercent)) return simple(vars);
    Term t;
    t.pool = {simple(vars), simple(vars)};
    return t;
  }
  Atom atomOver(int predicate, const std::vector<int>& vars, int poolPercent) {
    Atom a{predicate, {}, false};
    for (int k = 0; k != arity(predicate); ++k) a.args.push_back(argument(vars, poolPercent));
    return a;
  }
  Comparison comparison(const std::vector<int>& vars) {
    Comparison c;
    c.left = variable(vars[static_cast<size_t>(pick(static_cast<int>(vars.size())))]);
    c.right = simple(vars);
    c.op = pick(6);
    return c;
  }

  // An element over the rule's bound variables and up to two local ones,
  // each bound by a positive e or f condition.
  Element element(const std::vector<int>& bound, bool head, int aggregateKind) {
    Element e;
    if (reuseLocals_) nextLocal_ = kFirstLocal;
    std::vector<int> vars = bound;
    const int locals = pick(4) == 0 ? 0 : pick(4) == 0 ? 2 : 1;
    if (locals == 2) {
      const int z1 = nextLocal_++, z2 = nextLocal_++;
      e.conditions.push_back(Condition{true, Atom{kF, {variable(z1), variable(z2)}, false}, {}});
      vars.push_back(z1);
      vars.push_back(z2);
    } else if (locals == 1) {
      const int z = nextLocal_++;
      if (pick(3) == 0) {
        Term other = simple(bound);
        Atom f{kF, {variable(z), other}, false};
        if (pick(2) == 0) std::swap(f.args[0], f.args[1]);
        e.conditions.push_back(Condition{true, f, {}});
      } else {
        e.conditions.push_back(Condition{true, Atom{kE, {variable(z)}, false}, {}});
      }
      vars.push_back(z);
    }
    const std::vector<int> local(vars.begin() + static_cast<long>(bound.size()), vars.end());
    if (!vars.empty() && percent(35)) {
      if (pick(2) == 0) {
        e.conditions.push_back(Condition{false, {}, comparison(vars)});
      } else {
        Atom a = pick(3) == 0 ? atomOver(kF, vars, 0) : atomOver(kE, vars, 0);
        a.neg = true;
        e.conditions.push_back(Condition{true, a, {}});
      }
    }
    if (percent(8)) e.conditions.push_back(Condition{true, atomOver(kE, vars, 100), {}});
    // The element's atom: mostly over its local variables.
    const int lower = bodyDerived();
    const int predicate = head ? derived() : percent(12) || lower < 0 ? pick(2) : lower;
    e.atom = Atom{predicate, {}, false};
    for (int k = 0; k != arity(predicate); ++k) {
      e.atom.args.push_back(!local.empty() && pick(4) != 0 ? argument(local, 0) : argument(vars, 0));
      if (percent(10)) {
        Term t;
        t.pool = {e.atom.args.back(), simple(vars)};
        e.atom.args.back() = t;
      }
    }
    e.atom.neg = aggregateKind != kConjunction && percent(head ? 10 : 25);
    if (aggregateKind == kConjunction) e.atom.neg = percent(40);
    if (aggregateKind == kSum) {
      e.weighted = percent(85);
      if (e.weighted) {
        const int kind = pick(10);
        if (kind <= 5 || vars.empty()) {
          e.weight = constant(pick(6) - 2);
        } else if (kind <= 8) {
          e.weight = simple(vars);
        } else {
          e.weight.pool = {constant(pick(4) - 1), constant(1 + pick(2))};
        }
      }
    }
    return e;
  }

  Aggregate aggregate(const std::vector<int>& bound, bool head) {
    Aggregate a;
    a.kind = pick(2) == 0 ? kCount : kSum;
    a.keyword = pick(2) == 0;
    for (int n = 1 + pick(3); n > 0; --n) a.elements.push_back(element(bound, head, a.kind));
    auto boundTerm = [&](bool upper) {
      if (!bound.empty() && pick(4) == 0) return simple(bound);
      return constant(a.kind == kSum ? pick(6) - 1 : pick(3) + (upper ? 1 : 0));
    };
    if (percent(head ? 45 : 60)) a.lower = boundTerm(false);
    if (percent(head ? 40 : 35)) a.upper = boundTerm(true);
    a.neg = !head && percent(20);
    return a;
  }

  // Choices for the answer sets: a free choice over e, or an even loop.
  void freedom(Program* p) {
    const int a = derived(), b = derived();
    if (a == b || arity(a) != 1 || arity(b) != 1 || pick(2) == 0) {
      Rule r;
      r.head = Rule::kAggregateHead;
      r.aggregate.kind = kCount;
      r.aggregate.keyword = false;
      Element e;
      e.atom = Atom{a, {}, false};
      for (int k = 0; k != arity(a); ++k) e.atom.args.push_back(variable(kFirstLocal + k));
      e.conditions.push_back(Condition{true, Atom{kE, {variable(kFirstLocal)}, false}, {}});
      if (arity(a) == 2) e.conditions.back().atom = Atom{kF, {variable(kFirstLocal), variable(kFirstLocal + 1)}, false};
      r.aggregate.elements.push_back(e);
      p->rules.push_back(r);
      return;
    }
    for (int k = 0; k != 2; ++k) {
      Rule r;
      r.atom = Atom{k == 0 ? a : b, {variable(kX)}, false};
      r.body.push_back(BodyLiteral{BodyLiteral::kAtom, Atom{kE, {variable(kX)}, false}, {}, {}});
      r.body.push_back(BodyLiteral{BodyLiteral::kAtom, Atom{k == 0 ? b : a, {variable(kX)}, true}, {}, {}});
      p->rules.push_back(r);
    }
  }

  Rule rule() {
    Rule r;
    nextLocal_ = kFirstLocal;
    reuseLocals_ = percent(20);
    const int headPredicate = derived();
    const int shape = !stratified_ ? pick(10) : pick(10) <= 5 ? 0 : 7;
    below_ = stratified_ && shape <= 3 ? headPredicate : kV;
    std::vector<int> bound;
    // Binders.
    for (int n = pick(3); n > 0; --n) {
      const int predicate = pick(2);
      Atom a{predicate, {}, false};
      for (int k = 0; k != arity(predicate); ++k) {
        if (pick(6) == 0) {
          a.args.push_back(constant(1 + pick(3)));
        } else {
          const int v = pick(2);
          a.args.push_back(variable(v));
          if (std::find(bound.begin(), bound.end(), v) == bound.end()) bound.push_back(v);
        }
      }
      r.body.push_back(BodyLiteral{BodyLiteral::kAtom, a, {}, {}});
    }
    if (program_->domain && percent(50)) bound.push_back(kD);
    if (!bound.empty() && percent(25)) {
      r.body.push_back(BodyLiteral{BodyLiteral::kComparison, {}, comparison(bound), {}});
    }
    // Tests of derived atoms, conditional literals and aggregates.
    for (int n = pick(3); n > 0; --n) {
      BodyLiteral l;
      const int kind = pick(10);
      if (kind <= 4 && bodyDerived() >= 0) {
        l.atom = atomOver(bodyDerived(), bound, 12);
        l.atom.neg = percent(50);
      } else if (kind <= 6) {
        l.kind = BodyLiteral::kAggregate;
        l.aggregate.kind = kConjunction;
        l.aggregate.elements.push_back(element(bound, false, kConjunction));
        if (l.aggregate.elements.back().conditions.empty()) {
          l.kind = BodyLiteral::kAtom;
          l.atom = l.aggregate.elements.back().atom;
        }
      } else {
        l.kind = BodyLiteral::kAggregate;
        l.aggregate = aggregate(bound, false);
        if (!bound.empty() && bound.front() != kD && percent(15)) {
          // X = agg with X bound before: a test of X.
          l.aggregate.lower.reset();
          l.aggregate.upper.reset();
          l.aggregate.neg = false;
          l.aggregate.assigned = bound.front();
        }
      }
      r.body.push_back(l);
    }
    if (shape <= 3) {
      r.atom = atomOver(headPredicate, bound, 12);
    } else if (shape <= 6) {
      r.head = Rule::kAggregateHead;
      r.aggregate = aggregate(bound, true);
    } else if (shape <= 8) {
      // v(N) :- ..., N = agg: its elements bind N.
      Aggregate a = aggregate(bound, false);
      a.lower.reset();
      a.upper.reset();
      a.neg = false;
      a.assigned = kN;
      r.body.push_back(BodyLiteral{BodyLiteral::kAggregate, {}, {}, a});
      if (percent(25)) {
        Comparison c{variable(kN), constant(pick(3)), pick(6)};
        r.body.push_back(BodyLiteral{BodyLiteral::kComparison, {}, c, {}});
      }
      r.atom = Atom{kV, {variable(kN)}, false};
    } else {
      // An integrity constraint with a positive derived atom.
      r.head = Rule::kNone;
      Atom a = atomOver(derived(), bound, 0);
      r.body.push_back(BodyLiteral{BodyLiteral::kAtom, a, {}, {}});
    }
    return r;
  }

  std::mt19937 rng_;
  bool stratified_;
  int below_ = kV;
  bool reuseLocals_ = false;  // every element of the rule names its locals Z1, Z2
  Program* program_ = nullptr;
  int nextLocal_ = kFirstLocal;
};

// The reference.

// Pool-free copies of an atom, one per combination of the alternatives.
inline std::vector<Atom> combinations(const Atom& a) {
  std::vector<Atom> out = {Atom{a.predicate, {}, a.neg}};
  for (const Term& t : a.args) {
    std::vector<Atom> next;
    const std::vector<Term> alternatives = t.pool.empty() ? std::vector<Term>{t} : t.pool;
    for (const Atom& prefix : out) {
      for (const Term& alt : alternatives) {
        next.push_back(prefix);
        next.back().args.push_back(alt);
      }
    }
    out = next;
  }
  return out;
}

inline std::vector<Condition> expandConditions(const std::vector<Condition>& conditions) {
  std::vector<Condition> out;
  for (const Condition& c : conditions) {
    if (!c.isAtom) {
      out.push_back(c);
      continue;
    }
    for (const Atom& a : combinations(c.atom)) out.push_back(Condition{true, a, {}});
  }
  return out;
}

// An element's pools: alternatives of its atom and weight give further
// elements, those of a condition further conditions.
inline std::vector<Element> expandElement(const Element& e) {
  std::vector<Element> out;
  const std::vector<Condition> conditions = expandConditions(e.conditions);
  const std::vector<Term> weights = e.weight.pool.empty() ? std::vector<Term>{e.weight} : e.weight.pool;
  for (const Atom& a : combinations(e.atom)) {
    for (const Term& w : weights) out.push_back(Element{a, conditions, e.weighted, w});
  }
  return out;
}

inline Aggregate expandAggregate(const Aggregate& a) {
  Aggregate out = a;
  out.elements.clear();
  for (const Element& e : a.elements) {
    for (const Element& x : expandElement(e)) out.elements.push_back(x);
  }
  return out;
}

inline void addVars(const Term& t, std::set<int>* vars) {
  if (t.var >= 0) vars->insert(t.var);
  for (const Term& a : t.pool) addVars(a, vars);
}
inline void addVars(const Atom& a, std::set<int>* vars) {
  for (const Term& t : a.args) addVars(t, vars);
}
inline void addVars(const Element& e, std::set<int>* vars) {
  addVars(e.atom, vars);
  for (const Condition& c : e.conditions) {
    if (c.isAtom) {
      addVars(c.atom, vars);
    } else {
      addVars(c.comparison.left, vars);
      addVars(c.comparison.right, vars);
    }
  }
  if (e.weighted) addVars(e.weight, vars);
}

// The pool-free rules of r, with the #domain literals where they apply.
inline std::vector<Rule> expandRule(const Rule& r, const std::vector<int>& declared) {
  Rule base = r;
  base.body.clear();
  for (const BodyLiteral& l : r.body) {
    if (l.kind == BodyLiteral::kAtom) {
      for (const Atom& a : combinations(l.atom)) base.body.push_back(BodyLiteral{BodyLiteral::kAtom, a, {}, {}});
    } else if (l.kind == BodyLiteral::kAggregate && l.aggregate.kind == kConjunction) {
      // Each alternative of the atom makes a further conditional literal.
      for (const Element& e : expandElement(l.aggregate.elements.front())) {
        BodyLiteral x = l;
        x.aggregate.elements = {e};
        base.body.push_back(x);
      }
    } else if (l.kind == BodyLiteral::kAggregate) {
      BodyLiteral x = l;
      x.aggregate = expandAggregate(l.aggregate);
      base.body.push_back(x);
    } else {
      base.body.push_back(l);
    }
  }
  std::vector<Rule> out;
  if (r.head == Rule::kAtomHead) {
    for (const Atom& a : combinations(r.atom)) {
      out.push_back(base);
      out.back().atom = a;
    }
  } else {
    if (r.head == Rule::kAggregateHead) base.aggregate = expandAggregate(r.aggregate);
    out.push_back(base);
  }
  if (declared.empty()) return out;
  for (Rule& x : out) {
    std::set<int> vars;
    if (x.head == Rule::kAtomHead) addVars(x.atom, &vars);
    if (x.head == Rule::kAggregateHead) {
      for (const Element& e : x.aggregate.elements) addVars(e, &vars);
      if (x.aggregate.lower) addVars(*x.aggregate.lower, &vars);
      if (x.aggregate.upper) addVars(*x.aggregate.upper, &vars);
    }
    for (const BodyLiteral& l : x.body) {
      if (l.kind == BodyLiteral::kAtom) addVars(l.atom, &vars);
      if (l.kind == BodyLiteral::kComparison) {
        addVars(l.comparison.left, &vars);
        addVars(l.comparison.right, &vars);
      }
      if (l.kind == BodyLiteral::kAggregate) {
        for (const Element& e : l.aggregate.elements) addVars(e, &vars);
        if (l.aggregate.lower) addVars(*l.aggregate.lower, &vars);
        if (l.aggregate.upper) addVars(*l.aggregate.upper, &vars);
      }
    }
    for (int v : declared) {
      if (vars.count(v) != 0) x.body.push_back(BodyLiteral{BodyLiteral::kAtom, Atom{kE, {variable(v)}, false}, {}, {}});
    }
  }
  return out;
}

inline bool compare(int l, int r, int op) {
  switch (op) {
    case kLess: return l < r;
    case kLessEq: return l <= r;
    case kGreater: return l > r;
    case kGreaterEq: return l >= r;
    case kEqual: return l == r;
    default: return l != r;
  }
}

// Ground programs of the reference: atoms by number; fact atoms (of e and
// f) and impossible ones are folded away before the brute force.
struct GroundLit {
  int atom;
  bool positive;
};
struct GroundAggregate {
  bool count = true;
  bool neg = false;
  std::vector<std::pair<GroundLit, int>> lits;  // with their weights
  std::optional<int64_t> lower, upper;
};
struct GroundRule {
  int head = -1;  // an atom, or -1
  bool aggregateHead = false;
  GroundAggregate headAggregate;
  std::vector<int> choices;  // the atoms of the head aggregate's elements
  std::vector<GroundLit> body;
  std::vector<GroundAggregate> aggregates;
};

class Reference {
 public:
  explicit Reference(const Program& p) : program_(p) {}

  // All answer sets by the names of their atoms; nullopt when more than
  // maxAtoms atoms can be derived.
  std::optional<std::set<std::set<std::string>>> answerSets(uint32_t maxAtoms) {
    std::vector<int> declared;
    if (program_.domain) declared.push_back(kD);
    if (program_.localDomain) declared.push_back(kFirstLocal);
    for (const Rule& r : program_.rules) {
      for (const Rule& x : expandRule(r, declared)) instantiate(x);
    }
    return solve(maxAtoms);
  }

 private:
  using Binding = std::vector<int>;

  int value(const Term& t, const Binding& b) const { return t.var < 0 ? t.value : b[static_cast<size_t>(t.var)]; }

  std::string name(const Atom& a, const Binding& b) const {
    std::string s = predicateName(a.predicate);
    if (a.args.empty()) return s;
    s += "(";
    for (size_t i = 0; i != a.args.size(); ++i) s += (i ? "," : "") + std::to_string(value(a.args[i], b));
    return s + ")";
  }
  bool isFact(const Atom& a, const Binding& b) const {
    std::vector<int> t;
    for (const Term& x : a.args) t.push_back(value(x, b));
    return program_.facts[a.predicate].count(t) != 0;
  }
  int atomId(const std::string& n) {
    auto it = ids_.find(n);
    if (it != ids_.end()) return it->second;
    ids_[n] = static_cast<int>(names_.size());
    names_.push_back(n);
    return static_cast<int>(names_.size()) - 1;
  }
  bool conditionHolds(const Condition& c, const Binding& b) const {
    if (!c.isAtom) return compare(value(c.comparison.left, b), value(c.comparison.right, b), c.comparison.op);
    return isFact(c.atom, b) != c.atom.neg;
  }

  // The instances of an element under b: its atom (by name, with the
  // element's sign) and its weight, once per binding of its local
  // variables that meets its conditions.
  struct Instance {
    std::string atom;
    bool fixed;     // e or f: known
    bool holds;     // when fixed
    bool positive;  // the element's sign
    int weight;
  };
  void instances(const Element& e, const std::set<int>& outer, Binding b, std::vector<Instance>* out) const {
    std::set<int> vars;
    addVars(e, &vars);
    std::vector<int> local;
    for (int v : vars) {
      if (outer.count(v) == 0) local.push_back(v);
    }
    int bindings = 1;
    for (size_t k = 0; k != local.size(); ++k) bindings *= 3;
    for (int code = 0; code != bindings; ++code) {
      for (size_t k = 0, c = static_cast<size_t>(code); k != local.size(); ++k, c /= 3) {
        b[static_cast<size_t>(local[k])] = 1 + static_cast<int>(c % 3);
      }
      bool holds = true;
      for (const Condition& c : e.conditions) holds = holds && conditionHolds(c, b);
      if (!holds) continue;
      const bool fixed = e.atom.predicate == kE || e.atom.predicate == kF;
      Instance i{name(e.atom, b), fixed, fixed && isFact(e.atom, b), !e.atom.neg,
                 e.weighted ? value(e.weight, b) : 1};
      if (fixed && e.atom.neg) i.holds = !i.holds;
      out->push_back(i);
    }
  }

  // Ground count or sum aggregate of instances.
  GroundAggregate groundAggregate(const Aggregate& a, const std::vector<Instance>& all, int64_t* fixed) {
    GroundAggregate g;
    g.count = a.kind == kCount;
    g.neg = a.neg;
    *fixed = 0;
    std::set<std::pair<std::string, bool>> seen;
    for (const Instance& i : all) {
      if (g.count && !seen.insert({i.atom, i.positive}).second) continue;
      const int w = g.count ? 1 : i.weight;
      if (i.fixed) {
        if (i.holds) *fixed += w;
        continue;
      }
      g.lits.push_back({GroundLit{atomId(i.atom), i.positive}, w});
    }
    return g;
  }

  void instantiate(const Rule& r) {
    std::set<int> outer;
    if (r.head == Rule::kAtomHead) addVars(r.atom, &outer);
    for (const BodyLiteral& l : r.body) {
      if (l.kind == BodyLiteral::kAtom) addVars(l.atom, &outer);
      if (l.kind == BodyLiteral::kComparison) {
        addVars(l.comparison.left, &outer);
        addVars(l.comparison.right, &outer);
      }
      if (l.kind == BodyLiteral::kAggregate) {
        if (l.aggregate.lower) addVars(*l.aggregate.lower, &outer);
        if (l.aggregate.upper) addVars(*l.aggregate.upper, &outer);
        if (l.aggregate.assigned >= 0) outer.insert(l.aggregate.assigned);
      }
    }
    if (r.head == Rule::kAggregateHead && r.aggregate.lower) addVars(*r.aggregate.lower, &outer);
    if (r.head == Rule::kAggregateHead && r.aggregate.upper) addVars(*r.aggregate.upper, &outer);
    std::vector<int> free;
    for (int v : outer) {
      if (v != kN) free.push_back(v);
    }
    int bindings = 1;
    for (size_t k = 0; k != free.size(); ++k) bindings *= 3;
    for (int code = 0; code != bindings; ++code) {
      Binding b(kMaxVars, 0);
      for (size_t k = 0, c = static_cast<size_t>(code); k != free.size(); ++k, c /= 3) {
        b[static_cast<size_t>(free[k])] = 1 + static_cast<int>(c % 3);
      }
      instantiate(r, outer, b);
    }
  }

  // The instance of r under b (every rule variable but N bound).
  void instantiate(const Rule& r, const std::set<int>& outer, Binding b) {
    // The assigned aggregate, if any, enumerates N over its range first.
    for (const BodyLiteral& l : r.body) {
      if (l.kind != BodyLiteral::kAggregate || l.aggregate.assigned != kN) continue;
      std::vector<Instance> all;
      for (const Element& e : l.aggregate.elements) instances(e, outer, b, &all);
      int64_t low = 0, high = 0;
      for (const Instance& i : all) {
        const int w = l.aggregate.kind == kCount ? 1 : i.weight;
        (w < 0 ? low : high) += w;
      }
      for (int64_t n = low; n <= high; ++n) {
        b[kN] = static_cast<int>(n);
        instantiateBound(r, outer, b);
      }
      return;
    }
    instantiateBound(r, outer, b);
  }

  void instantiateBound(const Rule& r, const std::set<int>& outer, const Binding& b) {
    GroundRule g;
    for (const BodyLiteral& l : r.body) {
      if (l.kind == BodyLiteral::kComparison) {
        if (!compare(value(l.comparison.left, b), value(l.comparison.right, b), l.comparison.op)) return;
      } else if (l.kind == BodyLiteral::kAtom) {
        if (l.atom.predicate == kE || l.atom.predicate == kF) {
          if (isFact(l.atom, b) == l.atom.neg) return;
        } else {
          g.body.push_back(GroundLit{atomId(name(l.atom, b)), !l.atom.neg});
        }
      } else if (l.aggregate.kind == kConjunction) {
        std::vector<Instance> all;
        instances(l.aggregate.elements.front(), outer, b, &all);
        for (const Instance& i : all) {
          if (i.fixed) {
            if (!i.holds) return;
          } else {
            g.body.push_back(GroundLit{atomId(i.atom), i.positive});
          }
        }
      } else {
        std::vector<Instance> all;
        for (const Element& e : l.aggregate.elements) instances(e, outer, b, &all);
        int64_t fixed = 0;
        GroundAggregate a = groundAggregate(l.aggregate, all, &fixed);
        if (l.aggregate.assigned >= 0) {
          a.lower = a.upper = b[static_cast<size_t>(l.aggregate.assigned)];
        } else {
          if (l.aggregate.lower) a.lower = value(*l.aggregate.lower, b);
          if (l.aggregate.upper) a.upper = value(*l.aggregate.upper, b);
        }
        shift(&a, fixed);
        g.aggregates.push_back(a);
      }
    }
    if (r.head == Rule::kAtomHead) {
      g.head = atomId(name(r.atom, b));
    } else if (r.head == Rule::kAggregateHead) {
      std::vector<Instance> all;
      for (const Element& e : r.aggregate.elements) instances(e, outer, b, &all);
      int64_t fixed = 0;
      g.aggregateHead = true;
      g.headAggregate = groundAggregate(r.aggregate, all, &fixed);
      for (const Instance& i : all) {
        if (i.positive) g.choices.push_back(atomId(i.atom));
      }
      if (r.aggregate.lower) g.headAggregate.lower = value(*r.aggregate.lower, b);
      if (r.aggregate.upper) g.headAggregate.upper = value(*r.aggregate.upper, b);
      shift(&g.headAggregate, fixed);
    }
    rules_.push_back(g);
  }

  // Moves the known part of an aggregate into its bounds and its negative
  // weights onto the complements, so that every weight is positive.
  static void shift(GroundAggregate* a, int64_t fixed) {
    std::vector<std::pair<GroundLit, int>> lits;
    for (auto& [lit, w] : a->lits) {
      if (w < 0) {
        fixed += w;
        lits.push_back({GroundLit{lit.atom, !lit.positive}, -w});
      } else if (w > 0) {
        lits.push_back({lit, w});
      }
    }
    a->lits = lits;
    if (a->lower) *a->lower -= fixed;
    if (a->upper) *a->upper -= fixed;
  }

  // Truth values: an atom is in the mask m when it is in the set; atoms
  // that are not candidates are false.
  bool in(int atom, uint32_t m) const {
    const int bit = bit_[static_cast<size_t>(atom)];
    return bit >= 0 && ((m >> bit) & 1u) != 0;
  }
  bool litHolds(const GroundLit& l, uint32_t m) const { return in(l.atom, m) == l.positive; }
  int64_t sumIn(const GroundAggregate& a, uint32_t m) const {
    int64_t s = 0;
    for (const auto& [lit, w] : a.lits) s += litHolds(lit, m) ? w : 0;
    return s;
  }
  bool aggregateHolds(const GroundAggregate& a, uint32_t m) const {
    const int64_t s = sumIn(a, m);
    return (!a.lower || s >= *a.lower) && (!a.upper || s <= *a.upper);
  }
  bool bodyHolds(const GroundRule& r, uint32_t m) const {
    for (const GroundLit& l : r.body) {
      if (!litHolds(l, m)) return false;
    }
    for (const GroundAggregate& a : r.aggregates) {
      if (aggregateHolds(a, m) == a.neg) return false;
    }
    return true;
  }
  // The body in the reduct by m, positive atoms read in least.
  bool reductBodyHolds(const GroundRule& r, uint32_t least, uint32_t m) const {
    for (const GroundLit& l : r.body) {
      if (l.positive ? !in(l.atom, least) : in(l.atom, m)) return false;
    }
    for (const GroundAggregate& a : r.aggregates) {
      if (a.neg) {
        if (aggregateHolds(a, m)) return false;
        continue;
      }
      if (a.upper && sumIn(a, m) > *a.upper) return false;
      if (!a.lower) continue;
      int64_t s = 0;
      for (const auto& [lit, w] : a.lits) s += (lit.positive ? in(lit.atom, least) : !in(lit.atom, m)) ? w : 0;
      if (s < *a.lower) return false;
    }
    return true;
  }
  bool stable(uint32_t m) const {
    for (const GroundRule& r : rules_) {
      if (!bodyHolds(r, m)) continue;
      if (r.aggregateHead ? !aggregateHolds(r.headAggregate, m) : r.head < 0 || !in(r.head, m)) return false;
    }
    uint32_t least = 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (const GroundRule& r : rules_) {
        if (!reductBodyHolds(r, least, m)) continue;
        auto derive = [&](int atom) {
          const int bit = bit_[static_cast<size_t>(atom)];
          if (bit < 0 || ((m >> bit) & 1u) == 0 || ((least >> bit) & 1u) != 0) return;
          least |= 1u << bit;
          changed = true;
        };
        if (r.aggregateHead) {
          for (int atom : r.choices) derive(atom);
        } else if (r.head >= 0) {
          derive(r.head);
        }
      }
    }
    return least == m;
  }

  std::optional<std::set<std::set<std::string>>> solve(uint32_t maxAtoms) {
    // The candidates: atoms derivable when every negative literal and
    // aggregate may hold.
    std::set<int> possible;
    for (bool changed = true; changed;) {
      changed = false;
      for (const GroundRule& r : rules_) {
        bool fires = true;
        for (const GroundLit& l : r.body) fires = fires && (!l.positive || possible.count(l.atom) != 0);
        if (!fires) continue;
        if (r.aggregateHead) {
          for (int atom : r.choices) changed |= possible.insert(atom).second;
        } else if (r.head >= 0) {
          changed |= possible.insert(r.head).second;
        }
      }
    }
    if (possible.size() > maxAtoms) return std::nullopt;
    bit_.assign(names_.size(), -1);
    std::vector<int> candidates(possible.begin(), possible.end());
    for (size_t k = 0; k != candidates.size(); ++k) bit_[static_cast<size_t>(candidates[k])] = static_cast<int>(k);
    std::set<std::string> facts;
    for (int k = 0; k != 2; ++k) {
      for (const std::vector<int>& t : program_.facts[k]) {
        Atom a{k, {}, false};
        for (int v : t) a.args.push_back(constant(v));
        facts.insert(name(a, {}));
      }
    }
    std::set<std::set<std::string>> models;
    for (uint32_t m = 0; m < (1u << candidates.size()); ++m) {
      if (!stable(m)) continue;
      std::set<std::string> model = facts;
      for (size_t k = 0; k != candidates.size(); ++k) {
        if ((m >> k) & 1u) model.insert(names_[static_cast<size_t>(candidates[k])]);
      }
      models.insert(model);
    }
    return models;
  }

  const Program& program_;
  std::map<std::string, int> ids_;
  std::vector<std::string> names_;
  std::vector<int> bit_;  // per atom its bit among the candidates, or -1
  std::vector<GroundRule> rules_;
};

}  // namespace conditional
}  // namespace zorvane_test

#endif
