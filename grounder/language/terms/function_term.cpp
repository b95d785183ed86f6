/*
 * Evaluates, copies, prints and converts integer arithmetic whose trees lean left. The looping
 * methods gather the links from the top down, handle the bottom's left operand, then take in the
 * right operands from the bottom up, so operands are met from left to right. getValue and
 * chainValue rely on caches that cacheOperands derives from the operand slots, so code that
 * changes a slot must renew them, lower links before upper ones. applyOperator computes the
 * results for evaluation, constant evaluation and constraint folding alike.
 */
#include "grounder/language/terms/function_term.h"

#include <cassert>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "extension/csp_constraint.h"
#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/left_chain.h"

namespace NS_MALTOR {

namespace {

// These two switch between the signed and unsigned view of the same 32 bits. Sums go through
// bits() because signed overflow is undefined in C++ while unsigned arithmetic wraps: 2147483647 +
// 1 is 2147483648 unsigned, which wrap() turns into -2147483648.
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
    // MOD, the bit operators and COMPLEMENT end here too, but toCSPConstraint asks
    // unsupportedForCSP first, so there -1 marks only a code outside Operator.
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
      // Zero and then -1 are handled first, so the built-in division never meets a pair it leaves
      // undefined. For other divisors, -7 / 2 gives -3.
      if (r == 0) divisionByZero();
      if (r == -1) return wrap(0u - bits(l));  // -2147483648 / -1 wraps
      return l / r;
    case FunctionTerm::MOD:
      if (r == 0) divisionByZero();
      // Every integer is a multiple of -1, and the built-in % is undefined for -2147483648 and -1.
      // Otherwise the dividend's sign stays: -7 mod 2 gives -1.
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
  // An unknown code may lack a right operand. print, toCTerm and toCSPConstraint use right_
  // without a null check, but only after ruling out unary and unknown codes.
  assert(isUnary(op_) || op_ < PLUS || op_ > COMPLEMENT || right_ != nullptr);
  cacheOperands();
}

FunctionTerm::FunctionTerm(const FunctionTerm& other) : Term(other), op_(other.op_) {
  ChainLinks<const FunctionTerm> links;
  // Links are found through the slots, not the caches: a pool operand clones the owner in the
  // middle of preprocess, when caches may not have been renewed yet.
  for (const FunctionTerm* t = &other; t != nullptr; t = link(t->left_.get())) links.push(t);
  // Bottom up, each left operand before its right one, as a recursive copy
  // would go.
  std::unique_ptr<Term> copy(links.last()->left_->clone());
  // Index 0 is left out because its copy is this object, not a new node. For ((1+2)+3)+4 the loop
  // builds 1+2 and (1+2)+3, and the code after it attaches the 4.
  for (size_t i = links.size(); i-- > 1;) {
    const FunctionTerm* from = links[i];
    std::unique_ptr<Term> right(from->right_ ? from->right_->clone() : nullptr);
    std::unique_ptr<FunctionTerm> node(new FunctionTerm(from->op_));
    node->left_ = std::move(copy);
    node->right_ = std::move(right);
    node->cacheOperands();
    copy = std::move(node);
  }
  std::unique_ptr<Term> right(other.right_ ? other.right_->clone() : nullptr);
  left_ = std::move(copy);
  right_ = std::move(right);
  cacheOperands();
}

FunctionTerm::~FunctionTerm() {
  // A long chain is unlinked node by node.
  std::unique_ptr<Term> left = std::move(left_);
  // Each link gives up its left operand before it is deleted, so its own destructor finds left_
  // null and the call depth does not grow with the row.
  while (FunctionTerm* term = link(left.get())) {
    std::unique_ptr<Term> next = std::move(term->left_);
    left = std::move(next);
  }
}

int32_t FunctionTerm::apply(int op, int32_t l, int32_t r) { return applyOperator(op, l, r); }

void FunctionTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  static const char* const infix[] = {" + ", " - ", " * ", " / ", " mod ",
                                      nullptr, " ? ", " ^ ", " & "};
  // A code outside the table prints nothing, operands included: such a
  // term ends the chain as its bottom.
  ChainLinks<const FunctionTerm> links;
  for (const FunctionTerm* t = this; t != nullptr && t->op_ >= PLUS && t->op_ <= COMPLEMENT;
       t = link(t->left_.get())) {
    links.push(t);
    // Brackets open on the way down and close on the way up: 1+2+3 writes "((", then 1, then " +
    // 2)" and " + 3)".
    out << (t->op_ == ABS ? "abs(" : t->op_ == COMPLEMENT ? "(~" : "(");
  }
  if (links.size() == 0) return;
  const FunctionTerm* bottom = links.last();
  bottom->left_->print(storage, out);
  for (size_t i = links.size(); i-- > 0;) {
    const FunctionTerm* t = links[i];
    if (!isUnary(t->op_)) {
      out << infix[t->op_];
      t->right_->print(storage, out);
    }
    out << ')';
  }
}

