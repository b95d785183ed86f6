// Domains: solved states, facts apart from atoms, walk order, growth, and
// the probed insertion of facts.
#include "grounder/base/domain.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using NS_MALTOR::Domain;
using NS_MALTOR::FactProbe;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

ValueVector tuple(std::initializer_list<int> numbers) {
  ValueVector v;
  for (int n : numbers) v.push_back(Value(Value::INT, n));
  return v;
}

std::vector<ValueVector> walk(const NS_MALTOR::ValueTupleSet& set) {
  std::vector<ValueVector> out;
  for (const auto& e : set) out.emplace_back(e.key.begin(), e.key.end());
  return out;
}

bool same(const std::vector<ValueVector>& a, const std::vector<ValueVector>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!NS_MALTOR::valueTupleEqual(a[i], b[i])) return false;
  }
  return true;
}

TEST(Domain, SolvedAfterTheLastDefinitionByType) {
  struct Case {
    int type;
    bool solved;
  };
  const Case cases[] = {{Domain::FACT, true},
                        {Domain::BASIC, true},
                        {Domain::NORMAL, false},
                        {Domain::UNTYPED, false}};
  for (const Case& c : cases) {
    Domain d;
    EXPECT_EQ(d.getType(), Domain::UNTYPED);
    d.setType(c.type);
    d.setSolved(true);
    d.addDefinition();
    d.addDefinition();
    EXPECT_FALSE(d.isSolved());
    d.removeDefinition();
    d.updateSolved();
    EXPECT_FALSE(d.isComplete());
    EXPECT_FALSE(d.isSolved()) << "type " << c.type << " with one definition pending";
    d.removeDefinition();
    EXPECT_TRUE(d.isComplete());
    d.updateSolved();
    EXPECT_EQ(d.isSolved(), c.solved) << "type " << c.type;
  }
}

TEST(Domain, FactsAndAtomsAreSeparateSets) {
  Domain d;
  EXPECT_FALSE(d.hasFacts());
  d.addFact(tuple({1}));
  d.addAtom(tuple({1}));
  d.addAtom(tuple({2}));
  d.addAtom(tuple({2}));
  EXPECT_TRUE(d.hasFacts());
  EXPECT_EQ(d.getAtoms().size(), 2u);
  EXPECT_EQ(d.removeAtom(tuple({1})), 1);
  EXPECT_EQ(d.removeAtom(tuple({1})), 0);
  EXPECT_TRUE(d.isFact(tuple({1})));
  EXPECT_FALSE(d.inDomain(tuple({1})));
  EXPECT_TRUE(d.inDomain(tuple({2})));
  EXPECT_FALSE(d.isFact(tuple({2})));
  // The empty tuple of a predicate without arguments sits in bucket 0.
  d.addAtom(ValueVector());
  EXPECT_TRUE(d.inDomain(ValueVector()));
  EXPECT_EQ(d.getAtoms().bucketFront(0)->key.size(), 0u);
  EXPECT_TRUE(same(walk(d.getAtoms()), {ValueVector(), tuple({2})}));
}

TEST(Domain, WalkFollowsTheBuckets) {
  Domain d;
  d.addAtom(tuple({10}));
  d.addAtom(tuple({200}));  // bucket 200 mod 193 = 7, before 10
  d.addAtom(tuple({10 + 193}));
  EXPECT_TRUE(same(walk(d.getAtoms()), {tuple({200}), tuple({203}), tuple({10})}));
}

TEST(Domain, GrowsBeforeSearchingEvenForAPresentTuple) {
  Domain d;
  for (int i = 0; i < 193; ++i) d.addAtom(tuple({i}));
  EXPECT_EQ(d.getAtoms().bucketCount(), 193u);
  d.addAtom(tuple({0}));
  EXPECT_EQ(d.getAtoms().size(), 193u);
  EXPECT_EQ(d.getAtoms().bucketCount(), 389u);

  Domain e;
  for (int i = 0; i < 194; ++i) e.addFact(tuple({i}));
  EXPECT_EQ(e.getAtoms().size(), 0u);
  EXPECT_EQ(e.getAtoms().bucketCount(), 193u);
  for (int i = 0; i < 194; ++i) EXPECT_TRUE(e.isFact(tuple({i})));
}

