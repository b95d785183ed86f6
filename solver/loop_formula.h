// Loop formulas: the loop nogoods of one unfounded set.
//
// For an unfounded set the unfounded-set check learns, for every atom of
// the set, the clause (B1 v ... v Bk v A): some external body holds, or the
// atom is false (A is the literal that declares the atom false). All these
// clauses share the body part, so they are stored once, in one object of
// type loop:
//
//   position 0        sentinel (literal 0)
//   1 .. k            body literals
//   k + 1             the atom slot: a copy of one atom literal
//   k + 2             sentinel
//   k + 3 .. end - 1  the atom literals
//
// The body part and the slot are scanned like one clause (two watched
// literals, one turn at a sentinel). Two watching states: in the atom
// state the slot and every atom are marked and watched and one body literal
// is watched; in the body state two body literals are watched.
#ifndef ZORVANE_SOLVER_LOOP_FORMULA_H
#define ZORVANE_SOLVER_LOOP_FORMULA_H

#include <cstdint>

#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/variable_size.h"

namespace Plenk {

class Solver;

class LoopFormula : public LearntConstraint {
 public:
  // Allocates a formula with room for `size` literals (k body literals and
  // size - k atoms, added later with addAtom) and watches body literal
  // watchIndex (0-based).
  static LoopFormula* newLoopFormula(Solver& s, uint32_t size, const Literal* bodyLits,
                                     uint32_t k, uint32_t watchIndex);

  void addAtom(Literal a, Solver& s);
  // Tells the heuristic of one clause per atom.
  void updateHeuristic(Solver& s);

  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override;
  void reason(const Literal& p, LitVec& out) override;
  bool simplify(Solver& s, bool reinit) override;
  void destroy() override;
  ConstraintType type() const override { return CT_LOOP; }

  bool locked(const Solver& s) const override;
  void removeWatches(Solver& s) override;
  uint32_t activity() const override { return activity_; }
  void decreaseActivity() override { activity_ >>= 1; }
  bool isSatisfied(const Solver& s, LitVec& freeLits) override;
  // Body literals and atoms.
  uint32_t size() const override { return end_ - 3; }

  uint32_t numBody() const { return slotEnd_ - 2; }
  uint32_t numAtoms() const { return end_ - slotEnd_ - 1; }
  const Literal* body() const { return lits() + 1; }
  const Literal* atomsBegin() const { return lits() + slotEnd_ + 1; }
  const Literal* atomsEnd() const { return lits() + end_; }
  bool inAtomState() const { return isMarked(lits()[slot()]); }

 private:
  // The block: sentinel, body, slot, sentinel, atoms.
  using Block = VariableSize<LoopFormula, Literal>;
  friend Block;

  LoopFormula(Solver& s, uint32_t size, const Literal* bodyLits, uint32_t k, uint32_t watchIndex);
  ~LoopFormula() override = default;

  Literal* lits() { return Block::elements(this); }
  const Literal* lits() const { return Block::elements(this); }
  uint32_t slot() const { return slotEnd_ - 1; }
  // Copies atom literal a into the slot, keeping the slot's mark.
  void setSlot(Literal a) {
    Literal* L = lits();
    L[slot()] = unmarked(a) | (L[slot()] & markBit);
  }
  void enterAtomState(Solver& s);
  void leaveAtomState(Solver& s, uint32_t keepAtom);
  bool forceUnit(Solver& s);

  uint32_t activity_;
  uint32_t slotEnd_;   // k + 2
  uint32_t end_;       // one past the last atom
  uint32_t cachePos_;  // the slot or a body position
  uint32_t capacity_;  // literal words allocated
};

}  // namespace Plenk

#endif
