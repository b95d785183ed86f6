/*
 * Stores one constraint that stands for a clause per atom, each made of the same body literals
 * plus that atom. One array holds a 0 sentinel, the bodies, a slot with a copy of one atom, a
 * second 0 and then the atoms. Either two bodies are watched, or one body and the atoms; the
 * slot's mark bit is set in the second case. propagate switches between these states and leaves in
 * cachePos_ the position from which reason and locked tell whether a body or the atoms were
 * forced.
 */
#include "solver/loop_formula.h"

#include <cassert>
#include <new>

#include "solver/clause.h"
#include "solver/solver.h"

namespace Plenk {

LoopFormula* LoopFormula::newLoopFormula(Solver& s, uint32_t size, const Literal* bodyLits,
                                         uint32_t k, uint32_t watchIndex) {
  assert(k >= 1 && watchIndex < k && size >= k);
  return Block::create(size_t{size} + 3, s, size, bodyLits, k, watchIndex);
}

LoopFormula::LoopFormula(Solver& s, uint32_t size, const Literal* bodyLits, uint32_t k,
                         uint32_t watchIndex)
    : activity_((size - k) + static_cast<uint32_t>(s.stats().restarts)),
      slotEnd_(k + 2),
      end_(k + 3),
      cachePos_(k + 1),
      capacity_(size + 3) {
  Literal* L = lits();
  L[0] = 0;
  for (uint32_t i = 0; i != k; ++i) L[i + 1] = unmarked(bodyLits[i]);
  L[k + 1] = markBit;  // marked: atom state; no atom yet
  L[k + 2] = 0;
  uint32_t w = watchIndex + 1;
  L[w] |= markBit;
  // Watch data is position * 2 plus the search direction, 1 for right: body index 0 sits at
  // position 1 and gets 3.
  s.addWatch(complement(L[w]), this, w * 2 + 1);
}

void LoopFormula::destroy() { Block::destroy(this); }

// Marks and watches the atom at once, which fits only the atom state. The first atom also fills
// the slot, which holds variable 0 until then.
void LoopFormula::addAtom(Literal a, Solver& s) {
  assert(end_ < capacity_);
  Literal* L = lits();
  a = unmarked(a);
  L[end_] = a | markBit;
  s.addWatch(complement(a), this, end_ * 2);
  ++end_;
  if (varOf(L[slot()]) == 0) setSlot(a);
}

// Writes each atom in turn into the slot behind the bodies, so that L + 1 reads as one contiguous
// clause. Two bodies and three atoms give three calls with 3 literals each.
void LoopFormula::updateHeuristic(Solver& s) {
  Literal* L = lits();
  const Literal saved = L[slot()];
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    L[slot()] = unmarked(L[i]);
    s.strategies().heuristic()->newConstraint(s, L + 1, numBody() + 1, CT_LOOP);
  }
  L[slot()] = saved;
}

void LoopFormula::enterAtomState(Solver& s) {
  Literal* L = lits();
  L[slot()] |= markBit;
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    L[i] |= markBit;
    s.addWatch(complement(L[i]), this, i * 2);
  }
}

void LoopFormula::leaveAtomState(Solver& s, uint32_t keepAtom) {
  Literal* L = lits();
  L[slot()] = unmarked(L[slot()]);
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    L[i] = unmarked(L[i]);
    // The trigger's own watch is dropped by the caller's result.
    if (i != keepAtom) s.removeWatch(complement(L[i]), this);
  }
}

// A cached body is forced alone; a cached slot stands for the atoms, which are forced in turn
// until one fails.
bool LoopFormula::forceUnit(Solver& s) {
  Literal* L = lits();
  if (cachePos_ != slot()) return s.force(L[cachePos_], Antecedent(this));
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    if (!s.force(L[i], Antecedent(this))) return false;
  }
  return true;
}

