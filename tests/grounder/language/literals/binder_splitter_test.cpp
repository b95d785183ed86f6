// Binder splitting: which atoms offer a splitter, what its index holds and
// binds, and its effect on the instances a rule emits (programs read by
// the rule-language parser).
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/engine/binder_search.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/engine/indexed_domain.h"
#include "grounder/language/literals/binder_splitter.h"
#include "grounder/language/literals/predicate_literal.h"
#include "tests/grounder/language/language_fixture.h"
#include "tests/support/lparse_check.h"
#include "tests/support/parsed_program.h"

namespace language_test {
namespace {

using zorvane_test::groundText;

// Obtains the splitter that an atom offers and walks the index built from it. An atom offers one
// for a chosen set of relevant variables, and the index holds the distinct combinations of those
// variables among the tuples of the atom's domain. The helpers rely on an order: fill the domain
// and mark it solved, split, bind the variables that are known beforehand, then enumerate.
class BinderSplitterTest : public LanguageTest {
 protected:
  void addTuples(Domain* domain, std::vector<std::vector<int>> tuples) {
    for (const auto& t : tuples) {
      ValueVector values;
      for (int n : t) values.push_back(intValue(n));
      domain->addFact(values);
      domain->addAtom(values);
    }
    // Needed before split(): an atom over a domain that is not solved offers no splitter, and the
    // helper would return null.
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
    // A splitter must arrive as exactly one literal, and as a binder rather than as an expansion
    // of the rule.
    EXPECT_EQ(collector.kinds, std::vector<int>{APPEND_BINDER});
    return std::unique_ptr<BinderSplitter>(
        dynamic_cast<BinderSplitter*>(collector.literals[0].release()));
  }
  // Every solution of the splitter's index under the current binding, as
  // the values of the named variables, then the final status.
  std::string solutions(BinderSplitter& splitter, std::initializer_list<const char*> bound,
                        std::initializer_list<const char*> shown) {
    // Only says which variables count as bound; their values must already have been set with
    // bind(). The remaining split variables are filled in by the matches.
    VarSet before;
    for (const char* name : bound) before.insert(uid(name));
    std::unique_ptr<IndexedDomain> domain(splitter.createIndexedDomain(&grounder, before));
    std::string out;
    int status = IndexedDomain::EXHAUSTED;
    domain->firstMatch(0, &search, status);
    for (int guard = 0; status == IndexedDomain::MATCHED && guard < 100; ++guard) {
      for (const char* name : shown) out += printed(grounder.getValue(uid(name)));
      out += " ";
      // Reset before each step, so that a call which leaves the status alone ends the loop instead
      // of repeating the last solution.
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
  // Marks the domain of q as solved while r stays open. Each rejected case below then fails for
  // one reason: no irrelevant variable, no relevant variable, a negated atom, or an open domain.
  q->getDomain()->setSolved(true);
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X"});
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->getSplitVars(), VarVector{uid("X")});
  // The splitter adds no condition to an instance: it prints as true and is a fact, since it
  // merely narrows the bindings.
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
  // Projected on X and Z the tuples are (1,5), (1,5), (2,6) and (1,7), so three combinations
  // remain.
  addTuples(q->getDomain(), {{1, 1, 5}, {1, 2, 5}, {2, 1, 6}, {1, 1, 7}});
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X", "Z"});
  ASSERT_NE(splitter, nullptr);
  std::string found = solutions(*splitter, {}, {"X", "Z"});
  // Walk order of the domain; (1,5) once although two tuples carry it.
  EXPECT_EQ(found.size(), std::string("15 26 17 exhausted").size()) << found;
  for (const char* pair : {"15 ", "26 ", "17 "}) {
    // Equal first and last positions mean that the pair occurs once. Together with the length
    // check this fixes the set of solutions but leaves their order open.
    EXPECT_EQ(found.find(pair), found.rfind(pair)) << found;
    EXPECT_NE(found.find(pair), std::string::npos) << found;
  }
}

TEST_F(BinderSplitterTest, BoundVariablesSelectTheirEntry) {
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), var("Y"), var("Z")}));
  addTuples(q->getDomain(), {{1, 1, 5}, {1, 2, 5}, {2, 1, 6}, {1, 3, 7}});
  std::unique_ptr<BinderSplitter> splitter = split(*q, {"X", "Z"});
  ASSERT_NE(splitter, nullptr);
  // With X as the key the index maps 1 to the Z values 5 and 7, and 2 to 6. Looking up 3 finds no
  // entry, which is reported as no match and not as an exhausted walk.
  bind("X", intValue(2));
  EXPECT_EQ(solutions(*splitter, {"X"}, {"Z"}), "6 exhausted");
  bind("X", intValue(3));
  EXPECT_EQ(solutions(*splitter, {"X"}, {"Z"}), "no match");
  // All of its variables bound: an existence test.
  bind("X", intValue(1));
  bind("Z", intValue(7));
  // No variable is shown, so the single match leaves just its space in front of "exhausted". For Z
  // = 6 there is no match although 1 and 6 both occur in the domain, because no tuple carries them
  // together.
  EXPECT_EQ(solutions(*splitter, {"X", "Z"}, {}), " exhausted");
  bind("Z", intValue(6));
  EXPECT_EQ(solutions(*splitter, {"X", "Z"}, {}), "no match");
}

