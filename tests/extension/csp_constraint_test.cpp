/*
 * Builds small constraint trees by hand and checks how they compute sizes, copy, move, assign,
 * free their children and list their symbols. The helpers allocate nodes on the heap, and a node
 * that is given children owns them, so destroying the root frees the whole tree. Shapes are
 * compared as one text for the whole tree, while pointer comparisons tell a deep copy from a
 * shared one. The expected texts contain raw type, operator and relation codes, so renumbering
 * those constants breaks them.
 */
#include "extension/csp_constraint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CSPConstraint* sym(int id) {
  CSPConstraint* n = new CSPConstraint;
  n->setSymbol(id);
  return n;
}

CSPConstraint* num(int v) {
  CSPConstraint* n = new CSPConstraint;
  n->setInteger(v);
  return n;
}

// Ownership of l and r passes to the new node. A null r stands for the absent operand of ABS.
CSPConstraint* op(int code, CSPConstraint* l, CSPConstraint* r) {
  CSPConstraint* n = new CSPConstraint;
  n->setOperator(code, l, r);
  return n;
}

// Pre-order text of a tree with its sizes and flags, for comparing shapes:
// s<id>, i<value>, o<code>[...], r<code>[...], each followed by :size and
// the set flags (F, S, H).
std::string describe(const CSPConstraint* n) {
  // A missing child still prints, so a unary node such as ABS over symbol 9 reads "o0:1[s9:1,-]"
  // and cannot be mistaken for a binary one.
  if (n == nullptr) return "-";
  std::string out;
  switch (n->type) {
    case CSPConstraint::SYMBOL: out = "s" + std::to_string(n->value); break;
    case CSPConstraint::INTEGER: out = "i" + std::to_string(n->value); break;
    case CSPConstraint::OPERATOR: out = "o" + std::to_string(n->value); break;
    case CSPConstraint::RELATION: out = "r" + std::to_string(n->value); break;
    // A node without content lands here: type 4 and size 0 give "?4:0".
    default: out = "?" + std::to_string(n->type); break;
  }
  out += ":" + std::to_string(n->size);
  if (n->isFTerm) out += "F";
  if (n->shown) out += "S";
  if (n->hidden) out += "H";
  // Leaves get no brackets. The function recurses once per level, so it suits shallow trees and
  // not the long chain tested further down.
  if (n->left != nullptr || n->right != nullptr) {
    out += "[" + describe(n->left) + "," + describe(n->right) + "]";
  }
  return out;
}

// RELATION(LT, PLUS(f(1), 2), g) with the side flags as the t-atom literal
// sets them; f(1) has id 3, g id 5.
CSPConstraint makeTAtom() {
  CSPConstraint root;
  CSPConstraint* g = sym(5);
  g->isFTerm = true;
  g->hidden = true;
  root.setRelation(CSPConstraint::LT, op(CSPConstraint::PLUS, sym(3), num(2)), g);
  return root;
}

TEST(CSPConstraintTest, DefaultNodeAndLeafSetters) {
  CSPConstraint n;
  EXPECT_EQ(n.getType(), CSPConstraint::NONE);
  // Pins the number behind NONE as well as its name.
  EXPECT_EQ(n.getType(), 4);
  EXPECT_EQ(n.value, 0);
  EXPECT_EQ(n.getSize(), 0);
  EXPECT_FALSE(n.isFTerm || n.shown || n.hidden);
  EXPECT_EQ(n.left, nullptr);
  EXPECT_EQ(n.right, nullptr);

  n.setSymbol(7);
  EXPECT_EQ(n.getType(), 0);
  EXPECT_EQ(n.getSymbol(), 7);
  EXPECT_EQ(n.getSize(), 1);

  CSPConstraint i;
  i.setInteger(-12);
  EXPECT_EQ(i.getType(), CSPConstraint::INTEGER);
  EXPECT_EQ(i.getInteger(), -12);
  EXPECT_EQ(i.getSize(), 1);
}

