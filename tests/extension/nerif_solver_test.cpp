// NerifSolver state: declarations, registration, seed detection,
// initialization from the builder, printing, and evaluation of values the
// search really chose.
#include "extension/nerif_solver.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/extension/nerif_fixture.h"

namespace {

using Plenk::NerifError;
using Plenk::NerifSolver;
using zorvane_test::constantLeaf;
using zorvane_test::fTermLeaf;
using zorvane_test::intLeaf;
using zorvane_test::NerifProgram;
using zorvane_test::opNode;
using zorvane_test::relation;
using C = CSPConstraint;

// Declarations are looked up by the pair of both numbers, so (4, 1) says nothing about (4, 2).
// Declaring a pair twice is harmless.
TEST(NerifDeclarations, FTermsAndVisibility) {
  NerifSolver ext(true, true, false, 3, false);
  ext.setFTerm(4, 1);
  ext.setFTerm(4, 1);
  ext.setFTermVisibility(4, 1, true);
  // Visibility is kept apart from the declaration: (5, 0) becomes hidden although it was never
  // declared an f-term, and isFTerm(5, 1) stays false.
  ext.setFTermVisibility(5, 0, false);
  EXPECT_TRUE(ext.isFTerm(4, 1));
  EXPECT_FALSE(ext.isFTerm(4, 2));
  EXPECT_FALSE(ext.isFTerm(5, 1));
  EXPECT_TRUE(ext.isShownFTerm(4, 1));
  EXPECT_FALSE(ext.isHiddenFTerm(4, 1));
  EXPECT_TRUE(ext.isHiddenFTerm(5, 0));
  EXPECT_FALSE(ext.isShownFTerm(5, 0));
  // From here on each pair asked about counts as an f-term, even one with a negative first number,
  // so the lookup cannot depend on a declared entry.
  ext.setAllFTerms();
  EXPECT_TRUE(ext.isFTerm(99, 7));
  EXPECT_TRUE(ext.isFTerm(-3, 0));
  EXPECT_TRUE(ext.acceptModel());
  EXPECT_FALSE(ext.keepAssignment());
}

// A seed is an equality with a bare f-term on one side and an integer or plain constant on the
// other, in either order. Only such a t-atom can hand a value to its f-term, so accepting another
// shape would record a wrong one.
TEST(NerifRegistration, SeedDetection) {
  NerifSolver ext(false, false, false, 0, false);
  const int f = ext.internSymbol("f(3)");
  const int g = ext.internSymbol("g(2)");
  const int a = ext.internSymbol("a");
  struct Case {
    const char* text;
    // Builds the tree when it is tested, using the symbol ids captured from the test.
    std::function<C()> tree;
    bool seed;
  };
  const Case cases[] = {
      {"f(3) #= 5", [&] { return relation(C::EQ, fTermLeaf(f), intLeaf(5)); }, true},
      {"5 #= f(3)", [&] { return relation(C::EQ, intLeaf(5), fTermLeaf(f)); }, true},
      {"f(3) #= a", [&] { return relation(C::EQ, fTermLeaf(f), constantLeaf(a)); }, true},
      {"f(3) #= g(2)", [&] { return relation(C::EQ, fTermLeaf(f), fTermLeaf(g)); }, false},
      {"f(3) #> 5", [&] { return relation(C::GT, fTermLeaf(f), intLeaf(5)); }, false},
      {"f(3) #!= 5", [&] { return relation(C::NEQ, fTermLeaf(f), intLeaf(5)); }, false},
      {"a #= 5", [&] { return relation(C::EQ, constantLeaf(a), intLeaf(5)); }, false},
      // The grounder leaves an operator over a constant unfolded; it gives
      // no value.
      {"f(3) #= a + 1",
       [&] { return relation(C::EQ, fTermLeaf(f), opNode(C::PLUS, constantLeaf(a), intLeaf(1))); },
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(ext.isSeedTAtom(c.tree()), c.seed) << c.text;
  // Asking whether a tree is a seed is a pure query: after all the cases nothing is registered and
  // the term arrays have not grown.
  EXPECT_EQ(ext.numTAtoms(), 0u);
  EXPECT_EQ(ext.numTerms(), 0);
}

// The arrays are indexed by symbol id, so their size has to be the largest id in any registered
// tree plus one. Constants count as well as f-terms.
TEST(NerifRegistration, TermArraysCoverTheLargestSymbolId) {
  NerifSolver ext(false, false, false, 0, false);
  ext.addConstraint(relation(C::LT, fTermLeaf(2), constantLeaf(9)), 1);
  // The larger id belongs to the constant 9, which gives 9 + 1 = 10. The next tree uses id 4, fits
  // already, and must not shrink the arrays.
  EXPECT_EQ(ext.numTerms(), 10);
  ext.addConstraint(relation(C::EQ, fTermLeaf(4), intLeaf(1)), 2);
  EXPECT_EQ(ext.numTerms(), 10);
  // An ABS node has no right child to register or to walk.
  ext.addConstraint(relation(C::EQ, opNode(C::ABS, fTermLeaf(12), nullptr), intLeaf(3)), 3);
  // The id 12 sits below an operator, so the walk has to go down into the tree to reach 12 + 1 =
  // 13.
  EXPECT_EQ(ext.numTerms(), 13);
  ext.addConstraint(relation(C::EQ, fTermLeaf(4), intLeaf(1)), 2);
  // The uid 2 was registered twice and both records count, because duplicates are not dropped
  // until initialize() runs.
  EXPECT_EQ(ext.numTAtoms(), 4u);
  // Registering a seed does not give its f-term a value; that needs the seed's atom to be true.
  EXPECT_FALSE(ext.hasValue(4));
}

TEST(NerifRegistration, MalformedTreesAreRejected) {
  NerifSolver ext(false, false, false, 0, false);
  C leaf;
  leaf.setSymbol(1);
  // The root has to be a relation, so a bare symbol leaf is refused.
  EXPECT_THROW(ext.addConstraint(leaf, 1), std::invalid_argument);
  // A negative symbol id could not index the term arrays, so it is refused during registration.
  EXPECT_THROW(ext.addConstraint(relation(C::EQ, fTermLeaf(-1), intLeaf(1)), 1),
               std::invalid_argument);
  // The same malformed root is simply no seed for the query, which returns false instead of
  // throwing. The count below shows that the rejected trees left no record behind.
  EXPECT_FALSE(ext.isSeedTAtom(leaf));
  EXPECT_EQ(ext.numTAtoms(), 0u);
}

TEST(NerifInitialize, DuplicateRegistrationsKeepTheFirstRecord) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int s = p.seed(f, 2);
  // The atom s already stands for f(1) #= 2. If this later record won, f(1) would get the value 7.
  p.ext.addConstraint(relation(C::EQ, fTermLeaf(f), intLeaf(7)), s);
  EXPECT_EQ(p.ext.numTAtoms(), 2u);
  p.build();
  // A unit clause makes the seed a fact, so its value is recorded during start() and belongs to
  // level 0.
  ASSERT_TRUE(p.clause({NerifProgram::lit(s)}));
  ASSERT_TRUE(p.start());
  EXPECT_EQ(p.ext.numTAtoms(), 1u);
  ASSERT_TRUE(p.ext.hasValue(f));
  // The flag in a TermValue tells a symbolic constant (true) from an integer (false), and the
  // number is the symbol id or the integer itself.
  EXPECT_EQ(p.ext.valueOf(f), (NerifSolver::TermValue{false, 2}));
  EXPECT_EQ(p.ext.levelOf(f), 0u);
  EXPECT_TRUE(p.ext.isTAtomLiteral(NerifProgram::lit(s)));
  // Both signs of the variable must be recognized, since a t-atom becoming false matters to
  // propagation as much as one becoming true.
  EXPECT_TRUE(p.ext.isTAtomLiteral(Plenk::negLit(static_cast<Plenk::Var>(s))));
}

// Two distinct atoms seed the same f-term and both are facts. The values 1 and 2 clash, while 3
// and 3 agree, so a second seed is no conflict in itself.
TEST(NerifInitialize, SeedsTrueAtLevelZeroRecordTheirValues) {
  struct Case {
    int first, second;
    bool consistent;
  };
  for (const Case& c : {Case{1, 2, false}, Case{3, 3, true}}) {
    NerifProgram p;
    const int f = p.symbol("f(1)");
    const int s1 = p.seed(f, c.first);
    // Writing the integer on the left also checks that the value is taken from the right side of
    // the relation for either order.
    const int s2 = p.tAtom(relation(C::EQ, intLeaf(c.second), fTermLeaf(f)), "swapped");
    p.build();
    ASSERT_TRUE(p.clause({NerifProgram::lit(s1)}));
    ASSERT_TRUE(p.clause({NerifProgram::lit(s2)}));
    // A clash at level 0 leaves nothing to backtrack to, so it shows up as a false return from
    // start(), not as an exception.
    EXPECT_EQ(p.start(), c.consistent) << c.first << " " << c.second;
  }
}

TEST(NerifInitialize, SymbolicSeedValue) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int a = p.symbol("a");
  const int s = p.tAtom(relation(C::EQ, fTermLeaf(f), constantLeaf(a)), "f(1)#=a");
  p.build();
  ASSERT_TRUE(p.clause({NerifProgram::lit(s)}));
  ASSERT_TRUE(p.start());
  // The number stored is the id of a, not an integer value, and printing has to turn it back into
  // the name.
  EXPECT_EQ(p.ext.valueOf(f), (NerifSolver::TermValue{true, a}));
  EXPECT_EQ(p.assignment(), "f(1)#=a ");
}

TEST(NerifInitialize, ExtraAtomIsForcedFalseFirst) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int extra = p.extraAtom();
  const int s = p.seed(f, 1);
  const int t = p.tAtom(relation(C::GT, fTermLeaf(f), intLeaf(0)), "f(1)#>0");
  p.build();
  // The frozen t-atom may only hold while the extra atom does.
  ASSERT_TRUE(p.clause({Plenk::negLit(t), NerifProgram::lit(extra)}));
  ASSERT_TRUE(p.start());
  EXPECT_TRUE(p.solver.isFalse(NerifProgram::lit(extra)));
  // It must be false at level 0, or a backjump could free it and let t hold again.
  EXPECT_EQ(p.solver.level(static_cast<Plenk::Var>(extra)), 0u);
  ASSERT_TRUE(p.solver.propagate());
  EXPECT_TRUE(p.solver.isFalse(NerifProgram::lit(t)));
  // With t false, the regular nogood rules out f(1) = 1.
  EXPECT_TRUE(p.solver.isFalse(NerifProgram::lit(s)));
}

