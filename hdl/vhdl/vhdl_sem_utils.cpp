// Predefined operations of types and subprogram hashes.

#include "vhdl/vhdl_sem_utils.h"

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_ieee_std_logic_1164.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Sem_Utils {

using namespace Vhdl::Nodes;
namespace Std = Vhdl::Std_Package;
using Types::Name_Id;

// The hash is built from base type node numbers, not names. An enumeration literal of type T gets
// T+8, which equals the hash of a parameterless function returning T (h = T, count = 8). Example:
// a procedure with one parameter of base type 100 gives h = 100, count = 2, hash 102. A function
// returning 50 with that same parameter gives h = 7*50+100 = 450, count 9, hash 459.
void Compute_Subprogram_Hash(Iir subprg) {
  std::uint32_t h;
  std::uint32_t count;
  switch (Get_Kind(subprg)) {
    case Iir_Kind_Enumeration_Literal:
      h = static_cast<std::uint32_t>(Utils::Get_Base_Type(Get_Type(subprg)));
      Set_Subprogram_Hash(subprg, static_cast<Iir_Int32>(h + 8));
      return;
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Interface_Function_Declaration:
    case Iir_Kind_Function_Instantiation_Declaration:
      h = static_cast<std::uint32_t>(Utils::Get_Base_Type(Get_Return_Type(subprg)));
      count = 8;
      break;
    default:
      h = 0;
      count = 1;
      break;
  }
  for (Iir inter = Get_Interface_Declaration_Chain(subprg); inter != Null_Iir; inter = Get_Chain(inter)) {
    switch (Get_Kind(inter)) {
      case Iir_Kind_Interface_Constant_Declaration:
      case Iir_Kind_Interface_Variable_Declaration:
      case Iir_Kind_Interface_Signal_Declaration:
      case Iir_Kind_Interface_View_Declaration:
      case Iir_Kind_Interface_File_Declaration:
      case Iir_Kind_Interface_Quantity_Declaration: {
        std::uint32_t t = static_cast<std::uint32_t>(Utils::Get_Base_Type(Get_Type(inter)));
        // Unsigned arithmetic wraps modulo 2^32, and adding h >> 28 folds the top four bits back
        // into the low bits so they keep influencing the result.
        h = 7 * h + t;
        h = h + (h >> 28);
        count++;
        break;
      }
      default:
        // Interface kinds outside the list above add nothing to the hash or the count; with
        // Flag_Force_Analysis they are skipped silently instead of reporting an error.
        if (!Flags::Flag_Force_Analysis) Errors::Error_Kind("compute_subprogram_hash", inter);
        break;
    }
  }
  Set_Subprogram_Hash(subprg, static_cast<Iir_Int32>(h + count));
}

namespace {

// Builds the operations of one type declaration; each new operation follows the previous one.
struct Builder {
  // The type declaration being equipped; each created operation takes its parent.
  Iir decl;
  // The base type of DECL's definition, used in every profile and result of the operations.
  Iir type;
  Location_Type loc;
  // The node after which the next operation is spliced. It starts at DECL and moves to each new
  // operation, so operations follow DECL in creation order.
  Iir cursor;
  // These interface chains are shared by every operation that uses them rather than copied.
  // BINARY's second element is the very node UNARY, so both profiles see any change to it.
  Iir unary = Null_Iir;   // one anonymous interface of the type
  Iir binary = Null_Iir;  // an anonymous interface of the type, then UNARY

  // Every interface receives the builder's location, so all generated nodes point at the type
  // declaration.
  Iir Inter(Iir_Kind kind, Name_Id id, Iir atype, Iir_Mode mode) const {
    Iir res = Create_Iir(kind);
    Set_Location(res, loc);
    Set_Identifier(res, id);
    Set_Type(res, atype);
    Set_Mode(res, mode);
    return res;
  }
  // An unnamed constant of mode in, the form used for every operator operand.
  Iir Anon(Iir atype) const {
    return Inter(Iir_Kind_Interface_Constant_Declaration, Types::Null_Identifier, atype, Iir_In_Mode);
  }
  // (A, B) as a chain of two anonymous interfaces.
  Iir Pair(Iir a, Iir b) const {
    Iir first = Anon(a);
    Set_Chain(first, Anon(b));
    return first;
  }
  // Prepends an anonymous A to REST without copying REST. For example, Before(el, unary) yields
  // (element, type) and reuses the shared UNARY node.
  Iir Before(Iir a, Iir rest) const {
    Iir first = Anon(a);
    Set_Chain(first, rest);
    return first;
  }

  // Insertion keeps whatever followed the cursor, so the operations sit between DECL and the next
  // declaration. The hash is computed here, after the profile and return type are set, because
  // Compute_Subprogram_Hash reads both.
  void Insert(Iir op) {
    Set_Location(op, loc);
    Set_Parent(op, Get_Parent(decl));
    Set_Visible_Flag(op, true);
    Set_Elaborated_Flag(op, true);
    if (Get_Kind(op) == Iir_Kind_Procedure_Declaration) Set_Wait_State(op, Tri_State_Type::False);
    Compute_Subprogram_Hash(op);
    Set_Chain(op, Get_Chain(cursor));
    Set_Chain(cursor, op);
    cursor = op;
  }
  // The interfaces and return type must be set before Insert, since Insert computes the hash from
  // them.
  void Func(Name_Id id, Iir_Predefined_Functions def, Iir inters, Iir result) {
    Iir op = Create_Iir(Iir_Kind_Function_Declaration);
    Set_Identifier(op, id);
    Set_Implicit_Definition(op, def);
    Set_Interface_Declaration_Chain(op, inters);
    Set_Return_Type(op, result);
    Insert(op);
  }
  void Proc(Name_Id id, Iir_Predefined_Functions def, Iir inters) {
    Iir op = Create_Iir(Iir_Kind_Procedure_Declaration);
    Set_Identifier(op, id);
    Set_Implicit_Definition(op, def);
    Set_Interface_Declaration_Chain(op, inters);
    Insert(op);
  }
  // Relational operators take two operands of the type and return BOOLEAN.
  void Rel(Name_Id id, Iir_Predefined_Functions def) { Func(id, def, binary, Std::Boolean_Type_Definition); }
  void Bin(Name_Id id, Iir_Predefined_Functions def) { Func(id, def, binary, type); }
  void Un(Name_Id id, Iir_Predefined_Functions def) { Func(id, def, unary, type); }
  // The six relational operators, from a first value laid out as =, /=, <, <=, >, >=.
  void Relationals(int first) {
    auto d = [first](int i) { return static_cast<Iir_Predefined_Functions>(first + i); };
    Rel(Std_Names::Name_Op_Equality, d(0));
    Rel(Std_Names::Name_Op_Inequality, d(1));
    Rel(Std_Names::Name_Op_Greater, d(4));
    Rel(Std_Names::Name_Op_Greater_Equal, d(5));
    Rel(Std_Names::Name_Op_Less, d(2));
    Rel(Std_Names::Name_Op_Less_Equal, d(3));
  }
  // Unlike the operators, minimum and maximum have parameters named L and R, both of the type.
  void Min_Max(Name_Id id, Iir_Predefined_Functions def) {
    Iir l = Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_L, type, Iir_In_Mode);
    Set_Chain(l, Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_R, type, Iir_In_Mode));
    Func(id, def, l, type);
  }
  // The vector form takes one array parameter L and returns the element subtype EL.
  void Vector_Min_Max(Name_Id id, Iir_Predefined_Functions def, Iir el) {
    Func(id, def, Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_L, type, Iir_In_Mode), el);
  }
  void To_String(Iir_Predefined_Functions def) { Func(Std_Names::Name_To_String, def, unary, Std::String_Type_Definition); }

  // The offsets are fixed, so "not" is always FIRST+6, even when xnor (FIRST+5) is left out under
  // VHDL-87.
  void Logical(int first, bool with_not_last) {
    // FIRST is the value of "and"; or, nand, nor, xor, xnor follow, then not.
    auto d = [first](int i) { return static_cast<Iir_Predefined_Functions>(first + i); };
    Bin(Std_Names::Name_And, d(0));
    Bin(Std_Names::Name_Or, d(1));
    Bin(Std_Names::Name_Nand, d(2));
    Bin(Std_Names::Name_Nor, d(3));
    Bin(Std_Names::Name_Xor, d(4));
    if (Flags::Vhdl_Std > Flags::Vhdl_87) Bin(Std_Names::Name_Xnor, d(5));
    if (with_not_last) Un(Std_Names::Name_Not, d(6));
  }
  // The six matching operators, from a first value laid out as ?=, ?/=, ?<, ?<=, ?>, ?>=.
  void Matches(int first) {
    static constexpr Name_Id ops[] = {Std_Names::Name_Op_Match_Equality, Std_Names::Name_Op_Match_Inequality,
                                      Std_Names::Name_Op_Match_Less, Std_Names::Name_Op_Match_Less_Equal,
                                      Std_Names::Name_Op_Match_Greater, Std_Names::Name_Op_Match_Greater_Equal};
    for (int i = 0; i < 6; i++) Bin(ops[i], static_cast<Iir_Predefined_Functions>(first + i));
  }
  void Numeric(const struct Numeric_Ops& ops, bool is_std_standard);
  void Array_Operations();
  void File_Operations();
};

