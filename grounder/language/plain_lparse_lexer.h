// PlainLparseLexer: the scanner of already ground plain rule text.
//
// The same kind of automaton as LparseLexer (longest match, no keyword
// table, blanks, tabs and carriage returns skipped, "%" line comments and
// nesting "%*" block comments), over the smaller alphabet of ground text:
// - show, hide, compute, minimize, maximize in any letter case, with or
//   without a leading "#"; without it only as a whole word (showme is a
//   name, Shows a variable), with it they end with their last letter;
// - not in any letter case, as a whole word, never with "#";
// - sum, min, max, count in lower case only, as whole words.
// A "#" that begins none of the five directive words is an ERROR token of
// its own; so is every character that starts no token (";", "+", "<", a
// ":" without "-", ...).
//
// The longest fixed token is 9 characters ("#minimize"), so the scanner
// refills once per token to have 9 characters in view; names, numbers,
// strings and comments that run on past the buffer refill as they go.
#ifndef ZORVANE_GROUNDER_LANGUAGE_PLAIN_LPARSE_LEXER_H
#define ZORVANE_GROUNDER_LANGUAGE_PLAIN_LPARSE_LEXER_H

#include <memory>
#include <string>

#include "grounder/language/lparse_scanner.h"

namespace NS_MALTOR {

// Token codes of ground text. END_OF_INPUT (0) ends the last stream and is
// made by the reader, never by the scanner; END ends each stream.
struct PlainToken {
  enum Code : int {
    END_OF_INPUT = 0,
    ERROR = 1,
    END = 2,
    DOT = 3,
    SHOW = 4,
    HIDE = 5,
    COMMA = 6,
    IDENTIFIER = 7,
    MINUS = 8,
    SLASH = 9,
    NUMBER = 10,
    LPAREN = 11,
    RPAREN = 12,
    VARIABLE = 13,
    IF = 14,
    NOT = 15,
    BAR = 16,
    QUOTED_STRING = 17,
    SUM = 18,
    LBRACE = 19,
    RBRACE = 20,
    MIN = 21,
    MAX = 22,
    COUNT = 23,
    LBRACK = 24,
    RBRACK = 25,
    COMPUTE = 26,
    MINIMIZE = 27,
    MAXIMIZE = 28,
    ASSIGN = 29
  };
};

class PlainLparseLexer : public LparseScanner {
 public:

  // The code of the next token. value receives a new string with the token
  // text for IDENTIFIER, NUMBER, VARIABLE and QUOTED_STRING and is null for
  // every other token. Throws MaltorException "error: unclosed block
  // comment" when the stream ends inside one. After END the lexer is not
  // asked again until it is reset.
  int lex(std::unique_ptr<std::string>& value);

 private:
  // The cursor stands behind "#"; steps over a directive word and gives
  // its code, or gives ERROR and leaves the cursor where it is.
  int scanHashWord();
  // The keyword code of the word from the token start to the cursor, or 0.
  int keyword() const;
};

}  // namespace NS_MALTOR

#endif
