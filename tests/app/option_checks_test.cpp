// Command lines through the whole option handling (parse, store, checks,
// application to the solver): the warnings, errors and settings each gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "solver/heuristic_berkmin.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"
#include "solver/lookahead.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::OptionRun;
using Words = std::vector<std::string>;

// One command line with its expected outcome. CommandLineTable reads a row from top to bottom: a
// row with a parse error is finished once that error matches, so its remaining fields are not
// looked at. Other rows are compared with the apply error and the warnings, and then handed to
// check.
struct Case {
  Words words;
  // Empty: parsing succeeds; otherwise the option error.
  std::string parseError;
  // Empty: applying to the solver succeeds; otherwise its error.
  std::string applyError;
  // Compared as one whole string, so the order of the warnings, their number and the trailing
  // newlines all count. It is also compared when applying to the solver fails.
  std::string warnings;
  // May be null when the texts say enough. It also runs after a failed application, which lets a
  // row verify what was left unchanged.
  std::function<void(const OptionRun&)> check;
};

// A namespace constant used by rows of the table in cases(). That table is built on the first
// call, from a running test, so this string is already initialised by then.
const std::string lookbackIgnored =
    "Warning: lookback-options ignored because lookback strategy is not used!\n";

// Reads the strategies held by the application's solver, so the checks see what really reached the
// solver and not just the parsed option values.
const Plenk::SolverStrategies& strategies(const OptionRun& r) { return r.app->solver.strategies(); }

template <class H>
const H* heuristicAs(const OptionRun& r) {
  // The cast gives null when the installed heuristic is of another type. Rows that go on to read
  // members therefore assert non-null first.
  return dynamic_cast<const H*>(strategies(r).heuristic());
}

// The heuristic wrapped by the installed Lookahead, or null when none is.
template <class H>
const H* insideLookahead(const OptionRun& r, int kind) {
  const Plenk::Lookahead* la = heuristicAs<Plenk::Lookahead>(r);
  if (!la) return nullptr;
  // A wrong kind is reported without stopping, and the wrapped heuristic is still returned for the
  // caller's own check.
  EXPECT_EQ(la->kind(), kind);
  return dynamic_cast<const H*>(la->heuristic());
}

// Lets a row write a list inside EXPECT_EQ: the preprocessor splits macro arguments at commas that
// stand outside parentheses, and braces alone do not protect them.
std::vector<int> ints(std::initializer_list<int> v) { return v; }

