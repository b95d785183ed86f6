#include "app/program_options/value_parsers.h"

#include <locale>
#include <sstream>

namespace ProgramOptions {

namespace {

// A stream over the text in the classic locale. Extraction catches whatever
// the locale facets throw and turns it into badbit; with badbit in the
// exception mask the original exception (std::bad_alloc above all) is
// rethrown instead of reading as a rejected number.
class NumberReader {
 public:
  explicit NumberReader(const std::string& text) : in_(text) {
    in_.imbue(std::locale::classic());
    in_.exceptions(std::ios_base::badbit);
  }

  template <class T>
  bool read(T& number) {
    return static_cast<bool>(in_ >> number);
  }

  // Only white space is left; skipping it uses the classic locale's set
  // (blank, tab, newline, vertical tab, form feed, carriage return).
  bool atEndAfterSpace() {
    char c;
    return !(in_ >> c);
  }

  bool atEnd() { return in_.peek() == std::char_traits<char>::eof(); }

  bool skipIf(char c) {
    if (in_.peek() != std::char_traits<char>::to_int_type(c)) return false;
    in_.get();
    return true;
  }

 private:
  std::istringstream in_;
};

template <class T>
bool parseNumber(const std::string& text, T& storage) {
  NumberReader reader(text);
  return reader.read(storage) && reader.atEndAfterSpace();
}

template <class T, class ElementParser>
bool parseList(const std::string& text, std::vector<T>& storage, ElementParser parseElement) {
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type comma = text.find(',', start);
    const std::string::size_type end = comma == std::string::npos ? text.size() : comma;
    T element{};
    if (!parseElement(text.substr(start, end - start), element)) return false;
    storage.push_back(std::move(element));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool parseString(const std::string& text, std::string& storage) {
  storage = text;
  return true;
}

bool parseBool(const std::string& text, bool& storage) {
  std::string word = text;
  for (char& c : word) c = lowerAscii(c);
  if (word.empty() || word == "true" || word == "1" || word == "yes" || word == "on") {
    storage = true;
    return true;
  }
  if (word == "false" || word == "0" || word == "no" || word == "off") {
    storage = false;
    return true;
  }
  return false;
}

bool parseInt(const std::string& text, int& storage) { return parseNumber(text, storage); }

bool parseDouble(const std::string& text, double& storage) { return parseNumber(text, storage); }

bool parseIntPair(const std::string& text, std::pair<int, int>& storage) {
  std::string copy = text;
  for (char& c : copy) {
    if (c == ',') c = ';';
  }
  NumberReader reader(copy);
  if (!reader.read(storage.first)) return false;
  if (reader.skipIf(';')) {
    return reader.read(storage.second) && reader.atEnd();
  }
  return reader.atEnd();
}

bool parseStringVector(const std::string& text, std::vector<std::string>& storage) {
  return parseList(text, storage, parseString);
}

bool parseDoubleVector(const std::string& text, std::vector<double>& storage) {
  return parseList(text, storage, parseDouble);
}

bool parseIntVector(const std::string& text, std::vector<int>& storage) {
  return parseList(text, storage, parseInt);
}

}  // namespace ProgramOptions
