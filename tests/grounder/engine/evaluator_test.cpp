// The evaluators: the plain one prints what it enters, the basic one
// computes least models in bucket order.
#include "grounder/engine/evaluator.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "grounder/base/domain.h"
#include "grounder/base/hash_table.h"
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
  // The Domain copies the arguments; the caller's stay as they were.
  EXPECT_TRUE(NS_MALTOR::valueTupleEqual(static_cast<NS_OUTPUT::Atom*>(a.head.get())->args,
                                         EvaluatorFixture::ints({1})));
  EXPECT_TRUE(NS_MALTOR::valueTupleEqual(static_cast<NS_OUTPUT::Atom*>(b.head.get())->args,
                                         EvaluatorFixture::ints({2})));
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

// The least model as the evaluator computed it before its atom table lost
// its keys: one keyed chained table per predicate, met atoms inserted grow
// first in the order the evaluator meets them, counters per rule; and the
// Domains as plain insertions and removals left them. Shares nothing with
// the evaluator but the table template and Domain.
class KeyedReference {
 public:
  using Table = ChainedHashTable<ValueVector, int32_t, ValueTupleTraits>;
  struct Atom {
    int predicate;
    ValueVector values;
  };

  Domain& domain(int predicate) { return domains_[predicate]; }
  void fact(const Atom& a) {
    domain(a.predicate).addFactAtom(a.values);
    derive(number(a));
  }
  void rule(const Atom& head, const std::vector<Atom>& body) {
    domain(head.predicate).addAtom(head.values);
    const int32_t h = number(head);
    if (derived_[static_cast<size_t>(h)]) return;
    int32_t pending = 0;
    const int32_t r = static_cast<int32_t>(rules_.size());
    for (const Atom& b : body) {
      const int32_t a = number(b);
      if (!derived_[static_cast<size_t>(a)]) {
        waiting_[static_cast<size_t>(a)].push_back(r);
        ++pending;
      }
    }
    rules_.push_back({h, pending});
    if (pending == 0) derive(h);
  }
  // The printed model, and the Domains left as the plain evaluation leaves
  // them.
  Lines evaluate(const GlobalStorage& storage) {
    Lines printed;
    for (auto& t : tables_) {
      Domain& d = domain(t.first);
      for (const Table::Entry& e : t.second) {
        if (derived_[static_cast<size_t>(e.value)]) {
          d.addFactAtom(e.key);
          std::ostringstream line;
          line << storage.getString(
              storage.getPredicates()->at(static_cast<size_t>(t.first)).first);
          for (size_t i = 0; i < e.key.size(); ++i) {
            line << (i == 0 ? "(" : ",");
            e.key[i].print(&storage, line);
          }
          line << (e.key.empty() ? "." : ").");
          printed.push_back(line.str());
        } else {
          d.removeAtom(e.key);
        }
      }
    }
    return printed;
  }

 private:
  int32_t number(const Atom& a) {
    Table& table = tables_[a.predicate];
    auto inserted = table.insertGrowFirst(a.values);
    if (inserted.second) {
      inserted.first->value = static_cast<int32_t>(derived_.size());
      derived_.push_back(false);
      waiting_.emplace_back();
    }
    return inserted.first->value;
  }
  void derive(int32_t a) {
    std::vector<int32_t> stack{a};
    while (!stack.empty()) {
      const int32_t x = stack.back();
      stack.pop_back();
      if (derived_[static_cast<size_t>(x)]) continue;
      derived_[static_cast<size_t>(x)] = true;
      for (int32_t r : waiting_[static_cast<size_t>(x)]) {
        if (--rules_[static_cast<size_t>(r)].second == 0)
          stack.push_back(rules_[static_cast<size_t>(r)].first);
      }
      waiting_[static_cast<size_t>(x)].clear();
    }
  }

  std::map<int, Table> tables_;  // by predicate index, walked in its order
  std::map<int, Domain> domains_;
  std::vector<bool> derived_;  // by atom number
  std::vector<std::vector<int32_t>> waiting_;
  std::vector<std::pair<int32_t, int32_t>> rules_;  // head, body atoms not derived
};

