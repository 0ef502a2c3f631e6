// Making declarations visible: declarative parts, interface lists, statement labels,
// context items and use clauses, all through Add_Name.

#include "common/errorout.h"
#include "common/flags.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_sem_scopes.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Sem_Scopes {

using namespace Vhdl::Nodes;

namespace {

// A missing node, the standard error mark or an error node; references to these add nothing.
bool Is_Error_Node(Iir n) { return n == Null_Iir || n == Std_Package::Error_Mark || Get_Kind(n) == Iir_Kind_Error; }

// Silences hide warnings while a unit's own declarations come back into view.
class Hide_Warning_Off {
 public:
  // The destructor restores the previous setting, also when an exception leaves the scope; copying
  // is deleted so the setting is restored only once.
  Hide_Warning_Off() : was_(Errorout::Is_Warning_Enabled(Errorout::Warnid_Hide)) {
    Errorout::Enable_Warning(Errorout::Warnid_Hide, false);
  }
  ~Hide_Warning_Off() { Errorout::Enable_Warning(Errorout::Warnid_Hide, was_); }
  Hide_Warning_Off(const Hide_Warning_Off&) = delete;
  Hide_Warning_Off& operator=(const Hide_Warning_Off&) = delete;

 private:
  bool was_;
};

// Each literal is added under its own identifier, with the same visibility as its type.
void Add_Literals(Iir def, bool potentially) {
  const Iir_Flist l = Get_Enumeration_Literal_List(def);
  for (std::int32_t i = 0; i < Flists::Length(l); i++) Add_Name(Flists::Get_Nth_Element(l, i), Get_Identifier(Flists::Get_Nth_Element(l, i)), potentially);
}

void Add_Units(Iir def, bool potentially) {
  for (Iir u = Get_Unit_Chain(def); u != Null_Iir; u = Get_Chain(u)) Add_Name(u, Get_Identifier(u), potentially);
}

// With a use clause naming a type, its literals, units and predefined operations come too;
// an explicit operation that overrode a predefined one comes in its place.
void Use_Type(Iir ent) {
  // An alias of a type acts as the type; an unresolved alias adds nothing.
  Iir d = Get_Kind(ent) == Iir_Kind_Non_Object_Alias_Declaration ? Get_Named_Entity(Get_Name(ent)) : ent;
  if (d == Null_Iir) return;
  const Iir_Kind k = Get_Kind(d);
  if (k != Iir_Kind_Type_Declaration && k != Iir_Kind_Anonymous_Type_Declaration && k != Iir_Kind_Subtype_Declaration)
    return;
  Iir t = Utils::Get_Base_Type(Get_Type(d));
  if (t == Null_Iir) return;
  if (Get_Kind(t) == Iir_Kind_Enumeration_Type_Definition) Add_Literals(t, true);
  else if (Get_Kind(t) == Iir_Kind_Physical_Type_Definition) Add_Units(t, true);
  // The first loop walks the declarations chained right after the type declarator and stops at the
  // first one that is not an implicit operation for T. A cleared visible flag means Add_Name hid
  // that operation behind an explicit override.
  Iir declarator = Get_Type_Declarator(t);
  if (declarator == Null_Iir) return;
  bool overridden = false;
  Iir el = Get_Chain(declarator);
  for (; el != Null_Iir; el = Get_Chain(el)) {
    if (!Utils::Is_Implicit_Subprogram(el) || !Utils::Is_Operation_For_Type(el, t)) break;
    if (Get_Visible_Flag(el))
      Add_Name(el, Get_Identifier(el), true);
    else
      overridden = true;
  }
  if (!overridden) return;
  // Only when an override was met, the rest of the chain is searched for explicit subprograms that
  // carry the hide-implicit flag and operate on T.
  for (; el != Null_Iir; el = Get_Chain(el)) {
    const Iir_Kind ek = Get_Kind(el);
    if ((ek == Iir_Kind_Function_Declaration || ek == Iir_Kind_Procedure_Declaration) && Get_Hide_Implicit_Flag(el) &&
        Utils::Is_Operation_For_Type(el, t))
      Add_Name(el, Get_Identifier(el), true);
  }
}

}  // namespace

void Add_Declaration(Iir decl, bool potentially) {
  switch (Get_Kind(decl)) {
    case Iir_Kind_Library_Clause:
      // The library declaration is added under the identifier written in the clause.
      Add_Name(Get_Library_Declaration(decl), Get_Identifier(decl), potentially);
      return;
    case Iir_Kind_Use_Clause:
      // A use clause inside a package does not act where the package is used.
      if (!potentially) Add_Use_Clause(decl);
      return;
    case Iir_Kind_Context_Reference:
      // A context reference is never made potentially visible; its items are added directly.
      if (potentially) HDL_INTERNAL_ERROR("add_declaration: context reference made potentially visible");
      Add_Context_References(decl);
      return;
    case Iir_Kind_Anonymous_Type_Declaration:
      // An anonymous type declaration gives no name; Iterator_Decl still adds its physical units.
      return;
    default:
      Add_Name(decl, Get_Identifier(decl), potentially);
  }
}

