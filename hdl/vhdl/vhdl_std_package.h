#pragma once
// Globals of package STANDARD that every phase compares nodes with. The analysis builds
// package STANDARD and sets them; they are null before that.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Std_Package {

extern Nodes::Iir Error_Mark;
extern Nodes::Iir Boolean_Type_Definition;
extern Nodes::Iir Error_Type;

}  // namespace Vhdl::Std_Package