void FunctionTerm::getVars(VarSet& vars) const {
  ChainLinks<const FunctionTerm> links;
  for (const FunctionTerm* t = this; t != nullptr; t = link(t->left_.get())) links.push(t);
  links.last()->left_->getVars(vars);
  for (size_t i = links.size(); i-- > 0;) {
    if (links[i]->right_) links[i]->right_->getVars(vars);
  }
}

void FunctionTerm::cacheOperands() {
  // The caches keep plain pointers to operands owned by the slots, so they hold only until a slot
  // changes. The left operand's chain_ must already be correct: in (1+2)+3 the inner term has 1
  // and the outer one gets 2.
  leftOperand_.set(left_.get());
  if (right_ != nullptr) rightOperand_.set(right_.get());
  const FunctionTerm* left = leftOperand_.arithmetic();
  chain_ = left != nullptr ? left->chain_ + 1 : 1;
}

// Nested arithmetic is evaluated by direct calls (the class is final).
Value FunctionTerm::getValue(Grounder* grounder) const {
  // Bounds the recursion along left operands; both ways evaluate the operands in the same order
  // and give the same result.
  if (chain_ > SHORT_CHAIN) return chainValue(grounder);
  const int32_t l = leftOperand_.value(left_.get(), grounder).toInt();
  if (right_ == nullptr) return Value(Value::INT, applyOperator(op_, l, 0));
  const int32_t r = rightOperand_.value(right_.get(), grounder).toInt();
  return Value(Value::INT, applyOperator(op_, l, r));
}

Value FunctionTerm::chainValue(Grounder* grounder) const {
  // This chain's links go above those of the chains under evaluation.
  std::vector<const Term*>& stack = grounder->evaluationStacks().chainLinks;
  // Operands evaluated below may push long chains of their own and remove them again, so links are
  // reached by index, which survives a reallocation. With base 5 and 40 links, this chain occupies
  // indices 5 to 44.
  const size_t base = stack.size();
  struct Unwind {
    std::vector<const Term*>& stack;
    size_t base;
    // Also restores the height when an operand or operator throws, so an outer chain finds its
    // links on top again.
    ~Unwind() { stack.resize(base); }
  } unwind{stack, base};
  for (const FunctionTerm* t = this; t != nullptr; t = t->leftOperand_.arithmetic()) {
    stack.push_back(t);
  }
  const FunctionTerm* bottom = static_cast<const FunctionTerm*>(stack.back());
  int32_t value = bottom->leftOperand_.value(bottom->left_.get(), grounder).toInt();
  for (size_t i = stack.size(); i-- > base;) {
    const FunctionTerm* t = static_cast<const FunctionTerm*>(stack[i]);
    const int32_t r =
        t->right_ != nullptr ? t->rightOperand_.value(t->right_.get(), grounder).toInt() : 0;
    value = applyOperator(t->op_, value, r);
  }
  return Value(Value::INT, value);
}

Value FunctionTerm::getConstValue(Grounder* grounder) const {
  ChainLinks<const FunctionTerm> links;
  for (const FunctionTerm* t = this; t != nullptr; t = link(t->left_.get())) links.push(t);
  // Asks the operands themselves, since OperandCache::value would read a plain variable's current
  // binding instead of its constant value.
  int32_t value = links.last()->left_->getConstValue(grounder).toInt();
  for (size_t i = links.size(); i-- > 0;) {
    const FunctionTerm* t = links[i];
    int32_t r = t->right_ ? t->right_->getConstValue(grounder).toInt() : 0;
    value = applyOperator(t->op_, value, r);
  }
  return Value(Value::INT, value);
}

