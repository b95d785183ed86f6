// Supported models by brute force, sharing no code with zorvane or with the
// tests' stable-model checkers: the reference for --supp-models.
//
// A set M of atoms is a supported model (a model of Clark's completion) when
// - M satisfies every rule: a basic, cardinality or weight rule whose body
//   holds in M has its head in M (a choice rule asks nothing);
// - every atom of M is supported: some rule with the atom among its heads,
//   choice rules included, has a body that holds in M;
// - M satisfies the compute statement.
// A body holds when the weights of its literals that are true in M (a for
// "a" in M, "not a" for a not in M) reach the bound; basic and choice bodies
// need all their literals, cardinality bodies count every literal once as
// written, repeats included. Unlike stable models, positive loops need no
// support from outside: {a, b} is a supported model of a :- b. b :- a.
//
// Programs come as numeric Lparse text (parsed here) or are built directly.
#ifndef ZORVANE_TESTS_SUPPORT_SUPPORTED_MODELS_H
#define ZORVANE_TESTS_SUPPORT_SUPPORTED_MODELS_H

#include <cassert>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane_test {

struct SupportedLit {
  int atom;
  bool positive;
  int64_t weight;  // counts in weight rules only
};

// Lparse rule types: 1 basic, 2 cardinality, 3 choice, 5 weight; minimize
// statements (6) are not kept.
struct SupportedRule {
  int type = 1;
  std::vector<int> heads;
  std::vector<SupportedLit> body;
  int64_t bound = 0;  // cardinality and weight rules
};

struct SupportedProgram {
  int numAtoms = 0;  // atom ids are 1 .. numAtoms
  std::vector<SupportedRule> rules;
  std::vector<int> computeTrue, computeFalse;
};

// Reads well-formed numeric Lparse text; every id met, also in the symbol
// table and the compute statement, counts for numAtoms.
inline SupportedProgram supportedProgramOfLparse(const std::string& text) {
  SupportedProgram p;
  std::istringstream in(text);
  auto atom = [&p, &in] {
    int a = 0;
    in >> a;
    if (a > p.numAtoms) p.numAtoms = a;
    return a;
  };
  for (int type; in >> type && type != 0;) {
    SupportedRule r;
    r.type = type;
    int n = 0, numNeg = 0;
    if (type == 3) {
      int k = 0;
      in >> k;
      for (int i = 0; i < k; ++i) r.heads.push_back(atom());
      in >> n >> numNeg;
    } else if (type == 6) {
      int zero = 0;
      in >> zero >> n >> numNeg;
    } else {
      r.heads.push_back(atom());
      if (type == 1) in >> n >> numNeg;
      if (type == 2) in >> n >> numNeg >> r.bound;
      if (type == 5) in >> r.bound >> n >> numNeg;
    }
    for (int i = 0; i < n; ++i) r.body.push_back({atom(), i >= numNeg, 1});
    if (type == 5 || type == 6) {
      for (SupportedLit& l : r.body) in >> l.weight;
    }
    if (type != 6) p.rules.push_back(r);
  }
  // Symbol table: an id and the rest of the line, up to the line "0".
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line != "0") {
    std::istringstream ls(line);
    int id = 0;
    ls >> id;
    if (id > p.numAtoms) p.numAtoms = id;
  }
  std::string tag;
  in >> tag;
  for (int a; in >> a && a != 0;) {
    p.computeTrue.push_back(a);
    if (a > p.numAtoms) p.numAtoms = a;
  }
  in >> tag;
  for (int a; in >> a && a != 0;) {
    p.computeFalse.push_back(a);
    if (a > p.numAtoms) p.numAtoms = a;
  }
  return p;
}

// m holds atom a in bit a - 1.
inline bool supportedBodyHolds(const SupportedRule& r, uint32_t m) {
  int64_t sum = 0;
  for (const SupportedLit& l : r.body) {
    const bool inM = ((m >> (l.atom - 1)) & 1u) != 0;
    if (inM == l.positive) sum += r.type == 5 ? l.weight : 1;
  }
  const int64_t need = r.type == 2 || r.type == 5 ? r.bound : static_cast<int64_t>(r.body.size());
  return sum >= need;
}

inline bool isSupportedModel(const SupportedProgram& p, uint32_t m) {
  auto has = [m](int a) { return ((m >> (a - 1)) & 1u) != 0; };
  for (int a : p.computeTrue) {
    if (!has(a)) return false;
  }
  for (int a : p.computeFalse) {
    if (has(a)) return false;
  }
  uint32_t supported = 0;
  for (const SupportedRule& r : p.rules) {
    if (!supportedBodyHolds(r, m)) continue;
    for (int h : r.heads) {
      if (r.type != 3 && !has(h)) return false;
      supported |= 1u << (h - 1);
    }
  }
  return (m & ~supported) == 0;
}

// All supported models of a program of at most 24 atoms, each as the set of
// its atom ids.
inline std::set<std::set<int>> supportedModels(const SupportedProgram& p) {
  assert(p.numAtoms <= 24);
  std::set<std::set<int>> out;
  for (uint32_t m = 0; m != (1u << p.numAtoms); ++m) {
    if (!isSupportedModel(p, m)) continue;
    std::set<int> atoms;
    for (int a = 1; a <= p.numAtoms; ++a) {
      if ((m >> (a - 1)) & 1u) atoms.insert(a);
    }
    out.insert(atoms);
  }
  return out;
}

}  // namespace zorvane_test

#endif