void Iterator_Decl(Iir decl, bool potentially) {
  const Iir_Kind k = Get_Kind(decl);
  switch (k) {
    // Bodies, specifications and implicit attribute declarations introduce no name here.
    case Iir_Kind_Attribute_Specification: case Iir_Kind_Disconnection_Specification:
    case Iir_Kind_Configuration_Specification: case Iir_Kind_Protected_Type_Body: case Iir_Kind_Package_Body:
    case Iir_Kind_Function_Body: case Iir_Kind_Procedure_Body:
    case Iir_Kind_Attribute_Implicit_Declaration: case Iir_Kind_Suspend_State_Declaration:
    case Iir_Kind_Delayed_Attribute: case Iir_Kind_Stable_Attribute: case Iir_Kind_Quiet_Attribute:
    case Iir_Kind_Transaction_Attribute:
      return;
    case Iir_Kind_Type_Declaration: {
      Iir def = Get_Type_Definition(decl);
      // An incomplete type declaration adds nothing.
      if (def != Null_Iir && Get_Kind(def) == Iir_Kind_Incomplete_Type_Definition) return;
      Add_Declaration(decl, potentially);
      // A type declaration also brings its enumeration literals into view.
      if (def != Null_Iir && Get_Kind(def) == Iir_Kind_Enumeration_Type_Definition) Add_Literals(def, potentially);
      return;
    }
    case Iir_Kind_Anonymous_Type_Declaration: {
      Add_Declaration(decl, potentially);
      Iir def = Get_Type_Definition(decl);
      if (def != Null_Iir && Get_Kind(def) == Iir_Kind_Physical_Type_Definition) Add_Units(def, potentially);
      return;
    }
    case Iir_Kind_Function_Declaration: case Iir_Kind_Procedure_Declaration:
      // A subprogram body repeating an earlier specification is skipped, so the name is not
      // declared twice.
      if (Utils::Is_Second_Subprogram_Specification(decl)) return;
      Add_Declaration(decl, potentially);
      return;
    case Iir_Kind_Interface_Type_Declaration:
      Add_Declaration(decl, potentially);
      for (Iir s = Get_Interface_Type_Subprograms(decl); s != Null_Iir; s = Get_Chain(s)) Add_Declaration(s, potentially);
      return;
    case Iir_Kind_Library_Clause: case Iir_Kind_Use_Clause: case Iir_Kind_Context_Reference:
    case Iir_Kind_Entity_Declaration: case Iir_Kind_Configuration_Declaration: case Iir_Kind_Context_Declaration:
    case Iir_Kind_Package_Declaration: case Iir_Kind_Package_Instantiation_Declaration:
    case Iir_Kind_Subtype_Declaration: case Iir_Kind_Nature_Declaration: case Iir_Kind_Subnature_Declaration:
    case Iir_Kind_Component_Declaration: case Iir_Kind_Attribute_Declaration:
    case Iir_Kind_Group_Template_Declaration: case Iir_Kind_Group_Declaration:
    case Iir_Kind_Non_Object_Alias_Declaration: case Iir_Kind_Mode_View_Declaration: case Iir_Kind_Enumeration_Literal:
    case Iir_Kind_Function_Instantiation_Declaration: case Iir_Kind_Procedure_Instantiation_Declaration:
    case Iir_Kind_Terminal_Declaration: case Iir_Kind_Object_Alias_Declaration:
    case Iir_Kind_Free_Quantity_Declaration: case Iir_Kind_Spectrum_Quantity_Declaration:
    case Iir_Kind_Noise_Quantity_Declaration: case Iir_Kind_Across_Quantity_Declaration:
    case Iir_Kind_Through_Quantity_Declaration: case Iir_Kind_File_Declaration: case Iir_Kind_Signal_Declaration:
    case Iir_Kind_Variable_Declaration: case Iir_Kind_Constant_Declaration:
    case Iir_Kind_Interface_Constant_Declaration: case Iir_Kind_Interface_Variable_Declaration:
    case Iir_Kind_Interface_Signal_Declaration: case Iir_Kind_Interface_View_Declaration:
    case Iir_Kind_Interface_File_Declaration: case Iir_Kind_Interface_Quantity_Declaration:
    case Iir_Kind_Interface_Package_Declaration: case Iir_Kind_Interface_Function_Declaration:
    case Iir_Kind_Interface_Procedure_Declaration:
      Add_Declaration(decl, potentially);
      return;
    default:
      // Statements of these two kind ranges are added under their identifier; any other kind goes
      // to Error_Kind.
      if ((k >= Iir_Kind_Sensitized_Process_Statement && k <= Iir_Kind_Component_Instantiation_Statement) ||
          (k >= Iir_Kind_Simple_Signal_Assignment_Statement && k <= Iir_Kind_If_Statement)) {
        Add_Declaration(decl, potentially);
        return;
      }
      Errors::Error_Kind("iterator_decl", decl);
  }
}

