// SatElite preprocessing on large generated formulas.
//
//   sat_elite_bench [family] [clauses] [maxSeconds] [seed] [solve] [trace] [nopure]
//
// Families: rand3 (random 3-SAT at clause/variable ratio 4.0), circuit
// (Tseitin encoding of a random AND/OR/XOR circuit whose last outputs are
// fixed to the values of one input assignment), color (3-colouring of a
// square grid). Prints the time to load the clauses and to preprocess
// them, the clauses and variables left, and the peak memory; with "solve"
// also searches for one model and checks it against every input clause;
// with "trace" prints each progress call with its time; "nopure" keeps
// variables that occur with one sign only, as runs for all models do.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/clause.h"
#include "solver/sat_elite.h"
#include "solver/solve.h"
#include "solver/solver.h"

namespace {

using Clause = std::vector<int>;

struct Formula {
  int numVars = 0;
  std::vector<Clause> clauses;
};

Formula random3Sat(int m, uint32_t seed) {
  Formula f;
  f.numVars = m / 4;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> var(1, f.numVars);
  for (int c = 0; c < m; ++c) {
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

Formula circuit(int m, uint32_t seed) {
  std::mt19937 rng(seed);
  const int inputs = 1000;
  std::vector<bool> value(1, false);
  for (int i = 0; i < inputs; ++i) value.push_back(rng() & 1);
  Formula f;
  f.numVars = inputs;
  while (static_cast<int>(f.clauses.size()) + 4 < m - 100) {
    int n = f.numVars;
    // Operands mostly from the recent gates, so that the circuit is deep.
    std::uniform_int_distribution<int> recent(n > 2000 ? n - 2000 : 1, n);
    int a = recent(rng), b = recent(rng);
    if (a == b) continue;
    int g = ++f.numVars;
    switch (rng() % 3) {
      case 0:
        f.clauses.push_back({-g, a});
        f.clauses.push_back({-g, b});
        f.clauses.push_back({g, -a, -b});
        value.push_back(value[a] && value[b]);
        break;
      case 1:
        f.clauses.push_back({g, -a});
        f.clauses.push_back({g, -b});
        f.clauses.push_back({-g, a, b});
        value.push_back(value[a] || value[b]);
        break;
      default:
        f.clauses.push_back({-g, a, b});
        f.clauses.push_back({-g, -a, -b});
        f.clauses.push_back({g, -a, b});
        f.clauses.push_back({g, a, -b});
        value.push_back(value[a] != value[b]);
        break;
    }
  }
  for (int g = f.numVars; g > f.numVars - 100; --g) f.clauses.push_back({value[g] ? g : -g});
  return f;
}

Formula gridColoring(int m) {
  // Per node 4 clauses (at least one colour, at most one) and 3 per edge,
  // two edges per node: about 10 clauses a node.
  int side = 1;
  while ((side + 1) * (side + 1) * 10 <= m) ++side;
  Formula f;
  f.numVars = side * side * 3;
  auto x = [side](int r, int c, int colour) { return (r * side + c) * 3 + colour + 1; };
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      f.clauses.push_back({x(r, c, 0), x(r, c, 1), x(r, c, 2)});
      for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) f.clauses.push_back({-x(r, c, a), -x(r, c, b)});
      }
      for (int k = 0; k < 3; ++k) {
        if (r + 1 < side) f.clauses.push_back({-x(r, c, k), -x(r + 1, c, k)});
        if (c + 1 < side) f.clauses.push_back({-x(r, c, k), -x(r, c + 1, k)});
      }
    }
  }
  return f;
}

