// Writes the benchmark families, each with a fixed seed, into a directory:
// DIMACS CNF (random 3-SAT near the phase transition, pigeonhole, graph
// colouring, n-queens, parity chains) and numeric Lparse programs (n-queens
// with cardinality constraints, Hamiltonian cycles, weighted vertex cover).
//
//   gen_instances DIR      writes DIR/<family>-<size>[-<seed>].cnf or .lp
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clause = std::vector<int>;
using Edges = std::vector<std::pair<int, int>>;

// The header counts must match what follows: vars has to cover the highest variable used, and each
// clause ends with 0, so no variable may be numbered 0.
void writeCnf(const std::string& path, int vars, const std::vector<Clause>& clauses) {
  std::ofstream out(path);
  out << "p cnf " << vars << ' ' << clauses.size() << '\n';
  for (const Clause& c : clauses) {
    for (int lit : c) out << lit << ' ';
    out << "0\n";
  }
}

// Draws until enough clauses are kept. A clause needs three different variables, so vars must be
// at least 3 or the loop never ends. Whole clauses may repeat.
std::vector<Clause> random3Sat(int vars, int clauses, std::mt19937& rng) {
  std::uniform_int_distribution<int> var(1, vars);
  std::vector<Clause> out;
  while (static_cast<int>(out.size()) < clauses) {
    int a = var(rng), b = var(rng), c = var(rng);
    if (a == b || a == c || b == c) continue;
    Clause cl{a, b, c};
    // One further draw per literal, whose low bit picks the sign.
    for (int& lit : cl) lit = (rng() & 1) ? lit : -lit;
    out.push_back(cl);
  }
  return out;
}

// pigeon p in hole h: p * holes + h + 1
std::vector<Clause> pigeonhole(int pigeons, int holes) {
  std::vector<Clause> out;
  // Each pigeon gets one clause saying it sits in some hole.
  for (int p = 0; p < pigeons; ++p) {
    Clause c;
    for (int h = 0; h < holes; ++h) c.push_back(p * holes + h + 1);
    out.push_back(c);
  }
  // No hole takes two pigeons: one binary clause per pair. With 3 pigeons and 2 holes that is 3 +
  // 2 * 3 = 9 clauses.
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q) out.push_back({-(p * holes + h + 1), -(q * holes + h + 1)});
  return out;
}

// The number of edges must not exceed nodes * (nodes - 1) / 2, or the loop cannot finish. The
// result comes out sorted and without duplicates.
Edges randomGraph(int nodes, int edges, std::mt19937& rng) {
  std::uniform_int_distribution<int> node(0, nodes - 1);
  std::set<std::pair<int, int>> seen;
  while (static_cast<int>(seen.size()) < edges) {
    int u = node(rng), v = node(rng);
    if (u == v) continue;
    // Storing the smaller end first makes 5-2 and 2-5 the same edge, so the set counts it once.
    seen.insert({std::min(u, v), std::max(u, v)});
  }
  return Edges(seen.begin(), seen.end());
}

std::vector<Clause> colouring(int nodes, const Edges& edges, int colours) {
  // Numbers start at 1 because 0 ends a DIMACS clause; with 3 colours, node 2 in colour 1 is 2 * 3
  // + 1 + 1 = 8.
  auto x = [colours](int v, int c) { return v * colours + c + 1; };
  std::vector<Clause> out;
  for (int v = 0; v < nodes; ++v) {
    Clause c;
    for (int k = 0; k < colours; ++k) c.push_back(x(v, k));
    out.push_back(c);
    for (int k = 0; k < colours; ++k)
      for (int l = k + 1; l < colours; ++l) out.push_back({-x(v, k), -x(v, l)});
  }
  for (auto [u, v] : edges)
    for (int k = 0; k < colours; ++k) out.push_back({-x(u, k), -x(v, k)});
  return out;
}