// One row of the size table. The operands are builder functions and not ready nodes, because the
// parent frees its children at the end of each round; a node shared by two rows would be freed
// twice.
struct SizeCase {
  const char* name;
  int op;
  CSPConstraint* (*left)();
  CSPConstraint* (*right)();
  int expected;
};

CSPConstraint* none() { return nullptr; }
CSPConstraint* intLeaf() { return num(3); }
CSPConstraint* symLeaf() { return sym(1); }
// x + y + z: size 3.
CSPConstraint* sum3() {
  return op(CSPConstraint::PLUS, op(CSPConstraint::PLUS, sym(1), sym(2)), sym(3));
}
// x - y: size 2.
CSPConstraint* diff2() { return op(CSPConstraint::MINUS, sym(4), sym(5)); }

TEST(CSPConstraintTest, OperatorSizeRules) {
  // PLUS and MINUS add the sizes, as in 3 + 2 = 5. TIMES and DIVIDE take the size of the other
  // operand when one is an integer, so 3 * (x + y + z) has size 3; with two non-integers the
  // result counts as 1. An unknown code leaves the fresh node's size at 0 but still stores code
  // and children.
  const SizeCase cases[] = {
      {"plus adds", CSPConstraint::PLUS, sum3, diff2, 5},
      {"minus adds", CSPConstraint::MINUS, diff2, intLeaf, 3},
      {"abs is one", CSPConstraint::ABS, sum3, none, 1},
      {"int times tree", CSPConstraint::TIMES, intLeaf, sum3, 3},
      {"tree times int", CSPConstraint::TIMES, sum3, intLeaf, 3},
      {"tree times tree", CSPConstraint::TIMES, sum3, diff2, 1},
      {"symbol times symbol", CSPConstraint::TIMES, symLeaf, symLeaf, 1},
      {"int times int", CSPConstraint::TIMES, intLeaf, intLeaf, 1},
      {"tree by int", CSPConstraint::DIVIDE, diff2, intLeaf, 2},
      {"int by tree", CSPConstraint::DIVIDE, intLeaf, sum3, 3},
      {"tree by tree", CSPConstraint::DIVIDE, diff2, sum3, 1},
      {"unknown code keeps size", 9, sum3, diff2, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSPConstraint n;
    CSPConstraint* l = c.left();
    CSPConstraint* r = c.right();
    n.setOperator(c.op, l, r);
    EXPECT_EQ(n.getType(), CSPConstraint::OPERATOR);
    EXPECT_EQ(n.getSize(), c.expected);
    CSPConstraint* gotLeft = nullptr;
    CSPConstraint* gotRight = nullptr;
    EXPECT_EQ(n.getOperator(gotLeft, gotRight), c.op);
    EXPECT_EQ(gotLeft, l);
    EXPECT_EQ(gotRight, r);
  }
}

TEST(CSPConstraintTest, RelationSizeIsSumOfSides) {
  // a + b + 3 #= f(1)
  CSPConstraint root;
  // The left side has size 1 + 1 + 1 = 3 and the right side 1, which gives the 4 expected below.
  CSPConstraint* lhs =
      op(CSPConstraint::PLUS, op(CSPConstraint::PLUS, sym(0), sym(1)), num(3));
  CSPConstraint* rhs = sym(2);
  root.setRelation(CSPConstraint::EQ, lhs, rhs);
  EXPECT_EQ(root.getType(), CSPConstraint::RELATION);
  EXPECT_EQ(root.getSize(), 4);
  CSPConstraint* l = nullptr;
  CSPConstraint* r = nullptr;
  EXPECT_EQ(root.getRelation(l, r), CSPConstraint::EQ);
  EXPECT_EQ(l, lhs);
  EXPECT_EQ(r, rhs);
}

TEST(CSPConstraintTest, CopyIsDeepAndIndependent) {
  CSPConstraint original = makeTAtom();
  const std::string before = describe(&original);
  // Reads as LT of size 3 over PLUS (symbol 3, integer 2) and symbol 5, the latter flagged as
  // f-term and hidden.
  EXPECT_EQ(before, "r3:3[o1:2[s3:1,i2:1],s5:1FH]");

  CSPConstraint copy(original);
  EXPECT_EQ(describe(&copy), before);
  // Stops the test before the copy's left child is dereferenced.
  ASSERT_NE(copy.left, nullptr);
  EXPECT_NE(copy.left, original.left);
  EXPECT_NE(copy.right, original.right);
  EXPECT_NE(copy.left->left, original.left->left);

  // Changes are made first in the copy and later in the original; a node shared at either place
  // would show up in the other tree's text.
  copy.left->left->setSymbol(42);
  copy.right->shown = true;
  EXPECT_EQ(describe(&original), before);

  original.left->right->setInteger(99);
  EXPECT_EQ(describe(&copy), "r3:3[o1:2[s42:1,i2:1],s5:1FSH]");
}

TEST(CSPConstraintTest, AbsCopyKeepsRightAbsent) {
  CSPConstraint abs;
  abs.setOperator(CSPConstraint::ABS, sym(8), nullptr);
  CSPConstraint copy(abs);
  CSPConstraint* l = nullptr;
  CSPConstraint* r = &copy;  // must be overwritten with null
  EXPECT_EQ(copy.getOperator(l, r), CSPConstraint::ABS);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getSymbol(), 8);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(copy.getSize(), 1);

  // Destroys a copy whose right child is absent, so the destructor has to cope with a null child.
  CSPConstraint* heap = new CSPConstraint(copy);
  delete heap;
}

