// The VMTF heuristic.
//
// Moves are constant time per variable (list splicing), the front position
// saves rescanning assigned variables at the head of the list, and decay is
// lazy by epochs.
#include "solver/heuristic_vmtf.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "solver/solver.h"

namespace Plenk {

namespace {

constexpr uint32_t epochLength = 512;  // decisions per decay epoch

}  // namespace

void PlenkVmtf::link(Var v, Var prev) {
  const Var next = info_[prev].next;
  info_[v].prev = prev;
  info_[v].next = next;
  info_[prev].next = v;
  info_[next].prev = v;
}

void PlenkVmtf::unlink(Var v) {
  VarInfo& x = info_[v];
  info_[x.prev].next = x.next;
  info_[x.next].prev = x.prev;
  x.prev = x.next = unlisted;
}

void PlenkVmtf::clearList() {
  for (VarInfo& x : info_) x.prev = x.next = unlisted;
  if (!info_.empty()) info_[0].prev = info_[0].next = 0;
  front_ = 0;
}

void PlenkVmtf::startInit(const Solver& s) {
  if (reinit_) info_.clear();
  if (info_.size() < s.numVars() + 1) {
    info_.resize(s.numVars() + 1, VarInfo{unlisted, unlisted, 0, 0, 0});
  }
  if (info_[0].next == unlisted) info_[0].prev = info_[0].next = 0;
}

void PlenkVmtf::endInit(Solver& s) {
  // Variables resurrected since startInit are listed; with reinit they are
  // taken out again and appended below with the others.
  if (reinit_) clearList();
  const bool initScores = reinit_ || info_[0].activity == 0;
  for (Var v = 1; v <= s.numVars(); ++v) {
    if (s.value(v) != value_free || listed(v)) continue;
    if (initScores) info_[v].activity = binaryScore(s, v);
    link(v, info_[0].prev);
  }
  if (initScores) {
    std::vector<Var> order;
    for (Var v = first(); v != 0; v = next(v)) order.push_back(v);
    std::stable_sort(order.begin(), order.end(), [&](Var a, Var b) {
      if (s.level(a) != s.level(b)) return s.level(a) < s.level(b);
      return info_[a].activity > info_[b].activity;
    });
    clearList();
    for (Var v : order) {
      link(v, info_[0].prev);
      info_[v].activity = 0;
      info_[v].epoch = 0;
    }
  }
  front_ = first();
  epoch_ = 0;
}

void PlenkVmtf::simplify(const Solver& s, uint32_t trailStart) {
  const LitVec& trail = s.trail();
  for (uint32_t i = trailStart; i < trail.size(); ++i) {
    const Var v = varOf(trail[i]);
    if (listed(v)) unlink(v);
  }
  front_ = first();
}

void PlenkVmtf::undoUntil(const Solver&, uint32_t) { front_ = first(); }

void PlenkVmtf::resurrect(Var v) {
  if (v >= info_.size()) return;
  if (!listed(v)) {
    link(v, info_[0].prev);
    // An exhausted front would stay behind the new variable.
    if (front_ == 0) front_ = v;
  } else {
    front_ = first();
  }
}

void PlenkVmtf::updateReason(const Solver&, const LitVec&, Literal resolved) {
  bump(varOf(resolved));
}

bool PlenkVmtf::better(const Solver& s, Var a, Var b) const {
  const uint32_t la = s.level(a), lb = s.level(b);
  return la < lb || (la == lb && info_[a].activity > info_[b].activity);
}

void PlenkVmtf::newConstraint(const Solver& s, const Literal* lits, uint32_t size,
                              ConstraintType t) {
  if (t == CT_STATIC) return;
  const uint32_t limit = t == CT_CONFLICT ? moveCount_ : moveCount_ / 2;
  const bool move = t != CT_LOOP || loops_;
  // A heap whose top is the worst candidate kept.
  auto worse = [this, &s](Var a, Var b) { return better(s, a, b); };
  for (const Literal* it = lits, *end = lits + size; it != end; ++it) {
    const Var v = varOf(*it);
    info_[v].occurrences += isNegative(*it) ? -1 : 1;
    if (!move) continue;
    bump(v);
    if (candidates_.size() < limit) {
      candidates_.push_back(v);
      std::push_heap(candidates_.begin(), candidates_.end(), worse);
    } else if (limit != 0 && better(s, v, candidates_[0])) {
      std::pop_heap(candidates_.begin(), candidates_.end(), worse);
      candidates_.back() = v;
      std::push_heap(candidates_.begin(), candidates_.end(), worse);
    }
  }
  for (Var v : candidates_) {
    if (!listed(v)) continue;
    unlink(v);
    link(v, 0);
  }
  candidates_.clear();
  front_ = first();
}

Literal PlenkVmtf::sign(const Solver& s, Var v) const {
  return literalByBalance(info_[v].occurrences, s.state(v), v);
}

Literal PlenkVmtf::select(Solver& s) {
  if ((s.stats().choices + 1) % epochLength == 0) ++epoch_;
  while (front_ != 0 && s.value(front_) != value_free) front_ = next(front_);
  assert(front_ != 0 && "every free variable is listed");
  const Var v = front_;
  if (v == 0 || s.numFreeVars() <= 1) return sign(s, v);
  // The next free variable wins only when it is well ahead of the first
  // in activity, by more the farther behind it stands.
  uint64_t distance = 1;
  Var u = next(v);
  while (u != 0 && s.value(u) != value_free) {
    u = next(u);
    ++distance;
  }
  if (u == 0) return sign(s, v);
  const uint64_t av = activity(v), au = activity(u);
  return au >= av + 2 * distance + 3 ? sign(s, u) : sign(s, v);
}

}  // namespace Plenk
