// libFuzzer target: arbitrary bytes as already ground plain rule text, read
// by the converter of the ground option into one of the run's writers, as
// bits 0-1 of the first byte pick: the plain-text writer, the numeric
// Lparse writer, the ASPils writer (normal form 1 to 7 from bits 2-4) over
// a stream that discards its text, or the solver bridge into a started
// program builder, whose program is then ended into a solver. Syntax
// errors and the MaltorException of the lexer and the writers are
// answers; anything else that escapes, and every sanitizer report, is a
// finding. The writers stop after 16 MB of text (fuzz/rule_text_fuzz.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/run_setup.h"
#include "fuzz/rule_text_fuzz.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/language/lparse_converter.h"
#include "grounder/output/aspils_writer.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/solver_bridge.h"
#include "grounder/output/text_writer.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/enumerator.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;

// The converter's run into out; true when it ended without error.
bool convert(const std::string& text, Output* out) {
  std::istringstream in(text);
  NS_MALTOR::LparseConverter converter(&in);
  try {
    return converter.parse(out);
  } catch (const MaltorException&) {
    return false;
  } catch (const GroundingTooLarge&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int pick = size > 0 ? data[0] & 3 : 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  switch (pick) {
    case 0: {
      LparseOutput out(&nullStream());
      convert(text, &out);
      break;
    }
    case 1: {
      SmodelsOutput out(&nullStream());
      convert(text, &out);
      break;
    }
    case 2: {
      PilsOutput out(&nullStream(), 1 + ((data[0] >> 2) & 7) % 7);
      convert(text, &out);
      break;
    }
    default: {
      // A solve run's set-up, with the loop mode of common reasons.
      ProgramSetup setup;
      setup.loops = Plenk::DefaultUnfoundedCheck::commonReason;
      Plenk::ProgramBuilder builder;
      startProgram(builder, setup);
      bool ok;
      {
        PlenkOutput bridge(&builder, 0);
        ok = convert(text, &bridge);
      }
      if (ok) {
        Plenk::Solver s;
        Plenk::SymbolTable symbols;
        std::unique_ptr<Plenk::Enumerator> enumerator;
        endProgram(builder, s, nullptr, setup, symbols, enumerator);
      }
      break;
    }
  }
  return 0;
}