const std::vector<Case>& cases() {
  // Built once and returned by reference. A row lists the words, the parse error, the apply error,
  // the warnings and the check, in the order of the fields of Case.
  static const std::vector<Case> table = {
      // ---- defaults and positional words ---------------------------------
      {{}, "", "", "",
       [](const OptionRun& r) {
         const Application& a = *r.app;
         EXPECT_EQ(a.numModels, 1);
         EXPECT_EQ(a.heuristic, "berkmin");
         EXPECT_EQ(a.eqIterations, 5);
         EXPECT_TRUE(a.cspLazyLearn);
         EXPECT_TRUE(a.weakAnswerSets);
         EXPECT_EQ(a.outputMode, SOLVE);
         EXPECT_EQ(a.satPrepro, ints({0, 0, 0}));
         // The values seen in this table are -1 for no lookahead, 0 for auto, 1 for atom, 2 for
         // body and 3 for hybrid.
         EXPECT_EQ(a.lookahead, -1);
         // Without --loops the value is 0. The rows below get 1 for distinct, 2 for shared and 3
         // for no, while --lookback=no sets 4.
         EXPECT_EQ(a.loops, 0);
         EXPECT_EQ(a.consequences, "");
         // 0 stands for neither optimisation option; --opt-all gives 1 and --opt-restart gives 2.
         EXPECT_EQ(a.optimizeMode, 0);
         EXPECT_TRUE(a.grounderOptions.bindersplit);
         EXPECT_EQ(a.grounderOptions.ifixed, -1);
         EXPECT_EQ(a.grounderOptions.firstVolatileStep, 1);
         // Exactly the options with a value default are in the store.
         std::vector<std::string> names;
         // Collects the names in the store's iteration order, which must match the alphabetical
         // list below. A new option with a value default has to be added there in its place.
         for (const auto& entry : r.store) {
           names.push_back(entry.first);
           EXPECT_TRUE(entry.second->isDefaulted()) << entry.first;
         }
         EXPECT_EQ(names, (std::vector<std::string>{"contraction", "deletion", "hParams",
                                                    "lookback", "rand-freq", "rand-prob",
                                                    "rand-watches", "restarts", "shuffle",
                                                    "strengthen"}));
         const Plenk::SolverStrategies& st = strategies(r);
         EXPECT_EQ(st.noLookback, 0);
         // 7 is the value without --strengthen; further down, bin gives 2, tern gives 6 and off
         // gives 0.
         EXPECT_EQ(st.strengthenAntecedents, 7);
         EXPECT_EQ(st.strengthenMode, 1);
         EXPECT_EQ(st.contraction, 250u);
         EXPECT_TRUE(st.randomWatches);
         EXPECT_FALSE(st.saveProgress);
         const Plenk::PlenkBerkmin* b = heuristicAs<Plenk::PlenkBerkmin>(r);
         ASSERT_NE(b, nullptr);
         EXPECT_EQ(b->maxNogoods(), UINT32_MAX);  // unbounded
         // Berkmin starts with loops on, whereas the rows for vsids and vmtf expect it off unless
         // --hParams begins with 1.
         EXPECT_TRUE(b->loops());
         const Plenk::SolveParams& p = a.solveParams;
         EXPECT_EQ(p.restartBase, 100u);
         EXPECT_EQ(p.restartFactor, 1.5);
         EXPECT_EQ(p.restartOuter, 0u);
         EXPECT_EQ(p.reduceBase, 3.0);
         EXPECT_EQ(p.reduceGrowth, 1.1);
         EXPECT_EQ(p.reduceMax, 3.0);
         EXPECT_EQ(p.randomFrequency, 0.0);
         EXPECT_EQ(p.randomRuns, 0u);
         EXPECT_EQ(p.shuffleFirst, 0u);
         // The disjunction is false only if all three flags are off, so one line covers them.
         EXPECT_FALSE(p.boundedRestarts || p.localRestarts || p.reduceOnRestart);
       }},
      {{"3", "a.lp", "b.lp"}, "", "", "",
       [](const OptionRun& r) {
         // Of the positional words, the integer becomes the model count and the others become
         // files in the order given.
         EXPECT_EQ(r.app->numModels, 3);
         EXPECT_EQ(r.app->files, (Words{"a.lp", "b.lp"}));
       }},
      // A file name is one word, commas included.
      {{"a,b.lp", "+0"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->files, Words{"a,b.lp"});
         // "+0" is read as a signed number, so it sets the model count to 0 and does not end up
         // among the files.
         EXPECT_EQ(r.app->numModels, 0);
       }},
      {{"1", "2"}, "multiple occurences: Option 'number'", "", "", nullptr},
      {{"99999999999"}, "'99999999999': invalid value for Option 'number'", "", "", nullptr},
      {{"--", "5", "--bogus"}, "", "", "", [](const OptionRun& r) {
         // Words after "--" are neither options nor positional values: "5" does not change the
         // count, and "--bogus" raises no unknown option error.
         EXPECT_EQ(r.app->numModels, 1);
         EXPECT_TRUE(r.app->files.empty());
       }},
      {{"-c", "n=5", "--const=m=1,k=2"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->consts, (Words{"n=5", "m=1", "k=2"})); }},
      {{"-qV", "--stats", "--plenk", "--ground"}, "", "", "",
       [](const OptionRun& r) {
         // -qV is two short flags in one word, and both must be set.
         EXPECT_TRUE(r.app->quiet && r.app->verbose && r.app->stats);
         EXPECT_TRUE(r.app->plenkMode && r.app->groundInput);
       }},
      {{"--bindersplit=no", "--ifixed=3", "--debug"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_FALSE(r.app->grounderOptions.bindersplit);
         EXPECT_EQ(r.app->grounderOptions.ifixed, 3);
         EXPECT_TRUE(r.app->grounderOptions.debug);
       }},
      // The grounder counts steps up to the value in an int.
      {{"--ifixed=2147483647"}, "'2147483647': invalid value for Option 'ifixed'", "", "", nullptr},
      {{"--ifixed=2147483646"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->grounderOptions.ifixed, 2147483646); }},
      {{"--ibase", "--ifixed=3"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_TRUE(r.app->grounderOptions.ibase);
         // --ibase overrides --ifixed: the 3 given on the command line is dropped and the field
         // holds its default of -1 again.
         EXPECT_EQ(r.app->grounderOptions.ifixed, -1);
         EXPECT_EQ(r.app->grounderOptions.firstVolatileStep, 1);
       }},
      {{"--opt-value=3,-4", "--csp-lazy-learn=false", "--csp-use-cdg"}, "", "", "",
       [](const OptionRun& r) {
         // The minus sign in a list element belongs to the number, so "3,-4" yields the two values
         // 3 and -4.
         EXPECT_EQ(r.app->optValues, ints({3, -4}));
         EXPECT_FALSE(r.app->cspLazyLearn);
         EXPECT_TRUE(r.app->cspUseCdg);
       }},
      {{"--no-such"}, "unknown option: no-such", "", "", nullptr},
      {{"--re"}, "ambiguous option: 're' could be:\n  recursive-str\n  reduce-on-restart\n  restarts",
       "", "", nullptr},

      // ---- outputs -----------------------------------------------------------
      {{"--lparse", "--text"}, "multiple outputs defined", "", "", nullptr},
      {{"--aspils=2", "-t"}, "multiple outputs defined", "", "", nullptr},
      {{"-l"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->outputMode, LPARSE_OUTPUT); }},
      {{"-t"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->outputMode, TEXT_OUTPUT); }},
      {{"-a", "3"}, "", "", "",
       [](const OptionRun& r) {
         // The short form takes its value from the next word, so "3" here is the normal form and
         // not a positional model count.
         EXPECT_EQ(r.app->outputMode, ASPILS_OUTPUT);
         EXPECT_EQ(r.app->aspilsNormalForm, 3);
       }},
      {{"--aspils"}, "'': invalid value for Option 'aspils'", "", "", nullptr},
      {{"--aspils=0"}, "'0': invalid value for Option 'aspils'", "", "", nullptr},
      {{"--aspils=8"}, "'8': invalid value for Option 'aspils'", "", "", nullptr},

      // ---- checks with warnings ----------------------------------------------
      {{"--seed=-5"}, "", "", "Warning: Invalid seed will be ignored!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->seed, -1); }},
      {{"--seed=-1"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->seed, -1); }},
      {{"--number=-2"}, "", "", "Warning: Invalid model-number. Forcing 1!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->numModels, 1); }},
      {{"--dimacs"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({-1, -1, -1})); }},
      {{"--dimacs", "--sat-prepro=no"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({0, 0, 0})); }},
      {{"--supp-models"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->eqIterations, 0); }},
      {{"--supp-models", "--eq=3"}, "", "",
       "Warning: supp-Models requires --eq=no. Disabling eq-preprocessor!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->eqIterations, 0); }},
      {{"--supp-models", "--eq=0"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->eqIterations, 0); }},
      {{"--opt-all", "--opt-restart"}, "", "",
       "Warning: 'opt-all' and 'opt-restart' are mutually exclusive!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->optimizeMode, 1); }},
      {{"--opt-restart"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->optimizeMode, 2); }},
      {{"--opt-all=no", "--opt-restart=off"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->optimizeMode, 0); }},
      {{"--brave", "--cautious"}, "", "", "Warning: 'brave' and 'cautious' are mutually exclusive!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->consequences, "cautious"); }},
      {{"--brave"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->consequences, "brave"); }},
      {{"--brave=no"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->consequences, ""); }},
      {{"--brave", "--dimacs"}, "", "", "Warning: 'brave' and 'dimacs' are mutually exclusive!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->consequences, ""); }},
      {{"--brave", "--cautious", "--dimacs"}, "", "",
       "Warning: 'brave' and 'cautious' are mutually exclusive!\n"
       "Warning: 'cautious' and 'dimacs' are mutually exclusive!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->consequences, ""); }},
      {{"--csp-num-as=0"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->cspNumAs, 0);
         // Giving --csp-num-as switches weak answer sets off, even with the value 0; without the
         // option they are on.
         EXPECT_FALSE(r.app->weakAnswerSets);
       }},
      {{"--seed=-9", "--number=-1", "--supp-models", "--eq=2", "--opt-all", "--opt-restart"}, "",
       "",
       "Warning: Invalid seed will be ignored!\n"
       "Warning: Invalid model-number. Forcing 1!\n"
       "Warning: supp-Models requires --eq=no. Disabling eq-preprocessor!\n"
       "Warning: 'opt-all' and 'opt-restart' are mutually exclusive!\n",
       nullptr},

      // ---- lookback off --------------------------------------------------------
      {{"--lookback=no"}, "", "", "",
       [](const OptionRun& r) {
         const Application& a = *r.app;
         // Turning lookback off replaces the default berkmin by unit. Naming a heuristic that
         // needs lookback is an error instead, as the next row shows.
         EXPECT_EQ(a.heuristic, "unit");
         EXPECT_EQ(a.lookahead, 0);
         EXPECT_EQ(a.loops, 4);
         const Plenk::SolverStrategies& st = strategies(r);
         EXPECT_EQ(st.noLookback, 1);
         // The same value that --contraction=0 produces further down; with lookback on, the
         // default is 250.
         EXPECT_EQ(st.contraction, UINT32_MAX);
         EXPECT_EQ(st.strengthenAntecedents, 0);
         EXPECT_FALSE(st.saveProgress);
         const Plenk::Lookahead* la = heuristicAs<Plenk::Lookahead>(r);
         ASSERT_NE(la, nullptr);
         EXPECT_EQ(la->kind(), 0);
         // The unit heuristic is a Lookahead that wraps nothing, so the inner pointer is null
         // while the outer one is not.
         EXPECT_EQ(la->heuristic(), nullptr);
         const Plenk::SolveParams& p = a.solveParams;
         EXPECT_EQ(p.restartBase, 0u);
         EXPECT_EQ(p.restartFactor, 0.0);
         EXPECT_EQ(p.reduceBase, 0.0);
         EXPECT_EQ(p.reduceMax, 0.0);
         // The growth keeps its default of 1.1 although base and maximum become 0, just as with
         // "-d no".
         EXPECT_EQ(p.reduceGrowth, 1.1);
       }},
      {{"--lookback=no", "--heuristic=vsids"}, "",
       "Error: selected heuristic requires lookback strategy!\n", "",
       [](const OptionRun& r) {
         // The search parameters stay untouched.
         EXPECT_EQ(r.app->solveParams.restartBase, 100u);
       }},
      {{"--lookback=no", "--contraction=100"}, "", "", lookbackIgnored, nullptr},
      {{"--lookback=no", "--strengthen=bin", "--restarts=50"}, "", "",
       lookbackIgnored + lookbackIgnored, nullptr},
      {{"--lookback=no", "--shuffle=1,1", "--rand-freq=0.5"}, "", "", lookbackIgnored,
       [](const OptionRun& r) {
         // The shuffle is dropped and accounts for the single warning. --rand-freq does not count
         // as a lookback option, so its 0.5 still arrives.
         EXPECT_EQ(r.app->solveParams.shuffleFirst, 0u);
         EXPECT_EQ(r.app->solveParams.randomFrequency, 0.5);
       }},
      {{"--lookback=no", "--heuristic=none", "--lookahead=no"}, "", "", "",
       [](const OptionRun& r) {
         // With the heuristic given as none, --lookahead=no is respected without a warning; the
         // next row shows that the implied unit heuristic forces it back to 0.
         EXPECT_EQ(r.app->lookahead, -1);
         EXPECT_NE(heuristicAs<Plenk::SelectFirst>(r), nullptr);
       }},
      {{"--lookback=no", "--lookahead=no"}, "", "",
       "Warning: Unit-heuristic implies lookahead. Forcing auto-lookahead!\n",
       [](const OptionRun& r) { EXPECT_EQ(r.app->lookahead, 0); }},

      // ---- heuristics ------------------------------------------------------------
      {{"--heuristic=unit"}, "", "",
       "Warning: Unit-heuristic implies lookahead. Forcing auto-lookahead!\n",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->lookahead, 0);
         // Null here could mean an empty Lookahead or no Lookahead at all. The next expectation
         // rules out the second case, so the two belong together.
         EXPECT_EQ(insideLookahead<Plenk::DecisionHeuristic>(r, 0), nullptr);
         EXPECT_NE(heuristicAs<Plenk::Lookahead>(r), nullptr);
       }},
      {{"--heuristic=VSIDS"}, "", "", "",
       [](const OptionRun& r) {
         // Keyword values are matched without regard to case and stored in lower case, so later
         // comparisons can use one spelling.
         EXPECT_EQ(r.app->heuristic, "vsids");
         const Plenk::PlenkVsids* h = heuristicAs<Plenk::PlenkVsids>(r);
         ASSERT_NE(h, nullptr);
         EXPECT_FALSE(h->loops());
       }},
      {{"--heuristic=vsids", "--hParams=1"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::PlenkVsids* h = heuristicAs<Plenk::PlenkVsids>(r);
         ASSERT_NE(h, nullptr);
         EXPECT_TRUE(h->loops());
       }},
      {{"--heuristic=clever"}, "'clever': invalid value for Option 'heuristic'", "", "", nullptr},
      {{"--hParams=1,12"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::PlenkBerkmin* h = heuristicAs<Plenk::PlenkBerkmin>(r);
         ASSERT_NE(h, nullptr);
         // The second number of --hParams depends on the heuristic: for berkmin 12 limits the
         // nogoods, for vmtf it is the move count. The first number switches loops in both.
         EXPECT_EQ(h->maxNogoods(), 12u);
         EXPECT_TRUE(h->loops());
       }},
      {{"--hParams=0"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::PlenkBerkmin* h = heuristicAs<Plenk::PlenkBerkmin>(r);
         ASSERT_NE(h, nullptr);
         // Only the first number was given, so loops go off while the limit stays unbounded.
         EXPECT_EQ(h->maxNogoods(), UINT32_MAX);
         EXPECT_FALSE(h->loops());
       }},
      {{"--heuristic=Vmtf", "--hParams=1,12"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::PlenkVmtf* h = heuristicAs<Plenk::PlenkVmtf>(r);
         ASSERT_NE(h, nullptr);
         EXPECT_EQ(h->moveCount(), 12u);
         EXPECT_TRUE(h->loops());
       }},
      {{"--heuristic=vmtf"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::PlenkVmtf* h = heuristicAs<Plenk::PlenkVmtf>(r);
         ASSERT_NE(h, nullptr);
         // Without --hParams the move count is 8 and loops stay off.
         EXPECT_EQ(h->moveCount(), 8u);
         EXPECT_FALSE(h->loops());
       }},
      {{"--heuristic=none", "--lookahead=atom"}, "", "", "",
       [](const OptionRun& r) {
         // Kind 1 belongs to atom. The chosen heuristic, here SelectFirst, sits inside the
         // Lookahead, so a direct cast of the installed heuristic to it would give null.
         EXPECT_NE(insideLookahead<Plenk::SelectFirst>(r, 1), nullptr);
       }},
      {{"--lookahead=Hybrid"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->lookahead, 3);
         EXPECT_NE(insideLookahead<Plenk::PlenkBerkmin>(r, 3), nullptr);
       }},

      // ---- keyword values --------------------------------------------------------
      {{"--trans-ext="}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->transExt, 3); }},
      {{"--trans-ext=choice"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->transExt, 1); }},
      {{"--trans-ext=WEIGHT"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->transExt, 2); }},
      {{"--trans-ext=no"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->transExt, 0); }},
      {{"--trans-ext=some"}, "'some': invalid value for Option 'trans-ext'", "", "", nullptr},
      {{"--lookahead=no"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->lookahead, -1); }},
      {{"--lookahead=body"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->lookahead, 2); }},
      {{"--loops=no"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->loops, 3); }},
      {{"--loops=Distinct"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->loops, 1); }},
      {{"--loops=shared"}, "", "", "", [](const OptionRun& r) { EXPECT_EQ(r.app->loops, 2); }},
      {{"--strengthen=tern"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(strategies(r).strengthenAntecedents, 6); }},
      {{"--strengthen=bin", "--recursive-str"}, "", "", "",
       [](const OptionRun& r) {
         // --recursive-str changes the mode from 1 to 2 and leaves the 2 chosen by bin alone; the
         // two settings are independent.
         EXPECT_EQ(strategies(r).strengthenAntecedents, 2);
         EXPECT_EQ(strategies(r).strengthenMode, 2);
       }},
      {{"--strengthen=off"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(strategies(r).strengthenAntecedents, 0); }},
      {{"--contraction=0", "--save-progress", "--rand-watches=no"}, "", "", "",
       [](const OptionRun& r) {
         // Zero is not passed on as a limit of 0 but becomes the largest 32-bit value.
         EXPECT_EQ(strategies(r).contraction, UINT32_MAX);
         EXPECT_TRUE(strategies(r).saveProgress);
         EXPECT_FALSE(strategies(r).randomWatches);
       }},

      // ---- restarts, deletion, random probing, shuffling -----------------------
      {{"--restarts=50"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.restartBase, 50u);
         // A lone number sets the base and clears the factor, so the default 1.5 must not survive
         // from an omitted second number.
         EXPECT_EQ(r.app->solveParams.restartFactor, 0.0);
         EXPECT_EQ(r.app->solveParams.restartOuter, 0u);
       }},
      {{"-r", "50,2,1000"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.restartBase, 50u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 2.0);
         EXPECT_EQ(r.app->solveParams.restartOuter, 1000u);
       }},
      {{"--restarts=50.9,0.5,7,99"}, "", "", "",
       [](const OptionRun& r) {
         // The base is truncated from 50.9 to 50, the factor 0.5 is replaced by 1.5, the outer
         // bound 7 is kept and the fourth number is ignored.
         EXPECT_EQ(r.app->solveParams.restartBase, 50u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 1.5);
         EXPECT_EQ(r.app->solveParams.restartOuter, 7u);
       }},
      {{"--restarts=no"}, "", "", "",
       [](const OptionRun& r) {
         // "no" clears base and factor, the same pair that --lookback=no leaves behind.
         EXPECT_EQ(r.app->solveParams.restartBase, 0u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 0.0);
       }},
      {{"--restarts=yes"}, "", "", "",
       [](const OptionRun& r) {
         // "yes" stands for the defaults 100 and 1.5, not for a base of 1.
         EXPECT_EQ(r.app->solveParams.restartBase, 100u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 1.5);
       }},
      // One is a Luby unit length, not the word yes.
      {{"--restarts=1"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.restartBase, 1u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 0.0);
       }},
      // Numbers that do not fit the integer base or bound are refused.
      {{"--restarts=1e20"}, "'1e20': invalid value for Option 'restarts'", "", "", nullptr},
      {{"--restarts=5,1.5,-3e9"}, "'5,1.5,-3e9': invalid value for Option 'restarts'", "", "",
       nullptr},
      {{"--restarts=2147483647.5,1e300"}, "", "", "",
       [](const OptionRun& r) {
         // The range check applies to the truncated base: 2147483647.5 becomes 2147483647 and fits
         // an int. The factor is a floating-point value, so 1e300 passes unchanged.
         EXPECT_EQ(r.app->solveParams.restartBase, 2147483647u);
         EXPECT_EQ(r.app->solveParams.restartFactor, 1e300);
       }},
      {{"--restarts=x"}, "'x': invalid value for Option 'restarts'", "", "", nullptr},
      {{"--bounded-restarts", "--local-restarts", "--reduce-on-restart"}, "", "", "",
       [](const OptionRun& r) {
         const Plenk::SolveParams& p = r.app->solveParams;
         EXPECT_TRUE(p.boundedRestarts && p.localRestarts && p.reduceOnRestart);
       }},
      {{"--deletion=4"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.reduceBase, 4.0);
         // With a single number, growth and maximum become 1.0; the defaults 1.1 and 3.0 apply
         // when the whole option is absent.
         EXPECT_EQ(r.app->solveParams.reduceGrowth, 1.0);
         EXPECT_EQ(r.app->solveParams.reduceMax, 1.0);
       }},
      {{"-d", "no"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.reduceBase, 0.0);
         EXPECT_EQ(r.app->solveParams.reduceGrowth, 1.1);
         EXPECT_EQ(r.app->solveParams.reduceMax, 0.0);
       }},
      {{"--deletion=-1,0.5,-2"}, "", "", "",
       [](const OptionRun& r) {
         // Unusable numbers do not fail the parse. They fall back one by one: -1 to 3.0, 0.5 to
         // 1.1 and -2 to 3.0.
         EXPECT_EQ(r.app->solveParams.reduceBase, 3.0);
         EXPECT_EQ(r.app->solveParams.reduceGrowth, 1.1);
         EXPECT_EQ(r.app->solveParams.reduceMax, 3.0);
       }},
      {{"--rand-freq=1.5"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->solveParams.randomFrequency, 0.0); }},
      {{"--rand-freq=0.25"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->solveParams.randomFrequency, 0.25); }},
      {{"--rand-prob=10,0"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->solveParams.randomRuns, 0u); }},
      {{"--rand-prob=yes"}, "", "", "",
       [](const OptionRun& r) {
         // "yes" stands for 50 runs of 20 conflicts, while "10,0" in the row above gives no runs
         // because its second number is 0.
         EXPECT_EQ(r.app->solveParams.randomRuns, 50u);
         EXPECT_EQ(r.app->solveParams.randomRunConflicts, 20u);
       }},
      {{"--rand-prob=3,7"}, "", "", "",
       [](const OptionRun& r) {
         EXPECT_EQ(r.app->solveParams.randomRuns, 3u);
         EXPECT_EQ(r.app->solveParams.randomRunConflicts, 7u);
       }},
      {{"-s", "3,4"}, "", "", "",
       [](const OptionRun& r) {
         // The first number goes to shuffleFirst and the second to shuffleNext; --lookback=no with
         // "1,1" leaves the first at 0.
         EXPECT_EQ(r.app->solveParams.shuffleFirst, 3u);
         EXPECT_EQ(r.app->solveParams.shuffleNext, 4u);
       }},

      // ---- SAT preprocessing ------------------------------------------------------
      {{"--sat-prepro=5"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({5, -1, -1})); }},
      {{"--sat-prepro=1"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({1, -1, -1})); }},
      {{"--sat-prepro=1,2,3"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({1, 2, 3})); }},
      {{"--sat-prepro=yes"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({-1, -1, -1})); }},
      {{"--sat-prepro="}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({-1, -1, -1})); }},
      {{"--sat=0"}, "", "", "",
       [](const OptionRun& r) { EXPECT_EQ(r.app->satPrepro, ints({0, 0, 0})); }},
      {{"--sat-prepro=1,2,3,4"}, "'1,2,3,4': invalid value for Option 'sat-prepro'", "", "",
       nullptr},
      {{"--sat-prepro=abc"}, "'abc': invalid value for Option 'sat-prepro'", "", "", nullptr},
      {{"--sat-prepro=1,2,3,x"}, "'1,2,3,x': invalid value for Option 'sat-prepro'", "", "",
       nullptr},
      {{"--sat-prepro=1,,2"}, "'1,,2': invalid value for Option 'sat-prepro'", "", "", nullptr},
  };
  return table;
}

