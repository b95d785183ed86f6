// Evaluation of t-atom sides, comparison of values and the printed form of
// expression trees.
//
// A side is evaluated from its post-order code over a value stack kept by
// the extension, so evaluation neither recurses nor allocates. Visiting the
// code in order meets the leaves and operators exactly as a left-to-right
// recursive evaluation would: the first f-term without a value makes the
// whole side open, and an operator checks its operands once both exist.
// Arithmetic wraps around in 32-bit two's complement, computed unsigned.
#include <cassert>
#include <cstdint>
#include <iostream>
#include <limits>

#include "extension/nerif_solver.h"

namespace Plenk {

namespace {

// Values above INT32_MAX are moved down by 2147483648 before the cast and back up by adding
// INT32_MIN, so no cast receives a value outside the signed range. For 4294967295 the cast sees
// 2147483647, and adding -2147483648 gives -1.
int32_t toSigned(uint32_t u) {
  if (u <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
  return static_cast<int32_t>(u - 2147483648u) + std::numeric_limits<int32_t>::min();
}

// Signed overflow is undefined in C++, so the sum is formed unsigned: 2147483647 + 1 becomes
// 2147483648, which toSigned maps to -2147483648.
int32_t wrappingAdd(int32_t a, int32_t b) {
  return toSigned(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrappingSub(int32_t a, int32_t b) {
  return toSigned(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The low 32 bits of a product do not depend on signedness: -1 * 3 is computed as 4294967295 * 3,
// which wraps to 4294967293 and comes back as -3.
int32_t wrappingMul(int32_t a, int32_t b) {
  return toSigned(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

// Writes out only when it returns evalValue. evalOpen means that an f-term has no value yet, and
// evalError leaves its text in evalMessage_ instead of throwing, so that callers choose between
// failing and ignoring it. For X + 3 * 2 with X = 5 the code is X 3 2 * + and the stack goes 5; 5
// 3; 5 3 2; 5 6; 11.
NerifSolver::EvalResult NerifSolver::evaluate(const Code& code, TermValue& out) {
  // The stack is shared by successive calls, and an early return for an open side or an error can
  // leave entries behind.
  evalStack_.clear();
  for (const CSPConstraint* n : code) {
    switch (n->type) {
      case CSPConstraint::SYMBOL: {
        TermValue v;
        // For an f-term the symbol id is also the index into termValue and termAssigned, which
        // registerTerms has sized to cover it.
        if (n->isFTerm) {
          const int id = n->value;
          assert(id >= 0 && id < n_terms);
          if (nerifDebug) {
            std::cerr << "getValueOfConstraint(): variable index " << id
                      << ": is_assigned=" << static_cast<int>(termAssigned[id])
                      << " val=" << valueToString(termValue[id]) << "\n";
          }
          // Whatever comes first in code order decides the result: X + 1 / 0 with X unassigned is
          // open, while 1 / 0 + X is an error.
          if (!termAssigned[id]) return evalOpen;
          v = termValue[id];
        } else {
          // The value is a symbol id, not a number. The flag lets the operator branch refuse it
          // and lets compare refuse to order it against an integer.
          v.symbolic = true;
          v.value = n->value;
          if (nerifDebug) {
            std::cerr << "getValueOfConstraint(): treating expression as non-arithmetic constant "
                         "instead of f-term; val="
                      << valueToString(v) << "\n";
          }
        }
        evalStack_.push_back(v);
        break;
      }
      case CSPConstraint::INTEGER: {
        TermValue v;
        v.value = n->value;
        evalStack_.push_back(v);
        break;
      }
      case CSPConstraint::OPERATOR: {
        const int op = n->value;
        const bool unary = op == CSPConstraint::ABS;
        // Operands are counted on the tree because compileSide leaves out missing children.
        // Without this check an operator lacking one would pop an entry that belongs to an
        // enclosing operator, or pop from an empty stack.
        const uint32_t operands = (n->left != nullptr ? 1u : 0u) +
                                  (!unary && n->right != nullptr ? 1u : 0u);
        if (operands != (unary ? 1u : 2u)) {
          evalMessage_ = "internal error: arithmetic operator " + std::to_string(op) +
                         " without its operands";
          return evalError;
        }
        // The right operand was pushed last, so it comes off first; swapping the two pops would
        // reverse MINUS and DIVIDE. ABS pops one operand only, and r stays a default value.
        const TermValue r = unary ? TermValue() : evalStack_.back();
        if (!unary) evalStack_.pop_back();
        const TermValue l = evalStack_.back();
        evalStack_.pop_back();
        if (l.symbolic || r.symbolic) {
          evalMessage_ = "error: arithmetic operator " + std::to_string(op) +
                         " applied to non-arithmetic constants " + constraintText(*n->left) +
                         " and " + (unary ? std::string() : constraintText(*n->right)) +
                         ". Aborting.";
          return evalError;
        }
        TermValue v;
        switch (op) {
          case CSPConstraint::ABS:
            evalMessage_ = "internal error: abs() not correctly handled yet 0";
            return evalError;
          case CSPConstraint::PLUS: v.value = wrappingAdd(l.value, r.value); break;
          case CSPConstraint::MINUS: v.value = wrappingSub(l.value, r.value); break;
          case CSPConstraint::TIMES: v.value = wrappingMul(l.value, r.value); break;
          case CSPConstraint::DIVIDE:
            // Both division checks must precede the division itself, which is undefined for a zero
            // divisor.
            if (r.value == 0) {
              evalMessage_ = "error: arithmetic operator 4 divides " + std::to_string(l.value) +
                             " by zero. Aborting.";
              return evalError;
            }
            // -2147483648 / -1 would be 2147483648, one more than int32_t can hold. Unlike the
            // other operators, division reports this case instead of wrapping.
            if (r.value == -1 && l.value == std::numeric_limits<int32_t>::min()) {
              evalMessage_ = "error: arithmetic operator 4 overflows on " +
                             std::to_string(l.value) + " / -1. Aborting.";
              return evalError;
            }
            // C++ division truncates toward zero, so -7 / 2 gives -3.
            v.value = l.value / r.value;
            break;
          default:
            evalMessage_ = "internal error: unknown operator " + std::to_string(op);
            return evalError;
        }
        evalStack_.push_back(v);
        break;
      }
      // compileSide emits a nested relation as a single leaf without visiting its children, so it
      // arrives here whole and is refused.
      case CSPConstraint::RELATION:
        evalMessage_ = "internal error: relation in the scope of a non-Herbrand relation!";
        return evalError;
      default:
        evalMessage_ = "internal error: unknown TermExpression type " + std::to_string(n->type);
        return evalError;
    }
  }
  // An empty code, which compileSide produces for a null side, ends here with nothing on the
  // stack.
  if (evalStack_.size() != 1) {
    evalMessage_ = "internal error: t-atom side without a value";
    return evalError;
  }
  out = evalStack_.back();
  return evalValue;
}

void NerifSolver::fail(const std::string& message) {
  if (nerifDebug) std::cerr << "NerifSolver: " << message << "\n";
  throw NerifError(message);
}

// A false result means only that the side is open; an evaluation error leaves through the
// exception thrown by fail.
bool NerifSolver::getValueOfConstraint(const Code& code, TermValue& out) {
  const EvalResult r = evaluate(code, out);
  if (r == evalError) fail(evalMessage_);
  return r == evalValue;
}

// Open sides, evaluation errors and refused comparisons all count as not satisfied. The nogood
// searches rely on this when they try out candidate values: for 10 / X = 5 the candidate X = 0 is
// simply rejected and does not end the run.
bool NerifSolver::isTAtomSatisfied(TAtom* t) {
  TermValue l, r;
  bool result = evaluate(t->leftCode, l) == evalValue && evaluate(t->rightCode, r) == evalValue &&
                compare(l, t->expression.value, r, nullptr) == 1;
  if (nerifDebug) std::cerr << "isTAtomSatisfied returning " << result << "\n";
  return result;
}

// Returns 1 for true, 0 for false and -1 for a comparison that cannot be made; the text for -1 is
// written only if error is not null.
int NerifSolver::compare(const TermValue& a, int relation, const TermValue& b,
                         std::string* error) {
  const bool ordering = relation == CSPConstraint::LE || relation == CSPConstraint::LT ||
                        relation == CSPConstraint::GE || relation == CSPConstraint::GT;
  // EQ and NEQ pass this test even for operands of different kinds; only the ordering relations
  // need both to be integers or both to be symbols.
  if (ordering && a.symbolic != b.symbolic) {
    if (error != nullptr) {
      *error =
          "ERROR: trying to compare arithmetic constant with non-arithmetic constant MAKES NO "
          "SENSE RIGHT NOW!!! Aborting.";
    }
    return -1;
  }
  if (ordering && a.symbolic) {
    std::cerr << "WARNING: comparison between non-arithmetic constants should be lexicographic "
                 "but is NOT!!!\n";
  }
  switch (relation) {
    case CSPConstraint::EQ: return a == b;
    case CSPConstraint::NEQ: return a != b;
    case CSPConstraint::LE: return a.value <= b.value;
    case CSPConstraint::LT: return a.value < b.value;
    case CSPConstraint::GE: return a.value >= b.value;
    case CSPConstraint::GT: return a.value > b.value;
    default:
      if (error != nullptr) {
        *error = "INTERNAL ERROR: unknown comparison operator " + std::to_string(relation);
      }
      return -1;
  }
}

// Throwing form of compare, for callers that have no use for the -1 result.
bool NerifSolver::compareValues(const TermValue& a, int relation, const TermValue& b) {
  std::string error;
  const int r = compare(a, relation, b, &error);
  if (r < 0) throw NerifError(error);
  return r == 1;
}

// ---- printed form -------------------------------------------------------------

std::string NerifSolver::constraintText(const CSPConstraint& tree) const {
  // Items to emit, last first: a node or a fixed text.
  struct Item {
    const CSPConstraint* node;
    const char* text;
  };
  std::string out;
  std::vector<Item> pending{{&tree, nullptr}};
  while (!pending.empty()) {
    const Item it = pending.back();
    pending.pop_back();
    // An item with neither node nor text stands for a missing child and prints nothing.
    if (it.node == nullptr) {
      if (it.text != nullptr) out += it.text;
      continue;
    }
    const CSPConstraint* n = it.node;
    switch (n->type) {
      case CSPConstraint::SYMBOL:
        if (nerifDebug) std::cerr << "var # is " << n->value << "\n";
        out += symbolName(n->value);
        break;
      case CSPConstraint::INTEGER:
        out += "int(" + std::to_string(n->value) + ")";
        break;
      case CSPConstraint::OPERATOR:
      case CSPConstraint::RELATION:
        if (n->type == CSPConstraint::OPERATOR) {
          out += "operator: ";
          out += CSPConstraint::operatorText(n->value);
        } else {
          out += "relation: ";
          out += CSPConstraint::relationText(n->value);
        }
        out += "\n a: ";
        // The parts are pushed in reverse because the last one pushed is printed first: left
        // child, the b label, right child, closing newline. A nested operator is thereby printed
        // in full before the label that follows it.
        pending.push_back({nullptr, "\n"});
        pending.push_back({n->right, nullptr});
        pending.push_back({nullptr, "\n b: "});
        pending.push_back({n->left, nullptr});
        break;
      default:
        out += "unknown CSPConstraint type " + std::to_string(n->type) + "\n";
        break;
    }
  }
  return out;
}

void NerifSolver::printConstraint(const CSPConstraint& tree) const {
  std::cerr << constraintText(tree);
}

}  // namespace Plenk
