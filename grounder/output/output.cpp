#include "grounder/output/output.h"

#include <atomic>
#include <cassert>
#include <ostream>
#include <string>

#include "grounder/base/domain.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

namespace {

// Outputs are told apart by serial number, never 0; addresses could repeat.
uint64_t nextSerial() {
  static std::atomic<uint64_t> serials{0};
  return ++serials;
}

}  // namespace

Output::Output(std::ostream* out) : out_(out), serial_(nextSerial()) {}

Output::~Output() = default;

void Output::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  storage_ = storage;
  predicates_ = predicates;
  // Bits are rebuilt, so a second call or one after addSignature keeps bit i
  // with predicate i; tables that stay keep their atoms.
  visible_.clear();
  size_t n = predicates_ == nullptr ? 0 : predicates_->size();
  atomTables_.resize(n);
  visible_.reserve(n);
  for (size_t i = 0; i < n; ++i) visible_.push_back(choiceFor((*predicates_)[i]));
}

void Output::reinitialize() {}

int Output::getIncUid() { throw MaltorException("Error: output does not support getIncUid."); }

int Output::newUid() { return nextUid_++; }

bool Output::choiceFor(const Signature& s) const {
  auto found = showChoices_.find(s);
  return found != showChoices_.end() ? found->second : !allHidden_;
}

void Output::registerNext() {
  assert(predicates_ != nullptr && visible_.size() < predicates_->size());
  bool bit = choiceFor((*predicates_)[visible_.size()]);
  atomTables_.emplace_back();
  try {
    visible_.push_back(bit);
  } catch (...) {
    atomTables_.pop_back();
    throw;
  }
}

void Output::addSignature() {
  // Registers every pair appended since the last registration; usually that
  // is the one pair just appended.
  if (predicates_ == nullptr) return;
  while (visible_.size() < predicates_->size()) registerNext();
}

void Output::setVisible(int name, int arity, bool show) { showChoices_[Signature(name, arity)] = show; }

bool Output::isVisible(int predicate) const {
  if (predicate >= 0 && static_cast<size_t>(predicate) < visible_.size()) {
    return visible_[static_cast<size_t>(predicate)];
  }
  if (predicates_ != nullptr && predicate >= 0 &&
      static_cast<size_t>(predicate) < predicates_->size()) {
    return choiceFor((*predicates_)[static_cast<size_t>(predicate)]);
  }
  return !allHidden_;
}

bool Output::addAtom(Atom* atom) {
  int p = atom->predicate;
  if (p < 0 || predicates_ == nullptr || static_cast<size_t>(p) >= predicates_->size()) {
    throw MaltorException("Error: output received an atom of unknown predicate " +
                          std::to_string(p) + ".");
  }
  // A predicate interned after initialize is registered with its first atom.
  while (static_cast<size_t>(p) >= atomTables_.size()) registerNext();
  AtomTable& table = atomTables_[static_cast<size_t>(p)];
  // The Domain and the tables hash alike. The atom's Domain entry was
  // nearly always just searched by the grounder, so it is found at little
  // cost, and its word spares the search of the table.
  uint32_t h = valueTupleHash(atom->args);
  Domain::Entry* noted = nullptr;
  if (atom->domain != nullptr && atom->domain->claimNumbers(serial_)) {
    noted = atom->domain->findAtom(h, atom->args);
    if (noted != nullptr && Domain::number(*noted) != 0) {
      atom->uid = static_cast<int>(Domain::number(*noted));
      return false;
    }
  }
  if (const AtomTable::Entry* e = table.find(h, atom->args)) {
    atom->uid = e->value;
    if (noted != nullptr && e->value > 0) {
      Domain::setNumber(*noted, static_cast<uint32_t>(e->value));
    }
    return false;
  }
  int uid = newUid();
  table.insertAbsent(h, ValueTuple(atom->args))->value = uid;
  atom->uid = uid;
  if (noted != nullptr && uid > 0) Domain::setNumber(*noted, static_cast<uint32_t>(uid));
  ++atoms;
  return true;
}

void Output::writeAtom(std::ostream& out, int predicate, const ValueVector& args) const {
  atomText_.clear();
  appendAtom(atomText_, predicate, args);
  out.write(atomText_.data(), static_cast<std::streamsize>(atomText_.size()));
}

void Output::appendAtom(std::string& out, int predicate, const Value* first,
                        const Value* last) const {
  assert(predicates_ != nullptr && storage_ != nullptr);
  assert(predicate >= 0 && static_cast<size_t>(predicate) < predicates_->size());
  out += storage_->getString((*predicates_)[static_cast<size_t>(predicate)].first);
  if (first == last) return;
  out += '(';
  for (const Value* v = first; v != last; ++v) {
    if (v != first) out += ',';
    v->appendTo(storage_, out);
  }
  out += ')';
}

std::string Output::atomToString(int predicate, const ValueVector& args) const {
  std::string text;
  appendAtom(text, predicate, args);
  return text;
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