TEST_F(BinderSplitterTest, TuplesThatDoNotUnifyStayOut) {
  // q(X, 1, X): the constant and the repeated variable filter the tuples.
  std::unique_ptr<PredicateLiteral> q(atom("q", {var("X"), num(1), var("X"), var("Y")}));
  // The second tuple has 2 where the constant 1 is required, and the third would need X to be 6
  // and 7 at once. Only X = 4 and X = 8 get into the index.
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
  // The default options split: q(1,a) and q(1,b) agree on X, so p(1) :- a is emitted once. With
  // the option off, the two values of Y yield the line twice.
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
    zorvane_test::parseProgram(&grounder, "q(1,2). r(1). p(X) :- q(X,Y), r(X). s(X,Y) :- q(X,Y).",
                               nullptr);
    // Preparing the program adds the splitters, so the statements are printed afterwards.
    // Statements 2 and 3 are the two rules behind the two facts. In the first, Y is not used
    // outside q, and a splitter appears as "true" at the end of the body; in the second, the head
    // needs both X and Y, so there is nothing to split.
    grounder.prepare(false);
    std::ostringstream out;
    grounder.getStatement(2)->print(&grounder, out);
    out << ' ';
    grounder.getStatement(3)->print(&grounder, out);
    EXPECT_EQ(out.str(), split ? "p(X) :- q(X, Y), r(X), true. s(X, Y) :- q(X, Y)."
                               : "p(X) :- q(X, Y), r(X). s(X, Y) :- q(X, Y).");
  }
}


// Rules whose splitters multiply (two or more splitters that bind, first in
// the search order) are ground through the join of the rest of the body.
// Whatever the search, the instances and their order must be those of the
// plain search over the splitters, which the texts below record.
const char* const kJoinFacts =
    "a(1,2). a(2,3). a(3,1). a(1,3). a(4,4). b(2,5). b(3,5). b(3,6). b(1,4). b(4,6). "
    "c(5,7). c(6,8). c(4,9). c(5,8). c(6,6). ";

// The lines of text that are not facts of a, b, c, d or e.
std::string derived(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // Goes by the first letter and the bracket after it, not by whether the line is a fact. A rule
    // whose head is named a to e would be dropped as well, so the programs use p, q, r and u for
    // their heads. Constraints start with a space and are kept. The size test protects the access
    // to line[1].
    if (line.size() > 1 && line[1] == '(' && line[0] >= 'a' && line[0] <= 'e') continue;
    out += line + "\n";
  }
  return out;
}

