// CNF formulas for the tests and the fuzz targets: generators, a DIMACS
// parser and writer of their own, checks independent of the solver (model
// validation, brute-force models and counts), and a loader and a checking
// enumerator that add formulas to a solver and watch its models.
#ifndef ZORVANE_TESTS_SUPPORT_CNF_H
#define ZORVANE_TESTS_SUPPORT_CNF_H

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "solver/clause.h"
#include "solver/enumerator.h"
#include "solver/solver.h"

namespace zorvane_test {

// A clause as DIMACS-style signed variables.
using Clause = std::vector<int>;

struct Cnf {
  int numVars = 0;
  std::vector<Clause> clauses;
};

inline Cnf random3Sat(int numVars, int numClauses, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> var(1, numVars);
  Cnf f;
  f.numVars = numVars;
  for (int c = 0; c < numClauses; ++c) {
    Clause cl;
    while (cl.size() < 3) {
      int v = var(rng);
      bool dup = false;
      for (int x : cl) dup |= std::abs(x) == v;
      if (!dup) cl.push_back(rng() & 1 ? v : -v);
    }
    f.clauses.push_back(cl);
  }
  return f;
}

// Random clauses of mixed length 1 to maxLen (duplicates allowed).
inline Cnf randomMixed(int numVars, int numClauses, int maxLen, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> var(1, numVars);
  std::uniform_int_distribution<int> len(2, maxLen);
  Cnf f;
  f.numVars = numVars;
  for (int c = 0; c < numClauses; ++c) {
    Clause cl;
    int n = len(rng);
    for (int k = 0; k < n; ++k) {
      int v = var(rng);
      cl.push_back(rng() & 1 ? v : -v);
    }
    f.clauses.push_back(cl);
  }
  return f;
}

// p pigeons into h holes: unsatisfiable when p > h.
inline Cnf pigeonhole(int p, int h) {
  Cnf f;
  f.numVars = p * h;
  auto x = [h](int i, int j) { return i * h + j + 1; };
  for (int i = 0; i < p; ++i) {
    Clause cl;
    for (int j = 0; j < h; ++j) cl.push_back(x(i, j));
    f.clauses.push_back(cl);
  }
  for (int j = 0; j < h; ++j)
    for (int a = 0; a < p; ++a)
      for (int b = a + 1; b < p; ++b) f.clauses.push_back({-x(a, j), -x(b, j)});
  return f;
}

// Problem line and clauses by whitespace-separated tokens; lines whose
// first word starts with 'c' are comments. numVars stays -1 without a
// problem line; a last clause without its 0 is left out, and `complete`
// (when given) tells whether there was none.
inline Cnf parseDimacs(const std::string& text, bool* complete = nullptr) {
  Cnf f;
  f.numVars = -1;
  std::istringstream in(text);
  std::string line;
  Clause clause;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == 'c') continue;
    if (first == "p") {
      std::string cnf;
      words >> cnf >> f.numVars;
      continue;
    }
    words.clear();
    words.str(line);
    long x;
    while (words >> x) {
      if (x == 0) {
        f.clauses.push_back(clause);
        clause.clear();
      } else {
        clause.push_back(static_cast<int>(x));
      }
    }
  }
  if (complete != nullptr) *complete = clause.empty();
  return f;
}

inline std::string dimacsText(const Cnf& f) {
  std::ostringstream out;
  out << "p cnf " << f.numVars << ' ' << f.clauses.size() << '\n';
  for (const Clause& c : f.clauses) {
    for (int x : c) out << x << ' ';
    out << "0\n";
  }
  return out.str();
}

// Whether every clause has a literal that holds when isTrue(v) tells
// whether variable v is true.
template <class IsTrue>
bool satisfiedBy(const Cnf& f, IsTrue isTrue) {
  for (const Clause& cl : f.clauses) {
    bool sat = false;
    for (int x : cl) sat = sat || isTrue(std::abs(x)) == (x > 0);
    if (!sat) return false;
  }
  return true;
}

inline bool satisfiedBy(const Cnf& f, const std::set<int>& trueVars) {
  return satisfiedBy(f, [&trueVars](int v) { return trueVars.count(v) != 0; });
}

inline Plenk::Literal toLit(int x) {
  return x > 0 ? Plenk::posLit(static_cast<Plenk::Var>(x))
               : Plenk::negLit(static_cast<Plenk::Var>(-x));
}

