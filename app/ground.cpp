// The grounding phase: the input streams (the const option's statements,
// then the files or standard input) parsed as one rule-language program,
// prepared and ground into the run's writer, or, with the ground option,
// read as already ground plain text straight into the writer; and the
// grounder statistics of a print run.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/base/object_pool.h"
#include "grounder/language/lparse_converter.h"
#include "grounder/output/output.h"

namespace {

// A stream over standard input's buffer: deleting it leaves standard input
// open.
std::unique_ptr<std::istream> standardInput() {
  return std::unique_ptr<std::istream>(new std::istream(std::cin.rdbuf()));
}

std::unique_ptr<std::istream> openFile(const std::string& name) {
  std::unique_ptr<std::ifstream> file(new std::ifstream(name, std::ios_base::in));
  // Peeking makes a name that opens but cannot be read, such as a
  // directory, fail here rather than read as an empty input.
  if (file->is_open()) file->peek();
  if (!file->is_open() || file->bad() || (file->fail() && !file->eof())) {
    throw MaltorException("Error: could not open file: " + name);
  }
  file->clear();
  return file;
}

// Whether this build frees the grounder at the end of the grounding phase.
// A sanitizer build does, so that every destructor stays checked.
constexpr bool freeGrounder = ZORVANE_ADDRESS_SANITIZER;

uint32_t countDomainAtoms(const NS_MALTOR::GlobalStorage& storage) {
  uint32_t atoms = 0;
  for (const NS_MALTOR::Domain* domain : storage.getDomains()) {
    atoms += static_cast<uint32_t>(domain->getAtoms().size());
  }
  return atoms;
}

}  // namespace

void Application::ground(NS_MALTOR::NS_OUTPUT::Output* out) {
  using namespace NS_MALTOR;
  std::vector<std::unique_ptr<std::istream>> inputs;
  std::unique_ptr<std::stringstream> constants(new std::stringstream);
  for (const std::string& value : consts) *constants << "#const " << value << ".\n";
  inputs.push_back(std::move(constants));
  if (files.empty()) {
    inputs.push_back(standardInput());
  } else {
    for (const std::string& name : files) inputs.push_back(openFile(name));
  }
  std::vector<std::istream*> streams;
  for (const std::unique_ptr<std::istream>& input : inputs) streams.push_back(input.get());

  phaseTimer(START_READING);
  if (groundInput) {
    // No grounding and no extension: the converter finalizes out itself.
    std::unique_ptr<LparseConverter> converter(new LparseConverter(streams));
    if (!converter->parse(out)) throw MaltorException("Error: Parsing failed.");
    phaseTimer(STOP_READING);
    if (outputMode == TEXT_OUTPUT) out->atoms = countDomainAtoms(*converter);
    return;
  }
  cspSolver = std::make_unique<Plenk::NerifSolver>(cspLazyLearn, cspUseCdg, weakAnswerSets,
                                                   cspNumAs, grounderOptions.debug);
  GroundingPhase phase(grounderOptions, cspSolver.get());
  if (!phase.read(streams, out)) throw MaltorException("Error: Parsing failed.");
  phaseTimer(STOP_READING);
  phaseTimer(START_GROUNDING);
  if (verbose) std::cerr << "Grounding..." << std::endl;
  phase.ground();
  phaseTimer(STOP_GROUNDING);
  if (outputMode == TEXT_OUTPUT) out->atoms = countDomainAtoms(phase.grounder());
  // When nothing follows the grounding (a print run), the objects nothing
  // reads any more are kept to the end of the process: printRunGrounder.
  if (!freeGrounder && outputMode != SOLVE) printRunGrounder = phase.release();
}

void printGrounderStats(const NS_MALTOR::NS_OUTPUT::Output& out, std::ostream& os) {
  os << "=== Grounder Statistics ===" << std::endl;
  os << "#rules      : " << out.rules << std::endl;
  if (out.outputKind == NS_MALTOR::NS_OUTPUT::Output::LPARSE) {
    os << "#headatoms  : " << out.atoms << std::endl;
  } else {
    os << "#atoms      : " << out.atoms << std::endl;
    if (out.outputKind == NS_MALTOR::NS_OUTPUT::Output::SMODELS) {
      os << "#aux. atoms : " << out.auxAtoms << std::endl;
    }
  }
  os << "#count      : " << out.countAggregates << std::endl;
  os << "#sum        : " << out.sumAggregates << std::endl;
  os << "#min        : " << out.minAggregates << std::endl;
  os << "#max        : " << out.maxAggregates << std::endl;
  os << "#compute    : " << out.computeStatements << std::endl;
  os << "#optimize   : " << out.optimizeStatements << std::endl;
}