// The operations of integer and floating-point types; floating types have no mod and rem.
struct Numeric_Ops {
  Iir_Predefined_Functions equality, plus, minus, negation, identity, mul, div, mod, rem, absolute, exp, minimum,
      maximum, to_string;
};
constexpr Numeric_Ops Integer_Ops = {
    Iir_Predefined_Integer_Equality, Iir_Predefined_Integer_Plus,     Iir_Predefined_Integer_Minus,
    Iir_Predefined_Integer_Negation, Iir_Predefined_Integer_Identity, Iir_Predefined_Integer_Mul,
    Iir_Predefined_Integer_Div,      Iir_Predefined_Integer_Mod,      Iir_Predefined_Integer_Rem,
    Iir_Predefined_Integer_Absolute, Iir_Predefined_Integer_Exp,      Iir_Predefined_Integer_Minimum,
    Iir_Predefined_Integer_Maximum,  Iir_Predefined_Integer_To_String};
constexpr Numeric_Ops Floating_Ops = {
    Iir_Predefined_Floating_Equality, Iir_Predefined_Floating_Plus,     Iir_Predefined_Floating_Minus,
    Iir_Predefined_Floating_Negation, Iir_Predefined_Floating_Identity, Iir_Predefined_Floating_Mul,
    Iir_Predefined_Floating_Div,      Iir_Predefined_Error,             Iir_Predefined_Error,
    Iir_Predefined_Floating_Absolute, Iir_Predefined_Floating_Exp,      Iir_Predefined_Floating_Minimum,
    Iir_Predefined_Floating_Maximum,  Iir_Predefined_Floating_To_String};

