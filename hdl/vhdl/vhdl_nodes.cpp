/*
 * Stores every VHDL node in one table of 8-word records: a short node takes one record, and a
 * medium node takes two consecutive records starting at an even index. Word 0 of the first record
 * is the header: the kind sits in bits 23 and up, bit 0 is set for a medium node, flags use bits 1
 * to 15, and two 2-bit states sit at bits 19 and 21. Word 1 is the location and words 2 to 7 are
 * slots 0 to 5. A medium node's second record adds slot 6 in its word 1, slots 7 to 12 in words 2
 * to 7, and a third state in its header. The generated Get_ and Set_ accessors check that the
 * node's kind has the field, then use the place given in node_fields.def.
 */
#include "vhdl/vhdl_nodes.h"

#include <array>
#include <cstring>
#include <string>

#include "common/console_io.h"
#include "common/tables.h"
#include "vhdl/vhdl_nodes_meta.h"

namespace Vhdl::Nodes {
namespace {

using Nodes_Meta::Node_Field;
using Nodes_Meta::Node_Field_Type;

// One record: a header word, the location word and six slots.
struct Node_Record {
  std::uint32_t W[8];
};

// Rec rejects any handle below 2, so indexes 0 and 1 never name a node.
Tables::Table<Node_Record, Iir, 2, 1024> Node_Table;
// Head of the chain of freed records, each linked to the next through its word 3; only short nodes
// are taken from it.
Iir Free_Chain = Null_Iir;
// Callbacks that Free_Iir runs on each node before releasing it; at most 8 can be registered.
Free_Iir_Hook Free_Hooks[8] = {};
int Nbr_Free_Hooks = 0;

// One format per kind, in the order of iir_kinds.def, indexed by Get_Format.
constexpr Format_Type Kind_Format[] = {
#define IIR_KIND(N, Name, Format) Format_##Format,
#include "vhdl/iir_kinds.def"
#undef IIR_KIND
};

inline Node_Record& Rec(Iir n) {
  HDL_CHECK(n >= 2 && n <= Node_Table.Last());
  return Node_Table[n];
}

// Returns the second record of a medium node; the check keeps n + 1 from overflowing.
inline Node_Record& Rec2(Iir n) {
  HDL_CHECK(n < 0x7fffffff);
  return Rec(n + 1);
}

// The nine bits above bit 22 hold the kind; Set_Nkind writes them and Free_Iir clears them.
inline std::uint32_t Kind_Bits(const Node_Record& r) { return r.W[0] >> 23; }

// ---- slots, flags, states ---------------------------------------------------------------

template <int I>
inline std::uint32_t Read_Slot(Iir n) {
  // Slot 6 is word 1 of the second record and is read back only if it fits in 31 bits. Slots 7 to
  // 12 are that record's words 2 to 7, so slot 9, for example, is Rec2(n).W[4].
  if constexpr (I < 6) {
    return Rec(n).W[I + 2];
  } else if constexpr (I == 6) {
    std::uint32_t v = Rec2(n).W[1];
    HDL_CHECK(v <= 0x7fffffffu);
    return v;
  } else {
    return Rec2(n).W[I - 5];
  }
}

template <int I>
inline void Write_Slot(Iir n, std::uint32_t v) {
  if constexpr (I < 6) {
    Rec(n).W[I + 2] = v;
  } else if constexpr (I == 6) {
    HDL_CHECK(v <= 0x7fffffffu);
    Rec2(n).W[1] = v;
  } else {
    Rec2(n).W[I - 5] = v;
  }
}

// Reads the header bit field of the given width starting at pos; the widths used here are 1 to 3.
inline std::uint32_t Read_Bits(Iir n, int pos, int width) {
  return (Rec(n).W[0] >> pos) & ((1u << width) - 1);
}

inline void Write_Bits(Iir n, int pos, int width, std::uint32_t v) {
  std::uint32_t mask = ((1u << width) - 1) << pos;
  Node_Record& r = Rec(n);
  r.W[0] = (r.W[0] & ~mask) | ((v << pos) & mask);
}

template <int I>
inline std::uint32_t Read_State(Iir n) {
  // States 1 and 2 are bits 19-20 and 21-22 of the first header. State 3 is bits 19-20 of the
  // second record's header, so it needs a medium node.
  if constexpr (I == 3)
    return (Rec2(n).W[0] >> 19) & 3;
  else
    return Read_Bits(n, I == 1 ? 19 : 21, 2);
}

template <int I>
inline void Write_State(Iir n, std::uint32_t v) {
  if constexpr (I == 3) {
    Node_Record& r = Rec2(n);
    r.W[0] = (r.W[0] & ~(3u << 19)) | ((v & 3) << 19);
  } else {
    Write_Bits(n, I == 1 ? 19 : 21, 2, v);
  }
}

// ---- value conversions ------------------------------------------------------------------

template <Node_Field_Type T>
struct Conv;

// A stored word is converted to the field's type with a plain cast; the two variants below add a
// check, on reading only.
#define PLAIN_CONV(T)                                                          \
  template <>                                                                  \
  struct Conv<Nodes_Meta::Type_##T> {                                          \
    using C = Field_Types::T;                                                  \
    static C Get(std::uint32_t v) { return static_cast<C>(v); }                \
    static std::uint32_t Put(C v) { return static_cast<std::uint32_t>(v); }    \
  };
// Types whose values are never negative: a negative stored value is invalid data.
#define NONNEG_CONV(T)                                                         \
  template <>                                                                  \
  struct Conv<Nodes_Meta::Type_##T> {                                          \
    using C = Field_Types::T;                                                  \
    static C Get(std::uint32_t v) {                                            \
      HDL_CHECK(static_cast<std::int32_t>(v) >= 0);                            \
      return static_cast<C>(v);                                                \
    }                                                                          \
    static std::uint32_t Put(C v) { return static_cast<std::uint32_t>(v); }    \
  };
