// The output base: atom numbering, atom tables, atom text and the
// visibility of predicates.
#include "grounder/output/output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/domain.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"
#include "output_fixture.h"

namespace {

using NS_MALTOR::NS_OUTPUT::Atom;
using NS_MALTOR::GlobalStorage;
using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using output_test::NullOutput;

class OutputBase : public testing::Test, public output_test::StorageFixture {
 protected:
  // Registers a fresh atom and gives (uid, new).
  std::pair<int, bool> add(int predicate, const ValueVector& args) {
    Atom a(false, predicate, args);
    bool added = out.addAtom(&a);
    return {a.uid, added};
  }
  NullOutput out;
};

TEST_F(OutputBase, AtomsAreNumberedFromOneOncePerTuple) {
  int p = pred("p", 1);
  int q = pred("q", 1);
  out.initialize(&storage, storage.getPredicates());
  EXPECT_EQ(add(p, {num(1)}), std::make_pair(1, true));
  EXPECT_EQ(add(p, {num(1)}), std::make_pair(1, false));
  EXPECT_EQ(add(q, {num(1)}), std::make_pair(2, true));  // one table per predicate
  // An INT and a STRING of equal payload hash alike and stay apart.
  Value x = sym("x");
  EXPECT_EQ(add(p, {num(x.payload)}), std::make_pair(3, true));
  EXPECT_EQ(add(p, {x}), std::make_pair(4, true));
  EXPECT_EQ(out.atoms, 4u);
  EXPECT_EQ(out.getNextUid(), 5);
  EXPECT_EQ(out.newUid(), 5);
}

// Tuples up to two values live in the table entry, longer ones in a buffer
// of their own; both kinds are found again and kept apart by every value,
// also when the table grows and re-links them.
TEST_F(OutputBase, TuplesOfEveryLengthAreFoundAgain) {
  int p = pred("p", 3);
  out.initialize(&storage, storage.getPredicates());
  Value f = sym("f");
  std::vector<ValueVector> tuples;
  for (int i = 0; i < 300; ++i) {
    tuples.push_back({num(i), f, num(-i)});
    tuples.push_back({num(i), f, num(-i), num(7), f});
  }
  int q = pred("q", 2);
  int r = pred("r", 1);
  for (size_t i = 0; i < tuples.size(); ++i) {
    EXPECT_EQ(add(p, tuples[i]), std::make_pair(static_cast<int>(i) + 1, true));
  }
  EXPECT_EQ(add(q, {f, num(1)}), std::make_pair(601, true));
  EXPECT_EQ(add(r, {num(1)}), std::make_pair(602, true));
  for (size_t i = 0; i < tuples.size(); ++i) {
    EXPECT_EQ(add(p, tuples[i]), std::make_pair(static_cast<int>(i) + 1, false));
  }
  EXPECT_EQ(add(p, {num(1), f, num(1)}).second, true);
  EXPECT_EQ(add(q, {f, num(1)}), std::make_pair(601, false));
  EXPECT_EQ(add(q, {f, num(2)}).second, true);
  EXPECT_EQ(add(r, {num(1)}), std::make_pair(602, false));
  std::string text;
  for (const auto& e : out.getAtomTable(p)) {
    if (e.value == 2) out.appendAtom(text, p, e.key);
  }
  EXPECT_EQ(text, "p(0,f,0,7,f)");
}

// An atom in its Domain has its number noted on its entry, and later
// searches read it there; a second output over the same storage reads
// only its own tables, and an entry made anew is noted again.
TEST_F(OutputBase, NumbersNotedInTheDomainAreTheOutputsOwn) {
  int p = pred("p", 1);
  NS_MALTOR::Domain* domain = storage.getDomain(p);
  for (int i : {1, 2}) domain->addAtom({num(i)});
  out.initialize(&storage, storage.getPredicates());
  auto addIn = [&](NullOutput& to, int i) {
    Atom a(false, domain, p, {num(i)});
    bool added = to.addAtom(&a);
    return std::make_pair(a.uid, added);
  };
  auto noted = [&](int i) {
    ValueVector tuple{num(i)};
    return NS_MALTOR::Domain::number(
        *domain->findAtom(NS_MALTOR::valueTupleHash(tuple), tuple));
  };
  EXPECT_EQ(addIn(out, 2), std::make_pair(1, true));
  EXPECT_EQ(addIn(out, 3), std::make_pair(2, true));  // not in the Domain
  EXPECT_EQ(addIn(out, 1), std::make_pair(3, true));
  EXPECT_EQ(noted(2), 1u);
  EXPECT_EQ(noted(1), 3u);
  EXPECT_EQ(addIn(out, 2), std::make_pair(1, false));
  EXPECT_EQ(addIn(out, 3), std::make_pair(2, false));

  NullOutput other;
  other.initialize(&storage, storage.getPredicates());
  EXPECT_EQ(addIn(other, 1), std::make_pair(1, true));
  EXPECT_EQ(addIn(other, 1), std::make_pair(1, false));
  EXPECT_EQ(noted(1), 3u);

  domain->removeAtom({num(2)});
  domain->addAtom({num(2)});
  EXPECT_EQ(noted(2), 0u);
  EXPECT_EQ(addIn(out, 2), std::make_pair(1, false));
  EXPECT_EQ(noted(2), 1u);
  EXPECT_EQ(out.atoms, 3u);
}

TEST_F(OutputBase, AnOverriddenNewUidDecidesTheNumber) {
  struct TensOutput : NullOutput {
    int newUid() override { return 10 * NullOutput::newUid(); }
  } tens;
  int p = pred("p", 0);
  tens.initialize(&storage, storage.getPredicates());
  Atom a(false, p), b(true, p);
  EXPECT_TRUE(tens.addAtom(&a));
  EXPECT_FALSE(tens.addAtom(&b));
  EXPECT_EQ(a.uid, 10);
  EXPECT_EQ(b.getSignedUid(), -10);
}

TEST_F(OutputBase, AtomTablesGrowOnlyForNewTuples) {
  int p = pred("p", 1);
  out.initialize(&storage, storage.getPredicates());
  for (int i = 0; i < 193; ++i) add(p, {num(i)});
  add(p, {num(5)});
  EXPECT_EQ(out.getAtomTable(p).bucketCount(), 193u);
  add(p, {num(193)});
  EXPECT_EQ(out.getAtomTable(p).bucketCount(), 389u);
  // (i) hashes to i, so with 389 buckets the walk is in insertion order.
  std::vector<int> uids, expected;
  for (const auto& e : out.getAtomTable(p)) uids.push_back(e.value);
  for (int uid = 1; uid <= 194; ++uid) expected.push_back(uid);
  EXPECT_EQ(uids, expected);
}

TEST_F(OutputBase, AtomOfAPredicateInternedAfterInitializeIsRegistered) {
  int p = pred("p", 0);
  out.hideAll();
  out.initialize(&storage, storage.getPredicates());
  int q = pred("q", 2);
  int r = pred("r", 0);
  EXPECT_EQ(add(r, {}), std::make_pair(1, true));
  EXPECT_EQ(out.numRegistered(), 3);
  EXPECT_FALSE(out.isVisible(q));
  EXPECT_EQ(add(q, {num(1), num(2)}), std::make_pair(2, true));
  EXPECT_EQ(add(p, {}), std::make_pair(3, true));
  try {
    add(3, {});
    FAIL() << "an atom outside the signature table was accepted";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "Error: output received an atom of unknown predicate 3.");
  }
  NullOutput fresh;  // never initialized
  Atom a(false, p);
  EXPECT_THROW(fresh.addAtom(&a), MaltorException);
}

