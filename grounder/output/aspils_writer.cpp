#include "grounder/output/aspils_writer.h"

#include <cassert>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

PilsOutput::PilsOutput(std::ostream* out, int normalForm) : Output(out), normalForm_(normalForm) {
  outputKind = PILS;
}

void PilsOutput::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  Output::initialize(storage, predicates);
  *out_ << "1 3 1 " << normalForm_ << " 0 0\n";
}

void PilsOutput::print(Object* statement) {
  if (statement != nullptr) statement->printPils(this, out_);
}

void PilsOutput::finalize(bool last) {
  if (!last) return;
  std::ostream& out = *out_;
  if (!footerUids_.empty()) {
    const int v = newUid();
    out << "1d " << footerUids_.size() + 2 << ' ' << v << " 1e " << footerUids_.size();
    for (int32_t f : footerUids_) out << ' ' << f;
    out << " 0\n";
  }
  out << "0 0 0" << std::endl;
}

// ASPils forms of the objects.

namespace {

// The writer behind an object's printPils. Only PilsOutput::print calls
// printPils, so anything else is a caller error; it is refused rather than
// cast blindly.
PilsOutput& pilsWriter(Output* output) {
  auto* pils = dynamic_cast<PilsOutput*>(output);
  if (pils == nullptr) throw MaltorException("Error: ASPils forms need the ASPils writer.");
  return *pils;
}

template <class T>
void printParts(const OwnerList<T>& parts, Output* output, std::ostream* out) {
  for (const std::unique_ptr<T>& p : parts) p->printPils(output, out);
}

// " s1 s2 ... sn": the parts' signed numbers.
template <class T>
void writeSigned(std::ostream& out, const OwnerList<T>& parts) {
  for (const std::unique_ptr<T>& p : parts) out << ' ' << p->getSignedUid();
}

// One weighted element line "d 3 d s w 0" per part; their numbers go to
// elements in order.
void writeElements(Output* output, std::ostream& out, const OwnerList<Object>& parts,
                   const std::vector<int>& weights, bool negateWeights,
                   std::vector<int>& elements) {
  assert(weights.size() == parts.size());
  elements.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    // 64 bits: the negation of the smallest weight stays exact.
    const int64_t w = negateWeights ? -int64_t{weights[i]} : int64_t{weights[i]};
    const int d = output->newUid();
    out << "d 3 " << d << ' ' << parts[i]->getSignedUid() << ' ' << w << " 0\n";
    elements.push_back(d);
  }
}

bool hasNegativeWeight(const std::vector<int>& weights) {
  for (int w : weights) {
    if (w < 0) return true;
  }
  return false;
}

[[noreturn]] void refuse(const char* message) { throw MaltorException(message); }

// Checked before the statement writes anything of its own.
void requireWeights(const std::vector<int>& weights, size_t literals, const char* what) {
  if (weights.size() != literals) {
    throw MaltorException(std::string("Error: ") + what + " without one weight per literal.");
  }
}

