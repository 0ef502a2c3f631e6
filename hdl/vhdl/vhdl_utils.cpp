/*
 * Helper queries and builders over the VHDL node tree: identifier images, operator names, walks
 * from a name to its object, value or longest static prefix, cursors over association lists paired
 * with interface chains, freeing of name subtrees, and creation of error nodes. Many checks rely
 * on related node kinds being contiguous in Iir_Kind, so a range test stands for a group of kinds.
 * Association walking keeps a pair (association, interface) in step: Get_Association_Interface
 * reads it and Next_Association_Interface advances it. Set_Interface_Associated asserts the
 * generic-association fields are empty, so Clear_Interface_Associated must run before the same
 * interface chain is associated again.
 */
#include "vhdl/vhdl_utils.h"

#include "common/errorout.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "common/str_table.h"

namespace Vhdl::Utils {

using namespace Vhdl::Nodes;

std::string Image_Identifier(Iir n) { return Name_Table::Image(Get_Identifier(n)); }

std::string Image_Identifier_As_Written(Iir n) {
  return Errorout::Source_Identifier_Image(Get_Identifier(n), Get_Location(n));
}

std::string Quote_Identifier_As_Written(Iir n) { return "\"" + Image_Identifier_As_Written(n) + "\""; }

Name_Id Get_Operator_Name(Iir op) {
  using namespace Std_Names;
  switch (Get_Kind(op)) {
    case Iir_Kind_Identity_Operator: return Name_Op_Plus;
    case Iir_Kind_Negation_Operator: return Name_Op_Minus;
    case Iir_Kind_Absolute_Operator: return Name_Abs;
    case Iir_Kind_Not_Operator: return Name_Not;
    case Iir_Kind_Implicit_Condition_Operator:
    case Iir_Kind_Condition_Operator: return Name_Op_Condition;
    case Iir_Kind_Reduction_And_Operator:
    case Iir_Kind_And_Operator: return Name_And;
    case Iir_Kind_Reduction_Or_Operator:
    case Iir_Kind_Or_Operator: return Name_Or;
    case Iir_Kind_Reduction_Nand_Operator:
    case Iir_Kind_Nand_Operator: return Name_Nand;
    case Iir_Kind_Reduction_Nor_Operator:
    case Iir_Kind_Nor_Operator: return Name_Nor;
    case Iir_Kind_Reduction_Xor_Operator:
    case Iir_Kind_Xor_Operator: return Name_Xor;
    case Iir_Kind_Reduction_Xnor_Operator:
    case Iir_Kind_Xnor_Operator: return Name_Xnor;
    case Iir_Kind_Equality_Operator: return Name_Op_Equality;
    case Iir_Kind_Inequality_Operator: return Name_Op_Inequality;
    case Iir_Kind_Less_Than_Operator: return Name_Op_Less;
    case Iir_Kind_Less_Than_Or_Equal_Operator: return Name_Op_Less_Equal;
    case Iir_Kind_Greater_Than_Operator: return Name_Op_Greater;
    case Iir_Kind_Greater_Than_Or_Equal_Operator: return Name_Op_Greater_Equal;
    case Iir_Kind_Match_Equality_Operator: return Name_Op_Match_Equality;
    case Iir_Kind_Match_Inequality_Operator: return Name_Op_Match_Inequality;
    case Iir_Kind_Match_Less_Than_Operator: return Name_Op_Match_Less;
    case Iir_Kind_Match_Less_Than_Or_Equal_Operator: return Name_Op_Match_Less_Equal;
    case Iir_Kind_Match_Greater_Than_Operator: return Name_Op_Match_Greater;
    case Iir_Kind_Match_Greater_Than_Or_Equal_Operator: return Name_Op_Match_Greater_Equal;
    case Iir_Kind_Sll_Operator: return Name_Sll;
    case Iir_Kind_Sla_Operator: return Name_Sla;
    case Iir_Kind_Srl_Operator: return Name_Srl;
    case Iir_Kind_Sra_Operator: return Name_Sra;
    case Iir_Kind_Rol_Operator: return Name_Rol;
    case Iir_Kind_Ror_Operator: return Name_Ror;
    case Iir_Kind_Addition_Operator: return Name_Op_Plus;
    case Iir_Kind_Substraction_Operator: return Name_Op_Minus;
    case Iir_Kind_Concatenation_Operator: return Name_Op_Concatenation;
    case Iir_Kind_Multiplication_Operator: return Name_Op_Mul;
    case Iir_Kind_Division_Operator: return Name_Op_Div;
    case Iir_Kind_Modulus_Operator: return Name_Mod;
    case Iir_Kind_Remainder_Operator: return Name_Rem;
    case Iir_Kind_Exponentiation_Operator: return Name_Op_Exp;
    default: HDL_INTERNAL_ERROR("get_operator_name: not an operator");
  }
}

// An entity name that is an error node yields Null_Identifier so callers can detect the failure. A
// simple or selected name yields the identifier stored on that name node; any other kind is
// reported through Error_Kind.
Name_Id Get_Entity_Identifier_Of_Architecture(Iir arch) {
  Iir name = Get_Entity_Name(arch);
  switch (Get_Kind(name)) {
    case Iir_Kind_Error:
      return Types::Null_Identifier;
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      return Get_Identifier(name);
    default:
      Vhdl::Errors::Error_Kind("get_entity_identifier_of_architecture", name);
  }
}

// Returns Null_Iir when the architecture has no entity name, when the name's kind carries no named
// entity (checked through the node metadata), when the name is unresolved, or when it resolved to
// Error_Mark. Any other result must be an entity or a foreign module.
Iir Get_Entity(Iir n) {
  Iir name = Get_Entity_Name(n);
  if (name == Null_Iir || !Nodes_Meta::Has_Named_Entity(Get_Kind(name))) return Null_Iir;
  Iir ent = Get_Named_Entity(name);
  if (ent == Null_Iir || ent == Vhdl::Std_Package::Error_Mark) return Null_Iir;
  HDL_ASSERT(Get_Kind(ent) == Iir_Kind_Entity_Declaration || Get_Kind(ent) == Iir_Kind_Foreign_Module);
  return ent;
}

// Null-safe: a null node is not an error.
bool Is_Error(Iir n) { return n != Null_Iir && Get_Kind(n) == Iir_Kind_Error; }

Iir Get_Library(Iir design_unit) { return Nodes::Get_Library(Get_Design_File(design_unit)); }

// Relies on the primary unit kinds being contiguous from Foreign_Module to Vunit_Declaration.
bool Is_Primary_Unit_Kind(Iir_Kind k) { return k >= Iir_Kind_Foreign_Module && k <= Iir_Kind_Vunit_Declaration; }

bool Is_Overflow_Literal(Iir n) { return Get_Kind(n) == Iir_Kind_Overflow_Literal; }

bool Kind_In(Iir n, Iir_Kind k1, Iir_Kind k2) {
  Iir_Kind k = Get_Kind(n);
  return k == k1 || k == k2;
}

bool Kind_In(Iir n, Iir_Kind k1, Iir_Kind k2, Iir_Kind k3) {
  Iir_Kind k = Get_Kind(n);
  return k == k1 || k == k2 || k == k3;
}

// A folded literal may keep the expression it was computed from in Literal_Origin. For literal
// kinds the origin is returned when present, otherwise the node itself. Null and every other kind
// pass through unchanged.
Iir Strip_Literal_Origin(Iir n) {
  if (n == Null_Iir) return Null_Iir;
  switch (Get_Kind(n)) {
    case Iir_Kind_Integer_Literal:
    case Iir_Kind_Floating_Point_Literal:
    case Iir_Kind_String_Literal8:
    case Iir_Kind_Physical_Int_Literal:
    case Iir_Kind_Physical_Fp_Literal:
    case Iir_Kind_Simple_Aggregate:
    case Iir_Kind_Overflow_Literal:
    case Iir_Kind_Enumeration_Literal:
    case Iir_Kind_Aggregate: {
      Iir orig = Get_Literal_Origin(n);
      return orig != Null_Iir ? orig : n;
    }
    default:
      return n;
  }
}

// The literal kinds from Integer_Literal to Simple_Aggregate form one range. An aggregate
// qualifies only when its expand flag is set. N must not be null.
bool Is_Literal_Or_Expandable_Aggregate(Iir n) {
  Iir_Kind k = Get_Kind(n);
  if (k >= Iir_Kind_Integer_Literal && k <= Iir_Kind_Simple_Aggregate) return true;
  if (k == Iir_Kind_Enumeration_Literal || k == Iir_Kind_Character_Literal) return true;
  if (k == Iir_Kind_Aggregate) return Get_Aggregate_Expand_Flag(n);
  return false;
}

// The copy takes the identifier, location, parent, type and position of LIT. Staticness is set to
// locally rather than copied. The chain is not copied, so the new node is not linked into any
// literal list.
Iir Copy_Enumeration_Literal(Iir lit) {
  Iir res = Create_Iir(Iir_Kind_Enumeration_Literal);
  Set_Identifier(res, Get_Identifier(lit));
  Location_Copy(res, lit);
  Set_Parent(res, Get_Parent(lit));
  Set_Type(res, Get_Type(lit));
  Set_Enum_Pos(res, Get_Enum_Pos(lit));
  Set_Expr_Staticness(res, Iir_Staticness::Locally);
  return res;
}

// A parenthesis name such as X'Range(2) is reduced to its prefix first, so both X'Range and
// X'Range(2) match. Only the Range and Reverse_Range identifiers count.
bool Is_Range_Attribute_Name(Iir n) {
  if (Get_Kind(n) == Iir_Kind_Parenthesis_Name) n = Get_Prefix(n);
  if (Get_Kind(n) != Iir_Kind_Attribute_Name) return false;
  Name_Id id = Get_Identifier(n);
  return id == Std_Names::Name_Range || id == Std_Names::Name_Reverse_Range;
}

// Follows name, then named entity, then its attribute specification, then that specification's
// expression. There are no null checks, so each link must be set.
Iir Get_Attribute_Name_Expression(Iir name) {
  return Get_Expression(Get_Attribute_Specification(Get_Named_Entity(name)));
}

// Rebuilds the literal's text from its stored string8 id and its length.
std::string Image_String8(Iir lit) { return Str_Table::String_String8(Get_String8_Id(lit), Get_String_Length(lit)); }

// Produces the identifier spelled as written at the node's location and converts that text back to
// a Name_Id. The node must have an identifier (asserted).
Name_Id Get_Source_Identifier(Iir n) {
  Name_Id id = Get_Identifier(n);
  HDL_ASSERT(id != Types::Null_Identifier);
  return Name_Table::Get_Identifier(Errorout::Source_Identifier_Image(id, Get_Location(n)));
}

// A missing identifier means no label. An empty name counts as explicit. Otherwise only a first
// character in 'A'..'Z' marks the label as not explicit; for example "P1" gives false and "p1"
// gives true.
bool Has_Explicit_Label(Iir n) {
  Name_Id id = Get_Identifier(n);
  if (id == Types::Null_Identifier) return false;
  if (Name_Table::Get_Name_Length(id) == 0) return true;
  char c = Name_Table::Get_Name_Char(id, 0);
  return !(c >= 'A' && c <= 'Z');
}

// Linear search over the chain. The first node with a matching identifier wins, and a null chain
// gives Null_Iir.
Iir Find_Name_In_Chain(Iir chain, Name_Id id) {
  for (Iir el = chain; el != Null_Iir; el = Get_Chain(el))
    if (Get_Identifier(el) == id) return el;
  return Null_Iir;
}

// Flast is the last valid index, so the loop bound is inclusive.
Iir Find_Name_In_Flist(Iir_Flist list, Name_Id id) {
  for (int i = 0; i <= Flists::Flast(list); i++) {
    Iir el = Flists::Get_Nth_Element(list, i);
    if (Get_Identifier(el) == id) return el;
  }
  return Null_Iir;
}

// Compares node identity, not identifiers.
bool Is_In_Chain(Iir chain, Iir el) {
  for (Iir c = chain; c != Null_Iir; c = Get_Chain(c))
    if (c == el) return true;
  return false;
}

// Walks from a name to the node it finally denotes. Element, slice, index and .all names jump to
// their base name, and simple or selected names go to their named entity. An attribute name
// returns its named entity, and any other kind is the result. For an alias B of signal S: with
// WITH_ALIAS false the alias itself is returned; with true, alias → name S → signal declaration,
// which is returned.
Iir Get_Object_Prefix(Iir name, bool with_alias) {
  Iir n = name;
  for (;;) {
    switch (Get_Kind(n)) {
      case Iir_Kind_Object_Alias_Declaration:
        if (!with_alias) return n;
        n = Get_Name(n);
        break;
      case Iir_Kind_Selected_Element:
      case Iir_Kind_Slice_Name:
      case Iir_Kind_Indexed_Name:
      case Iir_Kind_Selected_By_All_Name:
        n = Get_Base_Name(n);
        break;
      case Iir_Kind_Simple_Name:
      case Iir_Kind_Selected_Name:
        n = Get_Named_Entity(n);
        break;
      case Iir_Kind_Attribute_Name:
        return Get_Named_Entity(n);
      default:
        return n;
    }
  }
}

// Returns the object node or Null_Iir. Element, slice and index names count only if their prefix
// is an object, and then the name itself is returned. Simple and selected names return the result
// for their named entity, which is the declaration, not the name. For example, F(X) whose prefix
// resolves to a function declaration gives Null_Iir. Every kind in the
// Across_Quantity..Interface_Quantity declaration range counts as an object.
Iir Name_To_Object(Iir name) {
  Iir_Kind k = Get_Kind(name);
  switch (k) {
    case Iir_Kind_Selected_Element:
    case Iir_Kind_Slice_Name:
    case Iir_Kind_Indexed_Name:
      return Name_To_Object(Get_Prefix(name)) != Null_Iir ? name : Null_Iir;
    case Iir_Kind_Dereference:
    case Iir_Kind_Implicit_Dereference:
    case Iir_Kind_Object_Alias_Declaration:
    case Iir_Kind_Free_Quantity_Declaration:
    case Iir_Kind_External_Constant_Name:
    case Iir_Kind_External_Signal_Name:
    case Iir_Kind_External_Variable_Name:
    case Iir_Kind_Dot_Attribute:
    case Iir_Kind_Integ_Attribute:
    case Iir_Kind_Above_Attribute:
    case Iir_Kind_Delayed_Attribute:
    case Iir_Kind_Stable_Attribute:
    case Iir_Kind_Quiet_Attribute:
    case Iir_Kind_Transaction_Attribute:
      return name;
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      return Name_To_Object(Get_Named_Entity(name));
    default:
      if (k >= Iir_Kind_Across_Quantity_Declaration && k <= Iir_Kind_Interface_Quantity_Declaration) return name;
      return Null_Iir;
  }
}

bool Is_Object_Name(Iir name) { return Name_To_Object(name) != Null_Iir; }

// Broader than Name_To_Object. Attribute values, function calls, and the array and type attributes
// from Left_Type to Ascending_Array are values. Element, slice and index names are returned
// without checking their prefix. Anything else falls back to Name_To_Object.
Iir Name_To_Value(Iir name) {
  Iir_Kind k = Get_Kind(name);
  switch (k) {
    case Iir_Kind_Attribute_Value:
    case Iir_Kind_Function_Call:
    case Iir_Kind_Selected_Element:
    case Iir_Kind_Slice_Name:
    case Iir_Kind_Indexed_Name:
      return name;
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      return Name_To_Value(Get_Named_Entity(name));
    default:
      if (k >= Iir_Kind_Left_Type_Attribute && k <= Iir_Kind_Ascending_Array_Attribute) return name;
      return Name_To_Object(name);
  }
}

// Aliases are followed first, so an alias reaching the switch is reported as an internal error.
// The implicit signal attributes 'delayed, 'stable, 'quiet and 'transaction count as signals. A
// view declaration counts only when VIEW_IS_SIGNAL is set.
bool Is_Signal_Object(Iir name, bool view_is_signal) {
  Iir p = Get_Object_Prefix(name, true);
  switch (Get_Kind(p)) {
    case Iir_Kind_Guard_Signal_Declaration:
    case Iir_Kind_Signal_Declaration:
    case Iir_Kind_Interface_Signal_Declaration:
    case Iir_Kind_External_Signal_Name:
    case Iir_Kind_Delayed_Attribute:
    case Iir_Kind_Stable_Attribute:
    case Iir_Kind_Quiet_Attribute:
    case Iir_Kind_Transaction_Attribute:
      return true;
    case Iir_Kind_Interface_View_Declaration:
      return view_is_signal;
    case Iir_Kind_Object_Alias_Declaration:
      HDL_INTERNAL_ERROR("is_signal_object: alias");
    default:
      return false;
  }
}

bool Is_Signal_Name(Iir name, bool view_is_signal) {
  Iir obj = Name_To_Object(name);
  return obj != Null_Iir && Is_Signal_Object(obj, view_is_signal);
}

// Quantities are the Free..Through quantity declaration range, interface quantities, and the 'dot
// and 'integ attributes, checked on the final prefix reached through aliases.
bool Is_Quantity_Name(Iir name) {
  Iir obj = Name_To_Object(name);
  if (obj == Null_Iir) return false;
  Iir_Kind k = Get_Kind(Get_Object_Prefix(obj, true));
  if (k == Iir_Kind_Object_Alias_Declaration) HDL_INTERNAL_ERROR("is_quantity_name: alias");
  return (k >= Iir_Kind_Free_Quantity_Declaration && k <= Iir_Kind_Through_Quantity_Declaration) ||
         k == Iir_Kind_Interface_Quantity_Declaration || k == Iir_Kind_Dot_Attribute || k == Iir_Kind_Integ_Attribute;
}

bool Is_Interface_View_Declaration(Iir n) { return Get_Kind(n) == Iir_Kind_Interface_View_Declaration; }

// Only a signal interface whose parent is a function or procedure declaration qualifies. Unlike
// Is_Parameter, parents that are interface subprograms do not count.
bool Is_Signal_Parameter(Iir n) {
  if (Get_Kind(n) != Iir_Kind_Interface_Signal_Declaration) return false;
  Iir p = Get_Parent(n);
  return p != Null_Iir && Kind_In(p, Iir_Kind_Function_Declaration, Iir_Kind_Procedure_Declaration);
}

// Parameters of interface subprograms count too. A parentless interface is not a parameter.
bool Is_Parameter(Iir inter) {
  Iir p = Get_Parent(inter);
  if (p == Null_Iir) return false;
  Iir_Kind k = Get_Kind(p);
  return k == Iir_Kind_Function_Declaration || k == Iir_Kind_Procedure_Declaration ||
         k == Iir_Kind_Interface_Function_Declaration || k == Iir_Kind_Interface_Procedure_Declaration;
}

// Out and inout variable parameters qualify, except those of a file type. An interface with no
// type set still qualifies.
bool Is_Copyback_Parameter(Iir inter) {
  if (Get_Kind(inter) != Iir_Kind_Interface_Variable_Declaration) return false;
  Iir_Mode m = Get_Mode(inter);
  if (m != Iir_Out_Mode && m != Iir_Inout_Mode) return false;
  Iir t = Get_Type(inter);
  return t == Null_Iir || Get_Kind(t) != Iir_Kind_File_Type_Definition;
}

// Climbs prefixes until a name whose staticness is globally or locally static, and returns it.
// Reaching a declaration returns the declaration, and a type conversion gives Null_Iir. For
// example, with S(I)(3) and S(I) both of staticness None, the walk goes S(I)(3) → S(I) → S → the
// signal declaration.
Iir Get_Longest_Static_Prefix(Iir expr) {
  Iir n = expr;
  for (;;) {
    switch (Get_Kind(n)) {
      case Iir_Kind_Selected_Element:
      case Iir_Kind_Slice_Name:
      case Iir_Kind_Indexed_Name: {
        Iir_Staticness s = Get_Name_Staticness(n);
        if (s == Iir_Staticness::Globally || s == Iir_Staticness::Locally) return n;
        n = Get_Prefix(n);
        break;
      }
      case Iir_Kind_Simple_Name:
      case Iir_Kind_Selected_Name:
        n = Get_Named_Entity(n);
        break;
      case Iir_Kind_Type_Conversion:
        return Null_Iir;
      case Iir_Kind_Object_Alias_Declaration:
      case Iir_Kind_Guard_Signal_Declaration:
      case Iir_Kind_Signal_Declaration:
      case Iir_Kind_Variable_Declaration:
      case Iir_Kind_Constant_Declaration:
      case Iir_Kind_Interface_Constant_Declaration:
      case Iir_Kind_Interface_Variable_Declaration:
      case Iir_Kind_Interface_Signal_Declaration:
        return n;
      default:
        Vhdl::Errors::Error_Kind("get_longest_static_prefix", n);
    }
  }
}

// Denoting names are the contiguous kinds from Character_Literal to Reference_Name.
bool Is_Denoting_Name(Iir n) {
  Iir_Kind k = Get_Kind(n);
  return k >= Iir_Kind_Character_Literal && k <= Iir_Kind_Reference_Name;
}

Iir Strip_Denoting_Name(Iir name) { return Is_Denoting_Name(name) ? Get_Named_Entity(name) : name; }

Iir Strip_Reference_Name(Iir n) { return Get_Kind(n) == Iir_Kind_Reference_Name ? Get_Named_Entity(n) : n; }

// The new name takes its identifier from ENT, is already resolved to ENT, and is its own base
// name.
Iir Build_Simple_Name(Iir ent, Types::Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Simple_Name);
  Set_Location(res, loc);
  Set_Identifier(res, Get_Identifier(ent));
  Set_Named_Entity(res, ent);
  Set_Base_Name(res, res);
  return res;
}

