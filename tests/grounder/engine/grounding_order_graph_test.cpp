// The grounding-order graph: the order it gives a body, the variables it
// records, and that every safe rule can be sorted.
#include "grounder/engine/grounding_order_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "search_fakes.h"

namespace {

using NS_MALTOR::GroundingOrderGraph;
using NS_MALTOR::GroundingOrderGraphBuilder;
using NS_MALTOR::Literal;
using NS_MALTOR::VarSet;
using NS_MALTOR::VarVector;
using search_fakes::FakeLiteral;

const double kLast = std::numeric_limits<double>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct LiteralShape {
  const char* name;
  VarSet needed;
  VarSet provided;
  double heuristic;
};

// Builds a graph over head literals and body literals, sorts the body and
// gives the names in the sorted order.
struct SortedRule {
  std::vector<std::unique_ptr<FakeLiteral>> heads;
  std::vector<std::unique_ptr<FakeLiteral>> body;
  GroundingOrderGraph graph;
  std::vector<Literal*> order;

  SortedRule(const std::vector<LiteralShape>& headShapes, const std::vector<LiteralShape>& bodyShapes) {
    GroundingOrderGraphBuilder builder(&graph);
    for (const LiteralShape& s : headShapes) {
      heads.push_back(std::make_unique<FakeLiteral>(s.name, s.needed, s.provided, s.heuristic));
      builder.addHead(heads.back().get());
    }
    for (const LiteralShape& s : bodyShapes) {
      body.push_back(std::make_unique<FakeLiteral>(s.name, s.needed, s.provided, s.heuristic));
      builder.addBody(body.back().get());
      order.push_back(body.back().get());
    }
    builder.build();
  }
  FakeLiteral* get(const std::string& name) {
    for (auto& l : body) {
      if (l->name == name) return l.get();
    }
    return nullptr;
  }
  std::string sort() {
    graph.sortBody(order);
    std::string names;
    for (Literal* l : order) {
      if (!names.empty()) names += " ";
      names += static_cast<FakeLiteral*>(l)->name;
    }
    return names;
  }
};

TEST(GroundingOrderGraph, ChoosesTheReadyLiteralWithTheLowestValue) {
  struct Case {
    const char* what;
    std::vector<LiteralShape> body;
    const char* order;
  };
  const Case cases[] = {
      {"a relation waits for the literal that binds its variable",
       {{"gt", {1}, {}, 0.0}, {"q", {}, {1}, 3.0}},
       "q gt"},
      {"the smaller domain first",
       {{"p8", {}, {1}, 8.0}, {"p2", {}, {2}, 2.0}},
       "p2 p8"},
      {"equal values keep the body order",
       {{"a", {}, {1}, 2.0}, {"b", {}, {2}, 2.0}, {"c", {}, {3}, 2.0}},
       "a b c"},
      {"a NaN first in tie-break order is never replaced",
       {{"nan", {}, {1}, kNaN}, {"low", {}, {2}, 0.0}},
       "nan low"},
      {"a NaN later in tie-break order never replaces the choice",
       {{"high", {}, {1}, 5.0}, {"nan", {}, {2}, kNaN}, {"low", {}, {3}, 1.0}},
       "low high nan"},
      {"the largest finite value comes after every smaller one, in body order among equals",
       {{"range", {}, {1}, kLast}, {"agg", {}, {2}, kLast}, {"p", {}, {3}, 4.0}},
       "p range agg"},
      {"a literal made ready later enters in entry order, not at the end",
       {{"needsX", {1}, {2}, 1.0}, {"bindsX", {}, {1}, 1.0}, {"other", {}, {3}, 1.0}},
       "bindsX needsX other"},
      {"a chain of dependencies",
       {{"c", {2}, {3}, 0.0}, {"b", {1}, {2}, 0.0}, {"a", {}, {1}, 9.0}},
       "a b c"},
  };
  for (const Case& c : cases) {
    SortedRule rule({}, c.body);
    EXPECT_EQ(rule.sort(), c.order) << c.what;
  }
}

TEST(GroundingOrderGraph, HeuristicValuesAreAskedAtEveryChoice) {
  // A literal's value may change between choices (its domain grows), so
  // every scan asks each ready literal anew.
  struct Counting : FakeLiteral {
    using FakeLiteral::FakeLiteral;
    mutable int asked = 0;
    double heuristicValue() const override {
      ++asked;
      return heuristic;
    }
  };
  GroundingOrderGraph graph;
  GroundingOrderGraphBuilder builder(&graph);
  Counting x("x", {}, {1}, 1.0), y("y", {}, {2}, 2.0), z("z", {}, {3}, 3.0);
  builder.addBody(&x);
  builder.addBody(&y);
  builder.addBody(&z);
  builder.build();
  std::vector<Literal*> body = {&z, &y, &x};
  graph.sortBody(body);
  EXPECT_EQ(body, (std::vector<Literal*>{&x, &y, &z}));
  // Three ready literals, then two, then one.
  EXPECT_EQ(x.asked, 1);
  EXPECT_EQ(y.asked, 2);
  EXPECT_EQ(z.asked, 3);
}

TEST(GroundingOrderGraph, RecordsNeededVariablesInBindingOrderAndEveryProvidedOne) {
  // h(X,Y,Z) :- r(Z,Y) needing both, q(Y) binding Y, p(X,Z) binding X and Z,
  // s(X) binding X again.
  SortedRule rule({{"h", {1, 2, 3}, {}, 0.0}},
                  {{"r", {2, 3}, {}, 0.0}, {"q", {}, {2}, 1.0}, {"p", {}, {1, 3}, 2.0},
                   {"s", {}, {1}, 3.0}});
  EXPECT_EQ(rule.sort(), "q p r s");
  const GroundingOrderGraph& g = rule.graph;
  EXPECT_EQ(g.getNeededVars(rule.get("r")), (VarVector{2, 3}));
  EXPECT_TRUE(g.getNeededVars(rule.get("q")).empty());
  EXPECT_EQ(g.getProvidedVars(rule.get("p")), (VarVector{1, 3}));
  // s provides X although p has bound it already.
  EXPECT_EQ(g.getProvidedVars(rule.get("s")), (VarVector{1}));
  EXPECT_TRUE(g.getProvidedVars(rule.get("r")).empty());
  // The head is entered, so its variables count, in order of first use.
  EXPECT_EQ(g.getVars(), (VarVector{1, 2, 3}));
  EXPECT_TRUE(g.getOuterVars().empty());
  EXPECT_TRUE(g.isSorted());
}

TEST(GroundingOrderGraph, AHeadLiteralIsNeverPlaced) {
  // p(X) :- q(X). The head needs X and becomes "ready" once q binds it.
  SortedRule rule({{"p", {1}, {}, -1.0}}, {{"q", {}, {1}, 1.0}});
  EXPECT_EQ(rule.sort(), "q");
}

TEST(GroundingOrderGraph, SortingTwiceLeavesTheFirstOrder) {
  SortedRule rule({}, {{"b", {}, {1}, 2.0}, {"a", {}, {2}, 1.0}});
  EXPECT_EQ(rule.sort(), "a b");
  std::swap(rule.order[0], rule.order[1]);
  rule.graph.sortBody(rule.order);
  EXPECT_EQ(static_cast<FakeLiteral*>(rule.order[0])->name, "b");
}

TEST(GroundingOrderGraph, NoReadyLiteralIsAnInternalErrorNotALoop) {
  const std::vector<std::vector<LiteralShape>> bodies = {
      // X needed, nothing binds it.
      {{"q", {}, {1}, 1.0}, {"not r", {2}, {}, 0.0}},
      // Each needs what the other binds.
      {{"a", {1}, {2}, 1.0}, {"b", {2}, {1}, 1.0}},
  };
  for (const auto& body : bodies) {
    SortedRule rule({}, body);
    try {
      rule.sort();
      ADD_FAILURE() << "sorted an unsafe body";
    } catch (const MaltorException& e) {
      EXPECT_NE(std::string(e.what()).find("internal"), std::string::npos) << e.what();
    }
  }
}

// A body that owns its literals: the owners move into the sorted order, and
// a body other than the graph's is refused with every owner in place.
TEST(GroundingOrderGraph, AnOwningBodyKeepsEveryOwnerThroughTheSort) {
  GroundingOrderGraph graph;
  GroundingOrderGraphBuilder builder(&graph);
  NS_MALTOR::LiteralVector body;
  body.push_back(std::make_unique<FakeLiteral>("late", VarSet{1}, VarSet{}, 0.0));
  body.push_back(std::make_unique<FakeLiteral>("binds", VarSet{}, VarSet{1}, 1.0));
  for (const auto& literal : body) builder.addBody(literal.get());
  builder.build();
  Literal* late = body[0].get();
  Literal* binds = body[1].get();
  graph.sortBody(body);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0].get(), binds);
  EXPECT_EQ(body[1].get(), late);

  GroundingOrderGraph other;
  GroundingOrderGraphBuilder otherBuilder(&other);
  FakeLiteral first("first", {}, {}, 0.0), second("second", {}, {}, 0.0);
  otherBuilder.addBody(&first);
  otherBuilder.addBody(&second);
  otherBuilder.build();
  EXPECT_THROW(other.sortBody(body), MaltorException);
  EXPECT_EQ(body[0].get(), binds);
  EXPECT_EQ(body[1].get(), late);
}

