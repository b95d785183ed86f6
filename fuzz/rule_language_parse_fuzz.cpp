// libFuzzer target: arbitrary bytes as a rule-language program, scanned,
// parsed, prepared and ground as a print run does, into the plain-text
// writer over a stream that discards its text. Syntax errors, the
// grounder's MaltorException (unsafe variables, conversion errors, ...)
// and the extension's NerifError are answers; anything else that escapes,
// and every sanitizer report, is a finding. Inputs with wide intervals are
// skipped and grounding stops after 20000 statements (fuzz/rule_text_fuzz.h).
// The input's length picks the number of incremental steps (the ifixed
// option): none, 1 or 2.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "fuzz/rule_text_fuzz.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/text_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (asksWideInterval(data, size)) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  BoundedWriter<NS_MALTOR::NS_OUTPUT::LparseOutput> out(20000, &nullStream());
  // The application's grounding phase, with a run's default extension.
  Plenk::NerifSolver ext(true, false, true, -1, false);
  GrounderOptions options;
  options.ifixed = static_cast<int>(size % 3) - 1;
  if (options.ifixed == 0) options.ifixed = 2;
  GroundingPhase phase(options, &ext);
  try {
    if (phase.read({&in}, &out)) phase.ground();
  } catch (const MaltorException&) {
  } catch (const Plenk::NerifError&) {
  } catch (const GroundingTooLarge&) {
  }
  return 0;
}
