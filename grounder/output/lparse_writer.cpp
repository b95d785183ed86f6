/*
 * Formats each converted rule as a line of integers in a string buffer and sends it to the stream
 * once complete. A rule method starts with the type number, appends its fields through put, whose
 * leading blank separates them, and ends with endLine, which empties the buffer for the next rule.
 * Compute atoms and atom names belong after the rules, so they wait in sets and atom tables until
 * finalize; no rule may follow finalize(true).
 */
#include "grounder/output/lparse_writer.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace NS_MALTOR {
namespace NS_OUTPUT {

SmodelsOutput::SmodelsOutput(std::ostream* out) : SmodelsConverter(out) { outputKind = SMODELS; }

void SmodelsOutput::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  SmodelsConverter::initialize(storage, predicates);
  models_ = 1;
}

void SmodelsOutput::put(int64_t x) {
  // The longest int64_t takes 20 characters, 21 with the blank, so to_chars cannot run out of room
  // and its error code is not read.
  char digits[24];
  digits[0] = ' ';
  char* end = std::to_chars(digits + 1, digits + sizeof(digits), x).ptr;
  line_.append(digits, end);
}

void SmodelsOutput::putList(const UidVector& list) {
  for (int x : list) put(x);
}

void SmodelsOutput::writeBody(const UidVector& pos, const UidVector& neg) {
  put(static_cast<int64_t>(pos.size() + neg.size()));
  put(static_cast<int64_t>(neg.size()));
  putList(neg);
  putList(pos);
}

// Weights name no atom, so their order must match writeBody's: negative literals first.
void SmodelsOutput::writeWeights(const UidVector& posWeights, const UidVector& negWeights) {
  putList(negWeights);
  putList(posWeights);
}

void SmodelsOutput::endLine() {
  line_ += '\n';
  out_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
  line_.clear();
}

void SmodelsOutput::printBasicRule(int head, const UidVector& pos, const UidVector& neg) {
  line_ += '1';
  put(head);
  writeBody(pos, neg);
  endLine();
  ++rules;
}

void SmodelsOutput::printConstraintRule(int head, int bound, const UidVector& pos,
                                        const UidVector& neg) {
  line_ += '2';
  put(head);
  // writeBody does not fit here, since the bound stands between the counts and the literals: head
  // 4, bound 2, pos {5, 6}, neg {7} gives "2 4 3 1 2 7 5 6".
  put(static_cast<int64_t>(pos.size() + neg.size()));
  put(static_cast<int64_t>(neg.size()));
  put(std::max(bound, 0));
  putList(neg);
  putList(pos);
  endLine();
  ++countAggregates;
  ++rules;
}

void SmodelsOutput::printChoiceRule(const UidVector& heads, const UidVector& pos,
                                    const UidVector& neg) {
  line_ += '3';
  put(static_cast<int64_t>(heads.size()));
  putList(heads);
  writeBody(pos, neg);
  endLine();
  ++countAggregates;
  ++rules;
}

void SmodelsOutput::printWeightRule(int head, int bound, const UidVector& pos,
                                    const UidVector& neg, const UidVector& posWeights,
                                    const UidVector& negWeights) {
  line_ += '5';
  put(head);
  // Raising a negative bound to 0 keeps the meaning only while the weights are non-negative,
  // because the sum then cannot fall below 0.
  put(std::max(bound, 0));
  writeBody(pos, neg);
  writeWeights(posWeights, negWeights);
  endLine();
  ++sumAggregates;
  ++rules;
}

void SmodelsOutput::printMinimizeRule(const UidVector& pos, const UidVector& neg,
                                      const UidVector& posWeights, const UidVector& negWeights) {
  line_ += "6 0";
  auto negative = [](int w) { return w < 0; };
  if (std::none_of(posWeights.begin(), posWeights.end(), negative) &&
      std::none_of(negWeights.begin(), negWeights.end(), negative)) {
    writeBody(pos, neg);
    writeWeights(posWeights, negWeights);
  } else {
    // The format's weights are non-negative: w < 0 on a literal is the
    // constant w plus -w on its complement, so every value of the
    // statement rises by -w and its optimal answer sets stay the same.
    auto split = [](const UidVector& atoms, const UidVector& weights, bool keep,
                    UidVector* toAtoms, UidVector* toWeights) {
      for (size_t i = 0; i != atoms.size(); ++i) {
        if ((weights[i] >= 0) != keep) continue;
        toAtoms->push_back(atoms[i]);
        toWeights->push_back(keep ? weights[i] : -weights[i]);
      }
    };
    movedPos_.clear();
    movedNeg_.clear();
    movedPosWeights_.clear();
    movedNegWeights_.clear();
    // Each call appends atom and weight together, keeping the lists parallel. With pos {5, 6}
    // weighted {3, -2} and neg {7} weighted {-4}, the positive side becomes {5, 7} with {3, 4} and
    // the negative side {6} with {2}, written "6 0 3 1 6 5 7 2 3 4".
    split(pos, posWeights, true, &movedPos_, &movedPosWeights_);
    split(neg, negWeights, false, &movedPos_, &movedPosWeights_);
    split(neg, negWeights, true, &movedNeg_, &movedNegWeights_);
    split(pos, posWeights, false, &movedNeg_, &movedNegWeights_);
    writeBody(movedPos_, movedNeg_);
    writeWeights(movedPosWeights_, movedNegWeights_);
  }
  endLine();
  ++optimizeStatements;
}

void SmodelsOutput::printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                                         const UidVector& neg) {
  line_ += '8';
  put(static_cast<int64_t>(heads.size()));
  putList(heads);
  writeBody(pos, neg);
  endLine();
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
    // Hidden atoms keep their uids in the rules and only go without a name.
    if (!isVisible(p)) continue;
    getAtomTable(p).forEach([&](const AtomTable::Entry& e) {
      char digits[16];
      line_.append(digits, std::to_chars(digits, digits + sizeof(digits), e.value).ptr);
      line_ += ' ';
      appendAtom(line_, p, e.key);
      endLine();
    });
  }
  out << "0\nB+\n";
  for (int a : computeTrue_) out << a << '\n';
  out << "0\nB-\n";
  // Listed as false, this atom makes any rule with it as head act as a constraint on the body.
  if (falseAtom_ != 0) out << falseAtom_ << '\n';
  for (int a : computeFalse_) out << a << '\n';
  out << "0\n" << models_ << '\n';
  out.flush();
  // Uids 1 to nextUid_ - 1 are handed out, and those not counted by addAtom are auxiliary, the
  // false atom included: nextUid_ 10 with 6 atoms leaves 3.
  auxAtoms = static_cast<uint32_t>(nextUid_) - atoms - 1;
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
