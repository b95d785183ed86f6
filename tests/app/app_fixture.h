// Runs the option handling of a fresh Application on a command line, as the
// run sequence does: parse, check, apply to the solver.
#ifndef ZORVANE_TESTS_APP_APP_FIXTURE_H
#define ZORVANE_TESTS_APP_APP_FIXTURE_H

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/program_options/program_options.h"

namespace apptest {

struct OptionRun {
  std::unique_ptr<Application> app{new Application()};
  ProgramOptions::OptionValues store;
  std::ostringstream out;  // help, version and syntax texts
  bool parsed = false;
  bool applied = false;

  // The words after the program name.
  explicit OptionRun(const std::vector<std::string>& words) {
    std::vector<std::string> text{"zorvane"};
    text.insert(text.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : text) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    parsed = app->parseOptions(static_cast<int>(text.size()), argv.data(), out, store);
    if (parsed) applied = app->applySolverOptions(app->solver, store);
  }
};

}  // namespace apptest

#endif  // ZORVANE_TESTS_APP_APP_FIXTURE_H
