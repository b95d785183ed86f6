// Count, sum, min, max, conjunction and disjunction aggregates under one
// binding: what a rule makes of them (certainly false, a fact, or the
// converted aggregate with the bounds its literals do not imply), the
// enumeration of an assigned variable, and the element cursor.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/aggregates/conjunction_disjunction_aggregates.h"
#include "grounder/language/aggregates/count_sum_aggregates.h"
#include "grounder/language/aggregates/min_max_aggregates.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "tests/grounder/language/aggregates/aggregate_fixture.h"
#include "tests/support/term_list.h"

namespace language_test {
namespace {

// a, b, c undecided; f, g facts; n never holds. q(1), q(2), p(1) facts,
// p(2), t(1), t(2), s(1) undecided; r(1,1), r(1,2) facts.
class AggregatesTest : public AggregateTest {
 protected:
  // The order of insertion matters as well as the contents: the expected texts below list the
  // instance for X = 1 before the one for X = 2, as q(1) is added before q(2). Atoms added with
  // true are facts; the others stay undecided, and that difference decides between "fact" and a
  // converted aggregate in the tables. Changing an atom here shifts the minimum and maximum of the
  // aggregates that mention it.
  AggregatesTest() {
    for (const char* name : {"a", "b", "c"}) addAtom(name, {});
    for (const char* name : {"f", "g"}) addAtom(name, {}, true);
    // Registers the predicate n with arity 0 but gives it no atom, so that an element over n
    // contributes nothing: {n, a} is converted to {a}.
    domain("n", 0);
    addAtom("q", {1}, true);
    addAtom("q", {2}, true);
    addAtom("p", {1}, true);
    addAtom("p", {2});
    addAtom("t", {1});
    addAtom("t", {2});
    addAtom("s", {1});
    addAtom("r", {1, 1}, true);
    addAtom("r", {1, 2}, true);
  }

  // e = 1 for an element of a count: every element has a weight.
  ConditionalLiteral* one(const std::string& name, bool neg = false) {
    return element(atom(name, {}, neg), {}, num(1));
  }
  ConditionalLiteral* weighted(const std::string& name, int w) {
    return element(atom(name), {}, num(w));
  }
  // name(X) : cond(X) = weight.
  ConditionalLiteral* over(const std::string& name, const std::string& cond, Term* weight) {
    // The head and the condition each get a Variable object of their own. They are the same
    // variable through its name, so the condition binds the X that the head and a weight such as
    // var("X") then read.
    return element(atom(name, {var("X")}), {atom(cond, {var("X")})}, weight);
  }
  template <class A>
  std::unique_ptr<AggregateLiteral> agg(std::initializer_list<Literal*> elements,
                                        Term* lower = nullptr, Term* upper = nullptr,
                                        bool neg = false) {
    // The bounds are set after construction, and a null bound leaves that side open. The negation
    // goes to the aggregate as a whole, not to its elements; an element is negated through the
    // second argument of one().
    auto a = std::make_unique<A>(list(elements));
    a->setBounds(lower, upper);
    a->setNeg(neg);
    return a;
  }

