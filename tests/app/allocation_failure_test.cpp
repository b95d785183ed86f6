// Running out of memory during option handling is no option error: the
// parse driver lets std::bad_alloc through to the entry point's
// out-of-memory report.
//
// This program replaces the global operator new so that a test can make
// every allocation fail for a moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/program_options/program_options.h"

namespace {

bool failAllocations = false;

}  // namespace

void* operator new(std::size_t size) {
  if (failAllocations) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// The library frees what the nothrow form gives (temporary buffers of
// std::stable_sort) with the sized delete below: it must come from malloc as
// well.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failAllocations) return nullptr;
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

}  // namespace
