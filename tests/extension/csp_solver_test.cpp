/*
 * Checks the table that turns symbol texts into ids and back. A new text gets the next id, counted
 * from 0, and a known text gets its old id again. The tests run on an extension that adds nothing
 * of its own.
 */
#include "extension/csp_solver.h"

#include <gtest/gtest.h>

#include "tests/support/stub_extension.h"

#include <memory>
#include <string>

namespace {

// The smallest extension: every pure operation does nothing.
class NullExtension : public zorvane_test::StubExtension {
 public:
};

TEST(CSPSolverTest, InternHandsOutDenseIdsInFirstUseOrder) {
  std::unique_ptr<Plenk::CSPSolver> ext(new NullExtension);
  EXPECT_EQ(ext->internSymbol("a"), 0);
  EXPECT_EQ(ext->internSymbol("f(1)"), 1);
  EXPECT_EQ(ext->internSymbol("a"), 0);
  EXPECT_EQ(ext->numSymbols(), 2);
  EXPECT_EQ(ext->symbolNames(), (std::vector<std::string>{"a", "f(1)"}));
}

TEST(CSPSolverTest, InternComparesWholeTexts) {
  NullExtension ext;
  // The explicit length keeps the text at three characters; without it the string would end at the
  // NUL and equal "a".
  const std::string withNul("a\0b", 3);
  // A braced list is evaluated from left to right, so the ids must come out as 0 to 4.
  const int ids[] = {ext.internSymbol("a"), ext.internSymbol(withNul), ext.internSymbol(""),
                     ext.internSymbol("ab"), ext.internSymbol("A")};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], i);
  EXPECT_EQ(ext.internSymbol(withNul), 1);
  EXPECT_EQ(ext.internSymbol(""), 2);
  EXPECT_EQ(ext.symbolName(1), withNul);
  EXPECT_EQ(ext.symbolName(2), "");
}

TEST(CSPSolverTest, ManyNamesKeepTheirIds) {
  NullExtension ext;
  const int n = 20000;
  for (int i = 0; i < n; ++i) ASSERT_EQ(ext.internSymbol("f(" + std::to_string(i) + ")"), i);
  // The second pass only looks up, in reverse order, after the table has grown to its full size.
  for (int i = n - 1; i >= 0; --i) ASSERT_EQ(ext.internSymbol("f(" + std::to_string(i) + ")"), i);
  EXPECT_EQ(ext.numSymbols(), n);
  EXPECT_EQ(ext.symbolName(1234), "f(1234)");
}

TEST(CSPSolverTest, UnknownIdsHaveEmptyNames) {
  NullExtension ext;
  ext.internSymbol("x");
  EXPECT_EQ(ext.symbolName(0), "x");
  EXPECT_EQ(ext.symbolName(1), "");
  EXPECT_EQ(ext.symbolName(-1), "");
}

}  // namespace
