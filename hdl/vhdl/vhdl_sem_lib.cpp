// Parsing source files and re-parsing library units from their recorded position.

#include "vhdl/vhdl_sem_lib.h"

#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_scanner.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Sem_Lib {

using namespace Vhdl::Nodes;

namespace {

// An error at the reference to a unit, or from the library for a unit named on the
// command line (no reference location).
void Error_At(Types::Location_Type loc, std::string_view msg, const Errorout::Earg_Arr& args) {
  // A unit named on the command line has no source location, so the message is reported for the
  // library without coordinates.
  if (loc == Types::No_Location)
    Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Library, Errorout::No_Source_Coord, msg, args);
  else
    Errors::Error_Msg_Sem(loc, msg, args);
}

}  // namespace

// The scanner is opened on file and closed again on both return paths. A file with encoding errors
// is not parsed.
Iir Parse_File(Types::Source_File_Entry file) {
  Scanner::Set_File(file);
  if (Scanner::Detect_Encoding_Errors()) {
    Scanner::Close_File();
    return Null_Iir;
  }
  Iir res = Parse::Parse_Design_File();
  Scanner::Close_File();
  if (res != Null_Iir) {
    // The new design file belongs to the work library and records its file name and source entry,
    // so its units can later be reloaded from that source.
    Set_Parent(res, Libraries::Work_Library);
    Set_Design_File_Filename(res, Files_Map::Get_File_Name(file));
    Set_Design_File_Source(res, file);
  }
  return res;
}

Iir Load_File(Types::Name_Id name) {
  Types::Source_File_Entry file = Files_Map::Read_Source_File(Libraries::Local_Directory, name);
  // The file is looked up only in the library's local directory.
  if (file == Types::No_Source_File_Entry) {
    Errorout::Error_Msg_Option("cannot open " + Name_Table::Image(name));
    return Null_Iir;
  }
  return Parse_File(file);
}

