// Writes a rule-language file of ground facts of about the given size, for
// timing the scanner, the parser and the plain-text print run:
//
//   gen_facts FILE [megabytes]      (default 50)
//   zorvane --text FILE > /dev/null
//
// The facts mix the shapes of real inputs: numbers, names, strings, nested
// function terms, classical negation, comments and several predicates, so
// that every value-carrying token class and the line handling take part.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [megabytes]\n", argv[0]);
    return 2;
  }
  long megabytes = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 50;
  if (megabytes <= 0) megabytes = 50;
  const long long target = megabytes * 1024LL * 1024LL;
  std::ofstream out(argv[1], std::ios::binary);
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  out << "% generated facts\n";
  long long written = 0;
  unsigned long long x = 88172645463325252ULL;  // xorshift state
  for (long long i = 0; written < target; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const unsigned long long n = x % 1000000;
    std::string line;
    switch (i % 6) {
      case 0: line = "p(" + std::to_string(i) + ").\n"; break;
      case 1: line = "edge(n" + std::to_string(n) + ", n" + std::to_string(i) + ").\n"; break;
      case 2: line = "label(" + std::to_string(i) + ", \"item " + std::to_string(n) + "\").\n"; break;
      case 3: line = "nest(f(g(" + std::to_string(i) + "), h(a, " + std::to_string(n) + "))).\n"; break;
      case 4: line = "-q(" + std::to_string(i) + ", " + std::to_string(n) + "). % note\n"; break;
      default: line = "r(" + std::to_string(i) + ", x" + std::to_string(n % 97) + ").\n";
    }
    out << line;
    written += static_cast<long long>(line.size());
  }
  return out ? 0 : 1;
}