// Facts are marks on the atoms, or kept aside while they are no atom: every
// order of adding, removing and re-adding keeps isFact and the atoms apart.
// Tuples of one value lie in their entries, of three in arrays of their
// own, which move between the atoms and the orphan facts.
TEST(Domain, FactMarksSurviveRemovalAndReinsertion) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "three values" : "one value");
    auto tuple = [wide](int n) { return wide ? ::tuple({n, -n, 2 * n}) : ::tuple({n}); };
    Domain d;
    d.addFactAtom(tuple(1));
    d.addAtom(tuple(2));
    d.addFact(tuple(3));  // a fact that is no atom
    EXPECT_TRUE(d.hasFacts());
    EXPECT_TRUE(d.isFact(tuple(1)));
    EXPECT_FALSE(d.isFact(tuple(2)));
    EXPECT_TRUE(d.isFact(tuple(3)));
    EXPECT_FALSE(d.inDomain(tuple(3)));
    EXPECT_TRUE(same(walk(d.getAtoms()), {tuple(1), tuple(2)}));

    d.addFact(tuple(2));  // an atom becomes a fact
    EXPECT_TRUE(d.isFact(tuple(2)));
    EXPECT_EQ(d.getAtoms().size(), 2u);

    EXPECT_EQ(d.removeAtom(tuple(1)), 1);
    EXPECT_TRUE(d.isFact(tuple(1)));
    EXPECT_FALSE(d.inDomain(tuple(1)));
    d.addAtom(tuple(1));  // back as an atom, still a fact
    d.addAtom(tuple(3));
    EXPECT_TRUE(d.isFact(tuple(1)));
    EXPECT_TRUE(d.isFact(tuple(3)));
    EXPECT_EQ(d.removeAtom(tuple(3)), 1);
    EXPECT_EQ(d.removeAtom(tuple(3)), 0);
    EXPECT_TRUE(d.isFact(tuple(3)));
    EXPECT_FALSE(d.isFact(tuple(4)));
    EXPECT_TRUE(same(walk(d.getAtoms()), {tuple(1), tuple(2)}));
  }
}

// The probe of isFact serves the insertion only as it would have gone: a
// present tuple still grows the table first, and a probe made before a
// change of the Domain is refused (here the tuple became an atom meanwhile).
TEST(Domain, ProbedInsertionKeepsTheGrowthRule) {
  Domain d;
  for (int i = 0; i < 193; ++i) d.addAtom(tuple({i}));
  FactProbe probe;
  ASSERT_FALSE(d.isFact(tuple({0}), probe));
  EXPECT_EQ(d.getAtoms().bucketCount(), 193u);  // isFact grows nothing
  d.addFactAtom(tuple({0}), probe);
  EXPECT_EQ(d.getAtoms().size(), 193u);
  EXPECT_EQ(d.getAtoms().bucketCount(), 389u);
  EXPECT_TRUE(d.isFact(tuple({0})));

  Domain e;
  ASSERT_FALSE(e.isFact(tuple({5}), probe));
  e.addAtom(tuple({5}));
  e.addFactAtom(tuple({5}), probe);
  EXPECT_EQ(e.getAtoms().size(), 1u);
  EXPECT_TRUE(e.isFact(tuple({5})));
}

// isFact with a probe followed by addFactAtom with it leaves a Domain
// exactly as addFactAtom alone does: the same answers, marks, walk order and
// bucket counts, whatever happens to the Domain between the two calls. The
// pairs (a, 16k) share the order hash 16(a + k), so chains grow long enough
// for the table's lookup index.
TEST(Domain, ProbedFactInsertionMatchesThePlainOne) {
  std::mt19937 random(11);
  auto pick = [&random] { return tuple({int(random() % 50), 16 * int(random() % 50)}); };
  // The walk: each tuple's numbers and its fact mark.
  auto state = [](const Domain& d) {
    std::vector<std::pair<std::vector<int>, bool>> out;
    for (const auto& e : d.getAtoms()) {
      std::vector<int> numbers;
      for (const Value& v : e.key) numbers.push_back(v.payload);
      out.emplace_back(numbers, e.value);
    }
    return out;
  };
  Domain probed;
  Domain plain;
  for (int step = 0; step < 20000; ++step) {
    const ValueVector t = pick();
    FactProbe probe;
    ASSERT_EQ(probed.isFact(t, probe), plain.isFact(t)) << "step " << step;
    const int between = int(random() % 10);  // 0-5: nothing; else a change, of t itself when odd
    const ValueVector u = between % 2 == 1 ? t : pick();
    for (Domain* d : {&probed, &plain}) {
      switch (between) {
        case 6: case 7: d->addAtom(u); break;
        case 8: d->addFact(u); break;
        case 9: d->removeAtom(u); break;
        default: break;
      }
    }
    probed.addFactAtom(ValueVector(t), probe);
    plain.addFactAtom(t);
    if (random() % 4 == 0) {  // keeps the size moving about the bucket counts
      const ValueVector v = pick();
      probed.removeAtom(v);
      plain.removeAtom(v);
    }
    ASSERT_EQ(probed.getAtoms().bucketCount(), plain.getAtoms().bucketCount()) << "step " << step;
    if (step % 500 == 0) {
      ASSERT_EQ(state(probed), state(plain)) << "step " << step;
    }
  }
  EXPECT_GT(plain.getAtoms().bucketCount(), 389u);
  EXPECT_TRUE(probed.getAtoms().lookupActive());
  EXPECT_EQ(state(probed), state(plain));
  for (int a = 0; a < 50; ++a) {
    for (int k = 0; k < 50; ++k) {
      ASSERT_EQ(probed.isFact(tuple({a, 16 * k})), plain.isFact(tuple({a, 16 * k})));
    }
  }
}

}  // namespace
