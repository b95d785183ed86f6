// The command-line vocabulary: the option table in help order, the option
// defaults, the parse driver and the help and syntax texts.
//
// Options bound to an Application field are written by the value store;
// the others keep their value in the store, where the checks read it. Only
// options with a value default are always present in the store; all others
// are there only when given, so presence tells whether they were.
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/program_options/program_options.h"
#include "app/version.h"

using ProgramOptions::flagValue;
using ProgramOptions::OptionGroup;
using ProgramOptions::value;

namespace {

using IntPair = std::pair<int, int>;
using DoubleList = std::vector<double>;

// Starts with a blank because the printers append it directly to programName.
const char* const usageText = " [number] [options] [files]";

// The address named at the end of the syntax text.
const char* const syntaxNotesAddress = "README.md";

}  // namespace

// Decides by form which option a positional word belongs to; parseOptions hands this function to
// parseCommandLine. strtol leaves end at the first character it cannot use, so a number needs
// something read and nothing left over: "12" goes to number, while "12.lp" stops at the dot and
// goes to files. An empty word also goes to files, as end stays at begin.
void mapPositional(ProgramOptions::OptionParser& parser, const std::string& word) {
  const char* begin = word.c_str();
  char* end = nullptr;
  std::strtol(begin, &end, 10);
  // Out-of-range numbers still name the number option; its int parser then
  // rejects them as a bad value.
  const bool isNumber = end != begin && *end == '\0';
  // Both names have to match long names declared in initOptions.
  parser.addOptionValue(isNumber ? "number" : "files", word);
}

// Sets the fields to what they hold when no option is given. A bound option without a value
// default leaves its field alone unless given, so the values here are the real defaults and have
// to agree with the help text in initOptions and the default command line in printHelp. Without
// this step a second parse would start from the results of the first.
void Application::resetOptions() {
  help = false;
  version = false;
  stats = false;
  verbose = false;
  syntax = false;
  files.clear();
  // Replacing the whole object also resets bindersplit, ifixed, ibase and debug, which the option
  // table binds one by one.
  grounderOptions = GrounderOptions();
  plenkMode = false;
  groundInput = false;
  consts.clear();
  lparseOutput = false;
  // Valid forms run from 1 to 7, so -1 cannot be mistaken for a requested one.
  aspilsNormalForm = -1;
  textOutput = false;
  outputMode = SOLVE;
  assignThree(satPrepro, 0);
  heuristic = "berkmin";
  // The --brave and --cautious flags are not bound to this list; they are found in the store.
  consequences.clear();
  numModels = 1;
  seed = -1;
  transExt = 0;
  // In the help of --eq both -1 and 0 are real settings, so neither could mark the option as not
  // given.
  eqIterations = 5;
  lookahead = -1;
  loops = 0;
  optimizeMode = 0;
  optValues.clear();
  quiet = false;
  suppModels = false;
  initialLookahead = false;
  recursiveStr = false;
  dimacs = false;
  cspLazyLearn = true;
  cspUseCdg = false;
  weakAnswerSets = true;
  // The "not set" case of --csp-num-as; 0 would already ask for all constraint answer sets.
  cspNumAs = -1;
}

