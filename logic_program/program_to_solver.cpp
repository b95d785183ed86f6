// Ending a ground program into the solver.
//
// After the compute statement and the frozen atoms are applied and the
// preprocessor has chosen a solver variable for every atom and body, the
// program's completion is added: each body is equivalent to the conjunction
// of its literals (or, for cardinality and weight bodies, to a native
// aggregate constraint), and each atom implies the disjunction of its
// defining bodies. Positive loops are found with an iterative version of
// Tarjan's strongly connected components algorithm; only a program with a
// component of two or more nodes needs the unfounded-set check.
#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "logic_program/preprocessor.h"
#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/clause.h"
#include "solver/minimize_constraint.h"
#include "solver/solver.h"
#include "solver/weight_constraint.h"

namespace Plenk {

namespace {

// A node of the positive dependency graph: an atom or a body, the kind in
// the low bit of the pointer (nodes are at least 4-byte aligned).
class GraphNode {
 public:
  explicit GraphNode(BuilderAtom* a) : bits_(reinterpret_cast<uintptr_t>(a)) {}
  explicit GraphNode(BuilderBody* b) : bits_(reinterpret_cast<uintptr_t>(b) | 1u) {}
  bool isBody() const { return (bits_ & 1u) != 0; }
  BuilderAtom* atom() const { return reinterpret_cast<BuilderAtom*>(bits_); }
  BuilderBody* body() const { return reinterpret_cast<BuilderBody*>(bits_ & ~uintptr_t{1}); }
  bool operator==(const GraphNode& o) const { return bits_ == o.bits_; }

  template <class F>
  auto apply(F f) const {
    return isBody() ? f(body()) : f(atom());
  }

 private:
  uintptr_t bits_;
};

struct SccRecord {
  struct Frame {
    GraphNode node;
    uint32_t low;   // lowest index seen so far
    uint32_t next;  // next successor to examine
  };
  std::vector<GraphNode> stack;
  std::vector<Frame> frames;
  PodVector<BuilderAtom*>& atoms;
  PodVector<BuilderBody*>& bodies;
  uint32_t dfsCounter = 0;
  uint32_t sccCount = 0;
  bool hasCheck = false;

