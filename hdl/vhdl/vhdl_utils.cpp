#include "vhdl/vhdl_utils.h"

#include "common/errorout.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"

namespace Vhdl::Utils {

using namespace Vhdl::Nodes;

std::string Image_Identifier(Iir n) { return Name_Table::Image(Get_Identifier(n)); }

std::string Image_Identifier_As_Written(Iir n) {
  return Errorout::Source_Identifier_Image(Get_Identifier(n), Get_Location(n));
}

std::string Quote_Identifier_As_Written(Iir n) { return "\"" + Image_Identifier_As_Written(n) + "\""; }

Name_Id Get_Operator_Name(Iir op) {
  using namespace Std_Names;
  switch (Get_Kind(op)) {
    case Iir_Kind_Identity_Operator: return Name_Op_Plus;
    case Iir_Kind_Negation_Operator: return Name_Op_Minus;
    case Iir_Kind_Absolute_Operator: return Name_Abs;
    case Iir_Kind_Not_Operator: return Name_Not;
    case Iir_Kind_Implicit_Condition_Operator:
    case Iir_Kind_Condition_Operator: return Name_Op_Condition;
    case Iir_Kind_Reduction_And_Operator:
    case Iir_Kind_And_Operator: return Name_And;
    case Iir_Kind_Reduction_Or_Operator:
    case Iir_Kind_Or_Operator: return Name_Or;
    case Iir_Kind_Reduction_Nand_Operator:
    case Iir_Kind_Nand_Operator: return Name_Nand;
    case Iir_Kind_Reduction_Nor_Operator:
    case Iir_Kind_Nor_Operator: return Name_Nor;
    case Iir_Kind_Reduction_Xor_Operator:
    case Iir_Kind_Xor_Operator: return Name_Xor;
    case Iir_Kind_Reduction_Xnor_Operator:
    case Iir_Kind_Xnor_Operator: return Name_Xnor;
    case Iir_Kind_Equality_Operator: return Name_Op_Equality;
    case Iir_Kind_Inequality_Operator: return Name_Op_Inequality;
    case Iir_Kind_Less_Than_Operator: return Name_Op_Less;
    case Iir_Kind_Less_Than_Or_Equal_Operator: return Name_Op_Less_Equal;
    case Iir_Kind_Greater_Than_Operator: return Name_Op_Greater;
    case Iir_Kind_Greater_Than_Or_Equal_Operator: return Name_Op_Greater_Equal;
    case Iir_Kind_Match_Equality_Operator: return Name_Op_Match_Equality;
    case Iir_Kind_Match_Inequality_Operator: return Name_Op_Match_Inequality;
    case Iir_Kind_Match_Less_Than_Operator: return Name_Op_Match_Less;
    case Iir_Kind_Match_Less_Than_Or_Equal_Operator: return Name_Op_Match_Less_Equal;
    case Iir_Kind_Match_Greater_Than_Operator: return Name_Op_Match_Greater;
    case Iir_Kind_Match_Greater_Than_Or_Equal_Operator: return Name_Op_Match_Greater_Equal;
    case Iir_Kind_Sll_Operator: return Name_Sll;
    case Iir_Kind_Sla_Operator: return Name_Sla;
    case Iir_Kind_Srl_Operator: return Name_Srl;
    case Iir_Kind_Sra_Operator: return Name_Sra;
    case Iir_Kind_Rol_Operator: return Name_Rol;
    case Iir_Kind_Ror_Operator: return Name_Ror;
    case Iir_Kind_Addition_Operator: return Name_Op_Plus;
    case Iir_Kind_Substraction_Operator: return Name_Op_Minus;
    case Iir_Kind_Concatenation_Operator: return Name_Op_Concatenation;
    case Iir_Kind_Multiplication_Operator: return Name_Op_Mul;
    case Iir_Kind_Division_Operator: return Name_Op_Div;
    case Iir_Kind_Modulus_Operator: return Name_Mod;
    case Iir_Kind_Remainder_Operator: return Name_Rem;
    case Iir_Kind_Exponentiation_Operator: return Name_Op_Exp;
    default: HDL_INTERNAL_ERROR("get_operator_name: not an operator");
  }
}

Name_Id Get_Entity_Identifier_Of_Architecture(Iir arch) {
  Iir name = Get_Entity_Name(arch);
  switch (Get_Kind(name)) {
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      return Get_Identifier(name);
    default:
      HDL_INTERNAL_ERROR("get_entity_identifier_of_architecture: bad entity name");
  }
}

Iir Get_Entity(Iir n) {
  Iir name;
  switch (Get_Kind(n)) {
    case Iir_Kind_Entity_Aspect_Entity:
    case Iir_Kind_Architecture_Body:
      name = Get_Entity_Name(n);
      break;
    default:
      HDL_INTERNAL_ERROR("get_entity: bad node kind");
  }
  if (name == Null_Iir) return Null_Iir;
  if (!Nodes_Meta::Has_Named_Entity(Get_Kind(name))) return Null_Iir;
  Iir ent = Get_Named_Entity(name);
  if (ent != Null_Iir && Get_Kind(ent) == Iir_Kind_Design_Unit) ent = Get_Library_Unit(ent);
  return ent;
}

bool Is_Error(Iir n) { return n != Null_Iir && Get_Kind(n) == Iir_Kind_Error; }

Iir Get_Library(Iir design_unit) { return Nodes::Get_Library(Get_Design_File(design_unit)); }

bool Is_Primary_Unit_Kind(Iir_Kind k) { return k >= Iir_Kind_Foreign_Module && k <= Iir_Kind_Vunit_Declaration; }

void Free_Recursive(Iir n) {
  if (n == Null_Iir) return;
  using namespace Nodes_Meta;
  Iir_Kind kind = Get_Kind(n);
  for (Node_Field f : Get_Fields(kind)) {
    Field_Attribute a = Get_Field_Attribute(f);
    switch (Get_Field_Type(f)) {
      case Type_Iir:
        if (a == Attr_None) {
          Free_Recursive(Get_Iir(n, f));
        } else if (a == Attr_Chain) {
          for (Iir el = Get_Iir(n, f); el != Null_Iir;) {
            Iir next = Get_Chain(el);
            Free_Recursive(el);
            el = next;
          }
        } else if (a == Attr_Maybe_Ref && !Get_Is_Ref(n)) {
          Free_Recursive(Get_Iir(n, f));
        }
        break;
      case Type_Iir_List: {
        Iir_List l = Get_Iir_List(n, f);
        if (l > Iir_List_All) {
          if (a == Attr_None || (a == Attr_Of_Maybe_Ref && !Get_Is_Ref(n)))
            for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it))
              Free_Recursive(Lists::Get_Element(it));
          Lists::Destroy_List(l);
        }
        break;
      }
      case Type_Iir_Flist: {
        Iir_Flist l = Get_Iir_Flist(n, f);
        if (l > Iir_Flist_All) {
          if (a == Attr_None || (a == Attr_Of_Maybe_Ref && !Get_Is_Ref(n)))
            for (int i = 0; i <= Flists::Flast(l); i++) Free_Recursive(Flists::Get_Nth_Element(l, i));
          if (a != Attr_Ref) Flists::Destroy_Flist(l);
        }
        break;
      }
      default:
        break;
    }
  }
  Free_Iir(n);
}

void Sub_Chain_Append(Iir& first, Iir& last, Iir el) {
  if (first == Null_Iir)
    first = el;
  else
    Set_Chain(last, el);
  last = el;
}

int Get_Chain_Length(Iir first) {
  int n = 0;
  for (Iir el = first; el != Null_Iir; el = Get_Chain(el)) n++;
  return n;
}

}  // namespace Vhdl::Utils
