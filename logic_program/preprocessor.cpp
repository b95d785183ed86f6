// Simple and equivalence preprocessing of a builder program.
//
// The equivalence passes propagate support forward from the bodies that need
// no positive atom (`initialBodies`): an atom is classified when a
// classified body derives it, and a body once the weight of its classified
// positive atoms reaches its threshold. A body is "ready" when the atoms of
// all its literals are classified; only then can its literal list be final,
// so only ready bodies are compared with the body index and take literals
// from atoms. Bodies classified before they are ready get a variable of
// their own and are simplified when the pass ends.
#include "logic_program/preprocessor.h"

#include <algorithm>
#include <cassert>

namespace Plenk {

namespace {

constexpr uint32_t noAtomEntry = ProgramPreprocessor::noNode << 1;
// varTypes bit 4: the variable stands for an atom and a body at once.
constexpr uint8_t atomAndBodyBit = 0x10;

bool sameLiteral(Literal x, Literal y) { return (x >> 1) == (y >> 1); }

uint32_t literalListHash(const BuilderBody& b) {
  uint32_t h = 0;
  for (uint32_t i = 0; i != b.size; ++i) h += literalHash(b.lits()[i]);
  return h;
}

}  // namespace

ProgramPreprocessor::ProgramPreprocessor(ProgramBuilder& b, bool dfs)
    : builder(b), depthFirst(dfs) {}

uint32_t ProgramPreprocessor::rootOf(uint32_t body) const {
  // A merged body is removed and never classified again, so its root
  // stays; the bound only guards the loop.
  for (uint32_t steps = 0; steps <= nodeInfo.size(); ++steps) {
    const uint32_t r = root(body);
    if (r == body || r == noNode) break;
    body = r;
  }
  return body;
}

void ProgramPreprocessor::setVisited(uint32_t body, bool on) {
  if (body >= nodeInfo.size()) return;
  if (on) {
    nodeInfo[body].word0 |= NodeInfo::visitedBit;
  } else {
    nodeInfo[body].word0 &= ~NodeInfo::visitedBit;
  }
}

void ProgramPreprocessor::setRoot(uint32_t body, uint32_t r) {
  if (body >= nodeInfo.size()) return;
  uint32_t& w = nodeInfo[body].word0;
  w = (w & NodeInfo::visitedBit) | (r & NodeInfo::rootMask);
}

void ProgramPreprocessor::setFlag(uint32_t i, uint32_t bit, bool on) {
  if (i >= nodeInfo.size()) return;
  if (on) {
    nodeInfo[i].word1 |= bit;
  } else {
    nodeInfo[i].word1 &= ~bit;
  }
}

void ProgramPreprocessor::markHeadsHandedOn(Literal x) {
  const uint32_t i = x >> 1;
  if (i >= litToAtom.size()) litToAtom.resize(i + 1, noAtomEntry);
  litToAtom[i] |= 1u;
}

void ProgramPreprocessor::registerAtom(Literal x, uint32_t atom) {
  const uint32_t i = x >> 1;
  if (i >= litToAtom.size()) litToAtom.resize(i + 1, noAtomEntry);
  litToAtom[i] = atom << 1;
}

void ProgramPreprocessor::eraseIndexEntry(uint32_t hash, uint32_t body) {
  auto range = builder.bodyIndex.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == body) {
      builder.bodyIndex.erase(it);
      return;
    }
  }
}

void ProgramPreprocessor::setSymbolLiteral(uint32_t atom, Literal x) {
  PodVector<SymbolEntry>& entries = builder.symbols.entries;
  if (atom < entries.size()) entries[atom].lit = x;
}

// ---- simple mode ------------------------------------------------------------

