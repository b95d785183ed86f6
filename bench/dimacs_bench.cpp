// Reading speed of the DIMACS reader.
//
//   dimacs_bench FILE                  reads FILE into a solver, prints the time
//   dimacs_bench --generate FILE MB [WINDOW]
//       writes a random 3-SAT formula of about MB megabytes (clause/variable
//       ratio 4.26, a comment line every 1000 clauses); with WINDOW, each
//       clause draws its variables from WINDOW consecutive ones around its
//       position, as in structured formulas, instead of from all of them
//
// The time covers the whole read: stream, scanning, clause creation and the
// solver's watch lists. On uniform random formulas with a million variables
// it is dominated by cache misses on the per-variable records and watch
// lists, not by scanning.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "logic_program/dimacs_reader.h"
#include "logic_program/read_error.h"
#include "solver/solver.h"

namespace {

int generate(const char* path, double megabytes, uint64_t window) {
  // About 25 bytes per clause of three literals below 10^6.
  const uint64_t clauses = static_cast<uint64_t>(megabytes * 1e6 / 25.0);
  const uint64_t vars = static_cast<uint64_t>(clauses / 4.26) + 1;
  std::mt19937_64 rng(1);
  if (window == 0 || window > vars) window = vars;
  std::uniform_int_distribution<uint64_t> offset(0, window - 1);
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  std::fprintf(out, "c random 3-SAT\np cnf %llu %llu\n", static_cast<unsigned long long>(vars),
               static_cast<unsigned long long>(clauses));
  for (uint64_t c = 0; c != clauses; ++c) {
    uint64_t first = std::min(vars - window, c * vars / clauses);
    for (int k = 0; k != 3; ++k) {
      long long x = static_cast<long long>(first + offset(rng) + 1);
      std::fprintf(out, "%lld ", rng() & 1 ? x : -x);
    }
    std::fputs(c % 1000 == 999 ? "0\nc a comment line\n" : "0\n", out);
  }
  std::fclose(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--generate") == 0) {
    return generate(argv[2], std::atof(argv[3]), argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: dimacs_bench FILE | dimacs_bench --generate FILE MB [WINDOW]\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  Plenk::Solver s;
  auto start = std::chrono::steady_clock::now();
  bool ok;
  try {
    ok = Plenk::DimacsReader().read(in, s, false);
  } catch (const Plenk::ReadError& e) {
    std::fprintf(stderr, "Error(%d): %s\n", e.line, e.what());
    return 1;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("read %s: %s, %u variables, %u binary, %u ternary, %u longer, %.3f s\n", argv[1],
              ok ? "no conflict" : "conflict", s.numVars(), s.numBinary(), s.numTernary(),
              s.constraints().size(), seconds);
  return 0;
}
