/*
 * Turns an argument vector or an option file into name and text pairs. OptionParser::parse runs
 * the subclass's doParse, which resolves names through getOption and records through
 * addOptionValue, under the full long name even where a short or abbreviated one was given. A
 * parser serves one pass, since pairs_ and the position in the input are never reset. Errors leave
 * as exceptions, and by then the command-line parser has already cut the consumed words from the
 * caller's vector.
 */
#include "app/program_options/parser.h"

#include <stdexcept>

#include "app/program_options/errors.h"

namespace ProgramOptions {

ParsedOptions OptionParser::parse() {
  doParse();
  ParsedOptions result;
  result.group = group_;
  result.pairs = pairs_;
  return result;
}

void OptionParser::addOptionValue(const std::string& name, const std::string& value) {
  pairs_.emplace_back(name, value);
}

std::shared_ptr<Option> OptionParser::getOption(const std::string& name, OptionType type) const {
  if (name.empty()) return nullptr;
  if (type == SHORT_NAME) {
    const std::string key = "-" + name;
    if (group_->contains(key)) return group_->find(key);
  } else {
    // The exact test comes first because findPrefix rejects several keys even when one equals the
    // name: with num and number indexed, num would be ambiguous. The count test keeps findPrefix
    // from raising UnknownOption for a name that allowUnregistered_ lets pass.
    if (group_->contains(name)) return group_->find(name);
    if (group_->countPrefix(name) != 0) return group_->findPrefix(name);
  }
  if (allowUnregistered_) return nullptr;
  throw UnknownOption(name);
}

TokenClass classifyToken(const char* word) {
  if (!word || word[0] != '-' || word[1] == '\0') return OTHER_WORD;
  if (word[1] != '-') return SHORT_OPTION;
  return word[2] == '\0' ? END_OF_OPTIONS : LONG_OPTION;
}

namespace {

bool looksLikeOption(const char* word) { return word[0] == '-' && word[1] != '\0'; }

bool isFlag(const Option& option) { return option.value()->isImplicit(); }

// One pass over the argument vector. Invariant: every word still in the
// vector before index_ was examined and kept; consumed words are removed at
// once, so index_ always points at the first word not yet taken.
class CommandLineParser : public OptionParser {
 public:
  CommandLineParser(const OptionGroup& group, bool allowUnregistered, int& argc, char** argv,
                    const PositionalParser& positional)
      : OptionParser(group, allowUnregistered), argc_(&argc), argv_(argv), positional_(positional) {}

 private:
  void doParse() override {
    bool endOfOptions = false;
    while (!endOfOptions && takeNextWord()) {
      switch (classifyToken(current_)) {
        case END_OF_OPTIONS:
          endOfOptions = true;
          break;
        case OTHER_WORD:
          if (positional_) {
            positional_(*this, current_);
            removeWords(1);
          }
          break;
        case LONG_OPTION:
          parseLongOption(current_ + 2);
          break;
        case SHORT_OPTION:
          parseShortOption(current_ + 1);
          break;
      }
    }
    current_ = nullptr;
  }

  // text is the word after its two dashes.
  void parseLongOption(const std::string& text) {
    const std::string::size_type eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    const std::shared_ptr<Option> option = getOption(name, LONG_NAME);
    if (!option) return;
    // A flag does not take the next word, but it records a text attached with =, so --quiet=no
    // passes on no. For other options an empty text after = counts as none, and --number= 5 takes
    // the word 5.
    if (isFlag(*option) || !value.empty()) {
      addOptionValue(option->longName(), value);
      removeWords(1);
      return;
    }
    takeValueWord(*option, "--" + text);
  }

  // letters is the word after its dash: at least one character, the first
  // not a dash.
  void parseShortOption(const std::string& letters) {
    const std::shared_ptr<Option> option = getOption(letters.substr(0, 1), SHORT_NAME);
    if (!option) return;
    if (letters.size() == 1) {
      if (isFlag(*option)) {
        addOptionValue(option->longName(), std::string());
        removeWords(1);
      } else {
        takeValueWord(*option, "-" + letters);
      }
      return;
    }
    if (!isFlag(*option)) {
      addOptionValue(option->longName(), letters.substr(1));
      removeWords(1);
      return;
    }
    addOptionValue(option->longName(), std::string());
    // Every further letter must be a flag too: with flags q and v, -qv records both, while -qn5
    // raises the error if n needs a value. The word is removed once, after the whole group is
    // recorded.
    for (std::string::size_type i = 1; i < letters.size(); ++i) {
      const std::string letter = letters.substr(i, 1);
      const std::shared_ptr<Option> next = getOption(letter, SHORT_NAME);
      if (!next || !isFlag(*next)) {
        throw std::runtime_error("illegal option '" + letter + "' in -" + letters);
      }
      addOptionValue(next->longName(), std::string());
    }
    removeWords(1);
  }

