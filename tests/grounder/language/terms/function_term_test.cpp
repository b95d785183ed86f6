// Function terms: integer arithmetic, operand order, copies, printed
// forms, long left chains and the extension's expressions.
#include <climits>
#include <memory>

#include "tests/grounder/language/language_fixture.h"
#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "tests/support/term_list.h"

namespace language_test {
namespace {

using F = FunctionTerm;

// Builds arithmetic terms by hand and checks what every walk over them yields: evaluated and
// constant values, printed text, clones, variables, and the two conversions, to a CTerm and to a
// constraint node. The helpers return raw pointers; a term passed as an operand belongs to the
// enclosing term, and the outermost one goes into a unique_ptr. Expected values are mostly worked
// out by hand, while the long mixed row is compared with a plain fold through FunctionTerm::apply.
// Variables are read at evaluation time, so several tests rebind them and evaluate the same term
// again.
class FunctionTermTest : public LanguageTest {
 protected:
  FunctionTerm* binary(int op, Term* l, Term* r) { return new FunctionTerm(op, l, r); }
  // A unary term is marked by a null right operand.
  FunctionTerm* unary(int op, Term* t) { return new FunctionTerm(op, t, nullptr); }
  FuncSymbolTerm* func(const std::string& name, std::initializer_list<Term*> args) {
    return new FuncSymbolTerm(&grounder, str(name), termList(args));
  }
};

TEST_F(FunctionTermTest, IntegerArithmeticWrapsAndTruncates) {
  const char* divisionByZero = "Error: division by zero.";
  // A null error means that expected holds the result; otherwise expected is not looked at. Unary
  // operators ignore r. Division truncates toward zero and the remainder takes the sign of the
  // left operand: -7 / 2 is -3 and -7 mod 2 is -1, since -3 * 2 - 1 = -7.
  struct Case {
    int op;
    int32_t l, r;
    int32_t expected;
    const char* error;
  } cases[] = {
      {F::PLUS, 2, 3, 5, nullptr},
      {F::MINUS, 2, 3, -1, nullptr},
      {F::TIMES, -4, 3, -12, nullptr},
      {F::DIVIDE, 7, 2, 3, nullptr},
      {F::DIVIDE, -7, 2, -3, nullptr},
      {F::DIVIDE, 7, -2, -3, nullptr},
      {F::MOD, -7, 2, -1, nullptr},
      {F::MOD, 7, -2, 1, nullptr},
      {F::MOD, 7, 2, 1, nullptr},
      {F::ABS, -5, 0, 5, nullptr},
      {F::ABS, 5, 0, 5, nullptr},
      {F::COMPLEMENT, 0, 0, -1, nullptr},
      {F::BITOR, 5, 3, 7, nullptr},
      {F::BITXOR, 5, 3, 6, nullptr},
      {F::BITAND, 5, 3, 1, nullptr},
      // 32-bit two's complement at the edges.
      {F::PLUS, INT_MAX, 1, INT_MIN, nullptr},
      {F::MINUS, INT_MIN, 1, INT_MAX, nullptr},
      {F::MINUS, 0, INT_MIN, INT_MIN, nullptr},
      {F::TIMES, 65536, 65536, 0, nullptr},
      {F::TIMES, INT_MIN, -1, INT_MIN, nullptr},
      {F::ABS, INT_MIN, 0, INT_MIN, nullptr},
      {F::DIVIDE, INT_MIN, -1, INT_MIN, nullptr},
      {F::MOD, INT_MIN, -1, 0, nullptr},
      {F::DIVIDE, INT_MIN, 2, INT_MIN / 2, nullptr},
      {F::DIVIDE, 5, 0, 0, divisionByZero},
      {F::MOD, 5, 0, 0, divisionByZero},
      {F::DIVIDE, INT_MIN, 0, 0, divisionByZero},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Term> t(F::isUnary(c.op) ? unary(c.op, num(c.l))
                                             : binary(c.op, num(c.l), num(c.r)));
    std::string where = printed(*t);
    // Both evaluation paths must report the error, so neither may fold a zero divisor into some
    // value.
    if (c.error != nullptr) {
      EXPECT_EQ(errorOf([&] { t->getValue(&grounder); }), c.error) << where;
      EXPECT_EQ(errorOf([&] { t->getConstValue(&grounder); }), c.error) << where;
      continue;
    }
    Value v = t->getValue(&grounder);
    EXPECT_EQ(v.kind, Value::INT) << where;
    EXPECT_EQ(v.payload, c.expected) << where;
    // With constant operands only, the constant value has to agree with the evaluated one, wrapped
    // results included.
    EXPECT_TRUE(t->getConstValue(&grounder).equal(v)) << where;
  }
}

TEST_F(FunctionTermTest, OperandsConvertLeftFirst) {
  // An unbound variable counts as 0.
  std::unique_ptr<Term> unbound(binary(F::PLUS, var("X"), num(4)));
  EXPECT_TRUE(unbound->getValue(&grounder).equal(intValue(4)));
  bind("X", intValue(3));
  // The same term gives 3 + 4 after the binding, so the earlier 0 for X was not kept in it.
  EXPECT_TRUE(unbound->getValue(&grounder).equal(intValue(7)));

  std::unique_ptr<Term> withSymbol(binary(F::PLUS, var("X"), sym("a")));
  EXPECT_EQ(errorOf([&] { withSymbol->getValue(&grounder); }),
            "error trying to convert string to int");
  // Both operands fail to convert, each with its own message; getting the function symbol's
  // message shows that the left one is converted first.
  std::unique_ptr<Term> both(binary(F::TIMES, func("f", {num(1)}), sym("a")));
  EXPECT_EQ(errorOf([&] { both->getValue(&grounder); }),
            "error trying to convert functionsymbol to int");
  // Constants of a #const term are evaluated through their definitions.
  grounder.defineConst(str("n"), num(10));
  std::unique_ptr<Term> constant(binary(F::DIVIDE, sym("n"), num(3)));
  EXPECT_TRUE(constant->getConstValue(&grounder).equal(intValue(3)));
}

// Nested arithmetic: operands left first at every depth, and a copy
// evaluates its own operands once the original is gone.
TEST_F(FunctionTermTest, NestedArithmeticOwnOperands) {
  bind("X", intValue(2));
  bind("Y", intValue(7));
  // X - |X - Y|: with 2 and 7 this is 2 - 5 = -3.
  std::unique_ptr<Term> diagonal(
      binary(F::MINUS, var("X"), unary(F::ABS, binary(F::MINUS, var("X"), var("Y")))));
  EXPECT_TRUE(diagonal->getValue(&grounder).equal(intValue(-3)));
  std::unique_ptr<Term> copy(diagonal->clone());
  // The original goes before the copy is evaluated, so an operand shared between the two would
  // dangle. With Y=-4 the copy gives 2 - |2 + 4| = -4.
  diagonal.reset();
  bind("Y", intValue(-4));
  EXPECT_TRUE(copy->getValue(&grounder).equal(intValue(-4)));

  // The right operand would fail too, on the symbol a, so the message tells which side was
  // evaluated first.
  std::unique_ptr<Term> leftFirst(binary(F::PLUS, binary(F::DIVIDE, var("X"), num(0)),
                                         binary(F::PLUS, var("X"), sym("a"))));
  EXPECT_EQ(errorOf([&] { leftFirst->getValue(&grounder); }), "Error: division by zero.");
}

TEST_F(FunctionTermTest, PrintedForms) {
  // X and N are unbound while the table runs. Printing shows their names, but the CTerm text
  // leaves them empty: 0 - X prints as "(0 - X)" and converts to "0-". Pools and intervals convert
  // to an empty text rather than being refused.
  struct Case {
    Term* term;
    const char* printed;
    const char* ctermText;  // null: refused
  } cases[] = {
      {binary(F::PLUS, num(1), binary(F::TIMES, num(2), num(3))), "(1 + (2 * 3))", "1+2*3"},
      {binary(F::MINUS, num(0), var("X")), "(0 - X)", "0-"},
      {binary(F::DIVIDE, var("X"), num(2)), "(X / 2)", "/2"},
      {binary(F::MOD, var("X"), num(2)), "(X mod 2)", nullptr},
      {unary(F::ABS, var("X")), "abs(X)", "abs()"},
      {unary(F::COMPLEMENT, var("X")), "(~X)", nullptr},
      {binary(F::BITOR, num(5), num(3)), "(5 ? 3)", nullptr},
      {binary(F::BITXOR, num(5), num(3)), "(5 ^ 3)", nullptr},
      {binary(F::BITAND, num(5), num(3)), "(5 & 3)", nullptr},
      {func("f", {var("X"), num(3)}), "f(X,3)", "f(,3)"},
      {unary(F::ABS, func("f", {num(2)})), "abs(f(2))", "abs(f(2))"},
      {func("g", {func("f", {num(1), sym("a")})}), "g(f(1,a))", "g(f(1,a))"},
      {new MultipleArgsTerm(sym("a"), sym("b")), "(a; b)", ""},
      {new MultipleArgsTerm(new MultipleArgsTerm(sym("a"), sym("b")), sym("c")), "((a; b); c)",
       ""},
      {new RangeTerm(num(1), num(3)), "1..3", ""},
      {new RangeTerm(num(1), binary(F::PLUS, var("N"), num(1))), "1..(N + 1)", ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Term> t(c.term);
    EXPECT_EQ(printed(*t), c.printed);
    std::unique_ptr<Term> copy(t->clone());
    EXPECT_EQ(printed(*copy), c.printed);
    if (c.ctermText != nullptr) {
      EXPECT_EQ(t->toCTerm(&grounder).toString(), c.ctermText) << c.printed;
    } else {
      EXPECT_NE(errorOf([&] { t->toCTerm(&grounder); }), "") << c.printed;
    }
  }
  // Bound only now, since the table above relies on X having no value.
  bind("X", intValue(1));
  std::unique_ptr<Term> sum(binary(F::PLUS, var("X"), binary(F::TIMES, num(2), num(3))));
  CTerm tree = sum->toCTerm(&grounder);
  EXPECT_EQ(tree.toString(), "1+2*3");
  // The text carries no parentheses, so the grouping is checked on the tree itself: the sum is the
  // root and the product its right child.
  EXPECT_EQ(tree.getOperator(), CTerm::PLUS);
  ASSERT_NE(tree.getRight(), nullptr);
  EXPECT_EQ(tree.getRight()->getOperator(), CTerm::TIMES);
  CTerm copy = tree;
  EXPECT_EQ(copy.toString(), "1+2*3");
  std::unique_ptr<Term> absolute(unary(F::ABS, var("X")));
  EXPECT_EQ(absolute->toCTerm(&grounder).getOperator(), CTerm::ABS);
}

// Rows as long as generated input makes them: one long left chain per
// operator class. Every operation walks it without deep recursion and
// gives what the plain fold over the row gives; a right operand that is a
// long chain itself evaluates inside the outer chain's evaluation.
TEST_F(FunctionTermTest, LongLeftChainsWalkWithoutRecursion) {
  const int n = 300000;
  const int ops[] = {F::PLUS, F::MINUS, F::TIMES, F::BITXOR, F::BITOR, F::MOD, F::DIVIDE};
  bind("X", intValue(5));
  // A row of 100 ones summed, longer than chains that evaluate by recursion.
  auto ones = [&] {
    // A chain of 99 additions, worth 100.
    Term* sum = num(1);
    for (int i = 1; i < 100; ++i) sum = binary(F::PLUS, sum, num(1));
    return sum;
  };
  Term* chain = var("X");
  int32_t expected = 5;
  for (int i = 0; i < n; ++i) {
    const int op = ops[i % 7];
    // Divisors are fixed and nonzero. Dividing by 1 leaves the value as it is, and the other
    // operators take the step number, so that a skipped or swapped step is likely to change the
    // result.
    const int r = op == F::TIMES ? 3 : op == F::MOD ? 1000003 : op == F::DIVIDE ? 1 : i;
    // Every thousandth step, from i=999 on, hangs a chain on the right instead of a constant, 300
    // times in all. It replaces the operator due at that step, and the fold adds 100 to match.
    if (i % 1000 == 999) {
      chain = binary(F::PLUS, chain, ones());
      expected = FunctionTerm::apply(F::PLUS, expected, 100);
      continue;
    }
    chain = binary(op, chain, num(r));
    // The fold uses the term's own operator function, so this comparison tests the walk and its
    // order; the arithmetic itself is covered by the table of single operations.
    expected = FunctionTerm::apply(op, expected, r);
  }
  std::unique_ptr<Term> t(chain);
  EXPECT_TRUE(t->getValue(&grounder).equal(intValue(expected)));
  VarSet vars;
  t->getVars(vars);
  EXPECT_EQ(vars, VarSet{uid("X")});
  std::unique_ptr<Term> copy(t->clone());
  EXPECT_EQ(printed(*copy), printed(*t));
  // Destroys the whole original row first, which also exercises deleting a chain this deep, and
  // leaves the copy to stand alone.
  t.reset();
  EXPECT_TRUE(copy->getValue(&grounder).equal(intValue(expected)));

  // A division by zero deep in a long row is reported; rows evaluate as
  // before afterwards.
  Term* failing = binary(F::DIVIDE, num(1), binary(F::MINUS, var("X"), var("X")));
  for (int i = 0; i < 1000; ++i) failing = binary(F::PLUS, failing, num(1));
  std::unique_ptr<Term> f(failing);
  EXPECT_EQ(errorOf([&] { f->getValue(&grounder); }), "Error: division by zero.");
  EXPECT_TRUE(copy->getValue(&grounder).equal(intValue(expected)));

  // Printed fully parenthesised from the left; the constant value folds the
  // same row.
  Term* sum = num(0);
  std::string sumText = "0";
  for (int i = 1; i <= n; ++i) {
    sum = binary(F::PLUS, sum, num(i % 10));
    // Only the innermost three steps are kept as text: "(((0 + 1) + 2) + 3)".
    if (i <= 3) sumText = "(" + sumText + " + " + std::to_string(i % 10) + ")";
  }
  std::unique_ptr<Term> s(sum);
  const std::string sumPrinted = printed(*s);
  // Each step adds six characters, two parentheses, " + " and one digit, around the initial "0".
  // The i % 10 above keeps the digit single.
  EXPECT_EQ(sumPrinted.size(), static_cast<size_t>(n) * 6 + 1);
  // The text opens with n parentheses; skipping the outer n - 3 lands on the start of the
  // innermost three sums.
  EXPECT_EQ(sumPrinted.substr(static_cast<size_t>(n) - 3, sumText.size()), sumText);
  // Every ten steps add 0 + 1 + ... + 9 = 45, and n is a multiple of ten.
  EXPECT_TRUE(s->getConstValue(&grounder).equal(intValue(n / 10 * 45)));

  // Pools and intervals: printed, copied and deleted.
  Term* pool = num(0);
  Term* range = num(0);
  for (int i = 1; i < n; ++i) {
    pool = new MultipleArgsTerm(pool, num(1));
    range = new RangeTerm(range, num(1));
  }
  std::unique_ptr<Term> p(pool);
  std::unique_ptr<Term> r(range);
  std::unique_ptr<Term> poolCopy(p->clone());
  std::unique_ptr<Term> rangeCopy(r->clone());
  const std::string poolText = printed(*poolCopy);
  EXPECT_EQ(poolText, printed(*p));
  // There are n - 1 nested pools and as many opening parentheses, so index n - 2 is the innermost
  // one.
  EXPECT_EQ(poolText.substr(static_cast<size_t>(n) - 2, 8), "(0; 1); ");
  std::string rangeText = "0";
  // Intervals print without parentheses, so the nested bounds simply follow one another.
  for (int i = 1; i < n; ++i) rangeText += "..1";
  EXPECT_EQ(printed(*rangeCopy), rangeText);
}

// The extension's expression: each of this term's operators arrives under
// the extension's own code, integers fold, refused operators convert
// nothing.
TEST_F(FunctionTermTest, ConversionIntoTheExtensionsExpression) {
  // A symbol cannot be folded into an integer, so the operator node survives and can be inspected.
  bind("S", symValue("s"));
  struct Case {
    int op;
    int cspOp;
  } cases[] = {{F::PLUS, CSPConstraint::PLUS},
               {F::MINUS, CSPConstraint::MINUS},
               {F::TIMES, CSPConstraint::TIMES},
               {F::DIVIDE, CSPConstraint::DIVIDE}};
  for (const Case& c : cases) {
    std::unique_ptr<Term> t(binary(c.op, var("S"), num(2)));
    std::unique_ptr<CSPConstraint> node(t->toCSPConstraint(&grounder));
    ASSERT_EQ(node->getType(), CSPConstraint::OPERATOR) << printed(*t);
    CSPConstraint* l = nullptr;
    CSPConstraint* r = nullptr;
    EXPECT_EQ(node->getOperator(l, r), c.cspOp) << printed(*t);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(leafText(*l), "sym:s");
    EXPECT_EQ(leafText(*r), "2");
  }
  std::unique_ptr<Term> absolute(unary(F::ABS, var("S")));
  std::unique_ptr<CSPConstraint> node(absolute->toCSPConstraint(&grounder));
  CSPConstraint* l = nullptr;
  CSPConstraint* r = nullptr;
  EXPECT_EQ(node->getOperator(l, r), CSPConstraint::ABS);
  EXPECT_NE(l, nullptr);
  // A unary operator leaves the right side null, as in the term it came from.
  EXPECT_EQ(r, nullptr);

  // Folding at every level.
  std::unique_ptr<Term> folded(
      binary(F::TIMES, binary(F::PLUS, num(2), num(3)), num(4)));
  // (2 + 3) * 4 must arrive as the single leaf 20, not as an operator node.
  node.reset(folded->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*node), "20");
  // INT_MIN - 0 folds first, then its absolute value wraps back to INT_MIN, just as in evaluation.
  std::unique_ptr<Term> absMin(unary(F::ABS, binary(F::MINUS, num(INT_MIN), num(0))));
  node.reset(absMin->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*node), std::to_string(INT_MIN));
  std::unique_ptr<Term> wraps(binary(F::DIVIDE, num(INT_MIN), num(-1)));
  node.reset(wraps->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*node), std::to_string(INT_MIN));
  std::unique_ptr<Term> byZero(binary(F::DIVIDE, num(7), binary(F::MINUS, num(2), num(2))));
  // The delete frees the node if the conversion returns one instead of throwing.
  EXPECT_EQ(errorOf([&] { delete byZero->toCSPConstraint(&grounder); }),
            "Error: division by zero.");

