// The numeric Lparse writer: exact text of every line form and of the
// closing part, its counters, and that our own reader takes what it
// writes.
#include "grounder/output/lparse_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/output/objects.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/read_error.h"
#include "output_fixture.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;
using NS_MALTOR::ValueVector;

// Statements go in through put between start and finish, and everything the writer emits gathers
// in one string stream. That lets a test compare the whole text at once, or read the counters
// directly from the writer.
class LparseWriter : public testing::Test, public output_test::StorageFixture {
 protected:
  LparseWriter() : writer(&text) {}
  void start() { writer.initialize(&storage, storage.getPredicates()); }
  // print, then delete the statement.
  void put(Object* statement) {
    // Takes over the raw pointer, so the tree is gone when put returns. The closing part is
    // written later by finish, so it has to come from what the writer recorded itself, not from
    // the statements.
    std::unique_ptr<Object> owned(statement);
    writer.print(statement);
  }
  // Returns an unowned raw atom. It must be handed to an enclosing object, which then deletes it.
  Atom* a(const std::string& name, bool negated = false) { return new Atom(negated, pred(name, 0)); }
  // Taken by value so that a braced list can be passed: the tree constructors empty the vector
  // they are given and so need a named one.
  Conjunction* body(ObjectVector lits) { return new Conjunction(lits); }
  std::string finish() {
    writer.finalize(true);
    return text.str();
  }

  // Declared before writer, which holds its address, so the stream is built first and destroyed
  // last.
  std::ostringstream text;
  SmodelsOutput writer;
};

// Number 1 is taken by the false atom, so program atoms start at 2. A rule's body is numbered
// before its head: b gets 2 and a gets 3, hence "1 3 1 1 2" for a :- not b. The symbol table still
// lists a first. The single auxiliary atom counted is the false atom, which also stands under B-.
TEST_F(LparseWriter, TwoRulesOfAnEvenLoop) {
  int pa = pred("a", 0);
  int pb = pred("b", 0);
  start();
  put(new Rule(new Atom(false, pa), body({new Atom(true, pb)})));
  put(new Rule(new Atom(false, pb), body({new Atom(true, pa)})));
  EXPECT_EQ(finish(), "1 3 1 1 2\n1 2 1 1 3\n0\n3 a\n2 b\n0\nB+\n0\nB-\n1\n0\n1\n");
  EXPECT_EQ(writer.outputKind, 1);
  EXPECT_EQ(writer.rules, 2u);
  EXPECT_EQ(writer.atoms, 2u);
  EXPECT_EQ(writer.auxAtoms, 1u);
}

TEST_F(LparseWriter, EmptyProgram) {
  start();
  EXPECT_EQ(finish(), "0\n0\nB+\n0\nB-\n1\n0\n1\n");
}

// Without initialize no number is set aside for the false atom, so B- stays empty and auxAtoms is
// 0.
TEST_F(LparseWriter, FinalizeWithoutInitializeHasNoFalseAtom) {
  EXPECT_EQ(finish(), "0\n0\nB+\n0\nB-\n0\n1\n");
  EXPECT_EQ(writer.auxAtoms, 0u);
}

// With false, finalize leaves out the symbol table, the compute sets and the model count. Only the
// rule line is in the text.
TEST_F(LparseWriter, FinalizeOfAStepWritesNothing) {
  start();
  put(new Fact(a("p")));
  writer.finalize(false);
  EXPECT_EQ(text.str(), "1 2 0 0\n");
}

// One direct call of a print function and the line it must give. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct LineCase {
  const char* name;
  std::function<void(SmodelsOutput&)> call;
  const char* line;
};

