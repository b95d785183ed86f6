// The ASPils writer: the lines of every statement and aggregate, hidden
// atoms, what each normal form accepts or refuses, and random programs.
#include "grounder/output/aspils_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"
#include "tests/grounder/output/ground_trees.h"
#include "tests/grounder/output/output_fixture.h"

namespace {

using namespace NS_MALTOR::NS_OUTPUT;

// Feeds hand-built statement trees to the ASPils writer and compares its text and counters with
// expected ones for normal forms 1 to 7. A written line starts with a code, the count of its
// values and its own number, and ends with 0; later lines refer to earlier ones by number,
// negative for a negated literal. Parts are therefore written before the line that uses them, and
// the expected numbers depend on the order of first use. The tests go through write or drive a
// writer by hand when it must be set up differently, stopped early or made to fail. At the end,
// random programs are checked by the form of their lines instead of by fixed text.
class AspilsWriter : public testing::Test, public output_test::ObjectTreeFixture {
 protected:
  Object* optimize(int type, ObjectVector lits, std::vector<int> weights) {
    return new Optimize(type, lits, weights);
  }
  Object* disjunction(std::vector<Atom*> atoms) { return new Disjunction(atoms); }

  // A fresh writer in normal form nf: initialize, and print each statement;
  // finalize(true) when every statement was printed. The text is in `text`.
  void write(int nf, std::vector<Object*> statements) {
    // Takes ownership first, so the statements are freed even if the writer throws on one of them.
    std::vector<std::unique_ptr<Object>> owned(statements.begin(), statements.end());
    text.str("");
    // Each call starts with a new writer, so atoms met in an earlier call are written again and
    // numbering restarts at 1. This lets a test call write in a loop and expect the same numbers
    // each time.
    writer = std::make_unique<PilsOutput>(&text, nf);
    writer->initialize(&storage, storage.getPredicates());
    for (auto& s : owned) writer->print(s.get());
    writer->finalize(true);
  }
  // Counters: rules, count, sum, max, min, compute, optimize, atoms.
  std::vector<uint32_t> counters() const {
    return {writer->rules,          writer->countAggregates,    writer->sumAggregates,
            writer->maxAggregates,  writer->minAggregates,      writer->computeStatements,
            writer->optimizeStatements, writer->atoms};
  }

