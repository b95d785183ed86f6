/*
 * Passes the message to std::runtime_error, which keeps its own copy.
 */
#include "logic_program/read_error.h"

namespace Plenk {

ReadError::ReadError(int l, const char* message) : std::runtime_error(message), line(l) {}

ReadError::~ReadError() = default;

}  // namespace Plenk
