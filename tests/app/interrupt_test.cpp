// The interrupt report: its text from given counters, and the real handler
// in a child process that receives SIGINT or SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/application.h"
#include "app/interrupt.h"

namespace {

// Builds the string from the returned length, so the text needs no terminator. A capacity passed
// by a test must not exceed interruptReportCapacity, the fixed size of the local buffer.
std::string report(bool dimacs, const Timer& total, const Plenk::SolverStats& stats,
                   std::size_t capacity = interruptReportCapacity) {
  char buffer[interruptReportCapacity];
  const std::size_t n = formatInterruptReport(buffer, capacity, dimacs, total, stats);
  return std::string(buffer, n);
}

Plenk::SolverStats someCounters() {
  Plenk::SolverStats st;
  // 2^32 + 5 leaves 5 in the low 32 bits, which is the model count both expected texts show.
  st.models = (uint64_t(1) << 32) + 5;  // only the low 32 bits are shown
  st.choices = 4294967295u;
  st.conflicts = 7;
  st.restarts = 0;
  return st;
}

TEST(InterruptReport, Text) {
  Timer total;
  total.sec = 12;
  // Milliseconds are padded to three digits: 34 must print as "12.034", not "12.34".
  total.msec = 34;
  EXPECT_EQ(report(false, total, someCounters()),
            "\n*** INTERRUPTED! ***\n"
            "Time      : 12.034\n"
            "Models    : 5\n"
            "Choices   : 4294967295\n"
            "Conflicts : 7\n"
            "Restarts  : 0\n");
  // In DIMACS form the leading newline stays bare and the prefix "c " starts every line after it.
  EXPECT_EQ(report(true, total, someCounters()),
            "\nc *** INTERRUPTED! ***\n"
            "c Time      : 12.034\n"
            "c Models    : 5\n"
            "c Choices   : 4294967295\n"
            "c Conflicts : 7\n"
            "c Restarts  : 0\n");
}

TEST(InterruptReport, LongestReportFitsAndSmallBuffersCut) {
  Timer total;
  total.sec = UINT32_MAX;
  total.msec = 999;
  Plenk::SolverStats st;
  st.models = st.choices = st.conflicts = st.restarts = UINT32_MAX;
  const std::string full = report(true, total, st);
  EXPECT_LT(full.size(), interruptReportCapacity);
  // The last line is 25 characters long: 14 for "c Restarts  : ", 10 digits and the newline.
  EXPECT_EQ(full.substr(full.size() - 25), "c Restarts  : 4294967295\n");
  // A capacity of 10 yields 10 characters of text, so no byte is held back for a terminator.
  EXPECT_EQ(report(true, total, st, 10), full.substr(0, 10));
  EXPECT_EQ(report(true, total, st, 0), "");
}

// Runs the real handler in a child: the child sets counters, installs the
// handler and is signalled (by itself, or by the parent once it waits).
// Returns the child's standard output; status receives its wait status.
std::string interruptedChild(int signal, bool selfRaised, int& status) {
  // One pipe carries the report, the other a single byte that tells the parent the handler is
  // installed.
  int out[2];
  int ready[2];
  if (pipe(out) != 0 || pipe(ready) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(ready[0]);
    // Ties the output form to the signal, so the SIGINT and SIGTERM tests cover the plain and the
    // DIMACS text.
    application.dimacsOutput = signal == SIGTERM;
    application.solver.stats().choices = 42;
    application.solver.stats().models = 3;
    // _exit skips the exit handlers and stdio buffers inherited from the test process. Codes 5 and
    // 6 keep setup failures apart from the expected 0.
    if (!installInterruptHandler()) _exit(5);
    if (selfRaised) raise(signal);
    // Sent after the installation, so the parent's signal cannot meet the default action.
    if (write(ready[1], "r", 1) != 1) _exit(6);
    for (;;) pause();
  }
  // The parent must drop its write ends, or the reads below would never see end of file.
  close(out[1]);
  close(ready[1]);
  if (!selfRaised) {
    char c;
    // If the child exits early, read returns 0 and no signal is sent.
    if (read(ready[0], &c, 1) == 1) kill(child, signal);
  }
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  close(ready[0]);
  // Waits after draining the pipe, so the child cannot block on a full one while the parent waits
  // for it.
  waitpid(child, &status, 0);
  return text;
}

// The report with its time line replaced by "<time>" when the time reads
// "S.mmm".
std::string withTimeMasked(const std::string& text, const std::string& prefix) {
  const std::string label = prefix + "Time      : ";
  const std::size_t begin = text.find(label);
  if (begin == std::string::npos) return text;
  const std::size_t from = begin + label.size();
  const std::size_t end = text.find('\n', from);
  if (end == std::string::npos) return text;
  const std::string time = text.substr(from, end - from);
  const std::size_t point = time.find('.');
  // For "12.034" the point is at 2 and the size is 6 = 2 + 4, so exactly three digits follow it.
  const bool wellFormed = point != std::string::npos && point > 0 && time.size() == point + 4 &&
                          time.find_first_not_of("0123456789.") == std::string::npos &&
                          time.find('.', point + 1) == std::string::npos;
  // Returning the text unmasked makes the caller's comparison fail and show the malformed time.
  if (!wellFormed) return text;
  return text.substr(0, from) + "<time>" + text.substr(end);
}

TEST(InterruptReport, SigintEndsTheProcessWithTheReport) {
  int status = 0;
  const std::string text = interruptedChild(SIGINT, true, status);
  // Separates an exit through the handler from death by the signal's default action, for which
  // WIFEXITED is false.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(withTimeMasked(text, ""),
            "\n*** INTERRUPTED! ***\n"
            "Time      : <time>\n"
            "Models    : 3\n"
            "Choices   : 42\n"
            "Conflicts : 0\n"
            "Restarts  : 0\n");
}

TEST(InterruptReport, SigtermFromOutsideInADimacsRun) {
  int status = 0;
  const std::string text = interruptedChild(SIGTERM, false, status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(withTimeMasked(text, "c "),
            "\nc *** INTERRUPTED! ***\n"
            "c Time      : <time>\n"
            "c Models    : 3\n"
            "c Choices   : 42\n"
            "c Conflicts : 0\n"
            "c Restarts  : 0\n");
}

}  // namespace
