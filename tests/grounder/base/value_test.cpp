// Values: the hashes of tuples and function symbols, comparison, integer
// reading and the printed forms.
#include "grounder/base/value.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/base/maltor_exception.h"

namespace {

using NS_MALTOR::FuncSymbol;
using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

Value num(int n) { return Value(Value::INT, n); }

TEST(ValueTupleHash, KnownTuples) {
  struct Case {
    ValueVector tuple;
    uint32_t hash;
  };
  const Case cases[] = {
      {{num(1), num(2)}, 18u},
      {{Value(Value::STRING, 3), Value(Value::FUNCSYMBOL, 0)}, 47u},
      {{num(-1)}, 268435215u},
      {{num(1), Value()}, 17u},  // UNDEF repeats the previous input
      {{Value(), num(3)}, 3u},   // a leading UNDEF adds 0
      {{}, 0u},
      // The top nibble folds back into bits 4-7 and is cleared.
      {{num(0x12345678), num(0)}, 0x34566a0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tuple of " << c.tuple.size());
    EXPECT_EQ(NS_MALTOR::valueTupleHash(c.tuple), c.hash);
  }
  // INT 5 and STRING 5 collide but are not equal.
  ValueVector a{num(5)}, b{Value(Value::STRING, 5)};
  EXPECT_EQ(NS_MALTOR::valueTupleHash(a), NS_MALTOR::valueTupleHash(b));
  EXPECT_FALSE(NS_MALTOR::valueTupleEqual(a, b));
}

// Tuples of every length around the in-place limit, kept as ValueTuples:
// they read, hash and compare as the same values in a ValueVector, and
// copies, moves and swaps between in-place and separate storage keep the
// values (the sanitizer build sees a double free or a leak).
TEST(ValueTuple, ReadsHashesAndComparesAsTheVectorAcrossTheInPlaceLimit) {
  using NS_MALTOR::ValueTuple;
  using NS_MALTOR::ValueTupleTraits;
  std::vector<ValueVector> vectors;
  for (size_t n = 0; n <= ValueTuple::INLINE + 2; ++n) {
    ValueVector v;
    for (size_t i = 0; i < n; ++i) {
      v.push_back(Value(i % 2 ? Value::STRING : Value::INT, static_cast<int>(7 * n + i)));
    }
    vectors.push_back(v);
  }
  auto same = [](const ValueTuple& t, const ValueVector& v) {
    if (t.size() != v.size() || t.empty() != v.empty()) return false;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!t[i].equal(v[i]) || !t.begin()[i].equal(v[i])) return false;
    }
    return t.end() == t.begin() + v.size();
  };
  for (size_t a = 0; a < vectors.size(); ++a) {
    SCOPED_TRACE(testing::Message() << "length " << a);
    const ValueVector& v = vectors[a];
    ValueTuple t(v);
    EXPECT_TRUE(same(t, v));
    // The holder's word stays with its tuple object: copies start without it.
    EXPECT_EQ(t.word(), 0u);
    t.setWord(9);
    EXPECT_EQ(ValueTupleTraits::hash(t), ValueTupleTraits::hash(v));
    EXPECT_EQ(ValueTupleTraits::lookupHash(t), ValueTupleTraits::lookupHash(v));
    EXPECT_TRUE(ValueTupleTraits::equal(t, v));
    EXPECT_TRUE(ValueTupleTraits::equal(v, t));
    ValueTuple copy(t);
    EXPECT_TRUE(same(copy, v));
    ValueTuple moved(std::move(copy));
    EXPECT_TRUE(same(moved, v));
    EXPECT_TRUE(same(t, v));
    EXPECT_EQ(copy.word() + moved.word(), 0u);
    EXPECT_TRUE(ValueTupleTraits::equal(t, moved));
    EXPECT_EQ(t.word(), 9u);
    for (size_t b = 0; b < vectors.size(); ++b) {
      SCOPED_TRACE(testing::Message() << "with length " << b);
      ValueTuple x(v), y(vectors[b]);
      EXPECT_EQ(ValueTupleTraits::equal(x, y), a == b);
      EXPECT_EQ(ValueTupleTraits::equal(x, vectors[b]), a == b);
      x.swap(y);
      EXPECT_TRUE(same(x, vectors[b]));
      EXPECT_TRUE(same(y, v));
      x = y;
      EXPECT_TRUE(same(x, v));
      EXPECT_TRUE(same(y, v));
      y = ValueTuple(vectors[b]);
      EXPECT_TRUE(same(y, vectors[b]));
    }
  }
  // Same payloads, other kinds: equal hashes, not equal tuples.
  const ValueTuple ints(ValueVector{num(5), num(6)});
  const ValueVector mixed{num(5), Value(Value::STRING, 6)};
  EXPECT_EQ(ValueTupleTraits::hash(ints), ValueTupleTraits::hash(mixed));
  EXPECT_FALSE(ValueTupleTraits::equal(ints, mixed));
}