// Wraps a denoting name while keeping it as the referenced name, with the same named entity and
// the forward-ref flag set.
Iir Build_Reference_Name(Iir name) {
  HDL_ASSERT(Is_Denoting_Name(name));
  Iir res = Create_Iir(Iir_Kind_Reference_Name);
  Location_Copy(res, name);
  Set_Referenced_Name(res, name);
  Set_Is_Forward_Ref(res, true);
  Set_Named_Entity(res, Get_Named_Entity(name));
  return res;
}

namespace {
// Interface kinds are contiguous from Interface_Constant to Interface_Procedure declaration.
bool Is_Interface_Declaration(Iir n) {
  Iir_Kind k = Get_Kind(n);
  return k >= Iir_Kind_Interface_Constant_Declaration && k <= Iir_Kind_Interface_Procedure_Declaration;
}
}  // namespace

// Strips element, slice and index names down to the simple, operator or reference name, then
// returns its interface. For example, formal P.F(1) goes indexed → selected element → P → P's
// interface. An interface node given directly is returned as is.
Iir Get_Interface_Of_Formal(Iir formal) {
  Iir n = formal;
  for (;;) {
    if (Is_Interface_Declaration(n)) return n;
    switch (Get_Kind(n)) {
      case Iir_Kind_Selected_Element:
      case Iir_Kind_Slice_Name:
      case Iir_Kind_Indexed_Name:
        n = Get_Prefix(n);
        break;
      case Iir_Kind_Simple_Name:
      case Iir_Kind_Operator_Symbol:
      case Iir_Kind_Reference_Name:
        return Get_Named_Entity(n);
      default:
        Vhdl::Errors::Error_Kind("get_interface_of_formal", n);
    }
  }
}

