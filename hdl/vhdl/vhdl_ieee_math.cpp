// Marking the functions of numeric_std_unsigned and math_real.

#include "vhdl/vhdl_ieee_math.h"

#include <string>
#include <string_view>

#include "common/name_table.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_ieee_std_logic_1164.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Ieee {

using namespace Vhdl::Nodes;

namespace {

// The declaration after a leading STRING constant (the package's copyright notice), if any.
Iir Skip_Copyright(Iir d) {
  // Only the very first declaration is tested. A null input comes back as null.
  if (d != Null_Iir && Get_Kind(d) == Iir_Kind_Constant_Declaration &&
      Utils::Get_Base_Type(Get_Type(d)) == Std_Package::String_Type_Definition)
    return Get_Chain(d);
  return d;
}

enum Operand { Op_None, Op_Vector, Op_Natural, Op_Logic };

// Types are compared by identity, not by base type, so only the exact subtypes named here are
// recognised. Integer and natural both count as Op_Natural, and a null interface (a missing second
// parameter) gives Op_None.
Operand Operand_Class(Iir inter) {
  if (inter == Null_Iir) return Op_None;
  Iir t = Get_Type(inter);
  if (t != Null_Iir && (t == Std_Logic_1164::Std_Logic_Vector_Type || t == Std_Logic_1164::Std_Ulogic_Vector_Type))
    return Op_Vector;
  if (t == Std_Package::Integer_Subtype_Definition || t == Std_Package::Natural_Subtype_Definition) return Op_Natural;
  if (t != Null_Iir && (t == Std_Logic_1164::Std_Logic_Type || t == Std_Logic_1164::Std_Ulogic_Type)) return Op_Logic;
  return Op_None;
}

// This relies on the enumeration listing the three "+" forms and then the three "-" forms
// consecutively from Add_Slv_Slv: (vector, vector), (vector, natural), (natural, vector). So "-"
// applied to (natural, vector) gives Nsu(5).
Iir_Predefined_Functions Nsu(int offset) {
  return static_cast<Iir_Predefined_Functions>(Iir_Predefined_Ieee_Numeric_Std_Unsigned_Add_Slv_Slv + offset);
}

// Any name or operand shape not listed yields Iir_Predefined_None. one_operand is consulted only
// for to_integer, and resize tests only its second operand.
Iir_Predefined_Functions Classify_Nsu(std::string_view name, Operand a1, Operand a2, bool one_operand) {
  using P = Iir_Predefined_Functions;
  auto pair = [&](Operand x, Operand y) { return a1 == x && a2 == y; };
  if (name == "+" || name == "-") {
    const int base = name == "+" ? 0 : 3;
    if (pair(Op_Vector, Op_Vector)) return Nsu(base);
    if (pair(Op_Vector, Op_Natural)) return Nsu(base + 1);
    if (pair(Op_Natural, Op_Vector)) return Nsu(base + 2);
    return Iir_Predefined_None;
  }
  if (name == "minimum") return pair(Op_Vector, Op_Vector) ? Iir_Predefined_Ieee_Numeric_Std_Unsigned_Minimum_Slv_Slv : Iir_Predefined_None;
  if (name == "maximum") return pair(Op_Vector, Op_Vector) ? Iir_Predefined_Ieee_Numeric_Std_Unsigned_Maximum_Slv_Slv : Iir_Predefined_None;
  if (name == "resize") {
    if (a2 == Op_Natural) return Iir_Predefined_Ieee_Numeric_Std_Unsigned_Resize_Slv_Nat;
    if (a2 == Op_Vector) return Iir_Predefined_Ieee_Numeric_Std_Unsigned_Resize_Slv_Slv;
    return Iir_Predefined_None;
  }
  if (name == "to_stdlogicvector" || name == "to_stdulogicvector") {
    const bool u = name == "to_stdulogicvector";
    if (pair(Op_Natural, Op_Natural))
      return u ? Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Suv_Nat_Nat : Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Slv_Nat_Nat;
    if (pair(Op_Natural, Op_Vector))
      return u ? Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Suv_Nat_Suv : Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Slv_Nat_Slv;
    return Iir_Predefined_None;
  }
  // Each of these functions takes a vector first, then either a Natural count (shifts and rotates)
  // or a logic value to search for (find_*).
  static constexpr struct { const char* name; P def; Operand second; } tail[] = {
      {"shift_left", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Shift_Left, Op_Natural},
      {"shift_right", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Shift_Right, Op_Natural},
      {"rotate_left", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Rotate_Left, Op_Natural},
      {"rotate_right", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Rotate_Right, Op_Natural},
      {"find_leftmost", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Find_Leftmost, Op_Logic},
      {"find_rightmost", Iir_Predefined_Ieee_Numeric_Std_Unsigned_Find_Rightmost, Op_Logic}};
  for (const auto& t : tail)
    if (name == t.name) return pair(Op_Vector, t.second) ? t.def : Iir_Predefined_None;
  if (name == "to_integer" && one_operand && a1 == Op_Vector) return Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Integer_Slv_Nat;
  return Iir_Predefined_None;
}

}  // namespace

