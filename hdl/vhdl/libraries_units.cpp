// The table of design units of all loaded libraries, the lookups on it, and the updates of
// the work library when units are analysed (replacement, obsolescence, design files).

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/libraries.h"
#include "vhdl/libraries_internal.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_utils.h"

namespace Libraries {

using namespace Vhdl::Nodes;
using Vhdl::Errors::Make_Earg_Vhdl_Node;

namespace {
// Bucket count; a key is a name identifier reduced modulo 127.
constexpr std::uint32_t Unit_Hash_Length = 127;
// One table shared by all loaded libraries, holding design units and foreign modules linked
// through their Hash_Chain field, newest first in each bucket.
Iir Unit_Hash_Table[Unit_Hash_Length];
// The design file last found or created by Add_Unit_To_Work_Library, tried before scanning the
// work library's files; Remove_Design_File and Reset_Unit_Table clear it.
Iir Recent_Design_File = Null_Iir;

// The library unit of a table entry (a foreign module stands for itself).
Iir Entry_Unit(Iir e) { return Get_Kind(e) == Iir_Kind_Foreign_Module ? e : Get_Library_Unit(e); }

// A foreign module reaches its library through its parent file, a design unit through its design
// file; an entry not yet in a file gives Null_Iir.
Iir Entry_Library(Iir e) {
  Iir file = Get_Kind(e) == Iir_Kind_Foreign_Module ? Get_Parent(e) : Get_Design_File(e);
  return file == Null_Iir ? Null_Iir : Vhdl::Nodes::Get_Library(file);
}

Iir& Bucket(Iir unit) { return Unit_Hash_Table[Unit_Hash_Key(unit)]; }

// Does E (an element of a dependence list) designate the design unit X?
bool Is_Design_Unit(Iir e, Iir x) {
  switch (Get_Kind(e)) {
    case Iir_Kind_Design_Unit:
      return e == x;
    // Matches only an architecture X with the aspect's architecture name, whose entity name
    // matches the aspect's entity and whose library is that entity's library; an aspect without an
    // architecture never matches.
    case Iir_Kind_Entity_Aspect_Entity: {
      Iir lu = Get_Library_Unit(x);
      if (Get_Kind(lu) != Iir_Kind_Architecture_Body) return false;
      Iir arch = Get_Architecture(e);
      if (arch == Null_Iir || Get_Identifier(arch) != Get_Identifier(lu)) return false;
      Iir ent = Vhdl::Utils::Get_Entity(e);
      return ent != Null_Iir && Get_Identifier(ent) == Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lu) &&
             Vhdl::Nodes::Get_Library(Get_Design_File(Get_Design_Unit(ent))) == Vhdl::Nodes::Get_Library(Get_Design_File(x));
    }
    // The prefix is compared by identifier with the name of X's library, so work.p matches only
    // when the work library is named work; architectures never match.
    case Iir_Kind_Selected_Name: {
      Iir lu = Get_Library_Unit(x);
      Iir prefix = Get_Prefix(e);
      return Get_Identifier(prefix) == Get_Identifier(Vhdl::Nodes::Get_Library(Get_Design_File(x))) &&
             Get_Kind(lu) != Iir_Kind_Architecture_Body && Get_Identifier(e) == Get_Identifier(lu);
    }
    default:
      Vhdl::Errors::Error_Kind("is_design_unit", e);
  }
}

// Are two library units the same unit for replacement purposes?
bool Same_Unit(Iir old_unit, Iir new_unit) {
  // Callers have already matched identifiers; this separates units that share a name yet coexist.
  // Package q against package body q gives false, two architectures compare their entity names,
  // and package e against entity e gives true, so the entity replaces the package.
  Iir_Kind ko = Get_Kind(old_unit), kn = Get_Kind(new_unit);
  bool po = ko == Iir_Kind_Package_Declaration, pn = kn == Iir_Kind_Package_Declaration;
  bool bo = ko == Iir_Kind_Package_Body, bn = kn == Iir_Kind_Package_Body;
  if ((po && bn) || (bo && pn)) return false;
  bool ao = ko == Iir_Kind_Architecture_Body, an = kn == Iir_Kind_Architecture_Body;
  if (ao && an)
    return Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(old_unit) ==
           Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(new_unit);
  if (ao != an) return false;
  return true;
}

// Moves the file's last pointer back to the predecessor (Null_Iir if UNIT was alone) and clears
// UNIT's chain, which Push_Obsolete and Add_Unit_To_Work_Library rely on.
void Remove_From_File(Iir unit) {
  Iir file = Get_Design_File(unit);
  Iir prev = Null_Iir;
  for (Iir u = Get_First_Design_Unit(file); u != Null_Iir; prev = u, u = Get_Chain(u)) {
    if (u != unit) continue;
    if (prev == Null_Iir)
      Set_First_Design_Unit(file, Get_Chain(u));
    else
      Set_Chain(prev, Get_Chain(u));
    if (Get_Last_Design_Unit(file) == unit) Set_Last_Design_Unit(file, prev);
    Set_Chain(unit, Null_Iir);
    return;
  }
  HDL_INTERNAL_ERROR("design unit not found in its design file");
}

// Reuses the Chain field, so UNIT must already be out of its file's chain; loops over a chain save
// the successor before calling this.
void Push_Obsolete(Iir unit) {
  Set_Chain(unit, Obsolete_Units_Chain);
  Obsolete_Units_Chain = unit;
}

}  // namespace

