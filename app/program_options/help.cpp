/*
 * Turns option groups into help text: writeGroupHelp walks the sections through writeGroupLines,
 * which calls writeOptionHelp or another given writer for each option.
 */
#include "app/program_options/help.h"

#include <string>

namespace ProgramOptions {

namespace {

// Heads shorter than this are padded to it.
constexpr std::string::size_type helpColumn = 22;

}  // namespace

// Builds the head first because its length decides the padding: "  --number,-n <num>" has 19
// characters and gets 3 blanks. A head of 22 or more gets none, which also keeps the unsigned
// subtraction from wrapping.
void writeOptionHelp(std::ostream& out, const Option& option) {
  std::string head = "  --" + option.longName();
  if (!option.shortName().empty()) {
    head += ",-";
    head += option.shortName();
  }
  if (!option.value()->isImplicit()) {
    head += option.shortName().empty() ? '=' : ' ';
    head += option.argLabel();
  }
  out << head;
  if (option.description().empty()) return;
  if (head.size() < helpColumn) out << std::string(helpColumn - head.size(), ' ');
  out << " : " << option.description();
}

void writeGroupLines(const OptionGroup& group, std::ostream& out,
                     const OptionLineWriter& writeLine) {
  for (const OptionGroup::Section& section : group.sections()) {
    if (!section.caption.empty()) out << section.caption << std::endl;
    for (const std::shared_ptr<Option>& option : section.options) {
      writeLine(out, *option);
      out << '\n';
    }
  }
}

std::ostream& writeGroupHelp(std::ostream& out, const OptionGroup& group) {
  writeGroupLines(group, out, writeOptionHelp);
  return out;
}

}  // namespace ProgramOptions
