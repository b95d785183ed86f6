// Every road through the system gives the same answers: random small
// rule-language programs of every statement form are solved directly
// (zorvane 0 FILE), printed as numeric Lparse and solved from that
// (zorvane --lparse FILE | zorvane --plenk 0), printed as plain ground
// text and solved from that (zorvane --text FILE | zorvane --ground 0; only
// without min and max aggregates, which that reader does not read back),
// the Lparse output is solved by brute force, and the ASPils output of every
// normal form that takes the program (zorvane --aspils=N FILE) is read back
// and solved by a brute force of its own. Incremental programs are ground
// for a fixed number of steps on every road. The answer sets (as the
// multisets of the shown atoms) and, with optimize statements, the optimum
// and the optimal answer sets must agree on every road. Programs with
// conditional literals, count and sum aggregates, pools and #domain must
// moreover have the answer sets of a naive reference of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_binary.h"
#include "tests/support/aspils_check.h"
#include "tests/support/lparse_check.h"
#include "tests/support/random_conditional_program.h"
#include "tests/support/random_program.h"
#include "tests/support/random_rule_program.h"
#include "tests/support/stable_models.h"

namespace {

using zorvane_test::AnswerSet;
using zorvane_test::RunResult;
using zorvane_test::runZorvane;
using zorvane_test::TempDir;

using Values = std::vector<int64_t>;

// The brute force enumerates the reduct atoms of the Lparse output.
constexpr uint32_t kMaxGuessed = 16;

// What the brute force finds in numeric Lparse text: every answer set by
// its shown atoms, with its optimization values as the solver prints them
// (the statement written last first).
struct Reference {
  std::vector<AnswerSet> answers;
  std::vector<Values> values;
};

bool bruteForce(const std::string& lparse, Reference* ref) {
  const zorvane_test::LpProgram lp = zorvane_test::parseLparse(lparse);
  std::vector<uint32_t> models;
  if (!zorvane_test::stableModelsByGuess(lp.program, kMaxGuessed, &models)) return false;
  for (uint32_t m : models) {
    AnswerSet shown;
    for (const auto& entry : lp.ids) {
      if (zorvane_test::inSet(m, static_cast<uint32_t>(entry.second))) shown.insert(entry.first);
    }
    ref->answers.push_back(shown);
    const Values c = zorvane_test::costs(lp.program, m);
    ref->values.emplace_back(c.rbegin(), c.rend());
  }
  return true;
}

// What a solving run printed: each answer and the optimization values
// printed after it (none without optimize statements).
struct Printed {
  std::vector<AnswerSet> answers;
  std::vector<Values> values;
};

Printed printedOf(const std::string& out) {
  Printed p;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Answer: ", 0) == 0) {
      std::getline(in, line);
      std::istringstream atoms(line);
      AnswerSet set;
      for (std::string a; atoms >> a;) set.insert(a);
      p.answers.push_back(set);
      p.values.emplace_back();
    } else if (line.rfind("Optimization: ", 0) == 0 && !p.values.empty()) {
      std::istringstream values(line.substr(14));
      for (int64_t v; values >> v;) p.values.back().push_back(v);
    }
  }
  return p;
}

std::vector<AnswerSet> sorted(std::vector<AnswerSet> sets) {
  std::sort(sets.begin(), sets.end());
  return sets;
}

std::string show(const std::vector<AnswerSet>& sets) { return zorvane_test::showAnswerSets(sets); }

std::string show(const Values& v) {
  std::string s;
  for (int64_t x : v) s += std::to_string(x) + " ";
  return s;
}

// The answer sets of least value (all of them without optimize
// statements) and that value.
std::vector<AnswerSet> optimal(const Reference& ref, Values* best) {
  std::vector<AnswerSet> out;
  best->clear();
  for (size_t i = 0; i != ref.answers.size(); ++i) {
    if (out.empty() || ref.values[i] < *best) {
      out.clear();
      *best = ref.values[i];
    }
    if (ref.values[i] == *best) out.push_back(ref.answers[i]);
  }
  return sorted(out);
}

