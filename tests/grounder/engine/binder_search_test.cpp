// The binder search: backjump targets from the binders' variables, and
// scripted searches that jump, rerun, and rebuild their matchers.
#include "grounder/engine/binder_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "search_fakes.h"

namespace {

using NS_MALTOR::BackjumpTargets;
using NS_MALTOR::BinderSearch;
using NS_MALTOR::computeBackjumpTargets;
using NS_MALTOR::Grounder;
using NS_MALTOR::GroundingOrderGraph;
using NS_MALTOR::GroundingOrderGraphBuilder;
using NS_MALTOR::IndexedDomain;
using NS_MALTOR::Literal;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using NS_MALTOR::VarSet;
using NS_MALTOR::VarVector;
using search_fakes::FakeLiteral;
using search_fakes::num;
using search_fakes::RecordingGroundable;
using search_fakes::RelationDomain;

// These ids appear as plain numbers in the expected logs: {1=2} is a callback with X bound to 2,
// and {1=5,3=7} has X = 5 and Z = 7.
const int X = 1;
const int Y = 2;
const int Z = 3;

// Checks the targets as plain data, without a search. Entries are binder indices in search order,
// and -1 means there is nothing to go back to, so the search ends.
TEST(BackjumpTargets, FollowFromTheBindersVariables) {
  struct Case {
    const char* what;
    std::vector<VarVector> binderVars;
    VarVector relevant;
    // Where to go when binder i finds nothing on its first try: the latest earlier binder that
    // shares a variable with it. For {X}, {Y}, {X, Y} the last entry is 1, since Y is bound later
    // than X.
    std::vector<int> noMatch;
    // Where to go once binder i has run out of matches. Later binders count too, because they may
    // have failed on its values: in {X}, {Y}, {X, Y}, binder 1 shares nothing with binder 0, yet
    // goes back to 0 since binder 2 ties Y to X.
    std::vector<int> exhausted;
    // Has one entry more than there are binders. Entry i is the latest binder below i that is the
    // first to bind a relevant variable, so the last entry is where the search resumes after a
    // complete match. With zero binders that leaves the single entry -1.
    std::vector<int> success;
  };
  // The five-binder case needs a transitive closure: binder 1 holds Y, {Y, Z} adds Z, and through
  // Z the binder {X, Z} adds X, which binder 0 binds. Looking at direct neighbours alone would
  // give -1 for its exhausted target instead of 0.
  const Case cases[] = {
      {"p(X), r(X): r fails back to p", {{X}, {X}}, {X}, {-1, 0}, {-1, 0}, {-1, 0, 0}},
      {"p(X), r(Y) unconnected", {{X}, {Y}}, {X}, {-1, -1}, {-1, -1}, {-1, 0, 0}},
      {"p(X), q(Y), r(X,Y): q exhausted goes back to p through r",
       {{X}, {Y}, {X, Y}},
       {X, Y},
       {-1, -1, 1},
       {-1, 0, 1},
       {-1, 0, 1, 1}},
      {"a relevant variable no binder mentions counts as bound by binder 0",
       {{X}, {Y}},
       {Z},
       {-1, -1},
       {-1, -1},
       {-1, 0, 0}},
      {"no relevant variable: a success ends the search", {{X}, {X, Y}}, {}, {-1, 0}, {-1, 0},
       {-1, -1, -1}},
      {"closure through a later binder that is connected only via another",
       {{X}, {Y}, {Z}, {Y, Z}, {X, Z}},
       {X},
       {-1, -1, -1, 2, 2},
       {-1, 0, 1, 2, 2},
       {-1, 0, 0, 0, 0, 0}},
      {"zero binders", {}, {X}, {}, {}, {-1}},
  };
  for (const Case& c : cases) {
    BackjumpTargets t = computeBackjumpTargets(c.binderVars, c.relevant);
    EXPECT_EQ(t.noMatchTarget, c.noMatch) << c.what;
    EXPECT_EQ(t.exhaustedTarget, c.exhausted) << c.what;
    EXPECT_EQ(t.successTarget, c.success) << c.what;
  }
}

// One body literal of a scripted search: the variables it needs and binds,
// its heuristic value (which fixes the order) and its relation, rows over
// its variables in ascending uid.
struct BinderShape {
  const char* name;
  VarSet needed;
  VarSet provided;
  // Lower values come first: with p at 2.0 and r at 1.0 the script expects r as binder 0. At equal
  // values the first script expects the order in which the body lists them.
  double heuristic;
  std::vector<std::vector<int>> rows;
};

// A rule with a head over the relevant variables and the given body,
// ordered by its grounding-order graph, searched over RelationDomains.
struct ScriptedRule {
  // The groundable and the literal factories are handed this string's address, so a ScriptedRule
  // has to stay where it was constructed. Members are destroyed in reverse order, which lets the
  // search go before the grounder, groundable and literals it was built with.
  std::string log;
  std::vector<std::unique_ptr<FakeLiteral>> body;
  FakeLiteral head{"head", {}, {}};
  Grounder grounder{GrounderOptions()};
  std::unique_ptr<RecordingGroundable> groundable;
  std::unique_ptr<BinderSearch> search;
  VarVector order;

