// The statistics blocks of finished runs, from solver counters, timers and
// program records filled by hand, and the phase timer switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/application.h"

namespace {

// Sets the two fields directly, with no carry, so callers pass msec below 1000.
Timer timer(uint32_t sec, uint32_t msec) {
  Timer t;
  t.sec = sec;
  t.msec = msec;
  return t;
}

// Returns a fixed count whatever the solver holds, so a test can make the enumerator's count
// differ from the solver's own model counter.
class CountingEnumerator : public Plenk::Enumerator {
 public:
  explicit CountingEnumerator(uint64_t n) : n_(n) {}
  uint64_t numModels(const Plenk::Solver&) const override { return n_; }

 private:
  uint64_t n_;
};

// A finished logic-program run: 10 variables (2 eliminated), a non-tight
// program with equivalences, conflict and loop nogoods.
class StatisticsTest : public ::testing::Test {
 protected:
  // Runs before each test on a new Application, so tests may overwrite any value here. The phase
  // times add up to the total: 0.005 + 0.250 + 0.765 = 1.020, with preprocessing left at zero.
  void SetUp() override {
    app.reset(new Application());
    Application& a = *app;
    a.totalTimer = timer(1, 20);
    a.readTimer = timer(0, 5);
    a.groundTimer = timer(0, 250);
    a.solveTimer = timer(0, 765);
    // Eliminated variables stay in the total: the blocks print 10 variables with 2 eliminated, not
    // 8.
    for (int i = 0; i != 10; ++i) a.solver.addVar(Plenk::ATOM_VAR);
    a.solver.eliminate(3, true);
    a.solver.eliminate(7, true);
    Plenk::SolverStats& st = a.solver.stats();
    st.models = 2;
    st.choices = 15;
    st.conflicts = 7;
    st.restarts = 1;
    st.loops = 2;
    // Literal sums behind the average lengths: index 0 is for conflict lemmas, index 1 for loop
    // lemmas. Of 6 learnts 2 are loops, which leaves 4 conflicts, so the averages are 20 / 4 = 5.0
    // and 6 / 2 = 3.0.
    st.learntLits[0] = 20;
    st.learntLits[1] = 6;
    // What is neither binary nor ternary is printed as Other: 8 - 4 - 2 = 2 constraints, 25.0%,
    // and 6 - 1 - 2 = 3 lemmas, 50.0%.
    st.constraints = 8;
    st.binary = 4;
    st.ternary = 2;
    st.learnts = 6;
    st.learntBinary = 1;
    st.learntTernary = 2;
    a.ruleStats.reset(new Plenk::RuleStats());
    Plenk::RuleStats& rs = *a.ruleStats;
    rs.atoms = 5;
    rs.auxAtoms = 2;
    // The index is the rule type. The total is 6 + 1 + 2 + 1 + 1 = 11, and type 4, with no rules,
    // gets no entry in the printed list.
    const int32_t rules[7] = {0, 6, 1, 2, 0, 1, 1};
    for (int t = 0; t != 7; ++t) rs.rules[t] = rules[t];
    a.symbolTable.reset(new Plenk::SymbolTable());
    Plenk::SymbolTable& table = *a.symbolTable;
    table.bodies = 7;
    table.sccs = 1;
    table.ufsNodes = 4;
    table.atomEqs = 1;
    table.bodyEqs = 2;
    table.otherEqs = 0;
  }

  std::string stats(bool moreModels) {
    std::ostringstream out;
    app->printStats(moreModels, out);
    return out.str();
  }
  // The line after the leading empty line.
  std::string modelsLine() {
    // Index 0 is the leading newline, so the search starts at 1. The position found, less one, is
    // the length of the line without its newline.
    const std::string text = stats(false);
    return text.substr(1, text.find('\n', 1) - 1);
  }
  std::string programStats() {
    std::ostringstream out;
    app->printProgramStats(out);
    return out.str();
  }
  // Counts are taken by position from type 0 on. Types left out of a shorter list would keep their
  // earlier counts, so callers pass all seven.
  void setRules(std::initializer_list<int32_t> rules) {
    int t = 0;
    for (int32_t n : rules) app->ruleStats->rules[t++] = n;
  }