// The calls take positive literals before negative ones, but the lines put the negative ones
// first, and weights follow the same order. Weight, for example, passes {5, 6} and {7} with
// weights {1, 2} and {3}, and writes 7 5 6 and then 3 1 2. A negative bound is written as 0.
const LineCase lineCases[] = {
    {"Basic", [](SmodelsOutput& w) { w.printBasicRule(4, {5, 6}, {7}); }, "1 4 3 1 7 5 6\n"},
    {"Fact", [](SmodelsOutput& w) { w.printBasicRule(4, {}, {}); }, "1 4 0 0\n"},
    {"Constraint", [](SmodelsOutput& w) { w.printConstraintRule(4, 2, {5}, {6, 7}); },
     "2 4 3 2 2 6 7 5\n"},
    {"ConstraintNegativeBound", [](SmodelsOutput& w) { w.printConstraintRule(4, -1, {5}, {}); },
     "2 4 1 0 0 5\n"},
    {"Choice", [](SmodelsOutput& w) { w.printChoiceRule({4, 5}, {6}, {7}); },
     "3 2 4 5 2 1 7 6\n"},
    {"Weight", [](SmodelsOutput& w) { w.printWeightRule(4, 3, {5, 6}, {7}, {1, 2}, {3}); },
     "5 4 3 3 1 7 5 6 3 1 2\n"},
    {"WeightNegativeBound", [](SmodelsOutput& w) { w.printWeightRule(4, -3, {5}, {}, {2}, {}); },
     "5 4 0 1 0 5 2\n"},
    {"Minimize", [](SmodelsOutput& w) { w.printMinimizeRule({5}, {6, 7}, {4}, {2, 3}); },
     "6 0 3 2 6 7 5 2 3 4\n"},
    // Negative weights move onto the complements with their magnitude:
    // kept negative literals, then the moved positive ones, and so on.
    {"MinimizeNegativeWeights",
     [](SmodelsOutput& w) { w.printMinimizeRule({5, 8}, {6, 7}, {-4, 1}, {2, -3}); },
     "6 0 4 2 6 5 8 7 2 4 1 3\n"},
    {"Disjunctive", [](SmodelsOutput& w) { w.printDisjunctiveRule({4, 5}, {6}, {}); },
     "8 2 4 5 1 0 6\n"},
};

class LparseLine : public testing::TestWithParam<LineCase> {};