// Enumerations stored as their position, checked against the last literal on reading.
#define MAX_CONV(T, Max)                                                       \
  template <>                                                                  \
  struct Conv<Nodes_Meta::Type_##T> {                                          \
    using C = Field_Types::T;                                                  \
    static C Get(std::uint32_t v) {                                            \
      HDL_CHECK(v <= (Max));                                                   \
      return static_cast<C>(v);                                                \
    }                                                                          \
    static std::uint32_t Put(C v) { return static_cast<std::uint32_t>(v); }    \
  };

PLAIN_CONV(Boolean)
PLAIN_CONV(Date_State_Type)
NONNEG_CONV(Date_Type)
PLAIN_CONV(Direction_Type)
PLAIN_CONV(File_Checksum_Id)
PLAIN_CONV(Iir)
PLAIN_CONV(Iir_All_Sensitized)
MAX_CONV(Iir_Constraint, 2u)
PLAIN_CONV(Iir_Delay_Mechanism)
PLAIN_CONV(Iir_Flist)
PLAIN_CONV(Iir_Force_Mode)
NONNEG_CONV(Iir_Index32)
PLAIN_CONV(Iir_Int32)
PLAIN_CONV(Iir_List)
PLAIN_CONV(Iir_Mode)
MAX_CONV(Iir_Predefined_Functions, static_cast<std::uint32_t>(Iir_Predefined_Functions_Last))
PLAIN_CONV(Iir_Pure_State)
PLAIN_CONV(Iir_Signal_Kind)
PLAIN_CONV(Iir_Staticness)
PLAIN_CONV(Int32)
NONNEG_CONV(Name_Id)
PLAIN_CONV(Number_Base_Type)
PLAIN_CONV(PSL_NFA)
PLAIN_CONV(PSL_Node)
PLAIN_CONV(Scalar_Size)
PLAIN_CONV(Source_File_Entry)
NONNEG_CONV(Source_Ptr)
PLAIN_CONV(String8_Id)
PLAIN_CONV(Time_Stamp_Id)
MAX_CONV(Token_Type, static_cast<std::uint32_t>(Vhdl::Tokens::Token_Type_Last))
MAX_CONV(Tri_State_Type, 2u)

// Number of flags of an enumeration kept in a run of flags.
template <Node_Field_Type T>
constexpr int Run_Width() {
  // A FlagRun of width 3 holds values 0 to 7 in consecutive header bits, starting at its index.
  if constexpr (T == Nodes_Meta::Type_Scalar_Size)
    return 2;
  else
    return 3;
}

