// The one exception type of the input readers: a message and the number of
// the input line on which the problem was found (0 when nothing was read).
#ifndef ZORVANE_LOGIC_PROGRAM_READ_ERROR_H
#define ZORVANE_LOGIC_PROGRAM_READ_ERROR_H

#include <stdexcept>

namespace Plenk {

class ReadError : public std::runtime_error {
 public:
  ReadError(int line, const char* message);
  ~ReadError() override;

  int line;
};

}  // namespace Plenk

#endif
