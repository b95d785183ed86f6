// The BerkMin heuristic.
//
// Open nogoods are searched from the most recent learnt nogood downwards.
// Two positions persist between selections until the next undo: nogoods at
// or above them are known to be satisfied, so consecutive selections on the
// same branch resume where the last one stopped. The fallback keeps a small
// cache of the most active free variables, refilled through a bounded heap
// rather than a full sort; its size doubles while it is small against the
// free variables and halves when few fallback selections were needed.
#include "solver/heuristic_berkmin.h"

#include <algorithm>
#include <cassert>

#include "solver/random.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

constexpr uint32_t maxTies = 5;
constexpr uint32_t epochLength = 512;  // decisions per decay epoch

void saveSign(Solver& s, Var v, bool positive) {
  VarState& st = s.state(v);
  st.flags = static_cast<uint8_t>((st.flags & ~VarState::savedMask) |
                                  (positive ? value_true : value_false));
}

}  // namespace

uint32_t PlenkBerkmin::randomSeed = 1;

// A limit of 0 becomes UINT32_MAX, which no position can exceed, so hasTopUnsat then searches down
// to the oldest nogood.
PlenkBerkmin::PlenkBerkmin(uint32_t maxNogoods, bool loops)
    : maxNogoods_(maxNogoods == 0 ? UINT32_MAX : maxNogoods), loops_(loops) {}

void PlenkBerkmin::startInit(const Solver& s) {
  if (reinit_) scores_.clear();
  if (scores_.size() < s.numVars() + 1) scores_.resize(s.numVars() + 1, HScore{0, 0, 0});
  cacheSize_ = 5;
  // UINT32_MAX stands for the end of the learnt list; hasTopUnsat clamps it to the current size.
  topConflict_ = topOther_ = UINT32_MAX;
  cache_.clear();
  freeLits_.clear();
  freeLoopLits_.clear();
  cacheFront_ = 0;
  front_ = 1;
  fallbackCount_ = 0;
  epoch_ = 0;
}

// The returning variable may lie below front_ or belong in the cache, so both start afresh.
void PlenkBerkmin::resurrect(Var) {
  front_ = 1;
  cache_.clear();
  cacheFront_ = 0;
}

void PlenkBerkmin::undoUntil(const Solver&, uint32_t) {
  topConflict_ = topOther_ = UINT32_MAX;
  front_ = 1;
  cache_.clear();
  cacheFront_ = 0;
  // A cache more than three times the selections it served is halved: size 40 shrinks to 20 after
  // 13 selections, but stays after 14. The 64-bit product cannot overflow.
  if (cacheSize_ > 5 && fallbackCount_ != 0 && cacheSize_ > 3 * uint64_t{fallbackCount_}) {
    cacheSize_ /= 2;
  }
  fallbackCount_ = 0;
}

void PlenkBerkmin::newConstraint(const Solver&, const Literal* first, uint32_t size,
                                 ConstraintType t) {
  if (t == CT_STATIC) return;
  for (const Literal* it = first, *end = first + size; it != end; ++it) {
    scores_[varOf(*it)].occurrences += isNegative(*it) ? -1 : 1;
  }
}

void PlenkBerkmin::updateReason(const Solver&, const LitVec& lits, Literal resolved) {
  for (const Literal* it = lits.begin(), *end = lits.end(); it != end; ++it) bump(varOf(*it));
  bump(varOf(resolved));
}

void PlenkBerkmin::refreshEpochs() {
  for (HScore& h : scores_) {
    // Every activity must be brought up to date before the counter returns to 0; otherwise the
    // unsigned epoch difference would wrap and wipe out the activity on its next read.
    decayed(h);
    h.epoch = 0;
  }
  epoch_ = 0;
}

Literal PlenkBerkmin::select(Solver& s) {
  // Counts the decision now being made, so the epoch advances when choices is 511, 1023 and so on.
  if ((s.stats().choices + 1) % epochLength == 0 && ++epoch_ == UINT32_MAX) refreshEpochs();
  if (!hasTopUnsat(s)) return selectByActivity(s);

  // The most active variable of the open nogood; equal activities are
  // split by binary score, and a few remaining ties at random.
  Var ties[maxTies];
  uint32_t numTies = 1;
  Var best = varOf(freeLits_[0]);
  ties[0] = best;
  uint32_t bestActivity = activity(best);
  uint32_t bestScore = 0;
  bool scored = false;
  for (uint32_t i = 1, n = freeLits_.size(); i != n; ++i) {
    const Var v = varOf(freeLits_[i]);
    const uint32_t a = activity(v);
    if (a > bestActivity) {
      best = v;
      bestActivity = a;
      ties[0] = v;
      numTies = 1;
      scored = false;
    } else if (a == bestActivity) {
      // The score of the current best is computed only once a tie needs it, and again after a more
      // active variable has replaced it.
      if (!scored) {
        bestScore = binaryScore(s, best);
        scored = true;
      }
      const uint32_t score = binaryScore(s, v);
      if (score > bestScore) {
        best = v;
        bestScore = score;
        ties[0] = v;
        numTies = 1;
      } else if (score == bestScore && numTies < maxTies) {
        ties[numTies++] = v;
      }
    }
  }
  if (numTies > 1) best = ties[randomDraw(randomSeed) % numTies];
  return signByOccurrences(s, best);
}

// On success top stays just above the nogood found, so the next call tests that one again; on
// failure it has reached bottom. freeLits_ is cleared after each miss because isSatisfied may have
// appended literals before it met a true one.
bool PlenkBerkmin::findUnsat(Solver& s, uint32_t& top, uint32_t bottom, ConstraintType t) {
  const PodVector<LearntConstraint*>& learnts = s.learnts();
  for (; top > bottom; --top) {
    LearntConstraint* c = learnts[top - 1];
    if (c->type() == t && !c->isSatisfied(s, freeLits_)) return true;
    freeLits_.clear();
  }
  return false;
}

