// A small reader of rule-language text for the tests, building the
// language's classes directly into a Grounder, and a run of the Grounder
// into the plain-text writer.
//
// It knows the part of the language that normal rules use: facts, rules
// and integrity constraints; atoms with "not" and a leading "-"; numbers,
// constants, variables, function symbols, + - * /, intervals a..b and
// pools a;b in arguments; comparisons == != < <= > >= and assignments
// V = t; #const, #domain, #base, #cumulative and #volatile; t-atoms
// t1 #= t2 (also as heads), #!=, #<, #<=, #>, #>= in bodies; #nherb,
// #show nherb and #hide nherb with entries name/n; minimize and maximize
// over [...] or {...} and compute [n] {...} with elements
// [not] atom : condition ... [= weight]. Identifiers
// begin with a lower-case letter, variables with an upper-case one. The
// text must be well-formed: a malformed one fails the test.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_PROGRAM_TEXT_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_PROGRAM_TEXT_H

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extension/csp_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/language_factory.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/tatom_literal.h"
#include "grounder/language/statements/literal_statement.h"
#include "grounder/language/statements/optimize_compute.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/variable.h"
#include "grounder/output/text_writer.h"
#include "tests/grounder/language/text_reader.h"

namespace language_test {

class ProgramText : TextReader {
 public:
  ProgramText(NS_MALTOR::Grounder* grounder, const std::string& text)
      : TextReader("program text", grounder, text) {}

  // Adds every statement of the text to the grounder.
  void read() {
    skip();
    while (pos_ < text_.size()) {
      statement();
      skip();
    }
  }

 private:
  void statement() {
    if (accept("#const")) {
      int constant = name(word());
      expect("=");
      g_->defineConst(constant, term());
      expect(".");
      return;
    }
    if (accept("#domain")) {
      int predicate = name(word());
      std::vector<std::vector<int32_t>> positions;
      expect("(");
      do {
        positions.emplace_back();
        do {
          positions.back().push_back(name(word()));
        } while (accept(";"));
      } while (accept(","));
      expect(")");
      expect(".");
      g_->addDomainDeclaration(predicate, positions);
      return;
    }
    if (accept("#base")) {
      expect(".");
      g_->beginIncSection(NS_MALTOR::INC_BASE, Value());
      return;
    }
    for (auto [keyword, part] : {std::pair<const char*, int>{"#cumulative", NS_MALTOR::INC_CUMULATIVE},
                                 {"#volatile", NS_MALTOR::INC_VOLATILE}}) {
      if (accept(keyword)) {
        Value param(Value::STRING, name(word()));
        expect(".");
        g_->beginIncSection(part, param);
        return;
      }
    }
    if (nonHerbrand() || optimizeOrCompute()) return;
    Literal* head = nullptr;
    if (!peek(":-")) {
      if (tatomAhead()) {
        std::unique_ptr<Term> left(term());
        expect("#=");
        head = new NS_MALTOR::HeadTAtomPredicateLiteral(g_, left.release(), term());
      } else {
        head = atom();
      }
    }
    NS_MALTOR::LiteralVector* body = nullptr;
    if (accept(":-")) {
      body = new NS_MALTOR::LiteralVector();
      do {
        body->push_back(bodyLiteral());
      } while (accept(","));
    }
    expect(".");
    g_->addStatement(new NS_MALTOR::NormalRule(head, body));
  }

  // #nherb, #show nherb, #hide nherb; name/n entries separated by ",".
  bool nonHerbrand() {
    Plenk::CSPSolver* csp = g_->getCSPSolver();
    int mode;
    if (accept("#nherb")) {
      mode = 0;
    } else if (accept("#show nherb")) {
      mode = 1;
    } else if (accept("#hide nherb")) {
      mode = 2;
    } else {
      return false;
    }
    if (accept(".")) {
      if (mode == 0) csp->setAllFTerms();
      if (mode == 2) csp->hideAllFTerms();
      return true;
    }
    do {
      int entry = name(word());
      int arity = 0;
      if (accept("/")) arity = std::stoi(word());
      if (mode == 0) {
        csp->setFTerm(entry, arity);
      } else {
        csp->setFTermVisibility(entry, arity, mode == 1);
      }
    } while (accept(","));
    expect(".");
    return true;
  }