  std::ostringstream text;
  // Kept after write returns so that a test can still read the counters; it writes to text, which
  // is declared before it and so outlives it.
  std::unique_ptr<PilsOutput> writer;
};

TEST_F(AspilsWriter, DisjunctiveRuleAndFactInNormalForm2) {
  std::vector<Atom*> heads{at("a"), at("b")};
  write(2, {new Rule(new Disjunction(heads), body({at("c")})), new Fact(at("c"))});
  EXPECT_EQ(text.str(),
            "1 3 1 2 0 0\n"
            "4 3 1 a 1 0\n"
            "4 3 2 b 1 0\n"
            "9 3 3 1 2 0\n"
            "4 3 4 c 1 0\n"
            "8 2 5 4 0\n"
            "5 3 6 3 5 0\n"
            "6 2 7 4 0\n"
            "1d 3 8 1e 1 3 0\n"
            "0 0 0\n");
  // The two rules are the disjunctive rule and the fact; a disjunction has no counter of its own
  // here.
  EXPECT_EQ(counters(), (std::vector<uint32_t>{2, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(writer->outputKind, Output::PILS);
}

// A disjunctive head that a condition left with one atom writes a plain
// rule or fact, one left with none an integrity line; neither is listed at
// the end.
TEST_F(AspilsWriter, DisjunctionsOfOneAtomOrNoneAreNoDisjunctions) {
  // Form 1 refuses a real disjunction of two atoms, so passing there shows that heads of one atom
  // or none never reach that check.
  for (int nf : {1, 7}) {
    SCOPED_TRACE(nf);
    write(nf, {new Rule(disjunction({at("a")}), body({at("b")})), new Fact(disjunction({at("c")})),
               new Rule(disjunction({}), body({no("b")})), new Fact(disjunction({}))});
    EXPECT_EQ(text.str(), "1 3 1 " + std::to_string(nf) +
                              " 0 0\n"
                              "4 3 1 a 1 0\n"
                              "4 3 2 b 1 0\n"
                              "8 2 3 2 0\n"
                              "5 3 4 1 3 0\n"
                              "4 3 5 c 1 0\n"
                              "6 2 6 5 0\n"
                              "8 2 7 -2 0\n"
                              "7 2 8 7 0\n"
                              "8 1 9 0\n"
                              "7 2 10 9 0\n"
                              "0 0 0\n");
    // Integrity lines count as rules too: one rule, one fact and two integrity lines give 4. The
    // fact without a head atom writes an empty body, number 9, for its integrity line to refer to.
    EXPECT_EQ(counters(), (std::vector<uint32_t>{4, 0, 0, 0, 0, 0, 0, 3}));
  }
}

TEST_F(AspilsWriter, EmptyProgramAndIncrementalFinalize) {
  write(7, {});
  EXPECT_EQ(text.str(), "1 3 1 7 0 0\n0 0 0\n");

  // Both writers share the stream, so the text of the first one is cleared before the second
  // starts.
  text.str("");
  PilsOutput w(&text, 4);
  w.initialize(&storage, storage.getPredicates());
  // Printed on its own, not as a head, a disjunction of one atom does get its 9 line.
  std::unique_ptr<Object> d(disjunction({at("a")}));
  w.print(d.get());
  // With false the text stops after the last statement: neither the closing list for disjunction 2
  // nor the 0 0 0 line appears.
  w.finalize(false);
  EXPECT_EQ(text.str(), "1 3 1 4 0 0\n4 3 1 a 1 0\n9 2 2 1 0\n");
}

// Atoms at their first use only, signed numbers, compute and optimize
// lines, and a closing list of two optimize statements and a disjunction
// in the order written.
TEST_F(AspilsWriter, StatementLines) {
  write(7, {
               new Rule(at("a"), body({at("b"), no("c")})),
               new Fact(new Atom(false, pred("p", 2), {num(1), fun("f", {sym("x")})})),
               new Integrity(body({no("a"), at("b")})),
               [&] {
                 // The compute statement becomes one integrity line per literal, each holding the
                 // opposite literal: "not d" forbids 10, which is d, and "a" forbids -1. The 2
                 // passed along does not show up in the text.
                 ObjectVector lits{no("d"), at("a")};
                 return new Compute(lits, 2);
               }(),
               optimize(Optimize::MAXIMIZE, {at("a"), no("b")}, {3, -2}),
               optimize(Optimize::MINIMIZE, {at("c")}, {4}),
               new Rule(disjunction({at("a"), at("d")}), body({})),
           });
  EXPECT_EQ(text.str(),
            "1 3 1 7 0 0\n"
            "4 3 1 a 1 0\n"
            "4 3 2 b 1 0\n"
            "4 3 3 c 1 0\n"
            "8 3 4 2 -3 0\n"
            "5 3 5 1 4 0\n"
            "4 3 6 p(1,f(x)) 1 0\n"
            "6 2 7 6 0\n"
            "8 3 8 -1 2 0\n"
            "7 2 9 8 0\n"
            "4 3 10 d 1 0\n"
            "7 2 11 10 0\n"
            "7 2 12 -1 0\n"
            "d 3 13 1 -3 0\n"
            "d 3 14 -2 2 0\n"
            "f 3 15 13 14 0\n"
            "d 3 16 3 4 0\n"
            "f 2 17 16 0\n"
            "9 3 18 1 10 0\n"
            "8 1 19 0\n"
            "5 3 20 18 19 0\n"
            "1d 5 21 1e 3 15 17 18 0\n"
            "0 0 0\n");
  // The four rules are the rule, the fact, the integrity constraint and the disjunctive rule. The
  // two integrity lines made from the compute statement add nothing to them; it is counted once
  // under its own counter.
  EXPECT_EQ(counters(), (std::vector<uint32_t>{4, 0, 0, 0, 0, 1, 2, 5}));
}

TEST_F(AspilsWriter, HiddenAtoms) {
  // Visibility is set before initialize, so this test cannot use write, which creates and
  // initializes the writer in one go.
  writer = std::make_unique<PilsOutput>(&text, 1);
  writer->hideAll();
  // The predicate is named by its interned name and arity, here a with no arguments. It must
  // follow hideAll, which would hide it again otherwise.
  writer->setVisible(name("a"), 0, true);
  writer->initialize(&storage, storage.getPredicates());
  for (Object* s : {new Fact(at("b")), new Fact(at("a"))}) {
    std::unique_ptr<Object> owned(s);
    writer->print(s);
  }
  writer->finalize(true);
  // A hidden atom's line lacks the 1 after the name and so counts two values instead of three. The
  // hidden b still gets a number, since its fact has to refer to it.
  EXPECT_EQ(text.str(),
            "1 3 1 1 0 0\n"
            "4 2 1 b 0\n"
            "6 2 2 1 0\n"
            "4 3 3 a 1 0\n"
            "6 2 4 3 0\n"
            "0 0 0\n");
}

// Each aggregate is the head of a fact, so its number is 1 and the atoms
// of its elements follow it: a, b, c, in order of first use.
TEST_F(AspilsWriter, AggregateLines) {
  using A = Aggregate;
  // One aggregate with its normal form and expected lines. The tree is built by a function because
  // write takes ownership of it, and so that it is made only when its row runs.
  struct Case {
    const char* what;
    int nf;
    std::function<Object*()> make;
    const char* lines;  // after the header, up to the fact and 0 0 0
    std::vector<uint32_t> counters;  // without atoms
  };
  // Both start with one rule, the fact whose head is the aggregate, followed by a single 1 for the
  // aggregate's kind, in the order that counters returns.
  const std::vector<uint32_t> COUNT{1, 1, 0, 0, 0, 0, 0}, SUM{1, 0, 1, 0, 0, 0, 0};
  // The number after the type tells which bounds hold: 1 the lower, 2 the upper, 3 both, 0 none.
  // The lower bound follows it and the upper bound comes last. Forms 3 to 5 put the bounds of a
  // count or sum into its b or c line, while forms 6 and 7 write separate 1b and 19 lines. A
  // missing upper bound is filled with the largest possible value: 2 for a count of two atoms, 7
  // for the weights 3 and 4, and 3 for the weights 3 and -1.
  const Case cases[] = {
      {"count, both bounds, form 5", 5,
       [&] { return agg(false, A::COUNT, 3, 1, {at("a"), at("b"), no("c")}, {}, 2); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\n4 3 4 c 1 0\nb 6 1 1 2 2 3 -4 0\n6 2 5 1 0\n", COUNT},
      {"count, both bounds, form 7", 7,
       [&] { return agg(false, A::COUNT, 3, 1, {at("a"), at("b"), no("c")}, {}, 2); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\n4 3 4 c 1 0\ne 4 1 2 3 -4 0\n1b 3 5 1 1 0\n19 3 6 1 2 0\n"
       "6 2 7 1 0\n",
       COUNT},
      {"count, negative lower bound, form 5", 5,
       [&] { return agg(false, A::COUNT, 1, -1, {at("a")}, {}, 0); },
       "4 3 2 a 1 0\nb 4 1 -1 1 2 0\n6 2 3 1 0\n", COUNT},
      {"count, lower bound, form 3: trivial upper bound", 3,
       [&] { return agg(false, A::COUNT, 1, 1, {at("a"), at("b")}, {}, 0); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nb 5 1 1 2 2 3 0\n6 2 4 1 0\n", COUNT},
      {"count, upper bound only, form 5", 5,
       [&] { return agg(false, A::COUNT, 2, 0, {at("a")}, {}, 1); },
       "4 3 2 a 1 0\nb 4 1 0 1 2 0\n6 2 3 1 0\n", COUNT},
      {"count without bounds, form 3", 3,
       [&] { return agg(false, A::COUNT, 0, 0, {at("a")}, {}, 0); },
       "4 3 2 a 1 0\ne 2 1 2 0\n6 2 3 1 0\n", COUNT},
      {"sum, lower bound, negative weight, form 5", 5,
       [&] { return agg(false, A::SUM, 1, 2, {at("a"), at("b")}, {3, -1}, 0); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nc 7 1 2 3 2 3 3 -1 0\n6 2 4 1 0\n", SUM},
      {"sum, lower bound, form 4: trivial upper bound", 4,
       [&] { return agg(false, A::SUM, 1, 2, {at("a"), no("b")}, {3, 4}, 0); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nc 7 1 2 7 2 -3 3 4 0\n6 2 4 1 0\n", SUM},
      // No lower bound: L is the least sum, that of the negative weights.
      {"sum, upper bound only, negative weights, form 5", 5,
       [&] { return agg(false, A::SUM, 2, 0, {at("a"), no("b"), at("c")}, {-1, 2, -3}, 1); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\n4 3 4 c 1 0\nc 9 1 -4 1 2 -3 4 -1 2 -3 0\n6 2 5 1 0\n", SUM},
      {"sum, upper bound only, form 5", 5,
       [&] { return agg(false, A::SUM, 2, 0, {at("a")}, {2}, 1); },
       "4 3 2 a 1 0\nc 5 1 0 1 2 2 0\n6 2 3 1 0\n", SUM},
      {"sum, both bounds, form 5", 5,
       [&] { return agg(false, A::SUM, 3, 1, {at("a"), at("b")}, {1, 1}, 2); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nc 7 1 1 2 2 3 1 1 0\n6 2 4 1 0\n", SUM},
      {"sum without bounds, form 5", 5, [&] { return agg(false, A::SUM, 0, 0, {at("a")}, {2}, 0); },
       "4 3 2 a 1 0\nd 3 3 2 2 0\nf 2 1 3 0\n6 2 4 1 0\n", SUM},
      {"sum, both bounds, form 7", 7,
       [&] { return agg(false, A::SUM, 3, 1, {at("a"), no("b")}, {2, -3}, 4); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nd 3 4 2 2 0\nd 3 5 -3 -3 0\nf 3 1 4 5 0\n1b 3 6 1 1 0\n"
       "19 3 7 1 4 0\n6 2 8 1 0\n",
       SUM},
      {"max, lower bound, form 6", 6,
       [&] { return agg(false, A::MAX, 1, 3, {at("a"), at("b")}, {2, 5}, 0); },
       "4 3 2 a 1 0\n4 3 3 b 1 0\nd 3 4 2 2 0\nd 3 5 3 5 0\n10 3 1 4 5 0\n1b 3 6 1 3 0\n"
       "6 2 7 1 0\n",
       {1, 0, 0, 1, 0, 0, 0}},
      {"min, upper bound, negative weight, form 7", 7,
       [&] { return agg(false, A::MIN, 2, 0, {at("a")}, {-4}, -2); },
       "4 3 2 a 1 0\nd 3 3 2 -4 0\n11 2 1 3 0\n19 3 4 1 -2 0\n6 2 5 1 0\n",
       {1, 0, 0, 0, 1, 0, 0}},
      {"empty count with lower bound, form 5", 5,
       [&] { return agg(false, A::COUNT, 1, 0, {}, {}, 0); }, "b 3 1 0 0 0\n6 2 2 1 0\n", COUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.nf, {new Fact(c.make())});
    EXPECT_EQ(text.str(), "1 3 1 " + std::to_string(c.nf) + " 0 0\n" + c.lines + "0 0 0\n");
    // The atom count comes last and differs with the elements of each row, so it is dropped before
    // comparing.
    std::vector<uint32_t> got = counters();
    got.pop_back();
    EXPECT_EQ(got, c.counters);
  }
}

// A body aggregate draws its number before the atoms first met in it; the
// body refers to a negated one by its negative number.
TEST_F(AspilsWriter, NegatedBodyAggregate) {
  Aggregate* notOneOf = agg(true, Aggregate::COUNT, 1, 1, {at("a"), at("b")}, {}, 0);
  write(7, {new Rule(at("d"), body({notOneOf}))});
  EXPECT_EQ(text.str(),
            "1 3 1 7 0 0\n"
            "4 3 1 d 1 0\n"
            "4 3 3 a 1 0\n"
            "4 3 4 b 1 0\n"
            "e 3 2 3 4 0\n"
            "1b 3 5 2 1 0\n"
            "8 2 6 -2 0\n"
            "5 3 7 1 6 0\n"
            "0 0 0\n");
}

// Every refusal, with what stays on the stream: the header and the lines
// of the refused statement's parts written before the check.
TEST_F(AspilsWriter, Refusals) {
  using A = Aggregate;
  // A statement that the given form must refuse, with the exact message. Leaving lines at nullptr
  // checks the message alone; an empty string demands that nothing follows the header.
  struct Case {
    int nf;
    std::function<Object*()> make;
    const char* message;
    const char* lines;  // after the header; nullptr: not checked
  };
  // Texts used by more than one row are named here. They are compared in full, so any change of
  // wording in the writer has to be repeated in this test.
  const char* countForm = "Count aggregate/cardinality constraint not allowed in this normal form, "
                          "please choose normal form 3-7.";
  const char* sumForm = "Sum aggregate/weight constraint not allowed in this normal form, please "
                        "choose another output, please choose normal form 3-7";
  const char* sumNegative = "Sum aggregate/weight constraint not allowed with negative weights in "
                            "this normal form, please choose normal form 5 or 7.";
  const char* maxForm =
      "Max aggregate not allowed in this normal form, please choose normal form 6 or 7.";
  const char* minForm =
      "Min aggregate not allowed in this normal form, please choose normal form 6 or 7.";
  const char* timesForm =
      "Times aggregate not allowed in this normal form, please choose normal form 6 or 7.";
  const char* times =
      "Times aggregate not allowed in any normal form, please choose another output.";
  auto fact = [](Object* head) { return new Fact(head); };
  // Several rows fix which check wins when more than one could apply. A times aggregate gets the
  // message about the form in form 4, the one about negative weights in form 6 with weight -1, and
  // the one about no form at all in form 6 with weight 1. The rows with expected lines also fix
  // how far writing had come: a sum refused in form 1 has already written its atom and its d line.
  const Case cases[] = {
      {1, [&] { return fact(disjunction({at("a"), at("b")})); },
       "Disjunction not allowed on this normal form, please choose normal form 2 or 4-7.", ""},
      {3, [&] { return new Rule(disjunction({at("a"), at("b")}), body({})); },
       "Disjunction not allowed on this normal form, please choose normal form 2 or 4-7.", ""},
      {1, [&] { return optimize(Optimize::MINIMIZE, {at("a")}, {1}); },
       "Optimize statement not allowed in this normal form, please choose normal form 3-7.", ""},
      {2, [&] { return optimize(Optimize::MAXIMIZE, {at("a")}, {1}); },
       "Optimize statement not allowed in this normal form, please choose normal form 3-7.", ""},
      {1, [&] { return fact(agg(false, A::COUNT, 1, 1, {at("a")}, {}, 0)); }, countForm,
       "4 3 2 a 1 0\n"},
      {2, [&] { return fact(agg(false, A::COUNT, 0, 0, {}, {}, 0)); }, countForm, ""},
      {3, [&] { return fact(agg(false, A::COUNT, 2, 0, {at("a")}, {}, 1)); },
       "Count aggregate/cardinality constraint not allowed with non trivial upper bound in this "
       "normal form, please choose normal form 5-7.",
       "4 3 2 a 1 0\n"},
      {4, [&] { return fact(agg(false, A::COUNT, 1, -1, {at("a")}, {}, 0)); },
       "Count aggregate/cardinality constraint not allowed with negative lower bound in this "
       "normal form, please choose normal form 5-7.",
       nullptr},
      {1, [&] { return fact(agg(false, A::SUM, 1, 1, {at("a")}, {1}, 0)); }, sumForm,
       "4 3 2 a 1 0\nd 3 3 2 1 0\n"},
      {2, [&] { return fact(agg(false, A::SUM, 0, 0, {at("a")}, {1}, 0)); }, sumForm, nullptr},
      {4, [&] { return fact(agg(false, A::SUM, 3, 0, {at("a")}, {1}, 1)); },
       "Sum aggregate/weight constraint not allowed with non trivial upper bound in this normal "
       "form, please choose normal form 5-7.",
       "4 3 2 a 1 0\n"},
      {3, [&] { return fact(agg(false, A::SUM, 1, -2, {at("a")}, {1}, 0)); },
       "Sum aggregate/weight constraint not allowed with negative lower bound in this normal form, "
       "please choose normal form 5-7.",
       nullptr},
      {3, [&] { return fact(agg(false, A::SUM, 1, 1, {at("a")}, {-1}, 0)); }, sumNegative, nullptr},
      // Without a bound, a negative weight is refused too, after its d line.
      {3, [&] { return fact(agg(false, A::SUM, 0, 0, {at("a")}, {-1}, 0)); }, sumNegative,
       "4 3 2 a 1 0\nd 3 3 2 -1 0\n"},
      {6, [&] { return fact(agg(false, A::SUM, 1, 1, {at("a"), at("b")}, {2, -1}, 0)); },
       sumNegative, nullptr},
      {1, [&] { return fact(agg(false, A::MAX, 0, 0, {at("a")}, {1}, 0)); }, maxForm, nullptr},
      {5, [&] { return fact(agg(false, A::MAX, 1, 0, {at("a")}, {1}, 0)); }, maxForm,
       "4 3 2 a 1 0\nd 3 3 2 1 0\n"},
      {6, [&] { return fact(agg(false, A::MAX, 0, 0, {at("a")}, {-1}, 0)); },
       "Max aggregate not allowed with negative weights in this normal form, please choose normal "
       "form 7.",
       nullptr},
      {2, [&] { return fact(agg(false, A::MIN, 0, 0, {at("a")}, {1}, 0)); }, minForm, nullptr},
      {6, [&] { return fact(agg(false, A::MIN, 2, 0, {at("a")}, {-1}, 3)); },
       "Min aggregate not allowed with negative weights in this normal form, please choose normal "
       "form 7.",
       nullptr},
      {4, [&] { return fact(agg(false, A::TIMES, 0, 0, {at("a")}, {1}, 0)); }, timesForm, nullptr},
      {6, [&] { return fact(agg(false, A::TIMES, 0, 0, {at("a")}, {-1}, 0)); },
       "Times aggregate not allowed with negative weights in this normal form, please choose "
       "normal form 7.",
       nullptr},
      // The format has no line for times aggregates.
      {6, [&] { return fact(agg(false, A::TIMES, 0, 0, {at("a")}, {1}, 0)); }, times, nullptr},
      {7, [&] { return fact(agg(false, A::TIMES, 1, 1, {at("a")}, {2}, 0)); }, times,
       "4 3 2 a 1 0\nd 3 3 2 2 0\n"},
      {7, [&] { return fact(agg(false, 42, 0, 0, {at("a")}, {2}, 0)); },
       "Error: aggregates of type 42 cannot be written in ASPils.", nullptr},
      // Weights that do not match the literals are refused before any line.
      {7, [&] { return fact(agg(false, A::SUM, 0, 0, {at("a"), at("b")}, {1}, 0)); },
       "Error: aggregate without one weight per literal.", ""},
      {7, [&] { return optimize(Optimize::MINIMIZE, {at("a")}, {}); },
       "Error: optimize statement without one weight per literal.", ""},
      // A delta marker has no number: the run ends as with the other writers.
      {7, [&] { return new Rule(at("a"), body({at("b"), new DeltaObject(), at("c")})); },
       "Error: output does not support getIncUid.", "4 3 1 a 1 0\n4 3 2 b 1 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SCOPED_TRACE(c.nf);
    // Built outside the try block and owned here, so the tree is freed after the refusal and an
    // exception from building it is not mistaken for one from the writer.
    std::unique_ptr<Object> statement(c.make());
    text.str("");
    // A fresh writer for each row keeps numbers and counters of one refusal out of the next. It is
    // not finalized, so the text ends where the exception stopped it.
    PilsOutput w(&text, c.nf);
    w.initialize(&storage, storage.getPredicates());
    try {
      w.print(statement.get());
      ADD_FAILURE() << "no exception";
    } catch (const MaltorException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    if (c.lines != nullptr) {
      EXPECT_EQ(text.str(), "1 3 1 " + std::to_string(c.nf) + " 0 0\n" + c.lines);
    }
    // A refused statement must leave these counters at zero even when some of its lines were
    // written. Atoms are left out of the sum, because an atom written before the refusal stays
    // written.
    EXPECT_EQ(w.rules + w.countAggregates + w.sumAggregates + w.maxAggregates +
                  w.minAggregates + w.optimizeStatements,
              0u);
  }
}

// What each normal form lets through: the forms that are not refused above.
TEST_F(AspilsWriter, AcceptedByForm) {
  using A = Aggregate;
  // A statement and the complete list of forms that take it; a form missing from the list is
  // expected to throw.
  struct Case {
    const char* what;
    std::function<Object*()> make;
    std::vector<int> forms;
  };
  // The lists need not be unbroken ranges: a sum with a negative weight passes in 5 and 7 but not
  // in 6, and a disjunction passes in 2 but not in 3.
  const Case cases[] = {
      {"disjunction", [&] { return new Fact(disjunction({at("a"), at("b")})); }, {2, 4, 5, 6, 7}},
      {"disjunction of one atom", [&] { return new Fact(disjunction({at("a")})); },
       {1, 2, 3, 4, 5, 6, 7}},
      {"disjunction of none", [&] { return new Rule(disjunction({}), body({at("a")})); },
       {1, 2, 3, 4, 5, 6, 7}},
      {"optimize", [&] { return optimize(Optimize::MINIMIZE, {at("a")}, {1}); }, {3, 4, 5, 6, 7}},
      {"count with lower bound 1",
       [&] { return new Fact(agg(false, A::COUNT, 1, 1, {at("a")}, {}, 0)); },
       {3, 4, 5, 6, 7}},
      {"count with upper bound",
       [&] { return new Fact(agg(false, A::COUNT, 2, 0, {at("a")}, {}, 1)); },
       {5, 6, 7}},
      {"sum with negative weight",
       [&] { return new Fact(agg(false, A::SUM, 1, 1, {at("a")}, {-1}, 0)); },
       {5, 7}},
      {"max with negative weight",
       [&] { return new Fact(agg(false, A::MAX, 0, 0, {at("a")}, {-1}, 0)); },
       {7}},
      {"min", [&] { return new Fact(agg(false, A::MIN, 1, 0, {at("a")}, {1}, 0)); }, {6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int nf = 1; nf <= 7; ++nf) {
      SCOPED_TRACE(nf);
      // Built anew for every form, so no tree is printed by more than one writer.
      std::unique_ptr<Object> statement(c.make());
      text.str("");
      PilsOutput w(&text, nf);
      w.initialize(&storage, storage.getPredicates());
      bool accepted = true;
      try {
        w.print(statement.get());
      } catch (const MaltorException&) {
        accepted = false;
      }
      bool expected = false;
      for (int f : c.forms) expected = expected || f == nf;
      EXPECT_EQ(accepted, expected);
    }
  }
}

}  // namespace

// ---- the shape of every line, over random programs ---------------------------

// Checks the lines of one ASPils output: the header, every line's count
// (values between it and the closing 0), own numbers 1 .. N each drawn
// once, and every reference to an earlier line. Gives the first fault.
std::string checkShape(const std::string& text, int nf, int drawn) {
  std::istringstream lines(text);
  std::string line;
  // Indexed directly by line number, so there is one slot more than numbers drawn and slot 0 stays
  // unused.
  std::vector<bool> defined(static_cast<size_t>(drawn) + 1, false);
  // Refuses a number outside 1 to drawn as well as one that an earlier line already took, and
  // otherwise marks it as written.
  auto define = [&](long u) {
    if (u < 1 || u > drawn || defined[static_cast<size_t>(u)]) return false;
    defined[static_cast<size_t>(u)] = true;
    return true;
  };
  auto known = [&](long s) {
    const long u = s < 0 ? -s : s;
    return u >= 1 && u <= drawn && defined[static_cast<size_t>(u)];
  };
  if (!std::getline(lines, line) || line != "1 3 1 " + std::to_string(nf) + " 0 0") {
    return "header: " + line;
  }
  bool ended = false;
  while (std::getline(lines, line)) {
    if (ended) return "line after the end: " + line;
    // The end line has three fields and would fail the shape test below, so it is recognized
    // first. Reading goes on after it, so that a line behind the end is reported.
    if (line == "0 0 0") {
      ended = true;
      continue;
    }
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    // Four fields are the least a line can have: code, count, own number and the closing 0, as in
    // "8 1 9 0" for an empty body.
    if (f.size() < 4 || f.back() != "0") return "shape: " + line;
    const std::string& code = f[0];
    std::vector<long> v;  // the values after the code, as numbers (atom text: 0)
    for (size_t i = 1; i + 1 < f.size(); ++i) {
      // An atom's text sits in the fourth field and cannot be read as a number; the 0 in its place
      // keeps the positions of the other values. In "4 3 1 a 1 0" the values become 3, 1, 0 and 1.
      v.push_back(code == "4" && i == 3 ? 0 : code == "1d" && i == 3 ? 0 : std::stol(f[i]));
    }
    if (code == "1d") {
      if (f[3] != "1e" || v[0] != v[2] + 2 || static_cast<long>(v.size()) != v[2] + 3) {
        return "closing list: " + line;
      }
      if (!define(v[1])) return "number: " + line;
      for (size_t i = 3; i < v.size(); ++i) {
        if (!known(v[i])) return "reference: " + line;
      }
      continue;
    }
    // The count covers the values after it: "5 3 6 3 5 0" gives four values here, the count 3 and
    // the three it counts.
    if (v[0] != static_cast<long>(v.size()) - 1) return "count: " + line;
    // Which values refer to earlier lines.
    size_t first = 2, last = v.size();
    // An atom line refers to nothing, so the range is made empty.
    if (code == "4") {
      first = last;
    } else if (code == "d") {
      last = 3;
    } else if (code == "b") {
      first = 4;
    } else if (code == "c") {
      first = 4;
      last = 4 + (v.size() - 4) / 2;
    } else if (code == "1b" || code == "19") {
      last = 3;
    } else if (code != "5" && code != "6" && code != "7" && code != "8" && code != "9" &&
               code != "e" && code != "f" && code != "10" && code != "11") {
      return "code: " + line;
    }
    for (size_t i = first; i < last; ++i) {
      if (!known(v[i])) return "reference: " + line;
    }
    // Marked only after its references were looked up, so a line that refers to itself is reported
    // too.
    if (!define(v[1])) return "number: " + line;
  }
  if (!ended) return "no end line";
  // Drawing a number without writing its line would leave a gap, which the checks on single lines
  // cannot see.
  for (int u = 1; u <= drawn; ++u) {
    if (!defined[static_cast<size_t>(u)]) return "number never written: " + std::to_string(u);
  }
  return "";
}

TEST(AspilsShape, RandomPrograms) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    tree_test::SmallGroundProgram program = tree_test::randomSmallProgram(seed);
    // Normal form 5 takes no max and min aggregates: they become sums there.
    for (int nf : {5, 7}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", form " << nf);
      // Changed on a copy, so the pass for form 7 still gets the original aggregate types.
      tree_test::SmallGroundProgram s = program;
      auto adapt = [nf](tree_test::SmallAggregate& a) {
        // Counts pass in form 5 as they are. Sums may keep their negative weights there, which
        // form 6 would refuse.
        if (nf == 5 && a.type != Aggregate::COUNT) a.type = Aggregate::SUM;
      };
      for (tree_test::Statement& st : s.statements) {
        adapt(st.headAggregate);
        for (tree_test::BodyItem& b : st.body) adapt(b.aggregate);
      }
      tree_test::TreeBuilder builder(s.numAtoms);
      std::ostringstream text;
      PilsOutput writer(&text, nf);
      builder.feed(writer, s);
      // The next free number minus one is the last one drawn, so the check covers every number the
      // writer handed out. It also demands the end line, so feed has to finalize the writer.
      EXPECT_EQ(checkShape(text.str(), nf, writer.getNextUid() - 1), "") << text.str();
    }
  }
}
