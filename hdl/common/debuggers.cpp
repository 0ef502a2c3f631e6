/*
 * Interprets debugger command lines against menus kept as singly linked lists of Menu_Entry: a
 * submenu reaches its entries through First, and each entry reaches the next through Next.
 * Debug_Loop reads each line and calls Parse_Command word by word from Menu_Top, descending
 * through submenus until it meets a command, which receives the rest of the line. Commands steer
 * the loop through the shared Command_Status and Last_Command.
 */
#include "common/debuggers.h"

#include <cstring>
#include <deque>

#include "common/console_io.h"
#include "common/types.h"
#include "common/zrt_values.h"

namespace Debuggers {

Menu_Entry* Menu_Top = nullptr;
Menu_Procedure Last_Command = nullptr;
Command_Status_Type Command_Status = Status_Default;

namespace {
// Entries appended at run time live for the whole process.
std::deque<Menu_Entry> Appended_Entries;

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// Without '*', CMD must equal NAME. With '*', CMD must match the part before it and may stop
// anywhere in the part after it: for "he*lp", "he", "hel" and "help" pass, while "h" and "helpx"
// fail.
bool Name_Accepts(const char* name, std::string_view cmd) {
  std::size_t nl = std::strlen(name);
  for (std::size_t i = 0;; i++) {
    if (i == nl) return i == cmd.size();
    if (name[i] == '*') {
      std::string_view rest = cmd.substr(i);
      std::string_view tail(name + i + 1, nl - i - 1);
      return rest.size() <= tail.size() && tail.substr(0, rest.size()) == rest;
    }
    if (i == cmd.size() || name[i] != cmd[i]) return false;
  }
}
}  // namespace

std::size_t Skip_Blanks(std::string_view s, std::size_t from) {
  while (from < s.size() && Is_Blank(s[from])) from++;
  return from;
}

std::size_t Get_Word(std::string_view s, std::size_t from) {
  while (from < s.size() && !Is_Blank(s[from])) from++;
  return from;
}

// The first entry in list order that accepts CMD wins, so an abbreviation shared by two names
// selects the earlier one.
Menu_Entry* Find_Menu(Menu_Entry* menu, std::string_view cmd) {
  HDL_CHECK(menu != nullptr && menu->Kind == Menu_Submenu);
  for (Menu_Entry* e = menu->First; e != nullptr; e = e->Next)
    if (Name_Accepts(e->Name, cmd)) return e;
  return nullptr;
}

// If only blanks remain, MENU itself comes back with P at the end of the line; callers detect this
// by comparing the result with MENU.
Menu_Entry* Parse_Command(std::string_view line, std::size_t& p, Menu_Entry* menu) {
  std::size_t f = Skip_Blanks(line, p);
  if (f >= line.size()) {
    p = f;
    return menu;
  }
  std::size_t w = Get_Word(line, f);
  Menu_Entry* res = Find_Menu(menu, line.substr(f, w - f));
  if (res == nullptr) Console_IO::Put_Line("command '" + std::string(line.substr(f, w - f)) + "' not found");
  p = w;
  return res;
}

void Append_Menu_Command(Menu_Entry* menu, const char* name, const char* help, Menu_Procedure proc) {
  HDL_ASSERT(menu->First != nullptr);
  // Entries live in a deque because push_back keeps the addresses of earlier elements, so Next
  // pointers into it stay valid.
  Appended_Entries.push_back(Menu_Entry{Menu_Command, name, help, nullptr, proc, nullptr});
  Menu_Entry* last = menu->First;
  while (last->Next != nullptr) last = last->Next;
  last->Next = &Appended_Entries.back();
}

void Help_Proc(std::string_view line) {
  Console_IO::Put_Line("This is the help command");
  Menu_Entry* m = Menu_Top;
  std::size_t p = 0;
  while (p + 1 < line.size()) {
    Menu_Entry* e = Parse_Command(line, p, m);
    if (e == nullptr) return;
    if (e == m) break;
    if (e->Kind == Menu_Submenu) {
      m = e;
    } else {
      Console_IO::Put_Line(std::string("Menu entry ") + e->Name + " is not a submenu");
      return;
    }
  }
  for (Menu_Entry* e = m->First; e != nullptr; e = e->Next) {
    Console_IO::Put(e->Name);
    if (e->Kind == Menu_Submenu) Console_IO::Put(" (menu)");
    Console_IO::New_Line();
  }
}

Command_Status_Type Debug_Loop(const char* prompt) {
  Command_Status = Status_Default;
  std::string line;
  for (;;) {
    if (!Zrt::Readline_None::Readline(prompt, line)) {
      Command_Status = Status_Quit;
      return Command_Status;
    }
    try {
      if (line.empty()) {
        if (Last_Command != nullptr) {
          Last_Command("");
          if (Command_Status != Status_Default) return Command_Status;
        }
        continue;
      }
      // A non-empty line clears Last_Command first, so an empty line repeats a command only if
      // that command sets Last_Command again.
      Last_Command = nullptr;
      std::size_t p = 0;
      Menu_Entry* m = Menu_Top;
      for (;;) {
        std::size_t start = p;
        Menu_Entry* e = Parse_Command(line, p, m);
        if (e == nullptr) break;
        if (e->Kind == Menu_Command) {
          e->Proc(std::string_view(line).substr(p));
          break;
        }
        // A submenu word that ends the line leaves nothing to run, so it is reported rather than
        // descended into.
        if (p >= line.size()) {
          Console_IO::Put_Line("missing command for submenu " + line.substr(start, p - start));
          break;
        }
        m = e;
      }
      if (Command_Status != Status_Default) return Command_Status;
    } catch (const Command_Error&) {
      // The command reported its problem; go on with the next line.
    }
  }
}

}  // namespace Debuggers
