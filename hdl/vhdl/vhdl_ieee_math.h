#pragma once
// Recognition of ieee.numeric_std_unsigned and ieee.math_real: their functions are marked
// with the built-in operation each implements, by name and operand classes.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Ieee::Numeric_Std_Unsigned {
void Extract_Declarations(Nodes::Iir pkg);
}  // namespace Vhdl::Ieee::Numeric_Std_Unsigned

namespace Vhdl::Ieee::Math_Real {
// The package declaration of ieee.math_real once recognised; null before.
extern Nodes::Iir Math_Real_Pkg;
void Extract_Declarations(Nodes::Iir pkg);
}  // namespace Vhdl::Ieee::Math_Real
