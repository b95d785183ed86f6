// libFuzzer target: arbitrary bytes as a numeric Lparse program read into a
// started ProgramBuilder. Format errors are ReadError; anything else that
// escapes, and every sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/read_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (namesHugeValidNumber(data, size)) return 0;
  // The first byte picks which extended rules are held back.
  int transExt = size > 0 ? data[0] & 3 : 3;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Plenk::ProgramBuilder b;
  b.startProgram(nullptr, 5);
  Plenk::LparseReader r;
  r.transExt = transExt;
  try {
    r.read(in, b);
  } catch (const Plenk::ReadError&) {
  }
  return 0;
}