bool ProgramPreprocessor::preprocessSimple() {
  IdVec& initial = builder.initialBodies;
  // Support order reaches every body that some stable model can use; a
  // supported model may also rest on a positive loop, so with suppModels the
  // bodies left over are walked as well, in id order, once the reached ones
  // are done.
  uint32_t nextLeftOver = builder.suppModels ? 0 : builder.bodies.size();
  for (uint32_t i = 0;; ++i) {
    if (i == initial.size()) {
      while (nextLeftOver != builder.bodies.size() &&
             hasVariable(builder.bodies[nextLeftOver]->lit)) {
        ++nextLeftOver;
      }
      if (nextLeftOver == builder.bodies.size()) break;
      initial.push_back(nextLeftOver++);
    }
    const uint32_t id = initial[i];
    BuilderBody* body = builder.bodies[id];
    // A removed body (a choice body that lost all its heads to the compute
    // statement) creates no constraints: a variable of its own would be
    // free, and a value would be forced onto the constant false literal.
    if (body->removed) {
      body->value = value_free;
      continue;
    }
    // Left-over bodies may also be reached through their atoms later on.
    if (hasVariable(body->lit)) continue;
    body->sortHeads();
    body->lit = posLit(builder.newVar(BODY_VAR));
    for (uint32_t h : body->heads) {
      BuilderAtom* a = builder.atoms[h];
      if (!hasVariable(a->lit)) {
        a->definingBodies.clear();
        a->lit = posLit(builder.newVar(ATOM_VAR));
        setSymbolLiteral(h, a->lit);
        for (uint32_t b : a->posOccurrences) {
          BuilderBody* next = builder.bodies[b];
          if (next->threshold >= 1 && next->onAtomSupported(h)) initial.push_back(b);
        }
      }
      a->definingBodies.push_back(id);
    }
  }
  return true;
}

// ---- equivalence mode -------------------------------------------------------

void ProgramPreprocessor::resetNodeInfo() {
  nodeInfo.clear();
  nodeInfo.resize(std::max(builder.atoms.size(), builder.bodies.size()));
}

bool ProgramPreprocessor::preprocessEq(int32_t iterations) {
  resetNodeInfo();
  maxPass = static_cast<uint32_t>(iterations);
  pass = 0;
  conflict = false;
  const uint32_t firstAtom = builder.incremental ? builder.incremental->atomCount : 0;
  const uint32_t firstVar = builder.incremental ? builder.incremental->varCount : 1;
  uint32_t resetBound = firstAtom;
  for (;;) {
    ++pass;
    carryOverPriorAtoms(firstAtom);
    sortInitialBodies();
    const uint32_t keptVars = std::max(firstVar, 1u);
    if (builder.varTypes.size() > keptVars) builder.varTypes.shrink(keptVars);
    litToAtom.clear();
    for (uint32_t a = firstAtom; a < resetBound; ++a) {
      builder.atoms[a]->lit = falseLiteral;
      setSymbolLiteral(a, falseLiteral);
    }
    if (!runPass(firstAtom, resetBound)) return false;
    if (resetBound == atomCount()) break;
  }

  for (auto& entry : builder.atomMap) {
    uint32_t r = entry.second;
    for (uint32_t steps = 0; steps != builder.atomMap.size(); ++steps) {
      auto next = builder.atomMap.find(r);
      if (next == builder.atomMap.end() || next->second == r) break;
      r = next->second;
    }
    entry.second = r;
    setSymbolLiteral(entry.first, builder.atoms[r]->lit);
  }
  for (ProgramBuilder::MinimizeStatement& m : builder.minimize) {
    for (WeightLiteral& wl : m) {
      auto mapped = builder.atomMap.find(varOf(wl.lit));
      if (mapped != builder.atomMap.end()) {
        wl.lit = atomLiteral(mapped->second, !isNegative(wl.lit));
      }
      wl.lit = unmarked(wl.lit);
    }
  }
  return true;
}

