// Tree queries on design units, configurations, packages, subprograms and mode views.

#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Utils {

using namespace Vhdl::Nodes;

// Records that target depends on unit and creates target's dependence list the first time it is
// needed. A unit that is the target itself is ignored. There is no membership check, so adding the
// same unit twice appends it twice.
void Add_Dependence(Iir target, Iir unit) {
  if (unit == target) return;
  Iir_Kind k = Get_Kind(unit);
  HDL_ASSERT(k == Iir_Kind_Design_Unit || k == Iir_Kind_Foreign_Module || k == Iir_Kind_Entity_Aspect_Entity);
  Iir_List l = Get_Dependence_List(target);
  if (l == Null_Iir_List) {
    l = Lists::Create_List();
    Set_Dependence_List(target, l);
  }
  Lists::Add_Element(l, unit);
}

// Maps an element of a dependence list back to a design unit. A design unit stands for itself, and
// an entity aspect gives the design unit of its entity. Any other kind is passed to Error_Kind.
Iir Get_Unit_From_Dependence(Iir dep) {
  switch (Get_Kind(dep)) {
    case Iir_Kind_Design_Unit: return dep;
    case Iir_Kind_Entity_Aspect_Entity: return Get_Design_Unit(Get_Entity(dep));
    default: Vhdl::Errors::Error_Kind("get_unit_from_dependence", dep);
  }
}

// Resolves the configuration name of an entity aspect to the declaration it names, and asserts
// that this declaration is a configuration.
Iir Get_Configuration(Iir aspect) {
  Iir c = Get_Named_Entity(Get_Configuration_Name(aspect));
  HDL_ASSERT(Get_Kind(c) == Iir_Kind_Configuration_Declaration);
  return c;
}

// Gives what an instantiated unit designates. An entity aspect gives its entity, and a
// configuration aspect gives the entity of its configuration. An open aspect gives null. A
// component declaration, or a name denoting one, gives that component.
Iir Get_Entity_From_Entity_Aspect(Iir aspect) {
  switch (Get_Kind(aspect)) {
    case Iir_Kind_Entity_Aspect_Entity: return Get_Entity(aspect);
    case Iir_Kind_Entity_Aspect_Configuration: return Get_Entity(Get_Configuration(aspect));
    case Iir_Kind_Entity_Aspect_Open: return Null_Iir;
    case Iir_Kind_Component_Declaration: return aspect;
    default:
      if (Is_Denoting_Name(aspect)) {
        Iir c = Get_Named_Entity(aspect);
        HDL_ASSERT(Get_Kind(c) == Iir_Kind_Component_Declaration);
        return c;
      }
      Vhdl::Errors::Error_Kind("get_entity_from_entity_aspect", aspect);
  }
}

// Goes from a design unit holding a configuration, through its top block configuration's
// specification, to the architecture that specification names, and returns that architecture's
// entity.
Iir Get_Entity_From_Configuration(Iir config_unit) {
  Iir conf = Get_Library_Unit(config_unit);
  Iir arch = Get_Named_Entity(Get_Block_Specification(Get_Block_Configuration(conf)));
  return Get_Entity(arch);
}

// A design unit here must hold an architecture. Blocks, architectures and generates stand for
// themselves. For a slice, indexed or selected name, such as a generate label followed by an
// index, the block is what the prefix names. Simple and parenthesis names are resolved directly.
Iir Get_Block_From_Block_Specification(Iir spec) {
  switch (Get_Kind(spec)) {
    case Iir_Kind_Design_Unit: {
      Iir lu = Get_Library_Unit(spec);
      HDL_ASSERT(Get_Kind(lu) == Iir_Kind_Architecture_Body);
      return lu;
    }
    case Iir_Kind_Architecture_Body:
    case Iir_Kind_Block_Statement:
    case Iir_Kind_If_Generate_Statement:
    case Iir_Kind_For_Generate_Statement:
      return spec;
    case Iir_Kind_Slice_Name:
    case Iir_Kind_Indexed_Name:
    case Iir_Kind_Selected_Name:
      return Get_Named_Entity(Get_Prefix(spec));
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Parenthesis_Name:
      return Get_Named_Entity(spec);
    default:
      Vhdl::Errors::Error_Kind("get_block_from_block_specification", spec);
  }
}

