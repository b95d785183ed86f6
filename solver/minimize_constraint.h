// The minimize constraint and the enumerator for optimization.
//
// A MinimizeConstraint holds priority levels of weighted literals, level 0
// the most significant, and keeps per level the sum of the weights of the
// true literals. Once bounds exist (from a model or given up front) it
// allows only assignments whose vector of sums is lexicographically at most
// the vector of bounds: branch-and-bound over lexicographic levels. Bounds
// propagate: on the active level (every level before it is tight, sum ==
// bound) a free literal whose weight would push the sum past the bound is
// forced false, and one that would make the level tight is forced false
// when the first non-tight later level already exceeds its bound. Literals
// are sorted by weight, so a stored scan position makes repeated scans of
// one level cheap.
//
// Each literal has one watch, however many levels it occurs in; its watch
// data is the number of its occurrence list. The undo stack records counted
// literals (with their list) and forced literals (with the justification
// level: the level whose bound made the force necessary); reasons are read
// from it in counting order.
//
// After a model the bounds become the model's sums (minus one on the last
// level unless all optimal models are wanted) and the search goes on
// chronologically below the decision that made the last minimize literal
// true, or restarts.
#ifndef ZORVANE_SOLVER_MINIMIZE_CONSTRAINT_H
#define ZORVANE_SOLVER_MINIMIZE_CONSTRAINT_H

#include <cstdint>
#include <iosfwd>

#include "solver/constraint.h"
#include "solver/enumerator.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"

namespace Plenk {

class Solver;

class MinimizeConstraint : public Constraint {
 public:
  static constexpr int32_t noBound = INT32_MAX;

  struct Level {
    int32_t sum = 0;        // value of the level under the current assignment
    int32_t bound = noBound;
    // The literals free when the level was added, by weight, descending.
    WeightLitVec literals;
  };

  MinimizeConstraint();
  ~MinimizeConstraint() override;
  MinimizeConstraint(const MinimizeConstraint&) = delete;
  MinimizeConstraint& operator=(const MinimizeConstraint&) = delete;

  // Appends the next, less significant, level; at decision level 0, before
  // simplify(). Literals of weight 0 are dropped; a negative weight w on l
  // is counted as the constant w plus weight -w on ~l, so the sums keep
  // their meaning. Throws std::overflow_error, leaving the constraint as it
  // was, when the level's value could leave the 32-bit range.
  void addLevel(Solver& s, WeightLitVec& literals);

  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override;
  void undoLevel(Solver& s) override;
  void reason(const Literal& p, LitVec& out) override;
  // Releases the table used while levels are added; never removes the
  // constraint.
  bool simplify(Solver& s, bool reinit) override;
  ConstraintType type() const override { return CT_STATIC; }

  // Tightens the bounds to the model just found and leaves it; false when
  // no better (with allOptimal: no further optimal) model can exist.
  bool backtrackFromModel(Solver& s);
  // A model the search stays on for the next extension of its eliminated
  // variables (same values): with allOptimal it is counted and the bounds
  // follow it; otherwise the last extension counts for all.
  void countKeptModel();
  // Models found with the current optimum.
  uint64_t numModels() const { return models_; }
  // "Optimization: " and each level's sum followed by a blank, then "\n".
  void printOptimum(std::ostream& os) const;

  // Checks bounds written into the levels before the search against the
  // sums fixed at decision level 0 and forces what they imply there, so
  // that a model that no minimize literal reaches is held to them too.
  // false: no assignment meets the bounds.
  bool integrateBounds(Solver& s);

  uint32_t numLevels() const { return levels_.size(); }
  Level& level(uint32_t i) { return *levels_[i]; }
  const Level& level(uint32_t i) const { return *levels_[i]; }
  uint32_t activeLevel() const { return active_; }

  // Enumerate all optimal models instead of only better ones.
  int allOptimal = 0;
  // Restart after every model instead of backtracking. Not combined with
  // allOptimal: the same optimal models would be found again.
  bool restartOnModel = false;

 private:
  // Steps of backtrackFromModel that count the model and set the bounds.
  void takeBounds();
  struct Occurrence {
    uint32_t level;
    uint32_t pos;  // index in the level's literals
  };
  // Bit 31 set: a counted literal, low bits its occurrence list. Bit 31
  // clear: a forced literal, low bits the justification level.
  struct UndoEntry {
    Literal lit;
    uint32_t word;
  };
  static constexpr uint32_t processedBit = 0x80000000u;
  static constexpr uint32_t noList = 0x40000000u;

  // Bound propagation from the active level at the scan position; false
  // when the bounds are exceeded.
  bool propagateLevels(Solver& s);
  // The first decision after a restart on a model; false when none is left.
  bool selectAfterRestart(Solver& s);
  // Pushes an entry, entering the constraint in the current level's undo
  // list unless the newest entry belongs to this level already.
  void pushUndo(Solver& s, Literal lit, uint32_t word);

  PodVector<uint32_t> literalIndex_;  // by watchIndex(literal); only while adding
  PodVector<PodVector<Occurrence>> occurrences_;  // levels increasing in each list
  PodVector<Level*> levels_;                      // owned
  PodVector<UndoEntry> undo_;                     // [0] is a sentinel, never popped
  uint64_t models_ = 0;
  uint32_t active_ = 0;
  uint32_t scanPos_ = 0;
};

// Owns its constraint; prints the optimization line after every model, with
// or without a printer.
class MinimizeEnumerator : public Enumerator {
 public:
  explicit MinimizeEnumerator(ConstraintPtr<MinimizeConstraint> c) : constraint_(std::move(c)) {}
  ~MinimizeEnumerator() override;
  MinimizeEnumerator(const MinimizeEnumerator&) = delete;
  MinimizeEnumerator& operator=(const MinimizeEnumerator&) = delete;

  void reportModel(Solver& s) override;
  bool backtrackFromModel(Solver& s) override;
  bool allowRestarts() const override;
  uint64_t numModels(const Solver& s) const override;

  MinimizeConstraint* constraint() const { return constraint_.get(); }

 private:
  ConstraintPtr<MinimizeConstraint> constraint_;
};

}  // namespace Plenk

#endif
