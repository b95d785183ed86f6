// The smodels conversion through a writer that logs the seven rule calls:
// which rules each kind of statement and aggregate becomes, in which order,
// over which uids.
#include "grounder/output/smodels_converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"
#include "output_fixture.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;
using UidVector = SmodelsConverter::UidVector;

// Runs small object trees through the smodels converter and compares the rules that come out, as
// text, with lists written by hand. Trees builds the statements over its storage, Recorder turns
// each rule call into one log line, and this helper formats the uid and weight lists inside those
// lines. In the table-driven cases the converter is initialized first, then the statements are
// built, printed in turn and deleted. The tests after the table cover changed bounds, warnings,
// refusals and statements that yield no rule.
std::string list(const UidVector& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s + "]";
}

// Overrides the rule calls alone, so the conversion itself runs as it is and its result stays in
// calls, in the order the converter makes them. The expected lists below compare against this
// exact wording, so a change of format here breaks the table.
class Recorder : public SmodelsConverter {
 public:
  Recorder() : SmodelsConverter(nullptr) {}
  void finalize(bool) override {}
  void printBasicRule(int head, const UidVector& pos, const UidVector& neg) override {
    log("basic " + std::to_string(head) + " " + list(pos) + " " + list(neg));
  }
  // "constraint 5 1 [3,4] []" reads: atom 5 holds when at least 1 of atoms 3 and 4 does. An atom
  // in neg counts when it is false.
  void printConstraintRule(int head, int bound, const UidVector& pos,
                           const UidVector& neg) override {
    log("constraint " + std::to_string(head) + " " + std::to_string(bound) + " " + list(pos) +
        " " + list(neg));
  }
  void printChoiceRule(const UidVector& heads, const UidVector& pos,
                       const UidVector& neg) override {
    log("choice " + list(heads) + " " + list(pos) + " " + list(neg));
  }
  // The weights run parallel to pos and neg and are logged after both: "weight 4 2 [2] [3] [2]
  // [1]" derives atom 4 once the sum reaches 2, where atom 2 adds 2 and the absence of atom 3 adds
  // 1.
  void printWeightRule(int head, int bound, const UidVector& pos, const UidVector& neg,
                       const UidVector& posW, const UidVector& negW) override {
    log("weight " + std::to_string(head) + " " + std::to_string(bound) + " " + list(pos) + " " +
        list(neg) + " " + list(posW) + " " + list(negW));
  }
  void printMinimizeRule(const UidVector& pos, const UidVector& neg, const UidVector& posW,
                         const UidVector& negW) override {
    log("minimize " + list(pos) + " " + list(neg) + " " + list(posW) + " " + list(negW));
  }
  void printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                            const UidVector& neg) override {
    log("disjunctive " + list(heads) + " " + list(pos) + " " + list(neg));
  }
  void printComputeRule(int models, const UidVector& pos, const UidVector& neg) override {
    log("compute " + std::to_string(models) + " " + list(pos) + " " + list(neg));
  }
  std::vector<std::string> calls;

 private:
  void log(const std::string& s) { calls.push_back(s); }
};

// Atoms of 0-arity predicates; each name becomes its own predicate.
class Trees : public output_test::StorageFixture {
 public:
  // Two atoms built from one name share a predicate and so a uid. The uid is given when the
  // converter walks the statement, not here, so the order in which C++ evaluates the arguments of
  // new Rule does not affect the expected numbers.
  Atom* a(const std::string& name, bool negated = false) {
    return new Atom(negated, pred(name, 0));
  }
  Atom* na(const std::string& name) { return a(name, true); }
  // An aggregate over literals with weights (none for COUNT).
  Aggregate* agg(int type, bool negated, int bounds, int lower, int upper, ObjectVector lits,
                 std::vector<int> weights = {}) {
    Aggregate* g = new Aggregate(negated, type, lits, weights);
    // Set after construction, so that one builder serves every mix of bounds. A bound counts only
    // if its bit is in this mask; the tests pass 0 for one that is not.
    g->bounds = bounds;
    g->lower = lower;
    g->upper = upper;
    return g;
  }
  Conjunction* body(ObjectVector lits) { return new Conjunction(lits); }
};