// ---- storage places ---------------------------------------------------------------------

enum Place { Slot, Slot64, Flag, FlagRun, State };

template <Node_Field_Type T, Place P, int I>
struct Access;

template <Node_Field_Type T, int I>
struct Access<T, Slot, I> {
  using C = typename Conv<T>::C;
  static C Get(Iir n) { return Conv<T>::Get(Read_Slot<I>(n)); }
  static void Set(Iir n, C v) { Write_Slot<I>(n, Conv<T>::Put(v)); }
};

template <Node_Field_Type T, int I>
struct Access<T, Slot64, I> {
  // A 64-bit field always uses slots 4 and 5, with the low half in slot 4. memcpy moves the bits
  // unchanged, so a double reads back exactly.
  static_assert(I == 4);
  using C = std::conditional_t<T == Nodes_Meta::Type_Fp64, double, std::int64_t>;
  static C Get(Iir n) {
    std::uint64_t bits = (std::uint64_t{Read_Slot<5>(n)} << 32) | Read_Slot<4>(n);
    C v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  static void Set(Iir n, C v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Write_Slot<4>(n, static_cast<std::uint32_t>(bits));
    Write_Slot<5>(n, static_cast<std::uint32_t>(bits >> 32));
  }
};

template <Node_Field_Type T, int I>
struct Access<T, Flag, I> {
  using C = typename Conv<T>::C;
  static C Get(Iir n) { return Conv<T>::Get(Read_Bits(n, I, 1)); }
  static void Set(Iir n, C v) { Write_Bits(n, I, 1, Conv<T>::Put(v)); }
};

template <Node_Field_Type T, int I>
struct Access<T, FlagRun, I> {
  using C = typename Conv<T>::C;
  static C Get(Iir n) { return Conv<T>::Get(Read_Bits(n, I, Run_Width<T>())); }
  static void Set(Iir n, C v) { Write_Bits(n, I, Run_Width<T>(), Conv<T>::Put(v)); }
};

template <Node_Field_Type T, int I>
struct Access<T, State, I> {
  using C = typename Conv<T>::C;
  static C Get(Iir n) { return Conv<T>::Get(Read_State<I>(n)); }
  static void Set(Iir n, C v) { Write_State<I>(n, Conv<T>::Put(v)); }
};

// Throws instead of returning: it names the accessor for a null node, and the field for a kind
// that lacks it.
[[noreturn]] void No_Field(const char* accessor, const char* field, bool null_node) {
  if (null_node)
    throw Types::Assert_Failure(std::string(accessor) + ": null node", __FILE__, __LINE__);
  throw Types::Assert_Failure(std::string("no field ") + field, __FILE__, __LINE__);
}

inline void Check_Access(Iir n, Node_Field f, const char* accessor, const char* field) {
  if (n == Null_Iir) No_Field(accessor, field, true);
  // Has_Field tests the field against the kind read from the header, so a freed node, whose kind
  // bits are cleared, is tested as kind 0.
  if (!Nodes_Meta::Has_Field(f, static_cast<Iir_Kind>(Kind_Bits(Rec(n))))) No_Field(accessor, field, false);
}

}  // namespace

// ---- allocation -------------------------------------------------------------------------

Format_Type Get_Format(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) <= Iir_Kind_Last);
  return Kind_Format[kind];
}

Iir Create_Node(Format_Type format) {
  HDL_CHECK(format == Format_Short || format == Format_Medium);
  Iir r;
  // A short node reuses the head of the free chain before the table grows; either way the record
  // comes back zeroed.
  if (format == Format_Short) {
    if (Free_Chain != Null_Iir) {
      r = Free_Chain;
      Free_Chain = static_cast<Iir>(Node_Table[r].W[3]);
    } else {
      Node_Table.Increment_Last();
      r = Node_Table.Last();
    }
    std::memset(&Node_Table[r], 0, sizeof(Node_Record));
    return r;
  }
  // A medium node always grows the table and must start at an even index. If the next index is 9,
  // record 9 goes zeroed onto the free chain and the node takes records 10 and 11.
  Node_Table.Increment_Last();
  r = Node_Table.Last();
  if (r & 1) {
    // Skip an odd record: it becomes a clean free short record.
    std::memset(&Node_Table[r], 0, sizeof(Node_Record));
    Node_Table[r].W[3] = static_cast<std::uint32_t>(Free_Chain);
    Free_Chain = r;
    Node_Table.Increment_Last();
    r = Node_Table.Last();
  }
  Node_Table.Increment_Last();
  std::memset(&Node_Table[r], 0, 2 * sizeof(Node_Record));
  // Header bit 0 marks the node as medium; Next_Node and Free_Iir read it.
  Node_Table[r].W[0] = 1;
  return r;
}

