// Small ground programs (tests/support) fed into a ProgramBuilder and ended
// into a Solver by hand, for the tests of the unfounded-set check: one
// variable per atom and per body, the completion through ClauseCreator,
// Tarjan's SCCs.
#ifndef ZORVANE_TESTS_LOGIC_PROGRAM_GROUND_PROGRAM_H
#define ZORVANE_TESTS_LOGIC_PROGRAM_GROUND_PROGRAM_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "logic_program/program_builder.h"
#include "logic_program/unfounded_check.h"
#include "solver/clause.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/logic_program/program_fixtures.h"
#include "tests/support/program.h"
#include "tests/support/random_program.h"
#include "tests/support/stable_models.h"

namespace zorvane_test {

using AtomSet = std::set<uint32_t>;

// The answer sets of p (tests/support) as sets of atoms.
inline std::set<AtomSet> stableModelSets(const Program& p) {
  std::set<AtomSet> out;
  for (uint32_t m : zorvane_test::stableModels(p)) out.insert(atomsOf(m));
  return out;
}

// Random programs over `atoms` atoms, most of them with positive loops:
// free choices over a third of the atoms, three planted loops, then basic
// rules and (when `extended`) some choice, cardinality and weight rules,
// none of them a fact.
inline Program randomLoopProgram(uint32_t atoms, uint32_t rules, uint32_t seed, bool extended) {
  std::mt19937 rng(seed);
  ProgramShape shape;
  shape.minAtoms = shape.maxAtoms = atoms;
  shape.minRules = shape.maxRules = rules;
  shape.basicShare = 7;
  shape.choiceShare = shape.cardinalityShare = shape.weightShare = extended ? 1 : 0;
  shape.minBody = 1;
  shape.maxBody = shape.maxBasicBody = 3;
  shape.negativePercent = 30;
  shape.minWeight = 1;
  shape.minBound = 1;
  shape.boundAboveTotal = 0;
  shape.freeChoices = true;
  shape.plantedLoops = 3;
  return randomProgram(rng, shape);
}

// A builder and solver pair ended by hand as endProgram would for these
// small programs: a variable per atom with rules and per body (an empty
// body is the constant trueLiteral), the completion as clauses, the SCCs of
// the positive dependency graph, and the unfounded-set check installed and
// initialised when some SCC is non-trivial.
class GroundProgram {
 public:
  // Atoms without rules get no variable (as after simple preprocessing)
  // when atomsWithoutRulesHaveNoVar is set, one that the completion makes
  // false otherwise.
  explicit GroundProgram(const Program& p, bool atomsWithoutRulesHaveNoVar = false)
      : program_(p), noVarForUndefined_(atomsWithoutRulesHaveNoVar) {
    pb.startProgram(nullptr, 0);
    pb.resolveAtom(p.numAtoms);
    for (const Rule& r : p.rules) {
      Plenk::BuilderRule br = Plenk::fixtures::toBuilderRule(r);
      pb.addRule(br);
    }
  }

  // Ends the program; the check (taken over, may be null) is owned by the
  // solver from here on when it is installed, deleted otherwise. false:
  // inconsistent.
  bool end(Plenk::DefaultUnfoundedCheck* check) {
    std::unique_ptr<Plenk::DefaultUnfoundedCheck> owned(check);
    assignVariables();
    computeSccs();
    s.startAddConstraints();
    if (!addCompletion()) return false;
    if (sccCount != 0 && check != nullptr) {
      if (check->loopMode() == Plenk::DefaultUnfoundedCheck::noLookback) {
        s.strategies().noLookback = 1;
      }
      s.strategies().setPostProp(std::move(owned));
      if (!check->init(s, pb.atoms, pb.bodies, 0)) return false;
    }
    return s.endAddConstraints(false);
  }

  Plenk::Literal atomLit(uint32_t a) const { return pb.atoms[a]->lit; }
  Plenk::Literal bodyLit(uint32_t b) const { return pb.bodies[b]->lit; }
  bool isTrue(uint32_t a) const {
    return Plenk::hasVariable(atomLit(a)) && s.isTrue(atomLit(a));
  }
  bool isFalse(uint32_t a) const {
    return !Plenk::hasVariable(atomLit(a)) || s.isFalse(atomLit(a));
  }
  // The id of the body node with exactly these literals, or -1.
  int bodyId(std::vector<Lit> lits) const {
    for (uint32_t i = 0; i < pb.bodies.size(); ++i) {
      const Plenk::BuilderBody& b = *pb.bodies[i];
      if (b.size != lits.size()) continue;
      bool all = true;
      for (const Lit& l : lits) {
        Plenk::Literal x = Plenk::atomLiteral(l.atom, l.positive);
        all = all && std::find(b.lits(), b.lits() + b.size, x) != b.lits() + b.size;
      }
      if (all) return static_cast<int>(i);
    }
    return -1;
  }
  AtomSet trueAtoms() const {
    AtomSet out;
    for (uint32_t a = 1; a <= program_.numAtoms; ++a) {
      if (isTrue(a)) out.insert(a);
    }
    return out;
  }

