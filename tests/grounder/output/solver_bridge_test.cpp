// The solver bridge: what it leaves in the program builder (atoms, names,
// the compute statement, rules by kind and transformation, minimize
// statements), its counters, the disjunction error and the registration
// of t-atoms with the extension.
#include "grounder/output/solver_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extension/csp_constraint.h"
#include "extension/nerif_solver.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"
#include "ground_trees.h"
#include "logic_program/program_builder.h"
#include "output_fixture.h"
#include "tests/support/stub_extension.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;
using NS_MALTOR::ValueVector;

// A ground statement goes in through put, the bridge turns it into builder rules, and the tests
// then read the builder's atoms, bodies and minimize lists directly or solve the program. bridge()
// has to run before put, which uses bridge_ unchecked. Atom ids come from the order in which atoms
// are first met, a rule's body before its head, so the literal ids in the tests depend on the
// order of statements and of body literals.
class SolverBridge : public testing::Test, public output_test::StorageFixture {
 protected:
  SolverBridge() { tree_test::startBuilder(builder); }
  // A bridge over builder, initialized.
  PlenkOutput& bridge(int transExt = 0) {
    bridge_.reset(new PlenkOutput(&builder, transExt));
    bridge_->initialize(&storage, storage.getPredicates());
    return *bridge_;
  }
  void put(Object* statement) {
    // The statement is freed on return, and also when print throws, as it does for a disjunctive
    // head.
    std::unique_ptr<Object> owned(statement);
    bridge_->print(statement);
  }
  Atom* a(const std::string& text, bool negated = false) { return new Atom(negated, pred(text, 0)); }
  Conjunction* body(ObjectVector lits) { return new Conjunction(lits); }
  std::string nameOf(int atom) {
    // A negative id such as -1 turns into a huge unsigned number, so one bound check covers both
    // ends. The marker text differs from the empty name that a hidden atom has.
    const uint32_t id = static_cast<uint32_t>(atom);
    if (id >= builder.symbols.entries.size()) return "(no entry)";
    return std::string(builder.symbols.name(id));
  }
  // Stored body kinds, in body order.
  std::vector<Plenk::RuleType> bodyKinds() const {
    std::vector<Plenk::RuleType> kinds;
    for (const Plenk::BuilderBody* b : builder.bodies) kinds.push_back(b->kind());
    return kinds;
  }

  Plenk::ProgramBuilder builder;
  // Declared after builder, so it is destroyed first, while the builder it points to still exists.
  std::unique_ptr<PlenkOutput> bridge_;
};

TEST_F(SolverBridge, FalseAtomIsBuilderAtomOneComputedFalse) {
  PlenkOutput& w = bridge();
  EXPECT_EQ(w.outputKind, 0);
  EXPECT_EQ(w.getFalseAtom(), 1);
  // Two, because index 0 counts as well as the false atom at 1. The first atom printed therefore
  // gets id 2.
  ASSERT_EQ(builder.numAtoms(), 2u);
  EXPECT_EQ(builder.atoms[1]->value, Plenk::value_false);
  put(new Fact(a("p")));
  EXPECT_EQ(builder.numAtoms(), 3u);
  EXPECT_EQ(nameOf(2), "p");
}

TEST_F(SolverBridge, HiddenAtomsHaveTheEmptyName) {
  int p = pred("p", 2);
  int q = pred("q", 1);
  bridge_.reset(new PlenkOutput(&builder, 0));
  // Visibility is chosen before initialize, which is why this test does not use bridge().
  bridge_->setVisible(name("q"), 1, false);
  bridge_->initialize(&storage, storage.getPredicates());
  put(new Rule(new Atom(false, p, ValueVector{sym("a"), sym("b")}),
               body({new Atom(false, q, ValueVector{num(1)})})));
  // q(1) stands in the body, so it is numbered before p(a,b). It has an entry with an empty name,
  // not a missing one.
  EXPECT_EQ(nameOf(2), "");
  EXPECT_EQ(nameOf(3), "p(a,b)");
  // No rule derives q(1), so p(a,b) cannot hold either, leaving one answer set without atoms.
  EXPECT_EQ(tree_test::solveBuilder(builder), tree_test::AnswerSets{{}});
}

TEST_F(SolverBridge, ComputeStatementGoesIntoTheBuilder) {
  bridge();
  ObjectVector lits{a("p"), a("q", true)};
  put(new Compute(lits, 7));
  EXPECT_EQ(builder.atoms[2]->value, Plenk::value_true);
  // "not q" in the compute statement fixes q itself, atom 3, to false.
  EXPECT_EQ(builder.atoms[3]->value, Plenk::value_false);
  // p is required but has no rule.
  EXPECT_TRUE(tree_test::solveBuilder(builder).empty());
}