  // The value of X and what the rule makes of the aggregate, per binding.
  std::string enumerate(AggregateLiteral& a, const std::string& x) {
    // Grounds the elements first, then asks for a domain with an empty set of bound variables, so
    // that x counts as unbound and is enumerated instead of tested. Each match leaves its value in
    // the grounder, where it is read back, and the aggregate is then judged under that value.
    a.ground(&grounder, PREPARE);
    std::unique_ptr<IndexedDomain> d(a.createIndexedDomain(&grounder, VarSet()));
    std::string out;
    int status = IndexedDomain::EXHAUSTED;
    d->firstMatch(0, &search, status);
    // The guard stops a walk that does not end after 20 values. The text then holds 20 entries and
    // differs from the expected one, so the test fails instead of hanging.
    for (int guard = 0; status == IndexedDomain::MATCHED && guard < 20; ++guard) {
      out += printed(grounder.getValue(uid(x))) + ": ";
      // Asked before converting, because a fact is reported by the word alone and needs no output
      // object.
      if (a.isFact(&grounder)) {
        out += "fact";
      } else {
        std::unique_ptr<NS_OUTPUT::Object> o(a.convert());
        out += text(o.get());
      }
      out += "; ";
      // Reset before each step, so that a call which leaves the status alone ends the loop; a
      // stale MATCHED would make the last value appear again.
      status = IndexedDomain::EXHAUSTED;
      d->nextMatch(0, &search, status);
    }
    // Tells apart a domain that reported NO_MATCH from one that simply ran out of values, so an
    // expected text ending in "end" also checks how the walk finished.
    return out + (status == IndexedDomain::NO_MATCH ? "no match" : "end");
  }