  SccRecord(PodVector<BuilderAtom*>& a, PodVector<BuilderBody*>& b) : atoms(a), bodies(b) {}
};

bool takesPart(const BuilderAtom* a) { return hasVariable(a->lit) && !a->fact; }
bool takesPart(const BuilderBody* b) { return hasVariable(b->lit) && !b->removed; }

uint32_t numSuccessors(const SccRecord&, const BuilderAtom* a) { return a->posOccurrences.size(); }
uint32_t numSuccessors(const SccRecord&, const BuilderBody* b) { return b->heads.size(); }
GraphNode successor(const SccRecord& r, const BuilderAtom* a, uint32_t i) {
  return GraphNode(r.bodies[a->posOccurrences[i]]);
}
GraphNode successor(const SccRecord& r, const BuilderBody* b, uint32_t i) {
  return GraphNode(r.atoms[b->heads[i]]);
}

void visitScc(SccRecord& r, GraphNode start) {
  bool skip = start.apply([](auto* n) { return !takesPart(n) || n->mark; });
  if (skip) return;
  r.frames.push_back(SccRecord::Frame{start, 0, 0});
  while (!r.frames.empty()) {
    SccRecord::Frame f = r.frames.back();
    r.frames.pop_back();
    bool descended = f.node.apply([&r, &f](auto* n) {
      if (!n->mark) {
        r.stack.push_back(f.node);
        n->dfsIndex = r.dfsCounter++;
        n->mark = 1;
        f.low = n->dfsIndex;
      }
      for (uint32_t i = f.next, end = numSuccessors(r, n); i < end; ++i) {
        GraphNode s = successor(r, n, i);
        if (!s.apply([](auto* m) { return takesPart(m); })) continue;
        if (!s.apply([](auto* m) { return m->mark != 0; })) {
          // Come back to this successor once it is finished: its index then
          // lowers ours unless its component is complete.
          r.frames.push_back(SccRecord::Frame{f.node, f.low, i});
          r.frames.push_back(SccRecord::Frame{s, 0, 0});
          return true;
        }
        f.low = std::min<uint32_t>(f.low, s.apply([](auto* m) { return m->dfsIndex; }));
      }
      return false;
    });
    if (descended) continue;
    uint32_t index = f.node.apply([](auto* n) { return static_cast<uint32_t>(n->dfsIndex); });
    if (f.low < index) {
      f.node.apply([&f](auto* n) { n->dfsIndex = f.low; });
      continue;
    }
    // The node is the root of a component.
    std::vector<GraphNode>::size_type bottom = r.stack.size();
    while (!(r.stack[--bottom] == f.node)) {
    }
    const bool nonTrivial = r.stack.size() - bottom > 1;
    const uint32_t id = nonTrivial ? r.sccCount : noScc;
    for (auto i = bottom; i != r.stack.size(); ++i) {
      r.stack[i].apply([id](auto* n) {
        n->dfsIndex = noScc;  // finished: never lowers another index again
        n->scc = id;
      });
    }
    if (nonTrivial) ++r.sccCount;
    r.stack.erase(r.stack.begin() + static_cast<std::ptrdiff_t>(bottom), r.stack.end());
  }
}

bool prepareComputeFalse(ProgramBuilder& pb) {
  PodVector<BuilderAtom*>& atoms = pb.atoms;
  PodVector<BuilderBody*>& bodies = pb.bodies;
  for (uint32_t id : pb.computeFalse) {
    BuilderAtom* a = atoms[id];
    for (uint32_t bodyId : a->definingBodies) {
      BuilderBody* b = bodies[bodyId];
      if (b->mark) continue;
      b->mark = 1;
      std::sort(b->heads.begin(), b->heads.end());
      b->heads.shrink(static_cast<uint32_t>(std::unique(b->heads.begin(), b->heads.end()) - b->heads.begin()));
      if (!b->choice) {
        if (b->value == value_true) return false;
        b->value = value_false;
        for (uint32_t h : b->heads) {
          if (h == id) continue;
          IdList& defs = atoms[h]->definingBodies;
          defs.erase(std::remove(defs.begin(), defs.end(), bodyId), defs.end());
        }
        b->heads.clear();
      } else {
        b->heads.erase(std::remove(b->heads.begin(), b->heads.end(), id), b->heads.end());
        if (b->heads.empty() && b->value != value_false) b->removed = 1;
      }
    }
    for (uint32_t bodyId : a->definingBodies) bodies[bodyId]->mark = 0;
    a->definingBodies.clear();
  }
  return true;
}

uint32_t addVarsToSolver(const PodVector<uint8_t>& varTypes, Solver& s, uint32_t first) {
  s.assignment().reserve(varTypes.size());
  for (uint32_t i = first; i < varTypes.size(); ++i) {
    Var v = s.addVar(static_cast<VarType>(varTypes[i] >> 5));
    assert(v == i);
    if (varTypes[i] & 16u) s.state(v).flags |= VarState::atomBodyFlag;
  }
  return varTypes.size();
}

bool addNormalBodyClauses(const ProgramBuilder& pb, BuilderBody& b, ClauseCreator& shared,
                          ClauseCreator& single) {
  const PodVector<BuilderAtom*>& atoms = pb.atoms;
  const Literal bl = b.lit;
  shared.start().add(bl);
  bool tautology = false;
  const uint32_t* lits = b.lits();
  for (uint32_t i = 0; i != b.size; ++i) {
    const BuilderAtom* a = atoms[varOf(lits[i])];
    Literal li = isNegative(lits[i]) ? complement(a->lit) : a->lit;
    if (li == bl) {
      tautology = true;
    } else if (li == complement(bl)) {
      if (!single.start().add(complement(bl)).create()) return false;
    } else {
      if (!single.start().add(complement(bl)).add(li).create()) return false;
      shared.add(complement(li));
    }
  }
  return tautology || shared.create();
}

bool addBodyConstraints(const ProgramBuilder& pb, BuilderBody& b, Solver& s, ClauseCreator& shared,
                        ClauseCreator& single) {
  const PodVector<BuilderAtom*>& atoms = pb.atoms;
  if (b.value == value_true && !s.force(b.lit, Antecedent())) return false;
  if (b.value == value_false && !s.force(complement(b.lit), Antecedent())) return false;
  if (!hasVariable(b.lit) || b.removed) return true;
  if (b.aggregate) {
    WeightLitVec lits;
    const uint32_t* bl = b.lits();
    const int32_t* w = b.aggregate->weights.get();
    for (uint32_t i = 0; i != b.size; ++i) {
      const BuilderAtom* a = atoms[varOf(bl[i])];
      Literal x = isNegative(bl[i]) ? complement(a->lit) : a->lit;
      lits.push_back(WeightLiteral{x, w ? w[i] : 1});
    }
    // Merged atoms can leave one solver literal twice: one entry with the
    // summed weight.
    std::stable_sort(lits.begin(), lits.end(),
                     [](const WeightLiteral& x, const WeightLiteral& y) { return x.lit < y.lit; });
    uint32_t j = 0;
    for (uint32_t i = 0; i != lits.size(); ++i) {
      if (j != 0 && lits[j - 1].lit == lits[i].lit) {
        lits[j - 1].weight = saturateToInt32(int64_t{lits[j - 1].weight} + lits[i].weight);
      } else {
        lits[j++] = lits[i];
      }
    }
    lits.shrink(j);
    return BasicAggregate::create(s, b.lit, lits, b.bound());
  }
  return addNormalBodyClauses(pb, b, shared, single);
}

// The choice body {extraAtom} of a frozen atom, which supports nothing: the
// extension makes the extra atom false. Equivalence preprocessing gives the
// body the extra atom's variable, simple preprocessing a variable of its
// own, so the body is also told by its one literal.
bool isExtraAtomBody(const ProgramBuilder& pb, const BuilderBody& b, Var extraVar) {
  if (!pb.hasExtraAtom || pb.extraAtom < 0 || !b.choice) return false;
  if (extraVar != 0 && varOf(b.lit) == extraVar) return true;
  return b.size == 1 && b.positives == 1 && varOf(b.lits()[0]) == static_cast<uint32_t>(pb.extraAtom);
}

bool addAtomConstraints(ProgramBuilder& pb, BuilderAtom& a, Solver& s, ClauseCreator& shared,
                        ClauseCreator& single) {
  PodVector<BuilderBody*>& bodies = pb.bodies;
  PodVector<uint8_t>& varTypes = pb.varTypes;
  if (a.value == value_true && !s.force(a.lit, Antecedent())) return false;
  if (a.value == value_false && !s.force(complement(a.lit), Antecedent())) return false;
  if (!hasVariable(a.lit)) return true;
  const Literal al = a.lit;
  // Sign marks of the shared clause's literals, per variable.
  auto signOf = [](Literal x) -> uint8_t { return isNegative(x) ? 2 : 1; };
  auto marks = [&varTypes](Literal x) -> uint8_t& { return varTypes[varOf(x)]; };
  shared.start().add(complement(al));
  marks(complement(al)) |= signOf(complement(al));
  Var extraVar = 0;
  if (pb.hasExtraAtom && pb.extraAtom >= 0 &&
      static_cast<uint32_t>(pb.extraAtom) < pb.symbols.entries.size()) {
    extraVar = varOf(pb.symbols.entries[static_cast<uint32_t>(pb.extraAtom)].lit);
  }
  bool sawExtra = false, tautology = false, forcedTrue = false;
  uint32_t added = 0;
  bool ok = true;
  uint32_t j = 0;
  for (uint32_t i = 0; i != a.definingBodies.size(); ++i) {
    uint32_t bodyId = a.definingBodies[i];
    BuilderBody* b = bodies[bodyId];
    if (!hasVariable(b->lit)) continue;
    a.definingBodies[j++] = bodyId;
    const Literal e = b->lit;
    const bool complementPresent = (marks(e) & signOf(complement(e))) != 0;
    if ((marks(e) & signOf(e)) == 0) {
      if (isExtraAtomBody(pb, *b, extraVar)) {
        sawExtra = true;
      } else {
        shared.add(e);
        marks(e) |= signOf(e);
        ++added;
      }
    }
    if (!b->choice && ok && e != al) {
      if (e == complement(al)) {
        forcedTrue = true;
      } else {
        ok = single.start().add(al).add(complement(e)).create();
      }
    }
    if (complementPresent) tautology = true;
  }
  a.definingBodies.shrink(j);
  marks(al) &= static_cast<uint8_t>(~3u);
  for (uint32_t bodyId : a.definingBodies) marks(bodies[bodyId]->lit) &= static_cast<uint8_t>(~3u);
  if (!ok) return false;
  if (!(sawExtra && added == 0) && !tautology && !shared.create()) return false;
  // A body that is the atom's complement makes the atom true. The unit
  // clause comes last: made while the shared clause was collected, it would
  // have made that clause's first literal false behind the creator's back.
  return !forcedTrue || single.start().add(al).create();
}

bool createConstraints(ProgramBuilder& pb, Solver& s, SccRecord& record, uint32_t firstAtom) {
  PodVector<BuilderAtom*>& atoms = pb.atoms;
  PodVector<BuilderBody*>& bodies = pb.bodies;
  ClauseCreator shared(s);
  ClauseCreator single(s);
  for (uint32_t i = 0; i != bodies.size(); ++i) {
    if (!addBodyConstraints(pb, *bodies[i], s, shared, single)) return false;
    if (record.hasCheck) visitScc(record, GraphNode(bodies[i]));
  }
  for (uint32_t i = firstAtom; i < atoms.size(); ++i) {
    if (!addAtomConstraints(pb, *atoms[i], s, shared, single)) return false;
    if (record.hasCheck) visitScc(record, GraphNode(atoms[i]));
  }
  for (const ProgramBuilder::MinimizeStatement& m : pb.minimize) {
    for (const WeightLiteral& wl : m) {
      const BuilderAtom* a = atoms[varOf(wl.lit)];
      if (hasVariable(a->lit)) s.state(varOf(a->lit)).flags |= VarState::frozenFlag;
    }
  }
  return true;
}

}  // namespace

void ProgramBuilder::updateFrozenAtoms(Solver& s) {
  if (!incremental) return;
  IncrementalState& inc = *incremental;
  for (uint32_t id = 0; id < inc.atomCount && id < atoms.size(); ++id) {
    BuilderAtom* a = atoms[id];
    Var v = varOf(a->lit);
    if (!hasVariable(a->lit) || v > s.numVars() || s.value(v) == value_free) continue;
    uint8_t value = s.isTrue(a->lit) ? value_true : value_false;
    if (a->value == value_free || a->value == value) a->value = value;
  }
  for (uint32_t id : inc.released) atoms[id]->lit |= markBit;
  uint32_t j = 0;
  for (uint32_t i = 0; i != inc.frozen.size(); ++i) {
    uint32_t id = inc.frozen[i];
    BuilderAtom* a = atoms[id];
    if (a->lit & markBit) {
      a->lit &= ~markBit;
      a->scc = noScc;
      a->dfsIndex = 0;
      a->mark = 0;
      continue;
    }
    inc.frozen[j++] = id;
    if (extraAtom < 0) continue;
    const uint32_t extra = static_cast<uint32_t>(extraAtom);
    if (!extraRuleAdded) {
      extraRuleAdded = true;
      rule.clear();
      rule.type = choiceRule;
      rule.addHead(extra);
      RuleSummary sum = rule.simplify(atomMarks, suppModels);
      if (rule.type == noRule) {
        clearRuleMarks(rule);
      } else {
        storeRule(rule, sum);
      }
    }
    rule.clear();
    rule.type = choiceRule;
    rule.addHead(id);
    rule.addToBody(extra, true, 1);
    RuleSummary sum = rule.simplify(atomMarks, suppModels);
    if (rule.type == noRule) {
      clearRuleMarks(rule);
    } else {
      storeRule(rule, sum);
    }
  }
  inc.frozen.shrink(j);
  for (uint32_t id : inc.released) atoms[id]->lit &= ~markBit;
}

bool ProgramBuilder::endProgram(Solver& s, bool initialLookahead, bool finishSolver) {
  if (!ended) {
    symbols.bodies += static_cast<int32_t>(bodies.size());
    updateFrozenAtoms(s);
    ended = true;
    if (atoms[0]->value == value_true) return false;
    if (!prepareComputeFalse(*this)) return false;
    ProgramPreprocessor pre(*this, s.strategies().satPrePro() == nullptr);
    const bool eq = eqIterations != 0 && !suppModels;
    bool ok = eq ? pre.preprocessEq(eqIterations) : pre.preprocessSimple();
    if (!ok) return false;
    addVarsToSolver(varTypes, s, incremental ? incremental->varCount : 1);
  } else {
    DefaultUnfoundedCheck* old = unfoundedCheck();
    if (old != nullptr) {
      setUnfoundedCheck(
          std::unique_ptr<DefaultUnfoundedCheck>(new DefaultUnfoundedCheck(old->loopMode())));
    }
    addVarsToSolver(varTypes, s, incremental ? incremental->varCount : 1);
    const uint32_t fromAtom = incremental ? incremental->atomCount : 0;
    for (BuilderBody* b : bodies) {
      b->scc = noScc;
      b->dfsIndex = 0;
      b->mark = 0;
    }
    for (uint32_t i = fromAtom; i < atoms.size(); ++i) {
      atoms[i]->scc = noScc;
      atoms[i]->dfsIndex = 0;
      atoms[i]->mark = 0;
    }
    if (incremental) {
      for (uint32_t id : incremental->released) {
        atoms[id]->scc = noScc;
        atoms[id]->dfsIndex = 0;
        atoms[id]->mark = 0;
      }
    }
  }

  s.startAddConstraints();
  SccRecord record(atoms, bodies);
  record.hasCheck = unfoundedCheck() != nullptr;
  const uint32_t firstAtom = incremental ? incremental->atomCount : 0;
  const uint32_t atomTableSize = atoms.size();
  if (incremental) {
    for (uint32_t id : incremental->released) atoms.push_back(atoms[id]);
  }
  bool ok = createConstraints(*this, s, record, firstAtom);
  symbols.sccs += static_cast<int32_t>(record.sccCount);
  if (ok && record.sccCount > 0) {
    DefaultUnfoundedCheck* check = unfoundedCheck();
    // A check the builder no longer owns was handed over by an earlier step
    // and still is the solver's post propagator.
    std::unique_ptr<DefaultUnfoundedCheck> owned = releaseUnfoundedCheck();
    assert(owned != nullptr || s.strategies().postProp() == check);
    if (owned != nullptr) s.strategies().setPostProp(std::move(owned));
    ok = check->init(s, atoms, bodies, firstAtom);
    symbols.ufsNodes = static_cast<int32_t>(check->numAtomNodes() + check->numBodyNodes());
  }
  // The released atoms' second entries go again; the nodes stay owned by
  // their first entries.
  atoms.shrink(atomTableSize);
  if (!ok) return false;
  return !finishSolver || s.endAddConstraints(initialLookahead);
}

ConstraintPtr<MinimizeConstraint> ProgramBuilder::createMinimize(Solver& s) {
  if (minimize.empty()) return nullptr;
  ConstraintPtr<MinimizeConstraint> m(new MinimizeConstraint());
  WeightLitVec lits;
  for (const MinimizeStatement& stmt : minimize) {
    lits.clear();
    for (const WeightLiteral& wl : stmt) {
      const uint32_t id = varOf(wl.lit);
      if (id >= atoms.size()) continue;
      const Literal atomLit = atoms[id]->lit;
      Literal x = isNegative(wl.lit) ? complement(atomLit) : atomLit;
      // A constantly false literal never counts; a constantly true one
      // (the negation of an atom without variable) always does.
      if (unmarked(x) == falseLiteral || varOf(x) > s.numVars()) continue;
      lits.push_back(WeightLiteral{x, wl.weight});
    }
    m->addLevel(s, lits);
  }
  m->simplify(s, false);
  return m;
}

}  // namespace Plenk
