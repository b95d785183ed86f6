// Ground programs as the test references see them: rules over atoms
// 1..numAtoms as written, before any simplification, with a compute
// statement and minimize statements. Nothing here uses zorvane; rule types
// carry the numbers of the Lparse format (1 basic, 2 cardinality, 3 choice,
// 5 weight), which the builder's RuleType shares.
#ifndef ZORVANE_TESTS_SUPPORT_PROGRAM_H
#define ZORVANE_TESTS_SUPPORT_PROGRAM_H

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zorvane_test {

constexpr int32_t basicType = 1;
constexpr int32_t cardinalityType = 2;
constexpr int32_t choiceType = 3;
constexpr int32_t weightType = 5;

struct Lit {
  uint32_t atom;
  bool positive;
  int32_t weight;
};
inline Lit pos(uint32_t x, int32_t w = 1) { return {x, true, w}; }
inline Lit neg(uint32_t x, int32_t w = 1) { return {x, false, w}; }

// Weights count only in weight rules; bounds only in cardinality and
// weight rules.
struct Rule {
  int32_t type;
  std::vector<uint32_t> heads;
  std::vector<Lit> body;
  int32_t bound = 0;

  bool aggregate() const { return type == cardinalityType || type == weightType; }
};

struct Program {
  uint32_t numAtoms = 0;
  std::vector<Rule> rules;
  std::vector<std::pair<uint32_t, bool>> compute;  // atom, value it must have
  std::vector<std::vector<Lit>> minimize;          // statements in the order written

  Program& basic(uint32_t h, std::vector<Lit> b) { return add({basicType, {h}, std::move(b), 0}); }
  Program& choice(std::vector<uint32_t> hs, std::vector<Lit> b) {
    return add({choiceType, std::move(hs), std::move(b), 0});
  }
  Program& weight(uint32_t h, int32_t bound, std::vector<Lit> b) {
    return add({weightType, {h}, std::move(b), bound});
  }
  Program& cardinality(uint32_t h, int32_t bound, std::vector<Lit> b) {
    for (Lit& l : b) l.weight = 1;
    return add({cardinalityType, {h}, std::move(b), bound});
  }
  // Appends r and widens numAtoms to the atoms that the rules name.
  Program& add(Rule r) {
    rules.push_back(std::move(r));
    for (const Rule& x : rules) {
      for (uint32_t h : x.heads) numAtoms = std::max(numAtoms, h);
      for (const Lit& l : x.body) numAtoms = std::max(numAtoms, l.atom);
    }
    return *this;
  }

  // The program in a readable form, for failure messages.
  std::string text() const {
    std::ostringstream out;
    auto lits = [&out](const std::vector<Lit>& body, bool weights) {
      for (size_t i = 0; i < body.size(); ++i) {
        const Lit& l = body[i];
        out << (i ? ", " : "") << (l.positive ? "" : "not ") << "x" << l.atom;
        if (weights) out << "=" << l.weight;
      }
    };
    for (const Rule& r : rules) {
      if (r.type == choiceType) out << "{";
      for (size_t i = 0; i < r.heads.size(); ++i) out << (i ? "," : "") << "x" << r.heads[i];
      if (r.type == choiceType) out << "}";
      out << " :- ";
      if (r.aggregate()) out << r.bound << " [";
      lits(r.body, r.type == weightType);
      if (r.aggregate()) out << "]";
      out << ".\n";
    }
    for (const auto& c : compute) out << "compute " << (c.second ? "" : "not ") << "x" << c.first << ".\n";
    for (const auto& m : minimize) {
      out << "minimize [";
      lits(m, true);
      out << "].\n";
    }
    return out.str();
  }
};

}  // namespace zorvane_test

#endif
