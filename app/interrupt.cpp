/*
 * Formats the counters of an interrupted run into a buffer on the handler's stack and sends them
 * out with plain write calls. installInterruptHandler registers onInterrupt, which ignores further
 * signals, stops the total timer, and only then formats, because the report reads that timer along
 * with the global application's solver counters. ReportWriter is the one path into the buffer and
 * enforces its capacity.
 */
#include "app/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/application.h"

namespace {

// Appends to a fixed buffer; text beyond the capacity is dropped.
class ReportWriter {
 public:
  ReportWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void text(const char* s) {
    while (*s != '\0') put(*s++);
  }
  void text(const char* s, std::size_t n) {
    for (std::size_t i = 0; i != n; ++i) put(s[i]);
  }
  void number(uint32_t x) {
    // Ten digits hold the largest uint32_t, 4294967295.
    char digits[10];
    std::size_t n = 0;
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and emitted backwards. Testing
    // after the first pass makes zero print as "0".
    do {
      digits[n++] = static_cast<char>('0' + x % 10);
      x /= 10;
    } while (x != 0);
    while (n != 0) put(digits[--n]);
  }
  std::size_t length() const { return length_; }

 private:
  void put(char c) {
    if (length_ < capacity_) buffer_[length_++] = c;
  }

  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

void ignoreSignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void writeAll(int fd, const char* data, std::size_t n) {
  while (n != 0) {
    const ssize_t written = write(fd, data, n);
    if (written < 0) {
      // The call was interrupted before it wrote anything, so the same range is tried again; other
      // errors drop the rest of the report.
      if (errno == EINTR) continue;
      return;
    }
    // write may accept only part of the data; the loop goes on with the remainder.
    data += written;
    n -= static_cast<std::size_t>(written);
  }
}

}  // namespace

std::size_t formatInterruptReport(char* buffer, std::size_t capacity, bool dimacs,
                                  const Timer& total, const Plenk::SolverStats& stats) {
  const char* prefix = dimacs ? "c " : "";
  ReportWriter w(buffer, capacity);
  w.text("\n");
  w.text(prefix);
  w.text("*** INTERRUPTED! ***\n");
  char time[Timer::maxTextSize];
  w.text(prefix);
  w.text("Time      : ");
  w.text(time, total.format(time));
  w.text("\n");
  // Only the low 32 bits of each counter, as the report always showed them.
  const struct {
    const char* label;
    uint64_t value;
  } counters[] = {{"Models    : ", stats.models},
                  {"Choices   : ", stats.choices},
                  {"Conflicts : ", stats.conflicts},
                  {"Restarts  : ", stats.restarts}};
  for (const auto& c : counters) {
    w.text(prefix);
    w.text(c.label);
    w.number(static_cast<uint32_t>(c.value));
    w.text("\n");
  }
  return w.length();
}

void onInterrupt(int) {
  ignoreSignal(SIGINT);
  ignoreSignal(SIGTERM);
  application.totalTimer.stop();
  char report[interruptReportCapacity];
  const std::size_t n = formatInterruptReport(report, sizeof report, application.dimacsOutput,
                                              application.totalTimer, application.solver.stats());
  // The report has no terminating zero, so its length must come from n.
  writeAll(STDOUT_FILENO, report, n);
  _exit(0);
}

bool installInterruptHandler() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // A second signal waits until the handler has made both signals ignored.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // If SIGINT is refused, SIGTERM is not tried; if only SIGTERM is refused, the SIGINT handler
  // stays installed.
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}