  ScriptedRule(const std::vector<BinderShape>& shapes, const VarVector& relevant,
               const VarVector& watched) {
    groundable = std::make_unique<RecordingGroundable>(watched, &log);
    // The head needs exactly the relevant variables, so the graph sees the same set that the
    // search receives as its relevant argument.
    head.needed = VarSet(relevant.begin(), relevant.end());
    GroundingOrderGraph graph;
    GroundingOrderGraphBuilder builder(&graph);
    builder.addHead(&head);
    std::vector<Literal*> literals;
    for (const BinderShape& s : shapes) {
      body.push_back(std::make_unique<FakeLiteral>(s.name, s.needed, s.provided, s.heuristic));
      FakeLiteral* l = body.back().get();
      // Merging both sets fixes the column order of the rows: for t with needed {X, Y}, the row
      // {2, 6} means X = 2 and Y = 6, and it would read the same if Y were provided instead.
      VarSet all = s.needed;
      all.insert(s.provided.begin(), s.provided.end());
      VarVector vars(all.begin(), all.end());
      std::vector<ValueVector> rows;
      for (const auto& r : s.rows) {
        ValueVector row;
        for (int v : r) row.push_back(num(v));
        rows.push_back(row);
      }
      // A local pointer lets the factory capture everything by value. It can run again long after
      // this constructor has returned, when a search is reinitialized.
      std::string* log = &this->log;
      l->factory = [vars, rows, log](Grounder*, const VarSet& bound) {
        return new RelationDomain(vars, rows, bound, log);
      };
      builder.addBody(l);
      literals.push_back(l);
    }
    builder.build();
    // Sorts the vector in place, after the graph is built and before the search takes it. Binder
    // numbers in the logs are therefore positions in the sorted body, not in shapes.
    graph.sortBody(literals);
    search = std::make_unique<BinderSearch>(&grounder, groundable.get(), literals, &graph,
                                            relevant);
  }
  std::string run() {
    // Drops the previous run's text, so that a second run can be compared with the same expected
    // log.
    log.clear();
    search->ground();
    return log;
  }
};

// Log: F<b>/N<b> a first/next match of binder b with + MATCHED, - NO_MATCH,
// . EXHAUSTED; {v=x,...} a callback with the watched variables' values.
TEST(BinderSearch, JumpsAsScripted) {
  struct Case {
    const char* what;
    std::vector<BinderShape> body;
    VarVector relevant;
    VarVector watched;
    const char* log;
  };
  // Trace of the script with p, q and t(2,6): X = 1 fails with Y = 5 and 6, q runs out and goes
  // back to p through t, then X = 2 fails with 5 and matches with 6. Z is relevant but
  // unmentioned, so the success resumes at binder 0, which is exhausted.
  const Case cases[] = {
      {"q(X) :- p(X), r(X). with p(1), p(2), r(2)",
       {{"p", {}, {X}, 1.0, {{1}, {2}}}, {"r", {}, {X}, 1.0, {{2}}}},
       {X},
       {X},
       "F0+ F1- N0+ F1+ {1=2} N0."},
      {"q(X) :- p(X), r(Y). Y irrelevant: one callback per X",
       {{"p", {}, {X}, 1.0, {{1}, {2}}}, {"r", {}, {Y}, 2.0, {{7}, {8}, {9}}}},
       {X},
       {X},
       "F0+ F1+ {1=1} N0+ F1+ {1=2} N0."},
      {"the same with the order r, p: p exhausted ends the search",
       {{"p", {}, {X}, 2.0, {{1}, {2}}}, {"r", {}, {Y}, 1.0, {{7}, {8}, {9}}}},
       {X},
       {X},
       "F0+ F1+ {1=1} N1+ {1=2} N1."},
      {"a single binder without a match",
       {{"p", {}, {X}, 1.0, {}}},
       {X},
       {X},
       "F0-"},
      {"no relevant variable: the first complete match ends the search",
       {{"p", {}, {X}, 1.0, {{1}, {2}}}, {"r", {}, {Y}, 2.0, {{7}, {8}}}},
       {},
       {X, Y},
       "F0+ F1+ {1=1,2=7}"},
      {"a relevant variable that no binder mentions: go on at binder 0",
       {{"p", {}, {X}, 1.0, {{1}, {2}}}, {"r", {}, {Y}, 2.0, {{7}, {8}}}},
       {Z},
       {X, Y},
       "F0+ F1+ {1=1,2=7} N0+ F1+ {1=2,2=7} N0."},
      {"every variable relevant: the whole cross product",
       {{"p", {}, {X}, 1.0, {{1}, {2}}}, {"r", {}, {Y}, 2.0, {{7}, {8}}}},
       {X, Y},
       {X, Y},
       "F0+ F1+ {1=1,2=7} N1+ {1=1,2=8} N1. N0+ F1+ {1=2,2=7} N1+ {1=2,2=8} N1. N0."},
      {"a failing test jumps over an unrelated binder to the binder of its variable",
       {{"p", {}, {X}, 1.0, {{1}, {2}}},
        {"r", {}, {Y}, 2.0, {{7}, {8}}},
        {"t", {X}, {}, 3.0, {{2}}}},
       {X, Y},
       {X, Y},
       "F0+ F1+ F2- N0+ F1+ F2+ {1=2,2=7} N1+ F2+ {1=2,2=8} N1. N0."},
      {"an exhausted binder goes back through the later binder connected to it",
       {{"p", {}, {X}, 1.0, {{1}, {2}}},
        {"q", {}, {Y}, 2.0, {{5}, {6}}},
        {"t", {X, Y}, {}, 3.0, {{2, 6}}}},
       {Z},
       {X, Y},
       "F0+ F1+ F2- N1+ F2- N1. N0+ F1+ F2- N1+ F2+ {1=2,2=6} N0."},
      {"after a success the mark keeps an exhausted jump from passing it",
       // X relevant, Y not, Z relevant and bound from Y: every Y is tried.
       {{"p", {}, {X}, 1.0, {{1}}},
        {"r", {X}, {Y}, 2.0, {{1, 4}, {1, 5}}},
        {"s", {Y}, {Z}, 3.0, {{4, 7}, {5, 8}}}},
       {X, Z},
       {X, Z},
       "F0+ F1+ F2+ {1=1,3=7} N2. N1+ F2+ {1=1,3=8} N2. N1. N0."},
      {"an exhausted jump to the mark hands its conflicts on: r(Y), p(X), s(Z), t(Y,Z), Y "
       "irrelevant",
       // s's closure holds r, p is not connected to it; without handing
       // r on, p's exhaustion would end the search before Y = 1.
       {{"r", {}, {Y}, 1.0, {{0}, {1}}},
        {"p", {}, {X}, 2.0, {{5}}},
        {"s", {}, {Z}, 3.0, {{7}, {8}}},
        {"t", {Y, Z}, {}, 4.0, {{0, 7}, {1, 8}}}},
       {X, Z},
       {X, Z},
       "F0+ F1+ F2+ F3+ {1=5,3=7} N2+ F3- N2. N1. N0+ F1+ F2+ F3- N2+ F3+ {1=5,3=8} N2. N1. N0."},
  };
  for (const Case& c : cases) {
    ScriptedRule rule(c.body, c.relevant, c.watched);
    EXPECT_EQ(rule.run(), c.log) << c.what;
    // The search must undo its bindings also when a success ends it early. In the script without
    // relevant variables it stops right after {1=1,2=7}, with neither binder exhausted.
    for (int v : {X, Y, Z}) {
      EXPECT_EQ(rule.grounder.getValue(v).kind, Value::UNDEF) << c.what << ": " << v << " bound";
    }
  }
}

TEST(BinderSearch, RunsAgainWithTheSameCallbacksAndKeepsOuterVariables) {
  // The element graph of a conditional literal: X is outer, Y local.
  GroundingOrderGraph rule, element;
  FakeLiteral aggregate("agg", {}, {});
  aggregate.opensGroup = true;
  FakeLiteral bindsX("e", {}, {X});
  FakeLiteral elementHead("r", {X, Y}, {});
  FakeLiteral condition("s", {X}, {Y});
  std::string log;
  // X must arrive as bound although no literal of the element binds it; it comes from the
  // enclosing rule's graph through e.
  condition.factory = [&log](Grounder*, const VarSet& bound) {
    EXPECT_EQ(bound, VarSet{X});
    return new RelationDomain({X, Y}, {{{num(1), num(5)}, {num(1), num(6)}, {num(2), num(7)}}},
                              bound, &log);
  };
  auto* nested = new GroundingOrderGraphBuilder(&element);
  nested->addHead(&elementHead);
  nested->addBody(&condition);
  aggregate.nestedBuilders.push_back(nested);
  GroundingOrderGraphBuilder builder(&rule);
  builder.addBody(&bindsX);
  builder.addBody(&aggregate);
  // The one build call covers the nested builder as well: the element graph is sorted and asked
  // for its variables below without a build of its own.
  builder.build();
  std::vector<Literal*> conditions = {&condition};
  element.sortBody(conditions);

  Grounder g{GrounderOptions()};
  RecordingGroundable groundable({X, Y}, &log);
  BinderSearch search(&g, &groundable, conditions, &element, element.getVars());
  // Coming back to 1 after 2 shows that a matcher restarts from the current value of X and keeps
  // nothing from earlier runs. X = 1 selects the rows with Y = 5 and 6, X = 2 the one with Y = 7.
  for (int x : {1, 2, 1}) {
    g.setValue(X, num(x), 0);
    log.clear();
    search.ground();
    EXPECT_EQ(log, x == 1 ? "F0+ {1=1,2=5} N0+ {1=1,2=6} N0." : "F0+ {1=2,2=7} N0.");
    EXPECT_EQ(g.getValue(X).payload, x) << "outer variable unbound";
    EXPECT_EQ(g.getValue(Y).kind, Value::UNDEF);
  }
  // Three runs share one matcher; running again must not create another.
  EXPECT_EQ(condition.domainsCreated, 1);
}

// With no binders the empty body counts as one complete match, and the success target -1 then ends
// the search. Two runs thus log two callbacks, with empty braces because nothing is watched.
TEST(BinderSearch, ZeroBindersMakeExactlyOneCallback) {
  GroundingOrderGraph graph;
  GroundingOrderGraphBuilder builder(&graph);
  FakeLiteral head("L", {X}, {});
  builder.addHead(&head);
  builder.build();
  std::vector<Literal*> none;
  graph.sortBody(none);
  Grounder g{GrounderOptions()};
  std::string log;
  RecordingGroundable groundable({}, &log);
  BinderSearch search(&g, &groundable, none, &graph, graph.getVars());
  search.ground();
  search.ground();
  EXPECT_EQ(log, "{} {}");
}

TEST(BinderSearch, ReleaseAndReinitRebuildTheMatchers) {
  ScriptedRule rule({{"p", {}, {X}, 1.0, {{1}, {2}}}, {"t", {X}, {}, 2.0, {{2}}}}, {X}, {X});
  EXPECT_EQ(rule.run(), "F0+ F1- N0+ F1+ {1=2} N0.");
  // After release the search refuses to run until reinit has been called. The log must then equal
  // the first one, from matchers created anew: two per literal, one from before the release and
  // one from after it.
  rule.search->release();
  EXPECT_THROW(rule.search->ground(), MaltorException);
  rule.search->reinit();
  EXPECT_EQ(rule.run(), "F0+ F1- N0+ F1+ {1=2} N0.");
  for (const auto& l : rule.body) EXPECT_EQ(l->domainsCreated, 2) << l->name;
  // Each binder's matcher is built over the variables bound before it.
  const auto& vars = rule.search->getBinderVars();
  EXPECT_EQ(vars, (std::vector<VarVector>{{X}, {X}}));
}

TEST(BinderSearch, AnUnknownStatusIsAnInternalError) {
  struct Odd : IndexedDomain {
    // 7 is none of the statuses for matched, no match or exhausted. The search has to throw on it
    // rather than take it for one of them.
    void firstMatch(int, BinderSearch*, int& status) override { status = 7; }
    void nextMatch(int, BinderSearch*, int&) override {}
  };
  GroundingOrderGraph graph;
  GroundingOrderGraphBuilder builder(&graph);
  FakeLiteral p("p", {}, {X});
  p.factory = [](Grounder*, const VarSet&) { return new Odd; };
  builder.addBody(&p);
  builder.build();
  std::vector<Literal*> body = {&p};
  graph.sortBody(body);
  Grounder g{GrounderOptions()};
  // No log is needed, since the error comes before there is a complete match to report.
  RecordingGroundable groundable({}, nullptr);
  BinderSearch search(&g, &groundable, body, &graph, {X});
  EXPECT_THROW(search.ground(), MaltorException);
}

// The sorted body with each binder's variables and targets, for a failure
// report.
std::string describe(const ScriptedRule& rule, const VarVector& relevant) {
  std::string out = "relevant {";
  for (int v : relevant) out += " " + std::to_string(v);
  out += " }\n";
  const BackjumpTargets& t = rule.search->getTargets();
  for (size_t i = 0; i < rule.search->size(); ++i) {
    out += std::to_string(i) + ": vars {";
    for (int v : rule.search->getBinderVars()[i]) out += " " + std::to_string(v);
    out += " } noMatch " + std::to_string(t.noMatchTarget[i]) + " exhausted " +
           std::to_string(t.exhaustedTarget[i]) + "\n";
  }
  out += "success";
  // Printed apart from the binders because it has one more entry than they do.
  for (int s : t.successTarget) out += " " + std::to_string(s);
  return out + "\n";
}

// Random bodies over random relations: the search's complete matches
// against a nested-loop join over all variables computed here. Every match
// satisfies the body; the matches projected onto the relevant variables
// are exactly the join's projections; with every variable relevant each
// join row comes exactly once.
TEST(BinderSearch, MatchesEqualANestedLoopJoin) {
  // A fixed seed makes the rounds repeatable with a given standard library. Another library may
  // shuffle differently and so draw other rounds.
  std::mt19937 random(2024);
  const int numValues = 3;
  for (int round = 0; round < 3000; ++round) {
    const int numVars = 1 + static_cast<int>(random() % 4);
    const int numBinders = 1 + static_cast<int>(random() % 5);
    struct Relation {
      VarVector vars;
      std::set<std::vector<int>> rows;
      int kind;
    };
    std::vector<Relation> relations;
    // Indexed by variable id, which starts at 1; entry 0 stays unused.
    std::vector<bool> covered(static_cast<size_t>(numVars) + 1, false);
    for (int i = 0; i < numBinders; ++i) {
      Relation r;
      for (int v = 1; v <= numVars; ++v) {
        if (random() % 2 == 0) r.vars.push_back(v);
      }
      if (r.vars.empty()) r.vars.push_back(1 + static_cast<int>(random() % numVars));
      // 0: binds all its variables; 1: a test needing all of them; 2: needs
      // some of them and binds the others.
      r.kind = i == 0 ? 0 : static_cast<int>(random() % 4) % 3;
      // A split needs one variable to require and another to bind. With a single variable the rule
      // further down would make it provided anyway, so it becomes kind 0 and counts as covered.
      if (r.kind == 2 && r.vars.size() < 2) r.kind = 0;
      // Zero rows are allowed, which makes the whole join empty, and the set drops duplicate
      // draws. Rows must be distinct for the exactly-once check at the end.
      const int numRows = static_cast<int>(random() % 6);
      for (int k = 0; k < numRows; ++k) {
        std::vector<int> row;
        for (size_t j = 0; j < r.vars.size(); ++j) row.push_back(static_cast<int>(random() % numValues));
        r.rows.insert(row);
      }
      // Only literals that need nothing make the body safe by themselves.
      if (r.kind == 0) {
        for (int v : r.vars) covered[static_cast<size_t>(v)] = true;
      }
      relations.push_back(r);
    }
    // Every variable must be bound by a binding literal (the safety check).
    Relation binding;
    for (int v = 1; v <= numVars; ++v) {
      if (!covered[static_cast<size_t>(v)]) binding.vars.push_back(v);
    }
    if (!binding.vars.empty()) {
      binding.kind = 0;
      for (int k = 0; k < numValues * 2; ++k) {
        std::vector<int> row;
        for (size_t j = 0; j < binding.vars.size(); ++j) row.push_back(static_cast<int>(random() % numValues));
        binding.rows.insert(row);
      }
      relations.push_back(binding);
    }
    VarVector relevant;
    for (int v = 1; v <= numVars; ++v) {
      if (random() % 3 != 0) relevant.push_back(v);
    }

    std::vector<BinderShape> shapes;
    for (size_t i = 0; i < relations.size(); ++i) {
      const Relation& r = relations[i];
      std::vector<std::vector<int>> rows(r.rows.begin(), r.rows.end());
      // The set yields sorted rows; shuffling them shows that the result does not hang on the
      // order in which a relation lists its rows.
      std::shuffle(rows.begin(), rows.end(), random);
      VarSet needed, provided;
      for (int v : r.vars) {
        // For kind 2 the first variable is always needed, the last always provided, and those
        // between are drawn. Over {1, 2, 3}, variable 1 is needed, 3 is provided and 2 may be
        // either.
        bool needs = r.kind == 1 || (r.kind == 2 && (v == r.vars.front() || random() % 2 == 0) &&
                                     v != r.vars.back());
        (needs ? needed : provided).insert(v);
      }
      // Values from 0 to 3 give varied binder orders and frequent ties.
      shapes.push_back({"b", needed, provided, static_cast<double>(random() % 4), rows});
    }
    VarVector all;
    for (int v = 1; v <= numVars; ++v) all.push_back(v);
    // All variables are watched, relevant or not, so a recorded match is a full assignment with
    // variable v at position v - 1.
    ScriptedRule rule(shapes, relevant, all);
    rule.run();

    // Nested loops over every assignment of every variable.
    std::vector<std::vector<int>> join;
    std::vector<int> a(static_cast<size_t>(numVars) + 1, 0);
    // Counts through numValues to the power of numVars codes and reads each as a base-3 number
    // whose lowest digit is variable 1. With two variables, code 5 gives variable 1 the value 2
    // and variable 2 the value 1.
    for (int code = 0; code < [&] { int p = 1; for (int i = 0; i < numVars; ++i) p *= numValues; return p; }(); ++code) {
      int rest = code;
      for (int v = 1; v <= numVars; ++v) {
        a[static_cast<size_t>(v)] = rest % numValues;
        rest /= numValues;
      }
      bool holds = true;
      for (const Relation& r : relations) {
        std::vector<int> row;
        for (int v : r.vars) row.push_back(a[static_cast<size_t>(v)]);
        holds = holds && r.rows.count(row) != 0;
      }
      // Skips the unused entry 0, so join rows have the same layout as the recorded matches.
      if (holds) join.push_back(std::vector<int>(a.begin() + 1, a.end()));
    }

    std::vector<std::vector<int>> found;
    for (const ValueVector& m : rule.groundable->matches) {
      std::vector<int> row;
      for (const Value& v : m) {
        ASSERT_EQ(v.kind, Value::INT) << "a variable unbound at a callback";
        row.push_back(v.payload);
      }
      found.push_back(row);
    }
    // Projecting into a set ignores how often a combination was found. With no relevant variable,
    // a nonempty input projects to one empty row, so the comparison then asks just whether the
    // search found a match when the join has one.
    auto project = [&](const std::vector<std::vector<int>>& rows) {
      std::set<std::vector<int>> out;
      for (const auto& row : rows) {
        std::vector<int> p;
        for (int v : relevant) p.push_back(row[static_cast<size_t>(v) - 1]);
        out.insert(p);
      }
      return out;
    };
    std::string body = describe(rule, relevant);
    std::set<std::vector<int>> joinSet(join.begin(), join.end());
    // Checked in this direction only, because the search may skip join rows that differ just in
    // irrelevant variables.
    for (const auto& row : found) ASSERT_TRUE(joinSet.count(row)) << "round " << round;
    ASSERT_EQ(project(found), project(join)) << "round " << round << ": " << body << rule.log;
    if (relevant.size() == static_cast<size_t>(numVars)) {
      // Sorted vectors rather than sets, so that a match reported twice fails the comparison.
      std::vector<std::vector<int>> sorted = found;
      std::sort(sorted.begin(), sorted.end());
      std::sort(join.begin(), join.end());
      ASSERT_EQ(sorted, join) << "round " << round << ": " << body << rule.log;
    }
    for (int v = 1; v <= numVars; ++v) ASSERT_EQ(rule.grounder.getValue(v).kind, Value::UNDEF);
  }
}

}  // namespace
