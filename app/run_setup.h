// The set-up steps of a run, shared by the application and by the tests,
// fuzz targets and benches that check it: the grounding of rule-language
// streams into an output, and the program builder of a solve run from its
// start to the solver's end of adding constraints.
#ifndef ZORVANE_APP_RUN_SETUP_H
#define ZORVANE_APP_RUN_SETUP_H

#include <iosfwd>
#include <memory>
#include <vector>

#include "grounder/engine/grounder_options.h"

namespace Plenk {
class CSPSolver;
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

#endif  // ZORVANE_APP_RUN_SETUP_H
