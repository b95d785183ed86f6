/*
 * Receives ground rules and facts and decides when they reach the output. The plain Evaluator
 * enters each one in its Domain and prints it at once. BasicProgramEvaluator holds printing back:
 * it numbers the atoms, counts for each rule the body atoms still underived, and derives the head
 * when none is left. evaluate() then prints the derived atoms as facts, drops the others from
 * their Domains and clears the state. initialize() must come first, and atom numbers hold only
 * until evaluate().
 */
#include "grounder/engine/evaluator.h"

#include <cassert>
#include <memory>
#include <typeinfo>
#include <utility>

#include "grounder/base/domain.h"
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
  NS_OUTPUT::Object* head = fact.head.get();
  assert(head != nullptr && typeid(*head) == typeid(NS_OUTPUT::Atom));
  auto& atom = static_cast<NS_OUTPUT::Atom&>(*head);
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
  atom.domain->addFactAtom(atom.args, probe);
}

void Evaluator::addRule(const GroundAtom& head, const GroundAtom* body, size_t size) {
  assert(size > 0);
  auto conjunction = std::make_unique<NS_OUTPUT::Conjunction>();
  conjunction->literals.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    conjunction->literals.push_back(std::make_unique<NS_OUTPUT::Atom>(
        false, body[i].domain, body[i].predicate, *body[i].values));
  }
  // A new expression allocates before it evaluates its arguments.
  std::unique_ptr<NS_OUTPUT::Atom> atom(
      new NS_OUTPUT::Atom(false, head.domain, head.predicate, *head.values));
  // release() runs after the Rule's storage is obtained, so a failed allocation leaves both parts
  // with their owners. make_unique would need the released pointers first and could lose them.
  std::unique_ptr<NS_OUTPUT::Rule> rule(new NS_OUTPUT::Rule(atom.release(), conjunction.release()));
  add(rule.release());
}

BasicProgramEvaluator::~BasicProgramEvaluator() = default;

void BasicProgramEvaluator::initialize(Grounder* grounder) {
  Evaluator::initialize(grounder);
  tables_.resize(grounder->getPredicates()->size());
}

// The typing gives BASIC only to components whose ground rules have an atom
// head and a body of atoms. Should anything else arrive, it takes no part:
// its head is not derived from it. The head enters its Domain first, so
// that it is numbered on its entry.
void BasicProgramEvaluator::add(NS_OUTPUT::Object* object) {
  // The object can go at the end of the call, because the records made from it point at table
  // entries and not at its atoms. Nothing is printed before evaluate().
  std::unique_ptr<NS_OUTPUT::Object> owned(object);
  owned->addDomain(true);
  if (auto* rule = dynamic_cast<NS_OUTPUT::Rule*>(object)) {
    recordRule(*rule);
  } else if (auto* fact = dynamic_cast<NS_OUTPUT::Fact*>(object)) {
    assert(dynamic_cast<const NS_OUTPUT::Atom*>(fact->head.get()) != nullptr);
    if (auto* head = dynamic_cast<const NS_OUTPUT::Atom*>(fact->head.get())) {
      derive(atomNumber(*head));
    }
  }
}

void BasicProgramEvaluator::addFact(NS_OUTPUT::Fact& fact, const FactProbe& probe) {
  NS_OUTPUT::Atom& atom = factAtom(fact);
  Domain::Entry* entry = atom.domain->addFactAtom(atom.args, probe);
  derive(atomNumber(chainsOf(atom.predicate, atom.domain), entry));
}

// The body's entries are read from their probes before the head enters its
// Domain, which may outdate them; the only entry the head can add is its
// own.
void BasicProgramEvaluator::addRule(const GroundAtom& head, const GroundAtom* body, size_t size) {
  assert(size > 0);
  bodyEntries_.clear();
  for (size_t i = 0; i < size; ++i) {
    bodyEntries_.push_back(body[i].domain->findAtom(*body[i].values, body[i].probe));
  }
  std::pair<Domain::Entry*, bool> entered = head.domain->addAtomEntry(*head.values, head.probe);
  Domain::Entry* headEntry = entered.first;
  if (entered.second) {
    for (size_t i = 0; i < size; ++i) {
      // For a rule such as p(1) :- p(1), the body atom has no entry until the head is entered.
      // Without this step the tuple would get a second number as an unentered atom, and deriving
      // the one would not wake the rules waiting on the other.
      if (bodyEntries_[i] == nullptr && body[i].domain == head.domain &&
          valueTupleEqualAny(*body[i].values, headEntry->key)) {
        bodyEntries_[i] = headEntry;
      }
    }
  }
  int32_t h = atomNumber(chainsOf(head.predicate, head.domain), headEntry);
  // A derived head gains nothing from another rule, so the body is not even numbered.
  if (flags_[static_cast<size_t>(h)].state != NOT_DERIVED) return;
  bodyAtoms_.clear();
  for (size_t i = 0; i < size; ++i) {
    const GroundAtom& atom = body[i];
    Domain::Entry* entry = bodyEntries_[i];
    OrderChains& chains = chainsOf(atom.predicate, atom.domain);
    if (entry != nullptr) {
      bodyAtoms_.push_back(atomNumber(chains, entry));
    } else {
      uint32_t hash =
          atom.probe.version != 0 ? atom.probe.hash : ValueTupleTraits::hash(*atom.values);
      assert(hash == ValueTupleTraits::hash(*atom.values));
      bodyAtoms_.push_back(unenteredNumber(chains, *atom.values, hash));
    }
  }
  recordBody(h, bodyAtoms_.data(), bodyAtoms_.size());
}

