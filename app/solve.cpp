// The solve run: the problem is read (numeric Lparse or DIMACS) or ground
// from rule-language input into the program builder, ended into the solver,
// searched, and reported with the result line or statistics.
#include <iostream>
#include <memory>

#include "app/application.h"
#include "app/run_setup.h"
#include "extension/csp_solver.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/dimacs_reader.h"
#include "logic_program/program_builder.h"
#include "solver/model_printer.h"
#include "solver/random.h"
#include "solver/sat_elite.h"

namespace {

void emptyProgress(int, int) {}

}  // namespace

void Application::prepareSolver(Plenk::Solver& s) {
  // A seed of -1 leaves the global random seed as it is.
  if (seed != -1) Plenk::randomSeed = static_cast<uint32_t>(seed);
  if (satPrepro[0] != 0) {
    auto pre = std::make_unique<Plenk::SatElite::SatElite>(s);
    pre->maxIters = satPrepro[0];
    // A negative occurrence limit becomes the largest uint32_t, so it no longer limits anything.
    pre->maxOcc = satPrepro[1] < 0 ? UINT32_MAX : static_cast<uint32_t>(satPrepro[1]);
    pre->maxSeconds = satPrepro[2];
    // Fixing pure literals keeps satisfiability but can lose models, so it is allowed only when
    // exactly one model is wanted.
    pre->elimPure = numModels == 1;
    pre->progress = quiet ? nullptr : &emptyProgress;
    s.strategies().setSatPrePro(std::move(pre));
  }
}

int Application::runSolver() {
  prepareSolver(solver);
  dimacsOutput = dimacs;
  totalTimer.start();
  bool r = solve();
  totalTimer.stop();
  // Closes the search before the report, in which printStats asks the enumerator for its model
  // count. A DIMACS run creates no enumerator here.
  if (enumerator) enumerator->endSearch(solver);
  if (dimacsOutput) {
    // The verdict follows the model count, not r, which only tells whether more models may remain:
    // one model found with r false is still SATISFIABLE.
    std::cerr << "s " << (solver.stats().models != 0 ? "SATISFIABLE" : "UNSATISFIABLE") << "\n";
    printDimacsStats();
  } else {
    printStats(r);
  }
  if (cspSolver != nullptr) {
    // The solver must not keep a pointer to the deleted extension.
    solver.setCSPSolver(nullptr);
    cspSolver.reset();
  }
  return 1;
}

bool Application::solve() {
  bool r = dimacsOutput ? readDimacs() : setupLogicProgram();
  // A conflict during set-up ends the run here, before a printer is attached or solveTimer is
  // started.
  if (!r) return false;
  Plenk::StdOutPrinter printer;
  if (!quiet) {
    if (!dimacsOutput) printer.symbolTable = symbolTable.get();
    solveParams.enumerator->printer = &printer;
  }
  phaseTimer(START_SOLVING);
  if (verbose) std::cerr << (dimacsOutput ? "c " : "") << "Solving..." << std::endl;
  r = Plenk::solve(solver, static_cast<uint32_t>(numModels), solveParams);
  phaseTimer(STOP_SOLVING);
  // The printer lives in this stack frame, while the enumerator is still used by runSolver after
  // the return, so its pointer must not survive.
  solveParams.enumerator->printer = nullptr;
  return r;
}

ProgramSetup Application::programSetup() const {
  ProgramSetup setup;
  setup.suppModels = suppModels;
  setup.loops = loops;
  setup.eqIterations = eqIterations;
  setup.initialLookahead = initialLookahead;
  setup.consequences = consequences;
  setup.quiet = quiet;
  setup.optimizeMode = optimizeMode;
  setup.optValues = optValues;
  return setup;
}

bool Application::setupLogicProgram() {
  std::istream& in = getInput();
  ruleStats.reset(new Plenk::RuleStats());
  symbolTable.reset(new Plenk::SymbolTable());
  // One snapshot of the options serves both startProgram and endProgram, so the two ends of the
  // build agree.
  const ProgramSetup setup = programSetup();
  std::unique_ptr<Plenk::ProgramBuilder> builder(new Plenk::ProgramBuilder());
  startProgram(*builder, setup);

  if (plenkMode) {
    phaseTimer(START_READING);
    *ruleStats = readLparse(in, *builder, transExt);
    phaseTimer(STOP_READING);
  } else {
    // The grounding phase creates the extension (cspSolver) that is attached
    // to the solver below; its timers are the reading and grounding ones.
    NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(builder.get(), transExt);
    ground(&bridge);
    *ruleStats = *bridge.getStatistics();
  }

  const bool hasMinimize = builder->hasMinimize();
  if (hasMinimize && !consequences.empty()) {
    std::cerr << "Warning: Optimize statements are ignored because of '" << consequences << "'!"
              << std::endl;
  }
  // A limit of 0 asks for all models. The warnings change no setting: with brave consequences, a
  // minimize statement and a limit of 1, both this warning and the one above appear and the limit
  // stays 1.
  if ((hasMinimize || !consequences.empty()) && numModels != 0) {
    if (!consequences.empty()) {
      std::cerr << "Warning: For computing consequences plenk must be called with '--number=0'!"
                << std::endl;
    } else {
      std::cerr << "Warning: For computing optimal solutions plenk must be called with "
                   "'--number=0'!"
                << std::endl;
    }
  }

  phaseTimer(START_PREPRO);
  if (verbose) std::cerr << "Preprocessing..." << std::endl;
  bool r = endProgram(*builder, solver, cspSolver.get(), setup, *symbolTable, enumerator);
  // solveParams only borrows the enumerator, which this object owns. If endProgram chose none,
  // solveParams keeps the one it had. With consequences one is chosen even when r is false.
  if (enumerator) solveParams.enumerator = enumerator.get();
  phaseTimer(STOP_PREPRO);
  return r;
}

bool Application::readDimacs() {
  std::istream& in = getInput();
  phaseTimer(START_READING);
  Plenk::DimacsReader reader;
  bool r = reader.read(in, solver, numModels == 1);
  phaseTimer(STOP_READING);
  // The reading timer is stopped before this test, so the time of a read that ends in a conflict
  // still counts.
  if (!r) return false;
  phaseTimer(START_PREPRO);
  if (verbose) std::cerr << "c Preprocessing..." << std::endl;
  r = solver.endAddConstraints(initialLookahead);
  phaseTimer(STOP_PREPRO);
  return r;
}
