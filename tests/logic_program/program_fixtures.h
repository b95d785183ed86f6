// The references' programs fed into a ProgramBuilder, and a second
// brute-force reference next to their answer sets (tests/support), sharing
// no code with the builder:
//
// - Translation: the models of the builder's graph after preprocessing,
//   read the way the translation into solver constraints reads it: the
//   completion of every body and atom node over the variables of varTypes,
//   the forced node values, and no true atom without well-founded support
//   through the dependency graph. Every satisfying assignment is counted,
//   so a variable that nothing constrains shows up as a repeated answer.
#ifndef ZORVANE_TESTS_LOGIC_PROGRAM_PROGRAM_FIXTURES_H
#define ZORVANE_TESTS_LOGIC_PROGRAM_PROGRAM_FIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "logic_program/program_builder.h"
#include "tests/support/program.h"

namespace Plenk {
namespace fixtures {

inline BuilderRule toBuilderRule(const zorvane_test::Rule& x) {
  BuilderRule r;
  r.type = static_cast<RuleType>(x.type);
  r.bound = x.bound;
  for (uint32_t h : x.heads) r.addHead(h);
  for (const zorvane_test::Lit& l : x.body) r.addToBody(l.atom, l.positive, l.weight);
  return r;
}

inline BuilderRule minimizeRuleOf(const std::vector<zorvane_test::Lit>& statement) {
  BuilderRule r;
  r.type = minimizeRule;
  for (const zorvane_test::Lit& l : statement) r.addToBody(l.atom, l.positive, l.weight);
  return r;
}

// Fills b (started by the caller) with p: names for every atom, the rules,
// the compute statement and the minimize statements.
inline void load(const zorvane_test::Program& p, ProgramBuilder& b) {
  for (uint32_t a = 1; a <= p.numAtoms; ++a) b.setAtomName(a, ("x" + std::to_string(a)).c_str());
  for (const zorvane_test::Rule& r : p.rules) {
    BuilderRule br = toBuilderRule(r);
    b.addRule(br);
  }
  for (const auto& c : p.compute) b.setCompute(c.first, c.second);
  for (const auto& m : p.minimize) {
    BuilderRule br = minimizeRuleOf(m);
    b.addRule(br);
  }
}

inline void removeAll(IdList& v, uint32_t x) {
  uint32_t n = 0;
  for (uint32_t y : v) {
    if (y != x) v[n++] = y;
  }
  v.shrink(n);
}

// What the program end does with the compute statement before it
// preprocesses: a contradictory statement fails, bodies deriving a false
// atom become false (or lose the atom as a choice head). false when the
// program is inconsistent.
inline bool applyComputeFalse(ProgramBuilder& b) {
  if (b.atoms[0]->value == value_true) return false;
  for (uint32_t a : b.computeFalse) {
    BuilderAtom* atom = b.atoms[a];
    for (uint32_t id : atom->definingBodies) {
      BuilderBody* body = b.bodies[id];
      if (body->mark) continue;
      body->mark = 1;
      body->sortHeads();
      if (!body->choice) {
        if (body->value == value_true) return false;
        body->value = value_false;
        for (uint32_t h : body->heads) {
          if (h != a) removeAll(b.atoms[h]->definingBodies, id);
        }
        body->heads.clear();
      } else {
        removeAll(body->heads, a);
        if (body->heads.empty() && body->value != value_false) body->removed = 1;
      }
    }
    for (uint32_t id : atom->definingBodies) b.bodies[id]->mark = 0;
    atom->definingBodies.clear();
  }
  return true;
}

// The nodes as text, for failure messages.
inline std::string dump(const ProgramBuilder& b) {
  std::ostringstream out;
  auto lit = [](Literal x) {
    std::ostringstream o;
    if (x >> 2 == 0) {
      o << ((x & 2u) ? "F" : "T");
    } else {
      o << ((x & 2u) ? "-" : "") << "v" << (x >> 2);
    }
    return o.str();
  };
  out << "vars " << b.varTypes.size() - 1 << "\n";
  for (uint32_t i = 0; i != b.atoms.size(); ++i) {
    const BuilderAtom* a = b.atoms[i];
    out << "atom " << i << " lit " << lit(a->lit) << " value " << a->value << " fact " << a->fact
        << " defs";
    for (uint32_t d : a->definingBodies) out << " " << d;
    if (i < b.symbols.entries.size()) out << " symbol " << lit(b.symbols.entries[i].lit);
    out << "\n";
  }
  for (uint32_t i = 0; i != b.bodies.size(); ++i) {
    const BuilderBody* body = b.bodies[i];
    out << "body " << i << " kind " << body->kind() << " lit " << lit(body->lit) << " value "
        << body->value << " removed " << body->removed << " bound " << body->bound() << " {";
    for (uint32_t j = 0; j != body->size; ++j) {
      const Literal x = body->lits()[j];
      out << " " << ((x & 2u) ? "not " : "") << "x" << varOf(x);
      if (body->aggregate && body->aggregate->weights) out << "=" << body->aggregate->weights[j];
    }
    out << " } heads";
    for (uint32_t h : body->heads) out << " " << h;
    out << "\n";
  }
  return out.str();
}

// ---- the translated program -------------------------------------------------

inline bool litValue(Literal x, uint32_t assignment) {
  const uint32_t v = x >> 2;
  const bool val = v == 0 ? true : ((assignment >> (v - 1)) & 1u) != 0;
  return val != ((x & 2u) != 0);
}

struct TranslatedModel {
  uint32_t answer;     // projection onto the named atoms through the symbol table
  uint32_t assignment; // the solver variables, bit v-1 for variable v
};

class Translation {
 public:
  explicit Translation(const ProgramBuilder& b, uint32_t namedAtoms) : b_(b), named_(namedAtoms) {}