// The refusals of the aggregate's type in normal form nf, in their order.
void checkAggregate(const Aggregate& a, int nf) {
  const bool upper = (a.bounds & Aggregate::UPPER) != 0;
  const bool negativeLower = (a.bounds & Aggregate::LOWER) != 0 && a.lower < 0;
  const bool negativeWeight = hasNegativeWeight(a.weights);
  switch (a.type) {
    case Aggregate::COUNT:
      if (nf == 1 || nf == 2) {
        refuse("Count aggregate/cardinality constraint not allowed in this normal form, please "
               "choose normal form 3-7.");
      }
      if (nf == 3 || nf == 4) {
        if (upper) {
          refuse("Count aggregate/cardinality constraint not allowed with non trivial upper bound "
                 "in this normal form, please choose normal form 5-7.");
        }
        if (negativeLower) {
          refuse("Count aggregate/cardinality constraint not allowed with negative lower bound in "
                 "this normal form, please choose normal form 5-7.");
        }
      }
      break;
    case Aggregate::SUM:
      if (nf == 1 || nf == 2) {
        refuse("Sum aggregate/weight constraint not allowed in this normal form, please choose "
               "another output, please choose normal form 3-7");
      }
      if (nf == 3 || nf == 4) {
        if (upper) {
          refuse("Sum aggregate/weight constraint not allowed with non trivial upper bound in this "
                 "normal form, please choose normal form 5-7.");
        }
        if (negativeLower) {
          refuse("Sum aggregate/weight constraint not allowed with negative lower bound in this "
                 "normal form, please choose normal form 5-7.");
        }
      }
      if ((nf == 3 || nf == 4 || nf == 6) && negativeWeight) {
        refuse("Sum aggregate/weight constraint not allowed with negative weights in this normal "
               "form, please choose normal form 5 or 7.");
      }
      break;
    case Aggregate::MAX:
      if (nf <= 5) {
        refuse("Max aggregate not allowed in this normal form, please choose normal form 6 "
               "or 7.");
      }
      if (nf == 6 && negativeWeight) {
        refuse("Max aggregate not allowed with negative weights in this normal form, please choose "
               "normal form 7.");
      }
      break;
    case Aggregate::MIN:
      if (nf <= 5) {
        refuse("Min aggregate not allowed in this normal form, please choose normal form 6 "
               "or 7.");
      }
      if (nf == 6 && negativeWeight) {
        refuse("Min aggregate not allowed with negative weights in this normal form, please choose "
               "normal form 7.");
      }
      break;
    case Aggregate::TIMES:
      // The format has no line for it.
      if (nf <= 5) {
        refuse("Times aggregate not allowed in this normal form, please choose normal form 6 "
               "or 7.");
      }
      if (nf == 6 && negativeWeight) {
        refuse("Times aggregate not allowed with negative weights in this normal form, please "
               "choose normal form 7.");
      }
      refuse("Times aggregate not allowed in any normal form, please choose another output.");
    default:
      throw MaltorException("Error: aggregates of type " + std::to_string(a.type) +
                            " cannot be written in ASPils.");
  }
}

// The head a rule line names: a disjunction of one atom is that atom, one
// of none leaves the rule without a head (an integrity constraint); every
// other head is itself. So a condition that leaves a single instance
// writes a plain rule, in every normal form.
Object* writtenHead(Object* head) {
  auto* disjunction = dynamic_cast<Disjunction*>(head);
  if (disjunction == nullptr || disjunction->atoms.size() > 1) return head;
  return disjunction->atoms.empty() ? nullptr : disjunction->atoms[0].get();
}

// The line "7 2 u body 0" under a new number u, which it returns.
int writeIntegrity(Output* output, std::ostream& out, const Object& body) {
  const int u = output->newUid();
  out << "7 2 " << u << ' ' << body.getSignedUid() << " 0\n";
  ++output->rules;
  return u;
}

}  // namespace

void Atom::printPils(Output* output, std::ostream* out) {
  if (!output->addAtom(this)) return;  // known: written at its first use
  *out << "4 " << (output->isVisible(predicate) ? 3 : 2) << ' ' << uid << ' ';
  output->writeAtom(*out, predicate, args);
  *out << (output->isVisible(predicate) ? " 1 0\n" : " 0\n");
}

void Conjunction::printPils(Output* output, std::ostream* out) {
  printParts(literals, output, out);
  uid = output->newUid();
  *out << "8 " << literals.size() + 1 << ' ' << uid;
  writeSigned(*out, literals);
  *out << " 0\n";
}

void Disjunction::printPils(Output* output, std::ostream* out) {
  PilsOutput& pils = pilsWriter(output);
  const int nf = pils.getNormalForm();
  if (nf == 1 || nf == 3) {
    refuse("Disjunction not allowed on this normal form, please choose normal form 2 or 4-7.");
  }
  printParts(atoms, output, out);
  uid = output->newUid();
  *out << "9 " << atoms.size() + 1 << ' ' << uid;
  writeSigned(*out, atoms);
  *out << " 0\n";
  pils.addFooterUid(uid);
}

