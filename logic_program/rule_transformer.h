// Size estimate behind the choice between the two encodings of cardinality
// and weight rules (BuilderRule::transformWeight).
#ifndef ZORVANE_LOGIC_PROGRAM_RULE_TRANSFORMER_H
#define ZORVANE_LOGIC_PROGRAM_RULE_TRANSFORMER_H

#include <cstdint>

namespace Plenk {

// The binomial coefficient C(n, k), or cap when it is cap or more (also when
// it would not fit in 64 bits). Stops as soon as the running product reaches
// cap, so huge arguments cost a few steps only.
uint64_t cappedBinomial(uint64_t n, uint64_t k, uint64_t cap);

}  // namespace Plenk

#endif
