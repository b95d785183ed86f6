#include "grounder/output/text_writer.h"

#include <cassert>
#include <ostream>
#include <typeinfo>

#include "grounder/output/objects.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

LparseOutput::LparseOutput(std::ostream* out) : Output(out), statementStream_(&statementText_) {
  outputKind = LPARSE;
}

LparseOutput::TextBuffer::int_type LparseOutput::TextBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize LparseOutput::TextBuffer::xsputn(const char* s, std::streamsize n) {
  text.append(s, static_cast<size_t>(n));
  return n;
}

void LparseOutput::writeStatement() {
  std::string& text = statementText_.text;
  if (!text.empty()) out_->write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

void LparseOutput::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  Output::initialize(storage, predicates);
  std::ostream& out = *out_;
  bool hidden = isAllHidden();
  if (hidden) out << "#hide." << std::endl;
  for (const auto& [signature, show] : getShowChoices()) {
    if (show != hidden) continue;  // agrees with the default
    out << (hidden ? "#show " : "#hide ") << storage->getString(signature.first);
    if (signature.second > 0) {
      out << "(X0";
      for (int i = 1; i < signature.second; ++i) out << ", X" << i;
      out << ')';
    }
    out << '.' << std::endl;
  }
}

namespace {

// Whether object's type is exactly T, told by the address of its
// type_info alone: no name comparison for another type, and never true for
// one. Should a type have two type_info objects (apart shared objects) the
// answer is a false no, which only takes the general path.
template <class T>
bool isExactly(const Object& object) {
  return &typeid(object) == &typeid(T);
}

}  // namespace

// The commonest statement, a fact of a plain atom, is written straight into
// the buffer: the text of Fact::printPlain without its stream calls.
void LparseOutput::print(Object* statement) {
  if (statement == nullptr) return;
  statementText_.text.clear();
  try {
    Object* head =
        isExactly<Fact>(*statement) ? static_cast<Fact*>(statement)->head.get() : nullptr;
    if (head != nullptr && isExactly<Atom>(*head) && !head->negated) {
      const Atom* atom = static_cast<const Atom*>(head);
      appendAtom(statementText_.text, atom->predicate, atom->args);
      statementText_.text += ".\n";
      ++rules;
    } else {
      statement->printPlain(this, &statementStream_);
    }
  } catch (...) {
    writeStatement();
    throw;
  }
  writeStatement();
}

void LparseOutput::finalize(bool) {}

// Plain rule text of the objects.

namespace {

// The objects' texts separated by sep.
template <class T>
void printList(const OwnerList<T>& objects, const char* sep, Output* output,
               std::ostream* out) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (i > 0) *out << sep;
    objects[i]->printPlain(output, out);
  }
}

}  // namespace

void Atom::printPlain(Output* output, std::ostream* out) {
  if (negated) *out << "not ";
  output->writeAtom(*out, predicate, args);
}

void Conjunction::printPlain(Output* output, std::ostream* out) {
  printList(literals, ", ", output, out);
}

void Disjunction::printPlain(Output* output, std::ostream* out) {
  printList(atoms, " | ", output, out);
}

void Aggregate::printPlain(Output* output, std::ostream* out) {
  if (negated) *out << "not ";
  if (bounds & LOWER) *out << lower;
  switch (type) {
    case COUNT: *out << " {"; break;
    case SUM: *out << " ["; break;
    case MAX: *out << " max ["; break;
    case MIN: *out << " min ["; break;
    default: *out << " times ["; break;
  }
  // A COUNT may carry no weights; the others carry one per literal.
  assert(type == COUNT || weights.size() == literals.size());
  for (size_t i = 0; i < literals.size(); ++i) {
    if (i > 0) *out << ", ";
    literals[i]->printPlain(output, out);
    if (type != COUNT) *out << " = " << weights.at(i);
  }
  *out << (type == COUNT ? "} " : "] ");
  if (bounds & UPPER) *out << upper;
  switch (type) {
    case COUNT: ++output->countAggregates; break;
    case SUM: ++output->sumAggregates; break;
    case MAX: ++output->maxAggregates; break;
    case MIN: ++output->minAggregates; break;
    default: break;
  }
}

void DeltaObject::printPlain(Output* output, std::ostream* out) {
  *out << "delta(";
  *out << output->getIncUid() << ')';
}

void Rule::printPlain(Output* output, std::ostream* out) {
  head->printPlain(output, out);
  *out << " :- ";
  body->printPlain(output, out);
  *out << ".\n";
  ++output->rules;
}

void Fact::printPlain(Output* output, std::ostream* out) {
  // A disjunction of no atoms would leave the line a bare "."; the fact of
  // an empty head is the integrity constraint with the empty body.
  const auto* disjunction = dynamic_cast<const Disjunction*>(head.get());
  if (disjunction != nullptr && disjunction->atoms.empty()) *out << " :- ";
  head->printPlain(output, out);
  *out << ".\n";
  ++output->rules;
}

void Integrity::printPlain(Output* output, std::ostream* out) {
  *out << " :- ";
  body->printPlain(output, out);
  *out << ".\n";
  ++output->rules;
}

void Compute::printPlain(Output* output, std::ostream* out) {
  *out << "compute " << models << " { ";
  printList(literals, ", ", output, out);
  *out << " }.\n";
  ++output->computeStatements;
}

void Optimize::printPlain(Output* output, std::ostream* out) {
  *out << (type == MAXIMIZE ? "maximize [ " : "minimize [ ");
  assert(weights.size() == literals.size());
  for (size_t i = 0; i < literals.size(); ++i) {
    if (i > 0) *out << ", ";
    literals[i]->printPlain(output, out);
    *out << " = " << weights.at(i);
  }
  *out << " ].\n";
  ++output->optimizeStatements;
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