BasicProgramEvaluator::OrderChains& BasicProgramEvaluator::chainsOf(int32_t predicate,
                                                                    Domain* domain) {
  assert(predicate >= 0 && domain != nullptr);
  size_t p = static_cast<size_t>(predicate);
  // The resize can move the slots, so a reference returned earlier may be outdated once a higher
  // predicate arrives; callers fetch the chains anew for each atom.
  if (p >= tables_.size()) tables_.resize(p + 1);
  OrderChains& chains = tables_[p];
  if (chains.domain == nullptr) chains.domain = domain;
  assert(chains.domain == domain);
  return chains;
}

// As ChainedHashTable::reserve and its rehash, on the chains of numbers.
void BasicProgramEvaluator::reserve(OrderChains& chains, size_t n) {
  // Each number goes to the front of its new bucket, so atoms chained as a, b that share a bucket
  // again come out as b, a. evaluate() prints in chain order, so this shows in the output. The new
  // buckets are allocated before any link changes, so a failure there leaves the old chains whole.
  if (n <= chains.buckets.size()) return;
  const size_t count = hashTableBucketCount(n);
  ChainBuckets fresh(count, -1);
  for (int32_t a : chains.buckets) {
    while (a >= 0) {
      AtomRecord& record = atoms_[static_cast<size_t>(a)];
      const int32_t next = record.next;
      int32_t& front = fresh[hashOf(a) % count];
      record.next = front;
      front = a;
      a = next;
    }
  }
  chains.buckets.swap(fresh);
}

int32_t BasicProgramEvaluator::newAtom(OrderChains& chains, uint32_t hash, const void* where,
                                       bool inDomain) {
  const int32_t number = static_cast<int32_t>(atoms_.size());
  int32_t& front = chains.buckets[hash % chains.buckets.size()];
  // flags_ and atoms_ share positions, so they grow together or not at all; the atom is linked
  // into its chain last, once both hold it.
  flags_.emplace_back(AtomFlags{NOT_DERIVED, inDomain});
  try {
    atoms_.emplace_back(AtomRecord{where, -1, front});
  } catch (...) {
    flags_.pop_back();
    throw;
  }
  front = number;
  ++chains.size;
  return number;
}

int32_t BasicProgramEvaluator::unenteredNumber(OrderChains& chains, const ValueVector& values,
                                               uint32_t hash) {
  // Grows before looking, so even a tuple that is already numbered can cause a rehash, as under
  // the grow-first rule.
  reserve(chains, chains.size + 1);
  auto inserted = chains.unentered.insertGrowFirst(hash, values, [&values] { return values; });
  if (!inserted.second) return inserted.first->value;
  try {
    inserted.first->value = newAtom(chains, hash, inserted.first, false);
  } catch (...) {
    chains.unentered.erase(hash, values);
    throw;
  }
  return inserted.first->value;
}

