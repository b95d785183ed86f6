// Rule-language text through the real front end, for the tests: the text
// read by LparseParser into a Grounder that was handed an output, and
// through the application's grounding phase prepared and ground into it. A syntax error throws std::runtime_error with the parser's
// messages, so that a test text outside the grammar fails loudly.
#ifndef ZORVANE_TESTS_SUPPORT_PARSED_PROGRAM_H
#define ZORVANE_TESTS_SUPPORT_PARSED_PROGRAM_H

#include <sstream>
#include <stdexcept>
#include <string>

#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/language/lparse_parser.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/output.h"
#include "grounder/output/text_writer.h"

namespace zorvane_test {

// Parses the text into the grounder and hands the grounder the output
// (null when the test only reads the statements). The statements the
// parser handed over outlive it.
inline void parseProgram(NS_MALTOR::Grounder* grounder, const std::string& text,
                         NS_MALTOR::NS_OUTPUT::Output* output) {
  std::istringstream in(text);
  std::ostringstream errors;
  NS_MALTOR::LparseParser parser(grounder, &in);
  parser.setErrorStream(&errors);
  if (!parser.parse(output)) {
    throw std::runtime_error("syntax error in: " + text + "\n" + errors.str());
  }
}

// Parses, prepares and grounds the text into the output as a run's
// grounding phase does, in a fresh Grounder with the extension ext (not
// owned, may be null).
inline void groundProgram(const std::string& text, NS_MALTOR::NS_OUTPUT::Output* output,
                          const GrounderOptions& options = GrounderOptions(),
                          Plenk::CSPSolver* ext = nullptr) {
  std::istringstream in(text);
  std::ostringstream errors;
  GroundingPhase phase(options, ext);
  if (!phase.read({&in}, output, &errors)) {
    throw std::runtime_error("syntax error in: " + text + "\n" + errors.str());
  }
  phase.ground();
}

// Grounds the text, with an extension in place as a run always has one,
// into a Writer over a string stream and gives what it wrote.
template <class Writer>
std::string groundWith(const std::string& text, const GrounderOptions& options) {
  Plenk::NerifSolver csp(false, false, false, 1, false);
  std::ostringstream out;
  Writer output(&out);
  groundProgram(text, &output, options, &csp);
  return out.str();
}

// The plain text of the grounding.
inline std::string groundText(const std::string& text,
                              const GrounderOptions& options = GrounderOptions()) {
  return groundWith<NS_MALTOR::NS_OUTPUT::LparseOutput>(text, options);
}

// The numeric Lparse text of the grounding.
inline std::string groundLparse(const std::string& text,
                                const GrounderOptions& options = GrounderOptions()) {
  return groundWith<NS_MALTOR::NS_OUTPUT::SmodelsOutput>(text, options);
}

}  // namespace zorvane_test

#endif