  std::unique_ptr<Application> app;
};

// Compares the whole text, so column padding, trailing spaces and line order are all fixed here.
// The "+" after the model count comes from passing true for moreModels.
TEST_F(StatisticsTest, FullBlockOfALogicProgramRun) {
  app->stats = true;
  EXPECT_EQ(stats(true),
            "\n"
            "Models      : 2+    \n"
            "Time        : 1.020 \n"
            "  Reading   : 0.005\n"
            "  Grounding : 0.250\n"
            "  Prepro.   : 0.000\n"
            "  Solving   : 0.765\n"
            "Choices     : 15\n"
            "Conflicts   : 7\n"
            "Restarts    : 1\n"
            "\n"
            "Atoms       : 7     (Original: 5 Auxiliary: 2)\n"
            "Rules       : 11    (1: 6 2: 1 3: 2 5: 1 6: 1)\n"
            "Bodies      : 7\n"
            "Equivalences: 3     (Atom=Atom: 1 Body=Body: 2 Other: 0)\n"
            "Tight       : No    (SCCs: 1 Nodes: 4)\n"
            "\n"
            "Variables   : 10    (Eliminated:    2)\n"
            "Constraints : 8     (Binary: 50.0% Ternary: 25.0% Other: 25.0%)\n"
            "Lemmas      : 6     (Binary: 16.7% Ternary: 33.3% Other: 50.0%)\n"
            "  Conflicts : 4     (Average Length: 5.0)\n"
            "  Loops     : 2     (Average Length: 3.0)\n"
            "\n");
}

TEST_F(StatisticsTest, WithoutStatsOptionOnlyModelsAndTime) {
  EXPECT_EQ(stats(false),
            "\n"
            "Models      : 2     \n"
            "Time        : 1.020 \n");
}

TEST_F(StatisticsTest, DefaultStreamIsStandardError) {
  // Capturing has to begin before the call that prints; fetching the text ends it.
  testing::internal::CaptureStderr();
  app->printStats(false);
  const std::string captured = testing::internal::GetCapturedStderr();
  EXPECT_EQ(captured, "\nModels      : 2     \nTime        : 1.020 \n");
}

TEST_F(StatisticsTest, EnumeratorCountAndEnumeratedModels) {
  // Consequences or optimum: the enumerator's count, the solver's behind it
  // with the stats option.
  app->enumerator.reset(new CountingEnumerator(1));
  app->solver.stats().models = 5;
  EXPECT_EQ(modelsLine(), "Models      : 1     ");
  app->stats = true;
  EXPECT_EQ(modelsLine(), "Models      : 1     (Enumerated: 5)");
  // With both counts equal the bracket disappears, although the stats option is still on.
  app->solver.stats().models = 1;
  EXPECT_EQ(modelsLine(), "Models      : 1     ");
}

// Shares and averages over a zero count must print as 0.0 rather than divide by zero. With no
// lemmas even Other is 0.0%, while 3 constraints of which none is binary or ternary give Other
// 100.0%.
TEST_F(StatisticsTest, EmptyProblemPrintsZeroShares) {
  app->stats = true;
  app->plenkMode = true;
  app->solver.stats() = Plenk::SolverStats();
  app->solver.stats().constraints = 3;
  app->solver.stats().binary = 0;
  app->solver.stats().ternary = 0;
  const std::string text = stats(false);
  EXPECT_EQ(text.find("  Grounding"), std::string::npos);
  EXPECT_NE(text.find("Constraints : 3     (Binary:  0.0% Ternary:  0.0% Other: 100.0%)\n"),
            std::string::npos);
  EXPECT_NE(text.find("Lemmas      : 0     (Binary:  0.0% Ternary:  0.0% Other:  0.0%)\n"
                      "  Conflicts : 0     (Average Length: 0.0)\n"
                      "  Loops     : 0     (Average Length: 0.0)\n\n"),
            std::string::npos);
  // Turned off again so that groundInput alone has to suppress the grounding line.
  app->plenkMode = false;
  app->groundInput = true;
  EXPECT_EQ(stats(false).find("  Grounding"), std::string::npos);
}

TEST_F(StatisticsTest, ProgramRulesAfterTransformation) {
  // Weight rules transformed: the type-5 entry shows "/0"; the total counts
  // the produced basic rules in place of the extended ones.
  setRules({3, 2, 0, 0, 0, 4, 0});
  app->transExt = 2;
  // Zeros shorten the block: no auxiliary atoms drops the bracket, no equivalences drops their
  // line, and no SCCs makes the program tight.
  app->ruleStats->auxAtoms = 0;
  app->symbolTable->atomEqs = 0;
  app->symbolTable->bodyEqs = 0;
  app->symbolTable->sccs = 0;
  EXPECT_EQ(programStats(),
            "Atoms       : 5     \n"
            "Rules       : 5     (1: 2/5 5: 4/0)\n"
            "Bodies      : 7\n"
            "Tight       : Yes\n");
  setRules({4, 1, 2, 3, 0, 5, 2});
  // Mode 1 brings only type 3 to "/0", leaving types 2 and 5 at their counts; mode 3 below brings
  // all three to "/0".
  app->transExt = 1;
  EXPECT_NE(programStats().find("Rules       : 7     (1: 1/5 2: 2/2 3: 3/0 5: 5/5 6: 2)\n"),
            std::string::npos);
  app->transExt = 3;
  EXPECT_NE(programStats().find("(1: 1/5 2: 2/0 3: 3/0 5: 5/0 6: 2)\n"), std::string::npos);
}

// Without type-1 rules the list starts with the separating space, hence "( 3: 2)". Supported
// models make tightness N/A even though the fixture has an SCC.
TEST_F(StatisticsTest, ProgramWithoutBasicRulesAndSupportedModels) {
  setRules({0, 0, 0, 2, 0, 0, 0});
  app->suppModels = true;
  const std::string text = programStats();
  EXPECT_NE(text.find("Rules       : 2     ( 3: 2)\n"), std::string::npos);
  EXPECT_NE(text.find("Tight       : N/A\n"), std::string::npos);
}

TEST_F(StatisticsTest, DimacsBlock) {
  std::ostringstream out;
  app->printDimacsStats(out);
  EXPECT_EQ(out.str(),
            "c Models       : 2\n"
            "c Time         : 1.020s(Solve: 0.765s)\n");
  app->stats = true;
  // Empties the stream, so the second comparison sees only the block printed with the stats option
  // on.
  out.str("");
  app->printDimacsStats(out);
  EXPECT_EQ(out.str(),
            "c Models       : 2\n"
            "c Time         : 1.020s(Solve: 0.765s)\n"
            "c Choices      : 15\n"
            "c Conflicts    : 7\n"
            "c Restarts     : 1\n"
            "c Variables    : 10(Eliminated: 2)\n"
            "c Clauses      : 8\n"
            "c   Binary     : 4\n"
            "c   Ternary    : 2\n"
            "c Lemmas       : 6\n"
            "c   Binary     : 1\n"
            "c   Ternary    : 2\n");
}

// Spends at least ms milliseconds of process time.
void burnCpu(uint64_t ms) {
  // The clock is taken to count nanoseconds, a million to the millisecond.
  const uint64_t end = Timer::now() + ms * 1000000u;
  // Volatile keeps the compiler from dropping the loop's work; sleeping instead would not advance
  // process time.
  volatile uint64_t sink = 0;
  while (Timer::now() < end) sink = sink + 1;
}

TEST(PhaseTimer, EventsStartAndStopTheirTimers) {
  Application a;
  Timer* timers[4] = {&a.readTimer, &a.groundTimer, &a.preproTimer, &a.solveTimer};
  // Gives the process clock a few milliseconds first: a start tick must differ from zero to be
  // seen, and a stop without a start must measure at least one millisecond.
  burnCpu(3);
  for (int phase = 0; phase != 4; ++phase) {
    // Adding the phase number relies on the start events being consecutive and in the order of the
    // timers array; the stop events below need the same.
    a.phaseTimer(static_cast<Application::PhaseEvent>(Application::START_READING + phase));
    for (int other = 0; other != 4; ++other) {
      EXPECT_EQ(timers[other]->startTick != 0, other <= phase) << phase << " " << other;
    }
  }
  Application b;
  Timer* unstarted[4] = {&b.readTimer, &b.groundTimer, &b.preproTimer, &b.solveTimer};
  // These two values must leave the timers alone. Had one of them stopped a later timer, the first
  // round of the loop below would find it already nonzero.
  b.phaseTimer(static_cast<Application::PhaseEvent>(8));
  b.phaseTimer(static_cast<Application::PhaseEvent>(-1));
  for (int phase = 0; phase != 4; ++phase) {
    // A stop without start measures from the process start.
    b.phaseTimer(static_cast<Application::PhaseEvent>(Application::STOP_READING + phase));
    for (int other = 0; other != 4; ++other) {
      const bool stopped = unstarted[other]->sec != 0 || unstarted[other]->msec != 0;
      EXPECT_EQ(stopped, other <= phase) << phase << " " << other;
    }
  }
  // Stopping the phases must not add their time to the total timer.
  EXPECT_EQ(b.totalTimer.msec, 0u);
}

TEST(TimerText, SecondsPointThreeDigits) {
  EXPECT_EQ(timer(1, 20).toString(), "1.020");
  EXPECT_EQ(timer(2, 5).toString(), "2.005");
  EXPECT_EQ(timer(0, 0).toString(), "0.000");
  // The largest second count has 10 digits, so with the point and three digits the text is 14
  // characters, the longest possible.
  EXPECT_EQ(timer(UINT32_MAX, 999).toString(), "4294967295.999");
  EXPECT_EQ(timer(UINT32_MAX, 999).toString().size(), Timer::maxTextSize);
  EXPECT_DOUBLE_EQ(timer(3, 250).seconds(), 3.25);
}

TEST(TimerText, IntervalsAddUpWithCarry) {
  Timer t;
  t.addMilliseconds(999);
  // 999 + 999 = 1998 carries one second and leaves 998; adding 2002 then makes 3000, which carries
  // three more.
  t.addMilliseconds(999);
  EXPECT_EQ(t.toString(), "1.998");
  t.addMilliseconds(2002);
  EXPECT_EQ(t.toString(), "4.000");
  t.startTick = 77;
  // Clears the accumulated time but keeps the start tick.
  t.reset();
  EXPECT_EQ(t.toString(), "0.000");
  EXPECT_EQ(t.startTick, 77u);
}

TEST(TimerText, MeasuresProcessTime) {
  Timer t;
  t.start();
  burnCpu(25);
  t.stop();
  // The lower bound is firm because burnCpu spins on process time between start and stop. The
  // upper one is loose, to allow for slow machines.
  EXPECT_GE(t.sec * 1000 + t.msec, 25u);
  EXPECT_LT(t.sec * 1000 + t.msec, 10000u);
}

}  // namespace
