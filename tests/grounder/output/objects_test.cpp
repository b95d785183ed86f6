// The ground objects: ownership of their trees, uids and signs, aggregate
// bounds, the facts a Domain takes, and CSP atoms.
#include "grounder/output/objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grounder/base/domain.h"
#include "output_fixture.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;
using NS_MALTOR::Domain;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

// Counts destroyed atoms.
struct CountedAtom : Atom {
  // The counter is only pointed to, so it must outlive the atom. Each atom carries the single
  // integer argument 1, and by default no domain.
  CountedAtom(int* deleted, Domain* domain = nullptr, bool negated = false)
      : Atom(negated, domain, 0, ValueVector{Value(Value::INT, 1)}), deleted(deleted) {}
  ~CountedAtom() override { ++*deleted; }
  int* deleted;
};

// Five counted atoms go into the rule: two sum elements, one body literal and two heads. The
// second block adds four, one each in the optimize, compute, fact and integrity statements, which
// brings the total to 9. The DeltaObject is not counted.
TEST(GroundObjects, CompositesDeleteTheirWholeTree) {
  int deleted = 0;
  {
    ObjectVector elements{new CountedAtom(&deleted), new CountedAtom(&deleted)};
    std::vector<int> weights{1, 2};
    ObjectVector body{new CountedAtom(&deleted),
                      new Aggregate(false, Aggregate::SUM, 1, elements, weights)};
    std::vector<Atom*> heads{new CountedAtom(&deleted), new CountedAtom(&deleted)};
    std::unique_ptr<Object> rule(new Rule(new Disjunction(heads), new Conjunction(body)));
    // The constructors move the pointers out and leave the callers' vectors empty, so each child
    // has a single owner.
    EXPECT_TRUE(elements.empty() && weights.empty() && body.empty() && heads.empty());
  }
  EXPECT_EQ(deleted, 5);
  {
    ObjectVector lits{new CountedAtom(&deleted)};
    std::vector<int> weights{3};
    Optimize o(Optimize::MINIMIZE, lits, weights);
    ObjectVector more{new CountedAtom(&deleted)};
    Compute c(more, 1);
    Fact f(new CountedAtom(&deleted));
    ObjectVector body{new CountedAtom(&deleted), new DeltaObject()};
    Integrity i(new Conjunction(body));
  }
  EXPECT_EQ(deleted, 9);
}

// The sign comes from the negated flag when getSignedUid is called, so a uid assigned later is
// covered: 4 reads as -4 on the negated atom and as 4 on the plain aggregate.
TEST(GroundObjects, UidStartsAtZeroAndSignFollowsNegation) {
  Atom a(true, 0);
  Aggregate g(false, Aggregate::COUNT);
  DeltaObject d;
  EXPECT_EQ(a.uid, 0);
  EXPECT_EQ(g.uid, 0);
  EXPECT_EQ(d.uid, 0);
  a.uid = 4;
  g.uid = 4;
  EXPECT_EQ(a.getSignedUid(), -4);
  EXPECT_EQ(g.getSignedUid(), 4);
}

