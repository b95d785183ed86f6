// libFuzzer target: the whole road of a rule-language program. The bytes
// are ground as a print run with --lparse does, and when that succeeds
// with at most 16 atoms and no disjunctive rule, ground again as the
// default solve run does (the solver bridge into the program builder, the
// unfounded-set check, all answers with --number=0, under one of a few
// command lines that the input's length picks) and solved. The
// answers, shown on their visible atoms, are compared with the brute-force
// answer sets of the numeric Lparse text (the test checker, which shares no
// code with zorvane). Without a minimize statement every answer set is
// found exactly once; with one, every model found is an answer set and the
// last one is optimal (the statement written last is the most important).
// A difference aborts, so the fuzzer reports it as a crash. Programs with
// t-atoms or non-Herbrand declarations are skipped: the extension decides
// them, which the checker does not know. Grounding errors end an input;
// anything else that escapes, and every sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "fuzz/rule_text_fuzz.h"
#include "fuzz/solve_fuzz.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/program_builder.h"
#include "solver/enumerator.h"
#include "solver/minimize_constraint.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "tests/support/lparse_check.h"

namespace {

using NameSet = zorvane_test::NameSet;

const std::vector<std::vector<std::string>> commandLines = {
    {},
    {"--trans-ext=all"},
    {"--trans-ext=choice", "--eq=0"},
    {"--trans-ext=weight", "--loops=shared"},
    {"--sat-prepro=yes", "--heuristic=vsids"},
};

constexpr size_t kMaxStatements = 400;
constexpr uint32_t kMaxAtoms = 16;

// The text ground into out as the application's grounding phase does;
// false after a syntax error or a grounding error.
bool groundInto(const std::string& text, NS_MALTOR::NS_OUTPUT::Output* out) {
  std::istringstream in(text);
  Plenk::NerifSolver ext(true, false, true, -1, false);
  GroundingPhase phase(GrounderOptions(), &ext);
  try {
    if (!phase.read({&in}, out)) return false;
    phase.ground();
  } catch (const MaltorException&) {
    return false;
  } catch (const Plenk::NerifError&) {
    return false;
  } catch (const GroundingTooLarge&) {
    return false;
  }
  return true;
}

// T-atom relations and non-Herbrand declarations, in any letter case.
bool usesExtension(const std::string& text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.find("nherb") != std::string::npos) return true;
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next == '=' || next == '!' || next == '<' || next == '>') return true;
  }
  return false;
}

// Whether a rule line of the numeric Lparse text is a disjunctive rule.
bool hasDisjunctiveRule(const std::string& lparse) {
  std::istringstream in(lparse);
  for (std::string line; std::getline(in, line) && line != "0";) {
    if (line.rfind("8 ", 0) == 0) return true;
  }
  return false;
}

// Every model as the names of its true atoms; the minimize enumerator, when
// there is one, does the rest.
struct Collect : Plenk::Enumerator {
  const Plenk::SymbolTable* table = nullptr;
  Plenk::Enumerator* inner = nullptr;
  std::vector<NameSet> models;
  void reportModel(Plenk::Solver& s) override {
    NameSet m;
    for (const Plenk::SymbolEntry& e : table->entries) {
      if (e.nameSize != 0 && s.isTrue(Plenk::unmarked(e.lit))) {
        m.insert(std::string(table->name(e)));
      }
    }
    models.push_back(m);
    if (inner != nullptr) inner->reportModel(s);
  }
  bool backtrackFromModel(Plenk::Solver& s) override {
    return inner != nullptr ? inner->backtrackFromModel(s) : Enumerator::backtrackFromModel(s);
  }
  bool allowRestarts() const override { return inner != nullptr ? inner->allowRestarts() : false; }
};

[[noreturn]] void differs(const char* what, size_t config, const std::string& text,
                          const std::string& lparse) {
  std::fprintf(stderr, "%s under command line %zu\nprogram:\n%s\n--lparse:\n%s", what, config,
               text.c_str(), lparse.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (asksWideInterval(data, size)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (usesExtension(text)) return 0;
  std::ostringstream printed;
  {
    BoundedWriter<NS_MALTOR::NS_OUTPUT::SmodelsOutput> writer(kMaxStatements, &printed);
    if (!groundInto(text, &writer)) return 0;
  }
  const std::string lparse = printed.str();
  if (hasDisjunctiveRule(lparse)) return 0;
  const zorvane_test::LpProgram p = zorvane_test::parseLparse(lparse);
  if (p.program.numAtoms > kMaxAtoms) return 0;

  Plenk::Solver s;
  const size_t config = size % commandLines.size();
  Application& app = applyCommandLine({"--number=0"}, commandLines[config], config, s);
  Plenk::ProgramBuilder b;
  startProgram(b, app.programSetup());
  {
    BoundedWriter<NS_MALTOR::NS_OUTPUT::PlenkOutput> bridge(kMaxStatements, &b, app.transExt);
    if (!groundInto(text, &bridge)) differs("the solve road fails to ground", config, text, lparse);
  }
  Collect found;
  solveEveryModel(b, s, app, found);

  // The brute-force answer sets, each with the names of its atoms.
  std::map<int, std::string> names;
  for (const auto& entry : p.ids) names[entry.second] = entry.first;
  auto shown = [&names](uint32_t mask) {
    NameSet m;
    for (uint32_t a : zorvane_test::atomsOf(mask)) {
      auto it = names.find(static_cast<int>(a));
      if (it != names.end()) m.insert(it->second);
    }
    return m;
  };
  const std::vector<uint32_t> answerSets = zorvane_test::stableModels(p.program);
  if (p.program.minimize.empty()) {
    std::multiset<NameSet> want, got(found.models.begin(), found.models.end());
    for (uint32_t m : answerSets) want.insert(shown(m));
    if (got != want) {
      differs(got.size() > want.size() ? "an answer found twice or invented"
                                       : "answers differ from brute force",
              config, text, lparse);
    }
    return 0;
  }
  std::vector<int64_t> best;
  const std::set<uint32_t> optimal = zorvane_test::optimalModels(p.program, false, &best);
  std::set<NameSet> all, optimalShown;
  for (uint32_t m : answerSets) all.insert(shown(m));
  for (uint32_t m : optimal) optimalShown.insert(shown(m));
  for (const NameSet& m : found.models) {
    if (all.count(m) == 0) differs("a model that is no answer set", config, text, lparse);
  }
  if (found.models.empty() != answerSets.empty()) {
    differs("answer sets missing or invented", config, text, lparse);
  }
  if (!found.models.empty() && optimalShown.count(found.models.back()) == 0) {
    differs("the last model is not optimal", config, text, lparse);
  }
  return 0;
}
