/*
 * Moves the texts of a parse result into the value objects of its group's options and keeps those
 * objects by name. The group's options and the map share them, so a state flag set during one
 * store is seen by the next. Texts are handled before defaults, which go only to names that have
 * no entry yet.
 */
#include "app/program_options/option_values.h"

#include <set>

#include "app/program_options/errors.h"
#include "app/program_options/option_group.h"
#include "app/program_options/parser.h"

namespace ProgramOptions {

void OptionValues::store(const ParsedOptions& parsed) {
  const OptionGroup* group = parsed.group;
  if (!group) return;

  // Values given by an earlier store keep their values.
  std::set<std::string> kept;
  // Collected before the loop, so a name first stored by this call is not in the set and its
  // second text still reaches the check that throws.
  for (const auto& entry : values_) {
    if (!entry.second->isDefaulted() && !entry.second->isComposing()) kept.insert(entry.first);
  }

  for (const OptionPair& pair : parsed.pairs) {
    const std::string& name = pair.first;
    if (name.empty() || !group->contains(name) || kept.count(name) != 0) continue;
    const std::shared_ptr<ValueBase> value = group->find(name)->value();
    if (value->hasParsedValue() && !value->isComposing()) throw MultipleOccurences(name);
    if (!value->parse(pair.second)) {
      throw BadValue("'" + pair.second + "': invalid value for Option '" + name + "'");
    }
    values_.emplace(name, value);
  }

  for (const std::string& name : group->optionNames()) {
    if (values_.count(name) != 0) continue;
    const std::shared_ptr<ValueBase> value = group->find(name)->value();
    if (value->applyDefault()) values_.emplace(name, value);
  }
}

const std::shared_ptr<ValueBase>& OptionValues::get(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) throw UnknownOption(name);
  return it->second;
}

}  // namespace ProgramOptions
