// Indexed domains: the free variables bound in walk order, across index
// growth, over a snapshot; the match-only form for tests.
#include "grounder/engine/indexed_domain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/domain.h"
#include "search_fakes.h"

namespace {

using NS_MALTOR::BinderSearch;
using NS_MALTOR::Domain;
using NS_MALTOR::FuncSymbol;
using NS_MALTOR::Grounder;
using NS_MALTOR::GroundingOrderGraph;
using NS_MALTOR::IndexedDomain;
using NS_MALTOR::IndexedDomainMatchOnly;
using NS_MALTOR::IndexedDomainNewDefault;
using NS_MALTOR::Term;
using NS_MALTOR::TermVector;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using NS_MALTOR::VarSet;
using search_fakes::ConstTerm;
using search_fakes::FakeLiteral;
using search_fakes::FuncTerm;
using search_fakes::num;
using search_fakes::VarTerm;

// Variable uids used directly, without registering names. Terms, bound sets and setValue have to
// use the same number for the same variable.
const int X = 1;
const int Y = 2;

// A Grounder with a search over nothing, which is all an IndexedDomain
// needs of its BinderSearch.
struct Context {
  // Declaration order matters: members are initialized in this order, and the search is given the
  // addresses of the grounder and the graph, so both must come before it.
  Grounder grounder{GrounderOptions()};
  GroundingOrderGraph graph;
  BinderSearch search{&grounder, nullptr, {}, &graph, {}};

