// Option groups: the adder's name rules, duplicates, joined groups and the
// exact and prefix lookups of the name index.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program_options/errors.h"
#include "app/program_options/option_group.h"

namespace ProgramOptions {
namespace {

// Tells when the adder destroys it.
class TrackedValue : public Value<int> {
 public:
  // The flag belongs to the test and has to outlive this object, because the destructor writes
  // through the pointer.
  explicit TrackedValue(bool* destroyed) : destroyed_(destroyed) {}
  ~TrackedValue() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// A name given as "long,short" is split at the comma, and the group can then be searched by either
// part.
TEST(OptionAdder, SplitsLongAndShortNames) {
  OptionGroup group("Main");
  // A null description is accepted and stored as an empty string.
  group.addOptions()("number,n", value<int>(), "Models", "<num>")("quiet", flagValue(), nullptr);
  EXPECT_EQ(group.size(), 2);

  const std::shared_ptr<Option> number = group.find("number");
  EXPECT_EQ(number->longName(), "number");
  EXPECT_EQ(number->shortName(), "n");
  EXPECT_EQ(number->description(), "Models");
  EXPECT_EQ(number->argLabel(), "<num>");
  // Short names are indexed with their dash, although shortName() returns the bare letter. Both
  // keys lead to the same Option object.
  EXPECT_EQ(group.find("-n"), number);

  const std::shared_ptr<Option> quiet = group.find("quiet");
  EXPECT_EQ(quiet->shortName(), "");
  EXPECT_EQ(quiet->description(), "");
  EXPECT_EQ(quiet->argLabel(), "<arg>");
  EXPECT_TRUE(quiet->value()->isImplicit());
}

// The cases are an empty long name, an empty short name, a short name of two letters, a second
// comma and an empty name.
TEST(OptionAdder, RejectsMisplacedCommasAndDestroysTheValue) {
  for (const char* name : {",n", "number,", "number,nn", "a,b,c", ""}) {
    SCOPED_TRACE(name);
    OptionGroup group;
    bool destroyed = false;
    try {
      // The adder owns the raw pointer from the moment of the call, so it must delete the value
      // even when it throws.
      group.addOptions()(name, new TrackedValue(&destroyed));
      ADD_FAILURE() << "accepted";
    } catch (const BadOptionName& e) {
      EXPECT_EQ(std::string(e.what()), std::string("bad option name: ") + name);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(group.empty());
  }
  OptionGroup group;
  // A null name raises the same exception as a malformed one, while a null value raises
  // std::invalid_argument.
  EXPECT_THROW(group.addOptions()(nullptr, value<int>()), BadOptionName);
  EXPECT_THROW(group.addOptions()("number", nullptr), std::invalid_argument);
}

// A rejected option must leave no trace in the name index or in the section list.
TEST(OptionGroup, DuplicateNamesAreRejectedAndLeaveTheGroupUnchanged) {
  OptionGroup group("\nPlenk - Search Options:\n");
  group.addOptions()("restarts,r", value<int>());

  bool destroyed = false;
  try {
    // Only the short name r collides here, yet the error reports the long name of the new option.
    group.addOptions()("rounds,r", new TrackedValue(&destroyed));
    ADD_FAILURE() << "short name accepted twice";
  } catch (const DuplicateOption& e) {
    EXPECT_STREQ(e.what(), "\nPlenk - Search Options:\n - Duplicate Option: 'rounds'");
    EXPECT_EQ(e.name(), "rounds");
    EXPECT_EQ(e.caption(), "\nPlenk - Search Options:\n");
  }
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(group.contains("rounds"));

  // The long name is the duplicate; the new short name must not stay indexed.
  EXPECT_THROW(group.addOptions()("restarts,x", value<int>()), DuplicateOption);
  // The short key is free while the long one is taken, so a short key entered before the long one
  // was refused would show up here.
  EXPECT_FALSE(group.contains("-x"));
  EXPECT_EQ(group.size(), 1);
  EXPECT_EQ(group.sections()[0].options.size(), 1u);
}

// Joining appends the other group's sections and shares its options instead of copying them.
TEST(OptionGroup, AddGroupSharesOptionsSectionBySection) {
  OptionGroup visible;
  OptionGroup general("\nGeneral:\n");
  general.addOptions()("number,n", value<int>())("quiet,q", flagValue());
  OptionGroup hidden;
  hidden.addOptions()("files", value<std::vector<std::string>>()->composing());

  // Joining a group to itself changes nothing: visible keeps its own empty section and the one
  // from general, two in all.
  visible.addGroup(general).addGroup(visible);
  ASSERT_EQ(visible.sections().size(), 2u);
  OptionGroup all;
  // The four sections are the empty one of all itself, two from visible and one from hidden.
  all.addGroup(visible).addGroup(hidden);

  ASSERT_EQ(all.sections().size(), 4u);
  EXPECT_EQ(all.sections()[0].caption, "");
  EXPECT_EQ(all.sections()[1].caption, "");
  EXPECT_EQ(all.sections()[2].caption, "\nGeneral:\n");
  EXPECT_EQ(all.sections()[3].caption, "");
  EXPECT_EQ(all.size(), 3);
  // Equal pointers show that the Option is shared, and the next check shows the same for its
  // value. A value set through one group is therefore seen through the other.
  EXPECT_EQ(all.find("-q"), general.find("quiet"));
  EXPECT_EQ(all.find("files")->value(), hidden.find("files")->value());
  EXPECT_EQ(all.optionNames(), (std::set<std::string>{"files", "number", "quiet"}));

  try {
    all.addGroup(general);
    ADD_FAILURE() << "joined a name twice";
  } catch (const DuplicateOption& e) {
    // The message carries the caption of the receiving group, which is empty here, and not
    // "\nGeneral:\n" from the group being joined.
    EXPECT_STREQ(e.what(), " - Duplicate Option: 'number'");
  }
}

TEST(OptionGroup, FindRaisesUnknownOptionWithTheCaption) {
  OptionGroup named("Main");
  named.addOptions()("seed", value<int>());
  EXPECT_TRUE(named.contains("seed"));
  EXPECT_FALSE(named.contains("see"));
  try {
    named.find("see");
    ADD_FAILURE();
  } catch (const UnknownOption& e) {
    // The caption and "::" precede the name; a group without a caption leaves out both.
    EXPECT_STREQ(e.what(), "unknown option: Main::see");
  }
  OptionGroup plain;
  try {
    plain.find("see");
    ADD_FAILURE();
  } catch (const UnknownOption& e) {
    EXPECT_STREQ(e.what(), "unknown option: see");
  }
}

// The index holds six keys for these tests: five long names and "-r". Three of them begin with
// "re", and "seed" is itself the beginning of "seed-x".
class PrefixLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    group_.addOptions()("recursive-str", flagValue())("reduce-on-restart", flagValue())(
        "restarts,r", value<std::vector<double>>())("seed", value<int>())("seed-x", value<int>());
  }
  OptionGroup group_;
};

TEST_F(PrefixLookup, UniquePrefixFindsItsOption) {
  EXPECT_EQ(group_.countPrefix("res"), 1);
  EXPECT_EQ(group_.findPrefix("res"), group_.find("restarts"));
  EXPECT_EQ(group_.findPrefix("restarts"), group_.find("restarts"));
  // Short keys share the index with the long ones, so a lone dash matches "-r" and nothing else.
  EXPECT_EQ(group_.countPrefix("-"), 1);
  EXPECT_EQ(group_.findPrefix("-r"), group_.find("restarts"));
}

TEST_F(PrefixLookup, SeveralKeysAreAmbiguousInKeyOrder) {
  EXPECT_EQ(group_.countPrefix("re"), 3);
  try {
    group_.findPrefix("re");
    ADD_FAILURE();
  } catch (const AmbiguousOption& e) {
    // The candidates come sorted by key, so the order in which options were added does not affect
    // the message.
    EXPECT_STREQ(e.what(),
                 "ambiguous option: 're' could be:\n  recursive-str\n  reduce-on-restart\n  restarts");
  }
  // An exact key that begins another key is still ambiguous here; callers
  // test for the exact key first.
  try {
    group_.findPrefix("seed");
    ADD_FAILURE();
  } catch (const AmbiguousOption& e) {
    EXPECT_STREQ(e.what(), "ambiguous option: 'seed' could be:\n  seed\n  seed-x");
  }
}

TEST_F(PrefixLookup, EmptyRangeIsUnknown) {
  // Counting reports no match as 0, whereas findPrefix raises UnknownOption for the same text.
  EXPECT_EQ(group_.countPrefix("x"), 0);
  try {
    group_.findPrefix("x");
    ADD_FAILURE();
  } catch (const UnknownOption& e) {
    EXPECT_STREQ(e.what(), "unknown option: x");
  }
}

}  // namespace
}  // namespace ProgramOptions
