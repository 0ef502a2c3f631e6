/*
 * Writes each report to standard error through the four Report_Handler callbacks that
 * Install_Console_Handler registers. Console_Error_Start prints the prefix and class word and
 * keeps the record in Current_Error for Console_Message_End. Console_Message_End adds the option
 * suffix, ends the line and may show the source line with a caret. In_Group and Nbr_Group_Messages
 * let only a lone message, or the first of a group, get the suffix and caret; Current_Line_Len
 * counts the characters written on the current line.
 */
#include "common/errorout_console.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "common/console_io.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/flags.h"
#include "common/name_table.h"

namespace Errorout {
namespace {

std::optional<std::string> Program_Name;
bool In_Group = false;
Error_Record Current_Error{};
int Nbr_Group_Messages = 0;
std::size_t Current_Line_Len = 0;

void Put(std::string_view s) {
  Console_IO::Put_Err(s);
  Current_Line_Len += s.size();
}

void Put_Line(std::string_view s) {
  Console_IO::Put_Line_Err(s);
  Current_Line_Len = 0;
}

bool Color() { return Flags::Flag_Color_Diagnostics == Flags::On; }

void Escape(std::string_view seq) {
  if (Color()) Console_IO::Put_Err(seq);
}

}  // namespace

void Set_Program_Name(std::string_view name) { Program_Name = std::string(name); }

void Install_Console_Handler() {
  // Auto is resolved once into On or Off. It becomes On only when the directory separator is not
  // '\\', descriptor 2 is a terminal and TERM is set to something other than "dumb".
  if (Flags::Flag_Color_Diagnostics == Flags::Auto) {
    Flags::Flag_Color_Diagnostics = Flags::Off;
    if (Filesystem::Get_Directory_Separator() != '\\' && ::isatty(2)) {
      std::optional<std::string> term = Filesystem::Getenv("TERM");
      if (term && *term != "dumb") Flags::Flag_Color_Diagnostics = Flags::On;
    }
  }
  Report_Handler h;
  h.Error_Start = Console::Console_Error_Start;
  h.Message = Console::Console_Message;
  h.Message_End = Console::Console_Message_End;
  h.Message_Group = Console::Console_Message_Group;
  Set_Report_Handler(h);
}

namespace Console {

void Console_Error_Start(const Error_Record& err) {
  Current_Error = err;
  if (In_Group) {
    Nbr_Group_Messages++;
  } else {
    HDL_ASSERT(Nbr_Group_Messages == 0 || Nbr_Group_Messages == 1);
    Nbr_Group_Messages = 1;
  }
  Current_Line_Len = 0;
  Escape("\033[1m");
  bool program_prefix;
  switch (err.Origin) {
    case Option:
    case Library:
      HDL_ASSERT(err.File == 0);
      program_prefix = true;
      break;
    case Elaboration:
      program_prefix = err.File == 0;
      break;
    default:
      HDL_ASSERT(err.File != 0);
      program_prefix = false;
      break;
  }
  if (program_prefix) {
    if (Program_Name) {
      Put(*Program_Name);
      Put(":");
    }
  } else {
    std::string name = Name_Table::Image(Files_Map::Get_File_Name(err.File));
    if (name.empty()) name = "??";
    Put(name);
    Put(":");
    Put(Natural_Image(err.Line));
    Put(":");
    Put(Natural_Image(Get_Error_Col(err)));
    Put(":");
  }
  bool word = true;
  switch (err.Id) {
    case Msgid_Note:
      Escape("\033[1;36m");
      Put("note:");
      break;
    case Msgid_Error:
      Escape("\033[1;31m");
      // The word "error:" is left out only when a prefix is already on the line and neither colour
      // nor carets are on, giving "f.vhd:3:7: text"; with no prefix it always appears.
      if (Current_Line_Len == 0 || Color() || Flags::Flag_Caret_Diagnostics)
        Put("error:");
      else
        word = false;
      break;
    case Msgid_Fatal:
      Escape("\033[1;33m");
      Put("fatal:");
      break;
    default:
      Escape("\033[1;35m");
      Put("warning:");
      break;
  }
  if (word) Escape("\033[0;1m");
  Put(" ");
}

void Console_Message(std::string_view str) { Put(str); }

void Console_Message_End() {
  if (Nbr_Group_Messages == 1 && Flags::Flag_Diagnostics_Show_Option && Current_Error.Id >= 1 &&
      Current_Error.Id <= Msgid_Last_Warnid) {
    Put(" [-W");
    Put(Warning_Image(Current_Error.Id));
    Put("]");
  }
  Escape("\033[0m");
  Put_Line("");
  if (Nbr_Group_Messages == 1 && Flags::Flag_Caret_Diagnostics && Current_Error.File != 0 &&
      Current_Error.Line != 0 && Files_Map::Get_File_Length(Current_Error.File) > 0) {
    Put_Line(Files_Map::Extract_Expanded_Line(Current_Error.File, Current_Error.Line));
    int col = Get_Error_Col(Current_Error);
    // The caret sits under column COL: column 5 gives four spaces then '^', and column 1 gives
    // none.
    Put_Line(std::string(static_cast<std::size_t>(col > 1 ? col - 1 : 0), ' ') + "^");
  }
}

void Console_Message_Group(bool start) {
  Nbr_Group_Messages = 0;
  // Calls must alternate between start and end.
  HDL_ASSERT(start != In_Group);
  In_Group = start;
}

void Reset() {
  Program_Name.reset();
  In_Group = false;
  Nbr_Group_Messages = 0;
  Current_Line_Len = 0;
}

}  // namespace Console
}  // namespace Errorout
