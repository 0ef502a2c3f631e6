// Package STANDARD, built in memory for the selected standard and option flags.

#include "vhdl/vhdl_std_package.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "common/bug.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_sem_utils.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Std_Package {

// Each name in the list becomes a global node that starts as null; the same list is reset in
// Create_Fixed_Nodes.
#define STD_GLOBAL(Name) Nodes::Iir Name = Nodes::Null_Iir;
#include "vhdl/std_package_globals.def"
#undef STD_GLOBAL

// Name, source entry and location of the virtual file that every STANDARD node is attributed to.
Types::Name_Id Std_Filename = Types::Null_Identifier;
Types::Source_File_Entry Std_Source_File = Types::No_Source_File_Entry;
Types::Location_Type Std_Location = Types::No_Location;

namespace {

using namespace Vhdl::Nodes;
using Types::Name_Id;
namespace N = Std_Names;

constexpr std::int64_t Low_32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t High_32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t Low_64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t High_64 = std::numeric_limits<std::int64_t>::max();
constexpr double Real_High = std::numeric_limits<double>::max();

// The tail of STANDARD's declaration chain, which Append links after. It is reset at the start of
// Create_Standard_Package.
Iir Last_Decl = Null_Iir;
// Build_Time sets this, and Physical_Literal reads it, so physical literals made before Build_Time
// stay locally static.
Iir_Staticness Time_Staticness = Iir_Staticness::Locally;

Iir Std_Node(Iir_Kind kind) {
  Iir res = Create_Iir(kind);
  Set_Location(res, Std_Location);
  return res;
}

// Standard_Package must already exist, since it becomes the parent.
Iir Std_Decl(Iir_Kind kind) {
  Iir res = Std_Node(kind);
  Set_Parent(res, Standard_Package);
  return res;
}

void Name(Iir decl, Name_Id id) {
  Set_Identifier(decl, id);
  Set_Visible_Flag(decl, true);
}

// The first appended declaration starts the package's declaration chain; each later one is linked
// after the previous tail.
void Append(Iir decl) {
  if (Last_Decl == Null_Iir)
    Set_Declaration_Chain(Standard_Package, decl);
  else
    Set_Chain(Last_Decl, decl);
  Last_Decl = decl;
}

// The operations are inserted right after DECL, even in the middle of the chain. The walk then
// moves Last_Decl only if DECL was the tail, so the next Append follows the operations.
void Add_Implicit_Operations(Iir decl) {
  Sem_Utils::Create_Predefined_Operations(decl, true);
  while (Get_Chain(Last_Decl) != Null_Iir) Last_Decl = Get_Chain(Last_Decl);
}

// When signal types are created on demand, the type is marked as a signal type without yet having
// signals.
void Set_Signal_Flags(Iir def) {
  Set_Signal_Type_Flag(def, true);
  Set_Has_Signal_Flag(def, !Flags::Flag_Signal_Types_On_Demand);
}

Iir Int_Literal(std::int64_t v, Iir atype) {
  Iir res = Std_Node(Iir_Kind_Integer_Literal);
  Set_Value(res, v);
  Set_Type(res, atype);
  Set_Expr_Staticness(res, Iir_Staticness::Locally);
  return res;
}

Iir Fp_Literal(double v, Iir atype) {
  Iir res = Std_Node(Iir_Kind_Floating_Point_Literal);
  Set_Fp_Value(res, v);
  Set_Type(res, atype);
  Set_Expr_Staticness(res, Iir_Staticness::Locally);
  return res;
}

// Always an ascending "to" range; each limit node also serves as its limit expression.
Iir Range(Iir left, Iir right, Iir atype) {
  Iir res = Std_Node(Iir_Kind_Range_Expression);
  Set_Left_Limit(res, left);
  Set_Left_Limit_Expr(res, left);
  Set_Direction(res, Dir_To);
  Set_Right_Limit(res, right);
  Set_Right_Limit_Expr(res, right);
  Set_Expr_Staticness(res, Iir_Staticness::Locally);
  Set_Type(res, atype);
  return res;
}

Iir Type_Mark(Iir decl) {
  Iir res = Utils::Build_Simple_Name(decl, Std_Location);
  Set_Type(res, Get_Type(decl));
  return res;
}

// The subtype declaration of SUB under ID (visible by its name unless VISIBLE is false).
Iir Subtype_Decl(Name_Id id, Iir sub, bool visible = true) {
  Iir decl = Std_Decl(Iir_Kind_Subtype_Declaration);
  if (visible) Name(decl, id);
  else Set_Identifier(decl, id);
  Set_Type(decl, sub);
  Set_Subtype_Indication(decl, sub);
  Set_Type_Declarator(sub, decl);
  return decl;
}

Iir Type_Decl(Name_Id id, Iir def) {
  Iir decl = Std_Decl(Iir_Kind_Type_Declaration);
  Name(decl, id);
  Set_Type_Definition(decl, def);
  Append(decl);
  Set_Type_Declarator(def, decl);
  return decl;
}

// An enumeration type declared as ID whose literals are named LITS; DEF receives the type.
Iir Enumeration(Name_Id id, const std::vector<Name_Id>& lits, Iir& def, bool on_demand_flag = true) {
  def = Std_Node(Iir_Kind_Enumeration_Type_Definition);
  Iir_Flist list = Flists::Create_Flist(static_cast<std::int32_t>(lits.size()));
  Set_Enumeration_Literal_List(def, list);
  int pos = 0;
  for (Name_Id lit_id : lits) {
    Iir lit = Std_Decl(Iir_Kind_Enumeration_Literal);
    Name(lit, lit_id);
    Set_Type(lit, def);
    Set_Expr_Staticness(lit, Iir_Staticness::Locally);
    Set_Name_Staticness(lit, Iir_Staticness::Locally);
    Set_Enum_Pos(lit, pos);
    Sem_Utils::Compute_Subprogram_Hash(lit);
    Flists::Set_Nth_Element(list, pos, lit);
    pos++;
  }
  Set_Type_Staticness(def, Iir_Staticness::Locally);
  Set_Signal_Type_Flag(def, true);
  Set_Has_Signal_Flag(def, on_demand_flag ? !Flags::Flag_Signal_Types_On_Demand : true);
  Set_Scalar_Size(def, Scalar_8);
  Iir decl = Type_Decl(id, def);
  Utils::Create_Range_Constraint_For_Enumeration_Type(def);
  return decl;
}

Iir Lit(Iir def, int pos) { return Flists::Get_Nth_Element(Get_Enumeration_Literal_List(def), pos); }

// Not appended; the caller decides whether and when the declaration joins the chain.
Iir Anonymous_Decl(Name_Id id, Iir def) {
  Set_Type_Staticness(def, Iir_Staticness::Locally);
  Set_Signal_Flags(def);
  Iir decl = Std_Decl(Iir_Kind_Anonymous_Type_Declaration);
  Set_Identifier(decl, id);
  Set_Type_Definition(decl, def);
  Set_Type_Declarator(def, decl);
  return decl;
}

// The integer subtype of type DEF declared by DECL, with 64-bit or 32-bit bounds.
Iir Integer_Subtype(Iir def, Iir decl, bool wide, Iir& sub_decl) {
  Iir sub = Std_Node(Iir_Kind_Integer_Subtype_Definition);
  Set_Parent_Type(sub, def);
  Iir uni = Universal_Integer_Type_Definition;
  Set_Range_Constraint(sub, Range(Int_Literal(wide ? Low_64 : Low_32, uni), Int_Literal(wide ? High_64 : High_32, uni), uni));
  Set_Type_Staticness(sub, Iir_Staticness::Locally);
  Set_Signal_Flags(sub);
  sub_decl = Subtype_Decl(Get_Identifier(decl), sub);
  Set_Subtype_Definition(decl, sub);
  return sub;
}

// The literal is always of type TIME and carries a simple name resolving to UNIT, which
// Set_Time_Resolution later retargets.
Iir Physical_Literal(std::int64_t v, Iir unit) {
  HDL_ASSERT(Get_Kind(unit) == Iir_Kind_Unit_Declaration);
  Iir res = Std_Node(Iir_Kind_Physical_Int_Literal);
  Set_Value(res, v);
  Iir name = Std_Node(Iir_Kind_Simple_Name);
  Set_Identifier(name, Get_Identifier(unit));
  Set_Named_Entity(name, unit);
  Set_Unit_Name(res, name);
  Set_Type(res, Time_Type_Definition);
  Set_Expr_Staticness(res, Time_Staticness);
  return res;
}

// The unit's value is counted in the primary unit: MULT times PREV's value. For example ps =
// 1000*1 = 1000 and ns = 10^6, up to hr = 60*60*10^15 = 3.6*10^18, which still fits in int64. The
// origin literal keeps the "MULT PREV" form.
Iir Secondary_Unit(std::int64_t mult, Iir prev, Name_Id id, Iir& first, Iir& last) {
  Iir unit = Std_Decl(Iir_Kind_Unit_Declaration);
  Name(unit, id);
  Set_Type(unit, Time_Type_Definition);
  Iir origin = Physical_Literal(mult, prev);
  Iir lit = Std_Node(Iir_Kind_Integer_Literal);
  Set_Value(lit, mult * Get_Value(Get_Physical_Literal(prev)));
  Set_Literal_Origin(lit, origin);
  Set_Physical_Literal(unit, lit);
  Set_Expr_Staticness(unit, Time_Staticness);
  Set_Name_Staticness(unit, Iir_Staticness::Locally);
  Utils::Sub_Chain_Append(first, last, unit);
  return unit;
}

// An array type of the element declared by EL_DECL, indexed by NATURAL (or INDEX_DECL).
Iir Array_Type(Name_Id id, Iir el_decl, Iir index_decl, Iir& decl) {
  Iir el_mark = Type_Mark(el_decl);
  Iir index_mark = Type_Mark(index_decl);
  Iir def = Std_Node(Iir_Kind_Array_Type_Definition);
  Iir_Flist list = Flists::Create_Flist(1);
  Flists::Set_Nth_Element(list, 0, index_mark);
  Set_Index_Subtype_Definition_List(def, list);
  Set_Index_Subtype_List(def, list);
  Set_Element_Subtype_Indication(def, el_mark);
  Iir el_type = Get_Kind(el_decl) == Iir_Kind_Type_Declaration ? Get_Type_Definition(el_decl) : Get_Type(el_decl);
  Set_Element_Subtype(def, el_type);
  Set_Type_Staticness(def, Iir_Staticness::None);
  Set_Signal_Flags(def);
  decl = Type_Decl(id, def);
  Add_Implicit_Operations(decl);
  return def;
}

// With LOCATED false the interface gets no location.
Iir Interface(Iir_Kind kind, Name_Id id, Iir atype, bool located) {
  Iir res = Create_Iir(kind);
  if (located) Set_Location(res, Std_Location);
  Set_Identifier(res, id);
  Set_Type(res, atype);
  Set_Mode(res, Iir_In_Mode);
  Set_Visible_Flag(res, true);
  return res;
}

// The hash is computed after the profile and return type are set, then the function is appended at
// the chain's end.
void Function(Name_Id id, Iir_Predefined_Functions def, Iir result, Iir inters, bool pure) {
  Iir decl = Std_Decl(Iir_Kind_Function_Declaration);
  Name(decl, id);
  Set_Return_Type(decl, result);
  Set_Pure_Flag(decl, pure);
  Set_Elaborated_Flag(decl, true);
  Set_Implicit_Definition(decl, def);
  Set_Interface_Declaration_Chain(decl, inters);
  Sem_Utils::Compute_Subprogram_Hash(decl);
  Append(decl);
}

void Edge_Function(Name_Id id, Iir_Predefined_Functions def, Iir param_type) {
  Function(id, def, Boolean_Type_Definition, Interface(Iir_Kind_Interface_Signal_Declaration, N::Name_S, param_type, false),
           true);
}

// SECOND, when given, adds another constant parameter of SECOND_TYPE after VALUE.
void To_String_Function(Name_Id id, Iir_Predefined_Functions def, Iir value_type, Name_Id second = Types::Null_Identifier,
                        Iir second_type = Null_Iir) {
  Iir value = Interface(Iir_Kind_Interface_Constant_Declaration, N::Name_Value, value_type, false);
  if (second != Types::Null_Identifier)
    Set_Chain(value, Interface(Iir_Kind_Interface_Constant_Declaration, second, second_type, false));
  Function(id, def, String_Type_Definition, value, true);
}

// Pushes onto the front of the wildcard chain, so the chain ends up in reverse call order, and it
// stays out of STANDARD's declarations.
void Wildcard(Iir def, const char* text) {
  Iir decl = Std_Decl(Iir_Kind_Type_Declaration);
  Set_Identifier(decl, Name_Table::Get_Identifier(text));
  Set_Type_Staticness(def, Iir_Staticness::None);
  Set_Type_Definition(decl, def);
  Set_Type_Declarator(def, decl);
  Set_Chain(decl, Wildcard_Type_Declaration_Chain);
  Wildcard_Type_Declaration_Chain = decl;
}

// Moves the exponentiation operation that follows DECL to the end of the chain.
void Move_Exp_To_End(Iir decl) {
  Iir prev = decl;
  for (Iir el = Get_Chain(decl); el != Null_Iir; prev = el, el = Get_Chain(el)) {
    HDL_ASSERT(Get_Kind(el) == Iir_Kind_Function_Declaration);
    Iir_Predefined_Functions def = Get_Implicit_Definition(el);
    if (def != Iir_Predefined_Integer_Exp && def != Iir_Predefined_Floating_Exp) continue;
    HDL_ASSERT(el != Last_Decl);
    Set_Chain(prev, Get_Chain(el));
    Set_Chain(el, Null_Iir);
    Append(el);
    return;
  }
  HDL_ASSERT_MSG(false, "no exponentiation operation");
}

void Build_Character() {
  static constexpr Name_Id controls[] = {
      N::Name_Nul, N::Name_Soh, N::Name_Stx, N::Name_Etx, N::Name_Eot, N::Name_Enq, N::Name_Ack, N::Name_Bel,
      N::Name_Bs,  N::Name_Ht,  N::Name_Lf,  N::Name_Vt,  N::Name_Ff,  N::Name_Cr,  N::Name_So,  N::Name_Si,
      N::Name_Dle, N::Name_Dc1, N::Name_Dc2, N::Name_Dc3, N::Name_Dc4, N::Name_Nak, N::Name_Syn, N::Name_Etb,
      N::Name_Can, N::Name_Em,  N::Name_Sub, N::Name_Esc, N::Name_Fsp, N::Name_Gsp, N::Name_Rsp, N::Name_Usp};
  // CHARACTER has 128 literals under VHDL-87 and 256 otherwise.
  const int count = Flags::Vhdl_Std == Flags::Vhdl_87 ? 128 : 256;
  std::vector<Name_Id> ids;
  ids.reserve(static_cast<std::size_t>(count));
  for (int pos = 0; pos < count; pos++) {
    if (pos < 32) ids.push_back(controls[pos]);
    else if (pos == 127) ids.push_back(N::Name_Del);
    else if (pos >= 128 && pos < 160) ids.push_back(static_cast<Name_Id>(N::Name_C128 + (pos - 128)));
    else ids.push_back(Name_Table::Get_Identifier_Char(static_cast<char>(pos)));
  }
  Character_Type_Declaration = Enumeration(N::Name_Character, ids, Character_Type_Definition);
  Set_Is_Character_Type(Character_Type_Definition, true);
  Add_Implicit_Operations(Character_Type_Declaration);
}

void Build_Time() {
  // Units and time literals are locally static under VHDL-87 and globally static otherwise;
  // Physical_Literal picks this up from here on.
  Time_Staticness = Flags::Vhdl_Std == Flags::Vhdl_87 ? Iir_Staticness::Locally : Iir_Staticness::Globally;
  Iir def = Std_Node(Iir_Kind_Physical_Type_Definition);
  Time_Type_Definition = def;
  Set_Type_Staticness(def, Iir_Staticness::Locally);
  Set_Signal_Flags(def);
  Set_End_Has_Reserved_Id(def, true);
  Set_Scalar_Size(def, Flags::Flag_Time_64 ? Scalar_64 : Scalar_32);
  Iir first = Null_Iir, last = Null_Iir;
  Iir fs = Std_Decl(Iir_Kind_Unit_Declaration);
  Name(fs, N::Name_Fs);
  Set_Type(fs, def);
  Set_Expr_Staticness(fs, Time_Staticness);
  Set_Name_Staticness(fs, Iir_Staticness::Locally);
  // The primary unit fs has the value 1, and its origin is the literal "1 fs".
  Iir one = Std_Node(Iir_Kind_Integer_Literal);
  Set_Value(one, 1);
  Set_Physical_Literal(fs, one);
  Set_Literal_Origin(one, Physical_Literal(1, fs));
  Utils::Sub_Chain_Append(first, last, fs);
  Time_Fs_Unit = fs;
  Time_Ps_Unit = Secondary_Unit(1000, Time_Fs_Unit, N::Name_Ps, first, last);
  Time_Ns_Unit = Secondary_Unit(1000, Time_Ps_Unit, N::Name_Ns, first, last);
  Time_Us_Unit = Secondary_Unit(1000, Time_Ns_Unit, N::Name_Us, first, last);
  Time_Ms_Unit = Secondary_Unit(1000, Time_Us_Unit, N::Name_Ms, first, last);
  Time_Sec_Unit = Secondary_Unit(1000, Time_Ms_Unit, N::Name_Sec, first, last);
  Time_Min_Unit = Secondary_Unit(60, Time_Sec_Unit, N::Name_Min, first, last);
  Time_Hr_Unit = Secondary_Unit(60, Time_Min_Unit, N::Name_Hr, first, last);
  // TIME's type is anonymous, and its units must be chained before the operations are added.
  Iir decl = Std_Decl(Iir_Kind_Anonymous_Type_Declaration);
  Set_Identifier(decl, N::Name_Time);
  Set_Type_Definition(decl, def);
  Set_Type_Declarator(def, decl);
  Set_Unit_Chain(def, first);
  Time_Type_Declaration = decl;
  Append(decl);
  Add_Implicit_Operations(decl);

  const bool wide = Flags::Flag_Time_64;
  Iir sub = Std_Node(Iir_Kind_Physical_Subtype_Definition);
  // The bounds are physical literals in fs, set to the 32-bit or 64-bit extremes;
  // Set_Time_Resolution later renames their unit.
  Set_Range_Constraint(sub, Range(Physical_Literal(wide ? Low_64 : Low_32, fs), Physical_Literal(wide ? High_64 : High_32, fs), def));
  Set_Parent_Type(sub, def);
  Set_Type_Staticness(sub, Time_Staticness);
  Set_Signal_Flags(sub);
  Time_Subtype_Definition = sub;
  Iir sub_decl = Subtype_Decl(N::Name_Time, sub);
  Append(sub_decl);
  Set_Subtype_Definition(decl, sub);
  Time_Subtype_Declaration = sub_decl;

  // DELAY_LENGTH, TIME from 0 to the same high bound, exists only after VHDL-87.
  if (Flags::Vhdl_Std == Flags::Vhdl_87) return;
  Iir dl = Std_Node(Iir_Kind_Physical_Subtype_Definition);
  Set_Subtype_Type_Mark(dl, Type_Mark(sub_decl));
  Set_Range_Constraint(dl, Range(Physical_Literal(0, fs), Physical_Literal(wide ? High_64 : High_32, fs), def));
  Set_Parent_Type(dl, def);
  Set_Type_Staticness(dl, Time_Staticness);
  Set_Signal_Flags(dl);
  Delay_Length_Subtype_Definition = dl;
  Iir dl_decl = Subtype_Decl(N::Name_Delay_Length, dl);
  Append(dl_decl);
  Delay_Length_Subtype_Declaration = dl_decl;
}

// NATURAL or POSITIVE: INTEGER from LOW to its high bound.
void Integer_Range_Subtype(Name_Id id, std::int64_t low, Iir& def, Iir& decl) {
  def = Std_Node(Iir_Kind_Integer_Subtype_Definition);
  Set_Parent_Type(def, Integer_Type_Definition);
  Set_Subtype_Type_Mark(def, Type_Mark(Integer_Subtype_Declaration));
  const std::int64_t high = Flags::Flag_Integer_64 ? High_64 : High_32;
  Set_Range_Constraint(def, Range(Int_Literal(low, Integer_Type_Definition), Int_Literal(high, Integer_Type_Definition),
                                  Integer_Type_Definition));
  Set_Type_Staticness(def, Iir_Staticness::Locally);
  Set_Signal_Flags(def);
  decl = Subtype_Decl(id, def);
  Append(decl);
}

// The subtype REAL or UNIVERSAL_REAL of floating type DEF declared by DECL.
Iir Floating_Subtype(Iir def, Iir decl, Name_Id id, bool visible, bool signal_flags) {
  Iir sub = Std_Node(Iir_Kind_Floating_Subtype_Definition);
  Set_Parent_Type(sub, def);
  Iir ur = Universal_Real_Type_Definition;
  Set_Range_Constraint(sub, Range(Fp_Literal(-Real_High, ur), Fp_Literal(Real_High, ur), ur));
  Set_Type_Staticness(sub, Iir_Staticness::Locally);
  if (signal_flags) {
    Set_Signal_Flags(sub);
  } else {
    Set_Signal_Type_Flag(sub, true);
    Set_Has_Signal_Flag(sub, false);
  }
  Iir sub_decl = Subtype_Decl(id, sub, visible);
  Set_Subtype_Definition(decl, sub);
  Append(sub_decl);
  return sub_decl;
}

}  // namespace

