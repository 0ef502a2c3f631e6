#pragma once
// Vhdl.Sem_Utils: the operations the language declares implicitly with each type, and the
// subprogram hash that homograph searches compare before comparing whole profiles.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Sem_Utils {

// Creates the predefined operations of the type declared by DECL and links them into the
// declaration chain right after DECL. IS_STD_STANDARD adds the operators only package
// STANDARD's BOOLEAN, BIT and universal real types have.
void Create_Predefined_Operations(Nodes::Iir decl, bool is_std_standard);

// Sets the Subprogram_Hash of a function or procedure declaration or of an enumeration literal.
void Compute_Subprogram_Hash(Nodes::Iir subprg);

}  // namespace Vhdl::Sem_Utils