// Fills visible with five captioned groups and hidden with the options the help leaves out. A
// value made with a field's address writes that field, an unbound flag is in the store only when
// given, and an unbound value with a default can be read there after every successful parse. The
// bound values point into this Application, so it has to outlive their use.
void Application::initOptions(OptionGroup& visible, OptionGroup& hidden) {
  OptionGroup general("\n\nPlenk - General Options:\n");
  // Each parenthesis is one call on the adder, which returns itself to keep the chain going.
  // Descriptions are printed as they stand, so continuation lines bring their own indentation, and
  // a closing line break makes the blank line between options.
  general.addOptions()
      ("number,n", value<int>(&numModels),
         "Compute at most <num> models (0 for all)\n"
         "      Default: 1", "<num>")
      ("quiet,q", flagValue(&quiet),
         "Do not print models")
      ("seed", value<int>(&seed),
         "Set random number generator's seed to <num>\n", "<num>")
      ("brave", flagValue(),
         "Compute brave consequences")
      ("cautious", flagValue(),
         "Compute cautious consequences\n")
      ("opt-all", flagValue(),
         "Compute all optimal models")
      ("opt-restart", flagValue(),
         "Restart (instead of enumerate) to progress to optimum")
      ("opt-value", value<std::vector<int>>(&optValues),
         "Initialize objective function(s)\n"
         "      Valid:   <n1[,n2,n3,...]>\n", "<arg>")
      ("supp-models", flagValue(&suppModels),
         "Compute supported (instead of stable) models")
      ("dimacs", flagValue(&dimacs),
         "Read DIMACS (instead of Lparse) format\n")
      ("trans-ext", value<int>(&transExt)->parser(parseTransExt),
         "Configure handling of Lparse-like extended rules\n"
         "      Default: no\n"
         "      Valid:   all, choice, weight, no\n"
         "        all   : Transform all extended rules to basic rules\n"
         "        choice: Transform choice rules, but keep cardinality and weight rules\n"
         "        weight: Transform cardinality and weight rules, but keep choice rules\n"
         "        no    : Do not transform extended rules\n", "<arg>")
      ("eq", value<int>(&eqIterations),
         "Configure equivalence preprocessing\n"
         "      Default: 5\n"
         "      Valid:\n"
         "        -1 : Run to fixpoint\n"
         "        0  : Do not run equivalence preprocessing\n"
         "        > 0: Run for at most <n> iterations\n", "<n>")
      ("sat-prepro", value<std::vector<int>>(&satPrepro)->parser(parseSatPrepro),
         "Configure SatElite-like preprocessing\n"
         "      Default: no (yes, if --dimacs)\n"
         "      Valid:   yes, no, <n1[,n2,n3]>\n"
         "        <n1>: Run for at most <n1> iterations           (-1=run to fixpoint)\n"
         "        <n2>: Run variable elimination with cutoff <n2> (-1=no cutoff)\n"
         "        <n3>: Run for at most <n3> seconds              (-1=no time limit)\n"
         "        yes : Run to fixpoint, no cutoff and no time limit\n", "<arg>")
      ("rand-watches", value<bool>()->defaultValue(true),
         "Configure watched literal initialization\n"
         "      Default: yes\n"
         "      Valid:   yes, no\n"
         "        yes: Randomly determine watched literals\n"
         "        no : Watch first and last literal in a nogood\n", "<arg>")
      ("csp-lazy-learn", flagValue(&cspLazyLearn),
         "Lazy reasoning with CSP solver")
      ("csp-use-cdg", flagValue(&cspUseCdg),
         "Use CDG when calculating CSP reasons")
      ("csp-num-as", value<int>(&cspNumAs),
         "Set number of constraint answers\n"
         "      Not set: compute weak answer sets\n"
         "      0      : compute all constraint answer sets\n"
         "      <x>    : compute at most x constraint solutions for each standard answer set\n", "<arg>");

  // The help gives --lookahead and --heuristic other defaults under --lookback=no. Neither has a
  // value default, so their presence in the store tells a user's choice from the starting value
  // set in resetOptions. Giving them one would lose that difference.
  OptionGroup search("\nPlenk - Search Options:\n");
  search.addOptions()
      ("lookback", value<bool>()->defaultValue(true),
         "Configure lookback strategies\n"
         "      Default: yes\n"
         "      Valid:   yes, no\n"
         "        yes: Enable lookback strategies (backjumping, learning, restarts)\n"
         "        no : Disable lookback strategies\n", "<arg>")
      ("lookahead", value<int>(&lookahead)->parser(parseLookahead),
         "Configure failed-literal detection\n"
         "      Default: no (auto, if --lookback=no)\n"
         "      Valid:   atom, body, hybrid, auto, no\n"
         "        atom  : Apply failed-literal detection to atoms\n"
         "        body  : Apply failed-literal detection to bodies\n"
         "        hybrid: Apply Quendo++-like failed-literal detection\n"
         "        auto  : Let Plenk pick a failed-literal detection strategy\n"
         "        no    : Do not apply failed-literal detection", "<arg>")
      ("initial-lookahead", flagValue(&initialLookahead),
         "Apply failed-literal detection for preprocessing\n")
      ("heuristic", value<std::string>(&heuristic)->parser(parseHeuristic),
         "Configure decision heuristic\n"
         "      Default: Berkmin (Unit, if --lookback=no)\n"
         "      Valid:   Berkmin, Vmtf, Vsids, Unit, None\n"
         "        Berkmin: Apply BerkMin-like heuristic\n"
         "        Vmtf   : Apply Siege-like heuristic\n"
         "        Vsids  : Apply Chaff-like heuristic\n"
         "        Unit   : Apply Smodels-like heuristic\n"
         "        None   : Select the first free variable", "<arg>")
      ("rand-freq", value<double>()->defaultValue(0.0),
         "Make random decisions with probability <p>\n"
         "      Default: 0.0\n"
         "      Valid:   [0.0...1.0]\n", "<p>")
      ("rand-prob", value<IntPair>()->defaultValue(IntPair(0, 0))->parser(parseRandProb),
         "Configure random probing\n"
         "      Default: no\n"
         "      Valid:   yes, no, <n1,n2> (<n1> >= 0, <n2> > 0)\n"
         "        yes    : Run 50 random passes up to at most 20 conflicts each\n"
         "        no     : Do not run random probing\n"
         "        <n1,n2>: Run <n1> random passes up to at most <n2> conflicts each\n", "<arg>");

  // The caption's demand for lookback=yes is only text: adding the options enforces nothing, so it
  // can be tested only on the stored values. Just --recursive-str and --loops write fields here;
  // the rest are read from the store.
  OptionGroup lookback("\nPlenk - Lookback Options (Require: lookback=yes):\n");
  // By the help's formulas, the restart default 100,1.5 gives 100, 150, 225 conflicts and so on.
  // The deletion default 3.0,1.1,3.0 with P = 3000 starts at min(1000, 9000) = 1000 learnt
  // nogoods, allows 1210 after two restarts and stays at 9000 from the 24th on.
  lookback.addOptions()
      ("restarts,r", value<DoubleList>()->defaultValue(DoubleList{100, 1.5, 0})->parser(parseRestarts),
         "Configure restart policy\n"
         "      Default: 100,1.5\n"
         "      Valid:   <n1[,n2,n3]> (<n1> >= 0, <n2>,<n3> > 0), no\n"
         "        <n1>          : Run Luby et al.'s sequence with unit length <n1>\n"
         "        <n1>,<n2>     : Run geometric sequence of <n1>*(<n2>^i) conflicts\n"
         "        <n1>,<n2>,<n3>: Run Biere's inner-outer geometric sequence (<n3>=outer)\n"
         "        <n1> = 0, no  : Disable restarts", "<arg>")
      ("local-restarts", flagValue(),
         "Enable Ryvchin et al.'s local restarts")
      ("bounded-restarts", flagValue(),
         "Enable (bounded) restarts during model enumeration")
      ("save-progress", flagValue(),
         "Enable RSat-like progress saving\n")
      ("shuffle,s", value<IntPair>()->defaultValue(IntPair(0, 0)),
         "Configure shuffling after restarts\n"
         "      Default: 0,0\n"
         "      Valid:   <n1,n2> (<n1> >= 0, <n2> >= 0)\n"
         "        <n1> > 0: Shuffle problem after <n1> and re-shuffle every <n2> restarts\n"
         "        <n1> = 0: Do not shuffle problem after restarts\n"
         "        <n2> = 0: Do not re-shuffle problem\n", "<n1,n2>")
      ("deletion,d", value<DoubleList>()->defaultValue(DoubleList{3.0, 1.1, 3.0})->parser(parseYesNoDoubles),
         "Configure size of learnt nogood database\n"
         "      Default: 3.0,1.1,3.0\n"
         "      Valid:   <n1[,n2,n3]> (<n3> >= <n1> >= 0, <n2> >= 1.0), no\n"
         "        <n1,n2,n3>: Store at most min(P/<n1>*(<n2>^i),P*<n3>) learnt nogoods,\n"
         "                    P and i being initial problem size and number of restarts\n"
         "        no        : Do not delete learnt nogoods", "<arg>")
      ("reduce-on-restart", flagValue(),
         "Delete some learnt nogoods after every restart\n")
      ("strengthen", value<int>()->defaultValue(7)->parser(parseStrengthen),
         "Configure conflict nogood strengthening\n"
         "      Default: all\n"
         "      Valid:   bin, tern, all, no\n"
         "        bin : Check only binary antecedents for self-subsumption\n"
         "        tern: Check binary and ternary antecedents for self-subsumption\n"
         "        all : Check all antecedents for self-subsumption\n"
         "        no  : Do not check antecedents for self-subsumption", "<arg>")
      ("recursive-str", flagValue(&recursiveStr),
         "Enable MiniSAT-like conflict nogood strengthening\n")
      ("loops", value<int>(&loops)->parser(parseLoops),
         "Configure learning of loop formulas\n"
         "      Default: common\n"
         "      Valid:   common, distinct, shared, no\n"
         "        common  : Learn loop nogoods for atoms in an unfounded set\n"
         "        distinct: Learn loop nogood for one atom per unfounded set\n"
         "        shared  : Learn loop formula for a whole unfounded set\n"
         "        no      : Do not learn loop formulas\n", "<arg>")
      ("contraction", value<int>()->defaultValue(250),
         "Configure (temporary) contraction of learnt nogoods\n"
         "      Default: 250\n"
         "      Valid:\n"
         "        0  : Do not contract learnt nogoods\n"
         "        > 0: Contract learnt nogoods containing more than <num> literals\n", "<num>");

  // --const is composing, so definitions such as n=3 and m=4 can be given one after the other;
  // without that the second would raise MultipleOccurences. --text, --lparse and --aspils write
  // separate fields, so the table itself does not keep them from being combined.
  OptionGroup maltor("\nMaltor Options:\n");
  maltor.addOptions()
      ("const,c", value<std::vector<std::string>>(&consts)->composing(),
         "Replace constant <c> by value <v>\n", "<c>=<v>")
      ("text,t", flagValue(&textOutput),
         "Print plain text format")
      ("lparse,l", flagValue(&lparseOutput),
         "Print Lparse format")
      ("aspils,a", value<int>(&aspilsNormalForm)->parser(parseAspilsForm),
         "Print ASPils format in normal form <num>\n"
         "      Default: 7\n"
         "      Valid:   [1...7]\n"
         "        1: Print in normal form Simple\n"
         "        2: Print in normal form SimpleDLP\n"
         "        3: Print in normal form SModels\n"
         "        4: Print in normal form CModels\n"
         "        5: Print in normal form CModelsExtended\n"
         "        6: Print in normal form DLV\n"
         "        7: Print in normal form Conglomeration\n", "<num>")
      ("ground,g", flagValue(&groundInput),
         "Enable lightweight mode for ground input\n")
      ("bindersplit", value<bool>(&grounderOptions.bindersplit),
         "Configure binder splitting\n"
         "      Default: yes\n"
         "      Valid:   yes, no\n"
         "        yes: Enable binder splitting\n"
         "        no : Disable binder splitting\n", "<arg>")
      ("ifixed", value<int>(&grounderOptions.ifixed)->parser(parseIncSteps),
         "Fix number of incremental steps to <num>", "<num>")
      ("ibase", flagValue(&grounderOptions.ibase),
         "Process base program only\n");

  // help, version and syntax need their fields, because parseOptions tests these right after
  // storing.
  OptionGroup basic("\nBasic Options:\n");
  basic.addOptions()
      ("help,h", flagValue(&help),
         "Print help information and exit")
      ("version,v", flagValue(&version),
         "Print version information and exit")
      ("syntax", flagValue(&syntax),
         "Print syntax information and exit\n")
      ("stats", flagValue(&stats),
         "Print extended statistics")
      ("verbose,V", flagValue(&verbose),
         "Print additional information")
      ("debug", flagValue(&grounderOptions.debug),
         "Print internal representations of rules during grounding\n")
      ("plenk", flagValue(&plenkMode),
         "Run in Plenk mode\n");
  // This order is the order of the help. Option objects are shared, so the local groups may end
  // with this method. Names are tested across groups too: a long or short name used in two of them
  // raises DuplicateOption.
  visible.addGroup(general).addGroup(search).addGroup(lookback).addGroup(maltor).addGroup(basic);

  // The parser knows these options, but printHelp is not given them. files has to be composing
  // because mapPositional puts each word that is not a number there, and a second input file would
  // otherwise be refused.
  hidden.addOptions()
      ("hParams", value<std::vector<int>>()->defaultValue(std::vector<int>()),
         "Additional parameters for heuristic\n", "<arg>")
      ("files", value<std::vector<std::string>>(&files)->composing()->parser(parseFileName),
         "The files which have to be parsed\n", "<arg>");
}

