#include "grounder/language/terms/function_term.h"

#include <cassert>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "extension/csp_constraint.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/maltor_exception.h"
#include "grounder/language/terms/cterm.h"

namespace NS_MALTOR {

namespace {

int32_t wrap(uint32_t n) { return static_cast<int32_t>(n); }
uint32_t bits(int32_t n) { return static_cast<uint32_t>(n); }

[[noreturn]] void divisionByZero() { throw MaltorException("Error: division by zero."); }

// The refusal of an operator that the extension has no counterpart for;
// null for the operators it has.
const char* unsupportedForCSP(int op) {
  switch (op) {
    case FunctionTerm::MOD: return "error: operator mod currently not supported for CSP";
    case FunctionTerm::BITOR: return "error: operator bitor currently not supported for CSP";
    case FunctionTerm::BITXOR: return "error: operator bitxor currently not supported for CSP";
    case FunctionTerm::BITAND: return "error: operator bitand currently not supported for CSP";
    case FunctionTerm::COMPLEMENT:
      return "error: operator complement currently not supported for CSP";
    default: return nullptr;
  }
}

// This class's code -> the extension's operator code; -1 for none.
int toCSPOperator(int op) {
  switch (op) {
    case FunctionTerm::PLUS: return CSPConstraint::PLUS;
    case FunctionTerm::MINUS: return CSPConstraint::MINUS;
    case FunctionTerm::TIMES: return CSPConstraint::TIMES;
    case FunctionTerm::DIVIDE: return CSPConstraint::DIVIDE;
    case FunctionTerm::ABS: return CSPConstraint::ABS;
    default: return -1;
  }
}

// This class's code -> CTerm's operator code; -1 for none.
int toCTermOperator(int op) {
  switch (op) {
    case FunctionTerm::PLUS: return CTerm::PLUS;
    case FunctionTerm::MINUS: return CTerm::MINUS;
    case FunctionTerm::TIMES: return CTerm::TIMES;
    case FunctionTerm::DIVIDE: return CTerm::DIVIDE;
    case FunctionTerm::ABS: return CTerm::ABS;
    default: return -1;
  }
}

// The operand's node; an operand without a value has none, which no rule
// that passed its safety check can produce.
std::unique_ptr<CSPConstraint> operandNode(const Term* operand, Grounder* grounder) {
  std::unique_ptr<CSPConstraint> node(operand->toCSPConstraint(grounder));
  if (!node) throw MaltorException("internal error: operand without a value in a CSP expression");
  return node;
}

// Inlined into getValue, the evaluation of every candidate binding.
inline int32_t applyOperator(int op, int32_t l, int32_t r) {
  switch (op) {
    case FunctionTerm::PLUS: return wrap(bits(l) + bits(r));
    case FunctionTerm::MINUS: return wrap(bits(l) - bits(r));
    case FunctionTerm::TIMES: return wrap(bits(l) * bits(r));
    case FunctionTerm::DIVIDE:
      if (r == 0) divisionByZero();
      if (r == -1) return wrap(0u - bits(l));  // -2147483648 / -1 wraps
      return l / r;
    case FunctionTerm::MOD:
      if (r == 0) divisionByZero();
      if (r == -1) return 0;
      return l % r;
    case FunctionTerm::ABS: return l < 0 ? wrap(0u - bits(l)) : l;
    case FunctionTerm::BITOR: return l | r;
    case FunctionTerm::BITXOR: return l ^ r;
    case FunctionTerm::BITAND: return l & r;
    case FunctionTerm::COMPLEMENT: return ~l;
    default: return 0;
  }
}

}  // namespace

FunctionTerm::FunctionTerm(int op, Term* left, Term* right) : op_(op), left_(left), right_(right) {
  assert(left_ != nullptr);
  assert(isUnary(op_) || op_ < PLUS || op_ > COMPLEMENT || right_ != nullptr);
  cacheOperands();
}

FunctionTerm::FunctionTerm(const FunctionTerm& other)
    : Term(other), op_(other.op_), left_(nullptr), right_(nullptr) {
  std::unique_ptr<Term> left(other.left_->clone());
  std::unique_ptr<Term> right(other.right_ ? other.right_->clone() : nullptr);
  left_ = left.release();
  right_ = right.release();
  cacheOperands();
}

FunctionTerm::~FunctionTerm() {
  delete left_;
  delete right_;
}

int32_t FunctionTerm::apply(int op, int32_t l, int32_t r) { return applyOperator(op, l, r); }

void FunctionTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  static const char* const infix[] = {" + ", " - ", " * ", " / ", " mod ",
                                      nullptr, " ? ", " ^ ", " & "};
  switch (op_) {
    case ABS:
      out << "abs(";
      left_->print(storage, out);
      out << ')';
      return;
    case COMPLEMENT:
      out << "(~";
      left_->print(storage, out);
      out << ')';
      return;
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
    case BITOR:
    case BITXOR:
    case BITAND:
      out << '(';
      left_->print(storage, out);
      out << infix[op_];
      right_->print(storage, out);
      out << ')';
      return;
    default: return;
  }
}