  bool optimizeOrCompute() {
    int kind = -1;
    if (accept("minimize")) {
      kind = NS_MALTOR::OptimizeLiteral::MINIMIZE;
    } else if (accept("maximize")) {
      kind = NS_MALTOR::OptimizeLiteral::MAXIMIZE;
    } else if (!accept("compute")) {
      return false;
    }
    int models = 1;
    skip();
    if (kind < 0 && pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      models = std::stoi(word());
    }
    bool set = kind < 0 || peek("{");
    if (!accept("{")) expect("[");
    std::unique_ptr<NS_MALTOR::LiteralVector> elements(new NS_MALTOR::LiteralVector());
    if (!peek(set ? "}" : "]")) {
      do {
        elements->push_back(element(!set));
      } while (accept(","));
    }
    expect(set ? "}" : "]");
    expect(".");
    Literal* container;
    if (kind < 0) {
      container = new NS_MALTOR::ComputeLiteral(elements.release(), models);
    } else {
      container = new NS_MALTOR::OptimizeLiteral(kind, elements.release(), set);
    }
    g_->addStatement(new NS_MALTOR::LiteralStatement(container, kind < 0 ? 0 : 1));
    return true;
  }
  // [not] atom : condition ... [= weight]; every element weighs 1 unless a
  // weight is written (only in bracket lists).
  Literal* element(bool weighted) {
    std::unique_ptr<Literal> literal(atom());
    std::unique_ptr<NS_MALTOR::LiteralVector> conditions;
    while (accept(":")) {
      if (!conditions) conditions.reset(new NS_MALTOR::LiteralVector());
      conditions->push_back(bodyLiteral());
    }
    auto* e = new NS_MALTOR::ConditionalLiteral(literal.release(), conditions.release());
    std::unique_ptr<Literal> owned(e);
    Term* weight = nullptr;
    if (weighted && accept("=")) weight = term();
    if (weight == nullptr) weight = new NS_MALTOR::Constant(Value(Value::INT, 1));
    e->setWeight(weight);
    return owned.release();
  }

  // A "#" relation follows at the top level of the current literal.
  bool tatomAhead() {
    skip();
    int depth = 0;
    for (size_t i = pos_; i < text_.size(); ++i) {
      char c = text_[i];
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (depth > 0) continue;
      if (c == '#') return true;
      if (c == ',' || c == '.' || c == ':' || c == ']' || c == '}' || c == '=' || c == '<' ||
          c == '>' || c == '!') {
        return false;
      }
    }
    return false;
  }
  int tatomRelation() {
    // Longest first.
    if (accept("#!=")) return NS_MALTOR::TAtomPredicateLiteral::NOT_EQUAL;
    if (accept("#>=")) return NS_MALTOR::TAtomPredicateLiteral::GREATER_EQUAL;
    if (accept("#<=")) return NS_MALTOR::TAtomPredicateLiteral::LESS_EQUAL;
    if (accept("#=")) return NS_MALTOR::TAtomPredicateLiteral::EQUAL;
    if (accept("#>")) return NS_MALTOR::TAtomPredicateLiteral::GREATER;
    if (accept("#<")) return NS_MALTOR::TAtomPredicateLiteral::LESS;
    fail("expected a t-atom relation");
  }

  Literal* bodyLiteral() {
    {
      size_t start = pos_;
      bool neg = false;
      if (peek("not ")) {
        pos_ += 4;
        neg = true;
      }
      if (tatomAhead()) {
        std::unique_ptr<Term> left(term());
        int code = tatomRelation();
        auto* literal = new NS_MALTOR::TAtomPredicateLiteral(g_, code, left.release(), term());
        literal->setNeg(neg);
        return literal;
      }
      pos_ = start;
    }
    if (peek("not ") || peek("-")) return atom();
    size_t start = pos_;
    if (isLower(at())) {
      // An atom unless a comparison follows.
      std::unique_ptr<Literal> literal(atom());
      if (!peekRelation()) return literal.release();
      literal.reset();
      pos_ = start;
    }
    bool variable = isUpper(at());
    std::unique_ptr<Term> left(term());
    if (variable && !peek("==") && accept("=")) {
      auto* assigned = dynamic_cast<NS_MALTOR::Variable*>(left.get());
      if (assigned == nullptr) fail("assignment to a non-variable");
      left.release();
      return new NS_MALTOR::AssignmentLiteral(assigned, term());
    }
    int code = relation();
    return new NS_MALTOR::RelationLiteral(code, left.release(), term());
  }
};

// Grounds the text into the plain-text writer and gives what it wrote.
inline std::string groundText(const std::string& text, GrounderOptions options = GrounderOptions()) {
  NS_MALTOR::Grounder grounder(options);
  NS_MALTOR::installRuleLanguage(&grounder);
  std::ostringstream out;
  NS_MALTOR::NS_OUTPUT::LparseOutput output(&out);
  grounder.setOutput(&output);
  ProgramText(&grounder, text).read();
  grounder.prepare(false);
  grounder.ground();
  return out.str();
}

}  // namespace language_test

#endif
