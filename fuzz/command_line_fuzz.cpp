// libFuzzer target: arbitrary bytes cut at NUL or newline bytes into the
// words of a command line, parsed by Application::parseOptions on a fresh
// store. Option errors return false; every sanitizer report or escaping
// exception is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/program_options/option_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"zorvane"};
  std::string word;
  for (size_t i = 0; i != size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  application.resetOptions();
  ProgramOptions::OptionValues store;
  std::ostringstream out;
  application.parseOptions(static_cast<int>(words.size()), argv.data(), out, store);
  return 0;
}
