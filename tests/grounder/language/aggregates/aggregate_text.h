// A small reader of rule text with conditions and aggregates for the
// tests, building the language's classes directly into a Grounder.
//
// It reads facts, rules and integrity constraints whose heads are atoms,
// disjunctions a | b : c, or aggregates, and whose bodies hold atoms (with
// "not"), conditional literals p(X) : q(X), aggregates with or without
// bounds and "not", X = agg, comparisons (== != < <= > >=) and
// assignments V = t. Aggregates: {..} and count {..} (weight 1), [..] and
// sum [..], min [..], max [..] with elements atom : cond : ... [= w].
// The section markers #base. and #cumulative t.
// Terms: integers (a leading - on a number), constants, variables,
// f(..), + - *, intervals a..b and pools a;b. Malformed text throws
// std::runtime_error.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_TEXT_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_TEXT_H

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

#include "grounder/engine/grounder.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/aggregates/conjunction_disjunction_aggregates.h"
#include "grounder/language/aggregates/count_sum_aggregates.h"
#include "grounder/language/aggregates/min_max_aggregates.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "grounder/language/terms/variable.h"

namespace language_test {

class AggregateText {
 public:
  AggregateText(NS_MALTOR::Grounder* grounder, const std::string& text)
      : g_(grounder), text_(text) {}

  void read() {
    skip();
    while (pos_ < text_.size()) {
      statement();
      skip();
    }
  }

 private:
  using Term = NS_MALTOR::Term;
  using Literal = NS_MALTOR::Literal;
  using LiteralVector = NS_MALTOR::LiteralVector;
  using Value = NS_MALTOR::Value;
  template <class T>
  using Owned = std::unique_ptr<T>;

  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("aggregate text: " + what + " at " + std::to_string(pos_) +
                             " in: " + text_);
  }
  void skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  char at(size_t offset = 0) {
    skip();
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
  }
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
  bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
  bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
  bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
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
  // A condition separator, not the ":-" of a rule.
  bool acceptColon() {
    if (peek(":-") || !peek(":")) return false;
    ++pos_;
    return true;
  }

  void statement() {
    if (accept("#base")) {
      expect(".");
      g_->beginIncSection(NS_MALTOR::INC_BASE, Value());
      return;
    }
    if (accept("#cumulative")) {
      Value param(Value::STRING, name(word()));
      expect(".");
      g_->beginIncSection(NS_MALTOR::INC_CUMULATIVE, param);
      return;
    }
    Owned<Literal> head;
    if (!peek(":-")) head.reset(headLiteral());
    Owned<LiteralVector> body;
    if (accept(":-")) {
      body = std::make_unique<LiteralVector>();
      do {
        body->push_back(bodyLiteral());
      } while (accept(","));
    }
    expect(".");
    g_->addStatement(new NS_MALTOR::NormalRule(head.release(), body.release()));
  }

  // The aggregate at pos_ with its bounds, or null (pos_ unchanged) when
  // none starts here.
  NS_MALTOR::AggregateLiteral* aggregate() {
    size_t start = pos_;
    Owned<Term> lower;
    if (isLower(at()) && !peekOpener()) {
      // A constant bound only when an opener follows the name.
      word();
      bool bound = peekOpener();
      pos_ = start;
      if (!bound) return nullptr;
    }
    if (!peekOpener() &&
        (isDigit(at()) || isUpper(at()) || isLower(at()) || (at() == '-' && isDigit(at(1))))) {
      lower.reset(sum());
      if (!peekOpener()) {
        pos_ = start;
        return nullptr;
      }
    }
    if (!peekOpener()) return nullptr;
    Owned<NS_MALTOR::AggregateLiteral> a(opened());
    Owned<Term> upper;
    if (isDigit(at()) || isUpper(at()) || (isLower(at()) && !peek("not ")) ||
        (at() == '-' && isDigit(at(1)))) {
      upper.reset(sum());
    }
    a->setBounds(lower.release(), upper.release());
    return a.release();
  }
  bool peekOpener() {
    for (const char* s : {"{", "[", "count", "sum", "min", "max"}) {
      if (peek(s)) {
        if (isLower(s[0])) {
          size_t p = pos_ + std::string(s).size();
          while (p < text_.size() && text_[p] == ' ') ++p;
          if (p >= text_.size() || (text_[p] != '{' && text_[p] != '[')) continue;
        }
        return true;
      }
    }
    return false;
  }
  NS_MALTOR::AggregateLiteral* opened() {
    std::string kind = "sum";
    if (isLower(at())) kind = word();
    bool braces = accept("{");
    if (!braces) expect("[");
    if (braces && kind == "sum") kind = "count";
    Owned<LiteralVector> elements = std::make_unique<LiteralVector>();
    const char* close = braces ? "}" : "]";
    if (!accept(close)) {
      do {
        elements->push_back(element(!braces));
      } while (accept(","));
      expect(close);
    }
    if (kind == "count") return new NS_MALTOR::CountAggregate(elements.release());
    if (kind == "sum") return new NS_MALTOR::SumAggregate(elements.release());
    if (kind == "min") return new NS_MALTOR::MinAggregate(elements.release());
    if (kind == "max") return new NS_MALTOR::MaxAggregate(elements.release());
    fail("unknown aggregate " + kind);
  }
  NS_MALTOR::ConditionalLiteral* element(bool weighted) {
    Literal* literal = atom();
    Owned<NS_MALTOR::ConditionalLiteral> e(new NS_MALTOR::ConditionalLiteral(literal, conditions()));
    Term* weight = nullptr;
    if (weighted && accept("=")) {
      weight = term();
    } else {
      weight = new NS_MALTOR::Constant(Value(Value::INT, 1));
    }
    e->setWeight(weight);
    return e.release();
  }
  LiteralVector* conditions() {
    if (!peek(":") || peek(":-")) return nullptr;
    Owned<LiteralVector> list = std::make_unique<LiteralVector>();
    while (acceptColon()) list->push_back(conditionLiteral());
    return list.release();
  }
  Literal* conditionLiteral() {
    if (peek("not ") || isLower(at()) || at() == '-') {
      size_t start = pos_;
      Owned<Literal> literal(atom());
      if (!peekRelation()) return literal.release();
      literal.reset();
      pos_ = start;
    }
    Owned<Term> left(sum());
    int code = relation();
    return new NS_MALTOR::RelationLiteral(code, left.release(), sum());
  }