// A solving run ends with exit code 1 and reports no error.
void expectSolved(const RunResult& r, const std::string& road, const std::string& program) {
  EXPECT_EQ(r.exitCode, 1) << road << "\n" << program << r.err;
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << road << "\n" << program << r.err;
}

// The answers of one road against the reference: without optimization all
// answer sets; with it (the run enumerating all optimal models) every
// printed answer is an answer set, the last value is the optimum and the
// answers of that value are the optimal answer sets.
void expectRoadAgrees(const Printed& road, const Reference& ref, bool optimize, const std::string& name,
                      const std::string& program) {
  SCOPED_TRACE(name + "\n" + program);
  if (!optimize) {
    EXPECT_EQ(show(sorted(road.answers)), show(sorted(ref.answers)));
    return;
  }
  Values best;
  const std::vector<AnswerSet> optima = optimal(ref, &best);
  if (optima.empty()) {
    EXPECT_TRUE(road.answers.empty()) << show(road.answers);
    return;
  }
  ASSERT_FALSE(road.answers.empty());
  const std::vector<AnswerSet> all = sorted(ref.answers);
  std::vector<AnswerSet> found;
  for (size_t i = 0; i != road.answers.size(); ++i) {
    EXPECT_TRUE(std::binary_search(all.begin(), all.end(), road.answers[i])) << show({road.answers[i]});
    if (road.values[i] == road.values.back()) found.push_back(road.answers[i]);
  }
  EXPECT_EQ(show(road.values.back()), show(best));
  EXPECT_EQ(show(sorted(found)), show(optima));
}

// The numeric Lparse format has no negative weights: its writer moves a
// negative optimize weight w onto the literal's complement as -w, which
// raises every value of that statement by -w. The solver bridge keeps the
// weights, so the roads through it print values lower by these offsets:
// per minimize or maximize line of the plain ground text, the sum of its
// negative weights' magnitudes, the statement written last first.
Values optimizeOffsets(const std::string& text) {
  Values offsets;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("minimize [", 0) != 0 && line.rfind("maximize [", 0) != 0) continue;
    int64_t offset = 0;
    for (size_t at = line.find(" = "); at != std::string::npos; at = line.find(" = ", at + 3)) {
      const int64_t w = std::stoll(line.substr(at + 3));
      if (w < 0) offset -= w;
    }
    offsets.push_back(offset);
  }
  std::reverse(offsets.begin(), offsets.end());
  return offsets;
}

// The reference with every value lowered by the offsets.
Reference shifted(Reference ref, const Values& offsets) {
  for (Values& v : ref.values) {
    for (size_t i = 0; i != v.size() && i != offsets.size(); ++i) v[i] -= offsets[i];
  }
  return ref;
}

// The ASPils brute force guesses at most what the Lparse one guesses: the
// bound atoms of the conversion are aggregate parts there, and the atoms
// under "not" in integrity constraints are not guessed.
constexpr uint32_t kMaxAspilsGuessed = kMaxGuessed;

// How the ASPils roads went: programs read back in some normal form, the
// normal forms that refused a program, and the outputs whose auxiliary
// atoms took them past the brute force (not compared).
struct AspilsTally {
  uint32_t read = 0, refused = 0, tooLarge = 0;
};