TEST(NerifInitialize, ExtraAtomThatMustHoldFails) {
  NerifProgram p;
  const int extra = p.extraAtom();
  p.build();
  // The unit clause makes the extra atom a fact before start() tries to make it false, so
  // initialization has to report failure.
  ASSERT_TRUE(p.clause({NerifProgram::lit(extra)}));
  EXPECT_FALSE(p.start());
}

TEST(NerifInitialize, UnnamedAtomsTakeTheBuildersLiteral) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int s = p.seed(f, 1);
  // Neither atom has a name, so both lie beyond the symbol table; merged
  // was made equivalent to rep by preprocessing.
  const uint32_t rep = p.builder.newAtom();
  const uint32_t merged = p.builder.newAtom();
  p.ext.addConstraint(relation(C::GE, fTermLeaf(f), intLeaf(1)), static_cast<int>(rep));
  p.ext.addConstraint(relation(C::LE, fTermLeaf(f), intLeaf(1)), static_cast<int>(merged));
  // Checks the premise of the test: the symbol table ends before rep, so neither atom has an entry
  // and the literal has to come from the builder's atoms.
  ASSERT_LE(p.builder.symbols.entries.size(), size_t{rep});
  p.build();
  // The override comes after build(), which has just given each atom its own literal. Reading the
  // merged atom's literal without following atomMap to rep would make f(1) #<= 1 false.
  p.builder.atoms[merged]->lit = Plenk::falseLiteral;
  p.builder.atomMap[merged] = rep;
  ASSERT_TRUE(p.clause({NerifProgram::lit(s)}));
  ASSERT_TRUE(p.start());
  EXPECT_TRUE(p.ext.isTAtomLiteral(NerifProgram::lit(static_cast<int>(rep))));
  // The variable numbered like the merged atom exists in the solver, but its t-atom is now tied to
  // the literal of rep, so that variable must not count as a t-atom.
  EXPECT_FALSE(p.ext.isTAtomLiteral(NerifProgram::lit(static_cast<int>(merged))));
  // Sharing a literal does not make two t-atoms duplicates. Both records stay next to the seed,
  // because their uids differ.
  EXPECT_EQ(p.ext.numTAtoms(), 3u);
  // With f(1) = 1 both 1 >= 1 and 1 <= 1 hold, so the two t-atoms agree on the literal they share.
  EXPECT_TRUE(p.solver.isTrue(NerifProgram::lit(static_cast<int>(rep))));
  EXPECT_TRUE(p.solver.propagate());
}

