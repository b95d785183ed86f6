// Every decision heuristic, alone and under each kind of lookahead, must
// leave the search complete and sound: all models of small random formulas
// are enumerated, each checked against the formula, and their number is
// compared with brute force.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "solver/heuristic_berkmin.h"
#include "solver/heuristic_vmtf.h"
#include "solver/heuristic_vsids.h"
#include "solver/lookahead.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/cnf.h"

namespace Plenk {
namespace {

using zorvane_test::Cnf;

using Factory = std::function<DecisionHeuristic*()>;

struct Named {
  std::string name;
  Factory make;
};

std::vector<Named> baseHeuristics() {
  return {
      {"berkmin", [] { return new PlenkBerkmin(0, true); }},
      {"berkmin 3 nogoods, no loops", [] { return new PlenkBerkmin(3, false); }},
      {"vmtf", [] { return new PlenkVmtf(8, false); }},
      {"vmtf move 1", [] { return new PlenkVmtf(1, true); }},
      {"vsids", [] { return new PlenkVsids(false); }},
      {"first", [] { return new SelectFirst(); }},
  };
}

// The plain heuristics, then each lookahead kind over each of them and over
// the unit choice.
std::vector<Named> allHeuristics() {
  std::vector<Named> out = baseHeuristics();
  const char* kinds[] = {"auto", "atom", "body", "hybrid"};
  for (int kind = 0; kind <= 3; ++kind) {
    std::string k = std::string("lookahead ") + kinds[kind];
    out.push_back({k + " unit", [kind] { return new Lookahead(kind, nullptr); }});
    for (const Named& h : baseHeuristics()) {
      Factory inner = h.make;
      out.push_back({k + " " + h.name, [kind, inner] {
        return new Lookahead(kind, std::unique_ptr<DecisionHeuristic>(inner()));
      }});
    }
  }
  return out;
}

struct Configuration {
  const char* name;
  bool mixedKinds;        // variables of all three kinds instead of atoms only
  bool initialLookahead;
  void (*configure)(Solver&, SolveParams&);
};

const Configuration configurations[] = {
    {"plain", false, false, nullptr},
    {"mixed kinds, initial lookahead", true, true, nullptr},
    {"mixed kinds, save progress, short restarts", true, false,
     [](Solver& s, SolveParams& p) {
       s.strategies().saveProgress = true;
       p.restartBase = 2;
       p.reduceBase = 20;
     }},
    {"no lookback", true, false, [](Solver& s, SolveParams&) { s.strategies().noLookback = 1; }},
};

// Loads f; with mixed kinds, every third variable is a body and every third
// one an atom-and-body variable. Kinds change no model.
bool load(Solver& s, const Cnf& f, const Configuration& setup) {
  for (int v = 1; v <= f.numVars; ++v) {
    Var x = s.addVar(setup.mixedKinds && v % 3 == 0 ? BODY_VAR : ATOM_VAR);
    if (setup.mixedKinds && v % 3 == 2) s.state(x).flags |= VarState::atomBodyFlag;
  }
  s.startAddConstraints();
  ClauseCreator cc(s);
  for (const zorvane_test::Clause& cl : f.clauses) {
    cc.start();
    for (int x : cl) cc.add(zorvane_test::toLit(x));
    cc.removeDuplicates();
    if (!cc.create()) return false;
  }
  return s.endAddConstraints(setup.initialLookahead);
}

std::vector<Cnf> formulas() {
  std::vector<Cnf> out;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    out.push_back(zorvane_test::random3Sat(12, 36 + 3 * static_cast<int>(seed), seed));
  }
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    out.push_back(zorvane_test::randomMixed(13, 30 + 3 * static_cast<int>(seed), 6, seed));
  }
  out.push_back(zorvane_test::pigeonhole(4, 3));
  return out;
}

TEST(HeuristicSearch, ModelCountsMatchBruteForce) {
  const std::vector<Cnf> fs = formulas();
  std::vector<uint64_t> expected;
  for (const Cnf& f : fs) expected.push_back(zorvane_test::bruteForceCount(f));
  for (const Named& h : allHeuristics()) {
    for (const Configuration& setup : configurations) {
      for (size_t i = 0; i != fs.size(); ++i) {
        Solver s;
        s.strategies().setHeuristic(std::unique_ptr<DecisionHeuristic>(h.make()));
        SolveParams p;
        if (setup.configure) setup.configure(s, p);
        zorvane_test::CheckingEnumerator en(fs[i]);
        p.enumerator = &en;
        if (load(s, fs[i], setup)) solve(s, 0, p);
        const std::string where = h.name + " / " + setup.name + " / formula " + std::to_string(i);
        EXPECT_EQ(en.models.size(), expected[i]) << where;
        EXPECT_EQ(en.bad, 0) << where;
        EXPECT_EQ(en.duplicates, 0) << where;
        EXPECT_EQ(s.decisionLevel(), 0u) << where;
      }
    }
  }
}

// Verdicts on formulas too large for brute force agree with the solver's
// default heuristic.
TEST(HeuristicSearch, VerdictsOnLargerFormulas) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Cnf f = zorvane_test::random3Sat(60, 250 + 5 * static_cast<int>(seed), seed);
    bool expected;
    {
      Solver s;
      SolveParams p;
      expected = zorvane_test::load(s, f) && solve(s, 1, p);
    }
    for (const Named& h : allHeuristics()) {
      Solver s;
      s.strategies().setHeuristic(std::unique_ptr<DecisionHeuristic>(h.make()));
      SolveParams p;
      zorvane_test::CheckingEnumerator en(f);
      p.enumerator = &en;
      bool sat = load(s, f, configurations[1]) && solve(s, 1, p);
      EXPECT_EQ(sat, expected) << h.name << " seed " << seed;
      EXPECT_EQ(en.models.size(), sat ? 1u : 0u) << h.name << " seed " << seed;
      EXPECT_EQ(en.bad, 0) << h.name << " seed " << seed;
    }
  }
}

}  // namespace
}  // namespace Plenk