// The ASPils output of every normal form: read back and solved where the
// form takes the program, its answer sets (all of them, and the optimal
// ones) those of the reference; refused exactly where the program read
// in form 7 has what the form does not take.
void checkAspilsRoads(const std::string& text, const std::vector<std::string>& grounding,
                      const Reference& ref, bool optimize, AspilsTally* tally) {
  zorvane_test::AspilsProgram full;
  for (int nf = 7; nf >= 1; --nf) {
    const std::string road = "--aspils=" + std::to_string(nf);
    std::vector<std::string> args = grounding;
    args.insert(args.begin(), road);
    const RunResult r = runZorvane(args);
    SCOPED_TRACE(road + "\n" + text + "\n" + r.out);
    if (nf != 7 && zorvane_test::aspilsRefuses(full, nf)) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find("\nmaltor "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(" not allowed "), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("\n0 0 0\n"), std::string::npos);
      ++tally->refused;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    zorvane_test::AspilsProgram read;
    ASSERT_EQ(zorvane_test::readAspils(r.out, &read), "");
    if (nf == 7) full = read;
    zorvane_test::AspilsAnswers answers;
    std::string why;
    if (!zorvane_test::aspilsAnswerSets(read, kMaxAspilsGuessed, &answers, &why)) {
      // The normal forms' auxiliary atoms can take a program that the
      // Lparse road compared past the brute force.
      ++tally->tooLarge;
      continue;
    }
    ++tally->read;
    EXPECT_EQ(show(sorted(answers.answers)), show(sorted(ref.answers)));
    if (optimize) {
      // The values differ from the reference's by a constant per
      // statement (maximize statements and negative weights are written
      // as they are); the optimal answer sets are the same.
      Values best, refBest;
      EXPECT_EQ(show(optimal({answers.answers, answers.values}, &best)), show(optimal(ref, &refBest)));
    }
  }
}

// Runs every road on the program in file; false when its Lparse output is
// too large for the brute force (nothing is compared then).
bool checkEveryRoad(const zorvane_test::RuleProgramText& program, const std::string& file,
                    AspilsTally* aspils) {
  const std::string& text = program.text;
  // The options of every run that grounds the file, and the file.
  auto grounding = [&](std::vector<std::string> args) {
    if (program.steps >= 0) args.push_back("--ifixed=" + std::to_string(program.steps));
    args.push_back(file);
    return args;
  };
  const RunResult lparse = runZorvane(grounding({"--lparse"}));
  EXPECT_EQ(lparse.exitCode, 0) << text << lparse.err;
  Reference ref;
  if (lparse.exitCode != 0 || !bruteForce(lparse.out, &ref)) return false;

  const RunResult ground = runZorvane(grounding({"--text"}));
  EXPECT_EQ(ground.exitCode, 0) << text << ground.err;
  const Reference bridged = shifted(ref, optimizeOffsets(ground.out));

  std::vector<std::string> solve = {"0"};
  if (program.optimize) solve.push_back("--opt-all");
  const RunResult solved = runZorvane(grounding(solve));
  expectSolved(solved, "direct", text);
  expectRoadAgrees(printedOf(solved.out), bridged, program.optimize, "direct", text);

  std::vector<std::string> plenk = solve;
  plenk.insert(plenk.begin(), "--plenk");
  const RunResult fromLparse = runZorvane(plenk, &lparse.out);
  expectSolved(fromLparse, "--lparse | --plenk", text);
  expectRoadAgrees(printedOf(fromLparse.out), ref, program.optimize, "--lparse | --plenk",
                   text + lparse.out);

  if (program.optimize) {
    // Without --opt-all the run improves until the optimum.
    const RunResult plain = runZorvane(grounding({"0"}));
    expectSolved(plain, "direct without --opt-all", text);
    const Printed printed = printedOf(plain.out);
    Values best;
    if (!optimal(bridged, &best).empty()) {
      EXPECT_FALSE(printed.values.empty()) << text;
      if (!printed.values.empty()) {
        EXPECT_EQ(show(printed.values.back()), show(best)) << text;
      }
    }
  }

  checkAspilsRoads(text, grounding({}), ref, program.optimize, aspils);

  if (program.minMax) return true;
  std::vector<std::string> fromText = solve;
  fromText.insert(fromText.begin(), "--ground");
  const RunResult fromGround = runZorvane(fromText, &ground.out);
  expectSolved(fromGround, "--text | --ground", text + ground.out);
  expectRoadAgrees(printedOf(fromGround.out), bridged, program.optimize, "--text | --ground",
                   text + ground.out);
  return true;
}

