// An answer-set checker for the end-to-end tests, sharing no code with
// zorvane: a parser of numeric Lparse text, the stability test of a
// printed answer set (M is stable when it satisfies the compute statement
// and equals the least fixpoint of the rules with negative literals read in
// M and choice heads limited to M; atoms without a name are not printed and
// are searched for), minimize sums, a brute-force
// enumeration of all answer sets of small programs, and a generator of
// random programs in the format.
#ifndef ZORVANE_TESTS_APP_LPARSE_CHECK_H
#define ZORVANE_TESTS_APP_LPARSE_CHECK_H

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane_test {

struct LpRule {
  int type = 1;  // 1 basic, 2 cardinality, 3 choice, 5 weight, 6 minimize
  std::vector<int> heads;
  std::vector<int> body;  // atom ids, negative literals first
  int numNeg = 0;
  std::vector<int> weights;  // one per body atom (all 1 for types 1-3)
  int bound = 0;
};

struct LpProgram {
  int numAtoms = 0;
  std::vector<LpRule> rules;
  std::map<std::string, int> ids;  // named atoms
  std::vector<int> computeTrue, computeFalse;
};

using NameSet = std::set<std::string>;
using IdSet = std::set<int>;

// Reads well-formed numeric Lparse text (the tests write it themselves).
inline LpProgram parseLparse(const std::string& text) {
  LpProgram p;
  std::istringstream in(text);
  auto atom = [&p](int a) {
    if (a > p.numAtoms) p.numAtoms = a;
    return a;
  };
  for (int type; in >> type && type != 0;) {
    LpRule r;
    r.type = type;
    int n = 0;
    if (type == 3) {
      int k;
      in >> k;
      for (int i = 0; i < k; ++i) {
        int h;
        in >> h;
        r.heads.push_back(atom(h));
      }
      in >> n >> r.numNeg;
    } else if (type == 6) {
      int zero;
      in >> zero >> n >> r.numNeg;
    } else {
      int h;
      in >> h;
      r.heads.push_back(atom(h));
      if (type == 1) in >> n >> r.numNeg;
      if (type == 2) in >> n >> r.numNeg >> r.bound;
      if (type == 5) in >> r.bound >> n >> r.numNeg;
    }
    for (int i = 0; i < n; ++i) {
      int b;
      in >> b;
      r.body.push_back(atom(b));
    }
    r.weights.assign(n, 1);
    if (type == 5 || type == 6) {
      for (int i = 0; i < n; ++i) in >> r.weights[i];
    }
    p.rules.push_back(r);
  }
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line != "0") {
    std::istringstream ls(line);
    int id;
    ls >> id;
    std::string name;
    ls >> name;
    p.ids[name] = atom(id);
  }
  std::string tag;
  in >> tag;
  for (int a; in >> a && a != 0;) p.computeTrue.push_back(atom(a));
  in >> tag;
  for (int a; in >> a && a != 0;) p.computeFalse.push_back(atom(a));
  return p;
}


inline bool stable(const LpProgram& p, const IdSet& m) {
  for (int a : p.computeTrue) {
    if (m.count(a) == 0) return false;
  }
  for (int a : p.computeFalse) {
    if (m.count(a) != 0) return false;
  }
  IdSet x;
  for (bool changed = true; changed;) {
    changed = false;
    for (const LpRule& r : p.rules) {
      if (r.type == 6) continue;
      int64_t sum = 0;
      for (size_t i = 0; i != r.body.size(); ++i) {
        const bool negative = static_cast<int>(i) < r.numNeg;
        const bool holds = negative ? m.count(r.body[i]) == 0 : x.count(r.body[i]) != 0;
        if (holds) sum += r.weights[i];
      }
      const int64_t need = r.type == 2 || r.type == 5 ? r.bound : static_cast<int64_t>(r.body.size());
      if (sum < need) continue;
      for (int h : r.heads) {
        if (r.type == 3 && m.count(h) == 0) continue;
        changed |= x.insert(h).second;
      }
    }
  }
  return x == m;
}