  // Declared before search, which is given its address: members are built in the order of their
  // declaration and destroyed in reverse, so the graph outlives the search that points to it.
  GroundingOrderGraph emptyGraph;
  BinderSearch search{&grounder, nullptr, {}, &emptyGraph, {}};
};

TEST(AggregateRange, BoundsAreClampedIntoTheRange) {
  int32_t three = 3, five = 5, minus = -7;
  // The bounds are pointers so that null can mean "no bound". With 0..2 and a lower bound of 3, lo
  // becomes 3 while hi stays 2; the range is empty and the outcome is certainly false. With 4..4
  // inside 3..5 the bounds cut nothing off, hence certainly true. With 0..9 and 3..5 values are
  // cut off but some remain, hence undecided.
  struct Case {
    int64_t minimum, maximum;
    const int32_t* lower;
    const int32_t* upper;
    int64_t lo, hi;
    BoundCheck::Outcome outcome;
  } cases[] = {
      {0, 2, nullptr, nullptr, 0, 2, BoundCheck::CERTAINLY_TRUE},
      {0, 2, &three, nullptr, 3, 2, BoundCheck::CERTAINLY_FALSE},
      {0, 9, &three, &five, 3, 5, BoundCheck::UNDECIDED},
      {4, 4, &three, &five, 4, 4, BoundCheck::CERTAINLY_TRUE},
      {-2, 3, &minus, nullptr, -2, 3, BoundCheck::CERTAINLY_TRUE},
      // Beyond 32 bits: no wrap-around turns the maximum negative.
      {0, 4294967294LL, nullptr, &five, 0, 5, BoundCheck::UNDECIDED},
      {4294967294LL, 4294967294LL, nullptr, &five, 4294967294LL, 5, BoundCheck::CERTAINLY_FALSE},
  };
  for (const Case& c : cases) {
    BoundCheck check = checkRange(c.minimum, c.maximum, c.lower, c.upper);
    // The ends are compared for empty ranges too, so a certainly false case must still report the
    // crossed pair, such as lo = 3 and hi = 2.
    EXPECT_EQ(check.lo, c.lo) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(check.hi, c.hi) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(check.outcome, c.outcome) << c.minimum << ".." << c.maximum;
  }
  // 4294967294 is twice INT32_MAX. Plain truncation to 32 bits would turn it into -2, and its
  // negative into 2, so these two values separate saturation from wrapping.
  EXPECT_EQ(clampToInt32(4294967294LL), INT32_MAX);
  EXPECT_EQ(clampToInt32(-4294967294LL), INT32_MIN);
  EXPECT_EQ(clampToInt32(-5), -5);
}

// A count runs from the number of its facts to the number of its distinct literals. {a, a} has one
// literal, while a and not a are two. For 2 {a, b, f} 2 the range is 1..3, so neither bound is
// implied and both are kept. 3 {a, b} can reach only 2 and is false, but its negation is still
// converted with the bound in place.
TEST_F(AggregatesTest, CountIsOverDistinctAtoms) {
  // The factories run inside the loop, so an aggregate is built, prepared and freed before the
  // next one exists. In the expected texts a missing bound still leaves its separating space: "
  // {a} " has no bound and "1 {a} " only a lower one.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<AggregateLiteral>()> make;
    const char* expected;
  } cases[] = {
      {"3 {a, b}", [&] { return agg<CountAggregate>({one("a"), one("b")}, num(3)); }, "false"},
      {"not 3 {a, b}",
       [&] { return agg<CountAggregate>({one("a"), one("b")}, num(3), nullptr, true); },
       "not 3 {a, b} "},
      {"{a, a}", [&] { return agg<CountAggregate>({one("a"), one("a")}); }, " {a} "},
      {"1 {a, a}", [&] { return agg<CountAggregate>({one("a"), one("a")}, num(1)); },
       "1 {a} "},
      {"{a, not a}", [&] { return agg<CountAggregate>({one("a"), one("a", true)}); },
       " {a, not a} "},
      {"1 {p(X) : q(X)}",
       [&] { return agg<CountAggregate>({over("p", "q", num(1))}, num(1)); }, "1 {p(1), p(2)} "},
      {"1 {f}", [&] { return agg<CountAggregate>({one("f")}, num(1)); }, "fact"},
      {"{f, a}: the fact is a lower bound",
       [&] { return agg<CountAggregate>({one("f"), one("a")}); }, "1 {f, a} "},
      {"1 {}", [&] { return agg<CountAggregate>({}, num(1)); }, "false"},
      {"{} 0", [&] { return agg<CountAggregate>({}, nullptr, num(0)); }, "fact"},
      {"{n, a}", [&] { return agg<CountAggregate>({one("n"), one("a")}); }, " {a} "},
      {"{a, b} 1", [&] { return agg<CountAggregate>({one("a"), one("b")}, nullptr, num(1)); },
       " {a, b} 1"},
      {"2 {a, b, f} 2",
       [&] { return agg<CountAggregate>({one("a"), one("b"), one("f")}, num(2), num(2)); },
       "2 {a, b, f} 2"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AggregateLiteral> a = c.make();
    EXPECT_EQ(prepared(*a), c.expected) << c.what;
  }
}

// The minimum adds the facts and the negative undecided weights, the maximum the facts and the
// positive ones. For a = 3 and b = -2 that is -2..3, so both a lower bound of 1 and an upper bound
// of 2 have to stay. With a = 0 the range is 0..0 and the bounds 0 and -1 are implied and dropped,
// but a is undecided, so the result is converted and is no fact.
TEST_F(AggregatesTest, SumIsOverInstancesWithTheirWeights) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<AggregateLiteral>()> make;
    const char* expected;
  } cases[] = {
      {"1 [a = 3, b = -2]",
       [&] { return agg<SumAggregate>({weighted("a", 3), weighted("b", -2)}, num(1)); },
       "1 [a = 3, b = -2] "},
      {"[a = 3, b = -2] 2",
       [&] { return agg<SumAggregate>({weighted("a", 3), weighted("b", -2)}, nullptr, num(2)); },
       " [a = 3, b = -2] 2"},
      {"[f = 3]", [&] { return agg<SumAggregate>({weighted("f", 3)}); }, "fact"},
      {"[a = 0] 0", [&] { return agg<SumAggregate>({weighted("a", 0)}, nullptr, num(0)); },
       " [a = 0] "},
      {"-1 [a = 0]", [&] { return agg<SumAggregate>({weighted("a", 0)}, num(-1)); }, " [a = 0] "},
      {"[s(X) : r(X, Y) = 2]: twice",
       [&] {
         // r(1,1) and r(1,2) both satisfy the condition with X = 1, which gives two instances of
         // s(1). A sum keeps the two weights, where a count would drop the repeated atom.
         return agg<SumAggregate>(
             {element(atom("s", {var("X")}), {atom("r", {var("X"), var("Y")})}, num(2))});
       },
       " [s(1) = 2, s(1) = 2] "},
      {"2 [f = 1, a = 1]",
       [&] { return agg<SumAggregate>({weighted("f", 1), weighted("a", 1)}, num(2)); },
       "2 [f = 1, a = 1] "},
      {"4 [f = 1, a = 1]",
       [&] { return agg<SumAggregate>({weighted("f", 1), weighted("a", 1)}, num(4)); }, "false"},
      {"[n = 5, a = 1] 0",
       [&] { return agg<SumAggregate>({weighted("n", 5), weighted("a", 1)}, nullptr, num(0)); },
       " [a = 1] 0"},
      {"sums beyond 32 bits do not wrap",
       [&] {
         // The maximum is 2 * 2147483647 = 4294967294. Wrapped to 32 bits it would be -2, the
         // upper bound of 1 would look implied, and it would be missing from the text.
         return agg<SumAggregate>({weighted("a", INT32_MAX), weighted("b", INT32_MAX)}, nullptr,
                                  num(1));
       },
       " [a = 2147483647, b = 2147483647] 1"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AggregateLiteral> a = c.make();
    EXPECT_EQ(prepared(*a), c.expected) << c.what;
  }
}

// Facts limit the value from one side. In max [f = 3, a = 7] the value is 3 or 7, so an upper
// bound of 2 is false and one of 5 is undecided. In min [f = 3, a = 7] the undecided 7 can never
// win against the fact 3, so the bound 4 is implied and dropped. The empty maximum lies below 1
// and the empty minimum above 5, which makes those two bounds false.
TEST_F(AggregatesTest, MinAndMaxStartFromTheEmptySetValue) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<AggregateLiteral>()> make;
    const char* expected;
  } cases[] = {
      {"max []", [&] { return agg<MaxAggregate>({}); }, "fact"},
      {"1 max []", [&] { return agg<MaxAggregate>({}, num(1)); }, "false"},
      {"max [] 5", [&] { return agg<MaxAggregate>({}, nullptr, num(5)); }, "fact"},
      {"min [] 5", [&] { return agg<MinAggregate>({}, nullptr, num(5)); }, "false"},
      {"min []", [&] { return agg<MinAggregate>({}); }, "fact"},
      {"5 max [f = 3, a = 7]",
       [&] { return agg<MaxAggregate>({weighted("f", 3), weighted("a", 7)}, num(5)); },
       "5 max [f = 3, a = 7] "},
      {"max [f = 3, a = 7] 5",
       [&] { return agg<MaxAggregate>({weighted("f", 3), weighted("a", 7)}, nullptr, num(5)); },
       " max [f = 3, a = 7] 5"},
      {"max [f = 3, a = 7] 2",
       [&] { return agg<MaxAggregate>({weighted("f", 3), weighted("a", 7)}, nullptr, num(2)); },
       "false"},
      {"min [f = 3, a = 7] 4: certainly true, no fact",
       [&] { return agg<MinAggregate>({weighted("f", 3), weighted("a", 7)}, nullptr, num(4)); },
       " min [f = 3, a = 7] "},
      {"min [a = 3, b = 7] 4",
       [&] { return agg<MinAggregate>({weighted("a", 3), weighted("b", 7)}, nullptr, num(4)); },
       " min [a = 3, b = 7] 4"},
      {"max [n = 9, f = 2]",
       [&] { return agg<MaxAggregate>({weighted("n", 9), weighted("f", 2)}); }, "fact"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AggregateLiteral> a = c.make();
    EXPECT_EQ(prepared(*a), c.expected) << c.what;
  }
}