TEST(CSPConstraintTest, CollectSymbolsInPreOrder) {
  CSPConstraint tAtom = makeTAtom();
  // The integer 2 contributes nothing, so only the ids of f(1) and g remain, left side first.
  EXPECT_EQ(tAtom.collectSymbols(), (std::vector<int>{3, 5}));

  // Flags do not matter and duplicates stay: |g| * f(1) + g - 4 #!= g
  CSPConstraint root;
  CSPConstraint* absG = op(CSPConstraint::ABS, sym(5), nullptr);
  CSPConstraint* product = op(CSPConstraint::TIMES, absG, sym(3));
  CSPConstraint* lhs = op(CSPConstraint::MINUS, op(CSPConstraint::PLUS, product, sym(5)), num(4));
  CSPConstraint* rhs = sym(5);
  rhs->isFTerm = true;
  root.setRelation(CSPConstraint::NEQ, lhs, rhs);
  // The walk goes down MINUS, PLUS, TIMES and ABS to the first 5, then meets 3, the added 5 and
  // finally the 5 on the right side.
  EXPECT_EQ(root.collectSymbols(), (std::vector<int>{5, 3, 5, 5}));

  CSPConstraint leaf;
  leaf.setInteger(1);
  EXPECT_TRUE(leaf.collectSymbols().empty());
  // Id 0 is an ordinary symbol and must not be dropped as if it meant "no symbol".
  leaf.setSymbol(0);
  EXPECT_EQ(leaf.collectSymbols(), (std::vector<int>{0}));
}

TEST(CSPConstraintTest, AssignmentReplacesExistingChildren) {
  // The old children are freed (the sanitizer build reports a leak
  // otherwise) and the result is a deep copy.
  CSPConstraint target = makeTAtom();
  CSPConstraint source;
  source.setOperator(CSPConstraint::ABS, diff2(), nullptr);
  source.isFTerm = true;

  CSPConstraint result = (target = source);
  EXPECT_EQ(describe(&target), "o0:1F[o2:2[s4:1,s5:1],-]");
  EXPECT_EQ(target.right, nullptr);
  EXPECT_NE(target.left, source.left);

  // The returned value is a copy of its own.
  EXPECT_EQ(describe(&result), describe(&target));
  // Separate children are needed here, since target and result are both destroyed at the end and
  // each frees its own tree.
  EXPECT_NE(result.left, target.left);
  result.left->setInteger(0);
  EXPECT_EQ(describe(&target), "o0:1F[o2:2[s4:1,s5:1],-]");
}

