// Recognition of ieee.std_logic_1164: the shape of its first declarations, then each
// user-written function classified by name and by the classes of its parameters.

#include "vhdl/vhdl_ieee_std_logic_1164.h"

#include <vector>

#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Ieee::Std_Logic_1164 {

using namespace Vhdl::Nodes;
namespace N = Std_Names;

// These stay null until Extract_Declarations recognises the package, and are reset to null when it
// is ill-formed. Other recognisers, such as the operand classes of numeric_std_unsigned, compare
// types against them.
Iir Std_Logic_1164_Pkg = Null_Iir;
Iir Std_Ulogic_Type = Null_Iir;
Iir Std_Ulogic_0 = Null_Iir;
Iir Std_Ulogic_1 = Null_Iir;
Iir Std_Ulogic_Vector_Type = Null_Iir;
Iir Std_Logic_Type = Null_Iir;
Iir Std_Logic_Vector_Type = Null_Iir;

namespace {

// Thrown by Require so that Check_Structure stops at its first mismatch.
struct Ill_Formed {};

enum Param_Class { Class_Other, Class_Ulogic, Class_Vector, Class_Bit, Class_Bit_Vector, Class_Integer };

// Comparing base types makes std_logic and other subtypes of std_ulogic count as Class_Ulogic. The
// vector test also covers std_logic_vector whether it was declared as a type or as a subtype.
Param_Class Classify(Iir inter) {
  Iir t = Utils::Get_Base_Type(Get_Type(inter));
  if (t == Null_Iir) return Class_Other;
  if (t == Std_Ulogic_Type) return Class_Ulogic;
  if (t == Std_Ulogic_Vector_Type || t == Utils::Get_Base_Type(Std_Logic_Vector_Type)) return Class_Vector;
  if (t == Std_Package::Bit_Type_Definition) return Class_Bit;
  if (t == Std_Package::Bit_Vector_Type_Definition) return Class_Bit_Vector;
  if (t == Std_Package::Integer_Type_Definition) return Class_Integer;
  return Class_Other;
}

// The classes of a function's parameters.
struct Shape {
  std::vector<Param_Class> classes;
  // The parameter count and order must match exactly; {Ulogic, Ulogic} does not match a function
  // with three parameters.
  bool Is(std::initializer_list<Param_Class> want) const {
    return classes.size() == want.size() && std::equal(classes.begin(), classes.end(), want.begin());
  }
};

// Steps over implicit functions, such as those created by a type declaration, so that the next
// explicit declaration is the one checked.
Iir Skip_Implicit(Iir n) {
  while (n != Null_Iir && Get_Kind(n) == Iir_Kind_Function_Declaration && Utils::Is_Implicit_Subprogram(n))
    n = Get_Chain(n);
  return n;
}

void Require(bool cond) {
  if (!cond) throw Ill_Formed();
}

// Expects, in this order: an optional STRING constant, the enumeration std_ulogic, the array
// std_ulogic_vector, one explicit function, the enumeration subtype std_logic, and
// std_logic_vector. It returns the declaration after std_logic_vector. The globals are filled in
// as the checks pass, so a failure leaves some set; the caller clears them.
Iir Check_Structure(Iir pkg) {
  Iir d = Get_Declaration_Chain(pkg);
  if (d != Null_Iir && Get_Kind(d) == Iir_Kind_Constant_Declaration &&
      Utils::Get_Base_Type(Get_Type(d)) == Std_Package::String_Type_Definition)
    d = Get_Chain(d);
  Require(d != Null_Iir && Get_Kind(d) == Iir_Kind_Type_Declaration && Get_Identifier(d) == N::Name_Std_Ulogic);
  Iir def = Get_Type_Definition(d);
  Require(def != Null_Iir && Get_Kind(def) == Iir_Kind_Enumeration_Type_Definition);
  Iir_Flist lits = Get_Enumeration_Literal_List(def);
  // The enumeration must have exactly nine literals, and the ones at positions 2 and 3 must be the
  // character literals '0' and '1'.
  Require(Flists::Length(lits) == 9);
  Std_Ulogic_Type = def;
  Std_Ulogic_0 = Flists::Get_Nth_Element(lits, 2);
  Std_Ulogic_1 = Flists::Get_Nth_Element(lits, 3);
  Require(Get_Identifier(Std_Ulogic_0) == Name_Table::Get_Identifier_Char('0') &&
          Get_Identifier(Std_Ulogic_1) == Name_Table::Get_Identifier_Char('1'));

  d = Skip_Implicit(Get_Chain(d));
  Require(d != Null_Iir && Get_Kind(d) == Iir_Kind_Type_Declaration && Get_Identifier(d) == N::Name_Std_Ulogic_Vector);
  Iir vec = Get_Type_Definition(d);
  Require(vec != Null_Iir && Get_Kind(vec) == Iir_Kind_Array_Type_Definition);
  Std_Ulogic_Vector_Type = vec;

  d = Skip_Implicit(Get_Chain(d));
  // Only the kind of this function is checked, not its name or profile.
  Require(d != Null_Iir && Get_Kind(d) == Iir_Kind_Function_Declaration);

  d = Skip_Implicit(Get_Chain(d));
  Require(d != Null_Iir && Get_Kind(d) == Iir_Kind_Subtype_Declaration && Get_Identifier(d) == N::Name_Std_Logic);
  Require(Get_Type(d) != Null_Iir && Get_Kind(Get_Type(d)) == Iir_Kind_Enumeration_Subtype_Definition);
  Std_Logic_Type = Get_Type(d);

  d = Skip_Implicit(Get_Chain(d));
  Require(d != Null_Iir &&
          (Get_Kind(d) == Iir_Kind_Type_Declaration || Get_Kind(d) == Iir_Kind_Subtype_Declaration) &&
          Get_Identifier(d) == N::Name_Std_Logic_Vector);
  // This holds the declared type, whether std_logic_vector was declared as a type or as a subtype.
  Std_Logic_Vector_Type = Get_Type(d);
  return Get_Chain(d);
}

// Offset of a logical operator name in the families laid out as and, or, nand, nor, xor, xnor.
int Logical_Offset(Types::Name_Id id) {
  switch (id) {
    case N::Name_And: return 0;
    case N::Name_Or: return 1;
    case N::Name_Nand: return 2;
    case N::Name_Nor: return 3;
    case N::Name_Xor: return 4;
    case N::Name_Xnor: return 5;
    default: return -1;
  }
}

// This relies on six consecutive enumerators starting at FIRST in the order and, or, nand, nor,
// xor, xnor. For example, Family(Scalar_And, Name_Xor) is Scalar_And+4.
Iir_Predefined_Functions Family(Iir_Predefined_Functions first, Types::Name_Id id) {
  const int off = Logical_Offset(id);
  return off < 0 ? Iir_Predefined_None : static_cast<Iir_Predefined_Functions>(first + off);
}

// The conversion and edge names are matched before the shape is checked, and most of them are
// accepted whatever their parameters are. Every other function is classified by its parameter
// shape plus its name. A shape with no matching name gives Iir_Predefined_None.
Iir_Predefined_Functions Classify_Function(Iir f, const Shape& s) {
  const Types::Name_Id id = Get_Identifier(f);
  switch (id) {
    case N::Name_To_Ostring: return Iir_Predefined_Ieee_1164_To_Ostring;
    case N::Name_To_Hstring: return Iir_Predefined_Ieee_1164_To_Hstring;
    case N::Name_Rising_Edge: return Iir_Predefined_Ieee_1164_Rising_Edge;
    case N::Name_Falling_Edge: return Iir_Predefined_Ieee_1164_Falling_Edge;
    case N::Name_To_Bit: return Iir_Predefined_Ieee_1164_To_Bit;
    case N::Name_To_Bitvector: return Iir_Predefined_Ieee_1164_To_Bitvector;
    case N::Name_To_Stdulogic: return Iir_Predefined_Ieee_1164_To_Stdulogic;
    case N::Name_To_Stdlogicvector:
      if (s.Is({Class_Vector})) return Iir_Predefined_Ieee_1164_To_Stdlogicvector_Suv;
      if (s.Is({Class_Bit_Vector})) return Iir_Predefined_Ieee_1164_To_Stdlogicvector_Bv;
      return Iir_Predefined_None;
    case N::Name_To_Stdulogicvector:
      if (s.Is({Class_Vector})) return Iir_Predefined_Ieee_1164_To_Stdulogicvector_Slv;
      if (s.Is({Class_Bit_Vector})) return Iir_Predefined_Ieee_1164_To_Stdulogicvector_Bv;
      return Iir_Predefined_None;
    case N::Name_To_01:
      if (s.Is({Class_Vector, Class_Ulogic})) return Iir_Predefined_Ieee_1164_To_01_Slv_Log;
      if (s.Is({Class_Ulogic, Class_Ulogic})) return Iir_Predefined_Ieee_1164_To_01_Log_Log;
      return Iir_Predefined_None;
    case N::Name_To_X01:
      if (s.Is({Class_Vector})) return Iir_Predefined_Ieee_1164_To_X01_Slv;
      if (s.Is({Class_Ulogic})) return Iir_Predefined_Ieee_1164_To_X01_Log;
      if (s.Is({Class_Bit})) return Iir_Predefined_Ieee_1164_To_X01_Bit_Log;
      if (s.Is({Class_Bit_Vector})) return Iir_Predefined_Ieee_1164_To_X01_Bv_Slv;
      return Iir_Predefined_None;
    case N::Name_To_X01z:
      if (s.Is({Class_Vector})) return Iir_Predefined_Ieee_1164_To_X01z_Slv;
      if (s.Is({Class_Ulogic})) return Iir_Predefined_Ieee_1164_To_X01z_Log;
      return Iir_Predefined_None;
    case N::Name_To_Ux01:
      if (s.Is({Class_Vector})) return Iir_Predefined_Ieee_1164_To_Ux01_Slv;
      if (s.Is({Class_Ulogic})) return Iir_Predefined_Ieee_1164_To_Ux01_Log;
      return Iir_Predefined_None;
    default:
      break;
  }
  if (s.Is({Class_Ulogic, Class_Ulogic})) return Family(Iir_Predefined_Ieee_1164_Scalar_And, id);
  if (s.Is({Class_Ulogic})) {
    if (id == N::Name_Op_Condition) return Iir_Predefined_Ieee_1164_Condition_Operator;
    if (id == N::Name_Is_X) return Iir_Predefined_Ieee_1164_Is_X_Log;
    if (id == N::Name_Not) return Iir_Predefined_Ieee_1164_Scalar_Not;
    return Iir_Predefined_None;
  }
  if (s.Is({Class_Vector, Class_Vector})) return Family(Iir_Predefined_Ieee_1164_Vector_And, id);
  if (s.Is({Class_Vector})) {
    if (id == N::Name_Not) return Iir_Predefined_Ieee_1164_Vector_Not;
    if (id == N::Name_Is_X) return Iir_Predefined_Ieee_1164_Is_X_Slv;
    // A single vector parameter with a logical operator name is classified in the reduction family
    // that starts at And_Suv.
    return Family(Iir_Predefined_Ieee_1164_And_Suv, id);
  }
  if (s.Is({Class_Vector, Class_Ulogic})) return Family(Iir_Predefined_Ieee_1164_And_Suv_Log, id);
  if (s.Is({Class_Ulogic, Class_Vector})) return Family(Iir_Predefined_Ieee_1164_And_Log_Suv, id);
  // Only the shift and rotate operators take a vector and an integer count.
  if (s.Is({Class_Vector, Class_Integer})) {
    switch (id) {
      case N::Name_Sll: return Iir_Predefined_Ieee_1164_Vector_Sll;
      case N::Name_Srl: return Iir_Predefined_Ieee_1164_Vector_Srl;
      case N::Name_Rol: return Iir_Predefined_Ieee_1164_Vector_Rol;
      case N::Name_Ror: return Iir_Predefined_Ieee_1164_Vector_Ror;
      default: return Iir_Predefined_None;
    }
  }
  return Iir_Predefined_None;
}

}  // namespace

