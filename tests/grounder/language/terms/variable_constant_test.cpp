// Variables and constants: uids, unification, const substitution, the
// incremental parameter and the leaves for the extension.
#include <memory>

#include "grounder/language/terms/cterm.h"
#include "tests/grounder/language/language_fixture.h"

namespace language_test {
namespace {

using VariableTest = LanguageTest;

// Builds single variable and constant terms with the fixture's helpers and checks them against one
// shared grounder, which holds the variable numbers, the current binding and the const
// definitions. A variable finds its value in that binding through its uid, so the tests bind
// through the grounder and read back through the term. Constants are rewritten through the pointer
// that owns them: preprocess and addIncParam get the slot holding the term and may put another
// term there. Both kinds of term are also converted to CSPConstraint and CTerm leaves, which are
// compared as text.
TEST_F(VariableTest, OneUidPerNameAcrossRulesAndCopies) {
  std::unique_ptr<Variable> x1(var("X"));
  std::unique_ptr<Variable> y(var("Y"));
  std::unique_ptr<Variable> x2(var("X"));  // another rule's X
  EXPECT_EQ(x1->getUid(), 1);
  EXPECT_EQ(y->getUid(), 2);
  EXPECT_EQ(x2->getUid(), 1);
  std::unique_ptr<Term> copy(x1->clone());
  EXPECT_EQ(static_cast<Variable*>(copy.get())->getUid(), 1);
  EXPECT_EQ(grounder.numVars(), 2);  // the clone registered nothing
  EXPECT_EQ(printed(*copy), "X");

  EXPECT_EQ(x2->getValue(&grounder).kind, Value::UNDEF);
  // The value is stored in the grounder under uid 1, not in x1, so x2, which shares that uid,
  // reads 7 without being touched.
  grounder.setValue(x1->getUid(), intValue(7), 0);
  EXPECT_TRUE(x2->getValue(&grounder).equal(intValue(7)));
}

TEST_F(VariableTest, UnifyBindsFirstOccurrenceAndChecksLaterOnes) {
  std::unique_ptr<Variable> x(var("X"));
  std::unique_ptr<Variable> y(var("Y"));
  // Not among the variables to bind: matches anything, binds nothing.
  ValueVector none;
  EXPECT_TRUE(x->unify(&grounder, intValue(1), {}, none));

  // A value goes to the slot given by the variable's position in vars, not by its uid: Y has uid 2
  // but slot 0, X has uid 1 but slot 1.
  VarVector vars = {y->getUid(), x->getUid()};
  ValueVector subst(2);
  EXPECT_TRUE(x->unify(&grounder, intValue(1), vars, subst));
  EXPECT_TRUE(subst[1].equal(intValue(1)));
  EXPECT_EQ(subst[0].kind, Value::UNDEF);
  // Slot 1 is no longer UNDEF, so from here on unify compares with the stored 1 instead of binding
  // again.
  EXPECT_TRUE(x->unify(&grounder, intValue(1), vars, subst));
  EXPECT_FALSE(x->unify(&grounder, intValue(2), vars, subst));
  // The string whose text is 1 is another value.
  EXPECT_FALSE(x->unify(&grounder, symValue("1"), vars, subst));
}

TEST_F(VariableTest, LeavesOfTheBindingForTheExtension) {
  std::unique_ptr<Variable> x(var("X"));
  EXPECT_EQ(x->toCSPConstraint(&grounder), nullptr);  // unbound

  bind("X", intValue(-4));
  std::unique_ptr<CSPConstraint> leaf(x->toCSPConstraint(&grounder));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leafText(*leaf), "-4");
  EXPECT_EQ(x->toCTerm(&grounder).toString(), "-4");

  int a = str("a");
  ValueVector args = {intValue(1), Value(Value::STRING, a)};
  // Binding X again replaces -4 for the same term object, so both conversions below must read the
  // binding at call time.
  bind("X", Value(Value::FUNCSYMBOL, grounder.internFuncSymbol(new FuncSymbol(str("f"), args))));
  leaf.reset(x->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*leaf), "sym:f(1,a)");
  EXPECT_FALSE(leaf->isFTerm || leaf->shown || leaf->hidden);
  EXPECT_EQ(x->toCTerm(&grounder).toString(), "f(1,a)");
}

