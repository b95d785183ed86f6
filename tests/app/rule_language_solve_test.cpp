// Rule-language programs with optimize and compute statements and t-atoms,
// read by the rule-language parser, ground through the solver bridge into
// a ProgramBuilder and solved by the application's own set-up steps
// (app/run_setup.h): the extension made from the options and handed to the
// grounding phase, the builder started and ended into the solver with the
// enumerator the run chooses, and the search over the command line's
// number of models with the standard model printer. The tests compare what
// that run prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/program_builder.h"
#include "app/run_setup.h"
#include "solver/minimize_constraint.h"
#include "solver/model_printer.h"
#include "solver/solve.h"
#include "tests/app/app_fixture.h"
#include "tests/support/lparse_check.h"
#include "tests/support/parsed_program.h"

namespace {


// Grounds the text, read by the rule-language parser, into out (the run's
// extension in place).
void groundInto(const std::string& text, const GrounderOptions& options, Plenk::NerifSolver* ext,
                NS_MALTOR::NS_OUTPUT::Output* out) {
  zorvane_test::groundProgram(text, out, options, ext);
}

// What a solve run of the text under the command line prints on standard
// output; "set-up failed" when the program has no answer at set-up.
std::string solveText(const std::string& text, const std::vector<std::string>& options) {
  apptest::OptionRun run(options);
  EXPECT_TRUE(run.parsed && run.applied);
  if (!run.parsed || !run.applied) return std::string();
  Application& app = *run.app;
  Plenk::Solver& s = app.solver;
  app.prepareSolver(s);

  std::unique_ptr<Plenk::NerifSolver> ext(new Plenk::NerifSolver(
      app.cspLazyLearn, app.cspUseCdg, app.weakAnswerSets, app.cspNumAs, false));
  const ProgramSetup setup = app.programSetup();
  std::unique_ptr<Plenk::ProgramBuilder> builder(new Plenk::ProgramBuilder());
  startProgram(*builder, setup);
  {
    NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(builder.get(), app.transExt);
    groundInto(text, app.grounderOptions, ext.get(), &bridge);
  }
  Plenk::SymbolTable symbols;
  std::unique_ptr<Plenk::Enumerator> enumerator;
  bool ok = endProgram(*builder, s, ext.get(), setup, symbols, enumerator);
  if (enumerator) app.solveParams.enumerator = enumerator.get();
  builder.reset();
  std::string printed = "set-up failed";
  if (ok) {
    Plenk::StdOutPrinter printer;
    printer.symbolTable = &symbols;
    app.solveParams.enumerator->printer = &printer;
    testing::internal::CaptureStdout();
    Plenk::solve(s, static_cast<uint32_t>(app.numModels), app.solveParams);
    printed = testing::internal::GetCapturedStdout();
    app.solveParams.enumerator->printer = nullptr;
  }
  app.solveParams.enumerator = Plenk::defaultEnumerator();
  // The solver must not keep a pointer to the deleted extension.
  s.setCSPSolver(nullptr);
  return printed;
}

// One printed answer: its line (atoms, then f-term values) and the
// optimization values printed after it, if any.
struct Answer {
  std::string line;
  std::vector<int64_t> optimization;
};

std::vector<Answer> answersOf(const std::string& printed) {
  std::vector<Answer> answers;
  std::istringstream in(printed);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Answer: ", 0) == 0) {
      answers.emplace_back();
      std::getline(in, answers.back().line);
    } else if (line.rfind("Optimization: ", 0) == 0 && !answers.empty()) {
      std::istringstream values(line.substr(14));
      for (int64_t v; values >> v;) answers.back().optimization.push_back(v);
    }
  }
  return answers;
}

std::multiset<std::string> linesOf(const std::vector<Answer>& answers) {
  std::multiset<std::string> lines;
  for (const Answer& a : answers) lines.insert(a.line);
  return lines;
}

// A path 1 - 2 - 3 - 4 whose vertices are in or out.
const char* const kPath =
    "v(1..4). e(1,2). e(2,3). e(3,4). in(X) :- v(X), not out(X). out(X) :- v(X), not in(X). ";