  Value str(const char* text) { return Value(Value::STRING, grounder.internString(text)); }
  // The value carries just the index of the interned symbol, so it has meaning only together with
  // this Context's grounder.
  Value fn(const char* name, ValueVector args) {
    int index =
        grounder.internFuncSymbol(new FuncSymbol(grounder.internString(name), args));
    return Value(Value::FUNCSYMBOL, index);
  }
  std::string text(const Value& v) {
    std::ostringstream out;
    v.print(&grounder, out);
    return out.str();
  }
};

// The terms of an argument list, taken over.
struct Args {
  // Takes ownership of freshly allocated terms, so callers pass new expressions and must not
  // delete them.
  explicit Args(const std::vector<Term*>& raw) {
    for (Term* t : raw) terms.emplace_back(t);
  }
  TermVector terms;
};

// Every solution of a first match and its next matches, each the free
// variables' values joined by ",", separated by blanks; "-" for NO_MATCH.
std::string solutions(Context& c, IndexedDomainNewDefault& index, int binder = 0) {
  // Status goes in as MATCHED, so a failing first match has to change it itself; an index that
  // left it alone would send the loop below over unbound variables.
  int status = IndexedDomain::MATCHED;
  index.firstMatch(binder, &c.search, status);
  if (status == IndexedDomain::NO_MATCH) return "-";
  std::string out;
  while (status == IndexedDomain::MATCHED) {
    if (!out.empty()) out += " ";
    for (size_t i = 0; i < index.getFreeVars().size(); ++i) {
      // A match returns no tuple: it binds the free variables in the grounder, and the values are
      // read back from there before the next match overwrites them.
      out += (i == 0 ? "" : ",") + c.text(c.grounder.getValue(index.getFreeVars()[i]));
    }
    index.nextMatch(binder, &c.search, status);
  }
  // A walk that had at least one match ends in EXHAUSTED. NO_MATCH is kept for a first match that
  // finds nothing.
  EXPECT_EQ(status, IndexedDomain::EXHAUSTED);
  return out;
}

TEST(IndexedDomainNewDefault, BindsTheFreeVariablesInTheDomainsWalkOrder) {
  struct Case {
    const char* what;
    // Tuples, arguments and bound values are functions because strings and symbols must be
    // interned in the Context that the case runs with, and that is created later.
    std::function<std::vector<ValueVector>(Context&)> tuples;
    std::function<std::vector<Term*>(Context&)> args;
    // Pairs of a variable's uid and the value it holds before the first match; these variables
    // form the lookup key.
    std::vector<std::pair<int, std::function<Value(Context&)>>> bound;
    const char* solutions;
  };
  // Expected solutions follow the domain's walk order, which need not be insertion order: with 193
  // buckets, 200 falls into 200 - 193 = 7 and 10 into 10, so 200 is met first.
  const Case cases[] = {
      {"p(X,a): one key, the tuples with a in walk order",
       [](Context& c) {
         return std::vector<ValueVector>{{num(1), c.str("a")}, {num(2), c.str("b")},
                                         {num(3), c.str("a")}};
       },
       [](Context& c) { return std::vector<Term*>{new VarTerm(X), new ConstTerm(c.str("a"))}; },
       {},
       "1 3"},
      {"e(X) over e(10), e(200): bucket 7 comes before bucket 10",
       [](Context&) { return std::vector<ValueVector>{{num(10)}, {num(200)}}; },
       [](Context&) { return std::vector<Term*>{new VarTerm(X)}; },
       {},
       "200 10"},
      {"p(X,Y) with Y bound to b",
       [](Context& c) {
         return std::vector<ValueVector>{{num(1), c.str("a")}, {num(2), c.str("b")},
                                         {num(3), c.str("b")}, {num(4), c.str("c")}};
       },
       [](Context&) { return std::vector<Term*>{new VarTerm(X), new VarTerm(Y)}; },
       {{Y, [](Context& c) { return c.str("b"); }}},
       "2 3"},
      {"p(X,Y) with Y bound to a value no tuple has",
       [](Context& c) {
         return std::vector<ValueVector>{{num(1), c.str("a")}, {num(2), c.str("b")}};
       },
       [](Context&) { return std::vector<Term*>{new VarTerm(X), new VarTerm(Y)}; },
       {{Y, [](Context& c) { return c.str("z"); }}},
       "-"},
      {"p(X,X): only tuples with equal arguments",
       [](Context&) {
         // The second X must equal the value the first one took, so (1,1) and (2,2) give solutions
         // while (1,2) and (3,2) are left out.
         return std::vector<ValueVector>{{num(1), num(1)}, {num(1), num(2)}, {num(2), num(2)},
                                         {num(3), num(2)}};
       },
       [](Context&) { return std::vector<Term*>{new VarTerm(X), new VarTerm(X)}; },
       {},
       "1 2"},
      {"p(f(X),Y) with Y bound: tuples without a one-argument f skipped",
       [](Context& c) {
         // With Y = 1, f(1) and f(5) fit. g(2) has another name, f(2,3) has two arguments, 3 is no
         // function term, and f(4) belongs to the key Y = 2.
         return std::vector<ValueVector>{{c.fn("f", {num(1)}), num(1)},
                                         {c.fn("g", {num(2)}), num(1)},
                                         {c.fn("f", {num(2), num(3)}), num(1)},
                                         {num(3), num(1)},
                                         {c.fn("f", {num(4)}), num(2)},
                                         {c.fn("f", {num(5)}), num(1)}};
       },
       [](Context& c) {
         return std::vector<Term*>{new FuncTerm(c.grounder.internString("f"), {new VarTerm(X)}),
                           new VarTerm(Y)};
       },
       {{Y, [](Context&) { return num(1); }}},
       "1 5"},
      {"p(X,Y) with both free: tuples of two values",
       [](Context& c) {
         return std::vector<ValueVector>{{num(1), c.str("a")}, {num(2), c.str("b")}};
       },
       [](Context&) { return std::vector<Term*>{new VarTerm(X), new VarTerm(Y)}; },
       {},
       "1,a 2,b"},
      {"an empty domain",
       [](Context&) { return std::vector<ValueVector>{}; },
       [](Context&) { return std::vector<Term*>{new VarTerm(X)}; },
       {},
       "-"},
  };
  for (const Case& k : cases) {
    // A new Context per case keeps bindings and interned ids of one case out of the next.
    Context c;
    Domain domain;
    for (const ValueVector& t : k.tuples(c)) domain.addAtom(t);
    // The expected order is the domain's own walk order.
    Args args{k.args(c)};
    VarSet bound;
    for (const auto& b : k.bound) {
      bound.insert(b.first);
      // Bound variables need their values before the first match, which looks up the key they
      // form. The set alone tells the index which positions belong to the key.
      c.grounder.setValue(b.first, b.second(c), 0);
    }
    IndexedDomainNewDefault index(&c.grounder, domain.getAtoms(), bound, args.terms);
    EXPECT_EQ(solutions(c, index, 1), k.solutions) << k.what;
    if (std::string(k.solutions) == "-") {
      // In the cases without a solution X is free, so a failed lookup must leave it unbound.
      EXPECT_EQ(c.grounder.getValue(X).kind, Value::UNDEF) << k.what << ": bound on NO_MATCH";
    }
  }
}

TEST(IndexedDomainNewDefault, SplitsTheLiteralsVariablesIntoBoundAndFree) {
  Context c;
  Domain domain;
  // Variable 3 occurs twice, once inside a function term, and must be listed once. The domain is
  // empty, so the split depends on the terms alone.
  Args args{{new VarTerm(3), new FuncTerm(0, {new VarTerm(1), new VarTerm(3)}), new VarTerm(2)}};
  IndexedDomainNewDefault index(&c.grounder, domain.getAtoms(), VarSet{2, 5}, args.terms);
  // Free variables come out in ascending order of uid, not in order of occurrence, which would be
  // 3, 1. Uid 5 is in the bound set but not in the terms, so it is absent from both lists.
  EXPECT_EQ(index.getFreeVars(), (NS_MALTOR::VarVector{1, 3}));
  EXPECT_EQ(index.getBoundVars(), (NS_MALTOR::VarVector{2}));
}

// Many tuples grow the index beyond its first 193 buckets; each key's
// solutions still follow the domain's walk order, and a later first match
// under another key starts afresh.
TEST(IndexedDomainNewDefault, KeysKeepTheWalkOrderAcrossGrowth) {
  Context c;
  Domain domain;
  // A fixed seed makes each run use the same tuples.
  std::mt19937 random(7);
  for (int i = 0; i < 1500; ++i) {
    domain.addAtom({num(static_cast<int>(random() % 1000)), num(static_cast<int>(random() % 7))});
  }
  Args args{{new VarTerm(X), new VarTerm(Y)}};
  IndexedDomainNewDefault index(&c.grounder, domain.getAtoms(), VarSet{Y}, args.terms);
  // Key 3 comes back at the end, after two other keys were walked to exhaustion, to show that no
  // position is carried over between first matches.
  for (int key : {3, 0, 6, 3}) {
    std::string expected;
    // The expectation is a plain scan of the domain, filtered on the second value, so it stays
    // right whatever order the hashing gives and however repeated draws are stored.
    for (const auto& atom : domain.getAtoms()) {
      if (atom.key[1].payload != key) continue;
      if (!expected.empty()) expected += " ";
      expected += std::to_string(atom.key[0].payload);
    }
    c.grounder.setValue(Y, num(key), 0);
    EXPECT_EQ(solutions(c, index), expected) << "key " << key;
  }
}

TEST(IndexedDomainNewDefault, IsASnapshotOfTheDomain) {
  Context c;
  Domain domain;
  domain.addAtom({num(1)});
  Args args{{new VarTerm(X)}};
  IndexedDomainNewDefault index(&c.grounder, domain.getAtoms(), VarSet{}, args.terms);
  // Added after the index was built, so it is not found: atoms that arrive later need a new index.
  domain.addAtom({num(2)});
  EXPECT_EQ(solutions(c, index), "1");
}

TEST(IndexedDomainMatchOnly, ATestYieldsOneSolutionOrNone) {
  for (bool holds : {true, false}) {
    Context c;
    FakeLiteral literal("test", {X}, {});
    // Counts calls of the literal's match function; the check at the end allows one, so a next
    // match must not test again.
    int asked = 0;
    literal.matchFn = [&](Grounder* g) {
      ++asked;
      EXPECT_EQ(g, &c.grounder);
      return holds;
    };
    IndexedDomainMatchOnly test(&literal);
    int status = IndexedDomain::MATCHED;
    test.firstMatch(0, &c.search, status);
    EXPECT_EQ(status, holds ? IndexedDomain::MATCHED : IndexedDomain::NO_MATCH);
    // The search asks for a next match with the status it has set.
    for (int set : {IndexedDomain::EXHAUSTED, IndexedDomain::NO_MATCH}) {
      // Both statuses must come back unchanged. A next match that set MATCHED would make the
      // search take the same test as a second solution.
      status = set;
      test.nextMatch(0, &c.search, status);
      EXPECT_EQ(status, set);
    }
    EXPECT_EQ(asked, 1);
  }
}

}  // namespace