void Add_Declarations(Iir chain, bool potentially) {
  for (Iir d = chain; d != Null_Iir; d = Get_Chain(d)) Iterator_Decl(d, potentially);
}

void Add_Declarations_From_Interface_Chain(Iir chain, bool potentially) {
  for (Iir inter = chain; inter != Null_Iir; inter = Get_Chain(inter)) {
    const Name_Id id = Get_Identifier(inter);
    // The walk ends at the first interface without an identifier; the rest of the chain is not
    // added.
    if (id == Types::Null_Identifier) return;
    switch (Get_Kind(inter)) {
      case Iir_Kind_Interface_Type_Declaration:
        Add_Name(inter, id, potentially);
        Add_Declarations_From_Interface_Chain(Get_Interface_Type_Subprograms(inter), potentially);
        break;
      case Iir_Kind_Interface_Function_Declaration:
      case Iir_Kind_Interface_Procedure_Declaration:
        // When made potentially visible, as through a package instance, the actual subprogram
        // associated with the formal is added under the formal's name.
        if (potentially) {
          Iir assoc = Get_Associated_Subprogram(inter);
          if (assoc == Null_Iir) HDL_INTERNAL_ERROR("interface subprogram without its associated subprogram");
          Add_Name(assoc, id, true);
        } else {
          Add_Name(inter, id, false);
        }
        break;
      case Iir_Kind_Interface_Constant_Declaration: case Iir_Kind_Interface_Variable_Declaration:
      case Iir_Kind_Interface_Signal_Declaration: case Iir_Kind_Interface_View_Declaration:
      case Iir_Kind_Interface_File_Declaration: case Iir_Kind_Interface_Quantity_Declaration:
      case Iir_Kind_Interface_Terminal_Declaration: case Iir_Kind_Interface_Package_Declaration:
        Add_Name(inter, id, potentially);
        break;
      default:
        Errors::Error_Kind("add_declarations_from_interface_chain", inter);
    }
  }
}

void Add_Declarations_Of_Concurrent_Statement(Iir parent) {
  // Only labelled concurrent statements are added; a PSL default clock never is.
  for (Iir s = Get_Concurrent_Statement_Chain(parent); s != Null_Iir; s = Get_Chain(s))
    if (Get_Kind(s) != Iir_Kind_Psl_Default_Clock && Get_Label(s) != Types::Null_Identifier)
      Add_Name(s, Get_Identifier(s), false);
}

void Add_Component_Declarations(Iir component) {
  Add_Declarations_From_Interface_Chain(Get_Generic_Chain(component), false);
  Add_Declarations_From_Interface_Chain(Get_Port_Chain(component), false);
}

void Add_Entity_Declarations(Iir entity) {
  Hide_Warning_Off off;
  // Generics, ports, declarations, then statement labels.
  Add_Declarations_From_Interface_Chain(Get_Generic_Chain(entity), false);
  Add_Declarations_From_Interface_Chain(Get_Port_Chain(entity), false);
  Add_Declarations(Get_Declaration_Chain(entity), false);
  Add_Declarations_Of_Concurrent_Statement(entity);
}

void Add_Package_Declarations(Iir pkg, bool potentially) {
  Hide_Warning_Off off;
  Iir header = Get_Package_Header(pkg);
  // Header generics go through Iterator_Decl, so interface subprograms are added themselves,
  // unlike Add_Package_Instantiation_Declarations, which adds their associated subprograms when
  // POTENTIALLY.
  if (header != Null_Iir) Add_Declarations(Get_Generic_Chain(header), potentially);
  Add_Declarations(Get_Declaration_Chain(pkg), potentially);
}

void Add_Package_Instantiation_Declarations(Iir pkg, bool potentially) {
  Add_Declarations_From_Interface_Chain(Get_Generic_Chain(pkg), potentially);
  Add_Declarations(Get_Declaration_Chain(pkg), potentially);
}

void Add_Protected_Type_Declarations(Iir decl) { Add_Declarations(Get_Declaration_Chain(decl), false); }

void Add_Context_Clauses(Iir design_unit) { Add_Declarations(Get_Context_Items(design_unit), false); }