// A Domain's walk: every tuple (kinds and payloads) with its fact mark.
std::vector<std::pair<std::vector<std::pair<int, int>>, bool>> domainWalk(const Domain& d) {
  std::vector<std::pair<std::vector<std::pair<int, int>>, bool>> out;
  for (const auto& e : d.getAtoms()) {
    std::vector<std::pair<int, int>> tuple;
    for (const Value& v : e.key) tuple.emplace_back(static_cast<int>(v.kind), v.payload);
    out.emplace_back(tuple, Domain::isFactEntry(e));
  }
  return out;
}

// Random streams of facts and rules, as the rules' grounding hands them
// over (a head that is a fact is not handed over, body atoms that are facts
// are left out, a rule left without body is a fact), through objects and
// through the lent forms with probes, against the keyed reference: the same
// model in the same order, and the Domains alike in tuples, marks, order
// and buckets. Tuples (a, 16k) share the order hash 16(a + k), so chains
// grow long, tables grow several times and body atoms are met before any
// head gives them.
TEST(BasicEvaluator, RandomStreamsMatchTheKeyedReference) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    EvaluatorFixture e;
    const int p = e.predicate("p", 2);
    const int q = e.predicate("q", 2);
    const int spread = seed % 2 == 0 ? 12 : 45;
    auto pick = [&] {
      const int predicate = random() % 4 == 0 ? q : p;
      return KeyedReference::Atom{
          predicate, EvaluatorFixture::ints({int(random() % spread), 16 * int(random() % spread)})};
    };
    KeyedReference reference;
    BasicProgramEvaluator basic;
    basic.initialize(&e.f.grounder);
    for (int step = 0; step < 5000; ++step) {
      const KeyedReference::Atom head = pick();
      Domain* headDomain = e.f.grounder.getDomain(head.predicate);
      FactProbe headProbe;
      if (headDomain->isFact(head.values, headProbe)) continue;
      std::vector<KeyedReference::Atom> body;
      const int size = random() % 5 == 0 ? 0 : 1 + int(random() % 3);
      for (int i = 0; i < size; ++i) body.push_back(random() % 7 == 0 ? head : pick());
      std::vector<GroundAtom> lent;
      std::vector<KeyedReference::Atom> kept;
      for (const KeyedReference::Atom& b : body) {
        Domain* d = e.f.grounder.getDomain(b.predicate);
        FactProbe probe;
        if (d->isFact(b.values, probe)) continue;
        kept.push_back(b);
        lent.push_back(GroundAtom{d, b.predicate, &kept.back().values, probe});
      }
      for (size_t i = 0; i < kept.size(); ++i) lent[i].values = &kept[i].values;
      const bool objects = random() % 3 == 0;
      if (kept.empty()) {
        reference.fact(head);
        if (objects) {
          basic.add(e.fact(new NS_OUTPUT::Atom(false, headDomain, head.predicate, head.values)));
        } else {
          NS_OUTPUT::Fact fact(new NS_OUTPUT::Atom(false, headDomain, head.predicate, head.values));
          basic.addFact(fact, headProbe);
        }
        continue;
      }
      reference.rule(head, kept);
      if (objects) {
        std::vector<NS_OUTPUT::Atom*> atoms;
        for (const KeyedReference::Atom& b : kept) {
          atoms.push_back(new NS_OUTPUT::Atom(false, e.f.grounder.getDomain(b.predicate),
                                              b.predicate, b.values));
        }
        basic.add(
            e.rule(new NS_OUTPUT::Atom(false, headDomain, head.predicate, head.values), atoms));
      } else {
        basic.addRule(GroundAtom{headDomain, head.predicate, &head.values, headProbe}, lent.data(),
                      lent.size());
      }
    }
    basic.evaluate();
    EXPECT_EQ(e.f.output.lines, reference.evaluate(e.f.grounder));
    for (int predicate : {p, q}) {
      const Domain& got = *e.f.grounder.getDomain(predicate);
      Domain& want = reference.domain(predicate);
      EXPECT_EQ(domainWalk(got), domainWalk(want)) << predicate;
      EXPECT_EQ(got.getAtoms().bucketCount(), want.getAtoms().bucketCount()) << predicate;
    }
  }
}

