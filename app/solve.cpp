// The solve run: the problem is read (numeric Lparse or DIMACS) or ground
// from rule-language input into the program builder, ended into the solver,
// searched, and reported with the result line or statistics.
#include <iostream>
#include <memory>

#include "app/application.h"
#include "extension/csp_solver.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/dimacs_reader.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/consequences.h"
#include "solver/minimize_constraint.h"
#include "solver/model_printer.h"
#include "solver/random.h"
#include "solver/sat_elite.h"

namespace {

void emptyProgress(int, int) {}

}  // namespace

void Application::prepareSolver(Plenk::Solver& s) {
  if (seed != -1) Plenk::randomSeed = static_cast<uint32_t>(seed);
  if (satPrepro[0] != 0) {
    auto pre = std::make_unique<Plenk::SatElite::SatElite>(s);
    pre->maxIters = satPrepro[0];
    pre->maxOcc = satPrepro[1] < 0 ? UINT32_MAX : static_cast<uint32_t>(satPrepro[1]);
    pre->maxSeconds = satPrepro[2];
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
  if (enumerator) enumerator->endSearch(solver);
  if (dimacsOutput) {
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
  solveParams.enumerator->printer = nullptr;
  return r;
}

bool Application::setupLogicProgram() {
  std::istream& in = getInput();
  ruleStats.reset(new Plenk::RuleStats());
  symbolTable.reset(new Plenk::SymbolTable());
  std::unique_ptr<Plenk::ProgramBuilder> builder(new Plenk::ProgramBuilder());
  std::unique_ptr<Plenk::DefaultUnfoundedCheck> check;
  if (!suppModels) {
    check = std::make_unique<Plenk::DefaultUnfoundedCheck>(
        static_cast<Plenk::DefaultUnfoundedCheck::LoopMode>(loops));
  }
  builder->startProgram(std::move(check), eqIterations);
  builder->suppModels = suppModels;

  if (plenkMode) {
    phaseTimer(START_READING);
    Plenk::LparseReader reader;
    reader.transExt = transExt;
    reader.read(in, *builder);
    *ruleStats = reader.stats;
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
  if (cspSolver != nullptr) cspSolver->setSolver(solver);

  phaseTimer(START_PREPRO);
  if (verbose) std::cerr << "Preprocessing..." << std::endl;
  bool r = builder->endProgram(solver, initialLookahead, false);
  if (r && cspSolver != nullptr) r = cspSolver->initialize(*builder);
  symbolTable->swap(builder->symbols);

  if (!consequences.empty()) {
    enumerator.reset(new Plenk::CBConsequences(solver, *symbolTable,
                                               consequences == "brave" ? 0 : 1, quiet));
    solveParams.enumerator = enumerator.get();
  } else if (hasMinimize) {
    Plenk::ConstraintPtr<Plenk::MinimizeConstraint> owned;
    if (r) owned = builder->createMinimize(solver);
    Plenk::MinimizeConstraint* mc = owned.get();
    if (mc != nullptr) {
      mc->allOptimal = optimizeMode == 1;
      mc->restartOnModel = optimizeMode == 2;
      for (uint32_t i = 0; i < optValues.size() && i < mc->numLevels(); ++i) {
        mc->level(i).bound = optValues[i];
      }
      enumerator.reset(new Plenk::MinimizeEnumerator(std::move(owned)));
      solveParams.enumerator = enumerator.get();
      if (!optValues.empty()) r = mc->integrateBounds(solver);
    }
  }
  if (r) r = solver.endAddConstraints(initialLookahead);
  phaseTimer(STOP_PREPRO);
  return r;
}

bool Application::readDimacs() {
  std::istream& in = getInput();
  phaseTimer(START_READING);
  Plenk::DimacsReader reader;
  bool r = reader.read(in, solver, numModels == 1);
  phaseTimer(STOP_READING);
  if (!r) return false;
  phaseTimer(START_PREPRO);
  if (verbose) std::cerr << "c Preprocessing..." << std::endl;
  r = solver.endAddConstraints(initialLookahead);
  phaseTimer(STOP_PREPRO);
  return r;
}
