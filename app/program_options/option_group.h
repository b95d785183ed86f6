// Option groups: captioned sections of options and a name index.
//
// The index maps every long name, and "-" followed by every short name, to
// the option's place (section, position in section). Keys are ordered by
// plain byte order, so all keys that begin with a prefix of characters below
// 127 form one contiguous range; abbreviated long names are resolved from
// that range. A group is built once by the option table and read afterwards.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_OPTION_GROUP_H
#define ZORVANE_APP_PROGRAM_OPTIONS_OPTION_GROUP_H

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program_options/option.h"

namespace ProgramOptions {

class OptionGroup;

// Adds options to the first section of its group, one call each:
//   group.addOptions()("number,n", value<int>(&n), "Models to compute", "<num>")
//                     ("quiet,q", flagValue(&quiet), "Do not print models");
class OptionAdder {
 public:
  explicit OptionAdder(OptionGroup& group) : group_(&group) {}

  // name is "long" or "long,c" with a one-character short name c. The adder
  // takes ownership of value, also when it raises BadOptionName or
  // DuplicateOption. A null description is empty; a null label is "<arg>".
  OptionAdder& operator()(const char* name, ValueBase* value, const char* description = nullptr,
                          const char* argLabel = nullptr);

 private:
  OptionGroup* group_;
};

class OptionGroup {
 public:
  struct Section {
    std::string caption;
    // In the order added.
    std::vector<std::shared_ptr<Option>> options;
  };
  using Index = std::map<std::string, std::pair<int32_t, int32_t>>;
  using IndexRange = std::pair<Index::const_iterator, Index::const_iterator>;

  // One section with this caption and no options.
  explicit OptionGroup(const std::string& caption = std::string());

  OptionAdder addOptions() { return OptionAdder(*this); }

  // Appends the option to the given section. A long or short name already
  // indexed raises DuplicateOption, and the group is then left unchanged.
  void addOption(const std::shared_ptr<Option>& option, int32_t section);

  // Appends a copy of each of other's sections holding the same options.
  // Adding a group to itself changes nothing.
  OptionGroup& addGroup(const OptionGroup& other);

  // The exact key is indexed.
  bool contains(const std::string& name) const;
  // The option of the exact key; raises UnknownOption.
  std::shared_ptr<Option> find(const std::string& name) const;

  // The keys from prefix up to prefix followed by character 127.
  IndexRange prefixRange(const std::string& prefix) const;
  int32_t countPrefix(const std::string& prefix) const;
  // The only option of the prefix range; raises UnknownOption when the range
  // is empty and AmbiguousOption when it holds several keys, even if one of
  // them equals the prefix.
  std::shared_ptr<Option> findPrefix(const std::string& prefix) const;

  std::set<std::string> optionNames() const;

  int32_t size() const { return optionCount_; }
  bool empty() const { return optionCount_ == 0; }
  // The caption of the first section.
  const std::string& caption() const { return sections_.front().caption; }
  const std::vector<Section>& sections() const { return sections_; }

 private:
  const std::shared_ptr<Option>& optionAt(const std::pair<int32_t, int32_t>& place) const {
    return sections_[static_cast<std::size_t>(place.first)]
        .options[static_cast<std::size_t>(place.second)];
  }

  // Never empty.
  std::vector<Section> sections_;
  Index index_;
  int32_t optionCount_ = 0;
};

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_OPTION_GROUP_H
