// Whole programs with conditions and aggregates, read by the rule-language
// parser, through the Grounder: the plain text of small ones, and the
// answer sets of programs whose answers are known without a solver (n
// queens, colourings of a cycle, subsets of a given sum, maximum or
// minimum), solved after the solver bridge has filled a builder, and
// random aggregates checked against a brute force of their meaning, on the
// numeric Lparse text as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/solver_bridge.h"
#include "grounder/output/text_writer.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/grounder/output/ground_trees.h"
#include "tests/support/lparse_check.h"
#include "tests/support/parsed_program.h"

namespace language_test {
namespace {

using NS_MALTOR::Grounder;
using tree_test::AnswerSet;
using tree_test::AnswerSets;

using zorvane_test::groundLparse;
using zorvane_test::groundText;

// Every answer set, by the solver after the bridge has filled a builder.
AnswerSets solve(const std::string& text) {
  Plenk::ProgramBuilder b;
  tree_test::startBuilder(b);
  {
    // The bridge writes into b through a pointer, so b is declared first and outlives it; the
    // inner block ends the bridge before the builder is solved.
    NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(&b, 0);
    // No extension: the programs have no t-atoms, and the solve below
    // gives none a solver.
    zorvane_test::groundProgram(text, &bridge);
  }
  return tree_test::solveBuilder(b);
}

// Gives the sets as one string, so that a failed comparison prints the atoms themselves. The set
// of a and b becomes "{ a b }", an empty answer set "{ }".
std::string show(const AnswerSets& sets) {
  std::string s;
  for (const AnswerSet& m : sets) {
    s += "{";
    for (const std::string& a : m) s += " " + a;
    s += " }";
  }
  return s;
}

// Both ends are included: facts("row", 1, 2) gives "row(1). row(2). ", and from > to gives an
// empty string. The closing blank lets more program text follow directly.
std::string facts(const std::string& predicate, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += predicate + "(" + std::to_string(i) + "). ";
  return s;
}

// The expected texts pin down what grounding simplifies. Conditions that are facts vanish from the
// elements, a rule whose body cannot hold is not printed, and a bound that cannot fail is left
// out: over two elements, n(0) keeps only the upper bound 0 and n(2) only the lower bound 2.
TEST(AggregatePrograms, PlainTextOfGroundAggregates) {
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"q(1). q(2). { p(X) : q(X) }.", "q(1).\nq(2).\n {p(1), p(2)} .\n"},
      {"row(1). col(1). col(2). 1 { q(X,Y) : col(Y) } 1 :- row(X).",
       "row(1).\ncol(1).\ncol(2).\n1 {q(1,1), q(1,2)} 1.\n"},
      {"{ a, b, c }. h :- 1 [a = 2, b = -1, c = 3] 3.",
       " {a, b, c} .\nh :- 1 [a = 2, b = -1, c = 3] 3.\n"},
      {"{ a, b }. h :- not 2 { a, b }.", " {a, b} .\nh :- not 2 {a, b} .\n"},
      {"{ a, b }. h :- 2 max [a = 1, b = 3]. k :- min [a = 1, b = 3] 2.",
       " {a, b} .\nh :- 2 max [a = 1, b = 3] .\nk :-  min [a = 1, b = 3] 2.\n"},
      {"q(1). q(2). { p(X) : q(X) }. n(X) :- X = count { p(Y) : q(Y) }.",
       "q(1).\nq(2).\n {p(1), p(2)} .\nn(0) :-  {p(1), p(2)} 0.\nn(1) :- 1 {p(1), p(2)} 1.\n"
       "n(2) :- 2 {p(1), p(2)} .\n"},
      {"q(1). q(2). { p(X) : q(X) }. m(X) :- X = max [p(Y) : q(Y) = Y].",
       "q(1).\nq(2).\n {p(1), p(2)} .\nm(-2147483648) :-  max [p(1) = 1, p(2) = 2] -2147483648.\n"
       "m(1) :- 1 max [p(1) = 1, p(2) = 2] 1.\nm(2) :- 2 max [p(1) = 1, p(2) = 2] .\n"},
      {"q(1). q(2). { p(X) : q(X) }. all :- p(X) : q(X). none :- not p(X) : q(X).",
       "q(1).\nq(2).\n {p(1), p(2)} .\nall :- p(1), p(2).\nnone :- not p(1), not p(2).\n"},
      {"c. a | b : c | d : e.", "c.\na | b.\n"},
      // A pool or range in an element multiplies the whole head or body
      // literal.
      {"p(1;2) | q.", "p(1) | q.\np(2) | q.\n"},
      {"p(1..2) | q.", "p(1) | q.\np(2) | q.\n"},
      {"{ a }. f. h :- p(1;2) : f, a.", " {a} .\nf.\n"},
      {"{ p(1), p(2) }. f. h :- p(1;2) : f.", " {p(1), p(2)} .\nf.\nh :- p(1), p(2).\n"},
      {"q(1). q(2). { p(X) : q(X) }. s :- 3 [p(X) : q(X) = X + 1].",
       "q(1).\nq(2).\n {p(1), p(2)} .\ns :- 3 [p(1) = 2, p(2) = 3] .\n"},
      {"p(1). q(1). q(2). r :- p(X) : q(X).", "p(1).\nq(1).\nq(2).\n"},
      {"q(1). x :- 1 { p(X) : q(X) }.", "q(1).\n"},
      {"q(1). 2 { p(X) : q(X) }.", "q(1).\n :- .\n"},
  };
  testing::internal::CaptureStderr();  // never-defined warnings
  for (const Case& c : cases) {
    EXPECT_EQ(groundText(c.program), c.expected) << c.program;
  }
  testing::internal::GetCapturedStderr();
}