// The items of the referenced context are added directly; an erroneous name adds nothing, and
// anything other than a context declaration is an internal error.
void Add_Context_Reference(Iir ref) {
  Iir ent = Get_Named_Entity(Get_Selected_Name(ref));
  if (Is_Error_Node(ent)) return;
  if (Get_Kind(ent) != Iir_Kind_Context_Declaration) HDL_INTERNAL_ERROR("context reference to a non-context");
  for (Iir item = Get_Context_Items(ent); item != Null_Iir; item = Get_Chain(item)) {
    switch (Get_Kind(item)) {
      case Iir_Kind_Use_Clause: Add_Use_Clause(item); break;
      case Iir_Kind_Context_Reference: Add_Context_References(item); break;
      case Iir_Kind_Library_Clause: Add_Name(Get_Library_Declaration(item), Get_Identifier(item), false); break;
      default: Errors::Error_Kind("add_context_reference", item);
    }
  }
}

void Add_Context_References(Iir ref) {
  // Follows the chain of references written in one context reference.
  for (Iir r = ref; r != Null_Iir; r = Get_Context_Reference_Chain(r)) Add_Context_Reference(r);
}

void Add_Use_Clause(Iir clause) {
  // Walks each name of one use clause. A name ending in all makes all declarations of its prefix
  // potentially visible, an overloaded name adds each candidate through Iterator_Decl, and a
  // single entity is added potentially; from VHDL-08 or under relaxed rules it also brings its
  // type's literals, units and operations.
  for (Iir cl = clause; cl != Null_Iir; cl = Get_Use_Clause_Chain(cl)) {
    Iir name = Get_Selected_Name(cl);
    if (name == Null_Iir) {
      if (Flags::Flag_Force_Analysis) continue;
      HDL_INTERNAL_ERROR("use clause without a name");
    }
    if (Get_Kind(name) == Iir_Kind_Selected_By_All_Name) {
      Iir prefix = Get_Prefix(name);
      if (!Is_Error_Node(prefix)) Use_All_Names(Get_Named_Entity(prefix));
      continue;
    }
    if (name == Std_Package::Error_Mark || Get_Kind(name) == Iir_Kind_Error) continue;
    Iir ent = Get_Named_Entity(name);
    if (Is_Error_Node(ent)) continue;
    if (Get_Kind(ent) == Iir_Kind_Overload_List) {
      const Iir_List l = Get_Overload_List(ent);
      for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it))
        Iterator_Decl(Lists::Get_Element(it), true);
      continue;
    }
    Add_Potential_Name(ent);
    if (Flags::Vhdl_Std >= Flags::Vhdl_08 || Flags::Flag_Relaxed_Rules) Use_Type(ent);
  }
}

void Use_All_Names(Iir ent) {
  if (ent == Null_Iir) return;
  switch (Get_Kind(ent)) {
    case Iir_Kind_Package_Declaration:
      Add_Package_Declarations(ent, true);
      return;
    case Iir_Kind_Package_Instantiation_Declaration:
    case Iir_Kind_Interface_Package_Declaration:
      Add_Package_Instantiation_Declarations(ent, true);
      return;
    case Iir_Kind_Library_Declaration:
      // For a library, each unit of each design file except package bodies is added potentially
      // under the unit's identifier.
      for (Iir f = Get_Design_File_Chain(ent); f != Null_Iir; f = Get_Chain(f))
        for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u))
          if (Get_Kind(Get_Library_Unit(u)) != Iir_Kind_Package_Body) Add_Name(u, Get_Identifier(u), true);
      return;
    case Iir_Kind_Error:
      return;
    default:
      Errors::Error_Kind("use_all_names", ent);
  }
}

void Extend_Scope_Of_Block_Declarations(Iir block) {
  switch (Get_Kind(block)) {
    case Iir_Kind_Architecture_Body:
      // An architecture adds its context clauses first; then it is handled like a block or
      // generate body: declarations and labels, all directly visible.
      Add_Context_Clauses(Get_Design_Unit(block));
      [[fallthrough]];
    case Iir_Kind_Block_Statement:
    case Iir_Kind_Generate_Statement_Body:
      Add_Declarations(Get_Declaration_Chain(block), false);
      Add_Declarations_Of_Concurrent_Statement(block);
      return;
    default:
      Errors::Error_Kind("extend_scope_of_block_declarations", block);
  }
}

void Add_Inherit_Spec(Iir spec) {
  Iir name = Get_Name(spec);
  if (name == Null_Iir) return;
  // Each item of the inherited vunit must be a PSL declaration and is added potentially; a spec
  // without a name adds nothing.
  for (Iir item = Get_Vunit_Item_Chain(Get_Named_Entity(name)); item != Null_Iir; item = Get_Chain(item)) {
    if (Get_Kind(item) != Iir_Kind_Psl_Declaration) Errors::Error_Kind("add_inherit_spec", item);
    Add_Potential_Name(item);
  }
}

}  // namespace Vhdl::Sem_Scopes
