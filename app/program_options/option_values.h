// The store of parsed option values, keyed by long name.
//
// store parses each recorded text into its option's value object and then
// applies the defaults of the options not given. An option without a default
// that was not given stays absent, so count tells whether it was given.
// Several parse results may be stored one after the other: a value given
// earlier keeps priority, and a default stored earlier yields to a value
// given later.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_OPTION_VALUES_H
#define ZORVANE_APP_PROGRAM_OPTIONS_OPTION_VALUES_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "app/program_options/value.h"

namespace ProgramOptions {

struct ParsedOptions;

class OptionValues {
 public:
  using Map = std::map<std::string, std::shared_ptr<ValueBase>>;

  // Raises MultipleOccurences for a second text of an option that is not
  // composing and BadValue for a text that the option's parser rejects; the
  // values stored before that stay stored.
  void store(const ParsedOptions& parsed);

  std::size_t count(const std::string& name) const { return values_.count(name); }
  // Raises UnknownOption when nothing is stored under the name.
  const std::shared_ptr<ValueBase>& get(const std::string& name) const;

  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  void clear() { values_.clear(); }
  Map::const_iterator begin() const { return values_.begin(); }
  Map::const_iterator end() const { return values_.end(); }

 private:
  Map values_;
};

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_OPTION_VALUES_H
