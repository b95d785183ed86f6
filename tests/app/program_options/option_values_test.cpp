// The value store: parsing recorded texts, defaults, and storing several
// parse results one after the other.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/program_options/errors.h"
#include "app/program_options/option_group.h"
#include "app/program_options/option_values.h"
#include "app/program_options/parser.h"

namespace ProgramOptions {
namespace {

// Feeds hand-built name and text pairs to OptionValues::store and checks what the store then
// holds, without parsing a command line. The fixture sets up a group with an int bound to a field,
// two defaulted options, a flag and a composing list, and wraps pairs into a result that points at
// this group. One store object is kept through a test, so a second call meets the values of the
// first. Errors are checked both for their text and for what was stored before them.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    group_.addOptions()("number,n", value<int>(&number_))("seed", value<int>()->defaultValue(-1))(
        "quiet,q", flagValue())("files", value<std::vector<std::string>>()->composing())(
        "rand-freq", value<double>()->defaultValue(0.0));
  }

  ParsedOptions parsed(const std::vector<OptionPair>& pairs) const {
    ParsedOptions result;
    result.group = &group_;
    result.pairs = pairs;
    return result;
  }

  // Starts at a number no test stores, so reading 3 or 4 later proves the bound field was written.
  // It is declared before group_, which holds its address, and so is destroyed after it.
  int number_ = 99;
  OptionGroup group_;
  OptionValues store_;
};

TEST_F(Store, DefaultsFillInOptionsNotGiven) {
  store_.store(parsed({{"number", "3"}}));
  EXPECT_EQ(number_, 3);
  // One given value plus the defaults of seed and rand-freq.
  EXPECT_EQ(store_.size(), 3u);
  EXPECT_EQ(store_.count("number"), 1u);
  EXPECT_FALSE(store_.get("number")->isDefaulted());
  EXPECT_TRUE(store_.get("seed")->isDefaulted());
  EXPECT_EQ(*valueCast<int>(store_.get("seed")), -1);
  EXPECT_EQ(*valueCast<double>(store_.get("rand-freq")), 0.0);
  // Without a default, an option not given stays absent.
  EXPECT_EQ(store_.count("quiet"), 0u);
  EXPECT_EQ(store_.count("files"), 0u);
  try {
    store_.get("quiet");
    ADD_FAILURE();
  } catch (const UnknownOption& e) {
    EXPECT_STREQ(e.what(), "unknown option: quiet");
  }
}

TEST_F(Store, SkipsEmptyAndUnknownNames) {
  // A prefix such as "numb" is not resolved here; the parser does that before it records a name.
  store_.store(parsed({{"", "1"}, {"numb", "1"}, {"-n", "4"}, {"other", "x"}}));
  // The exact short key is a name of the index, too.
  EXPECT_EQ(store_.count("-n"), 1u);
  EXPECT_EQ(number_, 4);
  EXPECT_EQ(store_.count("numb"), 0u);
  EXPECT_EQ(store_.count("other"), 0u);
}

TEST_F(Store, NothingWithoutGroup) {
  store_.store(ParsedOptions());
  EXPECT_TRUE(store_.empty());
}

TEST_F(Store, LaterResultsYieldToGivenValuesAndReplaceDefaults) {
  store_.store(parsed({{"number", "3"}, {"files", "a"}}));
  store_.store(parsed({{"number", "5"}, {"seed", "7"}, {"files", "b"}}));
  // Given before: kept, no error for the second text.
  EXPECT_EQ(number_, 3);
  // Defaulted before: the given value replaces the default.
  EXPECT_EQ(*valueCast<int>(store_.get("seed")), 7);
  EXPECT_FALSE(store_.get("seed")->isDefaulted());
  // Composing: every text adds.
  EXPECT_EQ(*valueCast<std::vector<std::string>>(store_.get("files")),
            (std::vector<std::string>{"a", "b"}));
  store_.clear();
  EXPECT_TRUE(store_.empty());
}

TEST_F(Store, ErrorsKeepTheValuesStoredBeforeThem) {
  try {
    // A repeat within one result is an error, while a repeat in a later result is dropped
    // silently.
    store_.store(parsed({{"files", "a"}, {"number", "3"}, {"number", "4"}}));
    ADD_FAILURE();
  } catch (const MultipleOccurences& e) {
    EXPECT_STREQ(e.what(), "multiple occurences: Option 'number'");
  }
  EXPECT_EQ(number_, 3);
  EXPECT_EQ(store_.count("files"), 1u);
  // The error came before the defaults.
  EXPECT_EQ(store_.count("seed"), 0u);

  OptionValues other;
  try {
    other.store(parsed({{"rand-freq", "0.5x"}}));
    ADD_FAILURE();
  } catch (const BadValue& e) {
    EXPECT_STREQ(e.what(), "'0.5x': invalid value for Option 'rand-freq'");
  }
}

bool failAllocation(const std::string&, int&, const int*) { throw std::bad_alloc(); }

// A parser reports bad text by returning false; an exception it throws has to pass through store
// unchanged.
TEST(StoreAllocation, AllocationFailureInAParserIsNotABadValue) {
  OptionGroup group;
  group.addOptions()("number", value<int>()->parser(failAllocation));
  ParsedOptions parsed;
  parsed.group = &group;
  parsed.pairs = {{"number", "1"}};
  OptionValues store;
  EXPECT_THROW(store.store(parsed), std::bad_alloc);
}

}  // namespace
}  // namespace ProgramOptions
