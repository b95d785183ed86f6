#include "grounder/language/plain_lparse_lexer.h"

#include <cstring>

#include "grounder/engine/maltor_exception.h"

namespace NS_MALTOR {

namespace {

// Longest fixed token text: "#minimize", "#maximize".
constexpr int64_t LOOKAHEAD = 9;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isLower(c) || isUpper(c) || isDigit(c) || c == '_'; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

struct Keyword {
  const char* text;
  int code;
};

constexpr size_t MIN_WORD = 3;
constexpr size_t MAX_WORD = 8;

// Words in any letter case; with "#" all but the last.
constexpr Keyword ANY_CASE_WORDS[] = {
    {"show", PlainToken::SHOW},         {"hide", PlainToken::HIDE},
    {"compute", PlainToken::COMPUTE},   {"minimize", PlainToken::MINIMIZE},
    {"maximize", PlainToken::MAXIMIZE}, {"not", PlainToken::NOT}};
constexpr int NOT_INDEX = 5;  // "not" takes no "#"

constexpr Keyword LOWER_CASE_WORDS[] = {{"sum", PlainToken::SUM},
                                        {"count", PlainToken::COUNT},
                                        {"min", PlainToken::MIN},
                                        {"max", PlainToken::MAX}};

}  // namespace

bool PlainLparseLexer::startsWithAnyCase(int64_t pos, const char* word) const {
  for (; *word; ++word, ++pos) {
    if (toLower(at(pos)) != *word) return false;  // the final line break ends the loop in view
  }
  return true;
}

int PlainLparseLexer::keyword() const {
  size_t length = static_cast<size_t>(cursor_ - tokenStart_);
  if (length < MIN_WORD || length > MAX_WORD) return 0;
  const char* text = buffer_.get() + tokenStart_;
  if (isLower(text[0])) {
    for (const Keyword& k : LOWER_CASE_WORDS) {
      if (std::strlen(k.text) == length && std::memcmp(k.text, text, length) == 0) return k.code;
    }
  }
  for (const Keyword& k : ANY_CASE_WORDS) {
    if (std::strlen(k.text) != length) continue;
    size_t i = 0;
    while (i < length && toLower(text[i]) == k.text[i]) ++i;
    if (i == length) return k.code;
  }
  return 0;
}

void PlainLparseLexer::scanWord() {
  for (;;) {
    if (cursor_ == limit_) fill(1);
    if (!isWordChar(at(cursor_))) return;
    ++cursor_;
  }
}

int PlainLparseLexer::scanHashWord() {
  for (int i = 0; i < NOT_INDEX; ++i) {
    const Keyword& k = ANY_CASE_WORDS[i];
    if (startsWithAnyCase(cursor_, k.text)) {
      cursor_ += static_cast<int64_t>(std::strlen(k.text));
      return k.code;
    }
  }
  return PlainToken::ERROR;
}

void PlainLparseLexer::skipBlockComment() {
  int depth = 1;
  for (;;) {
    if (limit_ - cursor_ < 2) {
      tokenStart_ = cursor_;  // the comment text is never needed again
      fill(2);
    }
    char c = at(cursor_);
    if (c == '%' && at(cursor_ + 1) == '*') {
      cursor_ += 2;
      ++depth;
    } else if (c == '*' && at(cursor_ + 1) == '%') {
      cursor_ += 2;
      if (--depth == 0) return;
    } else if (c == '\n') {
      ++cursor_;
      if (cursor_ == endOfData_) throw MaltorException("error: unclosed block comment");
      newline();
    } else {
      ++cursor_;
    }
  }
}

void PlainLparseLexer::skipLineComment() {
  for (;;) {
    if (cursor_ == limit_) {
      tokenStart_ = cursor_;
      fill(1);
    }
    if (at(cursor_++) == '\n') return;
  }
}

int PlainLparseLexer::lex(std::unique_ptr<std::string>& value) {
  using T = PlainToken;
  value.reset();
  for (;;) {
    tokenStart_ = cursor_;
    if (limit_ - cursor_ < LOOKAHEAD) fill(LOOKAHEAD);
    char c = at(cursor_++);
    switch (c) {
      case ' ':
      case '\t':
      case '\r': continue;
      case '\n':
        if (cursor_ == endOfData_) return T::END;
        newline();
        continue;
      case '%':
        if (at(cursor_) == '*') {
          ++cursor_;
          skipBlockComment();
          continue;
        }
        skipLineComment();
        if (cursor_ == endOfData_) {
          tokenStart_ = cursor_ - 1;
          return T::END;
        }
        newline();
        continue;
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
        if (at(cursor_) == '-') {
          ++cursor_;
          return T::IF;
        }
        return T::ERROR;
      case '#': return scanHashWord();
      case '"':
        for (;;) {
          if (cursor_ == limit_) fill(1);
          char d = at(cursor_);
          if (d == '\n') {
            // No closing quote on this line: the quote alone is an error.
            cursor_ = tokenStart_ + 1;
            return T::ERROR;
          }
          ++cursor_;
          if (d == '"') break;
        }
        value.reset(new std::string(getToken()));
        return T::QUOTED_STRING;
      case '0':
        value.reset(new std::string(1, '0'));
        return T::NUMBER;
      default: break;
    }
    if (c >= '1' && c <= '9') {
      for (;;) {
        if (cursor_ == limit_) fill(1);
        if (!isDigit(at(cursor_))) break;
        ++cursor_;
      }
      value.reset(new std::string(getToken()));
      return T::NUMBER;
    }
    if (isLower(c) || c == '_' || isUpper(c)) {
      scanWord();
      if (int code = keyword()) return code;
      value.reset(new std::string(getToken()));
      return isUpper(c) ? T::VARIABLE : T::IDENTIFIER;
    }
    return T::ERROR;
  }
}

}  // namespace NS_MALTOR
