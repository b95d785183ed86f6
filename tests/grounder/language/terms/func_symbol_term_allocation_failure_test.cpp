// A function term made from a list of argument terms takes them over also
// when it fails: an allocation failure while it is being made leaves none
// of them behind.
//
// This program replaces the global operator new so that allocations fail
// on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "tests/support/term_list.h"

namespace {

// Allocations still allowed before every further one fails; -1: no limit.
long allowedAllocations = -1;

}  // namespace

// Kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (allowedAllocations == 0) throw std::bad_alloc();
  if (allowedAllocations > 0) --allowedAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using NS_MALTOR::Constant;
using NS_MALTOR::FuncSymbolTerm;
using NS_MALTOR::TermVector;
using NS_MALTOR::Value;

// A constant that counts the live ones.
struct CountedConstant : Constant {
  static int live;
  CountedConstant() : Constant(Value(Value::INT, 1)) { ++live; }
  ~CountedConstant() override { --live; }
};
int CountedConstant::live = 0;

// The term's own storage is taken before the failures start: a new
// expression that fails before the constructor runs hands nothing over.
TEST(FuncSymbolTermAllocationFailure, FailedConstructionDeletesTheArguments) {
  bool built = false;
  for (long k = 0; !built; ++k) {
    SCOPED_TRACE(k);
    TermVector args = termList({new CountedConstant(), new CountedConstant()});
    ASSERT_EQ(CountedConstant::live, 2);
    void* storage = ::operator new(sizeof(FuncSymbolTerm));
    allowedAllocations = k;
    FuncSymbolTerm* term = nullptr;
    try {
      term = ::new (storage) FuncSymbolTerm(nullptr, 0, std::move(args));
      built = true;
    } catch (const std::bad_alloc&) {
    }
    allowedAllocations = -1;
    EXPECT_EQ(CountedConstant::live, built ? 2 : 0);
    if (term != nullptr) term->~FuncSymbolTerm();
    ::operator delete(storage);
    EXPECT_EQ(CountedConstant::live, 0);
  }
}

}  // namespace
