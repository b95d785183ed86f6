// The interrupt report: SIGINT and SIGTERM end the process at once with a
// short report of the counters reached so far on standard output, exit
// code 0.
//
// The handler may run while the main flow is inside memory allocation or
// stream output, so it uses only async-signal-safe calls: it formats into a
// fixed buffer, reads the clock with clock_gettime, writes with write and
// ends with _exit, running no destructor.
#ifndef ZORVANE_APP_INTERRUPT_H
#define ZORVANE_APP_INTERRUPT_H

#include <cstddef>

#include "app/timer.h"
#include "solver/solver.h"

// The report's size is bounded: six lines of fixed labels, a time and four
// 32-bit counts.
constexpr std::size_t interruptReportCapacity = 256;

// Writes the report into buffer (capacity bytes; the text is cut there) and
// returns its length. No allocation, no locale, no stdio.
std::size_t formatInterruptReport(char* buffer, std::size_t capacity, bool dimacs,
                                  const Timer& total, const Plenk::SolverStats& stats);

// The handler: ignores further signals, stops the total timer of the global
// application and writes its report; does not return.
void onInterrupt(int signal);

// Installs onInterrupt for SIGINT and SIGTERM with sigaction; false when
// the system refused.
bool installInterruptHandler();

#endif  // ZORVANE_APP_INTERRUPT_H
