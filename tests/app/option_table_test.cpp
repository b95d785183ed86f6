// The help, syntax and version texts, byte for byte, and the shape of the
// option table behind them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/app/app_fixture.h"

namespace {

using apptest::OptionRun;

// These tests pin the program's printed help, syntax and version texts and the option table they
// describe. A test hands a list of arguments to OptionRun, then reads the parse result, the
// captured output and the application's state from it. The two long texts are constants because
// they are compared whole, so a single changed space fails a test. A default can stand in two
// places here: the 250 of --contraction appears under its option and again in the closing command
// line, and both must change together.
const char* const expectedHelp = R"(
zorvane version 1.0.0 (plenk 1.0.0)

Usage: zorvane [number] [options] [files]


Plenk - General Options:

  --number,-n <num>    : Compute at most <num> models (0 for all)
      Default: 1
  --quiet,-q           : Do not print models
  --seed=<num>         : Set random number generator's seed to <num>

  --brave              : Compute brave consequences
  --cautious           : Compute cautious consequences

  --opt-all            : Compute all optimal models
  --opt-restart        : Restart (instead of enumerate) to progress to optimum
  --opt-value=<arg>    : Initialize objective function(s)
      Valid:   <n1[,n2,n3,...]>

  --supp-models        : Compute supported (instead of stable) models
  --dimacs             : Read DIMACS (instead of Lparse) format

  --trans-ext=<arg>    : Configure handling of Lparse-like extended rules
      Default: no
      Valid:   all, choice, weight, no
        all   : Transform all extended rules to basic rules
        choice: Transform choice rules, but keep cardinality and weight rules
        weight: Transform cardinality and weight rules, but keep choice rules
        no    : Do not transform extended rules

  --eq=<n>             : Configure equivalence preprocessing
      Default: 5
      Valid:
        -1 : Run to fixpoint
        0  : Do not run equivalence preprocessing
        > 0: Run for at most <n> iterations

  --sat-prepro=<arg>   : Configure SatElite-like preprocessing
      Default: no (yes, if --dimacs)
      Valid:   yes, no, <n1[,n2,n3]>
        <n1>: Run for at most <n1> iterations           (-1=run to fixpoint)
        <n2>: Run variable elimination with cutoff <n2> (-1=no cutoff)
        <n3>: Run for at most <n3> seconds              (-1=no time limit)
        yes : Run to fixpoint, no cutoff and no time limit

  --rand-watches=<arg> : Configure watched literal initialization
      Default: yes
      Valid:   yes, no
        yes: Randomly determine watched literals
        no : Watch first and last literal in a nogood

  --csp-lazy-learn     : Lazy reasoning with CSP solver
  --csp-use-cdg        : Use CDG when calculating CSP reasons
  --csp-num-as=<arg>   : Set number of constraint answers
      Not set: compute weak answer sets
      0      : compute all constraint answer sets
      <x>    : compute at most x constraint solutions for each standard answer set


Plenk - Search Options:

  --lookback=<arg>     : Configure lookback strategies
      Default: yes
      Valid:   yes, no
        yes: Enable lookback strategies (backjumping, learning, restarts)
        no : Disable lookback strategies

  --lookahead=<arg>    : Configure failed-literal detection
      Default: no (auto, if --lookback=no)
      Valid:   atom, body, hybrid, auto, no
        atom  : Apply failed-literal detection to atoms
        body  : Apply failed-literal detection to bodies
        hybrid: Apply Quendo++-like failed-literal detection
        auto  : Let Plenk pick a failed-literal detection strategy
        no    : Do not apply failed-literal detection
  --initial-lookahead  : Apply failed-literal detection for preprocessing

  --heuristic=<arg>    : Configure decision heuristic
      Default: Berkmin (Unit, if --lookback=no)
      Valid:   Berkmin, Vmtf, Vsids, Unit, None
        Berkmin: Apply BerkMin-like heuristic
        Vmtf   : Apply Siege-like heuristic
        Vsids  : Apply Chaff-like heuristic
        Unit   : Apply Smodels-like heuristic
        None   : Select the first free variable
  --rand-freq=<p>      : Make random decisions with probability <p>
      Default: 0.0
      Valid:   [0.0...1.0]