int32_t BasicProgramEvaluator::atomNumber(OrderChains& chains, Domain::Entry* entry) {
  reserve(chains, chains.size + 1);
  const uint32_t hash = entry->hash;
  const uint32_t tag = Domain::tag(*entry);
  // A tag is the atom's number plus one: tag 5 names atom 4, and 0 means none. It counts only if
  // that atom's record points back at this entry, so a tag that does not come from the present
  // numbering is not taken for a number.
  if (tag != 0 && tag <= atoms_.size()) {
    if (flags_[tag - 1].inDomain && atoms_[tag - 1].where == entry) {
      return static_cast<int32_t>(tag - 1);
    }
  }
  int32_t number;
  const Unentered::Entry* waiting =
      chains.unentered.empty() ? nullptr : chains.unentered.find(entry->hash, entry->key);
  if (waiting != nullptr) {
    // Met before it entered its Domain.
    number = waiting->value;
    chains.unentered.erase(entry->hash, entry->key);
    // The atom keeps its number and with it the bodies waiting on it. Its chain place stays right,
    // since the tuple and so the hash are the same. where and inDomain must change together,
    // because hashOf() picks the entry type by the flag.
    atoms_[static_cast<size_t>(number)].where = entry;
    flags_[static_cast<size_t>(number)].inDomain = true;
  } else {
    number = newAtom(chains, hash, entry, true);
  }
  // Below REMOVAL_TAG: atoms_ holds fewer atoms.
  Domain::setTag(*entry, static_cast<uint32_t>(number) + 1);
  return number;
}

int32_t BasicProgramEvaluator::atomNumber(const NS_OUTPUT::Atom& atom) {
  assert(atom.predicate >= 0 && atom.domain != nullptr);
  OrderChains& chains = chainsOf(atom.predicate, atom.domain);
  Domain::Entry* entry = atom.domain->findAtom(atom.args, FactProbe());
  if (entry != nullptr) return atomNumber(chains, entry);
  return unenteredNumber(chains, atom.args, ValueTupleTraits::hash(atom.args));
}

void BasicProgramEvaluator::recordRule(const NS_OUTPUT::Rule& rule) {
  const NS_OUTPUT::Atom* head = NS_OUTPUT::asAtom(rule.head.get());
  assert(head != nullptr && rule.body != nullptr);
  if (head == nullptr || rule.body == nullptr) return;
  const OwnerList<NS_OUTPUT::Object>& body = rule.body->literals;
  for (const std::unique_ptr<NS_OUTPUT::Object>& literal : body) {
    assert(NS_OUTPUT::asAtom(literal.get()) != nullptr);
    // The whole body is checked before anything is numbered, so a rule turned away here leaves no
    // record.
    if (NS_OUTPUT::asAtom(literal.get()) == nullptr) return;
  }
  int32_t h = atomNumber(*head);
  if (flags_[static_cast<size_t>(h)].state != NOT_DERIVED) return;
  bodyAtoms_.clear();
  for (const std::unique_ptr<NS_OUTPUT::Object>& literal : body) {
    bodyAtoms_.push_back(atomNumber(*static_cast<const NS_OUTPUT::Atom*>(literal.get())));
  }
  recordBody(h, bodyAtoms_.data(), bodyAtoms_.size());
}

void BasicProgramEvaluator::recordBody(int32_t h, const int32_t* body, size_t size) {
  int32_t pending = 0;
  for (size_t i = 0; i < size; ++i) {
    // Counts positions, not distinct atoms: for the body a, a the count is 2, and the loop below
    // links the rule to a twice, so deriving a brings it to 0.
    if (flags_[static_cast<size_t>(body[i])].state == NOT_DERIVED) ++pending;
  }
  if (pending == 0) {
    derive(h);
    return;
  }
  // With one atom pending no counter is needed, so the link carries the head itself: head 4
  // becomes -5, and derive() gets back -1 - (-5) = 4. Head 0 becomes -1, so the code stays
  // negative and cannot be mistaken for a position in rules_.
  int32_t r = -1 - h;
  if (pending > 1) {
    r = static_cast<int32_t>(rules_.size());
    rules_.emplace_back(RuleRecord{h, pending});
  }
  for (size_t i = 0; i < size; ++i) {
    AtomRecord& record = atoms_[static_cast<size_t>(body[i])];
    if (flags_[static_cast<size_t>(body[i])].state == NOT_DERIVED) {
      waiting_.emplace_back(Waiting{r, record.firstWaiting});
      record.firstWaiting = static_cast<int32_t>(waiting_.size() - 1);
    }
  }
}

uint32_t BasicProgramEvaluator::hashOf(int32_t atom) const {
  const void* where = atoms_[static_cast<size_t>(atom)].where;
  if (flags_[static_cast<size_t>(atom)].inDomain) {
    return static_cast<const Domain::Entry*>(where)->hash;
  }
  return static_cast<const Unentered::Entry*>(where)->hash;
}