namespace Internal {
// Clears only the bucket heads and the cached file; the nodes they pointed to are neither freed
// nor unlinked.
void Reset_Unit_Table() {
  for (Iir& b : Unit_Hash_Table) b = Null_Iir;
  Recent_Design_File = Null_Iir;
}
}  // namespace Internal

// Architectures hash by their entity's name, so an entity and all its architectures share a
// bucket, which Find_Secondary_Unit relies on. Example: with entity identifier 300, the entity and
// each architecture go to bucket 300 % 127 = 46.
std::uint32_t Unit_Hash_Key(Iir unit) {
  Name_Id key;
  if (Get_Kind(unit) == Iir_Kind_Foreign_Module) {
    key = Get_Identifier(unit);
  } else {
    Iir lu = Get_Library_Unit(unit);
    Iir_Kind k = Get_Kind(lu);
    HDL_CHECK(k >= Iir_Kind_Foreign_Module && k <= Iir_Kind_Architecture_Body);
    key = k == Iir_Kind_Architecture_Body ? Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lu) : Get_Identifier(lu);
  }
  return static_cast<std::uint32_t>(key) % Unit_Hash_Length;
}

void Insert_Unit_Hash(Iir unit) {
  Iir& head = Bucket(unit);
  Set_Hash_Chain(unit, head);
  head = unit;
}

void Remove_Unit_Hash(Iir unit) {
  Iir& head = Bucket(unit);
  Iir prev = Null_Iir;
  for (Iir e = head; e != Null_Iir; prev = e, e = Get_Hash_Chain(e)) {
    if (e != unit) continue;
    if (prev == Null_Iir)
      head = Get_Hash_Chain(e);
    else
      Set_Hash_Chain(prev, Get_Hash_Chain(e));
    return;
  }
  HDL_INTERNAL_ERROR("design unit not in the unit table");
}

// Hashing NAME directly equals Unit_Hash_Key of a primary unit; architectures sharing the bucket
// fail the kind test, and entries of other libraries fail the library test.
Iir Find_Primary_Unit(Iir library, Name_Id name) {
  for (Iir e = Unit_Hash_Table[static_cast<std::uint32_t>(name) % Unit_Hash_Length]; e != Null_Iir; e = Get_Hash_Chain(e)) {
    Iir lu = Entry_Unit(e);
    if (Get_Identifier(e) == name && Entry_Library(e) == library && Vhdl::Utils::Is_Primary_Unit_Kind(Get_Kind(lu)))
      return e;
  }
  return Null_Iir;
}

