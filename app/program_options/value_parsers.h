// The default text parsers of the typed option values.
//
// Each parser reads the whole text into the storage and returns false when
// it does not accept the text. Numbers are read by formatted stream
// extraction in the classic "C" locale, so a number outside its type's range
// is rejected rather than wrapped or truncated. Parsers write as they read: a
// rejected text may leave the storage partly written. An allocation failure
// propagates as std::bad_alloc; it is never reported as a rejected text.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_VALUE_PARSERS_H
#define ZORVANE_APP_PROGRAM_OPTIONS_VALUE_PARSERS_H

#include <string>
#include <utility>
#include <vector>

namespace ProgramOptions {

// Copies the text; always accepts.
bool parseString(const std::string& text, std::string& storage);

// Case-insensitive; the empty text, "true", "1", "yes" and "on" give true,
// "false", "0", "no" and "off" give false. Other words leave the storage
// unchanged.
bool parseBool(const std::string& text, bool& storage);

// One number with white space around it and nothing else.
bool parseInt(const std::string& text, int& storage);
bool parseDouble(const std::string& text, double& storage);

// "a" sets the first member and keeps the second; "a,b" or "a;b" (white
// space allowed after the separator only) sets both.
bool parseIntPair(const std::string& text, std::pair<int, int>& storage);

// Split at every comma and append each piece; the storage is not cleared, so
// repeated occurrences add up. The first rejected piece ends the parse.
bool parseStringVector(const std::string& text, std::vector<std::string>& storage);
bool parseDoubleVector(const std::string& text, std::vector<double>& storage);
bool parseIntVector(const std::string& text, std::vector<int>& storage);

// The default parser of each value type, chosen by overload.
inline bool parseDefault(const std::string& text, std::string& s) { return parseString(text, s); }
inline bool parseDefault(const std::string& text, bool& s) { return parseBool(text, s); }
inline bool parseDefault(const std::string& text, int& s) { return parseInt(text, s); }
inline bool parseDefault(const std::string& text, double& s) { return parseDouble(text, s); }
inline bool parseDefault(const std::string& text, std::pair<int, int>& s) {
  return parseIntPair(text, s);
}
inline bool parseDefault(const std::string& text, std::vector<std::string>& s) {
  return parseStringVector(text, s);
}
inline bool parseDefault(const std::string& text, std::vector<double>& s) {
  return parseDoubleVector(text, s);
}
inline bool parseDefault(const std::string& text, std::vector<int>& s) {
  return parseIntVector(text, s);
}

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_VALUE_PARSERS_H
