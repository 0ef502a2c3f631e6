// Marking the functions of std_logic_unsigned, std_logic_signed and std_logic_misc.

#include "vhdl/vhdl_ieee_std_logic_vendor.h"

#include <string>

#include "common/name_table.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_ieee_std_logic_1164.h"
#include "vhdl/vhdl_std_package.h"

namespace Vhdl::Ieee {

using namespace Vhdl::Nodes;

namespace {

// Thrown by the classification helpers when a declaration does not fit the expected shapes;
// Std_Logic_Unsigned::Extract_Declarations catches it and reports one error for the whole package.
struct Ill_Formed {};

void Report_Ill_Formed(Iir pkg, const char* name) {
  Errors::Error_Msg_Sem(Get_Location(pkg), std::string("package ieee.") + name + " is ill-formed");
}

enum Operand { Op_Slv, Op_Int, Op_Log };

// Maps a parameter's type to an operand kind by identity with the recorded std_logic_1164 types.
// The null tests keep an untyped parameter from matching while those types are still null. Any
// other type throws.
Operand Classify(Iir inter) {
  Iir t = Get_Type(inter);
  if (t != Null_Iir && t == Std_Logic_1164::Std_Logic_Vector_Type) return Op_Slv;
  if (t == Std_Package::Integer_Subtype_Definition) return Op_Int;
  if (t != Null_Iir && t == Std_Logic_1164::Std_Logic_Type) return Op_Log;
  throw Ill_Formed();
}

// The values of one package are laid out as: the six comparisons on Slv_Slv, Slv_Int and
// Int_Slv; "+" and "-" on Slv_Slv, Slv_Int, Slv_Log, Int_Slv and Log_Slv; then Mul_Slv_Slv,
// Shl, Shr, Id_Slv, Conv_Integer and, for std_logic_signed, Neg_Slv and Abs_Slv.
constexpr int Add_Base = 18, Mul = 28, Shl = 29, Shr = 30, Id = 31, Conv_Integer = 32, Neg = 33, Abs = 34;
// These checks pin the offsets above to the enumeration, so base + offset lands on the intended
// marker. The last check requires six reductions, each in a std_logic_vector and a
// std_ulogic_vector form.
static_assert(Iir_Predefined_Ieee_Std_Logic_Unsigned_Add_Slv_Slv - Iir_Predefined_Ieee_Std_Logic_Unsigned_Eq_Slv_Slv == Add_Base);
static_assert(Iir_Predefined_Ieee_Std_Logic_Unsigned_Conv_Integer - Iir_Predefined_Ieee_Std_Logic_Unsigned_Eq_Slv_Slv == Conv_Integer);
static_assert(Iir_Predefined_Ieee_Std_Logic_Signed_Abs_Slv - Iir_Predefined_Ieee_Std_Logic_Signed_Eq_Slv_Slv == Abs);
static_assert(Iir_Predefined_Ieee_Std_Logic_Misc_Xnor_Reduce_Suv - Iir_Predefined_Ieee_Std_Logic_Misc_And_Reduce_Slv == 11);

// Gives the position of an operand pair among the five shapes of "+" and "-"; a pair such as
// integer with integer throws.
int Shape5(Operand a1, Operand a2) {
  if (a1 == Op_Slv && a2 == Op_Slv) return 0;
  if (a1 == Op_Slv && a2 == Op_Int) return 1;
  if (a1 == Op_Slv && a2 == Op_Log) return 2;
  if (a1 == Op_Int && a2 == Op_Slv) return 3;
  if (a1 == Op_Log && a2 == Op_Slv) return 4;
  throw Ill_Formed();
}

// Offset of a function in its package's layout, or -1 for no marker.
int Classify_Function(const std::string& name, Iir inter, bool is_signed) {
  // Each comparison takes three slots, in the order Slv_Slv, Slv_Int, Int_Slv, so Int_Slv (shape
  // 3) maps to 2. For example, "<" on integer and vector gives 2 * 3 + 2 = 8. "-" on std_logic and
  // vector gives 18 + 5 + 4 = 27.
  static const char* const comparisons[] = {"=", "/=", "<", "<=", ">", ">="};
  const Operand a1 = Classify(inter);
  Iir second = Get_Chain(inter);
  // With two or more parameters, only the first two are classified. The second must still have a
  // known type even when the name then matches nothing.
  if (second != Null_Iir) {
    const Operand a2 = Classify(second);
    for (int op = 0; op < 6; op++) {
      if (name != comparisons[op]) continue;
      const int shape = Shape5(a1, a2);
      if (shape == 2 || shape == 4) return -1;  // no comparison with a std_logic operand
      return op * 3 + (shape == 3 ? 2 : shape);
    }
    if (name == "+" || name == "-") return Add_Base + (name == "+" ? 0 : 5) + Shape5(a1, a2);
    if (name == "*" || name == "shl" || name == "shr") {
      if (a1 != Op_Slv || a2 != Op_Slv) throw Ill_Formed();
      return name == "*" ? Mul : name == "shl" ? Shl : Shr;
    }
    return -1;
  }
  // With one parameter, unary "+" must take a vector. Unary "-" and "abs" are marked only in
  // std_logic_signed, and conv_integer is marked for any known operand type.
  if (name == "+") {
    if (a1 != Op_Slv) throw Ill_Formed();
    return Id;
  }
  if (name == "-") return is_signed && a1 == Op_Slv ? Neg : -1;
  if (name == "abs") return is_signed && a1 == Op_Slv ? Abs : -1;
  if (name == "conv_integer") return Conv_Integer;
  return -1;
}

}  // namespace

namespace Std_Logic_Unsigned {

// Every declaration must be a function with at least one parameter. Marking happens during the
// walk, so on the first misfit the earlier functions keep their markers and the later ones are
// left untouched.
void Extract_Declarations(Iir pkg, bool is_signed) {
  const int base = is_signed ? Iir_Predefined_Ieee_Std_Logic_Signed_Eq_Slv_Slv : Iir_Predefined_Ieee_Std_Logic_Unsigned_Eq_Slv_Slv;
  try {
    for (Iir d = Get_Declaration_Chain(pkg); d != Null_Iir; d = Get_Chain(d)) {
      if (Get_Kind(d) != Iir_Kind_Function_Declaration) throw Ill_Formed();
      Iir inter = Get_Interface_Declaration_Chain(d);
      if (inter == Null_Iir) throw Ill_Formed();
      const int off = Classify_Function(Name_Table::Image(Get_Identifier(d)), inter, is_signed);
      Set_Implicit_Definition(d, off < 0 ? Iir_Predefined_None : static_cast<Iir_Predefined_Functions>(base + off));
    }
  } catch (const Ill_Formed&) {
    Report_Ill_Formed(pkg, is_signed ? "std_logic_signed" : "std_logic_unsigned");
  }
}

}  // namespace Std_Logic_Unsigned

namespace Std_Logic_Misc {

// Other declarations, and functions that already carry a marker, are skipped. A reduction must
// take exactly one vector parameter; for example, or_reduce on std_ulogic_vector gets offset 2 * 2
// + 1 = 5. The first misfit reports an error and ends the walk.
void Extract_Declarations(Iir pkg) {
  static const char* const reductions[] = {"and_reduce", "nand_reduce", "or_reduce",
                                           "nor_reduce", "xor_reduce",  "xnor_reduce"};
  for (Iir d = Get_Declaration_Chain(pkg); d != Null_Iir; d = Get_Chain(d)) {
    if (Get_Kind(d) != Iir_Kind_Function_Declaration || Get_Implicit_Definition(d) != Iir_Predefined_None) continue;
    const std::string name = Name_Table::Image(Get_Identifier(d));
    for (int i = 0; i < 6; i++) {
      if (name != reductions[i]) continue;
      Iir inter = Get_Interface_Declaration_Chain(d);
      Iir t = inter == Null_Iir ? Null_Iir : Get_Type(inter);
      const bool slv = t != Null_Iir && t == Std_Logic_1164::Std_Logic_Vector_Type;
      const bool suv = t != Null_Iir && t == Std_Logic_1164::Std_Ulogic_Vector_Type;
      if (inter == Null_Iir || Get_Chain(inter) != Null_Iir || (!slv && !suv)) {
        Report_Ill_Formed(pkg, "std_logic_misc");
        return;
      }
      Set_Implicit_Definition(
          d, static_cast<Iir_Predefined_Functions>(Iir_Predefined_Ieee_Std_Logic_Misc_And_Reduce_Slv + 2 * i + (suv ? 1 : 0)));
    }
  }
}

}  // namespace Std_Logic_Misc

}  // namespace Vhdl::Ieee