// The place of the bound among the arguments decides its meaning: before the literals it is the
// lower one, after the weights the upper one. In bounds, 1 marks a lower and 2 an upper bound, so
// both give 3. A bound that is not given stays 0.
TEST(GroundObjects, AggregateBoundsByConstructor) {
  struct Case {
    int form;  // 0 both, 1 lower, 2 upper, 3 none, 4 empty
    int bounds, lower, upper;
    size_t literals;
  };
  const Case cases[] = {
      {0, 3, 2, 5, 1}, {1, 1, 2, 0, 1}, {2, 2, 0, 5, 1}, {3, 0, 0, 0, 1}, {4, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    ObjectVector lits{new Atom(false, 0)};
    std::vector<int> w{1};
    std::unique_ptr<Aggregate> a;
    switch (c.form) {
      case 0: a = std::make_unique<Aggregate>(true, Aggregate::SUM, 2, lits, w, 5); break;
      case 1: a = std::make_unique<Aggregate>(true, Aggregate::SUM, 2, lits, w); break;
      case 2: a = std::make_unique<Aggregate>(true, Aggregate::SUM, lits, w, 5); break;
      case 3: a = std::make_unique<Aggregate>(true, Aggregate::SUM, lits, w); break;
      // This constructor takes no literals, so the atom made for the case has no owner and must be
      // deleted by hand.
      default: a = std::make_unique<Aggregate>(true, Aggregate::SUM); delete lits[0]; break;
    }
    SCOPED_TRACE(c.form);
    EXPECT_EQ(a->bounds, c.bounds);
    EXPECT_EQ(a->lower, c.lower);
    EXPECT_EQ(a->upper, c.upper);
    EXPECT_EQ(a->literals.size(), c.literals);
    EXPECT_EQ(a->weights.size(), c.literals);
    EXPECT_TRUE(a->negated);
    EXPECT_EQ(a->type, 15);
  }
}

class AddDomain : public testing::Test {
 protected:
  // All atoms share the fixture's domain and differ only in their integer argument, which is how
  // the expectations tell them apart.
  Atom* atom(int n, bool negated = false) {
    return new Atom(negated, &domain, 0, ValueVector{Value(Value::INT, n)});
  }
  bool fact(int n) { return domain.isFact(ValueVector{Value(Value::INT, n)}); }
  bool possible(int n) { return domain.inDomain(ValueVector{Value(Value::INT, n)}); }
  Domain domain;
};

// The statements are temporaries that die with their atoms at the end of each line, so the later
// checks see only what the domain itself kept.
TEST_F(AddDomain, OnlyTheAtomHeadOfAFactBecomesAFact) {
  Fact(atom(1)).addDomain(true);
  Fact(atom(2)).addDomain(false);
  Fact(atom(3, true)).addDomain(true);
  ObjectVector body{atom(40)};
  Rule(atom(4), new Conjunction(body)).addDomain(true);
  std::vector<Atom*> heads{atom(5), atom(6)};
  Fact(new Disjunction(heads)).addDomain(true);
  ObjectVector elems{atom(7), atom(8, true)};
  std::vector<int> w{1, 1};
  Fact(new Aggregate(false, Aggregate::COUNT, 1, elems, w)).addDomain(true);
  ObjectVector ibody{atom(9)};
  Integrity(new Conjunction(ibody)).addDomain(true);

  struct Expect {
    int n;
    bool fact, possible;
  };
  // Atom 1 alone becomes a fact; 2 is the same statement with false passed. The rule head 4, the
  // disjunction's 5 and 6 and the positive element 7 are merely possible. The negated 3 and 8 and
  // the body atoms 40 and 9 leave no trace.
  const Expect expected[] = {{1, true, true},   {2, false, true},  {3, false, false},
                             {4, false, true},  {40, false, false}, {5, false, true},
                             {6, false, true},  {7, false, true},  {8, false, false},
                             {9, false, false}};
  for (const Expect& e : expected) {
    EXPECT_EQ(fact(e.n), e.fact) << e.n;
    EXPECT_EQ(possible(e.n), e.possible) << e.n;
  }
}

// The original expression is deleted before the atom's is read, and the atom is destroyed before
// the second copy is read. Copying must therefore duplicate the left and right operands too, as a
// shared pointer to them could dangle.
TEST(GroundObjects, CSPAtomOwnsACopyOfItsExpression) {
  auto* expression = new CSPConstraint;
  auto* left = new CSPConstraint;
  auto* right = new CSPConstraint;
  left->setSymbol(0);
  right->setInteger(3);
  expression->setRelation(CSPConstraint::LE, left, right);
  auto atom = std::make_unique<CSPAtom>(false, 2, ValueVector{}, *expression);
  delete expression;
  ASSERT_NE(atom->expression.right, nullptr);
  EXPECT_EQ(atom->expression.right->getInteger(), 3);
  EXPECT_EQ(atom->expression.value, CSPConstraint::LE);
  CSPConstraint copy = atom->expression;
  atom.reset();
  EXPECT_EQ(copy.left->getSymbol(), 0);
}

}  // namespace
