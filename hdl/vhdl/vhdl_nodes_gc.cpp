/*
 * Checks a tree's ownership by walking it through the field catalogue and setting one marker per
 * node reached, starting from a unit or from every library. Owning fields are followed. Reference
 * fields are only tested: their target must already be marked, so walk order matters. Each finding
 * is logged to the debug log and sets Has_Error. The walk does not stop at the first finding. The
 * markers are sized from Get_Last_Node when a check starts and are dropped before the internal
 * error is raised, so every finding is logged first.
 */
#include "vhdl/vhdl_nodes_gc.h"

#include <vector>

#include "common/console_io.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_disp_tree.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"

namespace Vhdl::Nodes_GC {

using namespace Vhdl::Nodes;
using namespace Vhdl::Nodes_Meta;

namespace {

std::vector<bool> Markers;
bool Has_Error = false;

void Initialize_Markers() {
  // One marker per index up to the last node. A node created after this point falls outside the
  // table.
  Markers.assign(static_cast<std::size_t>(Get_Last_Node()) + 1, false);
  Has_Error = false;
}

void Finalize_Markers() { std::vector<bool>().swap(Markers); }

// An index outside the table reads as unmarked rather than failing, so a reference to such a node
// is reported as early.
bool Marked(Iir n) { return static_cast<std::size_t>(n) < Markers.size() && Markers[static_cast<std::size_t>(n)]; }

void Set_Marker(Iir n) {
  HDL_CHECK(n >= 0 && static_cast<std::size_t>(n) < Markers.size());
  Markers[static_cast<std::size_t>(n)] = true;
}

void Report_Early_Reference(Iir n, Node_Field f) {
  Debug_Log::Log("early reference to " + Get_Field_Image(f) + " in ");
  Vhdl::Disp_Tree::Disp_Tree(n, true);
  Has_Error = true;
}

void Check_Ref_Field(Iir n, Node_Field f) {
  Iir e = Get_Iir(n, f);
  if (e != Null_Iir && !Marked(e)) Report_Early_Reference(n, f);
}

void Mark_Iir(Iir n);

// Iir_List values 0 and 1 (null, All) and Iir_Flist values 0 .. 2 (null, Others, All) hold no
// elements and are skipped. Flast is the last index, so the flist loop is inclusive.
template <class Fn>
void For_Each_Element(Iir n, Node_Field f, Fn fn) {
  if (Get_Field_Type(f) == Type_Iir_List) {
    Iir_List l = Get_Iir_List(n, f);
    HDL_CHECK(l >= 0);
    if (l <= Iir_List_All) return;
    for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it)) fn(Lists::Get_Element(it));
  } else {
    Iir_Flist l = Get_Iir_Flist(n, f);
    HDL_CHECK(l >= 0);
    if (l <= Iir_Flist_All) return;
    for (int i = 0; i <= Flists::Flast(l); i++) fn(Flists::Get_Nth_Element(l, i));
  }
}

void Mark_List(Iir n, Node_Field f, bool refs) {
  if (refs)
    For_Each_Element(n, f, [&](Iir e) {
      // In a reference list each element must already be marked. The element itself, not its
      // owner, is shown in the log.
      if (e != Null_Iir && !Marked(e)) Report_Early_Reference(e, f);
    });
  else
    For_Each_Element(n, f, [&](Iir e) { Mark_Iir(e); });
}

void Mark_Iir(Iir n) {
  if (n == Null_Iir) return;
  // A second visit is a finding, with two exceptions. Reaching a freed (Unused) node is an
  // immediate internal error. An interface constant with no identifier may be reached twice and is
  // accepted silently.
  if (Marked(n)) {
    if (Get_Kind(n) == Iir_Kind_Unused) HDL_INTERNAL_ERROR("nodes_gc: freed node reached");
    if (Get_Kind(n) == Iir_Kind_Interface_Constant_Declaration && Get_Identifier(n) == Types::Null_Identifier) return;
    Debug_Log::Log("Already marked ");
    Vhdl::Disp_Tree::Disp_Tree(n, true);
    Has_Error = true;
    return;
  }
  // The marker is set before the fields are visited, so a reference field of this node, or of
  // anything below it, pointing back at it passes the check.
  Set_Marker(n);
  for (Node_Field f : Get_Fields(Get_Kind(n))) {
    Field_Attribute a = Get_Field_Attribute(f);
    switch (Get_Field_Type(f)) {
      case Type_Iir:
        switch (a) {
          case Attr_None: Mark_Iir(Get_Iir(n, f)); break;
          case Attr_Chain:
            // A chain field owns the whole chain. Its Chain_Next links are walked here, which is
            // why Attr_Chain_Next fields are skipped when met on the elements.
            for (Iir el = Get_Iir(n, f); el != Null_Iir; el = Get_Chain(el)) Mark_Iir(el);
            break;
          case Attr_Chain_Next:
          case Attr_Forward_Ref: break;
          case Attr_Ref: Check_Ref_Field(n, f); break;
          case Attr_Maybe_Ref:
            // Whether the field owns or references its target depends on the node's Is_Ref flag.
            if (Get_Is_Ref(n))
              Check_Ref_Field(n, f);
            else
              Mark_Iir(Get_Iir(n, f));
            break;
          case Attr_Maybe_Forward_Ref: {
            HDL_ASSERT(f == Field_Named_Entity);
            Iir e = Get_Named_Entity(n);
            if (e == Null_Iir) break;
            // A forward reference may point to a node not yet reached, so it is not checked. An
            // overload list is owned by the name and walked. Any other target must already be
            // marked.
            if (Get_Is_Forward_Ref(n)) {
              HDL_ASSERT(Get_Kind(e) != Iir_Kind_Overload_List);
            } else if (Get_Kind(e) == Iir_Kind_Overload_List) {
              Mark_Iir(e);
            } else {
              Check_Ref_Field(n, f);
            }
            break;
          }
          default: HDL_INTERNAL_ERROR("nodes_gc: list attribute on a node field");
        }
        break;
      case Type_Iir_List:
      case Type_Iir_Flist:
        switch (a) {
          case Attr_None: Mark_List(n, f, false); break;
          case Attr_Of_Ref:
          case Attr_Ref: Mark_List(n, f, true); break;
          case Attr_Of_Maybe_Ref: Mark_List(n, f, Get_Is_Ref(n)); break;
          default: HDL_INTERNAL_ERROR("nodes_gc: node attribute on a list field");
        }
        break;
      default:
        // PSL trees belong to the PSL unit; other values hold no nodes.
        break;
    }
  }
}

