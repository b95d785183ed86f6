// Help lines and group help, byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/program_options/help.h"
#include "app/program_options/option_group.h"

namespace ProgramOptions {
namespace {

// Renders a single option's help as a string. The lookup needs the exact key, since find raises
// UnknownOption for a mere prefix. The result has no closing line break, because writeGroupHelp
// supplies that when it prints a whole group.
std::string optionLine(const OptionGroup& group, const std::string& name) {
  std::ostringstream out;
  writeOptionHelp(out, *group.find(name));
  return out.str();
}

// A head is padded with blanks to 22 characters and followed by " : ". For example, "  --number,-n
// <num>" has 19 characters and gets 3 blanks.
TEST(Help, HeadsArePaddedToColumn22) {
  OptionGroup g;
  g.addOptions()("number,n", value<int>(), "Compute models", "<num>")(
      "quiet,q", flagValue(), "Do not print models")("seed", value<int>(), "Set seed", "<num>")(
      "label", value<int>(), "x")("lengthy-name1", value<int>(), "x", "<n>")(
      "lengthy-name12", value<int>(), "x", "<n>")("lengthy-name123", value<int>(), "x", "<n>")(
      "bare", value<int>());
  // With a short name the argument label follows a blank; without one, as for seed below, it
  // follows an equals sign. Flags show no label at all.
  EXPECT_EQ(optionLine(g, "number"), "  --number,-n <num>    : Compute models");
  EXPECT_EQ(optionLine(g, "quiet"), "  --quiet,-q           : Do not print models");
  EXPECT_EQ(optionLine(g, "seed"), "  --seed=<num>         : Set seed");
  // No label was passed for this option, so the default <arg> appears.
  EXPECT_EQ(optionLine(g, "label"), "  --label=<arg>        : x");
  // Heads of 21, 22 and 23 characters.
  EXPECT_EQ(optionLine(g, "lengthy-name1"), "  --lengthy-name1=<n>  : x");
  EXPECT_EQ(optionLine(g, "lengthy-name12"), "  --lengthy-name12=<n> : x");
  // A head that is too long is not cut; it pushes the colon one column to the right.
  EXPECT_EQ(optionLine(g, "lengthy-name123"), "  --lengthy-name123=<n> : x");
  // No description: the head alone.
  EXPECT_EQ(optionLine(g, "bare"), "  --bare=<arg>");
}

// Covers how line breaks from captions, descriptions and the writer add up.
TEST(Help, GroupWithCaptionedSectionsAndMultiLineDescriptions) {
  OptionGroup general("\n\nPlenk - General Options:\n");
  general.addOptions()("number,n", value<int>(), "Compute at most <num> models (0 for all)\n      Default: 1",
                       "<num>")("quiet,q", flagValue(), "Do not print models")(
      "seed", value<int>(), "Set random number generator's seed to <num>\n", "<num>");
  OptionGroup basic("\nBasic Options:\n");
  basic.addOptions()("help,h", flagValue(), "Print help and exit")("plenk", flagValue());
  OptionGroup visible;
  // The visible group's own first section is empty and has no caption, and it must leave no trace
  // in the output.
  visible.addGroup(general).addGroup(basic);

  std::ostringstream out;
  // Comparing addresses checks that the same stream comes back, so calls can be chained.
  EXPECT_EQ(&writeGroupHelp(out, visible), &out);
  // The seed description ends in a line break and the writer adds another, which gives one empty
  // line. The next caption starts with a third, hence two empty lines before "Basic Options:".
  EXPECT_EQ(out.str(),
            "\n\nPlenk - General Options:\n\n"
            "  --number,-n <num>    : Compute at most <num> models (0 for all)\n"
            "      Default: 1\n"
            "  --quiet,-q           : Do not print models\n"
            "  --seed=<num>         : Set random number generator's seed to <num>\n"
            "\n"
            "\nBasic Options:\n\n"
            "  --help,-h            : Print help and exit\n"
            "  --plenk\n");
}

// The callback writes only the text of an option; the caption line and the break after each option
// come from writeGroupLines.
TEST(Help, GroupLinesTakeAnotherLineWriter) {
  OptionGroup group("Caption");
  group.addOptions()("a", flagValue())("b", value<int>());
  std::ostringstream out;
  writeGroupLines(group, out, [](std::ostream& o, const Option& option) { o << "<" << option.longName() << ">"; });
  EXPECT_EQ(out.str(), "Caption\n<a>\n<b>\n");
}

}  // namespace
}  // namespace ProgramOptions
