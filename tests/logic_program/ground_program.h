// Small ground programs for tests of the logic-program layer: a rule list
// that is fed into a ProgramBuilder and ended into a Solver by hand (one
// variable per atom and per body, the completion through ClauseCreator,
// Tarjan's SCCs), and a brute-force stable-model enumerator over the same
// rule list that shares no code with the builder or the solver.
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

namespace zorvane_ufs_test {

struct BodyLit {
  uint32_t atom;
  bool positive;
  int32_t weight;
};
inline BodyLit pos(uint32_t a, int32_t w = 1) { return {a, true, w}; }
inline BodyLit neg(uint32_t a, int32_t w = 1) { return {a, false, w}; }

struct Rule {
  Plenk::RuleType type;
  std::vector<uint32_t> heads;
  std::vector<BodyLit> body;
  int32_t bound = 0;  // constraint and weight rules
};

// Atom ids 1 .. numAtoms.
struct Program {
  uint32_t numAtoms = 0;
  std::vector<Rule> rules;

  Program& basic(uint32_t h, std::vector<BodyLit> b) {
    rules.push_back({Plenk::basicRule, {h}, std::move(b), 0});
    return grow(h);
  }
  Program& choice(std::vector<uint32_t> hs, std::vector<BodyLit> b) {
    rules.push_back({Plenk::choiceRule, hs, std::move(b), 0});
    for (uint32_t h : hs) grow(h);
    return *this;
  }
  Program& weight(uint32_t h, int32_t bound, std::vector<BodyLit> b) {
    rules.push_back({Plenk::weightRule, {h}, std::move(b), bound});
    return grow(h);
  }
  Program& cardinality(uint32_t h, int32_t bound, std::vector<BodyLit> b) {
    for (BodyLit& l : b) l.weight = 1;
    rules.push_back({Plenk::constraintRule, {h}, std::move(b), bound});
    return grow(h);
  }
  Program& grow(uint32_t a) {
    numAtoms = std::max(numAtoms, a);
    for (const Rule& r : rules) {
      for (const BodyLit& l : r.body) numAtoms = std::max(numAtoms, l.atom);
    }
    return *this;
  }
};

using AtomSet = std::set<uint32_t>;

// The stable models: M is one when M is the least fixpoint of the rules
// with negative literals read in M and choice heads limited to M.
inline std::set<AtomSet> stableModels(const Program& p) {
  std::set<AtomSet> out;
  const uint32_t n = p.numAtoms;
  for (uint32_t m = 0; m < (1u << n); ++m) {
    auto inM = [m](uint32_t a) { return (m >> (a - 1)) & 1u; };
    uint32_t x = 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& r : p.rules) {
        int64_t sum = 0, need = 0;
        for (const BodyLit& l : r.body) {
          bool holds = l.positive ? ((x >> (l.atom - 1)) & 1u) != 0 : !inM(l.atom);
          int32_t w = r.type == Plenk::weightRule ? l.weight : 1;
          if (holds) sum += w;
        }
        if (r.type == Plenk::weightRule || r.type == Plenk::constraintRule) {
          need = r.bound;
        } else {
          need = static_cast<int64_t>(r.body.size());
        }
        if (sum < need) continue;
        for (uint32_t h : r.heads) {
          if (r.type == Plenk::choiceRule && !inM(h)) continue;
          if (((x >> (h - 1)) & 1u) == 0) {
            x |= 1u << (h - 1);
            changed = true;
          }
        }
      }
    }
    if (x == m) {
      AtomSet s;
      for (uint32_t a = 1; a <= n; ++a) {
        if (inM(a)) s.insert(a);
      }
      out.insert(s);
    }
  }
  return out;
}