// Relationals(ops.equality) only works because each type's relational values are laid out after
// its equality value in the order Relationals expects.
void Builder::Numeric(const Numeric_Ops& ops, bool is_std_standard) {
  Relationals(ops.equality);
  Bin(Std_Names::Name_Op_Plus, ops.plus);
  Bin(Std_Names::Name_Op_Minus, ops.minus);
  Un(Std_Names::Name_Op_Minus, ops.negation);
  Un(Std_Names::Name_Op_Plus, ops.identity);
  Bin(Std_Names::Name_Op_Mul, ops.mul);
  Bin(Std_Names::Name_Op_Div, ops.div);
  // Only mod is tested; rem is assumed to be absent exactly when mod is.
  if (ops.mod != Iir_Predefined_Error) {
    Bin(Std_Names::Name_Mod, ops.mod);
    Bin(Std_Names::Name_Rem, ops.rem);
  }
  Un(Std_Names::Name_Abs, ops.absolute);
  // Exponentiation takes an anonymous INTEGER right operand, so Std::Integer_Type_Definition must
  // already exist when this runs.
  Func(Std_Names::Name_Op_Exp, ops.exp, Pair(type, Std::Integer_Type_Definition), type);
  if (Flags::Vhdl_Std >= Flags::Vhdl_08) {
    Min_Max(Std_Names::Name_Minimum, ops.minimum);
    Min_Max(Std_Names::Name_Maximum, ops.maximum);
    // In package STANDARD, to_string is declared separately by Create_Standard_Package, so it is
    // skipped here.
    if (!is_std_standard) To_String(ops.to_string);
  }
}