TEST(NerifInitialize, AtomsWithoutVariableUseTheConstantLiterals) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int s = p.seed(f, 1);
  const int t = p.tAtom(relation(C::NEQ, fTermLeaf(f), intLeaf(1)), "f(1)#!=1");
  p.build();
  // Preprocessing left the seed a fact and the t-atom false.
  p.builder.symbols.entries[s].lit = Plenk::trueLiteral;
  p.builder.symbols.entries[t].lit = Plenk::falseLiteral;
  ASSERT_TRUE(p.start());
  // The constant true literal is never assigned by the search, so initialization itself has to
  // notice that the seed holds and record the value.
  EXPECT_TRUE(p.ext.hasValue(f));
  EXPECT_TRUE(p.solver.propagate());

  // The same with the t-atom a fact: inconsistent.
  NerifProgram q;
  const int g = q.symbol("g");
  const int sg = q.seed(g, 1);
  const int tg = q.tAtom(relation(C::NEQ, fTermLeaf(g), intLeaf(1)), "g#!=1");
  q.build();
  q.builder.symbols.entries[sg].lit = Plenk::trueLiteral;
  q.builder.symbols.entries[tg].lit = Plenk::trueLiteral;
  // The value 1 makes 1 != 1 false, yet the t-atom's literal is constantly true, so no assignment
  // can repair it and start() fails.
  EXPECT_FALSE(q.start());
}

