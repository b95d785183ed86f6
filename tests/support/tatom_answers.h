// Brute-force answers of small ground programs with t-atoms, for comparing
// whole runs of the solver and the function and constraint extension. It
// shares no code with either.
//
// The answers of a program are the pairs (I, v) of a set of true atoms and
// a valuation v of the f-terms in which
//  - v gives each f-term no value or the constant of one of its seeds (a
//    seed is a t-atom "f-term #= integer", either side);
//  - every t-atom, seeds included, is true in I exactly when its relation
//    holds under v (a relation over an f-term without value does not hold);
//  - I is a stable model (or, for the supported-model semantics, a model of
//    the completion) of the rules, with the t-atoms that are not seeds as
//    open atoms: they are true or false as v says, whatever the rules. The
//    seeds are ordinary atoms and need rules that derive them.
// An answer is written as the names of its true named atoms, in atom order,
// and the printed valuation: "name#=value " for each f-term with a value,
// in f-term order.
#ifndef ZORVANE_TESTS_SUPPORT_TATOM_ANSWERS_H
#define ZORVANE_TESTS_SUPPORT_TATOM_ANSWERS_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zorvane_test {

enum class TRel { eq, neq, le, lt, ge, gt };

// The relation as the rule language writes it.
inline const char* relationText(TRel r) {
  switch (r) {
    case TRel::eq: return "#=";
    case TRel::neq: return "#!=";
    case TRel::le: return "#<=";
    case TRel::lt: return "#<";
    case TRel::ge: return "#>=";
    case TRel::gt: return "#>";
  }
  return "";
}

// An f-term or an integer.
struct TSide {
  enum Kind { ftermSide, constantSide } kind = constantSide;
  int fterm = 0;  // index into TProgram::fterms
  int constant = 0;
};

struct TProgram {
  struct Atom {
    std::string name;  // empty: not printed
    bool tAtom = false;
    TSide left;  // t-atoms: left rel right
    TRel rel = TRel::eq;
    TSide right;
  };
  // Heads and body literals name atoms by index into `atoms`; a rule with
  // no head is an integrity constraint. A weight rule holds its head when
  // the weights of its true literals reach `bound`; every other rule needs
  // all its literals.
  struct Rule {
    enum Kind { basic, choice, weight } kind = basic;
    std::vector<int> heads;
    std::vector<int> pos, neg;
    std::vector<int> posWeights, negWeights;  // weight rules
    int bound = 0;
  };
  std::vector<std::string> fterms;
  std::vector<Atom> atoms;
  std::vector<Rule> rules;

  bool isSeed(int a) const {
    const Atom& x = atoms[a];
    if (!x.tAtom || x.rel != TRel::eq) return false;
    return (x.left.kind == TSide::ftermSide && x.right.kind == TSide::constantSide) ||
           (x.right.kind == TSide::ftermSide && x.left.kind == TSide::constantSide);
  }
  // The seed's f-term and its constant.
  std::pair<int, int> seedOf(int a) const {
    const Atom& x = atoms[a];
    return x.left.kind == TSide::ftermSide ? std::make_pair(x.left.fterm, x.right.constant)
                                       : std::make_pair(x.right.fterm, x.left.constant);
  }
};

using TAnswer = std::pair<std::vector<std::string>, std::string>;