TEST_F(SolverBridge, TransformationFlagsChooseTheRules) {
  struct Flags {
    int transExt;
    bool choiceKept;
    bool weightKept;
  };
  // transExt 1 replaces choice rules, 2 replaces weight rules, 3 both and 0 neither. Whatever the
  // setting, the statistics and the answer sets must come out the same.
  for (const Flags& f : {Flags{0, true, true}, Flags{1, false, true}, Flags{2, true, false},
                         Flags{3, false, false}}) {
    SCOPED_TRACE(f.transExt);
    // Bodies and atoms of the previous setting would otherwise show up in bodyKinds and in the
    // atom counts.
    builder.reset(true);
    tree_test::startBuilder(builder);
    bridge(f.transExt);
    // {p, q} :- r.   h :- 3 [p = 1, q = 2, r = 1].   r.
    ObjectVector choice{a("p"), a("q")};
    std::vector<int> none;
    put(new Rule(new Aggregate(false, Aggregate::COUNT, choice, none), body({a("r")})));
    ObjectVector sum{a("p"), a("q"), a("r")};
    std::vector<int> weights{1, 2, 1};
    put(new Rule(a("h"), body({new Aggregate(false, Aggregate::SUM, 3, sum, weights)})));
    put(new Fact(a("r")));
    std::vector<Plenk::RuleType> kinds = bodyKinds();
    auto has = [&kinds](Plenk::RuleType t) {
      return std::find(kinds.begin(), kinds.end(), t) != kinds.end();
    };
    EXPECT_EQ(has(Plenk::choiceRule), f.choiceKept);
    EXPECT_EQ(has(Plenk::weightRule), f.weightKept);
    bridge_->finalize(true);
    const Plenk::RuleStats& s = *bridge_->getStatistics();
    // The two basic rules are the fact r and the rule that derives h from the atom standing for
    // the sum. Rules count in the form they had before transformation, so these numbers do not
    // depend on transExt.
    EXPECT_EQ(s.rules[Plenk::basicRule], 2);
    EXPECT_EQ(s.rules[Plenk::choiceRule], 1);
    EXPECT_EQ(s.rules[Plenk::weightRule], 1);
    EXPECT_EQ(s.rules[0] + s.rules[4], 0);
    EXPECT_EQ(s.atoms, 6);  // the false atom, r, p, q, holds, h
    // 7 is the six counted atoms plus index 0; whatever the builder holds beyond that was made by
    // transformations.
    EXPECT_EQ(s.auxAtoms, static_cast<int>(builder.numAtoms()) - 7);
    // Each transformed choice head gets an atom of its own.
    if (!f.choiceKept) {
      EXPECT_GE(s.auxAtoms, 2);
    }
    // r alone weighs 1 and r with p 2, both under the bound 3. r with q reaches 1 + 2 = 3, so h
    // holds exactly in the sets with q.
    EXPECT_EQ(tree_test::solveBuilder(builder),
              (tree_test::AnswerSets{{"r"}, {"r", "p"}, {"r", "q", "h"}, {"r", "p", "q", "h"}}));
  }
}

TEST_F(SolverBridge, MaximizeReachesTheBuilderOverComplements) {
  bridge();
  ObjectVector lits{a("p"), a("q", true)};
  std::vector<int> weights{2, 5};
  put(new Optimize(Optimize::MAXIMIZE, lits, weights));
  ASSERT_TRUE(builder.hasMinimize());
  const Plenk::WeightLitVec& m = builder.minimize.front();
  ASSERT_EQ(m.size(), 2u);
  // Maximizing p = 2 and not q = 5 equals minimizing the complements with unchanged weights: not p
  // = 2 and q = 5, where p is atom 2 and q atom 3.
  EXPECT_EQ(m[0].lit, Plenk::negLit(2));
  EXPECT_EQ(m[0].weight, 2);
  EXPECT_EQ(m[1].lit, Plenk::posLit(3));
  EXPECT_EQ(m[1].weight, 5);
  EXPECT_EQ(bridge_->getStatistics()->rules[Plenk::minimizeRule], 1);
}

TEST_F(SolverBridge, DisjunctiveHeadEndsTheRun) {
  bridge();
  std::vector<Atom*> heads{a("p"), a("q")};
  try {
    put(new Rule(new Disjunction(heads), body({})));
    FAIL() << "no error";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "Error: sorry plenk cannot handle disjunctive rules!");
  }
  // The bridge can still be finalized after the error, and the rejected rule has entered no
  // counter.
  bridge_->finalize(true);
  const Plenk::RuleStats& s = *bridge_->getStatistics();
  for (int t = 0; t < 7; ++t) EXPECT_EQ(s.rules[t], 0);
}

// ---- t-atoms -------------------------------------------------------------------

// f-term f related to a constant: f #= 1 is a seed, f #< 3 is not.
CSPConstraint tAtom(Plenk::CSPSolver& ext, int relation, int constant) {
  CSPConstraint t;
  CSPConstraint* f = new CSPConstraint();
  // Interned through ext, so t-atoms built with the same extension refer to the same f.
  f->setSymbol(ext.internSymbol("f"));
  f->isFTerm = true;
  CSPConstraint* c = new CSPConstraint();
  c->setInteger(constant);
  t.setRelation(relation, f, c);
  return t;
}