// The internal error above is unreachable for rules that pass the safety
// check: random flat rules whose literals enter the same needed and
// provided sets into both graphs, as every literal class does.
TEST(GroundingOrderGraph, EverySafeRuleCanBeSorted) {
  std::mt19937 random(11);
  int safe = 0;
  int unsafe = 0;
  auto randomSet = [&](int numVars, int percent) {
    VarSet set;
    for (int v = 1; v <= numVars; ++v) {
      if (static_cast<int>(random() % 100) < percent) set.insert(v);
    }
    return set;
  };
  for (int round = 0; round < 2000; ++round) {
    const int numVars = 1 + static_cast<int>(random() % 5);
    NS_MALTOR::SafetyGraph safety(nullptr);
    LiteralShape head{"h", randomSet(numVars, 40), {}, 0.0};
    safety.addNode(head.needed, head.provided);
    std::vector<LiteralShape> body;
    const int length = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) {
      LiteralShape l{"b", randomSet(numVars, 25), randomSet(numVars, 40),
                    static_cast<double>(random() % 3)};
      safety.addNode(l.needed, l.provided);
      body.push_back(l);
    }
    SortedRule rule({head}, body);
    if (safety.check()) {
      ++safe;
      EXPECT_NO_THROW(rule.sort()) << "round " << round;
    } else {
      ++unsafe;
    }
  }
  // Both kinds occur, so the check above is not vacuous.
  EXPECT_GT(safe, 100);
  EXPECT_GT(unsafe, 100);
}

