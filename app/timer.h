// Phase timers of the command-line program.
//
// A Timer adds up intervals of process (CPU) time in whole milliseconds.
// The clock is read with clock_gettime on the process CPU-time clock, which
// is async-signal-safe, so the interrupt handler can stop a timer and write
// its text (Timer::format) without allocating.
#ifndef ZORVANE_APP_TIMER_H
#define ZORVANE_APP_TIMER_H

#include <cstddef>
#include <cstdint>
#include <string>

struct Timer {
  uint32_t sec = 0;        // whole seconds accumulated
  uint32_t msec = 0;       // 0..999, milliseconds beyond sec
  uint64_t startTick = 0;  // clock reading of the last start, in ns; 0 = process start

  // Room for the longest text of format: ten digits, the point, three digits.
  static constexpr std::size_t maxTextSize = 14;

  // The process CPU time in nanoseconds.
  static uint64_t now();

  void reset() {
    sec = 0;
    msec = 0;
  }
  void start() { startTick = now(); }
  // Adds the time since the last start; never started, since process start.
  void stop();
  // Adds d milliseconds, carrying full seconds out of msec.
  void addMilliseconds(uint64_t d);

  // "S.mmm": seconds, a point and exactly three digits of milliseconds.
  std::string toString() const;
  // The same text into buffer (at least maxTextSize bytes, no terminator
  // written); returns its length.
  std::size_t format(char* buffer) const;
  double seconds() const { return sec + msec / 1000.0; }
};

#endif  // ZORVANE_APP_TIMER_H
