// TokenCursor: the token sequence of a hand-written parser and its
// error-recovery rule.
//
// The input streams are read in list order as one sequence: a stream's END
// is skipped, and END_OF_INPUT follows the last stream. Syntax errors: the
// rejected token is reported through Reporter::handleError unless another
// error was reported fewer than RECOVERY_TOKENS consumed tokens before; it
// is dropped and the caller tries the next token at the same point. When
// the rejected token is END_OF_INPUT the parse is over: InputRejected is
// thrown instead.
//
// Token provides the codes END (end of one stream) and END_OF_INPUT; Lexer
// provides int lex() and void reset(std::istream*).
#ifndef ZORVANE_GROUNDER_LANGUAGE_TOKEN_CURSOR_H
#define ZORVANE_GROUNDER_LANGUAGE_TOKEN_CURSOR_H

#include <cstddef>
#include <istream>
#include <vector>

namespace NS_MALTOR {

// Thrown by TokenCursor::syntaxError when the end of input is rejected.
struct InputRejected {};

template <class Token, class Lexer, class Reporter>
class TokenCursor {
 public:
  // Tokens to consume after a reported error before the next one is
  // reported.
  static constexpr int RECOVERY_TOKENS = 3;

  TokenCursor(Lexer& lexer, Reporter& reporter, const std::vector<std::istream*>& streams)
      : lexer_(lexer), reporter_(reporter), streams_(streams) {}

  int token() const { return tok_; }

  // Reads the first token.
  void start() {
    if (!streams_.empty()) lexer_.reset(streams_[0]);
    next();
  }
  // Moves to the next token without counting the current one as consumed.
  void next() {
    if (stream_ < streams_.size()) {
      tok_ = lexer_.lex();
      if (tok_ != Token::END) return;
    }
    nextStream();
  }
  // Consumes the current token.
  void shift() {
    --errorCountdown_;
    next();
  }
  // Reports (by the rule above) and drops the current token.
  void syntaxError();
  // An error was reported by other means: the countdown starts anew.
  void reported() { errorCountdown_ = RECOVERY_TOKENS; }

 private:
  // next() at the end of a stream: the first token of the next stream that
  // has one, else END_OF_INPUT.
  void nextStream();

  Lexer& lexer_;
  Reporter& reporter_;
  const std::vector<std::istream*>& streams_;
  size_t stream_ = 0;  // index of the stream the lexer reads
  int tok_ = Token::END_OF_INPUT;
  int errorCountdown_ = -1;  // consumed tokens until errors are reported again
};

// Defined apart from the class so that they are not taken for inline ones:
// next() and shift() stay small at their many call sites.
template <class Token, class Lexer, class Reporter>
void TokenCursor<Token, Lexer, Reporter>::syntaxError() {
  if (errorCountdown_ <= 0) reporter_.handleError();
  reported();
  if (tok_ == Token::END_OF_INPUT) throw InputRejected();
  next();
}

template <class Token, class Lexer, class Reporter>
void TokenCursor<Token, Lexer, Reporter>::nextStream() {
  while (stream_ < streams_.size()) {
    if (++stream_ == streams_.size()) break;
    lexer_.reset(streams_[stream_]);
    tok_ = lexer_.lex();
    if (tok_ != Token::END) return;
  }
  tok_ = Token::END_OF_INPUT;
}

}  // namespace NS_MALTOR

#endif
