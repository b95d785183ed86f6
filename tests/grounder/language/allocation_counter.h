// The language test program replaces the global operator new to count
// allocations (allocation_counter.cpp); tests read the count around code
// that must not allocate.
#ifndef ZORVANE_TESTS_GROUNDER_LANGUAGE_ALLOCATION_COUNTER_H
#define ZORVANE_TESTS_GROUNDER_LANGUAGE_ALLOCATION_COUNTER_H

namespace language_test {

// Allocations through operator new since the program started.
long allocationCount();

}  // namespace language_test

#endif
