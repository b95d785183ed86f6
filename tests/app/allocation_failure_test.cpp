// Running out of memory during option handling is no option error: the
// parse driver lets std::bad_alloc through to the entry point's
// out-of-memory report. Running out of it at any allocation of a run (the
// rule language ground into each writer or into the solver, ground text
// read into a writer or into the solver) ends the run with std::bad_alloc
// and leaves nothing lost (the live allocations counted here return to
// their number before the run) and nothing freed twice (the sanitizer build
// checks).
//
// This program replaces the global operator new so that a test can make
// every allocation fail for a moment, or every one after the first k.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/program_options/program_options.h"
#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "grounder/language/lparse_converter.h"
#include "grounder/output/aspils_writer.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/solver_bridge.h"
#include "grounder/output/text_writer.h"
#include "logic_program/program_builder.h"
#include "solver/enumerator.h"
#include "solver/solve.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace {

bool failAllocations = false;
// Allocations still allowed before every further one fails; -1: no limit.
long allowedAllocations = -1;
// Blocks taken and not yet given back.
long liveAllocations = 0;

bool nextAllocationFails() {
  if (failAllocations || allowedAllocations == 0) return true;
  if (allowedAllocations > 0) --allowedAllocations;
  return false;
}

void* allocate(std::size_t size) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (p != nullptr) ++liveAllocations;
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  --liveAllocations;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (nextAllocationFails()) throw std::bad_alloc();
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}

// The library frees what the nothrow form gives (temporary buffers of
// std::stable_sort) with the sized delete below: it must come from malloc as
// well.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nextAllocationFails()) return nullptr;
  return allocate(size);
}

// Kept out of line: inlined, the compiler would pair the free with the
// new expression at the call site and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { release(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { release(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

TEST(AllocationFailure, ParseOptionsPassesBadAllocThrough) {
  Application app;
  ProgramOptions::OptionValues store;
  std::ostringstream out;
  char program[] = "zorvane";
  char* argv[] = {program, nullptr};
  bool propagated = false;
  bool result = true;
  failAllocations = true;
  try {
    result = app.parseOptions(1, argv, out, store);
  } catch (const std::bad_alloc&) {
    propagated = true;
  }
  failAllocations = false;
  EXPECT_TRUE(propagated);
  EXPECT_TRUE(result);
  EXPECT_EQ(app.errorText, "");
  // Without the failure the same command line parses.
  char* again[] = {program, nullptr};
  EXPECT_TRUE(app.parseOptions(1, again, out, store));
}

// The grounding phase of a run with k allocations allowed, for k = 0, 1,
// ... until it succeeds: each shorter run ends with bad_alloc, and whatever
// it had built is released once. The rule's body is sorted into binder
// order while allocations can fail.
TEST(AllocationFailure, GroundingReleasesWhatItBuiltWhenMemoryRunsOut) {
  const std::string file =
      testing::TempDir() + "zorvane-allocation-" + std::to_string(getpid()) + ".lp";
  std::ofstream(file) << "e(1,2). e(2,3). p(X) :- e(X,Y), e(Y,Z).\n";
  std::string printed;
  for (long k = 0;; ++k) {
    SCOPED_TRACE(k);
    std::ostringstream text;
    bool failed = false;
    {
      Application app;
      app.files.push_back(file);
      NS_MALTOR::NS_OUTPUT::LparseOutput out(&text);
      allowedAllocations = k;
      try {
        app.ground(&out);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      allowedAllocations = -1;
    }
    if (!failed) {
      printed = text.str();
      break;
    }
    ASSERT_LT(k, 100000);
  }
  std::remove(file.c_str());
  EXPECT_EQ(printed, "e(1,2).\ne(2,3).\np(1).\n");
}

// ---- every allocation of a run ---------------------------------------------

// Small programs that together reach the rule language's terms, pools,
// ranges, arithmetic, aggregates and conditionals, choices and
// disjunctions, classical negation, #domain, optimize and compute
// statements, and t-atoms over f-terms.
const char* const termsProgram = R"(#const n = 3 * 2 - 1.
num(1..n). q(a;b;f(c,"s")).
p(X+1, X*2, X/2, X mod 2, abs(0-X), X ? 1, X ^ 3, X & 1, ~X) :- num(X).
r(-1..2). s(X) :- num(X), X != 2, X < 4, Y = X + 1, Y >= 2.
t(f(X), g(h(X),a)) :- q(X).
u(X, Y) :- r(X), r(Y), X < Y, num(Y).
v(f(X;Y), 1..2) :- u(X, Y), X > 0.
)";

