/*
 * Receives the rules of SmodelsConverter through its virtual operations and passes each one to the
 * program builder as a filled rule record. Control starts in the base class's print, which asks
 * for uids, registers atoms through addAtom and then calls the rule operations here. A record is
 * shared between calls, so it is cleared, filled and handed over within one operation. The rule
 * counters grow along the way, while finalize derives the atom counters from the uid count and the
 * builder's size.
 */
#include "grounder/output/solver_bridge.h"

#include <cassert>
#include <iostream>
#include <string>
#include <typeinfo>

#include "extension/csp_solver.h"
#include "extension/nerif_solver.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

PlenkOutput::PlenkOutput(Plenk::ProgramBuilder* builder, int transExt)
    : SmodelsConverter(&std::cout), builder_(builder), transExt_(transExt) {
  // Later methods use the builder without testing it, so it has to exist for as long as this
  // object is in use.
  assert(builder != nullptr);
  outputKind = PLENK;
}

void PlenkOutput::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  SmodelsConverter::initialize(storage, predicates);
  // falseAtom_ is 0 until the base call has made it, so this must come second. Integrity
  // constraints depend on it: they derive this atom, and only its required value of false turns
  // them into prohibitions.
  builder_->setCompute(static_cast<uint32_t>(falseAtom_), false);
}

void PlenkOutput::finalize(bool) {
  // Both values are assigned rather than added, so a repeated call replaces the earlier totals.
  // With nextUid_ at 11 and 14 builder atoms, atoms is 10 and auxAtoms is 3.
  stats_.atoms = nextUid_ - 1;
  stats_.auxAtoms = static_cast<int32_t>(builder_->numAtoms()) - nextUid_;
}

int PlenkOutput::newUid() {
  // The counter only serves the statistics; the uid itself comes from the builder, which also
  // makes atoms of its own, so the two numbers need not agree.
  ++nextUid_;
  return static_cast<int>(builder_->newAtom());
}

bool PlenkOutput::addAtom(Atom* atom) {
  // The base reports whether the atom is new. A repeated atom stops here, so it is not named or
  // registered with the extension a second time.
  if (!Output::addAtom(atom)) return false;
  const uint32_t uid = static_cast<uint32_t>(atom->uid);
  if (isVisible(atom->predicate)) {
    name_.clear();
    appendAtom(name_, atom->predicate, atom->args);
    builder_->setAtomName(uid, name_.data(), name_.size());
  } else {
    builder_->setAtomName(uid, "");
  }
  // Nearly every atom is a plain Atom: its exact type is tested before the
  // cast.
  if (typeid(*atom) != typeid(Atom)) {
    if (CSPAtom* tAtom = dynamic_cast<CSPAtom*>(atom)) registerTAtom(tAtom);
  }
  return true;
}

void PlenkOutput::registerTAtom(CSPAtom* atom) {
  Plenk::CSPSolver* extension = getStorage() != nullptr ? getStorage()->getCSPSolver() : nullptr;
  // Without an extension (plain ground text) a t-atom is a plain atom.
  if (extension == nullptr) return;
  // Freezing applies to this kind of extension alone. With another one the cast gives null, and
  // the t-atom goes straight to addConstraint.
  const Plenk::NerifSolver* nerif = dynamic_cast<const Plenk::NerifSolver*>(extension);
  if (nerif != nullptr && !nerif->isSeedTAtom(atom->expression)) {
    // The flag lives in the builder, so later t-atoms find the extra atom already made. It comes
    // from newUid and is therefore counted among the handed-out uids.
    if (!builder_->hasExtraAtom) {
      const int extra = newUid();
      builder_->setAtomName(static_cast<uint32_t>(extra), "dorvyExtraAtom");
      builder_->extraAtom = extra;
      builder_->hasExtraAtom = true;
      builder_->extraRuleAdded = false;
    }
    builder_->freeze(static_cast<uint32_t>(atom->uid));
  }
  // The extension keeps a copy of its own.
  extension->addConstraint(atom->expression, atom->uid);
}