void Clear_Instantiation_Configuration(Iir parent) {
  // Visits only the direct concurrent statements of parent. Statements nested inside blocks or
  // generates keep their configurations.
  for (Iir s = Get_Concurrent_Statement_Chain(parent); s != Null_Iir; s = Get_Chain(s)) {
    switch (Get_Kind(s)) {
      case Iir_Kind_Block_Statement:
        Set_Block_Block_Configuration(s, Null_Iir);
        break;
      case Iir_Kind_If_Generate_Statement:
        // An if-generate keeps its alternatives as a chain of else clauses that starts with the
        // statement itself, so this loop clears the body of every alternative.
        for (Iir c = s; c != Null_Iir; c = Get_Generate_Else_Clause(c))
          Set_Generate_Block_Configuration(Get_Generate_Statement_Body(c), Null_Iir);
        break;
      case Iir_Kind_For_Generate_Statement:
        Set_Generate_Block_Configuration(Get_Generate_Statement_Body(s), Null_Iir);
        break;
      case Iir_Kind_Component_Instantiation_Statement:
        Set_Component_Configuration(s, Null_Iir);
        break;
      default:
        break;
    }
  }
}

// Decides from the kind of the instantiated unit. An entity or configuration aspect means an
// entity instantiation, and a denoting name means a component. Any other kind goes to Error_Kind.
// Is_Entity_Instantiation gives the opposite answer for the same cases.
bool Is_Component_Instantiation(Iir inst) {
  Iir u = Get_Instantiated_Unit(inst);
  switch (Get_Kind(u)) {
    case Iir_Kind_Entity_Aspect_Entity:
    case Iir_Kind_Entity_Aspect_Configuration: return false;
    default:
      if (Is_Denoting_Name(u)) return true;
      Vhdl::Errors::Error_Kind("is_component_instantiation", u);
  }
}

bool Is_Entity_Instantiation(Iir inst) {
  Iir u = Get_Instantiated_Unit(inst);
  switch (Get_Kind(u)) {
    case Iir_Kind_Entity_Aspect_Entity:
    case Iir_Kind_Entity_Aspect_Configuration: return true;
    default:
      if (Is_Denoting_Name(u)) return false;
      Vhdl::Errors::Error_Kind("is_entity_instantiation", u);
  }
}

// A null designated entity gives false instead of being passed to Get_Kind.
bool Is_Entity_Attribute_Value(Iir value) {
  Iir d = Get_Designated_Entity(value);
  return d != Null_Iir && Get_Kind(d) == Iir_Kind_Entity_Declaration;
}

// A package whose parent is not a design unit is declared inside another region.
bool Is_Nested_Package(Iir pkg) { return Get_Kind(Get_Parent(pkg)) != Iir_Kind_Design_Unit; }
// A package with no header has no generics. With a header, a generic map aspect chain marks a
// generic-mapped package, and its absence marks an uninstantiated one.
bool Is_Simple_Package(Iir pkg) { return Get_Package_Header(pkg) == Null_Iir; }
bool Is_Uninstantiated_Package(Iir pkg) {
  Iir h = Get_Package_Header(pkg);
  return h != Null_Iir && Get_Generic_Map_Aspect_Chain(h) == Null_Iir;
}
bool Is_Generic_Mapped_Package(Iir pkg) {
  Iir h = Get_Package_Header(pkg);
  return h != Null_Iir && Get_Generic_Map_Aspect_Chain(h) != Null_Iir;
}
// Any generic at all makes the subprogram uninstantiated.
bool Is_Uninstantiated_Subprogram(Iir subprg) { return Get_Generic_Chain(subprg) != Null_Iir; }

// Returns at the first generic that forces expansion. That is a type, function or procedure
// generic, or a package generic when any_package is set or its uninstantiated package is flagged
// for macro expansion. Null or erroneous package declarations never match.
bool Needs_Macro_Expansion(Iir unit, bool any_package) {
  for (Iir g = Get_Generic_Chain(unit); g != Null_Iir; g = Get_Chain(g)) {
    switch (Get_Kind(g)) {
      case Iir_Kind_Interface_Type_Declaration:
      case Iir_Kind_Interface_Function_Declaration:
      case Iir_Kind_Interface_Procedure_Declaration:
        return true;
      case Iir_Kind_Interface_Package_Declaration: {
        if (any_package) return true;
        Iir p = Get_Uninstantiated_Package_Decl(g);
        if (p != Null_Iir && Get_Kind(p) != Iir_Kind_Error && Get_Macro_Expand_Flag(p)) return true;
        break;
      }
      default:
        break;
    }
  }
  return false;
}

// Counts plain function declarations, function instantiations and interface functions as
// functions; Is_Procedure_Declaration does the same for procedures.
bool Is_Function_Declaration(Iir n) {
  Iir_Kind k = Get_Kind(n);
  return k == Iir_Kind_Function_Declaration || k == Iir_Kind_Function_Instantiation_Declaration ||
         k == Iir_Kind_Interface_Function_Declaration;
}

bool Is_Procedure_Declaration(Iir n) {
  Iir_Kind k = Get_Kind(n);
  return k == Iir_Kind_Procedure_Declaration || k == Iir_Kind_Procedure_Instantiation_Declaration ||
         k == Iir_Kind_Interface_Procedure_Declaration;
}

