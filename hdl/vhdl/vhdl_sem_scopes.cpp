// Interpretations of identifiers, declarative regions and the visibility rules applied when
// a declaration is added.

#include "vhdl/vhdl_sem_scopes.h"

#include <string>

#include "common/console_io.h"
#include "common/errorout.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/tables.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Sem_Scopes {

using namespace Vhdl::Nodes;

namespace {

// One cell per declaration made visible. Decl is Null_Iir only in the conflict cells Add_Name
// creates. Prev is the identifier's previous slot value. Prev_Hidden true stops the walk of
// Get_Next_Interpretation at this cell. Prev_In_Region names the identifier declared just before
// in the same region, which Close_Declarative_Region follows to restore slots.
struct Interpretation_Cell {
  Iir Decl;
  bool Is_Potential;
  bool Prev_Hidden;
  Name_Interpretation_Type Prev;
  Name_Id Prev_In_Region;
};

// Scope_Region entries come from Open_Declarative_Region and Scope_Start entries from
// Push_Interpretations; each close or pop checks that the top entry has its own kind.
enum Scope_Kind : std::uint8_t { Scope_Start, Scope_Region };

// Saved when a region or nested analysis opens and restored when it ends;
// Saved_First_Interpretation is read only by Pop_Interpretations, so regions store 0 there.
struct Scope_Cell {
  Scope_Kind Kind;
  Name_Id Saved_Last_In_Region;
  Name_Interpretation_Type Saved_Region_Start;
  std::int32_t Saved_First_Hide_Index;
  Name_Interpretation_Type Saved_First_Interpretation;
};

// Upper bound checked both when a cell is appended and when a name-table slot is read back.
constexpr Name_Interpretation_Type Max_Interpretation = (1 << 30) - 1;

// Interpretations is used as a stack: cells are appended, and Close_Declarative_Region truncates
// back to the region's start. Hidden_Decls records homographs unlinked by Hide_Homograph so that
// the region's close can relink them.
Tables::Table<Interpretation_Cell, Name_Interpretation_Type, 1, 1024> Interpretations;
Tables::Table<Name_Interpretation_Type, std::int32_t, 1, 32> Hidden_Decls;
Tables::Table<Scope_Cell, std::int32_t, 1, 64> Scopes;

// Head of the Prev_In_Region chain of the current region; Null_Identifier while nothing is
// declared in it.
Name_Id Last_In_Region = Types::Null_Identifier;
// Cells numbered at or above this belong to the current region.
Name_Interpretation_Type Current_Region_Start = 1;
// Cells below this belong to an analysis suspended by Push_Interpretations; Valid_Interpretation
// rejects them, so their declarations are not visible.
Name_Interpretation_Type First_Interpretation = 1;
std::int32_t First_Hide_Index = 0;

Interpretation_Cell& Cell(Name_Interpretation_Type inter) { return Interpretations[inter]; }

void Check_Valid(Name_Interpretation_Type inter) {
  if (!Valid_Interpretation(inter)) HDL_INTERNAL_ERROR("sem_scopes: invalid interpretation");
}

// The declaration behind a non-object alias, for comparisons of entities and hashes.
Iir Strip_Non_Object_Alias(Iir decl) {
  // Other declarations come back unchanged; an alias whose name is unresolved yields Null_Iir.
  if (Get_Kind(decl) != Iir_Kind_Non_Object_Alias_Declaration) return decl;
  Iir res = Get_Named_Entity(Get_Name(decl));
  if (res != Null_Iir && Get_Kind(res) == Iir_Kind_Non_Object_Alias_Declaration)
    HDL_INTERNAL_ERROR("sem_scopes: alias of an alias");
  return res;
}

bool Is_Implicit_Alias(Iir d) {
  return Get_Kind(d) == Iir_Kind_Non_Object_Alias_Declaration && Get_Implicit_Alias_Flag(d) &&
         Utils::Is_Implicit_Subprogram(Strip_Non_Object_Alias(d));
}

bool Is_Implicit_Declaration(Iir d) {
  switch (Get_Kind(d)) {
    case Iir_Kind_Non_Object_Alias_Declaration: return Get_Implicit_Alias_Flag(d);
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Procedure_Declaration: return Utils::Is_Implicit_Subprogram(d);
    // Literals, instantiated and interface subprograms are always written by the user.
    default: return false;
  }
}

// RAW becomes the new cell's Prev, so the identifier's former slot value, even 0 or a cell of a
// suspended analysis, is what Close_Declarative_Region restores. HIDDEN makes
// Get_Next_Interpretation stop at the new cell, so older homographs are no longer visible.
void Add_New_Interpretation(Iir decl, Name_Id ident, bool potentially, bool hidden, Name_Interpretation_Type raw) {
  Interpretations.Append({decl, potentially, hidden, raw, Last_In_Region});
  if (Interpretations.Last() > Max_Interpretation) HDL_INTERNAL_ERROR("sem_scopes: too many interpretations");
  Set_Interpretation(ident, Interpretations.Last());
  Last_In_Region = ident;
}

// Unlinks homograph H (PREV_H is the visible interpretation just before it, or 0) so that the
// new declaration hides it until the region closes.
void Hide_Homograph(Name_Interpretation_Type h, Name_Interpretation_Type prev_h) {
  // A zero PREV_H means H was the identifier's newest cell; the caller has just added a cell whose
  // Prev is H, so that new cell is the predecessor.
  if (prev_h == No_Name_Interpretation) prev_h = Interpretations.Last();
  if (Cell(prev_h).Prev != h) HDL_INTERNAL_ERROR("sem_scopes: hide_homograph");
  // Chain P -> H -> S becomes P -> S, while H keeps P in its Prev for the undo. Example: cells 5
  // -> 3 -> 1; hiding 3 behind 5 gives 5 -> 1 and 3.Prev = 5.
  Hidden_Decls.Append(h);
  const Name_Interpretation_Type s = Cell(h).Prev;
  Cell(h).Prev = prev_h;
  Cell(prev_h).Prev = s;
}

void Warning_Hide(Iir decl, Iir prev) {
  const Iir_Kind k = Get_Kind(decl);
  // Interfaces of a component declaration, a declaration hiding itself and record elements give no
  // warning.
  if (k >= Iir_Kind_Interface_Constant_Declaration && k <= Iir_Kind_Interface_Procedure_Declaration &&
      Get_Kind(Get_Parent(decl)) == Iir_Kind_Component_Declaration)
    return;
  if (decl == prev || k == Iir_Kind_Element_Declaration) return;
  const std::string text = Name_Table::Image(Get_Identifier(decl));
  if (!text.empty() && text[0] == 'P') return;
  Errors::Warning_Msg_Sem(Errorout::Warnid_Hide, Get_Location(decl), "declaration of %i hides %n",
                          {Errorout::Make_Earg_Id(Get_Identifier(decl)), Errors::Make_Earg_Vhdl_Node(prev)});
}

bool Same_Entity(Iir a, Iir b) { return Strip_Non_Object_Alias(a) == Strip_Non_Object_Alias(b); }

}  // namespace

