// The safety graph: the fixpoint over needed and provided variables, and
// the unbound variables and elements it reports.
#include "grounder/engine/safety_graph.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine_fixture.h"

namespace engine_test {
namespace {

// An aggregate stand-in: enters (needed, provided) as a deferred literal in
// the first pass, and its elements' graphs when the graph expands it.
struct Aggregate {
  VarSet needed;
  VarSet provided;
  std::vector<std::unique_ptr<ScriptedLiteral>> elements;
  std::unique_ptr<ScriptedLiteral> literal;
  std::vector<int>* expansions = nullptr;  // records the expansion order
  int id = 0;

  Aggregate(VarSet n, VarSet p) : needed(std::move(n)), provided(std::move(p)) {
    literal = std::make_unique<ScriptedLiteral>([this](SafetyGraph* g, bool head, bool delayed) {
      if (!delayed) {
        g->addDelayedNode(literal.get(), head, needed, provided);
        return;
      }
      if (expansions) expansions->push_back(id);
      for (auto& e : elements) g->addElementGraph(e.get(), head);
    });
  }
  // An element whose literals are the (needed, provided) pairs given.
  void element(std::vector<std::pair<VarSet, VarSet>> nodes) {
    elements.push_back(std::make_unique<ScriptedLiteral>([nodes](SafetyGraph* g, bool, bool) {
      for (const auto& n : nodes) g->addNode(n.first, n.second);
    }));
  }
  void enter(SafetyGraph& g) { literal->createNode(&g, false, false); }
};

VarVector unbound(const SafetyGraph& g) {
  VarVector list{99};  // appends, keeps what was there
  g.getUnboundVars(list);
  list.erase(list.begin());
  return list;
}

TEST(SafetyGraph, StatementWithoutVariablesIsSafe) {
  SafetyGraph g(nullptr);
  g.addNode({}, {});
  EXPECT_TRUE(g.check());
  EXPECT_FALSE(g.hasVars());
}

struct Case {
  const char* name;
  std::vector<std::pair<VarSet, VarSet>> nodes;  // (needed, provided) in entry order
  bool safe;
  VarVector unbound;
};

class SafetyGraphNodes : public testing::TestWithParam<Case> {};

TEST_P(SafetyGraphNodes, Fixpoint) {
  const Case& c = GetParam();
  SafetyGraph g(nullptr);
  for (const auto& n : c.nodes) g.addNode(n.first, n.second);
  EXPECT_EQ(g.check(), c.safe);
  EXPECT_EQ(unbound(g), c.unbound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafetyGraphNodes,
    testing::Values(
        // p(X) :- q(X).  with q complete
        Case{"BoundByDomain", {{{1}, {}}, {{}, {1}}}, true, {}},
        // p(X) :- not q(X).
        Case{"NegativeBindsNothing", {{{1}, {}}, {{1}, {}}}, false, {1}},
        // p(X) :- q(Y), X = Y + 1.  (the assignment entered before q)
        Case{"AssignmentAfterItsInput", {{{2}, {}}, {{1}, {2}}, {{}, {1}}}, true, {}},
        // A chain resolved only over several passes.
        Case{"ChainOverSeveralPasses", {{{3}, {4}}, {{2}, {3}}, {{1}, {2}}, {{}, {1}}}, true, {}},
        // Listed in ascending id, whatever the entry order.
        Case{"UnboundInAscendingId", {{{5, 2}, {}}, {{}, {3}}}, false, {2, 5}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SafetyGraph, ElementWithItsOwnVariableIsSafe) {
  SafetyGraph g(nullptr);
  g.addNode({}, {1});  // a rule variable, bound
  Aggregate agg({}, {});
  agg.element({{{1, 5}, {}}, {{}, {5}}});  // uses the rule's 1 and binds its own 5
  agg.enter(g);
  EXPECT_TRUE(g.check());
}

TEST(SafetyGraph, ElementUsingAnUnboundRuleVariableListsThatVariable) {
  SafetyGraph g(nullptr);
  g.addNode({1}, {});  // head p(Y)
  Aggregate agg({}, {});
  agg.element({{{1}, {}}, {{}, {5}}});
  agg.enter(g);
  EXPECT_FALSE(g.check());
  EXPECT_EQ(unbound(g), VarVector{1});
}

TEST(SafetyGraph, AssignedVariableIsBoundOnceAnElementResolves) {
  SafetyGraph g(nullptr);
  g.addNode({2}, {});     // head p(X)
  g.addNode({2}, {4});    // needs X, binds 4 after the aggregate
  g.addNode({4}, {});     // needs 4
  Aggregate agg({}, {2});  // X = #count{...}
  agg.element({{{}, {6}}});
  agg.enter(g);
  EXPECT_TRUE(g.check());
}

TEST(SafetyGraph, AggregateWithAnUnboundBoundTermWaits) {
  SafetyGraph g(nullptr);
  g.addNode({}, {1});
  Aggregate agg({3}, {});  // the bound term uses 3, which nothing binds
  agg.element({{{}, {6}}});
  agg.enter(g);
  EXPECT_FALSE(g.check());
  EXPECT_EQ(unbound(g), VarVector{3});
}

// With the rule's own variables bound, the list names the first element
// left unresolved; deferred literals are expanded last first, so that is
// an element of the aggregate entered last.
TEST(SafetyGraph, UnresolvedElementOfTheLastAggregateIsListed) {
  std::vector<int> expansions;
  SafetyGraph g(nullptr);
  g.addNode({}, {1});
  Aggregate first({}, {});
  first.id = 1;
  first.expansions = &expansions;
  first.element({{{7}, {}}});
  Aggregate second({}, {});
  second.id = 2;
  second.expansions = &expansions;
  second.element({{{8, 9}, {}}});
  first.enter(g);
  second.enter(g);
  EXPECT_FALSE(g.check());
  EXPECT_EQ(expansions, (std::vector<int>{2, 1}));
  EXPECT_EQ(unbound(g), (VarVector{8, 9}));
}

TEST(SafetyGraph, ElementVariablesOfTheRuleMoveOutOfTheNestedGraph) {
  SafetyGraph g(nullptr);
  g.addNode({}, {1});
  Aggregate agg({}, {});
  agg.element({{{1}, {5}}});  // needs the rule's 1, binds its own 5
  agg.enter(g);
  EXPECT_TRUE(g.check());
  EXPECT_EQ(g.getVars(), (VarSet{1}));
}

}  // namespace
}  // namespace engine_test
