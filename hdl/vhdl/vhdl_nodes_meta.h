#pragma once
// Vhdl.Nodes_Meta: the catalogue of node kinds and fields (images, value types, ownership
// attributes, the fields of each kind in display order), the Has_<Field> predicates and
// the generic access to any field by its number. Generic walkers (dump, checker, copier)
// are written against this catalogue.

#include <cstdint>
#include <span>
#include <string>

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Nodes_Meta {

using Nodes::Iir;
using Nodes::Iir_Kind;

enum Node_Field : std::uint16_t {
#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) Field_##Name = N,
#include "vhdl/node_fields.def"
#undef NODE_FIELD
};
constexpr int Node_Field_Last = 393;
constexpr int Nbr_Fields = 394;
constexpr int Nbr_Kinds = 336;

enum Node_Field_Type : std::uint8_t {
#define FIELD_TYPE(N, Name) Type_##Name = N,
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE
};

enum Field_Attribute : std::uint8_t {
  Attr_None,
  Attr_Chain,
  Attr_Chain_Next,
  Attr_Forward_Ref,
  Attr_Maybe_Forward_Ref,
  Attr_Maybe_Ref,
  Attr_Of_Maybe_Ref,
  Attr_Of_Ref,
  Attr_Ref
};

// Short image of a kind ("design_file"), and its full upper-case image ("IIR_KIND_DESIGN_FILE").
std::string Get_Iir_Image(Iir_Kind kind);
std::string Get_Iir_Kind_Image(Iir_Kind kind);
std::string Get_Field_Image(Node_Field f);
Node_Field_Type Get_Field_Type(Node_Field f);
Field_Attribute Get_Field_Attribute(Node_Field f);
std::string Get_Type_Image(Node_Field_Type t);
// True when the field is kept in the second record of a node (Field6 .. Field12, State3),
// which only two-record kinds have.
bool Is_Second_Record_Field(Node_Field f);
std::string Get_Attribute_Image(Field_Attribute a);

// The fields of a kind, in display order.
std::span<const Node_Field> Get_Fields(Iir_Kind kind);
std::int32_t Get_Fields_First(Iir_Kind kind);
std::int32_t Get_Fields_Last(Iir_Kind kind);
Node_Field Get_Kind_Field(std::int32_t index);  // element of the table of all lists

// Membership bits of every field by kind (the predicates read them).
constexpr int Kind_Words = (Nbr_Kinds + 63) / 64;
extern const std::uint64_t Has_Field_Bits[Nbr_Fields][Kind_Words];
inline bool Has_Field(Node_Field f, Iir_Kind k) {
  return (Has_Field_Bits[f][k >> 6] >> (k & 63)) & 1;
}

#define NODE_FIELD(N, Name, Type, Attr, Place, Idx) \
  inline bool Has_##Name(Iir_Kind k) { return Has_Field(Field_##Name, k); }
#include "vhdl/node_fields.def"
#undef NODE_FIELD

// Generic access by field number, one pair per value type.
#define FIELD_TYPE(N, Name)                                             \
  Nodes::Field_Types::Name Get_##Name(Iir n, Node_Field f);             \
  void Set_##Name(Iir n, Node_Field f, Nodes::Field_Types::Name v);
#include "vhdl/node_field_types.def"
#undef FIELD_TYPE

// Value of any field as a 64-bit integer (booleans 0/1, enumerations their position,
// handles their number; an Fp64 field gives its bit pattern): for walkers and tests.
std::int64_t Get_Field_As_Int64(Iir n, Node_Field f);
void Set_Field_From_Int64(Iir n, Node_Field f, std::int64_t v);

}  // namespace Vhdl::Nodes_Meta
