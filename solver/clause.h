// Clauses and the ClauseCreator.
//
// A clause is written as the disjunction of its literals and is violated
// when all of them are false; learnt nogoods are stored in this form. Every
// clause reaches the solver through the ClauseCreator, which turns it into
// its cheapest form: a fact, a binary or ternary implication held in the
// watch lists, or a Clause object.
//
// A Clause is one allocation: the object header followed by the literal
// words [start sentinel, l1 .. ln, end sentinel]. A literal's position is
// its index in that array, so positions 0 and n + 1 hold the sentinels.
// Two watched literals carry the mark bit (two-watched-literal scheme); a
// watch's data word is position x 2 + direction, the direction bit being 1
// when the scan towards the other watch runs to higher positions. The
// `cache` literal, the one last found true or forced, is tested first, which
// saves most scans ("blocking literal").
//
// Long learnt clauses whose second watch is false when they are created are
// contracted: literals of low decision levels are hidden behind a marker
// literal and come back one level at a time as those levels are undone.
#ifndef ZORVANE_SOLVER_CLAUSE_H
#define ZORVANE_SOLVER_CLAUSE_H

#include <cassert>
#include <cstdint>

#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/variable_size.h"

namespace Plenk {

class Solver;

class Clause : public LearntConstraint {
 public:
  static Clause* newClause(Solver& s, const LitVec& lits);
  static Clause* newLearntClause(Solver& s, const LitVec& lits, ConstraintType t,
                                 uint32_t watchIndex);

  PropResult propagate(const Literal& p, uint32_t& data, Solver& s) override;
  void undoLevel(Solver& s) override;
  void reason(const Literal& p, LitVec& out) override;
  bool simplify(Solver& s, bool reinit) override;
  void destroy() override;
  ConstraintType type() const override { return static_cast<ConstraintType>(sizeType_ >> 30); }

  bool locked(const Solver& s) const override;
  void removeWatches(Solver& s) override;
  uint32_t activity() const override { return activity_; }
  void decreaseActivity() override;
  bool isSatisfied(const Solver& s, LitVec& freeLits) override;
  // Number of visible literals.
  uint32_t size() const override { return sizeType_ & sizeMask; }

  // Visible literals, positions 1 .. size(); the two watched ones marked.
  const Literal* begin() const { return lits() + 1; }
  const Literal* end() const { return lits() + 1 + size(); }
  bool isContracted() const { return lits()[size() + 1] != sentinelLiteral; }
  // Visible and hidden literals up to the end sentinel (marker excluded).
  uint32_t fullSize() const;
  Literal cache() const { return cache_; }

 private:
  static constexpr uint32_t sizeMask = (1u << 30) - 1;

  // The block: the literals and their two sentinels.
  using Block = VariableSize<Clause, Literal>;
  friend Block;

  Clause(const LitVec& lits, ConstraintType t);
  ~Clause() override = default;

  Literal* lits() { return Block::elements(this); }
  const Literal* lits() const { return Block::elements(this); }
  void setSize(uint32_t n) { sizeType_ = (sizeType_ & ~sizeMask) | n; }
  bool isLearnt() const { return type() != CT_STATIC; }

  void initWatches(Solver& s);
  void watch(Solver& s, uint32_t a, uint32_t b);
  void contract(Solver& s);
  void restoreHidden();

  uint32_t sizeType_;  // bits 0-29 visible size, 30-31 ConstraintType
  Literal cache_;
  uint32_t activity_;  // learnt clauses only
};

class ClauseCreator {
 public:
  explicit ClauseCreator(Solver& s) : solver_(&s) {}

  ClauseCreator& start(ConstraintType t = CT_STATIC);
  ClauseCreator& startAsserting(ConstraintType t, Literal p);
  ClauseCreator& add(Literal p);
  // Replaces the first literal of a clause begun with startAsserting, so
  // that the same reason literals serve another asserted literal.
  void setAssertingLiteral(Literal p) {
    assert(asserting_ && !lits_.empty());
    lits_[0] = unmarked(p);
  }
  Literal operator[](uint32_t i) const { return lits_[i]; }
  uint32_t size() const { return lits_.size(); }
  const LitVec& lits() const { return lits_; }
  uint32_t secondWatch() const { return secondWatch_; }
  ConstraintType type() const { return type_; }
  void reserve(uint32_t n) { lits_.reserve(n); }
  // Drops repeated literals; a literal with its complement satisfies.
  void removeDuplicates();
  // false: conflict. `out` receives the Clause object when one is made.
  bool create(Clause** out = nullptr);

 private:
  Solver* solver_;
  LitVec lits_;
  ConstraintType type_ = CT_STATIC;
  uint32_t secondWatch_ = 0;
  bool satisfied_ = false;
  bool asserting_ = false;
};

}  // namespace Plenk

#endif
