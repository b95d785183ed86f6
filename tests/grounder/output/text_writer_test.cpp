// The plain-text writer: statement forms, counters, delta lines, and the
// show and hide lines.
#include "grounder/output/text_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"
#include "output_fixture.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;
using NS_MALTOR::ValueVector;

// Each statement is printed by a new writer into one string stream, and the tests compare the
// exact text and the writer's counters. write runs initialize, print and finalize in that order
// and leaves the writer behind, so counters() may be called only after a write. The show and hide
// test sets up its own writer, because those choices have to be made before initialize prints
// them.
class TextWriter : public testing::Test, public output_test::ObjectTreeFixture {
 protected:
  // Prints the statement with a fresh writer; gives the text and keeps the
  // writer in `writer` for its counters.
  std::string write(Object* statement) {
    // Frees the statement even if print throws. Callers that need the tree afterwards must print
    // it themselves.
    std::unique_ptr<Object> owned(statement);
    text.str("");
    // A new writer per statement starts its counters at zero. It is stored before print runs, so
    // it can still be inspected after an exception.
    writer = std::make_unique<LparseOutput>(&text);
    writer->initialize(&storage, storage.getPredicates());
    writer->print(statement);
    writer->finalize(true);
    return text.str();
  }
  std::vector<uint32_t> counters() const {
    // The order here is the one the expected vectors use, so a change needs both sides changed.
    return {writer->rules,          writer->countAggregates, writer->sumAggregates,
            writer->maxAggregates,  writer->minAggregates,   writer->computeStatements,
            writer->optimizeStatements, writer->atoms};
  }

  // Declared before writer, which points to it and so is destroyed first.
  std::ostringstream text;
  std::unique_ptr<LparseOutput> writer;
};

// Counter positions: rules, count, sum, max, min, compute, optimize, atoms.
const std::vector<uint32_t> RULE{1, 0, 0, 0, 0, 0, 0, 0};