// The cells of every row, column and diagonal of an n x n board (0-based
// cell index r * n + c).
std::vector<std::vector<int>> queenLines(int n) {
  // Callers rely on the order: row r is at index 2r and column r at 2r + 1, so the first 2n
  // entries are rows and columns, and the diagonals follow.
  std::vector<std::vector<int>> lines;
  for (int r = 0; r < n; ++r) {
    std::vector<int> row, col;
    for (int c = 0; c < n; ++c) {
      row.push_back(r * n + c);
      col.push_back(c * n + r);
    }
    lines.push_back(row);
    lines.push_back(col);
  }
  // Stopping at n - 2 on both sides leaves out the corner diagonals of a single cell, which can
  // never hold two queens.
  for (int d = -(n - 2); d <= n - 2; ++d) {
    std::vector<int> down, up;
    for (int r = 0; r < n; ++r) {
      int c = r + d;
      if (c >= 0 && c < n) down.push_back(r * n + c);
      // Along this diagonal r + c stays n - 1 + d. For n = 4 and d = 1 it holds cells 7, 10 and
      // 13.
      c = n - 1 - r + d;
      if (c >= 0 && c < n) up.push_back(r * n + c);
    }
    lines.push_back(down);
    lines.push_back(up);
  }
  return lines;
}

std::vector<Clause> queensCnf(int n) {
  std::vector<Clause> out;
  std::vector<std::vector<int>> lines = queenLines(n);
  for (size_t i = 0; i != lines.size(); ++i) {
    const std::vector<int>& l = lines[i];
    // Even indices below 2n are the rows, and only they demand a queen. Every line forbids two, so
    // n filled rows also fill all n columns.
    if (i < 2 * static_cast<size_t>(n) && i % 2 == 0) {
      Clause c;
      for (int cell : l) c.push_back(cell + 1);
      out.push_back(c);
    }
    for (size_t a = 0; a < l.size(); ++a)
      for (size_t b = a + 1; b < l.size(); ++b) out.push_back({-(l[a] + 1), -(l[b] + 1)});
  }
  return out;
}

// Two Tseitin chains over the same n inputs in different orders, one
// asserting odd and one even parity: unsatisfiable.
std::vector<Clause> parityChains(int n, std::mt19937& rng, int& vars) {
  std::vector<Clause> out;
  // Inputs are variables 1 to n, and each chain adds n - 1 more, so vars ends at 3n - 2; for n =
  // 18 that is 52.
  vars = n;
  auto chain = [&](std::vector<int> order, bool odd) {
    int acc = order[0];
    for (size_t i = 1; i < order.size(); ++i) {
      int x = order[i], y = ++vars;
      // y <-> acc xor x
      out.push_back({-y, acc, x});
      // Each of the four clauses rules out one wrong row of the truth table; this one forbids y
      // true when both inputs are true.
      out.push_back({-y, -acc, -x});
      out.push_back({y, -acc, x});
      out.push_back({y, acc, -x});
      acc = y;
    }
    // A unit clause fixes the last accumulator, which is the parity of all inputs.
    out.push_back({odd ? acc : -acc});
  };
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i + 1;
  chain(order, true);
  std::shuffle(order.begin(), order.end(), rng);
  chain(order, false);
  return out;
}