TEST(NerifInitialize, FTermWithoutSeedsMakesItsTAtomsFalseWithoutReason) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int t = p.tAtom(relation(C::LE, fTermLeaf(f), intLeaf(3)), "f(1)#<=3");
  p.build();
  ASSERT_TRUE(p.start());
  // No seed means f(1) can never get a value, so the t-atom cannot hold and is settled before any
  // decision.
  EXPECT_TRUE(p.solver.isFalse(NerifProgram::lit(t)));
  // A reason would list the false seeds of f(1). There are none, so the literal is forced with a
  // null reason.
  EXPECT_TRUE(p.solver.reason(static_cast<Plenk::Var>(t)).isNull());
}

TEST(NerifInitialize, TAtomsWithoutFTermsAreDecidedAtOnce) {
  NerifProgram p;
  const int a = p.symbol("a");
  const int b = p.symbol("b");
  const int t1 = p.tAtom(relation(C::LT, intLeaf(2), intLeaf(3)), "2#<3");
  const int t2 = p.tAtom(relation(C::EQ, constantLeaf(a), constantLeaf(b)), "a#=b");
  const int t3 = p.tAtom(relation(C::NEQ, constantLeaf(a), intLeaf(0)), "a#!=0");
  p.build();
  ASSERT_TRUE(p.start());
  // Nothing here waits for a seed: 2 < 3 holds, two different constants are unequal, and a
  // constant differs from an integer. The last case is an ordinary inequality, not an error.
  EXPECT_TRUE(p.solver.isTrue(NerifProgram::lit(t1)));
  EXPECT_TRUE(p.solver.isFalse(NerifProgram::lit(t2)));
  EXPECT_TRUE(p.solver.isTrue(NerifProgram::lit(t3)));
}

TEST(NerifInitialize, RequiresTheSolver) {
  NerifSolver ext(false, false, false, 0, false);
  Plenk::ProgramBuilder b;
  b.startProgram(nullptr, 0);
  // The call to setSolver() has to come before initialize(), and leaving it out is reported as a
  // misuse of the interface instead of a failed initialization.
  EXPECT_THROW(ext.initialize(b), std::logic_error);
}

