// The program builder's life cycle, its atoms and the storing of rules into
// shared body nodes.
#include "logic_program/program_builder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "logic_program/unfounded_check.h"

namespace Plenk {

namespace {

// VarType ATOM_VAR in bits 5-7: the sentinel variable's entry.
constexpr uint8_t sentinelVarType = ATOM_VAR << 5;

}  // namespace

// ---- body nodes -------------------------------------------------------------

BuilderBody::BuilderBody(uint32_t numLits, uint32_t numPositives, bool isChoice)
    : scc(noScc),
      value(value_free),
      dfsIndex(0),
      mark(0),
      removed(0),
      size(numLits),
      positives(numPositives),
      choice(isChoice ? 1 : 0) {}

// Lays out the literals of r with the positive ones first, each group in rule order, and derives
// the threshold: the weight that positive atoms must supply once every negative literal is counted
// as holding. A weight rule with bound 5 over a=2, not c=4, b=3 is stored as a, b, not c with sum
// 9 and threshold 5 - 4 = 1.
BuilderBody* BuilderBody::create(const BuilderRule& r, const RuleSummary& s,
                                 ProgramBuilder& b) {
  assert(r.type != minimizeRule && r.type != noRule);
  const uint32_t n = r.body.size();
  BuilderBody* body =
      Block::construct(b.allocateBody(Block::bytes(n)), n, s.positives, r.type == choiceRule);
  try {
    const bool aggregate = r.type == constraintRule || r.type == weightRule;
    int32_t* weights = nullptr;
    if (aggregate) {
      body->aggregate.reset(new AggregateInfo());
      body->aggregate->bound = r.bound;
      if (r.type == weightRule) {
        body->aggregate->weights.reset(new int32_t[n]);
        weights = body->aggregate->weights.get();
      }
    }
    uint32_t* lits = body->lits();
    uint32_t nextPos = 0;
    uint32_t nextNeg = s.positives;
    // Sums run in 64 bits and are saturated only when stored, so large weights cannot wrap around.
    int64_t sum = 0;
    int64_t negativeSum = 0;
    for (const WeightLiteral& wl : r.body) {
      const uint32_t a = varOf(wl.lit);
      b.resolveAtom(a);
      // Clears the mark that rule simplification left on the atom; storeRule then has only the
      // heads to clear.
      b.atomMarks[a] = 0;
      const int32_t w = weights != nullptr ? wl.weight : 1;
      const uint32_t at = isNegative(wl.lit) ? nextNeg++ : nextPos++;
      lits[at] = wl.lit;
      if (weights != nullptr) weights[at] = w;
      sum += w;
      if (isNegative(wl.lit)) negativeSum += w;
    }
    assert(nextPos == s.positives && nextNeg == n);
    if (aggregate) {
      body->aggregate->sumWeights = saturateToInt32(sum);
      body->threshold = saturateToInt32(int64_t{body->bound()} - negativeSum);
    } else {
      // An ordinary body needs all its positive atoms, each counting 1; with none the threshold is
      // 0.
      body->threshold = static_cast<int32_t>(s.positives);
    }
  } catch (...) {
    // The body is not yet in bodies, so freeBodies would never reach it and what it owns must be
    // released here.
    body->destroy();
    throw;
  }
  return body;
}

void BuilderBody::destroy() { Block::destruct(this); }

// ---- life cycle -------------------------------------------------------------

ProgramBuilder::ProgramBuilder() { varTypes.push_back(sentinelVarType); }

ProgramBuilder::~ProgramBuilder() { reset(true); }

ProgramBuilder& ProgramBuilder::startProgram(std::unique_ptr<DefaultUnfoundedCheck> check,
                                             int32_t eqIters) {
  reset(true);
  // Atom 0 is created before any other, so setCompute can record a contradiction on it.
  appendAtom();
  eqIterations = eqIters;
  symbols = SymbolTable();
  setUnfoundedCheck(std::move(check));
  ended = false;
  return *this;
}

// A partial reset drops bodies, rules and minimize statements but keeps the atoms, their values
// and the variable types, which updateProgram builds on.
void ProgramBuilder::reset(bool full) {
  freeBodies();
  // The index and initialBodies hold positions in bodies, so they must be emptied along with it.
  bodyIndex.clear();
  minimize.clear();
  initialBodies.clear();
  rule.clear();
  if (!full) return;
  freeAtoms();
  atomMap.clear();
  setUnfoundedCheck(nullptr);
  incremental.reset();
  computeFalse.clear();
  varTypes.clear();
  varTypes.push_back(sentinelVarType);
  PodVector<uint8_t>().swap(atomMarks);
}

// Opens the next step of an incremental program. The first call only sets up the incremental
// state; later ones record how many atoms and variables existed before the step.
ProgramBuilder& ProgramBuilder::updateProgram() {
  if (incremental) {
    incremental->atomCount = atoms.size();
    incremental->varCount = varTypes.size();
    incremental->released.clear();
    for (uint32_t id : incremental->frozen) atoms[id]->fact = 0;
  } else {
    incremental.reset(new IncrementalState());
  }
  reset(false);
  // The atoms survive but the body ids in their lists refer to bodies just freed, and new bodies
  // are numbered from 0 again.
  for (BuilderAtom* a : atoms) {
    a->posOccurrences.clear();
    a->negOccurrences.clear();
    a->definingBodies.clear();
  }
  ended = false;
  return *this;
}

void ProgramBuilder::setUnfoundedCheck(std::unique_ptr<DefaultUnfoundedCheck> check) {
  // The raw pointer is taken before the move, which leaves check empty.
  unfoundedCheck_ = check.get();
  ownedCheck_ = std::move(check);
}

ProgramBuilder::IncrementalState& ProgramBuilder::incrementalState() {
  if (!incremental) incremental.reset(new IncrementalState());
  return *incremental;
}

// ---- atoms ------------------------------------------------------------------

BuilderAtom* ProgramBuilder::appendAtom() {
  // With no block yet the count equals atomBlockSize, so the first atom also takes this path.
  if (atomsInLastBlock_ == atomBlockSize) {
    constexpr size_t blockBytes = sizeof(BuilderAtom) * atomBlockSize;
    // Space for the entry is secured before memory is taken from the chunk, so the later push_back
    // has no need to grow.
    atomBlocks_.reserve(atomBlocks_.size() + 1);
    if (atomChunkFree_ < blockBytes) {
      size_t got = 0;
      atomChunkNext_ = static_cast<char*>(atomStore_.allocate(blockBytes, got));
      atomChunkFree_ = got;
    }
    atomBlocks_.push_back(reinterpret_cast<BuilderAtom*>(atomChunkNext_));
    atomChunkNext_ += blockBytes;
    // An allocation may return more than was asked for; the rest serves later blocks.
    atomChunkFree_ -= blockBytes;
    atomsInLastBlock_ = 0;
  }
  BuilderAtom* a = new (atomBlocks_.back() + atomsInLastBlock_) BuilderAtom();
  ++atomsInLastBlock_;
  // Should this fail, the node stays in its block unused, freed with it.
  atoms.push_back(a);
  return a;
}

// Hands out body memory front to back. Sizes are rounded up to the alignment, so that the next
// body starts aligned too: with an alignment of 8, 44 bytes take 48.
void* ProgramBuilder::allocateBody(size_t bytes) {
  constexpr size_t align = alignof(BuilderBody);
  bytes = (bytes + align - 1) / align * align;
  // What is left of the old block is abandoned. A body larger than bodyBlockBytes gets a block of
  // its own size.
  if (bytes > bodyFree_) {
    size_t got = 0;
    char* block =
        static_cast<char*>(bodyStore_.allocate(bytes > bodyBlockBytes ? bytes : bodyBlockBytes, got));
    bodyFree_ = got;
    bodyEnd_ = block + got;
  }
  void* at = bodyEnd_ - bodyFree_;
  bodyFree_ -= bytes;
  return at;
}

void ProgramBuilder::freeBodies() {
  // Destructors run before the store is cleared, because bodies own memory outside it, such as
  // their weights.
  for (BuilderBody* b : bodies) b->destroy();
  bodies.clear();
  bodyStore_.clear();
  bodyFree_ = 0;
  bodyEnd_ = nullptr;
}

void ProgramBuilder::freeAtoms() {
  for (uint32_t b = 0; b != atomBlocks_.size(); ++b) {
    // Every block but the last is full.
    const uint32_t n = b + 1 == atomBlocks_.size() ? atomsInLastBlock_ : atomBlockSize;
    for (uint32_t i = 0; i != n; ++i) atomBlocks_[b][i].~BuilderAtom();
  }
  atomBlocks_.clear();
  atomStore_.clear();
  atomChunkNext_ = nullptr;
  atomChunkFree_ = 0;
  atomsInLastBlock_ = atomBlockSize;
  atoms.clear();
}

uint32_t ProgramBuilder::newAtom() {
  appendAtom();
  return atoms.size() - 1;
}

// Creates all missing atoms up to id. Existing nodes never move, so pointers to them stay valid.
BuilderAtom* ProgramBuilder::resolveAtom(uint32_t id) {
  while (atoms.size() <= id) appendAtom();
  return atoms[id];
}

ProgramBuilder& ProgramBuilder::setAtomName(uint32_t id, const char* name) {
  assert(name != nullptr);
  return setAtomName(id, name, std::strlen(name));
}

ProgramBuilder& ProgramBuilder::setAtomName(uint32_t id, const char* name, size_t size) {
  resolveAtom(id);
  symbols.setName(id, std::string_view(name, size));
  return *this;
}

ProgramBuilder& ProgramBuilder::setCompute(uint32_t id, bool value) {
  BuilderAtom* a = resolveAtom(id);
  if (!value) computeFalse.push_back(id);
  const uint32_t v = value ? value_true : value_false;
  const uint32_t contradicting = value ? value_false : value_true;
  // The first value stays: after true and then false for atom 5, atom 5 remains true.
  if (a->value == contradicting) {
    // Recorded on atom 0; endProgram then reports the program inconsistent.
    if (atoms[0]->value != value_false) atoms[0]->value = value_true;
  } else {
    a->value = v;
  }
  return *this;
}

ProgramBuilder& ProgramBuilder::freeze(uint32_t id) {
  resolveAtom(id);
  incrementalState().frozen.push_back(id);
  return *this;
}

ProgramBuilder& ProgramBuilder::unfreeze(uint32_t id) {
  resolveAtom(id);
  incrementalState().released.push_back(id);
  return *this;
}

// ---- rules ------------------------------------------------------------------

ProgramBuilder& ProgramBuilder::addRule(BuilderRule& r) {
  resolveRuleAtoms(r);
  // The marks left by this call are needed by findOrAddBody, and every path must clear them again.
  // A leftover mark could make a later rule match a body with a literal it lacks.
  RuleSummary s = r.simplify(atomMarks, suppModels);
  if (r.type == noRule) {
    clearRuleMarks(r);
  } else {
    storeRule(r, s);
  }
  return *this;
}

void ProgramBuilder::resolveRuleAtoms(const BuilderRule& r) {
  uint32_t highest = 0;
  for (uint32_t h : r.heads) highest = std::max(highest, h);
  for (const WeightLiteral& wl : r.body) highest = std::max(highest, varOf(wl.lit));
  resolveAtom(highest);
}

void ProgramBuilder::clearRuleMarks(const BuilderRule& r) {
  for (uint32_t h : r.heads) {
    if (h < atomMarks.size()) atomMarks[h] = 0;
  }
  for (const WeightLiteral& wl : r.body) atomMarks[varOf(wl.lit)] = 0;
}

void ProgramBuilder::storeRule(BuilderRule& r, const RuleSummary& s) {
  if (r.type == minimizeRule) {
    for (const WeightLiteral& wl : r.body) {
      resolveAtom(varOf(wl.lit));
      atomMarks[varOf(wl.lit)] = 0;
    }
    minimize.emplace_front(r.body);
    return;
  }
  std::pair<BuilderBody*, uint32_t> found = findOrAddBody(r, s);
  BuilderBody* body = found.first;
  const uint32_t id = found.second;
  if (body->value == value_false || s.value == value_false) {
    // A body that can never hold derives nothing, not even for the heads it
    // already has.
    for (uint32_t h : body->heads) atomNode(h)->definingBodies.swapRemoveValue(id);
    body->heads.clear();
    if (body->value != value_true) body->value = value_false;
  } else {
    for (uint32_t h : r.heads) {
      BuilderAtom* a = h < atoms.size() ? atomNode(h) : resolveAtom(h);
      // A rule without body literals makes its heads facts.
      if (r.body.empty()) a->fact = 1;
      body->heads.push_back(h);
      a->definingBodies.push_back(id);
    }
  }
  for (uint32_t h : r.heads) atomMarks[h] = 0;
  const bool contradicts = (s.value == value_true && body->value == value_false) ||
                           (s.value == value_false && body->value == value_true);
  if (s.value != value_free && !contradicts) body->value = s.value;
}

std::pair<BuilderBody*, uint32_t> ProgramBuilder::findOrAddBody(BuilderRule& r,
                                                                const RuleSummary& s) {
  const uint32_t n = r.body.size();
  // A new body is filed with each of its atoms: their nodes are fetched
  // while the index is searched, not after.
  for (uint32_t i = 0; i != n && i != prefetchedAtoms; ++i) {
    const uint32_t a = varOf(r.body[i].lit);
    if (a < atoms.size()) __builtin_prefetch(atomNode(a), 1);
  }
  // Weight rules always get a new body, since the comparison below does not look at weights.
  if (r.type != weightRule) {
    auto range = bodyIndex.equal_range(s.hash);
    for (auto it = range.first; it != range.second; ++it) {
      BuilderBody* b = bodies[it->second];
      if (b->kind() != r.type || b->size != n || b->positives != s.positives ||
          b->bound() != r.bound) {
        continue;
      }
      // Equal sizes and every literal marked by r: the same literal set.
      bool same = true;
      const uint32_t* lits = b->lits();
      for (uint32_t i = 0; i != n && same; ++i) {
        const uint32_t a = varOf(lits[i]);
        // The mark must match in sign too: for a rule body a, not b, the stored body b, not a has
        // equal counts but fails here.
        same = a < atomMarks.size() && (atomMarks[a] & signMark(lits[i])) != 0;
      }
      if (!same) continue;
      // Cleared only after a match, as further candidates need the marks; for a new body, create
      // clears them.
      for (const WeightLiteral& wl : r.body) atomMarks[varOf(wl.lit)] = 0;
      return {b, it->second};
    }
  }
  const uint32_t id = bodies.size();
  BuilderBody* b = BuilderBody::create(r, s, *this);
  try {
    bodies.push_back(b);
  } catch (...) {
    b->destroy();
    throw;
  }
  bodyIndex.emplace(s.hash, id);
  const uint32_t* lits = b->lits();
  for (uint32_t i = 0; i != n; ++i) {
    BuilderAtom* a = atomNode(varOf(lits[i]));
    // Positives come first, so the position alone tells the sign.
    if (i < b->positives) {
      a->posOccurrences.push_back(id);
    } else if (eqIterations != 0) {
      a->negOccurrences.push_back(id);
    }
  }
  // No positive atom is needed for support, as with only negative literals or an aggregate of
  // bound 2 whose negative weights sum to 3.
  if (b->threshold < 1) initialBodies.push_back(id);
  return {b, id};
}

}  // namespace Plenk
