// Registering atoms is the output's hot path: an atom already numbered
// costs no allocation. This program replaces the global operator new to
// count allocations.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <streambuf>

#include "grounder/output/lparse_writer.h"
#include "grounder/output/objects.h"
#include "output_fixture.h"
#include "tests/support/counting_new.h"

using zorvane_test::allocationCount;

namespace {

TEST(OutputAllocation, KnownAtomsCostNoAllocation) {
  output_test::StorageFixture f;
  int p = f.pred("p", 2);
  output_test::NullOutput out;
  out.initialize(&f.storage, f.storage.getPredicates());
  NS_MALTOR::NS_OUTPUT::Atom a(false, p, {f.num(1), f.sym("x")});
  NS_MALTOR::NS_OUTPUT::Atom b(true, p, {f.num(1), f.sym("x")});
  EXPECT_TRUE(out.addAtom(&a));
  long before = allocationCount();
  EXPECT_FALSE(out.addAtom(&b));
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(b.uid, a.uid);
}

// Discards what is written, so the stream itself never allocates.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Converting and writing a statement over known atoms reuses the writer's
// work lists and line buffer: after a first pass has grown them, rules with
// a body count aggregate (constraint lines, holds and breaks numbered anew
// each time) and integrity constraints allocate nothing, whatever their
// length up to the first pass's.
TEST(OutputAllocation, ConvertingStatementsOverKnownAtomsAllocatesNothing) {
  output_test::ObjectTreeFixture f;
  DiscardBuffer discard;
  std::ostream sink(&discard);
  NS_MALTOR::NS_OUTPUT::SmodelsOutput out(&sink);
  out.initialize(&f.storage, f.storage.getPredicates());
  using NS_MALTOR::NS_OUTPUT::Aggregate;
  using NS_MALTOR::NS_OUTPUT::Integrity;
  using NS_MALTOR::NS_OUTPUT::Rule;
  std::unique_ptr<Rule> rule(new Rule(
      f.at("a"), f.body({f.at("b"), f.no("c"),
                         f.agg(false, Aggregate::COUNT, 3, 1, {f.at("c"), f.no("d")}, {1, 1}, 1)})));
  std::unique_ptr<Integrity> integrity(new Integrity(f.body({f.at("a"), f.no("b"), f.at("d")})));
  out.print(rule.get());
  out.print(integrity.get());
  const long before = allocationCount();
  for (int i = 0; i < 1000; ++i) {
    out.print(rule.get());
    out.print(integrity.get());
  }
  EXPECT_EQ(allocationCount(), before);
  EXPECT_EQ(out.rules, 1001 * 4);  // holds, breaks and the rule; the constraint
}

}  // namespace
