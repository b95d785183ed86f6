#include "grounder/engine/evaluator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "grounder/engine/domain.h"
#include "grounder/engine/program.h"

namespace engine_test {
namespace {

using Lines = std::vector<std::string>;

// Ground objects over the grounder's predicates, fed straight to an
// evaluator.
struct EvaluatorFixture {
  GrounderFixture f;

  EvaluatorFixture() { f.output.initialize(&f.grounder, f.grounder.getPredicates()); }

  int predicate(const std::string& name, int arity) {
    int id = f.grounder.internPredicate(f.grounder.internString(name), arity);
    // Atom tables of the output follow the signature table.
    f.output.initialize(&f.grounder, f.grounder.getPredicates());
    return id;
  }
  NS_OUTPUT::Atom* atom(const std::string& name, ValueVector args = {}) {
    int id = predicate(name, static_cast<int>(args.size()));
    return new NS_OUTPUT::Atom(false, f.grounder.getDomain(id), id, args);
  }
  NS_OUTPUT::Object* fact(NS_OUTPUT::Atom* head) { return new NS_OUTPUT::Fact(head); }
  NS_OUTPUT::Object* rule(NS_OUTPUT::Atom* head, std::vector<NS_OUTPUT::Atom*> body) {
    NS_OUTPUT::ObjectVector literals(body.begin(), body.end());
    return new NS_OUTPUT::Rule(head, new NS_OUTPUT::Conjunction(literals));
  }
  Domain* domain(const std::string& name, int arity) { return f.domainOf(name, arity); }
  static ValueVector ints(std::initializer_list<int> values) {
    ValueVector v;
    for (int i : values) v.push_back(Value(Value::INT, i));
    return v;
  }
};

TEST(PlainEvaluator, PrintsEachObjectAfterEnteringItsHead) {
  EvaluatorFixture e;
  Evaluator plain;
  plain.initialize(&e.f.grounder);
  plain.add(e.fact(e.atom("a")));
  plain.add(e.rule(e.atom("b"), {e.atom("a")}));
  plain.evaluate();
  EXPECT_EQ(e.f.output.lines, (Lines{"a.", "b :- a."}));
  EXPECT_TRUE(e.domain("a", 0)->isFact({}));
  EXPECT_FALSE(e.domain("b", 0)->isFact({}));
  EXPECT_TRUE(e.domain("b", 0)->inDomain({}));
}

// A lent fact is entered and printed as an owned one, and stays the
// caller's; its probe is refused once the Domain has changed since.
TEST(PlainEvaluator, LentFactIsEnteredAndPrintedAndKept) {
  EvaluatorFixture e;
  Evaluator plain;
  plain.initialize(&e.f.grounder);
  NS_OUTPUT::Fact a(e.atom("a", EvaluatorFixture::ints({1})));
  Domain* domain = e.domain("a", 1);
  FactProbe probe;
  ASSERT_FALSE(domain->isFact(EvaluatorFixture::ints({1}), probe));
  plain.addFact(a, probe);
  NS_OUTPUT::Fact b(e.atom("a", EvaluatorFixture::ints({2})));
  ASSERT_FALSE(domain->isFact(EvaluatorFixture::ints({2}), probe));
  domain->addAtom(EvaluatorFixture::ints({2}));  // the probe is out of date
  plain.addFact(b, probe);
  EXPECT_EQ(e.f.output.lines, (Lines{"a(1).", "a(2)."}));
  EXPECT_TRUE(domain->isFact(EvaluatorFixture::ints({1})));
  EXPECT_TRUE(domain->isFact(EvaluatorFixture::ints({2})));
  EXPECT_EQ(domain->getAtoms().size(), 2u);
  // The new atom's Domain took its arguments; the known one's stay.
  EXPECT_TRUE(static_cast<NS_OUTPUT::Atom*>(a.head)->args.empty());
  EXPECT_EQ(static_cast<NS_OUTPUT::Atom*>(b.head)->args.size(), 1u);
}

// The output fails on the first statement; the object is freed all the
// same (the sanitizer build sees a leak otherwise).
TEST(PlainEvaluator, ObjectIsDeletedWhenTheOutputThrows) {
  struct ThrowingOutput : RecordingOutput {
    void print(NS_OUTPUT::Object*) override { throw std::runtime_error("full"); }
  } output;
  EvaluatorFixture e;
  e.f.grounder.setOutput(&output);
  Evaluator plain;
  plain.initialize(&e.f.grounder);
  EXPECT_THROW(plain.add(e.rule(e.atom("b"), {e.atom("a")})), std::runtime_error);
}

TEST(BasicEvaluator, LeastModelExamples) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> rules;  // head, body; facts have none
    Lines printed;
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"RuleBeforeItsFact", {{"q", {"r"}}, {"r", {}}}, {"q.", "r."}, {}},
      {"LoopWithoutSupport", {{"a", {"b"}}, {"b", {"a"}}}, {}, {"a", "b"}},
      {"LoopWithSupport", {{"c", {}}, {"b", {"c"}}, {"a", {"b"}}, {"b", {"a"}}}, {"c.", "b.", "a."}, {}},
      {"RepeatedBodyAtom", {{"p", {"q", "q"}}, {"q", {}}}, {"p.", "q."}, {}},
      {"FactTwiceAndDerivedToo", {{"x", {}}, {"x", {"y"}}, {"y", {}}, {"x", {}}}, {"x.", "y."}, {}},
      {"HeadAlreadyDerived", {{"h", {}}, {"h", {"u"}}, {"u", {"w"}}}, {"h."}, {"u", "w"}},
  };
  // Facts handed over (add) or lent with a probe of their Domain (addFact).
  for (bool lent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (lent ? ", lent facts" : ""));
      EvaluatorFixture e;
      for (const auto& r : c.rules) {
        e.predicate(r.first, 0);
        for (const std::string& b : r.second) e.predicate(b, 0);
      }
      BasicProgramEvaluator basic;
      basic.initialize(&e.f.grounder);
      for (const auto& r : c.rules) {
        if (r.second.empty() && lent) {
          NS_OUTPUT::Fact fact(e.atom(r.first));
          FactProbe probe;
          e.domain(r.first, 0)->isFact({}, probe);
          basic.addFact(fact, probe);
        } else if (r.second.empty()) {
          basic.add(e.fact(e.atom(r.first)));
        } else {
          std::vector<NS_OUTPUT::Atom*> body;
          for (const std::string& b : r.second) body.push_back(e.atom(b));
          basic.add(e.rule(e.atom(r.first), body));
        }
      }
      EXPECT_TRUE(e.f.output.lines.empty());  // nothing before evaluate
      basic.evaluate();
      EXPECT_EQ(e.f.output.lines, c.printed);
      for (const std::string& line : c.printed) {
        std::string name = line.substr(0, line.size() - 1);
        EXPECT_TRUE(e.domain(name, 0)->isFact({})) << name;
        EXPECT_TRUE(e.domain(name, 0)->inDomain({})) << name;
      }
      for (const std::string& name : c.removed) {
        EXPECT_FALSE(e.domain(name, 0)->inDomain({})) << name;
      }
    }
  }
}

