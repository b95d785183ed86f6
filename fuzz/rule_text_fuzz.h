// Shared by the targets that read rule-language or ground text: a stream
// that swallows what is written to it, standard error silenced for the
// syntax-error messages, and the bounds that keep a run of the grounder
// small without changing it.
//
// Grounding may be infinite (p(X+1) :- p(X).) or huge (p(1..2000000000).)
// and that is the program's meaning, not a fault. The bounds act in the
// harness only: inputs with an interval and a number above
// kMaxIntervalNumber are skipped, and the writers of the targets throw
// GroundingTooLarge once they are handed more than a given number of
// statements. The text writer writes a "#show"/"#hide" choice of arity n (name/n) as a
// list of n variables: n = 2^31 - 1 is valid and a run out of time, not a
// fault. So the stream of the targets' writers throws GroundingTooLarge
// once a run has written more than 16 MB.
#ifndef ZORVANE_FUZZ_RULE_TEXT_FUZZ_H
#define ZORVANE_FUZZ_RULE_TEXT_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <streambuf>

#include "grounder/output/objects.h"

struct GroundingTooLarge {};

// Discards every character; keeps a put area so that writers run at full
// speed, and throws GroundingTooLarge once more than the budget was
// written since the last start.
class NullBuffer : public std::streambuf {
 public:
  NullBuffer() { setp(area_, area_ + sizeof(area_)); }
  void start(size_t budget) {
    left_ = budget;
    setp(area_, area_ + sizeof(area_));
  }

 protected:
  int overflow(int c) override {
    if (left_ < sizeof(area_)) throw GroundingTooLarge();
    left_ -= sizeof(area_);
    setp(area_, area_ + sizeof(area_));
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  char area_[256];
  size_t left_ = 0;
};

inline NullBuffer& nullBuffer() {
  static NullBuffer buffer;
  return buffer;
}

// The discarding stream, cleared, with a fresh budget of 16 MB; an
// exception of its buffer leaves the writer that writes to it.
inline std::ostream& nullStream() {
  static std::ostream stream(&nullBuffer());
  nullBuffer().start(size_t(1) << 24);
  stream.clear();
  stream.exceptions(std::ios_base::badbit);
  return stream;
}

// Syntax errors and warnings go to std::cerr; the sanitizers and the
// fuzzer write to the descriptor, which stays open.
inline void silenceStandardError() {
  static NullBuffer buffer;
  buffer.start(SIZE_MAX);
  std::cerr.rdbuf(&buffer);
}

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
