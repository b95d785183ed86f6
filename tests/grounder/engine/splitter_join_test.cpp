// The join of binder splitters: random bodies emit what the plain loop
// emits, in its order, and only splitters that multiply are joined.
#include "grounder/engine/splitter_join.h"
#include "grounder/engine/tuple_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// The index of a binder splitter over an atom's rows: per key of the split
// variables bound before it, the distinct tuples of the free ones in row
// order.
class FakeProjection : public NS_MALTOR::IndexedDomainProjection {
 public:
  FakeProjection(const VarVector& vars, const std::vector<ValueVector>& rows,
                 const VarVector& splitVars, const VarSet& bound) {
    for (int v : splitVars) (bound.count(v) != 0 ? boundVars_ : freeVars_).push_back(v);
    combinations_ = TupleTable(splitVars.size());
    auto at = [&](const ValueVector& row, int v) {
      return row[static_cast<size_t>(std::find(vars.begin(), vars.end(), v) - vars.begin())];
    };
    for (const ValueVector& row : rows) {
      ValueVector key, free;
      for (int v : boundVars_) key.push_back(at(row, v));
      for (int v : freeVars_) free.push_back(at(row, v));
      ValueVector both(free);
      both.insert(both.end(), key.begin(), key.end());
      if (!combinations_.insert(both.data()).second) continue;
      Index::Entry* entry =
          index_.insertGrowFirst(NS_MALTOR::valueTupleHash(key), key, [&key] { return key; }).first;
      const size_t listed = free.empty() ? 0 : entry->value.size() / free.size();
      ranks_.push_back(static_cast<uint32_t>(listed));
      entry->value.insert(entry->value.end(), free.begin(), free.end());
    }
  }
};

// A random body as a rule's safety check leaves it: atoms that bind all
// their variables, tests that need theirs, and a splitter (heuristic 0)
// over the relevant variables of every solved atom that has some but not
// all of them. The variables of literals that are not solved are relevant,
// as they are in a rule. It is ground with the join of the splitters and
// with the plain loop.
struct RandomBody {
  std::vector<std::unique_ptr<FakeLiteral>> literals;
  // Per literal but the splitters: whether it holds under a binding.
  std::vector<std::function<bool(Grounder*)>> holds;
  VarVector relevant;
  VarVector all;

