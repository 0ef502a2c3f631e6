/*
 * Keeps the design libraries of a run in file-scope state: the search path, the work library name
 * and directory, and a chain of library nodes in load order. Initialize must run first; it resets
 * that state, makes the empty name (the current directory) search path 1, and creates the virtual
 * source files whose locations are given to library nodes and command-line messages.
 * Load_Std_Library then expects an empty chain and puts std first, and Load_Work_Library finds or
 * creates the work library. Find_Library looks libraries up by name, and Get_Library also creates
 * and loads a missing one. Reading and writing index files goes through Load_Library and
 * Save_Library.
 */
#include "vhdl/libraries.h"

#include <vector>

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/std_names.h"
#include "vhdl/libraries_internal.h"
#include "vhdl/vhdl_chars.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Libraries {

using namespace Vhdl::Nodes;

Name_Id Work_Library_Name = 0;
Name_Id Local_Directory = 0;
Name_Id Work_Directory = 0;
Iir Work_Library = 0;
Iir Std_Library = 0;
Location_Type Library_Location = 0;
Location_Type Command_Line_Location = 0;
Iir Obsolete_Units_Chain = 0;

namespace {
std::vector<Name_Id> Search_Paths;
// Head and tail of the library chain; the tail lets Sub_Chain_Append add at the end without
// walking the chain, so libraries keep their load order.
Iir Libraries_Chain = 0;
Iir Libraries_Chain_Last = 0;

void Append_Library(Iir lib) {
  Vhdl::Utils::Sub_Chain_Append(Libraries_Chain, Libraries_Chain_Last, lib);
}

// A library created with Null_Identifier as its directory has not been located; Load_Library then
// searches the search paths for its index.
Iir Create_Library(Name_Id id, Name_Id dir) {
  Iir lib = Create_Iir(Iir_Kind_Library_Declaration);
  Set_Location(lib, Library_Location);
  Set_Identifier(lib, id);
  Set_Library_Directory(lib, dir);
  return lib;
}
}  // namespace

void Initialize() {
  Search_Paths.clear();
  Search_Paths.reserve(4);
  // The empty name stands for the current directory: it is search path 1 and the default for both
  // the local and the work directory.
  Name_Id empty = Name_Table::Get_Identifier("");
  Search_Paths.push_back(empty);
  Local_Directory = empty;
  Work_Directory = empty;
  Libraries_Chain = Libraries_Chain_Last = 0;
  Std_Library = 0;
  Work_Library = 0;
  Obsolete_Units_Chain = 0;
  Work_Library_Name = Std_Names::Name_Work;
  Internal::Reset_Unit_Table();
  Library_Location = Files_Map::Source_File_To_Location(
      Files_Map::Create_Virtual_Source_File(Name_Table::Get_Identifier("*libraries*")));
  Command_Line_Location = Files_Map::Source_File_To_Location(
      Files_Map::Create_Virtual_Source_File(Name_Table::Get_Identifier("*command line*")));
}

// Swapping with an empty vector frees the storage, which clear alone would keep.
void Finalize() { std::vector<Name_Id>().swap(Search_Paths); }

// A separator is appended only when missing: with '/' as separator, "lib/x" and "lib/x/" both give
// "lib/x/".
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
  // Indices are 1-based, from 1 to Get_Nbr_Search_Paths.
  HDL_CHECK(index >= 1 && index <= Get_Nbr_Search_Paths());
  return Search_Paths[static_cast<std::size_t>(index - 1)];
}

void Set_Work_Library_Path(std::string_view path) {
  // An empty value means the current directory, as "." does.
  if (path == "." || path.empty()) {
    Work_Directory = Local_Directory;
    return;
  }
  Work_Directory = Path_To_Name(path);
  // The directory is kept even when it does not exist; only a warning follows, and only if that
  // warning class is enabled.
  if (!Filesystem::Is_Directory(Name_Table::Image(Work_Directory)) &&
      Errorout::Is_Warning_Enabled(Errorout::Warnid_Library))
    Errorout::Warning_Msg_Option(Errorout::Warnid_Library,
                                 "directory '" + std::string(path) + "' set by --workdir= does not exist");
}

Name_Id Decode_Work_Option(std::string_view opt) {
  // The first 7 characters, the length of "--work=", are skipped, so "--work=mylib" leaves
  // "mylib"; a true result from Convert_Identifier yields Null_Identifier instead of a name.
  std::string name(opt.substr(7));
  if (Vhdl::Chars::Convert_Identifier(name)) return Types::Null_Identifier;
  return Name_Table::Get_Identifier(name);
}

