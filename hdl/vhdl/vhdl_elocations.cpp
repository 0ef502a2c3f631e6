/*
 * Keeps extra source locations of nodes in two growing tables. Index_Table maps a node number to
 * the start of its block in Location_Table, and 0 means the node has no block. elocations.def
 * gives each kind its block size (the format) and the set of fields it has, and gives each field a
 * fixed slot inside the block. Initialize must run first; Create_Elocations then allocates a
 * node's block, and only after that may the generated Get/Set functions be used for fields the
 * kind has. A free hook clears a node's index when the node is freed.
 */
#include "vhdl/vhdl_elocations.h"

#include <array>

#include "common/tables.h"

namespace Vhdl::Elocations_Meta {
namespace {

using namespace Vhdl::Nodes;

// Size of the Fields array, which the ELOC_FIELD entries of elocations.def fill in the order they
// appear.
constexpr int Nbr_Eloc_Fields = 16;

struct Field_Info {
  const char* name;
  int slot;
};
constexpr Field_Info Fields[Nbr_Eloc_Fields] = {
#define ELOC_FIELD(N, Name, Slot) {#Name "_Location", Slot},
#define ELOC_KIND(Kind, Slots, Flds)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND
};

struct Kind_Info {
  std::uint8_t slots;
  std::uint16_t fields;
};

// Builds the per-kind table at compile time. Kinds that elocations.def does not list stay zeroed,
// which means Format_None and no fields. F(Name) turns a field name into its bit in the kind's
// field mask.
constexpr std::array<Kind_Info, Iir_Kind_Last + 1> Make_Kinds() {
  std::array<Kind_Info, Iir_Kind_Last + 1> t{};
#define F(Name) (1u << Field_##Name##_Location)
#define ELOC_FIELD(N, Name, Slot)
#define ELOC_KIND(Kind, Slots, Flds) t[Iir_Kind_##Kind] = Kind_Info{Slots, static_cast<std::uint16_t>(Flds)};
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND
#undef F
  return t;
}
constexpr std::array<Kind_Info, Iir_Kind_Last + 1> Kinds = Make_Kinds();

}  // namespace

// Lower-cases only ASCII capital letters, so a name such as "X_Location" becomes "x_location".
std::string Get_Field_Image(Elocations_Field f) {
  HDL_CHECK(static_cast<int>(f) < Nbr_Eloc_Fields);
  std::string s = Fields[f].name;
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

Format_Type Get_Format(Iir_Kind kind) {
  HDL_CHECK(static_cast<int>(kind) <= Iir_Kind_Last);
  return static_cast<Format_Type>(Kinds[kind].slots);
}

bool Has_Field(Iir_Kind kind, Elocations_Field f) {
  HDL_CHECK(static_cast<int>(kind) <= Iir_Kind_Last);
  // Tests bit f of the kind's field mask.
  return (Kinds[kind].fields >> f) & 1;
}

// Returns the field's offset inside a node's block.
int Field_Slot(Elocations_Field f) { return Fields[f].slot; }

// Dispatches to the generated accessor for f. That accessor checks the node and the kind through
// Slot_Index.
Types::Location_Type Get_Location_Type(Iir n, Elocations_Field f) {
  switch (f) {
#define ELOC_FIELD(N, Name, Slot) \
  case Field_##Name##_Location:   \
    return Elocations::Get_##Name##_Location(n);
#define ELOC_KIND(Kind, Slots, Flds)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND
  }
  // Reached only when f matches no field in elocations.def.
  HDL_INTERNAL_ERROR("bad location field");
}

void Set_Location_Type(Iir n, Elocations_Field f, Types::Location_Type loc) {
  switch (f) {
#define ELOC_FIELD(N, Name, Slot) \
  case Field_##Name##_Location:   \
    return Elocations::Set_##Name##_Location(n, loc);
#define ELOC_KIND(Kind, Slots, Flds)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND
  }
  HDL_INTERNAL_ERROR("bad location field");
}

}  // namespace Vhdl::Elocations_Meta

namespace Vhdl::Elocations {
namespace {

using namespace Vhdl::Nodes;
using Elocations_Meta::Elocations_Field;

// Index_Table is indexed by node number and holds block starts. Location_Table holds the blocks of
// location slots.
Tables::Table<std::uint32_t, Iir, 2, 1024> Index_Table;
Tables::Table<Location_Type, std::uint32_t, 2, 1024> Location_Table;
bool Hook_Registered = false;

// A node beyond the end of the index table never received a block, so there is nothing to clear.
void Free_Hook(Iir n) {
  if (n <= Index_Table.Last()) Index_Table[n] = 0;
}

// Computes the Location_Table index of field f for node n as the start of its block plus the
// field's slot. Throws Assert_Failure, naming the accessor, for a null node or for a kind without
// that field, and asserts that Create_Elocations was called for the node.
std::uint32_t Slot_Index(Iir n, Elocations_Field f, const char* name) {
  if (n == Null_Iir) throw Types::Assert_Failure(std::string(name) + ": null node", __FILE__, __LINE__);
  if (!Elocations_Meta::Has_Field(Get_Kind(n), f))
    throw Types::Assert_Failure(std::string("no field ") + name, __FILE__, __LINE__);
  HDL_ASSERT(n <= Index_Table.Last());
  std::uint32_t idx = Index_Table[n];
  HDL_ASSERT_MSG(idx != 0, "extra locations of the node were not created");
  return idx + static_cast<std::uint32_t>(Elocations_Meta::Field_Slot(f));
}

}  // namespace

// Resets both tables. The free hook is registered only once, even if Initialize runs again.
void Initialize() {
  Index_Table.Init();
  Location_Table.Init();
  if (!Hook_Registered) {
    Nodes::Register_Free_Hook(Free_Hook);
    Hook_Registered = true;
  }
}

void Create_Elocations(Iir n) {
  Elocations_Meta::Format_Type fmt = Elocations_Meta::Get_Format(Get_Kind(n));
  HDL_ASSERT(fmt != Elocations_Meta::Format_None);
  // Grows the index table up to n and zeroes the new entries, so the nodes in between read as
  // having no block.
  if (n > Index_Table.Last()) {
    Iir old = Index_Table.Last();
    Index_Table.Set_Last(n);
    for (Iir i = old + 1; i <= n; i++) Index_Table[i] = 0;
  }
  // A node may receive its block only once.
  HDL_ASSERT(Index_Table[n] == 0);
  // The block size equals the format number, so Format_L3 allocates 3 slots. Every slot starts as
  // No_Location.
  std::uint32_t idx = Location_Table.Allocate(static_cast<std::uint32_t>(fmt));
  Index_Table[n] = idx;
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(fmt); k++) Location_Table[idx + k] = Types::No_Location;
}

// Generates a getter and a setter for each field. Both go through Slot_Index and so share its
// checks.
#define ELOC_FIELD(N, Name, Slot)                                                                   \
  Location_Type Get_##Name##_Location(Iir n) {                                                     \
    return Location_Table[Slot_Index(n, Elocations_Meta::Field_##Name##_Location, #Name "_Location")]; \
  }                                                                                                \
  void Set_##Name##_Location(Iir n, Location_Type loc) {                                            \
    Location_Table[Slot_Index(n, Elocations_Meta::Field_##Name##_Location, #Name "_Location")] = loc;  \
  }
#define ELOC_KIND(Kind, Slots, Flds)
#include "vhdl/elocations.def"
#undef ELOC_FIELD
#undef ELOC_KIND

}  // namespace Vhdl::Elocations