// Numeric Lparse: atom 1 is the false atom of integrity constraints.
class LparseWriter {
 public:
  explicit LparseWriter(const std::string& path) : out_(path) {}
  int newAtom(const std::string& name) {
    names_.push_back(name);
    // The size after the push plus 1 makes the first atom 2, keeping 1 free for the false atom.
    return static_cast<int>(names_.size()) + 1;
  }
  void basic(int head, const std::vector<int>& pos, const std::vector<int>& neg) {
    // Negative atoms are written first, since the second count tells how many leading body atoms
    // are negated: head 1 with neg {5, 7} gives "1 1 2 2 5 7".
    out_ << "1 " << head << ' ' << pos.size() + neg.size() << ' ' << neg.size();
    for (int a : neg) out_ << ' ' << a;
    for (int a : pos) out_ << ' ' << a;
    out_ << '\n';
  }
  void choice(const std::vector<int>& heads) {
    out_ << "3 " << heads.size();
    for (int a : heads) out_ << ' ' << a;
    // The two zeros are the body counts: the choice is unconditional.
    out_ << " 0 0\n";
  }
  // head :- bound { not neg..., pos... }
  void constraint(int head, int bound, const std::vector<int>& pos, const std::vector<int>& neg) {
    // Here the bound follows the two counts: constraint(1, 2, {4, 5, 6}, {}) gives "2 1 3 0 2 4 5
    // 6".
    out_ << "2 " << head << ' ' << pos.size() + neg.size() << ' ' << neg.size() << ' ' << bound;
    for (int a : neg) out_ << ' ' << a;
    for (int a : pos) out_ << ' ' << a;
    out_ << '\n';
  }
  // Weights pair with atoms by position, so both vectors must have the same length.
  void minimize(const std::vector<int>& atoms, const std::vector<int>& weights) {
    out_ << "6 0 " << atoms.size() << " 0";
    for (int a : atoms) out_ << ' ' << a;
    for (int w : weights) out_ << ' ' << w;
    out_ << '\n';
  }
  // Call once, after the last rule: the first 0 closes the rule section. Atom 1 is listed under
  // B-, which is what turns rules with head 1 into constraints.
  void finish() {
    out_ << "0\n";
    for (size_t i = 0; i != names_.size(); ++i) out_ << i + 2 << ' ' << names_[i] << '\n';
    out_ << "0\nB+\n0\nB-\n1\n0\n1\n";
  }

 private:
  std::ofstream out_;
  // Entry i names atom i + 2; names wait here because the symbol table comes after all rules.
  std::vector<std::string> names_;
};

void queensLparse(const std::string& path, int n) {
  LparseWriter w(path);
  std::vector<int> q(n * n);
  for (int i = 0; i < n * n; ++i)
    q[i] = w.newAtom("q(" + std::to_string(i / n) + "," + std::to_string(i % n) + ")");
  w.choice(q);
  std::vector<std::vector<int>> lines = queenLines(n);
  for (size_t i = 0; i != lines.size(); ++i) {
    std::vector<int> atoms;
    for (int cell : lines[i]) atoms.push_back(q[cell]);
    // Two queens on a line would derive the false atom.
    if (atoms.size() > 1) w.constraint(1, 2, atoms, {});
    // With all atoms negated and the bound equal to their number, the body holds exactly when the
    // row or column is empty.
    if (i < 2 * static_cast<size_t>(n)) w.constraint(1, static_cast<int>(atoms.size()), {}, atoms);
  }
  w.finish();
}