const char* const aggregatesProgram = R"(item(1..4). w(1,3). w(2,1). w(3,2). w(4,5).
1 { in(X) : item(X) } 2.
heavy :- 6 [ in(X) : w(X,W) = W ].
few :- count { in(X) : item(X) } 1.
total(S) :- S = sum [ in(X) : w(X,W) = W ], item(S).
low :- min [ in(X) : w(X,W) = W ] 2.
high :- max [ in(X) : w(X,W) = W ] 4.
all :- in(X) : item(X).
{ pick(X) : w(X,1) } :- few.
a | b :- not c.
-d :- not d. d :- not -d.
)";

const char* const optimizeProgram = R"(#domain node(A;B).
node(a). node(b).
link(A,B) :- A != B.
v(1..3). e(1,2). e(2,3).
in(X) :- v(X), not out(X). out(X) :- v(X), not in(X).
:- e(X,Y), not in(X), not in(Y).
minimize { in(X) : v(X) }.
maximize [ out(X) : v(X) = X ].
compute 2 { not out(1) }.
#hide.
#show in/1, link/2.
)";

const char* const tatomsProgram = R"(#nherb f/1, g.
#show nherb f/1.
d(1..2).
f(X) #= X + 1 :- d(X).
p(X) :- d(X), f(X) #> 1, g #!= 3, f(1) #<= f(2), g #>= 0, g #< 9.
g #= 9. :- d(X), f(X) #= g.
r(X) :- d(X), X #< 2.
#hide nherb.
)";

// Ground plain text for the ground-text reader.
const char* const groundProgram = R"(#show p/1, q(X,Y), -r, c, d, e, f.
p(1). q(a,"b").
-r :- p(1), not q(a,"b").
c :- not d.
d :- not c.
{ e, f } :- c.
1 [ e = 2, f ] 2.
g :- 1 count { e, not f }.
h :- [ e = 2, not f ] 3.
:- e, f, g.
minimize [ e, f = 3 ].
compute { not f }.
)";

std::vector<std::istream*> streamsOf(std::istringstream& in) { return {&in}; }

std::unique_ptr<Plenk::NerifSolver> newExtension() {
  return std::make_unique<Plenk::NerifSolver>(true, false, true, -1, false);
}

// The rule language ground into a writer; gives what it wrote.
template <class Writer, class... Args>
std::string groundInto(const std::string& program, Args... args) {
  std::istringstream in(program);
  std::ostringstream text;
  std::ostringstream errors;
  std::unique_ptr<Plenk::NerifSolver> ext = newExtension();
  Writer out(&text, args...);
  GroundingPhase phase(GrounderOptions(), ext.get());
  if (!phase.read(streamsOf(in), &out, &errors)) return "parse failed: " + errors.str();
  phase.ground();
  return text.str();
}

std::string textRun(const std::string& program) {
  return groundInto<NS_MALTOR::NS_OUTPUT::LparseOutput>(program);
}
std::string lparseRun(const std::string& program) {
  return groundInto<NS_MALTOR::NS_OUTPUT::SmodelsOutput>(program);
}
std::string aspilsRun(const std::string& program) {
  return groundInto<NS_MALTOR::NS_OUTPUT::PilsOutput>(program, 0);
}

// The program builder filled by fill (from the bridge and the extension,
// or null, that it is handed), ended into a solver with the extension and
// every model enumerated; gives the number of models.
template <class Fill>
std::string solveRun(bool withExtension, Fill fill) {
  // The extension and the enumerator go before the solver.
  Plenk::Solver solver;
  std::unique_ptr<Plenk::NerifSolver> extension = withExtension ? newExtension() : nullptr;
  Plenk::SymbolTable symbols;
  std::unique_ptr<Plenk::Enumerator> enumerator;
  ProgramSetup setup;
  bool r = false;
  {
    Plenk::ProgramBuilder builder;
    startProgram(builder, setup);
    NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(&builder, 0);
    std::string failure = fill(bridge, extension.get());
    if (!failure.empty()) return failure;
    r = endProgram(builder, solver, extension.get(), setup, symbols, enumerator);
  }
  if (!r) return "no answer";
  Plenk::SolveParams params;
  if (enumerator) params.enumerator = enumerator.get();
  Plenk::solve(solver, 0, params);
  return std::to_string(params.enumerator->numModels(solver)) + " models";
}