  // The value of every solver variable in the answer set m: its atoms, and
  // each body by its literals. Values as in the solver (1 true, 2 false).
  std::vector<uint8_t> assignmentOf(const AtomSet& m) const {
    std::vector<uint8_t> v(s.numVars() + 1, Plenk::value_free);
    v[0] = Plenk::value_true;
    auto holds = [&m](Plenk::Literal x) {
      return (m.count(Plenk::varOf(x)) != 0) != Plenk::isNegative(x);
    };
    for (uint32_t a = 1; a < pb.atoms.size(); ++a) {
      Plenk::Literal x = pb.atoms[a]->lit;
      if (Plenk::varOf(x) != 0) v[Plenk::varOf(x)] = valueOf(x, m.count(a) != 0);
    }
    for (const Plenk::BuilderBody* b : pb.bodies) {
      if (Plenk::varOf(b->lit) == 0) continue;
      const int32_t* w = b->aggregate ? b->aggregate->weights.get() : nullptr;
      int64_t sum = 0;
      for (uint32_t i = 0; i < b->size; ++i) {
        if (holds(b->lits()[i])) sum += w != nullptr ? w[i] : 1;
      }
      v[Plenk::varOf(b->lit)] = valueOf(b->lit, sum >= b->bound());
    }
    return v;
  }

  // All answer sets; every model must be total. Duplicates are counted.
  std::set<AtomSet> solveAll(Plenk::SolveParams params = Plenk::SolveParams()) {
    struct Collect : Plenk::Enumerator {
      GroundProgram* g;
      void reportModel(Plenk::Solver& solver) override {
        if (solver.numFreeVars() != 0) ++g->partialModels;
        if (!g->models.insert(g->trueAtoms()).second) ++g->duplicateModels;
      }
    } en;
    en.g = this;
    params.enumerator = &en;
    Plenk::solve(s, 0, params);
    return models;
  }

  Plenk::ProgramBuilder pb;
  Plenk::Solver s;
  uint32_t sccCount = 0;
  std::set<AtomSet> models;
  int duplicateModels = 0;
  int partialModels = 0;

 private:
  // The value of x's variable that makes x hold exactly when `holds`.
  static uint8_t valueOf(Plenk::Literal x, bool holds) {
    return holds ? Plenk::trueValue(x) : Plenk::falseValue(x);
  }

  void assignVariables() {
    for (uint32_t a = 1; a < pb.atoms.size(); ++a) {
      Plenk::BuilderAtom& atom = *pb.atoms[a];
      if (noVarForUndefined_ && atom.definingBodies.empty()) continue;
      atom.lit = Plenk::posLit(s.addVar(Plenk::ATOM_VAR));
    }
    for (Plenk::BuilderBody* b : pb.bodies) {
      if (b->size == 0) {
        b->lit = Plenk::trueLiteral;
        continue;
      }
      // A normal body over an atom without a variable is constantly false.
      bool constantFalse = false;
      for (uint32_t i = 0; i < b->positives && !b->aggregate; ++i) {
        constantFalse |= !Plenk::hasVariable(pb.atoms[Plenk::varOf(b->lits()[i])]->lit);
      }
      if (!constantFalse) b->lit = Plenk::posLit(s.addVar(Plenk::BODY_VAR));
    }
  }

  // Tarjan over atoms -> bodies of posOccurrences and bodies -> heads.
  void computeSccs() {
    const uint32_t na = pb.atoms.size();
    const uint32_t n = na + pb.bodies.size();
    std::vector<int> index(n, -1), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<uint32_t> stack;
    int counter = 0;
    auto active = [&](uint32_t v) {
      if (v < na) return v != 0 && Plenk::hasVariable(pb.atoms[v]->lit) && !pb.atoms[v]->fact;
      return Plenk::hasVariable(pb.bodies[v - na]->lit) && !pb.bodies[v - na]->removed;
    };
    auto successors = [&](uint32_t v) {
      std::vector<uint32_t> out;
      if (v < na) {
        for (uint32_t b : pb.atoms[v]->posOccurrences) out.push_back(na + b);
      } else {
        for (uint32_t h : pb.bodies[v - na]->heads) out.push_back(h);
      }
      return out;
    };
    std::function<void(uint32_t)> visit = [&](uint32_t v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      onStack[v] = true;
      for (uint32_t w : successors(v)) {
        if (!active(w)) continue;
        if (index[w] < 0) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
      }
      if (low[v] != index[v]) return;
      std::vector<uint32_t> comp;
      uint32_t w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack[w] = false;
        comp.push_back(w);
      } while (w != v);
      uint32_t id = comp.size() > 1 ? sccCount++ : Plenk::noScc;
      for (uint32_t x : comp) {
        if (x < na) {
          pb.atoms[x]->scc = id;
        } else {
          pb.bodies[x - na]->scc = id;
        }
      }
    };
    for (uint32_t v = 0; v < n; ++v) {
      if (active(v) && index[v] < 0) visit(v);
    }
  }

