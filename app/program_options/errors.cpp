/*
 * Composes each message inside the constructor's initializer list, because std::logic_error takes
 * its text only at construction.
 */
#include "app/program_options/errors.h"

namespace ProgramOptions {

namespace {

// A separate function, since the loop over the candidates cannot stand in an initializer list.
// Each candidate gets its own line, indented by two blanks.
std::string ambiguityText(const std::string& prefix, const std::vector<std::string>& candidates) {
  std::string text = "ambiguous option: '" + prefix + "' could be:";
  for (const std::string& candidate : candidates) {
    text += "\n  ";
    text += candidate;
  }
  return text;
}

}  // namespace

BadOptionName::BadOptionName(const std::string& name)
    : std::logic_error("bad option name: " + name) {}

UnknownOption::UnknownOption(const std::string& name)
    : std::logic_error("unknown option: " + name) {}

AmbiguousOption::AmbiguousOption(const std::string& prefix,
                                 const std::vector<std::string>& candidates)
    : std::logic_error(ambiguityText(prefix, candidates)) {}

// The message uses the parameters, not name_ and caption_, because the base class is initialized
// before the members.
DuplicateOption::DuplicateOption(const std::string& caption, const std::string& name)
    : std::logic_error(caption + " - Duplicate Option: '" + name + "'"),
      name_(name),
      caption_(caption) {}

MultipleOccurences::MultipleOccurences(const std::string& name)
    : std::logic_error("multiple occurences: Option '" + name + "'") {}

BadValue::BadValue(const std::string& message) : std::logic_error(message) {}

}  // namespace ProgramOptions