  --rand-prob=<arg>    : Configure random probing
      Default: no
      Valid:   yes, no, <n1,n2> (<n1> >= 0, <n2> > 0)
        yes    : Run 50 random passes up to at most 20 conflicts each
        no     : Do not run random probing
        <n1,n2>: Run <n1> random passes up to at most <n2> conflicts each


Plenk - Lookback Options (Require: lookback=yes):

  --restarts,-r <arg>  : Configure restart policy
      Default: 100,1.5
      Valid:   <n1[,n2,n3]> (<n1> >= 0, <n2>,<n3> > 0), no
        <n1>          : Run Luby et al.'s sequence with unit length <n1>
        <n1>,<n2>     : Run geometric sequence of <n1>*(<n2>^i) conflicts
        <n1>,<n2>,<n3>: Run Biere's inner-outer geometric sequence (<n3>=outer)
        <n1> = 0, no  : Disable restarts
  --local-restarts     : Enable Ryvchin et al.'s local restarts
  --bounded-restarts   : Enable (bounded) restarts during model enumeration
  --save-progress      : Enable RSat-like progress saving

  --shuffle,-s <n1,n2> : Configure shuffling after restarts
      Default: 0,0
      Valid:   <n1,n2> (<n1> >= 0, <n2> >= 0)
        <n1> > 0: Shuffle problem after <n1> and re-shuffle every <n2> restarts
        <n1> = 0: Do not shuffle problem after restarts
        <n2> = 0: Do not re-shuffle problem

  --deletion,-d <arg>  : Configure size of learnt nogood database
      Default: 3.0,1.1,3.0
      Valid:   <n1[,n2,n3]> (<n3> >= <n1> >= 0, <n2> >= 1.0), no
        <n1,n2,n3>: Store at most min(P/<n1>*(<n2>^i),P*<n3>) learnt nogoods,
                    P and i being initial problem size and number of restarts
        no        : Do not delete learnt nogoods
  --reduce-on-restart  : Delete some learnt nogoods after every restart

  --strengthen=<arg>   : Configure conflict nogood strengthening
      Default: all
      Valid:   bin, tern, all, no
        bin : Check only binary antecedents for self-subsumption
        tern: Check binary and ternary antecedents for self-subsumption
        all : Check all antecedents for self-subsumption
        no  : Do not check antecedents for self-subsumption
  --recursive-str      : Enable MiniSAT-like conflict nogood strengthening

  --loops=<arg>        : Configure learning of loop formulas
      Default: common
      Valid:   common, distinct, shared, no
        common  : Learn loop nogoods for atoms in an unfounded set
        distinct: Learn loop nogood for one atom per unfounded set
        shared  : Learn loop formula for a whole unfounded set
        no      : Do not learn loop formulas

  --contraction=<num>  : Configure (temporary) contraction of learnt nogoods
      Default: 250
      Valid:
        0  : Do not contract learnt nogoods
        > 0: Contract learnt nogoods containing more than <num> literals


Maltor Options:

  --const,-c <c>=<v>   : Replace constant <c> by value <v>

  --text,-t            : Print plain text format
  --lparse,-l          : Print Lparse format
  --aspils,-a <num>    : Print ASPils format in normal form <num>
      Default: 7
      Valid:   [1...7]
        1: Print in normal form Simple
        2: Print in normal form SimpleDLP
        3: Print in normal form SModels
        4: Print in normal form CModels
        5: Print in normal form CModelsExtended
        6: Print in normal form DLV
        7: Print in normal form Conglomeration

  --ground,-g          : Enable lightweight mode for ground input

  --bindersplit=<arg>  : Configure binder splitting
      Default: yes
      Valid:   yes, no
        yes: Enable binder splitting
        no : Disable binder splitting

  --ifixed=<num>       : Fix number of incremental steps to <num>
  --ibase              : Process base program only


Basic Options:

  --help,-h            : Print help information and exit
  --version,-v         : Print version information and exit
  --syntax             : Print syntax information and exit

