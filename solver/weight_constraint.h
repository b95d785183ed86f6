// Cardinality and weight constraints: W <=> bound <= sum of the weights of
// the true literals of a list.
//
// The constraint counts in both directions with two slacks. Writing
// lits[0] = ~W (weight 1) in front of the body literals, the false side
// counts literals that become false against sum - bound + 1, the true side
// literals that become true against bound. A side whose slack drops to 0
// fires: it forces W when W is still open, or every other literal when W
// itself was counted on that side. A weight constraint also forces early:
// once W is counted on a side, a literal heavier than that side's slack is
// forced at once (literals are sorted by weight, so a cursor finds them).
// After a side acts, the other side is switched off until the level is
// undone, and reasons are read from the acting side's undo entries in the
// order in which they were counted.
//
// Every literal is watched in both polarities. The watch data is 2i for
// the watch on ~lits[i] (side 0) and 2i + 1 for the one on lits[i]
// (side 1). A literal counted on a side carries the mark bit in lits[].
//
// One object is one heap block: the header below, then 32-bit words:
//   lits[0 .. size-1]
//   weights[0 .. size-1]              (weight constraints only)
//   undo stack, size entries          (entry = index << 2 | side << 1)
//   cursor, forcedCount               (weight constraints only)
#ifndef ZORVANE_SOLVER_WEIGHT_CONSTRAINT_H
#define ZORVANE_SOLVER_WEIGHT_CONSTRAINT_H

#include <cstddef>
#include <cstdint>

#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/variable_size.h"

namespace Plenk {

class Solver;

class BasicAggregate : public Constraint {
 public:
  // Adds W <=> bound <= sum of the weights of the true literals of `lits`
  // at decision level 0. Settled cases force W or ~W (no reason) instead
  // of making a constraint. Drops assigned literals and literals of weight
  // 0 from `lits` and sorts the rest by weight (descending, stable) for a
  // weight constraint. false: a force met a conflict.
  // Throws std::invalid_argument for a negative weight and
  // std::overflow_error when the weights of the open literals sum beyond
  // the 32-bit range; nothing is forced or added then.
  static bool create(Solver& s, Literal W, WeightLitVec& lits, int bound);

  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override;
  void undoLevel(Solver& s) override;
  void reason(const Literal& p, LitVec& out) override;
  bool simplify(Solver& s, bool reinit) override;
  void destroy() override;
  ConstraintType type() const override { return CT_STATIC; }

  // Number of list literals, ~W included.
  uint32_t size() const { return size_; }
  bool isWeighted() const { return weighted_ != 0; }
  // side 0: false side, side 1: true side.
  int32_t slack(uint32_t side) const { return slack_[side]; }
  // Bit 1 the false side, bit 2 the true side.
  uint32_t activeSides() const { return active_; }
  Literal literal(uint32_t i) const { return lits()[i]; }
  int32_t weight(uint32_t i) const { return weighted_ ? weights()[i] : 1; }

  // Words of the block of a constraint over `size` list literals.
  static size_t blockWords(uint32_t size, bool weighted);

 private:
  static constexpr uint32_t maxSize = (1u << 29) - 1;

  using Block = VariableSize<BasicAggregate, uint32_t>;
  friend Block;

  BasicAggregate(Solver& s, Literal W, const WeightLitVec& lits, int bound, int sum,
                 bool cardinality);
  ~BasicAggregate() override = default;

  uint32_t* words() { return Block::elements(this); }
  const uint32_t* words() const { return Block::elements(this); }
  Literal* lits() { return words(); }
  const Literal* lits() const { return words(); }
  int32_t* weights() { return reinterpret_cast<int32_t*>(words() + size_); }
  const int32_t* weights() const { return reinterpret_cast<const int32_t*>(words() + size_); }
  uint32_t undoBase() const { return weighted_ ? 2 * size_ : size_; }
  uint32_t& cursor() { return words()[3 * size_]; }
  uint32_t& forcedCount() { return words()[3 * size_ + 1]; }

  // Pushes an undo entry, first entering the constraint in the current
  // level's undo list unless an entry of this level is already there.
  void pushUndo(Solver& s, uint32_t entry);
  // Forces the unprocessed literals heavier than the side's slack.
  bool forceHeavy(Solver& s, uint32_t side);

  uint32_t size_ : 30;
  uint32_t active_ : 2;
  uint32_t undoTop_ : 31;  // index in words() of the newest undo entry
  uint32_t weighted_ : 1;
  int32_t slack_[2];  // [0] false side, [1] true side
};

}  // namespace Plenk

#endif
