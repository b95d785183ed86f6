/*
 * Keeps a sliding window of the stream in one buffer. Scanners advance the cursor and call fill
 * when characters run short; fill drops the text before the token start, grows the buffer if
 * needed and appends a block.
 */
#include "grounder/language/maltor_lexer.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace NS_MALTOR {

MaltorLexer::MaltorLexer(std::istream* input) : input_(input) {}

MaltorLexer::~MaltorLexer() = default;

void MaltorLexer::reset(std::istream* input) {
  input_ = input;
  endOfData_ = -1;
  line_ = 1;
  tokenStart_ = 0;
  lineStart_ = -1;
  cursor_ = 0;
  limit_ = 0;
}

std::string MaltorLexer::getToken() const {
  if (!buffer_ || cursor_ <= tokenStart_) return std::string();
  return std::string(buffer_.get() + tokenStart_, static_cast<size_t>(cursor_ - tokenStart_));
}

void MaltorLexer::fill(int64_t n) {
  // Once the end is marked, further calls change nothing, so the closing line break is appended
  // only once.
  if (exhausted()) return;
  if (tokenStart_ > 0) {
    int64_t shift = tokenStart_;
    std::memmove(buffer_.get(), buffer_.get() + shift, static_cast<size_t>(limit_ - shift));
    tokenStart_ -= shift;
    lineStart_ -= shift;
    cursor_ -= shift;
    limit_ -= shift;
  }
  n = std::max(n, REFILL_CHUNK);
  if (capacity_ < limit_ + n) {
    // Grown at least twofold, so that a token longer than many blocks (a
    // long string or name) is copied a bounded number of times.
    int64_t capacity = std::max(limit_ + n, 2 * capacity_);
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(capacity)]);
    if (limit_ > 0) std::memcpy(buffer.get(), buffer_.get(), static_cast<size_t>(limit_));
    buffer_ = std::move(buffer);
    capacity_ = capacity;
  }
  int64_t got = 0;
  if (input_ && input_->good()) {
    input_->read(buffer_.get() + limit_, static_cast<std::streamsize>(n));
    got = static_cast<int64_t>(input_->gcount());
  }
  limit_ += got;
  // A short read leaves room for the break, since capacity covers the old limit_ + n. With an
  // empty buffer, n = 8192 and 100 characters read, it goes to index 100 and endOfData_ becomes
  // 101.
  if (got < n) {
    buffer_[limit_] = '\n';
    endOfData_ = limit_ + 1;
  }
}

}  // namespace NS_MALTOR
