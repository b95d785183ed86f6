// FunctionTerm: the arithmetic term, ten integer operators over subterms.
//
// Arithmetic is 32-bit two's complement and wraps: sums, differences and
// products are computed on unsigned 32-bit numbers and converted back, so
// no overflow is undefined. Division truncates toward zero and the
// remainder has the sign of the dividend; the one quotient that does not
// fit, -2147483648 / -1, wraps to -2147483648 (its remainder is 0), and the
// absolute value of -2147483648 is -2147483648. Division or remainder by
// zero is the grounder's error "Error: division by zero.".
//
// It is the only term that reports itself complex: predicate literals and
// function-symbol terms move it out of their arguments into an assignment
// to a fresh variable, which evaluates it; relations and assignments
// evaluate it where it stands.
//
// Three operator numberings meet here and are mapped by one switch per
// direction, never by a cast: this class's codes (below), CTerm's (+ - * /
// 0 to 3, abs 4) and the extension's CSPConstraint codes (ABS 0, PLUS 1 to
// DIVIDE 4). mod, the bit operators and the complement have no counterpart
// in the extension and are refused there.
//
// Ownership: the term owns its operands; the right one is null for ABS and
// COMPLEMENT.
//
// A row such as 1+2+...+n is a left chain (left_chain.h) as long as the
// row: every operation walks the arithmetic left operands in a loop and
// recurses only into right operands and the chain's bottom. Evaluation of
// short chains recurses as before; a chain longer than SHORT_CHAIN links is
// evaluated from the bottom up over a reused stack, which allocates nothing
// once it has grown.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_FUNCTION_TERM_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_FUNCTION_TERM_H

#include <cstdint>
#include <memory>

#include "grounder/engine/interfaces.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

class FunctionTerm;

// One operand of arithmetic or of a relation as the evaluation of every
// candidate binding reads it: a plain variable's binding, or nested
// arithmetic by a direct call, else the term's own getValue. Renew it
// (set) whenever the operand slot can change: construction, copy,
// preprocess, addIncParam.
class OperandCache {
 public:
  inline void set(const Term* term);
  inline Value value(const Term* term, Grounder* grounder) const;
  // The operand when it is arithmetic, else null.
  const FunctionTerm* arithmetic() const { return arithmetic_; }

 private:
  int variable_ = -1;                        // the plain variable's uid, or -1
  const FunctionTerm* arithmetic_ = nullptr;  // the term when it is arithmetic
};

class FunctionTerm final : public Term {
 public:
  enum Operator : int {
    PLUS = 0,
    MINUS = 1,  // also the unary minus, as 0 - t
    TIMES = 2,
    DIVIDE = 3,
    MOD = 4,
    ABS = 5,
    BITOR = 6,
    BITXOR = 7,
    BITAND = 8,
    COMPLEMENT = 9
  };

  // Takes both operands over; right is null for ABS and COMPLEMENT.
  FunctionTerm(int op, Term* left, Term* right);
  FunctionTerm(const FunctionTerm& other);
  FunctionTerm& operator=(const FunctionTerm&) = delete;
  ~FunctionTerm() override;

  static bool isUnary(int op) { return op == ABS || op == COMPLEMENT; }
  // The operator applied to 32-bit integers (r is ignored by the unary
  // ones); throws "Error: division by zero." for DIVIDE and MOD by 0.
  static int32_t apply(int op, int32_t l, int32_t r);

  int getOperator() const { return op_; }

  // "(" l " + " r ")", "abs(" t ")", "(~" t ")", ...; nothing for an
  // unknown code.
  void print(const GlobalStorage* storage, std::ostream& out) const override;
  void getVars(VarSet& vars) const override;
  bool isComplex() const override { return true; }
  // INT of the operator over the operands' values, converted with
  // Value::toInt, left operand first.
  Value getValue(Grounder* grounder) const override;
  CTerm toCTerm(Grounder* grounder) const override;
  // Operators over two INTEGER leaves fold into one leaf.
  CSPConstraint* toCSPConstraint(Grounder* grounder) const override;
  Value getConstValue(Grounder* grounder) const override;
  std::unique_ptr<Term> clone() const override { return std::make_unique<FunctionTerm>(*this); }
  // Preprocesses the operands in their own slots; the term stays.
  void preprocess(Literal* owner, std::unique_ptr<Term>& self, Grounder* grounder,
                  Expandable* expandable) override;
  // Never asked: arithmetic does not stay inside a matched term.
  bool unify(const GlobalStorage*, const Value&, const VarVector&, ValueVector&) const override {
    return false;
  }
  void addIncParam(Grounder* grounder, std::unique_ptr<Term>& self, const Value& param) override;

 private:
  // Chains up to this many links are evaluated by recursion.
  static constexpr uint32_t SHORT_CHAIN = 32;

  // Without operands: the links of a copied chain get them one by one.
  explicit FunctionTerm(int op) : op_(op) {}
  // The term itself when it is arithmetic: a link of the chain.
  static FunctionTerm* link(Term* term) { return dynamic_cast<FunctionTerm*>(term); }
  // Renews the operand caches and the chain length from the operand slots.
  void cacheOperands();
  // getValue of a long chain, from its bottom up.
  Value chainValue(Grounder* grounder) const;

  int op_;
  std::unique_ptr<Term> left_;
  std::unique_ptr<Term> right_;  // null for ABS and COMPLEMENT
  OperandCache leftOperand_;
  OperandCache rightOperand_;  // unused without a right operand
  // Links of the left chain from this term down, this one included.
  uint32_t chain_ = 1;
};

void OperandCache::set(const Term* term) {
  const Variable* variable = dynamic_cast<const Variable*>(term);
  variable_ = variable != nullptr ? variable->getUid() : -1;
  arithmetic_ = dynamic_cast<const FunctionTerm*>(term);
}

Value OperandCache::value(const Term* term, Grounder* grounder) const {
  if (variable_ >= 0) return grounder->getValue(variable_);
  if (arithmetic_ != nullptr) return arithmetic_->getValue(grounder);
  return term->getValue(grounder);
}

}  // namespace NS_MALTOR

#endif
