// Random numeric Lparse programs aimed at the corners of reading, rule
// simplification and rule rewriting: unnamed atoms at the top of the id
// range (often met only in choice, cardinality or weight rules, which the
// reader may hold back, or only in rules that simplification drops),
// repeated literals in weight and cardinality bodies and repeated choice
// heads, heads in their own bodies, and weight bodies on positive loops that hold
// their own head, with atoms derived from the loop under constraints.
#ifndef ZORVANE_TESTS_SUPPORT_RANDOM_LPARSE_CORNERS_H
#define ZORVANE_TESTS_SUPPORT_RANDOM_LPARSE_CORNERS_H

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane_test {

// Atoms 1..named are named a1, a2, ...; the `unnamed` atoms above them have
// no name, and so has the atom above them that integrity constraints
// derive. About numRules rules (a loop counts as one per atom).
inline std::string randomLparseCorners(int named, int unnamed, int numRules, uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n = named + unnamed;
  // Unnamed atoms are drawn rarely, so that some occur in one rule only.
  auto atom = [&] { return unnamed > 0 && pick(0, 5) == 0 ? pick(named + 1, n) : pick(1, named); };
  // Literals drawn from a pool of two or three atoms repeat often.
  auto pool = [&] {
    std::vector<int> p;
    for (int i = pick(2, 3); i > 0; --i) p.push_back(atom());
    return p;
  };
  std::ostringstream out;
  // "len neg atoms..." with the negative atoms first; weights follow when
  // asked for, and their total is returned.
  auto body = [&](const std::vector<int>& atoms, int numNeg, bool weights) {
    out << atoms.size() << ' ' << numNeg;
    for (int a : atoms) out << ' ' << a;
    int total = 0;
    if (weights) {
      for (size_t i = 0; i < atoms.size(); ++i) {
        const int w = pick(0, 3);
        total += w;
        out << ' ' << w;
      }
    }
    return weights ? total : static_cast<int>(atoms.size());
  };
  auto drawAtoms = [&](int len, const std::vector<int>* from) {
    std::vector<int> atoms;
    for (int i = 0; i < len; ++i) {
      atoms.push_back(from != nullptr ? (*from)[pick(0, static_cast<int>(from->size()) - 1)] : atom());
    }
    return atoms;
  };
  // Integrity constraints derive atom n + 1, which is false by the compute
  // statement.
  bool constraints = false;
  for (int i = 0; i < numRules; ++i) {
    const int kind = pick(0, 12);
    if (kind == 12) {
      constraints = true;
      out << "1 " << n + 1 << ' ';
      const int len = pick(1, 3);
      body(drawAtoms(len, nullptr), pick(0, len - 1), false);
      out << '\n';
      continue;
    }
    if (kind <= 2) {
      // Choice, heads from a pool (repeats), body sometimes over the heads.
      const std::vector<int> heads = pool();
      const int k = pick(1, 3);
      out << "3 " << k;
      for (int h = 0; h < k; ++h) out << ' ' << heads[pick(0, static_cast<int>(heads.size()) - 1)];
      out << ' ';
      const int len = pick(0, 3);
      body(drawAtoms(len, pick(0, 2) == 0 ? &heads : nullptr), pick(0, len), false);
    } else if (kind <= 5) {
      out << "1 " << atom() << ' ';
      const int len = pick(0, 3);
      body(drawAtoms(len, nullptr), pick(0, len), false);
    } else if (kind == 6) {
      // Cardinality over repeated literals.
      const std::vector<int> from = pool();
      const int len = pick(1, 4);
      const int numNeg = pick(0, len);
      out << "2 " << atom() << ' ' << len << ' ' << numNeg << ' ' << pick(0, len + 1);
      for (int a : drawAtoms(len, &from)) out << ' ' << a;
    } else if (kind <= 8) {
      // Weight rule over repeated literals; the head may be among them.
      std::vector<int> from = pool();
      const int head = pick(0, 2) == 0 ? from[0] : atom();
      const int len = pick(1, 4);
      const std::vector<int> atoms = drawAtoms(len, &from);
      std::ostringstream rest;
      std::swap(out, rest);
      const int total = body(atoms, pick(0, len), true);
      std::swap(out, rest);
      out << "5 " << head << ' ' << pick(0, total + 1) << ' ' << rest.str();
    } else if (kind == 9) {
      // A positive loop x -> y -> x whose weight body for x holds x itself
      // (its literals repeated or not) and y, y also defined from outside;
      // atoms derived from the loop and an integrity constraint over them.
      const int x = atom(), y = atom();
      std::vector<int> atoms = {x, y};
      if (pick(0, 1) == 0) atoms.push_back(pick(0, 1) == 0 ? x : y);
      const int numNeg = pick(0, 2) == 0 ? 1 : 0;
      if (numNeg != 0) atoms.insert(atoms.begin(), atom());
      std::ostringstream rest;
      std::swap(out, rest);
      const int total = body(atoms, numNeg, true);
      std::swap(out, rest);
      out << "5 " << x << ' ' << pick(1, std::max(total, 1)) << ' ' << rest.str() << '\n';
      out << "1 " << y << " 2 0 " << x << ' ' << atom() << '\n';
      if (pick(0, 1) == 0) out << "1 " << y << " 1 0 " << atom() << '\n';
      const int d = atom(), e = atom();
      out << "1 " << d << " 1 0 " << x << '\n';
      if (pick(0, 1) == 0) out << "1 " << d << " 1 0 " << y << '\n';
      if (pick(0, 1) == 0) out << "1 " << e << " 1 0 " << y << '\n';
      if (pick(0, 1) == 0) {
        constraints = true;
        out << "1 " << n + 1 << " 2 0 " << d << ' ' << e;
      } else {
        out << "1 " << e << " 1 1 " << d;
      }
      i += 3;
    } else {
      // A rule that simplification drops: its head in its own positive
      // body, a literal with its complement, or a bound out of reach.
      const int h = atom(), b = atom();
      switch (pick(0, 2)) {
        case 0:
          out << "1 " << h << " 2 0 " << h << ' ' << b;
          break;
        case 1:
          out << "1 " << h << " 2 1 " << b << ' ' << b;
          break;
        default:
          out << "5 " << h << " 9 2 0 " << b << ' ' << atom() << " 2 3";
          break;
      }
    }
    out << '\n';
  }
  out << "0\n";
  for (int a = 1; a <= named; ++a) out << a << " a" << a << '\n';
  out << "0\nB+\n";
  if (pick(0, 4) == 0) out << pick(1, n) << '\n';
  out << "0\nB-\n";
  if (pick(0, 4) == 0) out << pick(1, n) << '\n';
  if (constraints) out << n + 1 << '\n';
  out << "0\n1\n";
  return out.str();
}

}  // namespace zorvane_test

#endif
