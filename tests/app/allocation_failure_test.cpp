// Running out of memory during option handling is no option error: the
// parse driver lets std::bad_alloc through to the entry point's
// out-of-memory report. Running out of it anywhere in the grounding phase
// leaves nothing freed twice or lost (the sanitizer build checks).
//
// This program replaces the global operator new so that a test can make
// every allocation fail for a moment, or every one after the first k.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/program_options/program_options.h"
#include "grounder/output/text_writer.h"

namespace {

bool failAllocations = false;
// Allocations still allowed before every further one fails; -1: no limit.
long allowedAllocations = -1;

bool nextAllocationFails() {
  if (failAllocations || allowedAllocations == 0) return true;
  if (allowedAllocations > 0) --allowedAllocations;
  return false;
}

}  // namespace

void* operator new(std::size_t size) {
  if (nextAllocationFails()) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// The library frees what the nothrow form gives (temporary buffers of
// std::stable_sort) with the sized delete below: it must come from malloc as
// well.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nextAllocationFails()) return nullptr;
  return std::malloc(size ? size : 1);
}

// Kept out of line: inlined, the compiler would pair the free with the
// new expression at the call site and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

}  // namespace
