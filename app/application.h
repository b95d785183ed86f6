// The application object of the command-line program.
//
// One Application exists per process (the global `application`, constructed
// before main). It carries every option field with its default, the
// grounder's option record, the solve parameters, the five phase timers and
// the one solver of the run, plus what the solve run owns for its duration:
// the program statistics, the symbol table, the enumerator and the first
// input file, and the Grounder a print run keeps to the end of the process.
// It has no base class and no virtual operations.
//
// Its operations are split by concern: option table and parse driver
// (option_table.cpp), keyword parsers, checks and their application to the
// solver (option_checks.cpp), phase timers and statistics (statistics.cpp),
// input opening (application.cpp); the interrupt report is interrupt.h. The
// grounding phase, the run sequence and the solve driver live in files of
// their own; the set-up steps they share with the tests, fuzz targets and
// benches are app/run_setup.h.
#ifndef ZORVANE_APP_APPLICATION_H
#define ZORVANE_APP_APPLICATION_H

#include <fstream>
#include <iosfwd>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/timer.h"
#include "extension/csp_solver.h"
#include "grounder/engine/grounder_options.h"
#include "logic_program/rule_stats.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace Plenk {
class DecisionHeuristic;
}  // namespace Plenk

namespace NS_MALTOR {
class Grounder;
namespace NS_OUTPUT {
class Output;
}
}  // namespace NS_MALTOR

struct ProgramSetup;

namespace ProgramOptions {
class OptionGroup;
class OptionParser;
class OptionValues;
}  // namespace ProgramOptions

// The run that a command line asks for.
enum OutputMode : int { LPARSE_OUTPUT = 0, ASPILS_OUTPUT = 1, SOLVE = 2, TEXT_OUTPUT = 3 };

class Application {
 public:
  Application();
  // Detaches the extension from the solver and lets go of the print run's
  // grounder; the fields then go in reverse order of declaration.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // ---- option table and parse driver (option_table.cpp) -----------------
  // Resets the option fields, parses and stores the command line, then
  // prints help, version or syntax text on out or runs checkOptions. false:
  // an option error, its text in errorText. Running out of memory is no
  // option error: std::bad_alloc passes through.
  bool parseOptions(int argc, char** argv, std::ostream& out, ProgramOptions::OptionValues& store);
  void initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden);
  void resetOptions();
  void printHelp(const ProgramOptions::OptionGroup& visible, std::ostream& out);
  void printSyntax(std::ostream& out);

  // ---- checks and their application (option_checks.cpp) -----------------
  // Throws std::runtime_error("multiple outputs defined"); every other
  // finding is a warning appended to warningText.
  void checkOptions(const ProgramOptions::OptionValues& store);
  // false: errorText holds the error, the search parameters are untouched.
  bool applySolverOptions(Plenk::Solver& s, const ProgramOptions::OptionValues& store);
  bool applyStrategyOptions(Plenk::Solver& s, const ProgramOptions::OptionValues& store);
  bool applySearchOptions(Plenk::Solver& s, const ProgramOptions::OptionValues& store);
  // A new heuristic for `heuristic` and `lookahead`; null for the unit
  // heuristic without lookahead.
  std::unique_ptr<Plenk::DecisionHeuristic> createHeuristic(const std::vector<int>& hParams) const;
  void printVersion(std::ostream& out);

  // ---- phase timers and statistics (statistics.cpp) ---------------------
  // The events of the phase timers: each starts or stops one of the
  // reading, grounding, preprocessing and solving timers; other values do
  // nothing.
  enum PhaseEvent : int {
    START_READING = 0,
    START_GROUNDING = 1,
    START_PREPRO = 2,
    START_SOLVING = 3,
    STOP_READING = 4,
    STOP_GROUNDING = 5,
    STOP_PREPRO = 6,
    STOP_SOLVING = 7
  };
  void phaseTimer(PhaseEvent event);
  // moreModels: the search stopped at the model limit. Sets `out` to fixed
  // notation with one decimal for good.
  void printStats(bool moreModels, std::ostream& out = std::cerr);
  // Needs ruleStats and symbolTable.
  void printProgramStats(std::ostream& out = std::cerr);
  void printDimacsStats(std::ostream& out = std::cerr);

  // ---- input (application.cpp) -------------------------------------------
  // Standard input without files, else the first file, opened on the first
  // call; throws std::runtime_error "Can not read from '<name>'".
  std::istream& getInput();

  // ---- grounding phase (ground.cpp) ---------------------------------------
  // Parses the const option's statements and then the files (or standard
  // input) as one rule-language program and grounds it into out (not
  // owned). Creates the extension in cspSolver. Throws MaltorException for
  // a file that cannot be opened and after syntax errors; the grounder's
  // errors pass through.
  void ground(NS_MALTOR::NS_OUTPUT::Output* out);

  // ---- run sequence and solve driver (defined with them) -----------------
  int run(int argc, char** argv);
  int runSolver();
  // The seed option and the SatElite preprocessor the sat-prepro option asks
  // for (none for a first value of 0), applied to s before it is filled.
  void prepareSolver(Plenk::Solver& s);
  bool solve();
  // The solve options of the logic program's set-up (app/run_setup.h).
  ProgramSetup programSetup() const;
  bool setupLogicProgram();
  bool readDimacs();

  // ---- option fields; resetOptions gives them these defaults ------------
  bool help = false;
  bool version = false;
  bool stats = false;
  bool verbose = false;
  bool syntax = false;
  std::vector<std::string> files;  // in command-line order
  GrounderOptions grounderOptions;
  bool plenkMode = false;
  bool groundInput = false;
  std::vector<std::string> consts;  // each name=value
  bool lparseOutput = false;
  int aspilsNormalForm = -1;
  bool textOutput = false;
  OutputMode outputMode = SOLVE;
  Plenk::SolveParams solveParams;
  std::vector<int> optValues;  // initial objective value per priority level
  // Iteration limit, elimination cutoff, seconds; -1 unlimited, all 0 off.
  std::vector<int> satPrepro = std::vector<int>(3, 0);
  std::string heuristic = "berkmin";
  std::string consequences;  // "brave", "cautious" or empty
  int seed = -1;             // -1 keeps the solver's seed
  int transExt = 0;          // bit 0 choice rules, bit 1 cardinality and weight rules
  int eqIterations = 5;
  int numModels = 1;  // 0 for all
  int lookahead = -1;
  int loops = 0;
  int optimizeMode = 0;  // 0 plain, 1 all optimal models, 2 restart on model
  bool quiet = false;
  bool suppModels = false;
  bool initialLookahead = false;
  bool recursiveStr = false;
  bool dimacs = false;
  bool cspLazyLearn = true;
  bool cspUseCdg = false;
  bool weakAnswerSets = true;
  int cspNumAs = -1;
  std::string errorText;
  std::string warningText;  // every warning ends with "\n"

  // ---- timers --------------------------------------------------------------
  Timer preproTimer;
  Timer readTimer;
  Timer groundTimer;
  Timer solveTimer;
  Timer totalTimer;  // the whole solve driver

  // ---- the run's objects -------------------------------------------------
  // Declaration order is destruction order reversed: the enumerator, the
  // symbol table, the statistics and the extension go before the solver,
  // which must outlive them (the consequence enumerator removes its clause's
  // watches from the solver when it is destroyed).
  Plenk::Solver solver;
  // The extension; deleted by the solve driver after the result output, at
  // the latest with the application, also when the run ends by an exception.
  std::unique_ptr<Plenk::CSPSolver> cspSolver;
  bool dimacsOutput = false;
  std::unique_ptr<Plenk::RuleStats> ruleStats;
  std::unique_ptr<Plenk::SymbolTable> symbolTable;
  // solveParams.enumerator points to it when it is set.
  std::unique_ptr<Plenk::Enumerator> enumerator;
  std::ifstream inputFile;
  // The Grounder of the last print run, kept and never freed: freeing its
  // millions of small objects costs about a tenth of a large run, while the
  // end of the process gives their memory back at once. The destructor
  // lets go of it. Null before solving (the solver reuses the memory) and in
  // a sanitizer build, whose runs free it so that every destructor stays
  // checked.
  std::unique_ptr<NS_MALTOR::Grounder> printRunGrounder;
};

