// One option: its names, help text, argument label and value object.
//
// Options are shared: a group that takes over another group's sections holds
// the same Option objects, and the value store shares the value object.
// Every option has a non-empty long name and a value object, since the
// parsers and the store address options by long name and always consult the
// value.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_OPTION_H
#define ZORVANE_APP_PROGRAM_OPTIONS_OPTION_H

#include <memory>
#include <string>

#include "app/program_options/value.h"

namespace ProgramOptions {

class Option {
 public:
  // Raises BadOptionName for an empty long name or a short name longer than
  // one character, std::invalid_argument for a null value.
  Option(const std::string& longName, const std::string& shortName,
         const std::string& description, const std::string& argLabel,
         std::shared_ptr<ValueBase> value);

  const std::string& longName() const { return longName_; }
  // Empty or exactly one character.
  const std::string& shortName() const { return shortName_; }
  const std::string& description() const { return description_; }
  const std::string& argLabel() const { return argLabel_; }
  const std::shared_ptr<ValueBase>& value() const { return value_; }

 private:
  std::string longName_;
  std::string shortName_;
  std::string description_;
  std::string argLabel_;
  std::shared_ptr<ValueBase> value_;
};

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_OPTION_H
