// CTerm: the grounder's own constraint-expression tree.
//
// A leaf holds a Value; an inner node holds an operator over one subtree
// (absolute value) or two (+, -, *, /). A node is a leaf exactly when it has
// no left child. Every term answers Term::toCTerm with one: variables,
// constants and function-symbol terms with a leaf of their value, the
// arithmetic term with inner nodes over its operands. The tree renders as
// text without blanks or parentheses ("1+2*3", "abs(f(2))"); nothing else
// consumes it (the t-atom literal builds the extension's CSPConstraint
// instead).
//
// Ownership: a node owns its children; copies are deep, and the
// constructors that take subtrees copy them.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_CTERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_CTERM_H

#include <memory>
#include <string>

#include "grounder/base/value.h"

namespace NS_MALTOR {

class Grounder;

class CTerm {
 public:
  // Operator codes of inner nodes.
  enum Operator : int { PLUS = 0, MINUS = 1, TIMES = 2, DIVIDE = 3, ABS = 4 };

  CTerm(Grounder* grounder, const Value& value);
  CTerm(Grounder* grounder, int op, const CTerm& left, const CTerm& right);
  CTerm(Grounder* grounder, int op, const CTerm& operand);
  CTerm(const CTerm& other);
  CTerm(CTerm&& other) noexcept = default;
  CTerm& operator=(const CTerm& other);
  CTerm& operator=(CTerm&& other) noexcept = default;
  virtual ~CTerm();

  bool isLeaf() const { return left_ == nullptr; }
  int getOperator() const { return op_; }
  const Value& getValue() const { return value_; }
  const CTerm* getLeft() const { return left_.get(); }
  const CTerm* getRight() const { return right_.get(); }

  // The expression text: a leaf's value text; an inner node's left text,
  // operator and right text, or "abs(" left ")"; "" for an unknown operator.
  std::string toString() const;
  void appendText(std::string& out) const;
  // Appends the text of a value: an INT's digits, a STRING's text, a
  // function symbol's name and, when it has arguments, "(" the arguments'
  // texts separated by "," ")"; nothing for UNDEF.
  static void appendValueText(const Grounder* grounder, const Value& value, std::string& out);

 private:
  Grounder* grounder_;  // for the texts of strings and function symbols
  int op_ = 0;          // inner nodes only
  Value value_;         // leaves only; UNDEF in inner nodes
  std::unique_ptr<CTerm> left_;
  std::unique_ptr<CTerm> right_;  // null for leaves and ABS
};

}  // namespace NS_MALTOR

#endif