// The one application object of the process; the interrupt handler reads
// its solver counters and total timer.
extern Application application;

// The grounder statistics block of a print run, after grounding into out.
void printGrounderStats(const NS_MALTOR::NS_OUTPUT::Output& out, std::ostream& os = std::cerr);

// The positional callback of the command-line parser: a word that reads as
// a whole base-10 integer (as strtol reads it) names the number option,
// every other word an input file.
void mapPositional(ProgramOptions::OptionParser& parser, const std::string& word);

// The keyword parsers of the option table. Each reads the text into storage
// and returns false when it rejects it; keywords are compared in lower case.
bool parseHeuristic(const std::string& text, std::string& storage, const std::string* defaultValue);
bool parseTransExt(const std::string& text, int& storage, const int* defaultValue);
bool parseStrengthen(const std::string& text, int& storage, const int* defaultValue);
bool parseLookahead(const std::string& text, int& storage, const int* defaultValue);
bool parseLoops(const std::string& text, int& storage, const int* defaultValue);
bool parseRandProb(const std::string& text, std::pair<int, int>& storage,
                   const std::pair<int, int>* defaultValue);
bool parseYesNoDoubles(const std::string& text, std::vector<double>& storage,
                       const std::vector<double>* defaultValue);
// parseYesNoDoubles for the restart list, whose first and third numbers
// become integers: they must fit an int.
bool parseRestarts(const std::string& text, std::vector<double>& storage,
                   const std::vector<double>* defaultValue);
bool parseAspilsForm(const std::string& text, int& storage, const int* defaultValue);
// An int below the largest one: the number of incremental steps.
bool parseIncSteps(const std::string& text, int& storage, const int* defaultValue);
bool parseSatPrepro(const std::string& text, std::vector<int>& storage,
                    const std::vector<int>* defaultValue);
// Appends the whole text as one name: file names may hold commas.
bool parseFileName(const std::string& text, std::vector<std::string>& storage,
                   const std::vector<std::string>* defaultValue);

// Makes v hold exactly three copies of x.
void assignThree(std::vector<int>& v, int x);

#endif  // ZORVANE_APP_APPLICATION_H