// The order of calls is setEqual, preprocess, then enumerate. For each value the aggregate is
// converted with that value as both bounds, less the side the range implies. The count over t(1),
// t(2) runs over 0..2: at 0 only the upper bound is printed, at 1 both, and at 2 only the lower
// one.
TEST_F(AggregatesTest, AssignedVariableTakesEveryPossibleValue) {
  auto count = agg<CountAggregate>({over("t", "q", num(1))});
  count->setEqual(var("Z"));
  count->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*count, "Z"),
            "0:  {t(1), t(2)} 0; 1: 1 {t(1), t(2)} 1; 2: 2 {t(1), t(2)} ; end");

  // f adds 2 for certain and a may take 1 away, so the range is 1..2 and the walk starts at 1, not
  // at 0.
  auto sum = agg<SumAggregate>({weighted("f", 2), weighted("a", -1)});
  sum->setEqual(var("Z"));
  sum->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*sum, "Z"), "1: 1 [f = 2, a = -1] 1; 2: 2 [f = 2, a = -1] ; end");

  auto facts = agg<CountAggregate>({one("f"), one("g")});
  facts->setEqual(var("Z"));
  facts->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*facts, "Z"), "2: fact; end");

  // A maximum tries only the values it can take, not the numbers between them: 3 from the fact,
  // then 7. The weight 7 comes from both b and c but is visited once.
  auto max = agg<MaxAggregate>({weighted("f", 3), weighted("b", 7), weighted("c", 7)});
  max->setEqual(var("Z"));
  max->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*max, "Z"),
            "3:  max [f = 3, b = 7, c = 7] 3; 7: 7 max [f = 3, b = 7, c = 7] ; end");

  // No fact fixes a value here, so the set may be empty, and the value of the empty set,
  // INT32_MIN, is enumerated ahead of 7.
  auto lone = agg<MaxAggregate>({weighted("b", 7)});
  lone->setEqual(var("Z"));
  lone->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*lone, "Z"), "-2147483648:  max [b = 7] -2147483648; 7: 7 max [b = 7] ; end");

  auto min = agg<MinAggregate>({weighted("f", 3)});
  min->setEqual(var("Z"));
  min->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*min, "Z"), "3: fact; end");

  // The fact 5 caps the minimum, so the empty-set value is no candidate. The weight 1 appears
  // twice among the elements and once in the walk, and the values come in ascending order although
  // 5 stands between the two.
  auto mins = agg<MinAggregate>({weighted("a", 1), weighted("f", 5), weighted("b", 1)});
  mins->setEqual(var("Z"));
  mins->preprocess(&grounder, nullptr);
  EXPECT_EQ(enumerate(*mins, "Z"),
            "1:  min [a = 1, f = 5, b = 1] 1; 5: 5 min [a = 1, f = 5, b = 1] ; end");

  // Bound before the aggregate: a test of both bounds against Z.
  std::unique_ptr<IndexedDomain> test(count->createIndexedDomain(&grounder, VarSet{uid("Z")}));
  // Z now has its value before the aggregate is evaluated. Z = 1 lies strictly inside 0..2, so
  // neither bound is implied and both are printed; Z = 3 lies above the maximum and makes the
  // aggregate false.
  bind("Z", intValue(1));
  EXPECT_EQ(outcome(*count), "1 {t(1), t(2)} 1");
  bind("Z", intValue(3));
  EXPECT_EQ(outcome(*count), "false");
}

