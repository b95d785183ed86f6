// An answer-set checker for numeric Lparse text, sharing no code with
// zorvane: a parser of the format into the references' programs, the
// stability test of a printed answer set (atoms without a name are not
// printed and are searched for), minimize sums, all answer sets and the
// optimal ones of small programs, and random programs written in the
// format. Answer sets are sets of atom ids here, as the printed names give
// them.
#ifndef ZORVANE_TESTS_SUPPORT_LPARSE_CHECK_H
#define ZORVANE_TESTS_SUPPORT_LPARSE_CHECK_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"

namespace zorvane_test {

struct LpProgram {
  Program program;
  std::map<std::string, int> ids;  // named atoms
};

using NameSet = std::set<std::string>;
using IdSet = std::set<int>;

inline uint32_t maskOf(const IdSet& m) {
  uint32_t mask = 0;
  for (int a : m) mask |= 1u << (a - 1);
  return mask;
}

inline IdSet idsOfMask(uint32_t mask) {
  IdSet m;
  for (uint32_t a : atomsOf(mask)) m.insert(static_cast<int>(a));
  return m;
}

// Reads well-formed numeric Lparse text (the tests write it themselves).
inline LpProgram parseLparse(const std::string& text) {
  LpProgram lp;
  Program& p = lp.program;
  std::istringstream in(text);
  auto atom = [&p](int a) {
    if (a > static_cast<int>(p.numAtoms)) p.numAtoms = static_cast<uint32_t>(a);
    return static_cast<uint32_t>(a);
  };
  for (int type; in >> type && type != 0;) {
    Rule r{type, {}, {}, 0};
    int n = 0, numNeg = 0;
    if (type == 3) {
      int k;
      in >> k;
      for (int i = 0; i < k; ++i) {
        int h;
        in >> h;
        r.heads.push_back(atom(h));
      }
      in >> n >> numNeg;
    } else if (type == 6) {
      int zero;
      in >> zero >> n >> numNeg;
    } else {
      int h;
      in >> h;
      r.heads.push_back(atom(h));
      if (type == 1) in >> n >> numNeg;
      if (type == 2) in >> n >> numNeg >> r.bound;
      if (type == 5) in >> r.bound >> n >> numNeg;
    }
    for (int i = 0; i < n; ++i) {
      int b;
      in >> b;
      r.body.push_back({atom(b), i >= numNeg, 1});
    }
    if (type == 5 || type == 6) {
      for (Lit& l : r.body) in >> l.weight;
    }
    if (type == 6) {
      p.minimize.push_back(r.body);
    } else {
      p.rules.push_back(r);
    }
  }
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line != "0") {
    std::istringstream ls(line);
    int id;
    ls >> id;
    std::string name;
    ls >> name;
    lp.ids[name] = static_cast<int>(atom(id));
  }
  std::string tag;
  in >> tag;
  for (int a; in >> a && a != 0;) p.compute.push_back({atom(a), true});
  in >> tag;
  for (int a; in >> a && a != 0;) p.compute.push_back({atom(a), false});
  return lp;
}

// The program as numeric Lparse text with atom a named "a<a>", for the
// atoms up to `named` (all of them by default); the others have no name.
inline std::string lparseText(const Program& p, uint32_t named = UINT32_MAX) {
  std::ostringstream out;
  // Count, negative count, a cardinality rule's bound, the negative
  // literals first, then the weights.
  auto body = [&out](const std::vector<Lit>& lits, bool weights, const int32_t* bound) {
    std::vector<Lit> ordered;
    for (const Lit& l : lits) {
      if (!l.positive) ordered.push_back(l);
    }
    const size_t numNeg = ordered.size();
    for (const Lit& l : lits) {
      if (l.positive) ordered.push_back(l);
    }
    out << ordered.size() << ' ' << numNeg;
    if (bound != nullptr) out << ' ' << *bound;
    for (const Lit& l : ordered) out << ' ' << l.atom;
    if (weights) {
      for (const Lit& l : ordered) out << ' ' << l.weight;
    }
  };
  for (const Rule& r : p.rules) {
    out << r.type;
    if (r.type == choiceType) out << ' ' << r.heads.size();
    for (uint32_t h : r.heads) out << ' ' << h;
    if (r.type == weightType) out << ' ' << r.bound;
    out << ' ';
    body(r.body, r.type == weightType, r.type == cardinalityType ? &r.bound : nullptr);
    out << '\n';
  }
  for (const std::vector<Lit>& m : p.minimize) {
    out << "6 0 ";
    body(m, true, nullptr);
    out << '\n';
  }
  out << "0\n";
  for (uint32_t a = 1; a <= std::min(p.numAtoms, named); ++a) out << a << " a" << a << '\n';
  out << "0\nB+\n";
  for (const auto& c : p.compute) {
    if (c.second) out << c.first << '\n';
  }
  out << "0\nB-\n";
  for (const auto& c : p.compute) {
    if (!c.second) out << c.first << '\n';
  }
  out << "0\n1\n";
  return out.str();
}