// Marks a unit's dependences before the unit itself, so references from the unit into them count
// as earlier. A unit that is already marked is walked once only. Its file and library get a marker
// without being walked.
void Mark_Unit(Iir unit) {
  HDL_ASSERT(Get_Kind(unit) == Iir_Kind_Design_Unit);
  if (Marked(unit)) return;
  Iir file = Get_Design_File(unit);
  if (file != Null_Iir) {
    Set_Marker(file);
    if (Get_Library(file) != Null_Iir) Set_Marker(Get_Library(file));
  }
  Iir_List deps = Get_Dependence_List(unit);
  if (deps != Null_Iir_List) {
    for (Lists::Iterator it = Lists::Iterate(deps); Lists::Is_Valid(it); Lists::Next(it)) {
      Iir d = Lists::Get_Element(it);
      switch (Get_Kind(d)) {
        case Iir_Kind_Design_Unit:
          Mark_Unit(d);
          break;
        case Iir_Kind_Entity_Aspect_Entity: {
          // The entity name's named entity may be either the design unit or the entity
          // declaration, so both forms are brought back to the design unit.
          Iir ent = Get_Named_Entity(Get_Entity_Name(d));
          if (ent != Null_Iir) Mark_Unit(Get_Kind(ent) == Iir_Kind_Design_Unit ? ent : Get_Design_Unit(ent));
          Iir arch = Get_Architecture(d);
          if (arch != Null_Iir && Get_Named_Entity(arch) != Null_Iir) {
            Iir a = Get_Named_Entity(arch);
            if (Get_Kind(a) == Iir_Kind_Design_Unit)
              Mark_Unit(a);
            else if (Get_Kind(a) == Iir_Kind_Architecture_Body)
              Mark_Unit(Get_Design_Unit(a));
            else
              Vhdl::Errors::Error_Kind("mark_unit", a);
          }
          break;
        }
        default:
          Vhdl::Errors::Error_Kind("mark_unit", d);
      }
    }
  }
  Mark_Iir(unit);
}

}  // namespace

void Check_Tree(Iir unit) {
  Initialize_Markers();
  Mark_Unit(unit);
  Finalize_Markers();
  if (Has_Error) HDL_INTERNAL_ERROR("tree check failed");
}

void Report_Unreferenced() {
  Initialize_Markers();
  for (Iir lib = Libraries::Get_Libraries_Chain(); lib != Null_Iir; lib = Get_Chain(lib)) {
    HDL_ASSERT(Get_Kind(lib) == Iir_Kind_Library_Declaration && !Marked(lib));
    Set_Marker(lib);
    for (Iir f = Get_Design_File_Chain(lib); f != Null_Iir; f = Get_Chain(f)) {
      HDL_ASSERT(Get_Kind(f) == Iir_Kind_Design_File && !Marked(f));
      Set_Marker(f);
    }
  }
  // Every unit of every file of every library is marked. Libraries and files were marked just
  // above without walking, so they can't be reported.
  for (Iir lib = Libraries::Get_Libraries_Chain(); lib != Null_Iir; lib = Get_Chain(lib))
    for (Iir f = Get_Design_File_Chain(lib); f != Null_Iir; f = Get_Chain(f))
      for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u)) Mark_Unit(u);
  for (Iir u = Libraries::Obsolete_Units_Chain; u != Null_Iir; u = Get_Chain(u)) {
    HDL_ASSERT(Get_Kind(u) == Iir_Kind_Design_Unit);
    // Obsolete units that are extern or on disk have no dependences and go straight to Mark_Iir,
    // even when already reached. Other obsolete units are walked only if no library reached them.
    if (Get_Date_State(u) == Date_Extern || Get_Date_State(u) == Date_Disk) {
      HDL_ASSERT(Get_Dependence_List(u) == Null_Iir_List);
      Mark_Iir(u);
    } else if (!Marked(u)) {
      Mark_Iir(u);
    }
  }
  bool first = true;
  // Scans every node from the first (2). Next_Node steps over one or two records. Freed nodes are
  // skipped, and the header is printed before the first finding only.
  for (Iir n = 2; static_cast<std::size_t>(n) < Markers.size(); n = Next_Node(n)) {
    if (Marked(n) || Get_Kind(n) == Iir_Kind_Unused) continue;
    if (first) Debug_Log::Log_Line("** unreferenced nodes:");
    first = false;
    Vhdl::Disp_Tree::Disp_Tree(n, true);
    Has_Error = true;
  }
  Finalize_Markers();
  if (Has_Error) HDL_INTERNAL_ERROR("unreferenced nodes");
}

}  // namespace Vhdl::Nodes_GC