// Adds the formula to a fresh solver; false when it is contradictory at
// once. Duplicate literals and tautologies are dropped first, as a reader
// would.
inline bool addClauses(Plenk::Solver& s, const std::vector<Clause>& clauses) {
  Plenk::ClauseCreator cc(s);
  for (const Clause& cl : clauses) {
    std::set<int> seen(cl.begin(), cl.end());
    bool taut = false;
    for (int x : seen) taut |= seen.count(-x) != 0;
    if (taut) continue;
    cc.start();
    for (int x : seen) cc.add(toLit(x));
    if (!cc.create()) return false;
  }
  return true;
}

inline bool load(Plenk::Solver& s, const Cnf& f) {
  for (int v = 0; v < f.numVars; ++v) s.addVar(Plenk::ATOM_VAR);
  s.startAddConstraints();
  if (!addClauses(s, f.clauses)) return false;
  return s.endAddConstraints(false);
}

inline bool satisfies(const Plenk::Solver& s, const Cnf& f) {
  return satisfiedBy(f, [&s](int v) { return s.isTrue(toLit(v)); });
}

// All models as bit sets (bit v-1 = variable v true), in increasing order,
// by enumeration of all assignments (numVars <= 24).
inline std::vector<uint32_t> bruteForceModels(const Cnf& f) {
  std::vector<uint32_t> out;
  for (uint32_t a = 0; a < (1u << f.numVars); ++a) {
    bool ok = true;
    for (const Clause& cl : f.clauses) {
      bool sat = false;
      for (int x : cl) sat |= ((a >> (std::abs(x) - 1)) & 1u) == (x > 0 ? 1u : 0u);
      if (!sat) {
        ok = false;
        break;
      }
    }
    if (ok) out.push_back(a);
  }
  return out;
}

// Number of models of a formula read by the DIMACS reader, which makes
// every variable that stands in no clause false; tautologies are dropped,
// so their variables do not count as standing in one.
inline uint64_t readerModelCount(const Cnf& f) {
  uint32_t used = 0;
  for (const Clause& c : f.clauses) {
    uint32_t pos = 0, neg = 0;
    for (int x : c) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
    if ((pos & neg) == 0) used |= pos | neg;
  }
  uint64_t n = 0;
  for (uint32_t m : bruteForceModels(f)) n += (m & ~used) == 0;
  return n;
}

// Number of models, by enumeration of all assignments (numVars <= 24).
inline uint64_t bruteForceCount(const Cnf& f) {
  std::vector<std::pair<uint32_t, uint32_t>> masks;  // positive, negative
  for (const Clause& cl : f.clauses) {
    uint32_t pos = 0, neg = 0;
    for (int x : cl) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
    masks.emplace_back(pos, neg);
  }
  uint64_t count = 0;
  for (uint32_t a = 0; a < (1u << f.numVars); ++a) {
    bool ok = true;
    for (auto& m : masks) {
      if (((a & m.first) | (~a & m.second)) == 0) {
        ok = false;
        break;
      }
    }
    count += ok;
  }
  return count;
}

// Decides the first free variable positively: a different search order
// from the solver's default.
class SelectPositive : public Plenk::DecisionHeuristic {
 public:
  Plenk::Literal select(Plenk::Solver& s) override {
    for (Plenk::Var v = 1; v <= s.numVars(); ++v) {
      if (s.value(v) == Plenk::value_free) return Plenk::posLit(v);
    }
    return 0;
  }
};

// Checks every model against the formula and records it as a bit set.
class CheckingEnumerator : public Plenk::Enumerator {
 public:
  explicit CheckingEnumerator(const Cnf& f) : f_(f) {}
  void reportModel(Plenk::Solver& s) override {
    if (s.numFreeVars() != 0 || !satisfies(s, f_)) ++bad;
    uint64_t bits = 0;
    for (int v = 1; v <= f_.numVars && v <= 64; ++v) {
      if (s.isTrue(Plenk::posLit(static_cast<Plenk::Var>(v)))) bits |= uint64_t{1} << (v - 1);
    }
    if (!models.insert(bits).second) ++duplicates;
  }
  std::set<uint64_t> models;
  int bad = 0;
  int duplicates = 0;

 private:
  const Cnf& f_;
};

}  // namespace zorvane_test

#endif
