// Binder splitting: which atoms offer a splitter, what its index holds and
// binds, and its effect on the instances a rule emits.
#include <memory>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/engine/domain.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/literals/binder_splitter.h"
#include "grounder/language/literals/predicate_literal.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/grounder/language/program_text.h"

namespace language_test {
namespace {

class BinderSplitterTest : public LanguageTest {
 protected:
  void addTuples(Domain* domain, std::vector<std::vector<int>> tuples) {
    for (const auto& t : tuples) {
      ValueVector values;
      for (int n : t) values.push_back(intValue(n));
      domain->addFact(values);
      domain->addAtom(values);
    }
    domain->setSolved(true);
  }
  // The splitter the atom offers for the relevant variables, or null.
  std::unique_ptr<BinderSplitter> split(PredicateLiteral& literal,
                                        std::initializer_list<const char*> relevant) {
    VarSet set;
    for (const char* name : relevant) set.insert(uid(name));
    Collector collector;
    literal.binderSplit(&collector, set);
    if (collector.literals.empty()) return nullptr;
    EXPECT_EQ(collector.kinds, std::vector<int>{APPEND_BINDER});
    return std::unique_ptr<BinderSplitter>(
        dynamic_cast<BinderSplitter*>(collector.literals[0].release()));
  }
  // Every solution of the splitter's index under the current binding, as
  // the values of the named variables, then the final status.
  std::string solutions(BinderSplitter& splitter, std::initializer_list<const char*> bound,
                        std::initializer_list<const char*> shown) {
    VarSet before;
    for (const char* name : bound) before.insert(uid(name));
    std::unique_ptr<IndexedDomain> domain(splitter.createIndexedDomain(&grounder, before));
    std::string out;
    int status = IndexedDomain::EXHAUSTED;
    domain->firstMatch(0, &search, status);
    for (int guard = 0; status == IndexedDomain::MATCHED && guard < 100; ++guard) {
      for (const char* name : shown) out += printed(grounder.getValue(uid(name)));
      out += " ";
      status = IndexedDomain::EXHAUSTED;
      domain->nextMatch(0, &search, status);
    }
    return out + (status == IndexedDomain::NO_MATCH ? "no match" : "exhausted");
  }

  GroundingOrderGraph emptyGraph;
  BinderSearch search{&grounder, nullptr, {}, &emptyGraph, {}};
};

TEST_F(BinderSplitterTest, OnlyPositiveSolvedAtomsWithSomeIrrelevantVariablesSplit) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y")}));
  std::unique_ptr<PredicateLiteral> notQ(atom("q", {var("X"), var("Y")}, true));
  std::unique_ptr<PredicateLiteral> open(atom("r", {var("X"), var("Y")}));
  q->getDomain()->setSolved(true);
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X"});
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->getSplitVars(), VarVector{uid("X")});
  EXPECT_EQ(printed(*splitter), "true");
  EXPECT_TRUE(splitter->isFact(&grounder));
  EXPECT_EQ(splitter->heuristicValue(), 0.0);

  EXPECT_EQ(split(*q, {"X", "Y"}), nullptr);  // all relevant
  EXPECT_EQ(split(*q, {"Z"}), nullptr);       // none relevant
  EXPECT_EQ(split(*notQ, {"X"}), nullptr);
  EXPECT_EQ(split(*open, {"X"}), nullptr);  // not solved
}

TEST_F(BinderSplitterTest, WithoutBoundVariablesEachCombinationComesOnce) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y"), var("Z")}));
  addTuples(q->getDomain(), {{1, 1, 5}, {1, 2, 5}, {2, 1, 6}, {1, 1, 7}});
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X", "Z"});
  ASSERT_NE(splitter, nullptr);
  std::string found = solutions(*splitter, {}, {"X", "Z"});
  // Walk order of the domain; (1,5) once although two tuples carry it.
  EXPECT_EQ(found.size(), std::string("15 26 17 exhausted").size()) << found;
  for (const char* pair : {"15 ", "26 ", "17 "}) {
    EXPECT_EQ(found.find(pair), found.rfind(pair)) << found;
    EXPECT_NE(found.find(pair), std::string::npos) << found;
  }
}