// The answers improve strictly and end on the optimum.
void expectImprovingTo(const std::vector<Answer>& answers, const std::vector<int64_t>& optimum) {
  ASSERT_FALSE(answers.empty());
  for (size_t i = 1; i < answers.size(); ++i) {
    EXPECT_LT(answers[i].optimization, answers[i - 1].optimization) << "answer " << i + 1;
  }
  EXPECT_EQ(answers.back().optimization, optimum);
}

TEST(OptimizeSolve, MinimumVertexCover) {
  const std::string program =
      std::string(kPath) + ":- e(X,Y), not in(X), not in(Y). minimize {in(X) : v(X)}.";
  std::vector<Answer> answers = answersOf(solveText(program, {"0"}));
  expectImprovingTo(answers, {2});
  const std::multiset<std::string> optima = {"in(1) in(3) ", "in(2) in(3) ", "in(2) in(4) "};
  // The out atoms are printed too; keep the in atoms of the last answer.
  std::string last;
  std::istringstream words(answers.back().line);
  for (std::string w; words >> w;) {
    if (w.rfind("in(", 0) == 0) last += w + " ";
  }
  EXPECT_EQ(optima.count(last), 1u) << answers.back().line;
}

TEST(OptimizeSolve, AllOptimaOfAWeightedCoverAndAMaximum) {
  // Hidden out atoms keep the lines to the in atoms.
  struct Case {
    const char* statements;
    std::vector<int64_t> optimum;
    std::multiset<std::string> optima;
  };
  const Case cases[] = {
      // Weights 5, 1, 1, 5: only {2, 3} costs 2.
      {":- e(X,Y), not in(X), not in(Y). w(1,5). w(2,1). w(3,1). w(4,5). "
       "minimize [in(X) : w(X,W) = W].",
       {2},
       {"in(2) in(3) "}},
      // A largest independent set; maximize counts the complements, so the
      // value is the number of vertices left out.
      {":- e(X,Y), in(X), in(Y). maximize {in(X) : v(X)}.",
       {2},
       {"in(1) in(3) ", "in(1) in(4) ", "in(2) in(4) "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    std::string program = std::string(kPath) + c.statements;
    std::vector<Answer> answers = answersOf(solveText(program, {"0", "--opt-all"}));
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().optimization, c.optimum);
    std::multiset<std::string> optima;
    for (const Answer& a : answers) {
      if (a.optimization != c.optimum) continue;
      std::string ins;
      std::istringstream words(a.line);
      for (std::string w; words >> w;) {
        if (w.rfind("in(", 0) == 0) ins += w + " ";
      }
      optima.insert(ins);
    }
    EXPECT_EQ(optima, c.optima);
  }
}

TEST(ComputeSolve, ComputeStatementRestrictsTheAnswers) {
  const std::string choices = "a :- not na. na :- not a. b :- not nb. nb :- not b. ";
  EXPECT_EQ(linesOf(answersOf(solveText(choices + "compute 2 {a, not b}.", {"0"}))),
            (std::multiset<std::string>{"a nb "}));
  // An atom that cannot hold leaves no answer.
  EXPECT_EQ(answersOf(solveText(choices + "compute {a, c}.", {"0"})).size(), 0u);
}

// Random programs: pairs of complementary atoms, constraints and rules
// between them, and two to three minimize or maximize statements with
// positive weights. The last answer of the run must be optimal over all
// priority levels (the statement written last is the most significant) by
// brute force on the numeric Lparse grounding of the same program.
std::string randomOptimizeProgram(std::mt19937& rng) {
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const int n = 3 + pick(3);
  std::ostringstream p;
  auto literal = [&](bool allowNeg) {
    std::string text = allowNeg && pick(3) == 0 ? "not " : "";
    return text + (pick(2) == 0 ? "a" : "n") + std::to_string(1 + pick(n));
  };
  for (int i = 1; i <= n; ++i) p << "a" << i << " :- not n" << i << ". n" << i << " :- not a" << i << ". ";
  for (int r = pick(3); r > 0; --r) p << ":- " << literal(true) << ", " << literal(true) << ". ";
  for (int r = pick(3); r > 0; --r) p << "c" << r << " :- " << literal(true) << ", " << literal(true) << ". ";
  for (int s = 2 + pick(2); s > 0; --s) {
    bool set = pick(2) == 0;
    p << (pick(3) == 0 ? "maximize " : "minimize ") << (set ? "{" : "[");
    for (int e = 1 + pick(4); e > 0; --e) {
      p << literal(true);
      if (!set) p << " = " << 1 + pick(5);
      if (e > 1) p << ", ";
    }
    p << (set ? "}. " : "]. ");
  }
  return p.str();
}

TEST(OptimizeSolve, RandomProgramsEndOnTheBruteForceOptimum) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 200; ++round) {
    const std::string program = randomOptimizeProgram(rng);
    SCOPED_TRACE(program);
    std::ostringstream lparse;
    {
      NS_MALTOR::NS_OUTPUT::SmodelsOutput writer(&lparse);
      Plenk::NerifSolver ext(true, false, true, -1, false);
      groundInto(program, GrounderOptions(), &ext, &writer);
    }
    zorvane_test::LpProgram lp = zorvane_test::parseLparse(lparse.str());
    std::vector<int64_t> best;
    zorvane_test::optimalModels(lp.program, false, &best);
    std::vector<Answer> answers = answersOf(solveText(program, {"0"}));
    if (best.empty()) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().optimization, best);
    // The last answer is an answer set of the Lparse program with that
    // cost.
    zorvane_test::NameSet names;
    std::istringstream words(answers.back().line);
    for (std::string w; words >> w;) names.insert(w);
    zorvane_test::IdSet shown, model;
    ASSERT_TRUE(zorvane_test::idsOf(lp, names, &shown));
    ASSERT_TRUE(zorvane_test::stableShown(lp, shown, &model));
    std::vector<int64_t> cost = zorvane_test::minimizeSums(lp, model);
    EXPECT_EQ(std::vector<int64_t>(cost.rbegin(), cost.rend()), best);
  }
}

