// Function-symbol terms, pools and intervals: values, matching, and the
// rewrites of preprocessing seen from a literal that holds the terms.
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/grounder/language/language_fixture.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "tests/support/term_list.h"

namespace language_test {
namespace {

// A literal h(t1, ..., tn) that only holds, prints, clones and
// preprocesses its terms, as an atom does.
class HolderLiteral : public Literal {
 public:
  explicit HolderLiteral(std::vector<Term*> args) : args_(termList(args)) {}
  HolderLiteral(const HolderLiteral& other) : Literal(other) {
    for (const std::unique_ptr<Term>& t : other.args_) args_.push_back(t->clone());
  }
  void print(const GlobalStorage* s, std::ostream& out) const override {
    out << "h(";
    for (size_t i = 0; i < args_.size(); ++i) {
      if (i > 0) out << ", ";
      args_[i]->print(s, out);
    }
    out << ")";
  }
  void getVars(VarSet& vars) const override {
    for (const std::unique_ptr<Term>& t : args_) t->getVars(vars);
  }
  bool checkConditions(LiteralRefs&) override { return true; }
  void preprocess(Grounder* g, Expandable* e) override {
    for (std::unique_ptr<Term>& t : args_) t->preprocess(this, t, g, e);
  }
  void addDefinition() override {}
  void removeDefinition() override {}
  bool solved() const override { return true; }
  bool isFact(Grounder*) override { return true; }
  std::unique_ptr<Literal> clone() const override { return std::make_unique<HolderLiteral>(*this); }
  IndexedDomain* createIndexedDomain(Grounder*, const VarSet&) override { return nullptr; }
  bool match(Grounder*) override { return true; }
  std::unique_ptr<NS_OUTPUT::Object> convert() override { return nullptr; }
  DependencyNode* createNode(ProgramDependencyGraph*, DependencyNode*, int) override {
    return nullptr;
  }
  void createNode(GroundingOrderGraphBuilder*, bool) override {}
  void createNode(SafetyGraph*, bool, bool) override {}
  double heuristicValue() const override { return 0.0; }
  void addIncParam(Grounder* g, const Value& param) override {
    for (std::unique_ptr<Term>& t : args_) t->addIncParam(g, t, param);
  }