// Elements keep their searches between incremental steps (released and
// built anew over the domains as they are then), and are prepared afresh
// in every pass of a fixed number of steps.
TEST(AggregatePrograms, ElementsAcrossIncrementalSteps) {
  // The domain of r grows with the steps, so the maximum must be taken over the new r(2) in step
  // 2: m(1,1) first, then m(2,2). Elements still searching the domain of step 1 would miss it.
  const char* program =
      "#base. q(1). q(2). { p(X) : q(X) }."
      "#cumulative t. r(t). s(t) :- t { p(X) : q(X) }. m(t,M) :- M = max [r(X) : r(X) = X].";
  GrounderOptions fixed;
  fixed.ifixed = 2;
  const char* expected =
      "q(1).\nq(2).\n {p(1), p(2)} .\nr(1).\nm(1,1).\ns(1) :- 1 {p(1), p(2)} .\n"
      "r(2).\nm(2,2).\ns(2) :- 2 {p(1), p(2)} .\n";
  EXPECT_EQ(groundText(program, fixed), expected);

  // Grounding step by step with one Grounder must write the same text as the run with two fixed
  // steps. The extra parentheses keep this line from being parsed as a function declaration.
  Grounder grounder((GrounderOptions()));
  std::ostringstream out;
  NS_MALTOR::NS_OUTPUT::LparseOutput writer(&out);
  zorvane_test::parseProgram(&grounder, program, &writer);
  grounder.prepare(true);
  grounder.ground();  // steps 0 and 1
  grounder.ground();
  EXPECT_EQ(out.str(), expected);
}

TEST(AggregatePrograms, QueensWithACardinalityHeadAndConditions) {
  // The known numbers of solutions for 5 to 8 queens, indexed by n - 5; six queens have only 4,
  // fewer than five queens.
  const int answers[] = {10, 4, 40, 92};
  for (int n = 5; n <= 8; ++n) {
    // The head puts exactly one queen in each row, and the first constraint forbids two in a
    // column. The last two forbid shared diagonals, one per direction: queens at (1,1) and (3,3)
    // are caught since 3 - 1 == 3 - 1. X1 < X2 looks at each pair once.
    std::string program = facts("row", 1, n) + facts("col", 1, n) +
                          "1 { q(X,Y) : col(Y) } 1 :- row(X)."
                          ":- col(Y), 2 { q(X,Y) : row(X) }."
                          ":- q(X1,Y1), q(X2,Y2), X1 < X2, X2 - X1 == Y2 - Y1."
                          ":- q(X1,Y1), q(X2,Y2), X1 < X2, X2 - X1 == Y1 - Y2.";
    EXPECT_EQ(solve(program).size(), static_cast<size_t>(answers[n - 5])) << n << " queens";
  }
}

