#pragma once
// Errorout.Console: the report handler of the compiler programs. It writes each message as
// one line on standard error: the source position (or the program name), the class word,
// the text and, for a switchable warning, " [-W<name>]"; then, on request, the source line
// and a caret under the column. Colour escapes only when colour is on.

#include <string_view>

#include "common/errorout.h"

namespace Errorout {

void Install_Console_Handler();
void Set_Program_Name(std::string_view name);

namespace Console {
void Console_Error_Start(const Error_Record& err);
void Console_Message(std::string_view str);
void Console_Message_End();
void Console_Message_Group(bool start);
// Back to the start-up state (no program name, outside a group).
void Reset();
}  // namespace Console

}  // namespace Errorout
