#include "grounder/engine/splitter_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search_fakes.h"

namespace {

using NS_MALTOR::BinderSearch;
using NS_MALTOR::Grounder;
using NS_MALTOR::GroundingOrderGraph;
using NS_MALTOR::GroundingOrderGraphBuilder;
using NS_MALTOR::IndexedDomain;
using NS_MALTOR::Literal;
using NS_MALTOR::TupleTable;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using NS_MALTOR::VarSet;
using NS_MALTOR::VarVector;
using search_fakes::FakeLiteral;
using search_fakes::num;
using search_fakes::RecordingGroundable;
using search_fakes::RelationDomain;

// The numbers of a tuple of INT values, for ordered sets.
std::vector<int> ints(const ValueVector& values) {
  std::vector<int> out;
  for (const Value& v : values) out.push_back(v.payload);
  return out;
}

TEST(TupleTable, NumbersDistinctTuplesInOrderOfInsertion) {
  TupleTable table(2);
  EXPECT_EQ(table.find(ValueVector{num(1), num(2)}.data()), -1);
  // Enough tuples for several growths; every third one repeats.
  for (int i = 0; i < 3000; ++i) {
    const int n = i % 3 == 2 ? i - 1 : i;
    ValueVector t{num(n), Value(Value::STRING, n)};
    auto inserted = table.insert(t.data());
    EXPECT_EQ(inserted.second, n == i) << i;
  }
  EXPECT_EQ(table.size(), 2000u);
  for (uint32_t id = 0; id < table.size(); ++id) {
    const Value* t = table.tuple(id);
    EXPECT_EQ(table.find(t), static_cast<int64_t>(id));
    EXPECT_EQ(t[0].kind, Value::INT);
  }
  // Kind and payload both count.
  EXPECT_EQ(table.find(ValueVector{num(0), num(0)}.data()), -1);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(ValueVector{num(0), Value(Value::STRING, 0)}.data()), -1);
  EXPECT_TRUE(table.insert(ValueVector{num(7), num(7)}.data()).second);
  EXPECT_EQ(table.insert(ValueVector{num(7), num(7)}.data()).first, 0u);
}

// The index of a binder splitter over an atom's rows: per key of the split
// variables bound before it, the distinct tuples of the free ones in row
// order.
class FakeProjection : public NS_MALTOR::IndexedDomainProjection {
 public:
  FakeProjection(const VarVector& vars, const std::vector<ValueVector>& rows,
                 const VarVector& splitVars, const VarSet& bound) {
    for (int v : splitVars) (bound.count(v) != 0 ? boundVars_ : freeVars_).push_back(v);
    std::set<std::vector<int>> seen;
    auto at = [&](const ValueVector& row, int v) {
      return row[static_cast<size_t>(std::find(vars.begin(), vars.end(), v) - vars.begin())];
    };
    for (const ValueVector& row : rows) {
      ValueVector key, free;
      for (int v : boundVars_) key.push_back(at(row, v));
      for (int v : freeVars_) free.push_back(at(row, v));
      ValueVector both(key);
      both.insert(both.end(), free.begin(), free.end());
      if (!seen.insert(ints(both)).second) continue;
      Index::Entry* entry =
          index_.insertGrowFirst(NS_MALTOR::valueTupleHash(key), key, [&key] { return key; }).first;
      entry->value.insert(entry->value.end(), free.begin(), free.end());
    }
  }
};

// A random body as binder splitting leaves it: atoms that bind all their
// variables, tests that need theirs, and a splitter (heuristic 0) over the
// relevant variables of every atom that has some but not all of them. It
// is ground twice, with the join of the splitters and with the plain loop.
struct RandomBody {
  std::vector<std::unique_ptr<FakeLiteral>> literals;
  VarVector relevant;
  VarVector all;