TEST(FuncSymbolHash, NameFollowsArguments) {
  EXPECT_EQ(FuncSymbol(5, {num(1)}).hash(), 21u);
  EXPECT_EQ(FuncSymbol(7, {}).hash(), 7u);
  EXPECT_TRUE(FuncSymbol(5, {num(1)}).equal(FuncSymbol(5, {num(1)})));
  EXPECT_FALSE(FuncSymbol(5, {num(1)}).equal(FuncSymbol(6, {num(1)})));
  EXPECT_FALSE(FuncSymbol(5, {num(1)}).equal(FuncSymbol(5, {num(1), num(1)})));
  EXPECT_FALSE(FuncSymbol(5, {num(1)}).equal(FuncSymbol(5, {Value(Value::STRING, 1)})));
}

class ValueText : public testing::Test {
 protected:
  Value str(const std::string& s) { return Value(Value::STRING, storage.internString(s)); }
  Value fun(const std::string& name, const ValueVector& args) {
    return Value(Value::FUNCSYMBOL,
                 storage.internFuncSymbol(new FuncSymbol(storage.internString(name), args)));
  }
  std::string printed(const Value& v) {
    std::ostringstream out;
    v.print(&storage, out);
    return out.str();
  }
  // The error message compare throws, or "" when it gives a result.
  std::string compareError(const Value& a, const Value& b) {
    try {
      a.compare(&storage, b);
    } catch (const MaltorException& e) {
      return e.what();
    }
    return "";
  }

  GlobalStorage storage;
};

TEST_F(ValueText, CompareSigns) {
  struct Case {
    Value a, b;
    int sign;
  };
  const Case cases[] = {
      {num(INT_MIN), num(INT_MAX), -1},
      {num(INT_MAX), num(INT_MIN), 1},
      {num(-3), num(-3), 0},
      {str("ab"), str("abc"), -1},
      {str("b"), str("abc"), 1},
      {str("abc"), str("abc"), 0},
      // Texts compare as unsigned bytes, not by interning order.
      {str("\xc3\xa9"), str("z"), 1},
      {str(""), str("a"), -1},
      {Value(), Value(), 0},
  };
  for (const Case& c : cases) {
    int r = c.a.compare(&storage, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << printed(c.a) << " vs " << printed(c.b);
  }
}

TEST_F(ValueText, CompareErrors) {
  Value f = fun("f", {num(1)});
  EXPECT_EQ(compareError(num(1), str("a")), "error: comparing different types");
  EXPECT_EQ(compareError(num(1), Value()), "error: comparing different types");
  EXPECT_EQ(compareError(f, f), "error: comparing function symbols");
  EXPECT_EQ(compareError(f, num(1)), "error: comparing different types");
  // Equality never throws: 1 == "1" is simply false.
  EXPECT_FALSE(num(1).equal(str("1")));
  EXPECT_TRUE(f.equal(fun("f", {num(1)})));
}

TEST_F(ValueText, ToInt) {
  EXPECT_EQ(num(-7).toInt(), -7);
  EXPECT_EQ(Value().toInt(), 0);
  try {
    str("a").toInt();
    FAIL() << "no exception";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "error trying to convert string to int");
  }
  try {
    fun("g", {}).toInt();
    FAIL() << "no exception";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "error trying to convert functionsymbol to int");
  }
}

TEST_F(ValueText, PrintedAndSymbolForms) {
  struct Case {
    Value v;
    const char* printed;
    const char* symbol;
  };
  Value ga = fun("g", {str("a")});
  // Ten levels, each with an argument behind the nested one: the writer's
  // frames cross from in place to the heap and back.
  Value ladder = num(0);
  std::string ladderText = "0";
  for (int i = 0; i < 10; ++i) {
    ladder = fun("k", {ladder, num(i)});
    ladderText = "k(" + ladderText + "," + std::to_string(i) + ")";
  }
  const Case cases[] = {
      {num(-12), "-12", "-12"},
      {str("abc"), "abc", "abc"},
      {str("\"a b\""), "\"a b\"", "\"a b\""},
      {Value(), "undef", "UNDEF"},
      {fun("f", {num(1), Value()}), "f(1,undef)", "f(1,UNDEF)"},
      {fun("f", {ga, num(2)}), "f(g(a),2)", "f(g(a),2)"},
      {fun("c", {}), "c()", "c"},
      {fun("h", {fun("c", {}), ga}), "h(c(),g(a))", "h(c,g(a))"},
      {ladder, ladderText.c_str(), ladderText.c_str()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printed(c.v), c.printed);
    EXPECT_EQ(c.v.toString(&storage), c.symbol);
    std::string appended = "x";
    c.v.appendTo(&storage, appended);
    EXPECT_EQ(appended, std::string("x") + c.printed);
  }
  std::ostringstream out;
  storage.getFuncSymbol(ga.payload)->print(&storage, out);
  EXPECT_EQ(out.str(), "g(a)");
}

TEST_F(ValueText, DeepNestingNeedsNoRecursion) {
  // f(f(...f(0)...)) two hundred thousand deep.
  const int depth = 200000;
  Value v = num(0);
  for (int i = 0; i < depth; ++i) v = fun("f", {v});
  std::string text = v.toString(&storage);
  std::string expected;
  for (int i = 0; i < depth; ++i) expected += "f(";
  expected += '0';
  expected.append(depth, ')');
  EXPECT_TRUE(text == expected);
  EXPECT_TRUE(printed(v) == expected);
}

}  // namespace