long peakKiB() {
  std::FILE* in = std::fopen("/proc/self/status", "r");
  if (in == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(in);
  return kib;
}

// Checks each model against every input clause, eliminated variables
// included.
class ModelCheck : public Plenk::Enumerator {
 public:
  explicit ModelCheck(const Formula& f) : f_(f) {}
  void reportModel(Plenk::Solver& s) override {
    for (const Clause& cl : f_.clauses) {
      bool sat = false;
      for (int x : cl) sat |= s.isTrue(x > 0 ? Plenk::posLit(x) : Plenk::negLit(-x));
      if (!sat) ++violated;
    }
  }
  long violated = 0;

 private:
  const Formula& f_;
};

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Progress calls with the time since preprocessing started.
std::chrono::steady_clock::time_point preStart;
void printProgress(int i, int phase) {
  if (phase == 0) preStart = std::chrono::steady_clock::now();
  static const char* const names[] = {"start", "iteration", "elimination done", "end",
                                      "end (limit)"};
  std::printf("  %7.3f s  %s %d\n", since(preStart), names[phase], i);
}

}  // namespace

int main(int argc, char** argv) {
  std::string family = argc > 1 ? argv[1] : "rand3";
  int m = argc > 2 ? std::atoi(argv[2]) : 1000000;
  int maxSeconds = argc > 3 ? std::atoi(argv[3]) : -1;
  uint32_t seed = argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 1;
  bool solve = false, trace = false, pure = true;
  for (int i = 5; i < argc; ++i) {
    solve |= std::strcmp(argv[i], "solve") == 0;
    trace |= std::strcmp(argv[i], "trace") == 0;
    pure &= std::strcmp(argv[i], "nopure") != 0;
  }
  if (m < 100 || m > 20000000) {
    std::fprintf(stderr, "clauses out of range\n");
    return 2;
  }
  Formula f;
  if (family == "rand3") {
    f = random3Sat(m, seed);
  } else if (family == "circuit") {
    f = circuit(m, seed);
  } else if (family == "color") {
    f = gridColoring(m);
  } else {
    std::fprintf(stderr, "unknown family '%s' (rand3, circuit, color)\n", family.c_str());
    return 2;
  }

  Plenk::Solver s;
  for (int v = 0; v < f.numVars; ++v) s.addVar(Plenk::ATOM_VAR);
  s.startAddConstraints();
  auto* pre = new Plenk::SatElite::SatElite(s);
  pre->maxSeconds = maxSeconds;
  pre->elimPure = pure;
  if (trace) pre->progress = printProgress;
  s.strategies().setSatPrePro(std::unique_ptr<Plenk::SatPreprocessor>(pre));

  auto t0 = std::chrono::steady_clock::now();
  Plenk::ClauseCreator cc(s);
  bool ok = true;
  for (const Clause& cl : f.clauses) {
    cc.start();
    for (int x : cl) cc.add(x > 0 ? Plenk::posLit(x) : Plenk::negLit(-x));
    ok = ok && cc.create();
  }
  double loadSecs = since(t0);
  auto t1 = std::chrono::steady_clock::now();
  ok = ok && s.endAddConstraints(false);
  double preSecs = since(t1);
  size_t left = s.numBinary() + s.numTernary() + s.constraints().size();
  std::printf("%s: %d vars, %zu clauses; load %.3f s, preprocess %.3f s (limit %d s)\n",
              family.c_str(), f.numVars, f.clauses.size(), loadSecs, preSecs, maxSeconds);
  std::printf("  left: %zu clauses (%u binary, %u ternary, %u longer), %u of %d vars eliminated, "
              "%u assigned; %s; peak %ld KiB\n",
              left, s.numBinary(), s.numTernary(), s.constraints().size(), pre->numEliminated(),
              f.numVars, s.numAssigned(), ok ? "no conflict" : "UNSATISFIABLE", peakKiB());
  std::fflush(stdout);
  if (solve && ok) {
    auto t2 = std::chrono::steady_clock::now();
    ModelCheck check(f);
    Plenk::SolveParams params;
    params.enumerator = &check;
    bool sat = Plenk::solve(s, 1, params);
    std::printf("  solve %.3f s: %s, %ld input clauses violated\n", since(t2),
                sat ? "SATISFIABLE" : "UNSATISFIABLE", check.violated);
  }
  return 0;
}