// With a null NAME it finds the package body named like PRIMARY, otherwise the architecture NAME
// of that entity; foreign modules and entries of other libraries are skipped.
Iir Find_Secondary_Unit(Iir primary, Name_Id name) {
  Iir lib = Entry_Library(primary);
  Name_Id key = Get_Identifier(Entry_Unit(primary));
  for (Iir e = Unit_Hash_Table[static_cast<std::uint32_t>(key) % Unit_Hash_Length]; e != Null_Iir; e = Get_Hash_Chain(e)) {
    if (Get_Kind(e) == Iir_Kind_Foreign_Module || Entry_Library(e) != lib) continue;
    Iir lu = Get_Library_Unit(e);
    switch (Get_Kind(lu)) {
      case Iir_Kind_Package_Body:
        if (name == Types::Null_Identifier && Get_Identifier(lu) == key) return e;
        break;
      case Iir_Kind_Architecture_Body:
        if (Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lu) == key && Get_Identifier(lu) == name) return e;
        break;
      default:
        break;
    }
  }
  return Null_Iir;
}

Iir Find_Design_Unit(Iir n) {
  switch (Get_Kind(n)) {
    case Iir_Kind_Design_Unit:
    case Iir_Kind_Foreign_Module:
      return n;
    case Iir_Kind_Entity_Aspect_Entity: {
      Iir ent = Vhdl::Utils::Get_Entity(n);
      if (ent == Null_Iir) return Null_Iir;
      Iir arch = Get_Architecture(n);
      // A missing architecture passes the null identifier, which Find_Secondary_Unit matches only
      // against package bodies.
      return Find_Secondary_Unit(Get_Design_Unit(ent), arch == Null_Iir ? Types::Null_Identifier : Get_Identifier(arch));
    }
    case Iir_Kind_Selected_Name: {
      Iir lib = Get_Library(Get_Identifier(Get_Prefix(n)), Get_Location(n), false);
      return Find_Primary_Unit(lib, Get_Identifier(n));
    }
    default:
      Vhdl::Errors::Error_Kind("find_design_unit", n);
  }
}

// Searches all loaded libraries; returns Null_Iir both when no entity or foreign module is named
// NAME and when two or more are.
Iir Find_Unique_Entity(Name_Id name) {
  Iir res = Null_Iir;
  for (Iir e = Unit_Hash_Table[static_cast<std::uint32_t>(name) % Unit_Hash_Length]; e != Null_Iir; e = Get_Hash_Chain(e)) {
    Iir lu = Entry_Unit(e);
    Iir_Kind k = Get_Kind(lu);
    if (Get_Identifier(e) != name || (k != Iir_Kind_Entity_Declaration && k != Iir_Kind_Foreign_Module)) continue;
    if (res != Null_Iir) return Null_Iir;
    res = e;
  }
  return res;
}

// Scans the files of the entity's library rather than the hash table; the strict comparison keeps,
// among equal dates, the architecture met first in file and unit order.
Iir Get_Latest_Architecture(Iir entity) {
  Iir lib = Entry_Library(Get_Design_Unit(entity));
  Name_Id ent_id = Get_Identifier(entity);
  Iir best = Null_Iir;
  for (Iir f = Get_Design_File_Chain(lib); f != Null_Iir; f = Get_Chain(f))
    for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u)) {
      if (Get_Kind(u) != Iir_Kind_Design_Unit) continue;
      Iir lu = Get_Library_Unit(u);
      if (Get_Kind(lu) != Iir_Kind_Architecture_Body ||
          Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lu) != ent_id)
        continue;
      if (best == Null_Iir || Get_Date(u) > Get_Date(best)) best = u;
    }
  return best == Null_Iir ? Null_Iir : Get_Library_Unit(best);
}

Iir Find_Design_File(Iir library, Name_Id name) {
  for (Iir f = Get_Design_File_Chain(library); f != Null_Iir; f = Get_Chain(f))
    if (Get_Design_File_Filename(f) == name) return f;
  return Null_Iir;
}

