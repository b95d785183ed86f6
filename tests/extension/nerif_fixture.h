// A small program around a NerifSolver, put together the way the solver
// bridge and the program builder will: t-atoms registered under atom uids,
// one solver variable per atom (variable = uid), the builder's symbol table
// and atom literals filled by hand, clauses added to the solver directly.
#ifndef ZORVANE_TESTS_EXTENSION_NERIF_FIXTURE_H
#define ZORVANE_TESTS_EXTENSION_NERIF_FIXTURE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "extension/csp_constraint.h"
#include "extension/nerif_solver.h"
#include "logic_program/program_builder.h"
#include "solver/clause.h"
#include "solver/solver.h"

namespace zorvane_test {

inline CSPConstraint* fTermLeaf(int id, bool shown = false, bool hidden = false) {
  CSPConstraint* n = new CSPConstraint;
  n->setSymbol(id);
  n->isFTerm = true;
  n->shown = shown;
  n->hidden = hidden;
  return n;
}

inline CSPConstraint* constantLeaf(int id) {
  CSPConstraint* n = new CSPConstraint;
  n->setSymbol(id);
  return n;
}

inline CSPConstraint* intLeaf(int v) {
  CSPConstraint* n = new CSPConstraint;
  n->setInteger(v);
  return n;
}

inline CSPConstraint* opNode(int op, CSPConstraint* l, CSPConstraint* r) {
  CSPConstraint* n = new CSPConstraint;
  n->setOperator(op, l, r);
  return n;
}

inline CSPConstraint relation(int code, CSPConstraint* l, CSPConstraint* r) {
  CSPConstraint root;
  root.setRelation(code, l, r);
  return root;
}

class NerifProgram {
 public:
  explicit NerifProgram(bool debug = false) : ext(false, false, false, 0, debug) {
    builder.startProgram(nullptr, 0);
  }

  int symbol(const std::string& name) { return ext.internSymbol(name); }

  // A named atom; its uid is its solver variable.
  int atom(const std::string& name) {
    const int uid = static_cast<int>(builder.newAtom());
    builder.setAtomName(static_cast<uint32_t>(uid), name.c_str());
    return uid;
  }
  // A t-atom atom registered with the extension.
  int tAtom(const CSPConstraint& tree, const std::string& name) {
    const int uid = atom(name);
    ext.addConstraint(tree, uid);
    return uid;
  }
  // The seed name #= value (an integer).
  int seed(int fterm, int value) {
    return tAtom(relation(CSPConstraint::EQ, fTermLeaf(fterm), intLeaf(value)),
                 ext.symbolName(fterm) + "#=" + std::to_string(value));
  }
  int extraAtom() {
    const int uid = atom("dorvyExtraAtom");
    builder.extraAtom = uid;
    builder.hasExtraAtom = true;
    builder.extraRuleAdded = false;
    return uid;
  }

  static Plenk::Literal lit(int uid) { return Plenk::posLit(static_cast<Plenk::Var>(uid)); }

  // Creates the variables and hands out the literals, as ending the program
  // will; the caller adds clauses between build() and start().
  void build() {
    for (uint32_t a = 1; a < builder.numAtoms(); ++a) solver.addVar(Plenk::ATOM_VAR);
    solver.startAddConstraints();
    for (uint32_t a = 1; a < builder.numAtoms(); ++a) {
      builder.atoms[a]->lit = lit(static_cast<int>(a));
      if (a < builder.symbols.entries.size()) builder.symbols.entries[a].lit = lit(static_cast<int>(a));
    }
  }
  bool clause(const std::vector<Plenk::Literal>& lits) {
    Plenk::ClauseCreator cc(solver);
    cc.start();
    for (Plenk::Literal x : lits) cc.add(x);
    return cc.create();
  }
  // Attaches the extension, ends the solver's set-up and initializes.
  bool start() {
    ext.setSolver(solver);
    if (!solver.endAddConstraints(false)) return false;
    return ext.initialize(builder);
  }

  // The literals explaining the assignment of uid's variable.
  std::set<Plenk::Literal> reasonOf(int uid) {
    const Plenk::Var v = static_cast<Plenk::Var>(uid);
    const Plenk::Literal p = solver.value(v) == Plenk::value_true ? Plenk::posLit(v) : Plenk::negLit(v);
    Plenk::LitVec out;
    solver.reason(v).reason(p, out);
    return std::set<Plenk::Literal>(out.begin(), out.end());
  }
  std::string assignment() const {
    std::string out;
    ext.appendAssignment(out);
    return out;
  }

  // Destroyed last; the solver never looks at the reasons the extension
  // frees before it.
  Plenk::Solver solver;
  Plenk::ProgramBuilder builder;
  Plenk::NerifSolver ext;
};

}  // namespace zorvane_test

#endif