// Every row gets its own OptionRun, which parses and applies the words, so no setting carries over
// from one command line to the next.
TEST(OptionChecks, CommandLineTable) {
  for (const Case& c : cases()) {
    std::string line;
    for (const std::string& w : c.words) line += " " + w;
    // Adds the command line to any failure message of this iteration; without it, a failure inside
    // a check would not tell which row it came from.
    SCOPED_TRACE("zorvane" + line);
    OptionRun run(c.words);
    if (!c.parseError.empty()) {
      EXPECT_FALSE(run.parsed);
      EXPECT_EQ(run.app->errorText, c.parseError);
      // After a parse error the rest of the row has no meaning, so neither the warnings nor the
      // check are looked at.
      continue;
    }
    // Ends the whole test on an unexpected parse error, because the expectations below rely on
    // parsed options. Rows after that one are then not run.
    ASSERT_TRUE(run.parsed) << run.app->errorText;
    // An accepted command line must not print anything itself; warnings are collected in
    // warningText.
    EXPECT_EQ(run.out.str(), "");
    if (c.applyError.empty()) {
      EXPECT_TRUE(run.applied) << run.app->errorText;
      EXPECT_EQ(run.app->errorText, "");
    } else {
      EXPECT_FALSE(run.applied);
      EXPECT_EQ(run.app->errorText, c.applyError);
    }
    EXPECT_EQ(run.app->warningText, c.warnings);
    // A null check becomes an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (c.check) c.check(run);
  }
}