  // The option needs a value and none is attached to its word: the next word
  // is the value unless it looks like an option; at the end the value is
  // empty, for the option's parser to judge.
  void takeValueWord(const Option& option, const std::string& optionText) {
    if (!takeNextWord()) {
      addOptionValue(option.longName(), std::string());
      removeWords(1);
      return;
    }
    // A value beginning with a dash must be attached: -n -1 raises the error, while -n-1 or
    // --number=-1 records -1. A lone dash is accepted as a value.
    if (looksLikeOption(current_)) {
      throw std::runtime_error("required parameter missing after " + optionText);
    }
    addOptionValue(option.longName(), current_);
    removeWords(2);
  }

  // A null entry before argc ends the words as the terminator would.
  bool takeNextWord() {
    if (argv_ && index_ < *argc_ && argv_[index_]) {
      current_ = argv_[index_++];
      return true;
    }
    current_ = nullptr;
    return false;
  }

  // Removes the n words before index_, moving the later ones and the
  // terminating null pointer down.
  void removeWords(int n) {
    // The bound includes the entry at argc, so the null pointer moves too. With p, -n, 5, f and
    // index_ 3, removing two words copies f to place 1 and null to place 2, leaving argc 2 and
    // index_ 1.
    for (int i = index_ - n; i + n <= *argc_; ++i) argv_[i] = argv_[i + n];
    *argc_ -= n;
    index_ -= n;
  }

  const char* current_ = nullptr;
  int index_ = 1;
  int* argc_;
  char** argv_;
  const PositionalParser& positional_;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

class CfgFileParser : public OptionParser {
 public:
  CfgFileParser(std::istream& in, const OptionGroup& group, bool allowUnregistered)
      : OptionParser(group, allowUnregistered), in_(&in) {}

 private:
  void doParse() override {
    std::string line;
    while (std::getline(*in_, line)) {
      line = trimmed(line);
      if (line.empty() || line[0] == '#') {
        endPending();
        continue;
      }
      // Only the first = splits, so path = a=b gives the value a=b. A line meant as a continuation
      // starts a new option if it contains =.
      const std::string::size_type eq = line.find('=');
      if (eq != std::string::npos) {
        endPending();
        std::string::size_type nameEnd = eq;
        while (nameEnd > 0 && isBlank(line[nameEnd - 1])) --nameEnd;
        std::string::size_type valueStart = eq + 1;
        while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
        pendingName_ = line.substr(0, nameEnd);
        pendingValue_ = line.substr(valueStart);
        pending_ = true;
        continue;
      }
      if (!pending_) throw std::runtime_error("illegal option file format");
      pendingValue_ += ' ';
      pendingValue_ += line;
    }
    endPending();
  }

  static std::string trimmed(const std::string& line) {
    std::string::size_type first = 0;
    std::string::size_type last = line.size();
    while (first < last && isBlank(line[first])) ++first;
    while (last > first && isBlank(line[last - 1])) --last;
    return line.substr(first, last - first);
  }

  void endPending() {
    if (!pending_) return;
    pending_ = false;
    // Null means an empty name, or an unregistered one that is allowed; the option is then dropped
    // together with its continuation lines.
    if (const std::shared_ptr<Option> option = getOption(pendingName_, LONG_NAME)) {
      addOptionValue(option->longName(), pendingValue_);
    }
  }

  std::istream* in_;
  bool pending_ = false;
  std::string pendingName_;
  std::string pendingValue_;
};

}  // namespace

ParsedOptions parseCommandLine(int& argc, char** argv, const OptionGroup& group,
                               bool allowUnregistered, const PositionalParser& positional) {
  CommandLineParser parser(group, allowUnregistered, argc, argv, positional);
  return parser.parse();
}

ParsedOptions parseCfgFile(std::istream& in, const OptionGroup& group, bool allowUnregistered) {
  CfgFileParser parser(in, group, allowUnregistered);
  return parser.parse();
}

}  // namespace ProgramOptions
