/*
 * Measures phases in process CPU time: start records a clock reading, and stop adds the elapsed
 * whole milliseconds to a normalised pair of seconds and milliseconds.
 */
#include "app/timer.h"

#include <time.h>

#include <cassert>

uint64_t Timer::now() {
  timespec ts;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void Timer::stop() {
  const uint64_t t = now();
  // A failed clock reading is 0; the test then adds nothing instead of letting the unsigned
  // difference wrap.
  addMilliseconds(t > startTick ? (t - startTick) / 1000000u : 0);
}

void Timer::addMilliseconds(uint64_t d) {
  sec += static_cast<uint32_t>(d / 1000);
  msec += static_cast<uint32_t>(d % 1000);
  // One carry suffices, as 999 + 999 is 1998.
  if (msec > 999) {
    msec -= 1000;
    ++sec;
  }
  assert(msec <= 999);
}

std::size_t Timer::format(char* buffer) const {
  char digits[10];
  std::size_t n = 0;
  uint32_t s = sec;
  do {
    digits[n++] = static_cast<char>('0' + s % 10);
    s /= 10;
  } while (s != 0);
  std::size_t len = 0;
  while (n != 0) buffer[len++] = digits[--n];
  const uint32_t ms = msec % 1000;
  buffer[len++] = '.';
  buffer[len++] = static_cast<char>('0' + ms / 100);
  buffer[len++] = static_cast<char>('0' + ms / 10 % 10);
  buffer[len++] = static_cast<char>('0' + ms % 10);
  return len;
}

std::string Timer::toString() const {
  char buffer[maxTextSize];
  return std::string(buffer, format(buffer));
}