// Works with an explicit stack, so long rule chains do not deepen the call stack. Given b :- a and
// c :- a, b, deriving a lowers c's count from 2 to 1 and queues b; deriving b lowers it to 0 and
// queues c.
void BasicProgramEvaluator::derive(int32_t atom) {
  if (flags_[static_cast<size_t>(atom)].state != NOT_DERIVED) return;
  stack_.push_back(atom);
  while (!stack_.empty()) {
    int32_t x = stack_.back();
    stack_.pop_back();
    AtomRecord& record = atoms_[static_cast<size_t>(x)];
    flags_[static_cast<size_t>(x)].state = DERIVED;
    for (int32_t w = record.firstWaiting; w >= 0; w = waiting_[static_cast<size_t>(w)].next) {
      const int32_t r = waiting_[static_cast<size_t>(w)].rule;
      int32_t head = -1 - r;
      if (r >= 0) {
        RuleRecord& rule = rules_[static_cast<size_t>(r)];
        if (--rule.pending != 0) continue;
        head = rule.head;
      }
      AtomFlags& headFlags = flags_[static_cast<size_t>(head)];
      // QUEUED keeps a head from being stacked twice when several rules fire for it before it is
      // popped.
      if (headFlags.state == NOT_DERIVED) {
        headFlags.state = QUEUED;
        stack_.push_back(head);
      }
    }
    record.firstWaiting = -1;
  }
}

// The model's atoms are entered as facts: a later incremental step grounds
// against them as known facts, exactly as the same atoms written as facts.
// One Fact and its Atom serve every atom of the model, each printed as a
// fresh pair would be. Every derived atom is in its Domain: it is the head of a
// rule or a fact, and both enter their Domains.
void BasicProgramEvaluator::evaluate() {
  NS_OUTPUT::Fact fact(new NS_OUTPUT::Atom(false, nullptr, 0, ValueVector()));
  auto& atom = static_cast<NS_OUTPUT::Atom&>(*fact.head);
  for (size_t predicate = 0; predicate < tables_.size(); ++predicate) {
    OrderChains& chains = tables_[predicate];
    Domain* domain = chains.domain;
    if (domain == nullptr) continue;
    // The Domain's size had the atoms left out been removed one by one.
    size_t size = domain->getAtoms().size();
    for (int32_t front : chains.buckets) {
      for (int32_t a = front; a >= 0; a = atoms_[static_cast<size_t>(a)].next) {
        const AtomRecord& record = atoms_[static_cast<size_t>(a)];
        const AtomFlags flags = flags_[static_cast<size_t>(a)];
        if (!flags.inDomain) {
          const auto* waiting = static_cast<const Unentered::Entry*>(record.where);
          assert(flags.state != DERIVED);
          size -= static_cast<size_t>(domain->removeAtom(waiting->key));
          continue;
        }
        auto* entry = static_cast<Domain::Entry*>(const_cast<void*>(record.where));
        if (flags.state == DERIVED) {
          atom.domain = domain;
          atom.predicate = static_cast<int32_t>(predicate);
          atom.args.assign(entry->key.begin(), entry->key.end());
          atom.uid = 0;
          fact.uid = 0;
          // size is the count after the removals so far, though marked entries are still in place:
          // with 5 atoms walked as derived, underived, derived, the two calls get 5 and then 4.
          domain->markFact(*entry, size);
          output_->print(&fact);
        } else {
          domain->markForRemoval(*entry);
          --size;
        }
      }
    }
    domain->removeMarked();
  }
  // From here on the old numbers mean nothing, and a tag left on an entry fails the checks in
  // atomNumber(). Rules added later start a new numbering from 0.
  tables_ = std::vector<OrderChains>();
  atoms_.clear();
  flags_.clear();
  waiting_.clear();
  rules_.clear();
  bodyAtoms_ = std::vector<int32_t>();
  bodyEntries_ = std::vector<Domain::Entry*>();
}

bool BasicProgramEvaluator::isDerived(int predicate, const ValueVector& args) const {
  if (predicate < 0 || static_cast<size_t>(predicate) >= tables_.size()) return false;
  const OrderChains& chains = tables_[static_cast<size_t>(predicate)];
  if (chains.domain == nullptr) return false;
  // Looks the atom up without giving it a number. An entry whose tag does not lead back to it
  // counts as not derived. After evaluate() the answer is false until new rules arrive, since the
  // tables are gone.
  if (const Domain::Entry* entry = chains.domain->findAtom(args, FactProbe())) {
    const uint32_t tag = Domain::tag(*entry);
    if (tag == 0 || tag > atoms_.size()) return false;
    const AtomFlags& flags = flags_[tag - 1];
    return flags.inDomain && atoms_[tag - 1].where == entry && flags.state == DERIVED;
  }
  const Unentered::Entry* waiting = chains.unentered.find(args);
  return waiting != nullptr && flags_[static_cast<size_t>(waiting->value)].state == DERIVED;
}

}  // namespace NS_MALTOR
