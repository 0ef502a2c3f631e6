#include "vhdl/libraries.h"

#include <vector>

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/name_table.h"
#include "common/std_names.h"

namespace Libraries {

Name_Id Work_Library_Name = 0;
Name_Id Local_Directory = 0;
Name_Id Work_Directory = 0;
Iir Work_Library = 0;
Iir Std_Library = 0;
Location_Type Library_Location = 0;
Location_Type Command_Line_Location = 0;

namespace {
std::vector<Name_Id> Search_Paths;
Iir Libraries_Chain = 0;
Iir Libraries_Chain_Last = 0;
}  // namespace

void Initialize() {
  Search_Paths.clear();
  Search_Paths.reserve(4);
  Name_Id empty = Name_Table::Get_Identifier("");
  Search_Paths.push_back(empty);
  Local_Directory = empty;
  Work_Directory = empty;
  Libraries_Chain = Libraries_Chain_Last = 0;
  Std_Library = 0;
  Work_Library = 0;
  Work_Library_Name = Std_Names::Name_Work;
  Library_Location =
      Files_Map::Source_File_To_Location(Files_Map::Create_Virtual_Source_File(Name_Table::Get_Identifier("*libraries*")));
  Command_Line_Location = Files_Map::Source_File_To_Location(
      Files_Map::Create_Virtual_Source_File(Name_Table::Get_Identifier("*command line*")));
}

void Finalize() { std::vector<Name_Id>().swap(Search_Paths); }

Name_Id Path_To_Name(std::string_view path) {
  std::string p(path);
  if (p.empty() || p.back() != Filesystem::Get_Directory_Separator()) p.push_back(Filesystem::Get_Directory_Separator());
  return Name_Table::Get_Identifier(p);
}

void Add_Library_Path(std::string_view path) {
  if (path.empty()) return;
  Search_Paths.push_back(Path_To_Name(path));
}

int Get_Nbr_Search_Paths() { return static_cast<int>(Search_Paths.size()); }

Name_Id Get_Search_Path(int index) {
  HDL_CHECK(index >= 1 && index <= Get_Nbr_Search_Paths());
  return Search_Paths[static_cast<std::size_t>(index - 1)];
}

void Set_Work_Library_Path(std::string_view path) {
  if (path == "." || path.empty()) {
    Work_Directory = Local_Directory;
    return;
  }
  Work_Directory = Path_To_Name(path);
  if (!Filesystem::Is_Directory(Name_Table::Image(Work_Directory)) &&
      Errorout::Is_Warning_Enabled(Errorout::Warnid_Library))
    Errorout::Warning_Msg_Option(Errorout::Warnid_Library,
                                 "directory '" + std::string(path) + "' set by --workdir= does not exist");
}

Name_Id Decode_Work_Option(std::string_view opt) {
  std::string_view name = opt.substr(7);
  // TODO
  return Name_Table::Get_Identifier(name);
}

}  // namespace Libraries