void ProgramPreprocessor::carryOverPriorAtoms(uint32_t firstAtom) {
  // Atoms of earlier incremental steps keep their variables and count as
  // classified input: each lends its occurrence bodies support.
  for (uint32_t h = 0; h != firstAtom && h < atomCount(); ++h) {
    BuilderAtom* a = builder.atoms[h];
    setFlag(h, NodeInfo::classifiedBit, true);
    if (!hasVariable(a->lit)) continue;
    if (atomOfLiteral(a->lit) == noNode) registerAtom(a->lit, h);
    for (uint32_t b : a->posOccurrences) {
      BuilderBody* body = builder.bodies[b];
      if (body->removed || b >= nodeInfo.size()) continue;
      const bool reached = body->threshold <= 0 ||
                           (a->value != value_false && body->onAtomSupported(h));
      ++nodeInfo[b].word1;
      if (reached) builder.initialBodies.push_back(b);
    }
    for (uint32_t b : a->negOccurrences) {
      if (!builder.bodies[b]->removed && b < nodeInfo.size()) ++nodeInfo[b].word1;
    }
  }
}

void ProgramPreprocessor::sortInitialBodies() {
  const PodVector<BuilderBody*>& bodies = builder.bodies;
  std::stable_sort(builder.initialBodies.begin(), builder.initialBodies.end(),
                   [&bodies](uint32_t x, uint32_t y) {
                     const BuilderBody* bx = bodies[x];
                     const BuilderBody* by = bodies[y];
                     if (bx->size != by->size) return bx->size < by->size;
                     return bx->kind() == basicRule && by->kind() != basicRule;
                   });
}

bool ProgramPreprocessor::runPass(uint32_t firstAtom, uint32_t& resetBound) {
  conflict = false;
  follow.clear();
  for (uint32_t i = 0; i < builder.initialBodies.size(); ++i) {
    const uint32_t start = builder.initialBodies[i];
    BuilderBody* startBody = builder.bodies[start];
    if (visited(start) || startBody->removed) {
      if (startBody->removed && hasVariable(startBody->lit)) startBody->lit = falseLiteral;
      continue;
    }
    follow.push_back(start);
    uint32_t read = 0;
    for (;;) {
      uint32_t t;
      if (depthFirst) {
        if (follow.empty()) break;
        t = follow.back();
        follow.pop_back();
      } else {
        if (read == follow.size()) {
          follow.clear();
          break;
        }
        t = follow[read++];
      }
      BuilderBody* body = builder.bodies[t];
      if (pass == 1 && body->heads.size() > 1) setHeadsDirty(t);
      const uint32_t r = classifyBody(t);
      if (conflict) return false;
      for (uint32_t j = 0; j < body->heads.size(); ++j) {
        const uint32_t h = body->heads[j];
        const uint32_t a = classifyAtom(h, t);
        if (conflict) return false;
        BuilderAtom* atom = builder.atoms[h];
        if (a != h && hasVariable(atom->lit)) {
          atom->value = value_free;
          atom->lit = falseLiteral;
          setHeadsDirty(r);
        }
        if (r != t) {
          builder.bodies[r]->heads.push_back(a);
          setDirty(a);
        }
      }
      markHeadsHandedOn(body->lit);
      if (r != t) {
        body->value = value_free;
        body->removed = 1;
        body->lit = falseLiteral;
        setHeadsDirty(r);
        ++builder.symbols.bodyEqs;
      }
    }
  }
  return finishPass(firstAtom, resetBound);
}

