#include "solver/sat_elite.h"

#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include "solver/clause.h"
#include "solver/solver.h"

namespace Plenk {
namespace SatElite {

namespace {

uint32_t occurRef(uint32_t slot, Literal x) { return (slot << 2) | (x & 2u); }
uint32_t refSlot(uint32_t ref) { return ref >> 2; }
Literal refLiteral(uint32_t ref, Var v) { return (ref & 2u) != 0 ? negLit(v) : posLit(v); }

WatchEntry watchEntryOf(uint32_t slot, const SatClause& c) {
  if (c.size() != 2) return WatchEntry{slot, 0};
  return WatchEntry{slot, c[1] | (isNegative(c[0]) ? markBit : 0u)};
}

void removeOrdered(PodVector<uint32_t>& list, uint32_t x) {
  for (uint32_t* it = list.begin(); it != list.end(); ++it) {
    if (*it == x) {
      list.erase(it);
      return;
    }
  }
}

}  // namespace

// ---- SatClause --------------------------------------------------------------

SatClause::SatClause(const Literal* lits, uint32_t size) : sig_{0, 0}, sizeQueued_(size) {
  Literal* out = begin();
  for (uint32_t i = 0; i != size; ++i) out[i] = unmarked(lits[i]);
}

SatClause* SatClause::newClause(const Literal* lits, uint32_t size) {
  assert(size <= sizeMask);
  return Block::create(size, lits, size);
}

void SatClause::destroy() { Block::destroy(this); }

void SatClause::updateSignature() {
  uint64_t s = 0;
  for (Literal x : *this) s |= uint64_t{1} << ((varOf(x) - 1) & 63u);
  sig_[0] = static_cast<uint32_t>(s);
  sig_[1] = static_cast<uint32_t>(s >> 32);
}

// ---- set-up and tear-down ---------------------------------------------------

SatElite::SatElite(Solver& s) : solver_(&s) {}

SatElite::~SatElite() {
  freeWorkTables();
  for (SatClause* c : elimClauses_) {
    if (c != nullptr) c->destroy();
  }
}

void SatElite::freeWorkTables() {
  for (SatClause* c : slots_) {
    if (c != nullptr) c->destroy();
  }
  slots_ = PodVector<SatClause*>();
  slotInfo_ = PodVector<SlotInfo>();
  occurs_ = PodVector<OccurList>();
  litMarks_ = PodVector<uint8_t>();
  heap_ = PodVector<Var>();
  heapPos_ = PodVector<uint32_t>();
  posClauses_ = PodVector<SatClause*>();
  negClauses_ = PodVector<SatClause*>();
  pairs_ = PodVector<ResolventPair>();
  resolvent_ = LitVec();
  queue_ = PodVector<uint32_t>();
  queueFront_ = 0;
}

bool SatElite::addClause(const LitVec& clause) {
  if (done_) return addToSolver(clause);
  Solver& s = *solver_;
  // Repeated literals would be counted twice in the occurrence table and a
  // tautology would break the resolution steps: both go here, marking
  // literals in the solver's scratch byte.
  resolvent_.clear();
  bool tautology = false;
  for (Literal x : clause) {
    x = unmarked(x);
    uint8_t& m = s.state(varOf(x)).mark;
    const uint8_t bit = isNegative(x) ? 2 : 1;
    if ((m & bit) != 0) continue;
    if ((m & (3 - bit)) != 0) tautology = true;
    m |= bit;
    resolvent_.push_back(x);
  }
  // Only the two bits set here: a reader may keep marks of its own.
  for (Literal x : resolvent_) s.state(varOf(x)).mark &= static_cast<uint8_t>(~3u);
  if (tautology) return true;
  if (resolvent_.empty()) {
    s.conflict().clear();
    s.conflict().push_back(0);
    return false;
  }
  if (resolvent_.size() == 1) return forceUnit(resolvent_[0]);
  slots_.push_back(nullptr);
  slots_.back() = SatClause::newClause(resolvent_.begin(), resolvent_.size());
  return true;
}

// After preprocessing, clauses still arrive while the preprocessor stays
// installed (top-level simplification turns loop formulas into static
// clauses). Filing them here would lose them, so they are created in the
// solver with the preprocessor taken out for the call. Their variables are
// frozen (those of loop formulas are), so none of them is eliminated.
bool SatElite::addToSolver(const LitVec& clause) {
  SolverStrategies& st = solver_->strategies();
  struct Reinstall {
    SolverStrategies& st;
    std::unique_ptr<SatPreprocessor> p;
    ~Reinstall() {
      if (p != nullptr) st.setSatPrePro(std::move(p));
    }
  } reinstall{st, st.satPrePro() == this ? st.releaseSatPrePro() : nullptr};
  ClauseCreator cc(*solver_);
  cc.start(CT_STATIC);
  for (Literal x : clause) cc.add(x);
  return cc.create();
}

bool SatElite::forceUnit(Literal p) {
  return solver_->force(p, Antecedent()) && solver_->propagate();
}

// ---- preprocess ---------------------------------------------------------------

bool SatElite::preprocess() {
  done_ = true;
  report(0, 0);
  bool limitHit = false;
  const bool ok = solver_->propagate() && run(limitHit);
  freeWorkTables();
  report(0, limitHit ? 4 : 3);
  return ok;
}

bool SatElite::run(bool& limitHit) {
  Solver& s = *solver_;
  const uint32_t numLists = s.numVars() + 1;
  occurs_.reserve(numLists);
  while (occurs_.size() < numLists) occurs_.push_back(OccurList());
  heapPos_ = PodVector<uint32_t>(numLists, notInHeap);
  litMarks_ = PodVector<uint8_t>(2 * numLists, 0);
  // Records stored by an earlier run name slots of a table that is gone.
  reuseCursor_ = elimClauses_.size();
  freedSlots_ = 0;
  queue_.clear();
  queueFront_ = 0;
  factsSeen_ = s.trail().size();

  // Room for every occurrence at once, so that the lists do not grow.
  {
    PodVector<uint32_t> counts(numLists, 0);
    for (const SatClause* c : slots_) {
      for (Literal x : *c) ++counts[varOf(x)];
    }
    for (Var v = 0; v != numLists; ++v) occurs_[v].refs.reserve(counts[v]);
  }

  // Simplify against the top-level assignment and attach what is left.
  slotInfo_ = PodVector<SlotInfo>(slots_.size(), SlotInfo{0, {0, 0}});
  uint32_t kept = 0;
  for (uint32_t i = 0; i != slots_.size(); ++i) {
    SatClause* c = slots_[i];
    slots_[i] = nullptr;
    uint32_t n = 0;
    bool satisfied = false;
    for (Literal x : *c) {
      if (s.isTrue(x)) {
        satisfied = true;
        break;
      }
      if (!s.isFalse(x)) (*c)[n++] = x;
    }
    if (satisfied) {
      c->destroy();
      continue;
    }
    if (n >= 2) {
      c->setSize(n);
      slots_[kept] = c;
      attachClause(kept++, false);
      continue;
    }
    // An empty clause forces the constant false literal, which fails.
    const Literal unit = n == 1 ? (*c)[0] : negLit(0);
    c->destroy();
    if (!forceUnit(unit) || !propagateTopLevel()) return false;
  }
  slots_.shrink(kept);
  slotInfo_.shrink(kept);
  // One bottom-up heap construction in place of an insertion per literal.
  heapClear();
  for (Var v = 1; v != numLists; ++v) {
    if (numOccurrences(v) != 0 && eligible(v)) {
      heapPos_[v] = heap_.size();
      heap_.push_back(v);
    }
  }
  for (uint32_t i = heap_.size() / 2; i-- > 0;) heapSiftDown(i);

  if (!s.simplify()) return false;
  const bool timed = maxSeconds >= 0;
  const std::time_t deadline = timed ? std::time(nullptr) + maxSeconds : 0;
  const bool toFixpoint = maxIters < 0;

  for (int iteration = 1; queueFront_ != queue_.size() || !heap_.empty(); ++iteration) {
    report(iteration, 1);
    if (!backwardSubsumption()) return false;
    uint32_t attempts = 0;
    while (!heap_.empty()) {
      if (!eliminateVar(heapPop())) return false;
      if (timed && ++attempts % 1000 == 0 && std::time(nullptr) >= deadline) {
        heapClear();
        limitHit = true;
      }
    }
    report(iteration, 2);
    if (queueFront_ == queue_.size()) continue;
    if ((!toFixpoint && iteration >= maxIters) || (timed && std::time(nullptr) >= deadline)) {
      limitHit = true;
      if (!backwardSubsumption()) return false;
      break;
    }
  }

  if (!s.simplify()) return false;
  ClauseCreator cc(s);
  for (uint32_t i = 0; i != slots_.size(); ++i) {
    SatClause* c = slots_[i];
    if (c == nullptr) continue;
    cc.start(CT_STATIC);
    for (Literal x : *c) cc.add(x);
    slots_[i] = nullptr;
    c->destroy();
    if (!cc.create()) return false;
  }
  return true;
}

// ---- clause table -------------------------------------------------------------

void SatElite::attachClause(uint32_t slot, bool heapInsert) {
  SatClause& c = *slots_[slot];
  updateSignature(slot);
  for (Literal x : c) {
    const Var v = varOf(x);
    assert(v < occurs_.size());
    OccurList& o = occurs_[v];
    if (isNegative(x)) {
      ++o.neg;
    } else {
      ++o.pos;
    }
    o.refs.push_back(occurRef(slot, x));
    clearMarks(v);
    heapUpdate(v, heapInsert);
  }
  watchClause(slot);
  if (!c.queued()) {
    c.setQueued(true);
    queue_.push_back(slot);
  }
}

void SatElite::updateSignature(uint32_t slot) {
  slots_[slot]->updateSignature();
  setSlotInfo(slot);
}

void SatElite::setSlotInfo(uint32_t slot) {
  const SatClause& c = *slots_[slot];
  SlotInfo& info = slotInfo_[slot];
  info.sig = c.signature();
  const bool binary = c.size() == 2;
  assert(!binary || (varOf(c[0]) != 0 && varOf(c[1]) != 0));
  info.bin[0] = binary ? c[0] : 0;
  info.bin[1] = binary ? c[1] : 0;
}

void SatElite::watchClause(uint32_t slot) {
  const SatClause& c = *slots_[slot];
  occurs_[varOf(c[0])].watched.push_back(watchEntryOf(slot, c));
}

void SatElite::unwatchClause(uint32_t slot) {
  occurs_[varOf((*slots_[slot])[0])].watched.swapRemoveFirst(
      [slot](const WatchEntry& w) { return w.slot == slot; });
}

void SatElite::removeClause(uint32_t slot, bool del) {
  SatClause* c = slots_[slot];
  unwatchClause(slot);
  for (Literal x : *c) {
    const Var v = varOf(x);
    OccurList& o = occurs_[v];
    if (isNegative(x)) {
      assert(o.neg > 0);
      --o.neg;
    } else {
      assert(o.pos > 0);
      --o.pos;
    }
    o.dirty = 1;
    heapUpdate(v, true);
  }
  slots_[slot] = nullptr;
  slotInfo_[slot] = SlotInfo{0, {0, 0}};
  if (del) {
    c->destroy();
    ++freedSlots_;
  } else {
    c->setOldSlot(slot);
  }
}

bool SatElite::strengthenClause(uint32_t slot, Literal x) {
  SatClause& c = *slots_[slot];
  const uint32_t n = c.size();
  assert(n >= 2);
  uint32_t i = 0;
  while (c[i] != x) ++i;
  // The watched entry follows the first literal and, once the clause is
  // binary, carries its literals: it is made anew.
  const bool rewatch = i == 0 || n - 1 == 2;
  if (rewatch) unwatchClause(slot);
  for (; i + 1 < n; ++i) c[i] = c[i + 1];
  c.setSize(n - 1);
  updateSignature(slot);
  if (rewatch && n - 1 >= 2) watchClause(slot);
  if (n - 1 >= 2) {
    if (!c.queued()) {
      c.setQueued(true);
      queue_.push_back(slot);
    }
    return true;
  }
  const Literal unit = c[0];
  removeClause(slot, true);
  return forceUnit(unit);
}

bool SatElite::propagateTopLevel() {
  const LitVec& trail = solver_->trail();
  while (factsSeen_ < trail.size()) {
    const Literal p = trail[factsSeen_++];
    const Var v = varOf(p);
    OccurList& o = occurs_[v];
    // Every clause watched here holds p or its complement and is removed
    // or strengthened below; dropping the list first saves the searches.
    o.watched.clear();
    for (uint32_t k = 0; k < o.refs.size(); ++k) {
      const uint32_t ref = o.refs[k];
      const uint32_t slot = refSlot(ref);
      if (slots_[slot] == nullptr) continue;
      if (refLiteral(ref, v) == p) {
        removeClause(slot, true);
      } else if (!strengthenClause(slot, complement(p))) {
        return false;
      }
    }
    o = OccurList();
  }
  return true;
}

void SatElite::purgeOccurrences(Var v) {
  OccurList& o = occurs_[v];
  uint32_t j = 0;
  for (uint32_t ref : o.refs) {
    if (slotInfo_[refSlot(ref)].sig != 0) o.refs[j++] = ref;
  }
  o.refs.shrink(j);
  o.dirty = 0;
}

uint32_t SatElite::allocSlot() {
  // The slots left by eliminated clauses come first; their records carry
  // the slot index, and stale entries for it must go before it is reused.
  while (reuseCursor_ < elimClauses_.size()) {
    const SatClause* r = elimClauses_[reuseCursor_++];
    if (r == nullptr) continue;
    for (Literal x : *r) {
      if (occurs_[varOf(x)].dirty) purgeOccurrences(varOf(x));
    }
    assert(slots_[r->oldSlot()] == nullptr);
    return r->oldSlot();
  }
  // The store is used up, so no record names a slot that compaction moves.
  if (freedSlots_ > 1000) compact();
  slots_.push_back(nullptr);
  slotInfo_.push_back(SlotInfo{0, {0, 0}});
  return slots_.size() - 1;
}

void SatElite::compact() {
  for (OccurList& o : occurs_) {
    o.refs.clear();
    o.watched.clear();
    o.pos = 0;
    o.neg = 0;
    o.dirty = 0;
  }
  queue_.clear();
  queueFront_ = 0;
  uint32_t j = 0;
  for (uint32_t i = 0; i != slots_.size(); ++i) {
    SatClause* c = slots_[i];
    if (c == nullptr) continue;
    slots_[j] = c;
    setSlotInfo(j);
    for (Literal x : *c) {
      OccurList& o = occurs_[varOf(x)];
      if (isNegative(x)) {
        ++o.neg;
      } else {
        ++o.pos;
      }
      o.refs.push_back(occurRef(j, x));
    }
    watchClause(j);
    if (c->queued()) queue_.push_back(j);
    ++j;
  }
  slots_.shrink(j);
  slotInfo_.shrink(j);
  freedSlots_ = 0;
}

// ---- subsumption ----------------------------------------------------------------

// Whether c subsumes d (subsumedAnswer), subsumes d but for one literal l
// whose complement d holds (l: d can lose that complement), or neither
// (noAnswer). The caller has checked sizes and signatures.
Literal SatElite::subsumes(const SatClause& c, const SatClause& d) {
  Literal answer = subsumedAnswer;
  if (c.size() > 9) {
    for (Literal x : d) mark(x);
    for (Literal z : c) {
      if (marked(z)) continue;
      if (answer == subsumedAnswer && marked(complement(z))) {
        answer = z;
        continue;
      }
      answer = noAnswer;
      break;
    }
    for (Literal x : d) clearMarks(varOf(x));
    return answer;
  }
  for (Literal z : c) {
    const Literal* it = d.begin();
    while (it != d.end() && varOf(*it) != varOf(z)) ++it;
    if (it == d.end()) return noAnswer;
    if (*it != z) {
      if (answer != subsumedAnswer) return noAnswer;
      answer = z;
    }
  }
  return answer;
}

// subsumes for a binary clause (a, b) and a binary clause d.
Literal SatElite::subsumesBinary(Literal a, Literal b, const Literal* d) {
  const Literal da = varOf(d[0]) == varOf(a) ? d[0] : varOf(d[1]) == varOf(a) ? d[1] : noAnswer;
  const Literal db = varOf(d[0]) == varOf(b) ? d[0] : varOf(d[1]) == varOf(b) ? d[1] : noAnswer;
  if (da == noAnswer || db == noAnswer) return noAnswer;
  if (da == a) return db == b ? subsumedAnswer : b;
  return db == b ? a : noAnswer;
}

bool SatElite::backwardSubsumption() {
  while (propagateTopLevel()) {
    SatClause* c = nullptr;
    uint32_t cs = 0;
    while (queueFront_ < queue_.size()) {
      cs = queue_[queueFront_++];
      c = slots_[cs];
      // An entry whose clause is no longer queued is a duplicate left by
      // slot reuse; the clause was handled through an earlier entry.
      if (c != nullptr && c->queued()) break;
      c = nullptr;
    }
    if (c == nullptr) {
      queue_.clear();
      queueFront_ = 0;
      return true;
    }
    c->setQueued(false);

    Var best = varOf((*c)[0]);
    uint32_t bestCount = numOccurrences(best);
    for (Literal x : *c) {
      const uint32_t count = numOccurrences(varOf(x));
      if (count < bestCount) {
        best = varOf(x);
        bestCount = count;
      }
    }

    OccurList& ob = occurs_[best];
    const uint64_t sig = c->signature();
    const uint32_t size = c->size();
    // Neither b's occurrences nor the signature table change size below.
    uint32_t* const refs = ob.refs.begin();
    const uint32_t numRefs = ob.refs.size();
    const SlotInfo* const info = slotInfo_.begin();
    const Literal c0 = (*c)[0];
    const Literal c1 = (*c)[1];
    uint32_t j = 0;
    for (uint32_t k = 0; k != numRefs; ++k) {
      const uint32_t ref = refs[k];
      const uint32_t ds = refSlot(ref);
      const SlotInfo& d = info[ds];
      if (d.sig == 0) continue;
      if ((sig & ~d.sig) != 0 || ds == cs) {
        refs[j++] = ref;
        continue;
      }
      Literal l = noAnswer;
      if (d.bin[0] != 0) {
        // A binary d: only a binary c can subsume it.
        if (size == 2) l = subsumesBinary(c0, c1, d.bin);
      } else if (slots_[ds]->size() >= size) {
        l = subsumes(*c, *slots_[ds]);
      }
      if (l == noAnswer) {
        refs[j++] = ref;
        continue;
      }
      if (l == subsumedAnswer) {
        removeClause(ds, true);
        continue;
      }
      // Self-subsuming resolution: d loses the complement of l.
      const Literal x = complement(l);
      const Var lv = varOf(l);
      OccurList& ol = occurs_[lv];
      if (isNegative(x)) {
        --ol.neg;
      } else {
        --ol.pos;
      }
      if (lv == best) {
        ol.dirty = 1;
      } else {
        removeOrdered(ol.refs, occurRef(ds, x));
      }
      heapUpdate(lv, true);
      if (!strengthenClause(ds, x)) {
        ob.refs.shrink(j);
        return false;
      }
      if (lv != best && info[ds].sig != 0) refs[j++] = ref;
    }
    ob.refs.shrink(j);
    ob.dirty = 0;
  }
  return false;
}

// ---- variable elimination ---------------------------------------------------------

bool SatElite::eliminateVar(Var v) {
  Solver& s = *solver_;
  if (s.value(v) != value_free) return true;
  OccurList& o = occurs_[v];
  const uint32_t numPos = o.pos;
  const uint32_t numNeg = o.neg;
  if (numPos + numNeg == 0) return true;
  if (!elimPure && (numPos == 0 || numNeg == 0)) return true;
  if (numPos > maxOcc && numNeg > maxOcc) return true;

  posClauses_.clear();
  negClauses_.clear();
  uint32_t j = 0;
  for (uint32_t ref : o.refs) {
    SatClause* c = slots_[refSlot(ref)];
    if (c == nullptr) continue;
    o.refs[j++] = ref;
    ((ref & 2u) != 0 ? negClauses_ : posClauses_).push_back(c);
  }
  o.refs.shrink(j);
  o.dirty = 0;

  // Distribution must not add clauses: at most numPos + numNeg resolvents
  // that are no tautologies. Each positive clause is marked once and every
  // negative clause tested against the marks.
  pairs_.clear();
  const uint32_t limit = numPos + numNeg;
  for (SatClause* p : posClauses_) {
    for (Literal x : *p) {
      if (varOf(x) != v) mark(x);
    }
    bool tooMany = false;
    for (SatClause* n : negClauses_) {
      bool tautology = false;
      for (Literal y : *n) {
        if (varOf(y) != v && marked(complement(y))) {
          tautology = true;
          break;
        }
      }
      if (tautology) continue;
      if (pairs_.size() == limit) {
        tooMany = true;
        break;
      }
      pairs_.push_back(ResolventPair{p, n});
    }
    for (Literal x : *p) {
      if (varOf(x) != v) unmark(x);
    }
    if (tooMany) return true;
  }

  s.eliminate(v, true);
  elimVars_.push_back(ElimEntry{v, elimClauses_.size()});
  // v's own watched clauses all leave: drop the list instead of searching.
  o.watched.clear();
  for (uint32_t ref : o.refs) {
    const uint32_t slot = refSlot(ref);
    elimClauses_.push_back(slots_[slot]);
    removeClause(slot, false);
  }
  elimClauses_.push_back(nullptr);
  o = OccurList();

  for (const ResolventPair& rp : pairs_) {
    if (!addResolvent(*rp.pos, *rp.neg, v)) return false;
  }
  return maxIters < 0 ? backwardSubsumption() : true;
}

bool SatElite::addResolvent(const SatClause& p, const SatClause& n, Var v) {
  Solver& s = *solver_;
  resolvent_.clear();
  // false: a literal true at the top level satisfies the resolvent.
  auto take = [&](Literal x) {
    if (varOf(x) == v || s.isFalse(x) || marked(x)) return true;
    if (s.isTrue(x)) return false;
    mark(x);
    resolvent_.push_back(x);
    return true;
  };
  bool satisfied = false;
  for (const Literal* it = p.begin(); !satisfied && it != p.end(); ++it) satisfied = !take(*it);
  for (const Literal* it = n.begin(); !satisfied && it != n.end(); ++it) satisfied = !take(*it);
  if (satisfied || checkResolvent()) {
    for (Literal x : resolvent_) unmark(x);
    return true;
  }
  uint32_t k = 0;
  for (Literal x : resolvent_) {
    if (marked(x)) resolvent_[k++] = x;
  }
  resolvent_.shrink(k);
  if (k == 0) {
    s.conflict().clear();
    s.conflict().push_back(0);
    return false;
  }
  if (k == 1) {
    unmark(resolvent_[0]);
    return forceUnit(resolvent_[0]) && propagateTopLevel();
  }
  const uint32_t slot = allocSlot();
  slots_[slot] = SatClause::newClause(resolvent_.begin(), k);
  attachClause(slot, false);
  return true;
}

// The resolvent R is marked. Every clause is watched on its first
// literal; for each literal r of R the clauses watched on r's variable are
// visited. true: R is subsumed. Otherwise literals removable by
// self-subsuming resolution lose their mark.
bool SatElite::checkResolvent() {
  const uint8_t* inR = litMarks_.begin();
  for (uint32_t i = 0; i != resolvent_.size(); ++i) {
    const Literal r = resolvent_[i];
    if (inR[watchIndex(r)] == 0) continue;
    PodVector<WatchEntry>& wl = occurs_[varOf(r)].watched;
    // Entries of binary clauses whose first literal is r carry this bit.
    const Literal firstIsR = isNegative(r) ? markBit : 0u;
    WatchEntry* const first = wl.begin();
    WatchEntry* end = wl.end();
    bool subsumed = false;
    for (WatchEntry* it = first; it != end;) {
      const Literal bin = it->binary;
      if (bin != 0) {
        const Literal second = unmarked(bin);
        if (inR[watchIndex(second)] != 0) {
          // W = (r, second) subsumes R; W = (~r, second) strikes r.
          if ((bin & markBit) == firstIsR) {
            subsumed = true;
          } else {
            unmark(r);
          }
          break;
        }
        if ((bin & markBit) != firstIsR) {
          ++it;
          continue;
        }
        // Watch W on its second literal, which is outside R.
        const uint32_t ws = it->slot;
        SatClause& w = *slots_[ws];
        std::swap(w[0], w[1]);
        *it = *--end;
        occurs_[varOf(second)].watched.push_back(watchEntryOf(ws, w));
        unmark(complement(second));
        continue;
      }
      const uint32_t ws = it->slot;
      SatClause& w = *slots_[ws];
      const uint32_t n = w.size();
      uint32_t j = 1;
      while (j < n && marked(w[j])) ++j;
      if (w[0] == r) {
        if (j == n) {
          subsumed = true;
          break;
        }
        // Watch W on a literal outside R from now on.
        const Literal x = w[j];
        std::swap(w[0], w[j]);
        *it = *--end;
        occurs_[varOf(x)].watched.push_back(watchEntryOf(ws, w));
        if (marked(complement(x))) {
          uint32_t m = j + 1;
          while (m < n && marked(w[m])) ++m;
          if (m == n) unmark(complement(x));
        }
        continue;
      }
      if (j == n) {
        unmark(r);
        break;
      }
      ++it;
    }
    wl.shrink(static_cast<uint32_t>(end - first));
    if (subsumed) return true;
  }
  return false;
}

// ---- elimination heap ----------------------------------------------------------

bool SatElite::eligible(Var v) const {
  const VarState& st = solver_->state(v);
  return !st.isFrozen() && !st.isEliminated();
}

void SatElite::heapUpdate(Var v, bool insert) {
  uint32_t i = heapPos_[v];
  if (i == notInHeap) {
    if (!insert || !eligible(v)) return;
    i = heap_.size();
    heap_.push_back(v);
    heapPos_[v] = i;
  }
  heapSiftUp(i);
  heapSiftDown(heapPos_[v]);
}

void SatElite::heapSiftUp(uint32_t i) {
  const Var v = heap_[i];
  const uint64_t key = heapKey(v);
  while (i > 0) {
    const uint32_t parent = (i - 1) / 2;
    if (heapKey(heap_[parent]) <= key) break;
    heap_[i] = heap_[parent];
    heapPos_[heap_[i]] = i;
    i = parent;
  }
  heap_[i] = v;
  heapPos_[v] = i;
}

void SatElite::heapSiftDown(uint32_t i) {
  const Var v = heap_[i];
  const uint64_t key = heapKey(v);
  const uint32_t n = heap_.size();
  for (;;) {
    uint32_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && heapKey(heap_[child + 1]) < heapKey(heap_[child])) ++child;
    if (heapKey(heap_[child]) >= key) break;
    heap_[i] = heap_[child];
    heapPos_[heap_[i]] = i;
    i = child;
  }
  heap_[i] = v;
  heapPos_[v] = i;
}

Var SatElite::heapPop() {
  const Var v = heap_[0];
  heapPos_[v] = notInHeap;
  const Var last = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) {
    heap_[0] = last;
    heapPos_[last] = 0;
    heapSiftDown(0);
  }
  return v;
}

