#pragma once
// Zelkvpi and Zelklib: where the installation keeps the VPI/VHPI headers and library and the
// shared front-end library, and commands that run a C compiler with the VPI flags.

#include <string>
#include <vector>

namespace Zelkvpi {

std::string Get_Vpi_Include_Dir();
std::string Get_Vpi_Library_Dir();
std::string Get_Vpi_Library_Dir_Unix();
std::vector<std::string> Get_Vpi_Compile_Flags();
std::vector<std::string> Get_Vpi_Link_Flags();
void Register_Commands();

}  // namespace Zelkvpi

namespace Zelklib {

std::string Get_Libzelk_Name();
std::string Get_Libzelk_Path();
std::string Get_Libzelk_Include_Dir();
void Register_Commands();

}  // namespace Zelklib