TEST(BinderSplitting, JoinedSplittersKeepThePlainSearchsInstancesInItsOrder) {
  // p and q exclude each other through negation, so neither becomes a fact and tests on them stay
  // visible in the ground rules.
  const char* const choice = "p(X) :- d(X), not q(X). q(X) :- d(X), not p(X). ";
  struct Case {
    const char* what;
    std::string program;
    const char* instances;
  };
  // In the chain, X = 1 reaches W = 7 over Y = 2, Z = 5 and again over Y = 3, Z = 5, yet r(1,7) is
  // expected once. The order of the lines is part of the expectation, so a join that finds the
  // same instances in another order fails.
  const Case cases[] = {
      {"a chain projected on its ends, in the order of the splitters' lists",
       std::string(kJoinFacts) + "r(X,W) :- a(X,Y), b(Y,Z), c(Z,W).",
       "r(1,7).\nr(1,8).\nr(1,6).\nr(2,7).\nr(2,8).\nr(2,6).\nr(3,9).\nr(4,8).\nr(4,6).\n"},
      {"a test of an open predicate stays in the instances, a solved one does not",
       std::string(kJoinFacts) + "d(1). d(2). d(3). d(4). " + choice +
           "r(X,W) :- a(X,Y), b(Y,Z), c(Z,W), p(X), not d(W).",
       "p(1) :- not q(1).\np(2) :- not q(2).\np(3) :- not q(3).\np(4) :- not q(4).\n"
       "q(1) :- not p(1).\nq(2) :- not p(2).\nq(3) :- not p(3).\nq(4) :- not p(4).\n"
       "r(1,7) :- p(1).\nr(1,8) :- p(1).\nr(1,6) :- p(1).\nr(2,7) :- p(2).\nr(2,8) :- p(2).\n"
       "r(2,6) :- p(2).\nr(3,9) :- p(3).\nr(4,8) :- p(4).\nr(4,6) :- p(4).\n"},
      {"two splitters over X, one an existence test, and an inequality",
       std::string(kJoinFacts) +
           "e(1,5). e(2,6). e(4,5). e(4,6). u(X,W) :- a(X,Y), e(X,Z), c(Z,W), Y != W.",
       "u(1,7).\nu(1,8).\nu(2,8).\nu(2,6).\nu(4,7).\nu(4,8).\nu(4,6).\n"},
      {"an integrity constraint over open predicates: each pair once",
       std::string(kJoinFacts) + "d(5). d(6). d(7). d(8). " + choice +
           ":- a(X,Y), b(Y,Z), c(Z,W), p(Z), q(W).",
       "p(5) :- not q(5).\np(6) :- not q(6).\np(7) :- not q(7).\np(8) :- not q(8).\n"
       "q(5) :- not p(5).\nq(6) :- not p(6).\nq(7) :- not p(7).\nq(8) :- not p(8).\n"
       " :- p(5), q(7).\n :- p(5), q(8).\n :- p(6), q(6).\n :- p(6), q(8).\n"},
  };
  for (const Case& c : cases) {
    // Both settings are held against the same recorded text, so the joined search is compared with
    // the plain one and neither can drift unnoticed.
    for (bool join : {true, false}) {
      GrounderOptions options;
      options.splitterJoin = join;
      EXPECT_EQ(derived(groundText(c.program, options)), c.instances)
          << c.what << (join ? "" : " (plain)");
    }
  }
}

