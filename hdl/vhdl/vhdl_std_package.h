#pragma once
// Vhdl.Std_Package: package STANDARD of library std, built in memory for the selected VHDL
// standard, and the fixed first nodes of the process (the error mark, the universal and
// convertible types and the wildcard types).

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Std_Package {

#define STD_GLOBAL(Name) extern Nodes::Iir Name;
#include "vhdl/std_package_globals.def"
#undef STD_GLOBAL

extern Types::Name_Id Std_Filename;
extern Types::Source_File_Entry Std_Source_File;
extern Types::Location_Type Std_Location;

// Creates the virtual source of package STANDARD and nodes 2 to 15; runs before any other
// node of the process is created.
void Create_Fixed_Nodes();
// Builds the design file, design unit and declaration of package STANDARD under PARENT
// (the library declaration of std).
void Create_Standard_Package(Nodes::Iir parent);
// Makes the unit of TIME named by LETTER ('f', 'p', 'n', 'u', 'm', 's', 'M', 'h') primary.
void Set_Time_Resolution(char letter);

}  // namespace Vhdl::Std_Package