TEST(NerifPrinting, VisibleValuesInSymbolIdOrder) {
  struct Case {
    const char* what;
    bool hideAll;
    bool fShown;
    bool gHidden;
    const char* expected;
  };
  // Without directives each f-term that has a value is printed. Hiding all leaves those marked as
  // shown, and a hidden one drops out alone. Each printed value is followed by a space.
  const Case cases[] = {
      {"no directives", false, false, false, "f(1)#=3 a#=7 g#=b "},
      {"hide all, f(1) shown", true, true, false, "f(1)#=3 "},
      {"g hidden", false, false, true, "f(1)#=3 a#=7 "},
      {"hide all", true, false, false, ""},
  };
  for (const Case& c : cases) {
    NerifProgram p;
    const int f = p.symbol("f(1)");
    const int a = p.symbol("a");  // an f-term named like a constant
    const int g = p.symbol("g");
    // This symbol occurs only as the value of g and has no value of its own, so it never gets an
    // entry in the output.
    const int b = p.symbol("b");
    if (c.hideAll) p.ext.hideAllFTerms();
    const int s1 = p.tAtom(relation(C::EQ, fTermLeaf(f, c.fShown), intLeaf(3)), "s1");
    const int s2 = p.tAtom(relation(C::EQ, intLeaf(7), fTermLeaf(a)), "s2");
    const int s3 = p.tAtom(relation(C::EQ, fTermLeaf(g, false, c.gHidden), constantLeaf(b)), "s3");
    const int h = p.symbol("h");
    p.seed(h, 1);  // h gets no value: never printed
    p.build();
    // The facts are added in a different order from the symbol ids, so output that followed the
    // order of recording would fail the comparison.
    for (int s : {s3, s1, s2}) ASSERT_TRUE(p.clause({NerifProgram::lit(s)}));
    ASSERT_TRUE(p.start());
    EXPECT_EQ(p.assignment(), c.expected) << c.what;
    testing::internal::CaptureStdout();
    p.ext.printAssignment();
    // The printing call must give exactly the text of appendAssignment(), with no line break
    // added.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.what;
  }
}

TEST(NerifPrinting, NothingWithoutTAtoms) {
  NerifProgram p;
  p.atom("a");
  p.build();
  ASSERT_TRUE(p.start());
  // Variable 1 belongs to the plain atom a, so it must not be mistaken for a t-atom.
  EXPECT_FALSE(p.ext.isTAtomLiteral(NerifProgram::lit(1)));
  EXPECT_EQ(p.assignment(), "");
}

TEST(NerifPrinting, ConstraintText) {
  NerifSolver ext(false, false, false, 0, false);
  const int f = ext.internSymbol("f(1)");
  const int g = ext.internSymbol("g");
  const C lt = relation(C::LT, opNode(C::PLUS, fTermLeaf(f), intLeaf(2)), fTermLeaf(g));
  // Children are labelled a and b at the same indent whatever their depth. An operator ends its
  // own text with a line break, which accounts for the blank line after it.
  EXPECT_EQ(ext.constraintText(lt),
            "relation: <\n a: operator: +\n a: f(1)\n b: int(2)\n\n b: g\n");
  const C abs = relation(C::GE, opNode(C::ABS, fTermLeaf(f), nullptr), intLeaf(-4));
  // The missing right child of ABS prints as an empty b entry, so the printer has to accept a null
  // child.
  EXPECT_EQ(ext.constraintText(abs), "relation: >=\n a: operator: abs\n a: f(1)\n b: \n\n b: int(-4)\n");
  // A freshly constructed node has had no setter called on it. It is printed as an unknown type
  // instead of raising an error.
  C none;
  EXPECT_EQ(ext.constraintText(none), "unknown CSPConstraint type 4\n");
  testing::internal::CaptureStderr();
  ext.printConstraint(lt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ext.constraintText(lt));
  EXPECT_EQ(NerifSolver::valueToString({true, 5}), "<true,5>");
  EXPECT_EQ(NerifSolver::valueToString({false, -2}), "<false,-2>");
}

