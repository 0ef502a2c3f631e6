#pragma once
// Libraries: the design libraries of a run (search path, work library name and directory,
// the chain of loaded libraries), their index files and the table of design units.

#include <string>
#include <string_view>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Libraries {

using Types::Location_Type;
using Types::Name_Id;
using Vhdl::Nodes::Iir;

// Name of the work library ("work" unless --work= says otherwise).
extern Name_Id Work_Library_Name;
// The current directory as the libraries see it (the empty name).
extern Name_Id Local_Directory;
extern Name_Id Work_Directory;
extern Iir Work_Library;
extern Iir Std_Library;
extern Location_Type Library_Location;
extern Location_Type Command_Line_Location;

void Initialize();
void Finalize();

void Add_Library_Path(std::string_view path);
inline void Append_Search_Path(std::string_view path) { Add_Library_Path(path); }
int Get_Nbr_Search_Paths();
Name_Id Get_Search_Path(int index);
Name_Id Path_To_Name(std::string_view path);
void Set_Work_Library_Path(std::string_view path);
inline void Set_Work_Directory(std::string_view path) { Set_Work_Library_Path(path); }
Name_Id Decode_Work_Option(std::string_view opt);
inline Name_Id Decode_Work_Name(std::string_view opt) { return Decode_Work_Option(opt); }

}  // namespace Libraries
