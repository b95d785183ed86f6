// Writes the rule-language benchmark families, each instance one file with
// its program and its facts, into a directory:
//
//   gen_rules DIR        writes DIR/<family>-<size>.lp and DIR/index
//
// DIR/index lists the instances in running order, one line each:
// "family size file options", the file relative to DIR and the options
// what solving needs beyond the defaults ("-" for none). Sizes and seeds
// are fixed, so every run sees the same programs; the random numbers come
// from splitmix64 reduced by modulo, not from the standard distributions,
// whose results differ between standard libraries.
//
// Families; apart from n-queens, whose boards are the classic ones, the
// ground program about doubles from one size to the next:
//   queens    n-queens, a cardinality head per row: n = 8, 10, 20, 40
//   queenscount  the same with a count aggregate per column and diagonal
//             in place of the pairwise constraints: n = 10, 20, 30, 40
//   colour    3-colouring of a random graph with a planted colouring, 2
//             edges per node: 2,000 to 32,000 nodes
//   hamilton  Hamiltonian cycle of a random digraph with a planted cycle, 3
//             arcs per node; reachability makes it non-tight: 2,000 to
//             16,000 nodes
//   tcchain   transitive closure of a chain, n(n-1)/2 path atoms: 354 to
//             1,414 nodes (a factor of 1.41 per size)
//   tcrandom  transitive closure of a random digraph, 2 arcs per node,
//             about 0.65 n^2 path atoms: 250 to 1,000 nodes
//   tcgroups  the same in groups of 100 nodes that no arc leaves, so the
//             closure grows linearly: 250 to 2,000 nodes
//   facts     125k to 1M facts through three joins, a negation and a count
//             per key
//   project   2,000 to 16,000 facts through one join whose key the head
//             drops, r(I,V) :- a(I,K), b(K,V).
//   negation  125k to 1M facts through one negation, r(X) :- a(X), not b(X).;
//             b holds about half of a
//   cover     minimum-weight vertex cover of a random graph, 2 edges per
//             node, #minimize: 4,000 to 32,000 nodes
// The closure rules bind their first variable through node/1: a predicate
// of the rule's own component does not bind variables.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "splitmix.h"

