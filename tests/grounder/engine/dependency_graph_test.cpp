// The dependency graph: the grounding order of Programs and the types
// (fact, basic, normal) of their components.
#include "grounder/engine/dependency_graph.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "grounder/engine/program.h"

namespace engine_test {
namespace {

// Runs rule sets through the dependency graph and checks which Programs come out, in what order
// and of what type. Many tests add stub rules to a GrounderFixture, call prepared() and compare
// its lines with the expected ones; programs() makes those lines, with typeName supplying the word
// before the colon. The others build a ProgramDependencyGraph by hand or look at Programs and
// output directly. Edges run from a node to what it depends on, so a Program may only follow the
// Programs its edges lead to.
const char* typeName(int type) {
  switch (type) {
    case Program::FACT: return "FACT";
    case Program::BASIC: return "BASIC";
    case Program::NORMAL: return "NORMAL";
  }
  return "?";
}

// Each Program as "TYPE: statement | statement ...", in grounding order.
std::vector<std::string> programs(Grounder& g) {
  std::vector<std::string> result;
  for (size_t i = 0; i < g.numPrograms(); ++i) {
    Program* p = g.getProgram(i);
    std::ostringstream line;
    line << typeName(p->getType()) << ":";
    // The first statement follows the colon after one space and later ones follow a bar, giving
    // for instance "BASIC: p :- q. | q :- p.".
    const char* sep = " ";
    for (Statement* s : p->getStatements()) {
      line << sep;
      s->print(&g, line);
      sep = " | ";
    }
    result.push_back(line.str());
  }
  return result;
}

// Runs only the preparing step, without grounding, and returns the Programs it made. What prepare
// writes to stderr is captured and dropped, so tests that care about warnings must do their own
// capturing.
std::vector<std::string> prepared(GrounderFixture& f) {
  testing::internal::CaptureStderr();
  f.grounder.prepare(false);
  // Ends the capture as well as fetching the text. Only one stderr capture may be open at a time,
  // and a test may call this function more than once.
  testing::internal::GetCapturedStderr();
  return programs(f.grounder);
}

using Lines = std::vector<std::string>;

TEST(DependencyGraph, IndependentFactsKeepInputOrderAndRulesFollowTheirBodies) {
  GrounderFixture f;
  f.rule(f.atom("p", {StubTerm::number(1)}));
  f.rule(f.atom("p", {StubTerm::number(2)}));
  f.rule(f.atom("q", {f.var("X")}), {f.atom("p", {f.var("X")})});
  // The q rule reads p, so it waits for both p facts. With neither recursion nor negation it still
  // counts as FACT, although it has a body.
  EXPECT_EQ(prepared(f), (Lines{"FACT: p(1).", "FACT: p(2).", "FACT: q(X) :- p(X)."}));
}

TEST(DependencyGraph, ProgramsComeBreadthFirstFromTheRoots) {
  GrounderFixture f;
  f.rule(f.atom("a"));
  f.rule(f.atom("b"), {f.atom("a")});
  f.rule(f.atom("c"));
  f.rule(f.atom("d"), {f.atom("c")});
  // Both roots come before either dependent: c is placed ahead of b, even though b was written
  // earlier and needs only a.
  EXPECT_EQ(prepared(f), (Lines{"FACT: a.", "FACT: c.", "FACT: b :- a.", "FACT: d :- c."}));
}

TEST(DependencyGraph, PositiveRecursionIsBasic) {
  GrounderFixture f;
  f.rule(f.atom("p"), {f.atom("q")});
  f.rule(f.atom("q"), {f.atom("p")});
  EXPECT_EQ(prepared(f), (Lines{"BASIC: p :- q. | q :- p."}));
  // The domains take the type of the component that defines them.
  EXPECT_EQ(f.domainOf("p", 0)->getType(), Domain::BASIC);
  EXPECT_EQ(f.domainOf("q", 0)->getType(), Domain::BASIC);
}

// The closing node's statement comes first, then the other members in the
// order they leave the component stack (the last to finish first).
TEST(DependencyGraph, ComponentStatementsInComponentStackOrder) {
  GrounderFixture f;
  f.rule(f.atom("a"), {f.atom("c")});
  f.rule(f.atom("b"), {f.atom("a")});
  f.rule(f.atom("c"), {f.atom("b")});
  // The search enters at a's rule, goes on to c's rule and then to b's, which leads back to a. The
  // rule of a closes the component; b's rule finished first and c's after it, so c's leaves the
  // stack before b's.
  EXPECT_EQ(prepared(f), (Lines{"BASIC: a :- c. | c :- b. | b :- a."}));
}

TEST(DependencyGraph, NegationMakesComponentsNormal) {
  GrounderFixture f;
  f.rule(f.atom("p"), {f.notAtom("q")});
  f.rule(f.atom("q"), {f.notAtom("p")});
  // Both edges that close this cycle through a body are negative, which turns what would be BASIC
  // into NORMAL.
  EXPECT_EQ(prepared(f), (Lines{"NORMAL: p :- not q. | q :- not p."}));
  EXPECT_EQ(f.domainOf("p", 0)->getType(), Domain::NORMAL);
}

TEST(DependencyGraph, NegationOutsideTheComponentKeepsItFact) {
  GrounderFixture f;
  f.rule(f.atom("q"));
  f.rule(f.atom("p"), {f.notAtom("q")});
  // The negative edge leads from p's rule to a component placed earlier. Only a negative edge
  // inside a component changes its type here.
  EXPECT_EQ(prepared(f), (Lines{"FACT: q.", "FACT: p :- not q."}));
}

TEST(DependencyGraph, IntegrityConstraintIsNormalOnItsOwn) {
  GrounderFixture f;
  f.rule(f.atom("p"));
  // With a null head, StubRule gives its node a negative edge to itself, so the constraint alone
  // is NORMAL while p stays FACT.
  f.rule(nullptr, {f.atom("p")});
  EXPECT_EQ(prepared(f), (Lines{"FACT: p.", "NORMAL: :- p."}));
}

TEST(DependencyGraph, NormalSpreadsToEverythingThatDependsOnIt) {
  GrounderFixture f;
  f.rule(f.atom("p"), {f.notAtom("q")});
  f.rule(f.atom("q"), {f.notAtom("p")});
  f.rule(f.atom("r"), {f.atom("p")});
  f.rule(f.atom("s"), {f.atom("r")});
  f.rule(f.atom("u"), {f.atom("v")});
  f.rule(f.atom("v"), {f.atom("u"), f.atom("s")});
  // The rules for r and s have no recursion, and u with v has only a positive loop, so alone they
  // would be FACT and BASIC. They become NORMAL because they depend, directly or through s, on p
  // and q.
  EXPECT_EQ(prepared(f), (Lines{"NORMAL: p :- not q. | q :- not p.", "NORMAL: r :- p.",
                                "NORMAL: s :- r.", "NORMAL: u :- v. | v :- u, s."}));
}

TEST(DependencyGraph, VolatileRulesAreNormal) {
  GrounderOptions options;
  options.ifixed = 1;
  GrounderFixture f(options);
  // The section has to be open before the rule is added. A volatile StubRule adds a negative edge
  // from its node to itself, hence the NORMAL.
  f.grounder.beginIncSection(INC_VOLATILE, f.sym("t"));
  f.rule(f.atom("v"));
  EXPECT_EQ(prepared(f), (Lines{"NORMAL: v."}));
}

// t-atom predicates through the graph's own interface.
TEST(DependencyGraph, TAtomMakesOnlyRecursiveComponentsNormal) {
  GrounderFixture f;
  StubRule recursiveA(nullptr, {}), recursiveB(nullptr, {}), plain(nullptr, {});
  Domain* t = f.domainOf("t", 0);
  Domain* u = f.domainOf("u", 0);
  int tId = f.grounder.internPredicate(f.grounder.internString("t"), 0);
  int uId = f.grounder.internPredicate(f.grounder.internString("u"), 0);
  ProgramDependencyGraph graph;
  // recursiveA :- t, t depends on recursiveB, recursiveB :- ... :- recursiveA.
  DependencyNode* a = graph.addStatementNode(&recursiveA, false);
  DependencyNode* b = graph.addStatementNode(&recursiveB, false);
  // The last argument is the t-atom mark. It makes the difference here, since the three edges of
  // the cycle are all positive and would otherwise give BASIC.
  DependencyNode* tNode = graph.getPredicateNode(tId, t, true);
  graph.addEdge(a, tNode, false);
  graph.addEdge(tNode, b, false);
  graph.addEdge(b, a, false);
  // plain :- u, with u a t-atom predicate nothing defines: solved, and no
  // warning, since no user defines a relation predicate.
  DependencyNode* p = graph.addStatementNode(&plain, false);
  // This component has a t-atom predicate below it but no cycle, so it stays FACT.
  graph.addEdge(p, graph.getPredicateNode(uId, u, true), false);
  testing::internal::CaptureStderr();
  graph.computePrograms(&f.grounder);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(u->isSolved());
  ASSERT_EQ(f.grounder.numPrograms(), 2u);
  EXPECT_EQ(f.grounder.getProgram(0)->getType(), Program::NORMAL);  // the cycle
  EXPECT_EQ(f.grounder.getProgram(1)->getType(), Program::FACT);    // plain
  EXPECT_EQ(f.grounder.getProgram(1)->getStatements()[0], &plain);
  EXPECT_EQ(t->getType(), Domain::NORMAL);
}

// The t-atom mark follows the last request for the predicate.
TEST(DependencyGraph, TAtomMarkIsSetByEveryRequest) {
  GrounderFixture f;
  ProgramDependencyGraph graph;
  Domain* t = f.domainOf("t", 0);
  DependencyNode* node = graph.getPredicateNode(0, t, true);
  EXPECT_TRUE(node->tatom);
  // A second request for the same domain returns the existing node and overwrites its mark.
  EXPECT_EQ(graph.getPredicateNode(0, t, false), node);
  EXPECT_FALSE(node->tatom);
}

// Minimize statements are chained so that they keep input order, even
// when an earlier one waits for a predicate that a later rule defines.
TEST(DependencyGraph, ChainedStatementsFollowOneAnotherInInputOrder) {
  for (bool chain : {false, true}) {
    GrounderFixture f;
    auto* first = new StubRule(nullptr, {f.atom("q")}, chain);
    f.grounder.addStatement(first);
    auto* second = new StubRule(nullptr, {}, chain);
    f.grounder.addStatement(second);
    // The rule for q is added last, so first has to wait for a statement behind it in the input.
    f.rule(f.atom("q"));
    prepared(f);
    ASSERT_EQ(f.grounder.numPrograms(), 3u);
    std::vector<Statement*> order;
    for (size_t i = 0; i < 3; ++i) order.push_back(f.grounder.getProgram(i)->getStatements()[0]);
    // Index 0 is the rule for q both times. Unchained, second depends on nothing and overtakes
    // first, which waits for q; chained, second depends on first and comes after it.
    if (chain) {
      EXPECT_EQ(order[1], first);
      EXPECT_EQ(order[2], second);
    } else {
      EXPECT_EQ(order[1], second);
      EXPECT_EQ(order[2], first);
    }
  }
}

TEST(DependencyGraph, UnchainedNodesDoNotBreakTheChain) {
  StubRule s1(nullptr, {}), s2(nullptr, {}), s3(nullptr, {});
  ProgramDependencyGraph graph;
  DependencyNode* a = graph.addStatementNode(&s1, true);
  DependencyNode* b = graph.addStatementNode(&s2, false);
  DependencyNode* c = graph.addStatementNode(&s3, true);
  EXPECT_TRUE(graph.getEdges(a).empty());
  EXPECT_TRUE(graph.getEdges(b).empty());
  // The chain links c to the last chained node, a, and passes over b, which neither gets an edge
  // nor receives one.
  EXPECT_EQ(graph.getEdges(c), std::vector<DependencyNode*>{a});
}

// Many edges between the same two components count once in waiting.
TEST(DependencyGraph, RepeatedDependenciesCountOnce) {
  GrounderFixture f;
  f.rule(f.atom("p"), {f.atom("q")});
  f.rule(f.atom("q"), {f.atom("p")});
  f.rule(f.atom("r"), {f.atom("p"), f.atom("q"), f.atom("p")});
  f.rule(f.atom("s"), {f.atom("r")});
  // Three body atoms of r lead into the one component of p and q. Placing that component once must
  // be enough to release r, and then s.
  EXPECT_EQ(prepared(f), (Lines{"BASIC: p :- q. | q :- p.", "FACT: r :- p, q, p.", "FACT: s :- r."}));
}

// A chain of 100,000 rules written top-down, so the search from the first
// statement runs the whole length; and the same chain closed into one cycle.
TEST(DependencyGraph, LongChainsNeedNoCallStack) {
  const int n = 100000;
  {
    GrounderFixture f;
    for (int i = n; i >= 1; --i) {
      f.rule(f.atom("p" + std::to_string(i)), {f.atom("p" + std::to_string(i - 1))});
    }
    f.rule(f.atom("p0"));
    testing::internal::CaptureStderr();
    f.grounder.prepare(false);
    f.grounder.ground();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(f.grounder.numPrograms(), static_cast<size_t>(n) + 1);
    ASSERT_EQ(f.output.lines.size(), static_cast<size_t>(n) + 1);
    // Written from p100000 down to p0, the rules are ground from p0 upwards. Each body is a fact
    // by then and is dropped, so the last line is a bare "p100000.".
    EXPECT_EQ(f.output.lines.front(), "p0.");
    EXPECT_EQ(f.output.lines.back(), "p" + std::to_string(n) + ".");
  }
  {
    GrounderFixture f;
    for (int i = 1; i <= n; ++i) {
      f.rule(f.atom("p" + std::to_string(i)), {f.atom("p" + std::to_string(i - 1))});
    }
    // This rule closes the cycle: p0 needs p100000, which needs each rule before it down to p0
    // again. All n + 1 statements therefore share one Program, BASIC because the edges are
    // positive.
    f.rule(f.atom("p0"), {f.atom("p" + std::to_string(n))});
    prepared(f);
    ASSERT_EQ(f.grounder.numPrograms(), 1u);
    EXPECT_EQ(f.grounder.getProgram(0)->getType(), Program::BASIC);
    EXPECT_EQ(f.grounder.getProgram(0)->getStatements().size(), static_cast<size_t>(n) + 1);
  }
}

}  // namespace
}  // namespace engine_test