struct Case {
  const char* name;
  // A function rather than ready objects, because the trees need the storage of the running test
  // and are deleted after printing.
  std::function<std::vector<Object*>(Trees&)> statements;
  std::vector<std::string> calls;
};

constexpr int L = Aggregate::LOWER;
constexpr int U = Aggregate::UPPER;
constexpr int LU = L | U;

// Uid 1 is the false atom; atoms are numbered in the order first met.
const Case cases[] = {
    {"IntegrityOnFalseAtom",
     [](Trees& t) -> std::vector<Object*> {
       // With a as 2 and b as 3, the rule derives the false atom 1 when a holds and b does not,
       // which is how a constraint is expressed.
       return {new Integrity(t.body({t.a("a"), t.na("b")}))};
     },
     {"basic 1 [2] [3]"}},
    {"Fact", [](Trees& t) -> std::vector<Object*> { return {new Fact(t.a("a"))}; },
     {"basic 2 [] []"}},
    {"RuleAtomsInBodyOrderThenHead",
     [](Trees& t) -> std::vector<Object*> {
       // The repeated literal is not merged: c is met first and gets 2, b gets 3, c keeps 2, and
       // the head comes last with 4.
       return {new Rule(t.a("h"), t.body({t.na("c"), t.a("b"), t.na("c")}))};
     },
     {"basic 4 [3] [2,2]"}},
    {"HeadCountWithBothBounds",
     [](Trees& t) -> std::vector<Object*> {
       // 1 {p, q} 2 :- r.
       return {new Rule(t.agg(Aggregate::COUNT, false, LU, 1, 2, {t.a("p"), t.a("q")}),
                        t.body({t.a("r")}))};
     },
     {"constraint 5 1 [3,4] []", "constraint 6 3 [3,4] []", "basic 1 [2] [5]",
      "basic 1 [2,6] []", "choice [3,4] [2] []"}},
    {"HeadCountWithoutBoundsIsOnlyAChoice",
     [](Trees& t) -> std::vector<Object*> {
       // A choice can offer only positive atoms, so p is listed as 3 and the negated q is left
       // out.
       return {new Rule(t.agg(Aggregate::COUNT, false, 0, 0, 0, {t.a("p"), t.na("q")}),
                        t.body({t.na("r")}))};
     },
     {"choice [3] [] [2]"}},
    {"HeadCountOverNegatedLiteralsMakesNoChoice",
     [](Trees& t) -> std::vector<Object*> {
       // Atom 4 holds when at least one of p and q is false. The second rule makes it a
       // contradiction if 4 fails, and with no positive literal there is nothing left to choose.
       return {new Fact(t.agg(Aggregate::COUNT, false, L, 1, 0, {t.na("p"), t.na("q")}))};
     },
     {"constraint 4 1 [] [2,3]", "basic 1 [] [4]"}},
    {"NegatedBodyCount",
     [](Trees& t) -> std::vector<Object*> {
       // h :- not 2 {p, q}.
       return {new Rule(t.a("h"),
                        t.body({t.agg(Aggregate::COUNT, true, L, 2, 0, {t.a("p"), t.a("q")})}))};
     },
     {"constraint 4 2 [2,3] []", "basic 5 [4] []", "basic 6 [] [5]"}},
    {"NegatedBodyAggregateWithBothBounds",
     [](Trees& t) -> std::vector<Object*> {
       // Atom 4 says the lower bound 1 is reached and atom 5 that the upper bound is exceeded,
       // with threshold 1 + 1 = 2. Atom 6 joins them as "4 and not 5", so that the whole aggregate
       // can be negated by one literal.
       return {new Integrity(
           t.body({t.agg(Aggregate::COUNT, true, LU, 1, 1, {t.a("p"), t.a("q")})}))};
     },
     {"constraint 4 1 [2,3] []", "constraint 5 2 [2,3] []", "basic 6 [4] [5]",
      "basic 1 [] [6]"}},
    {"NegatedBodyAggregateWithoutBoundsIsAFactAndNot",
     [](Trees& t) -> std::vector<Object*> {
       // Without bounds the aggregate is true, so its negation must fail: atom 2 is made a fact
       // and h requires its absence. The literal p gets no uid, which is why h is 3.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::COUNT, true, 0, 0, 0, {t.a("p")})}))};
     },
     {"basic 2 [] []", "basic 3 [] [2]"}},
    {"BodyAggregateWithoutBoundsAddsNothing",
     [](Trees& t) -> std::vector<Object*> {
       // The positive counterpart is true and can be dropped from the body. Again p is not
       // numbered, so b is 2 and h is 3.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::SUM, false, 0, 0, 0, {t.a("p")}, {3}),
                                          t.a("b")}))};
     },
     {"basic 3 [2] []"}},
    {"BodyCountUpperBoundIsNegativeBreaks",
     [](Trees& t) -> std::vector<Object*> {
       // An upper bound is tested through its violation: atom 5 holds when 1 + 1 = 2 literals do,
       // and h requires that it does not.
       return {new Rule(t.a("h"), t.body({t.a("b"), t.agg(Aggregate::COUNT, false, U, 0, 1,
                                                           {t.a("p"), t.na("q")})}))};
     },
     {"constraint 5 2 [3] [4]", "basic 6 [2] [5]"}},
    {"BodySumNegativeWeightsGoToTheComplement",
     [](Trees& t) -> std::vector<Object*> {
       // h :- 1 [p = -2, not q = -1, r = 3] 4.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::SUM, false, LU, 1, 4,
                                                 {t.a("p"), t.na("q"), t.a("r")}, {-2, -1, 3})}))};
     },
     {"weight 5 4 [3,4] [2] [1,3] [2]", "weight 6 8 [3,4] [2] [1,3] [2]", "basic 7 [5] [6]"}},
    {"HeadSumWithBothBounds",
     [](Trees& t) -> std::vector<Object*> {
       // Both bounds are enforced through the false atom: "not 4" means the sum stays below 2, and
       // 5 means it reaches 3 + 1 = 4. The choice then offers p alone, since q is negated.
       return {new Fact(t.agg(Aggregate::SUM, false, LU, 2, 3, {t.a("p"), t.na("q")}, {2, 1}))};
     },
     {"weight 4 2 [2] [3] [2] [1]", "weight 5 4 [2] [3] [2] [1]", "basic 1 [] [4]",
      "basic 1 [5] []", "choice [2] [] []"}},
    {"BodyMaxLowerBound",
     [](Trees& t) -> std::vector<Object*> {
       // A maximum reaches 4 as soon as one literal of weight 4 or more holds. Only q with 5
       // qualifies, so p has no rule although it took uid 2.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::MAX, false, L, 4, 0,
                                                 {t.a("p"), t.a("q")}, {3, 5})}))};
     },
     {"basic 4 [3] []", "basic 5 [4] []"}},
    {"BodyMaxUpperBound",
     [](Trees& t) -> std::vector<Object*> {
       // The same atom 4 now marks the bound as broken, because 5 exceeds 4, and therefore appears
       // negated in the rule for h.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::MAX, false, U, 0, 4,
                                                 {t.a("p"), t.a("q")}, {3, 5})}))};
     },
     {"basic 4 [3] []", "basic 5 [] [4]"}},
    {"MaxNumbersBothAtomsFirstAndVisitsNegatedLiteralsFirst",
     [](Trees& t) -> std::vector<Object*> {
       // h :- 2 max [p = 1, not q = 7, r = 3] 5.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::MAX, false, LU, 2, 5,
                                                 {t.a("p"), t.na("q"), t.a("r")}, {1, 7, 3})}))};
     },
     {"basic 6 [] [3]", "basic 5 [] [3]", "basic 5 [4] []", "basic 7 [5] [6]"}},
    {"MinWithBothBounds",
     [](Trees& t) -> std::vector<Object*> {
       // h :- 2 min [p = 1, not q = 7, r = 3] 5: holds from the upper bound.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::MIN, false, LU, 2, 5,
                                                 {t.a("p"), t.na("q"), t.a("r")}, {1, 7, 3})}))};
     },
     {"basic 5 [2] []", "basic 6 [2] []", "basic 5 [4] []", "basic 7 [5] [6]"}},
    {"HeadMinMakesIntegrityRulesAndAChoice",
     [](Trees& t) -> std::vector<Object*> {
       // A minimum falls below 2 when p, of weight 1, holds, so atom 5 marks the broken bound.
       // Together with the body atom b it derives the false atom; q with weight 4 cannot break the
       // bound.
       return {new Rule(t.agg(Aggregate::MIN, false, L, 2, 0, {t.a("p"), t.a("q")}, {1, 4}),
                        t.body({t.a("b")}))};
     },
     {"basic 5 [3] []", "basic 1 [2,5] []", "choice [3,4] [2] []"}},
    {"CountUpperBoundAtTheTopOfTheRangeHasNoBreaksRule",
     [](Trees& t) -> std::vector<Object*> {
       // The threshold would be INT32_MAX + 1, which does not fit. No rule is made for atom 3, so
       // it stays false and "not 3" is satisfied.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::COUNT, false, U, 0, INT32_MAX,
                                                 {t.a("p")})}))};
     },
     {"basic 4 [] [3]"}},
    {"SumBoundsRaisedBeyondTheRangeLeaveTheirRulesOut",
     [](Trees& t) -> std::vector<Object*> {
       // The raised lower bound is out of reach, the raised upper one cannot
       // be exceeded.
       return {new Rule(t.a("h"), t.body({t.agg(Aggregate::SUM, false, LU, INT32_MAX, INT32_MAX,
                                                 {t.a("p")}, {-1})}))};
     },
     {"basic 5 [3] [4]"}},
    {"Disjunction",
     [](Trees& t) -> std::vector<Object*> {
       // The body is walked before the head here too: r is 2, then p is 3 and q is 4.
       std::vector<Atom*> heads{t.a("p"), t.a("q")};
       return {new Rule(new Disjunction(heads), t.body({t.na("r")}))};
     },
     {"disjunctive [3,4] [] [2]"}},
    // A condition may leave a disjunctive head with one atom or none.
    {"DisjunctionOfOneAtomOrNone",
     [](Trees& t) -> std::vector<Object*> {
       std::vector<Atom*> one{t.a("p")}, alsoOne{t.a("q")}, none;
       // The three statements share one numbering, so r is still 2 in the last one. An empty head
       // becomes the false atom, which turns that rule into a constraint.
       return {new Rule(new Disjunction(one), t.body({t.na("r")})),
               new Fact(new Disjunction(alsoOne)),
               new Rule(new Disjunction(none), t.body({t.a("r")}))};
     },
     {"basic 3 [] [2]", "basic 4 [] []", "basic 1 [2] []"}},
    {"MinimizeAndMaximize",
     [](Trees& t) -> std::vector<Object*> {
       // Maximizing p = 2, not q = 3 is minimizing the complements, not p = 2, q = 3. The second
       // call therefore swaps the two lists, and the weights move with their atoms.
       ObjectVector lits{t.a("p"), t.na("q")};
       std::vector<int> weights{2, 3};
       ObjectVector more{t.a("p"), t.na("q")};
       std::vector<int> moreWeights{2, 3};
       return {new Optimize(Optimize::MINIMIZE, lits, weights),
               new Optimize(Optimize::MAXIMIZE, more, moreWeights)};
     },
     {"minimize [2] [3] [2] [3]", "minimize [3] [2] [3] [2]"}},
    // The converter hands negative weights on unchanged (the solver takes
    // them; the numeric writer moves them onto the complements).
    {"NegativeOptimizeWeightsStay",
     [](Trees& t) -> std::vector<Object*> {
       ObjectVector lits{t.a("p"), t.na("q")};
       std::vector<int> weights{-2, -3};
       ObjectVector more{t.a("p"), t.a("q")};
       // Maximizing moves p and q to the negative list, but their weights -1 and 4 keep their
       // signs.
       std::vector<int> moreWeights{-1, 4};
       return {new Optimize(Optimize::MINIMIZE, lits, weights),
               new Optimize(Optimize::MAXIMIZE, more, moreWeights)};
     },
     {"minimize [2] [3] [-2] [-3]", "minimize [] [2,3] [] [-1,4]"}},
    {"Compute",
     [](Trees& t) -> std::vector<Object*> {
       // Numbering follows the literal list, p as 2 and q as 3, although the positive q is logged
       // first.
       ObjectVector lits{t.na("p"), t.a("q")};
       return {new Compute(lits, 3)};
     },
     {"compute 3 [3] [2]"}},
    {"BodyAggregateRulesComeBeforeTheStatementsOwn",
     [](Trees& t) -> std::vector<Object*> {
       // Uids in order: p 2 and its count 3, b 4, q 5 with its count 6 and the atom 7 to negate, x
       // 8 and its count 9. The head needs 3, 4 and not 7, and derives the false atom if 9 then
       // fails.
       return {new Rule(t.agg(Aggregate::COUNT, false, L, 1, 0, {t.a("x")}),
                        t.body({t.agg(Aggregate::COUNT, false, L, 1, 0, {t.a("p")}), t.a("b"),
                                t.agg(Aggregate::COUNT, true, L, 1, 0, {t.a("q")})}))};
     },
     {"constraint 3 1 [2] []", "constraint 6 1 [5] []", "basic 7 [6] []",
      "constraint 9 1 [8] []", "basic 1 [3,4] [7,9]", "choice [8] [3,4] [7]"}},
};

