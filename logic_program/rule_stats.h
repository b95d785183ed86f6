// Counters of a program as read or grounded, filled by the readers and the
// grounder's solver bridge and printed with the statistics; the program
// builder never writes them.
#ifndef ZORVANE_LOGIC_PROGRAM_RULE_STATS_H
#define ZORVANE_LOGIC_PROGRAM_RULE_STATS_H

#include <cstdint>

namespace Plenk {

struct RuleStats {
  int32_t atoms = 0;     // atoms of the program as read
  int32_t auxAtoms = 0;  // atoms added by the transformation of extended rules
  // Index t counts the rules of RuleType t; index 0 the basic rules that the
  // transformation produced; index 4 stays 0.
  int32_t rules[7] = {0, 0, 0, 0, 0, 0, 0};
};

// The bridge hands its counters over as nine ints in this order.
static_assert(sizeof(RuleStats) == 9 * sizeof(int32_t), "RuleStats is nine ints");

}  // namespace Plenk

#endif
