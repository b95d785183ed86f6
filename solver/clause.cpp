/*
 * Turns collected literals into constraints and keeps the long ones working during search.
 * Literals gathered by start or startAsserting and then add pass through create, which settles for
 * a fact or a short implication, or allocates an object for more than three literals. From then on
 * propagate moves the two watches or forces a literal, and reason hands the antecedents to
 * conflict analysis. cache_ links these steps: it names the forced literal, by which locked
 * recognises a clause still in use as a reason. Contraction makes size() smaller than the stored
 * clause until undoLevel grows it back.
 */
#include "solver/clause.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "solver/random.h"
#include "solver/solver.h"

namespace Plenk {

// ---- Clause ---------------------------------------------------------------

Clause::Clause(const LitVec& lits, ConstraintType t)
    : sizeType_((static_cast<uint32_t>(t) << 30) | lits.size()),
      cache_(unmarked(lits[0])),
      activity_(0) {
  Literal* L = this->lits();
  L[0] = sentinelLiteral;
  for (uint32_t i = 0; i != lits.size(); ++i) L[i + 1] = unmarked(lits[i]);
  L[lits.size() + 1] = sentinelLiteral;
}

Clause* Clause::newClause(Solver& s, const LitVec& lits) {
  assert(lits.size() > 3 && lits.size() <= sizeMask);
  ConstraintPtr<Clause> c(Block::create(size_t{lits.size()} + 2, lits, CT_STATIC));
  c->initWatches(s);
  return c.release();
}

// watchIndex counts from 0 in lits while watches use positions from 1, hence the + 1 below.
// lits[0] must be the literal to assert: it stays at position 1 and starts out as cache_.
Clause* Clause::newLearntClause(Solver& s, const LitVec& lits, ConstraintType t,
                                uint32_t watchIndex) {
  assert(t != CT_STATIC && lits.size() > 1 && lits.size() <= sizeMask);
  assert(watchIndex >= 1 && watchIndex < lits.size());
  ConstraintPtr<Clause> c(Block::create(size_t{lits.size()} + 2, lits, t));
  c->activity_ = static_cast<uint32_t>(s.stats().restarts) + 1;
  if (s.isFalse(lits[watchIndex]) && lits.size() >= s.strategies().contraction) {
    c->contract(s);
    // contract has reordered the literals, so watchIndex no longer applies; position 2 now holds
    // the highest level among the rest.
    c->watch(s, 1, 2);
  } else {
    c->watch(s, 1, watchIndex + 1);
  }
  return c.release();
}

void Clause::destroy() { Block::destroy(this); }

// The lower position gets direction bit 1 and the higher one 0, so each first scan starts towards
// the other watch. Positions 2 and 5 give the data words 5 and 10.
void Clause::watch(Solver& s, uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  Literal* L = lits();
  L[a] |= markBit;
  L[b] |= markBit;
  s.addWatch(complement(L[a]), this, a * 2 + 1);
  s.addWatch(complement(L[b]), this, b * 2);
}

void Clause::initWatches(Solver& s) {
  const uint32_t n = size();
  assert(n >= 2);
  if (s.strategies().randomWatches) {
    uint32_t i = randomNumber(n);
    uint32_t j;
    // Redraws until the positions differ, which could not end with a single literal.
    do {
      j = randomNumber(n);
    } while (j == i);
    watch(s, i + 1, j + 1);
    return;
  }
  // The two literals whose complements have the shortest watch lists: small
  // holds the smaller count, large the larger.
  Literal* L = lits();
  uint32_t small = 1, large = n;
  uint32_t cSmall = s.numWatches(complement(L[small]));
  uint32_t cLarge = s.numWatches(complement(L[large]));
  if (cLarge < cSmall) {
    std::swap(small, large);
    std::swap(cSmall, cLarge);
  }
  // With watch counts 4, 2, 3, 0 for positions 1 to 4, the start is small = 4 and large = 1;
  // position 2 then replaces large, position 3 is skipped, and 4 and 2 are watched.
  for (uint32_t i = 2; i < n && (cSmall != 0 || cLarge != 0); ++i) {
    uint32_t c = s.numWatches(complement(L[i]));
    if (c >= cLarge) continue;
    if (c < cSmall) {
      large = small;
      cLarge = cSmall;
      small = i;
      cSmall = c;
    } else {
      large = i;
      cLarge = c;
    }
  }
  watch(s, small, large);
}

// Scans from the false watch to one end, then flips the direction bit and scans to the other. With
// five literals and watches at 2 and 4, data 5 visits 3, 4, 5 and then 1; a replacement found at 1
// is registered with data word 2. A direction bit that no longer points at the other watch costs
// scan order, not correctness, since both sides are covered.
PropResult Clause::propagate(const Literal& p, uint32_t& data, Solver& s) {
  (void)p;
  if (s.isTrue(cache_)) return PropResult(true, true);
  Literal* L = lits();
  const uint32_t pos = data >> 1;
  const uint32_t visibleEnd = size() + 1;  // end sentinel or contraction marker
  assert(unmarked(L[pos]) == complement(p));
  for (int turn = 0; turn != 2; ++turn) {
    const bool right = (data & 1u) != 0;
    for (uint32_t i = right ? pos + 1 : pos - 1;; i = right ? i + 1 : i - 1) {
      Literal x = L[i];
      if (isMarked(x)) {
        // Sentinels and the marker end this direction; they are recognised
        // by position, the marker being marked like a watch.
        if (i == 0 || i == visibleEnd) break;
        cache_ = unmarked(x);
        continue;
      }
      if (!s.isFalse(x)) {
        // Marks and watch lists must change together, because removeWatches and simplify find the
        // watched literals by their marks.
        L[pos] = unmarked(L[pos]);
        L[i] = x | markBit;
        s.addWatch(complement(x), this, i * 2 + (data & 1u));
        return PropResult(true, false);
      }
    }
    if (turn == 0) data ^= 1u;
  }
  // All visible literals except the other watch are false here. One of the two scans has passed
  // that watch, so cache_ names the literal to force.
  return PropResult(s.force(cache_, Antecedent(this)), true);
}

void Clause::reason(const Literal& p, LitVec& out) {
  const Literal* L = lits();
  const uint32_t n = size();
  const Literal forced = unmarked(p);
  for (uint32_t i = 1; i <= n; ++i) {
    Literal x = unmarked(L[i]);
    if (x != forced) out.push_back(complement(x));
  }
  if (isContracted()) {
    // The marker already stores the complement of the literal it hides, so it goes out without
    // another complement.
    out.push_back(unmarked(L[n + 1]));
    for (uint32_t i = n + 2; L[i] != sentinelLiteral; ++i) out.push_back(complement(L[i]));
  }
  if (isLearnt()) ++activity_;
}

// Three visible literals, a marker and two more behind it give 3 + 3 = 6.
uint32_t Clause::fullSize() const {
  const Literal* L = lits();
  uint32_t i = size() + 1;
  if (L[i] == sentinelLiteral) return size();
  uint32_t hidden = 1;  // the marker stands for one hidden literal
  for (++i; L[i] != sentinelLiteral; ++i) ++hidden;
  return size() + hidden;
}

bool Clause::locked(const Solver& s) const {
  // Relies on cache_ being the forced literal. It stays so while that literal is true, as
  // propagate and isSatisfied return before touching it.
  return s.reason(varOf(cache_)) == Antecedent(const_cast<Clause*>(this));
}

void Clause::decreaseActivity() {
  if (isLearnt()) activity_ >>= 1;
}

// Looks at visible literals only. When a true literal is found late, freeLits already holds the
// free ones passed before it.
bool Clause::isSatisfied(const Solver& s, LitVec& freeLits) {
  if (s.isTrue(cache_)) return true;
  const Literal* L = lits();
  for (uint32_t i = 1, n = size(); i <= n; ++i) {
    Literal x = unmarked(L[i]);
    if (s.isTrue(x)) {
      cache_ = x;
      return true;
    }
    if (s.isFree(x)) freeLits.push_back(x);
  }
  return false;
}

void Clause::restoreHidden() {
  Literal* L = lits();
  uint32_t m = size() + 1;
  if (L[m] == sentinelLiteral) return;
  L[m] = complement(L[m]);
  uint32_t i = m;
  while (L[i + 1] != sentinelLiteral) ++i;
  // With the marker at position 3 and the end sentinel at 6, the scan stops at 5, which becomes
  // the size.
  setSize(i);
}

void Clause::removeWatches(Solver& s) {
  Literal* L = lits();
  const uint32_t n = size();
  for (uint32_t i = 1; i <= n; ++i) {
    if (isMarked(L[i])) {
      L[i] = unmarked(L[i]);
      s.removeWatch(complement(L[i]), this);
    }
  }
  if (isContracted()) {
    Literal marker = unmarked(L[n + 1]);
    // The marker's level is the one the undo watch was registered for, so this must come before
    // restoreHidden rewrites the marker. A leftover entry would refer to a clause that
    // reduceLearnts destroys next.
    s.removeUndoWatch(s.level(varOf(marker)), this);
    restoreHidden();
  }
}

void Clause::contract(Solver& s) {
  Literal* L = lits();
  uint32_t n = size();
  // Literals 2 .. n (positions) by decision level, highest first.
  std::stable_sort(L + 2, L + n + 1, [&s](Literal a, Literal b) {
    return s.level(varOf(a)) > s.level(varOf(b));
  });
  // Literals false at level 0 leave the clause for good.
  while (n > 2 && s.level(varOf(L[n])) == 0) --n;
  L[n + 1] = sentinelLiteral;
  setSize(n);
  const uint32_t dl = s.decisionLevel();
  // Literals of the current level stay visible. At level 5, with levels 5, 5, 4, 2, 1 at positions
  // 2 to 6, position 4 becomes the marker, the size drops to 3 and the undo watch goes to level 4.
  // Below level 2 nothing is hidden.
  const uint32_t maxLevel = dl < 2 ? 0 : dl - 1;
  // The first literal at or below maxLevel becomes the marker; positions 1
  // and 2 stay visible for the watches.
  for (uint32_t i = 3; i <= n; ++i) {
    uint32_t lv = s.level(varOf(L[i]));
    if (lv <= maxLevel) {
      if (lv == 0) break;
      L[i] = complement(L[i]) | markBit;
      setSize(i - 1);
      s.addUndoWatch(lv, this);
      break;
    }
  }
}

void Clause::undoLevel(Solver& s) {
  Literal* L = lits();
  uint32_t i = size() + 1;
  if (L[i] == sentinelLiteral) return;
  // Makes the marker an ordinary literal again. Hidden literals the loop below skips become
  // visible with it, since the new size ends just before the next marker.
  L[i] = complement(L[i]);
  // The next hidden literal still assigned above level 0 becomes the marker.
  for (++i; L[i] != sentinelLiteral; ++i) {
    Var v = varOf(L[i]);
    if (s.value(v) != value_free && s.level(v) != 0) {
      L[i] = complement(L[i]) | markBit;
      setSize(i - 1);
      s.addUndoWatch(s.level(v), this);
      return;
    }
  }
  setSize(i - 1);
}

bool Clause::simplify(Solver& s, bool reinit) {
  assert(s.decisionLevel() == 0);
  if (s.isTrue(cache_)) {
    removeWatches(s);
    return true;
  }
  Literal* L = lits();
  // At level 0 no contraction remains: every marker was restored when its
  // level was undone.
  assert(!isContracted());
  uint32_t n = size();
  Literal watched[2] = {0, 0};
  uint32_t numWatched = 0;
  bool removed = false, satisfied = false;
  for (uint32_t i = 1; i <= n;) {
    Literal x = L[i];
    if (isMarked(x) && numWatched < 2) watched[numWatched++] = unmarked(x);
    if (s.isFalse(x)) {
      // The last literal fills the gap, so i stays put to test it too. A watched literal has been
      // noted in watched before it can be overwritten.
      L[i] = L[n];
      L[n--] = sentinelLiteral;
      removed = true;
      continue;
    }
    if (s.isTrue(x)) satisfied = true;
    ++i;
  }
  setSize(n);
  L[n + 1] = sentinelLiteral;
  cache_ = unmarked(L[1]);
  if (!removed && !reinit) return false;
  // Removal or shuffling changes positions, and the data words of the old watches encode them;
  // both watches therefore go before the clause is shortened, replaced or watched afresh.
  for (uint32_t k = 0; k != numWatched; ++k) s.removeWatch(complement(watched[k]), this);
  for (uint32_t i = 1; i <= n; ++i) L[i] = unmarked(L[i]);
  if (satisfied) return true;
  if (n == 2) {
    s.addBinary(L[1], L[2], false);
    return true;
  }
  if (n == 3) {
    s.addTernary(L[1], L[2], L[3], false);
    return true;
  }
  assert(n >= 1 && "complete propagation leaves no violated clause");
  if (n == 1) {
    s.addUnary(L[1]);
    return true;
  }
  if (reinit) randomShuffle(L + 1, n);
  cache_ = unmarked(L[1]);
  initWatches(s);
  return false;
}

// ---- ClauseCreator ----------------------------------------------------------

ClauseCreator& ClauseCreator::start(ConstraintType t) {
  lits_.clear();
  type_ = t;
  secondWatch_ = t == CT_STATIC ? 0 : 1;
  satisfied_ = false;
  asserting_ = false;
  return *this;
}

ClauseCreator& ClauseCreator::startAsserting(ConstraintType t, Literal p) {
  lits_.clear();
  lits_.push_back(unmarked(p));
  type_ = t;
  secondWatch_ = 1;
  asserting_ = true;
  satisfied_ = false;
  return *this;
}

ClauseCreator& ClauseCreator::add(Literal p) {
  Solver& s = *solver_;
  p = unmarked(p);
  // Assignments at level 0 are permanent: a false literal can be left out and a true one makes the
  // whole clause superfluous.
  if (s.decisionLevel() == 0 && !s.isFree(p)) {
    if (s.isTrue(p)) satisfied_ = true;
    return *this;
  }
  lits_.push_back(p);
  const uint32_t last = lits_.size() - 1;
  if (asserting_) {
    // The highest level among the reason literals is where analyzeConflict jumps back to. Levels
    // 3, 7, 5 at indexes 1 to 3 leave secondWatch_ at 2.
    if (s.level(varOf(p)) > s.level(varOf(lits_[secondWatch_]))) secondWatch_ = last;
  } else if (type_ != CT_STATIC && lits_.size() >= 2) {
    // Keep the non-false literal or the false one of highest level first,
    // the next best at secondWatch.
    auto levelOf = [&s](Literal x) { return s.isFalse(x) ? s.level(varOf(x)) : UINT32_MAX; };
    // Adding literals false at levels 2 and 6 and then a free one gives [2], [6, 2] and [free, 2,
    // 6], with secondWatch_ ending at 2, the literal of level 6.
    uint32_t c = levelOf(p);
    if (s.isFalse(lits_[0]) && s.level(varOf(lits_[0])) < c) {
      std::swap(lits_[0], lits_[last]);
      c = s.level(varOf(lits_[last]));
    }
    if (s.isFalse(lits_[secondWatch_]) && s.level(varOf(lits_[secondWatch_])) < c) {
      secondWatch_ = last;
    }
  }
  return *this;
}

void ClauseCreator::removeDuplicates() {
  Solver& s = *solver_;
  uint32_t j = 0;
  Literal second = secondWatch_ < lits_.size() ? lits_[secondWatch_] : 0;
  for (uint32_t i = 0; i != lits_.size(); ++i) {
    Literal x = lits_[i];
    VarState& st = s.state(varOf(x));
    uint8_t bit = isNegative(x) ? 2 : 1;
    if (st.mark & bit) continue;
    if (st.mark & (3 - bit)) satisfied_ = true;
    st.mark |= bit;
    // Dropping earlier repeats shifts the indexes, so the second watch is followed by its value:
    // in a, b, a, c it moves from index 3 to 2.
    if (x == second) secondWatch_ = j;
    lits_[j++] = x;
  }
  lits_.shrink(j);
  // A dropped repeat shares its variable with a kept literal, so clearing the kept ones resets all
  // marks set above.
  for (Literal x : lits_) s.state(varOf(x)).mark = 0;
}

bool ClauseCreator::create(Clause** out) {
  Solver& s = *solver_;
  if (out != nullptr) *out = nullptr;
  if (satisfied_) return true;
  const uint32_t n = lits_.size();
  if (n == 0) {
    s.conflict().clear();
    s.conflict().push_back(0);
    return false;
  }
  // The preprocessor takes the clause over here, so out stays null even for a long one.
  if (type_ == CT_STATIC && s.strategies().satPrePro() != nullptr) {
    return s.strategies().satPrePro()->addClause(lits_);
  }
  s.strategies().heuristic()->newConstraint(s, lits_.begin(), n, type_);
  // In a learnt clause, add keeps the best two literals in the watch places, so a false second
  // watch means that at most lits_[0] is not false and must be forced.
  const bool asserting =
      asserting_ || (secondWatch_ < n && s.isFalse(lits_[secondWatch_]));
  if (n > 3) {
    Clause* c;
    if (type_ != CT_STATIC) {
      uint32_t w = secondWatch_ >= 1 && secondWatch_ < n ? secondWatch_ : 1;
      c = Clause::newLearntClause(s, lits_, type_, w);
      s.addLearnt(c, n, type_);
    } else {
      c = Clause::newClause(s, lits_);
      s.addConstraint(c);
    }
    if (out != nullptr) *out = c;
    // Forcing comes last, when the clause is watched and registered and can serve as the reason; a
    // false result reports the conflict to the caller.
    return !asserting || s.force(lits_[0], Antecedent(c));
  }
  if (asserting) s.countLearnt(n, type_);
  if (n == 1) return s.addUnary(lits_[0]);
  if (n == 2) return s.addBinary(lits_[0], lits_[1], asserting);
  return s.addTernary(lits_[0], lits_[1], lits_[2], asserting);
}

}  // namespace Plenk