  RandomBody() = default;
  explicit RandomBody(std::mt19937& random) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int numVars = 2 + pick(4);
    const int numValues = 2 + pick(3);
    for (int v = 1; v <= numVars; ++v) all.push_back(v);
    auto randomVars = [&] {
      VarVector vars;
      for (int v : all) {
        if (pick(2) == 0) vars.push_back(v);
      }
      return vars;
    };
    auto randomRows = [&](size_t width, int most) {
      std::vector<ValueVector> rows;
      std::set<std::vector<int>> distinct;
      for (int r = pick(most); r > 0; --r) {
        ValueVector row;
        for (size_t k = 0; k < width; ++k) row.push_back(num(pick(numValues)));
        if (distinct.insert(ints(row)).second) rows.push_back(row);
      }
      return rows;
    };
    struct Shape {
      VarVector vars;
      std::vector<ValueVector> rows;
      bool solved;
      bool test;
    };
    std::vector<Shape> shapes;
    for (int a = 1 + pick(4); a > 0; --a) {
      VarVector vars = randomVars();
      if (vars.empty()) vars.push_back(1 + pick(numVars));
      shapes.push_back({vars, {}, pick(5) != 0, false});
    }
    for (int v : all) {  // every variable bound by some atom
      if (!std::any_of(shapes.begin(), shapes.end(), [v](const Shape& a) {
            return std::count(a.vars.begin(), a.vars.end(), v) != 0;
          })) {
        VarVector& vars = shapes[static_cast<size_t>(pick(static_cast<int>(shapes.size())))].vars;
        vars.push_back(v);
        std::sort(vars.begin(), vars.end());
      }
    }
    for (int t = pick(3); t > 0; --t) {
      VarVector vars = randomVars();
      if (!vars.empty()) shapes.push_back({vars, {}, pick(4) != 0, true});
    }
    VarSet chosen;
    for (int v : all) {
      if (pick(3) == 0) chosen.insert(v);
    }
    for (Shape& shape : shapes) {
      shape.rows = randomRows(shape.vars.size(), (shape.test ? 4 : 3) * numValues);
      if (!shape.solved) chosen.insert(shape.vars.begin(), shape.vars.end());
    }
    relevant.assign(chosen.begin(), chosen.end());
    for (const Shape& shape : shapes) {
      if (shape.test) {
        addTest(shape.vars, shape.rows, shape.solved, pick(2) == 0 ? 0.0 : 9.0);
        continue;
      }
      addAtom(shape.vars, shape.rows, shape.solved, 1.0 + pick(4));
      VarVector split;
      for (int v : shape.vars) {
        if (chosen.count(v) != 0) split.push_back(v);
      }
      if (shape.solved && !split.empty() && split.size() < shape.vars.size()) {
        addSplitter(shape.vars, shape.rows, split);
      }
    }
    std::shuffle(literals.begin(), literals.end(), random);
  }

  static std::function<bool(Grounder*)> rowOf(const VarVector& vars,
                                               const std::vector<ValueVector>& rows) {
    std::set<std::vector<int>> set;
    for (const ValueVector& row : rows) set.insert(ints(row));
    return [vars, set](Grounder* g) {
      std::vector<int> row;
      for (int v : vars) row.push_back(g->getValue(v).payload);
      return set.count(row) != 0;
    };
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
    holds.push_back(rowOf(vars, rows));
  }
  void addTest(const VarVector& vars, const std::vector<ValueVector>& rows, bool solved,
               double heuristic) {
    auto literal =
        std::make_unique<FakeLiteral>("t", VarSet(vars.begin(), vars.end()), VarSet(), heuristic);
    literal->isSolved = solved;
    literal->matchFn = rowOf(vars, rows);
    literals.push_back(std::move(literal));
    holds.push_back(rowOf(vars, rows));
  }
  void addSplitter(const VarVector& vars, const std::vector<ValueVector>& rows,
                   const VarVector& split) {
    auto literal =
        std::make_unique<FakeLiteral>("s", VarSet(), VarSet(split.begin(), split.end()), 0.0);
    literal->isSolved = true;
    literal->factory = [vars, rows, split](Grounder*, const VarSet& bound) {
      return new FakeProjection(vars, rows, split, bound);
    };
    literals.push_back(std::move(literal));
  }

  // The instances: the relevant variables' values at each callback, every
  // callback checked to be a match of the whole body. joined: whether the
  // join served.
  std::string ground(bool joinSplitters, bool& joined) {
    Grounder grounder{GrounderOptions()};
    std::string log;
    struct Checked : RecordingGroundable {
      Checked(const VarVector& watched, std::string* log, const RandomBody& body)
          : RecordingGroundable(watched, log), body(body) {}
      const RandomBody& body;
      void grounded(Grounder* g) override {
        for (size_t i = 0; i < body.holds.size(); ++i) EXPECT_TRUE(body.holds[i](g)) << i;
        RecordingGroundable::grounded(g);
      }
    } groundable(relevant, &log, *this);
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
    // Rebuilt between incremental steps, the search emits the same again.
    const std::string first = log;
    log.clear();
    search.release();
    search.reinit();
    EXPECT_EQ(search.getSplitterJoin() != nullptr, joined);
    search.ground();
    EXPECT_EQ(log, first);
    return first;
  }
};

TEST(SplitterJoin, EmitsWhatThePlainLoopEmitsInItsOrder) {
  std::mt19937 random(77);
  int joins = 0;
  for (int round = 0; round < 8000; ++round) {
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
  EXPECT_GT(joins, 300) << joins;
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
