/*
 * Builds the node catalogue at compile time from the .def files. It holds each field's name, value
 * type and attribute, each kind's name, and one concatenated table of all kinds' field lists. It
 * also keeps the index of each kind's last list entry and, per field, a bitset of the kinds that
 * have it, aliases included. Generic access by field number checks the field's value type and then
 * calls the stored accessor through a pointer cast back to that type's signature. The Int64
 * conversions dispatch on the same value type.
 */
#include "vhdl/vhdl_nodes_meta.h"

#include <array>
#include <cstring>

namespace Vhdl::Nodes_Meta {
namespace {

using namespace Vhdl::Nodes;

struct Field_Info {
  const char* name;
  Node_Field_Type type;
  Field_Attribute attr;
};

// Initialised by position, so node_fields.def must list fields in ascending number from 0 with no
// gap, matching Field_<Name> = N.
constexpr Field_Info Fields[Nbr_Fields] = {
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) {#Name, Type_##Type, Attr_##Attr},
#include "vhdl/node_fields.def"
#undef NODE_FIELD
};

// Positional too: entry k must be the kind numbered k.
constexpr const char* Kind_Names[Nbr_Kinds] = {
#define IIR_KIND(N, Name, Format) #Name,
#include "vhdl/iir_kinds.def"
#undef IIR_KIND
};

constexpr const char* Type_Names[] = {
#define FIELD_TYPE(N, Name) #Name,
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE
};

// Must follow the order of the Field_Attribute enumerators, since it is indexed by them.
constexpr const char* Attribute_Names[] = {"None",         "Chain",          "Chain_Next",
                                           "Forward_Ref",  "Maybe_Forward_Ref", "Maybe_Ref",
                                           "Of_Maybe_Ref", "Of_Ref",         "Ref"};

struct Kind_Field_Entry {
  Iir_Kind kind;
  Node_Field field;
};

constexpr Kind_Field_Entry Kind_Field_Entries[] = {
#define KIND_FIELD(K, F) {Iir_Kind_##K, Field_##F},
#include "vhdl/kind_fields.def"
#undef KIND_FIELD
};
// All kinds' field lists laid end to end: 2568 entries, one per (kind, field) pair.
constexpr int Nbr_Kind_Fields = sizeof(Kind_Field_Entries) / sizeof(Kind_Field_Entries[0]);
static_assert(Nbr_Kind_Fields == 2568);

struct Alias_Entry {
  Node_Field field;
  Node_Field listed;
  Iir_Kind kind;
};
constexpr Alias_Entry Aliases[] = {
#define FIELD_ALIAS(F, L, K) {Field_##F, Field_##L, Iir_Kind_##K},
#include "vhdl/field_aliases.def"
#undef FIELD_ALIAS
};

constexpr std::array<Node_Field, Nbr_Kind_Fields> Make_Kind_Fields() {
  std::array<Node_Field, Nbr_Kind_Fields> r{};
  for (int i = 0; i < Nbr_Kind_Fields; i++) r[i] = Kind_Field_Entries[i].field;
  return r;
}
constexpr std::array<Node_Field, Nbr_Kind_Fields> Kind_Fields = Make_Kind_Fields();

// Index of the last field of each kind; lists follow each other in kind order.
constexpr std::array<std::int32_t, Nbr_Kinds> Make_Kind_Fields_Last() {
  std::array<std::int32_t, Nbr_Kinds> last{};
  int i = 0;
  std::int32_t prev = -1;
  for (int k = 0; k < Nbr_Kinds; k++) {
    while (i < Nbr_Kind_Fields && Kind_Field_Entries[i].kind == k) i++;
    last[k] = i - 1;
    if (last[k] < prev) last[k] = prev;
    prev = last[k];
  }
  return last;
}
constexpr std::array<std::int32_t, Nbr_Kinds> Kind_Fields_Last = Make_Kind_Fields_Last();
static_assert(Kind_Fields_Last[Nbr_Kinds - 1] == 2567, "kind lists are not in kind order");

using Bits = std::array<std::array<std::uint64_t, Kind_Words>, Nbr_Fields>;
constexpr Bits Make_Has_Bits() {
  Bits b{};
  // Kind k sets bit k & 63 of word k >> 6. For example, kind 130 is word 2, bit 2. Alias entries
  // add kinds that have a field without listing it; their listed field is not read here.
  for (const Kind_Field_Entry& e : Kind_Field_Entries) b[e.field][e.kind >> 6] |= std::uint64_t{1} << (e.kind & 63);
  for (const Alias_Entry& a : Aliases) b[a.field][a.kind >> 6] |= std::uint64_t{1} << (a.kind & 63);
  return b;
}
constexpr Bits Has_Bits_Table = Make_Has_Bits();

std::string Lower(const char* s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string Upper(std::string r) {
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Node_Field is unsigned, so only the upper bound needs checking.
void Check_Field(Node_Field f) { HDL_CHECK(static_cast<int>(f) <= Node_Field_Last); }

// Every accessor pair, by field number, as type-erased function pointers; the generic
// access casts them back to the signature of the field's value type.
using Erased = void (*)();
struct Accessor_Pair {
  Erased get;
  Erased set;
};
const Accessor_Pair Accessors[Nbr_Fields] = {
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) \
  {reinterpret_cast<Erased>(&Nodes::Get_##Name), reinterpret_cast<Erased>(&Nodes::Set_##Name)},
#include "vhdl/node_fields.def"
#undef NODE_FIELD
};

}  // namespace

// Exported copy of the computed bits, six words per field. The static_assert keeps this
// initialiser in step with Kind_Words.
const std::uint64_t Has_Field_Bits[Nbr_Fields][Kind_Words] = {
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) \
  {Has_Bits_Table[N][0], Has_Bits_Table[N][1], Has_Bits_Table[N][2], Has_Bits_Table[N][3], Has_Bits_Table[N][4], Has_Bits_Table[N][5]},
#include "vhdl/node_fields.def"
#undef NODE_FIELD
};
static_assert(Kind_Words == 6);

std::string Get_Iir_Image(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) < Nbr_Kinds);
  return Lower(Kind_Names[kind]);
}

std::string Get_Iir_Kind_Image(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) < Nbr_Kinds);
  return Upper(std::string("Iir_Kind_") + Kind_Names[kind]);
}

