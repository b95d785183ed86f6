// The default text parsers: accepted texts, rejected texts and what a
// rejected text leaves in the storage.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/program_options/value_parsers.h"

namespace ProgramOptions {
namespace {

// Runs tables of texts through the default parsers and checks the returned verdict and the
// storage. Each row names a text, whether it is accepted and the storage expected afterwards;
// runCases applies the parser to a fresh copy of a chosen initial value for each row. That initial
// value matters, because lists append to it and a pair can keep part of it. Texts beyond a number
// type's range have loops of their own that check only the refusal.
template <class T>
struct ParseCase {
  const char* text;
  bool accepted;
  // Ignored for a rejected row unless compareRejected is set, so the zeros and empty pairs in such
  // rows carry no meaning.
  T expected;  // The storage afterwards.
};

// What a rejected number leaves in the storage is the stream's business, so
// the storage is compared after a rejection only where it is fixed: bools
// keep their value and lists keep the pieces read before the bad one.
template <class T, class Parser>
void runCases(const std::vector<ParseCase<T>>& cases, Parser parse, const T& initial,
              bool compareRejected) {
  for (const ParseCase<T>& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    // A new copy for every row keeps one parse from affecting the next.
    T storage = initial;
    EXPECT_EQ(parse(c.text, storage), c.accepted);
    if (c.accepted || compareRejected) {
      EXPECT_EQ(storage, c.expected);
    }
  }
}

TEST(ParseBool, EightWordsInAnyCaseAndTheEmptyText) {
  // Starting from true lets the rejected rows show that the storage was left alone.
  runCases<bool>({{"", true, true},
                  {"true", true, true},
                  {"TRUE", true, true},
                  {"1", true, true},
                  {"Yes", true, true},
                  {"oN", true, true},
                  {"false", true, false},
                  {"0", true, false},
                  {"NO", true, false},
                  {"Off", true, false},
                  // Rejected words leave the storage as it was.
                  {"y", false, true},
                  {"2", false, true},
                  {"truex", false, true},
                  {" true", false, true}},
                 parseBool, true, true);
  // Repeats a rejection from false, since the table alone would not notice a parser that sets true
  // whenever it refuses a word.
  bool storage = false;
  EXPECT_FALSE(parseBool("n", storage));
  EXPECT_FALSE(storage);
}

TEST(ParseInt, OneNumberWithWhiteSpaceAroundItInRange) {
  // The number must use up the whole text apart from white space: "1.5" stops after 1 and "0x10"
  // after 0, and the leftover characters reject them. The smallest int is written as a subtraction
  // because 2147483648 does not fit an int literal.
  runCases<int>({{"42", true, 42},
                 {"  42 ", true, 42},
                 {"\t-7\n\r\v\f", true, -7},
                 {"+3", true, 3},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1},
                 {"12a", false, 0},
                 {"1.5", false, 0},
                 {"1 2", false, 0},
                 {"0x10", false, 0},
                 {"1e20", false, 0},
                 {"", false, 0},
                 {"   ", false, 0},
                 {"-", false, 0},
                 {"abc", false, 0}},
                parseInt, 5, false);
}

// Out-of-range numbers are refused instead of being narrowed; whatever the
// storage holds then is not used, since the text is rejected.
TEST(ParseInt, RefusesNumbersOutsideTheIntRange) {
  // The first two lie one past either end of the range; the last two exceed 64 bits as well, so
  // reading into a wider integer first would not be enough to judge them.
  for (const char* text : {"2147483648", "-2147483649", "99999999999", "-99999999999",
                           "100000000000000000000", "99999999999999999999999999999"}) {
    SCOPED_TRACE(text);
    int storage = 0;
    EXPECT_FALSE(parseInt(text, storage));
  }
}

TEST(ParseDouble, DecimalFractionsAndExponentsInRange) {
  // Exact comparison works because every accepted number in the table has an exact double
  // representation.
  runCases<double>({{"1.5", true, 1.5},
                    {" .5 ", true, 0.5},
                    {"-2e3", true, -2000.0},
                    {"100", true, 100.0},
                    {"1e20", true, 1e20},
                    {"1.5x", false, 0.0},
                    {"1e", false, 0.0},
                    {"", false, 0.0}},
                   parseDouble, 9.0, false);
  // 1e400 is beyond the largest double, about 1.8e308, and the words for infinity and not-a-number
  // are refused as well.
  for (const char* text : {"1e400", "-1e400", "nan", "inf", "x1"}) {
    SCOPED_TRACE(text);
    double storage = 0.0;
    EXPECT_FALSE(parseDouble(text, storage));
  }
}

TEST(ParseIntPair, OneOrTwoNumbersSeparatedByCommaOrSemicolon) {
  using Pair = std::pair<int, int>;
  // A single number replaces only the first half: "5" turns the initial (8, 9) into (5, 9). White
  // space is skipped before a number but not after it, so "1, 2" passes while "1 ,2" and "1,2 "
  // fail, unlike in parseInt.
  runCases<Pair>({{"5", true, {5, 9}},
                  {"1,2", true, {1, 2}},
                  {"1;2", true, {1, 2}},
                  {"1, 2", true, {1, 2}},
                  {" 1;\t2", true, {1, 2}},
                  {"-1,-2", true, {-1, -2}},
                  {"1 ,2", false, {}},
                  {"1,", false, {}},
                  {"1,2 ", false, {}},
                  {"1,2,3", false, {}},
                  {"5 ", false, {}},
                  {"a", false, {}},
                  {"", false, {}},
                  {"1,x", false, {}}},
                 parseIntPair, Pair(8, 9), false);
  // Puts the oversized number in either position, as each half needs its own range check.
  for (const char* text : {"99999999999", "99999999999,1", "1,99999999999", "1e20,1"}) {
    SCOPED_TRACE(text);
    Pair storage(0, 0);
    EXPECT_FALSE(parseIntPair(text, storage));
  }
}

TEST(ParseVectors, PiecesAreCutAtCommasAndAppended) {
  using Ints = std::vector<int>;
  // The initial 7 shows that pieces are appended. A comma at the very end adds no piece, so "1,2,"
  // yields two numbers, but an empty piece before another one is a bad number: "1,,2" stops with 1
  // already added.
  runCases<Ints>({{"1,2,3", true, {7, 1, 2, 3}},
                  {"1,2,", true, {7, 1, 2}},
                  {"", true, {7}},
                  {"8", true, {7, 8}},
                  // The first rejected piece ends the parse; earlier ones stay.
                  {"1,,2", false, {7, 1}},
                  {",1", false, {7}},
                  {"1,x,3", false, {7, 1}},
                  {"1,1e20", false, {7, 1}},
                  {"1,99999999999", false, {7, 1}}},
                 parseIntVector, Ints{7}, true);

  using Doubles = std::vector<double>;
  runCases<Doubles>({{"100,1.5,0", true, {100.0, 1.5, 0.0}},
                     {"1e20", true, {1e20}},
                     {"3.0,", true, {3.0}},
                     {"1,1e400", false, {1.0}},
                     {"1,,2", false, {1.0}}},
                    parseDoubleVector, Doubles{}, true);

  using Strings = std::vector<std::string>;
  // Every piece is a valid string, even an empty one, so "a,,b" has three pieces. The final comma
  // is still dropped, which makes "a," the same as "a".
  runCases<Strings>({{"a,,b", true, {"a", "", "b"}},
                     {",a", true, {"", "a"}},
                     {"a,", true, {"a"}},
                     {"", true, {}},
                     {"x=1", true, {"x=1"}}},
                    parseStringVector, Strings{}, true);
}

TEST(ParseString, CopiesAnyText) {
  // Starts non-empty to show that an empty text replaces the old content.
  std::string storage = "old";
  EXPECT_TRUE(parseString("", storage));
  EXPECT_EQ(storage, "");
  EXPECT_TRUE(parseString(" a,b ", storage));
  EXPECT_EQ(storage, " a,b ");
}

}  // namespace
}  // namespace ProgramOptions
