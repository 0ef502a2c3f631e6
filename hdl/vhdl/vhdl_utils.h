#pragma once
// Vhdl.Utils: small queries on the syntax tree shared by every phase (identifier images,
// operator names, design-unit relations, chains).

#include <string>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Utils {

using Nodes::Iir;
using Types::Name_Id;

// The identifier of N as stored (lower case for basic identifiers).
std::string Image_Identifier(Iir n);
// The identifier of N as written in the source at N's location.
std::string Image_Identifier_As_Written(Iir n);
std::string Quote_Identifier_As_Written(Iir n);
// The operator symbol of an operator node ("+", "and", "??").
Name_Id Get_Operator_Name(Iir op);
// The identifier of the entity named by an architecture.
Name_Id Get_Entity_Identifier_Of_Architecture(Iir arch);
// The entity declaration designated by an entity aspect or an architecture, or null.
Iir Get_Entity(Iir n);
bool Is_Error(Iir n);
// The library declaration that holds a design unit.
Iir Get_Library(Iir design_unit);
bool Is_Primary_Unit_Kind(Nodes::Iir_Kind k);
// Frees N and every node it owns (following owning fields of the catalogue).
void Free_Recursive(Iir n);
// Appends EL to the chain whose first and last nodes are FIRST and LAST.
void Sub_Chain_Append(Iir& first, Iir& last, Iir el);
int Get_Chain_Length(Iir first);

}  // namespace Vhdl::Utils