// The watched literal at position data >> 1 has become false. In the result, the first value is
// false on a conflict and the second says whether this watch stays.
PropResult LoopFormula::propagate(const Literal& p, uint32_t& data, Solver& s) {
  (void)p;
  Literal* L = lits();
  const uint32_t slotPos = slot();
  if (cachePos_ == slotPos) {
    uint32_t i = slotEnd_ + 1;
    while (i != end_ && s.isTrue(L[i])) ++i;
    if (i == end_) return PropResult(true, true);
    setSlot(L[i]);
  } else if (s.isTrue(L[cachePos_])) {
    return PropResult(true, true);
  }

  const uint32_t trigger = data >> 1;
  const bool atomTrigger = trigger > slotEnd_;
  uint32_t start = trigger;
  if (atomTrigger) {
    setSlot(L[trigger]);
    start = slotPos;
  }
  // Searches in the stored direction up to a sentinel, then the other way. With 3 bodies and
  // trigger 2 going right, it visits 3 and the slot at 4, stops at 5, then visits 1 and stops at
  // 0. The flip writes through data, so the watch remembers it.
  for (int turn = 0; turn != 2; ++turn) {
    const bool right = (data & 1u) != 0;
    for (uint32_t i = right ? start + 1 : start - 1;; i = right ? i + 1 : i - 1) {
      if (i == 0 || i == slotEnd_) break;  // a sentinel ends this direction
      Literal x = L[i];
      if (i == slotPos) {
        if (isMarked(x)) {
          cachePos_ = i;
          continue;
        }
        // Body state: a true atom (false atom literal) keeps the slot false.
        uint32_t a = slotEnd_ + 1;
        while (a != end_ && !s.isFalse(L[a])) ++a;
        if (a != end_) {
          setSlot(L[a]);
          if (isMarked(L[a])) cachePos_ = i;
          continue;
        }
        // No atom is true: the atoms take over from the trigger's watch.
        assert(!atomTrigger);
        L[trigger] = unmarked(L[trigger]);
        enterAtomState(s);
        return PropResult(true, false);
      }
      if (s.isFalse(x)) continue;
      if (isMarked(x)) {
        cachePos_ = i;
        continue;
      }
      // A free or true body literal becomes the new watch.
      if (atomTrigger) {
        leaveAtomState(s, trigger);
      } else {
        L[trigger] = unmarked(L[trigger]);
      }
      L[i] = x | markBit;
      s.addWatch(complement(x), this, i * 2 + (right ? 1u : 0u));
      return PropResult(true, false);
    }
    if (turn == 0) {
      data ^= 1u;
      start = trigger < slotPos ? trigger : slotPos;
    }
  }
  return PropResult(forceUnit(s), true);
}

// For a forced atom the false bodies suffice, as the other atoms belong to separate clauses. For a
// forced body, the slot's false atom joins the remaining bodies.
void LoopFormula::reason(const Literal& p, LitVec& out) {
  const Literal* L = lits();
  const Literal forced = unmarked(p);
  for (uint32_t i = 1; i != slot(); ++i) {
    Literal x = unmarked(L[i]);
    if (x != forced) out.push_back(complement(x));
  }
  if (cachePos_ != slot()) out.push_back(complement(L[slot()]));
  ++activity_;
}

bool LoopFormula::locked(const Solver& s) const {
  const Literal* L = lits();
  const Antecedent me(const_cast<LoopFormula*>(this));
  if (cachePos_ != slot()) return s.reason(varOf(L[cachePos_])) == me;
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    if (s.reason(varOf(L[i])) == me) return true;
  }
  return false;
}

void LoopFormula::removeWatches(Solver& s) {
  Literal* L = lits();
  for (uint32_t i = 1; i != slot(); ++i) {
    if (isMarked(L[i])) {
      L[i] = unmarked(L[i]);
      s.removeWatch(complement(L[i]), this);
    }
  }
  if (isMarked(L[slot()])) {
    L[slot()] = unmarked(L[slot()]);
    for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
      L[i] = unmarked(L[i]);
      s.removeWatch(complement(L[i]), this);
    }
  }
}