// Setting the date to 0 first also ends the recursion: units at date 0 are skipped, so a cycle of
// dependences terminates. Every analysed unit of every library whose dependence list designates
// UNIT is then obsoleted in turn.
void Obsolete_Unit_And_Dependents(Iir unit) {
  Set_Date(unit, 0);
  for (Iir lib = Get_Libraries_Chain(); lib != Null_Iir; lib = Get_Chain(lib))
    for (Iir f = Get_Design_File_Chain(lib); f != Null_Iir; f = Get_Chain(f))
      for (Iir w = Get_First_Design_Unit(f); w != Null_Iir; w = Get_Chain(w)) {
        if (Get_Kind(w) != Iir_Kind_Design_Unit) continue;
        Iir_List deps = Get_Dependence_List(w);
        if (deps == Null_Iir_List || Get_Date(w) == 0) continue;
        HDL_ASSERT(Get_Date_State(w) == Date_Analyze);
        for (Vhdl::Lists::Iterator it = Vhdl::Lists::Iterate(deps); Vhdl::Lists::Is_Valid(it); Vhdl::Lists::Next(it)) {
          Iir e = Vhdl::Lists::Get_Element(it);
          if (!Is_Design_Unit(e, unit)) continue;
          // A dependence held by name is freed and its list element replaced by UNIT itself; one
          // match is enough, so the rest of the list is not examined.
          if (Get_Kind(e) != Iir_Kind_Design_Unit) {
            Vhdl::Utils::Free_Recursive(e);
            Vhdl::Lists::Set_Element(it, unit);
          }
          Obsolete_Unit_And_Dependents(w);
          break;
        }
      }
}

// Releases a stub's dependence list and library unit, and for an architecture its entity name and,
// recursively, its default configuration's stub; the design unit node remains, with a null library
// unit.
void Free_Unit_Stub(Iir unit) {
  Iir_List deps = Get_Dependence_List(unit);
  if (deps != Null_Iir_List) {
    Vhdl::Lists::Destroy_List(deps);
    Set_Dependence_List(unit, Null_Iir_List);
  }
  Iir lu = Get_Library_Unit(unit);
  if (lu == Null_Iir) return;
  if (Get_Kind(lu) == Iir_Kind_Architecture_Body) {
    Free_Iir(Get_Entity_Name(lu));
    Iir conf = Get_Default_Configuration_Declaration(lu);
    if (conf != Null_Iir) Free_Unit_Stub(conf);
  }
  Free_Iir(lu);
  Set_Library_Unit(unit, Null_Iir);
}