// Within a predicate the model comes in bucket order: (200) lies in bucket
// 7 and (10) in bucket 10 of 193, whatever the order of derivation.
TEST(BasicEvaluator, ModelComesByPredicateThenBucket) {
  EvaluatorFixture e;
  e.predicate("q", 1);
  BasicProgramEvaluator basic;
  basic.initialize(&e.f.grounder);
  basic.add(e.fact(e.atom("p", EvaluatorFixture::ints({10}))));
  basic.add(e.rule(e.atom("p", EvaluatorFixture::ints({200})), {e.atom("p", EvaluatorFixture::ints({10}))}));
  basic.add(e.fact(e.atom("q", EvaluatorFixture::ints({1}))));
  basic.evaluate();
  EXPECT_EQ(e.f.output.lines, (Lines{"q(1).", "p(200).", "p(10)."}));
}

TEST(BasicEvaluator, NextPassStartsEmpty) {
  EvaluatorFixture e;
  BasicProgramEvaluator basic;
  basic.initialize(&e.f.grounder);
  basic.add(e.fact(e.atom("b")));
  basic.evaluate();
  basic.initialize(&e.f.grounder);
  basic.add(e.rule(e.atom("a"), {e.atom("b")}));
  EXPECT_FALSE(basic.isDerived(e.predicate("a", 0), {}));
  basic.evaluate();
  EXPECT_EQ(e.f.output.lines, (Lines{"b."}));
}

// An atom of a predicate made after initialize gets a table of its own.
TEST(BasicEvaluator, PredicateMadeAfterInitializeIsServed) {
  EvaluatorFixture e;
  BasicProgramEvaluator basic;
  basic.initialize(&e.f.grounder);
  basic.add(e.fact(e.atom("late")));
  basic.evaluate();
  EXPECT_EQ(e.f.output.lines, (Lines{"late."}));
}

// #base. p(0). #cumulative t. p(t) :- p(t-1).  with ifixed 2.
TEST(BasicEvaluator, IncrementalChainKeepsEveryStep) {
  GrounderOptions options;
  options.ifixed = 2;
  GrounderFixture f(options);
  f.grounder.beginIncSection(INC_BASE, Value());
  f.rule(f.atom("p", {StubTerm::number(0)}));
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  f.rule(f.atom("p", {StubTerm::step(0)}), {f.atom("p", {StubTerm::step(-1)})});
  f.grounder.prepare(false);
  ASSERT_EQ(f.grounder.numPrograms(), 2u);
  EXPECT_EQ(f.grounder.getProgram(1)->getType(), Program::BASIC);
  f.grounder.ground();
  EXPECT_EQ(f.output.lines, (Lines{"p(0).", "p(1).", "p(2)."}));
}

// #base. p(0). #cumulative t. p(t) :- q(t). q(t) :- p(t-1).  with ifixed 2.
// p(1) reaches the evaluator as a rule over q(1) and is derived only in
// the evaluation; the next step must still see it as a fact, or q(2) and
// p(2) are lost and p(1) leaves its Domain.
TEST(BasicEvaluator, IncrementalStepsSeeTheDerivedModelAsFacts) {
  GrounderOptions options;
  options.ifixed = 2;
  GrounderFixture f(options);
  f.grounder.beginIncSection(INC_BASE, Value());
  f.rule(f.atom("p", {StubTerm::number(0)}));
  f.grounder.beginIncSection(INC_CUMULATIVE, f.sym("t"));
  f.rule(f.atom("p", {StubTerm::step(0)}), {f.atom("q", {StubTerm::step(0)})});
  f.rule(f.atom("q", {StubTerm::step(0)}), {f.atom("p", {StubTerm::step(-1)})});
  f.grounder.prepare(false);
  ASSERT_EQ(f.grounder.numPrograms(), 2u);
  EXPECT_EQ(f.grounder.getProgram(1)->getType(), Program::BASIC);
  f.grounder.ground();
  EXPECT_EQ(f.output.lines, (Lines{"p(0).", "p(1).", "q(1).", "p(2).", "q(2)."}));
  Domain* p = f.domainOf("p", 1);
  for (int i = 0; i <= 2; ++i) EXPECT_TRUE(p->isFact(EvaluatorFixture::ints({i}))) << i;
}

}  // namespace
}  // namespace engine_test