uint32_t ProgramPreprocessor::classifyBody(uint32_t t) {
  BuilderBody* body = builder.bodies[t];
  // A body is classified at most once per pass; a merged one is removed and
  // never classified again, so that its root stays.
  assert(!visited(t) && !body->removed && (root(t) == noNode || root(t) == t));
  body->lit = falseLiteral;
  setRoot(t, t);
  setVisited(t, true);
  // Ready: counter == size means that the atom of every literal is
  // classified (the literal list is unchanged since the pass began).
  const bool ready = nodeInfo[t].counter() == body->size;
  assert(!ready || std::all_of(body->lits(), body->lits() + body->size, [this](uint32_t x) {
           return test(varOf(x), NodeInfo::classifiedBit);
         }));
  const bool pending = test(t, NodeInfo::pendingBit);
  BodyHashes hashes;
  if (pending && !body->simplifyBody(builder, t, hashes, *this, ready)) {
    conflict = true;
    return t;
  }
  if (headsDirty(t)) {
    const bool ok = body->simplifyHeads(builder, *this, false);
    setFlag(t, NodeInfo::headsDirtyBit, false);
    if (!ok) {
      conflict = true;
      return t;
    }
    if (body->heads.empty() && body->value == value_free) {
      body->removed = 1;
      return t;
    }
  }
  if (body->removed) return t;
  if (!ready && body->size > 0) {
    body->lit = posLit(builder.newVar(BODY_VAR));
    setFlag(t, NodeInfo::pendingBit, true);
    return t;
  }
  if (pending) {
    setFlag(t, NodeInfo::pendingBit, false);
    eraseIndexEntry(hashes.before, t);
    bool onlyRemoved = false;
    auto range = builder.bodyIndex.equal_range(hashes.after);
    for (auto it = range.first; it != range.second; ++it) {
      const uint32_t d = it->second;
      if (d == t || !body->equals(*builder.bodies[d])) continue;
      if (builder.bodies[d]->removed) {
        onlyRemoved = true;
        continue;
      }
      if (!mergeBodies(t, d)) conflict = true;
      return root(t);
    }
    if (!onlyRemoved) builder.bodyIndex.emplace(hashes.after, t);
  }
  if (body->size == 0) {
    body->lit = trueLiteral;
  } else if (body->size >= 2) {
    body->lit = posLit(builder.newVar(BODY_VAR));
  } else {
    const Literal x = body->lits()[0];
    const BuilderAtom* a = builder.atoms[varOf(x)];
    body->lit = isNegative(x) ? complement(a->lit) : unmarked(a->lit);
    // {n} with n defined by g alone can hand its heads to g: h :- n unfolds
    // to h :- g. For {not a} the atom with the same literal is equal only
    // through negation, and its body may depend on the heads of this one.
    const uint32_t n = isNegative(x) ? noNode : varOf(x);
    if (n != noNode && builder.atoms[n]->definingBodies.size() == 1) {
      const uint32_t g = builder.atoms[n]->definingBodies[0];
      const BuilderBody* other = builder.bodies[g];
      if (g != t && sameLiteral(other->lit, body->lit) &&
          (other->kind() == body->kind() || (!other->choice && !body->choice))) {
        if (!mergeBodies(t, g)) conflict = true;
        return root(t);
      }
    }
    ++builder.symbols.otherEqs;
    if (varOf(body->lit) != 0) builder.varTypes[varOf(body->lit)] |= atomAndBodyBit;
  }
  return root(t);
}

void ProgramPreprocessor::dropHeads(BuilderBody& body) {
  for (uint32_t h : body.heads) setDirty(h);
  body.heads.clear();
}

bool ProgramPreprocessor::mergeBodies(uint32_t b, uint32_t q) {
  setRoot(b, q);
  BuilderBody* body = builder.bodies[b];
  BuilderBody* root = builder.bodies[q];
  if (root->value == value_false || body->value == value_false) {
    dropHeads(root->value == value_false ? *body : *root);
    const bool wasTrue = root->value == value_true;
    root->value = value_false;
    if (wasTrue) return false;
  }
  if (visited(q)) {
    body->lit = root->lit;
    return true;
  }
  if (body->heads.empty()) return true;
  setHeadsDirty(q);
  for (uint32_t h : body->heads) {
    root->heads.push_back(h);
    setDirty(h);
  }
  body->heads.clear();
  // q may be reached by nothing else in this pass (a true body that had no
  // heads is no initial body): unvisited, it would be removed with these
  // heads at the end of the pass.
  builder.initialBodies.push_back(q);
  return true;
}