// A positional association (no formal) belongs to INTER, the interface the caller is tracking.
Iir Get_Association_Interface(Iir assoc, Iir inter) {
  Iir formal = Get_Formal(assoc);
  return formal == Null_Iir ? inter : Get_Interface_Of_Formal(formal);
}

// Advances the (association, interface) pair. A named next association takes its interface from
// its formal. A positional one takes the interface after the current one, so after a named
// association, positional counting continues from the interface that was named. At the end of the
// chain both become null.
void Next_Association_Interface(Iir& assoc, Iir& inter) {
  Iir next = Get_Chain(assoc);
  if (next == Null_Iir) {
    assoc = Null_Iir;
    inter = Null_Iir;
    return;
  }
  Iir formal = Get_Formal(next);
  inter = formal != Null_Iir ? Get_Interface_Of_Formal(formal) : Get_Chain(inter);
  assoc = next;
}

// The cursor starts at the first association's formal when it is named, otherwise at the head of
// the interface chain. When an interface is associated in parts (P.A, then P.B), the first part is
// returned.
Iir Find_First_Association_For_Interface(Iir assoc_chain, Iir inter_chain, Iir inter) {
  Iir a = assoc_chain;
  Iir i = inter_chain;
  if (a != Null_Iir && Get_Formal(a) != Null_Iir) i = Get_Interface_Of_Formal(Get_Formal(a));
  while (a != Null_Iir) {
    if (Get_Association_Interface(a, i) == inter) return a;
    Next_Association_Interface(a, i);
  }
  return Null_Iir;
}