TEST_F(AggregatesTest, ClonesOfAPreprocessedAssignmentOwnTheirTerms) {
  auto count = agg<CountAggregate>({over("t", "q", num(1))});
  count->setEqual(var("Z"));
  count->preprocess(&grounder, nullptr);
  std::unique_ptr<Literal> copy(count->clone());
  // The original goes first on purpose of the check: a term that the copy merely shared would be
  // dangling when it is printed and enumerated below.
  count.reset();
  // Before grounding, the assigned variable is printed as both bounds, and a count is printed as a
  // sum whose elements weigh 1.
  EXPECT_EQ(printed(*copy), "Z sum [t(X) : q(X) = 1] Z");
  EXPECT_EQ(enumerate(static_cast<AggregateLiteral&>(*copy), "Z"),
            "0:  {t(1), t(2)} 0; 1: 1 {t(1), t(2)} 1; 2: 2 {t(1), t(2)} ; end");
}

// These texts come from the language objects themselves, without any grounding. Unlike the
// converted aggregates above, they leave no space for a missing bound: "min [a = 1]". Each
// condition follows its own colon and the weight comes last.
TEST_F(AggregatesTest, PrintedForms) {
  auto sum = agg<SumAggregate>({element(atom("p", {var("X")}),
                                        {atom("q", {var("X")}), atom("r", {var("X")}, true)},
                                        var("W")),
                                weighted("a", 2)},
                               num(1), var("U"));
  EXPECT_EQ(printed(*sum), "1 sum [p(X) : q(X) : not r(X) = W, a = 2] U");
  auto count = agg<CountAggregate>({one("a"), one("b")}, num(1), num(2), true);
  EXPECT_EQ(printed(*count), "not 1 sum [a = 1, b = 1] 2");
  auto max = agg<MaxAggregate>({over("p", "q", var("X"))}, num(2), num(5));
  EXPECT_EQ(printed(*max), "2 max [p(X) : q(X) = X] 5");
  auto min = agg<MinAggregate>({weighted("a", 1)});
  EXPECT_EQ(printed(*min), "min [a = 1]");
  std::unique_ptr<Literal> conj(ConjunctionAggregate::create(atom("p", {var("X")}),
                                                             list({atom("q", {var("X")})})));
  EXPECT_EQ(printed(*conj), "p(X) : q(X)");
  std::unique_ptr<Literal> disj(DisjunctionAggregate::create(
      list({element(atom("a"), {}), element(atom("b"), {atom("c")})})));
  EXPECT_EQ(printed(*disj), "a | b : c");
}

