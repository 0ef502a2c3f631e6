/*
 * Prints the internal-error box on the error stream: release, compiler, target, current directory,
 * the saved command line and, when given, the exception's name and message. The command line
 * appears only if Set_Command_Line was called earlier. Report_Internal_Error flushes standard
 * output first so the box follows earlier output, then returns Internal_Error_Status.
 */
#include "common/bug.h"

#include <cctype>
#include <cstdio>
#include <typeinfo>

#include "common/console_io.h"
#include "common/filesystem.h"
#include "common/types.h"

#ifndef KORVEX_VERSION
#define KORVEX_VERSION "0.1.0"
#endif

namespace Bug {
namespace {
std::vector<std::string> Command_Line;
const char* const Release = KORVEX_VERSION " (korvex) [Dynamic] edition";
const char* const Issue_Tracker = "https://korvex.invalid/issues";
const char* const Target = "x86_64-pc-linux-gnu";
const std::string Stars(66, '*');
}  // namespace

void Set_Command_Line(const std::vector<std::string>& argv) { Command_Line = argv; }

// Keeps at most 46 characters of letters, digits, blanks and "(-.:", and stops at any other
// character. A ')' is kept and ends the text, so "x 1.2 [y]" gives "x 1.2 ".
std::string Filter_Compiler_Version(const std::string& raw) {
  std::string res;
  for (char c : raw) {
    if (res.size() >= 46) break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '(' || c == '-' || c == '.' || c == ':') {
      res.push_back(c);
    } else if (c == ')') {
      res.push_back(c);
      break;
    } else {
      break;
    }
  }
  return res;
}

// Chosen at compile time from the compiler's predefined macros.
std::string Get_Compiler_Version() {
#if defined(__clang__)
  return Filter_Compiler_Version("clang " __clang_version__);
#elif defined(__GNUC__)
  return Filter_Compiler_Version("GCC " __VERSION__);
#else
  return "unknown";
#endif
}

void Disp_Bug_Box(const std::exception* except) {
  Console_IO::New_Line_Err();
  Console_IO::Put_Line_Err("******************** ZELK Bug occurred ***************************");
  Console_IO::Put_Line_Err(std::string("Please report this bug on ") + Issue_Tracker);
  Console_IO::Put_Line_Err(std::string("ZELK release: ") + Release);
  Console_IO::Put_Line_Err("Compiled with " + Get_Compiler_Version());
  Console_IO::Put_Line_Err(std::string("Target: ") + Target);
  // The directory lookup may throw, and it is caught so the box is finished anyway.
  try {
    Console_IO::Put_Line_Err(Filesystem::Get_Current_Directory());
  } catch (...) {
    Console_IO::Put_Line_Err("(current directory unavailable)");
  }
  Console_IO::Put_Line_Err("Command line:");
  std::string line;
  for (std::size_t i = 0; i < Command_Line.size(); i++) {
    if (i > 0) line += ' ';
    line += Command_Line[i];
  }
  Console_IO::Put_Line_Err(line);
  if (except != nullptr) {
    const Types::Internal_Error* ie = dynamic_cast<const Types::Internal_Error*>(except);
    // Internal_Error supplies its own full name. Other exceptions fall back to typeid, whose name
    // text is implementation-defined.
    std::string name = ie != nullptr ? ie->Full_Name() : typeid(*except).name();
    Console_IO::Put_Line_Err("Exception " + name + " raised");
    Console_IO::Put_Line_Err("Exception information:");
    Console_IO::Put_Line_Err(std::string("raised ") + name + " : " + except->what());
  }
  Console_IO::Put_Line_Err(Stars);
}

int Report_Internal_Error(const std::exception* except) {
  std::fflush(stdout);
  Disp_Bug_Box(except);
  return Internal_Error_Status;
}

}  // namespace Bug
