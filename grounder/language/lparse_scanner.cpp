/*
 * Moves the cursor over words and comments in the buffered input and matches words against keyword
 * tables. The scanning loops ask for more input when the cursor reaches the limit. A scanned word
 * spans token start to cursor, which is what findKeyword compares once keyword() has passed its
 * first letter and length.
 */
#include "grounder/language/lparse_scanner.h"

#include <cstring>

#include "grounder/base/maltor_exception.h"

namespace NS_MALTOR {

bool LparseScanner::startsWith(int64_t pos, const char* word, bool anyCase) const {
  for (; *word; ++word, ++pos) {
    char c = at(pos);  // a mismatch at the final line break ends the loop in view
    if ((anyCase ? toLower(c) : c) != *word) return false;
  }
  return true;
}

int LparseScanner::findKeyword(const Keyword* lower, size_t lowerCount, const Keyword* anyCase,
                               size_t anyCaseCount, size_t length) const {
  const char* text = buffer_.get() + tokenStart_;
  char first = toLower(text[0]);
  // A word written "Div" skips the exact table and can match only an any-case keyword.
  if (isLower(text[0])) {
    for (const Keyword* k = lower; k != lower + lowerCount; ++k) {
      if (k->text[0] == first && k->length == length && std::memcmp(k->text, text, length) == 0) {
        return k->code;
      }
    }
  }
  for (const Keyword* k = anyCase; k != anyCase + anyCaseCount; ++k) {
    if (k->text[0] != first || k->length != length) continue;
    size_t i = 0;
    while (i < length && toLower(text[i]) == k->text[i]) ++i;
    if (i == length) return k->code;
  }
  return 0;
}

void LparseScanner::scanWord() {
  for (;;) {
    if (cursor_ == limit_) fill(1);
    if (!isWordChar(at(cursor_))) return;
    ++cursor_;
  }
}

void LparseScanner::skipBlockComment() {
  int depth = 1;
  for (;;) {
    if (limit_ - cursor_ < 2) {
      // The comment text is never needed again: let compaction drop it.
      tokenStart_ = cursor_;
      fill(2);
    }
    char c = at(cursor_);
    // A "%" or "*" lies in front of the limit, so the character behind it is
    // in view.
    if (c == '%' && at(cursor_ + 1) == '*') {
      // Both characters go at once, so in "%*%" the star cannot also close the comment.
      cursor_ += 2;
      ++depth;
    } else if (c == '*' && at(cursor_ + 1) == '%') {
      cursor_ += 2;
      if (--depth == 0) return;
    } else if (c == '\n') {
      ++cursor_;
      // Tested before newline(), so the stream's final line break is not counted as a new line.
      if (cursor_ == endOfData_) throw MaltorException("error: unclosed block comment");
      newline();
    } else {
      ++cursor_;
    }
  }
}

// The first match wins and the character behind it is not checked, so a word must stand before its
// own prefixes.
int LparseScanner::scanListedWord(const Keyword* words, size_t count, bool anyCase) {
  for (size_t i = 0; i < count; ++i) {
    if (startsWith(cursor_, words[i].text, anyCase)) {
      cursor_ += static_cast<int64_t>(words[i].length);
      return words[i].code;
    }
  }
  return 0;
}

void LparseScanner::skipLineComment() {
  for (;;) {
    if (cursor_ == limit_) {
      tokenStart_ = cursor_;
      fill(1);
    }
    // The line break is consumed but not counted; skipLayout calls newline() unless the stream
    // ends here.
    if (at(cursor_++) == '\n') return;
  }
}

}  // namespace NS_MALTOR