// p(X) :- q(X), #count{ r(X,Y) : s(Y) }. The aggregate opens a group; its
// element's builder holds r(X,Y) as head and s(Y) as body.
TEST(GroundingOrderGraph, AnAggregateWaitsForTheOuterVariablesOfItsElements) {
  GroundingOrderGraph rule;
  GroundingOrderGraph element;
  FakeLiteral head("p", {1}, {});
  FakeLiteral q("q", {}, {1}, 5.0);
  FakeLiteral aggregate("agg", {}, {}, 0.0);
  FakeLiteral r("r", {1, 2}, {});
  FakeLiteral s("s", {}, {2});
  aggregate.opensGroup = true;
  auto* nested = new GroundingOrderGraphBuilder(&element);
  nested->addHead(&r);
  nested->addBody(&s);
  aggregate.nestedBuilders.push_back(nested);

  GroundingOrderGraphBuilder builder(&rule);
  builder.addHead(&head);
  builder.addBody(&aggregate);
  builder.addBody(&q);
  builder.build();

  // Without the element the aggregate (value 0) would come first.
  std::vector<Literal*> body = {&aggregate, &q};
  rule.sortBody(body);
  EXPECT_EQ(body, (std::vector<Literal*>{&q, &aggregate}));
  EXPECT_EQ(rule.getNeededVars(&aggregate), (VarVector{1}));
  EXPECT_EQ(rule.getVars(), (VarVector{1}));

  EXPECT_EQ(element.getOuterVars(), (VarVector{1}));
  EXPECT_EQ(element.getVars(), (VarVector{2}));
  std::vector<Literal*> conditions = {&s};
  element.sortBody(conditions);
  EXPECT_EQ(element.getProvidedVars(&s), (VarVector{2}));
  EXPECT_TRUE(element.getNeededVars(&s).empty());
}

TEST(GroundingOrderGraph, EveryElementOfAGroupMakesItsOpenerWait) {
  // #count{ a(X) : c(X), b(Y) : d(Y) } with X bound by e and Y by f: the
  // aggregate waits for both, and an element that uses X twice counts once.
  GroundingOrderGraph rule, first, second;
  FakeLiteral aggregate("agg", {}, {}, 0.0);
  FakeLiteral e("e", {}, {1}, 1.0), f("f", {}, {2}, 2.0);
  FakeLiteral a("a", {1}, {}), c("c", {1}, {}), b("b", {2}, {}), d("d", {2}, {});
  aggregate.opensGroup = true;
  auto* one = new GroundingOrderGraphBuilder(&first);
  one->addHead(&a);
  one->addBody(&c);
  auto* two = new GroundingOrderGraphBuilder(&second);
  two->addHead(&b);
  two->addBody(&d);
  aggregate.nestedBuilders = {one, two};
  GroundingOrderGraphBuilder builder(&rule);
  builder.addBody(&aggregate);
  builder.addBody(&f);
  builder.addBody(&e);
  builder.build();
  std::vector<Literal*> body = {&aggregate, &f, &e};
  rule.sortBody(body);
  EXPECT_EQ(body, (std::vector<Literal*>{&e, &f, &aggregate}));
  EXPECT_EQ(rule.getNeededVars(&aggregate), (VarVector{1, 2}));
  EXPECT_EQ(first.getOuterVars(), (VarVector{1}));
  EXPECT_TRUE(first.getVars().empty());
  EXPECT_EQ(second.getOuterVars(), (VarVector{2}));
}

TEST(GroundingOrderGraph, ANestedBuilderWithoutAnOpenGroupIsRefused) {
  GroundingOrderGraph rule, element;
  GroundingOrderGraphBuilder builder(&rule);
  try {
    builder.addNested(new GroundingOrderGraphBuilder(&element));
    ADD_FAILURE() << "accepted a nested builder without a group";
  } catch (const MaltorException& e) {
    EXPECT_NE(std::string(e.what()).find("internal"), std::string::npos);
  }
}

}  // namespace