// Resets the fields, builds the table, stores the command line, then prints a text or checks the
// values. A true result also covers runs that only printed a text, so the caller has to look at
// help, version and syntax to tell. After a failed check the fields keep what the command line
// wrote, since they are reset only at the start.
bool Application::parseOptions(int argc, char** argv, std::ostream& out,
                               ProgramOptions::OptionValues& store) {
  resetOptions();
  errorText.clear();
  try {
    OptionGroup all;
    OptionGroup visible;
    OptionGroup hidden;
    initOptions(visible, hidden);
    // Parsing needs one group with every name, while the help needs the visible ones alone. A name
    // found in both parts raises DuplicateOption here.
    all.addGroup(visible).addGroup(hidden);
    warningText.clear();
    errorText.clear();
    // Storing writes the bound fields tested next. An error thrown here ends the parse before any
    // text is printed, even with --help on the line.
    store.store(ProgramOptions::parseCommandLine(argc, argv, all, false, mapPositional));
    // One text at most is printed: help wins over version, and version over syntax. checkOptions
    // is then skipped, so values it would reject do not suppress the text.
    if (help) {
      printHelp(visible, out);
    } else if (version) {
      printVersion(out);
    } else if (syntax) {
      printSyntax(out);
    } else {
      checkOptions(store);
    }
    return true;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to come first; otherwise
    // running out of memory would be reported as a command line error.
    throw;
  } catch (const std::exception& e) {
    errorText = e.what();
    return false;
  }
}

