/*
 * Checks an option's names and value at construction, so that a finished Option needs no further
 * tests.
 */
#include "app/program_options/option.h"

#include <stdexcept>
#include <utility>

namespace ProgramOptions {

Option::Option(const std::string& longName, const std::string& shortName,
               const std::string& description, const std::string& argLabel,
               std::shared_ptr<ValueBase> value)
    : longName_(longName),
      shortName_(shortName),
      description_(description),
      argLabel_(argLabel),
      value_(std::move(value)) {
  if (longName_.empty() || shortName_.size() > 1) {
    throw BadOptionName(shortName_.empty() ? longName_ : longName_ + "," + shortName_);
  }
  // Tests the member, as the parameter is already null after the move above.
  if (!value_) throw std::invalid_argument("option without value: " + longName_);
}

}  // namespace ProgramOptions
