// StreamSource: the buffered character source of the input readers.
//
// Input is read in chunks of at most bufferSize - 1 characters into one
// fixed buffer and scanned in place; numbers are converted while scanning.
// The characters of the current chunk are followed by a NUL in the buffer,
// so the scanning loops test one character and look at the chunk end only
// when they meet a NUL. A NUL before the chunk end is an input byte like any
// other: it is no blank, newline or digit, so it ends no line or number and
// fails every field that meets it.
//
// The line counter starts at 1 and grows whenever a newline is consumed, so
// an error raised at any point carries the number of the line being read.
#ifndef ZORVANE_LOGIC_PROGRAM_STREAM_SOURCE_H
#define ZORVANE_LOGIC_PROGRAM_STREAM_SOURCE_H

#include <cstdint>
#include <iosfwd>

namespace Plenk {

class StreamSource {
 public:
  static constexpr uint32_t bufferSize = 2048;

  // Reads the first chunk. A stream that has its failbit or badbit set
  // already raises ReadError(0, "Could not read from stream!"); a stream that
  // breaks down later (badbit, or a short read without end of file) raises
  // the same message with the current line. Nothing is read past that point.
  explicit StreamSource(std::istream& in);
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  // The current character; NUL at the end of input (and for a NUL byte of
  // the input, which atEnd() tells apart).
  char peek() {
    if (pos_ == end_) fill();
    return buffer_[pos_];
  }
  bool atEnd() {
    if (pos_ == end_) fill();
    return pos_ == end_;
  }
  // Consumes and returns the current character; NUL at the end of input,
  // where the source stays.
  char get() {
    char c = peek();
    if (pos_ != end_) {
      ++pos_;
      if (c == '\n') ++line_;
    }
    return c;
  }

  // Blanks and tabs.
  void skipWhite();
  // Blanks, tabs and newlines.
  void skipAllWhite();
  // Up to and including the next newline, or to the end of input.
  void skipLine();
  // skipWhite, then one newline: true. false, with nothing more consumed,
  // when another character or the end of input follows.
  bool matchEol();

  // After skipWhite: an optional minus sign, an optional plus sign, then
  // decimal digits. The digits are accumulated in 64 bits; a number outside
  // the 32-bit signed range, or no digit at all, returns false and leaves
  // `out` as it was. The digits of a refused number are consumed.
  bool parseInt(int& out);

  // Reads the rest of the line, newline consumed, into out as a C string of
  // at most size - 1 characters: true. false, with the characters read so
  // far stored, when the input ends first, when the line is longer (one
  // character beyond the room is consumed, the rest is not), and when the
  // line holds a NUL byte, which a C string cannot carry.
  bool readLine(char* out, uint32_t size);

  // 1 + the newlines consumed so far (saturating at the int range).
  int line() const;

 private:
  // Called at the chunk end: reads the next chunk; at the end of input the
  // chunk stays empty.
  void fill();
  bool parseIntAcrossChunks(int& out);

  char buffer_[bufferSize];
  std::istream* stream_;
  uint32_t pos_ = 0;  // index of the current character in buffer_
  uint32_t end_ = 0;  // characters in the chunk; buffer_[end_] is NUL
  uint64_t line_ = 1;
};

}  // namespace Plenk

#endif