inline bool stable(const LpProgram& p, const IdSet& m) { return isStable(p.program, maskOf(m)); }

// Whether the printed atoms `shown` are the named part of an answer set:
// unnamed atoms (at most 12) are not printed, so every choice of them is
// tried. On success `model` is the whole answer set.
inline bool stableShown(const LpProgram& p, const IdSet& shown, IdSet* model) {
  std::set<int> named;
  for (const auto& entry : p.ids) named.insert(entry.second);
  std::vector<int> hidden;
  for (int a = 1; a <= static_cast<int>(p.program.numAtoms); ++a) {
    if (named.count(a) == 0) hidden.push_back(a);
  }
  if (hidden.size() > 12) return false;
  const uint32_t base = maskOf(shown);
  for (uint32_t bits = 0; bits < (1u << hidden.size()); ++bits) {
    uint32_t m = base;
    for (size_t i = 0; i != hidden.size(); ++i) {
      if ((bits >> i) & 1u) m |= 1u << (hidden[i] - 1);
    }
    if (isStable(p.program, m)) {
      *model = idsOfMask(m);
      return true;
    }
  }
  return false;
}

// The atom ids of printed names; false when a name is not the program's.
inline bool idsOf(const LpProgram& p, const NameSet& names, IdSet* out) {
  out->clear();
  for (const std::string& n : names) {
    auto it = p.ids.find(n);
    if (it == p.ids.end()) return false;
    out->insert(it->second);
  }
  return true;
}

// Sum of the weights of the literals of each minimize statement that hold
// in m, in the order of the statements.
inline std::vector<int64_t> minimizeSums(const LpProgram& p, const IdSet& m) {
  return costs(p.program, maskOf(m));
}

// All answer sets, for programs of at most 20 atoms.
inline std::set<IdSet> allAnswerSets(const LpProgram& p) {
  std::set<IdSet> out;
  for (uint32_t m : stableModels(p.program)) out.insert(idsOfMask(m));
  return out;
}

// All answer sets of numeric Lparse text (at most 20 atoms), each as the
// names of its atoms in the symbol table.
inline std::set<NameSet> namedAnswerSets(const std::string& text) {
  const LpProgram p = parseLparse(text);
  std::map<int, std::string> names;
  for (const auto& entry : p.ids) names[entry.second] = entry.first;
  std::set<NameSet> result;
  for (const IdSet& m : allAnswerSets(p)) {
    NameSet shown;
    for (int a : m) {
      auto it = names.find(a);
      if (it != names.end()) shown.insert(it->second);
    }
    result.insert(shown);
  }
  return result;
}

// The answer sets of least value under the first minimize statement (all
// of them without one); `best` gets that value (INT64_MAX without any
// answer set).
inline std::set<IdSet> optimalAnswerSets(const LpProgram& p, int64_t* best) {
  std::set<IdSet> optimal;
  *best = INT64_MAX;
  for (uint32_t m : stableModels(p.program)) {
    const int64_t value = p.program.minimize.empty() ? 0 : cost(p.program.minimize[0], m);
    if (value < *best) optimal.clear();
    if (value > *best) continue;
    *best = value;
    optimal.insert(idsOfMask(m));
  }
  return optimal;
}

// The printed names of m's atoms, for programs that name atom a "a<a>".
inline std::set<std::string> namesOf(const IdSet& m) {
  std::set<std::string> names;
  for (int a : m) names.insert("a" + std::to_string(a));
  return names;
}

// A random program over atoms 1..n, all named a1..an: choices, basic
// rules with negation and positive loops, cardinality and weight rules,
// sometimes a compute statement, and with `minimize` one minimize
// statement.
inline std::string randomLparse(int n, int numRules, uint32_t seed, bool minimize = false) {
  std::mt19937 rng(seed);
  ProgramShape shape;
  shape.minAtoms = shape.maxAtoms = static_cast<uint32_t>(n);
  shape.minRules = shape.maxRules = static_cast<uint32_t>(numRules);
  shape.basicShare = 5;
  shape.choiceShare = 2;
  shape.cardinalityShare = 1;
  shape.weightShare = 2;
  shape.maxBasicBody = 3;
  shape.negativePercent = 50;
  shape.minBound = 0;
  shape.boundAboveTotal = 0;
  shape.computeTruePercent = 25;
  shape.computeFalsePercent = 25;
  shape.minimizePercent = minimize ? 100 : 0;
  shape.maxMinimizeLits = static_cast<uint32_t>(n);
  return lparseText(randomProgram(rng, shape));
}

}  // namespace zorvane_test

#endif
