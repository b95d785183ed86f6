#include "logic_program/stream_source.h"

#include <climits>
#include <cstring>
#include <istream>

#include "logic_program/read_error.h"

namespace Plenk {

namespace {

const char* const streamFailure = "Could not read from stream!";

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10u; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

StreamSource::StreamSource(std::istream& in) : stream_(&in) {
  buffer_[0] = '\0';
  if (in.fail()) throw ReadError(0, streamFailure);
  fill();
}

void StreamSource::fill() {
  pos_ = 0;
  end_ = 0;
  buffer_[0] = '\0';
  // A short read sets the failbit, so the chunk after the last one is empty.
  if (stream_->fail()) return;
  stream_->read(buffer_, bufferSize - 1);
  std::streamsize n = stream_->gcount();
  if (stream_->bad() || (stream_->fail() && !stream_->eof())) {
    throw ReadError(line(), streamFailure);
  }
  end_ = static_cast<uint32_t>(n);
  buffer_[end_] = '\0';
}

int StreamSource::line() const {
  return line_ > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(line_);
}

// The scanning loops work on local copies of the position and the line
// count and store them once: writes through the character buffer could
// alias the members, which would force a store per character.

void StreamSource::skipWhite() {
  for (;;) {
    const char* p = buffer_ + pos_;
    while (isBlank(*p)) ++p;
    pos_ = static_cast<uint32_t>(p - buffer_);
    if (pos_ != end_) return;
    fill();
    if (pos_ == end_) return;
  }
}

void StreamSource::skipAllWhite() {
  for (;;) {
    const char* p = buffer_ + pos_;
    uint64_t newlines = 0;
    for (;; ++p) {
      if (*p == '\n') {
        ++newlines;
      } else if (!isBlank(*p)) {
        break;
      }
    }
    pos_ = static_cast<uint32_t>(p - buffer_);
    line_ += newlines;
    if (pos_ != end_) return;
    fill();
    if (pos_ == end_) return;
  }
}

void StreamSource::skipLine() {
  for (;;) {
    const void* nl = std::memchr(buffer_ + pos_, '\n', end_ - pos_);
    if (nl != nullptr) {
      pos_ = static_cast<uint32_t>(static_cast<const char*>(nl) - buffer_) + 1;
      ++line_;
      return;
    }
    pos_ = end_;
    fill();
    if (pos_ == end_) return;
  }
}

bool StreamSource::matchEol() {
  skipWhite();
  if (peek() != '\n' || pos_ == end_) return false;
  get();
  return true;
}

namespace {

// Beyond 2^31 a value only has to stay out of range: it stops growing, so it
// cannot wrap however many digits follow.
constexpr uint64_t saturation = uint64_t{1} << 31;

inline uint64_t appendDigit(uint64_t value, char c) {
  return value <= saturation ? value * 10 + static_cast<uint64_t>(c - '0') : value;
}

inline bool storeInt(uint64_t value, bool negative, int& out) {
  if (value > (negative ? saturation : saturation - 1)) return false;
  out = static_cast<int>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  return true;
}

}  // namespace

bool StreamSource::parseInt(int& out) {
  // Fast path: the field lies inside the chunk. Nothing is consumed until it
  // is known to, so a field that reaches the chunk end starts again on the
  // path that refills.
  const char* p = buffer_ + pos_;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  if (*p == '+') ++p;
  const char* digits = p;
  uint64_t value = 0;
  for (; isDigit(*p); ++p) value = appendDigit(value, *p);
  if (p == buffer_ + end_) return parseIntAcrossChunks(out);
  pos_ = static_cast<uint32_t>(p - buffer_);
  return p != digits && storeInt(value, negative, out);
}

bool StreamSource::parseIntAcrossChunks(int& out) {
  skipWhite();
  bool negative = false;
  // Signs are never NUL, so a match lies inside the chunk.
  if (peek() == '-') {
    negative = true;
    ++pos_;
  }
  if (peek() == '+') ++pos_;
  if (!isDigit(peek())) return false;
  uint64_t value = 0;
  for (;;) {
    char c = buffer_[pos_];
    if (isDigit(c)) {
      value = appendDigit(value, c);
      ++pos_;
      continue;
    }
    if (pos_ != end_) break;
    fill();
    if (pos_ == end_) break;
  }
  return storeInt(value, negative, out);
}

bool StreamSource::readLine(char* out, uint32_t size) {
  if (size == 0) return false;
  uint32_t n = 0;
  for (;;) {
    if (atEnd()) break;
    char c = get();
    if (c == '\n') {
      out[n] = '\0';
      return true;
    }
    if (c == '\0' || n == size - 1) break;
    out[n++] = c;
  }
  out[n] = '\0';
  return false;
}

}  // namespace Plenk