TEST_F(BinderSplitterTest, BoundVariablesSelectTheirEntry) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y"), var("Z")}));
  addTuples(q->getDomain(), {{1, 1, 5}, {1, 2, 5}, {2, 1, 6}, {1, 3, 7}});
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X", "Z"});
  ASSERT_NE(splitter, nullptr);
  bind("X", intValue(2));
  EXPECT_EQ(solutions(*splitter, {"X"}, {"Z"}), "6 exhausted");
  bind("X", intValue(3));
  EXPECT_EQ(solutions(*splitter, {"X"}, {"Z"}), "no match");
  // All of its variables bound: an existence test.
  bind("X", intValue(1));
  bind("Z", intValue(7));
  EXPECT_EQ(solutions(*splitter, {"X", "Z"}, {}), " exhausted");
  bind("Z", intValue(6));
  EXPECT_EQ(solutions(*splitter, {"X", "Z"}, {}), "no match");
}

TEST_F(BinderSplitterTest, TuplesThatDoNotUnifyStayOut) {
  // q(X, 1, X): the constant and the repeated variable filter the tuples.
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), num(1), var("X"), var("Y")}));
  addTuples(q->getDomain(), {{4, 1, 4, 0}, {5, 2, 5, 0}, {6, 1, 7, 0}, {8, 1, 8, 9}});
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X"});
  ASSERT_NE(splitter, nullptr);
  std::string found = solutions(*splitter, {}, {"X"});
  EXPECT_NE(found.find("4 "), std::string::npos) << found;
  EXPECT_NE(found.find("8 "), std::string::npos) << found;
  EXPECT_EQ(found.size(), std::string("4 8 exhausted").size()) << found;
}

TEST(BinderSplitting, RulesRepeatNoInstanceWithTheOptionOn) {
  // The head is no fact, so without the splitter each Y value repeats the
  // instance of its X.
  const char* program =
      "a :- not b. b :- not a. q(1,a). q(1,b). q(2,a). p(X) :- q(X,Y), a.";
  GrounderOptions off;
  off.bindersplit = false;
  EXPECT_EQ(groundText(program),
            "a :- not b.\nb :- not a.\nq(1,a).\nq(1,b).\nq(2,a).\np(1) :- a.\np(2) :- a.\n");
  EXPECT_EQ(groundText(program, off),
            "a :- not b.\nb :- not a.\nq(1,a).\nq(1,b).\nq(2,a).\np(1) :- a.\np(1) :- a.\n"
            "p(2) :- a.\n");
  // A head that became a fact suppresses the repeated instance anyway.
  for (bool split : {true, false}) {
    GrounderOptions options;
    options.bindersplit = split;
    EXPECT_EQ(groundText("q(1,a). q(1,b). p(X) :- q(X,Y).", options), "q(1,a).\nq(1,b).\np(1).\n");
  }
}

TEST(BinderSplitting, SplitterIsShownInTheRuleOnlyWithTheOptionOn) {
  for (bool split : {true, false}) {
    GrounderOptions options;
    options.bindersplit = split;
    NS_MALTOR::Grounder grounder(options);
    installRuleLanguage(&grounder);
    ProgramText(&grounder, "q(1,2). r(1). p(X) :- q(X,Y), r(X). s(X,Y) :- q(X,Y).").read();
    grounder.prepare(false);
    std::ostringstream out;
    grounder.getStatement(2)->print(&grounder, out);
    out << ' ';
    grounder.getStatement(3)->print(&grounder, out);
    EXPECT_EQ(out.str(), split ? "p(X) :- q(X, Y), r(X), true. s(X, Y) :- q(X, Y)."
                               : "p(X) :- q(X, Y), r(X). s(X, Y) :- q(X, Y).");
  }
}

}  // namespace
}  // namespace language_test
