// InternIndex: the lookup of an interning table (texts, function symbols).
//
// An interning table maps a key to the dense index it was first given; the
// keys live outside, by index, and nothing is erased. The index is an
// OpenAddressIndex of those indexes (slots of 8 bytes, eight to a cache
// line), at most half full: a miss then reads about three slots, most often
// within one cache line; at 70% the runs grow long enough to cost
// measurably more on these hot probes.
#ifndef ZORVANE_GROUNDER_BASE_INTERN_INDEX_H
#define ZORVANE_GROUNDER_BASE_INTERN_INDEX_H

#include <cstdint>

#include "grounder/base/open_address_index.h"

namespace NS_MALTOR {

using InternIndex = OpenAddressIndex<int32_t, -1, 50, 256>;

}  // namespace NS_MALTOR

#endif
