#include "grounder/output/lparse_writer.h"

#include <algorithm>
#include <ostream>

namespace NS_MALTOR {
namespace NS_OUTPUT {

namespace {

void writeList(std::ostream& out, const std::vector<int>& list) {
  for (int x : list) out << ' ' << x;
}

}  // namespace

SmodelsOutput::SmodelsOutput(std::ostream* out) : SmodelsConverter(out) { outputKind = SMODELS; }

void SmodelsOutput::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  SmodelsConverter::initialize(storage, predicates);
  models_ = 1;
}

void SmodelsOutput::writeBody(const UidVector& pos, const UidVector& neg) {
  std::ostream& out = *out_;
  out << ' ' << pos.size() + neg.size() << ' ' << neg.size();
  writeList(out, neg);
  writeList(out, pos);
}

void SmodelsOutput::writeWeights(const UidVector& posWeights, const UidVector& negWeights) {
  writeList(*out_, negWeights);
  writeList(*out_, posWeights);
}

void SmodelsOutput::printBasicRule(int head, const UidVector& pos, const UidVector& neg) {
  *out_ << "1 " << head;
  writeBody(pos, neg);
  *out_ << '\n';
  ++rules;
}

void SmodelsOutput::printConstraintRule(int head, int bound, const UidVector& pos,
                                        const UidVector& neg) {
  std::ostream& out = *out_;
  out << "2 " << head << ' ' << pos.size() + neg.size() << ' ' << neg.size() << ' '
      << std::max(bound, 0);
  writeList(out, neg);
  writeList(out, pos);
  out << '\n';
  ++countAggregates;
  ++rules;
}

void SmodelsOutput::printChoiceRule(const UidVector& heads, const UidVector& pos,
                                    const UidVector& neg) {
  *out_ << "3 " << heads.size();
  writeList(*out_, heads);
  writeBody(pos, neg);
  *out_ << '\n';
  ++countAggregates;
  ++rules;
}

void SmodelsOutput::printWeightRule(int head, int bound, const UidVector& pos,
                                    const UidVector& neg, const UidVector& posWeights,
                                    const UidVector& negWeights) {
  *out_ << "5 " << head << ' ' << std::max(bound, 0);
  writeBody(pos, neg);
  writeWeights(posWeights, negWeights);
  *out_ << '\n';
  ++sumAggregates;
  ++rules;
}

void SmodelsOutput::printMinimizeRule(const UidVector& pos, const UidVector& neg,
                                      const UidVector& posWeights, const UidVector& negWeights) {
  *out_ << "6 0";
  writeBody(pos, neg);
  writeWeights(posWeights, negWeights);
  *out_ << '\n';
  ++optimizeStatements;
}

void SmodelsOutput::printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                                         const UidVector& neg) {
  *out_ << "8 " << heads.size();
  writeList(*out_, heads);
  writeBody(pos, neg);
  *out_ << '\n';
  ++rules;
}

void SmodelsOutput::printComputeRule(int models, const UidVector& pos, const UidVector& neg) {
  computeTrue_.insert(pos.begin(), pos.end());
  computeFalse_.insert(neg.begin(), neg.end());
  models_ = models;
  if (!computeTrue_.empty() || !computeFalse_.empty()) ++computeStatements;
}

void SmodelsOutput::finalize(bool last) {
  if (!last) return;
  std::ostream& out = *out_;
  out << "0\n";
  for (int p = 0; p < numRegistered(); ++p) {
    if (!isVisible(p)) continue;
    getAtomTable(p).forEach([&](const AtomTable::Entry& e) {
      out << e.value << ' ';
      writeAtom(out, p, e.key);
      out << '\n';
    });
  }
  out << "0\nB+\n";
  for (int a : computeTrue_) out << a << '\n';
  out << "0\nB-\n";
  if (falseAtom_ != 0) out << falseAtom_ << '\n';
  for (int a : computeFalse_) out << a << '\n';
  out << "0\n" << models_ << '\n';
  out.flush();
  auxAtoms = static_cast<uint32_t>(nextUid_) - atoms - 1;
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
