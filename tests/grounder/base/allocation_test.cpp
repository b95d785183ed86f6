// Interning and Domain insertion are hot paths of grounding: a key that is
// already stored must cost no allocation, and an allocation that fails while
// a new key is stored must leave the table and its vector consistent.
//
// This program replaces the global operator new to count allocations and
// to make them fail on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "grounder/base/domain.h"
#include "grounder/base/global_storage.h"

namespace {

long allocations = 0;
// Allocations still allowed before every further one fails; -1: no limit.
long allowedAllocations = -1;

}  // namespace

// All kept out of line: inlined, the compiler would pair malloc and free with
// the new and delete expressions at the call sites and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (allowedAllocations == 0) throw std::bad_alloc();
  if (allowedAllocations > 0) --allowedAllocations;
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using NS_MALTOR::Domain;
using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;

TEST(GrounderAllocation, StoredKeysCostNoAllocation) {
  GlobalStorage s;
  const std::string text("a_name_longer_than_the_small_string_buffer");
  int name = s.internString(text);
  int p = s.internPredicate(name, 2);
  Domain* d = s.getDomain(p);
  const ValueVector tuple{Value(Value::INT, 1), Value(Value::STRING, name)};
  d->addAtom(tuple);
  d->addFact(tuple);
  int symbol = s.internFuncSymbol(name, tuple);

  long before = allocations;
  EXPECT_EQ(s.internString(text), name);
  EXPECT_EQ(s.internFuncSymbol(name, tuple), symbol);
  EXPECT_EQ(s.internPredicate(name, 2), p);
  d->addAtom(tuple);
  d->addFact(tuple);
  EXPECT_TRUE(d->inDomain(tuple));
  EXPECT_TRUE(d->isFact(tuple));
  size_t walked = 0;
  for (const auto& e : d->getAtoms()) walked += e.key.size();
  EXPECT_EQ(walked, 2u);
  EXPECT_EQ(allocations, before);
}

// Runs store with k allocations allowed, for k = 0, 1, ... until it
// succeeds; after every failure check() must hold.
template <class Store, class Check>
void failEachAllocation(Store store, Check check) {
  for (long k = 0;; ++k) {
    SCOPED_TRACE(k);
    GlobalStorage s;
    s.internString(std::string("a"));
    s.internPredicate(0, 0);
    s.internFuncSymbol(new NS_MALTOR::FuncSymbol(0, {}));
    allowedAllocations = k;
    bool failed = false;
    try {
      store(s);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allowedAllocations = -1;
    if (!failed) break;
    check(s);
    ASSERT_LT(k, 20);
  }
}

TEST(GrounderAllocation, FailedStoreLeavesTheStorageConsistent) {
  const std::string text("a new text longer than the small string buffer");
  failEachAllocation([&](GlobalStorage& s) { s.internString(text); },
                     [&](GlobalStorage& s) {
                       EXPECT_EQ(s.numStrings(), 1);
                       EXPECT_EQ(s.internString(std::string("a")), 0);
                       EXPECT_EQ(s.internString(text), 1);
                     });
  failEachAllocation([&](GlobalStorage& s) { s.internPredicate(0, 1); },
                     [&](GlobalStorage& s) {
                       EXPECT_EQ(s.getDomains().size(), 1u);
                       EXPECT_EQ(s.getPredicates()->size(), 1u);
                       EXPECT_EQ(s.internPredicate(0, 0), 0);
                       EXPECT_EQ(s.internPredicate(0, 1), 1);
                       EXPECT_EQ(s.getDomains().size(), 2u);
                     });
  const ValueVector args{Value(Value::INT, 7)};
  failEachAllocation(
      [&](GlobalStorage& s) {
        auto* f = new NS_MALTOR::FuncSymbol(0, args);
        s.internFuncSymbol(f);
      },
      [&](GlobalStorage& s) {
        EXPECT_EQ(s.numFuncSymbols(), 1);
        EXPECT_EQ(s.internFuncSymbol(new NS_MALTOR::FuncSymbol(0, {})), 0);
        EXPECT_EQ(s.internFuncSymbol(new NS_MALTOR::FuncSymbol(0, args)), 1);
      });
  // Made in place from its parts: the index, the vector or a record block
  // may fail.
  failEachAllocation([&](GlobalStorage& s) { s.internFuncSymbol(0, args); },
                     [&](GlobalStorage& s) {
                       EXPECT_EQ(s.numFuncSymbols(), 1);
                       EXPECT_EQ(s.internFuncSymbol(0, {}), 0);
                       EXPECT_EQ(s.internFuncSymbol(0, args), 1);
                       EXPECT_TRUE(s.getFuncSymbol(1)->getValues()[0].equal(args[0]));
                     });
}

}  // namespace