// Random programs over `atoms` atoms, most of them with positive loops:
// free choices, basic rules, some choice, cardinality and weight rules.
inline Program randomProgram(uint32_t atoms, uint32_t rules, uint32_t seed, bool extended) {
  std::mt19937 rng(seed);
  auto pick = [&rng](uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
  };
  Program p;
  p.numAtoms = atoms;
  // Free choices over the first atoms give the programs several answer
  // sets and the search something to decide.
  for (uint32_t i = 1; i <= atoms / 3; ++i) p.rules.push_back({Plenk::choiceRule, {i}, {}, 0});
  // Three planted positive cycles through two or three atoms, some of
  // their rules guarded by a further literal, with external support that
  // holds only while some atom is false.
  for (int cycle = 0; cycle < 3; ++cycle) {
    const uint32_t first = pick(1, atoms);
    const uint32_t length = pick(2, 3);
    for (uint32_t k = 0; k < length; ++k) {
      Rule r;
      r.type = Plenk::basicRule;
      r.heads.push_back((first + k) % atoms + 1);
      r.body.push_back({(first + (k + 1) % length) % atoms + 1, true, 1});
      if (extended && pick(0, 2) == 0) {
        // An aggregate in the loop, reachable without the loop atom.
        r.type = pick(0, 1) == 0 ? Plenk::constraintRule : Plenk::weightRule;
        int32_t total = 0;
        for (uint32_t n = pick(1, 2); n != 0; --n) {
          r.body.push_back({pick(1, atoms), pick(0, 3) != 0, 1});
        }
        for (BodyLit& l : r.body) {
          if (r.type == Plenk::weightRule) l.weight = static_cast<int32_t>(pick(1, 3));
          total += l.weight;
        }
        r.bound = static_cast<int32_t>(pick(1, static_cast<uint32_t>(total - 1)));
      } else if (pick(0, 2) == 0) {
        r.body.push_back({pick(1, atoms), pick(0, 1) == 1, 1});
      }
      p.rules.push_back(r);
    }
    Rule support;
    support.type = Plenk::basicRule;
    support.heads.push_back((first + pick(0, length - 1)) % atoms + 1);
    support.body.push_back({pick(1, atoms), false, 1});
    p.rules.push_back(support);
  }
  for (uint32_t i = 0; i < rules; ++i) {
    Rule r;
    uint32_t kind = extended ? pick(0, 9) : 0;
    r.type = kind < 7 ? Plenk::basicRule
                      : (kind == 7 ? Plenk::choiceRule
                                   : (kind == 8 ? Plenk::constraintRule : Plenk::weightRule));
    r.heads.push_back(pick(1, atoms));
    if (r.type == Plenk::choiceRule && pick(0, 1) == 1) r.heads.push_back(pick(1, atoms));
    // No facts: a fact in a loop would break it.
    uint32_t len = pick(1, 3);
    for (uint32_t k = 0; k < len; ++k) {
      bool positive = pick(0, 9) < 7;
      int32_t w = r.type == Plenk::weightRule ? static_cast<int32_t>(pick(1, 3)) : 1;
      r.body.push_back({pick(1, atoms), positive, w});
    }
    if (r.type == Plenk::constraintRule || r.type == Plenk::weightRule) {
      int32_t total = 0;
      for (const BodyLit& l : r.body) total += l.weight;
      r.bound = static_cast<int32_t>(pick(1, static_cast<uint32_t>(std::max(total, 1))));
    }
    p.rules.push_back(r);
  }
  return p;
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
      Plenk::BuilderRule br;
      br.type = r.type;
      br.bound = r.bound;
      for (uint32_t h : r.heads) br.addHead(h);
      for (const BodyLit& l : r.body) br.addToBody(l.atom, l.positive, l.weight);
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
  int bodyId(std::vector<BodyLit> lits) const {
    for (uint32_t i = 0; i < pb.bodies.size(); ++i) {
      const Plenk::BuilderBody& b = *pb.bodies[i];
      if (b.size != lits.size()) continue;
      bool all = true;
      for (const BodyLit& l : lits) {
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

}  // namespace zorvane_ufs_test

#endif