// unit must still be in the on-disk state. Its recorded position is used to re-scan only this
// unit, and the result replaces the library unit in place, so references to unit stay valid.
void Load_Parse_Design_Unit(Iir unit, Types::Location_Type loc) {
  HDL_ASSERT(Get_Date_State(unit) == Date_Disk);
  Iir file = Get_Design_File(unit);
  Types::Source_File_Entry src = Get_Design_File_Source(file);
  // The source is read only once per design file; later units of the same file reuse the stored
  // entry.
  if (src == Types::No_Source_File_Entry) {
    src = Files_Map::Read_Source_File(Get_Design_File_Directory(file), Get_Design_File_Filename(file));
    if (src == Types::No_Source_File_Entry) {
      // The index names a source that is gone: say which file.
      Error_At(loc, "cannot load %n: file %i not found",
               {Errors::Make_Earg_Vhdl_Node(Get_Library_Unit(unit)), Errorout::Make_Earg_Id(Get_Design_File_Filename(file))});
      throw Errorout::Compilation_Error();
    }
    Set_Design_File_Source(file, src);
    const Types::File_Checksum_Id recorded = Get_File_Checksum(file);
    // Without a recorded checksum, no comparison is made. A mismatch means the recorded positions
    // may no longer match the text.
    if (recorded != Types::No_File_Checksum_Id && !Files_Map::Is_Eq_Checksum(recorded, Files_Map::Get_File_Checksum(src))) {
      Error_At(loc, "file %i has changed and must be reanalysed",
                            {Errorout::Make_Earg_Id(Get_Design_File_Filename(file))});
      throw Errorout::Compilation_Error();
    }
  }
  // A date of zero marks the unit as obsoleted, so it is not re-parsed.
  if (Get_Date(unit) == 0) {
    Error_At(loc, "%n has been obsoleted", {Errors::Make_Earg_Vhdl_Node(Get_Library_Unit(unit))});
    throw Errorout::Compilation_Error();
  }
  const std::int32_t line = Get_Design_Unit_Source_Line(unit);
  const std::int32_t col = Get_Design_Unit_Source_Col(unit);
  HDL_ASSERT(line > 0 && col >= 0);
  const Types::Source_Ptr pos = Get_Design_Unit_Source_Pos(unit);
  Scanner::Set_File(src);
  // Registering the unit's line start lets the scanner report correct line numbers even though it
  // starts in the middle of the file.
  Files_Map::File_Add_Line_Number(src, line, pos);
  Scanner::Set_Current_Position(pos + col);
  const bool gather = Flags::Flag_Gather_Comments;
  // Comment gathering is turned off during the re-parse and restored on both the normal and the
  // exception paths.
  Flags::Flag_Gather_Comments = false;
  Iir res;
  try {
    // Scan loads the first token, which Parse_Design_Unit expects to be ready.
    Scanner::Scan();
    res = Parse::Parse_Design_Unit();
  } catch (...) {
    // The file is closed and the flag restored before the exception is rethrown to the caller.
    Scanner::Close_File();
    Flags::Flag_Gather_Comments = gather;
    throw;
  }
  Scanner::Close_File();
  Flags::Flag_Gather_Comments = gather;
  // If parsing yields nothing, the caller gets Compilation_Error instead of a half-updated unit.
  if (res == Null_Iir) throw Errorout::Compilation_Error();

  // The re-parsed unit takes the place of the stub: same date, file and table entry.
  Set_Date_State(unit, Date_Parse);
  // The old library unit is freed before the new one is linked in. The new unit's back link then
  // points at the existing design unit.
  Utils::Free_Recursive(Get_Library_Unit(unit));
  Iir lib_unit = Get_Library_Unit(res);
  Set_Library_Unit(unit, lib_unit);
  Set_Design_Unit(lib_unit, unit);
  Set_Context_Items(unit, Get_Context_Items(res));
  for (Iir item = Get_Context_Items(unit); item != Null_Iir; item = Get_Chain(item)) Set_Parent(item, unit);
  Location_Copy(unit, res);
  Free_Dependence_List(unit);
  Set_Dependence_List(unit, Get_Dependence_List(res));
  // The list, items and library unit have been moved to unit, so res's links are cleared first and
  // nothing that now belongs to unit stays reachable from res when it is freed.
  Set_Dependence_List(res, Null_Iir_List);
  Set_Context_Items(res, Null_Iir);
  Set_Library_Unit(res, Null_Iir);
  Free_Iir(res);
}

// Entries are either entity aspects or design units; any other kind is reported through
// Error_Kind. The field is set to null at the end, so a second call returns at once.
void Free_Dependence_List(Iir unit) {
  const Iir_List list = Get_Dependence_List(unit);
  if (list == Null_Iir_List) return;
  for (Lists::Iterator it = Lists::Iterate(list); Lists::Is_Valid(it); Lists::Next(it)) {
    Iir el = Lists::Get_Element(it);
    switch (Get_Kind(el)) {
      case Iir_Kind_Entity_Aspect_Entity:
        // Entity aspects that name an architecture are freed recursively; those without one are
        // left as they are.
        if (Get_Architecture(el) != Null_Iir) Utils::Free_Recursive(el);
        break;
      // Design-unit entries are only referenced here and are not freed.
      case Iir_Kind_Design_Unit:
        break;
      default:
        Errors::Error_Kind("free_dependence_list", el);
    }
  }
  Lists::Destroy_List(list);
  Set_Dependence_List(unit, Null_Iir_List);
}

void Error_Outdated_Unit(Types::Location_Type loc, std::string_view msg, const Errorout::Earg_Arr& args) {
  // When outdated units are tolerated, the message is dropped entirely.
  if (Flags::Tolerate_Outdated_Units) return;
  Errors::Error_Msg_Sem(loc, msg, args);
}

}  // namespace Vhdl::Sem_Lib