void Report_Library_Error(std::string_view msg) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Library, Errorout::No_Source_Coord, msg);
}

bool Load_Std_Library(bool build_standard) {
  // The chain must be empty, so std is always the first library.
  HDL_ASSERT(Libraries_Chain == Null_Iir);
  Flags::Create_Flag_String();
  Vhdl::Std_Package::Create_Fixed_Nodes();
  Iir lib = Create_Library(Std_Names::Name_Std, Types::Null_Identifier);
  Std_Library = lib;
  Append_Library(lib);
  if (build_standard) {
    Vhdl::Std_Package::Create_Standard_Package(lib);
    // STANDARD is entered into the unit table before the index is read but linked into the design
    // file chain only afterwards, because Load_Library requires that chain to be empty.
    Insert_Unit_Hash(Vhdl::Std_Package::Std_Standard_Unit);
  }
  // When std itself is bootstrapped as the work library, its index is read from the work directory
  // instead of being searched for.
  if (Flags::Bootstrap && Work_Library_Name == Std_Names::Name_Std) Set_Library_Directory(lib, Work_Directory);
  // Outside bootstrap a missing std index fails the call; in bootstrap std may start without one.
  if (!Load_Library(lib) && !Flags::Bootstrap) {
    Errorout::Error_Msg_Option("cannot find \"std\" library");
    return false;
  }
  if (build_standard) {
    // Package STANDARD heads the library's design files.
    Location_Copy(lib, Vhdl::Std_Package::Standard_Package);
    Set_Chain(Vhdl::Std_Package::Std_Standard_File, Get_Design_File_Chain(lib));
    Set_Design_File_Chain(lib, Vhdl::Std_Package::Std_Standard_File);
    Set_Parent(Vhdl::Std_Package::Std_Standard_File, lib);
  }
  Set_Visible_Flag(lib, true);
  return true;
}

void Load_Work_Library(bool empty) {
  if (Work_Library_Name == Std_Names::Name_Std) {
    if (!Flags::Bootstrap) {
      Errorout::Error_Msg_Option("the WORK library cannot be STD");
      throw Options::Option_Error();
    }
    // A work library named std is allowed only in bootstrap, and then shares the std node.
    Work_Library = Std_Library;
  } else {
    for (Iir lib = Libraries_Chain; lib != Null_Iir; lib = Get_Chain(lib))
      if (Get_Identifier(lib) == Work_Library_Name) {
        // A library of that name already loaded, for example by Get_Library, becomes the work
        // library and is not loaded again.
        Work_Library = lib;
        return;
      }
    Iir lib = Create_Library(Work_Library_Name, Work_Directory);
    Work_Library = lib;
    // With empty set no index is read and the date is set to 10, the value Load_Library gives a
    // library that has no index.
    if (empty)
      Set_Date(lib, 10);
    else
      Load_Library(lib);
    Append_Library(lib);
  }
  Set_Visible_Flag(Work_Library, true);
}

Iir Find_Library(Name_Id id) {
  // Both the word work and the work library's own name resolve to Work_Library, which stays null
  // until Load_Work_Library has run.
  if (id == Std_Names::Name_Work || id == Work_Library_Name) return Work_Library;
  for (Iir lib = Libraries_Chain; lib != Null_Iir; lib = Get_Chain(lib))
    if (Get_Identifier(lib) == id) return lib;
  return Null_Iir;
}

Iir Get_Library(Name_Id id, Location_Type loc, bool force) {
  Iir lib = Find_Library(id);
  if (lib != Null_Iir) return lib;
  // std is created by Load_Std_Library, so it is expected to have been found above.
  HDL_ASSERT(id != Std_Names::Name_Std);
  lib = Create_Library(id, Types::Null_Identifier);
  if (!Load_Library(lib) && !force)
    Vhdl::Errors::Error_Msg_Sem(loc, "cannot find resource library %i", {Errorout::Make_Earg_Id(id)});
  // The library is appended even when no index was found, so later lookups find it and the error
  // is reported once; force suppresses that error.
  Set_Visible_Flag(lib, true);
  Append_Library(lib);
  return lib;
}

Iir Get_Libraries_Chain() { return Libraries_Chain; }

// Save_Library writes into Work_Directory, whatever directory the library was loaded from.
void Save_Work_Library() { Save_Library(Work_Library); }

}  // namespace Libraries