TEST(AggregatePrograms, ThreeColouringsOfACycle) {
  for (int n = 3; n <= 8; ++n) {
    std::string program = facts("node", 1, n) + facts("colour", 1, 3);
    for (int i = 1; i <= n; ++i) {
      // The remainder closes the cycle: for n = 3 the edges are (1,2), (2,3) and (3,1).
      program += "edge(" + std::to_string(i) + "," + std::to_string(i % n + 1) + "). ";
    }
    program += "1 { c(X,C) : colour(C) } 1 :- node(X). :- edge(X,Y), c(X,C), c(Y,C).";
    // A cycle of n nodes has 2^n + 2 proper colourings with three colours when n is even and 2^n -
    // 2 when it is odd: 6 for n = 3, 18 for n = 4.
    size_t expected = (size_t{1} << n) + (n % 2 == 0 ? 2 : 0) - (n % 2 == 0 ? 0 : 2);
    EXPECT_EQ(solve(program).size(), expected) << n << " nodes";
  }
}

TEST(AggregatePrograms, SubsetsOfAGivenSumMaximumAndMinimum) {
  const std::string choice = facts("num", 1, 10) + "{ in(X) : num(X) }.";
  // The totals include the limits: 0 is reached by the empty subset alone, 55 by the full set
  // alone, and 56 by none, so that no answer set may remain.
  for (int total : {0, 7, 15, 30, 55, 56}) {
    int expected = 0;
    for (int mask = 0; mask < 1024; ++mask) {
      int s = 0;
      // Bit i of the mask stands for the number i + 1: mask 5 has bits 0 and 2 and sums to 1 + 3 =
      // 4.
      for (int i = 0; i < 10; ++i) s += (mask >> i & 1) * (i + 1);
      expected += s == total;
    }
    std::string t = std::to_string(total);
    // Equal bounds on both sides make the aggregate an equation, and the constraint drops each
    // subset with another sum.
    EXPECT_EQ(solve(choice + ":- not " + t + " [in(X) : num(X) = X] " + t + ".").size(),
              static_cast<size_t>(expected))
        << "sum " << total;
    // The same question with the aggregate in a positive body. The atom ok follows from the subset
    // and is not chosen, so the number of answer sets stays the same.
    EXPECT_EQ(solve(choice + "ok :- " + t + " sum [in(X) : num(X) = X] " + t + ". :- not ok.")
                  .size(),
              static_cast<size_t>(expected))
        << "sum " << total;
  }
  const std::string eight = facts("num", 1, 8) + "{ in(X) : num(X) }.";
  for (int k = 1; k <= 8; ++k) {
    std::string t = std::to_string(k);
    // For the maximum to be k, k is in, the larger numbers are out and the k - 1 smaller ones are
    // free: 4 subsets for k = 3. The empty subset has no value from 1 to 8 and is not counted.
    EXPECT_EQ(solve(eight + ":- not " + t + " max [in(X) : num(X) = X] " + t + ".").size(),
              size_t{1} << (k - 1))
        << "max " << k;
    // The mirror image: the 8 - k larger numbers are free, which gives 32 subsets for k = 3.
    EXPECT_EQ(solve(eight + ":- not " + t + " min [in(X) : num(X) = X] " + t + ".").size(),
              size_t{1} << (8 - k))
        << "min " << k;
  }
  // The assigned maximum names the largest element of every subset, and
  // the empty set gets the empty-set value.
  AnswerSets sets = solve(facts("num", 1, 6) +
                          "{ in(X) : num(X) }. m(X) :- X = max [in(Y) : num(Y) = Y]."
                          "l(X) :- X = min [in(Y) : num(Y) = Y]. c(X) :- X = count { in(Y) : num(Y) }.");
  // One answer set for each of the 2^6 subsets: m, l and c are derived from the choice and add no
  // alternatives.
  ASSERT_EQ(sets.size(), 64u);
  for (const AnswerSet& m : sets) {
    // The starting values are also what the aggregates yield on the empty set, so the empty subset
    // needs no special case: it must contain m(-2147483648), l(2147483647) and c(0).
    int largest = INT_MIN, smallest = INT_MAX, count = 0;
    for (int i = 1; i <= 6; ++i) {
      if (m.count("in(" + std::to_string(i) + ")") != 0) {
        largest = std::max(largest, i);
        smallest = std::min(smallest, i);
        ++count;
      }
    }
    std::string where;
    for (const std::string& a : m) where += a + " ";
    EXPECT_EQ(m.count("m(" + std::to_string(largest) + ")"), 1u) << where;
    EXPECT_EQ(m.count("l(" + std::to_string(smallest) + ")"), 1u) << where;
    EXPECT_EQ(m.count("c(" + std::to_string(count) + ")"), 1u) << where;
    // Six num facts, the chosen in atoms, and one atom each of m, l and c. The size check catches
    // a second value for an assigned variable, which the lookups above would let pass.
    EXPECT_EQ(m.size(), 6u + static_cast<size_t>(count) + 3u) << where;
  }
}

