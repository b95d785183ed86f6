// A stream buffer that serves its data once and then breaks down, as a
// device read error does: the istream reading from it gets its badbit.
#ifndef ZORVANE_TESTS_LOGIC_PROGRAM_BREAKING_STREAM_H
#define ZORVANE_TESTS_LOGIC_PROGRAM_BREAKING_STREAM_H

#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace zorvane_test {

class BreakingBuffer : public std::streambuf {
 public:
  explicit BreakingBuffer(std::string data) : data_(std::move(data)) {}

 protected:
  int_type underflow() override {
    if (served_ || data_.empty()) throw std::runtime_error("device error");
    served_ = true;
    setg(&data_[0], &data_[0], &data_[0] + data_.size());
    return traits_type::to_int_type(data_[0]);
  }

 private:
  std::string data_;
  bool served_ = false;
};

}  // namespace zorvane_test

#endif