using ConstantTest = LanguageTest;

TEST_F(ConstantTest, ConstSubstitutionReplacesOnlyDefinedNames) {
  grounder.defineConst(str("n"), num(3));
  grounder.defineConst(str("c"), sym("d"));
  // Defining a cycle raises nothing here; the error comes only when a constant that leads into it
  // is preprocessed, at the end of this test.
  grounder.defineConst(str("loop1"), sym("loop2"));
  grounder.defineConst(str("loop2"), sym("loop1"));

  struct Case {
    const char* text;
    const char* after;
  } cases[] = {{"n", "3"}, {"m", "m"}, {"c", "d"}, {"\"n\"", "\"n\""}};
  for (const Case& c : cases) {
    std::unique_ptr<Term> slot(sym(c.text));
    EXPECT_EQ(printed(slot->getConstValue(&grounder)), c.after) << c.text;
    EXPECT_EQ(printed(*slot), c.text) << "getConstValue leaves the constant as it is";
    // The slot is both the term that runs and the reference it may overwrite, so n turns into 3 in
    // place. The two checks above have to run first, because the original name is gone after this.
    slot->preprocess(nullptr, slot, &grounder, nullptr);
    EXPECT_EQ(printed(*slot), c.after) << c.text;
  }
  std::unique_ptr<Term> number(num(5));
  EXPECT_TRUE(number->getConstValue(&grounder).equal(intValue(5)));

  std::unique_ptr<Term> cyclic(sym("loop1"));
  EXPECT_EQ(errorOf([&] { cyclic->preprocess(nullptr, cyclic, &grounder, nullptr); }),
            "Error: cyclic constant definition.");
}

TEST_F(ConstantTest, IncrementalParameterBecomesTheStepTerm) {
  Value param = symValue("t");
  std::unique_ptr<Term> inc(sym("t"));
  inc->addIncParam(&grounder, inc, param);  // deletes the constant
  EXPECT_EQ(printed(*inc), "incremental");
  EXPECT_TRUE(inc->getValue(&grounder).equal(intValue(0)));
  EXPECT_TRUE(inc->getConstValue(&grounder).equal(intValue(0)));
  ValueVector none;
  EXPECT_TRUE(inc->unify(&grounder, intValue(0), {}, none));
  EXPECT_FALSE(inc->unify(&grounder, intValue(1), {}, none));
  std::unique_ptr<Term> copy(inc->clone());
  EXPECT_EQ(printed(*copy), "incremental");
  const char* refusal = "error: incremental grounding currently not supported with Zentra";
  EXPECT_EQ(errorOf([&] { inc->toCTerm(&grounder); }), refusal);
  // The delete matters only if the call returns a leaf instead of throwing; the leaf would leak
  // without it.
  EXPECT_EQ(errorOf([&] { delete inc->toCSPConstraint(&grounder); }), refusal);

  std::unique_ptr<Term> other(sym("u"));
  // Comparing addresses shows that a constant other than the parameter stays the same object; its
  // printed text alone would not rule out an equal copy.
  const Term* kept = other.get();
  other->addIncParam(&grounder, other, param);
  EXPECT_EQ(other.get(), kept);
  EXPECT_EQ(printed(*other), "u");
}

TEST_F(ConstantTest, LeavesForTheExtension) {
  std::unique_ptr<Term> a(sym("a"));
  std::unique_ptr<Term> b(sym("b"));
  std::unique_ptr<Term> n(num(12));
  std::unique_ptr<CSPConstraint> la(a->toCSPConstraint(&grounder));
  std::unique_ptr<CSPConstraint> lb(b->toCSPConstraint(&grounder));
  std::unique_ptr<CSPConstraint> la2(a->toCSPConstraint(&grounder));
  std::unique_ptr<CSPConstraint> ln(n->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*la), "sym:a");
  EXPECT_EQ(leafText(*lb), "sym:b");
  // Two conversions of the same constant must yield one symbol number.
  EXPECT_EQ(la2->getSymbol(), la->getSymbol());
  EXPECT_EQ(leafText(*ln), "12");
  EXPECT_EQ(a->toCTerm(&grounder).toString(), "a");
}

}  // namespace
}  // namespace language_test