// Moves many options away from their defaults, resets the same Application and compares it field
// by field with a new one. An option added to the application needs a word in this command line
// and an expectation below to be covered.
TEST(OptionChecks, ResetRestoresEveryDefault) {
  OptionRun run({"7", "x.lp", "-q", "--seed=3", "--trans-ext=all", "--eq=2", "--supp-models",
                 "--heuristic=vmtf", "--lookahead=atom", "--loops=no", "--dimacs", "--opt-all",
                 "--brave", "--csp-num-as=2", "-c", "a=1", "--aspils=4", "--ibase", "--stats"});
  // If parsing stopped early, fields might still hold their defaults and the comparison would
  // prove nothing, so the test ends here.
  ASSERT_TRUE(run.parsed) << run.app->errorText;
  Application& a = *run.app;
  a.resetOptions();
  // Taking the expected values from a fresh object avoids repeating the defaults, so a changed
  // default needs no edit here. The values themselves are pinned by the first row of the table.
  Application fresh;
  EXPECT_EQ(a.numModels, fresh.numModels);
  EXPECT_EQ(a.files, fresh.files);
  EXPECT_EQ(a.quiet, fresh.quiet);
  EXPECT_EQ(a.seed, fresh.seed);
  EXPECT_EQ(a.transExt, fresh.transExt);
  EXPECT_EQ(a.eqIterations, fresh.eqIterations);
  EXPECT_EQ(a.suppModels, fresh.suppModels);
  EXPECT_EQ(a.heuristic, fresh.heuristic);
  EXPECT_EQ(a.lookahead, fresh.lookahead);
  EXPECT_EQ(a.loops, fresh.loops);
  EXPECT_EQ(a.dimacs, fresh.dimacs);
  EXPECT_EQ(a.satPrepro, fresh.satPrepro);
  EXPECT_EQ(a.optimizeMode, fresh.optimizeMode);
  EXPECT_EQ(a.consequences, fresh.consequences);
  EXPECT_EQ(a.cspNumAs, fresh.cspNumAs);
  EXPECT_EQ(a.weakAnswerSets, fresh.weakAnswerSets);
  EXPECT_EQ(a.consts, fresh.consts);
  EXPECT_EQ(a.aspilsNormalForm, fresh.aspilsNormalForm);
  EXPECT_EQ(a.outputMode, fresh.outputMode);
  EXPECT_EQ(a.grounderOptions.ibase, fresh.grounderOptions.ibase);
  EXPECT_EQ(a.stats, fresh.stats);
}

}  // namespace
