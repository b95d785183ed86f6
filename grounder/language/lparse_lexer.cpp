/*
 * Turns the characters of a stream into rule language tokens, one per call. Each pass of the loop
 * marks the token start, tops up the buffer, steps over layout and then branches on the first
 * character. Plain words are read to their end and then looked up as keywords, while words behind
 * "#" are matched straight against their lists. A token's text is whatever lies between the token
 * start and the cursor, so a path that returns a token must leave the cursor right behind it.
 */
#include "grounder/language/lparse_lexer.h"

#include <iterator>

namespace NS_MALTOR {

namespace {

// Longest fixed token text: "$allDifferent".
constexpr int64_t LOOKAHEAD = 13;

using Keyword = LparseScanner::Keyword;

// Words in any letter case; with "#" the directives among them.
constexpr Keyword ANY_CASE_WORDS[] = {
    {"show", LparseToken::SHOW},         {"hide", LparseToken::HIDE},
    {"nherb", LparseToken::NHERB},       {"domain", LparseToken::DOMAIN},
    {"const", LparseToken::CONST},       {"compute", LparseToken::COMPUTE},
    {"minimize", LparseToken::MINIMIZE}, {"maximize", LparseToken::MAXIMIZE},
    {"not", LparseToken::NOT}};
// Doubles as the number of directive words in front of "not", so "not" must stay last and this
// must grow with each directive added.
constexpr size_t NOT_INDEX = 8;  // "not" takes no "#"

// Lower-case words without "#".
constexpr Keyword LOWER_CASE_WORDS[] = {
    {"abs", LparseToken::ABS}, {"sum", LparseToken::SUM}, {"count", LparseToken::COUNT},
    {"min", LparseToken::MIN}, {"max", LparseToken::MAX}, {"mod", LparseToken::MOD},
    {"div", LparseToken::DIVIDE}};

// Lower-case words that only exist with "#".
constexpr Keyword HASH_WORDS[] = {{"base", LparseToken::BASE},
                                  {"cumulative", LparseToken::CUMULATIVE},
                                  {"volatile", LparseToken::VOLATILE}};

}  // namespace

int LparseLexer::keyword() const {
  static constexpr KeywordIndex index(LOWER_CASE_WORDS, std::size(LOWER_CASE_WORDS),
                                       ANY_CASE_WORDS, std::size(ANY_CASE_WORDS));
  return LparseScanner::keyword(LOWER_CASE_WORDS, std::size(LOWER_CASE_WORDS), ANY_CASE_WORDS,
                                std::size(ANY_CASE_WORDS), index);
}

// The lower-case list is not tried here, so "#sum" gives ERROR for the "#" alone and the next call
// reads SUM.
int LparseLexer::scanHashWord() {
  if (int code = scanListedWord(HASH_WORDS, std::size(HASH_WORDS), false)) return code;
  if (int code = scanListedWord(ANY_CASE_WORDS, NOT_INDEX, true)) return code;
  return LparseToken::ERROR;
}

int LparseLexer::lex(std::unique_ptr<std::string>& value) {
  int code = lex();
  value.reset(carriesText(code) ? new std::string(tokenText()) : nullptr);
  return code;
}

int LparseLexer::lex() {
  using T = LparseToken;
  for (;;) {
    // Set again on every pass, so that skipped layout never becomes part of the token text.
    tokenStart_ = cursor_;
    if (limit_ - cursor_ < LOOKAHEAD) fill(LOOKAHEAD);
    char c = at(cursor_++);
    const Layout layout = skipLayout(c);
    if (layout == SKIPPED) continue;
    if (layout == END_OF_INPUT) return T::END;
    switch (c) {
      case ';': return T::SEMI;
      case '?': return T::BOR;
      case '^': return T::BXOR;
      case '&': return T::BAND;
      case '+': return T::PLUS;
      case '-': return T::MINUS;
      case '*': return T::TIMES;
      case '/': return T::DIVIDE;
      case '~': return T::BNOT;
      case '(': return T::LPAREN;
      case ')': return T::RPAREN;
      case ',': return T::COMMA;
      case '|': return T::BAR;
      case '[': return T::LBRACK;
      case ']': return T::RBRACK;
      case '{': return T::LBRACE;
      case '}': return T::RBRACE;
      // "1..3" gives NUMBER, DOTS, NUMBER, and "..." gives DOTS and then DOT.
      case '.':
        if (at(cursor_) == '.') {
          ++cursor_;
          return T::DOTS;
        }
        return T::DOT;
      case ':':
        if (at(cursor_) == '-') {
          ++cursor_;
          return T::IF;
        }
        return T::COLON;
      case '=':
        if (at(cursor_) == '=') {
          ++cursor_;
          return T::EQ;
        }
        return T::ASSIGN;
      case '!':
        if (at(cursor_) == '=') {
          ++cursor_;
          return T::NEQ;
        }
        return T::ERROR;
      case '>':
        if (at(cursor_) == '=') {
          ++cursor_;
          return T::GE;
        }
        return T::GT;
      case '<':
        if (at(cursor_) == '=') {
          ++cursor_;
          return T::LE;
        }
        return T::LT;
      case '#': {
        char d = at(cursor_);
        if (d == '=') {
          ++cursor_;
          return T::TEQ;
        }
        if (d == '!') {
          // Looks one further before consuming anything: in "#!a" only the "#" is rejected, and
          // "!" is scanned afresh.
          if (at(cursor_ + 1) != '=') return T::ERROR;
          cursor_ += 2;
          return T::TNEQ;
        }
        if (d == '>' || d == '<') {
          ++cursor_;
          if (at(cursor_) == '=') {
            ++cursor_;
            return d == '>' ? T::TGE : T::TLE;
          }
          return d == '>' ? T::TGT : T::TLT;
        }
        return scanHashWord();
      }
      case '$':
        // Stepping over the word keeps it inside the ERROR token; otherwise the next call would
        // return "domain" as the DOMAIN keyword.
        if (startsWith(cursor_, "domain", false)) {
          cursor_ += 6;
        } else if (startsWith(cursor_, "allDifferent", false)) {
          cursor_ += 12;
        }
        return T::ERROR;
      case '"': return scanQuoted() ? T::QUOTED_STRING : T::ERROR;
      // A leading zero is a number by itself: "012" gives NUMBER 0 and then NUMBER 12.
      case '0': return T::NUMBER;
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      scanDigits();
      return T::NUMBER;
    }
    if (isLower(c) || c == '_' || isUpper(c)) {
      scanWord();
      // Keywords go first, because the first letter alone would make "Show" a variable; "Sum" does
      // become one, as that word counts in lower case only. A word led by "_" is an IDENTIFIER,
      // even "_X".
      if (int code = keyword()) return code;
      return isUpper(c) ? T::VARIABLE : T::IDENTIFIER;
    }
    // The character is already consumed, so scanning moves on even over input that fits no token.
    return T::ERROR;
  }
}

}  // namespace NS_MALTOR
