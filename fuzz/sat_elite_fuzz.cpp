// libFuzzer target: SatElite preprocessing against brute force. The bytes
// give the preprocessor's settings and a small CNF formula (at most 12
// variables); every model found after preprocessing must satisfy the
// formula, none may repeat, and their number must be the brute-force
// count. A difference aborts, so the fuzzer reports it as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/solve_fuzz.h"
#include "solver/sat_elite.h"
#include "solver/solve.h"
#include "solver/solver.h"

// Byte 0: bit 0 elimPure, bit 1 one iteration (else a fixpoint), bits 2-3
// occurrence cutoff (0: none), bits 4-5 freeze every k-th variable (0:
// none). The formula follows from byte 1 on (formulaOf).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const zorvane_test::Cnf f = formulaOf(data, size);
  Plenk::Solver s;
  for (int v = 0; v < f.numVars; ++v) s.addVar(Plenk::ATOM_VAR);
  auto* pre = new Plenk::SatElite::SatElite(s);
  pre->elimPure = (data[0] & 1) != 0;
  pre->maxIters = (data[0] & 2) != 0 ? 1 : -1;
  const uint32_t cutoff = (data[0] >> 2) & 3u;
  pre->maxOcc = cutoff == 0 ? UINT32_MAX : cutoff;
  s.strategies().setSatPrePro(std::unique_ptr<Plenk::SatPreprocessor>(pre));
  const int frozenEvery = (data[0] >> 4) & 3;
  for (int v = 1; frozenEvery != 0 && v <= f.numVars; v += frozenEvery) {
    s.state(static_cast<Plenk::Var>(v)).flags |= Plenk::VarState::frozenFlag;
  }
  zorvane_test::CheckingEnumerator en(f);
  Plenk::SolveParams params;
  params.enumerator = &en;
  s.startAddConstraints();
  if (zorvane_test::addClauses(s, f.clauses) && s.endAddConstraints(false)) solve(s, 0, params);
  const uint64_t expected = zorvane_test::bruteForceCount(f);
  if (en.bad != 0 || en.duplicates != 0 || en.models.size() != expected) {
    std::fprintf(stderr, "models %zu (bad %d, repeated %d), brute force %llu\n", en.models.size(),
                 en.bad, en.duplicates, static_cast<unsigned long long>(expected));
    std::abort();
  }
  return 0;
}