// True for integer, floating, physical and enumeration types and subtypes, which decides whether
// vector minimum and maximum are declared.
bool Is_Scalar_Kind(Iir t) {
  switch (Get_Kind(t)) {
    case Iir_Kind_Physical_Type_Definition: case Iir_Kind_Physical_Subtype_Definition:
    case Iir_Kind_Floating_Type_Definition: case Iir_Kind_Floating_Subtype_Definition:
    case Iir_Kind_Integer_Type_Definition: case Iir_Kind_Integer_Subtype_Definition:
    case Iir_Kind_Enumeration_Type_Definition: case Iir_Kind_Enumeration_Subtype_Definition:
      return true;
    default:
      return false;
  }
}

// Every array type gets = and /=. Ordering operators need a one-dimensional array whose element is
// of integer or enumeration kind.
void Builder::Array_Operations() {
  const bool v08 = Flags::Vhdl_Std >= Flags::Vhdl_08;
  Iir el = Get_Element_Subtype(type);
  Iir el_base = Utils::Get_Base_Type(el);
  Rel(Std_Names::Name_Op_Equality, Iir_Predefined_Array_Equality);
  Rel(Std_Names::Name_Op_Inequality, Iir_Predefined_Array_Inequality);
  const bool one_dim = Utils::Get_Nbr_Dimensions(type) == 1;
  if (one_dim) {
    switch (Get_Kind(el)) {
      case Iir_Kind_Integer_Type_Definition: case Iir_Kind_Integer_Subtype_Definition:
      case Iir_Kind_Enumeration_Type_Definition: case Iir_Kind_Enumeration_Subtype_Definition:
        Rel(Std_Names::Name_Op_Greater, Iir_Predefined_Array_Greater);
        Rel(Std_Names::Name_Op_Greater_Equal, Iir_Predefined_Array_Greater_Equal);
        Rel(Std_Names::Name_Op_Less, Iir_Predefined_Array_Less);
        Rel(Std_Names::Name_Op_Less_Equal, Iir_Predefined_Array_Less_Equal);
        if (v08) {
          Min_Max(Std_Names::Name_Maximum, Iir_Predefined_Array_Maximum);
          Min_Max(Std_Names::Name_Minimum, Iir_Predefined_Array_Minimum);
        }
        break;
      default:
        break;
    }
  }
  // Arrays with more than one dimension get only equality and inequality.
  if (!one_dim) return;
  // The four concatenation profiles are (array, array), (element, array), (array, element) and
  // (element, element), all returning the array type.
  Func(Std_Names::Name_Op_Concatenation, Iir_Predefined_Array_Array_Concat, binary, type);
  Func(Std_Names::Name_Op_Concatenation, Iir_Predefined_Element_Array_Concat, Before(el, unary), type);
  Func(Std_Names::Name_Op_Concatenation, Iir_Predefined_Array_Element_Concat, Pair(type, el), type);
  Func(Std_Names::Name_Op_Concatenation, Iir_Predefined_Element_Element_Concat, Pair(el, el), type);
  // Vector maximum and minimum accept any scalar element, including floating and physical, unlike
  // the ordering operators above.
  if (v08 && Is_Scalar_Kind(el)) {
    Vector_Min_Max(Std_Names::Name_Maximum, Iir_Predefined_Vector_Maximum, el);
    Vector_Min_Max(Std_Names::Name_Minimum, Iir_Predefined_Vector_Minimum, el);
  }
  // Arrays of BOOLEAN or BIT get the logical operators. From VHDL-93 they also get shift and
  // rotate operators, whose count is of subtype INTEGER.
  if (el_base == Std::Boolean_Type_Definition || el_base == Std::Bit_Type_Definition) {
    Un(Std_Names::Name_Not, Iir_Predefined_Tf_Array_Not);
    Bin(Std_Names::Name_And, Iir_Predefined_Tf_Array_And);
    Bin(Std_Names::Name_Or, Iir_Predefined_Tf_Array_Or);
    Bin(Std_Names::Name_Nand, Iir_Predefined_Tf_Array_Nand);
    Bin(Std_Names::Name_Nor, Iir_Predefined_Tf_Array_Nor);
    Bin(Std_Names::Name_Xor, Iir_Predefined_Tf_Array_Xor);
    if (Flags::Vhdl_Std > Flags::Vhdl_87) {
      Bin(Std_Names::Name_Xnor, Iir_Predefined_Tf_Array_Xnor);
      static constexpr struct { Name_Id id; Iir_Predefined_Functions def; } shifts[] = {
          {Std_Names::Name_Sll, Iir_Predefined_Array_Sll}, {Std_Names::Name_Srl, Iir_Predefined_Array_Srl},
          {Std_Names::Name_Sla, Iir_Predefined_Array_Sla}, {Std_Names::Name_Sra, Iir_Predefined_Array_Sra},
          {Std_Names::Name_Rol, Iir_Predefined_Array_Rol}, {Std_Names::Name_Ror, Iir_Predefined_Array_Ror}};
      for (const auto& s : shifts) Func(s.id, s.def, Pair(type, Std::Integer_Subtype_Definition), type);
    }
    if (v08) {
      static constexpr Name_Id ops[] = {Std_Names::Name_And, Std_Names::Name_Or, Std_Names::Name_Nand,
                                        Std_Names::Name_Nor, Std_Names::Name_Xor, Std_Names::Name_Xnor};
      // Assumes the element-array, array-element and reduction values each lay out six consecutive
      // entries in the order and, or, nand, nor, xor, xnor.
      for (int i = 0; i < 6; i++) {
        Func(ops[i], static_cast<Iir_Predefined_Functions>(Iir_Predefined_Tf_Element_Array_And + i),
             Before(el, unary), type);
        Func(ops[i], static_cast<Iir_Predefined_Functions>(Iir_Predefined_Tf_Array_Element_And + i),
             Pair(type, el), type);
      }
      // The reduction operators take a single array operand and return the element type.
      for (int i = 0; i < 6; i++)
        Func(ops[i], static_cast<Iir_Predefined_Functions>(Iir_Predefined_Tf_Reduction_And + i), unary, el);
      if (el_base == Std::Bit_Type_Definition) {
        Func(Std_Names::Name_Op_Match_Equality, Iir_Predefined_Bit_Array_Match_Equality, binary, el);
        Func(Std_Names::Name_Op_Match_Inequality, Iir_Predefined_Bit_Array_Match_Inequality, binary, el);
      }
    }
  } else if (v08 && el_base != Null_Iir && el_base == Ieee::Std_Logic_1164::Std_Ulogic_Type) {
    Func(Std_Names::Name_Op_Match_Equality, Iir_Predefined_Std_Ulogic_Array_Match_Equality, binary, el);
    Func(Std_Names::Name_Op_Match_Inequality, Iir_Predefined_Std_Ulogic_Array_Match_Inequality, binary, el);
  }
  // to_string for arrays needs STRING to exist and an enumeration element whose literals are all
  // characters; enumeration subtypes are not accepted here.
  if (v08 && Std::String_Type_Definition != Null_Iir &&
      Get_Kind(el) == Iir_Kind_Enumeration_Type_Definition && Get_Only_Characters_Flag(el))
    To_String(Iir_Predefined_Array_Char_To_String);
}