TEST_F(AggregatesTest, ConversionErrorsOfBoundsAndWeights) {
  // Building the aggregate with a symbol as bound succeeds; only the evaluation inside prepared()
  // throws. That is why the construction stays outside errorOf, which returns an empty string when
  // nothing is thrown.
  auto bound = agg<CountAggregate>({one("a")}, sym("x"));
  EXPECT_EQ(errorOf([&] { prepared(*bound); }), "error trying to convert string to int");
  auto weight = agg<SumAggregate>({element(atom("a"), {}, sym("x"))});
  EXPECT_EQ(errorOf([&] { prepared(*weight); }), "error trying to convert string to int");
}

TEST_F(AggregatesTest, ConjunctionsAndDisjunctions) {
  auto conj = [&](const std::string& name, const std::string& cond, bool neg) {
    std::unique_ptr<Literal> c(ConjunctionAggregate::create(atom(name, {var("X")}),
                                                            list({atom(cond, {var("X")})})));
    c->setNeg(neg);
    // Even after setNeg(true) the conjunction reports no negation of its own. The sign ends up on
    // the instances of its head, as "not t(1), not t(2)" shows.
    EXPECT_FALSE(c->isNeg());
    return c;
  };
  // p(1) is a fact and disappears from the conjunction; only the undecided p(2) is left as a
  // condition.
  EXPECT_EQ(prepared(*conj("p", "q", false)), "p(2)");
  EXPECT_EQ(prepared(*conj("t", "q", true)), "not t(1), not t(2)");
  EXPECT_EQ(prepared(*conj("p", "q", true)), "false");  // not p(1) with p(1) a fact
  EXPECT_EQ(prepared(*conj("s", "q", false)), "false");  // s(2) never holds
  EXPECT_EQ(prepared(*conj("p", "e", false)), "fact");   // no instance at all

  // A plain atom stays plain; conditions or a second element make a head.
  std::unique_ptr<Literal> plain(ConjunctionAggregate::create(atom("a"), list({})));
  EXPECT_NE(dynamic_cast<PredicateLiteral*>(plain.get()), nullptr);
  std::unique_ptr<Literal> head(DisjunctionAggregate::create(list({element(atom("a"), {})})));
  EXPECT_NE(dynamic_cast<PredicateLiteral*>(head.get()), nullptr);

  auto disj = [&](std::initializer_list<Literal*> elements) {
    return std::unique_ptr<Literal>(DisjunctionAggregate::create(list(elements)));
  };
  // One fact among the elements satisfies the whole disjunction. An element whose condition never
  // holds, such as b : n, has no instance and drops out. A head n without conditions stays beside
  // a, although it has no atom yet, and the condition f is left out of the text because it is a
  // fact.
  EXPECT_EQ(prepared(*disj({element(atom("f"), {}), element(atom("a"), {})})), "fact");
  EXPECT_EQ(prepared(*disj({element(atom("a"), {}), element(atom("b"), {atom("n")})})), "a");
  EXPECT_EQ(prepared(*disj({element(atom("n"), {}), element(atom("a"), {atom("f")})})), "n | a");
  EXPECT_EQ(prepared(*disj({element(atom("n"), {}), element(atom("b"), {atom("n")})})), "false");
}

