// Recursive components without negation end to end: closures of small
// random digraphs, ground with --text, against a closure computed here by
// Floyd-Warshall. The closure rules come in the shapes whose candidates
// differ: left and right linear, non-linear, mutual recursion through two
// predicates, and one whose body atoms are met before any head gives them.
// Every closure atom is printed once and nothing else of the component;
// the later rule over the closure sees exactly the closure; the answer of
// the default mode holds the same atoms.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/run_binary.h"

namespace {

using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using Pairs = std::set<std::pair<int, int>>;

// The pairs (x, y) with a path of at least one arc from x to y.
Pairs closureOf(int nodes, const Pairs& arcs) {
  std::vector<std::vector<bool>> reach(static_cast<size_t>(nodes) + 1,
                                       std::vector<bool>(static_cast<size_t>(nodes) + 1, false));
  for (const auto& a : arcs)
    reach[static_cast<size_t>(a.first)][static_cast<size_t>(a.second)] = true;
  for (size_t k = 1; k <= static_cast<size_t>(nodes); ++k) {
    for (size_t i = 1; i <= static_cast<size_t>(nodes); ++i) {
      if (!reach[i][k]) continue;
      for (size_t j = 1; j <= static_cast<size_t>(nodes); ++j) {
        if (reach[k][j]) reach[i][j] = true;
      }
    }
  }
  Pairs out;
  for (int i = 1; i <= nodes; ++i) {
    for (int j = 1; j <= nodes; ++j) {
      if (reach[static_cast<size_t>(i)][static_cast<size_t>(j)]) out.insert({i, j});
    }
  }
  return out;
}

// The atoms name(x,y) among the words of text (lines or an answer), with
// the number of times each came.
std::vector<std::pair<int, int>> atomsNamed(const std::string& name, const std::string& text) {
  std::vector<std::pair<int, int>> out;
  std::istringstream in(text);
  std::string word;
  const std::string open = name + "(";
  while (in >> word) {
    if (word.compare(0, open.size(), open) != 0) continue;
    int x = 0;
    int y = 0;
    if (std::sscanf(word.c_str() + open.size(), "%d,%d)", &x, &y) == 2) out.push_back({x, y});
  }
  return out;
}

TEST(RecursionRun, ClosuresMatchFloydWarshall) {
  struct Shape {
    const char* name;
    const char* rules;  // path/2 is the closure of e/2 over the nodes n/1
  };
  const Shape shapes[] = {
      {"left linear", "path(X,Y) :- e(X,Y).\npath(X,Z) :- n(X), path(X,Y), e(Y,Z).\n"},
      {"right linear", "path(X,Y) :- e(X,Y).\npath(X,Z) :- e(X,Y), path(Y,Z), n(Z).\n"},
      {"non-linear",
       "path(X,Y) :- e(X,Y).\npath(X,Z) :- n(X), n(Y), n(Z), path(X,Y), path(Y,Z).\n"},
      {"mutual",
       "path(X,Y) :- e(X,Y).\nstep(X,Z) :- n(X), path(X,Y), e(Y,Z).\n"
       "path(X,Z) :- step(X,Z).\n"},
      {"body first",
       "path(X,Y) :- e(X,Y).\npath(X,Z) :- n(X), n(Z), path(Z,Y), path(X,Y), e(Y,Z).\n"
       "path(X,Z) :- n(X), path(X,Y), e(Y,Z).\n"},
  };
  std::mt19937 random(5);
  TempDir dir;
  for (int round = 0; round < 6; ++round) {
    const int nodes = 3 + static_cast<int>(random() % 14);
    const size_t wanted =
        static_cast<size_t>(nodes) + random() % (2 * static_cast<unsigned>(nodes));
    Pairs arcs;
    while (arcs.size() < wanted) {
      arcs.insert({1 + static_cast<int>(random() % static_cast<unsigned>(nodes)),
                   1 + static_cast<int>(random() % static_cast<unsigned>(nodes))});
    }
    std::ostringstream facts;
    facts << "n(1.." << nodes << ").\n";
    for (const auto& a : arcs) facts << "e(" << a.first << "," << a.second << ").\n";
    const Pairs closure = closureOf(nodes, arcs);
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + ", round " + std::to_string(round));
      const std::string file =
          dir.write("p.lp", facts.str() + shape.rules + "seen(X,Y) :- path(X,Y), n(X).\n");
      RunResult text = runZorvane({"--text", file});
      ASSERT_EQ(text.exitCode, 0) << text.err;
      EXPECT_EQ(text.err, "");
      const std::vector<std::pair<int, int>> printed = atomsNamed("path", text.out);
      EXPECT_EQ(printed.size(), closure.size()) << "each closure atom once";
      EXPECT_EQ(Pairs(printed.begin(), printed.end()), closure);
      const std::vector<std::pair<int, int>> seen = atomsNamed("seen", text.out);
      EXPECT_EQ(Pairs(seen.begin(), seen.end()), closure);
      RunResult solved = runZorvane({"1", file});
      const std::vector<std::pair<int, int>> answer = atomsNamed("path", solved.out);
      EXPECT_EQ(Pairs(answer.begin(), answer.end()), closure);
    }
  }
}

}  // namespace
