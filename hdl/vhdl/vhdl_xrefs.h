#pragma once
// Vhdl.Xrefs: where the source declares, uses, ends or completes each declaration, recorded
// while files are parsed and analysed when cross-references are asked for (Flags::Flag_Xref).

#include <cstdint>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Xrefs {

using Nodes::Iir;
using Types::Location_Type;

enum class Xref_Kind : std::uint8_t { Xref_Decl, Xref_Ref, Xref_End, Xref_Body, Xref_Keyword };
using Xref = std::int32_t;
constexpr Xref Bad_Xref = 0;

// Recording; each does nothing while cross-references are off.
void Xref_Decl(Iir decl);
void Xref_Ref(Iir name, Iir decl);
void Xref_Body(Iir bod, Iir spec);
void Xref_End(Location_Type loc, Iir decl);
void Xref_Keyword(Location_Type loc);
void Xref_Name(Iir name);

// The table: emptied to its null entry, sorted, searched and read by the driver.
void Init();
Xref Get_Last_Xref();
Location_Type Get_Xref_Location(Xref n);
Xref_Kind Get_Xref_Kind(Xref n);
Iir Get_Xref_Node(Xref n);
void Sort_By_Location();
void Sort_By_Node_Location();
Xref Find(Location_Type loc);
void Fix_End_Xrefs();

}  // namespace Vhdl::Xrefs