// On an ill-formed structure the error is reported once and every global is cleared, so other code
// treats the package as unknown.
void Extract_Declarations(Iir pkg) {
  Std_Logic_1164_Pkg = pkg;
  Iir rest;
  try {
    rest = Check_Structure(pkg);
  } catch (const Ill_Formed&) {
    Errors::Error_Msg_Sem(Get_Location(pkg), "package ieee.std_logic_1164 is ill-formed");
    Std_Logic_1164_Pkg = Std_Ulogic_Type = Std_Ulogic_Vector_Type = Std_Logic_Type = Null_Iir;
    Std_Logic_Vector_Type = Std_Ulogic_0 = Std_Ulogic_1 = Null_Iir;
    return;
  }
  for (Iir d = rest; d != Null_Iir; d = Get_Chain(d)) {
    // Functions that already carry a definition, and parameterless functions, are left untouched.
    // Every other function gets a definition, possibly Iir_Predefined_None.
    if (Get_Kind(d) != Iir_Kind_Function_Declaration || Get_Implicit_Definition(d) != Iir_Predefined_None) continue;
    Iir inter = Get_Interface_Declaration_Chain(d);
    if (inter == Null_Iir) continue;
    Shape s;
    for (Iir i = inter; i != Null_Iir; i = Get_Chain(i)) s.classes.push_back(Classify(i));
    const Iir_Predefined_Functions def = Classify_Function(d, s);
    Set_Implicit_Definition(d, def);
    // The edge functions read their signal's value only, not its activity.
    if ((def == Iir_Predefined_Ieee_1164_Rising_Edge || def == Iir_Predefined_Ieee_1164_Falling_Edge) &&
        Get_Kind(inter) == Iir_Kind_Interface_Signal_Declaration)
      Set_Has_Active_Flag(inter, false);
  }
}

}  // namespace Vhdl::Ieee::Std_Logic_1164
