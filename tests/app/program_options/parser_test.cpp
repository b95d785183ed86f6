// Command lines against a small option table: what each stores, which words
// stay in the argument vector, and the exact error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program_options/errors.h"
#include "app/program_options/option_group.h"
#include "app/program_options/option_values.h"
#include "app/program_options/parser.h"

namespace ProgramOptions {
namespace {

// An argument vector the parser may rearrange: "zorvane", the words, null.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& words) {
    storage_.push_back("zorvane");
    storage_.insert(storage_.end(), words.begin(), words.end());
    // Taken only after storage_ is complete: a growing vector moves its strings, and short ones
    // keep their characters inside the object, so earlier pointers would dangle.
    for (std::string& word : storage_) pointers_.push_back(&word[0]);
    // The terminator is not counted in argc: two words give argc 3 and four pointers.
    pointers_.push_back(nullptr);
    argc = static_cast<int>(storage_.size());
  }
  char** argv() { return pointers_.data(); }
  // The words after the program name, checking the terminator.
  std::vector<std::string> rest() const {
    // The parser lowers argc as it takes words out, so the null has to move down with them. With
    // all words taken it must stand at index 1.
    EXPECT_EQ(pointers_[static_cast<std::size_t>(argc)], nullptr);
    EXPECT_STREQ(pointers_[0], "zorvane");
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.push_back(pointers_[static_cast<std::size_t>(i)]);
    return words;
  }