// A variable is reported when nothing in the rule can give it a value: X has no condition, Z
// occurs only as a weight, and Y only in the head or as a bound. The rule is printed back in its
// parsed form, where a count in braces reads as a sum with weights 1.
TEST(AggregatePrograms, UnsafeElementsAreReportedWithTheRule) {
  struct Case {
    const char* program;
    const char* report;
  } cases[] = {
      {"h :- 1 { p(X) }.", "{ X }\n\th :- 1 sum [p(X) = 1].\n"},
      {"q(1). h :- [p(Y) : q(Y) = Z] 2.", "{ Z }\n\th :- sum [p(Y) : q(Y) = Z] 2.\n"},
      {"q(1). r(Y) :- p(X) : q(X).", "{ Y }\n\tr(Y) :- p(X) : q(X).\n"},
      {"q(1). r(Y) :- not 1 { p(X) : q(X) } Y.", "{ Y }\n\tr(Y) :- not 1 sum [p(X) : q(X) = 1] Y.\n"},
  };
  for (const Case& c : cases) {
    // Stays empty when nothing is thrown, so the comparison below also fails for a program that
    // grounds without an error.
    std::string message;
    testing::internal::CaptureStderr();
    // The exception is caught while stderr is captured, so that the capture ends before the next
    // case begins one; googletest allows only one at a time.
    try {
      groundText(c.program);
    } catch (const MaltorException& e) {
      message = e.what();
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "Error: the program is not groundable.") << c.program;
    std::string lead = "the following rule cannot be grounded, weakly restricted variables: ";
    size_t at = err.find(lead);
    // An assertion that ends the test, because npos + lead.size() would wrap around to a small
    // index and compare the wrong text.
    ASSERT_NE(at, std::string::npos) << err;
    // Compares up to the end of the output, so text after the reported rule fails as well.
    EXPECT_EQ(err.substr(at + lead.size()), c.report) << c.program;
  }
}

TEST(AggregatePrograms, TheSolverRefusesDisjunctiveHeads) {
  // Grounding to text accepts a disjunctive head and prints it; the same program is refused only
  // on its way into the solver.
  EXPECT_EQ(groundText("a | b."), "a | b.\n");
  std::string message;
  try {
    solve("a | b.");
  } catch (const MaltorException& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "Error: sorry plenk cannot handle disjunctive rules!");
}

// Random programs: a choice over a1..a4 and rules h1.. with one aggregate
// each, some of them forbidden or required; the answer sets are those of
// the aggregates' meaning over every subset of the choice.
struct RandomAggregate {
  std::string kind;  // count, sum, min, max
  bool negated = false;
  // lower and upper count only when their flag is set; the generator fills in the numbers either
  // way.
  bool hasLower = false, hasUpper = false;
  int lower = 0, upper = 0;
  std::vector<std::pair<std::string, int>> elements;  // literal text, weight

  // Writes the aggregate in the rule language, for example "not 1 count {a1, not a2}" or "-1 sum
  // [a1 = 2] 3". Weights are written for all kinds but count.
  std::string text() const {
    std::string s = negated ? "not " : "";
    if (hasLower) s += std::to_string(lower) + " ";
    s += kind == "count" ? "count {" : kind + " [";
    for (size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) s += ", ";
      s += elements[i].first;
      if (kind != "count") s += " = " + std::to_string(elements[i].second);
    }
    s += kind == "count" ? "}" : "]";
    if (hasUpper) s += " " + std::to_string(upper);
    return s;
  }
  // Evaluates the aggregate directly on a set of chosen atoms, without the grounder, as the
  // reference for the solver's answers. Bounds are inclusive, and the negation is applied last.
  bool holds(const AnswerSet& choice) const {
    auto isTrue = [&](const std::string& literal) {
      if (literal.compare(0, 4, "not ") == 0) return choice.count(literal.substr(4)) == 0;
      return choice.count(literal) != 0;
    };
    int64_t value = 0;
    if (kind == "count") {
      // Count works on a set of literals, so a1 listed twice counts once, while a sum adds the
      // weight of both entries.
      std::set<std::string> distinct;
      for (const auto& e : elements) {
        if (isTrue(e.first)) distinct.insert(e.first);
      }
      value = static_cast<int64_t>(distinct.size());
    } else {
      // With no true element these values remain: an empty max fails any lower bound drawn here
      // but meets any upper one, and an empty min does the opposite.
      value = kind == "max" ? INT_MIN : kind == "min" ? INT_MAX : 0;
      for (const auto& e : elements) {
        if (!isTrue(e.first)) continue;
        if (kind == "sum") value += e.second;
        if (kind == "max") value = std::max<int64_t>(value, e.second);
        if (kind == "min") value = std::min<int64_t>(value, e.second);
      }
    }
    bool inside = (!hasLower || value >= lower) && (!hasUpper || value <= upper);
    return inside != negated;
  }
};