bool PlenkBerkmin::hasTopUnsat(Solver& s) {
  const PodVector<LearntConstraint*>& learnts = s.learnts();
  const uint32_t n = learnts.size();
  topConflict_ = std::min(topConflict_, n);
  topOther_ = std::min(topOther_, n);
  freeLits_.clear();
  freeLoopLits_.clear();
  // Between the two positions only one type is still unchecked. With topOther_ at 40 and
  // topConflict_ at 25, indices 39 down to 25 need a look for loop nogoods only; below 25 both
  // types are searched together.
  if (topOther_ < topConflict_ && findUnsat(s, topConflict_, topOther_, CT_CONFLICT)) return true;
  if (loops_ && topOther_ > topConflict_ && findUnsat(s, topOther_, topConflict_, CT_LOOP)) {
    freeLoopLits_.swap(freeLits_);
  }
  // With a limit of 10 and topConflict_ at 25, indices 24 down to 15 are examined.
  const uint32_t bottom = topConflict_ > maxNogoods_ ? topConflict_ - maxNogoods_ : 0;
  for (; topConflict_ > bottom; --topConflict_) {
    LearntConstraint* c = learnts[topConflict_ - 1];
    const ConstraintType t = c->type();
    if (t == CT_CONFLICT) {
      if (!c->isSatisfied(s, freeLits_)) break;
    } else if (t == CT_LOOP && loops_ && freeLoopLits_.empty() && !c->isSatisfied(s, freeLits_)) {
      // An open loop nogood is only set aside, since an older open conflict nogood within the
      // window still takes precedence. topOther_ stays at it, so the next selection finds it
      // again.
      freeLoopLits_.swap(freeLits_);
      topOther_ = topConflict_;
    }
    freeLits_.clear();
  }
  if (freeLoopLits_.empty()) topOther_ = topConflict_;
  if (freeLits_.empty()) freeLits_.swap(freeLoopLits_);
  return !freeLits_.empty();
}

Literal PlenkBerkmin::selectByActivity(Solver& s) {
  ++fallbackCount_;
  while (cacheFront_ != cache_.size() && s.value(cache_[cacheFront_]) != value_free) ++cacheFront_;
  if (cacheFront_ != cache_.size()) return signByBinary(s, cache_[cacheFront_]);

  const uint32_t numVars = s.numVars();
  while (front_ <= numVars && s.value(front_) != value_free) ++front_;
  assert(front_ <= numVars && "select needs a free variable");
  const uint32_t numFree = s.numFreeVars();

  // Before the first conflict every activity is 0: the binary score decides.
  if (scores_[0].activity == 0 && (fallbackCount_ <= 50 || numFree <= 9999)) {
    Var best = front_;
    uint32_t bestScore = binaryScore(s, best);
    for (Var v = front_ + 1; v <= numVars; ++v) {
      if (s.value(v) != value_free) continue;
      const uint32_t score = binaryScore(s, v);
      if (score > bestScore) {
        best = v;
        bestScore = score;
      }
    }
    return signByBinary(s, best);
  }

  // A non-empty cache at this point has been used up, not cleared by an undo. With 1000 free
  // variables, size 5 is below 100 and grows to 10.
  if (!cache_.empty() && cacheSize_ < numFree / 10) cacheSize_ *= 2;
  cache_.clear();
  const uint32_t limit = std::min(cacheSize_, numFree);
  // A heap whose top is the worst variable kept.
  auto worse = [this](Var a, Var b) { return better(a, b); };
  for (Var v = front_; v <= numVars; ++v) {
    if (s.value(v) != value_free) continue;
    // better() compares stored activities without decaying them, so each candidate is brought to
    // the current epoch first.
    decayed(scores_[v]);
    if (cache_.size() < limit) {
      cache_.push_back(v);
      std::push_heap(cache_.begin(), cache_.end(), worse);
    } else if (limit == cacheSize_ && better(v, cache_[0])) {
      std::pop_heap(cache_.begin(), cache_.end(), worse);
      cache_.back() = v;
      std::push_heap(cache_.begin(), cache_.end(), worse);
    }
  }
  // The comparison treats better as smaller, so the ascending sort puts the most active variable
  // first.
  std::sort_heap(cache_.begin(), cache_.end(), worse);
  cacheFront_ = 0;
  return signByBinary(s, cache_[0]);
}

Literal PlenkBerkmin::signByOccurrences(Solver& s, Var v) {
  const int32_t o = scores_[v].occurrences;
  // The saved sign is overwritten before literalByBalance reads the state: a balance of 33 saves
  // true, -33 saves false, and 32 leaves it alone.
  if (s.strategies().saveProgress && (o > 32 || o < -32)) saveSign(s, v, o >= 0);
  return literalByBalance(o, s.state(v), v);
}

Literal PlenkBerkmin::signByBinary(Solver& s, Var v) {
  const uint32_t a = s.propagateBinary(posLit(v), 5);
  const uint32_t b = s.propagateBinary(negLit(v), 5);
  // Subtracting the smaller from the larger keeps the unsigned gap from wrapping: 3 against 40
  // gives 37 and saves false. The balance passed on below is signed, here -37.
  if (s.strategies().saveProgress && (a > b ? a - b : b - a) > 32) saveSign(s, v, a >= b);
  return literalByBalance(int64_t{a} - int64_t{b}, s.state(v), v);
}

}  // namespace Plenk
