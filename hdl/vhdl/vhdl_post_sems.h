#pragma once
// Vhdl.Post_Sems: the pass run on a unit analysed without errors, before canonicalization:
// recognition of std.env, whose subprograms the compiler implements itself, and the VITAL
// level checks of units that claim a VITAL level.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Post_Sems {
void Post_Sem_Checks(Nodes::Iir unit);
}  // namespace Vhdl::Post_Sems

namespace Vhdl::Std_Env {
// The package declaration of std.env once analysed or loaded; null before.
extern Nodes::Iir Env_Package;
void Extract_Declarations(Nodes::Iir pkg);
}  // namespace Vhdl::Std_Env

namespace Vhdl::Ieee::Vital_Timing {
// The attribute declarations VITAL_Level0 and VITAL_Level1 of ieee.vital_timing, set when
// that package is recognised; null before.
extern Nodes::Iir Vital_Level0_Attribute;
extern Nodes::Iir Vital_Level1_Attribute;
void Check_Level1_Unit(Nodes::Iir unit);
}  // namespace Vhdl::Ieee::Vital_Timing
