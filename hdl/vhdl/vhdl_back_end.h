#pragma once
// Vhdl.Back_End: the 'FOREIGN attribute of a subprogram decoded for the back ends
// (a function of a shared library, or an intrinsic of the simulator).

#include <cstdint>
#include <string>

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Back_End {

enum Foreign_Kind_Type : std::uint8_t { Foreign_Unknown, Foreign_Vhpidirect, Foreign_Intrinsic };

struct Foreign_Info_Type {
  Foreign_Kind_Type Kind = Foreign_Unknown;
  char Library_Text[32] = {};
  std::uint32_t Library_Length = 0;
  char Subprogram_Text[64] = {};
  std::uint32_t Subprogram_Length = 0;

  std::string Library() const { return std::string(Library_Text, Library_Length); }
  std::string Subprogram() const { return std::string(Subprogram_Text, Subprogram_Length); }
};

// Checks a decoded value further; installed by a back end, null otherwise.
using Sem_Foreign_Hook_Type = void (*)(Nodes::Iir decl, const Foreign_Info_Type& info);
extern Sem_Foreign_Hook_Type Sem_Foreign_Hook;

// Decodes the 'FOREIGN value attached to DECL.
Foreign_Info_Type Translate_Foreign_Id(Nodes::Iir decl);
// Semantic check of a declaration carrying 'FOREIGN.
void Sem_Foreign(Nodes::Iir decl);

}  // namespace Vhdl::Back_End