// Uses a fresh writer that is never initialized, so the text holds nothing but the line under
// test.
TEST_P(LparseLine, IsWrittenExactly) {
  std::ostringstream text;
  SmodelsOutput w(&text);
  GetParam().call(w);
  EXPECT_EQ(text.str(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Forms, LparseLine, testing::ValuesIn(lineCases),
                         [](const testing::TestParamInfo<LineCase>& i) { return i.param.name; });

// A minimize line is not counted as a rule, which leaves 5 of the 6 lines. The constraint and
// choice lines both raise countAggregates, while the weight line raises sumAggregates.
TEST_F(LparseWriter, CountersByLineKind) {
  writer.printBasicRule(2, {}, {});
  writer.printConstraintRule(2, 1, {3}, {});
  writer.printChoiceRule({2}, {}, {});
  writer.printWeightRule(2, 1, {3}, {}, {1}, {});
  writer.printMinimizeRule({3}, {}, {1}, {});
  writer.printDisjunctiveRule({2, 3}, {}, {});
  EXPECT_EQ(writer.rules, 5u);
  EXPECT_EQ(writer.countAggregates, 2u);
  EXPECT_EQ(writer.sumAggregates, 1u);
  EXPECT_EQ(writer.optimizeStatements, 1u);
  EXPECT_EQ(writer.computeStatements, 0u);
}

TEST_F(LparseWriter, SymbolTableListsVisibleAtomsWithTheirArguments) {
  int p = pred("p", 2);
  int h = pred("h", 1);
  // Hides h/1 only. Its atom h(1) still takes number 3 and appears in the second rule's body, but
  // the symbol table goes from 2 to 4.
  writer.setVisible(name("h"), 1, false);
  start();
  put(new Fact(new Atom(false, p, ValueVector{sym("a"), num(1)})));
  put(new Rule(new Atom(false, p, ValueVector{fun("f", {num(2)}), num(-3)}),
               body({new Atom(false, h, ValueVector{num(1)})})));
  EXPECT_EQ(finish(),
            "1 2 0 0\n1 4 1 0 3\n0\n2 p(a,1)\n4 p(f(2),-3)\n0\nB+\n0\nB-\n1\n0\n1\n");
}

// The repeated p appears once under B+, next to r. The negated q joins the false atom under B-.
// The closing number is 5, given by the statement without literals, which is counted here because
// others came before it.
TEST_F(LparseWriter, ComputeStatementsCollectIntoSets) {
  start();
  auto compute = [this](ObjectVector lits, int models) { put(new Compute(lits, models)); };
  compute({a("p"), a("q", true)}, 3);
  compute({a("p"), a("r")}, 0);
  compute({}, 5);
  EXPECT_EQ(writer.computeStatements, 3u);
  EXPECT_EQ(finish(), "0\n2 p\n3 q\n4 r\n0\nB+\n2\n4\n0\nB-\n1\n3\n0\n5\n");
}

// Even when it is not counted, the statement's model number is taken over.
TEST_F(LparseWriter, EmptyComputeStatementAloneIsNotCounted) {
  start();
  ObjectVector none;
  put(new Compute(none, 2));
  EXPECT_EQ(writer.computeStatements, 0u);
  EXPECT_EQ(writer.getModels(), 2);
}

// Maximizing p with weight 2 and not q with weight 5 becomes minimizing not p and q with the same
// weights. The line therefore has one negative literal, 2, then the positive 3, then weights 2 5.
TEST_F(LparseWriter, MaximizeIsAMinimizeOverComplements) {
  start();
  ObjectVector lits{a("p"), a("q", true)};
  std::vector<int> weights{2, 5};
  put(new Optimize(Optimize::MAXIMIZE, lits, weights));
  EXPECT_EQ(finish(), "6 0 2 1 2 3 2 5\n0\n2 p\n3 q\n0\nB+\n0\nB-\n1\n0\n1\n");
}

// Atom 4 stands for at least 1 true element and atom 5 for at least 2, one more than the upper
// bound. The false atom is derived from not 4 or from 5, and a choice line leaves p and q open.
// With the false atom that makes three auxiliary atoms, and the two bound lines plus the choice
// make three count aggregates.
TEST_F(LparseWriter, AuxiliaryAtomsAreNumberedButNotNamed) {
  start();
  ObjectVector lits{a("p"), a("q")};
  std::vector<int> none;
  put(new Fact(new Aggregate(false, Aggregate::COUNT, 1, lits, none, 1)));
  EXPECT_EQ(finish(),
            "2 4 2 0 1 2 3\n2 5 2 0 2 2 3\n1 1 1 1 4\n1 1 1 0 5\n3 2 2 3 0 0\n"
            "0\n2 p\n3 q\n0\nB+\n0\nB-\n1\n0\n1\n");
  EXPECT_EQ(writer.atoms, 2u);
  EXPECT_EQ(writer.auxAtoms, 3u);
  EXPECT_EQ(writer.countAggregates, 3u);
  EXPECT_EQ(writer.rules, 5u);
}

// What the writer makes of bounds that a reader would refuse as written.
TEST_F(LparseWriter, OurReaderTakesNegativeAndTopOfRangeBounds) {
  start();
  ObjectVector count{a("p"), a("q")};
  ObjectVector sum{a("p"), a("q", true)};
  std::vector<int> none;
  std::vector<int> weights{1, -4};
  put(new Rule(a("h"), body({new Aggregate(false, Aggregate::COUNT, -1, count, none, INT32_MAX)})));
  testing::internal::CaptureStderr();
  // Weight -4 on not q turns into 4 on q, and both bounds rise by 4: -9 becomes -5 and -6 becomes
  // -2. The lower test at -5 and the test for exceeding the upper bound, at -1, are both written
  // with bound 0, as atoms 7 and 8.
  put(new Rule(a("h"), body({new Aggregate(false, Aggregate::SUM, -9, sum, weights, -6)})));
  testing::internal::GetCapturedStderr();
  const std::string out = finish();
  Plenk::ProgramBuilder b;
  b.startProgram(nullptr, 0);
  Plenk::LparseReader reader;
  std::istringstream in(out);
  try {
    // Only acceptance by the reader is checked here; the exact lines are compared afterwards. A
    // ReadError is turned into a failure that shows the whole text.
    EXPECT_TRUE(reader.read(in, b));
  } catch (const Plenk::ReadError& e) {
    ADD_FAILURE() << e.what() << "\n" << out;
  }
  EXPECT_NE(out.find("2 4 2 0 0 2 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("5 7 0 2 0 2 3 1 4\n5 8 0 2 0 2 3 1 4\n"), std::string::npos) << out;
}

}  // namespace