// 193 atoms fill the table's first 193 buckets; meeting a known one then
// grows it all the same (grow first), and the model comes in 389 buckets.
TEST(BasicEvaluator, FullTableGrowsOnMeetingAKnownAtom) {
  EvaluatorFixture e;
  const int p = e.predicate("p", 1);
  Domain* d = e.f.grounder.getDomain(p);
  KeyedReference reference;
  BasicProgramEvaluator basic;
  basic.initialize(&e.f.grounder);
  const KeyedReference::Atom known{p, EvaluatorFixture::ints({0})};
  for (int i = 0; i < 192; ++i) {
    const KeyedReference::Atom head{p, EvaluatorFixture::ints({i + 1000})};
    reference.rule(head, {known});
    FactProbe headProbe;
    FactProbe probe;
    ASSERT_FALSE(d->isFact(head.values, headProbe));
    ASSERT_FALSE(d->isFact(known.values, probe));
    GroundAtom body{d, p, &known.values, probe};
    basic.addRule(GroundAtom{d, p, &head.values, headProbe}, &body, 1);
  }
  // 193 atoms; the fact p(0) is met again, a known atom.
  reference.fact(known);
  basic.add(e.fact(new NS_OUTPUT::Atom(false, d, p, known.values)));
  basic.evaluate();
  const Lines want = reference.evaluate(e.f.grounder);
  ASSERT_EQ(want.size(), 193u);
  EXPECT_EQ(e.f.output.lines, want);
}

// The Domain of p holds 193 atoms, full, when the model is entered; p(2334)
// is not derived and comes first in the walk (bucket 0 of 389). Removed one by one, it
// leaves room, so entering the derived atoms after it grows nothing: the
// Domain keeps 193 buckets, as the plain removals leave it.
TEST(BasicEvaluator, DomainEndsAsRemovalsOneByOneLeaveIt) {
  EvaluatorFixture e;
  const int p = e.predicate("p", 1);
  Domain* d = e.f.grounder.getDomain(p);
  KeyedReference reference;
  BasicProgramEvaluator basic;
  basic.initialize(&e.f.grounder);
  auto rule = [&](int head, int body) {
    const KeyedReference::Atom h{p, EvaluatorFixture::ints({head})};
    const KeyedReference::Atom b{p, EvaluatorFixture::ints({body})};
    reference.rule(h, {b});
    FactProbe headProbe;
    FactProbe probe;
    ASSERT_FALSE(d->isFact(h.values, headProbe));
    ASSERT_FALSE(d->isFact(b.values, probe));
    GroundAtom atom{d, p, &b.values, probe};
    basic.addRule(GroundAtom{d, p, &h.values, headProbe}, &atom, 1);
  };
  rule(2334, 5000);
  for (int i = 0; i < 191; ++i) rule(i + 2000, 300);
  const KeyedReference::Atom known{p, EvaluatorFixture::ints({300})};
  reference.fact(known);
  basic.add(e.fact(new NS_OUTPUT::Atom(false, d, p, known.values)));
  ASSERT_EQ(d->getAtoms().size(), 193u);
  basic.evaluate();
  EXPECT_EQ(e.f.output.lines, reference.evaluate(e.f.grounder));
  Domain& want = reference.domain(p);
  EXPECT_EQ(domainWalk(*d), domainWalk(want));
  EXPECT_EQ(d->getAtoms().bucketCount(), want.getAtoms().bucketCount());
  EXPECT_EQ(d->getAtoms().bucketCount(), 193u);
}

}  // namespace
}  // namespace engine_test