TEST(NerifEvaluation, CompareValues) {
  using V = NerifSolver::TermValue;
  // The symbol symTwo carries the same number as the integer two, so comparing numbers without the
  // flag would wrongly call them equal.
  const V two{false, 2}, three{false, 3}, symTwo{true, 2};
  struct Case {
    V a;
    int rel;
    V b;
    bool expected;
  };
  const Case cases[] = {
      {two, C::EQ, two, true},      {two, C::EQ, three, false},   {two, C::NEQ, three, true},
      {two, C::NEQ, two, false},    {two, C::LE, two, true},      {three, C::LE, two, false},
      {two, C::LT, three, true},    {two, C::LT, two, false},     {two, C::GE, two, true},
      {two, C::GE, three, false},   {three, C::GT, two, true},    {two, C::GT, two, false},
      {symTwo, C::EQ, two, false},  {symTwo, C::NEQ, two, true},  {symTwo, C::EQ, symTwo, true},
      {V{false, INT_MIN}, C::LT, V{false, INT_MAX}, true},
  };
  // The table ends with INT_MIN < INT_MAX, which a comparison by subtraction would get wrong,
  // because the difference does not fit in an int.
  for (const Case& c : cases) {
    EXPECT_EQ(NerifSolver::compareValues(c.a, c.rel, c.b), c.expected)
        << NerifSolver::valueToString(c.a) << " " << c.rel << " " << NerifSolver::valueToString(c.b);
  }
  const std::string mixed =
      "ERROR: trying to compare arithmetic constant with non-arithmetic constant MAKES NO SENSE "
      "RIGHT NOW!!! Aborting.";
  // A symbol and an integer can be equal or different, but they have no order. All four ordering
  // relations must therefore throw, while EQ and NEQ gave a result above.
  for (int rel : {C::LE, C::LT, C::GE, C::GT}) {
    try {
      NerifSolver::compareValues(symTwo, rel, three);
      ADD_FAILURE() << rel;
    } catch (const NerifError& e) {
      EXPECT_EQ(e.what(), mixed);
    }
  }
  // These codes stand for no relation, on either side of the valid range. The message has to carry
  // the offending number.
  for (int rel : {6, 100, -1}) {
    try {
      NerifSolver::compareValues(two, rel, two);
      ADD_FAILURE() << rel;
    } catch (const NerifError& e) {
      EXPECT_EQ(e.what(), "INTERNAL ERROR: unknown comparison operator " + std::to_string(rel));
    }
  }
  testing::internal::CaptureStderr();
  // Two symbols are ordered by their ids, here 2 < 3, and not by their names. The result is still
  // returned, with the warning on standard error.
  EXPECT_TRUE(NerifSolver::compareValues(symTwo, C::LT, V{true, 3}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: comparison between non-arithmetic constants should be lexicographic but is "
            "NOT!!!\n");
}

// f(1) = value (from a fact seed) and g = 2 (likewise); the t-atom given is
// evaluated by the first propagation of initialize.
struct EvalCase {
  // Serves both as the name of the t-atom and as the label in failure messages.
  const char* what;
  int fValue;
  // Receives the ids of f(1), g and a, because these symbols are created anew for each case inside
  // runEvalCase().
  std::function<C(int f, int g, int a)> tree;
  int truth;            // 1 true, 0 false, -1 an error
  const char* message;  // the error's message
};

// Both seeds are facts, so f(1) and g have values as soon as start() runs and the t-atom is
// evaluated there, not merely tried. An error case must throw out of start(), and any other case
// must leave the t-atom assigned.
void runEvalCase(const EvalCase& c) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  const int g = p.symbol("g");
  const int a = p.symbol("a");
  const int sf = p.seed(f, c.fValue);
  const int sg = p.seed(g, 2);
  const int t = p.tAtom(c.tree(f, g, a), c.what);
  p.build();
  ASSERT_TRUE(p.clause({NerifProgram::lit(sf)}));
  ASSERT_TRUE(p.clause({NerifProgram::lit(sg)}));
  if (c.truth < 0) {
    try {
      p.start();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const NerifError& e) {
      EXPECT_EQ(e.what(), std::string(c.message)) << c.what;
    }
    return;
  }
  ASSERT_TRUE(p.start()) << c.what;
  // Both signs are checked because an unassigned t-atom is neither true nor false. With one check
  // alone, a case could pass without any evaluation.
  EXPECT_EQ(p.solver.isTrue(NerifProgram::lit(t)), c.truth == 1) << c.what;
  EXPECT_EQ(p.solver.isFalse(NerifProgram::lit(t)), c.truth == 0) << c.what;
}