namespace tatom_detail {

using Valuation = std::vector<std::optional<int>>;

inline std::optional<int> valueOf(const TSide& s, const Valuation& v) {
  return s.kind == TSide::constantSide ? std::optional<int>(s.constant) : v[s.fterm];
}

inline bool holds(const TProgram::Atom& t, const Valuation& v) {
  const std::optional<int> l = valueOf(t.left, v), r = valueOf(t.right, v);
  if (!l || !r) return false;
  switch (t.rel) {
    case TRel::eq: return *l == *r;
    case TRel::neq: return *l != *r;
    case TRel::le: return *l <= *r;
    case TRel::lt: return *l < *r;
    case TRel::ge: return *l >= *r;
    case TRel::gt: return *l > *r;
  }
  return false;
}

inline bool bodyHolds(const TProgram::Rule& r, const std::vector<bool>& in) {
  if (r.kind != TProgram::Rule::weight) {
    for (int a : r.pos) {
      if (!in[a]) return false;
    }
    for (int a : r.neg) {
      if (in[a]) return false;
    }
    return true;
  }
  int64_t sum = 0;
  for (size_t i = 0; i != r.pos.size(); ++i) sum += in[r.pos[i]] ? r.posWeights[i] : 0;
  for (size_t i = 0; i != r.neg.size(); ++i) sum += in[r.neg[i]] ? 0 : r.negWeights[i];
  return sum >= r.bound;
}

// The least model of the reduct of the rules by `in`, with the open atoms
// that are true in `in` as facts, equals `in`.
inline bool isStable(const TProgram& p, const std::vector<bool>& open, const std::vector<bool>& in) {
  const size_t n = p.atoms.size();
  std::vector<bool> least(n, false);
  for (size_t a = 0; a != n; ++a) least[a] = open[a] && in[a];
  for (bool changed = true; changed;) {
    changed = false;
    for (const TProgram::Rule& r : p.rules) {
      if (r.heads.empty()) continue;
      bool fires;
      if (r.kind == TProgram::Rule::weight) {
        // Negative literals are fixed by `in`; the positive ones grow.
        int64_t sum = 0;
        for (size_t i = 0; i != r.neg.size(); ++i) sum += in[r.neg[i]] ? 0 : r.negWeights[i];
        for (size_t i = 0; i != r.pos.size(); ++i) sum += least[r.pos[i]] ? r.posWeights[i] : 0;
        fires = sum >= r.bound;
      } else {
        fires = true;
        for (int a : r.neg) fires = fires && !in[a];
        for (int a : r.pos) fires = fires && least[a];
      }
      if (!fires) continue;
      for (int h : r.heads) {
        if (r.kind == TProgram::Rule::choice && !in[h]) continue;
        if (!least[h]) {
          least[h] = true;
          changed = true;
        }
      }
    }
  }
  return least == in;
}

// `in` satisfies every rule, and every true atom that is not open heads a
// rule whose body holds.
inline bool isSupported(const TProgram& p, const std::vector<bool>& open, const std::vector<bool>& in) {
  std::vector<bool> supported(p.atoms.size(), false);
  for (const TProgram::Rule& r : p.rules) {
    if (!bodyHolds(r, in)) continue;
    if (r.heads.empty()) return false;
    for (int h : r.heads) {
      if (r.kind != TProgram::Rule::choice && !in[h]) return false;
      supported[h] = true;
    }
  }
  for (size_t a = 0; a != p.atoms.size(); ++a) {
    if (in[a] && !open[a] && !supported[a]) return false;
  }
  return true;
}

inline bool integrityHolds(const TProgram& p, const std::vector<bool>& in) {
  for (const TProgram::Rule& r : p.rules) {
    if (r.heads.empty() && bodyHolds(r, in)) return false;
  }
  return true;
}

}  // namespace tatom_detail

// Every answer of p, once per (I, v); two answers that differ only in
// unnamed atoms print alike and are both counted.
inline std::multiset<TAnswer> referenceTAnswers(const TProgram& p, bool supportedModels) {
  using namespace tatom_detail;
  const int n = static_cast<int>(p.atoms.size());
  std::vector<std::set<int>> domain(p.fterms.size());
  std::vector<bool> open(n, false);
  std::vector<int> plain;
  for (int a = 0; a != n; ++a) {
    if (p.isSeed(a)) {
      domain[p.seedOf(a).first].insert(p.seedOf(a).second);
    } else if (p.atoms[a].tAtom) {
      open[a] = true;
    } else {
      plain.push_back(a);
    }
  }
  std::vector<std::vector<std::optional<int>>> choices(p.fterms.size());
  for (size_t f = 0; f != p.fterms.size(); ++f) {
    choices[f].push_back(std::nullopt);
    for (int x : domain[f]) choices[f].push_back(x);
  }

  std::multiset<TAnswer> out;
  std::vector<size_t> pick(p.fterms.size(), 0);
  Valuation v(p.fterms.size());
  for (;;) {
    for (size_t f = 0; f != pick.size(); ++f) v[f] = choices[f][pick[f]];
    std::vector<bool> in(n, false);
    for (int a = 0; a != n; ++a) in[a] = p.atoms[a].tAtom && holds(p.atoms[a], v);
    std::string values;
    for (size_t f = 0; f != v.size(); ++f) {
      if (v[f]) values += p.fterms[f] + "#=" + std::to_string(*v[f]) + " ";
    }
    for (uint64_t bits = 0; bits < (uint64_t{1} << plain.size()); ++bits) {
      for (size_t i = 0; i != plain.size(); ++i) in[plain[i]] = ((bits >> i) & 1) != 0;
      if (!integrityHolds(p, in)) continue;
      if (supportedModels ? !isSupported(p, open, in) : !isStable(p, open, in)) continue;
      std::vector<std::string> names;
      for (int a = 0; a != n; ++a) {
        if (in[a] && !p.atoms[a].name.empty()) names.push_back(p.atoms[a].name);
      }
      out.insert(TAnswer(names, values));
    }
    size_t f = 0;
    while (f != pick.size() && ++pick[f] == choices[f].size()) pick[f++] = 0;
    if (f == pick.size()) break;
  }
  return out;
}

}  // namespace zorvane_test

#endif
