/*
 * Turns ground rule text into token codes, one per call of lex. The first character selects the
 * token: punctuation is decided on the spot, while words, numbers and strings are scanned to their
 * end and their text is copied into value. Words go through the keyword tables before they count
 * as names.
 */
#include "grounder/language/plain_lparse_lexer.h"

#include <iterator>

namespace NS_MALTOR {

namespace {

// Longest fixed token text: "#minimize", "#maximize".
constexpr int64_t LOOKAHEAD = 9;

using Keyword = LparseScanner::Keyword;

// Words in any letter case; with "#" all but the last.
constexpr Keyword ANY_CASE_WORDS[] = {
    {"show", PlainToken::SHOW},         {"hide", PlainToken::HIDE},
    {"compute", PlainToken::COMPUTE},   {"minimize", PlainToken::MINIMIZE},
    {"maximize", PlainToken::MAXIMIZE}, {"not", PlainToken::NOT}};
// Doubles as the number of entries scanHashWord offers for matching, so "not" has to stay last in
// the table.
constexpr size_t NOT_INDEX = 5;  // "not" takes no "#"

constexpr Keyword LOWER_CASE_WORDS[] = {{"sum", PlainToken::SUM},
                                        {"count", PlainToken::COUNT},
                                        {"min", PlainToken::MIN},
                                        {"max", PlainToken::MAX}};

}  // namespace

int PlainLparseLexer::keyword() const {
  // Built from the same two tables, in the same order, as the lookup below; a change to one call
  // must be made in both.
  static constexpr KeywordIndex index(LOWER_CASE_WORDS, std::size(LOWER_CASE_WORDS),
                                       ANY_CASE_WORDS, std::size(ANY_CASE_WORDS));
  return LparseScanner::keyword(LOWER_CASE_WORDS, std::size(LOWER_CASE_WORDS), ANY_CASE_WORDS,
                                std::size(ANY_CASE_WORDS), index);
}

int PlainLparseLexer::scanHashWord() {
  if (int code = scanListedWord(ANY_CASE_WORDS, NOT_INDEX, true)) return code;
  return PlainToken::ERROR;
}

int PlainLparseLexer::lex(std::unique_ptr<std::string>& value) {
  using T = PlainToken;
  value.reset();
  for (;;) {
    // Set before fill, which discards everything in front of the token start; skipped layout thus
    // never piles up in the buffer.
    tokenStart_ = cursor_;
    if (limit_ - cursor_ < LOOKAHEAD) fill(LOOKAHEAD);
    char c = at(cursor_++);
    const Layout layout = skipLayout(c);
    if (layout == SKIPPED) continue;
    if (layout == END_OF_INPUT) return T::END;
    switch (c) {
      case '.': return T::DOT;
      case ',': return T::COMMA;
      case '-': return T::MINUS;
      case '/': return T::SLASH;
      case '(': return T::LPAREN;
      case ')': return T::RPAREN;
      case '|': return T::BAR;
      case '{': return T::LBRACE;
      case '}': return T::RBRACE;
      case '[': return T::LBRACK;
      case ']': return T::RBRACK;
      case '=': return T::ASSIGN;
      case ':':
        // Needs no refill: the lookahead covers this character, or the stream has ended and the
        // appended line break is read.
        if (at(cursor_) == '-') {
          ++cursor_;
          return T::IF;
        }
        return T::ERROR;
      case '#': return scanHashWord();
      case '"':
        if (!scanQuoted()) return T::ERROR;
        value.reset(new std::string(getToken()));
        return T::QUOTED_STRING;
      // A zero is a complete number, so "007" gives three NUMBER tokens, whereas "10" is scanned
      // whole below.
      case '0':
        value.reset(new std::string(1, '0'));
        return T::NUMBER;
      default: break;
    }
    if (c >= '1' && c <= '9') {
      scanDigits();
      value.reset(new std::string(getToken()));
      return T::NUMBER;
    }
    if (isLower(c) || c == '_' || isUpper(c)) {
      scanWord();
      // Tested before value is filled, so keywords leave it null.
      if (int code = keyword()) return code;
      value.reset(new std::string(getToken()));
      return isUpper(c) ? T::VARIABLE : T::IDENTIFIER;
    }
    return T::ERROR;
  }
}

}  // namespace NS_MALTOR