// A directed graph with a hidden Hamiltonian cycle plus random arcs; the
// reachability rules from node 0 make the program non-tight.
void hamiltonLparse(const std::string& path, int nodes, int extraArcs, std::mt19937& rng) {
  std::vector<int> perm(nodes);
  for (int i = 0; i < nodes; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  std::set<std::pair<int, int>> arcs;
  for (int i = 0; i < nodes; ++i) arcs.insert({perm[i], perm[(i + 1) % nodes]});
  std::uniform_int_distribution<int> node(0, nodes - 1);
  // Ends only if nodes + extraArcs is at most nodes * (nodes - 1), the number of possible arcs
  // without loops.
  while (static_cast<int>(arcs.size()) < nodes + extraArcs) {
    int u = node(rng), v = node(rng);
    if (u != v) arcs.insert({u, v});
  }
  LparseWriter w(path);
  std::vector<int> reach(nodes);
  for (int v = 0; v < nodes; ++v) reach[v] = w.newAtom("reach(" + std::to_string(v) + ")");
  std::vector<std::vector<int>> out(nodes), in(nodes);
  std::vector<int> all;
  for (auto [u, v] : arcs) {
    int a = w.newAtom("in(" + std::to_string(u) + "," + std::to_string(v) + ")");
    out[u].push_back(a);
    in[v].push_back(a);
    all.push_back(a);
    // Node 0 is not reached by default: arcs leaving it start the derivation, and it must itself
    // be reached by an arc coming back.
    if (u == 0) w.basic(reach[v], {a}, {});
    else w.basic(reach[v], {reach[u], a}, {});
  }
  w.choice(all);
  for (int v = 0; v < nodes; ++v) {
    // Exactly one chosen arc leaves and one enters each node. The hidden cycle guarantees that
    // neither list is empty.
    for (const std::vector<int>* side : {&out[v], &in[v]}) {
      if (side->size() > 1) w.constraint(1, 2, *side, {});
      w.constraint(1, static_cast<int>(side->size()), {}, *side);
    }
    // Degree constraints alone would allow several separate cycles; requiring every node to be
    // reached leaves a single one.
    w.basic(1, {}, {reach[v]});
  }
  w.finish();
}

// Minimum-weight vertex cover of a random graph.
void vertexCoverLparse(const std::string& path, int nodes, int edges, std::mt19937& rng) {
  // The graph is drawn before the weights from the same generator, so swapping these steps would
  // change the instance.
  Edges g = randomGraph(nodes, edges, rng);
  LparseWriter w(path);
  std::vector<int> c(nodes), weights(nodes);
  std::uniform_int_distribution<int> weight(1, 20);
  for (int v = 0; v < nodes; ++v) {
    c[v] = w.newAtom("c(" + std::to_string(v) + ")");
    weights[v] = weight(rng);
  }
  w.choice(c);
  // An edge with neither end chosen derives the false atom.
  for (auto [u, v] : g) w.basic(1, {}, {c[u], c[v]});
  w.minimize(c, weights);
  w.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_instances DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int vars : {200, 225, 250}) {
    for (int seed = 1; seed <= 3; ++seed) {
      // Each instance has its own generator, here seeded with 200001 for the first, so adding or
      // dropping a size leaves the other files unchanged.
      std::mt19937 rng(1000 * vars + seed);
      writeCnf(dir + "/3sat-" + std::to_string(vars) + "-" + std::to_string(seed) + ".cnf", vars,
               random3Sat(vars, static_cast<int>(vars * 4.26 + 0.5), rng));
    }
  }
  for (int holes : {8, 9}) {
    // One variable per pigeon and hole pair: 9 pigeons and 8 holes give 72.
    writeCnf(dir + "/php-" + std::to_string(holes + 1) + "-" + std::to_string(holes) + ".cnf",
             (holes + 1) * holes, pigeonhole(holes + 1, holes));
  }
  for (int nodes : {200, 300, 400}) {
    std::mt19937 rng(nodes);
    Edges g = randomGraph(nodes, static_cast<int>(nodes * 2.3), rng);
    writeCnf(dir + "/colour3-" + std::to_string(nodes) + ".cnf", nodes * 3, colouring(nodes, g, 3));
  }
  for (int n : {8, 16, 32, 48}) {
    writeCnf(dir + "/queens-" + std::to_string(n) + ".cnf", n * n, queensCnf(n));
  }
  for (int n : {18, 22, 26}) {
    std::mt19937 rng(n);
    int vars = 0;
    // Kept as a separate statement because the call sets vars, which must be final before writeCnf
    // receives it.
    std::vector<Clause> clauses = parityChains(n, rng, vars);
    writeCnf(dir + "/parity-" + std::to_string(n) + ".cnf", vars, clauses);
  }
  for (int n : {16, 32, 48, 64}) queensLparse(dir + "/queens-" + std::to_string(n) + ".lp", n);
  for (int nodes : {100, 200, 400, 800}) {
    std::mt19937 rng(nodes);
    hamiltonLparse(dir + "/hamilton-" + std::to_string(nodes) + ".lp", nodes, 4 * nodes, rng);
  }
  for (int nodes : {40, 50, 60, 70, 80}) {
    std::mt19937 rng(nodes);
    vertexCoverLparse(dir + "/cover-" + std::to_string(nodes) + ".lp", nodes, 4 * nodes, rng);
  }
  return 0;
}