  // Refused before any operand is converted: the symbol u is never
  // interned.
  struct Refusal {
    int op;
    const char* text;
  } refusals[] = {
      {F::MOD, "error: operator mod currently not supported for CSP"},
      {F::BITOR, "error: operator bitor currently not supported for CSP"},
      {F::BITXOR, "error: operator bitxor currently not supported for CSP"},
      {F::BITAND, "error: operator bitand currently not supported for CSP"},
      {F::COMPLEMENT, "error: operator complement currently not supported for CSP"},
  };
  bind("U", symValue("u"));
  // Taken before the loop: converting U as an operand would add its symbol and raise this count.
  int symbols = csp.numSymbols();
  for (const Refusal& c : refusals) {
    std::unique_ptr<Term> t(F::isUnary(c.op) ? unary(c.op, var("U"))
                                             : binary(c.op, var("U"), num(2)));
    EXPECT_EQ(errorOf([&] { delete t->toCSPConstraint(&grounder); }), c.text);
    EXPECT_EQ(errorOf([&] { t->toCTerm(&grounder); }), c.text);
  }
  EXPECT_EQ(csp.numSymbols(), symbols);

  // An operand without a value is an internal error, not a null node.
  std::unique_ptr<Term> unbound(binary(F::PLUS, var("Free"), num(1)));
  // Evaluation counts an unbound variable as 0, but this conversion must fail instead of making up
  // a value.
  EXPECT_NE(errorOf([&] { delete unbound->toCSPConstraint(&grounder); }), "");
}

}  // namespace
}  // namespace language_test