class TAtoms : public SolverBridge {
 protected:
  CSPAtom* t(const std::string& text, const CSPConstraint& expression) {
    // The predicate comes from text alone, so a second t-atom with the same text is the same atom
    // to the storage.
    return new CSPAtom(false, pred(text, 0), expression);
  }
  bool frozen(int atom) const {
    // Without incremental data the builder has no frozen list, so nothing can be frozen.
    if (!builder.incremental) return false;
    const Plenk::IdVec& f = builder.incremental->frozen;
    return std::find(f.begin(), f.end(), static_cast<uint32_t>(atom)) != f.end();
  }
};

TEST_F(TAtoms, NonSeedsAreFrozenBehindOneExtraAtom) {
  Plenk::NerifSolver ext(false, false, false, 0, false);
  // The extension is set before the bridge is initialized over this storage.
  storage.setCSPSolver(&ext);
  bridge();
  put(new Rule(a("h"), body({t("lt", tAtom(ext, CSPConstraint::LT, 3)),
                             t("ne", tAtom(ext, CSPConstraint::NEQ, 2)),
                             t("eq", tAtom(ext, CSPConstraint::EQ, 1))})));
  // lt = 2, the extra atom = 3, ne = 4, eq = 5, h = 6.
  EXPECT_TRUE(builder.hasExtraAtom);
  // lt is the first non-seed, so the extra atom is made right after it and takes 3. ne shares it
  // and moves on to 4.
  EXPECT_EQ(builder.extraAtom, 3);
  EXPECT_FALSE(builder.extraRuleAdded);
  EXPECT_EQ(nameOf(3), "dorvyExtraAtom");
  EXPECT_TRUE(frozen(2));
  EXPECT_TRUE(frozen(4));
  EXPECT_FALSE(frozen(5));
  EXPECT_EQ(ext.numTAtoms(), 3u);
  // Met again: known atoms are registered once.
  put(new Rule(a("g"), body({t("lt", tAtom(ext, CSPConstraint::LT, 3))})));
  EXPECT_EQ(ext.numTAtoms(), 3u);
  bridge_->finalize(true);
  // The false atom, lt, the extra atom, ne, eq and h make six, and g is the seventh.
  EXPECT_EQ(bridge_->getStatistics()->atoms, 7);  // and g
}

TEST_F(TAtoms, SeedsAloneMakeNoExtraAtom) {
  Plenk::NerifSolver ext(false, false, false, 0, false);
  storage.setCSPSolver(&ext);
  bridge();
  put(new Rule(a("h"), body({t("eq", tAtom(ext, CSPConstraint::EQ, 1))})));
  EXPECT_FALSE(builder.hasExtraAtom);
  // -1 stands for no extra atom.
  EXPECT_EQ(builder.extraAtom, -1);
  EXPECT_FALSE(frozen(2));
  EXPECT_EQ(ext.numTAtoms(), 1u);
}

TEST_F(TAtoms, AnotherExtensionGetsEveryTAtomAndFreezesNothing) {
  struct Recording : zorvane_test::StubExtension {
    void addConstraint(const CSPConstraint& c, int uid) override {
      // The value of a relation node is its relation, which is what the pairs below compare.
      registered.emplace_back(c.value, uid);
    }
    std::vector<std::pair<int, int>> registered;  // relation, uid
  } ext;
  storage.setCSPSolver(&ext);
  bridge();
  put(new Rule(a("h"), body({t("lt", tAtom(ext, CSPConstraint::LT, 3)),
                             t("eq", tAtom(ext, CSPConstraint::EQ, 1))})));
  // Seed and non-seed both arrive, in body order. With no extra atom in between, eq gets 3.
  EXPECT_EQ(ext.registered, (std::vector<std::pair<int, int>>{{CSPConstraint::LT, 2},
                                                              {CSPConstraint::EQ, 3}}));
  EXPECT_FALSE(builder.hasExtraAtom);
  EXPECT_FALSE(frozen(2));
}

TEST_F(TAtoms, WithoutAnExtensionTheyArePlainAtoms) {
  // Serves to intern f and is not given to the storage, so the bridge has no extension to register
  // with.
  zorvane_test::StubExtension symbols;
  bridge();
  put(new Rule(a("h"), body({t("lt", tAtom(symbols, CSPConstraint::LT, 3))})));
  put(new Fact(t("lt", tAtom(symbols, CSPConstraint::LT, 3))));
  EXPECT_FALSE(builder.hasExtraAtom);
  EXPECT_FALSE(frozen(2));
  // The fact names the same atom as the body, so lt holds and h follows.
  EXPECT_EQ(tree_test::solveBuilder(builder), (tree_test::AnswerSets{{"lt", "h"}}));
}

}  // namespace
