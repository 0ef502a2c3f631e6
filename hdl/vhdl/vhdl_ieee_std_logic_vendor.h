#pragma once
// Recognition of the arithmetic packages some libraries ieee also hold: std_logic_unsigned,
// std_logic_signed and std_logic_misc. Their functions are marked with the built-in
// operation each implements, as for the standard packages.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Ieee::Std_Logic_Unsigned {
void Extract_Declarations(Nodes::Iir pkg, bool is_signed);
}  // namespace Vhdl::Ieee::Std_Logic_Unsigned

namespace Vhdl::Ieee::Std_Logic_Misc {
void Extract_Declarations(Nodes::Iir pkg);
}  // namespace Vhdl::Ieee::Std_Logic_Misc