void FunctionTerm::getVars(VarSet& vars) const {
  left_->getVars(vars);
  if (right_) right_->getVars(vars);
}

void FunctionTerm::cacheOperands() {
  leftOperand_.set(left_);
  if (right_ != nullptr) rightOperand_.set(right_);
}

// Nested arithmetic is evaluated by direct calls (the class is final).
Value FunctionTerm::getValue(Grounder* grounder) const {
  const int32_t l = leftOperand_.value(left_, grounder).toInt();
  if (right_ == nullptr) return Value(Value::INT, applyOperator(op_, l, 0));
  const int32_t r = rightOperand_.value(right_, grounder).toInt();
  return Value(Value::INT, applyOperator(op_, l, r));
}

Value FunctionTerm::getConstValue(Grounder* grounder) const {
  int32_t l = left_->getConstValue(grounder).toInt();
  int32_t r = right_ ? right_->getConstValue(grounder).toInt() : 0;
  return Value(Value::INT, applyOperator(op_, l, r));
}

CTerm FunctionTerm::toCTerm(Grounder* grounder) const {
  if (const char* refusal = unsupportedForCSP(op_)) throw MaltorException(refusal);
  int op = toCTermOperator(op_);
  if (op < 0) return CTerm(grounder, Value());
  if (op_ == ABS) return CTerm(grounder, op, left_->toCTerm(grounder));
  CTerm left = left_->toCTerm(grounder);
  return CTerm(grounder, op, left, right_->toCTerm(grounder));
}

CSPConstraint* FunctionTerm::toCSPConstraint(Grounder* grounder) const {
  if (const char* refusal = unsupportedForCSP(op_)) throw MaltorException(refusal);
  auto result = std::make_unique<CSPConstraint>();
  int op = toCSPOperator(op_);
  if (op < 0) return result.release();  // unknown code: a NONE node
  std::unique_ptr<CSPConstraint> left = operandNode(left_, grounder);
  if (op_ == ABS) {
    if (left->getType() == CSPConstraint::INTEGER) {
      result->setInteger(apply(ABS, left->getInteger(), 0));
    } else {
      result->setOperator(op, left.release(), nullptr);
    }
    return result.release();
  }
  std::unique_ptr<CSPConstraint> right = operandNode(right_, grounder);
  if (left->getType() == CSPConstraint::INTEGER && right->getType() == CSPConstraint::INTEGER) {
    result->setInteger(apply(op_, left->getInteger(), right->getInteger()));
  } else {
    result->setOperator(op, left.release(), right.release());
  }
  return result.release();
}

void FunctionTerm::preprocess(Literal* owner, Term*&, Grounder* grounder, Expandable* expandable) {
  left_->preprocess(owner, left_, grounder, expandable);
  if (right_) right_->preprocess(owner, right_, grounder, expandable);
  cacheOperands();
}

void FunctionTerm::addIncParam(Grounder* grounder, Term*&, const Value& param) {
  left_->addIncParam(grounder, left_, param);
  if (right_) right_->addIncParam(grounder, right_, param);
  cacheOperands();
}

}  // namespace NS_MALTOR
