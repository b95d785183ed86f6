// The rule-language scanner: token sequences of the letter-case and "#"
// rules, numbers, strings and comments; lines and columns; refills across
// the buffer's blocks and streams read with short reads.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/language/lparse_lexer.h"

namespace {

using NS_MALTOR::LparseLexer;
using NS_MALTOR::LparseToken;
using NS_MALTOR::MaltorLexer;

const char* tokenName(int code) {
  switch (code) {
    case LparseToken::SEMI: return "SEMI";
    case LparseToken::DOTS: return "DOTS";
    case LparseToken::BOR: return "BOR";
    case LparseToken::BXOR: return "BXOR";
    case LparseToken::BAND: return "BAND";
    case LparseToken::PLUS: return "PLUS";
    case LparseToken::MINUS: return "MINUS";
    case LparseToken::TIMES: return "TIMES";
    case LparseToken::DIVIDE: return "DIVIDE";
    case LparseToken::MOD: return "MOD";
    case LparseToken::BNOT: return "BNOT";
    case LparseToken::ERROR: return "ERROR";
    case LparseToken::END: return "END";
    case LparseToken::BASE: return "BASE";
    case LparseToken::DOT: return "DOT";
    case LparseToken::CUMULATIVE: return "CUMULATIVE";
    case LparseToken::IDENTIFIER: return "IDENTIFIER";
    case LparseToken::VOLATILE: return "VOLATILE";
    case LparseToken::SHOW: return "SHOW";
    case LparseToken::HIDE: return "HIDE";
    case LparseToken::NHERB: return "NHERB";
    case LparseToken::DOMAIN: return "DOMAIN";
    case LparseToken::LPAREN: return "LPAREN";
    case LparseToken::RPAREN: return "RPAREN";
    case LparseToken::CONST: return "CONST";
    case LparseToken::ASSIGN: return "ASSIGN";
    case LparseToken::COMMA: return "COMMA";
    case LparseToken::NUMBER: return "NUMBER";
    case LparseToken::VARIABLE: return "VARIABLE";
    case LparseToken::IF: return "IF";
    case LparseToken::NOT: return "NOT";
    case LparseToken::COLON: return "COLON";
    case LparseToken::EQ: return "EQ";
    case LparseToken::NEQ: return "NEQ";
    case LparseToken::GT: return "GT";
    case LparseToken::GE: return "GE";
    case LparseToken::LT: return "LT";
    case LparseToken::LE: return "LE";
    case LparseToken::BAR: return "BAR";
    case LparseToken::TEQ: return "TEQ";
    case LparseToken::TNEQ: return "TNEQ";
    case LparseToken::TGT: return "TGT";
    case LparseToken::TGE: return "TGE";
    case LparseToken::TLT: return "TLT";
    case LparseToken::TLE: return "TLE";
    case LparseToken::QUOTED_STRING: return "QUOTED_STRING";
    case LparseToken::ABS: return "ABS";
    case LparseToken::SUM: return "SUM";
    case LparseToken::LBRACK: return "LBRACK";
    case LparseToken::RBRACK: return "RBRACK";
    case LparseToken::COUNT: return "COUNT";
    case LparseToken::LBRACE: return "LBRACE";
    case LparseToken::RBRACE: return "RBRACE";
    case LparseToken::MIN: return "MIN";
    case LparseToken::MAX: return "MAX";
    case LparseToken::COMPUTE: return "COMPUTE";
    case LparseToken::MINIMIZE: return "MINIMIZE";
    case LparseToken::MAXIMIZE: return "MAXIMIZE";
    default: return "?";
  }
}

bool carriesValue(int code) {
  return code == LparseToken::IDENTIFIER || code == LparseToken::NUMBER ||
         code == LparseToken::VARIABLE || code == LparseToken::QUOTED_STRING;
}

// The token sequence of the stream up to END, one word per token: the
// name, with the value in parentheses for the value-carrying tokens and the
// text in quotes for ERROR. Also checks that exactly those tokens carry a
// value and that the value is the token text.
std::string scan(LparseLexer& lexer, std::istream& in) {
  lexer.reset(&in);
  std::string out;
  for (;;) {
    std::unique_ptr<std::string> value;
    int code = lexer.lex(value);
    EXPECT_EQ(carriesValue(code), value != nullptr) << tokenName(code);
    if (!out.empty()) out += ' ';
    out += tokenName(code);
    if (value) {
      EXPECT_EQ(*value, lexer.getToken());
      out += "(" + *value + ")";
    }
    if (code == LparseToken::ERROR) out += "'" + lexer.getToken() + "'";
    if (code == LparseToken::END) return out;
  }
}

std::string scan(const std::string& text) {
  LparseLexer lexer;
  std::istringstream in(text);
  return scan(lexer, in);
}

struct ScanCase {
  const char* input;
  const char* tokens;
};

TEST(LparseLexerTest, TokenSequences) {
  const ScanCase cases[] = {
      // Directive words: any letter case, with or without "#"; a whole word
      // without "#".
      {"show Show SHOW #show #SHOW sHoW shows Shows",
       "SHOW SHOW SHOW SHOW SHOW SHOW IDENTIFIER(shows) VARIABLE(Shows) END"},
      {"hide nherb domain const compute minimize maximize",
       "HIDE NHERB DOMAIN CONST COMPUTE MINIMIZE MAXIMIZE END"},
      {"#HIDE #Nherb #DOMAIN #Const #COMPUTE #Minimize #maximize Domain Const",
       "HIDE NHERB DOMAIN CONST COMPUTE MINIMIZE MAXIMIZE DOMAIN CONST END"},
      // With "#" the word ends with its last letter.
      {"#showx #const5 #hide_ #domains",
       "SHOW IDENTIFIER(x) CONST NUMBER(5) HIDE IDENTIFIER(_) DOMAIN IDENTIFIER(s) END"},
      {"#shx #minim", "ERROR'#' IDENTIFIER(shx) ERROR'#' IDENTIFIER(minim) END"},
      {"not Not NOT #not notx Notx nOt",
       "NOT NOT NOT ERROR'#' NOT IDENTIFIER(notx) VARIABLE(Notx) NOT END"},
      // The section words: lower case only, with "#", ending with their
      // last letter.
      {"#base #Base #cumulative #volatile #basex base",
       "BASE ERROR'#' VARIABLE(Base) CUMULATIVE VOLATILE BASE IDENTIFIER(x) IDENTIFIER(base) END"},
      // Lower-case words without "#", as whole words.
      {"abs Abs #abs sum count min max mod div",
       "ABS VARIABLE(Abs) ERROR'#' ABS SUM COUNT MIN MAX MOD DIVIDE END"},
      {"max1 Count times modx _div", "IDENTIFIER(max1) VARIABLE(Count) IDENTIFIER(times) "
                                     "IDENTIFIER(modx) IDENTIFIER(_div) END"},
      {"_x __ _ X_1 aB9_", "IDENTIFIER(_x) IDENTIFIER(__) IDENTIFIER(_) VARIABLE(X_1) "
                           "IDENTIFIER(aB9_) END"},
      // Numbers never have a leading zero.
      {"007 10", "NUMBER(0) NUMBER(0) NUMBER(7) NUMBER(10) END"},
      {"0x1 1.5 1..5 1...2",
       "NUMBER(0) IDENTIFIER(x1) NUMBER(1) DOT NUMBER(5) NUMBER(1) DOTS NUMBER(5) NUMBER(1) "
       "DOTS DOT NUMBER(2) END"},
      // Operators and punctuation.
      {"; .. ? ^ & + - * / ~ ( ) , | [ ] { } . : :- = == != > >= < <=",
       "SEMI DOTS BOR BXOR BAND PLUS MINUS TIMES DIVIDE BNOT LPAREN RPAREN COMMA BAR LBRACK "
       "RBRACK LBRACE RBRACE DOT COLON IF ASSIGN EQ NEQ GT GE LT LE END"},
      {"a:-b.", "IDENTIFIER(a) IF IDENTIFIER(b) DOT END"},
      {"#= #!= #> #>= #< #<=", "TEQ TNEQ TGT TGE TLT TLE END"},
      {"#= #=! #!", "TEQ TEQ ERROR'!' ERROR'#' ERROR'!' END"},
      {"===", "EQ ASSIGN END"},
      // Reserved words are errors as a whole; "$" alone otherwise.
      {"$domain $allDifferent $dom", "ERROR'$domain' ERROR'$allDifferent' ERROR'$' "
                                     "IDENTIFIER(dom) END"},
      {"$domainx $Domain", "ERROR'$domain' IDENTIFIER(x) ERROR'$' DOMAIN END"},
      // Characters that start no token.
      {"@'`", "ERROR'@' ERROR''' ERROR'`' END"},
      {"a\x01\xe9z", "IDENTIFIER(a) ERROR'\x01' ERROR'\xe9' IDENTIFIER(z) END"},
      // Strings keep their quotes and know no escapes.
      {"\"a b\" \"x\\\"y\"", "QUOTED_STRING(\"a b\") QUOTED_STRING(\"x\\\") IDENTIFIER(y) "
                             "ERROR'\"' END"},
      {"\"open\nq", "ERROR'\"' IDENTIFIER(open) IDENTIFIER(q) END"},
      {"\"\"", "QUOTED_STRING(\"\") END"},
      // Comments: nested blocks, "%*" opening a block wherever it stands.
      {"a %* x %* y *% z *% b", "IDENTIFIER(a) IDENTIFIER(b) END"},
      {"%**%x", "IDENTIFIER(x) END"},
      {"a % line comment *% b\nc", "IDENTIFIER(a) IDENTIFIER(c) END"},
      {"a %* one\ntwo *% b", "IDENTIFIER(a) IDENTIFIER(b) END"},
      {"a % trailing comment", "IDENTIFIER(a) END"},
      // Blanks, tabs and carriage returns; no final line break; empty input.
      {"a\t\r\n b", "IDENTIFIER(a) IDENTIFIER(b) END"},
      {"p(1)", "IDENTIFIER(p) LPAREN NUMBER(1) RPAREN END"},
      {"", "END"},
      {"\n\n", "END"},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(scan(c.input), c.tokens) << "input: " << c.input;
  // A NUL byte is an ERROR token of its own.
  EXPECT_EQ(scan(std::string("a\0b", 3)), "IDENTIFIER(a) ERROR'" + std::string(1, '\0') +
                                              "' IDENTIFIER(b) END");
}

TEST(LparseLexerTest, UnclosedBlockCommentThrows) {
  const char* inputs[] = {"a %* open", "a %* x %* y *% still open\n", "%****\np(1).\nq :- p(1).\n",
                          "%*"};
  for (const char* input : inputs) {
    LparseLexer lexer;
    std::istringstream in(input);
    lexer.reset(&in);
    std::unique_ptr<std::string> value;
    try {
      while (lexer.lex(value) != LparseToken::END) {
      }
      ADD_FAILURE() << "no error for: " << input;
    } catch (const MaltorException& e) {
      EXPECT_STREQ(e.what(), "error: unclosed block comment") << input;
    }
  }
}

// (code, line, column, text) of every token up to END.
struct Position {
  int code;
  int line;
  int column;
  std::string text;
  bool operator==(const Position& o) const {
    return code == o.code && line == o.line && column == o.column && text == o.text;
  }
};

std::vector<Position> positions(const std::string& text) {
  LparseLexer lexer;
  std::istringstream in(text);
  lexer.reset(&in);
  std::vector<Position> out;
  for (;;) {
    std::unique_ptr<std::string> value;
    int code = lexer.lex(value);
    out.push_back({code, lexer.getLine(), lexer.getColumn(), lexer.getToken()});
    if (code == LparseToken::END) return out;
  }
}

TEST(LparseLexerTest, LinesAndColumnsCountFromOneOnEveryLine) {
  using T = LparseToken;
  std::vector<Position> expected = {{T::IDENTIFIER, 1, 1, "ab"},
                                    {T::IDENTIFIER, 1, 4, "cd"},
                                    {T::IDENTIFIER, 2, 1, "ef"},
                                    {T::IF, 2, 4, ":-"},
                                    {T::END, 2, 6, "\n"}};
  EXPECT_EQ(positions("ab cd\nef :-"), expected);
  // Comments count their line breaks, and a token after a comment takes its
  // column from its own line.
  expected = {{T::IDENTIFIER, 1, 1, "ab"},
              {T::IDENTIFIER, 4, 2, "ef"},
              {T::IDENTIFIER, 5, 1, "g"},
              {T::END, 6, 1, "\n"}};
  EXPECT_EQ(positions("ab % comment\n%* two\nlines *%\n ef\ng % trailing\n"), expected);
  // The text of END is the final line break, also behind a line comment.
  EXPECT_EQ(positions("% only a comment").back(), (Position{T::END, 1, 17, "\n"}));
}

TEST(LparseLexerTest, ResetRestartsLinesAndKeepsTheBuffer) {
  LparseLexer lexer;
  std::istringstream first("a\nb\nc");
  EXPECT_EQ(scan(lexer, first), "IDENTIFIER(a) IDENTIFIER(b) IDENTIFIER(c) END");
  EXPECT_EQ(lexer.getLine(), 3);
  int64_t capacity = lexer.capacity();
  EXPECT_GE(capacity, MaltorLexer::REFILL_CHUNK);
  std::istringstream second("d");
  std::unique_ptr<std::string> value;
  lexer.reset(&second);
  EXPECT_EQ(lexer.lex(value), LparseToken::IDENTIFIER);
  EXPECT_EQ(lexer.getLine(), 1);
  EXPECT_EQ(lexer.getColumn(), 1);
  EXPECT_EQ(lexer.capacity(), capacity);
  // A stream in a failed state reads as empty.
  std::istringstream failed("p.");
  failed.setstate(std::ios::failbit);
  lexer.reset(&failed);
  EXPECT_EQ(lexer.lex(value), LparseToken::END);
}

// A stream buffer that hands out at most `piece` characters per underflow,
// so that reads arrive in small pieces.
class TricklingBuffer : public std::streambuf {
 public:
  TricklingBuffer(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (pos_ >= text_.size()) return traits_type::eof();
    size_t n = std::min(piece_, text_.size() - pos_);
    char* begin = &text_[pos_];
    setg(begin, begin, begin + n);
    pos_ += n;
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text_;
  size_t piece_;
  size_t pos_ = 0;
};

TEST(LparseLexerTest, TokensRunOnAcrossRefills) {
  // Long tokens straddle the 8192-character blocks: a name, a number, a
  // string and a block comment, each longer than several blocks, between
  // short tokens whose positions fall on every offset around a boundary.
  std::string longName = "n" + std::string(20000, 'x');
  std::string longNumber = "1" + std::string(9000, '2');
  std::string longString = "\"" + std::string(17000, 's') + "\"";
  std::string text;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    text += "p(" + std::to_string(i) + ").\n";
    expected += "IDENTIFIER(p) LPAREN NUMBER(" + std::to_string(i) + ") RPAREN DOT ";
  }
  text += longName + " " + longNumber + "\n" + longString + " %* " + std::string(30000, '*') +
          "\n%* nested *% " + std::string(9000, '-') + " *% $allDifferent q";
  expected += "IDENTIFIER(" + longName + ") NUMBER(" + longNumber + ") QUOTED_STRING(" +
              longString + ") ERROR'$allDifferent' IDENTIFIER(q) END";
  EXPECT_EQ(scan(text), expected);
  for (size_t piece : {size_t(1), size_t(7), size_t(8191), size_t(100000)}) {
    TricklingBuffer buffer(text, piece);
    std::istream in(&buffer);
    LparseLexer lexer;
    EXPECT_EQ(scan(lexer, in), expected) << "pieces of " << piece;
    // The last token is on the line it was written on.
    EXPECT_EQ(lexer.getLine(), 3000 + 3);
  }
}

TEST(LparseLexerTest, FixedTokensAtTheBlockBoundary) {
  // "$allDifferent" and "#cumulative" end at every position around the
  // first block's end.
  for (int shift = 8170; shift < 8200; ++shift) {
    std::string text = std::string(static_cast<size_t>(shift), ' ') + "$allDifferent #cumulative";
    EXPECT_EQ(scan(text), "ERROR'$allDifferent' CUMULATIVE END") << shift;
  }
}

}  // namespace