// Relies on a fresh node table that hands out numbers in order. Error_Mark must be node 2 and the
// 13 entries below nodes 3 to 15, in this order. Any other allocation in between raises an
// internal error.
void Create_Fixed_Nodes() {
  // A new node table: nothing of an earlier package STANDARD survives.
#define STD_GLOBAL(Name) Name = Null_Iir;
#include "vhdl/std_package_globals.def"
#undef STD_GLOBAL
  Std_Filename = Name_Table::Get_Identifier("*std_standard*");
  Std_Source_File = Files_Map::Create_Virtual_Source_File(Std_Filename);
  Std_Location = Files_Map::Source_File_To_Location(Std_Source_File);
  Error_Mark = Create_Iir_Error();
  if (Error_Mark != 2) HDL_INTERNAL_ERROR("package STANDARD: error mark is not node 2");
  Set_Location(Error_Mark, Std_Location);
  Set_Signal_Type_Flag(Error_Mark, true);
  struct Fixed { Iir& global; Iir_Kind kind; };
  const Fixed fixed[] = {
      {Universal_Integer_Type_Definition, Iir_Kind_Integer_Type_Definition},
      {Universal_Real_Type_Definition, Iir_Kind_Floating_Type_Definition},
      {Convertible_Integer_Type_Definition, Iir_Kind_Integer_Type_Definition},
      {Convertible_Real_Type_Definition, Iir_Kind_Floating_Type_Definition},
      {Wildcard_Any_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Any_Aggregate_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Any_String_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Any_Access_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Any_Integer_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Any_Discrete_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Psl_Bit_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Psl_Bitvector_Type, Iir_Kind_Wildcard_Type_Definition},
      {Wildcard_Psl_Boolean_Type, Iir_Kind_Wildcard_Type_Definition}};
  Iir expected = 3;
  for (const Fixed& f : fixed) {
    f.global = Std_Node(f.kind);
    if (f.global != expected) HDL_INTERNAL_ERROR("package STANDARD: fixed node out of place");
    expected++;
  }
}