  // Public because parseCommandLine changes it in place; afterwards it counts only the program
  // name and the words left.
  int argc;

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// The table of the tests; like the tool's, a visible part and a hidden part
// for the positional words, joined into one group.
OptionGroup makeOptions() {
  // The names overlap on purpose. "trans" is both a whole name and a prefix of "trans-ext", and
  // three names begin with "re", of which "res" selects only restarts. Adding another name with
  // such a prefix changes the expected ambiguity texts.
  OptionGroup general("\nGeneral:\n");
  general.addOptions()("number,n", value<int>(), "", "<num>")("quiet,q", flagValue())(
      "seed", value<int>()->defaultValue(-1))("trans", flagValue())("trans-ext", value<int>())(
      "recursive-str", flagValue())("reduce-on-restart", flagValue())(
      "restarts,r", value<std::vector<double>>())("rand-prob", value<std::pair<int, int>>())(
      "const,c", value<std::vector<std::string>>()->composing())("text,t", flagValue())(
      "lparse,l", flagValue())("heuristic", value<std::string>())("aspils,a", value<int>())(
      "lookback", value<bool>());
  OptionGroup hidden;
  hidden.addOptions()("files", value<std::vector<std::string>>()->composing());
  OptionGroup all;
  all.addGroup(general).addGroup(hidden);
  return all;
}

// Records a positional word as if it had been given to the files option, so it takes its place
// among the other pairs and composes into one list.
void toFiles(OptionParser& parser, const std::string& word) { parser.addOptionValue("files", word); }

// Tries each value type used in the table; the types exclude each other, so at most one branch
// writes. An option of a new type would render as empty text until a branch is added. The storage
// is dereferenced unchecked, so the value must already hold something.
std::string render(const std::shared_ptr<ValueBase>& v) {
  std::ostringstream out;
  if (auto* i = dynamic_cast<Value<int>*>(v.get())) out << *i->storage();
  if (auto* b = dynamic_cast<Value<bool>*>(v.get())) out << (*b->storage() ? "true" : "false");
  if (auto* s = dynamic_cast<Value<std::string>*>(v.get())) out << *s->storage();
  if (auto* p = dynamic_cast<Value<std::pair<int, int>>*>(v.get())) {
    out << "(" << p->storage()->first << "," << p->storage()->second << ")";
  }
  if (auto* d = dynamic_cast<Value<std::vector<double>>*>(v.get())) {
    for (std::size_t k = 0; k < d->storage()->size(); ++k) out << (k ? "," : "") << (*d->storage())[k];
  }
  if (auto* l = dynamic_cast<Value<std::vector<std::string>>*>(v.get())) {
    out << "[";
    for (std::size_t k = 0; k < l->storage()->size(); ++k) out << (k ? "|" : "") << (*l->storage())[k];
    out << "]";
  }
  return out.str();
}

// The given (not defaulted) values as "name=value" in name order.
std::string givenValues(const OptionValues& store) {
  std::string text;
  for (const auto& entry : store) {
    // Without this, seed=-1 would appear in every result that does not set seed.
    if (entry.second->isDefaulted()) continue;
    if (!text.empty()) text += ' ';
    text += entry.first + "=" + render(entry.second);
  }
  return text;
}

struct CommandLineCase {
  std::vector<std::string> words;
  // The given values, or "error: " and the error text.
  std::string expected;
  // The words left after the program name.
  std::vector<std::string> rest;
};

// Parses and stores; returns the given values or the error text.
std::string run(const std::vector<std::string>& words, std::vector<std::string>& rest,
                bool allowUnregistered = false, const PositionalParser& positional = toFiles) {
  // Lives outside the try block because the parse result refers to it while the store reads the
  // pairs.
  OptionGroup group = makeOptions();
  ArgumentVector args(words);
  std::string result;
  try {
    OptionValues store;
    // Parsing and storing can both throw: unknown, ambiguous and missing-parameter errors come
    // from the first, bad values and repeats from the second.
    store.store(parseCommandLine(args.argc, args.argv(), group, allowUnregistered, positional));
    result = givenValues(store);
  } catch (const std::exception& e) {
    result = std::string("error: ") + e.what();
  }
  // Read after the catch, so a caller also sees what a failed parse left in the vector.
  rest = args.rest();
  return result;
}

TEST(CommandLine, WordsToStoredValuesOrErrors) {
  // A value after "=" may start with a dash, but a separate next word may not: "--number=-5"
  // stores -5, while "--number", "-5" reports a missing parameter. A lone "-" does count as a
  // value. When nothing follows at all, the empty text is recorded and fails later as a bad value.
  // After a short option the rest of the word is the value as it stands, so "-cc=3" gives "c=3"
  // and "-n=5" gives the bad number "=5". A flag never takes the next word, so "x.lp" after
  // "--quiet=" stays positional.
  const std::vector<CommandLineCase> cases = {
      {{}, "", {}},
      {{"-n", "3", "a.lp", "b.lp"}, "files=[a.lp|b.lp] number=3", {}},
      // Long names: value after "=" or as the next word, unique prefixes,
      // an exact name preferred.
      {{"--number=3"}, "number=3", {}},
      {{"--number", "3"}, "number=3", {}},
      {{"--num", "3"}, "number=3", {}},
      {{"--number=-5"}, "number=-5", {}},
      {{"--number=", "7"}, "number=7", {}},
      {{"--seed=5"}, "seed=5", {}},
      {{"--trans"}, "trans=true", {}},
      {{"--trans-", "2"}, "trans-ext=2", {}},
      {{"--tran"}, "error: ambiguous option: 'tran' could be:\n  trans\n  trans-ext", {}},
      {{"--re"},
       "error: ambiguous option: 're' could be:\n  recursive-str\n  reduce-on-restart\n  restarts",
       {}},
      {{"---n", "4"}, "number=4", {}},
      {{"--heuristic", "-"}, "heuristic=-", {}},
      {{"--rand-prob=3,4"}, "rand-prob=(3,4)", {}},
      {{"--lookback", "no"}, "lookback=false", {}},
      // Flags.
      {{"--quiet"}, "quiet=true", {}},
      {{"--quiet=no"}, "quiet=false", {}},
      {{"--quiet=", "x.lp"}, "files=[x.lp] quiet=true", {}},
      {{"--quiet=maybe"}, "error: 'maybe': invalid value for Option 'quiet'", {}},
      {{"-qtl"}, "lparse=true quiet=true text=true", {}},
      {{"-qn5"}, "error: illegal option 'n' in -qn5", {}},
      {{"-qx"}, "error: unknown option: x", {}},
      // Short options with values.
      {{"-n5"}, "number=5", {}},
      {{"-n=5"}, "error: '=5': invalid value for Option 'number'", {}},
      {{"-c", "a=1", "--const=b=2", "-cc=3"}, "const=[a=1|b=2|c=3]", {}},
      // Missing and bad values.
      {{"--number", "-5"}, "error: required parameter missing after --number", {}},
      {{"--num=", "--quiet"}, "error: required parameter missing after --num=", {}},
      {{"--number", "--"}, "error: required parameter missing after --number", {}},
      {{"-n", "-5"}, "error: required parameter missing after -n", {}},
      {{"--number"}, "error: '': invalid value for Option 'number'", {}},
      {{"-a"}, "error: '': invalid value for Option 'aspils'", {}},
      {{"--number=abc"}, "error: 'abc': invalid value for Option 'number'", {}},
      {{"--rand-prob", "3 ,4"}, "error: '3 ,4': invalid value for Option 'rand-prob'", {}},
      // Numbers out of their type's range are bad values.
      {{"--number=1e20"}, "error: '1e20': invalid value for Option 'number'", {}},
      {{"--number=99999999999"}, "error: '99999999999': invalid value for Option 'number'", {}},
      {{"--rand-prob=1,99999999999"},
       "error: '1,99999999999': invalid value for Option 'rand-prob'",
       {}},
      {{"--restarts=1e400"}, "error: '1e400': invalid value for Option 'restarts'", {}},
      {{"--res=1e20,1.5"}, "restarts=1e+20,1.5", {}},
      // Repeated options.
      {{"-n", "3", "--number=4"}, "error: multiple occurences: Option 'number'", {}},
      {{"-n", "3", "--nu", "4"}, "error: multiple occurences: Option 'number'", {}},
      {{"-qq"}, "error: multiple occurences: Option 'quiet'", {}},
      {{"--restarts=1", "-r", "2"}, "error: multiple occurences: Option 'restarts'", {}},
      // Unknown names.
      {{"--foo"}, "error: unknown option: foo", {}},
      {{"--foo=1"}, "error: unknown option: foo", {}},
      {{"-x"}, "error: unknown option: x", {}},
      {{"--=x"}, "", {"--=x"}},
      // Positional words and the end of options.
      {{"-"}, "files=[-]", {}},
      {{""}, "files=[]", {}},
      {{"a.lp", "--", "-n", "3", "b.lp"}, "files=[a.lp]", {"--", "-n", "3", "b.lp"}},
      {{"--", "--"}, "", {"--", "--"}},
  };
  for (const CommandLineCase& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += " '" + w + "'";
    // The quotes make an empty word visible in a failure message.
    SCOPED_TRACE("words:" + words);
    std::vector<std::string> rest;
    EXPECT_EQ(run(c.words, rest), c.expected);
    // Compares the 7 characters of "error: ". The failing rows do not state their remaining words,
    // so only successful ones are checked for them.
    if (c.expected.compare(0, 7, "error: ") != 0) {
      EXPECT_EQ(rest, c.rest);
    }
  }
}

TEST(CommandLine, WithoutCallbackPositionalWordsStayInOrder) {
  std::vector<std::string> rest;
  // The null callback leaves "a.lp", "-" and "b.lp" in place; "2" is gone because -n took it as
  // its value.
  EXPECT_EQ(run({"a.lp", "-n", "2", "-", "b.lp", "-q"}, rest, false, nullptr),
            "number=2 quiet=true");
  EXPECT_EQ(rest, (std::vector<std::string>{"a.lp", "-", "b.lp"}));
}

TEST(CommandLine, UnregisteredNamesStayInTheVectorWhenAllowed) {
  std::vector<std::string> rest;
  // Only the unknown words survive: -n leaves together with its value, and c.lp still reaches the
  // callback.
  EXPECT_EQ(run({"--foo", "-x", "-n", "1", "--bar=2", "c.lp"}, rest, true), "files=[c.lp] number=1");
  EXPECT_EQ(rest, (std::vector<std::string>{"--foo", "-x", "--bar=2"}));
  // A flag group may not hide an unknown letter.
  EXPECT_EQ(run({"-qx"}, rest, true), "error: illegal option 'x' in -qx");
  // The letter r is registered, but restarts needs a value, so it cannot stand in a group of
  // flags.
  EXPECT_EQ(run({"-qr"}, rest, true), "error: illegal option 'r' in -qr");
}

TEST(CommandLine, RecordsLongNamesWhateverTheUserTyped) {
  OptionGroup group = makeOptions();
  ArgumentVector args({"-q", "--num", "3", "--quiet=off", "---r", "1", "x"});
  // Checks the parser alone, before any storing. Both quiet pairs are recorded without complaint,
  // since repeats are only detected by the store, and texts such as "off" are kept unconverted.
  const ParsedOptions parsed = parseCommandLine(args.argc, args.argv(), group, false, toFiles);
  // The result points at the caller's group rather than a copy, so the group has to outlive it.
  EXPECT_EQ(parsed.group, &group);
  const std::vector<OptionPair> expected = {
      {"quiet", ""}, {"number", "3"}, {"quiet", "off"}, {"restarts", "1"}, {"files", "x"}};
  EXPECT_EQ(parsed.pairs, expected);
  // All seven words were consumed, leaving the program name.
  EXPECT_EQ(args.argc, 1);
}

// Only the exact word "--" ends the options; a third dash makes it a long option. A lone dash is
// an ordinary word, which is why it can be a value or a file. Null is accepted too, the same as a
// word that is no option.
TEST(CommandLine, ClassifyToken) {
  EXPECT_EQ(classifyToken("-n"), SHORT_OPTION);
  EXPECT_EQ(classifyToken("-n5"), SHORT_OPTION);
  EXPECT_EQ(classifyToken("--n"), LONG_OPTION);
  EXPECT_EQ(classifyToken("---"), LONG_OPTION);
  EXPECT_EQ(classifyToken("--"), END_OF_OPTIONS);
  EXPECT_EQ(classifyToken("-"), OTHER_WORD);
  EXPECT_EQ(classifyToken(""), OTHER_WORD);
  EXPECT_EQ(classifyToken("a-b"), OTHER_WORD);
  EXPECT_EQ(classifyToken(nullptr), OTHER_WORD);
}

TEST(CommandLine, ErrorKeepsTheRemovalsMadeBeforeIt) {
  std::vector<std::string> rest;
  // a.lp and -q were handled before the error and are already removed. The offending word and
  // everything behind it remain, and rest() confirms that argc and the terminator still agree.
  EXPECT_EQ(run({"a.lp", "-q", "--foo", "b.lp"}, rest), "error: unknown option: foo");
  EXPECT_EQ(rest, (std::vector<std::string>{"--foo", "b.lp"}));
}

// Option files: "name = value" lines, continuation lines, comments.
std::string runFile(const std::string& text, bool allowUnregistered = false) {
  OptionGroup group = makeOptions();
  std::istringstream in(text);
  try {
    OptionValues store;
    // File entries go through the same store as the command line, so value errors read the same.
    store.store(parseCfgFile(in, group, allowUnregistered));
    return givenValues(store);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(CfgFile, LinesToStoredValues) {
  // Blanks and tabs around name and value are dropped, and a unique prefix is resolved as on the
  // command line.
  EXPECT_EQ(runFile("num \t=  3 \n"), "number=3");
  // Continuation lines are trimmed and joined with single blanks, giving "a b c". The blank line
  // ends that value, and the empty text after "quiet=" sets the flag.
  EXPECT_EQ(runFile("heuristic = a\n  b\t\nc\n\nquiet=\n"), "heuristic=a b c quiet=true");
  // A comment line also ends the value, so the following line starts a new entry.
  EXPECT_EQ(runFile("heuristic=a\n# b\nzz = 1\n"), "error: unknown option: zz");
  // For the same reason "c" has nothing to continue here, and without "=" it is no entry of its
  // own.
  EXPECT_EQ(runFile("heuristic=a\n# b\nc\n"), "error: illegal option file format");
  EXPECT_EQ(runFile("\n# comment\nvalue\n"), "error: illegal option file format");
  // The unknown entry is skipped, and a last line without a newline is still read.
  EXPECT_EQ(runFile("foo = 1\nseed=2", true), "seed=2");
  EXPECT_EQ(runFile("= 1\n", true), "");
  EXPECT_EQ(runFile("const=a\nconst = b\n"), "const=[a|b]");
  EXPECT_EQ(runFile("seed=x\n"), "error: 'x': invalid value for Option 'seed'");
}

}  // namespace
}  // namespace ProgramOptions
