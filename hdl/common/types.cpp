/*
 * Raises the compiler's internal exceptions: each Raise_ function throws its class, and
 * with_position prefixes the message with "file:line: " when a file name is given, as in
 * "x.cpp:12: msg".
 */
#include "common/types.h"

namespace Types {
namespace {
std::string with_position(const std::string& msg, const char* file, int line) {
  if (file == nullptr) return msg;
  return std::string(file) + ":" + std::to_string(line) + ": " + msg;
}
}  // namespace

Internal_Error::Internal_Error(const std::string& msg, const char* file, int line)
    : std::runtime_error(with_position(msg, file, line)), file_(file), line_(line) {}

void Raise_Internal_Error(const char* msg, const char* file, int line) {
  throw Internal_Error(msg, file, line);
}
void Raise_Assert_Failure(const char* msg, const char* file, int line) {
  throw Assert_Failure(msg, file, line);
}
void Raise_Constraint_Error(const char* msg, const char* file, int line) {
  throw Constraint_Error(msg, file, line);
}
}  // namespace Types
