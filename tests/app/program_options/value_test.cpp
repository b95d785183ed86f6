// Typed values: storage allocation and binding, defaults, custom parsers,
// flags and typed reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_options/errors.h"
#include "app/program_options/value.h"

namespace ProgramOptions {
namespace {

using IntPair = std::pair<int, int>;

TEST(Value, ParseAllocatesStorageWhenUnbound) {
  Value<int> v;
  // Nothing is allocated before the first parse or default.
  EXPECT_EQ(v.storage(), nullptr);
  EXPECT_FALSE(v.hasParsedValue());
  ASSERT_TRUE(v.parse("12"));
  ASSERT_NE(v.storage(), nullptr);
  EXPECT_TRUE(v.ownsStorage());
  EXPECT_EQ(*v.storage(), 12);
  EXPECT_TRUE(v.hasParsedValue());
  EXPECT_FALSE(v.isDefaulted());
}

TEST(Value, RejectedTextLeavesTheValueUnparsed) {
  Value<std::vector<int>> v;
  EXPECT_FALSE(v.parse("1,x"));
  EXPECT_FALSE(v.hasParsedValue());
  // Storage was allocated empty and keeps what was read before the bad piece.
  ASSERT_NE(v.storage(), nullptr);
  EXPECT_EQ(*v.storage(), std::vector<int>{1});
}

TEST(Value, BoundFieldReceivesParsedAndDefaultValues) {
  int field = 3;
  // The value only keeps the address and does not own the field, so the field must outlive it.
  Value<int> v(&field);
  v.defaultValue(7);
  EXPECT_FALSE(v.ownsStorage());
  EXPECT_EQ(v.storage(), &field);

  // Recording a default writes nothing by itself; this call puts 7 into the field and marks the
  // value as defaulted, which is kept apart from parsed.
  ASSERT_TRUE(v.applyDefault());
  EXPECT_EQ(field, 7);
  EXPECT_TRUE(v.isDefaulted());
  EXPECT_FALSE(v.hasParsedValue());

  // A given text overrides the default and clears the mark, which is what lets the store tell the
  // two apart.
  ASSERT_TRUE(v.parse("9"));
  EXPECT_EQ(field, 9);
  EXPECT_FALSE(v.isDefaulted());
  EXPECT_TRUE(v.hasParsedValue());
}

TEST(Value, DefaultsAreCopiedAndReplaced) {
  Value<std::string> v;
  std::string text = "first";
  // The call returns the value itself, so calls chain and the later default wins. The argument is
  // copied, so changing text afterwards has no effect.
  v.defaultValue(text)->defaultValue("second");
  text = "changed";
  ASSERT_TRUE(v.applyDefault());
  EXPECT_TRUE(v.ownsStorage());
  EXPECT_EQ(*v.storage(), "second");
}

TEST(Value, ApplyDefaultWithoutDefaultChangesNothing) {
  Value<double> v;
  EXPECT_FALSE(v.applyDefault());
  EXPECT_EQ(v.storage(), nullptr);
  EXPECT_FALSE(v.isDefaulted());
}

// The default arrives as a pointer that is null when none was set, so it has to be tested before
// it is read.
bool doubleTheDefault(const std::string& text, int& storage, const int* defaultValue) {
  if (text != "twice" || !defaultValue) return false;
  storage = 2 * *defaultValue;
  return true;
}

TEST(Value, CustomParserGetsStorageAndDefault) {
  // value() hands over a heap object and each setter returns that same pointer, so the end of the
  // chain can go to an owner. With the default 21, "twice" stores 42.
  std::unique_ptr<Value<int>> v(value<int>()->defaultValue(21)->parser(doubleTheDefault));
  ASSERT_TRUE(v->parse("twice"));
  EXPECT_EQ(*v->storage(), 42);
  // The custom parser replaces the built-in one entirely, so even a plain number is refused.
  EXPECT_FALSE(v->parse("12"));

  std::unique_ptr<Value<int>> noDefault(value<int>()->parser(doubleTheDefault));
  EXPECT_FALSE(noDefault->parse("twice"));
}

TEST(Value, FlagsAndComposing) {
  bool quiet = false;
  std::unique_ptr<Value<bool>> flag(flagValue(&quiet));
  EXPECT_TRUE(flag->isImplicit());
  EXPECT_FALSE(flag->isComposing());
  // Empty text means true, which is how a flag given without a value switches on.
  ASSERT_TRUE(flag->parse(""));
  EXPECT_TRUE(quiet);
  ASSERT_TRUE(flag->parse("off"));
  EXPECT_FALSE(quiet);

  std::unique_ptr<Value<bool>> unbound(flagValue());
  EXPECT_TRUE(unbound->isImplicit());
  EXPECT_EQ(unbound->storage(), nullptr);

  std::unique_ptr<Value<std::vector<std::string>>> list(value<std::vector<std::string>>());
  EXPECT_FALSE(list->isImplicit());
  EXPECT_FALSE(list->isComposing());
  list->composing();
  EXPECT_TRUE(list->isComposing());
  ASSERT_TRUE(list->parse("a"));
  // A second parse adds to the same storage, and the comma splits its text into two more entries.
  ASSERT_TRUE(list->parse("b,c"));
  EXPECT_EQ(*list->storage(), (std::vector<std::string>{"a", "b", "c"}));
}

// Takes a plain function pointer, so the lambdas passed to it must not capture anything.
std::string badValueText(void (*read)()) {
  try {
    read();
  } catch (const BadValue& e) {
    return e.what();
  }
  return "no error";
}

TEST(ValueCast, ReadsTheStorageOfTheRightType) {
  int field = 5;
  std::shared_ptr<ValueBase> bound(value<int>(&field));
  // A bound value can be read before any parse: its storage is the field, and the cast returns
  // that address.
  EXPECT_EQ(valueCast<int>(bound), &field);

  std::shared_ptr<ValueBase> parsed(value<IntPair>());
  ASSERT_TRUE(parsed->parse("3,4"));
  EXPECT_EQ(*valueCast<IntPair>(parsed), std::make_pair(3, 4));
}

TEST(ValueCast, WrongTypeNullAndMissingValue) {
  // The three failures are distinct. A double holding 1 is not converted to int, a null pointer
  // counts as a wrong type, and the right type without storage gives "no value".
  EXPECT_EQ(badValueText([] {
              std::shared_ptr<ValueBase> v(value<double>());
              v->parse("1");
              valueCast<int>(v);
            }),
            "value is not an i");
  EXPECT_EQ(badValueText([] { valueCast<int>(static_cast<ValueBase*>(nullptr)); }),
            "value is not an i");
  EXPECT_EQ(badValueText([] {
              std::shared_ptr<ValueBase> v(value<int>());
              valueCast<int>(v);
            }),
            "no value");
}

// The message of reading a string value as T.
template <class T>
std::string castOfString() {
  // Holds a string, so every type asked for in the test below is the wrong one.
  std::shared_ptr<ValueBase> v(value<std::string>());
  v->parse("x");
  try {
    valueCast<T>(v);
  } catch (const BadValue& e) {
    return e.what();
  }
  return "no error";
}

TEST(ValueCast, TypeNamesOfTheReadTypes) {
  // The texts contain mangled type names as GCC produces them with libstdc++; a different ABI or
  // standard library would spell them differently.
  EXPECT_EQ(castOfString<IntPair>(), "value is not an St4pairIiiE");
  EXPECT_EQ(castOfString<std::vector<double>>(), "value is not an St6vectorIdSaIdEE");
  EXPECT_EQ(castOfString<std::vector<int>>(), "value is not an St6vectorIiSaIiEE");
  EXPECT_EQ(castOfString<bool>(), "value is not an b");
  EXPECT_EQ(castOfString<double>(), "value is not an d");
  EXPECT_EQ(castOfString<int>(), "value is not an i");
}

}  // namespace
}  // namespace ProgramOptions
