#pragma once
// Vhdl.Elocations: extra source locations of nodes (the positions of "is", "begin", "end",
// port maps, ":=" ...), kept in a side table so that nodes stay small when they are not
// wanted. Vhdl.Elocations_Meta describes the location fields for generic code.

#include <cstdint>
#include <string>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Elocations {

using Nodes::Iir;
using Types::Location_Type;

void Initialize();
void Create_Elocations(Iir n);

#define ELOC_FIELD(N, Name, Slot)            \
  Location_Type Get_##Name##_Location(Iir n); \
  void Set_##Name##_Location(Iir n, Location_Type loc);
#define ELOC_KIND(Kind, Slots, Fields)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND

}  // namespace Vhdl::Elocations

namespace Vhdl::Elocations_Meta {

enum Elocations_Field : std::uint8_t {
#define ELOC_FIELD(N, Name, Slot) Field_##Name##_Location = N,
#define ELOC_KIND(Kind, Slots, Fields)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND
};

enum Format_Type : std::uint8_t { Format_None, Format_L1, Format_L2, Format_L3, Format_L4, Format_L5, Format_L6 };

std::string Get_Field_Image(Elocations_Field f);
Types::Location_Type Get_Location_Type(Nodes::Iir n, Elocations_Field f);
void Set_Location_Type(Nodes::Iir n, Elocations_Field f, Types::Location_Type loc);
Format_Type Get_Format(Nodes::Iir_Kind kind);
bool Has_Field(Nodes::Iir_Kind kind, Elocations_Field f);
int Field_Slot(Elocations_Field f);

#define ELOC_FIELD(N, Name, Slot) \
  inline bool Has_##Name##_Location(Nodes::Iir_Kind k) { return Has_Field(k, Field_##Name##_Location); }
#define ELOC_KIND(Kind, Slots, Fields)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND

}  // namespace Vhdl::Elocations_Meta