// Positional association gives INTER. A partial formal (element, slice or index) is returned as
// written, and a whole formal name gives its interface. An interface node stored directly as the
// formal raises an internal error.
Iir Get_Association_Formal(Iir assoc, Iir inter) {
  Iir formal = Get_Formal(assoc);
  if (formal == Null_Iir) return inter;
  switch (Get_Kind(formal)) {
    case Iir_Kind_Selected_Element:
    case Iir_Kind_Slice_Name:
    case Iir_Kind_Indexed_Name:
      return formal;
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Operator_Symbol:
    case Iir_Kind_Reference_Name:
      return Get_Named_Entity(formal);
    default:
      if (Is_Interface_Declaration(formal)) HDL_INTERNAL_ERROR("get_association_formal: interface as formal");
      Vhdl::Errors::Error_Kind("get_association_formal", formal);
  }
}

// An open association gives the interface's default value, which may itself be null.
Iir Get_Actual_Or_Default(Iir assoc, Iir inter) {
  switch (Get_Kind(assoc)) {
    case Iir_Kind_Association_Element_By_Expression:
      return Get_Actual(assoc);
    case Iir_Kind_Association_Element_Open:
      return Get_Default_Value(inter);
    default:
      Vhdl::Errors::Error_Kind("get_actual_or_default", assoc);
  }
}

