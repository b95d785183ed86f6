// LparseScanner: the scanning steps the lexers of the rule language and of
// ground text share. Both read words of letters, digits and "_", line
// comments from "%" and nested block comments "%* ... *%", and look their
// words up in small keyword tables, lower-case ones matched exactly and
// any-case ones with letter case ignored.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LPARSE_SCANNER_H
#define ZORVANE_GROUNDER_LANGUAGE_LPARSE_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "grounder/language/maltor_lexer.h"

namespace NS_MALTOR {

class LparseScanner : public MaltorLexer {
 public:
  struct Keyword {
    constexpr Keyword(const char* word, int tokenCode)
        : text(word), code(tokenCode), length(std::char_traits<char>::length(word)) {}
    const char* text;  // lower case
    int code;
    size_t length;  // of text
  };
  // Which word lengths the keywords of the given tables have, by first
  // letter: most words are ruled out by their first letter and length
  // before any table is searched.
  struct KeywordIndex {
    static constexpr size_t MAX_LENGTH = 15;
    constexpr KeywordIndex(const Keyword* lower, size_t lowerCount, const Keyword* anyCase,
                           size_t anyCaseCount)
        : lengths{} {
      for (size_t i = 0; i < lowerCount; ++i) add(lower[i]);
      for (size_t i = 0; i < anyCaseCount; ++i) add(anyCase[i]);
    }
    // May a word of that length starting with the lower-case letter be one?
    constexpr bool mayBe(char letter, size_t length) const {
      return length <= MAX_LENGTH && ((lengths[letter - 'a'] >> length) & 1u) != 0;
    }
    // Words start with a lower-case letter; a longer word fails compilation.
    constexpr void add(const Keyword& word) {
      uint16_t& entry = lengths[word.text[0] - 'a'];
      entry = word.length <= MAX_LENGTH ? static_cast<uint16_t>(entry | (1u << word.length))
                                        : throw "keyword longer than MAX_LENGTH";
    }
    uint16_t lengths[26];  // bit n of a letter's entry: a word of n characters
  };

  LparseScanner() : MaltorLexer(nullptr) {}

 protected:
  static bool isLower(char c) { return c >= 'a' && c <= 'z'; }
  static bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isWordChar(char c) { return isLower(c) || isUpper(c) || isDigit(c) || c == '_'; }
  static char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

  enum Layout { TOKEN, SKIPPED, END_OF_INPUT };
  // c has just been read (the cursor stands behind it): steps over a blank,
  // a line break or a comment starting with c. END_OF_INPUT when that ends
  // the stream (the token text is then the final line break), TOKEN when c
  // starts a token.
  Layout skipLayout(char c) {
    switch (c) {
      case ' ':
      case '\t':
      case '\r': return SKIPPED;
      case '\n':
        if (cursor_ == endOfData_) return END_OF_INPUT;
        newline();
        return SKIPPED;
      case '%':
        if (at(cursor_) == '*') {
          ++cursor_;
          skipBlockComment();
          return SKIPPED;
        }
        skipLineComment();
        if (cursor_ == endOfData_) {
          tokenStart_ = cursor_ - 1;
          return END_OF_INPUT;
        }
        newline();
        return SKIPPED;
      default: return TOKEN;
    }
  }
  // The cursor stands behind an opening quote: steps over the string and
  // its closing quote. False, the cursor behind the opening quote, when the
  // line ends first (the quote alone is then an error token).
  bool scanQuoted() {
    for (;;) {
      if (cursor_ == limit_) fill(1);
      char d = at(cursor_);
      if (d == '\n') {
        cursor_ = tokenStart_ + 1;
        return false;
      }
      ++cursor_;
      if (d == '"') return true;
    }
  }
  // The cursor stands behind the first digit of a number: steps over the
  // rest of its digits.
  void scanDigits() {
    for (;;) {
      if (cursor_ == limit_) fill(1);
      if (!isDigit(at(cursor_))) return;
      ++cursor_;
    }
  }
  // The cursor stands on the first character of a name; steps over the
  // letters, digits and "_" of the whole word.
  void scanWord();
  // The cursor stands behind "%*"; steps over the comment and the comments
  // nested in it. Throws MaltorException "error: unclosed block comment"
  // when the stream ends inside it.
  void skipBlockComment();
  // Steps over the rest of a line comment, its line break included.
  void skipLineComment();
  // Is the text at pos (in view) the ASCII word, letter case ignored when
  // anyCase is set?
  bool startsWith(int64_t pos, const char* word, bool anyCase) const;
  // The code of the first of the count words that the text at the cursor
  // starts with (letter case ignored when anyCase is set), the cursor moved
  // behind it; 0 when none is.
  int scanListedWord(const Keyword* words, size_t count, bool anyCase);
  // The code of the word from the token start to the cursor: a word of
  // `lower` spelt in lower case, else a word of `anyCase` in any letter
  // case; 0 when it is neither. index is the KeywordIndex of both tables.
  int keyword(const Keyword* lower, size_t lowerCount, const Keyword* anyCase,
              size_t anyCaseCount, const KeywordIndex& index) const {
    size_t length = static_cast<size_t>(cursor_ - tokenStart_);
    char first = toLower(buffer_[tokenStart_]);
    if (!isLower(first) || !index.mayBe(first, length)) return 0;
    return findKeyword(lower, lowerCount, anyCase, anyCaseCount, length);
  }
  // keyword() past the index.
  int findKeyword(const Keyword* lower, size_t lowerCount, const Keyword* anyCase,
                  size_t anyCaseCount, size_t length) const;
};

}  // namespace NS_MALTOR

#endif