std::string groundSolveRun(const std::string& program) {
  return solveRun(true, [&](NS_MALTOR::NS_OUTPUT::Output& bridge,
                            Plenk::NerifSolver* ext) -> std::string {
    std::istringstream in(program);
    std::ostringstream errors;
    GroundingPhase phase(GrounderOptions(), ext);
    if (!phase.read(streamsOf(in), &bridge, &errors)) return "parse failed: " + errors.str();
    phase.ground();
    return "";
  });
}

// Ground text read into a writer or into the solver.
std::string readTextRun(const std::string& program) {
  std::istringstream in(program);
  std::ostringstream text;
  NS_MALTOR::NS_OUTPUT::LparseOutput out(&text);
  NS_MALTOR::LparseConverter converter(streamsOf(in));
  if (!converter.parse(&out)) return "parse failed";
  return text.str();
}
std::string readSolveRun(const std::string& program) {
  return solveRun(false, [&](NS_MALTOR::NS_OUTPUT::Output& bridge, Plenk::NerifSolver*) -> std::string {
    std::istringstream in(program);
    NS_MALTOR::LparseConverter converter(streamsOf(in));
    return converter.parse(&bridge) ? "" : "parse failed";
  });
}

struct Road {
  const char* name;
  std::string (*run)(const std::string& program);
  const char* programName;
  const char* program;
};

std::ostream& operator<<(std::ostream& os, const Road& road) {
  return os << road.name << "/" << road.programName;
}

// What a run prints, or the message of the error that ends it; bad_alloc
// passes through.
std::string outcome(const Road& road) {
  try {
    return road.run(road.program);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

class EveryAllocationFails : public testing::TestWithParam<Road> {};

// The run once without failures (which also makes the caches and pools that
// stay to the end of the process), then once with the k-th allocation
// failing for every k = 0, 1, ... until a run gets through: each earlier run
// ends with bad_alloc and no block that it took stays taken. The run that
// gets through ends as the first one did, and leaves nothing either.
TEST_P(EveryAllocationFails, RunEndsWithBadAllocAndReleasesEverything) {
  const Road& road = GetParam();
  const std::string expected = outcome(road);
  ASSERT_EQ(expected.find("parse failed"), std::string::npos) << expected;
  // The first few failing runs that leave blocks taken or end otherwise.
  std::vector<std::string> problems;
  bool endsAsExpected = false;
  long k = 0;
  for (;; ++k) {
    bool failed = false;
    const long before = liveAllocations;
    allowedAllocations = k;
    try {
      // The result goes before the count is read.
      endsAsExpected = outcome(road) == expected;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allowedAllocations = -1;
    const long after = liveAllocations;
    if (after != before) {
      problems.push_back("allocation " + std::to_string(k) + ": " + std::to_string(after - before) +
                         " blocks stay taken");
    }
    if (!failed) break;
    if (problems.size() >= 20) break;
  }
  std::string report;
  for (const std::string& p : problems) report += p + "\n";
  EXPECT_TRUE(problems.empty()) << report;
  if (problems.size() < 20) {
    EXPECT_TRUE(endsAsExpected) << "after " << k << " allocations: " << outcome(road);
  }
}

const Road roads[] = {
    {"Text", textRun, "Terms", termsProgram},
    {"Text", textRun, "Aggregates", aggregatesProgram},
    {"Text", textRun, "Optimize", optimizeProgram},
    {"Text", textRun, "TAtoms", tatomsProgram},
    {"Lparse", lparseRun, "Terms", termsProgram},
    {"Lparse", lparseRun, "Aggregates", aggregatesProgram},
    {"Lparse", lparseRun, "Optimize", optimizeProgram},
    {"Lparse", lparseRun, "TAtoms", tatomsProgram},
    {"Aspils", aspilsRun, "Terms", termsProgram},
    {"Aspils", aspilsRun, "Aggregates", aggregatesProgram},
    {"Aspils", aspilsRun, "Optimize", optimizeProgram},
    {"Aspils", aspilsRun, "TAtoms", tatomsProgram},
    {"Solve", groundSolveRun, "Terms", termsProgram},
    {"Solve", groundSolveRun, "Aggregates", aggregatesProgram},
    {"Solve", groundSolveRun, "Optimize", optimizeProgram},
    {"Solve", groundSolveRun, "TAtoms", tatomsProgram},
    {"GroundText", readTextRun, "Ground", groundProgram},
    {"GroundTextSolve", readSolveRun, "Ground", groundProgram},
};

INSTANTIATE_TEST_SUITE_P(Roads, EveryAllocationFails, testing::ValuesIn(roads),
                         [](const testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.name) + "_" + info.param.programName;
                         });

}  // namespace
