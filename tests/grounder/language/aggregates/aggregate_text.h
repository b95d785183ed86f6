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
// Atoms and terms as text_reader.h reads them.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_TEXT_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_AGGREGATES_AGGREGATE_TEXT_H

#include <memory>
#include <string>

#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/aggregates/conjunction_disjunction_aggregates.h"
#include "grounder/language/aggregates/count_sum_aggregates.h"
#include "grounder/language/aggregates/min_max_aggregates.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/variable.h"
#include "tests/grounder/language/text_reader.h"

namespace language_test {

// A recursive descent over the text, one method per construct. Where the first characters do not
// decide, a method reads on trial and sets pos_ back to its start. Finished parts mostly stay in
// an Owned until a constructor takes them over, so that they are freed if reading stops with an
// exception.
class AggregateText : TextReader {
 public:
  AggregateText(NS_MALTOR::Grounder* grounder, const std::string& text)
      : TextReader("aggregate text", grounder, text) {}

  void read() {
    skip();
    while (pos_ < text_.size()) {
      statement();
      skip();
    }
  }

 private:
  template <class T>
  using Owned = std::unique_ptr<T>;

  // A condition separator, not the ":-" of a rule.
  bool acceptColon() {
    // The test for ":-" comes first because ":" is its prefix; otherwise the body of "a : b :- c"
    // would be read as another condition.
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
    // Without a head the pointer stays null, which makes an integrity constraint; a fact likewise
    // passes a null body to the rule.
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
    // A name may begin a bound, as in "n { a }", or an atom, as in "p(X)". Only the word is read
    // to find out, and pos_ is set back in both cases.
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
      // The term was no bound, as the X of "X < 3": it is freed and the caller can read the same
      // text in another way.
      if (!peekOpener()) {
        pos_ = start;
        return nullptr;
      }
    }
    if (!peekOpener()) return nullptr;
    Owned<NS_MALTOR::AggregateLiteral> a(opened());
    Owned<Term> upper;
    // The upper bound is optional, so a term is read only if one can start here; a following ",",
    // "." or ":-" leaves it null.
    if (isDigit(at()) || isUpper(at()) || (isLower(at()) && !peek("not ")) ||
        (at() == '-' && isDigit(at(1)))) {
      upper.reset(sum());
    }
    a->setBounds(lower.release(), upper.release());
    return a.release();
  }
  // Looks ahead without moving pos_. A keyword counts only when a brace or bracket follows, blanks
  // allowed, so an atom count(X) or a name such as counter is not taken for an aggregate.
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
    // Braces without a keyword count, brackets without one sum. The kind of bracket, not the
    // keyword, decides whether elements may carry weights.
    if (braces && kind == "sum") kind = "count";
    Owned<LiteralVector> elements = std::make_unique<LiteralVector>();
    const char* close = braces ? "}" : "]";
    // Closing at once gives an aggregate with no elements.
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
    // The weight follows the conditions, as in "p(X) : q(X) = X", and is 1 when left out.
    if (weighted && accept("=")) {
      weight = term();
    } else {
      weight = new NS_MALTOR::Constant(Value(Value::INT, 1));
    }
    e->setWeight(weight);
    return e.release();
  }
  LiteralVector* conditions() {
    // Null stands for no conditions at all, rather than an empty list.
    if (!peek(":") || peek(":-")) return nullptr;
    Owned<LiteralVector> list = std::make_unique<LiteralVector>();
    while (acceptColon()) list->push_back(conditionLiteral());
    return list.release();
  }
  Literal* conditionLiteral() {
    if (peek("not ") || isLower(at()) || at() == '-') {
      // A name can be an atom or the left side of a comparison. It is read as an atom first; if a
      // relation follows, as in "n < X", the atom is dropped and the text read again as a term.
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
    // Aggregates come first because their lower bound can look like the start of an atom.
    if (Literal* a = aggregate()) return a;
    Owned<LiteralVector> elements = std::make_unique<LiteralVector>();
    do {
      Literal* literal = atom();
      // A plain atom takes the same path, as a list with one element.
      elements->push_back(new NS_MALTOR::ConditionalLiteral(literal, conditions()));
    } while (accept("|"));
    return NS_MALTOR::DisjunctionAggregate::create(elements.release());
  }

  Literal* bodyLiteral() {
    bool neg = false;
    if (peek("not ")) {
      size_t start = pos_;
      // Steps over the four characters of "not ". If no aggregate follows, pos_ goes back so that
      // atom() reads the "not" itself, and neg leads to the atom branch below.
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
      // "==" is ruled out first since it also begins with "=". For "X = Y + 1" no opener follows,
      // so pos_ goes back and the text is read below as an assignment.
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
    // Noted before sum() moves pos_ past the term.
    bool variable = isUpper(at());
    Owned<Term> left(sum());
    if (variable && !peek("==") && accept("=")) {
      auto* assigned = dynamic_cast<NS_MALTOR::Variable*>(left.get());
      // A term such as "X + 1" also starts with a variable but cannot be assigned to. left keeps
      // the term until this check is past, then hands it to the literal.
      if (assigned == nullptr) fail("assignment to a non-variable");
      left.release();
      return new NS_MALTOR::AssignmentLiteral(assigned, sum());
    }
    int code = relation();
    return new NS_MALTOR::RelationLiteral(code, left.release(), sum());
  }
};

}  // namespace language_test

#endif