Iir Create_Iir(Iir_Kind kind) {
  Iir n = Create_Node(Get_Format(kind));
  Set_Nkind(n, kind);
  return n;
}

Iir Create_Iir_Error() {
  Iir n = Create_Node(Format_Short);
  Set_Nkind(n, Iir_Kind_Error);
  return n;
}

void Free_Iir(Iir n) {
  if (n == Null_Iir) return;
  // Hooks run before anything is changed, so they still see the node's kind and fields.
  for (int i = 0; i < Nbr_Free_Hooks; i++) Free_Hooks[i](n);
  Node_Record& r = Rec(n);
  // Clears the kind bits and pushes the record onto the free chain. A medium node also pushes its
  // second record, linked to the first, so the chain then runs n + 1, n, then the old head.
  r.W[0] &= ~(0x1ffu << 23);
  r.W[3] = static_cast<std::uint32_t>(Free_Chain);
  Free_Chain = n;
  if (r.W[0] & 1) {
    Rec2(n).W[3] = static_cast<std::uint32_t>(n);
    Free_Chain = n + 1;
  }
}

void Register_Free_Hook(Free_Iir_Hook hook) {
  if (Nbr_Free_Hooks >= 8) HDL_INTERNAL_ERROR("too many free hooks");
  Free_Hooks[Nbr_Free_Hooks++] = hook;
}

int Nbr_Registered_Free_Hooks() { return Nbr_Free_Hooks; }

// Keeps the first count hooks and clears the rest; count may not exceed the number registered.
void Truncate_Free_Hooks(int count) {
  HDL_ASSERT(count >= 0 && count <= Nbr_Free_Hooks);
  for (int i = count; i < Nbr_Free_Hooks; i++) Free_Hooks[i] = nullptr;
  Nbr_Free_Hooks = count;
}

Iir_Kind Get_Kind(Iir n) {
  HDL_ASSERT_MSG(n != Null_Iir, "Get_Kind: null node");
  return static_cast<Iir_Kind>(Kind_Bits(Rec(n)));
}

// Unlike Get_Kind, this has no null test of its own, but Rec still rejects handles below 2.
Iir_Kind Get_Nkind(Iir n) { return static_cast<Iir_Kind>(Kind_Bits(Rec(n))); }

void Set_Nkind(Iir n, Iir_Kind kind) {
  Node_Record& r = Rec(n);
  // Keeps the low 23 bits (format bit, flags and states) and replaces only the kind.
  r.W[0] = (r.W[0] & 0x7fffffu) | (static_cast<std::uint32_t>(kind) << 23);
}

void Set_Location(Iir n, Location_Type loc) { Rec(n).W[1] = loc; }
Location_Type Get_Location(Iir n) { return Rec(n).W[1]; }
void Location_Copy(Iir target, Iir src) { Set_Location(target, Get_Location(src)); }

// Because a medium node spans two records, walking with Next_Node from 2 visits each allocated
// first record once, freed ones included.
Iir Next_Node(Iir n) { return (Rec(n).W[0] & 1) ? n + 2 : n + 1; }

Iir Get_Last_Node() { return Node_Table.Last(); }

bool Is_Short_Circuit_Operation(Iir_Predefined_Functions def) {
  HDL_CHECK(static_cast<int>(def) <= Iir_Predefined_Functions_Last);
  return (def >= 1 && def <= 4) || (def >= 16 && def <= 19);
}

#define SLOT_OPS(I)                                        \
  Iir Get_Field##I(Iir n) { return static_cast<Iir>(Read_Slot<I>(n)); } \
  void Set_Field##I(Iir n, Iir v) { Write_Slot<I>(n, static_cast<std::uint32_t>(v)); }