// Records generic actuals on the interfaces. Package and subprogram interfaces get the entity
// named by the actual. A type interface gets the association's actual type, stored on its
// interface type definition. Each field is asserted empty first, and other interface kinds are
// skipped.
void Set_Interface_Associated(Iir inter_chain, Iir assoc_chain) {
  Iir a = assoc_chain;
  Iir i = inter_chain;
  if (a != Null_Iir && Get_Formal(a) != Null_Iir) i = Get_Interface_Of_Formal(Get_Formal(a));
  while (a != Null_Iir) {
    Iir inter = Get_Association_Interface(a, i);
    HDL_ASSERT(Is_Interface_Declaration(inter));
    switch (Get_Kind(inter)) {
      case Iir_Kind_Interface_Package_Declaration:
        HDL_ASSERT(Get_Associated_Package(inter) == Null_Iir);
        Set_Associated_Package(inter, Get_Named_Entity(Get_Actual(a)));
        break;
      case Iir_Kind_Interface_Function_Declaration:
      case Iir_Kind_Interface_Procedure_Declaration:
        HDL_ASSERT(Get_Associated_Subprogram(inter) == Null_Iir);
        Set_Associated_Subprogram(inter, Get_Named_Entity(Get_Actual(a)));
        break;
      case Iir_Kind_Interface_Type_Declaration: {
        Iir def = Get_Interface_Type_Definition(inter);
        HDL_ASSERT(Get_Associated_Type(def) == Null_Iir);
        Set_Associated_Type(def, Get_Actual_Type(a));
        break;
      }
      default:
        break;
    }
    Next_Association_Interface(a, i);
  }
}