// Sums, differences and products wrap around, but a quotient that does not fit, INT_MIN / -1, is
// an error like division by zero. An abs node fails even over an integer, and comparing f(1) for
// equality with a symbol is just false.
TEST(NerifEvaluation, ValuesTheSearchChose) {
  auto F = [](int id) { return fTermLeaf(id); };
  const EvalCase cases[] = {
      {"f(1) * 3 - g #= 13", 5,
       [&](int f, int g, int) {
         // With f(1) = 5 and g = 2 this is 5 * 3 - 2 = 13.
         return relation(C::EQ, opNode(C::MINUS, opNode(C::TIMES, F(f), intLeaf(3)), F(g)),
                         intLeaf(13));
       },
       1, ""},
      {"-7 / g #= -3 (truncated toward zero)", 0,
       [&](int, int g, int) { return relation(C::EQ, opNode(C::DIVIDE, intLeaf(-7), F(g)), intLeaf(-3)); },
       1, ""},
      {"f(1) + 1 wraps around", INT_MAX,
       [&](int f, int, int) {
         // INT_MAX + 1 has to come out as INT_MIN, which plain signed addition in C++ does not
         // guarantee.
         return relation(C::EQ, opNode(C::PLUS, F(f), intLeaf(1)), intLeaf(INT_MIN));
       },
       1, ""},
      {"f(1) - 1 wraps around", INT_MIN,
       [&](int f, int, int) {
         // INT_MIN - 1 becomes INT_MAX, so the result is positive although f(1) is the smallest
         // int.
         return relation(C::GT, opNode(C::MINUS, F(f), intLeaf(1)), intLeaf(0));
       },
       1, ""},
      {"f(1) * g wraps around", 1 << 30,
       [&](int f, int g, int) {
         // The product 2^30 * 2 is 2^31, one more than INT_MAX, and wraps to INT_MIN.
         return relation(C::EQ, opNode(C::TIMES, F(f), F(g)), intLeaf(INT_MIN));
       },
       1, ""},
      {"f(1) #> g", 1, [&](int f, int g, int) { return relation(C::GT, F(f), F(g)); }, 0, ""},
      {"f(1) / 0", 3,
       [&](int f, int, int) { return relation(C::EQ, opNode(C::DIVIDE, F(f), intLeaf(0)), intLeaf(1)); },
       -1, "error: arithmetic operator 4 divides 3 by zero. Aborting."},
      {"f(1) / -1 overflows", INT_MIN,
       [&](int f, int, int) { return relation(C::EQ, opNode(C::DIVIDE, F(f), intLeaf(-1)), intLeaf(1)); },
       -1, "error: arithmetic operator 4 overflows on -2147483648 / -1. Aborting."},
      {"abs(f(1))", 3,
       [&](int f, int, int) { return relation(C::EQ, opNode(C::ABS, F(f), nullptr), intLeaf(3)); },
       -1, "internal error: abs() not correctly handled yet 0"},
      {"a + 1", 3,
       [&](int, int, int a) {
         // One symbolic operand is enough to fail. The message prints both operands, the symbol by
         // its name and the integer as int(1).
         return relation(C::EQ, opNode(C::PLUS, constantLeaf(a), intLeaf(1)), intLeaf(3));
       },
       -1, "error: arithmetic operator 1 applied to non-arithmetic constants a and int(1). Aborting."},
      {"abs(a)", 3,
       [&](int, int, int a) {
         // The absent second operand shows up as empty text in the message, so building it must
         // not read the null child.
         return relation(C::EQ, opNode(C::ABS, constantLeaf(a), nullptr), intLeaf(3));
       },
       -1, "error: arithmetic operator 0 applied to non-arithmetic constants a and . Aborting."},
      {"unknown operator", 3,
       [&](int f, int, int) { return relation(C::EQ, opNode(7, F(f), intLeaf(1)), intLeaf(3)); },
       -1, "internal error: unknown operator 7"},
      {"a #< f(1)", 3, [&](int f, int, int a) { return relation(C::LT, constantLeaf(a), F(f)); }, -1,
       "ERROR: trying to compare arithmetic constant with non-arithmetic constant MAKES NO SENSE "
       "RIGHT NOW!!! Aborting."},
      {"f(1) #= a", 3, [&](int f, int, int a) { return relation(C::EQ, F(f), constantLeaf(a)); }, 0, ""},
      {"relation inside a side", 3,
       [&](int f, int g, int) {
         // The inner relation is well formed by itself; the error comes from using it as an
         // operand, where a value is expected.
         CSPConstraint* inner = new CSPConstraint;
         inner->setRelation(C::EQ, F(f), F(g));
         return relation(C::EQ, inner, intLeaf(1));
       },
       -1, "internal error: relation in the scope of a non-Herbrand relation!"},
      {"unset node", 3, [&](int, int, int) { return relation(C::EQ, new CSPConstraint, intLeaf(1)); },
       -1, "internal error: unknown TermExpression type 4"},
      {"unknown relation", 3, [&](int f, int, int) { return relation(9, F(f), intLeaf(1)); }, -1,
       "INTERNAL ERROR: unknown comparison operator 9"},
  };
  for (const EvalCase& c : cases) runEvalCase(c);
}

