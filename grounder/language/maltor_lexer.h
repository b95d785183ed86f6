// MaltorLexer: the buffered character source of the grounder's scanners.
//
// The buffer holds the text of the stream from the start of the token being
// scanned up to the last character read. A scanner looks at characters in
// front of `limit_` only, and calls fill() when it needs more; fill first
// moves the text of the current token to the front of the buffer
// (compaction), then appends the next block of at least 8192 characters.
// A read that brings fewer characters than asked for is the end of the
// stream: fill then writes one line break behind the last character, at
// `limit_`, and marks `endOfData_` just behind it. So every stream ends in a
// line break, whether or not its last line had one, and a scanner that meets
// a line break reaching `endOfData_` knows the stream is over. A stream in a
// failed state reads as empty.
//
// Positions are offsets into the buffer, never pointers: compaction moves
// every position back by the same distance, and reallocation moves none.
// The line start of column counting may then lie before the buffer (a
// negative offset); it is only ever used in a difference with the token
// start.
//
// Columns count from 1 on every line: the line start is the position of the
// line break that ended the previous line (one before the stream's first
// character on line 1), and a token's column is its distance from it.
//
// The buffer belongs to the lexer, is reused for every stream it is reset
// to, and only grows; the stream is not owned.
#ifndef ZORVANE_GROUNDER_LANGUAGE_MALTOR_LEXER_H
#define ZORVANE_GROUNDER_LANGUAGE_MALTOR_LEXER_H

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace NS_MALTOR {

class MaltorLexer {
 public:
  // The least number of characters one refill asks the stream for.
  static constexpr int64_t REFILL_CHUNK = 8192;

  explicit MaltorLexer(std::istream* input = nullptr);
  MaltorLexer(const MaltorLexer&) = delete;
  MaltorLexer& operator=(const MaltorLexer&) = delete;
  virtual ~MaltorLexer();

  // Attaches the stream for a new input: line 1, every position at the
  // buffer start, the stream not yet exhausted. The buffer is kept.
  void reset(std::istream* input);

  int getLine() const { return line_; }
  // Column of the token last returned, 1 for a line's first character.
  int getColumn() const { return static_cast<int>(tokenStart_ - lineStart_); }
  // Text of the token last returned.
  std::string getToken() const;

  int64_t capacity() const { return capacity_; }

 protected:
  // Makes at least n characters available behind the cursor, unless the
  // stream ends first (then the appended line break sits at limit_).
  void fill(int64_t n);
  // Counts the line break just stepped over (the character before the
  // cursor).
  void newline() {
    assert(cursor_ > 0 && buffer_[cursor_ - 1] == '\n');
    ++line_;
    lineStart_ = cursor_ - 1;
  }
  bool exhausted() const { return endOfData_ >= 0; }
  // Only valid for pos < limit_, or pos == limit_ once exhausted.
  char at(int64_t pos) const {
    assert(pos >= 0 && (pos < limit_ || (pos == limit_ && exhausted())));
    return buffer_[pos];
  }

  std::istream* input_;                 // not owned; null: an empty stream
  int64_t capacity_ = 0;                // characters in buffer_
  std::unique_ptr<char[]> buffer_;      // null until the first fill
  int64_t tokenStart_ = 0;              // first character of the current token
  int64_t lineStart_ = -1;              // line break before the current line
  int64_t cursor_ = 0;                  // next character to examine
  int64_t limit_ = 0;                   // end of the characters read so far
  int64_t endOfData_ = -1;              // behind the appended line break; -1 before
  int line_ = 1;
};

}  // namespace NS_MALTOR

#endif
