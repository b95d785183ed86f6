// MaltorException: the grounder's one exception type, a message text.
#ifndef ZORVANE_GROUNDER_BASE_MALTOR_EXCEPTION_H
#define ZORVANE_GROUNDER_BASE_MALTOR_EXCEPTION_H

#include <stdexcept>
#include <string>

class MaltorException : public std::runtime_error {
 public:
  explicit MaltorException(const std::string& message) : std::runtime_error(message) {}
};

#endif