void Create_Standard_Package(Iir parent) {
  const bool v93 = Flags::Vhdl_Std != Flags::Vhdl_87;
  const bool v08 = Flags::Vhdl_Std >= Flags::Vhdl_08;
  // Resetting the tail makes the first Append start a new declaration chain for this package.
  Last_Decl = Null_Iir;

  Std_Standard_File = Std_Node(Iir_Kind_Design_File);
  Set_Parent(Std_Standard_File, parent);
  Set_Design_File_Filename(Std_Standard_File, Std_Filename);
  Set_Analysis_Time_Stamp(Std_Standard_File, Files_Map::Make_Time_Stamp(2002, 6, 1, 0, 0));
  Std_Standard_Unit = Std_Node(Iir_Kind_Design_Unit);
  Set_Identifier(Std_Standard_Unit, N::Name_Standard);
  Set_First_Design_Unit(Std_Standard_File, Std_Standard_Unit);
  Set_Last_Design_Unit(Std_Standard_File, Std_Standard_Unit);
  Set_Design_File(Std_Standard_Unit, Std_Standard_File);
  Set_Date_State(Std_Standard_Unit, Date_Analyze);
  Set_Dependence_List(Std_Standard_Unit, Lists::Create_List());
  Set_Date(Std_Standard_Unit, 10);
  // The package is created before any Std_Decl call, because those use it as the parent.
  Standard_Package = Std_Node(Iir_Kind_Package_Declaration);
  Name(Standard_Package, N::Name_Standard);
  Set_Need_Body(Standard_Package, false);
  Set_Library_Unit(Std_Standard_Unit, Standard_Package);
  Set_Design_Unit(Standard_Package, Std_Standard_Unit);

  // BOOLEAN comes first because every relational operator created afterwards returns
  // Std::Boolean_Type_Definition.
  Boolean_Type_Declaration = Enumeration(N::Name_Boolean, {N::Name_False, N::Name_True}, Boolean_Type_Definition);
  Boolean_False = Lit(Boolean_Type_Definition, 0);
  Boolean_True = Lit(Boolean_Type_Definition, 1);
  Add_Implicit_Operations(Boolean_Type_Declaration);
  if (v08) {
    Edge_Function(N::Name_Rising_Edge, Iir_Predefined_Boolean_Rising_Edge, Boolean_Type_Definition);
    Edge_Function(N::Name_Falling_Edge, Iir_Predefined_Boolean_Falling_Edge, Boolean_Type_Definition);
  }

  // BIT is a character type whose literals are all characters, which Array_Operations tests before
  // giving BIT_VECTOR a to_string.
  Bit_Type_Declaration = Enumeration(N::Name_Bit, {Name_Table::Get_Identifier_Char('0'), Name_Table::Get_Identifier_Char('1')},
                                     Bit_Type_Definition);
  Set_Is_Character_Type(Bit_Type_Definition, true);
  Set_Only_Characters_Flag(Bit_Type_Definition, true);
  Bit_0 = Lit(Bit_Type_Definition, 0);
  Bit_1 = Lit(Bit_Type_Definition, 1);
  Add_Implicit_Operations(Bit_Type_Declaration);
  if (v08) {
    Edge_Function(N::Name_Rising_Edge, Iir_Predefined_Bit_Rising_Edge, Bit_Type_Definition);
    Edge_Function(N::Name_Falling_Edge, Iir_Predefined_Bit_Falling_Edge, Bit_Type_Definition);
  }

  Build_Character();

  Severity_Level_Type_Declaration =
      Enumeration(N::Name_Severity_Level, {N::Name_Note, N::Name_Warning, N::Name_Error, N::Name_Failure},
                  Severity_Level_Type_Definition);
  Severity_Level_Note = Lit(Severity_Level_Type_Definition, 0);
  Severity_Level_Warning = Lit(Severity_Level_Type_Definition, 1);
  Severity_Level_Error = Lit(Severity_Level_Type_Definition, 2);
  Severity_Level_Failure = Lit(Severity_Level_Type_Definition, 3);
  Add_Implicit_Operations(Severity_Level_Type_Declaration);

  // The universal types use 64-bit size when either TIME or INTEGER is 64-bit.
  const bool wide_universal = Flags::Flag_Time_64 || Flags::Flag_Integer_64;
  Universal_Integer_Type_Declaration = Anonymous_Decl(N::Name_Universal_Integer, Universal_Integer_Type_Definition);
  Append(Universal_Integer_Type_Declaration);
  Set_Scalar_Size(Universal_Integer_Type_Definition, wide_universal ? Scalar_64 : Scalar_32);
  Universal_Integer_Subtype_Definition =
      Integer_Subtype(Universal_Integer_Type_Definition, Universal_Integer_Type_Declaration, wide_universal,
                      Universal_Integer_Subtype_Declaration);
  Append(Universal_Integer_Subtype_Declaration);
  Universal_Integer_One = Int_Literal(1, Universal_Integer_Type_Definition);

  // Universal real is a signal type that never has signals.
  Set_Type_Staticness(Universal_Real_Type_Definition, Iir_Staticness::Locally);
  Set_Signal_Type_Flag(Universal_Real_Type_Definition, true);
  Set_Has_Signal_Flag(Universal_Real_Type_Definition, false);
  Universal_Real_Type_Declaration = Std_Decl(Iir_Kind_Anonymous_Type_Declaration);
  Set_Identifier(Universal_Real_Type_Declaration, N::Name_Universal_Real);
  Set_Type_Definition(Universal_Real_Type_Declaration, Universal_Real_Type_Definition);
  Set_Type_Declarator(Universal_Real_Type_Definition, Universal_Real_Type_Declaration);
  Append(Universal_Real_Type_Declaration);
  // The universal real subtype is appended but not made visible by name.
  Universal_Real_Subtype_Declaration = Floating_Subtype(Universal_Real_Type_Definition, Universal_Real_Type_Declaration,
                                                        N::Name_Universal_Real, false, false);
  Universal_Real_Subtype_Definition = Get_Type(Universal_Real_Subtype_Declaration);

  // The convertible declarations are never appended, so they stay out of STANDARD's declaration
  // chain.
  Convertible_Integer_Type_Declaration =
      Anonymous_Decl(Name_Table::Get_Identifier("CONVERTIBLE_INTEGER"), Convertible_Integer_Type_Definition);
  Set_Scalar_Size(Convertible_Integer_Type_Definition, wide_universal ? Scalar_64 : Scalar_32);
  Convertible_Integer_Subtype_Definition =
      Integer_Subtype(Convertible_Integer_Type_Definition, Convertible_Integer_Type_Declaration, wide_universal,
                      Convertible_Integer_Subtype_Declaration);

  Set_Type_Staticness(Convertible_Real_Type_Definition, Iir_Staticness::Locally);
  Set_Signal_Type_Flag(Convertible_Real_Type_Definition, true);
  Set_Has_Signal_Flag(Convertible_Real_Type_Definition, false);
  Convertible_Real_Type_Declaration = Std_Decl(Iir_Kind_Anonymous_Type_Declaration);
  Set_Identifier(Convertible_Real_Type_Declaration, Name_Table::Get_Identifier("CONVERTIBLE_REAL"));
  Set_Type_Definition(Convertible_Real_Type_Declaration, Convertible_Real_Type_Definition);
  Set_Type_Declarator(Convertible_Real_Type_Definition, Convertible_Real_Type_Declaration);

  // INTEGER must exist before the universal operations are added, because Numeric's exponentiation
  // profile uses Std::Integer_Type_Definition.
  Integer_Type_Definition = Std_Node(Iir_Kind_Integer_Type_Definition);
  Integer_Type_Declaration = Anonymous_Decl(N::Name_Integer, Integer_Type_Definition);
  Set_Scalar_Size(Integer_Type_Definition, Flags::Flag_Integer_64 ? Scalar_64 : Scalar_32);
  Append(Integer_Type_Declaration);

  Add_Implicit_Operations(Universal_Integer_Type_Declaration);
  Add_Implicit_Operations(Universal_Real_Type_Declaration);
  // The universal exponentiation operations are unlinked from after their types and appended at
  // the chain's tail. INTEGER's operations, added next, are inserted directly after INTEGER and so
  // come before them.
  Move_Exp_To_End(Universal_Integer_Type_Declaration);
  Move_Exp_To_End(Universal_Real_Type_Declaration);

  Add_Implicit_Operations(Integer_Type_Declaration);
  Integer_Subtype_Definition =
      Integer_Subtype(Integer_Type_Definition, Integer_Type_Declaration, Flags::Flag_Integer_64, Integer_Subtype_Declaration);
  Append(Integer_Subtype_Declaration);

  Real_Type_Definition = Std_Node(Iir_Kind_Floating_Type_Definition);
  Set_Type_Staticness(Real_Type_Definition, Iir_Staticness::Locally);
  Set_Signal_Flags(Real_Type_Definition);
  Set_Scalar_Size(Real_Type_Definition, Scalar_64);
  Real_Type_Declaration = Std_Decl(Iir_Kind_Anonymous_Type_Declaration);
  Set_Identifier(Real_Type_Declaration, N::Name_Real);
  Set_Type_Definition(Real_Type_Declaration, Real_Type_Definition);
  Set_Type_Declarator(Real_Type_Definition, Real_Type_Declaration);
  Append(Real_Type_Declaration);
  Add_Implicit_Operations(Real_Type_Declaration);
  Real_Subtype_Declaration = Floating_Subtype(Real_Type_Definition, Real_Type_Declaration, N::Name_Real, true, true);
  Real_Subtype_Definition = Get_Type(Real_Subtype_Declaration);

  // TIME follows INTEGER and REAL because its multiplying operators take those types as operands.
  Build_Time();

  if (Flags::Flag_Ams) {
    Domain_Type_Type_Declaration =
        Enumeration(N::Name_Domain_Type, {N::Name_Quiescent_Domain, N::Name_Time_Domain, N::Name_Frequency_Domain},
                    Domain_Type_Type_Definition, false);
    Domain_Quiescent = Lit(Domain_Type_Type_Definition, 0);
    Domain_Time = Lit(Domain_Type_Type_Definition, 1);
    Domain_Frequency = Lit(Domain_Type_Type_Definition, 2);
    Add_Implicit_Operations(Domain_Type_Type_Declaration);
    Iir sig = Std_Decl(Iir_Kind_Signal_Declaration);
    Name(sig, N::Name_Domain);
    Set_Type(sig, Domain_Type_Type_Definition);
    Set_Subtype_Indication(sig, Type_Mark(Domain_Type_Type_Declaration));
    Set_Expr_Staticness(sig, Iir_Staticness::None);
    Set_Name_Staticness(sig, Iir_Staticness::Locally);
    Iir dflt = Std_Node(Iir_Kind_Simple_Name);
    Set_Identifier(dflt, N::Name_Quiescent_Domain);
    Set_Named_Entity(dflt, Domain_Quiescent);
    Set_Type(dflt, Domain_Type_Type_Definition);
    Set_Expr_Staticness(dflt, Iir_Staticness::Locally);
    Set_Name_Staticness(dflt, Iir_Staticness::Locally);
    Set_Default_Value(sig, dflt);
    Append(sig);
    Domain_Signal = sig;
  }

  // NOW is pure under VHDL-87 and VHDL-2002 only. From VHDL-93 it returns DELAY_LENGTH, otherwise
  // TIME.
  const bool now_pure = Flags::Vhdl_Std == Flags::Vhdl_87 || Flags::Vhdl_Std == Flags::Vhdl_02;
  Function(N::Name_Now, Iir_Predefined_Now_Function, v93 ? Delay_Length_Subtype_Definition : Time_Subtype_Definition,
           Null_Iir, now_pure);
  if (Flags::Flag_Ams) {
    Function(N::Name_Now, Iir_Predefined_Real_Now_Function, Real_Subtype_Definition, Null_Iir, false);
    Function(N::Name_Frequency, Iir_Predefined_Frequency_Function, Real_Subtype_Definition, Null_Iir, false);
  }

  Integer_Range_Subtype(N::Name_Natural, 0, Natural_Subtype_Definition, Natural_Subtype_Declaration);
  Integer_Range_Subtype(N::Name_Positive, 1, Positive_Subtype_Definition, Positive_Subtype_Declaration);

  // STRING is indexed by POSITIVE; every other array here is indexed by NATURAL.
  String_Type_Definition = Array_Type(N::Name_String, Character_Type_Declaration, Positive_Subtype_Declaration,
                                      String_Type_Declaration);
  if (v08)
    Boolean_Vector_Type_Definition = Array_Type(N::Name_Boolean_Vector, Boolean_Type_Declaration,
                                                Natural_Subtype_Declaration, Boolean_Vector_Type_Declaration);
  Bit_Vector_Type_Definition =
      Array_Type(N::Name_Bit_Vector, Bit_Type_Declaration, Natural_Subtype_Declaration, Bit_Vector_Type_Declaration);
  if (v08) {
    To_String_Function(N::Name_To_Ostring, Iir_Predefined_Bit_Vector_To_Ostring, Bit_Vector_Type_Definition);
    To_String_Function(N::Name_To_Hstring, Iir_Predefined_Bit_Vector_To_Hstring, Bit_Vector_Type_Definition);
    Integer_Vector_Type_Definition = Array_Type(N::Name_Integer_Vector, Integer_Subtype_Declaration,
                                                Natural_Subtype_Declaration, Integer_Vector_Type_Declaration);
  }
  // REAL_VECTOR is also declared for analog and mixed-signal analysis before VHDL-2008.
  if (v08 || Flags::Flag_Ams)
    Real_Vector_Type_Definition =
        Array_Type(N::Name_Real_Vector, Real_Subtype_Declaration, Natural_Subtype_Declaration, Real_Vector_Type_Declaration);
  if (v08)
    Time_Vector_Type_Definition =
        Array_Type(N::Name_Time_Vector, Time_Subtype_Declaration, Natural_Subtype_Declaration, Time_Vector_Type_Declaration);

  if (v93) {
    File_Open_Kind_Type_Declaration =
        Enumeration(N::Name_File_Open_Kind, {N::Name_Read_Mode, N::Name_Write_Mode, N::Name_Append_Mode},
                    File_Open_Kind_Type_Definition);
    File_Open_Kind_Read_Mode = Lit(File_Open_Kind_Type_Definition, 0);
    File_Open_Kind_Write_Mode = Lit(File_Open_Kind_Type_Definition, 1);
    File_Open_Kind_Append_Mode = Lit(File_Open_Kind_Type_Definition, 2);
    Add_Implicit_Operations(File_Open_Kind_Type_Declaration);
    File_Open_Status_Type_Declaration = Enumeration(
        N::Name_File_Open_Status, {N::Name_Open_Ok, N::Name_Status_Error, N::Name_Name_Error, N::Name_Mode_Error},
        File_Open_Status_Type_Definition);
    File_Open_Status_Open_Ok = Lit(File_Open_Status_Type_Definition, 0);
    File_Open_Status_Status_Error = Lit(File_Open_Status_Type_Definition, 1);
    File_Open_Status_Name_Error = Lit(File_Open_Status_Type_Definition, 2);
    File_Open_Status_Mode_Error = Lit(File_Open_Status_Type_Definition, 3);
    Add_Implicit_Operations(File_Open_Status_Type_Declaration);
    Foreign_Attribute = Std_Decl(Iir_Kind_Attribute_Declaration);
    Name(Foreign_Attribute, N::Name_Foreign);
    Set_Type_Mark(Foreign_Attribute, Type_Mark(String_Type_Declaration));
    Set_Type(Foreign_Attribute, String_Type_Definition);
    Append(Foreign_Attribute);
  }

  // These to_string functions are declared here because Create_Predefined_Operations skips them
  // for STANDARD. The file-open types exist since VHDL-2008 implies the VHDL-93 branch above.
  if (v08) {
    const Iir enums[] = {Boolean_Type_Definition, Bit_Type_Definition, Character_Type_Definition,
                         Severity_Level_Type_Definition};
    for (Iir t : enums) To_String_Function(N::Name_To_String, Iir_Predefined_Enum_To_String, t);
    To_String_Function(N::Name_To_String, Iir_Predefined_Integer_To_String, Universal_Integer_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Floating_To_String, Universal_Real_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Integer_To_String, Integer_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Floating_To_String, Real_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Physical_To_String, Time_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Enum_To_String, File_Open_Kind_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Enum_To_String, File_Open_Status_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Real_To_String_Digits, Real_Type_Definition, N::Name_Digits,
                       Natural_Subtype_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Real_To_String_Format, Real_Type_Definition, N::Name_Format,
                       String_Type_Definition);
    To_String_Function(N::Name_To_String, Iir_Predefined_Time_To_String_Unit, Time_Type_Definition, N::Name_Unit,
                       Time_Subtype_Definition);
  }

  // Wildcard declarations are pushed onto the front, so after this block the error type's
  // declaration heads the chain.
  Wildcard_Type_Declaration_Chain = Null_Iir;
  const struct { Iir def; const char* text; } wildcards[] = {
      {Wildcard_Any_Type, "any type"},
      {Wildcard_Any_Aggregate_Type, "any aggregate type"},
      {Wildcard_Any_String_Type, "any string type"},
      {Wildcard_Any_Access_Type, "any access type"},
      {Wildcard_Any_Integer_Type, "any integer type"},
      {Wildcard_Any_Discrete_Type, "any discrete type"},
      {Wildcard_Psl_Bit_Type, "a PSL bit type"},
      {Wildcard_Psl_Bitvector_Type, "a PSL bitvector type"},
      {Wildcard_Psl_Boolean_Type, "a PSL boolean type"}};
  for (const auto& w : wildcards) Wildcard(w.def, w.text);
  Error_Type = Utils::Create_Error_Type(Wildcard_Any_Type);
  Set_Error_Origin(Error_Type, Null_Iir);
  Wildcard(Error_Type, "unknown type");
}

