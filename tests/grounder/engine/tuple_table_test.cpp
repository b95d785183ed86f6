// TupleTable: distinct tuples numbered in order of insertion.
#include "grounder/engine/tuple_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using NS_MALTOR::TupleTable;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

Value num(int n) { return Value(Value::INT, n); }

TEST(TupleTable, NumbersDistinctTuplesInOrderOfInsertion) {
  TupleTable table(2);
  EXPECT_EQ(table.find(ValueVector{num(1), num(2)}.data()), -1);
  // Enough tuples for several growths; every third one repeats.
  for (int i = 0; i < 3000; ++i) {
    // An i with i % 3 == 2 repeats the tuple of i - 1: i = 5 gives n = 4, and insert must then
    // report false. The 3000 rounds leave 2000 distinct tuples.
    const int n = i % 3 == 2 ? i - 1 : i;
    ValueVector t{num(n), Value(Value::STRING, n)};
    auto inserted = table.insert(t.data());
    EXPECT_EQ(inserted.second, n == i) << i;
  }
  EXPECT_EQ(table.size(), 2000u);
  for (uint32_t id = 0; id < table.size(); ++id) {
    const Value* t = table.tuple(id);
    // Ids run from 0 without gaps, so a stored tuple must be found again under its own id.
    EXPECT_EQ(table.find(t), static_cast<int64_t>(id));
    EXPECT_EQ(t[0].kind, Value::INT);
  }
  // Kind and payload both count.
  EXPECT_EQ(table.find(ValueVector{num(0), num(0)}.data()), -1);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(ValueVector{num(0), Value(Value::STRING, 0)}.data()), -1);
  EXPECT_TRUE(table.insert(ValueVector{num(7), num(7)}.data()).second);
  // Numbering starts at 0 again after clear, and inserting a tuple already present returns its
  // existing id.
  EXPECT_EQ(table.insert(ValueVector{num(7), num(7)}.data()).first, 0u);
}

}  // namespace
