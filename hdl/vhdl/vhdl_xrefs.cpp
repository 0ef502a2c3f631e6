// The cross-reference table: a growable array of (location, declaration, kind) entries with
// a null entry at 0 that also serves as the scratch slot of the in-place heap sorts.

#include "vhdl/vhdl_xrefs.h"

#include "common/flags.h"
#include "common/tables.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_std_package.h"

namespace Vhdl::Xrefs {

using namespace Vhdl::Nodes;

namespace {

// Loc is where the source mentions the declaration, and Ref is that declaration, which is null for
// keywords.
struct Xref_Entry {
  Location_Type Loc;
  Iir Ref;
  Xref_Kind Kind;
};

// Init puts a null entry at index 0, so real entries start at 1 and Bad_Xref, which is 0, never
// names one.
Tables::Table<Xref_Entry, Xref, 0, 128> Xref_Table;

// The check is skipped while the table holds only its null entry (last < 1).
void Add_Xref(Location_Type loc, Iir ref, Xref_Kind kind) {
  const Xref last = Xref_Table.Last();
  // A designator may reference several declarations; only an immediate repeat is a fault.
  HDL_ASSERT(last < 1 || Xref_Table[last].Loc != loc || Xref_Table[last].Ref != ref);
  Xref_Table.Append({loc, ref, kind});
}

// Heap sort of entries 1 .. last by LESS, with entry 0 as the scratch slot.
template <class Less>
void Heap_Sort(Less less) {
  // Builds a max-heap over indexes 1..n, with children at 2*root and 2*root+1. Each sift_down
  // parks the moving entry in slot 0 and shifts larger children up into the gap. Then the top of
  // the heap is swapped to the end, and the heap shrinks by one each time.
  const Xref n = Xref_Table.Last();
  auto sift_down = [&](Xref start, Xref end) {
    Xref root = start;
    Xref_Table[0] = Xref_Table[root];
    for (;;) {
      Xref child = 2 * root;
      if (child > end) break;
      if (child + 1 <= end && less(Xref_Table[child], Xref_Table[child + 1])) child++;
      if (!less(Xref_Table[0], Xref_Table[child])) break;
      Xref_Table[root] = Xref_Table[child];
      root = child;
    }
    Xref_Table[root] = Xref_Table[0];
  };
  // Entries above n/2 are leaves, so for n = 5 the heap is built by sifting from 2 down to 1.
  for (Xref i = n / 2; i >= 1; i--) sift_down(i, n);
  for (Xref end = n; end > 1; end--) {
    Xref_Entry t = Xref_Table[1];
    Xref_Table[1] = Xref_Table[end];
    Xref_Table[end] = t;
    sift_down(1, end - 1);
  }
  // Sorting overwrites slot 0, so the null entry is restored here.
  Xref_Table[0] = {Types::No_Location, Null_Iir, Xref_Kind::Xref_Decl};
}

}  // namespace

void Xref_Decl(Iir decl) {
  if (Flags::Flag_Xref) Add_Xref(Get_Location(decl), decl, Xref_Kind::Xref_Decl);
}

void Xref_Ref(Iir name, Iir decl) {
  if (Flags::Flag_Xref) Add_Xref(Get_Location(name), decl, Xref_Kind::Xref_Ref);
}

void Xref_Body(Iir bod, Iir spec) {
  if (Flags::Flag_Xref) Add_Xref(Get_Location(bod), spec, Xref_Kind::Xref_Body);
}

void Xref_End(Location_Type loc, Iir decl) {
  if (Flags::Flag_Xref) Add_Xref(loc, decl, Xref_Kind::Xref_End);
}

void Xref_Keyword(Location_Type loc) {
  if (Flags::Flag_Xref) Add_Xref(loc, Null_Iir, Xref_Kind::Xref_Keyword);
}

// Records a reference for each named part, walking from name down its prefixes. For a selected
// name A.B, B is recorded and the walk goes on to A. A simple name, character literal or operator
// symbol ends the walk. An error mark ends it without recording. Calls, dereferences, slices,
// indexing and attribute kinds pass on to their prefix, and a type conversion stops.
void Xref_Name(Iir name) {
  if (!Flags::Flag_Xref) return;
  for (Iir n = name; n != Null_Iir;) {
    const Iir_Kind k = Get_Kind(n);
    switch (k) {
      case Iir_Kind_Simple_Name:
      case Iir_Kind_Character_Literal:
      case Iir_Kind_Operator_Symbol:
      case Iir_Kind_Selected_Name: {
        Iir ent = Get_Named_Entity(n);
        if (ent == Std_Package::Error_Mark) return;
        Add_Xref(Get_Location(n), ent, Xref_Kind::Xref_Ref);
        if (k != Iir_Kind_Selected_Name) return;
        n = Get_Prefix(n);
        break;
      }
      case Iir_Kind_Selected_Element:
        Add_Xref(Get_Location(n), Get_Named_Entity(n), Xref_Kind::Xref_Ref);
        n = Get_Prefix(n);
        break;
      case Iir_Kind_Function_Call:
      case Iir_Kind_Dereference:
      case Iir_Kind_Implicit_Dereference:
      case Iir_Kind_Slice_Name:
      case Iir_Kind_Indexed_Name:
        n = Get_Prefix(n);
        break;
      case Iir_Kind_Type_Conversion:
        return;
      default:
        if (k >= Iir_Kind_Base_Attribute && k <= Iir_Kind_Attribute_Name) {
          n = Get_Prefix(n);
          break;
        }
        Errors::Error_Kind("xref_name_1", n);
    }
  }
}

void Init() {
  Xref_Table.Init();
  Xref_Table.Append({Types::No_Location, Null_Iir, Xref_Kind::Xref_Decl});
}

Xref Get_Last_Xref() { return Xref_Table.Last() < 0 ? 0 : Xref_Table.Last(); }
Location_Type Get_Xref_Location(Xref n) { return Xref_Table[n].Loc; }
Xref_Kind Get_Xref_Kind(Xref n) { return Xref_Table[n].Kind; }
Iir Get_Xref_Node(Xref n) { return Xref_Table[n].Ref; }

void Sort_By_Location() {
  Heap_Sort([](const Xref_Entry& a, const Xref_Entry& b) { return a.Loc < b.Loc; });
}

void Sort_By_Node_Location() {
  // Keyword entries designate no node; they sort as if at location 0, before the others.
  Heap_Sort([](const Xref_Entry& a, const Xref_Entry& b) {
    const Location_Type la = a.Ref == Null_Iir ? 0 : Get_Location(a.Ref);
    const Location_Type lb = b.Ref == Null_Iir ? 0 : Get_Location(b.Ref);
    // Ties on the declaration's location fall back to node identity, then to kind order (Decl,
    // Ref, End, Body, Keyword), then to the entry's own location.
    if (la != lb) return la < lb;
    if (a.Ref != b.Ref) return a.Ref < b.Ref;
    if (a.Kind != b.Kind) return a.Kind < b.Kind;
    return a.Loc < b.Loc;
  });
}

// Binary search that expects the table to be sorted by location. The midpoint rounds up, so m
// equals lo only when one candidate is left. For example, lo = 1 and hi = 2 give m = 2, and if
// that is too far, hi becomes 1 and m = 1 ends the search.
Xref Find(Location_Type loc) {
  Xref lo = 1, hi = Get_Last_Xref();
  if (hi < lo) return Bad_Xref;
  for (;;) {
    const Xref m = (lo + hi + 1) / 2;
    const Location_Type ml = Xref_Table[m].Loc;
    if (ml == loc) return m;
    if (m == lo) return Bad_Xref;
    if (ml < loc)
      lo = m + 1;
    else
      hi = m - 1;
    if (hi < lo) return Bad_Xref;
  }
}

// Repoints end entries that name a subprogram body at the body's specification. Keyword entries,
// whose node is null, are skipped.
void Fix_End_Xrefs() {
  for (Xref i = 1; i <= Get_Last_Xref(); i++) {
    Xref_Entry& e = Xref_Table[i];
    if (e.Kind != Xref_Kind::Xref_End || e.Ref == Null_Iir) continue;
    const Iir_Kind k = Get_Kind(e.Ref);
    if (k == Iir_Kind_Function_Body || k == Iir_Kind_Procedure_Body) e.Ref = Get_Subprogram_Specification(e.Ref);
  }
}

}  // namespace Vhdl::Xrefs