void SatElite::heapClear() {
  for (Var v : heap_) heapPos_[v] = notInHeap;
  heap_.clear();
}

// ---- model extension ----------------------------------------------------------

// Eliminated variables get values from the last eliminated to the first:
// a variable keeps a value chosen on the extension stack, takes the value
// that one of its clauses forces, or, left free by all of them, becomes
// true as a new choice. Flipping the top choice before each pass steps
// through all extensions of one assignment depth first.
void SatElite::extendModel(PodVector<VarState>& assignment) {
  if (elimVars_.empty()) return;
  for (const ElimEntry& e : elimVars_) assignment[e.var].value = value_free;
  if (!extension_.empty()) {
    extension_.back() = complement(extension_.back());
    for (Literal x : extension_) assignment[varOf(x)].value = trueValue(x);
  }
  for (uint32_t i = elimVars_.size(); i-- > 0;) {
    const Var v = elimVars_[i].var;
    if (assignment[v].value != value_free) continue;
    uint8_t value = value_free;
    for (uint32_t k = elimVars_[i].first; value == value_free && elimClauses_[k] != nullptr; ++k) {
      const SatClause& c = *elimClauses_[k];
      Literal own = 0;
      bool othersFalse = true;
      for (Literal x : c) {
        if (varOf(x) == v) {
          own = x;
        } else if (assignment[varOf(x)].value != falseValue(x)) {
          othersFalse = false;
          break;
        }
      }
      if (othersFalse) value = trueValue(own);
    }
    if (value == value_free) {
      value = value_true;
      extension_.push_back(posLit(v));
    }
    assignment[v].value = value;
  }
  while (!extension_.empty() && isNegative(extension_.back())) extension_.pop_back();
}

}  // namespace SatElite
}  // namespace Plenk