uint32_t ProgramPreprocessor::classifyAtom(uint32_t h, uint32_t t) {
  BuilderAtom* a = builder.atoms[h];
  const BuilderBody* body = builder.bodies[t];
  if (test(h, NodeInfo::classifiedBit)) {
    const uint32_t i = body->lit >> 1;
    if (i < litToAtom.size() && (litToAtom[i] & 1u) != 0 && a->definingBodies.size() > 1) {
      setDirty(h);
    }
    auto mapped = builder.atomMap.find(h);
    return mapped != builder.atomMap.end() ? mapped->second : h;
  }
  setFlag(h, NodeInfo::classifiedBit, true);
  if (dirty(h) && !a->simplifyBodies(h, builder, *this, false).first) {
    conflict = true;
    return h;
  }
  if (pass == 1) setDirty(h);
  const bool bodyTrue = body->value == value_true;
  if (body->choice || (!bodyTrue && a->definingBodies.size() != 1) ||
      !mayShareWithAtom(t)) {
    a->lit = posLit(builder.newVar(ATOM_VAR));
  } else {
    a->lit = body->lit;
    ++builder.symbols.otherEqs;
    if (varOf(a->lit) != 0) builder.varTypes[varOf(a->lit)] |= atomAndBodyBit;
  }
  if (bodyTrue) {
    a->fact = 1;
    if (!body->choice) {
      if (a->value == value_false) {
        conflict = true;
        return h;
      }
      a->value = value_true;
    }
  }
  uint32_t rep = h;
  const uint32_t registered = atomOfLiteral(a->lit);
  if (registered == noNode) {
    registerAtom(a->lit, h);
  } else {
    if (!mergeAtoms(h, registered)) {
      conflict = true;
      return h;
    }
    rep = registered;
  }

  // Bodies of an atom with a value drop its literals when they are next
  // simplified, except the positive literals of an atom that is true but no
  // fact (BuilderBody::simplifyBody): those stay, and so do their
  // occurrences.
  const bool moves = a->value != value_free || rep != h;
  const bool keepsPositive = a->value == value_true && !a->fact;
  // Bodies that hold an atom with the complementary literal must look for
  // the complement once they are ready.
  uint32_t complementAtom = noNode;
  if (!moves) {
    complementAtom = atomOfLiteral(complement(a->lit));
    if (complementAtom != noNode) {
      const BuilderAtom* c = builder.atoms[complementAtom];
      for (uint32_t b : c->posOccurrences) builder.bodies[b]->mark = 1;
      for (uint32_t b : c->negOccurrences) builder.bodies[b]->mark = 1;
    }
  }
  for (int sign = 0; sign != 2; ++sign) {
    const bool positive = sign == 0;
    IdList& occurrences = positive ? a->posOccurrences : a->negOccurrences;
    for (uint32_t j = 0; j < occurrences.size();) {
      const uint32_t b = occurrences[j];
      BuilderBody* next = builder.bodies[b];
      if (next->removed) {
        occurrences.swapRemove(j);
        continue;
      }
      bool reached = true;
      if (positive) {
        reached = next->threshold <= 0 ||
                  (a->value != value_false && next->onAtomSupported(h));
      }
      NodeInfo& info = nodeInfo[b];
      if (info.counter() != NodeInfo::counterMask) ++info.word1;
      if (info.counter() == next->size && !visited(b)) {
        if (reached) follow.push_back(b);
      } else if (positive && reached) {
        builder.initialBodies.push_back(b);
      }
      if (moves || next->mark) {
        setFlag(b, NodeInfo::pendingBit, true);
        if (rep != h) {
          setHeadsDirty(b);
          if (a->value == value_free || (positive && keepsPositive)) {
            BuilderAtom* r = builder.atoms[rep];
            (positive ? r->posOccurrences : r->negOccurrences).push_back(b);
          }
        }
      }
      ++j;
    }
  }
  if (moves) {
    if (rep != h || !keepsPositive) a->posOccurrences.clear();
    a->negOccurrences.clear();
  } else if (complementAtom != noNode) {
    const BuilderAtom* c = builder.atoms[complementAtom];
    for (uint32_t b : c->posOccurrences) builder.bodies[b]->mark = 0;
    for (uint32_t b : c->negOccurrences) builder.bodies[b]->mark = 0;
  }
  return rep;
}

