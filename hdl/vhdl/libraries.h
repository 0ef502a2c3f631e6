#pragma once
// Libraries: the design libraries of a run. The search path along which library index
// files are found, the name and directory of the work library, the chain of loaded
// libraries (std first), the text index file of each library, and the table of design
// units of all loaded libraries with the updates made when units are analysed.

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
// Design units replaced by a new analysis, most recent first (linked through Chain).
extern Iir Obsolete_Units_Chain;

void Initialize();
void Finalize();

// Search path and work library settings.
void Add_Library_Path(std::string_view path);
inline void Append_Search_Path(std::string_view path) { Add_Library_Path(path); }
int Get_Nbr_Search_Paths();
Name_Id Get_Search_Path(int index);
Name_Id Path_To_Name(std::string_view path);
void Set_Work_Library_Path(std::string_view path);
inline void Set_Work_Directory(std::string_view path) { Set_Work_Library_Path(path); }
Name_Id Decode_Work_Option(std::string_view opt);
inline Name_Id Decode_Work_Name(std::string_view opt) { return Decode_Work_Option(opt); }

// Loading libraries.
bool Load_Std_Library(bool build_standard = false);
void Load_Work_Library(bool empty = false);
Iir Find_Library(Name_Id id);
Iir Get_Library(Name_Id id, Location_Type loc, bool force = false);
Iir Get_Libraries_Chain();
void Report_Library_Error(std::string_view msg);

// Index files.
std::string Library_File_Name(Iir library);
bool Load_Library(Iir library);
void Save_Library(Iir library);
void Save_Work_Library();

// Design unit table and library updates.
std::uint32_t Unit_Hash_Key(Iir unit);
void Insert_Unit_Hash(Iir unit);
void Remove_Unit_Hash(Iir unit);
Iir Find_Primary_Unit(Iir library, Name_Id name);
Iir Find_Secondary_Unit(Iir primary, Name_Id name);
Iir Find_Design_Unit(Iir n);
Iir Find_Unique_Entity(Name_Id name);
Iir Get_Latest_Architecture(Iir entity);
Iir Find_Design_File(Iir library, Name_Id name);
void Add_Unit_To_Work_Library(Iir unit, bool keep_obsolete = true);
void Add_File_To_Work_Library(Iir& file);
void Remove_Design_File(Iir file);
void Obsolete_Unit_And_Dependents(Iir unit);
void Free_Unit_Stub(Iir unit);

}  // namespace Libraries