  // Literal of a builder literal in the solver.
  Plenk::Literal solverLit(Plenk::Literal x) const {
    Plenk::Literal a = pb.atoms[Plenk::varOf(x)]->lit;
    return Plenk::isNegative(x) ? Plenk::complement(a) : a;
  }

  bool addCompletion() {
    Plenk::ClauseCreator cc(s);
    for (Plenk::BuilderBody* b : pb.bodies) {
      if (!Plenk::hasVariable(b->lit)) continue;
      if (b->value == Plenk::value_false &&
          !s.force(Plenk::complement(b->lit), Plenk::Antecedent())) {
        return false;
      }
      if (!(b->aggregate ? addAggregateBody(cc, *b) : addNormalBody(cc, *b))) return false;
    }
    for (uint32_t a = 1; a < pb.atoms.size(); ++a) {
      const Plenk::BuilderAtom& atom = *pb.atoms[a];
      if (!Plenk::hasVariable(atom.lit)) continue;
      // The compute statement.
      if (atom.value == Plenk::value_true && !s.force(atom.lit, Plenk::Antecedent())) return false;
      if (atom.value == Plenk::value_false &&
          !s.force(Plenk::complement(atom.lit), Plenk::Antecedent())) {
        return false;
      }
      cc.start().add(Plenk::complement(atom.lit));
      for (uint32_t id : atom.definingBodies) {
        const Plenk::BuilderBody& b = *pb.bodies[id];
        if (!Plenk::hasVariable(b.lit)) continue;
        cc.add(b.lit);
      }
      if (!create(cc)) return false;
      for (uint32_t id : atom.definingBodies) {
        const Plenk::BuilderBody& b = *pb.bodies[id];
        if (!Plenk::hasVariable(b.lit) || b.choice) continue;
        if (!create(cc.start().add(atom.lit).add(Plenk::complement(b.lit)))) return false;
      }
    }
    return true;
  }

  bool create(Plenk::ClauseCreator& cc) {
    cc.removeDuplicates();
    return cc.create();
  }

  bool addNormalBody(Plenk::ClauseCreator& cc, const Plenk::BuilderBody& b) {
    for (uint32_t i = 0; i < b.size; ++i) {
      if (!create(cc.start().add(Plenk::complement(b.lit)).add(solverLit(b.lits()[i])))) {
        return false;
      }
    }
    cc.start().add(b.lit);
    for (uint32_t i = 0; i < b.size; ++i) cc.add(Plenk::complement(solverLit(b.lits()[i])));
    return create(cc);
  }

  // b <-> (weights of the true literals reach the bound), one clause per
  // assignment of the literals that are not constant.
  bool addAggregateBody(Plenk::ClauseCreator& cc, const Plenk::BuilderBody& b) {
    std::vector<Plenk::Literal> lits;
    std::vector<int64_t> weights;
    int64_t constant = 0;
    for (uint32_t i = 0; i < b.size; ++i) {
      Plenk::Literal x = solverLit(b.lits()[i]);
      int64_t w = b.aggregate->weights ? b.aggregate->weights[i] : 1;
      if (Plenk::varOf(x) == 0) {
        if (x == Plenk::trueLiteral) constant += w;
        continue;
      }
      lits.push_back(x);
      weights.push_back(w);
    }
    for (uint32_t m = 0; m < (1u << lits.size()); ++m) {
      int64_t sum = constant;
      cc.start();
      for (uint32_t i = 0; i < lits.size(); ++i) {
        bool holds = (m >> i) & 1u;
        if (holds) sum += weights[i];
        cc.add(holds ? Plenk::complement(lits[i]) : lits[i]);
      }
      cc.add(sum >= b.bound() ? b.lit : Plenk::complement(b.lit));
      if (!create(cc)) return false;
    }
    return true;
  }

  Program program_;
  bool noVarForUndefined_;
};

}  // namespace zorvane_test

#endif
