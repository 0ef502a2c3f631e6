#pragma once
// Vhdl.Sem_Specs: attribute values of named entities (where a declaration's values are
// kept, and finding one by the attribute's name).

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Sem_Specs {

// The node whose Attribute_Value_Chain holds the attribute values of DECL.
Nodes::Iir Get_Attribute_Value_Chain_Parent(Nodes::Iir decl);
// The value of attribute ID attached to ENT, or null.
Nodes::Iir Find_Attribute_Value(Nodes::Iir ent, Types::Name_Id id);

}  // namespace Vhdl::Sem_Specs
