// The run sequence: options, warnings, help texts, banners, input opening
// and the dispatch to exactly one run.
#include <iostream>
#include <stdexcept>

#include "app/application.h"
#include "app/program_options/option_values.h"
#include "app/version.h"
#include "grounder/output/aspils_writer.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/text_writer.h"

namespace {

// A print run: the program ground into out, then the grounder statistics.
int printRun(Application& app, NS_MALTOR::NS_OUTPUT::Output* out) {
  // Grounding comes first, since the statistics are printed from the same writer that was handed
  // to it.
  app.ground(out);
  if (app.stats) printGrounderStats(*out);
  return 0;
}

}  // namespace

// A failure in the two option steps leaves as an exception carrying errorText. Help, version and
// syntax requests return 0 before getInput is called.
int Application::run(int argc, char** argv) {
  ProgramOptions::OptionValues store;
  if (!parseOptions(argc, argv, std::cout, store)) throw std::runtime_error(errorText);
  if (!applySolverOptions(solver, store)) throw std::runtime_error(errorText);
  if (!warningText.empty()) std::cerr << warningText << std::endl;
  if (help || version || syntax) {
    std::cerr << programName << " version " << programVersion << std::endl;
    return 0;
  }
  // Comment lines in the DIMACS format begin with c, so the banners are marked as comments in that
  // mode.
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
  // Tested before outputMode, so this mode runs the solver whatever output was chosen.
  if (plenkMode) {
    if (files.size() > 1) std::cerr << "Warning: only the first file will be used" << std::endl;
    return runSolver();
  }
  using namespace NS_MALTOR::NS_OUTPUT;
  // Each writer lives in its case's own block until printRun returns. The names do not pair by
  // word: LPARSE_OUTPUT uses SmodelsOutput, while TEXT_OUTPUT uses LparseOutput. A value without a
  // case of its own goes to the solver.
  switch (outputMode) {
    case LPARSE_OUTPUT: {
      SmodelsOutput out(&std::cout);
      return printRun(*this, &out);
    }
    case ASPILS_OUTPUT: {
      PilsOutput out(&std::cout, aspilsNormalForm);
      return printRun(*this, &out);
    }
    case TEXT_OUTPUT: {
      LparseOutput out(&std::cout);
      return printRun(*this, &out);
    }
    case SOLVE:
    default:
      return runSolver();
  }
}