// File types get no shared UNARY or BINARY chains, so each operation builds its own interfaces.
// Under VHDL-87 the file parameter is a variable interface.
void Builder::File_Operations() {
  const bool v87 = Flags::Vhdl_Std == Flags::Vhdl_87;
  Iir elem = Utils::Get_Type_Of_Type_Mark(Get_File_Type_Mark(type));
  auto file_param = [this, v87](Iir_Mode mode) {
    return Inter(v87 ? Iir_Kind_Interface_Variable_Declaration : Iir_Kind_Interface_File_Declaration,
                 Std_Names::Name_F, type, mode);
  };
  auto visible = [](Iir chain) {
    for (Iir i = chain; i != Null_Iir; i = Get_Chain(i)) Set_Visible_Flag(i, true);
    return chain;
  };
  if (!v87) {
    // Two FILE_OPEN procedures are built: the second adds an out parameter STATUS in front. Each
    // iteration creates fresh nodes, so the two share nothing.
    for (int with_status = 0; with_status < 2; with_status++) {
      Iir f = Inter(Iir_Kind_Interface_File_Declaration, Std_Names::Name_F, type, Iir_Inout_Mode);
      Iir name = Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_External_Name,
                       Std::String_Type_Definition, Iir_In_Mode);
      Iir kind = Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_Open_Kind,
                       Std::File_Open_Kind_Type_Definition, Iir_In_Mode);
      // OPEN_KIND defaults to READ_MODE through a simple name typed FILE_OPEN_KIND, so
      // FILE_OPEN_KIND must already exist.
      Iir dflt = Utils::Build_Simple_Name(Std::File_Open_Kind_Read_Mode, loc);
      Set_Type(dflt, Std::File_Open_Kind_Type_Definition);
      Set_Default_Value(kind, dflt);
      Set_Chain(f, name);
      Set_Chain(name, kind);
      Iir first = f;
      if (with_status) {
        first = Inter(Iir_Kind_Interface_Variable_Declaration, Std_Names::Name_Status,
                      Std::File_Open_Status_Type_Definition, Iir_Out_Mode);
        Set_Chain(first, f);
      }
      Proc(Std_Names::Name_File_Open, with_status ? Iir_Predefined_File_Open_Status : Iir_Predefined_File_Open,
           visible(first));
    }
    Proc(Std_Names::Name_File_Close, Iir_Predefined_File_Close,
         visible(Inter(Iir_Kind_Interface_File_Declaration, Std_Names::Name_F, type, Iir_Inout_Mode)));
  }
  {
    Iir f = file_param(Iir_In_Mode);
    Iir v = Inter(Iir_Kind_Interface_Variable_Declaration, Std_Names::Name_Value, elem, Iir_Out_Mode);
    Set_Chain(f, v);
    Iir_Predefined_Functions def = Iir_Predefined_Read;
    // Reading an unconstrained array needs an extra out parameter LENGTH of subtype NATURAL, and
    // uses Read_Length instead of Read.
    if ((Get_Kind(elem) == Iir_Kind_Array_Type_Definition || Get_Kind(elem) == Iir_Kind_Array_Subtype_Definition) &&
        !Utils::Is_Fully_Constrained_Type(elem)) {
      Set_Chain(v, Inter(Iir_Kind_Interface_Variable_Declaration, Std_Names::Name_Length,
                         Std::Natural_Subtype_Definition, Iir_Out_Mode));
      def = Iir_Predefined_Read_Length;
    }
    Proc(Std_Names::Name_Read, def, visible(f));
  }
  // The file parameter of WRITE and FLUSH is marked locally name-static but not expression-static.
  auto written_file = [&file_param](Iir_Mode mode) {
    Iir f = file_param(mode);
    Set_Name_Staticness(f, Iir_Staticness::Locally);
    Set_Expr_Staticness(f, Iir_Staticness::None);
    return f;
  };
  {
    Iir f = written_file(Iir_Out_Mode);
    Set_Chain(f, Inter(Iir_Kind_Interface_Constant_Declaration, Std_Names::Name_Value, elem, Iir_In_Mode));
    Proc(Std_Names::Name_Write, Iir_Predefined_Write, visible(f));
  }
  if (Flags::Vhdl_Std >= Flags::Vhdl_08)
    Proc(Std_Names::Name_Flush, Iir_Predefined_Flush, visible(written_file(Iir_Unknown_Mode)));
  Func(Std_Names::Name_Endfile, Iir_Predefined_Endfile, visible(file_param(Iir_In_Mode)),
       Std::Boolean_Type_Definition);
}

}  // namespace

