// libFuzzer target: arbitrary bytes as a DIMACS CNF formula read into a
// fresh Solver. Format errors are ReadError; anything else that escapes,
// and every sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "logic_program/dimacs_reader.h"
#include "logic_program/read_error.h"
#include "solver/solver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (namesHugeValidNumber(data, size)) return 0;
  bool assignPure = size > 0 && (data[0] & 1) != 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Plenk::Solver s;
  try {
    if (Plenk::DimacsReader().read(in, s, assignPure)) s.endAddConstraints();
  } catch (const Plenk::ReadError&) {
  }
  return 0;
}
