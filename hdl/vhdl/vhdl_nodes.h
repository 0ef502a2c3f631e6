#pragma once
// Vhdl.Nodes: the VHDL syntax tree. Every node lives in one process-wide table of 32-byte
// records and is named by an Iir, the index of its first record (0 is the null node, the
// first node is 2). A node is one record (short format) or two (medium format); its kind
// decides which fields it has. Every field is read and written through Get_<Field> and
// Set_<Field>, which check that the node is not null and that its kind has the field.

#include <cstdint>

#include "common/types.h"
#include "vhdl/vhdl_tokens.h"

namespace Vhdl::Nodes {

using Types::Location_Type;

using Iir = std::int32_t;
constexpr Iir Null_Iir = 0;
using Iir_List = std::int32_t;
constexpr Iir_List Null_Iir_List = 0;
constexpr Iir_List Iir_List_All = 1;
using Iir_Flist = std::int32_t;
constexpr Iir_Flist Null_Iir_Flist = 0;
constexpr Iir_Flist Iir_Flist_Others = 1;
constexpr Iir_Flist Iir_Flist_All = 2;

enum Iir_Kind : std::uint16_t {
#define IIR_KIND(N, Name, Format) Iir_Kind_##Name = N,
#include "vhdl/iir_kinds.def"
#undef IIR_KIND
};
constexpr int Iir_Kind_Last = 335;

enum Format_Type : std::uint8_t { Format_Short = 0, Format_Medium = 1 };

// Value types of fields.
enum Date_State_Type : std::uint8_t { Date_Extern, Date_Disk, Date_Parse, Date_Analyze };
using Date_Type = std::int32_t;
enum Direction_Type : std::uint8_t { Dir_To, Dir_Downto };
enum class Iir_All_Sensitized : std::uint8_t { Unknown, No_Signal, Read_Signal, Invalid_Signal };
enum Iir_Constraint : std::uint8_t { Unconstrained, Partially_Constrained, Fully_Constrained };
enum Iir_Delay_Mechanism : std::uint8_t { Iir_Inertial_Delay, Iir_Transport_Delay };
enum Iir_Force_Mode : std::uint8_t { Iir_Force_In, Iir_Force_Out };
using Iir_Index32 = std::int32_t;
using Iir_Int32 = std::int32_t;
enum Iir_Mode : std::uint8_t {
  Iir_Unknown_Mode,
  Iir_Linkage_Mode,
  Iir_Buffer_Mode,
  Iir_Out_Mode,
  Iir_Inout_Mode,
  Iir_In_Mode
};
// Predefined and recognised library operations (955 literals, 0 .. 954); the library
// operations are named as the packages that define them are recognised.
enum Iir_Predefined_Functions : std::uint16_t {
#define PREDEFINED(N, Name) Iir_Predefined_##Name = N,
#include "vhdl/predefined.def"
#undef PREDEFINED
};
constexpr int Iir_Predefined_Functions_Last = 954;
enum class Iir_Pure_State : std::uint8_t { Unknown, Pure, Maybe_Impure, Impure };
enum Iir_Signal_Kind : std::uint8_t { Iir_Register_Kind, Iir_Bus_Kind };
enum class Iir_Staticness : std::uint8_t { Unknown, None, Globally, Locally };
enum Number_Base_Type : std::uint8_t { Base_None, Base_2, Base_8, Base_10, Base_16 };
enum Scalar_Size : std::uint8_t { Scalar_8, Scalar_16, Scalar_32, Scalar_64 };
enum class Tri_State_Type : std::uint8_t { Unknown, False, True };

// The value type of each field type name of the field catalogue.
namespace Field_Types {
using Boolean = bool;
using Date_State_Type = Nodes::Date_State_Type;
using Date_Type = Nodes::Date_Type;
using Direction_Type = Nodes::Direction_Type;
using File_Checksum_Id = Types::File_Checksum_Id;
using Fp64 = double;
using Iir = Nodes::Iir;
using Iir_All_Sensitized = Nodes::Iir_All_Sensitized;
using Iir_Constraint = Nodes::Iir_Constraint;
using Iir_Delay_Mechanism = Nodes::Iir_Delay_Mechanism;
using Iir_Flist = Nodes::Iir_Flist;
using Iir_Force_Mode = Nodes::Iir_Force_Mode;
using Iir_Index32 = Nodes::Iir_Index32;
using Iir_Int32 = Nodes::Iir_Int32;
using Iir_List = Nodes::Iir_List;
using Iir_Mode = Nodes::Iir_Mode;
using Iir_Predefined_Functions = Nodes::Iir_Predefined_Functions;
using Iir_Pure_State = Nodes::Iir_Pure_State;
using Iir_Signal_Kind = Nodes::Iir_Signal_Kind;
using Iir_Staticness = Nodes::Iir_Staticness;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using Name_Id = Types::Name_Id;
using Number_Base_Type = Nodes::Number_Base_Type;
using PSL_NFA = Types::PSL_NFA;
using PSL_Node = Types::PSL_Node;
using Scalar_Size = Nodes::Scalar_Size;
using Source_File_Entry = Types::Source_File_Entry;
using Source_Ptr = Types::Source_Ptr;
using String8_Id = Types::String8_Id;
using Time_Stamp_Id = Types::Time_Stamp_Id;
using Token_Type = Vhdl::Tokens::Token_Type;
using Tri_State_Type = Nodes::Tri_State_Type;
}  // namespace Field_Types

// Allocation and release.
Iir Create_Iir(Iir_Kind kind);
Iir Create_Iir_Error();
Iir Create_Node(Format_Type format);
void Free_Iir(Iir n);
using Free_Iir_Hook = void (*)(Iir n);
void Register_Free_Hook(Free_Iir_Hook hook);
// Number of registered hooks, and dropping those registered after such a count was taken:
// tests that fill the hook table put it back as they found it.
int Nbr_Registered_Free_Hooks();
void Truncate_Free_Hooks(int count);

// Kind, format and location.
Iir_Kind Get_Kind(Iir n);
Format_Type Get_Format(Iir_Kind kind);
void Set_Location(Iir n, Location_Type loc);
Location_Type Get_Location(Iir n);
void Location_Copy(Iir target, Iir src);
Iir Next_Node(Iir n);
Iir Get_Last_Node();

inline bool Is_Null(Iir n) { return n == Null_Iir; }
inline bool Is_Valid(Iir n) { return n != Null_Iir; }
inline bool Is_Null_List(Iir_List l) { return l == Null_Iir_List; }
inline bool Kind_In(Iir_Kind k, Iir_Kind k1, Iir_Kind k2) { return k == k1 || k == k2; }
inline Iir_Staticness Min(Iir_Staticness l, Iir_Staticness r) { return l < r ? l : r; }
bool Is_Short_Circuit_Operation(Iir_Predefined_Functions def);

// Storage-level operations (used by the field accessors; they do not test the kind).
Iir Get_Field0(Iir n); Iir Get_Field1(Iir n); Iir Get_Field2(Iir n); Iir Get_Field3(Iir n);
Iir Get_Field4(Iir n); Iir Get_Field5(Iir n); Iir Get_Field6(Iir n); Iir Get_Field7(Iir n);
Iir Get_Field8(Iir n); Iir Get_Field9(Iir n); Iir Get_Field10(Iir n); Iir Get_Field11(Iir n);
Iir Get_Field12(Iir n);
void Set_Field0(Iir n, Iir v); void Set_Field1(Iir n, Iir v); void Set_Field2(Iir n, Iir v);
void Set_Field3(Iir n, Iir v); void Set_Field4(Iir n, Iir v); void Set_Field5(Iir n, Iir v);
void Set_Field6(Iir n, Iir v); void Set_Field7(Iir n, Iir v); void Set_Field8(Iir n, Iir v);
void Set_Field9(Iir n, Iir v); void Set_Field10(Iir n, Iir v); void Set_Field11(Iir n, Iir v);
void Set_Field12(Iir n, Iir v);
bool Get_Flag(Iir n, int flag);  // flag 1 .. 15
void Set_Flag(Iir n, int flag, bool v);
int Get_State(Iir n, int state);  // state 1 .. 3
void Set_State(Iir n, int state, int v);
// Named forms of the flag and state operations.
inline bool Get_Flag1(Iir n) { return Get_Flag(n, 1); }
inline void Set_Flag1(Iir n, bool v) { Set_Flag(n, 1, v); }
inline bool Get_Flag2(Iir n) { return Get_Flag(n, 2); }
inline void Set_Flag2(Iir n, bool v) { Set_Flag(n, 2, v); }
inline bool Get_Flag3(Iir n) { return Get_Flag(n, 3); }
inline void Set_Flag3(Iir n, bool v) { Set_Flag(n, 3, v); }
inline bool Get_Flag4(Iir n) { return Get_Flag(n, 4); }
inline void Set_Flag4(Iir n, bool v) { Set_Flag(n, 4, v); }
inline bool Get_Flag5(Iir n) { return Get_Flag(n, 5); }
inline void Set_Flag5(Iir n, bool v) { Set_Flag(n, 5, v); }
inline bool Get_Flag6(Iir n) { return Get_Flag(n, 6); }
inline void Set_Flag6(Iir n, bool v) { Set_Flag(n, 6, v); }
inline bool Get_Flag7(Iir n) { return Get_Flag(n, 7); }
inline void Set_Flag7(Iir n, bool v) { Set_Flag(n, 7, v); }
inline bool Get_Flag8(Iir n) { return Get_Flag(n, 8); }
inline void Set_Flag8(Iir n, bool v) { Set_Flag(n, 8, v); }
inline bool Get_Flag9(Iir n) { return Get_Flag(n, 9); }
inline void Set_Flag9(Iir n, bool v) { Set_Flag(n, 9, v); }
inline bool Get_Flag10(Iir n) { return Get_Flag(n, 10); }
inline void Set_Flag10(Iir n, bool v) { Set_Flag(n, 10, v); }
inline bool Get_Flag11(Iir n) { return Get_Flag(n, 11); }
inline void Set_Flag11(Iir n, bool v) { Set_Flag(n, 11, v); }
inline bool Get_Flag12(Iir n) { return Get_Flag(n, 12); }
inline void Set_Flag12(Iir n, bool v) { Set_Flag(n, 12, v); }
inline bool Get_Flag13(Iir n) { return Get_Flag(n, 13); }
inline void Set_Flag13(Iir n, bool v) { Set_Flag(n, 13, v); }
inline bool Get_Flag14(Iir n) { return Get_Flag(n, 14); }
inline void Set_Flag14(Iir n, bool v) { Set_Flag(n, 14, v); }
inline bool Get_Flag15(Iir n) { return Get_Flag(n, 15); }
inline void Set_Flag15(Iir n, bool v) { Set_Flag(n, 15, v); }
inline int Get_State1(Iir n) { return Get_State(n, 1); }
inline void Set_State1(Iir n, int v) { Set_State(n, 1, v); }
inline int Get_State2(Iir n) { return Get_State(n, 2); }
inline void Set_State2(Iir n, int v) { Set_State(n, 2, v); }
inline int Get_State3(Iir n) { return Get_State(n, 3); }
inline void Set_State3(Iir n, int v) { Set_State(n, 3, v); }
Iir_Kind Get_Nkind(Iir n);
void Set_Nkind(Iir n, Iir_Kind kind);

// The raw header word and slot words of a record (tests and dumps of the storage).
std::uint32_t Get_Raw_Word(Iir record, int word);

// Life cycle.
void Initialize();
void Finalize();
void Disp_Stats();

// The field accessors, one pair per field.
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) \
  Field_Types::Type Get_##Name(Iir n);              \
  void Set_##Name(Iir n, Field_Types::Type v);
#include "vhdl/node_fields.def"
#undef NODE_FIELD

}  // namespace Vhdl::Nodes