namespace Numeric_Std_Unsigned {

// Aliases are skipped. A declaration that is neither an alias nor a function with parameters marks
// the package ill-formed, but classification continues, and the error is reported once at the end.
void Extract_Declarations(Iir pkg) {
  bool ill_formed = false;
  for (Iir d = Skip_Copyright(Get_Declaration_Chain(pkg)); d != Null_Iir; d = Get_Chain(d)) {
    if (Get_Kind(d) == Iir_Kind_Non_Object_Alias_Declaration) continue;
    Iir inter = Get_Kind(d) == Iir_Kind_Function_Declaration ? Get_Interface_Declaration_Chain(d) : Null_Iir;
    if (inter == Null_Iir) {
      // Only functions with operands and aliases belong in this package.
      ill_formed = true;
      continue;
    }
    // A null second interface tells Classify_Nsu that the function has a single operand.
    Iir second = Get_Chain(inter);
    const std::string name = Name_Table::Image(Get_Identifier(d));
    // Every function with parameters is given a definition, even Iir_Predefined_None when its name
    // or shape is not recognised.
    Set_Implicit_Definition(d, Classify_Nsu(name, Operand_Class(inter), Operand_Class(second), second == Null_Iir));
  }
  if (ill_formed) Errors::Error_Msg_Sem(Get_Location(pkg), "package ieee.numeric_std_unsigned is ill-formed");
}

}  // namespace Numeric_Std_Unsigned

namespace Math_Real {

// This is set before any checks, so it holds the package even when the package has no
// declarations.
Iir Math_Real_Pkg = Null_Iir;

// Names other than "**" are mapped regardless of parameter types. Unlike numeric_std_unsigned, no
// shape is reported as ill-formed here.
void Extract_Declarations(Iir pkg) {
  static constexpr struct { const char* name; Iir_Predefined_Functions def; } by_name[] = {
      {"ceil", Iir_Predefined_Ieee_Math_Real_Ceil},       {"floor", Iir_Predefined_Ieee_Math_Real_Floor},
      {"round", Iir_Predefined_Ieee_Math_Real_Round},     {"trunc", Iir_Predefined_Ieee_Math_Real_Trunc},
      {"mod", Iir_Predefined_Ieee_Math_Real_Mod},         {"realmax", Iir_Predefined_Ieee_Math_Real_Realmax},
      {"realmin", Iir_Predefined_Ieee_Math_Real_Realmin}, {"sqrt", Iir_Predefined_Ieee_Math_Real_Sqrt},
      {"cbrt", Iir_Predefined_Ieee_Math_Real_Cbrt},       {"sign", Iir_Predefined_Ieee_Math_Real_Sign},
      {"exp", Iir_Predefined_Ieee_Math_Real_Exp},         {"log", Iir_Predefined_Ieee_Math_Real_Log},
      {"log2", Iir_Predefined_Ieee_Math_Real_Log2},       {"log10", Iir_Predefined_Ieee_Math_Real_Log10},
      {"sin", Iir_Predefined_Ieee_Math_Real_Sin},         {"cos", Iir_Predefined_Ieee_Math_Real_Cos},
      {"tan", Iir_Predefined_Ieee_Math_Real_Tan},         {"arcsin", Iir_Predefined_Ieee_Math_Real_Arcsin},
      {"arccos", Iir_Predefined_Ieee_Math_Real_Arccos},   {"arctan", Iir_Predefined_Ieee_Math_Real_Arctan},
      {"sinh", Iir_Predefined_Ieee_Math_Real_Sinh},       {"cosh", Iir_Predefined_Ieee_Math_Real_Cosh},
      {"tanh", Iir_Predefined_Ieee_Math_Real_Tanh},       {"arcsinh", Iir_Predefined_Ieee_Math_Real_Arcsinh},
      {"arccosh", Iir_Predefined_Ieee_Math_Real_Arccosh}, {"arctanh", Iir_Predefined_Ieee_Math_Real_Arctanh}};
  Math_Real_Pkg = pkg;
  Iir first = Get_Declaration_Chain(pkg);
  if (first == Null_Iir) return;
  // The first declaration (or the two first, after a copyright string) are constants.
  Iir start = Skip_Copyright(first) != first ? Get_Chain(Get_Chain(first)) : Get_Chain(first);
  for (Iir d = start; d != Null_Iir; d = Get_Chain(d)) {
    if (Get_Kind(d) != Iir_Kind_Function_Declaration) continue;
    const std::string name = Name_Table::Image(Get_Identifier(d));
    Iir_Predefined_Functions def = Iir_Predefined_None;
    // The two "**" forms are told apart by the exact subtype of the first parameter; any other
    // first type leaves the definition None.
    if (name == "**") {
      Iir inter = Get_Interface_Declaration_Chain(d);
      Iir t = inter == Null_Iir ? Null_Iir : Get_Type(inter);
      if (t == Std_Package::Integer_Subtype_Definition) def = Iir_Predefined_Ieee_Math_Real_Pow_Int_Real;
      else if (t == Std_Package::Real_Subtype_Definition) def = Iir_Predefined_Ieee_Math_Real_Pow_Real_Real;
    } else {
      // Linear search; when several entries share a name, the last one wins.
      for (const auto& e : by_name)
        if (name == e.name) def = e.def;
    }
    Set_Implicit_Definition(d, def);
  }
}

}  // namespace Math_Real

}  // namespace Vhdl::Ieee