// Random joins: facts of a/2, b/2 and c/2 over 1..3, a choice by negation
// p/q over d/1 (not solved), and rules whose heads keep some of a body's
// variables, with tests of p or q, of not e/1 (solved) and inequalities.
class RandomJoins {
 public:
  explicit RandomJoins(unsigned seed) : rng_(seed) {
    for (const char* name : {"a", "b", "c"}) {
      // Gives each predicate 2 to 5 facts. The values come from 1..3 only, so tuples often repeat
      // and share values, which makes the projections collapse and the joins meet.
      for (int n = 2 + pick(4); n > 0; --n) {
        text_ += std::string(name) + "(" + value() + "," + value() + "). ";
      }
    }
    text_ += "d(1). d(2). d(3). e(2). e(" + value() + "). ";
    text_ += "p(X) :- d(X), not q(X). q(X) :- d(X), not p(X).\n";
    // The counter is passed on as the rule number, which gives each rule a head predicate of its
    // own, from r1 up to r3.
    for (int r = 1 + pick(3); r > 0; --r) text_ += rule(r) + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  // The result lies in 0..n-1, so n must be positive. The cast keeps the remainder unsigned, and
  // the same seed restarts the same sequence of numbers.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string value() { return std::to_string(1 + pick(3)); }

  std::string rule(int number) {
    static const char* const vars[] = {"X", "Y", "Z", "W", "V"};
    static const char* const names[] = {"a", "b", "c"};
    // A chain or a star over 2 to 4 atoms.
    const int atoms = 2 + pick(3);
    const bool star = pick(3) == 0;
    std::vector<std::string> body;
    for (int i = 0; i < atoms; ++i) {
      // In a chain atom i links variable i to the next one: a(X,Y), b(Y,Z), c(Z,W). In a star the
      // first variable is shared throughout: a(X,Y), b(X,Z), c(X,W). Four atoms use up the five
      // names in vars, so a longer body would need more of them.
      std::string first = vars[star ? 0 : i];
      body.push_back(std::string(names[pick(3)]) + "(" + first + "," + vars[i + 1] + ")");
    }
    std::vector<std::string> inBody(vars, vars + atoms + 1);
    std::vector<std::string> kept;
    for (const std::string& v : inBody) {
      if (pick(2) == 0) kept.push_back(v);
    }
    // Falls back to the two ends of the body when no variable was kept, since any() cannot draw
    // from an empty list. Half of the other rules are also reduced to the ends, which leaves the
    // variables between them out of the head.
    if (kept.empty() || pick(2) == 0) kept = {inBody.front(), inBody.back()};
    auto any = [&](const std::vector<std::string>& from) {
      return from[static_cast<size_t>(pick(static_cast<int>(from.size())))];
    };
    // The test on p or q takes one of the kept variables, whereas the tests below may pick any
    // variable of the body, including one that the head does not mention.
    if (pick(2) == 0) body.push_back(std::string(pick(2) == 0 ? "p(" : "not q(") + any(kept) + ")");
    if (pick(3) == 0) body.push_back("not e(" + any(inBody) + ")");
    if (pick(3) == 0) body.push_back(any(inBody) + (pick(2) == 0 ? " != " : " == ") + any(inBody));
    std::string head;
    // About one rule in five gets no head and becomes an integrity constraint.
    if (pick(5) != 0) {
      head = "r" + std::to_string(number) + "(";
      for (size_t i = 0; i < kept.size(); ++i) head += (i > 0 ? "," : "") + kept[i];
      head += ")";
    }
    std::string text = head + " :- ";
    for (size_t i = 0; i < body.size(); ++i) text += (i > 0 ? ", " : "") + body[i];
    return text + ".";
  }

  std::mt19937 rng_;
  std::string text_;
};

// The answer sets of the numeric Lparse output by name; nullopt when it
// has more than 32 atoms.
std::optional<std::set<std::set<std::string>>> answerSets(const std::string& text,
                                                          bool bindersplit) {
  GrounderOptions options;
  options.bindersplit = bindersplit;
  zorvane_test::LpProgram lp = zorvane_test::parseLparse(zorvane_test::groundLparse(text, options));
  std::vector<uint32_t> found;
  if (!zorvane_test::stableModelsByGuess(lp.program, 12, &found)) return std::nullopt;
  // Turns the table from name to id around. The two groundings may number their atoms differently,
  // so models can only be compared by name.
  std::map<int, std::string> names;
  for (const auto& [name, id] : lp.ids) names[id] = name;
  std::set<std::set<std::string>> models;
  for (uint32_t m : found) {
    std::set<std::string> model;
    for (uint32_t a : zorvane_test::atomsOf(m)) {
      // Atoms without a name are left out of the model, as they have no counterpart in the other
      // grounding that could be matched.
      if (names.count(static_cast<int>(a)) != 0) model.insert(names[static_cast<int>(a)]);
    }
    models.insert(model);
  }
  return models;
}

TEST(BinderSplitting, RandomJoinsGroundAlikeThroughTheJoinAndKeepTheirAnswerSets) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    RandomJoins program(seed);
    GrounderOptions plain;
    plain.splitterJoin = false;
    ::testing::internal::CaptureStderr();
    // Both groundings run while stderr is captured, and the capture ends before the first
    // assertion, which would otherwise leave the test with the capture still open. The two texts
    // must agree exactly, order included.
    const std::string joined = groundText(program.text());
    const std::string expected = groundText(program.text(), plain);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(joined, expected) << "seed " << seed << "\n" << program.text();
    std::optional<std::set<std::set<std::string>>> split = answerSets(program.text(), true);
    std::optional<std::set<std::set<std::string>>> unsplit = answerSets(program.text(), false);
    // Splitting may shorten the rules but must not change whether the models can be computed;
    // without this check one side could be missing and the seed be skipped silently.
    ASSERT_EQ(split.has_value(), unsplit.has_value()) << "seed " << seed;
    if (!split) continue;
    ++compared;
    ASSERT_EQ(*split, *unsplit) << "seed " << seed << "\n" << program.text();
  }
  // Seeds without computable models are skipped, so this makes sure that more than 50 of the 400
  // programs really had their answer sets compared.
  EXPECT_GT(compared, 50) << compared;
}

}  // namespace
}  // namespace language_test