CTerm FunctionTerm::toCTerm(Grounder* grounder) const {
  // Checked before any operand is converted, so a refused operator is reported ahead of errors
  // further down.
  if (const char* refusal = unsupportedForCSP(op_)) throw MaltorException(refusal);
  int op = toCTermOperator(op_);
  if (op < 0) return CTerm(grounder, Value());
  if (op_ == ABS) return CTerm(grounder, op, left_->toCTerm(grounder));
  // A statement of its own fixes the order, as C++ does not say which function argument is
  // evaluated first.
  CTerm left = left_->toCTerm(grounder);
  return CTerm(grounder, op, left, right_->toCTerm(grounder));
}

CSPConstraint* FunctionTerm::toCSPConstraint(Grounder* grounder) const {
  // Refusals from the top down, as a recursive conversion meets them; a
  // code without a counterpart gives an empty node and ends the chain.
  ChainLinks<const FunctionTerm> links;
  for (const FunctionTerm* t = this; t != nullptr; t = link(t->left_.get())) {
    if (const char* refusal = unsupportedForCSP(t->op_)) throw MaltorException(refusal);
    links.push(t);
    // Operands below such a link are not converted, nor checked for refusals.
    if (toCSPOperator(t->op_) < 0) break;
  }
  const FunctionTerm* bottom = links.last();
  std::unique_ptr<CSPConstraint> node;
  size_t combining = links.size();  // links above this index fold onto node
  if (toCSPOperator(bottom->op_) < 0) {
    node = std::make_unique<CSPConstraint>();
    // The bottom link has become the empty node itself, so folding starts one link higher.
    --combining;
  } else {
    node = operandNode(bottom->left_.get(), grounder);
  }
  while (combining-- > 0) {
    const FunctionTerm* t = links[combining];
    const int op = toCSPOperator(t->op_);
    auto result = std::make_unique<CSPConstraint>();
    if (t->op_ == ABS) {
      if (node->getType() == CSPConstraint::INTEGER) {
        result->setInteger(apply(ABS, node->getInteger(), 0));
      } else {
        result->setOperator(op, node.release(), nullptr);
      }
    } else {
      // node keeps its owner during this conversion, so it is freed if the right operand is
      // refused.
      std::unique_ptr<CSPConstraint> right = operandNode(t->right_.get(), grounder);
      if (node->getType() == CSPConstraint::INTEGER && right->getType() == CSPConstraint::INTEGER) {
        // Folding uses the same arithmetic as evaluation, including wrapping and the division
        // error. In 2*3+X the first link becomes the leaf 6, which is then joined with X's node
        // under PLUS unless that is an integer too.
        result->setInteger(apply(t->op_, node->getInteger(), right->getInteger()));
      } else {
        result->setOperator(op, node.release(), right.release());
      }
    }
    node = std::move(result);
  }
  return node.release();
}

void FunctionTerm::preprocess(Literal* owner, std::unique_ptr<Term>&, Grounder* grounder, Expandable* expandable) {
  // The bottom of the chain first, then the right operands from the bottom
  // up, as a recursive walk goes; each link renews its caches once its
  // operands are done.
  ChainLinks<FunctionTerm> links;
  for (FunctionTerm* t = this; t != nullptr; t = link(t->left_.get())) links.push(t);
  FunctionTerm* bottom = links.last();
  // The operand receives its own slot because it may replace itself there. The gathered links stay
  // valid, since arithmetic leaves its own slot alone.
  bottom->left_->preprocess(owner, bottom->left_, grounder, expandable);
  for (size_t i = links.size(); i-- > 0;) {
    FunctionTerm* t = links[i];
    if (t->right_) t->right_->preprocess(owner, t->right_, grounder, expandable);
    // A slot may now hold another term, and the old cache would point to a deleted one. In
    // (1+2;5)*3 the pool gives way to 1+2, so chain_ of the product goes from 1 to 2.
    t->cacheOperands();
  }
}

void FunctionTerm::addIncParam(Grounder* grounder, std::unique_ptr<Term>&, const Value& param) {
  ChainLinks<FunctionTerm> links;
  for (FunctionTerm* t = this; t != nullptr; t = link(t->left_.get())) links.push(t);
  FunctionTerm* bottom = links.last();
  bottom->left_->addIncParam(grounder, bottom->left_, param);
  for (size_t i = links.size(); i-- > 0;) {
    FunctionTerm* t = links[i];
    if (t->right_) t->right_->addIncParam(grounder, t->right_, param);
    // Operands were handed their slots here as well and may have been replaced; going bottom up
    // lets each link count from a renewed left operand.
    t->cacheOperands();
  }
}

}  // namespace NS_MALTOR