// A true result can still leave free literals in freeLits, collected before the true body was
// found.
bool LoopFormula::isSatisfied(const Solver& s, LitVec& freeLits) {
  const Literal* L = lits();
  if (cachePos_ != slot() && s.isTrue(L[cachePos_])) return true;
  for (uint32_t i = 1; i != slot(); ++i) {
    Literal x = unmarked(L[i]);
    if (s.isTrue(x)) {
      cachePos_ = i;
      return true;
    }
    if (s.isFree(x)) freeLits.push_back(x);
  }
  if (numAtoms() == 0) return true;
  bool all = true;
  for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
    Literal x = unmarked(L[i]);
    if (s.isTrue(x)) continue;
    all = false;
    if (s.isFree(x)) freeLits.push_back(x);
  }
  return all;
}

bool LoopFormula::simplify(Solver& s, bool reinit) {
  (void)reinit;
  assert(s.decisionLevel() == 0);
  Literal* L = lits();
  const bool atomState = isMarked(L[slot()]);
  const uint32_t oldSlotEnd = slotEnd_;

  // Body literals false at level 0 leave; watched ones are remembered by
  // their old and new positions.
  bool satisfied = false;
  uint32_t moved[2][2];
  uint32_t numMoved = 0;
  uint32_t k = 0;
  for (uint32_t i = 1; i != oldSlotEnd - 1; ++i) {
    Literal x = L[i];
    if (s.isFalse(x)) continue;
    if (s.isTrue(x)) satisfied = true;
    L[++k] = x;
    if (isMarked(x) && numMoved < 2) {
      moved[numMoved][0] = i;
      moved[numMoved][1] = k;
      ++numMoved;
    }
  }
  // With two bodies or fewer, plain clauses of at most three literals replace the formula.
  const bool keep = !satisfied && k > 2;

  // Atoms assigned at level 0 leave; the others move behind the new body.
  const uint32_t newSlotEnd = k + 2;
  // The body never grows, so out never passes i and atoms can move in place. Shrinking from 5
  // bodies to 3 moves a first atom that stays from position 8 to 6, and its watch data from 16 to
  // 12.
  uint32_t out = newSlotEnd + 1;
  for (uint32_t i = oldSlotEnd + 1; i != end_; ++i) {
    Literal a = L[i];
    bool assigned = !s.isFree(a);
    if (isMarked(a) && (assigned || !keep)) {
      s.removeWatch(complement(a), this);
      a = unmarked(a);
    }
    if (assigned) continue;
    if (isMarked(a) && out != i) {
      if (ConstraintWatch* w = s.findWatch(complement(a), this)) w->data = out * 2 + (w->data & 1u);
    }
    L[out++] = a;
  }
  end_ = out;
  slotEnd_ = newSlotEnd;
  L[k + 1] = (numAtoms() != 0 ? unmarked(L[newSlotEnd + 1]) : 0) | (atomState && keep ? markBit : 0);
  L[k + 2] = 0;

  if (keep && numAtoms() != 0) {
    // The old position may no longer fit the compacted array. Position 1 does, because more than
    // two free bodies remain.
    cachePos_ = 1;
    for (uint32_t m = 0; m != numMoved; ++m) {
      if (moved[m][0] == moved[m][1]) continue;
      if (ConstraintWatch* w = s.findWatch(complement(L[moved[m][1]]), this)) {
        w->data = moved[m][1] * 2 + (w->data & 1u);
      }
    }
    return false;
  }
  for (uint32_t i = 1; i <= k; ++i) {
    if (isMarked(L[i])) {
      L[i] = unmarked(L[i]);
      s.removeWatch(complement(L[i]), this);
    }
  }
  if (!satisfied) {
    ClauseCreator cc(s);
    // Each remaining atom gets its own clause. By now the formula's watches on the remaining
    // literals are gone, and returning true reports that it is no longer needed.
    for (uint32_t i = slotEnd_ + 1; i != end_; ++i) {
      cc.start();
      for (uint32_t b = 1; b <= k; ++b) cc.add(L[b]);
      cc.add(L[i]);
      cc.create();
    }
  }
  return true;
}

}  // namespace Plenk
