// Shared by the targets that read rule-language or ground text: a stream
// that swallows what is written to it, standard error silenced for the
// syntax-error messages, and the bounds that keep a run of the grounder
// small without changing it.
//
// Grounding may be infinite (p(X+1) :- p(X).) or huge (p(1..2000000000).)
// and that is the program's meaning, not a fault. Two bounds stop such
// inputs in the harness only: inputs with an interval and a number above
// kMaxIntervalNumber are skipped, and the writers of the targets throw
// GroundingTooLarge once they are handed more than a given number of
// statements.
#ifndef ZORVANE_FUZZ_RULE_TEXT_FUZZ_H
#define ZORVANE_FUZZ_RULE_TEXT_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <streambuf>

#include "grounder/output/objects.h"

// Discards every character; keeps a put area so that writers run at full
// speed.
class NullBuffer : public std::streambuf {
 public:
  NullBuffer() { setp(area_, area_ + sizeof(area_)); }

 protected:
  int overflow(int c) override {
    setp(area_, area_ + sizeof(area_));
    return traits_type::not_eof(c);
  }

 private:
  char area_[256];
};

inline std::ostream& nullStream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

// Syntax errors and warnings go to std::cerr; the sanitizers and the
// fuzzer write to the descriptor, which stays open.
inline void silenceStandardError() { std::cerr.rdbuf(nullStream().rdbuf()); }

constexpr uint64_t kMaxIntervalNumber = 64;

// Whether the text has ".." and a number above kMaxIntervalNumber.
inline bool asksWideInterval(const uint8_t* data, size_t size) {
  bool dots = false;
  bool big = false;
  for (size_t i = 0; i != size;) {
    if (data[i] == '.' && i + 1 != size && data[i + 1] == '.') dots = true;
    if (data[i] < '0' || data[i] > '9') {
      ++i;
      continue;
    }
    uint64_t value = 0;
    for (; i != size && data[i] >= '0' && data[i] <= '9'; ++i) {
      if (value <= kMaxIntervalNumber) value = value * 10 + (data[i] - '0');
    }
    if (value > kMaxIntervalNumber) big = true;
  }
  return dots && big;
}

struct GroundingTooLarge {};

// Writer W that throws GroundingTooLarge on the statement after the
// first `limit` ones.
template <class W>
class BoundedWriter : public W {
 public:
  template <class... Args>
  explicit BoundedWriter(size_t limit, Args&&... args) : W(args...), limit_(limit) {}
  void print(NS_MALTOR::NS_OUTPUT::Object* statement) override {
    if (printed_++ == limit_) throw GroundingTooLarge();
    W::print(statement);
  }

 private:
  size_t limit_;
  size_t printed_ = 0;
};

#endif