TEST(CSPConstraintTest, AssignmentToItselfOrFromOwnSubtree) {
  CSPConstraint node = makeTAtom();
  const std::string before = describe(&node);
  CSPConstraint& alias = node;
  node = alias;
  EXPECT_EQ(describe(&node), before);

  // The source lies inside the tree that the assignment replaces.
  node = *node.left;
  // This works only if the subtree is copied before the old tree, which contains it, is freed.
  EXPECT_EQ(describe(&node), "o1:2[s3:1,i2:1]");
  node = *node.right;
  EXPECT_EQ(describe(&node), "i2:1");
  EXPECT_EQ(node.left, nullptr);
}

TEST(CSPConstraintTest, MoveTakesTheTree) {
  CSPConstraint source = makeTAtom();
  const std::string before = describe(&source);
  // Remembered before the move, so that the check below can show that the very same node changed
  // hands.
  CSPConstraint* sourceLeft = source.left;
  CSPConstraint moved(std::move(source));
  EXPECT_EQ(describe(&moved), before);
  EXPECT_EQ(moved.left, sourceLeft);
  // The emptied source is back in the default state and holds no children, so its destructor
  // cannot free the moved tree.
  EXPECT_EQ(describe(&source), "?4:0");

  // Assigning from an rvalue copies, so a subtree of the target is fine.
  moved = std::move(*moved.left);
  EXPECT_EQ(describe(&moved), "o1:2[s3:1,i2:1]");
}

TEST(CSPConstraintTest, SettingChildrenAgainFreesOnlyDroppedOnes) {
  CSPConstraint n;
  // The raw pointers stay usable only while the nodes are children of n; once a is dropped it must
  // not be touched again.
  CSPConstraint* a = sym(1);
  CSPConstraint* b = sym(2);
  n.setOperator(CSPConstraint::PLUS, a, b);
  // Swapped operands are reused, not freed.
  n.setOperator(CSPConstraint::MINUS, b, a);
  EXPECT_EQ(describe(&n), "o2:2[s2:1,s1:1]");
  // a is dropped and freed; b is kept.
  n.setRelation(CSPConstraint::GE, b, num(6));
  EXPECT_EQ(describe(&n), "r4:2[s2:1,i6:1]");
  // Both dropped and freed.
  n.setOperator(CSPConstraint::ABS, sym(9), nullptr);
  EXPECT_EQ(describe(&n), "o0:1[s9:1,-]");
}

TEST(CSPConstraintTest, LongChainsNeedNoDeepRecursion) {
  // x0 + x1 + ... + xn nests to the left, one level per summand.
  const int n = 300000;
  CSPConstraint* chain = sym(0);
  for (int i = 1; i < n; ++i) chain = op(CSPConstraint::PLUS, chain, sym(i));
  EXPECT_EQ(chain->getSize(), n);

  CSPConstraint copy(*chain);
  EXPECT_EQ(copy.getSize(), n);
  std::vector<int> ids = copy.collectSymbols();
  // Must stop the test on a mismatch, because the loop below indexes ids up to n - 1.
  ASSERT_EQ(ids.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ASSERT_EQ(ids[i], i);

  // The assignment frees one deep tree and copies another. Since the result shares nothing with
  // chain, chain can be deleted while copy lives on.
  copy = *chain;
  delete chain;
}

TEST(CSPConstraintTest, PrintedTexts) {
  // The position in each array is the code itself, so these tables also fix the numbering of
  // operators and relations.
  const char* operators[] = {"abs", "+", "-", "*", "/"};
  for (int code = 0; code < 5; ++code) EXPECT_STREQ(CSPConstraint::operatorText(code), operators[code]);
  const char* relations[] = {"=", "!=", "<=", "<", ">=", ">"};
  for (int code = 0; code < 6; ++code) EXPECT_STREQ(CSPConstraint::relationText(code), relations[code]);
  // Code 5 is a valid relation but lies just past the last operator, so the two lookups need
  // separate bounds.
  for (int code : {-1, 5, 6, 1 << 30}) EXPECT_STREQ(CSPConstraint::operatorText(code), "");
  for (int code : {-1, 6, 7, -(1 << 30)}) EXPECT_STREQ(CSPConstraint::relationText(code), "");
}

}  // namespace
