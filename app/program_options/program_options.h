// The option library in one include: typed values, options, groups, the
// command-line and option-file parsers, the value store and the help writer.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_PROGRAM_OPTIONS_H
#define ZORVANE_APP_PROGRAM_OPTIONS_PROGRAM_OPTIONS_H

#include "app/program_options/errors.h"
#include "app/program_options/help.h"
#include "app/program_options/option.h"
#include "app/program_options/option_group.h"
#include "app/program_options/option_values.h"
#include "app/program_options/parser.h"
#include "app/program_options/value.h"
#include "app/program_options/value_parsers.h"

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_PROGRAM_OPTIONS_H
