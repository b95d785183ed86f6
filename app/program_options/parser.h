// Parsing command lines and option files into (option name, value text)
// pairs against an option group.
//
// The parsers only resolve names and cut value texts; the texts are parsed
// into typed values later, by OptionValues::store. The command-line parser
// accepts long options by any unique prefix (an exact name wins), values
// after "=" or as the next word, grouped one-letter flags behind one dash
// and "--" as the end of option processing; it removes the words it
// consumes from the caller's argument vector.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_PARSER_H
#define ZORVANE_APP_PROGRAM_OPTIONS_PARSER_H

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_options/option_group.h"

namespace ProgramOptions {

using OptionPair = std::pair<std::string, std::string>;

struct ParsedOptions {
  // Not owned; null means nothing was parsed.
  const OptionGroup* group = nullptr;
  // (long name, value text) in the order recorded; the text of a flag given
  // without "=" is empty.
  std::vector<OptionPair> pairs;
};

class OptionParser {
 public:
  enum OptionType { SHORT_NAME, LONG_NAME };

  OptionParser(const OptionGroup& group, bool allowUnregistered)
      : group_(&group), allowUnregistered_(allowUnregistered) {}
  virtual ~OptionParser() {}

  ParsedOptions parse();

  // Public for the positional callback, which records through it.
  void addOptionValue(const std::string& name, const std::string& value);

  // The option of a short name (exact key "-" + name) or of a long name (an
  // exact key, else the only key that begins with it). Not found: null when
  // unregistered names are allowed, else UnknownOption with the name. An
  // empty name gives null. A long name that begins several keys raises
  // AmbiguousOption.
  std::shared_ptr<Option> getOption(const std::string& name, OptionType type) const;

 protected:
  virtual void doParse() = 0;

  const OptionGroup* group_;
  std::vector<OptionPair> pairs_;
  bool allowUnregistered_;
};

// Called for every word that is not an option; it records through
// OptionParser::addOptionValue.
using PositionalParser = std::function<void(OptionParser& parser, const std::string& word)>;

enum TokenClass : int32_t { SHORT_OPTION = 0, LONG_OPTION = 1, END_OF_OPTIONS = 2, OTHER_WORD = 3 };

// "-x..." (x not a dash) short; "--name..." long; exactly "--" the end of
// options; everything else (a lone dash, the empty word, no leading dash)
// another word. A null pointer is another word.
TokenClass classifyToken(const char* word);

// Parses argv[1 .. argc-1]; argv[argc] must be null. On return argc and argv
// describe the words not consumed: argv[0], words skipped for want of a
// positional callback, unresolved options when unregistered names are
// allowed, and "--" with everything after it; argv[argc] is null again.
ParsedOptions parseCommandLine(int& argc, char** argv, const OptionGroup& group,
                               bool allowUnregistered = false,
                               const PositionalParser& positional = nullptr);

// Lines "name = value"; a following line without "=" continues the value
// after a blank; an empty line or one beginning with "#" ends the option.
ParsedOptions parseCfgFile(std::istream& in, const OptionGroup& group,
                           bool allowUnregistered = false);

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_PARSER_H
