#pragma once
// Shared between the files of the library manager.

#include <string>

#include "vhdl/vhdl_nodes.h"

namespace Libraries::Internal {
void Reset_Unit_Table();
// The standard-family directory ("v93") and index-file suffix ("-obj93.cf").
std::string Std_Dir_Name();
std::string Std_Suffix();
}  // namespace Libraries::Internal
