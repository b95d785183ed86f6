// Exceptions of the option library.
//
// Every class derives from std::logic_error and composes its message when it
// is made, so what() is the text the user sees behind the application's error
// prefix. The library catches none of them.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_ERRORS_H
#define ZORVANE_APP_PROGRAM_OPTIONS_ERRORS_H

#include <stdexcept>
#include <string>
#include <vector>

namespace ProgramOptions {

// A name text given to the option adder with a misplaced comma or more than
// one character after it.
class BadOptionName : public std::logic_error {
 public:
  explicit BadOptionName(const std::string& name);
};

class UnknownOption : public std::logic_error {
 public:
  explicit UnknownOption(const std::string& name);
};

// A prefix that begins several keys; the candidates are listed one a line.
class AmbiguousOption : public std::logic_error {
 public:
  AmbiguousOption(const std::string& prefix, const std::vector<std::string>& candidates);
};

// A long or short name added twice to one group.
class DuplicateOption : public std::logic_error {
 public:
  DuplicateOption(const std::string& caption, const std::string& name);
  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }

 private:
  std::string name_;
  std::string caption_;
};

// A second value for an option that is not composing.
class MultipleOccurences : public std::logic_error {
 public:
  explicit MultipleOccurences(const std::string& name);
};

// A rejected value text, or a typed read of a value that has none or has
// another type; the thrower gives the whole message.
class BadValue : public std::logic_error {
 public:
  explicit BadValue(const std::string& message);
};

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_ERRORS_H
