#pragma once
// Debuggers: a small line-oriented command interpreter (menus of commands matched by
// abbreviation, help, and a read-execute loop that repeats the last command on an empty
// line), used by the interactive debugger of the elaborator.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Debuggers {

enum Menu_Kind { Menu_Command, Menu_Submenu };
enum Command_Status_Type { Status_Default, Status_Quit };

using Menu_Procedure = void (*)(std::string_view line);

struct Menu_Entry {
  Menu_Kind Kind;
  const char* Name;  // may hold one '*': the part before it is the shortest accepted form
  const char* Help;
  Menu_Entry* Next;
  Menu_Procedure Proc;  // Menu_Command
  Menu_Entry* First;    // Menu_Submenu
};

extern Menu_Entry* Menu_Top;
extern Menu_Procedure Last_Command;
extern Command_Status_Type Command_Status;

// Raised by a command to abandon itself after reporting a problem.
class Command_Error : public std::runtime_error {
 public:
  Command_Error() : std::runtime_error("command error") {}
};

// 0-based positions into S.
std::size_t Skip_Blanks(std::string_view s, std::size_t from = 0);
// End (exclusive) of the word that starts at FROM.
std::size_t Get_Word(std::string_view s, std::size_t from = 0);
Menu_Entry* Find_Menu(Menu_Entry* menu, std::string_view cmd);
// Parses the next word of LINE from P in MENU; returns the entry (or null) and updates P.
Menu_Entry* Parse_Command(std::string_view line, std::size_t& p, Menu_Entry* menu);
void Append_Menu_Command(Menu_Entry* menu, const char* name, const char* help, Menu_Procedure proc);
void Help_Proc(std::string_view line);
Command_Status_Type Debug_Loop(const char* prompt);

}  // namespace Debuggers
