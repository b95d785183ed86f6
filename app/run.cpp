// The run sequence: options, warnings, help texts, banners, input opening
// and the dispatch to exactly one run.
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/application.h"
#include "app/program_options/option_values.h"
#include "app/version.h"
#include "grounder/engine/maltor_exception.h"
#include "grounder/output/text_writer.h"

namespace {

// Only the plain-text print run of rule-language input is part of this
// build; the other runs over the grounder end with the grounder's kind of
// error.
[[noreturn]] void noGrounder() {
  throw MaltorException(
      "Error: this build of zorvane cannot yet solve rule-language input, read plain ground "
      "input or print numeric Lparse or ASPils output (use --text to print the ground program, "
      "--plenk for numeric Lparse input or --dimacs for CNF).");
}

}  // namespace

int Application::run(int argc, char** argv) {
  ProgramOptions::OptionValues store;
  if (!parseOptions(argc, argv, std::cout, store)) throw std::runtime_error(errorText);
  if (!applySolverOptions(solver, store)) throw std::runtime_error(errorText);
  if (!warningText.empty()) std::cerr << warningText << std::endl;
  if (help || version || syntax) {
    std::cerr << programName << " version " << programVersion << std::endl;
    return 0;
  }
  const char* prefix = dimacs ? "c " : "";
  if (verbose) {
    std::cerr << prefix << programName << " version " << grounderVersion << " (plenk "
              << solverVersion << ")" << std::endl;
  }
  getInput();
  if (verbose) {
    if (files.empty()) {
      std::cerr << prefix << "Reading from stdin" << std::endl;
    } else {
      std::cerr << prefix << "Reading from " << files[0];
      for (size_t i = 1; i < files.size(); ++i) std::cerr << ", " << files[i];
      std::cerr << "..." << std::endl;
    }
  }
  if (plenkMode) {
    if (files.size() > 1) std::cerr << "Warning: only the first file will be used" << std::endl;
    return runSolver();
  }
  switch (outputMode) {
    case TEXT_OUTPUT: {
      if (groundInput) noGrounder();
      std::unique_ptr<NS_MALTOR::NS_OUTPUT::Output> out(
          new NS_MALTOR::NS_OUTPUT::LparseOutput(&std::cout));
      ground(out.get());
      if (stats) printGrounderStats(*out);
      return 0;
    }
    case LPARSE_OUTPUT:
    case ASPILS_OUTPUT:
      noGrounder();
    case SOLVE:
    default:
      if (!dimacs) noGrounder();
      return runSolver();
  }
}
