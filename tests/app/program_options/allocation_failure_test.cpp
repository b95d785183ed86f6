// Allocation failures reach the caller as std::bad_alloc. The stream
// extraction that reads numbers catches every exception of its facets; the
// parsers must not let that turn a failed allocation into a rejected text.
//
// This program replaces the global operator new so that a test can make
// every allocation fail for a moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/program_options/value_parsers.h"

namespace {

bool failAllocations = false;

}  // namespace

void* operator new(std::size_t size) {
  if (failAllocations) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Kept out of line: inlined, the compiler would pair the free with the
// new expression at the call site and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ProgramOptions {
namespace {

// Runs parse with every allocation failing; tells whether std::bad_alloc
// came out of it.
template <class Parse>
bool allocationFailurePropagates(Parse parse) {
  bool propagated = false;
  failAllocations = true;
  try {
    parse();
  } catch (const std::bad_alloc&) {
    propagated = true;
  }
  failAllocations = false;
  return propagated;
}

TEST(AllocationFailure, PropagatesFromTheNumberParsers) {
  // Short texts fit the strings' inline buffers; the allocation that fails
  // is the one inside the stream extraction.
  double d = 0.0;
  EXPECT_TRUE(allocationFailurePropagates([&] { parseDouble("1.5", d); }));
  std::vector<double> list;
  EXPECT_TRUE(allocationFailurePropagates([&] { parseDoubleVector("1.5", list); }));
  std::vector<std::string> words;
  EXPECT_TRUE(allocationFailurePropagates([&] {
    parseStringVector("a rather long piece of text that needs the heap", words);
  }));
  // Without the failure the same texts are accepted.
  EXPECT_TRUE(parseDouble("1.5", d));
  EXPECT_EQ(d, 1.5);
}

}  // namespace
}  // namespace ProgramOptions