  // Every assignment of the variables 1 .. varTypes.size()-1 that is a
  // model of the completion and has no unfounded true atom.
  std::vector<TranslatedModel> models() const {
    std::vector<TranslatedModel> out;
    const uint32_t vars = b_.varTypes.size() - 1;
    if (vars > 22) {
      ADD_FAILURE() << "too many variables for brute force: " << vars;
      return out;
    }
    for (uint32_t asg = 0; asg < (1u << vars); ++asg) {
      if (!completionHolds(asg) || !founded(asg)) continue;
      uint32_t answer = 0;
      for (uint32_t a = 1; a <= named_; ++a) {
        if (litValue(b_.symbols.entries[a].lit, asg)) answer |= 1u << (a - 1);
      }
      out.push_back({answer, asg});
    }
    return out;
  }

 private:
  Literal solverLit(Literal x) const { return unmarked(b_.atoms[varOf(x)]->lit) ^ (x & 2u); }

  bool bodyContent(const BuilderBody& body, uint32_t asg) const {
    int64_t sum = 0;
    for (uint32_t i = 0; i != body.size; ++i) {
      if (!litValue(solverLit(body.lits()[i]), asg)) continue;
      sum += body.aggregate && body.aggregate->weights ? body.aggregate->weights[i] : 1;
    }
    return sum >= body.bound();
  }

  static bool forced(uint32_t value, Literal x, uint32_t asg) {
    if (value == value_true) return litValue(x, asg);
    if (value == value_false) return !litValue(x, asg);
    return true;
  }

  bool completionHolds(uint32_t asg) const {
    for (const BuilderBody* body : b_.bodies) {
      if (!forced(body->value, body->lit, asg)) return false;
      if (!hasVariable(body->lit) || body->removed) continue;
      if (litValue(body->lit, asg) != bodyContent(*body, asg)) return false;
    }
    for (const BuilderAtom* atom : b_.atoms) {
      if (!forced(atom->value, atom->lit, asg)) return false;
      if (!hasVariable(atom->lit)) continue;
      const bool a = litValue(atom->lit, asg);
      bool supported = false;
      for (uint32_t id : atom->definingBodies) {
        const BuilderBody* body = b_.bodies[id];
        if (!hasVariable(body->lit)) continue;
        const bool e = litValue(body->lit, asg);
        supported = supported || e;
        if (!body->choice && e && !a) return false;
      }
      if (a && !supported) return false;
    }
    return true;
  }

  // Least fixpoint of support over the graph: atoms with a variable and no
  // fact flag, bodies with a variable that are not removed. Nodes outside
  // the graph count as founded when true.
  bool founded(uint32_t asg) const {
    const uint32_t na = b_.atoms.size();
    const uint32_t nb = b_.bodies.size();
    std::vector<char> atomFounded(na, 0);
    std::vector<char> bodyFounded(nb, 0);
    auto atomInGraph = [&](uint32_t a) {
      return hasVariable(b_.atoms[a]->lit) && !b_.atoms[a]->fact;
    };
    for (uint32_t a = 0; a != na; ++a) {
      if (!atomInGraph(a)) atomFounded[a] = litValue(b_.atoms[a]->lit, asg);
    }
    for (uint32_t i = 0; i != nb; ++i) {
      const BuilderBody* body = b_.bodies[i];
      if (body->removed && hasVariable(body->lit)) bodyFounded[i] = litValue(body->lit, asg);
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (uint32_t i = 0; i != nb; ++i) {
        const BuilderBody* body = b_.bodies[i];
        if (bodyFounded[i] || body->removed || !hasVariable(body->lit) ||
            !litValue(body->lit, asg)) {
          continue;
        }
        int64_t sum = 0;
        for (uint32_t j = 0; j != body->size; ++j) {
          const Literal x = body->lits()[j];
          const bool ok = isNegative(x) ? litValue(solverLit(x), asg) : atomFounded[varOf(x)] != 0;
          if (ok) sum += body->aggregate && body->aggregate->weights ? body->aggregate->weights[j] : 1;
        }
        if (sum >= body->bound()) {
          bodyFounded[i] = 1;
          changed = true;
        }
      }
      for (uint32_t a = 0; a != na; ++a) {
        if (atomFounded[a] || !atomInGraph(a) || !litValue(b_.atoms[a]->lit, asg)) continue;
        for (uint32_t id : b_.atoms[a]->definingBodies) {
          if (hasVariable(b_.bodies[id]->lit) && bodyFounded[id]) {
            atomFounded[a] = 1;
            changed = true;
            break;
          }
        }
      }
    }
    for (uint32_t a = 0; a != na; ++a) {
      if (atomInGraph(a) && litValue(b_.atoms[a]->lit, asg) && !atomFounded[a]) return false;
    }
    return true;
  }

  const ProgramBuilder& b_;
  uint32_t named_;
};

}  // namespace fixtures
}  // namespace Plenk

#endif