// Must run after Build_Time has created the units. LETTER picks the new primary unit; any other
// letter is an internal error.
void Set_Time_Resolution(char letter) {
  Iir prim;
  switch (letter) {
    case 'f': prim = Time_Fs_Unit; break;
    case 'p': prim = Time_Ps_Unit; break;
    case 'n': prim = Time_Ns_Unit; break;
    case 'u': prim = Time_Us_Unit; break;
    case 'm': prim = Time_Ms_Unit; break;
    case 's': prim = Time_Sec_Unit; break;
    case 'M': prim = Time_Min_Unit; break;
    case 'h': prim = Time_Hr_Unit; break;
    default: HDL_INTERNAL_ERROR("set_time_resolution: bad letter");
  }
  // Only the unit name of each bound is retargeted; the numeric bound values are kept.
  auto rename = [prim](Iir rng) {
    for (Iir lim : {Get_Left_Limit(rng), Get_Right_Limit(rng)}) {
      Iir name = Get_Unit_Name(lim);
      Set_Identifier(name, Get_Identifier(prim));
      Set_Named_Entity(name, prim);
    }
  };
  rename(Get_Range_Constraint(Time_Subtype_Definition));
  if (Delay_Length_Subtype_Definition != Null_Iir) rename(Get_Range_Constraint(Delay_Length_Subtype_Definition));
  Iir first = Null_Iir, last = Null_Iir;
  bool before = true;
  // Units are walked in ascending order, so each later unit's origin unit has already been
  // recomputed. With 'n': fs and ps become 0, ns becomes 1, us = 1000*1, ms = 10^6, sec = 10^9,
  // min = 6*10^10, hr = 3.6*10^12.
  for (Iir unit = Get_Unit_Chain(Time_Type_Definition); unit != Null_Iir;) {
    Iir next = Get_Chain(unit);
    Iir lit = Get_Physical_Literal(unit);
    if (unit == prim) {
      Set_Value(lit, 1);
      before = false;
    } else {
      if (before) {
        Set_Value(lit, 0);
      } else {
        Iir origin = Get_Literal_Origin(lit);
        Iir of = Get_Named_Entity(Get_Unit_Name(origin));
        std::int64_t v;
        // A product that does not fit in int64 is reported as an internal error.
        if (__builtin_mul_overflow(Get_Value(origin), Get_Value(Get_Physical_Literal(of)), &v))
          HDL_INTERNAL_ERROR("set_time_resolution: overflow");
        Set_Value(lit, v);
      }
      Utils::Sub_Chain_Append(first, last, unit);
    }
    unit = next;
  }
  if (last != Null_Iir) Set_Chain(last, Null_Iir);
  // The unit chain is rebuilt with the new primary first, followed by the other units in their
  // original order.
  Set_Chain(prim, first);
  Set_Unit_Chain(Time_Type_Definition, prim);
}

}  // namespace Vhdl::Std_Package