// Resets the same fields that Set_Interface_Associated fills, for every interface in the chain.
void Clear_Interface_Associated(Iir inter_chain) {
  for (Iir inter = inter_chain; inter != Null_Iir; inter = Get_Chain(inter)) {
    HDL_ASSERT(Is_Interface_Declaration(inter));
    switch (Get_Kind(inter)) {
      case Iir_Kind_Interface_Package_Declaration:
        Set_Associated_Package(inter, Null_Iir);
        break;
      case Iir_Kind_Interface_Function_Declaration:
      case Iir_Kind_Interface_Procedure_Declaration:
        Set_Associated_Subprogram(inter, Null_Iir);
        break;
      case Iir_Kind_Interface_Type_Declaration:
        Set_Associated_Type(Get_Interface_Type_Definition(inter), Null_Iir);
        break;
      default:
        break;
    }
  }
}

// Only indexes 1 to 4 are valid; any other value fails the check.
Iir Get_Parameter_Nth(Iir attr, int n) {
  switch (n) {
    case 1: return Get_Parameter(attr);
    case 2: return Get_Parameter_2(attr);
    case 3: return Get_Parameter_3(attr);
    case 4: return Get_Parameter_4(attr);
    default: HDL_CHECK(false);
  }
  return Null_Iir;
}

