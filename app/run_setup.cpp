/*
 * Turns rule-language or numeric Lparse input into a solver that is ready to search.
 * GroundingPhase keeps a grounder and its parser together and is used in the order read, ground,
 * release. On the solver side, startProgram has to run before rules are added, readLparse is one
 * source of such rules, and endProgram carries the finished program into the solver. Once a step
 * of endProgram fails, the later ones that need a consistent solver are skipped.
 */
#include "app/run_setup.h"

#include <cstdint>
#include <iostream>
#include <utility>

#include "extension/csp_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/language/lparse_parser.h"
#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/consequences.h"
#include "solver/minimize_constraint.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

GroundingPhase::GroundingPhase(const GrounderOptions& options, Plenk::CSPSolver* ext)
    : grounder_(new NS_MALTOR::Grounder(options)) {
  grounder_->setCSPSolver(ext);
}

GroundingPhase::~GroundingPhase() = default;

bool GroundingPhase::read(const std::vector<std::istream*>& streams,
                          NS_MALTOR::NS_OUTPUT::Output* out, std::ostream* errors) {
  parser_.reset(new NS_MALTOR::LparseParser(grounder_.get(), streams));
  if (errors != nullptr) parser_->setErrorStream(errors);
  if (!parser_->parse(out)) return false;
  grounder_->prepare(false);
  return true;
}

void GroundingPhase::ground() { grounder_->ground(); }

std::unique_ptr<NS_MALTOR::Grounder> GroundingPhase::release() {
  // The parser was built with a raw pointer to the grounder, so it goes first. Afterwards
  // grounder_ is null, and read, ground and grounder() must not be called.
  parser_.reset();
  return std::move(grounder_);
}

void startProgram(Plenk::ProgramBuilder& builder, const ProgramSetup& setup) {
  std::unique_ptr<Plenk::DefaultUnfoundedCheck> check;
  if (!setup.suppModels) {
    check = std::make_unique<Plenk::DefaultUnfoundedCheck>(
        static_cast<Plenk::DefaultUnfoundedCheck::LoopMode>(setup.loops));
  }
  builder.startProgram(std::move(check), setup.eqIterations);
  builder.suppModels = setup.suppModels;
}

Plenk::RuleStats readLparse(std::istream& in, Plenk::ProgramBuilder& builder, int transExt) {
  Plenk::LparseReader reader;
  reader.transExt = transExt;
  reader.read(in, builder);
  return reader.stats;
}

bool endProgram(Plenk::ProgramBuilder& builder, Plenk::Solver& s, Plenk::CSPSolver* ext,
                const ProgramSetup& setup, Plenk::SymbolTable& symbols,
                std::unique_ptr<Plenk::Enumerator>& enumerator) {
  const bool hasMinimize = builder.hasMinimize();
  if (ext != nullptr) ext->setSolver(s);
  bool r = builder.endProgram(s, setup.initialLookahead, false);
  if (r && ext != nullptr) r = ext->initialize(builder);
  symbols.swap(builder.symbols);

  // Consequences take precedence over a minimize statement. A non-empty text other than "brave"
  // selects mode 1.
  if (!setup.consequences.empty()) {
    enumerator.reset(new Plenk::CBConsequences(s, symbols, setup.consequences == "brave" ? 0 : 1,
                                               setup.quiet));
  } else if (hasMinimize) {
    Plenk::ConstraintPtr<Plenk::MinimizeConstraint> owned;
    if (r) owned = builder.createMinimize(s);
    Plenk::MinimizeConstraint* mc = owned.get();
    if (mc != nullptr) {
      mc->allOptimal = setup.optimizeMode == 1;
      mc->restartOnModel = setup.optimizeMode == 2;
      // Surplus bounds are dropped: with bounds 5, 3, 1 and two levels, level 0 gets 5 and level 1
      // gets 3.
      for (uint32_t i = 0; i < setup.optValues.size() && i < mc->numLevels(); ++i) {
        mc->level(i).bound = setup.optValues[i];
      }
      enumerator.reset(new Plenk::MinimizeEnumerator(std::move(owned)));
      if (!setup.optValues.empty()) r = mc->integrateBounds(s);
    }
  }
  if (r) r = s.endAddConstraints(setup.initialLookahead);
  return r;
}