 private:
  TermVector args_;
};

// Collects appended literals as a rule body does: each one is preprocessed
// in turn after the literals before it.
class BodyExpander : public Expandable {
 public:
  ~BodyExpander() override {
    for (auto& entry : literals) delete entry.first;
  }
  // The literal being preprocessed is read at every append: its slot must
  // hold a live term then.
  void appendLiteral(Literal* literal, int kind) override {
    std::ostringstream owner;
    literals[current].first->print(grounder, owner);
    ownersAtAppend.push_back(owner.str());
    literals.emplace_back(literal, kind);
  }
  // Preprocesses first and everything it and its successors append; the
  // literals in order, each with its kind (-1 for first).
  std::vector<std::string> run(Grounder* g, Literal* first) {
    grounder = g;
    literals.emplace_back(first, -1);
    for (current = 0; current < literals.size(); ++current) {
      literals[current].first->preprocess(g, this);
    }
    std::vector<std::string> out;
    for (auto& entry : literals) {
      std::ostringstream text;
      entry.first->print(g, text);
      if (entry.second >= 0) text << " [" << entry.second << "]";
      out.push_back(text.str());
    }
    return out;
  }
  std::vector<std::pair<Literal*, int>> literals;
  std::vector<std::string> ownersAtAppend;
  Grounder* grounder = nullptr;
  size_t current = 0;
};

class ExpansionTest : public LanguageTest {
 protected:
  FuncSymbolTerm* func(const std::string& name, std::initializer_list<Term*> args) {
    return new FuncSymbolTerm(&grounder, str(name), termList(args));
  }
  static Term* pool(Term* a, Term* b) { return new MultipleArgsTerm(a, b); }
  static Term* range(Term* l, Term* u) { return new RangeTerm(l, u); }
  static Term* plus(Term* l, Term* r) { return new FunctionTerm(FunctionTerm::PLUS, l, r); }
  std::vector<std::string> expand(std::vector<Term*> args) {
    BodyExpander body;
    return body.run(&grounder, new HolderLiteral(std::move(args)));
  }
  using Lines = std::vector<std::string>;
};

TEST_F(ExpansionTest, PoolOwnerHoldsALiveAlternativeWhileExpanding) {
  BodyExpander body;
  EXPECT_EQ(body.run(&grounder, new HolderLiteral({pool(pool(sym("a"), sym("b")), sym("c")),
                                                   pool(sym("d"), sym("e"))})),
            (Lines{"h(a, d)", "h(c, d) [0]", "h(b, d) [0]", "h(a, e) [0]", "h(c, e) [0]",
                   "h(b, e) [0]"}));
  EXPECT_EQ(body.ownersAtAppend,
            (Lines{"h((a; b), (d; e))", "h(a, (d; e))", "h(a, d)", "h(c, d)", "h(b, d)"}));
}

TEST_F(ExpansionTest, PoolsExpandLastAlternativeFirst) {
  // a;b;c is ((a;b);c): the owner keeps a, c is cloned before b.
  EXPECT_EQ(expand({pool(pool(sym("a"), sym("b")), sym("c"))}),
            (Lines{"h(a)", "h(c) [0]", "h(b) [0]"}));
  // Two pools multiply; the clone keeps the later pool and expands it when
  // its turn comes.
  EXPECT_EQ(expand({pool(sym("a"), sym("b")), pool(sym("c"), sym("d"))}),
            (Lines{"h(a, c)", "h(b, c) [0]", "h(a, d) [0]", "h(b, d) [0]"}));
  // Pools inside function terms and arithmetic expand their owner literal.
  EXPECT_EQ(expand({func("f", {pool(num(1), num(2))})}), (Lines{"h(f(1))", "h(f(2)) [0]"}));
  EXPECT_EQ(expand({plus(var("X"), pool(num(1), num(2)))}),
            (Lines{"h((X + 1))", "h((X + 2)) [0]"}));
}

TEST_F(ExpansionTest, IntervalsBecomeAFreshVariableAndARangeLiteral) {
  EXPECT_EQ(expand({range(num(1), num(3))}), (Lines{"h(I_0)", "I_0 = [1, 3] [1]"}));
  // The bounds move into the literal as they are; its own preprocessing
  // rewrites them.
  grounder.defineConst(str("n"), num(4));
  EXPECT_EQ(expand({range(num(1), sym("n")), range(var("X"), plus(var("X"), num(1)))}),
            (Lines{"h(I_1, I_2)", "I_1 = [1, 4] [1]", "I_2 = [X, (X + 1)] [1]"}));
  // An interval in a pool: each alternative gets its own.
  EXPECT_EQ(expand({pool(range(num(1), num(2)), sym("c"))}),
            (Lines{"h(I_3)", "h(c) [0]", "I_3 = [1, 2] [1]"}));
}

TEST_F(ExpansionTest, ArithmeticArgumentsOfFunctionTermsAreUnnested) {
  EXPECT_EQ(expand({func("f", {plus(var("X"), num(1)), var("Y")})}),
            (Lines{"h(f(I_0,Y))", "I_0 = (X + 1) [2]"}));
  // The innermost function term unnests first.
  EXPECT_EQ(expand({func("f", {func("g", {plus(var("X"), num(1))}), plus(num(1), num(2))})}),
            (Lines{"h(f(g(I_1),I_2))", "I_1 = (X + 1) [2]", "I_2 = (1 + 2) [2]"}));
  // Plain variables, constants and nested function terms stay.
  EXPECT_EQ(expand({func("f", {var("X"), sym("a"), func("g", {num(1)})})}),
            (Lines{"h(f(X,a,g(1)))"}));
  // The fresh variable of the slot is the assigned one.
  std::unique_ptr<Term> fresh(var("I_1"));
  std::unique_ptr<Term> assigned(var("I_1"));
  EXPECT_EQ(static_cast<Variable*>(fresh.get())->getUid(),
            static_cast<Variable*>(assigned.get())->getUid());
}

TEST_F(ExpansionTest, FunctionSymbolValuesAreInternedOnce) {
  std::unique_ptr<Term> f(func("f", {num(1), sym("a")}));
  Value first = f->getValue(&grounder);
  ASSERT_EQ(first.kind, Value::FUNCSYMBOL);
  int symbols = grounder.numFuncSymbols();
  std::unique_ptr<Term> again(func("f", {num(1), sym("a")}));
  EXPECT_TRUE(again->getValue(&grounder).equal(first));
  EXPECT_TRUE(f->getConstValue(&grounder).equal(first));
  EXPECT_EQ(grounder.numFuncSymbols(), symbols);
  EXPECT_EQ(printed(first), "f(1,a)");

  std::unique_ptr<Term> g(func("g", {var("X")}));
  EXPECT_EQ(printed(g->getValue(&grounder)), "g(undef)");  // interned all the same
  bind("X", first);
  EXPECT_EQ(printed(g->getValue(&grounder)), "g(f(1,a))");
  std::unique_ptr<CSPConstraint> leaf(g->toCSPConstraint(&grounder));
  EXPECT_EQ(leafText(*leaf), "sym:g(f(1,a))");
}

// Function terms share their argument vectors by nesting level: an inner
// term evaluated between two arguments of an outer one, or a sibling on the
// same level, must leave the outer values alone, also after an evaluation
// that failed part-way.
TEST_F(ExpansionTest, NestedFunctionTermsKeepTheirOwnArgumentValues) {
  bind("X", intValue(7));
  std::unique_ptr<Term> wide(
      func("f", {func("g", {num(1), func("h", {var("X")})}), func("k", {num(3)}), var("X")}));
  std::unique_ptr<Term> failing(func(
      "f", {func("h", {num(2)}),
            new FunctionTerm(FunctionTerm::PLUS, func("g", {num(1)}), num(1))}));
  std::unique_ptr<Term> deep(func("d", {num(0)}));
  for (int i = 1; i <= 50; ++i) deep.reset(func("d", {num(i), deep.release(), num(-i)}));
  std::string deepText = printed(deep->getValue(&grounder));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(printed(wide->getValue(&grounder)), "f(g(1,h(7)),k(3),7)");
    EXPECT_EQ(printed(wide->getConstValue(&grounder)), "f(g(1,h(undef)),k(3),undef)");
    EXPECT_FALSE(errorOf([&] { failing->getValue(&grounder); }).empty());
    EXPECT_EQ(printed(deep->getValue(&grounder)), deepText);
  }
  EXPECT_EQ(deepText.substr(0, 12), "d(50,d(49,d(");
  EXPECT_EQ(deepText.substr(deepText.size() - 11), "),-49),-50)");
}

TEST_F(ExpansionTest, StructuralUnification) {
  int x = uid("X");
  int y = uid("Y");
  auto value = [&](Term* t) {
    std::unique_ptr<Term> owned(t);
    return owned->getValue(&grounder);
  };
  Value f12 = value(func("f", {num(1), num(2)}));
  Value f11 = value(func("f", {num(1), num(1)}));
  Value g12 = value(func("g", {num(1), num(2)}));
  Value f1 = value(func("f", {num(1)}));
  struct Case {
    Term* pattern;
    Value given;
    bool matches;
    const char* bound;  // the substitution afterwards: X then Y
  } cases[] = {
      {func("f", {var("X"), var("Y")}), f12, true, "1 2"},
      {func("f", {var("X"), var("Y")}), g12, false, "undef undef"},
      {func("f", {var("X"), var("Y")}), f1, false, "undef undef"},
      {func("f", {var("X"), var("Y")}), intValue(1), false, "undef undef"},
      {func("f", {var("X"), var("X")}), f11, true, "1 undef"},
      {func("f", {var("X"), var("X")}), f12, false, "1 undef"},
      {func("f", {num(2), var("Y")}), f12, false, "undef undef"},
      {func("f", {num(1), var("Y")}), f12, true, "undef 2"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Term> pattern(c.pattern);
    ValueVector subst(2);
    EXPECT_EQ(pattern->unify(&grounder, c.given, {x, y}, subst), c.matches)
        << printed(*pattern) << " against " << printed(c.given);
    EXPECT_EQ(printed(subst[0]) + " " + printed(subst[1]), c.bound) << printed(*pattern);
  }
}

TEST_F(ExpansionTest, IncrementalParameterReachesEveryNestedConstant) {
  Value param = symValue("t");
  HolderLiteral h({func("f", {sym("t"), sym("u")}), pool(sym("t"), range(num(1), sym("t"))),
                   plus(sym("t"), num(1))});
  h.addIncParam(&grounder, param);
  EXPECT_EQ(printed(h),
            "h(f(incremental,u), (incremental; 1..incremental), (incremental + 1))");
  std::unique_ptr<Literal> copy(h.clone());
  EXPECT_EQ(printed(*copy), printed(h));
}

}  // namespace
}  // namespace language_test