// Zero is never valid, since First_Interpretation starts at 1 and only a push raises it.
bool Valid_Interpretation(Name_Interpretation_Type inter) { return inter >= First_Interpretation; }

bool Is_Conflict_Declaration(Name_Interpretation_Type inter) {
  Check_Valid(inter);
  // A null Decl marks two clashing declarations that are both only potentially visible.
  return Cell(inter).Decl == Null_Iir;
}

Name_Interpretation_Type Get_Interpretation_Raw(Name_Id id) {
  const std::int32_t v = Name_Table::Get_Name_Info(id);
  // Name info must be 0 or a cell number within the bound.
  if (v < 0 || v > Max_Interpretation) HDL_INTERNAL_ERROR("sem_scopes: bad name info");
  return v;
}

void Set_Interpretation(Name_Id id, Name_Interpretation_Type inter) { Name_Table::Set_Name_Info(id, inter); }

Name_Interpretation_Type Get_Interpretation_From_Raw(Name_Interpretation_Type inter) {
  // Filters conflict markers and cells of a suspended analysis to No_Name_Interpretation.
  if (Valid_Interpretation(inter) && Cell(inter).Decl != Null_Iir) return inter;
  return No_Name_Interpretation;
}

Name_Interpretation_Type Get_Interpretation(Name_Id id) {
  return Get_Interpretation_From_Raw(Get_Interpretation_Raw(id));
}

Name_Interpretation_Type Get_Next_Interpretation(Name_Interpretation_Type inter) {
  Check_Valid(inter);
  const Interpretation_Cell& c = Cell(inter);
  // Stops at a cell that hides what lies under it, or at a predecessor that is 0 or belongs to a
  // suspended analysis.
  if (c.Prev_Hidden || !Valid_Interpretation(c.Prev)) return No_Name_Interpretation;
  return c.Prev;
}