namespace {

using Arcs = std::vector<std::pair<int, int>>;

struct Instance {
  std::string family;
  int size;
  std::string options;  // "-" for none
};

class Writer {
 public:
  Writer(const std::string& dir, const Instance& instance)
      : file_(instance.family + "-" + std::to_string(instance.size) + ".lp"),
        path_(dir + "/" + file_),
        out_(path_) {}
  std::ofstream& out() { return out_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  bool ok() const { return static_cast<bool>(out_); }

 private:
  std::string file_;  // the name inside the directory
  std::string path_;
  std::ofstream out_;
};

void queens(std::ostream& out, int n) {
  out << "% " << n << "-queens\n"
      << "num(1.." << n << ").\n"
      << "1 { q(X,Y) : num(Y) } 1 :- num(X).\n"
      << ":- q(X,Y), q(X2,Y), X < X2.\n"
      << ":- q(X,Y), q(X2,Y2), X < X2, X2 - X == abs(Y2 - Y).\n"
      << "#hide.\n#show q/2.\n";
}

// n-queens with a count aggregate per column and diagonal: a ground
// program of about n^2 rules in place of the pairwise constraints' n^3.
void queensByCount(std::ostream& out, int n) {
  out << "% " << n << "-queens by count\n"
      << "num(1.." << n << ").\n"
      << "up(2.." << 2 * n << ").\n"
      << "down(" << 1 - n << ".." << n - 1 << ").\n"
      << "1 { q(X,Y) : num(Y) } 1 :- num(X).\n"
      << ":- num(Y), 2 { q(X,Y) : num(X) }.\n"
      << ":- up(S), 2 { q(X,Y) : num(X) : num(Y) : X + Y == S }.\n"
      << ":- down(D), 2 { q(X,Y) : num(X) : num(Y) : X - Y == D }.\n"
      << "#hide.\n#show q/2.\n";
}

// Edges between nodes of different planted colours, no edge twice.
void colour(std::ostream& out, int nodes, Random& rng) {
  std::vector<int> planted(nodes);
  for (int& c : planted) c = rng.below(3);
  std::set<std::pair<int, int>> edges;
  while (static_cast<int>(edges.size()) < 2 * nodes) {
    int u = rng.below(nodes), v = rng.below(nodes);
    if (planted[u] == planted[v]) continue;
    if (u > v) std::swap(u, v);
    edges.insert({u, v});
  }
  out << "% 3-colouring, " << nodes << " nodes, " << edges.size() << " edges\n"
      << "node(0.." << nodes - 1 << ").\n"
      << "colour(red). colour(green). colour(blue).\n";
  for (const auto& e : edges) out << "edge(" << e.first << ',' << e.second << ").\n";
  out << "1 { col(X,C) : colour(C) } 1 :- node(X).\n"
      << ":- edge(X,Y), colour(C), col(X,C), col(Y,C).\n"
      << "#hide.\n#show col/2.\n";
}

void hamilton(std::ostream& out, int nodes, Random& rng) {
  std::vector<int> perm(nodes);
  for (int i = 0; i < nodes; ++i) perm[i] = i;
  for (int i = nodes - 1; i > 0; --i) std::swap(perm[i], perm[rng.below(i + 1)]);
  std::set<std::pair<int, int>> arcs;
  for (int i = 0; i < nodes; ++i) arcs.insert({perm[i], perm[(i + 1) % nodes]});
  while (static_cast<int>(arcs.size()) < 3 * nodes) {
    const int u = rng.below(nodes), v = rng.below(nodes);
    if (u != v) arcs.insert({u, v});
  }
  out << "% Hamiltonian cycle, " << nodes << " nodes, " << arcs.size() << " arcs\n"
      << "node(0.." << nodes - 1 << ").\n";
  for (const auto& a : arcs) out << "arc(" << a.first << ',' << a.second << ").\n";
  out << "1 { hc(X,Y) : arc(X,Y) } 1 :- node(X).\n"
      << "1 { hc(X,Y) : arc(X,Y) } 1 :- node(Y).\n"
      << "reached(Y) :- hc(0,Y).\n"
      << "reached(Y) :- arc(X,Y), reached(X), hc(X,Y).\n"
      << ":- node(Y), not reached(Y).\n"
      << "#hide.\n#show hc/2.\n";
}

// node/1 is complete, derived from the edges, before the closure is ground.
void closureRules(std::ostream& out) {
  out << "node(X) :- edge(X,Y).\n"
      << "node(Y) :- edge(X,Y).\n"
      << "path(X,Y) :- edge(X,Y).\n"
      << "path(X,Z) :- node(X), path(X,Y), edge(Y,Z).\n"
      << "#hide.\n#show path/2.\n";
}

void closureChain(std::ostream& out, int nodes) {
  out << "% transitive closure of a chain of " << nodes << " nodes\n";
  for (int i = 1; i < nodes; ++i) out << "edge(" << i << ',' << i + 1 << ").\n";
  closureRules(out);
}

// Arcs drawn within groups of `group` consecutive nodes, 2 per node; no arc
// leaves its group. One group of all nodes gives a closure of about 0.65 n^2
// atoms; groups of 100 a closure linear in n.
void closureRandom(std::ostream& out, int nodes, int group, Random& rng) {
  std::set<std::pair<int, int>> arcs;
  for (int base = 0; base < nodes; base += group) {
    const int size = std::min(group, nodes - base);
    const size_t target = arcs.size() + 2 * static_cast<size_t>(size);
    while (arcs.size() < target) {
      const int u = base + rng.below(size), v = base + rng.below(size);
      if (u != v) arcs.insert({u, v});
    }
  }
  out << "% transitive closure of a random digraph, " << nodes << " nodes in groups of " << group
      << ", " << arcs.size() << " arcs\n";
  for (const auto& a : arcs) out << "edge(" << a.first << ',' << a.second << ").\n";
  closureRules(out);
}

// total facts: a 1/2, b 1/4, c 1/8, d 1/16, e 1/16.
void factBase(std::ostream& out, int facts, Random& rng) {
  const int na = facts / 2, nb = facts / 4, nc = facts / 8, nd = facts / 16;
  const int ne = facts - na - nb - nc - nd;
  out << "% " << facts << " facts through three joins\n";
  for (int i = 0; i < na; ++i) out << "a(" << i << ',' << rng.below(nb) << ").\n";
  for (int k = 0; k < nb; ++k) out << "b(" << k << ',' << rng.below(nc) << ").\n";
  for (int v = 0; v < nc; ++v) out << "c(" << v << ",w" << rng.below(2 * nd) << ").\n";
  for (int w = 0; w < nd; ++w) out << "d(w" << 2 * w << ").\n";
  for (int i = 0; i < ne; ++i) out << "e(" << rng.below(na) << ").\n";
  out << "r1(I,K,V) :- a(I,K), b(K,V).\n"
      << "r2(I,V,W) :- r1(I,K,V), c(V,W).\n"
      << "r3(I) :- r2(I,V,W), d(W), not e(I).\n"
      << "key(K) :- b(K,V).\n"
      << "many(K,N) :- key(K), N = count { a(I,K) : a(I,K) }, N > 2.\n"
      << "#hide.\n#show r3/1.\n#show many/2.\n";
}

// The join of a(I,K) and b(K,V) projected on I and V; n facts, half a.
void projection(std::ostream& out, int facts, Random& rng) {
  const int na = facts / 2, nb = facts - na;
  out << "% " << facts << " facts, one join projected away from its key\n";
  for (int i = 0; i < na; ++i) out << "a(" << i << ',' << rng.below(nb) << ").\n";
  for (int k = 0; k < nb; ++k) out << "b(" << k << ',' << rng.below(nb / 2) << ").\n";
  out << "r(I,V) :- a(I,K), b(K,V).\n"
      << "#hide.\n#show r/2.\n";
}

// a(0..n/2-1) one fact each, b one of 2k, 2k+1 for every k below n/2.
void negation(std::ostream& out, int facts, Random& rng) {
  const int na = facts / 2, nb = facts - na;
  out << "% " << facts << " facts through one negation\n";
  for (int i = 0; i < na; ++i) out << "a(" << i << ").\n";
  for (int k = 0; k < nb; ++k) out << "b(" << 2 * k + rng.below(2) << ").\n";
  out << "r(X) :- a(X), not b(X).\n"
      << "#hide.\n#show r/1.\n";
}

void cover(std::ostream& out, int nodes, Random& rng) {
  std::set<std::pair<int, int>> edges;
  while (static_cast<int>(edges.size()) < 2 * nodes) {
    int u = rng.below(nodes), v = rng.below(nodes);
    if (u == v) continue;
    if (u > v) std::swap(u, v);
    edges.insert({u, v});
  }
  out << "% minimum-weight vertex cover, " << nodes << " nodes, " << edges.size() << " edges\n";
  for (int v = 0; v < nodes; ++v) out << "weight(" << v << ',' << 1 + rng.below(20) << ").\n";
  for (const auto& e : edges) out << "edge(" << e.first << ',' << e.second << ").\n";
  out << "node(X) :- weight(X,W).\n"
      << "{ in(X) } :- node(X).\n"
      << ":- edge(X,Y), not in(X), not in(Y).\n"
      << "#minimize [ in(X) : weight(X,W) = W ].\n"
      << "#hide.\n#show in/1.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_rules DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream index(dir + "/index");
  if (!index) {
    std::fprintf(stderr, "cannot write %s/index\n", dir.c_str());
    return 1;
  }
  // One seed per instance: the family's number times a million plus the size.
  auto emit = [&](const Instance& instance, int familyNumber, auto write) {
    Writer w(dir, instance);
    Random rng(1000000ULL * static_cast<uint64_t>(familyNumber) + static_cast<uint64_t>(instance.size));
    write(w.out(), instance.size, rng);
    if (!w.ok()) {
      std::fprintf(stderr, "cannot write %s\n", w.path().c_str());
      return false;
    }
    index << instance.family << ' ' << instance.size << ' ' << w.file() << ' ' << instance.options
          << '\n';
    return true;
  };
  bool ok = true;
  for (int n : {8, 10, 20, 40})
    ok &= emit({"queens", n, "-"}, 1, [](std::ostream& o, int s, Random&) { queens(o, s); });
  for (int n : {10, 20, 30, 40})
    ok &= emit({"queenscount", n, "-"}, 1,
               [](std::ostream& o, int s, Random&) { queensByCount(o, s); });
  for (int n : {2000, 4000, 8000, 16000, 32000})
    ok &= emit({"colour", n, "-"}, 2, [](std::ostream& o, int s, Random& r) { colour(o, s, r); });
  for (int n : {2000, 4000, 8000, 16000})
    ok &= emit({"hamilton", n, "-"}, 3, [](std::ostream& o, int s, Random& r) { hamilton(o, s, r); });
  for (int n : {354, 500, 707, 1000, 1414})
    ok &= emit({"tcchain", n, "-"}, 4, [](std::ostream& o, int s, Random&) { closureChain(o, s); });
  for (int n : {250, 354, 500, 707, 1000})
    ok &= emit({"tcrandom", n, "-"}, 5,
               [](std::ostream& o, int s, Random& r) { closureRandom(o, s, s, r); });
  for (int n : {250, 500, 1000, 2000})
    ok &= emit({"tcgroups", n, "-"}, 8,
               [](std::ostream& o, int s, Random& r) { closureRandom(o, s, 100, r); });
  for (int n : {125000, 250000, 500000, 1000000})
    ok &= emit({"facts", n, "-"}, 6, [](std::ostream& o, int s, Random& r) { factBase(o, s, r); });
  for (int n : {2000, 4000, 8000, 16000})
    ok &= emit({"project", n, "-"}, 9,
               [](std::ostream& o, int s, Random& r) { projection(o, s, r); });
  for (int n : {125000, 250000, 500000, 1000000})
    ok &= emit({"negation", n, "-"}, 10,
               [](std::ostream& o, int s, Random& r) { negation(o, s, r); });
  for (int n : {4000, 8000, 16000, 32000})
    ok &= emit({"cover", n, "-"}, 7,
               [](std::ostream& o, int s, Random& r) { cover(o, s, r); });
  index.close();
  return ok && index ? 0 : 1;
}
