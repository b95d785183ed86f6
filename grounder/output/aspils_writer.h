// PilsOutput: the ground program in the ASPils text format, restricted to
// one of seven normal forms.
//
// The format is line based: blank-separated fields, one newline per line.
// Apart from the header, the closing list and the last line, a line reads
//   code count number values... 0
// where count is the number of fields between it and the closing 0, and
// number is the line's own number. Atoms, bodies, rules, aggregates and the
// auxiliary lines draw their numbers from one counter, the base's newUid,
// so they share one number space from 1 upward. A line refers to earlier
// lines by number, a negative number standing for "not" of that line.
//
// Objects write themselves (the objects' printPils, aspils_writer.cpp):
// a composite first lets its parts write, then draws its own number, so
// every number is defined on a line before the first line that uses it.
// The one exception is an aggregate, which draws its number before its
// elements write. Each distinct atom is written once, at its first use,
// under the number addAtom gives it:
//   4 3 u text 1 0     shown predicate
//   4 2 u text 0       hidden predicate
// The other lines:
//   8 n+1 u s1..sn 0        conjunction (rule body)
//   5 3 u head body 0       rule
//   6 2 u head 0            fact
//   7 2 u body 0            integrity; a compute literal s is 7 2 v -s 0
//   9 n+1 u s1..sn 0        disjunction
//   d 3 d s w 0             weighted element (optimize, sum, max, min)
//   f n+1 u d1..dn 0        optimize list, and a sum without b/c form
//   b n+3 u L U s1..sn 0    count with a bound, forms 3 to 5
//   c 2n+3 u L U s.. w.. 0  sum with a bound, forms 3 to 5
//   e n+1 u s1..sn 0        count otherwise
//   10 / 11 n+1 u d.. 0     max / min, forms 6 and 7
//   1b 3 v u lower 0        lower bound of an e, f, 10 or 11 line
//   19 3 w u upper 0        upper bound of such a line
// In a b or c line L and U are both read as bounds; one that is not in
// force (and U in forms 3 and 4, where an upper bound is refused) is the
// trivial bound, the least or greatest value the aggregate can take: 0
// and n for a count, the sums of the negative and of the positive weights
// for a sum.
// The last finalize writes the closing list of the disjunctions and
// optimize statements (1d k+2 v 1e k f1..fk 0) when there is one, then
// 0 0 0.
//
// What a normal form does not allow is refused with a MaltorException once
// the refused object's parts have written their lines; those lines and all
// earlier ones stay on the stream, and finalize is not called by the run.
// Times aggregates have no line in the format and are refused in every
// normal form; a DeltaObject ends the run through getIncUid, as with the
// other writers.
//
// The writer owns only its closing list; the stream belongs to the caller.
#ifndef ZORVANE_GROUNDER_OUTPUT_ASPILS_WRITER_H
#define ZORVANE_GROUNDER_OUTPUT_ASPILS_WRITER_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "grounder/output/output.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class PilsOutput : public Output {
 public:
  // normalForm is stored as given; the application passes 1 to 7.
  PilsOutput(std::ostream* out, int normalForm);

  // The base initialize, then the header 1 3 1 form 0 0.
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override;
  // The statement's printPils with this writer and its stream; null writes
  // nothing.
  void print(Object* statement) override;
  // Only when last: the closing list (if any) and 0 0 0; then a flush.
  void finalize(bool last) override;

  int getNormalForm() const { return normalForm_; }
  // Appends to the closing list, which keeps the order of the calls.
  void addFooterUid(int uid) { footerUids_.push_back(uid); }

 private:
  std::vector<int32_t> footerUids_;  // disjunctions and optimize statements, in order written
  int32_t normalForm_;
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