// Runs count random programs of the shape on every road; minMaxEvery:
// every how many programs may have min and max aggregates.
void checkRandomPrograms(uint32_t seed, uint32_t count, zorvane_test::RuleProgramShape shape,
                         uint32_t minMaxEvery) {
  const uint32_t used = zorvane_test::randomSeed(seed);
  SCOPED_TRACE("random seed " + std::to_string(used));
  std::mt19937 rng(used);
  TempDir dir;
  uint32_t run = 0, skipped = 0, textRoads = 0, optimizing = 0, incremental = 0;
  AspilsTally aspils;
  for (uint32_t round = 0; run < count; ++round) {
    if (::testing::Test::HasFailure()) break;  // one failing program is enough to read
    ASSERT_LT(round, 4 * count) << "too many programs exceed the brute force";
    shape.minMax = round % minMaxEvery == 0;
    const zorvane_test::RuleProgramText program = zorvane_test::randomRuleProgram(rng, shape);
    const std::string file = dir.write("p" + std::to_string(round) + ".lp", program.text);
    if (!checkEveryRoad(program, file, &aspils)) {
      ++skipped;
      continue;
    }
    ++run;
    optimizing += program.optimize ? 1 : 0;
    textRoads += program.minMax ? 0 : 1;
    incremental += program.steps >= 0 ? 1 : 0;
  }
  std::printf("[ programs ] %u run (%u with optimization, %u incremental, %u also as text), %u skipped "
              "as too large; %u ASPils outputs read back, %u refused, %u too large\n",
              run, optimizing, incremental, textRoads, skipped, aspils.read, aspils.refused,
              aspils.tooLarge);
}

TEST(EveryRoad, RandomProgramsAgreeOnEveryRoad) {
  zorvane_test::RuleProgramShape shape;
  shape.incrementalPercent = 15;
  checkRandomPrograms(20261227, zorvane_test::scaledRandomCount(60), shape, 3);
}

// More aggregates in bodies, mostly without min and max, so that the
// normal forms 3 to 5 take many of them.
TEST(EveryRoad, RandomAggregateProgramsAgreeOnEveryRoad) {
  zorvane_test::RuleProgramShape shape;
  shape.extraAggregatePercent = 45;
  shape.incrementalPercent = 10;
  checkRandomPrograms(20261228, zorvane_test::scaledRandomCount(40), shape, 5);
}

// Programs with conditional literals, count and sum aggregates over
// elements with local variables, pools and #domain: every road agrees, and
// the direct solve run prints exactly the answer sets of the naive
// reference (which shares nothing with the grounder).
TEST(EveryRoad, RandomConditionalProgramsHaveTheReferenceAnswerSets) {
  namespace conditional = zorvane_test::conditional;
  TempDir dir;
  AspilsTally aspils;
  const uint32_t count = zorvane_test::scaledRandomCount(30);
  uint32_t run = 0, seed = 0;
  while (run < count) {
    if (HasFailure()) break;  // one failing program is enough to read
    ++seed;
    ASSERT_LT(seed, 4 * count) << "too many programs exceed the brute force";
    const uint32_t used = zorvane_test::randomSeed(seed);
    SCOPED_TRACE("random seed " + std::to_string(used));
    const conditional::Program program = conditional::Generator(used).next();
    const std::optional<std::set<AnswerSet>> expected = conditional::Reference(program).answerSets(14);
    if (!expected) continue;
    const zorvane_test::RuleProgramText rule{conditional::text(program), false, false};
    const std::string file = dir.write("c" + std::to_string(seed) + ".lp", rule.text);
    const RunResult solved = runZorvane({"0", file});
    expectSolved(solved, "direct", rule.text);
    EXPECT_EQ(show(sorted(printedOf(solved.out).answers)),
              show(std::vector<AnswerSet>(expected->begin(), expected->end())))
        << "seed " << used << "\n" << rule.text;
    if (checkEveryRoad(rule, file, &aspils)) ++run;
  }
  std::printf("[ programs ] %u run on every road, %u skipped as too large; %u ASPils outputs read "
              "back, %u refused, %u too large\n",
              run, seed - run, aspils.read, aspils.refused, aspils.tooLarge);
}

