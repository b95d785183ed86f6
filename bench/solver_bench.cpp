// Solver throughput on generated formulas, built through the API.
//
//   solver_bench [family] [size] [seed] [heuristic]
//
// Families: rand3 (random 3-SAT at clause/variable ratio 4.26, size =
// variables), php (size + 1 pigeons into size holes). Heuristics: berkmin
// (the default), vsids, vmtf, first. Prints the verdict, solve time,
// conflicts, decisions and propagations per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/clause.h"
#include "solver/heuristic_berkmin.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace {

using Clause = std::vector<int>;

// Draws each clause variable by variable until it holds three different ones. One generator
// supplies variables and signs in turn, so adding, dropping or reordering a draw changes every
// later clause for the same seed.
std::vector<Clause> random3Sat(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> var(1, n);
  std::vector<Clause> out;
  // Rounds down: n = 10 gives 42.6 and so 42 clauses.
  int m = static_cast<int>(n * 4.26);
  for (int c = 0; c < m; ++c) {
    Clause cl;
    while (cl.size() < 3) {
      int v = var(rng);
      bool dup = false;
      // Compares without the sign, so a clause can hold neither a repeated literal nor both x and
      // -x.
      for (int x : cl) dup |= std::abs(x) == v;
      if (!dup) cl.push_back(rng() & 1 ? v : -v);
    }
    out.push_back(cl);
  }
  return out;
}

// Unsatisfiable for every hole count, since there is one pigeon more than holes. With 2 holes
// there are 3 pigeons, 6 variables and 9 clauses: 3 that place a pigeon and 2 * 3 that keep pairs
// apart.
std::vector<Clause> pigeonhole(int holes) {
  int p = holes + 1;
  // Numbers start at 1 because the sign marks negation and 0 has none. With 3 holes, pigeon 1 in
  // hole 2 is 1 * 3 + 2 + 1 = 6.
  auto x = [holes](int i, int j) { return i * holes + j + 1; };
  std::vector<Clause> out;
  for (int i = 0; i < p; ++i) {
    Clause cl;
    for (int j = 0; j < holes; ++j) cl.push_back(x(i, j));
    out.push_back(cl);
  }
  // No two pigeons share hole j; starting b at a + 1 gives each pair one clause.
  for (int j = 0; j < holes; ++j)
    for (int a = 0; a < p; ++a)
      for (int b = a + 1; b < p; ++b) out.push_back({-x(a, j), -x(b, j)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string family = argc > 1 ? argv[1] : "rand3";
  int size = argc > 2 ? std::atoi(argv[2]) : 200;
  uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1;
  std::string heuristic = argc > 4 ? argv[4] : "berkmin";
  // Also catches an argument that is not a number, for which atoi returns 0.
  if (size <= 0 || size > 1000000) {
    std::fprintf(stderr, "size out of range\n");
    return 2;
  }
  std::vector<Clause> clauses;
  int numVars;
  if (family == "rand3") {
    clauses = random3Sat(size, seed);
    numVars = size;
  } else if (family == "php") {
    clauses = pigeonhole(size);
    // Equals the largest number x() yields, for the last pigeon in the last hole.
    numVars = (size + 1) * size;
  } else {
    std::fprintf(stderr, "unknown family '%s' (rand3, php)\n", family.c_str());
    return 2;
  }

  // The application's defaults for each heuristic.
  Plenk::DecisionHeuristic* h;
  if (heuristic == "berkmin") {
    h = new Plenk::PlenkBerkmin(0, true);
  } else if (heuristic == "vsids") {
    h = new Plenk::PlenkVsids(false);
  } else if (heuristic == "vmtf") {
    h = new Plenk::PlenkVmtf(8, false);
  } else if (heuristic == "first") {
    h = new Plenk::SelectFirst();
  } else {
    std::fprintf(stderr, "unknown heuristic '%s' (berkmin, vsids, vmtf, first)\n",
                 heuristic.c_str());
    return 2;
  }

  // The measured time covers solver setup, clause loading and search, but not formula generation;
  // the rates printed below divide by all of it.
  auto start = std::chrono::steady_clock::now();
  Plenk::Solver s;
  // Ownership of h passes to the unique_ptr here.
  s.strategies().setHeuristic(std::unique_ptr<Plenk::DecisionHeuristic>(h));
  for (int v = 0; v < numVars; ++v) s.addVar(Plenk::ATOM_VAR);
  s.startAddConstraints();
  Plenk::ClauseCreator cc(s);
  bool ok = true;
  for (const Clause& cl : clauses) {
    cc.start();
    for (int x : cl) cc.add(x > 0 ? Plenk::posLit(x) : Plenk::negLit(-x));
    // After the first failure create() is no longer called, and both endAddConstraints and solve
    // are skipped; the verdict is then UNSATISFIABLE without a search.
    ok = ok && cc.create();
  }
  ok = ok && s.endAddConstraints(false);
  Plenk::SolveParams params;
  bool sat = ok && Plenk::solve(s, 1, params);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const Plenk::SolverStats& st = s.stats();
  std::printf("%s size=%d seed=%u heuristic=%s vars=%d clauses=%zu: %s\n", family.c_str(), size,
              seed, heuristic.c_str(), numVars, clauses.size(), sat ? "SATISFIABLE" : "UNSATISFIABLE");
  std::printf("time %.3f s, conflicts %llu (%.0f/s), choices %llu, propagations %llu (%.0f/s), "
              "restarts %llu, learnt %u, deleted %u\n",
              secs, static_cast<unsigned long long>(st.conflicts), st.conflicts / secs,
              static_cast<unsigned long long>(st.choices),
              static_cast<unsigned long long>(s.numPropagated()), s.numPropagated() / secs,
              static_cast<unsigned long long>(st.restarts), st.learnts, st.deleted);
  return 0;
}