// Whether the printed atoms `shown` are the named part of an answer set:
// unnamed atoms (at most 12) are not printed, so every choice of them is
// tried. On success `model` is the whole answer set.
inline bool stableShown(const LpProgram& p, const IdSet& shown, IdSet* model) {
  std::set<int> named;
  for (const auto& entry : p.ids) named.insert(entry.second);
  std::vector<int> hidden;
  for (int a = 1; a <= p.numAtoms; ++a) {
    if (named.count(a) == 0) hidden.push_back(a);
  }
  if (hidden.size() > 12) return false;
  for (uint32_t bits = 0; bits < (1u << hidden.size()); ++bits) {
    IdSet m = shown;
    for (size_t i = 0; i != hidden.size(); ++i) {
      if ((bits >> i) & 1u) m.insert(hidden[i]);
    }
    if (stable(p, m)) {
      *model = m;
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
  std::vector<int64_t> sums;
  for (const LpRule& r : p.rules) {
    if (r.type != 6) continue;
    int64_t sum = 0;
    for (size_t i = 0; i != r.body.size(); ++i) {
      const bool negative = static_cast<int>(i) < r.numNeg;
      if ((m.count(r.body[i]) != 0) != negative) sum += r.weights[i];
    }
    sums.push_back(sum);
  }
  return sums;
}

// All answer sets, for programs of at most 20 atoms.
inline std::set<IdSet> allAnswerSets(const LpProgram& p) {
  std::set<IdSet> out;
  for (uint32_t bits = 0; bits < (1u << p.numAtoms); ++bits) {
    IdSet m;
    for (int a = 1; a <= p.numAtoms; ++a) {
      if ((bits >> (a - 1)) & 1u) m.insert(a);
    }
    if (stable(p, m)) out.insert(m);
  }
  return out;
}

// The answer sets of least value under the first minimize statement (all
// of them without one); `best` gets that value (INT64_MAX without any
// answer set).
inline std::set<IdSet> optimalAnswerSets(const LpProgram& p, int64_t* best) {
  std::set<IdSet> optimal;
  *best = INT64_MAX;
  for (const IdSet& m : allAnswerSets(p)) {
    const std::vector<int64_t> sums = minimizeSums(p, m);
    const int64_t value = sums.empty() ? 0 : sums[0];
    if (value < *best) optimal.clear();
    if (value > *best) continue;
    *best = value;
    optimal.insert(m);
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
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::ostringstream out;
  auto body = [&](int len, int numNeg, bool weights) {
    std::vector<int> atoms;
    for (int i = 0; i < len; ++i) atoms.push_back(pick(1, n));
    out << len << ' ' << numNeg;
    for (int a : atoms) out << ' ' << a;
    if (weights) {
      for (int i = 0; i < len; ++i) out << ' ' << pick(0, 3);
    }
  };
  for (int i = 0; i < numRules; ++i) {
    const int kind = pick(0, 9);
    const int len = pick(0, 3);
    const int numNeg = pick(0, len);
    if (kind <= 1) {
      const int k = pick(1, 2);
      out << "3 " << k;
      for (int h = 0; h < k; ++h) out << ' ' << pick(1, n);
      out << ' ';
      body(len, numNeg, false);
    } else if (kind <= 6) {
      out << "1 " << pick(1, n) << ' ';
      body(len, numNeg, false);
    } else if (kind == 7) {
      out << "2 " << pick(1, n) << ' ' << len << ' ' << numNeg << ' ' << pick(0, len);
      for (int j = 0; j < len; ++j) out << ' ' << pick(1, n);
    } else {
      out << "5 " << pick(1, n) << ' ' << pick(0, 4) << ' ';
      body(len, numNeg, true);
    }
    out << '\n';
  }
  if (minimize) {
    const int len = pick(1, n);
    out << "6 0 ";
    body(len, pick(0, len), true);
    out << '\n';
  }
  out << "0\n";
  for (int a = 1; a <= n; ++a) out << a << " a" << a << '\n';
  out << "0\nB+\n";
  if (pick(0, 3) == 0) out << pick(1, n) << '\n';
  out << "0\nB-\n";
  if (pick(0, 3) == 0) out << pick(1, n) << '\n';
  out << "0\n1\n";
  return out.str();
}

}  // namespace zorvane_test

#endif