bool ProgramPreprocessor::mayShareWithAtom(uint32_t t) const {
  const BuilderBody* body = builder.bodies[t];
  const uint32_t v = atomOfLiteral(body->lit);
  if (v == noNode || body->value == value_true) return true;
  // Taking the literal merges h into v, which then stands for h in every
  // positive body. That keeps the answer sets when both are defined by the
  // same body, or when h's only rule is h :- v. Literals also coincide
  // through negation (after a :- not v, the body {not a} has v's literal),
  // and then v may depend on h itself: the merge would turn h's support
  // into a positive loop.
  const BuilderAtom* rep = builder.atoms[v];
  if (rep->definingBodies.size() == 1 && rootOf(rep->definingBodies[0]) == rootOf(t)) return true;
  return body->size == 1 && !isNegative(body->lits()[0]) && varOf(body->lits()[0]) == v;
}

bool ProgramPreprocessor::mergeAtoms(uint32_t h, uint32_t v) {
  builder.atomMap.emplace(h, v);
  ++builder.symbols.atomEqs;
  BuilderAtom* a = builder.atoms[h];
  BuilderAtom* rep = builder.atoms[v];
  if (a->fact) rep->fact = 1;
  if (a->value == value_free) return true;
  if (rep->value != value_free && rep->value != a->value) return false;
  rep->value = a->value;
  return true;
}

void ProgramPreprocessor::recomputeThreshold(uint32_t i, bool alwaysQueue) {
  BuilderBody* body = builder.bodies[i];
  int64_t t;
  if (!body->aggregate) {
    t = body->positives;
  } else {
    t = body->bound();
    for (uint32_t j = 0, n = body->size - body->positives; j != n; ++j) {
      t -= body->weight(j, false);
    }
  }
  body->threshold = saturateToInt32(t);
  if (alwaysQueue || body->threshold <= 0) builder.initialBodies.push_back(i);
}

bool ProgramPreprocessor::finishPass(uint32_t firstAtom, uint32_t& resetBound) {
  const bool lastPass = pass == maxPass;
  resetBound = atomCount();
  builder.initialBodies.clear();
  for (uint32_t i = 0; i != builder.bodies.size(); ++i) {
    BuilderBody* body = builder.bodies[i];
    if (!visited(i) || !hasVariable(body->lit)) {
      body->value = value_free;
      body->removed = 1;
      body->lit = falseLiteral;
      setVisited(i, false);
      continue;
    }
    const bool hadHeads = !body->heads.empty();
    const bool wasRemoved = body->removed;
    bool ok = true;
    if (test(i, NodeInfo::pendingBit)) {
      BodyHashes hashes;
      ok = body->simplifyBody(builder, i, hashes, *this, true);
      eraseIndexEntry(hashes.before, i);
      if (!body->removed) builder.bodyIndex.emplace(hashes.after, i);
    }
    if (ok && headsDirty(i)) ok = body->simplifyHeads(builder, *this, true);
    if (!ok) return false;
    setVisited(i, false);
    if (hadHeads && (body->removed || body->value == value_false)) {
      if (lastPass) {
        recomputeThreshold(i, false);
      } else {
        if (body->removed) {
          dropBody(i);
        } else {
          recomputeThreshold(i, false);
        }
        resetBound = 0;
      }
    } else if (body->heads.empty()) {
      if (body->value == value_false) {
        recomputeThreshold(i, false);
      } else if (!lastPass && atomOfLiteral(body->lit) == noNode) {
        resetBound = 0;
        body->lit = falseLiteral;
        body->removed = 1;
        body->value = value_free;
      }
    } else if (body->value == value_true) {
      if (varOf(body->lit) == 0 || lastPass) {
        recomputeThreshold(i, false);
      } else {
        if (replaceTrueBody(i)) resetBound = 0;
        if (conflict) return false;
      }
    } else {
      recomputeThreshold(i, false);
    }
    if (body->removed && !wasRemoved && hasVariable(body->lit) && varOf(body->lit) != 0) {
      // Found false here but keeping the variable it was classified with:
      // a removed body gets no constraints, so the variable would be free
      // and every answer set would be found twice. Force it false instead.
      body->value = value_false;
    }
    nodeInfo[i].word1 &= ~(NodeInfo::pendingBit | NodeInfo::headsDirtyBit | NodeInfo::counterMask);
  }

  const uint32_t n = atomCount();
  for (uint32_t a = firstAtom; a != n; ++a) {
    BuilderAtom* atom = builder.atoms[a];
    if (!hasVariable(atom->lit)) continue;
    uint32_t count = UINT32_MAX;
    if (dirty(a)) {
      const std::pair<bool, uint32_t> r = atom->simplifyBodies(a, builder, *this, true);
      if (!r.first) return false;
      count = r.second;
    }
    setFlag(a, NodeInfo::dirtyBit | NodeInfo::classifiedBit, false);
    if (resetBound == n) {
      if (!lastPass && reduceDefiningBodies(a, count)) {
        resetBound = a;
        atom->lit = falseLiteral;
        setSymbolLiteral(a, falseLiteral);
      } else {
        setSymbolLiteral(a, atom->lit);
      }
    } else {
      resetBound = std::min(resetBound, a);
      atom->lit = falseLiteral;
      setSymbolLiteral(a, falseLiteral);
    }
  }
  return true;
}

