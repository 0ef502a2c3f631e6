#pragma once
// Vhdl.Disp_Tree: debug dump of VHDL trees on the debug log, driven by the node catalogue:
// kind, identifier and number of each node, its location, then every field of its kind.

#include <string>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Disp_Tree {

using Nodes::Iir;

void Disp_Tree(Iir n, bool flat = false);
void Disp_Iir(Iir n, int indent, int depth);

std::string Image_Name_Id(Types::Name_Id id);
std::string Image_Boolean(bool b);
std::string Image_Iir_Staticness(Nodes::Iir_Staticness s);
std::string Image_Iir_Delay_Mechanism(Nodes::Iir_Delay_Mechanism d);
std::string Image_Iir_Force_Mode(Nodes::Iir_Force_Mode m);
std::string Image_Iir_Mode(Nodes::Iir_Mode m);
std::string Image_Iir_Signal_Kind(Nodes::Iir_Signal_Kind k);
std::string Image_Iir_Pure_State(Nodes::Iir_Pure_State p);
std::string Image_Iir_All_Sensitized(Nodes::Iir_All_Sensitized a);
std::string Image_Iir_Constraint(Nodes::Iir_Constraint c);
std::string Image_Date_State_Type(Nodes::Date_State_Type d);
std::string Image_Tri_State_Type(Nodes::Tri_State_Type t);
std::string Image_Time_Stamp_Id(Types::Time_Stamp_Id id);
std::string Image_File_Checksum_Id(Types::File_Checksum_Id id);
std::string Image_Location_Type(Types::Location_Type loc);
std::string Image_Direction_Type(Nodes::Direction_Type d);
std::string Image_Scalar_Size(Nodes::Scalar_Size s);
std::string Image_String8_Characters(Iir lit);

}  // namespace Vhdl::Disp_Tree