TEST_F(TextWriter, StatementForms) {
  using C = Aggregate;
  struct Case {
    const char* what;
    // A factory and not a ready object, since write consumes the statement it is given.
    std::function<Object*()> make;
    const char* text;
    std::vector<uint32_t> counters;
  };
  const Case cases[] = {
      {"rule", [&] { return new Rule(at("a"), body({at("b"), no("c")})); }, "a :- b, not c.\n",
       RULE},
      {"fact", [&] { return new Fact(at("a")); }, "a.\n", RULE},
      {"integrity", [&] { return new Integrity(body({at("b")})); }, " :- b.\n", RULE},
      {"disjunction",
       [&] {
         std::vector<Atom*> heads{at("a"), at("b")};
         return new Rule(new Disjunction(heads), body({at("c")}));
       },
       "a | b :- c.\n", RULE},
      // Heads a condition left with one atom or none.
      {"disjunction of one atom",
       [&] {
         // With a single head no bar is printed, so the result reads like a plain fact.
         std::vector<Atom*> heads{at("a")};
         return new Fact(new Disjunction(heads));
       },
       "a.\n", RULE},
      {"disjunction of none", [&] { return new Rule(new Disjunction(), body({at("c")})); },
       " :- c.\n", RULE},
      {"fact of no atom", [&] { return new Fact(new Disjunction()); }, " :- .\n", RULE},
      {"atom arguments",
       [&] {
         return new Fact(new Atom(false, pred("p", 2), {num(1), fun("f", {sym("a")})}));
       },
       "p(1,f(a)).\n", RULE},
      {"empty compute",
       [&] {
         // The blanks inside the braces are printed even with nothing between them, which gives
         // two in a row.
         ObjectVector none;
         return new Compute(none, 2);
       },
       "compute 2 {  }.\n",
       {0, 0, 0, 0, 0, 1, 0, 0}},
      {"compute",
       [&] {
         ObjectVector lits{at("a"), no("b")};
         return new Compute(lits, 0);
       },
       "compute 0 { a, not b }.\n", {0, 0, 0, 0, 0, 1, 0, 0}},
      {"maximize",
       [&] {
         // The text keeps the direction and the literals as given. It does not complement them.
         ObjectVector lits{no("a")};
         std::vector<int> w{3};
         return new Optimize(Optimize::MAXIMIZE, lits, w);
       },
       "maximize [ not a = 3 ].\n", {0, 0, 0, 0, 0, 0, 1, 0}},
      {"minimize",
       [&] {
         // A negative weight is written as it is.
         ObjectVector lits{at("a"), at("b")};
         std::vector<int> w{1, -2};
         return new Optimize(Optimize::MINIMIZE, lits, w);
       },
       "minimize [ a = 1, b = -2 ].\n", {0, 0, 0, 0, 0, 0, 1, 0}},
      {"count head, both bounds",
       [&] { return new Fact(agg(false, C::COUNT, 3, 1, {at("a"), at("b")}, {1, 1}, 2)); },
       "1 {a, b} 2.\n", {1, 1, 0, 0, 0, 0, 0, 0}},
      {"count body, lower bound, no weights",
       [&] { return new Rule(at("a"), body({agg(false, C::COUNT, 1, 1, {at("b"), at("c")}, {}, 0)})); },
       "a :- 1 {b, c} .\n", {1, 1, 0, 0, 0, 0, 0, 0}},
      {"negated count",
       [&] { return new Rule(at("a"), body({agg(true, C::COUNT, 3, 0, {at("b")}, {}, 2)})); },
       "a :- not 0 {b} 2.\n", {1, 1, 0, 0, 0, 0, 0, 0}},
      {"sum, lower bound",
       [&] {
         // The third argument of agg picks the bounds: 1 the lower, 2 the upper, 3 both, 0 none.
         // The fourth is the lower bound and the last the upper, so 1, 3 and 0 here print a
         // leading 3 and no upper bound.
         return new Rule(at("a"), body({agg(false, C::SUM, 1, 3, {at("b"), no("c")}, {2, 4}, 0)}));
       },
       "a :- 3 [b = 2, not c = 4] .\n", {1, 0, 1, 0, 0, 0, 0, 0}},
      {"max, upper bound",
       [&] {
         // A bound that is left out still leaves its blank: two spaces before max here, and one
         // before the period where the upper bound is missing.
         return new Rule(at("c"), body({agg(false, C::MAX, 2, 0, {at("a"), at("b")}, {2, 5}, 4)}));
       },
       "c :-  max [a = 2, b = 5] 4.\n", {1, 0, 0, 1, 0, 0, 0, 0}},
      {"negated min, no bounds",
       [&] { return new Rule(at("c"), body({agg(true, C::MIN, 0, 0, {at("a")}, {1}, 0)})); },
       "c :- not  min [a = 1] .\n", {1, 0, 0, 0, 1, 0, 0, 0}},
      {"times counts nothing",
       [&] { return new Rule(at("c"), body({agg(false, C::TIMES, 3, 1, {at("a")}, {2}, 8)})); },
       "c :- 1 times [a = 2] 8.\n", RULE},
      {"empty aggregate head",
       [&] { return new Rule(new Aggregate(false, C::SUM), body({at("d")})); },
       " []  :- d.\n", {1, 0, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // write has to come before counters(), which reads the writer it creates.
    EXPECT_EQ(write(c.make()), c.text);
    EXPECT_EQ(counters(), c.counters);
  }
}

TEST_F(TextWriter, NumbersNoAtoms) {
  // Called for the writer it leaves behind. The second fact is printed on that same writer and
  // kept alive, so its atom can be looked at afterwards.
  write(new Fact(at("b")));
  auto fact = std::make_unique<Fact>(at("a"));
  writer->print(fact.get());
  // The uid is untouched and the next free one is still 1, so printing hands out no numbers.
  EXPECT_EQ(static_cast<Atom*>(fact->head.get())->uid, 0);
  EXPECT_EQ(writer->atoms, 0u);
  EXPECT_EQ(writer->getNextUid(), 1);
  EXPECT_EQ(writer->outputKind, Output::LPARSE);
}

TEST_F(TextWriter, DeltaStopsTheLineAtItsOpening) {
  try {
    // The delta object stands between two atoms, to show that b is already written and c is not
    // reached.
    write(new Rule(at("a"), body({at("b"), new DeltaObject(), at("c")})));
    FAIL() << "no exception";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "Error: output does not support getIncUid.");
  }
  // write did not return, so the text is read from the stream, where the partial line remains.
  EXPECT_EQ(text.str(), "a :- b, delta(");
  // The exception leaves before the rule is counted.
  EXPECT_EQ(writer->rules, 0u);
}

// Counts flushes of the stream.
class FlushCounter : public std::stringbuf {
 public:
  int flushes = 0;

 protected:
  // A stream calls sync when it is flushed, by std::endl for instance, so overriding it counts the
  // flushes.
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

TEST_F(TextWriter, ShowAndHideLines) {
  struct Choice {
    const char* name;
    int arity;
    bool show;
  };
  struct Case {
    // Sets the default for all predicates. Choices that agree with the default print nothing:
    // after hideAll only shown predicates are listed, without it only hidden ones.
    bool hideAll;
    std::vector<Choice> choices;
    const char* text;
  };
  // a, b, c, d, p have the string indexes 0 to 4.
  const Case cases[] = {
      {false, {}, ""},
      {true, {{"q", 0, true}}, "#hide.\n#show q.\n"},
      {true, {{"p", 2, true}, {"a", 0, false}}, "#hide.\n#show p(X0, X1).\n"},
      {false, {{"p", 3, false}, {"a", 1, true}}, "#hide p(X0, X1, X2).\n"},
      {true, {}, "#hide.\n"},
      {false,
       {{"b", 2, false}, {"b", 1, false}, {"a", 1, false}, {"b", 1, false}},
       "#hide a(X0).\n#hide b(X0).\n#hide b(X0, X1).\n"},
      {false, {{"c", 0, false}, {"c", 0, true}}, ""},  // the last choice holds
  };
  for (const Case& c : cases) {
    // A buffer per case, so text and flush count start from nothing.
    FlushCounter buffer;
    std::ostream out(&buffer);
    LparseOutput w(&out);
    if (c.hideAll) w.hideAll();
    // Lines come out by string index and then arity, whatever the order of calls: b/2, b/1, a/1,
    // b/1 prints a/1, b/1, b/2, the repeat once.
    for (const Choice& ch : c.choices) w.setVisible(name(ch.name), ch.arity, ch.show);
    w.initialize(&storage, storage.getPredicates());
    std::string lines = buffer.str();
    EXPECT_EQ(lines, c.text);
    // Each line is flushed on its own, so three lines mean three flushes.
    EXPECT_EQ(buffer.flushes, static_cast<int>(std::count(lines.begin(), lines.end(), '\n')))
        << lines;
    w.finalize(true);
    // finalize must add neither text nor a second copy of the lines.
    EXPECT_EQ(buffer.str(), lines);
  }
}

}  // namespace