TEST_F(AggregatesTest, CursorRemovalMovesTheLastInstanceIntoTheGap) {
  for (int i = 1; i <= 4; ++i) addAtom("w", {i}, true);
  std::unique_ptr<ConditionalLiteral> e(over("t", "w", nullptr));
  e->ground(&grounder, PREPARE);
  e->ground(&grounder, GROUND);
  ASSERT_EQ(e->numInstances(), 4u);
  std::string visits;
  // The instances start as 1 2 3 4. Removing 1 moves 4 into its place, giving 4 2 3, and next()
  // must then stay on that slot or 4 would be skipped. Later 3 is the last one, so its removal
  // moves nothing and leaves 4 2.
  for (e->start(); e->hasNext(); e->next()) {
    int x = e->currentValues()[0].payload;
    visits += std::to_string(x) + " ";
    if (x == 1 || x == 3) e->removeCurrent();
  }
  EXPECT_EQ(visits, "1 4 2 3 ");
  std::string left;
  for (e->start(); e->hasNext(); e->next()) {
    left += std::to_string(e->currentValues()[0].payload) + " ";
  }
  EXPECT_EQ(left, "4 2 ");

  // Another evaluation starts afresh, without the removals.
  e->ground(&grounder, GROUND);
  EXPECT_EQ(e->numInstances(), 4u);
  // Without conditions: one instance from the binding of the rule.
  std::unique_ptr<ConditionalLiteral> bare(element(atom("t", {var("Y")}), {}, var("Y")));
  bare->ground(&grounder, PREPARE);
  // The binding is made after PREPARE and before GROUND, since GROUND reads it: Y = 6 becomes the
  // weight of the single instance.
  bind("Y", intValue(6));
  bare->ground(&grounder, GROUND);
  ASSERT_EQ(bare->numInstances(), 1u);
  bare->start();
  EXPECT_EQ(bare->currentWeight(), 6);
}