// Raw slot access with the same slot-to-word layout as Read_Slot, but without the kind check of
// the generated accessors.
SLOT_OPS(0)
SLOT_OPS(1)
SLOT_OPS(2)
SLOT_OPS(3)
SLOT_OPS(4)
SLOT_OPS(5)
SLOT_OPS(6)
SLOT_OPS(7)
SLOT_OPS(8)
SLOT_OPS(9)
SLOT_OPS(10)
SLOT_OPS(11)
SLOT_OPS(12)
#undef SLOT_OPS

bool Get_Flag(Iir n, int flag) {
  // Flags occupy header bits 1 to 15; bit 0 is the format bit and cannot be set this way.
  HDL_CHECK(flag >= 1 && flag <= 15);
  return Read_Bits(n, flag, 1) != 0;
}

void Set_Flag(Iir n, int flag, bool v) {
  HDL_CHECK(flag >= 1 && flag <= 15);
  Write_Bits(n, flag, 1, v ? 1 : 0);
}

int Get_State(Iir n, int state) {
  switch (state) {
    case 1: return static_cast<int>(Read_State<1>(n));
    case 2: return static_cast<int>(Read_State<2>(n));
    case 3: return static_cast<int>(Read_State<3>(n));
  }
  // Any state number other than 1, 2 or 3 fails this check.
  HDL_CHECK(false);
  return 0;
}

void Set_State(Iir n, int state, int v) {
  HDL_CHECK(v >= 0 && v <= 3);
  switch (state) {
    case 1: Write_State<1>(n, static_cast<std::uint32_t>(v)); return;
    case 2: Write_State<2>(n, static_cast<std::uint32_t>(v)); return;
    case 3: Write_State<3>(n, static_cast<std::uint32_t>(v)); return;
  }
  HDL_CHECK(false);
}

std::uint32_t Get_Raw_Word(Iir record, int word) {
  HDL_CHECK(word >= 0 && word < 8);
  return Rec(record).W[word];
}

// Resets only the node table and the free chain; registered free hooks are kept.
void Initialize() {
  Free_Chain = Null_Iir;
  Node_Table.Init();
}

void Finalize() { Node_Table.Free(); }

void Disp_Stats() {
  std::array<long, Iir_Kind_Last + 1> by_kind{};
  long by_format[2] = {0, 0};
  // Counts every record reached by Next_Node, freed ones included, under the kind read from the
  // header, which is 0 for a freed node.
  for (Iir n = 2; n <= Node_Table.Last(); n = Next_Node(n)) {
    Iir_Kind k = static_cast<Iir_Kind>(Kind_Bits(Node_Table[n]));
    by_kind[k]++;
    by_format[Get_Format(k)]++;
  }
  Debug_Log::Log_Line("Stats per iir_kind:");
  for (int k = 0; k <= Iir_Kind_Last; k++)
    if (by_kind[k] != 0)
      Debug_Log::Log_Line(" " + Nodes_Meta::Get_Iir_Kind_Image(static_cast<Iir_Kind>(k)) + ": " +
                          std::to_string(by_kind[k]));
  Debug_Log::Log_Line("Stats per formats:");
  Debug_Log::Log_Line(" FORMAT_SHORT: " + std::to_string(by_format[0]));
  Debug_Log::Log_Line(" FORMAT_MEDIUM: " + std::to_string(by_format[1]));
}

// ---- the field accessors ----------------------------------------------------------------

#define NODE_FIELD(N, Name, Type, Attr, Pl, Idx)                                            \
  Field_Types::Type Get_##Name(Iir n) {                                                     \
    Check_Access(n, Nodes_Meta::Field_##Name, "Get_" #Name, #Name);                         \
    return Access<Nodes_Meta::Type_##Type, Pl, Idx>::Get(n);                                \
  }                                                                                         \
  void Set_##Name(Iir n, Field_Types::Type v) {                                             \
    Check_Access(n, Nodes_Meta::Field_##Name, "Set_" #Name, #Name);                         \
    Access<Nodes_Meta::Type_##Type, Pl, Idx>::Set(n, v);                                    \
  }
#include "vhdl/node_fields.def"
#undef NODE_FIELD

}  // namespace Vhdl::Nodes
