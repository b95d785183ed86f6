// Random ground programs with aggregates, four ways: the answer sets that
// the statement trees mean (brute force over the trees themselves), those
// of the numeric Lparse text by the tests' own checker, those found by the
// solver after our reader has read the text, and those found after the
// solver bridge has filled the builder from the same trees; under every
// transformation setting.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/lparse_check.h"
#include "ground_trees.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/read_error.h"

namespace {

using tree_test::AnswerSet;
using tree_test::AnswerSets;

std::string lparseText(const tree_test::SmallGroundProgram& program) {
  tree_test::TreeBuilder trees(program.numAtoms);
  std::ostringstream text;
  NS_MALTOR::NS_OUTPUT::SmodelsOutput writer(&text);
  trees.feed(writer, program);
  return text.str();
}

AnswerSets readAndSolve(const std::string& text, int transExt) {
  Plenk::ProgramBuilder b;
  tree_test::startBuilder(b);
  Plenk::LparseReader reader;
  reader.transExt = transExt;
  std::istringstream in(text);
  reader.read(in, b);
  return tree_test::solveBuilder(b);
}

AnswerSets bridgeAndSolve(const tree_test::SmallGroundProgram& program, int transExt) {
  Plenk::ProgramBuilder b;
  tree_test::startBuilder(b);
  tree_test::TreeBuilder trees(program.numAtoms);
  NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(&b, transExt);
  trees.feed(bridge, program);
  return tree_test::solveBuilder(b);
}

std::string show(const AnswerSets& sets) {
  std::string s;
  for (const AnswerSet& m : sets) {
    s += "{";
    for (const std::string& a : m) s += " " + a;
    s += " }";
  }
  return s;
}

TEST(ConvertedAnswerSets, AllRoadsAgreeOnRandomPrograms) {
  std::string captured;
  testing::internal::CaptureStderr();  // the negative-weight warnings
  for (uint32_t seed = 0; seed < 600; ++seed) {
    const tree_test::SmallGroundProgram program = tree_test::randomSmallProgram(seed);
    const AnswerSets expected = tree_test::Meaning(program).answerSets();
    const std::string text = lparseText(program);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text);
    const zorvane_test::LpProgram parsed = zorvane_test::parseLparse(text);
    if (parsed.program.numAtoms <= 16) {
      EXPECT_EQ(show(zorvane_test::namedAnswerSets(text)), show(expected));
    }
    for (int transExt = 0; transExt < 4; ++transExt) {
      SCOPED_TRACE("transExt " + std::to_string(transExt));
      try {
        EXPECT_EQ(show(readAndSolve(text, transExt)), show(expected));
      } catch (const Plenk::ReadError& e) {
        ADD_FAILURE() << "our reader refused line " << e.line << ": " << e.what();
      }
      EXPECT_EQ(show(bridgeAndSolve(program, transExt)), show(expected));
    }
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
