// MaltorParser: the parser front ends' common base.
//
// It owns the syntax-error flag and writes the syntax-error message: the
// line, the column and the text of the token the parser's lexer returned
// last, which is the token a parser rejects (every parser of the grounder
// reads exactly one token ahead). Parsing goes on after a syntax error; the
// flag makes parse() answer false at the end.
#ifndef ZORVANE_GROUNDER_LANGUAGE_MALTOR_PARSER_H
#define ZORVANE_GROUNDER_LANGUAGE_MALTOR_PARSER_H

#include <iosfwd>

namespace NS_MALTOR {

class MaltorLexer;

namespace NS_OUTPUT {
class Output;
}

class MaltorParser {
 public:
  MaltorParser();
  MaltorParser(const MaltorParser&) = delete;
  MaltorParser& operator=(const MaltorParser&) = delete;
  virtual ~MaltorParser();

  virtual MaltorLexer* getLexer() = 0;
  // Reads every input into the output's grounder or the output itself;
  // false after a syntax error.
  virtual bool parse(NS_OUTPUT::Output* output) = 0;
  // Writes "syntax error on line L column C unexpected token: T" and a line
  // end to the error stream, then sets the flag.
  virtual void handleError();
  // The same line for a token at which terms nest deeper than limit levels,
  // with " (nesting too deep: more than N levels)" behind the token; sets
  // the flag.
  void handleNestingError(int limit);
  virtual bool getError() const { return error_; }

  // Standard error unless a test redirects it; not owned.
  void setErrorStream(std::ostream* stream) { errors_ = stream; }

 private:
  // The syntax-error line with note behind the token text.
  void report(const char* note, int limit);

  bool error_ = false;
  std::ostream* errors_;
};

}  // namespace NS_MALTOR

#endif