void Aggregate::printPils(Output* output, std::ostream* out) {
  const int nf = pilsWriter(output).getNormalForm();
  if (type != COUNT) requireWeights(weights, literals.size(), "aggregate");
  // The number comes first, before the elements' atoms.
  uid = output->newUid();
  printParts(literals, output, out);
  const bool bounded = (bounds & (LOWER | UPPER)) != 0;
  const bool compact = (type == COUNT || type == SUM) && (nf == 3 || nf == 4 || nf == 5) && bounded;
  // E: the literals themselves for a count and a compact sum, otherwise
  // one weighted element line per literal.
  std::vector<int> elements;
  if (type == COUNT || compact) {
    for (const std::unique_ptr<Object>& l : literals) elements.push_back(l->getSignedUid());
  } else {
    writeElements(output, *out, literals, weights, false, elements);
  }
  checkAggregate(*this, nf);
  const size_t n = elements.size();
  if (compact) {
    // A bound not in force is written as the trivial one, the least
    // (greatest) value the aggregate can take: 0 (n) for a count, the sum
    // of the negative (positive) weights for a sum. A lower bound 0 would
    // cut off the sums below 0 where a weight is negative.
    int64_t l = 0, u = 0;
    if (bounds & LOWER) {
      l = lower;
    } else if (type == SUM) {
      for (int w : weights) {
        if (w < 0) l += w;
      }
    }
    if (nf == 5 && (bounds & UPPER)) {
      u = upper;
    } else if (type == COUNT) {
      u = static_cast<int64_t>(n);
    } else {
      for (int w : weights) {
        if (w > 0) u += w;
      }
    }
    *out << (type == COUNT ? "b " : "c ") << (type == COUNT ? n + 3 : 2 * n + 3) << ' ' << uid
         << ' ' << l << ' ' << u;
    for (int e : elements) *out << ' ' << e;
    if (type == SUM) {
      for (int w : weights) *out << ' ' << w;
    }
    *out << " 0\n";
  } else {
    const char* code = type == COUNT ? "e " : type == SUM ? "f " : type == MAX ? "10 " : "11 ";
    *out << code << n + 1 << ' ' << uid;
    for (int e : elements) *out << ' ' << e;
    *out << " 0\n";
    if (bounds & LOWER) *out << "1b 3 " << output->newUid() << ' ' << uid << ' ' << lower << " 0\n";
    if (bounds & UPPER) *out << "19 3 " << output->newUid() << ' ' << uid << ' ' << upper << " 0\n";
  }
  switch (type) {
    case COUNT: ++output->countAggregates; break;
    case SUM: ++output->sumAggregates; break;
    case MAX: ++output->maxAggregates; break;
    default: ++output->minAggregates; break;  // MIN; TIMES was refused
  }
}

void DeltaObject::printPils(Output* output, std::ostream*) { output->getIncUid(); }

void Rule::printPils(Output* output, std::ostream* out) {
  Object* written = writtenHead(head.get());
  if (written == nullptr) {
    body->printPils(output, out);
    uid = writeIntegrity(output, *out, *body);
    return;
  }
  written->printPils(output, out);
  body->printPils(output, out);
  uid = output->newUid();
  *out << "5 3 " << uid << ' ' << written->getSignedUid() << ' ' << body->getSignedUid()
       << " 0\n";
  ++output->rules;
}

void Fact::printPils(Output* output, std::ostream* out) {
  Object* written = writtenHead(head.get());
  if (written == nullptr) {
    Conjunction empty;
    empty.printPils(output, out);
    uid = writeIntegrity(output, *out, empty);
    return;
  }
  written->printPils(output, out);
  uid = output->newUid();
  *out << "6 2 " << uid << ' ' << written->getSignedUid() << " 0\n";
  ++output->rules;
}

void Integrity::printPils(Output* output, std::ostream* out) {
  body->printPils(output, out);
  uid = writeIntegrity(output, *out, *body);
}

void Compute::printPils(Output* output, std::ostream* out) {
  // No number of its own: one integrity line per literal, whose only body
  // element is the literal's complement.
  printParts(literals, output, out);
  for (const std::unique_ptr<Object>& l : literals) {
    const int v = output->newUid();
    *out << "7 2 " << v << ' ' << -int64_t{l->getSignedUid()} << " 0\n";
  }
  ++output->computeStatements;
}

void Optimize::printPils(Output* output, std::ostream* out) {
  PilsOutput& pils = pilsWriter(output);
  const int nf = pils.getNormalForm();
  if (nf == 1 || nf == 2) {
    refuse("Optimize statement not allowed in this normal form, please choose normal form 3-7.");
  }
  requireWeights(weights, literals.size(), "optimize statement");
  printParts(literals, output, out);
  std::vector<int> elements;
  writeElements(output, *out, literals, weights, type == MAXIMIZE, elements);
  uid = output->newUid();
  *out << "f " << elements.size() + 1 << ' ' << uid;
  for (int d : elements) *out << ' ' << d;
  *out << " 0\n";
  pils.addFooterUid(uid);
  ++output->optimizeStatements;
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