void Set_Parameter_Nth(Iir attr, int n, Iir value) {
  switch (n) {
    case 1: Set_Parameter(attr, value); return;
    case 2: Set_Parameter_2(attr, value); return;
    case 3: Set_Parameter_3(attr, value); return;
    case 4: Set_Parameter_4(attr, value); return;
    default: HDL_CHECK(false);
  }
}

// Consumes LIST: it is destroyed after copying, so only the result may be used. LIST must be a
// real list, above the Iir_List_All marker. The copied count is asserted to match.
Iir_Flist List_To_Flist(Iir_List list) {
  HDL_ASSERT(list > Iir_List_All);
  int n = Lists::Get_Nbr_Elements(list);
  Iir_Flist res = Flists::Create_Flist(n);
  int i = 0;
  for (Lists::Iterator it = Lists::Iterate(list); Lists::Is_Valid(it); Lists::Next(it)) {
    Flists::Set_Nth_Element(res, i, Lists::Get_Element(it));
    i++;
  }
  HDL_ASSERT(i == n);
  Lists::Destroy_List(list);
  return res;
}

// Copies the first LEN elements into a new flist and destroys LIST, so only the result may be
// used.
Iir_Flist Truncate_Flist(Iir_Flist list, int len) {
  Iir_Flist res = Flists::Create_Flist(len);
  for (int i = 0; i < len; i++) Flists::Set_Nth_Element(res, i, Flists::Get_Nth_Element(list, i));
  Flists::Destroy_Flist(list);
  return res;
}

// Units, declarations, libraries and the statement kinds in the two ranges are owned by the tree
// and are left alone. For prefixed names the prefix is read before the node is freed, because the
// node's fields cannot be read afterwards.
void Free_Name(Iir n) {
  if (n == Null_Iir) return;
  Iir_Kind k = Get_Kind(n);
  if (k == Iir_Kind_Design_Unit || k == Iir_Kind_Entity_Declaration || k == Iir_Kind_Package_Declaration ||
      k == Iir_Kind_Architecture_Body || k == Iir_Kind_Library_Declaration ||
      (k >= Iir_Kind_Sensitized_Process_Statement && k <= Iir_Kind_Component_Instantiation_Statement) ||
      (k >= Iir_Kind_Simple_Signal_Assignment_Statement && k <= Iir_Kind_If_Statement))
    return;
  switch (k) {
    case Iir_Kind_String_Literal8:
    case Iir_Kind_Subtype_Definition:
    case Iir_Kind_Character_Literal:
    case Iir_Kind_Simple_Name:
      Free_Iir(n);
      return;
    case Iir_Kind_Selected_Name:
    case Iir_Kind_Selected_By_All_Name:
    case Iir_Kind_Parenthesis_Name: {
      Iir prefix = Get_Prefix(n);
      Free_Iir(n);
      Free_Name(prefix);
      return;
    }
    default:
      Vhdl::Errors::Error_Kind("free_name", n);
  }
}