class Conversion : public testing::TestWithParam<Case> {};

// Initializing first reserves uid 1 for the false atom. The predicates are interned after that, so
// these cases also rely on late registration. One recorder sees all statements of a case, which
// keeps uids shared between them.
TEST_P(Conversion, MakesTheseCalls) {
  Trees t;
  Recorder r;
  r.initialize(&t.storage, t.storage.getPredicates());
  EXPECT_EQ(r.getFalseAtom(), 1);
  std::vector<Object*> statements = GetParam().statements(t);
  for (Object* s : statements) {
    r.print(s);
    delete s;
  }
  EXPECT_EQ(r.calls, GetParam().calls);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Statements, Conversion, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Printing changes the tree itself. Moving the weights -2 and -1 to the complements raises the sum
// by 3, so the bounds 1 and 4 become 4 and 7.
TEST(SmodelsConversion, RaisedSumBoundsAreWrittenBack) {
  Trees t;
  Recorder r;
  r.initialize(&t.storage, t.storage.getPredicates());
  std::unique_ptr<Aggregate> g(
      t.agg(Aggregate::SUM, false, LU, 1, 4, {t.a("p"), t.na("q")}, {-2, -1}));
  Rule rule(t.a("h"), t.body({}));
  rule.body->literals.push_back(std::move(g));
  // The negative weights stand in a body, which prints a warning; capturing it keeps the test log
  // quiet.
  testing::internal::CaptureStderr();
  r.print(&rule);
  testing::internal::GetCapturedStderr();
  const Aggregate* written = static_cast<Aggregate*>(rule.body->literals[0].get());
  EXPECT_EQ(written->lower, 4);
  EXPECT_EQ(written->upper, 7);
}

// The warning is remembered per converter, so both body rules must go through the same recorder.
// The head is printed first: if it used up the one warning, the later capture would come out
// empty.
TEST(SmodelsConversion, NegativeSumWeightWarnsOnceAndOnlyInBodies) {
  Trees t;
  Recorder r;
  r.initialize(&t.storage, t.storage.getPredicates());
  // Builds a new aggregate at every call, since printing may rewrite the one it is given.
  auto sum = [&t] { return t.agg(Aggregate::SUM, false, L, 1, 0, {t.a("p")}, {-2}); };
  testing::internal::CaptureStderr();
  Fact head(sum());
  r.print(&head);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  Rule first(t.a("h"), t.body({sum()}));
  Rule second(t.a("h"), t.body({sum()}));
  r.print(&first);
  r.print(&second);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: sum with negative bounds in the body of a rule\n");
}

TEST(SmodelsConversion, RefusesWhatItCannotConvert) {
  Trees t;
  Recorder r;
  r.initialize(&t.storage, t.storage.getPredicates());
  // The unique_ptr frees the statement on the throwing path as well. Returning a text when nothing
  // is thrown makes a missing refusal show up as a plain string mismatch.
  auto message = [&r](Object* statement) {
    std::unique_ptr<Object> owned(statement);
    try {
      r.print(statement);
    } catch (const MaltorException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(new Fact(t.agg(Aggregate::TIMES, false, L, 1, 0, {t.a("p")}, {2}))),
            "Error: times aggregates cannot be converted into smodels rules.");
  // Refused even without bounds, where a sum would simply be dropped from the body.
  EXPECT_EQ(message(new Rule(t.a("h"),
                             t.body({t.agg(Aggregate::TIMES, false, 0, 0, 0, {t.a("p")}, {2})}))),
            "Error: times aggregates cannot be converted into smodels rules.");
  // The delta object makes the converter ask for an incremental uid, and the recorder keeps the
  // base getIncUid, which throws.
  EXPECT_EQ(message(new Rule(t.a("h"), t.body({t.a("b"), new DeltaObject()}))),
            "Error: output does not support getIncUid.");
  EXPECT_EQ(message(new Fact(t.agg(Aggregate::SUM, false, L, 1, 0, {t.a("p"), t.a("q")}, {2}))),
            "Error: aggregate without one weight per literal.");
  // Moving a negative weight to the complement flips its sign, and 2147483648 is one more than an
  // int can hold.
  EXPECT_EQ(message(new Fact(t.agg(Aggregate::SUM, false, L, 1, 0, {t.a("p")}, {INT32_MIN}))),
            "Error: sum weight -2147483648 is out of the 32-bit range.");
  // Optimize weights are passed on with their sign, yet this one value is refused here as well.
  ObjectVector lits{t.a("p")};
  std::vector<int> weights{INT32_MIN};
  EXPECT_EQ(message(new Optimize(Optimize::MINIMIZE, lits, weights)),
            "Error: optimize weight -2147483648 is out of the 32-bit range.");
  // Reachable only by weights beyond the range: no rule can say it.
  EXPECT_EQ(message(new Fact(t.agg(Aggregate::SUM, false, L, INT32_MAX, 0,
                                   {t.a("p"), t.a("q"), t.a("s")}, {INT32_MAX, INT32_MAX, -5}))),
            "Error: aggregate bound 2147483652 is out of the 32-bit range.");
}

TEST(SmodelsConversion, NullAndUnknownStatementsGiveNothing) {
  Trees t;
  Recorder r;
  r.initialize(&t.storage, t.storage.getPredicates());
  r.print(nullptr);
  Conjunction notAStatement;
  r.print(&notAStatement);
  // The missing head suppresses the rule only after the body has been walked, so b still takes uid
  // 2 and the next free one is 3.
  Rule noHead(nullptr, t.body({t.a("b")}));
  r.print(&noHead);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(r.getNextUid(), 3);  // the false atom and b
}

}  // namespace