Iir Get_Declaration(Name_Interpretation_Type inter) {
  Check_Valid(inter);
  return Cell(inter).Decl;
}

Iir Get_Non_Alias_Declaration(Name_Interpretation_Type inter) { return Strip_Non_Object_Alias(Get_Declaration(inter)); }

Name_Interpretation_Type Get_Under_Interpretation(Name_Id id) {
  const Name_Interpretation_Type inter = Get_Interpretation(id);
  Check_Valid(inter);
  // The identifier's current cell must hide older interpretations; the one directly under it is
  // returned, filtered as in Get_Interpretation.
  if (!Cell(inter).Prev_Hidden) HDL_INTERNAL_ERROR("sem_scopes: get_under_interpretation");
  return Get_Interpretation_From_Raw(Cell(inter).Prev);
}

bool Is_Potentially_Visible(Name_Interpretation_Type inter) {
  Check_Valid(inter);
  return Cell(inter).Is_Potential;
}

bool Is_In_Current_Declarative_Region(Name_Interpretation_Type inter) { return inter >= Current_Region_Start; }

// Aliases count only when they denote a literal or a plain or interface subprogram; aliases of
// instantiations and unresolved aliases do not.
bool Is_Overloadable(Iir decl) {
  switch (Get_Kind(decl)) {
    case Iir_Kind_Enumeration_Literal:
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Procedure_Declaration:
    case Iir_Kind_Function_Instantiation_Declaration:
    case Iir_Kind_Procedure_Instantiation_Declaration:
    case Iir_Kind_Interface_Function_Declaration:
    case Iir_Kind_Interface_Procedure_Declaration:
      return true;
    case Iir_Kind_Non_Object_Alias_Declaration: {
      Iir ent = Strip_Non_Object_Alias(decl);
      if (ent == Null_Iir) return false;
      switch (Get_Kind(ent)) {
        case Iir_Kind_Enumeration_Literal:
        case Iir_Kind_Function_Declaration:
        case Iir_Kind_Procedure_Declaration:
        case Iir_Kind_Interface_Function_Declaration:
        case Iir_Kind_Interface_Procedure_Declaration:
          return true;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

void Open_Declarative_Region() {
  // First_Interpretation is left alone, so the cells of enclosing regions stay visible.
  Scopes.Append({Scope_Region, Last_In_Region, Current_Region_Start, First_Hide_Index, 0});
  Last_In_Region = Types::Null_Identifier;
  Current_Region_Start = Interpretations.Last() + 1;
  First_Hide_Index = Hidden_Decls.Last() + 1;
}

void Close_Declarative_Region() {
  if (Scopes.Last() < 1 || Scopes[Scopes.Last()].Kind != Scope_Region)
    HDL_INTERNAL_ERROR("sem_scopes: close without a region");
  // Hides are undone newest first, each relinking H after its predecessor P. This must run before
  // the slots are reset below, because a hide can change the Prev of a cell of this region.
  for (std::int32_t i = Hidden_Decls.Last(); i >= First_Hide_Index; i--) {
    const Name_Interpretation_Type h = Hidden_Decls[i];
    const Name_Interpretation_Type p = Cell(h).Prev;
    Cell(h).Prev = Cell(p).Prev;
    Cell(p).Prev = h;
  }
  Hidden_Decls.Set_Last(First_Hide_Index - 1);
  // Follows Prev_In_Region from the newest identifier and sets each slot back to the Prev of its
  // current cell. An identifier declared twice is visited twice: with X in cells 7 and 9 and
  // nothing between them, the first visit sets slot X to 7 and the second sets it to 7's Prev. The
  // walk must end on the region's first cell.
  if (Last_In_Region != Types::Null_Identifier) {
    Name_Id id = Last_In_Region;
    Name_Interpretation_Type inter;
    do {
      inter = Get_Interpretation_Raw(id);
      if (inter < Current_Region_Start) HDL_INTERNAL_ERROR("sem_scopes: region unwinding");
      Set_Interpretation(id, Cell(inter).Prev);
      id = Cell(inter).Prev_In_Region;
    } while (id != Types::Null_Identifier);
    if (inter != Current_Region_Start) HDL_INTERNAL_ERROR("sem_scopes: region unwinding");
  }
  Interpretations.Set_Last(Current_Region_Start - 1);
  const Scope_Cell& s = Scopes[Scopes.Last()];
  Last_In_Region = s.Saved_Last_In_Region;
  Current_Region_Start = s.Saved_Region_Start;
  First_Hide_Index = s.Saved_First_Hide_Index;
  Scopes.Decrement_Last();
}

// Raising First_Interpretation makes every existing cell invalid, so Add_Name treats their
// identifiers as undeclared while their slots still point at the old cells.
void Push_Interpretations() {
  Scopes.Append({Scope_Start, Last_In_Region, Current_Region_Start, First_Hide_Index, First_Interpretation});
  Last_In_Region = Types::Null_Identifier;
  Current_Region_Start = Interpretations.Last() + 1;
  First_Hide_Index = Hidden_Decls.Last() + 1;
  First_Interpretation = Interpretations.Last() + 1;
}

void Pop_Interpretations() {
  // Every region opened after the push must be closed and nothing may have been added directly,
  // since the saved state is restored without truncating cells or resetting slots.
  if (Scopes.Last() < 1 || Scopes[Scopes.Last()].Kind != Scope_Start ||
      Last_In_Region != Types::Null_Identifier || Interpretations.Last() + 1 != Current_Region_Start ||
      First_Hide_Index != Hidden_Decls.Last() + 1 || Interpretations.Last() + 1 != First_Interpretation)
    HDL_INTERNAL_ERROR("sem_scopes: pop_interpretations with a region open");
  const Scope_Cell& s = Scopes[Scopes.Last()];
  Last_In_Region = s.Saved_Last_In_Region;
  Current_Region_Start = s.Saved_Region_Start;
  First_Hide_Index = s.Saved_First_Hide_Index;
  First_Interpretation = s.Saved_First_Interpretation;
  Scopes.Decrement_Last();
}

// Decides how DECL under IDENT combines with what IDENT denotes now: added as an overload, added
// hiding older cells, written into an existing cell, ignored, or reported. POTENTIALLY marks
// use-clause visibility, which loses to direct visibility.
void Add_Name(Iir decl, Name_Id ident, bool potentially) {
  if (ident == Types::Null_Identifier) {
    if (Flags::Flag_Force_Analysis) return;
    HDL_INTERNAL_ERROR("sem_scopes: declaration without identifier");
  }
  const Name_Interpretation_Type raw = Get_Interpretation_Raw(ident);
  const Name_Interpretation_Type current = Get_Interpretation_From_Raw(raw);
  auto add = [&](bool hidden) { Add_New_Interpretation(decl, ident, potentially, hidden, raw); };

  // Nothing visible, either never declared or declared only in a suspended analysis: the new cell
  // hides whatever lies under it.
  if (!Valid_Interpretation(raw)) return add(true);
  // A conflict marker ignores further potential declarations; a direct declaration hides it.
  if (Is_Conflict_Declaration(raw)) {
    if (!potentially) add(true);
    return;
  }
  // A use clause naming an already visible declaration again changes nothing.
  if (potentially)
    for (Name_Interpretation_Type i = current; Valid_Interpretation(i); i = Get_Next_Interpretation(i))
      if (Get_Declaration(i) == decl) return;

  const Iir cur_decl = Get_Declaration(current);
  const bool v08 = Flags::Vhdl_Std >= Flags::Vhdl_08;
  // With both overloadable, only a homograph matters: one with an equal subprogram hash and the
  // same profile. prev_h trails h so that Hide_Homograph can unlink it.
  if (Is_Overloadable(cur_decl) && Is_Overloadable(decl)) {
    const std::int32_t hash = Get_Subprogram_Hash(Strip_Non_Object_Alias(decl));
    if (hash == 0) HDL_INTERNAL_ERROR("sem_scopes: subprogram without hash");
    Name_Interpretation_Type h = current, prev_h = No_Name_Interpretation;
    for (; Valid_Interpretation(h); prev_h = h, h = Get_Next_Interpretation(h)) {
      const Iir hd = Get_Declaration(h);
      if (Get_Subprogram_Hash(Strip_Non_Object_Alias(hd)) == hash && Utils::Is_Same_Profile(decl, hd)) break;
    }
    // Without a homograph DECL is an overload and is added without hiding.
    if (!Valid_Interpretation(h)) return add(false);
    const Iir hd = Get_Declaration(h);
    auto replace = [&] { Cell(h).Decl = decl; };
    if (potentially) {
      // A directly visible homograph wins over a use clause.
      if (!Is_Potentially_Visible(h)) return;
      if (Flags::Flag_Explicit || v08) {
        const bool ic = Is_Implicit_Declaration(hd), id = Is_Implicit_Declaration(decl);
        // An explicit declaration beats an implicit homograph: it replaces it in the cell when the
        // homograph is in the current region, otherwise it is added and the implicit one hidden.
        // An implicit declaration against an explicit homograph, or an alias of the same entity,
        // is ignored; anything else is added beside it.
        if (ic && !id) {
          if (Is_In_Current_Declarative_Region(h)) return replace();
          add(false);
          return Hide_Homograph(h, prev_h);
        }
        if (!ic && id) return;
        if (Same_Entity(decl, hd)) return;
        return add(false);
      }
      // Before VHDL-08 and without Flag_Explicit, implicit and explicit homographs with the same
      // parent resolve to the explicit one; otherwise both stay.
      if (Get_Parent(decl) == Get_Parent(hd)) {
        if (Utils::Is_Implicit_Subprogram(hd) && !Utils::Is_Implicit_Subprogram(decl)) return replace();
        if (Utils::Is_Implicit_Subprogram(decl) && !Utils::Is_Implicit_Subprogram(hd)) return;
      }
      return add(false);
    }
    // A direct declaration hides a homograph that is only potentially visible or comes from an
    // enclosing region.
    if (Is_Potentially_Visible(h) || !Is_In_Current_Declarative_Region(h)) {
      add(false);
      return Hide_Homograph(h, prev_h);
    }
    bool ic, id;
    // Same region: implicitness decides. From VHDL-08, implicit aliases count as implicit, and a
    // declaration denoting the same entity as the homograph is dropped, or replaces it when it is
    // explicit and the homograph implicit.
    if (!v08) {
      ic = Utils::Is_Implicit_Subprogram(hd);
      id = Utils::Is_Implicit_Subprogram(decl);
    } else {
      ic = Utils::Is_Implicit_Subprogram(hd) || Is_Implicit_Alias(hd);
      if (Utils::Is_Implicit_Subprogram(decl)) {
        if (Same_Entity(decl, hd)) return;
        id = true;
      } else {
        id = Is_Implicit_Alias(decl);
        if (Same_Entity(decl, hd)) {
          if (ic && !id) replace();
          return;
        }
      }
      if (id && !ic) return;
    }
    // Two explicit homographs in one region, or two implicit ones, are a redeclaration.
    if (ic == id) {
      Errors::Error_Msg_Sem(Get_Location(decl), "redeclaration of %n defined at %l",
                            {Errors::Make_Earg_Vhdl_Node(hd), Errorout::Make_Earg_Location(Get_Location(hd))});
      return;
    }
    // An explicit subprogram overriding an implicit one clears the implicit one's visible flag and
    // gets the flag that Use_Type looks for to bring it in instead.
    if (ic && !id) {
      Set_Visible_Flag(hd, false);
      if (Get_Kind(decl) == Iir_Kind_Function_Declaration || Get_Kind(decl) == Iir_Kind_Procedure_Declaration)
        Set_Hide_Implicit_Flag(decl, true);
    }
    add(false);
    return Hide_Homograph(h, prev_h);
  }

  // From here at least one side is not overloadable. Two different potential declarations leave a
  // conflict marker, which Get_Interpretation filters out so that the name denotes neither; a
  // direct declaration hides a potential one.
  if (Is_Potentially_Visible(current)) {
    if (potentially) {
      if (v08 && Same_Entity(decl, cur_decl)) return;
      if (decl == cur_decl) HDL_INTERNAL_ERROR("sem_scopes: same potential declaration");
      Add_New_Interpretation(Null_Iir, ident, true, true, raw);
      return;
    }
    return add(true);
  }
  // A use clause cannot hide a directly visible declaration.
  if (potentially) return;
  if (!Is_In_Current_Declarative_Region(current)) {
    if (Errorout::Is_Warning_Enabled(Errorout::Warnid_Hide)) Warning_Hide(decl, cur_decl);
    return add(true);
  }
  // A second library clause for the same library is accepted silently; under relaxed rules a
  // design unit takes over the library name's cell, with a warning.
  if (Get_Kind(cur_decl) == Iir_Kind_Library_Declaration) {
    if (Get_Kind(decl) == Iir_Kind_Library_Declaration) return;
    const Iir_Kind k = Get_Kind(decl);
    if (Flags::Flag_Relaxed_Rules && k >= Iir_Kind_Foreign_Module && k <= Iir_Kind_Architecture_Body) {
      Errors::Warning_Msg_Sem(Errorout::Warnid_Hide, Get_Location(decl), "unit %i hides library %i",
                              {Errorout::Make_Earg_Id(Get_Identifier(decl)), Errorout::Make_Earg_Id(Get_Identifier(decl))});
      Cell(current).Decl = decl;
      return;
    }
  }
  // Anything else in the same region is a duplicate, reported with both locations in one group.
  Errorout::Report_Start_Group();
  Errors::Error_Msg_Sem(Get_Location(decl), "identifier %i already used for a declaration",
                        {Errorout::Make_Earg_Id(ident)});
  Errors::Error_Msg_Sem(Get_Location(cur_decl), "previous declaration: %n", {Errors::Make_Earg_Vhdl_Node(cur_decl)});
  Errorout::Report_End_Group();
}

void Add_Potential_Name(Iir decl) { Add_Name(decl, Get_Identifier(decl), true); }

// OLD_DECL must be the last visible interpretation of ID; only the cell's declaration changes, so
// its links in chains and regions stay as they are.
void Replace_Name(Name_Id id, Iir old_decl, Iir new_decl) {
  for (Name_Interpretation_Type i = Get_Interpretation(id); Valid_Interpretation(i); i = Get_Next_Interpretation(i)) {
    if (Get_Declaration(i) != old_decl) continue;
    if (Get_Next_Interpretation(i) != No_Name_Interpretation) HDL_INTERNAL_ERROR("sem_scopes: replace_name");
    Cell(i).Decl = new_decl;
    return;
  }
  HDL_INTERNAL_ERROR("sem_scopes: replace_name without the old declaration");
}

// Skips all of Add_Name's checks; the cell hides older interpretations unless the current one is
// overloadable, so earlier overloads stay visible.
void Add_Provisional_Name(Iir decl) {
  const Name_Id ident = Get_Identifier(decl);
  if (ident == Types::Null_Identifier) {
    if (Flags::Flag_Force_Analysis) return;
    HDL_INTERNAL_ERROR("sem_scopes: declaration without identifier");
  }
  const Name_Interpretation_Type raw = Get_Interpretation_Raw(ident);
  const Name_Interpretation_Type current = Get_Interpretation_From_Raw(raw);
  const bool overload = current != No_Name_Interpretation && Is_Overloadable(Get_Declaration(current));
  Add_New_Interpretation(decl, ident, false, !overload, raw);
}

// The provisional cell must be the newest one and still head IDENT's slot; removing it restores
// the slot and the region chain exactly. NEW_DECL, when not null, then goes through Add_Name.
// Provisional cells never hide a homograph, so Hidden_Decls needs no undo.
void Replace_Provisional_Name(Iir new_decl, Iir decl) {
  const Name_Id ident = Get_Identifier(decl);
  const Name_Interpretation_Type last = Interpretations.Last();
  if (last < 1 || Cell(last).Decl != decl || Get_Interpretation_Raw(ident) != last)
    HDL_INTERNAL_ERROR("sem_scopes: replace_provisional_name");
  Set_Interpretation(ident, Cell(last).Prev);
  Last_In_Region = Cell(last).Prev_In_Region;
  Interpretations.Decrement_Last();
  if (new_decl != Null_Iir) Add_Name(new_decl, ident, false);
}

void Name_Visible(Iir decl) {
  if (Get_Visible_Flag(decl)) HDL_INTERNAL_ERROR("sem_scopes: name already visible");
  Set_Visible_Flag(decl, true);
}

void Check_Interpretations() {
  bool bad = false;
  // Logs every identifier whose slot points past the last cell before failing once.
  for (Name_Id id = 0; id <= Name_Table::Last_Name_Id(); id++) {
    if (Name_Table::Get_Name_Info(id) > Interpretations.Last()) {
      Debug_Log::Log_Line("bad interpretation for " + Name_Table::Image(id));
      bad = true;
    }
  }
  if (bad) HDL_INTERNAL_ERROR("check_interpretations");
}

void Initialize() {
  Interpretations.Init();
  Hidden_Decls.Init();
  Scopes.Init();
  Last_In_Region = Types::Null_Identifier;
  Current_Region_Start = 1;
  First_Interpretation = 1;
  First_Hide_Index = 0;
}

}  // namespace Vhdl::Sem_Scopes