// Only function and procedure declarations can be implicit. They are implicit when their implicit
// definition is below Iir_Predefined_None.
bool Is_Implicit_Subprogram(Iir spec) {
  if (!Kind_In(spec, Iir_Kind_Function_Declaration, Iir_Kind_Procedure_Declaration)) return false;
  return Get_Implicit_Definition(spec) < Iir_Predefined_None;
}

// For a specification that has a body, the next chained node, after skipping one attribute
// implicit declaration, is compared with spec. The result is true when that node's subprogram
// specification is not spec. It is false when there is no next node or spec has no body.
bool Is_Second_Subprogram_Specification(Iir spec) {
  Iir b = Get_Chain(spec);
  if (b != Null_Iir && Get_Kind(b) == Iir_Kind_Attribute_Implicit_Declaration) b = Get_Chain(b);
  if (!Get_Has_Body(spec)) return false;
  return b != Null_Iir && Get_Subprogram_Specification(b) != spec;
}

// Gives the node that carries the callees list. For functions and procedures it is their body, and
// for processes it is the process itself.
Iir Get_Callees_List_Holder(Iir subprg) {
  switch (Get_Kind(subprg)) {
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Procedure_Declaration: return Get_Subprogram_Body(subprg);
    case Iir_Kind_Sensitized_Process_Statement:
    case Iir_Kind_Process_Statement: return subprg;
    default: Vhdl::Errors::Error_Kind("get_callees_list_holder", subprg);
  }
}

// The early return on an unflagged node stops each node from being visited twice, so recursion
// through call cycles ends. Callee lists at or below Iir_List_All have no elements to walk.
void Clear_Seen_Flag(Iir top) {
  if (!Get_Seen_Flag(top)) return;
  Set_Seen_Flag(top, false);
  Iir_List callees = Get_Callees_List(Get_Callees_List_Holder(top));
  if (callees <= Iir_List_All) return;
  for (Lists::Iterator it = Lists::Iterate(callees); Lists::Is_Valid(it); Lists::Next(it)) {
    Iir el = Lists::Get_Element(it);
    if (Get_Seen_Flag(el)) Clear_Seen_Flag(el);
  }
}

namespace {
// Replaces a non-object alias with the entity its name denotes; any other node is returned as is.
Iir Strip_Alias(Iir n) {
  return Get_Kind(n) == Iir_Kind_Non_Object_Alias_Declaration ? Get_Named_Entity(Get_Name(n)) : n;
}
// Chains match only when they have the same length and pairwise equal parameter base types. Names
// and modes are not compared.
bool Same_Interfaces(Iir l, Iir r) {
  Iir a = Get_Interface_Declaration_Chain(l), b = Get_Interface_Declaration_Chain(r);
  for (; a != Null_Iir && b != Null_Iir; a = Get_Chain(a), b = Get_Chain(b))
    if (Get_Base_Type(Get_Type(a)) != Get_Base_Type(Get_Type(b))) return false;
  return a == Null_Iir && b == Null_Iir;
}
}  // namespace

// Aliases are stripped first. Functions are compared by return base type and parameters,
// procedures by parameters, and enumeration literals by type. A literal matches a parameterless
// function whose return base type is the literal's type, in either order thanks to the swap. A
// function paired with a procedure gives false.
bool Is_Same_Profile(Iir l, Iir r) {
  l = Strip_Alias(l);
  r = Strip_Alias(r);
  Iir_Kind kl = Get_Kind(l), kr = Get_Kind(r);
  if (kl == Iir_Kind_Function_Declaration && kr == Iir_Kind_Function_Declaration)
    return Get_Base_Type(Get_Return_Type(l)) == Get_Base_Type(Get_Return_Type(r)) && Same_Interfaces(l, r);
  if (kl == Iir_Kind_Procedure_Declaration && kr == Iir_Kind_Procedure_Declaration) return Same_Interfaces(l, r);
  if (kl == Iir_Kind_Enumeration_Literal && kr == Iir_Kind_Enumeration_Literal) return Get_Type(l) == Get_Type(r);
  if (kl == Iir_Kind_Enumeration_Literal && kr == Iir_Kind_Function_Declaration) std::swap(l, r), std::swap(kl, kr);
  if (kl == Iir_Kind_Function_Declaration && kr == Iir_Kind_Enumeration_Literal)
    return Get_Interface_Declaration_Chain(l) == Null_Iir && Get_Base_Type(Get_Return_Type(l)) == Get_Type(r);
  return false;
}