std::string Get_Field_Image(Node_Field f) {
  Check_Field(f);
  return Lower(Fields[f].name);
}

Node_Field_Type Get_Field_Type(Node_Field f) { return Fields[f].type; }

Field_Attribute Get_Field_Attribute(Node_Field f) {
  Check_Field(f);
  return Fields[f].attr;
}

namespace {
enum Place_Kind { Slot, Slot64, Flag, FlagRun, State };
// A field lives in the second record when it is a slot numbered 6 or more, or state 3.
constexpr bool Second_Record[Nbr_Fields] = {
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) \
  ((Place == Slot && Idx >= 6) || (Place == State && Idx == 3)),
#include "vhdl/node_fields.def"
#undef NODE_FIELD
};
}  // namespace

bool Is_Second_Record_Field(Node_Field f) {
  Check_Field(f);
  return Second_Record[f];
}

std::string Get_Type_Image(Node_Field_Type t) { return Upper(std::string("Type_") + Type_Names[t]); }
std::string Get_Attribute_Image(Field_Attribute a) { return Upper(std::string("Attr_") + Attribute_Names[a]); }

std::int32_t Get_Fields_First(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) < Nbr_Kinds);
  // Kind 0 starts at entry 0. Every other kind starts right after its predecessor's last entry.
  return kind == 0 ? 0 : Kind_Fields_Last[kind - 1] + 1;
}

std::int32_t Get_Fields_Last(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) < Nbr_Kinds);
  return Kind_Fields_Last[kind];
}

std::span<const Node_Field> Get_Fields(Iir_Kind kind) {
  std::int32_t first = Get_Fields_First(kind);
  std::int32_t last = Get_Fields_Last(kind);
  // Length last − first + 1, which is 0 for a kind without fields.
  return std::span<const Node_Field>(Kind_Fields.data() + first, static_cast<std::size_t>(last - first + 1));
}

Node_Field Get_Kind_Field(std::int32_t index) {
  HDL_CHECK(index >= 0 && index < Nbr_Kind_Fields);
  return Kind_Fields[static_cast<std::size_t>(index)];
}

// The value-type check comes before the cast, so the accessor is only ever called through its real
// signature.
#define FIELD_TYPE(N, Name)                                                                   \
  Nodes::Field_Types::Name Get_##Name(Iir n, Node_Field f) {                                  \
    Check_Field(f);                                                                           \
    HDL_ASSERT_MSG(Fields[f].type == Type_##Name, "field of another type");                   \
    return reinterpret_cast<Nodes::Field_Types::Name (*)(Iir)>(Accessors[f].get)(n);          \
  }                                                                                           \
  void Set_##Name(Iir n, Node_Field f, Nodes::Field_Types::Name v) {                          \
    Check_Field(f);                                                                           \
    HDL_ASSERT_MSG(Fields[f].type == Type_##Name, "field of another type");                   \
    reinterpret_cast<void (*)(Iir, Nodes::Field_Types::Name)>(Accessors[f].set)(n, v);        \
  }
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE

namespace {
template <class T>
std::int64_t To_I64(T v) {
  return static_cast<std::int64_t>(v);
}
// An Fp64 value is carried as its bit pattern, not converted. For example, 1.0 does not become 1,
// and Set_Field_From_Int64 restores the exact double.
template <>
std::int64_t To_I64<double>(double v) {
  std::int64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
template <class T>
T From_I64(std::int64_t v) {
  return static_cast<T>(v);
}
template <>
double From_I64<double>(std::int64_t v) {
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
}  // namespace

std::int64_t Get_Field_As_Int64(Iir n, Node_Field f) {
  Check_Field(f);
  switch (Fields[f].type) {
#define FIELD_TYPE(N, Name) \
  case Type_##Name:         \
    return To_I64(Get_##Name(n, f));
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE
  }
  // Reached only if the field's type matches no case of the switch.
  return 0;
}

void Set_Field_From_Int64(Iir n, Node_Field f, std::int64_t v) {
  Check_Field(f);
  switch (Fields[f].type) {
#define FIELD_TYPE(N, Name)                                    \
  case Type_##Name:                                            \
    Set_##Name(n, f, From_I64<Nodes::Field_Types::Name>(v));   \
    return;
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE
  }
}

}  // namespace Vhdl::Nodes_Meta
