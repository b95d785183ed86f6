// LparseParser: the front end of the rule language.
//
// It reads every input stream, in list order, as one token sequence (a
// statement begun at the end of one stream may end in the next; line
// numbers restart with every stream) and builds the grounder's statements
// with a hand-written parser: recursive descent over statements, bodies
// and directives, precedence climbing over terms. The parser reads exactly
// one token ahead, so the token a syntax error names is always the one the
// lexer returned last.
//
// Precedence of the term operators, lowest first; every two-operand
// operator is left-associative:
//   1 ";" (pool)   2 ".." (interval)   3 "?"   4 "^"   5 "&"
//   6 "+", "-"     7 "*", "/", "div", "mod"
//   8 prefix "-", prefix "~", abs(...)
// A "-" right before a name in atom position is classical negation (-p);
// when an operator or a comparison follows, the same text is a term.
//
// Syntax errors: the rejected token is reported (unless another error was
// reported fewer than three consumed tokens before), dropped, and the next
// token is tried at the same point of the grammar. An input that ends
// inside a statement is reported a second time, and the unfinished
// statement is dropped. Terms nested deeper than MAX_NESTING levels are
// reported as a syntax error that says so, at the token that would nest
// deeper; the statement is skipped up to its dot. Rows of left-associative
// operators (a;b;c, 1+2+3, 1..2..3) are not nesting: they are read in a
// loop and may be of any length.
//
// Objects under construction belong to the parser until an action hands
// them to the Grounder (statements, #const terms, #domain declarations);
// an error or an exception frees them.
//
// Statements: rules whose head is an atom, a "#=" t-atom, a disjunction
// a | b : c of conditional atoms or an aggregate with optional bounds, and
// whose body holds atoms and t-atoms (negated or not, with conditions
// p(X) : q(X) : ...), comparisons, assignments, bounded aggregates (also
// negated) and X = aggregate; minimize and maximize statements over [...]
// and {...} and compute statements over {...}; the section, #show, #hide,
// #nherb, #domain and #const directives. Aggregates: count {...} and {...},
// sum [...] and [...], min [...] and max [...]; elements are conditional
// literals, weighted with "= w" in bracket lists. A term before an
// aggregate is its lower bound, a term behind it its upper bound.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LPARSE_PARSER_H
#define ZORVANE_GROUNDER_LANGUAGE_LPARSE_PARSER_H

#include <iosfwd>
#include <memory>
#include <vector>

#include "grounder/language/lparse_lexer.h"
#include "grounder/language/maltor_parser.h"

namespace NS_MALTOR {

class Grounder;

class LparseParser : public MaltorParser {
 public:
  // Deepest nesting of terms (parentheses, arguments, prefix operators) and
  // deepest recursion over a term tree, where a left chain of one operator
  // class counts as one level (left_chain.h). Terms are parsed, copied,
  // preprocessed and printed by recursion over that depth; the cap keeps
  // every such recursion well inside the stack, also under a sanitizer's
  // larger frames.
  static constexpr int MAX_NESTING = 1000;

  // The streams stay the caller's; the list is copied. Installs the rule
  // language's factory in the grounder.
  LparseParser(Grounder* grounder, const std::vector<std::istream*>& streams);
  LparseParser(Grounder* grounder, std::istream* stream);
  ~LparseParser() override;

  MaltorLexer* getLexer() override { return lexer_.get(); }
  // Hands the output to the grounder, then parses every stream. false after
  // a syntax error. Exceptions of the lexer and of the grounder's
  // operations pass through.
  bool parse(NS_OUTPUT::Output* output) override;

 private:
  std::unique_ptr<LparseLexer> lexer_;
  Grounder* grounder_;  // not owned
  std::vector<std::istream*> streams_;
};

}  // namespace NS_MALTOR

#endif