  RandomBody() = default;
  explicit RandomBody(std::mt19937& random) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int numVars = 2 + pick(4);
    const int numValues = 2 + pick(3);
    for (int v = 1; v <= numVars; ++v) all.push_back(v);
    for (int v : all) {
      if (pick(3) != 0) relevant.push_back(v);
    }
    std::vector<bool> covered(static_cast<size_t>(numVars) + 1, false);
    std::vector<VarVector> atoms;
    for (int a = 1 + pick(4); a > 0; --a) {
      VarVector vars;
      for (int v : all) {
        if (pick(2) == 0) vars.push_back(v);
      }
      if (vars.empty()) vars.push_back(1 + pick(numVars));
      atoms.push_back(vars);
    }
    for (int v : all) {  // every variable bound by some atom
      if (!std::any_of(atoms.begin(), atoms.end(), [v](const VarVector& a) {
            return std::count(a.begin(), a.end(), v) != 0;
          })) {
        atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))].push_back(v);
      }
    }
    for (VarVector& vars : atoms) {
      std::sort(vars.begin(), vars.end());
      std::vector<ValueVector> rows;
      std::set<std::vector<int>> distinct;
      for (int r = pick(3 * numValues); r > 0; --r) {
        ValueVector row;
        for (size_t k = 0; k < vars.size(); ++k) row.push_back(num(pick(numValues)));
        if (distinct.insert(ints(row)).second) rows.push_back(row);
      }
      addAtom(vars, rows, pick(5) != 0, 1.0 + pick(4));
      VarVector split;
      for (int v : vars) {
        if (std::count(relevant.begin(), relevant.end(), v) != 0) split.push_back(v);
      }
      if (!split.empty() && split.size() < vars.size()) addSplitter(vars, rows, split);
    }
    for (int t = pick(3); t > 0; --t) {  // tests over random variables
      VarVector vars;
      for (int v : all) {
        if (pick(2) == 0) vars.push_back(v);
      }
      if (vars.empty()) continue;
      std::set<std::vector<int>> holds;
      for (int r = pick(4 * numValues); r > 0; --r) {
        std::vector<int> row;
        for (size_t k = 0; k < vars.size(); ++k) row.push_back(pick(numValues));
        holds.insert(row);
      }
      auto literal = std::make_unique<FakeLiteral>("t", VarSet(vars.begin(), vars.end()), VarSet(),
                                                   pick(2) == 0 ? 0.0 : 9.0);
      literal->isSolved = pick(4) != 0;
      literal->matchFn = [vars, holds](Grounder* g) {
        std::vector<int> row;
        for (int v : vars) row.push_back(g->getValue(v).payload);
        return holds.count(row) != 0;
      };
      literals.push_back(std::move(literal));
    }
    std::shuffle(literals.begin(), literals.end(), random);
  }

  void addAtom(const VarVector& vars, const std::vector<ValueVector>& rows, bool solved,
               double heuristic) {
    auto literal = std::make_unique<FakeLiteral>("a", VarSet(), VarSet(vars.begin(), vars.end()),
                                                 heuristic);
    literal->isSolved = solved;
    literal->factory = [vars, rows](Grounder*, const VarSet& bound) {
      return new RelationDomain(vars, rows, bound, nullptr);
    };
    literals.push_back(std::move(literal));
  }
  void addSplitter(const VarVector& vars, const std::vector<ValueVector>& rows,
                   const VarVector& split) {
    auto literal = std::make_unique<FakeLiteral>("s", VarSet(), VarSet(split.begin(), split.end()), 0.0);
    literal->isSolved = true;
    literal->factory = [vars, rows, split](Grounder*, const VarSet& bound) {
      return new FakeProjection(vars, rows, split, bound);
    };
    literals.push_back(std::move(literal));
  }

  // The callbacks, each with every variable's value; whether the join served.
  std::string ground(bool joinSplitters, bool& joined) {
    Grounder grounder{GrounderOptions()};
    std::string log;
    RecordingGroundable groundable(all, &log);
    GroundingOrderGraph graph;
    std::vector<Literal*> body;
    {
      GroundingOrderGraphBuilder builder(&graph);
      for (const auto& literal : literals) {
        builder.addBody(literal.get());
        body.push_back(literal.get());
      }
      builder.build();
    }
    graph.sortBody(body);
    BinderSearch search(&grounder, &groundable, body, &graph, relevant, joinSplitters);
    joined = search.getSplitterJoin() != nullptr;
    search.ground();
    for (int v : all) EXPECT_EQ(grounder.getValue(v).kind, Value::UNDEF) << v;
    return log;
  }
};

TEST(SplitterJoin, EmitsWhatThePlainLoopEmitsInItsOrder) {
  std::mt19937 random(77);
  int joins = 0;
  for (int round = 0; round < 4000; ++round) {
    RandomBody body(random);
    bool joined = false;
    bool plain = false;
    const std::string expected = body.ground(false, plain);
    const std::string found = body.ground(true, joined);
    ASSERT_FALSE(plain);
    ASSERT_EQ(found, expected) << "round " << round;
    joins += joined ? 1 : 0;
  }
  // The shape is common enough in these bodies that the join is exercised.
  EXPECT_GT(joins, 250);
}

TEST(SplitterJoin, ServesOnlyPrefixesOfSplittersThatMultiply) {
  const VarVector xy{1, 2}, yz{2, 3}, zw{3, 4};
  const std::vector<ValueVector> rows{{num(1), num(2)}, {num(2), num(3)}, {num(3), num(1)}};
  struct Case {
    const char* what;
    std::vector<int> splitters;  // atoms that get a splitter over their first variable
    VarVector relevant;
    bool joined;
  };
  const Case cases[] = {
      {"r(X,W) :- a(X,Y), b(Y,Z), c(Z,W): two splitters", {0, 2}, {1, 4}, true},
      {"one splitter multiplies nothing", {0}, {1}, false},
      {"no splitter", {}, {1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    RandomBody body;
    body.all = {1, 2, 3, 4};
    body.relevant = c.relevant;
    const VarVector atoms[] = {xy, yz, zw};
    for (int a = 0; a < 3; ++a) {
      body.addAtom(atoms[a], rows, true, 1.0);
      if (std::count(c.splitters.begin(), c.splitters.end(), a) != 0) {
        const int split = a == 2 ? 4 : atoms[a][0];
        body.addSplitter(atoms[a], rows, {split});
      }
    }
    bool joined = false;
    bool plain = false;
    const std::string expected = body.ground(false, plain);
    EXPECT_EQ(body.ground(true, joined), expected) << c.what;
    EXPECT_EQ(joined, c.joined) << c.what;
  }
}

}  // namespace
