#include "app/application.h"

#include <stdexcept>

#include "grounder/engine/grounder.h"

Application application;

Application::Application() = default;

Application::~Application() {
  solver.setCSPSolver(nullptr);
  // Kept to the end of the process (see the member).
  static_cast<void>(printRunGrounder.release());
}

std::istream& Application::getInput() {
  if (files.empty()) return std::cin;
  if (!inputFile.is_open()) {
    inputFile.open(files.front(), std::ios_base::in);
    // Peeking makes a name that opens but cannot be read, such as a
    // directory, fail here rather than read as an empty input.
    if (inputFile.is_open()) inputFile.peek();
    if (!inputFile.is_open() || inputFile.bad() || (inputFile.fail() && !inputFile.eof())) {
      inputFile.close();
      inputFile.clear();
      throw std::runtime_error("Can not read from '" + files.front() + "'");
    }
    // An empty file: the reader starts from a clean state and meets the end
    // itself.
    inputFile.clear();
  }
  return inputFile;
}
