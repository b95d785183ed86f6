/*
 * Builds option groups and looks options up by name. The adder splits a name text and passes the
 * new option to addOption, which places it in a section and enters its keys in one sorted index;
 * addGroup takes the same path for each option of another group. The index holds places, not
 * options, so options must keep their position within a section.
 */
#include "app/program_options/option_group.h"

#include <iterator>
#include <stdexcept>

#include "app/program_options/errors.h"

namespace ProgramOptions {

OptionAdder& OptionAdder::operator()(const char* name, ValueBase* value, const char* description,
                                     const char* argLabel) {
  // Takes ownership first, so the value is freed if a name check below throws.
  std::shared_ptr<ValueBase> owned(value);
  const std::string text = name ? name : "";
  std::string longName = text;
  std::string shortName;
  const std::string::size_type comma = text.find(',');
  if (comma != std::string::npos) {
    // Exactly one character has to follow the comma: "number,n" has its comma at 6 and size 8.
    if (comma == 0 || text.size() != comma + 2) throw BadOptionName(text);
    longName = text.substr(0, comma);
    shortName = text.substr(comma + 1);
  }
  if (longName.empty()) throw BadOptionName(text);
  auto option = std::make_shared<Option>(longName, shortName, description ? description : "",
                                         argLabel ? argLabel : "<arg>", std::move(owned));
  group_->addOption(option, 0);
  return *this;
}

OptionGroup::OptionGroup(const std::string& caption) : sections_(1) {
  sections_[0].caption = caption;
}

void OptionGroup::addOption(const std::shared_ptr<Option>& option, int32_t section) {
  if (!option) throw std::invalid_argument("no option to add");
  Section& target = sections_.at(static_cast<std::size_t>(section));
  const std::pair<int32_t, int32_t> place(section, static_cast<int32_t>(target.options.size()));
  // The dash keeps short keys apart from long names in the shared index: "-n" is not found under
  // the prefix "n".
  const std::string shortKey = option->shortName().empty() ? std::string() : "-" + option->shortName();
  // Both keys are tested before either is indexed, so that a rejected option
  // leaves no key behind that points past the end of its section.
  if ((!shortKey.empty() && (contains(shortKey) || shortKey == option->longName())) ||
      contains(option->longName())) {
    throw DuplicateOption(caption(), option->longName());
  }
  target.options.push_back(option);
  if (!shortKey.empty()) index_.emplace(shortKey, place);
  index_.emplace(option->longName(), place);
  ++optionCount_;
}

OptionGroup& OptionGroup::addGroup(const OptionGroup& other) {
  // Adding a group to itself would grow sections_ while the loop runs over it.
  if (&other == this) return *this;
  for (const Section& section : other.sections_) {
    sections_.push_back(Section{section.caption, {}});
    const int32_t target = static_cast<int32_t>(sections_.size() - 1);
    for (const std::shared_ptr<Option>& option : section.options) addOption(option, target);
  }
  return *this;
}

bool OptionGroup::contains(const std::string& name) const { return index_.count(name) != 0; }

std::shared_ptr<Option> OptionGroup::find(const std::string& name) const {
  const auto it = index_.find(name);
  if (it == index_.end()) {
    throw UnknownOption(caption().empty() ? name : caption() + "::" + name);
  }
  return optionAt(it->second);
}

OptionGroup::IndexRange OptionGroup::prefixRange(const std::string& prefix) const {
  // Keys are sorted, so those with the prefix lie together. For "lo" the range ends after
  // "lo\x7f", which sorts behind "loops" and other keys that go on with a lower character. An
  // empty prefix begins at the first key.
  return IndexRange(index_.lower_bound(prefix), index_.upper_bound(prefix + '\x7f'));
}

int32_t OptionGroup::countPrefix(const std::string& prefix) const {
  const IndexRange range = prefixRange(prefix);
  return static_cast<int32_t>(std::distance(range.first, range.second));
}

std::shared_ptr<Option> OptionGroup::findPrefix(const std::string& prefix) const {
  const IndexRange range = prefixRange(prefix);
  if (range.first == range.second) throw UnknownOption(prefix);
  // One match is enough, so a unique beginning can stand for the full name. An exact key gets no
  // preference over longer ones; find is the exact lookup.
  if (std::next(range.first) == range.second) return optionAt(range.first->second);
  std::vector<std::string> candidates;
  for (auto it = range.first; it != range.second; ++it) candidates.push_back(it->first);
  throw AmbiguousOption(prefix, candidates);
}

std::set<std::string> OptionGroup::optionNames() const {
  std::set<std::string> names;
  for (const Section& section : sections_) {
    for (const std::shared_ptr<Option>& option : section.options) names.insert(option->longName());
  }
  return names;
}

}  // namespace ProgramOptions