// True when any parameter's base type equals atype's base type, or, for a function, when its
// return base type does.
bool Is_Operation_For_Type(Iir subprg, Iir atype) {
  HDL_ASSERT(Kind_In(subprg, Iir_Kind_Function_Declaration, Iir_Kind_Procedure_Declaration));
  Iir base = Get_Base_Type(atype);
  for (Iir i = Get_Interface_Declaration_Chain(subprg); i != Null_Iir; i = Get_Chain(i))
    if (Get_Base_Type(Get_Type(i)) == base) return true;
  return Get_Kind(subprg) == Iir_Kind_Function_Declaration && Get_Base_Type(Get_Return_Type(subprg)) == base;
}

bool Is_Protected_Type_Method(Iir decl) {
  Iir p = Get_Parent(decl);
  return p != Null_Iir && Kind_In(p, Iir_Kind_Protected_Type_Declaration, Iir_Kind_Protected_Type_Body);
}

// A method inside a protected type body reaches the type declaration through that body. Any other
// parent gives null.
Iir Get_Protected_Type_Of_Method(Iir decl) {
  Iir p = Get_Parent(decl);
  if (p == Null_Iir) return Null_Iir;
  if (Get_Kind(p) == Iir_Kind_Protected_Type_Declaration) return p;
  if (Get_Kind(p) == Iir_Kind_Protected_Type_Body) return Get_Protected_Type_Declaration(p);
  return Null_Iir;
}

// In and out swap, and buffer becomes in. Every other mode is returned unchanged.
Iir_Mode Get_Converse_Mode(Iir_Mode mode) {
  switch (mode) {
    case Iir_In_Mode: return Iir_Out_Mode;
    case Iir_Out_Mode:
    case Iir_Buffer_Mode: return Iir_In_Mode;
    default: return mode;
  }
}

// Walks down through view indications, denoting names and 'converse attributes until it reaches a
// view declaration or a simple view element. Reversed flips on each 'converse, so in
// v'converse'converse the two cancel and reversed ends false.
Iir Extract_Mode_View_Name(Iir name, bool& reversed) {
  reversed = false;
  Iir n = name;
  for (;;) {
    switch (Get_Kind(n)) {
      case Iir_Kind_Simple_Mode_View_Element:
      case Iir_Kind_Mode_View_Declaration:
        return n;
      case Iir_Kind_Record_Mode_View_Indication:
      case Iir_Kind_Array_Mode_View_Indication:
        n = Get_Name(n);
        break;
      case Iir_Kind_Converse_Attribute:
        reversed = !reversed;
        n = Get_Prefix(n);
        break;
      default:
        if (Is_Denoting_Name(n)) {
          n = Get_Named_Entity(n);
          break;
        }
        Vhdl::Errors::Error_Kind("extract_mode_view_name", n);
    }
  }
}

// A simple element is returned with reversed left as the caller passed it. Otherwise the element's
// own view is extracted, and its reversal is combined with the caller's by exclusive-or: true with
// true gives false.
Iir Get_Mode_View_Element(Iir view, bool& reversed, int pos) {
  Iir el = Flists::Get_Nth_Element(Get_Elements_Definition_List(view), pos);
  if (Get_Kind(el) == Iir_Kind_Simple_Mode_View_Element) return el;
  bool r;
  Iir v = Extract_Mode_View_Name(Get_Mode_View_Name(el), r);
  reversed = reversed != r;
  return v;
}

// The element's position indexes the view's list of element definitions.
Iir Get_Mode_View_Of_Element(Iir view, bool& reversed, Iir element) {
  HDL_ASSERT(Get_Kind(view) == Iir_Kind_Mode_View_Declaration);
  return Get_Mode_View_Element(view, reversed, Get_Element_Position(element));
}

// An interface view declaration gives the view it indicates. A selected element first resolves its
// prefix, then takes the element's sub-view, unless the prefix already ended at a simple element.
// Denoting names are followed, and reversed accumulates across every level.
Iir Get_Mode_View_From_Name(Iir name, bool& reversed) {
  switch (Get_Kind(name)) {
    case Iir_Kind_Interface_View_Declaration:
      return Extract_Mode_View_Name(Get_Mode_View_Indication(name), reversed);
    case Iir_Kind_Selected_Element: {
      Iir v = Get_Mode_View_From_Name(Get_Prefix(name), reversed);
      if (Get_Kind(v) == Iir_Kind_Simple_Mode_View_Element) return v;
      HDL_ASSERT(Get_Kind(v) == Iir_Kind_Mode_View_Declaration);
      return Get_Mode_View_Of_Element(v, reversed, Get_Named_Entity(name));
    }
    default:
      if (Is_Denoting_Name(name)) return Get_Mode_View_From_Name(Get_Named_Entity(name), reversed);
      Vhdl::Errors::Error_Kind("get_mode_view_from_name", name);
  }
}

}  // namespace Vhdl::Utils
