#pragma once
// Vhdl.Sem_Lib: the front end's side of the library manager: source files parsed into
// design files, and units known from an index file re-parsed from their source.

#include <string_view>

#include "common/errorout.h"
#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Sem_Lib {

using Nodes::Iir;

// Parses a whole source file into a design file of the work library; null on failure.
Iir Parse_File(Types::Source_File_Entry file);
// Reads NAME from the current directory, then parses it; "cannot open" when unreadable.
Iir Load_File(Types::Name_Id name);
// Re-parses UNIT (state Date_Disk) from its source at the recorded position. Raises
// Errorout::Compilation_Error when the source is missing or changed, or the unit obsolete.
void Load_Parse_Design_Unit(Iir unit, Types::Location_Type loc);
void Free_Dependence_List(Iir unit);
// A semantic error about units out of date, silent when such units are tolerated.
void Error_Outdated_Unit(Types::Location_Type loc, std::string_view msg,
                         const Errorout::Earg_Arr& args = Errorout::No_Eargs);

}  // namespace Vhdl::Sem_Lib
