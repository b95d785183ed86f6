// Help text of option groups.
//
// One line per option: "  --long,-s <label>" (or "  --long=<label>" without
// a short name, no label for a flag), padded to 22 columns, then " : " and
// the description exactly as stored, line breaks and indentation included.
// Section captions are printed as stored; they carry their own line breaks.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_HELP_H
#define ZORVANE_APP_PROGRAM_OPTIONS_HELP_H

#include <functional>
#include <ostream>

#include "app/program_options/option.h"
#include "app/program_options/option_group.h"

namespace ProgramOptions {

using OptionLineWriter = std::function<void(std::ostream& out, const Option& option)>;

// One option's line, without a line break at its end.
void writeOptionHelp(std::ostream& out, const Option& option);

// Each section: its caption and a line break unless the caption is empty,
// then each option's line and a line break.
std::ostream& writeGroupHelp(std::ostream& out, const OptionGroup& group);

// The same walk with another writer for the option lines.
void writeGroupLines(const OptionGroup& group, std::ostream& out, const OptionLineWriter& writeLine);

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_HELP_H
