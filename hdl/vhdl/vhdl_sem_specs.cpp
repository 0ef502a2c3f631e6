// Where attribute values live and how they are found again.

#include "vhdl/vhdl_sem_specs.h"

#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Sem_Specs {

using namespace Vhdl::Nodes;

namespace {

// Sequential statements are recognised as the Iir_Kind values from
// Simple_Signal_Assignment_Statement to If_Statement inclusive, so this test holds only while
// every sequential statement kind stays inside that contiguous range.
bool Is_Sequential_Statement(Iir n) {
  const Iir_Kind k = Get_Kind(n);
  return k >= Iir_Kind_Simple_Signal_Assignment_Statement && k <= Iir_Kind_If_Statement;
}

}  // namespace

Iir Get_Attribute_Value_Chain_Parent(Iir decl) {
  switch (Get_Kind(decl)) {
    case Iir_Kind_Entity_Declaration: case Iir_Kind_Configuration_Declaration:
    case Iir_Kind_Package_Declaration: case Iir_Kind_Package_Instantiation_Declaration:
    case Iir_Kind_Architecture_Body:
      return decl;
    // A port or generic keeps its values on the entity, package or block that declares it, while a
    // subprogram parameter keeps them on the subprogram body rather than on the declaration.
    case Iir_Kind_Interface_Constant_Declaration: case Iir_Kind_Interface_Variable_Declaration:
    case Iir_Kind_Interface_Signal_Declaration: case Iir_Kind_Interface_File_Declaration: {
      Iir parent = Get_Parent(decl);
      switch (Get_Kind(parent)) {
        case Iir_Kind_Entity_Declaration: case Iir_Kind_Package_Declaration:
        case Iir_Kind_Package_Instantiation_Declaration: case Iir_Kind_Block_Statement:
          return parent;
        case Iir_Kind_Function_Declaration: case Iir_Kind_Procedure_Declaration:
          return Get_Subprogram_Body(parent);
        default:
          Errors::Error_Kind("get_attribute_value_chain_parent", parent);
      }
    }
    default:
      // A statement nested in other sequential statements climbs past all of them, so the values
      // land on the first enclosing node that is not a sequential statement.
      if (Is_Sequential_Statement(decl)) {
        Iir p = Get_Parent(decl);
        while (Is_Sequential_Statement(p)) p = Get_Parent(p);
        return p;
      }
      return Get_Parent(decl);
  }
}

Iir Find_Attribute_Value(Iir ent, Types::Name_Id id) {
  Iir holder = Get_Attribute_Value_Chain_Parent(ent);
  if (holder == Null_Iir) return Null_Iir;
  // The chain holds values for every entity that shares the holder, so entries are filtered by
  // designated entity, and the first one whose specification names ID is returned.
  for (Iir v = Get_Attribute_Value_Chain(holder); v != Null_Iir; v = Get_Value_Chain(v)) {
    if (Get_Designated_Entity(v) != ent) continue;
    Iir designator = Get_Attribute_Designator(Get_Attribute_Specification(v));
    if (designator != Null_Iir && Get_Identifier(designator) == id) return v;
  }
  return Null_Iir;
}

}  // namespace Vhdl::Sem_Specs