// Replaced units are unlinked from their file and pushed onto Obsolete_Units_Chain when
// KEEP_OBSOLETE is false, and always when their date state is Date_Disk.
void Add_Unit_To_Work_Library(Iir unit, bool keep_obsolete) {
  HDL_ASSERT(Get_Chain(unit) == Null_Iir);
  Iir new_unit;
  if (Get_Kind(unit) == Iir_Kind_Design_Unit) {
    HDL_ASSERT(Get_Date_State(unit) == Date_Extern);
    new_unit = Get_Library_Unit(unit);
    // A date of 6 takes the next value of the work library's counter, e.g. library date 10 gives
    // the unit 11 and the library 11; a date of 4 keeps its value and marks the unit parsed; any
    // other date is an internal error.
    switch (Get_Date(unit)) {
      case 6:
        Set_Date(Work_Library, Get_Date(Work_Library) + 1);
        Set_Date(unit, Get_Date(Work_Library));
        Set_Date_State(unit, Date_Analyze);
        break;
      case 4:
        Set_Date_State(unit, Date_Parse);
        break;
      default:
        HDL_INTERNAL_ERROR("add_unit_to_work_library: unexpected date");
    }
  } else if (Get_Kind(unit) == Iir_Kind_Foreign_Module) {
    new_unit = unit;
  } else {
    Vhdl::Errors::Error_Kind("add_unit_to_work_library", unit);
  }
  Iir src_file = Get_Kind(unit) == Iir_Kind_Foreign_Module ? Get_Parent(unit) : Get_Design_File(unit);
  Types::Source_File_Entry sfe = Get_Design_File_Source(src_file);
  Types::File_Checksum_Id checksum = sfe == 0 ? 0 : Files_Map::Get_File_Checksum(sfe);
  Name_Id fname = sfe == 0 ? Get_Design_File_Filename(src_file) : Files_Map::Get_File_Name(sfe);
  // With no source entry the checksum is 0 and the name comes from the design file node; relative
  // names are recorded against the home directory, absolute ones with a null directory, and files
  // below match on name and directory together.
  Name_Id fdir = Filesystem::Is_Absolute_Path(Name_Table::Image(fname)) ? Types::Null_Identifier
                                                                         : Files_Map::Get_Home_Directory();
  if (Get_Identifier(new_unit) == Types::Null_Identifier) {
    // With --force-analysis an erroneous unit may have no name: it is simply not entered.
    HDL_ASSERT_MSG(Flags::Flag_Force_Analysis, "unit without identifier");
    return;
  }
  // Replace units of the same name.
  Location_Type uloc = Get_Location(unit);
  Iir prev = Null_Iir;
  for (Iir a = Bucket(unit); a != Null_Iir;) {
    Iir next = Get_Hash_Chain(a);
    Iir old_unit = Entry_Unit(a);
    bool replaced = Get_Identifier(a) == Get_Identifier(new_unit) && Entry_Library(a) == Work_Library &&
                    Same_Unit(old_unit, new_unit);
    if (!replaced) {
      prev = a;
      a = next;
      continue;
    }
    Obsolete_Unit_And_Dependents(a);
    if (prev == Null_Iir)
      Bucket(unit) = next;
    else
      Set_Hash_Chain(prev, next);
    Iir afile = Get_Kind(a) == Iir_Kind_Foreign_Module ? Get_Parent(a) : Get_Design_File(a);
    // A unit read from the index file leaves its file even when obsolete units are kept, so the
    // saved index lists only the new unit.
    bool was_disk = Get_Kind(a) == Iir_Kind_Design_Unit && Get_Date_State(a) == Date_Disk;
    if (!keep_obsolete || was_disk) {
      Remove_From_File(a);
      Push_Obsolete(a);
    }
    bool lib_warn = Errorout::Is_Warning_Enabled(Errorout::Warnid_Library);
    // Same name and directory: a unit analysed in this run draws a redefinition warning, while any
    // other design unit is freed as a stub when obsolete units are not kept. Another file: only
    // primary kinds at or past Iir_Kind_Entity_Declaration warn, with a kind-change message when
    // the kinds differ.
    if (Get_Design_File_Filename(afile) == fname && Get_Design_File_Directory(afile) == fdir) {
      if (Get_Kind(a) == Iir_Kind_Design_Unit && Get_Date_State(a) == Date_Analyze) {
        if (lib_warn) {
          Errorout::Report_Start_Group();
          Vhdl::Errors::Warning_Msg_Sem(Errorout::Warnid_Library, uloc,
                                        "redefinition of a library unit in same design file:");
          Vhdl::Errors::Warning_Msg_Sem(Errorout::Warnid_Library, uloc, "%n defined at %l is now %n",
                                        {Make_Earg_Vhdl_Node(old_unit), Make_Earg_Vhdl_Node(old_unit),
                                         Make_Earg_Vhdl_Node(new_unit)});
          Errorout::Report_End_Group();
        }
      } else if (!keep_obsolete && Get_Kind(a) == Iir_Kind_Design_Unit) {
        Free_Unit_Stub(a);
      }
    } else if (lib_warn && Vhdl::Utils::Is_Primary_Unit_Kind(Get_Kind(old_unit)) &&
               Get_Kind(old_unit) >= Iir_Kind_Entity_Declaration) {
      Errorout::Report_Start_Group();
      if (Get_Kind(old_unit) != Get_Kind(new_unit)) {
        Vhdl::Errors::Warning_Msg_Sem(Errorout::Warnid_Library, uloc, "changing definition of a library unit:");
        Vhdl::Errors::Warning_Msg_Sem(Errorout::Warnid_Library, uloc, "%n is now %n",
                                      {Make_Earg_Vhdl_Node(old_unit), Make_Earg_Vhdl_Node(new_unit)});
      }
      Vhdl::Errors::Warning_Msg_Sem(Errorout::Warnid_Library, uloc, "%n was also defined in file %i",
                                    {Make_Earg_Vhdl_Node(old_unit), Errorout::Make_Earg_Id(Get_Design_File_Filename(afile))});
      Errorout::Report_End_Group();
    }
    a = next;
  }
  // Find or create the design file.
  Iir file;
  // The cached file counts only if it is still in the work library with the same name and
  // directory; otherwise the scan result, possibly Null_Iir, becomes the cache.
  if (Recent_Design_File != Null_Iir && Vhdl::Nodes::Get_Library(Recent_Design_File) == Work_Library &&
      Get_Design_File_Filename(Recent_Design_File) == fname && Get_Design_File_Directory(Recent_Design_File) == fdir) {
    file = Recent_Design_File;
  } else {
    file = Null_Iir;
    for (Iir f = Get_Design_File_Chain(Work_Library); f != Null_Iir; f = Get_Chain(f))
      if (Get_Design_File_Filename(f) == fname && Get_Design_File_Directory(f) == fdir) {
        file = f;
        break;
      }
    Recent_Design_File = file;
  }
  if (file == Null_Iir) {
    file = Create_Iir(Iir_Kind_Design_File);
    Location_Copy(file, unit);
    Set_Design_File_Filename(file, fname);
    Set_Design_File_Directory(file, fdir);
    Set_File_Checksum(file, checksum);
    Set_Parent(file, Work_Library);
    Set_Chain(file, Get_Design_File_Chain(Work_Library));
    Set_Design_File_Chain(Work_Library, file);
    Recent_Design_File = file;
  } else if (checksum != 0) {
    Types::File_Checksum_Id old = Get_File_Checksum(file);
    if (old == 0 || !Files_Map::Is_Eq_Checksum(old, checksum)) {
      // The source changed since its units were entered: they are all obsolete.
      Set_File_Checksum(file, checksum);
      for (Iir u = Get_First_Design_Unit(file); u != Null_Iir;) {
        Iir next = Get_Chain(u);
        HDL_ASSERT(u != unit);
        Obsolete_Unit_And_Dependents(u);
        // Unlike replaced units, these also leave the hash table, so lookups by name no longer
        // find them.
        Remove_Unit_Hash(u);
        Push_Obsolete(u);
        u = next;
      }
      Set_First_Design_Unit(file, Null_Iir);
      Set_Last_Design_Unit(file, Null_Iir);
    }
  }
  Iir last = Get_Last_Design_Unit(file);
  if (last == Null_Iir) {
    HDL_ASSERT(Get_First_Design_Unit(file) == Null_Iir);
    Set_First_Design_Unit(file, unit);
  } else {
    HDL_ASSERT(Get_First_Design_Unit(file) != Null_Iir);
    Set_Chain(last, unit);
  }
  Set_Last_Design_Unit(file, unit);
  if (Get_Kind(unit) == Iir_Kind_Design_Unit)
    Set_Design_File(unit, file);
  else
    Set_Parent(unit, file);
  Insert_Unit_Hash(unit);
  Set_Analysis_Time_Stamp(file, Files_Map::Get_Os_Time_Stamp());
}

