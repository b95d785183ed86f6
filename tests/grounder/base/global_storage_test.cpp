// GlobalStorage: strings, interned function symbols and the Domains of
// the predicates.
#include "grounder/base/global_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grounder/base/domain.h"

namespace {

using NS_MALTOR::Domain;
using NS_MALTOR::FuncSymbol;
using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Signature;
using NS_MALTOR::Value;

TEST(GlobalStorage, StringsGetIndexesInOrderOfFirstUse) {
  GlobalStorage s;
  EXPECT_EQ(s.internString(std::string("b")), 0);
  EXPECT_EQ(s.internString(new std::string("a")), 1);
  EXPECT_EQ(s.internString(new std::string("b")), 0);  // the duplicate is deleted
  EXPECT_EQ(s.internString(std::string("a")), 1);
  EXPECT_EQ(s.numStrings(), 2);
  EXPECT_EQ(s.getString(0), "b");
  EXPECT_EQ(s.getString(1), "a");
}

TEST(GlobalStorage, StringEqualityReadsEveryByte) {
  // The hash stops at the first zero character; equality does not.
  const std::string a("x\0a", 3), b("x\0b", 3);
  EXPECT_EQ(NS_MALTOR::stringHash(a), NS_MALTOR::stringHash("x"));
  GlobalStorage s;
  int x = s.internString(std::string("x"));
  int ia = s.internString(a);
  int ib = s.internString(b);
  EXPECT_NE(x, ia);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(s.getString(ib), b);
  // Characters are signed bytes: "\xff" adds -1.
  EXPECT_EQ(NS_MALTOR::stringHash("\xff"), 0xFFFFFFFFu);
  EXPECT_EQ(NS_MALTOR::stringHash("ab"), 5u * 'a' + 'b');
}

TEST(GlobalStorage, ManyStringsKeepTheirIndexesAcrossGrowth) {
  GlobalStorage s;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(s.internString("s" + std::to_string(i)), i);
  for (int i = 999; i >= 0; --i) ASSERT_EQ(s.internString("s" + std::to_string(i)), i);
  EXPECT_EQ(s.numStrings(), 1000);
}

// Counts destroyed function symbols, to see that the storage deletes a
// duplicate at once and the rest when it is destroyed.
struct CountedSymbol : FuncSymbol {
  CountedSymbol(int name, const NS_MALTOR::ValueVector& args, int* deleted)
      : FuncSymbol(name, args), deleted(deleted) {}
  ~CountedSymbol() override { ++*deleted; }
  int* deleted;
};

TEST(GlobalStorage, FunctionSymbolsAreInternedOnce) {
  int deleted = 0;
  {
    GlobalStorage s;
    int f = s.internString(std::string("f"));
    const Value one(Value::INT, 1);
    EXPECT_EQ(s.internFuncSymbol(new CountedSymbol(f, {one}, &deleted)), 0);
    EXPECT_EQ(s.internFuncSymbol(new CountedSymbol(f, {}, &deleted)), 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(s.internFuncSymbol(new CountedSymbol(f, {one}, &deleted)), 0);
    EXPECT_EQ(deleted, 1);
    // A STRING argument with the same payload is a different term.
    EXPECT_EQ(s.internFuncSymbol(new CountedSymbol(f, {Value(Value::STRING, 1)}, &deleted)), 2);
    EXPECT_EQ(s.numFuncSymbols(), 3);
    EXPECT_EQ(s.getFuncSymbol(0)->getValues().size(), 1u);
    // Interning by name and arguments finds the same symbols, and stores a
    // new one under the next index.
    EXPECT_EQ(s.internFuncSymbol(f, {one}), 0);
    EXPECT_EQ(s.internFuncSymbol(f, {}), 1);
    EXPECT_EQ(s.internFuncSymbol(f, {one, one}), 3);
    EXPECT_EQ(s.internFuncSymbol(new CountedSymbol(f, {one, one}, &deleted)), 3);
    EXPECT_EQ(s.numFuncSymbols(), 4);
  }
  EXPECT_EQ(deleted, 5);
}

TEST(GlobalStorage, InternedFunctionSymbolsStayInPlace) {
  // Many symbols of every arity, one too large for a shared record block:
  // each keeps its address, its name and its arguments while later ones
  // are stored, and is found again by its parts.
  GlobalStorage s;
  int f = s.internString(std::string("f"));
  auto argsOf = [](int i) {
    NS_MALTOR::ValueVector args;
    size_t arity = i == 777 ? 5000 : static_cast<size_t>(i % 4);
    for (size_t k = 0; k < arity; ++k) args.push_back(Value(Value::INT, i + static_cast<int>(k)));
    return args;
  };
  std::vector<const FuncSymbol*> stored;
  for (int i = 0; i < 20000; ++i) {
    NS_MALTOR::ValueVector args = argsOf(i);
    // The name makes symbols without arguments distinct.
    int index = s.internFuncSymbol(args.empty() ? f + 1 + i : f, args);
    ASSERT_EQ(index, i);
    stored.push_back(s.getFuncSymbol(index));
  }
  for (int i = 0; i < 20000; ++i) {
    NS_MALTOR::ValueVector args = argsOf(i);
    const FuncSymbol* symbol = s.getFuncSymbol(i);
    ASSERT_EQ(symbol, stored[static_cast<size_t>(i)]);
    ASSERT_EQ(symbol->getName(), args.empty() ? f + 1 + i : f);
    ASSERT_EQ(symbol->getValues().size(), args.size());
    for (size_t k = 0; k < args.size(); ++k) ASSERT_TRUE(symbol->getValues()[k].equal(args[k]));
    ASSERT_EQ(symbol->hash(), FuncSymbol(symbol->getName(), args).hash());
    ASSERT_EQ(s.internFuncSymbol(symbol->getName(), args), i);
  }
  EXPECT_EQ(s.numFuncSymbols(), 20000);
}

TEST(GlobalStorage, AFunctionSymbolKeepsItsOwnCopyOfTheArguments) {
  auto* args = new NS_MALTOR::ValueVector{Value(Value::INT, 3), Value(Value::STRING, 0)};
  FuncSymbol symbol(1, *args);
  delete args;
  ASSERT_EQ(symbol.getValues().size(), 2u);
  EXPECT_TRUE(symbol.getValues()[1].equal(Value(Value::STRING, 0)));
  EXPECT_TRUE(symbol.equal(FuncSymbol(1, {Value(Value::INT, 3), Value(Value::STRING, 0)})));
}

TEST(GlobalStorage, PredicatesOwnOneDomainEach) {
  GlobalStorage s;
  int p = s.internString(std::string("p"));
  int q = s.internString(std::string("q"));
  EXPECT_EQ(s.internPredicate(p, 1), 0);
  EXPECT_EQ(s.internPredicate(p, 2), 1);
  EXPECT_EQ(s.internPredicate(q, 0), 2);
  // q/0 and p/1 hash alike (name + arity); they stay apart.
  EXPECT_EQ(s.internPredicate(p, 1), 0);
  EXPECT_EQ(s.internPredicate(p, 2), 1);
  EXPECT_EQ(*s.getPredicates(), (std::vector<Signature>{{p, 1}, {p, 2}, {q, 0}}));
  ASSERT_EQ(s.getDomains().size(), 3u);
  EXPECT_NE(s.getDomain(0), s.getDomain(1));
  EXPECT_EQ(s.getDomains()[2], s.getDomain(2));
  EXPECT_EQ(s.getCSPSolver(), nullptr);
}

}  // namespace
