// Records of failed-literal detection and the scores that the decision
// heuristics take from binary implications.
//
// A probe assumes one literal at a new decision level and propagates it; a
// probe that ends in a conflict has found a failed literal, whose complement
// the solver learns (Freeman's failed-literal detection). Probing scores a
// literal by the number of literals its propagation assigned, and records
// which variables some probe of the current round implied, so that a round
// does not probe a literal already implied by an earlier probe: that probe
// could find nothing the earlier one did not.
#ifndef ZORVANE_SOLVER_PROBING_H
#define ZORVANE_SOLVER_PROBING_H

#include <cstdint>

#include "solver/literal.h"

namespace Plenk {

class Solver;

// One word per variable: bits 0-13 the literals assigned by probing the
// positive literal, bits 14-27 the same for the negative literal (each
// capped at maxCount), bit 28 implied true and bit 29 implied false by some
// probe of the current round, bit 30 positive and bit 31 negative literal
// probed.
struct ProbeScore {
  static constexpr uint32_t maxCount = 0x3fff;

  uint32_t word = 0;

  uint32_t count(Literal p) const { return (word >> (isNegative(p) ? 14 : 0)) & maxCount; }
  uint32_t posCount() const { return word & maxCount; }
  uint32_t negCount() const { return (word >> 14) & maxCount; }
  // Stores n (at most maxCount) as p's count and marks p probed.
  void setProbed(Literal p, uint32_t n) {
    const uint32_t shift = isNegative(p) ? 14 : 0;
    word = (word & ~(maxCount << shift)) | (n << shift) | (isNegative(p) ? 1u << 31 : 1u << 30);
  }
  bool probed(Literal p) const { return (word & (isNegative(p) ? 1u << 31 : 1u << 30)) != 0; }
  // value is value_true or value_false.
  bool implied(uint8_t value) const { return (word & (uint32_t{value} << 28)) != 0; }
  bool anyImplied() const { return (word & (3u << 28)) != 0; }
  void setImplied(uint8_t value) { word |= uint32_t{value} << 28; }
  void reset() { word = 0; }
};
static_assert(sizeof(ProbeScore) == 4, "a probe score is one word");

// Kind of a variable as selected by a kinds mask: 1 atom, 2 body, 3 a
// variable that stands for an atom and a body at once. Mask 1 thus selects
// atoms and atom-and-body variables, mask 2 bodies and atom-and-body
// variables, mask 3 all.
inline uint32_t varKind(const VarState& st) {
  if ((st.flags & VarState::atomBodyFlag) != 0) return 3;
  return st.isBody() ? 2 : 1;
}

// a + b + 1024ab for the counts a and b of v's two literals: the free
// literals each directly implies through binary implications, or, without
// binary implications, the number of watches of each. Favours variables
// both of whose literals have many consequences. v must be free and
// propagation at its fixpoint.
uint32_t binaryScore(Solver& s, Var v);

}  // namespace Plenk

#endif