  Literal* headLiteral() {
    if (Literal* a = aggregate()) return a;
    Owned<LiteralVector> elements = std::make_unique<LiteralVector>();
    do {
      Literal* literal = atom();
      elements->push_back(new NS_MALTOR::ConditionalLiteral(literal, conditions()));
    } while (accept("|"));
    return NS_MALTOR::DisjunctionAggregate::create(elements.release());
  }

  Literal* bodyLiteral() {
    bool neg = false;
    if (peek("not ")) {
      size_t start = pos_;
      pos_ += 4;
      if (Literal* a = aggregate()) {
        a->setNeg(true);
        return a;
      }
      pos_ = start;
      neg = true;
    }
    if (Literal* a = aggregate()) return a;
    if (isUpper(at())) {
      size_t start = pos_;
      std::string v = word();
      if (!peek("==") && accept("=") && peekOpener()) {
        Owned<NS_MALTOR::AggregateLiteral> a(opened());
        a->setEqual(new NS_MALTOR::Variable(g_, name(v)));
        return a.release();
      }
      pos_ = start;
    }
    if (neg || isLower(at()) || at() == '-') {
      size_t start = pos_;
      Owned<Literal> literal(atom());
      if (!peekRelation()) {
        Owned<LiteralVector> cond(conditions());
        return NS_MALTOR::ConjunctionAggregate::create(literal.release(), cond.release());
      }
      literal.reset();
      pos_ = start;
    }
    bool variable = isUpper(at());
    Owned<Term> left(sum());
    if (variable && !peek("==") && accept("=")) {
      auto* assigned = dynamic_cast<NS_MALTOR::Variable*>(left.get());
      if (assigned == nullptr) fail("assignment to a non-variable");
      left.release();
      return new NS_MALTOR::AssignmentLiteral(assigned, sum());
    }
    int code = relation();
    return new NS_MALTOR::RelationLiteral(code, left.release(), sum());
  }
  bool peekRelation() {
    for (const char* op : {"==", "!=", "<", ">"}) {
      if (peek(op)) return true;
    }
    return false;
  }
  int relation() {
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
    if (peek("not ")) {
      pos_ += 4;
      neg = true;
    }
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

  Term* poolTerm() {
    Term* pool = term();
    while (accept(";")) pool = new NS_MALTOR::MultipleArgsTerm(pool, term());
    return pool;
  }
  Term* term() {
    Term* t = sum();
    if (accept("..")) t = new NS_MALTOR::RangeTerm(t, sum());
    return t;
  }
  Term* sum() {
    Term* t = product();
    for (;;) {
      if (accept("+")) {
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::PLUS, t, product());
      } else if (at() == '-' && !peek("-(")) {
        ++pos_;
        t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::MINUS, t, product());
      } else {
        return t;
      }
    }
  }
  Term* product() {
    Term* t = primary();
    while (accept("*")) t = new NS_MALTOR::FunctionTerm(NS_MALTOR::FunctionTerm::TIMES, t, primary());
    return t;
  }
  Term* primary() {
    if (accept("(")) {
      Term* t = term();
      expect(")");
      return t;
    }
    bool minus = at() == '-' && isDigit(at(1));
    if (minus) ++pos_;
    if (isDigit(at())) {
      int n = std::stoi(word());
      return new NS_MALTOR::Constant(Value(Value::INT, minus ? -n : n));
    }
    if (isUpper(at())) return new NS_MALTOR::Variable(g_, name(word()));
    std::string s = word();
    if (!accept("(")) return new NS_MALTOR::Constant(Value(Value::STRING, name(s)));
    auto* args = new NS_MALTOR::TermVector();
    do {
      args->push_back(term());
    } while (accept(","));
    expect(")");
    return new NS_MALTOR::FuncSymbolTerm(g_, name(s), args);
  }

  NS_MALTOR::Grounder* g_;
  std::string text_;
  size_t pos_ = 0;
};

}  // namespace language_test

#endif
