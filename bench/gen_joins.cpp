// Writes random join workloads whose head keeps the ends of the join and
// drops its keys, the shape binder splitting serves:
//
//   gen_joins DIR [facts ...]     (default 1000 2000 4000 ... 128000)
//
// For every size N it writes two files:
//   DIR/chain-N.lp  r(X,W) :- a(X,Y), b(Y,Z), c(Z,W).  over N/3 facts of
//                   each of a, b and c
//   DIR/pair-N.lp   r(I,V) :- a(I,K), b(K,V).  over N/2 facts of each
// The first arguments of a are 0, 1, ..., the other arguments are drawn
// from [0, n) for n facts per predicate, so each join step meets one tuple
// on average and the join yields about n results. The numbers come from
// splitmix64 seeded by the size, so every run writes the same files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "splitmix.h"

namespace {

// n facts name(first, random) with first 0, 1, ... when counted, else random.
void relation(std::ostream& out, const char* name, long n, bool counted, Random& rng) {
  for (long i = 0; i < n; ++i) {
    long first = counted ? i : rng.below(n);
    out << name << '(' << first << ',' << rng.below(n) << ").\n";
  }
}

bool write(const std::string& path, long facts, bool chain) {
  std::ofstream out(path);
  Random rng(static_cast<uint64_t>(facts) * 2 + (chain ? 1 : 0));
  if (chain) {
    const long n = facts / 3 > 0 ? facts / 3 : 1;
    out << "% " << 3 * n << " facts, a three-atom chain projected on its ends\n";
    relation(out, "a", n, true, rng);
    relation(out, "b", n, false, rng);
    relation(out, "c", n, false, rng);
    out << "r(X,W) :- a(X,Y), b(Y,Z), c(Z,W).\n";
  } else {
    const long n = facts / 2 > 0 ? facts / 2 : 1;
    out << "% " << 2 * n << " facts, a two-atom join projected away from its key\n";
    relation(out, "a", n, true, rng);
    relation(out, "b", n, false, rng);
    out << "r(I,V) :- a(I,K), b(K,V).\n";
  }
  out << "#hide.\n#show r/2.\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_joins DIR [facts ...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) {
    long n = std::strtol(argv[i], nullptr, 10);
    if (n <= 0) {
      std::fprintf(stderr, "not a size: %s\n", argv[i]);
      return 2;
    }
    sizes.push_back(n);
  }
  if (sizes.empty()) {
    for (long n = 1000; n <= 128000; n *= 2) sizes.push_back(n);
  }
  for (long n : sizes) {
    for (bool chain : {true, false}) {
      std::string path = dir + "/" + (chain ? "chain-" : "pair-") + std::to_string(n) + ".lp";
      if (!write(path, n, chain)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
