// SmodelsOutput: the ground program in the numeric Lparse (smodels) format.
//
// Rule lines are written as the converter makes them, one line of decimal
// integers each, ended by a newline without a flush:
//   1 head n m neg pos                    basic
//   2 head n m bound neg pos              cardinality
//   3 k heads n m neg pos                 choice
//   5 head bound n m neg pos negW posW    weight
//   6 0 n m neg pos negW posW             minimize
//   8 k heads n m neg pos                 disjunctive
// (n body literals, m of them negative). Bounds are written as at least 0,
// which means the same and is what readers of the format accept.
//
// Compute statements only collect: their atoms go into two ordered sets
// and the last one's number of models wins. The last finalize closes the
// output: 0, the symbol table of the visible atoms (predicates in index
// order, each atom table in its walk order), 0, "B+" and the true set, 0,
// "B-", the false atom and the false set, 0, and the number of models; then
// the stream is flushed.
//
// Uids are the base numbering: 1 is the false atom, program atoms start
// at 2. The stream is not owned.
#ifndef ZORVANE_GROUNDER_OUTPUT_LPARSE_WRITER_H
#define ZORVANE_GROUNDER_OUTPUT_LPARSE_WRITER_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "grounder/output/smodels_converter.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class SmodelsOutput : public SmodelsConverter {
 public:
  explicit SmodelsOutput(std::ostream* out);

  // The converter's initialize, then models 1.
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override;
  // Writes the closing part when last is set; nothing otherwise. Without a
  // false atom (no initialize) the "B-" list has no false-atom line.
  void finalize(bool last) override;

  void printBasicRule(int head, const UidVector& pos, const UidVector& neg) override;
  void printConstraintRule(int head, int bound, const UidVector& pos,
                           const UidVector& neg) override;
  void printChoiceRule(const UidVector& heads, const UidVector& pos,
                       const UidVector& neg) override;
  void printWeightRule(int head, int bound, const UidVector& pos, const UidVector& neg,
                       const UidVector& posWeights, const UidVector& negWeights) override;
  void printMinimizeRule(const UidVector& pos, const UidVector& neg, const UidVector& posWeights,
                         const UidVector& negWeights) override;
  void printDisjunctiveRule(const UidVector& heads, const UidVector& pos,
                            const UidVector& neg) override;
  void printComputeRule(int models, const UidVector& pos, const UidVector& neg) override;

  int getModels() const { return models_; }

 private:
  // Appends " x" to the line.
  void put(int64_t x);
  // Appends " x" for every x of list.
  void putList(const UidVector& list);
  // " n m neg pos" of a body.
  void writeBody(const UidVector& pos, const UidVector& neg);
  // " negW posW".
  void writeWeights(const UidVector& posWeights, const UidVector& negWeights);
  // Writes the line with its newline and empties it.
  void endLine();

  // The line being built: every rule line is formatted here and written
  // with one call, reusing the buffer's capacity.
  std::string line_;
  // A minimize statement with negative weights, rewritten onto the
  // complements (reused).
  UidVector movedPos_, movedNeg_, movedPosWeights_, movedNegWeights_;
  int32_t models_ = 1;
  std::set<int> computeFalse_;
  std::set<int> computeTrue_;
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