// A null weight list gives each literal weight 1, as basic, cardinality and choice rules need.
// Otherwise the weights are read by the same index as the uids, so both lists must have equal
// length.
void PlenkOutput::addBody(Plenk::BuilderRule& r, const UidVector& pos, const UidVector& neg,
                          const UidVector* posWeights, const UidVector* negWeights) {
  for (size_t i = 0; i < neg.size(); ++i) {
    r.addToBody(static_cast<uint32_t>(neg[i]), false, negWeights ? (*negWeights)[i] : 1);
  }
  for (size_t i = 0; i < pos.size(); ++i) {
    r.addToBody(static_cast<uint32_t>(pos[i]), true, posWeights ? (*posWeights)[i] : 1);
  }
}

void PlenkOutput::hand(Plenk::BuilderRule& r, bool transform) {
  if (transform) {
    builder_->addTransformedRule(r, 0);
  } else {
    builder_->addRule(r);
  }
}

void PlenkOutput::printBasicRule(int head, const UidVector& pos, const UidVector& neg) {
  // Integrity constraints and the auxiliary one-literal rules arrive here too, so they are counted
  // as basic rules.
  ++stats_.rules[Plenk::basicRule];
  Plenk::BuilderRule& r = builder_->rule.clear();
  r.type = Plenk::basicRule;
  r.addHead(static_cast<uint32_t>(head));
  addBody(r, pos, neg, nullptr, nullptr);
  builder_->addRule(r);
}

void PlenkOutput::printConstraintRule(int head, int bound, const UidVector& pos,
                                      const UidVector& neg) {
  // Counted once under its own kind, whether or not the builder transforms it afterwards.
  ++stats_.rules[Plenk::constraintRule];
  Plenk::BuilderRule& r = extended_.clear();
  r.type = Plenk::constraintRule;
  r.addHead(static_cast<uint32_t>(head));
  r.bound = bound;
  addBody(r, pos, neg, nullptr, nullptr);
  // With transExt 2 cardinality and weight rules are transformed and choice rules are not; 1 does
  // the reverse, and 3 transforms both.
  hand(r, (transExt_ & 2) != 0);
}

void PlenkOutput::printChoiceRule(const UidVector& heads, const UidVector& pos,
                                  const UidVector& neg) {
  ++stats_.rules[Plenk::choiceRule];
  Plenk::BuilderRule& r = extended_.clear();
  r.type = Plenk::choiceRule;
  for (int h : heads) r.addHead(static_cast<uint32_t>(h));
  r.bound = 0;
  addBody(r, pos, neg, nullptr, nullptr);
  hand(r, (transExt_ & 1) != 0);
}

void PlenkOutput::printWeightRule(int head, int bound, const UidVector& pos, const UidVector& neg,
                                  const UidVector& posWeights, const UidVector& negWeights) {
  ++stats_.rules[Plenk::weightRule];
  Plenk::BuilderRule& r = extended_.clear();
  r.type = Plenk::weightRule;
  r.addHead(static_cast<uint32_t>(head));
  r.bound = bound;
  addBody(r, pos, neg, &posWeights, &negWeights);
  hand(r, (transExt_ & 2) != 0);
}

void PlenkOutput::printMinimizeRule(const UidVector& pos, const UidVector& neg,
                                    const UidVector& posWeights, const UidVector& negWeights) {
  ++stats_.rules[Plenk::minimizeRule];
  Plenk::BuilderRule& r = builder_->rule.clear();
  r.type = Plenk::minimizeRule;
  // No head and no bound are set, as the rule only states a cost. Weights come straight from the
  // optimize statement and may be negative.
  addBody(r, pos, neg, &posWeights, &negWeights);
  builder_->addRule(r);
}

void PlenkOutput::printDisjunctiveRule(const UidVector&, const UidVector&, const UidVector&) {
  // By now the body has been converted, so its atoms and the rules of its aggregates are already
  // in the builder when this throws.
  throw MaltorException("Error: sorry plenk cannot handle disjunctive rules!");
}

void PlenkOutput::printComputeRule(int, const UidVector& pos, const UidVector& neg) {
  // These values add to the compute statement that already holds the false atom.
  for (int a : neg) builder_->setCompute(static_cast<uint32_t>(a), false);
  for (int a : pos) builder_->setCompute(static_cast<uint32_t>(a), true);
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
