// CSPSolver: the interface through which the parser, the grounder, the
// solver bridge, the application and the solver reach the function and
// constraint extension.
//
// Call order in one run: f-term declarations and visibility while parsing;
// internSymbol and the f-term queries while grounding; addConstraint for
// every ground t-atom while the program builder is fed; setSolver before and
// initialize after the builder ends the program; then, during search,
// isTAtomLiteral and propagate after each propagation fixpoint, backjump on
// every undo of decision levels, acceptModel on a total assignment,
// keepAssignment after each reported model and printAssignment with each
// answer; finally the object is deleted.
//
// The interface also owns the extension's symbol table: the names by which
// SYMBOL leaves of CSPConstraint trees refer to f-terms and constants. Ids
// are dense, start at 0 and follow the order in which names are first
// interned; names are never removed.
//
// Everything here is inline, so the solver library can call through the
// interface without linking against the extension library.
#ifndef ZORVANE_EXTENSION_CSP_SOLVER_H
#define ZORVANE_EXTENSION_CSP_SOLVER_H

#include <cassert>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver/literal.h"

class CSPConstraint;

namespace Plenk {

class Solver;
class ProgramBuilder;

class CSPSolver {
 public:
  CSPSolver() = default;
  CSPSolver(const CSPSolver&) = delete;
  CSPSolver& operator=(const CSPSolver&) = delete;

  virtual ~CSPSolver() = default;

  // Has no use; the implementation does nothing.
  virtual void hook() = 0;
  // Registers one ground t-atom under its atom uid; the callee copies the
  // tree. One uid may be registered more than once.
  virtual void addConstraint(const CSPConstraint& tAtom, int atomUid) = 0;
  // The symbol id of name, appended as the next id when new.
  virtual int internSymbol(const std::string& name) {
    auto found = symbolIds_.find(name);
    if (found != symbolIds_.end()) return found->second;
    assert(symbolNames_.size() < static_cast<size_t>(std::numeric_limits<int>::max()));
    int id = static_cast<int>(symbolNames_.size());
    symbolNames_.push_back(name);
    try {
      symbolIds_.emplace(name, id);
    } catch (...) {
      symbolNames_.pop_back();
      throw;
    }
    return id;
  }
  // Keeps the solver and registers with it through Solver::setCSPSolver.
  virtual void setSolver(Solver& s) = 0;
  // Maps the registered t-atoms to solver literals and propagates once;
  // false: the program is inconsistent.
  virtual bool initialize(ProgramBuilder& builder) = 0;
  // The literal's variable carries at least one registered t-atom.
  virtual bool isTAtomLiteral(Literal p) const = 0;
  // Consumes newly assigned t-atom literals; false: conflict. again set:
  // something was forced or may follow, unit propagation runs again.
  virtual bool propagate(const LitVec& newLiterals, bool& again) = 0;
  // Forgets every f-term value recorded above decision level `level`.
  virtual void backjump(uint32_t level) = 0;
  // Asked on a total assignment; false is handled like a conflict.
  virtual bool acceptModel() = 0;
  // Asked after each reported model; true: continue from the model without
  // backtracking from it.
  virtual bool keepAssignment() = 0;
  // Writes the visible f-term values of the current assignment to standard
  // output.
  virtual void printAssignment() = 0;
  // From now on every function term counts as an f-term.
  virtual void setAllFTerms() = 0;
  // name: the grounder's string id of the functor; arity: argument count.
  virtual void setFTerm(int name, int arity) = 0;
  virtual bool isFTerm(int name, int arity) const = 0;
  // F-terms not explicitly shown are not printed.
  virtual void hideAllFTerms() = 0;
  virtual void setFTermVisibility(int name, int arity, bool shown) = 0;
  virtual bool isShownFTerm(int name, int arity) const = 0;
  virtual bool isHiddenFTerm(int name, int arity) const = 0;

  // Names by symbol id.
  const std::vector<std::string>& symbolNames() const { return symbolNames_; }
  // The name of a symbol id; the empty text for an id never handed out.
  const std::string& symbolName(int id) const {
    static const std::string unknown;
    if (id < 0 || static_cast<size_t>(id) >= symbolNames_.size()) return unknown;
    return symbolNames_[static_cast<size_t>(id)];
  }
  int numSymbols() const { return static_cast<int>(symbolNames_.size()); }

 private:
  std::vector<std::string> symbolNames_;  // position = symbol id
  // name -> id, the inverse of symbolNames_, so interning needs no scan.
  std::unordered_map<std::string, int> symbolIds_;
};

}  // namespace Plenk

#endif
