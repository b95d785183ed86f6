// The dependency graph is built with a node, an edge and a component per
// fact: none of them may cost an allocation of its own. This program
// replaces the global operator new to count allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "grounder/engine/dependency_graph.h"
#include "grounder/engine/program.h"
#include "tests/grounder/engine/engine_fixture.h"

namespace {

long allocations = 0;

}  // namespace

// Kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace engine_test {
namespace {

// n facts of p and one rule q :- p: the facts are n FACT Programs, the
// rule one more after them.
TEST(DependencyGraphAllocation, NodesEdgesAndComponentsComeInBlocks) {
  constexpr size_t n = 20000;
  GrounderFixture f;
  Domain* p = f.domainOf("p", 0);
  int pId = f.grounder.internPredicate(f.grounder.internString("p"), 0);
  std::vector<std::unique_ptr<StubRule>> facts;
  for (size_t i = 0; i < n; ++i) facts.push_back(std::make_unique<StubRule>(nullptr, std::vector<Literal*>{}));
  StubRule rule(nullptr, {});

  ProgramDependencyGraph graph;
  long before = allocations;
  for (const std::unique_ptr<StubRule>& fact : facts) {
    DependencyNode* node = graph.addStatementNode(fact.get(), false);
    graph.addEdge(graph.getPredicateNode(pId, p, false), node, false);
  }
  graph.addEdge(graph.addStatementNode(&rule, false), graph.getPredicateNode(pId, p, false), false);
  // Blocks and vector doublings only: far below one a fact.
  const long bound = static_cast<long>(n / 100);
  long built = allocations - before;
  EXPECT_LT(built, bound) << "building";

  before = allocations;
  graph.computePrograms(&f.grounder);
  long cut = allocations - before;
  ASSERT_EQ(f.grounder.numPrograms(), n + 1);
  EXPECT_EQ(f.grounder.getProgram(n)->getStatements()[0], &rule);
  // Programs come from the object pool unless the sanitizer is on, when
  // each is an allocation of its own; a one-statement Program has no other.
  long perProgram = ZORVANE_POOLED_OBJECTS ? 0 : 1;
  EXPECT_LT(cut, perProgram * static_cast<long>(n + 1) + bound) << "cutting";
}

}  // namespace
}  // namespace engine_test