TEST(TAtomSolve, SeedsGiveValuesAndComparisonsFilter) {
  struct Case {
    const char* program;
    std::multiset<std::string> answers;
  };
  const Case cases[] = {
      // f takes 1 under a and 2 under b; only f #>= 2 survives the
      // constraint.
      {"#nherb f. a :- not b. b :- not a. f #= 1 :- a. f #= 2 :- b. :- f #< 2.", {"b f#=2 "}},
      // f(1) compared with f(2) = 5: p holds exactly when f(1) is below.
      // Values print in the order the f-terms were first met.
      {"#nherb f/1. a :- not b. b :- not a. f(1) #= 1 :- a. f(1) #= 7 :- b. f(2) #= 5. "
       "p :- f(1) #< f(2). q :- f(1) #= 7.",
       {"a p f(2)#=5 f(1)#=1 ", "b q f(2)#=5 f(1)#=7 "}},
      // An f-term without a seed has no value: a comparison over it fails.
      {"#nherb f/1. p :- f(3) #> 2. r :- not f(3) #> 2.", {"r "}},
      // Two seeds that are facts give f two values: no answer.
      {"#nherb f. f #= 1. f #= 2.", {}},
      // Arithmetic sides are evaluated by the grounder before the extension
      // sees them: X + 1 with X = 2 is the integer 3.
      {"#nherb f. d(2). f #= 3. p(X) :- d(X), f #= X + 1. q(X) :- d(X), f #!= X.",
       {"d(2) q(2) p(2) f#=3 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    testing::internal::CaptureStderr();
    std::string printed = solveText(c.program, {"0"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(answersOf(printed)), c.answers) << printed;
  }
}

TEST(TAtomSolve, ShownAndHiddenFTerms) {
  const char* const base = "#nherb f/1, g. f(1) #= 4. g #= 3. ";
  struct Case {
    const char* directives;
    const char* line;
  };
  const Case cases[] = {
      {"", "f(1)#=4 g#=3 "},
      {"#hide nherb g.", "f(1)#=4 "},
      {"#hide nherb. #show nherb g.", "g#=3 "},
      {"#hide nherb.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directives);
    std::vector<Answer> answers = answersOf(solveText(std::string(c.directives) + base, {"0"}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].line, c.line);
  }
}

}  // namespace
