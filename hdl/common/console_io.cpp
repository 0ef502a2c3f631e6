#include "common/console_io.h"

#include <cstdio>

namespace Console_IO {
void Put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void Put_Char(char c) { std::fputc(c, stdout); }
void Put_Line(std::string_view s) {
  Put(s);
  std::fputc('\n', stdout);
}
void New_Line() { std::fputc('\n', stdout); }
// Standard error is unbuffered, so each message piece appears as it is written.
void Put_Err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }
void Put_Char_Err(char c) { std::fputc(c, stderr); }
void Put_Line_Err(std::string_view s) {
  Put_Err(s);
  std::fputc('\n', stderr);
}
void New_Line_Err() { std::fputc('\n', stderr); }
}  // namespace Console_IO

namespace Debug_Log {
void Log(std::string_view s) { Console_IO::Put_Err(s); }
void Log_Line(std::string_view s) { Console_IO::Put_Line_Err(s); }
}  // namespace Debug_Log
