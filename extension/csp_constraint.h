// CSPConstraint: expression tree of the function and constraint extension.
//
// One tree describes one t-atom: a RELATION root whose two children are the
// sides, each a SYMBOL leaf (an f-term or a non-arithmetic constant, by the
// symbol id that CSPSolver::internSymbol handed out), an INTEGER leaf, or an
// OPERATOR node over further nodes. The node has no virtual functions and
// holds no text; the extension owns the name table and prints trees.
//
// Ownership: a node owns its children and a tree is never shared. Copying
// copies the whole subtree, destruction frees the whole subtree. Leaves have
// no children, ABS has only `left`; every walk skips an absent child.
//
// The walks (copy, destruction, symbol collection) use no recursion, so a
// long chain such as x1 + x2 + ... + xn cannot exhaust the call stack.
#ifndef ZORVANE_EXTENSION_CSP_CONSTRAINT_H
#define ZORVANE_EXTENSION_CSP_CONSTRAINT_H

#include <cstdint>
#include <vector>

class CSPConstraint {
 public:
  // Codes of `type`.
  enum Type { SYMBOL = 0, INTEGER = 1, OPERATOR = 2, RELATION = 3, NONE = 4 };
  // Codes of `value` on an OPERATOR node.
  enum Operator { ABS = 0, PLUS = 1, MINUS = 2, TIMES = 3, DIVIDE = 4 };
  // Codes of `value` on a RELATION node: `left` R `right`.
  enum Relation { EQ = 0, NEQ = 1, LE = 2, LT = 3, GE = 4, GT = 5 };

  // SYMBOL: symbol id; INTEGER: the integer; OPERATOR, RELATION: the code;
  // NONE: 0.
  int32_t type = NONE;
  int32_t value = 0;
  // Set only by the t-atom literal, and only on the two children of the
  // RELATION root; deeper nodes keep all three 0.
  bool isFTerm = false;
  bool shown = false;
  bool hidden = false;
  CSPConstraint* left = nullptr;   // owned; null on leaves
  CSPConstraint* right = nullptr;  // owned; null on leaves and ABS
  // Number of summands of the expression (see setOperator).
  int32_t size = 0;

  CSPConstraint() = default;
  CSPConstraint(const CSPConstraint& other);
  // Takes other's tree; other is left a childless NONE node. There is no
  // move assignment: assigning from an rvalue copies, which stays safe
  // when the target lies inside the source's tree.
  CSPConstraint(CSPConstraint&& other) noexcept;
  // Replaces this node's tree by a deep copy of other's and returns a copy
  // of the result. Safe when other is this node or lies inside its tree.
  CSPConstraint operator=(const CSPConstraint& other);
  ~CSPConstraint();

  // The builders default-construct a node and call one setter on it.
  // setSymbol and setInteger leave children and flags as they are.
  void setSymbol(int symbolId);
  void setInteger(int n);
  // Takes ownership of both children (right is null for ABS). Children that
  // the node held before and that are not passed again are freed.
  // size: PLUS, MINUS: left + right; ABS: 1; TIMES, DIVIDE: the size of the
  // other operand when one is an INTEGER leaf (left checked first), else 1;
  // other codes leave size unchanged.
  void setOperator(int op, CSPConstraint* left, CSPConstraint* right);
  // As setOperator; size is left + right.
  void setRelation(int relation, CSPConstraint* left, CSPConstraint* right);

  int getType() const { return type; }
  int getSymbol() const { return value; }
  int getInteger() const { return value; }
  // Store the child pointers (null where absent; ownership stays) and return
  // the operator or relation code.
  int getOperator(CSPConstraint*& l, CSPConstraint*& r) const;
  int getRelation(CSPConstraint*& l, CSPConstraint*& r) const;
  int getSize() const { return size; }

  // Symbol ids of all SYMBOL leaves whatever their flags, in pre-order,
  // left subtree before right subtree, duplicates kept.
  std::vector<int> collectSymbols() const;

  // Printed texts of the codes ("abs", "+", ... and "=", "!=", ...); "" for
  // a code outside the table.
  static const char* operatorText(int op);
  static const char* relationText(int relation);
};

#endif
