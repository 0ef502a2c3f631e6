#pragma once
// Bug: the internal-error report printed when an exception that no phase handles reaches
// the outermost level of a compiler program.

#include <exception>
#include <string>
#include <vector>

namespace Bug {

// Writes the box on standard error. EXCEPT may be null (no exception lines).
void Disp_Bug_Box(const std::exception* except);
// The identification text of the compiler that built the program.
std::string Get_Compiler_Version();
// The command line shown in the box (the driver records its argv here at start-up).
void Set_Command_Line(const std::vector<std::string>& argv);
// Identification text reduced to the characters the box shows (at most 46).
std::string Filter_Compiler_Version(const std::string& raw);
// Status with which a program ends after the box.
constexpr int Internal_Error_Status = 2;
// The outermost handler of a program: writes the box and returns the exit status (2) that
// the program's main returns.
int Report_Internal_Error(const std::exception* except);

}  // namespace Bug
