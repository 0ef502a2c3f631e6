#pragma once
// Vhdl.Ieee.Std_Logic_1164: recognition of package ieee.std_logic_1164 after its analysis.
// Its key types and literals are recorded, and its functions are marked with the built-in
// operation each implements.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Ieee::Std_Logic_1164 {

// Null until a recognition succeeds, and again after one fails.
extern Nodes::Iir Std_Logic_1164_Pkg;
extern Nodes::Iir Std_Ulogic_Type;
extern Nodes::Iir Std_Ulogic_0;
extern Nodes::Iir Std_Ulogic_1;
extern Nodes::Iir Std_Ulogic_Vector_Type;
extern Nodes::Iir Std_Logic_Type;
extern Nodes::Iir Std_Logic_Vector_Type;

void Extract_Declarations(Nodes::Iir pkg);

}  // namespace Vhdl::Ieee::Std_Logic_1164
