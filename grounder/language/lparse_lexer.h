// LparseLexer: the scanner of the rule language.
//
// A hand-written deterministic automaton over single characters with
// longest match. Keywords are recognised by the automaton, with no keyword
// table, and each family of words has its own letter-case and "#" rules:
// - directive words (show, hide, nherb, domain, const, compute, minimize,
//   maximize) in any letter case, with or without a leading "#"; without it
//   only as a whole word (shows is a name, Shows a variable), with it they
//   end with their last letter (#const5 is CONST and then 5);
// - not in any letter case, as a whole word, never with "#";
// - #base, #cumulative, #volatile in lower case only, ending with their last
//   letter;
// - abs, sum, count, min, max, mod, div in lower case only, as whole words.
// A "#", "!" or "$" that begins no longer token is an ERROR token of its
// own, and scanning goes on right behind it; "$domain" and "$allDifferent"
// are ERROR tokens as a whole.
//
// Every fixed token is at most 13 characters long ("$allDifferent"), so the
// scanner refills once per token to have 13 characters in view; names,
// numbers, strings and comments that run on past the buffer refill as they
// go. Tokens carry their text as a view into the buffer (tokenText), so
// scanning allocates nothing beyond the buffer itself.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LPARSE_LEXER_H
#define ZORVANE_GROUNDER_LANGUAGE_LPARSE_LEXER_H

#include <memory>
#include <string>
#include <string_view>

#include "grounder/language/lparse_scanner.h"

namespace NS_MALTOR {

// Token codes of the rule language. END_OF_INPUT (0) ends the last stream
// and is made by the parser, never by the scanner; END ends each stream.
// The codes 11, 15, 25 and 43 are reserved and never produced.
struct LparseToken {
  enum Code : int {
    END_OF_INPUT = 0,
    SEMI = 1,
    DOTS = 2,
    BOR = 3,
    BXOR = 4,
    BAND = 5,
    PLUS = 6,
    MINUS = 7,
    TIMES = 8,
    DIVIDE = 9,
    MOD = 10,
    BNOT = 12,
    ERROR = 13,
    END = 14,
    BASE = 16,
    DOT = 17,
    CUMULATIVE = 18,
    IDENTIFIER = 19,
    VOLATILE = 20,
    SHOW = 21,
    HIDE = 22,
    NHERB = 23,
    DOMAIN = 24,
    LPAREN = 26,
    RPAREN = 27,
    CONST = 28,
    ASSIGN = 29,
    COMMA = 30,
    NUMBER = 31,
    VARIABLE = 32,
    IF = 33,
    NOT = 34,
    COLON = 35,
    EQ = 36,
    NEQ = 37,
    GT = 38,
    GE = 39,
    LT = 40,
    LE = 41,
    BAR = 42,
    TEQ = 44,
    TNEQ = 45,
    TGT = 46,
    TGE = 47,
    TLT = 48,
    TLE = 49,
    QUOTED_STRING = 50,
    ABS = 51,
    SUM = 52,
    LBRACK = 53,
    RBRACK = 54,
    COUNT = 55,
    LBRACE = 56,
    RBRACE = 57,
    MIN = 58,
    MAX = 59,
    COMPUTE = 60,
    MINIMIZE = 61,
    MAXIMIZE = 62
  };
};

class LparseLexer : public LparseScanner {
 public:

  // The code of the next token. Its text (the value of IDENTIFIER, NUMBER,
  // VARIABLE and QUOTED_STRING) is tokenText() until the next call; nothing
  // is allocated. Throws MaltorException "error: unclosed block comment"
  // when the stream ends inside one. After END the lexer is not asked again
  // until it is reset.
  int lex();
  // As lex(); value receives a new string with the token text for the four
  // value-carrying tokens and is null for every other token.
  int lex(std::unique_ptr<std::string>& value);
  // The text of the token last returned, a view into the buffer that the
  // next lex() invalidates.
  std::string_view tokenText() const {
    return std::string_view(buffer_.get() + tokenStart_, static_cast<size_t>(cursor_ - tokenStart_));
  }
  static bool carriesText(int code) {
    return code == LparseToken::IDENTIFIER || code == LparseToken::NUMBER ||
           code == LparseToken::VARIABLE || code == LparseToken::QUOTED_STRING;
  }

 private:
  // The cursor stands behind "#"; steps over a "#" word and gives its code,
  // or gives ERROR and leaves the cursor where it is.
  int scanHashWord();
  // The keyword code of the word from the token start to the cursor, or 0.
  int keyword() const;
};

}  // namespace NS_MALTOR

#endif