TEST(EveryRoad, FixedProgramsAgreeOnEveryRoad) {
  const zorvane_test::RuleProgramText cases[] = {
      // Negative optimize weights: the Lparse output puts them on the
      // complements; the roads through the solver bridge keep them.
      {"a :- not b. b :- not a. maximize [a = -2, b = 1].", false, true},
      {"{p(1..2)}. minimize [p(X) : d(X) = -X, not p(1) = -1]. d(1..2). #hide d/1.", false, true},
      // Two priorities, the one written last first.
      {"{a, b, c}. :- not a, not b. minimize {a, c}. maximize [b = 2, c = 1].", false, true},
      // Extremum values of empty and fact-only sets.
      {"{p(1..2)}. d(1..2). v(N) :- N = max [p(X) : d(X) = X]. w(N) :- N = min [d(X) : d(X) = X].",
       true, false},
      // Sums with negative weights and bounds in heads and bodies.
      {"{p(1..3)}. a :- -1 [p(1) = -2, p(2) = 1, not p(3) = -1] 0. -1 [p(1) = -1, p(2) = -1] -1.",
       false, false},
      // A negative weight and an upper bound only: no lower bound holds.
      {"a :- not na. na :- not a. b :- not nb. nb :- not b. x :- [a = -1, b = 2] 1.", false, false},
      // Classical negation makes a constraint of p(1) and -p(1).
      {"{p(1), -p(1), -q}. r :- not -q. #hide -p/1.", false, false},
  };
  TempDir dir;
  int n = 0;
  AspilsTally aspils;
  for (const zorvane_test::RuleProgramText& c : cases) {
    EXPECT_TRUE(checkEveryRoad(c, dir.write("f" + std::to_string(n++) + ".lp", c.text), &aspils)) << c.text;
  }
  EXPECT_EQ(aspils.tooLarge, 0u) << "a fixed program's ASPils output is past the brute force";
}

TEST(EveryRoad, DisjunctiveHeadsAreRefusedOnEveryRoad) {
  TempDir dir;
  const std::string file = dir.write("p.lp", "{c}. a | b :- not c.");
  const std::string refusal = "\nmaltor Error: sorry plenk cannot handle disjunctive rules!\n";
  const RunResult direct = runZorvane({"0", file});
  EXPECT_EQ(direct.exitCode, 1);
  EXPECT_NE(direct.err.find(refusal), std::string::npos) << direct.err;
  const RunResult text = runZorvane({"--text", file});
  EXPECT_NE(text.out.find("\na | b :- not c.\n"), std::string::npos) << text.out;
  const RunResult fromText = runZorvane({"--ground", "0"}, &text.out);
  EXPECT_EQ(fromText.exitCode, 1);
  EXPECT_NE(fromText.err.find(refusal), std::string::npos) << fromText.err;
  // The Lparse output has a disjunctive rule line, which the reader refuses.
  const RunResult lparse = runZorvane({"--lparse", file});
  EXPECT_NE(lparse.out.find("\n8 2 "), std::string::npos) << lparse.out;
  const RunResult fromLparse = runZorvane({"--plenk", "0"}, &lparse.out);
  EXPECT_EQ(fromLparse.exitCode, 1);
  EXPECT_NE(fromLparse.err.find("Error(2): Unsupported rule type!"), std::string::npos) << fromLparse.err;
  EXPECT_EQ(direct.out + fromText.out + fromLparse.out, "");
}

}  // namespace
