// The set-up steps of a run, shared by the application and by the tests,
// fuzz targets and benches that check it: the grounding of rule-language
// streams into an output, and the program builder of a solve run from its
// start to the solver's end of adding constraints.
#ifndef ZORVANE_APP_RUN_SETUP_H
#define ZORVANE_APP_RUN_SETUP_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "grounder/engine/grounder_options.h"
#include "logic_program/rule_stats.h"

namespace Plenk {
class CSPSolver;
class Enumerator;
class ProgramBuilder;
class Solver;
struct SymbolTable;
}  // namespace Plenk

namespace NS_MALTOR {
class Grounder;
class LparseParser;
namespace NS_OUTPUT {
class Output;
}
}  // namespace NS_MALTOR

// A Grounder with the extension and the parser over the input streams:
// read parses them as one rule-language program and prepares the grounder
// (not incrementally), ground grounds it into the output read handed over.
class GroundingPhase {
 public:
  // ext is not owned and may be null.
  GroundingPhase(const GrounderOptions& options, Plenk::CSPSolver* ext);
  ~GroundingPhase();
  GroundingPhase(const GroundingPhase&) = delete;
  GroundingPhase& operator=(const GroundingPhase&) = delete;

  // false after syntax errors, whose messages go to errors when given (else
  // to the parser's default stream). The grounder's errors pass through.
  bool read(const std::vector<std::istream*>& streams, NS_MALTOR::NS_OUTPUT::Output* out,
            std::ostream* errors = nullptr);
  void ground();
  NS_MALTOR::Grounder& grounder() { return *grounder_; }
  // Deletes the parser and hands over the grounder.
  std::unique_ptr<NS_MALTOR::Grounder> release();

 private:
  // The parser goes before the grounder it fills.
  std::unique_ptr<NS_MALTOR::Grounder> grounder_;
  std::unique_ptr<NS_MALTOR::LparseParser> parser_;
};

// The options of a solve run that the set-up of its logic program reads.
struct ProgramSetup {
  bool suppModels = false;
  int loops = 0;  // the unfounded-set check's loop mode
  int eqIterations = 5;
  bool initialLookahead = false;
  std::string consequences;  // "brave", "cautious" or empty
  bool quiet = false;
  int optimizeMode = 0;  // 0 plain, 1 all optimal models, 2 restart on model
  std::vector<int> optValues;
};

// Starts the builder's program with the unfounded-set check (none for
// supported models).
void startProgram(Plenk::ProgramBuilder& builder, const ProgramSetup& setup);

// Reads numeric Lparse text into the started builder; gives the reader's
// statistics. Read errors pass through.
Plenk::RuleStats readLparse(std::istream& in, Plenk::ProgramBuilder& builder, int transExt);

// Ends the builder's program into s, with the extension ext (may be null)
// attached to s before and initialised after; moves the builder's symbols
// into symbols; chooses the enumerator: the consequences one, or for a
// minimize statement the minimize one with the optimize mode and initial
// bounds (enumerator stays empty otherwise); and ends the adding of
// constraints. false: the program has no answer.
bool endProgram(Plenk::ProgramBuilder& builder, Plenk::Solver& s, Plenk::CSPSolver* ext,
                const ProgramSetup& setup, Plenk::SymbolTable& symbols,
                std::unique_ptr<Plenk::Enumerator>& enumerator);

#endif  // ZORVANE_APP_RUN_SETUP_H
