// PlenkOutput: the ground program fed into the solver's program builder.
//
// The writer of the solving mode. Every uid is a builder atom (newUid asks
// the builder for a fresh one, so the false atom is builder atom 1, computed
// false, and program atoms start at 2); every rule the converter makes
// becomes one BuilderRule handed to the builder, bodies negative literals
// first; choice rules (transExt bit 0) and cardinality and weight rules
// (bit 1) may go through the builder's transformation into basic rules.
// Each new atom is named in the builder's symbol table: its text when its
// predicate is visible, the empty name (not printed) otherwise.
//
// T-atoms (CSPAtoms) are registered with the extension that the storage
// holds; a non-seed t-atom is frozen, so that it stays open to the search
// whatever its rules say, after the builder's extra atom "dorvyExtraAtom"
// (made once per builder) that the extension forces false. Without an
// extension a t-atom is a plain atom.
//
// Disjunctive rules cannot be solved and end the run. Nothing is ever
// written to a stream. The builder belongs to the caller, who started its
// program and ends it after grounding; the bridge keeps the nine program
// counters that the application prints.
#ifndef ZORVANE_GROUNDER_OUTPUT_SOLVER_BRIDGE_H
#define ZORVANE_GROUNDER_OUTPUT_SOLVER_BRIDGE_H

#include <cstdint>
#include <string>

#include "grounder/output/smodels_converter.h"
#include "logic_program/program_builder.h"
#include "logic_program/rule_stats.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class CSPAtom;

class PlenkOutput : public SmodelsConverter {
 public:
  // transExt: bit 0 transforms choice rules, bit 1 cardinality and weight
  // rules.
  PlenkOutput(Plenk::ProgramBuilder* builder, int transExt);

  // The converter's initialize, then the false atom into the compute
  // statement as false.
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override;
  // Sets the atom counters (on every call): the uids handed out, and the
  // atoms the builder made on its own.
  void finalize(bool last) override;
  // The base addAtom; a new atom is named and, for a t-atom, registered.
  bool addAtom(Atom* atom) override;
  // A fresh builder atom.
  int newUid() override;

  void printBasicRule(int head, const UidVector& pos, const UidVector& neg) override;
  void printConstraintRule(int head, int bound, const UidVector& pos,
                           const UidVector& neg) override;
  void printChoiceRule(const UidVector& heads, const UidVector& pos,
                       const UidVector& neg) override;
  void printWeightRule(int head, int bound, const UidVector& pos, const UidVector& neg,
                       const UidVector& posWeights, const UidVector& negWeights) override;
  void printMinimizeRule(const UidVector& pos, const UidVector& neg, const UidVector& posWeights,
                         const UidVector& negWeights) override;
  // Throws MaltorException: the solver takes no disjunctive rules.
  void printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                            const UidVector& neg) override;
  // Each atom of neg computed false, then each of pos true; models unused.
  void printComputeRule(int models, const UidVector& pos, const UidVector& neg) override;

  // Atoms, auxiliary atoms and the rule counts by RuleType (0 and 4 stay 0).
  Plenk::RuleStats* getStatistics() { return &stats_; }

 private:
  // Appends not neg, then pos, to r's body (weights when given).
  static void addBody(Plenk::BuilderRule& r, const UidVector& pos, const UidVector& neg,
                      const UidVector* posWeights, const UidVector* negWeights);
  // addTransformedRule when transform, else addRule.
  void hand(Plenk::BuilderRule& r, bool transform);
  void registerTAtom(CSPAtom* atom);

  Plenk::RuleStats stats_;
  Plenk::ProgramBuilder* builder_;  // not owned
  int32_t transExt_;
  std::string name_;  // the name of the atom being named, reused
  // The record of constraint, choice and weight rules, cleared for each;
  // basic and minimize rules use the builder's own record.
  Plenk::BuilderRule extended_;
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