bool ProgramPreprocessor::replaceTrueBody(uint32_t i) {
  BuilderBody* body = builder.bodies[i];
  eraseIndexEntry(literalListHash(*body), i);
  auto range = builder.bodyIndex.equal_range(0);
  for (auto it = range.first; it != range.second; ++it) {
    const uint32_t d = it->second;
    BuilderBody* other = builder.bodies[d];
    // Heads handed to a removed body would lose their support.
    if (d == i || other->removed || !body->equals(*other)) continue;
    for (uint32_t h : body->heads) {
      other->heads.push_back(h);
      setDirty(h);
    }
    if (!headsDirty(d) && !other->simplifyHeads(builder, *this, true)) conflict = true;
    // d may have been finished already, before it had these heads: without
    // a place among the initial bodies it would go unvisited next pass and
    // be removed with them.
    builder.initialBodies.push_back(d);
    body->removed = 1;
    body->value = value_free;
    body->heads.clear();
    body->lit = falseLiteral;
    setVisited(i, true);
    setRoot(i, d);
    return true;
  }
  builder.bodyIndex.emplace(0, i);
  recomputeThreshold(i, true);
  return !body->choice;
}

void ProgramPreprocessor::dropBody(uint32_t i) {
  BuilderBody* body = builder.bodies[i];
  body->value = value_free;
  body->removed = 1;
  body->lit = falseLiteral;
  setVisited(i, true);
  dropHeads(*body);
  eraseIndexEntry(literalListHash(*body), i);
}

bool ProgramPreprocessor::reduceDefiningBodies(uint32_t a, uint32_t count) {
  BuilderAtom* atom = builder.atoms[a];
  IdList& defs = atom->definingBodies;
  if (defs.empty()) return true;
  if (defs.size() == 1) {
    // The next pass lets the atom take the body's literal, unless that
    // would merge it into an atom it must stay apart from.
    const BuilderBody* only = builder.bodies[defs[0]];
    return !only->choice && !sameLiteral(only->lit, atom->lit) && mayShareWithAtom(defs[0]);
  }
  if (count != 1 || sameLiteral(builder.bodies[defs[0]]->lit, atom->lit)) return false;
  for (uint32_t j = 1; j != defs.size(); ++j) {
    BuilderBody* other = builder.bodies[defs[j]];
    IdList& heads = other->heads;
    uint32_t* pos = std::find(heads.begin(), heads.end(), a);
    if (pos != heads.end()) heads.erase(pos);
    if (heads.empty() && other->value != value_false) {
      other->removed = 1;
      other->lit = falseLiteral;
      other->value = value_free;
    }
  }
  defs.shrink(1);
  return true;
}

}  // namespace Plenk
