#include "grounder/engine/evaluator.h"

#include <cassert>
#include <memory>
#include <typeinfo>
#include <utility>

#include "grounder/engine/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"

namespace NS_MALTOR {

void Evaluator::initialize(Grounder* grounder) {
  grounder_ = grounder;
  output_ = grounder->getOutput();
}

void Evaluator::add(NS_OUTPUT::Object* object) {
  std::unique_ptr<NS_OUTPUT::Object> owned(object);
  owned->addDomain(true);
  output_->print(owned.get());
}

namespace {

// The head of a fact handed to addFact.
NS_OUTPUT::Atom& factAtom(NS_OUTPUT::Fact& fact) {
  assert(fact.head != nullptr && typeid(*fact.head) == typeid(NS_OUTPUT::Atom));
  auto& atom = static_cast<NS_OUTPUT::Atom&>(*fact.head);
  assert(!atom.negated && atom.domain != nullptr);
  return atom;
}

}  // namespace

// fact.addDomain(true) through the probe, after the printing: a new atom
// takes the arguments over. No writer reads a Domain, so the order is not
// seen.
void Evaluator::addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe) {
  NS_OUTPUT::Atom& atom = factAtom(fact);
  output_->print(&fact);
  atom.domain->addFactAtom(std::move(atom.args), probe);
}

BasicProgramEvaluator::~BasicProgramEvaluator() = default;

void BasicProgramEvaluator::initialize(Grounder* grounder) {
  Evaluator::initialize(grounder);
  tables_.resize(grounder->getPredicates()->size());
}

// The typing gives BASIC only to components whose ground rules have an atom
// head and a body of atoms. Should anything else arrive, it takes no part:
// its head is not derived from it.
void BasicProgramEvaluator::add(NS_OUTPUT::Object* object) {
  std::unique_ptr<NS_OUTPUT::Object> owned(object);
  if (auto* rule = dynamic_cast<NS_OUTPUT::Rule*>(object)) {
    recordRule(*rule);
  } else if (auto* fact = dynamic_cast<NS_OUTPUT::Fact*>(object)) {
    assert(dynamic_cast<const NS_OUTPUT::Atom*>(fact->head) != nullptr);
    if (auto* head = dynamic_cast<const NS_OUTPUT::Atom*>(fact->head)) derive(atomNumber(*head));
  }
  owned->addDomain(true);
}

void BasicProgramEvaluator::addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe) {
  NS_OUTPUT::Atom& atom = factAtom(fact);
  derive(atomNumber(atom));
  atom.domain->addFactAtom(std::move(atom.args), probe);
}

int32_t BasicProgramEvaluator::atomNumber(const NS_OUTPUT::Atom& atom) {
  assert(atom.predicate >= 0 && atom.domain != nullptr);
  size_t predicate = static_cast<size_t>(atom.predicate);
  if (predicate >= tables_.size()) tables_.resize(predicate + 1);
  AtomTable& table = tables_[predicate];
  auto inserted =
      table.insertGrowFirst(valueTupleHash(atom.args), atom.args, [&atom] { return atom.args; });
  if (inserted.second) {
    inserted.first->value = static_cast<int32_t>(atoms_.size());
    atoms_.push_back({NOT_DERIVED, -1, atom.domain});
  }
  return inserted.first->value;
}

void BasicProgramEvaluator::recordRule(const NS_OUTPUT::Rule& rule) {
  const NS_OUTPUT::Atom* head = NS_OUTPUT::asAtom(rule.head);
  assert(head != nullptr && rule.body != nullptr);
  if (head == nullptr || rule.body == nullptr) return;
  const NS_OUTPUT::ObjectVector& body = rule.body->literals;
  for (NS_OUTPUT::Object* literal : body) {
    assert(NS_OUTPUT::asAtom(literal) != nullptr);
    if (NS_OUTPUT::asAtom(literal) == nullptr) return;
  }
  int32_t h = atomNumber(*head);
  if (atoms_[static_cast<size_t>(h)].state != NOT_DERIVED) return;
  int32_t r = static_cast<int32_t>(rules_.size());
  int32_t pending = 0;
  for (const NS_OUTPUT::Object* literal : body) {
    int32_t a = atomNumber(*static_cast<const NS_OUTPUT::Atom*>(literal));
    AtomRecord& record = atoms_[static_cast<size_t>(a)];
    if (record.state == NOT_DERIVED) {
      waiting_.push_back({r, record.firstWaiting});
      record.firstWaiting = static_cast<int32_t>(waiting_.size() - 1);
      ++pending;
    }
  }
  rules_.push_back({h, pending});
  if (pending == 0) derive(h);
}

void BasicProgramEvaluator::derive(int32_t atom) {
  if (atoms_[static_cast<size_t>(atom)].state != NOT_DERIVED) return;
  stack_.push_back(atom);
  while (!stack_.empty()) {
    int32_t x = stack_.back();
    stack_.pop_back();
    AtomRecord& record = atoms_[static_cast<size_t>(x)];
    record.state = DERIVED;
    for (int32_t w = record.firstWaiting; w >= 0; w = waiting_[static_cast<size_t>(w)].next) {
      RuleRecord& rule = rules_[static_cast<size_t>(waiting_[static_cast<size_t>(w)].rule)];
      if (--rule.pending == 0) {
        AtomRecord& headRecord = atoms_[static_cast<size_t>(rule.head)];
        if (headRecord.state == NOT_DERIVED) {
          headRecord.state = QUEUED;
          stack_.push_back(rule.head);
        }
      }
    }
    record.firstWaiting = -1;
  }
}

// The model's atoms are entered as facts: a later incremental step grounds
// against them as known facts, exactly as the same atoms written as facts.
// One Fact and Atom serve every atom of the model, each printed as a fresh
// pair would be.
void BasicProgramEvaluator::evaluate() {
  NS_OUTPUT::Atom atom(false, nullptr, 0, ValueVector());
  NS_OUTPUT::Fact fact(&atom);
  struct Unlink {
    NS_OUTPUT::Fact& fact;
    ~Unlink() { fact.head = nullptr; }
  } unlink{fact};
  for (size_t predicate = 0; predicate < tables_.size(); ++predicate) {
    for (const AtomTable::Entry& entry : tables_[predicate]) {
      const AtomRecord& record = atoms_[static_cast<size_t>(entry.value)];
      if (record.state == DERIVED) {
        atom.domain = record.domain;
        atom.predicate = static_cast<int32_t>(predicate);
        atom.args.assign(entry.key.begin(), entry.key.end());
        atom.uid = 0;
        fact.uid = 0;
        fact.addDomain(true);
        output_->print(&fact);
      } else if (record.domain != nullptr) {
        record.domain->removeAtom(entry.key);
      }
    }
  }
  tables_ = std::vector<AtomTable>();
  atoms_ = std::vector<AtomRecord>();
  waiting_ = std::vector<Waiting>();
  rules_ = std::vector<RuleRecord>();
}

bool BasicProgramEvaluator::isDerived(int predicate, const ValueVector& args) const {
  if (predicate < 0 || static_cast<size_t>(predicate) >= tables_.size()) return false;
  const AtomTable::Entry* entry = tables_[static_cast<size_t>(predicate)].find(args);
  return entry != nullptr && atoms_[static_cast<size_t>(entry->value)].state == DERIVED;
}

}  // namespace NS_MALTOR