TEST_F(AggregatesTest, PreprocessingRoutesPoolsToElementsAndBindersToConditions) {
  // p(1;2) : q = 3 gives two elements.
  auto pooled = agg<SumAggregate>({element(
      atom("p", {new MultipleArgsTerm(num(1), num(2))}), {atom("f")}, num(3))});
  // No receiver is passed, as the pool is resolved inside the aggregate. Each copy of the element
  // carries its own condition f and weight 3.
  pooled->preprocess(&grounder, nullptr);
  EXPECT_EQ(printed(*pooled), "sum [p(1) : f = 3, p(2) : f = 3]");
  EXPECT_EQ(prepared(*pooled), " [p(1) = 3, p(2) = 3] ");

  // A range in the weight binds a condition of the element: three
  // instances weighted 1, 2 and 3.
  auto ranged = agg<SumAggregate>({element(atom("a"), {atom("f")},
                                           new RangeTerm(num(1), num(3)))},
                                  num(6));
  ranged->preprocess(&grounder, nullptr);
  // A range adds no element, in contrast to the pool above. It becomes a second condition next to
  // f, and the three instances share the atom a. They reach at most 1 + 2 + 3 = 6, so the lower
  // bound of 6 is possible but not implied.
  ASSERT_EQ(ranged->numElements(), 1u);
  EXPECT_EQ(ranged->element(0)->getConditions().size(), 2u);
  EXPECT_EQ(prepared(*ranged), "6 [a = 1, a = 2, a = 3] ");

  // A function symbol whose argument is unnested: the assignment joins the
  // conditions, and the weight is then a symbol, a conversion error.
  auto unnested = agg<SumAggregate>({element(
      atom("a"), {}, new FuncSymbolTerm(&grounder, str("h"),
                                        termList({new FunctionTerm(FunctionTerm::PLUS,
                                                                        num(1), num(1))})))});
  unnested->preprocess(&grounder, nullptr);
  EXPECT_EQ(errorOf([&] { prepared(*unnested); }), "error trying to convert functionsymbol to int");

  // In a disjunction a pool copies the whole head.
  struct Collect : Expandable {
    std::vector<std::unique_ptr<Literal>> literals;
    std::vector<int> kinds;
    // Takes ownership of the raw pointer, so the copies handed out are freed with the collector.
    void appendLiteral(Literal* l, int kind) override {
      literals.emplace_back(l);
      kinds.push_back(kind);
    }
  } outer;
  std::unique_ptr<Literal> head(DisjunctionAggregate::create(
      list({element(atom("p", {new MultipleArgsTerm(num(1), num(2))}), {}),
            element(atom("b"), {})})));
  // The head keeps the first value of the pool and passes a complete second head, p(2) | b, to the
  // receiver. Splitting the element in place would instead give p(1) | p(2) | b, which is a
  // different rule.
  head->preprocess(&grounder, &outer);
  EXPECT_EQ(printed(*head), "p(1) | b");
  ASSERT_EQ(outer.literals.size(), 1u);
  EXPECT_EQ(outer.kinds[0], APPEND_EXPANSION);
  EXPECT_EQ(printed(*outer.literals[0]), "p(2) | b");
}

// 200,000 instances with every atom twice: the repeats are found by
// hashing, so this grounds in linear time (a pairwise test would not end).
TEST_F(AggregatesTest, LargeCountsDropRepeatsInLinearTime) {
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    addAtom("big", {i}, true);
    addAtom("v", {i});
  }
  // Both elements produce the same n atoms, so the distinct count runs over 0..n. An upper bound
  // of n is therefore implied and dropped, while the lower bound of n remains.
  auto count = agg<CountAggregate>({over("v", "big", num(1)), over("v", "big", num(1))},
                                   num(n), num(n));
  count->ground(&grounder, PREPARE);
  ASSERT_TRUE(count->match(&grounder));
  EXPECT_FALSE(count->isFact(&grounder));
  EXPECT_EQ(count->element(0)->numInstances(), static_cast<size_t>(n));
  // Repeats are dropped across elements, not just within one: the first element keeps its n
  // instances and the second loses all of its own.
  EXPECT_EQ(count->element(1)->numInstances(), 0u);
  std::unique_ptr<NS_OUTPUT::Object> o(count->convert());
  auto* ground = static_cast<NS_OUTPUT::Aggregate*>(o.get());
  EXPECT_EQ(ground->literals.size(), static_cast<size_t>(n));
  EXPECT_EQ(ground->bounds, NS_OUTPUT::Aggregate::LOWER);
  EXPECT_EQ(ground->lower, n);
}

}  // namespace
}  // namespace language_test
