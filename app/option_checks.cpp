// Option values turned into settings: the keyword parsers of the option
// table, the consistency checks with their warnings, the heuristic factory,
// the application of the solver options to the strategies and the solve
// parameters, and the version text.
#include <cassert>
#include <climits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/program_options/program_options.h"
#include "app/version.h"
#include "solver/heuristic_berkmin.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"
#include "solver/lookahead.h"
#include "solver/solver_strategies.h"

using ProgramOptions::OptionValues;

namespace {

// Maps only ASCII A to Z, so the result does not depend on the locale; other bytes pass through
// unchanged.
std::string lowerCase(const std::string& text) {
  std::string word = text;
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

// The bool meaning of text when it is one of the library's bool words.
bool boolWord(const std::string& text, bool& meaning) {
  return ProgramOptions::parseBool(text, meaning);
}

// One keyword option: "first" or a bool word (true: first, false: off),
// then the further keywords in order.
struct Keyword {
  const char* word;
  int value;
};

// Bool words are tested before the table, so a table entry that is also a bool word would not be
// reached. On rejection storage keeps its old value. N is deduced from the array, so the tables
// need no end marker.
template <std::size_t N>
bool parseKeyword(const std::string& text, int& storage, int first, int off,
                  const Keyword (&others)[N]) {
  const std::string word = lowerCase(text);
  bool meaning = false;
  if (boolWord(word, meaning)) {
    storage = meaning ? first : off;
    return true;
  }
  for (const Keyword& k : others) {
    if (word == k.word) {
      storage = k.value;
      return true;
    }
  }
  return false;
}

// A number that truncates toward zero to an int without overflow.
bool fitsInt(double x) { return x > -2147483649.0 && x < 2147483648.0; }

// The restart parser admits only numbers that fit; the clamp keeps the
// conversion defined for any other caller.
int truncateToInt(double x) {
  assert(fitsInt(x));
  // The negated comparison also catches NaN, for which every ordering test is false: it yields
  // INT_MIN instead of reaching a cast that is undefined for it.
  if (!(x > -2147483649.0)) return INT_MIN;
  if (!(x < 2147483648.0)) return INT_MAX;
  return static_cast<int>(x);
}

// Present in the store with a value of its own, not the default.
bool given(const OptionValues& store, const char* name) {
  return store.count(name) != 0 && !store.get(name)->isDefaulted();
}

// Dereferences the cast's result unchecked: the name must be in the store, if only as a default,
// and T must be the type the option is stored with.
template <class T>
const T& valueOf(const OptionValues& store, const char* name) {
  return *ProgramOptions::valueCast<T>(store.get(name));
}

// A default of true does not count here, only a value that was set. The given test comes first, so
// valueOf is not asked for an option missing from the store.
bool givenTrue(const OptionValues& store, const char* name) {
  return given(store, name) && valueOf<bool>(store, name);
}

const char* const lookbackIgnored =
    "Warning: lookback-options ignored because lookback strategy is not used!\n";

}  // namespace

void assignThree(std::vector<int>& v, int x) { v.assign(3, x); }

// ---- keyword parsers ------------------------------------------------------

bool parseHeuristic(const std::string& text, std::string& storage, const std::string*) {
  const std::string word = lowerCase(text);
  if (word == "berkmin" || word == "vmtf" || word == "vsids" || word == "unit" || word == "none") {
    // The lower-case form is stored because the later comparisons with "unit", "berkmin" and the
    // others are exact.
    storage = word;
    return true;
  }
  return false;
}

// The values are bits that combine: choice is 1, weight is 2, and "all" or a true word gives 3, a
// false word 0.
bool parseTransExt(const std::string& text, int& storage, const int*) {
  static const Keyword others[] = {{"choice", 1}, {"weight", 2}};
  if (lowerCase(text) == "all") {
    storage = 3;
    return true;
  }
  return parseKeyword(text, storage, 3, 0, others);
}

// Each choice includes the bits of the one before: bin is 2, tern is 6 (2 and 4), and all is 7.
bool parseStrengthen(const std::string& text, int& storage, const int*) {
  static const Keyword others[] = {{"bin", 2}, {"tern", 6}};
  if (lowerCase(text) == "all") {
    storage = 7;
    return true;
  }
  return parseKeyword(text, storage, 7, 0, others);
}

// A true word means the same as auto, 0. Off is -1, not 0, and createHeuristic takes -1 as the
// sign to add no lookahead.
bool parseLookahead(const std::string& text, int& storage, const int*) {
  static const Keyword others[] = {{"atom", 1}, {"body", 2}, {"hybrid", 3}};
  if (lowerCase(text) == "auto") {
    storage = 0;
    return true;
  }
  return parseKeyword(text, storage, 0, -1, others);
}

// Off is 3 here, since 0 already stands for common. The value 4 has no keyword;
// applyStrategyOptions sets it when lookback is off.
bool parseLoops(const std::string& text, int& storage, const int*) {
  static const Keyword others[] = {{"distinct", 1}, {"shared", 2}};
  if (lowerCase(text) == "common") {
    storage = 0;
    return true;
  }
  return parseKeyword(text, storage, 0, 3, others);
}

bool parseRandProb(const std::string& text, std::pair<int, int>& storage,
                   const std::pair<int, int>*) {
  bool meaning = false;
  if (boolWord(text, meaning)) {
    // The pair for a false word, (0, 0), makes applySearchOptions leave the random-run parameters
    // as they are.
    storage = meaning ? std::make_pair(50, 20) : std::make_pair(0, 0);
    return true;
  }
  return ProgramOptions::parseIntPair(text, storage);
}

bool parseYesNoDoubles(const std::string& text, std::vector<double>& storage,
                       const std::vector<double>* defaultValue) {
  // Cleared before parsing, so the previous list is gone even when the text is rejected.
  storage.clear();
  bool meaning = false;
  // "1" is the number one (a unit length or base), not the word yes.
  if (text != "1" && boolWord(text, meaning)) {
    // A true word copies the default list and a false word gives as many zeros. Without a default
    // the list stays empty and the text is still accepted; applySearchOptions pads short lists.
    if (defaultValue) {
      storage = meaning ? *defaultValue : std::vector<double>(defaultValue->size(), 0.0);
    }
    return true;
  }
  return ProgramOptions::parseDoubleVector(text, storage);
}

bool parseRestarts(const std::string& text, std::vector<double>& storage,
                   const std::vector<double>* defaultValue) {
  if (!parseYesNoDoubles(text, storage, defaultValue)) return false;
  // Entries 0 and 2 become the integer base and outer bound; the others are
  // kept as doubles or dropped.
  for (std::size_t i = 0; i < storage.size() && i < 3; i += 2) {
    if (!fitsInt(storage[i])) return false;
  }
  return true;
}

bool parseAspilsForm(const std::string& text, int& storage, const int*) {
  // A number outside 1 to 7 is refused but has already been written to storage, so callers must
  // heed the result.
  return ProgramOptions::parseInt(text, storage) && storage >= 1 && storage <= 7;
}

bool parseIncSteps(const std::string& text, int& storage, const int*) {
  // The grounder runs steps 0 to the value: its step after the largest int
  // would not be an int.
  return ProgramOptions::parseInt(text, storage) && storage < INT_MAX;
}

// Accepted text leaves exactly three entries: a true word gives -1, -1, -1, a false word 0, 0, 0,
// and the single number 20 becomes 20, -1, -1. "1" is read as a number and becomes 1, -1, -1. An
// empty list or one of four numbers is refused.
bool parseSatPrepro(const std::string& text, std::vector<int>& storage, const std::vector<int>*) {
  storage.clear();
  bool meaning = false;
  if (text != "1" && boolWord(text, meaning)) {
    assignThree(storage, meaning ? -1 : 0);
    return true;
  }
  // Every piece must be a number: a list that does not parse is refused,
  // not padded into "run to the fixpoint".
  if (!ProgramOptions::parseIntVector(text, storage)) return false;
  if (storage.empty() || storage.size() > 3) return false;
  storage.resize(3, -1);
  return true;
}

bool parseFileName(const std::string& text, std::vector<std::string>& storage,
                   const std::vector<std::string>*) {
  storage.push_back(text);
  return true;
}

// ---- checks -----------------------------------------------------------------

void Application::checkOptions(const OptionValues& store) {
  // The form defaults to -1, so only a positive value counts as a request. The conflict is raised
  // before any field is changed.
  const int outputs = int(lparseOutput) + int(textOutput) + int(aspilsNormalForm > 0);
  if (outputs > 1) throw std::runtime_error("multiple outputs defined");
  // With no output option set, outputMode keeps the value it had, SOLVE after a reset.
  if (lparseOutput) {
    outputMode = LPARSE_OUTPUT;
  } else if (aspilsNormalForm > 0) {
    outputMode = ASPILS_OUTPUT;
  } else if (textOutput) {
    outputMode = TEXT_OUTPUT;
  }

  // ibase overrides both step settings, whatever they were; otherwise only a negative first
  // volatile step is raised to 0.
  if (grounderOptions.ibase) {
    grounderOptions.firstVolatileStep = 1;
    grounderOptions.ifixed = -1;
  } else if (grounderOptions.firstVolatileStep < 0) {
    grounderOptions.firstVolatileStep = 0;
  }

  // -1 itself is valid and draws no warning: it keeps the solver's seed.
  if (seed < -1) {
    warningText += "Warning: Invalid seed will be ignored!\n";
    seed = -1;
  }
  if (numModels < 0) {
    warningText += "Warning: Invalid model-number. Forcing 1!\n";
    numModels = 1;
  }
  // Dimacs input turns preprocessing on without limits, unless the store has a sat-prepro value,
  // so an explicit "no" there still holds.
  if (dimacs && store.count("sat-prepro") == 0) assignThree(satPrepro, -1);
  if (suppModels && eqIterations != 0) {
    if (store.count("eq") != 0) {
      warningText += "Warning: supp-Models requires --eq=no. Disabling eq-preprocessor!\n";
    }
    eqIterations = 0;
  }

  // The additions rely on optimizeMode being 0 on entry, as resetOptions leaves it. The sum 3 then
  // means that both options were set, and opt-all wins.
  if (givenTrue(store, "opt-all")) optimizeMode += 1;
  if (givenTrue(store, "opt-restart")) optimizeMode += 2;
  if (optimizeMode == 3) {
    warningText += "Warning: 'opt-all' and 'opt-restart' are mutually exclusive!\n";
    optimizeMode = 1;
  }

  const bool brave = givenTrue(store, "brave");
  const bool cautious = givenTrue(store, "cautious");
  if (brave && cautious) {
    warningText += "Warning: 'brave' and 'cautious' are mutually exclusive!\n";
  }
  if (brave || cautious) {
    // When both are set, cautious wins after the warning above.
    consequences = cautious ? "cautious" : "brave";
    if (dimacs) {
      warningText += "Warning: '" + consequences + "' and 'dimacs' are mutually exclusive!\n";
      consequences.clear();
    }
  }

  if (cspNumAs >= 0) weakAnswerSets = false;
}

// ---- application to the solver ------------------------------------------

bool Application::applySolverOptions(Plenk::Solver& s, const OptionValues& store) {
  // The order matters: applyStrategyOptions sets noLookback, which applySearchOptions reads to
  // choose its branch.
  return applyStrategyOptions(s, store) && applySearchOptions(s, store);
}

bool Application::applyStrategyOptions(Plenk::Solver& s, const OptionValues& store) {
  Plenk::SolverStrategies& st = s.strategies();
  st.randomWatches = valueOf<bool>(store, "rand-watches");
  if (valueOf<bool>(store, "lookback")) {
    st.noLookback = 0;
    st.strengthenAntecedents = valueOf<int>(store, "strengthen");
    st.strengthenMode = recursiveStr ? 2 : 1;
    const int contraction = valueOf<int>(store, "contraction");
    // 0 asks for no contraction, which the solver spells as the largest
    // length (-1 as unsigned).
    st.contraction = static_cast<uint32_t>(contraction == 0 ? -1 : contraction);
    st.saveProgress = givenTrue(store, "save-progress");
  } else {
    st.noLookback = 1;
    // An option missing from the store gets a value that works without lookback, while a heuristic
    // named explicitly, such as vsids, is kept and ends in the error below.
    if (store.count("heuristic") == 0) heuristic = "unit";
    if (store.count("lookahead") == 0) lookahead = 0;
    if (heuristic != "unit" && heuristic != "none") {
      errorText = "Error: selected heuristic requires lookback strategy!\n";
      return false;
    }
    if (given(store, "contraction") || given(store, "strengthen")) warningText += lookbackIgnored;
    st.contraction = static_cast<uint32_t>(-1);
    st.strengthenAntecedents = 0;
    st.saveProgress = false;
    // The unfounded-set check's mode for a search that learns nothing.
    loops = 4;
  }
  // Keeps setHeuristic from receiving the null that createHeuristic returns for unit without
  // lookahead. It also applies when lookback is off and lookahead was explicitly disabled.
  if (heuristic == "unit" && lookahead == -1) {
    warningText += "Warning: Unit-heuristic implies lookahead. Forcing auto-lookahead!\n";
    lookahead = 0;
  }
  // Must come after the adjustments above, because createHeuristic reads the heuristic and
  // lookahead fields.
  st.setHeuristic(createHeuristic(valueOf<std::vector<int>>(store, "hParams")));
  return true;
}

std::unique_ptr<Plenk::DecisionHeuristic> Application::createHeuristic(
    const std::vector<int>& hParams) const {
  const bool hasP0 = !hParams.empty();
  const bool hasP1 = hParams.size() > 1;
  // Only the value 1 turns the first parameter on. With an empty list berkmin gets (0, true) but
  // vmtf (8, false); with 1, 5 both get 5 and true.
  const bool loopsOn = hasP0 && hParams[0] == 1;
  std::unique_ptr<Plenk::DecisionHeuristic> h;
  if (heuristic == "berkmin") {
    h = std::make_unique<Plenk::PlenkBerkmin>(hasP1 ? static_cast<uint32_t>(hParams[1]) : 0,
                                              !hasP0 || loopsOn);
  } else if (heuristic == "vmtf") {
    h = std::make_unique<Plenk::PlenkVmtf>(hasP1 ? static_cast<uint32_t>(hParams[1]) : 8, loopsOn);
  } else if (heuristic == "vsids") {
    h = std::make_unique<Plenk::PlenkVsids>(loopsOn);
  } else if (heuristic == "none") {
    h = std::make_unique<Plenk::SelectFirst>();
  }
  // Wraps the chosen heuristic, which the Lookahead object takes over; for "unit" the wrapped
  // pointer is null.
  if (lookahead != -1) h = std::make_unique<Plenk::Lookahead>(lookahead, std::move(h));
  return h;
}

bool Application::applySearchOptions(Plenk::Solver& s, const OptionValues& store) {
  Plenk::SolveParams& p = solveParams;
  const double freq = valueOf<double>(store, "rand-freq");
  // A frequency outside 0 to 1 is ignored without a warning. This runs before the branch, so it
  // applies with and without lookback.
  if (freq >= 0.0 && freq <= 1.0) p.randomFrequency = freq;

  if (s.strategies().noLookback == 1) {
    p.restartFactor = 0.0;
    p.reduceBase = 0.0;
    p.reduceMax = 0.0;
    p.restartBase = 0;
    p.restartOuter = 0;
    p.shuffleFirst = 0;
    p.shuffleNext = 0;
    p.boundedRestarts = false;
    p.localRestarts = false;
    p.reduceOnRestart = false;
    if (given(store, "restarts") || given(store, "deletion") || given(store, "rand-prob") ||
        given(store, "shuffle")) {
      warningText += lookbackIgnored;
    }
    return true;
  }

  // Copied because the list is resized: missing entries become 0, so 100 and 1.5 give base 100,
  // factor 1.5 and outer bound 0.
  std::vector<double> r = valueOf<std::vector<double>>(store, "restarts");
  r.resize(3, 0.0);
  p.boundedRestarts = givenTrue(store, "bounded-restarts");
  p.localRestarts = givenTrue(store, "local-restarts");
  p.restartBase = static_cast<uint32_t>(truncateToInt(r[0]));
  p.restartOuter = static_cast<uint32_t>(truncateToInt(r[2]));
  // Zero or a factor of at least 1 is taken; a value such as 0.5 leaves the current factor in
  // place.
  if (r[1] >= 1.0 || r[1] == 0.0) p.restartFactor = r[1];
  p.reduceOnRestart = givenTrue(store, "reduce-on-restart");

  std::vector<double> d = valueOf<std::vector<double>>(store, "deletion");
  // Padded with 1.0, unlike the restart list: a lone 3 gives base 3, growth 1 and maximum 1.
  // Entries out of range leave their parameter unchanged, so three zeros set base and maximum to 0
  // but keep the growth.
  d.resize(3, 1.0);
  if (d[0] >= 0) p.reduceBase = d[0];
  if (d[1] >= 1.0) p.reduceGrowth = d[1];
  if (d[2] >= 0) p.reduceMax = d[2];

  const std::pair<int, int>& probe = valueOf<std::pair<int, int>>(store, "rand-prob");
  // Takes effect only when both numbers are nonzero; the shuffle pair below is stored even when it
  // is zero.
  if (probe.first != 0 && probe.second != 0) {
    p.randomRuns = static_cast<uint32_t>(probe.first);
    p.randomRunConflicts = static_cast<uint32_t>(probe.second);
  }
  const std::pair<int, int>& shuffle = valueOf<std::pair<int, int>>(store, "shuffle");
  p.shuffleFirst = static_cast<uint32_t>(shuffle.first);
  p.shuffleNext = static_cast<uint32_t>(shuffle.second);
  return true;
}

// ---- version text -----------------------------------------------------------

void Application::printVersion(std::ostream& out) {
  out << programName << ' ' << programVersion << '\n'
      << "in Maltor " << ' ' << grounderVersion << '\n'
      << "The grounder of zorvane: rule-language programs to ground programs.\n"
      << "This is free software: there is NO warranty, not even for MERCHANTABILITY\n"
      << "or FITNESS FOR A PARTICULAR PURPOSE.\n"
      << '\n'
      << "plenk " << solverVersion << '\n'
      << "The conflict-driven answer-set solver of zorvane.\n"
      << "This is free software: there is NO warranty, not even for MERCHANTABILITY\n"
      << "or FITNESS FOR A PARTICULAR PURPOSE.\n";
  // The lines end in '\n', which does not flush, so this one call pushes the whole text out.
  out.flush();
}