// Each unit is added with KEEP_OBSOLETE set and lands in the work library's file of that name and
// directory, which may be an existing node; FILE then refers to the file holding the first unit,
// or stays unchanged when it had no units.
void Add_File_To_Work_Library(Iir& file) {
  Iir first = Get_First_Design_Unit(file);
  Set_First_Design_Unit(file, Null_Iir);
  Set_Last_Design_Unit(file, Null_Iir);
  Iir result = file;
  for (Iir u = first; u != Null_Iir;) {
    Iir next = Get_Chain(u);
    Set_Chain(u, Null_Iir);
    Add_Unit_To_Work_Library(u, true);
    if (u == first) result = Get_Kind(u) == Iir_Kind_Design_Unit ? Get_Design_File(u) : Get_Parent(u);
    u = next;
  }
  file = result;
}

// Matches by name and directory, so the node removed may differ from FILE; its units leave the
// hash table but keep their dates and file links. Nothing happens when no file matches.
void Remove_Design_File(Iir file) {
  Iir lib = Vhdl::Nodes::Get_Library(file);
  Name_Id name = Get_Design_File_Filename(file);
  Name_Id dir = Get_Design_File_Directory(file);
  Iir prev = Null_Iir;
  for (Iir f = Get_Design_File_Chain(lib); f != Null_Iir; prev = f, f = Get_Chain(f)) {
    if (Get_Design_File_Filename(f) != name || Get_Design_File_Directory(f) != dir) continue;
    if (prev == Null_Iir)
      Set_Design_File_Chain(lib, Get_Chain(f));
    else
      Set_Chain(prev, Get_Chain(f));
    for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u)) Remove_Unit_Hash(u);
    if (f == Recent_Design_File) Recent_Design_File = Null_Iir;
    return;
  }
}

}  // namespace Libraries