TEST_F(OutputBase, AtomText) {
  int p = pred("p", 0);
  int q = pred("q", 3);
  out.initialize(&storage, storage.getPredicates());
  EXPECT_EQ(out.atomToString(p, {}), "p");
  EXPECT_EQ(out.atomToString(q, {sym("a"), fun("f", {num(1)}), num(-3)}), "q(a,f(1),-3)");
  // The appending form, used with reused buffers, keeps what is there and
  // gives the text of the stream form for every kind of argument.
  const ValueVector args = {num(-2147483647 - 1), fun("g", {fun("h", {}), sym("b")}), num(0)};
  std::ostringstream written;
  out.writeAtom(written, q, args);
  std::string text = "7 ";
  out.appendAtom(text, q, args);
  EXPECT_EQ(text, "7 " + written.str());
  EXPECT_EQ(written.str(), "q(-2147483648,g(h(),b),0)");
}

TEST_F(OutputBase, GetIncUidIsRefused) {
  try {
    out.getIncUid();
    FAIL() << "no exception";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "Error: output does not support getIncUid.");
  }
}

// Visibility: the bit is fixed when the predicate is registered.
TEST_F(OutputBase, VisibilityFollowsTheChoicesMadeBeforeRegistration) {
  struct Case {
    const char* what;
    bool hideAll;
    int choiceArity;  // choice for p/choiceArity, -1 none
    bool show;
    std::vector<bool> bits;  // for p/1, p/2, q/1
  };
  const Case cases[] = {
      {"#hide. #show p/1", true, 1, true, {true, false, false}},
      {"#show p/1", false, 1, true, {true, true, true}},
      {"#hide p/1", false, 1, false, {false, true, true}},
      {"#hide.", true, -1, false, {false, false, false}},
      {"nothing", false, -1, false, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalStorage s;
    NullOutput o;
    int p = s.internString(std::string("p"));
    int q = s.internString(std::string("q"));
    if (c.hideAll) o.hideAll();
    if (c.choiceArity >= 0) o.setVisible(p, c.choiceArity, c.show);
    s.internPredicate(p, 1);
    s.internPredicate(p, 2);
    s.internPredicate(q, 1);
    o.initialize(&s, s.getPredicates());
    std::vector<bool> bits;
    for (int i = 0; i < 3; ++i) bits.push_back(o.isVisible(i));
    EXPECT_EQ(bits, c.bits);
  }
}

TEST_F(OutputBase, LateChoicesDoNotChangeRegisteredPredicates) {
  int p = name("p");
  storage.internPredicate(p, 0);
  out.initialize(&storage, storage.getPredicates());
  out.hideAll();
  out.setVisible(p, 0, false);
  EXPECT_TRUE(out.isVisible(0));
  // Registered later, p/1 takes the choices made so far.
  storage.internPredicate(p, 1);
  out.addSignature();
  EXPECT_FALSE(out.isVisible(1));
  EXPECT_TRUE(out.isVisible(0));
}

TEST_F(OutputBase, SignaturesRegisteredOneAtATime) {
  // A reader's table starts empty and grows by one pair per addSignature.
  NS_MALTOR::SignatureVector table;
  int a = name("a");
  out.setVisible(a, 1, false);
  out.initialize(&storage, &table);
  EXPECT_EQ(out.numRegistered(), 0);
  table.emplace_back(a, 0);
  out.addSignature();
  table.emplace_back(a, 1);
  out.addSignature();
  out.addSignature();  // nothing new: no extra bit or table
  EXPECT_EQ(out.numRegistered(), 2);
  EXPECT_TRUE(out.isVisible(0));
  EXPECT_FALSE(out.isVisible(1));
}

// initialize rebuilds the bits, so calling it again, or after addSignature,
// keeps bit i with predicate i and keeps the atoms of tables that stay.
TEST_F(OutputBase, RepeatedInitializeKeepsBitsAligned) {
  int a = name("a");
  out.setVisible(a, 1, false);
  NS_MALTOR::SignatureVector table{{a, 0}};
  out.initialize(&storage, &table);
  EXPECT_EQ(add(0, {}), std::make_pair(1, true));
  table.emplace_back(a, 1);
  out.addSignature();
  out.initialize(&storage, &table);
  EXPECT_EQ(out.numRegistered(), 2);
  EXPECT_TRUE(out.isVisible(0));
  EXPECT_FALSE(out.isVisible(1));
  EXPECT_EQ(add(0, {}), std::make_pair(1, false));
  table.pop_back();
  out.initialize(&storage, &table);
  EXPECT_EQ(out.numRegistered(), 1);
}

}  // namespace