// Type definitions, library declarations and enumeration literals are treated as shared and left
// alone. Composite nodes free their parts first, then the node itself. An overload list always
// frees its elements, but frees the list node only when FREE_LIST is true.
void Free_Recursive(Iir n, bool free_list) {
  if (n == Null_Iir) return;
  switch (Get_Kind(n)) {
    case Iir_Kind_Access_Type_Definition:
    case Iir_Kind_File_Type_Definition:
    case Iir_Kind_Array_Type_Definition:
    case Iir_Kind_Physical_Subtype_Definition:
    case Iir_Kind_Integer_Subtype_Definition:
    case Iir_Kind_Enumeration_Subtype_Definition:
    case Iir_Kind_Enumeration_Type_Definition:
    case Iir_Kind_Library_Declaration:
    case Iir_Kind_Enumeration_Literal:
      return;  // shared nodes
    case Iir_Kind_Integer_Literal:
    case Iir_Kind_Entity_Declaration:
    case Iir_Kind_Configuration_Declaration:
    case Iir_Kind_Context_Declaration:
    case Iir_Kind_Package_Declaration:
    case Iir_Kind_Vunit_Declaration:
    case Iir_Kind_Package_Body:
    case Iir_Kind_Character_Literal:
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Parenthesis_Name:
    case Iir_Kind_Subtype_Definition:
      break;
    case Iir_Kind_Entity_Aspect_Entity:
      Free_Recursive(Get_Entity_Name(n));
      Free_Recursive(Get_Architecture(n));
      break;
    case Iir_Kind_Array_Subtype_Definition: {
      Iir_Flist l = Get_Index_List(n);
      if (l > Iir_Flist_All)
        for (int i = 0; i <= Flists::Flast(l); i++) Free_Recursive(Flists::Get_Nth_Element(l, i));
      break;
    }
    case Iir_Kind_Range_Expression:
      Free_Recursive(Get_Left_Limit(n));
      Free_Recursive(Get_Right_Limit(n));
      break;
    case Iir_Kind_Overload_List: {
      Iir_List l = Get_Overload_List(n);
      if (l > Iir_List_All)
        for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it))
          Free_Recursive(Lists::Get_Element(it));
      if (!free_list) return;
      break;
    }
    case Iir_Kind_Architecture_Body:
      Free_Recursive(Get_Entity_Name(n));
      break;
    case Iir_Kind_Interface_Constant_Declaration:
    case Iir_Kind_Interface_Variable_Declaration:
    case Iir_Kind_Interface_Signal_Declaration:
      Free_Recursive(Get_Type(n));
      Free_Recursive(Get_Default_Value(n));
      break;
    case Iir_Kind_Selected_Name:
      Free_Recursive(Get_Prefix(n));
      break;
    default:
      Vhdl::Errors::Error_Kind("free_recursive", n);
  }
  Free_Iir(n);
}

// Frees each element; the list itself stays allocated.
void Free_Recursive_List(Iir_List list) {
  for (Lists::Iterator it = Lists::Iterate(list); Lists::Is_Valid(it); Lists::Next(it))
    Free_Recursive(Lists::Get_Element(it));
}

// With a null ORIG, neither error origin nor location is set.
Iir Create_Error(Iir orig) {
  Iir res = Create_Iir_Error();
  if (orig != Null_Iir) {
    Set_Error_Origin(res, orig);
    Location_Copy(res, orig);
  }
  return res;
}

// The error expression gets no staticness and the given type.
Iir Create_Error_Expr(Iir orig, Iir atype) {
  Iir res = Create_Error(orig);
  Set_Expr_Staticness(res, Iir_Staticness::None);
  Set_Type(res, atype);
  return res;
}

// Unlike Create_Error, ORIG is used without a null check.
Iir Create_Error_Name(Iir orig) {
  Iir res = Create_Iir_Error();
  Set_Expr_Staticness(res, Iir_Staticness::None);
  Set_Error_Origin(res, orig);
  Location_Copy(res, orig);
  return res;
}

// The error type has no declarator, is marked resolved and usable as a signal type, and has
// Error_Type as its type.
Iir Create_Error_Type(Iir orig) {
  Iir res = Create_Error(orig);
  Set_Type_Declarator(res, Null_Iir);
  Set_Resolved_Flag(res, true);
  Set_Signal_Type_Flag(res, true);
  Set_Type(res, Vhdl::Std_Package::Error_Type);
  return res;
}

// FIRST and LAST form the cursor of a chain being built. The first append sets FIRST, and later
// ones link onto LAST. The chain of EL is not reset.
void Sub_Chain_Append(Iir& first, Iir& last, Iir el) {
  if (first == Null_Iir)
    first = el;
  else
    Set_Chain(last, el);
  last = el;
}

int Get_Chain_Length(Iir first) {
  int n = 0;
  for (Iir el = first; el != Null_Iir; el = Get_Chain(el)) n++;
  return n;
}

}  // namespace Vhdl::Utils