TEST(AggregatePrograms, RandomAggregatesMeanWhatTheySay) {
  const char* kinds[] = {"count", "sum", "min", "max"};
  int checked = 0;
  testing::internal::CaptureStderr();  // the negative-weight warnings
  for (uint32_t seed = 0; seed < 150; ++seed) {
    // Each program has its own generator, so a failing seed can be run again alone. The standard
    // leaves the algorithm of uniform_int_distribution open, so another library may draw other
    // programs from the same seed.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<RandomAggregate> aggregates(static_cast<size_t>(pick(1, 3)));
    std::vector<int> constraint;  // per rule: 0 none, 1 :- h, 2 :- not h
    std::string program = "{ a1, a2, a3, a4 }.";
    for (size_t k = 0; k < aggregates.size(); ++k) {
      RandomAggregate& a = aggregates[k];
      a.kind = kinds[pick(0, 3)];
      a.negated = pick(0, 3) == 0;
      int n = pick(0, 4);
      for (int i = 0; i < n; ++i) {
        std::string literal = (pick(0, 2) == 0 ? "not a" : "a") + std::to_string(pick(1, 4));
        a.elements.emplace_back(literal, a.kind == "count" ? 1 : pick(-3, 3));
      }
      a.hasLower = pick(0, 2) != 0;
      a.hasUpper = pick(0, 2) != 0;
      // The bounds are drawn independently, so lower may exceed upper. With both in use, such an
      // aggregate holds for no subset, and its negation for all.
      a.lower = pick(-3, 4);
      a.upper = pick(-3, 4);
      std::string h = "h" + std::to_string(k + 1);
      program += h + " :- " + a.text() + ".";
      // About one rule in five gets a constraint, which forbids or requires its head.
      constraint.push_back(pick(0, 4) == 0 ? pick(1, 2) : 0);
      if (constraint.back() == 1) program += ":- " + h + ".";
      if (constraint.back() == 2) program += ":- not " + h + ".";
    }
    AnswerSets expected;
    for (int mask = 0; mask < 16; ++mask) {
      AnswerSet m;
      for (int i = 0; i < 4; ++i) {
        if (mask >> i & 1) m.insert("a" + std::to_string(i + 1));
      }
      // The aggregates read only a1 to a4, so they are evaluated on this copy while the h atoms
      // are added to m. Nothing depends on an h atom except the constraints, so a subset yields at
      // most one answer set.
      AnswerSet choice = m;
      bool kept = true;
      for (size_t k = 0; k < aggregates.size(); ++k) {
        bool h = aggregates[k].holds(choice);
        if (h) m.insert("h" + std::to_string(k + 1));
        if ((constraint[k] == 1 && h) || (constraint[k] == 2 && !h)) kept = false;
      }
      if (kept) expected.insert(m);
    }
    // Names the seed and the program in each failure reported from this round.
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + program);
    EXPECT_EQ(show(solve(program)), show(expected));
    const std::string lparse = groundLparse(program);
    // The numeric text is compared a second time only for programs of up to 18 atoms. The counter
    // makes the test fail if too few programs get this far.
    if (zorvane_test::parseLparse(lparse).program.numAtoms <= 18) {
      ++checked;
      EXPECT_EQ(show(zorvane_test::namedAnswerSets(lparse)), show(expected));
    }
  }
  testing::internal::GetCapturedStderr();
  // Most programs are small enough for the checker.
  EXPECT_GT(checked, 100) << checked;
}

}  // namespace
}  // namespace language_test