// Operations are placed right after DECL because the cursor starts there. All profiles use the
// base type, even when the definition is a subtype.
void Create_Predefined_Operations(Iir decl, bool is_std_standard) {
  Builder b{decl, Utils::Get_Base_Type(Get_Type_Definition(decl)), Get_Location(decl), decl};
  const bool v08 = Flags::Vhdl_Std >= Flags::Vhdl_08;
  Iir t = b.type;
  if (Get_Kind(t) != Iir_Kind_File_Type_Definition) {
    b.unary = b.Anon(t);
    b.binary = b.Anon(t);
    // BINARY is (anonymous, UNARY), which gives both operator forms a profile while sharing one
    // node.
    Set_Chain(b.binary, b.unary);
  }
  switch (Get_Kind(t)) {
    case Iir_Kind_Enumeration_Type_Definition:
      b.Relationals(Iir_Predefined_Enum_Equality);
      if (v08) {
        b.Min_Max(Std_Names::Name_Minimum, Iir_Predefined_Enum_Minimum);
        b.Min_Max(Std_Names::Name_Maximum, Iir_Predefined_Enum_Maximum);
        if (!is_std_standard) b.To_String(Iir_Predefined_Enum_To_String);
      }
      // Matching operators are added only for std_ulogic itself, once the IEEE package has
      // recorded its type.
      if (t == Ieee::Std_Logic_1164::Std_Ulogic_Type && t != Null_Iir) b.Matches(Iir_Predefined_Std_Ulogic_Match_Equality);
      break;
    case Iir_Kind_Integer_Type_Definition:
      b.Numeric(Integer_Ops, is_std_standard);
      break;
    case Iir_Kind_Floating_Type_Definition:
      b.Numeric(Floating_Ops, is_std_standard);
      break;
    case Iir_Kind_Physical_Type_Definition: {
      b.Relationals(Iir_Predefined_Physical_Equality);
      b.Bin(Std_Names::Name_Op_Plus, Iir_Predefined_Physical_Plus);
      b.Bin(Std_Names::Name_Op_Minus, Iir_Predefined_Physical_Minus);
      b.Un(Std_Names::Name_Op_Minus, Iir_Predefined_Physical_Negation);
      b.Un(Std_Names::Name_Op_Plus, Iir_Predefined_Physical_Identity);
      // The same (physical, INTEGER) chain is shared by "*" and "/"; the same holds for the REAL
      // pair below.
      Iir by_int = b.Pair(t, Std::Integer_Type_Definition);
      b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Physical_Integer_Mul, by_int, t);
      b.Func(Std_Names::Name_Op_Div, Iir_Predefined_Physical_Integer_Div, by_int, t);
      b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Integer_Physical_Mul,
             b.Before(Std::Integer_Type_Definition, b.unary), t);
      Iir by_real = b.Pair(t, Std::Real_Type_Definition);
      b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Physical_Real_Mul, by_real, t);
      b.Func(Std_Names::Name_Op_Div, Iir_Predefined_Physical_Real_Div, by_real, t);
      b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Real_Physical_Mul, b.Before(Std::Real_Type_Definition, b.unary), t);
      // Dividing two physical values yields the convertible integer type, not the physical type.
      b.Func(Std_Names::Name_Op_Div, Iir_Predefined_Physical_Physical_Div, b.binary,
             Std::Convertible_Integer_Type_Definition);
      b.Un(Std_Names::Name_Abs, Iir_Predefined_Physical_Absolute);
      if (v08) {
        b.Bin(Std_Names::Name_Mod, Iir_Predefined_Physical_Mod);
        b.Bin(Std_Names::Name_Rem, Iir_Predefined_Physical_Rem);
        b.Min_Max(Std_Names::Name_Minimum, Iir_Predefined_Physical_Minimum);
        b.Min_Max(Std_Names::Name_Maximum, Iir_Predefined_Physical_Maximum);
        if (!is_std_standard) b.To_String(Iir_Predefined_Physical_To_String);
      }
      break;
    }
    case Iir_Kind_Access_Type_Definition: {
      b.Rel(Std_Names::Name_Op_Equality, Iir_Predefined_Access_Equality);
      b.Rel(Std_Names::Name_Op_Inequality, Iir_Predefined_Access_Inequality);
      Iir p = b.Inter(Iir_Kind_Interface_Variable_Declaration, Std_Names::Name_P, t, Iir_Inout_Mode);
      b.Proc(Std_Names::Name_Deallocate, Iir_Predefined_Deallocate, p);
      // Done after Proc so that the cursor is the new DEALLOCATE procedure, which becomes the
      // parent of P.
      Set_Parent(p, b.cursor);
      break;
    }
    case Iir_Kind_Record_Type_Definition:
      b.Rel(Std_Names::Name_Op_Equality, Iir_Predefined_Record_Equality);
      b.Rel(Std_Names::Name_Op_Inequality, Iir_Predefined_Record_Inequality);
      break;
    case Iir_Kind_Array_Type_Definition:
    case Iir_Kind_Array_Subtype_Definition:
      b.Array_Operations();
      break;
    case Iir_Kind_File_Type_Definition:
      b.File_Operations();
      break;
    // Protected types get no predefined operations.
    case Iir_Kind_Protected_Type_Declaration:
      break;
    default:
      Errors::Error_Kind("create_predefined_operations", t);
  }
  // The remaining operators exist only for STANDARD's BOOLEAN, BIT and universal real
  // declarations; every other declaration stops here.
  if (!is_std_standard) return;
  if (decl == Std::Boolean_Type_Declaration) {
    b.Logical(Iir_Predefined_Boolean_And, true);
  } else if (decl == Std::Bit_Type_Declaration) {
    b.Logical(Iir_Predefined_Bit_And, true);
    if (v08) {
      b.Matches(Iir_Predefined_Bit_Match_Equality);
      b.Func(Std_Names::Name_Op_Condition, Iir_Predefined_Bit_Condition, b.unary, Std::Boolean_Type_Definition);
    }
  } else if (decl == Std::Universal_Real_Type_Declaration) {
    // universal_real * universal_integer, universal_real / universal_integer and universal_integer
    // * universal_real, all returning universal_real.
    Iir by_int = b.Pair(t, Std::Universal_Integer_Type_Definition);
    b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Universal_R_I_Mul, by_int, t);
    b.Func(Std_Names::Name_Op_Div, Iir_Predefined_Universal_R_I_Div, by_int, t);
    b.Func(Std_Names::Name_Op_Mul, Iir_Predefined_Universal_I_R_Mul,
           b.Before(Std::Universal_Integer_Type_Definition, b.unary), t);
  }
}

}  // namespace Vhdl::Sem_Utils