  --stats              : Print extended statistics
  --verbose,-V         : Print additional information
  --debug              : Print internal representations of rules during grounding

  --plenk              : Run in Plenk mode


Usage: zorvane [number] [options] [files]

Default commandline:
  zorvane 1 --trans-ext=no --eq=5 --sat-prepro=no --rand-watches=yes
            --lookback=yes --lookahead=no --heuristic=Berkmin
            --rand-freq=0.0 --rand-prob=no
            --restarts=100,1.5 --shuffle=0,0 --deletion=3.0,1.1,3.0
            --strengthen=all --loops=common --contraction=250
            --bindersplit=yes --csp-lazy-learn=true
)";

// Adjacent literals are joined into one string, so each line has to carry its own \n. Unlike
// expectedHelp, this text has no leading line break and is compared from its first character. The
// doubled spaces inside the sentences are part of the expected bytes.
const char* const expectedSyntax =
    "zorvane version 1.0.0 (plenk 1.0.0)\n"
    "Usage: zorvane [number] [options] [files]\n"
    "The  input  language   supports  standard  logic  programming\n"
    "syntax, including  function  symbols (' f(X,g(a,X)) '),  classical negation  ('-a'),\n"
    "disjunction ('a | b :- c.'), and  various types of aggregates e.g.\n"
    "\n"
    "            'count'\n"
    "                        0 count {a, b, not c} 2.\n"
    "                        0       {a, b, not c} 2.\n"
    "            'sum'\n"
    "                        1 sum   [a=1, b=3, not c=-2] 2.\n"
    "                        1       [a=1, b=3, not c=-2] 2.\n"
    "            'max'\n"
    "                        0 max   [a=1, b=2, not c=3] 5.\n"
    "            'min'\n"
    "                        1 min   [a=2, b=4, not c=1] 3.\n"
    "Further  details and  notes on compatibility  to lparse\n"
    "can be found at <README.md>.\n";

// The long name, the short name and an abbreviation must all give the same text. The abbreviation
// stops at "hel" because "he" also begins heuristic and would not single out one option.
TEST(HelpText, IsByteExact) {
  for (const char* word : {"--help", "-h", "--hel"}) {
    OptionRun run({word});
    // A failed ASSERT leaves the whole test body, so the remaining spellings are not tried after
    // it. The streamed errorText then shows why the arguments were refused.
    ASSERT_TRUE(run.parsed) << run.app->errorText;
    // The raw literal begins with the line break after its opening.
    EXPECT_EQ(run.out.str(), std::string(expectedHelp + 1)) << word;
  }
}

// The first line of this text equals the first line of the help, so only a comparison of the whole
// text tells the two outputs apart.
TEST(HelpText, SyntaxIsByteExact) {
  OptionRun run({"--syntax"});
  ASSERT_TRUE(run.parsed) << run.app->errorText;
  // The left side is a std::string, so this compares characters and not the addresses of two C
  // strings.
  EXPECT_EQ(run.out.str(), expectedSyntax);
}

// The short form -v is used here, while the precedence test below uses --version, so both
// spellings are exercised.
TEST(HelpText, VersionNamesProgramGrounderAndSolver) {
  OptionRun run({"-v"});
  ASSERT_TRUE(run.parsed) << run.app->errorText;
  // The text has two blocks split by an empty line: program and grounder first, solver second. The
  // version number occurs three times, and two more times in the first lines of the help and
  // syntax texts, so a new version number means editing all of these.
  EXPECT_EQ(run.out.str(),
            "zorvane 1.0.0\n"
            "in Maltor  1.0.0\n"
            "The grounder of zorvane: rule-language programs to ground programs.\n"
            "This is free software: there is NO warranty, not even for MERCHANTABILITY\n"
            "or FITNESS FOR A PARTICULAR PURPOSE.\n"
            "\n"
            "plenk 1.0.0\n"
            "The conflict-driven answer-set solver of zorvane.\n"
            "This is free software: there is NO warranty, not even for MERCHANTABILITY\n"
            "or FITNESS FOR A PARTICULAR PURPOSE.\n");
}

