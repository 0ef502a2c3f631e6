#pragma once
// Vhdl.Nodes_GC: checks that a tree agrees with the ownership attributes of its fields:
// walking from the roots through owning fields reaches every node once, and every
// reference points to a node reached earlier. Findings go to the debug log and end the
// check with Internal_Error.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Nodes_GC {

void Check_Tree(Nodes::Iir unit);
void Report_Unreferenced();

}  // namespace Vhdl::Nodes_GC