TEST(NerifEvaluation, UnknownNodeTypeInAnOpenTAtom) {
  NerifProgram p;
  const int f = p.symbol("f(1)");
  // This seed is not made a fact, so f(1) stays open and the t-atom is not evaluated with recorded
  // values.
  p.seed(f, 1);
  CSPConstraint* bad = new CSPConstraint;
  // The field is set directly to produce a type the solver does not know. Registration accepts the
  // tree, and the error appears in start().
  bad->type = 17;
  p.tAtom(relation(C::EQ, fTermLeaf(f), bad), "bad");
  p.build();
  try {
    p.start();
    ADD_FAILURE() << "no error";
  } catch (const NerifError& e) {
    // The wording differs from the "unknown TermExpression type" error of the evaluation cases, so
    // this one comes from another check, made while the t-atom is still open.
    EXPECT_STREQ(e.what(), "internal error: unknown term type 17");
  }
}

TEST(NerifDebug, TracesGoToStandardError) {
  testing::internal::CaptureStderr();
  {
    // Constructing the extension with debug on sets the global flag nerifDebug. The inner block
    // destroys the program before the captured text is read.
    NerifProgram p(true);
    EXPECT_TRUE(Plenk::nerifDebug);
    p.ext.setFTerm(3, 1);
    const int f = p.symbol("f(1)");
    const int s = p.seed(f, 2);
    p.tAtom(relation(C::LT, fTermLeaf(f), intLeaf(5)), "f(1)#<5");
    p.build();
    ASSERT_TRUE(p.start());
    // Deciding the seed records f(1) = 2 and makes 2 < 5 true, and the undoUntil(0) below then
    // produces the backjump and undo traces.
    ASSERT_TRUE(p.solver.assume(NerifProgram::lit(s)));
    ASSERT_TRUE(p.solver.propagate());
    p.solver.undoUntil(0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* line :
       {"NerifSolver::setFTerm(3,1)", "n_terms now 1", "addConstraint:", "------------------",
        "seed t-atom detected; fterm=0; val=<false,2>", "in NerifSolver::initialize()",
        "atom/variable mapping", "propagate() --->", "recording assignment: term f(1)",
        "in NerifSolver::bruteForcePropagate()", "making t-atom f(1)#<5 true",
        "Backjump to level(+1?) 0", "undoing assignment to term #0"}) {
    // Each text is searched for on its own, so the test checks that the traces appear but not
    // their order or what stands between them.
    EXPECT_NE(err.find(line), std::string::npos) << line;
  }
  // The flag is shared by all instances. A new extension without debug has to clear it, or later
  // tests would go on tracing.
  NerifSolver quiet(false, false, false, 0, false);
  EXPECT_FALSE(Plenk::nerifDebug);
}

}  // namespace