// Prints the usage line before and after the options, so it can still be read at the end of the
// long list.
void Application::printHelp(const OptionGroup& visible, std::ostream& out) {
  out << programName << " version " << programVersion << " (plenk " << solverVersion << ")\n\n"
      << "Usage: " << programName << usageText << '\n';
  ProgramOptions::writeGroupHelp(out, visible) << '\n';
  out << "Usage: " << programName << usageText << "\n\n";
  const std::string indent(12, ' ');
  // Fixed text, not derived from the table. A new default has to be entered here as well as in
  // resetOptions or the defaultValue call: --eq=5 repeats eqIterations, --contraction=250 the
  // value default of that option.
  out << "Default commandline:\n"
      << "  " << programName << " 1 --trans-ext=no --eq=5 --sat-prepro=no --rand-watches=yes\n"
      << indent << "--lookback=yes --lookahead=no --heuristic=Berkmin\n"
      << indent << "--rand-freq=0.0 --rand-prob=no\n"
      << indent << "--restarts=100,1.5 --shuffle=0,0 --deletion=3.0,1.1,3.0\n"
      << indent << "--strengthen=all --loops=common --contraction=250\n"
      << indent << "--bindersplit=yes --csp-lazy-learn=true\n";
  out.flush();
}

// Only the name, the versions and the address are filled in; the rest is fixed text, with i1
// indenting aggregate names and i2 their examples.
void Application::printSyntax(std::ostream& out) {
  const std::string i1(12, ' ');
  const std::string i2(24, ' ');
  out << programName << " version " << programVersion << " (plenk " << solverVersion << ")\n"
      << "Usage: " << programName << usageText << '\n'
      << "The  input  language   supports  standard  logic  programming\n"
      << "syntax, including  function  symbols (' f(X,g(a,X)) '),  classical negation  ('-a'),\n"
      << "disjunction ('a | b :- c.'), and  various types of aggregates e.g.\n"
      << '\n'
      << i1 << "'count'\n"
      << i2 << "0 count {a, b, not c} 2.\n"
      << i2 << "0       {a, b, not c} 2.\n"
      << i1 << "'sum'\n"
      << i2 << "1 sum   [a=1, b=3, not c=-2] 2.\n"
      << i2 << "1       [a=1, b=3, not c=-2] 2.\n"
      << i1 << "'max'\n"
      << i2 << "0 max   [a=1, b=2, not c=3] 5.\n"
      << i1 << "'min'\n"
      << i2 << "1 min   [a=2, b=4, not c=1] 3.\n"
      << "Further  details and  notes on compatibility  to lparse\n"
      << "can be found at <" << syntaxNotesAddress << ">.\n";
  out.flush();
}
