#pragma once
// Console_IO: text to standard output and standard error, used by help texts, listings
// and diagnostics.

#include <string_view>

namespace Console_IO {
void Put(std::string_view s);
void Put_Char(char c);
void Put_Line(std::string_view s);
void New_Line();
void Put_Err(std::string_view s);
void Put_Char_Err(char c);
void Put_Line_Err(std::string_view s);
void New_Line_Err();
}  // namespace Console_IO

// Debug_Log: debug dumps and statistics, on standard error.
namespace Debug_Log {
void Log(std::string_view s);
void Log_Line(std::string_view s);
}  // namespace Debug_Log