// This fixes the order of precedence among the informational options: help before version, version
// before syntax. Help comes last of the three on the command line, which shows that the rank
// decides and not the position.
TEST(HelpText, HelpWinsOverVersionAndSyntaxAndSkipsTheChecks) {
  // Three outputs would be an error of the checks; help prints instead.
  OptionRun run({"--syntax", "--version", "--help", "--text", "--lparse", "--aspils=3"});
  // Parsing must succeed although --text, --lparse and --aspils=3 ask for three output formats at
  // once.
  ASSERT_TRUE(run.parsed) << run.app->errorText;
  // Equality with the help text alone also proves that neither the version nor the syntax text was
  // written before or after it.
  EXPECT_EQ(run.out.str(), std::string(expectedHelp + 1));
  // The mode must read SOLVE even though three format options were given, so a run that prints
  // help does not take its output mode from them.
  EXPECT_EQ(run.app->outputMode, SOLVE);
  // With help absent, version has to win although --syntax was given first.
  OptionRun version({"--syntax", "--version"});
  // "zorvane 1.0.0" and its line break make 14 characters. That is enough to tell the texts apart,
  // since the syntax text begins with "zorvane versio" over the same length. Taking a substring
  // from position 0 is valid even for empty output, so a run that printed nothing fails the
  // comparison instead of throwing.
  EXPECT_EQ(version.out.str().substr(0, 14), "zorvane 1.0.0\n");
}

// Help outranks the later checks, but not errors in the options themselves. The valid --help comes
// first here, so the test also shows that reading it does not end the parse early.
TEST(HelpText, AnOptionErrorWinsOverHelp) {
  OptionRun run({"--help", "--no-such-option"});
  EXPECT_FALSE(run.parsed);
  // The name is reported without its dashes and without a caption in front. An unknown option in a
  // group with a caption would read "caption::name" instead.
  EXPECT_EQ(run.app->errorText, "unknown option: no-such-option");
  // Nothing may be printed on failure, not even the help that was asked for before the bad option.
  EXPECT_EQ(run.out.str(), "");
}

// The counts guard against an option being added or dropped unnoticed. Adding a visible option
// means changing this number, the name of the test and expectedHelp.
TEST(OptionTable, HasFortyNineVisibleAndTwoHiddenOptions) {
  Application app;
  ProgramOptions::OptionGroup visible;
  ProgramOptions::OptionGroup hidden;
  // One call fills both groups. They are kept apart so that the help can list the visible options
  // while the hidden ones stay out of it.
  app.initOptions(visible, hidden);
  // The sum follows the captioned sections of the help: 17 general, 6 search, 11 lookback, 8
  // Maltor and 7 basic options make 49.
  EXPECT_EQ(visible.size(), 49);
  EXPECT_EQ(hidden.size(), 2);
  // The names come back as a set, so this check does not depend on the order in which the options
  // were added.
  EXPECT_EQ(hidden.optionNames(), (std::set<std::string>{"files", "hParams"}));
  // A single section with an empty caption means that the hidden options sit in the group's own
  // first section.
  EXPECT_EQ(hidden.sections().size(), 1u);
  EXPECT_EQ(hidden.caption(), "");
  // Neither hidden option has an entry in expectedHelp, so their descriptions are checked here.
  // Both end in a line break that belongs to the stored text.
  EXPECT_EQ(hidden.find("hParams")->description(), "Additional parameters for heuristic\n");
  EXPECT_EQ(hidden.find("files")->description(), "The files which have to be parsed\n");
  // Captioned sections follow the empty first one.
  ASSERT_EQ(visible.sections().size(), 6u);
  // The section count was asserted first because indexing up to 5 would otherwise run past the end
  // of a shorter list. The line breaks belong to the caption: the two leading ones give the two
  // empty lines above this heading in the help.
  EXPECT_EQ(visible.sections()[1].caption, "\n\nPlenk - General Options:\n");
  // Index 5 is the last of the six sections, so this also fixes that the basic options close the
  // list. This caption has one leading line break where the general one has two.
  EXPECT_EQ(visible.sections()[5].caption, "\nBasic Options:\n");
}

}  // namespace
