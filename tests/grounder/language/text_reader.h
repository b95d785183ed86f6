// The shared core of the tests' small readers of rule text (program_text.h,
// aggregates/aggregate_text.h): a cursor over the text with comment and
// white-space skipping, and the grammar both readers share, atoms with
// "not" and a leading "-", terms (numbers with a leading "-", constants,
// variables, f(..), + - * /, intervals a..b, pools a;b) and comparisons.
// Each reader adds its statements on top. Malformed text throws
// std::runtime_error naming the reader.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_TEXT_READER_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_TEXT_READER_H

#include <cctype>
#include <stdexcept>
#include <string>

#include "grounder/engine/grounder.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "grounder/language/terms/variable.h"

namespace language_test {

// Turns rule text into the grounder's own term and literal objects by recursive descent over one
// string and one position. The lowest layer skips blanks and comments before it looks at a
// character, so the grammar methods need not handle them. Above it, atom calls poolTerm for its
// arguments, which descends through term, sum and product to primary, each level binding tighter
// than the one before. Methods that accept text move the position past it, while the peeking ones
// consume nothing but blanks and comments. Names are interned in the grounder passed to the
// constructor, so that grounder must outlive the reader.
class TextReader {
 protected:
  using Term = NS_MALTOR::Term;
  using Literal = NS_MALTOR::Literal;
  using LiteralVector = NS_MALTOR::LiteralVector;
  using Value = NS_MALTOR::Value;

  TextReader(const char* reader, NS_MALTOR::Grounder* grounder, const std::string& text)
      : reader_(reader), g_(grounder), text_(text) {}

  // The position is the cursor at the time of the failure. After a failed expect it already stands
  // behind skipped blanks and comments, at the first character that did not fit.
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(std::string(reader_) + ": " + what + " at " + std::to_string(pos_) +
                             " in: " + text_);
  }
  void skip() {
    while (pos_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
      } else if (text_[pos_] == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  // Blanks are skipped only before the current character, not between it and the offset: for "-
  // 3", at(1) is the blank, not the 3. Past the end the result is '\0', which no grammar test
  // accepts.
  char at(size_t offset = 0) {
    skip();
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
  }
  // A plain prefix test without token boundaries, so "<" also matches the start of "<=". At the
  // end of the text, compare sees an empty rest and gives false for a non-empty s.
  bool peek(const std::string& s) {
    skip();
    return text_.compare(pos_, s.size(), s) == 0;
  }
  bool accept(const std::string& s) {
    if (!peek(s)) return false;
    pos_ += s.size();
    return true;
  }
  void expect(const std::string& s) {
    if (!accept(s)) fail("expected '" + s + "'");
  }
  // The casts to unsigned char are required, as the cctype functions are undefined for negative
  // char values other than EOF.
  static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
  static bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
  static bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
  std::string word() {
    skip();
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    if (start == pos_) fail("expected a name");
    return text_.substr(start, pos_ - start);
  }
  int name(const std::string& s) { return g_->internString(s); }

  // Four prefixes are enough for six operators: ">=" and "<=" are found through ">" and "<".
  // Nothing is consumed, so relation can still read the whole operator.
  bool peekRelation() {
    for (const char* op : {"==", "!=", "<", ">"}) {
      if (peek(op)) return true;
    }
    return false;
  }
  int relation() {
    // Longest first.
    if (accept("==")) return NS_MALTOR::RelationLiteral::EQUAL;
    if (accept("!=")) return NS_MALTOR::RelationLiteral::NOT_EQUAL;
    if (accept(">=")) return NS_MALTOR::RelationLiteral::GREATER_EQUAL;
    if (accept("<=")) return NS_MALTOR::RelationLiteral::LESS_EQUAL;
    if (accept(">")) return NS_MALTOR::RelationLiteral::GREATER;
    if (accept("<")) return NS_MALTOR::RelationLiteral::LESS;
    fail("expected a comparison");
  }

  NS_MALTOR::PredicateLiteral* atom() {
    bool neg = false;
    // The blank belongs to the match, so a predicate named nothing or not_a is not taken for a
    // negation.
    if (peek("not ")) {
      pos_ += 4;
      neg = true;
    }
    // A leading "-" becomes part of the predicate name, so -p(1) and p(1) are two different
    // predicates; "not" only sets the literal's neg flag.
    std::string text = accept("-") ? "-" + word() : word();
    auto* args = new NS_MALTOR::TermVector();
    if (accept("(")) {
      do {
        args->push_back(poolTerm());
      } while (accept(","));
      expect(")");
    }
    auto* literal = new NS_MALTOR::PredicateLiteral(g_, name(text), args);
    literal->setNeg(neg);
    return literal;
  }

  // Alternatives a;b;c as ((a;b);c).
  Term* poolTerm() {
    Term* pool = term();
    while (accept(";")) pool = new NS_MALTOR::MultipleArgsTerm(pool, term());
    return pool;
  }
  Term* term() {
    Term* t = sum();
    // One interval at most is read here; the bounds are sums, so 1..n+1 ends at n+1.
    if (accept("..")) t = new NS_MALTOR::RangeTerm(t, sum());
    return t;
  }
  Term* sum() {
    Term* t = product();
    for (;;) {
      if (accept("+")) {
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::PLUS, t, product());
      } else if (at() == '-' && at(1) != '>' && at(1) != '(') {
        ++pos_;
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::MINUS, t, product());
      } else {
        return t;
      }
    }
  }
  Term* product() {
    Term* t = primary();
    for (;;) {
      if (accept("*")) {
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::TIMES, t, primary());
      } else if (accept("/")) {
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::DIVIDE, t, primary());
      } else {
        return t;
      }
    }
  }
  Term* primary() {
    if (accept("(")) {
      Term* t = term();
      expect(")");
      return t;
    }
    // The sign counts as part of a number only when a digit follows directly. In 3 - -2 the sum
    // takes the first "-" and this line the second, giving 3 minus the constant -2.
    bool minus = at() == '-' && isDigit(at(1));
    if (minus) ++pos_;
    if (isDigit(at())) {
      int n = std::stoi(word());
      return new NS_MALTOR::Constant(Value(Value::INT, minus ? -n : n));
    }
    if (isUpper(at())) return new NS_MALTOR::Variable(g_, name(word()));
    std::string s = word();
    // Only the parenthesis tells a constant from a function term: f alone is a string constant,
    // f(1) a function symbol. The arguments are read with term, so pools are not accepted inside
    // them.
    if (!accept("(")) return new NS_MALTOR::Constant(Value(Value::STRING, name(s)));
    auto* args = new NS_MALTOR::TermVector();
    do {
      args->push_back(term());
    } while (accept(","));
    expect(")");
    return new NS_MALTOR::FuncSymbolTerm(g_, name(s), args);
  }

  const char* reader_;
  NS_MALTOR::Grounder* g_;
  std::string text_;
  size_t pos_ = 0;
};

}  // namespace language_test

#endif
