// Tree queries on types, subtypes and ranges, and file signatures.

#include "common/flags.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Utils {

using namespace Vhdl::Nodes;

namespace {
// The test relies on the subtype-definition kinds being declared contiguously in Iir_Kind, from
// the array subtype kind to the enumeration subtype kind; a kind placed inside that span of the
// enumeration would silently count as a subtype definition.
bool Is_Subtype_Definition(Iir_Kind k) {
  return k >= Iir_Kind_Array_Subtype_Definition && k <= Iir_Kind_Enumeration_Subtype_Definition;
}
// Scalar subtypes are the tail of the subtype span, physical through enumeration, so every kind
// accepted here also passes Is_Subtype_Definition.
bool Is_Scalar_Subtype(Iir_Kind k) {
  return k >= Iir_Kind_Physical_Subtype_Definition && k <= Iir_Kind_Enumeration_Subtype_Definition;
}
bool Is_Scalar_Type(Iir_Kind k) {
  return k >= Iir_Kind_Enumeration_Type_Definition && k <= Iir_Kind_Physical_Type_Definition;
}
}  // namespace

// Follows Parent_Type links until it reaches a node that is not a subtype definition, then accepts
// that node as the base type if it is an error node, one of the access-to-array type kinds, a
// scalar type, a wildcard or a foreign vector type; for example, a subtype of a subtype of integer
// reaches the integer type definition after two steps.
Iir Get_Base_Type(Iir def) {
  Iir n = def;
  for (;;) {
    Iir_Kind k = Get_Kind(n);
    if (Is_Subtype_Definition(k)) {
      n = Get_Parent_Type(n);
      continue;
    }
    if (k == Iir_Kind_Error || (k >= Iir_Kind_Access_Type_Definition && k <= Iir_Kind_Array_Type_Definition) ||
        Is_Scalar_Type(k) || k == Iir_Kind_Wildcard_Type_Definition || k == Iir_Kind_Foreign_Vector_Type_Definition)
      return n;
    // Any other kind reached by the walk is reported as an unexpected node kind.
    Vhdl::Errors::Error_Kind("get_base_type", n);
  }
}

// A type definition is anonymous when no declaration names it.
bool Is_Anonymous_Type_Definition(Iir def) { return Get_Type_Declarator(def) == Null_Iir; }

bool Is_Array_Type(Iir def) {
  return Kind_In(def, Iir_Kind_Array_Type_Definition, Iir_Kind_Array_Subtype_Definition);
}

bool Is_Record_Type(Iir def) {
  return Kind_In(def, Iir_Kind_Record_Type_Definition, Iir_Kind_Record_Subtype_Definition);
}

// Only array and record kinds carry a constraint state; every other kind, including scalars,
// access types and error nodes, counts as fully constrained.
bool Is_Fully_Constrained_Type(Iir def) {
  switch (Get_Kind(def)) {
    case Iir_Kind_Record_Type_Definition:
    case Iir_Kind_Array_Type_Definition:
    case Iir_Kind_Array_Subtype_Definition:
    case Iir_Kind_Record_Subtype_Definition:
      return Get_Constraint_State(def) == Fully_Constrained;
    default:
      return true;
  }
}

// An object whose type is not fully constrained still counts as constrained when it is declared
// with a 'subtype attribute; the declaration must have a subtype indication.
bool Is_Object_Fully_Constrained(Iir decl) {
  if (Is_Fully_Constrained_Type(Get_Type(decl))) return true;
  Iir ind = Get_Subtype_Indication(decl);
  HDL_ASSERT(ind != Null_Iir);
  return Get_Kind(ind) == Iir_Kind_Subtype_Attribute;
}

// Relaxed rules accept every object. Otherwise the object's prefix decides: anything reached
// through a dereference is never treated as constrained, a declared object counts only if its
// subtype indication is a 'subtype attribute, and any other prefix kind is reported.
bool Is_Object_Name_Fully_Constrained(Iir obj) {
  if (Flags::Flag_Relaxed_Rules || Is_Fully_Constrained_Type(Get_Type(obj))) return true;
  Iir p = Get_Object_Prefix(obj, true);
  switch (Get_Kind(p)) {
    case Iir_Kind_Dereference:
    case Iir_Kind_Implicit_Dereference:
      return false;
    case Iir_Kind_Object_Alias_Declaration:
    case Iir_Kind_Signal_Declaration:
    case Iir_Kind_Variable_Declaration:
    case Iir_Kind_Constant_Declaration:
    case Iir_Kind_Interface_Constant_Declaration:
    case Iir_Kind_Interface_Variable_Declaration:
    case Iir_Kind_Interface_Signal_Declaration:
    case Iir_Kind_Interface_View_Declaration:
    case Iir_Kind_External_Constant_Name:
    case Iir_Kind_External_Signal_Name:
    case Iir_Kind_External_Variable_Name: {
      Iir ind = Get_Subtype_Indication(p);
      return ind != Null_Iir && Get_Kind(ind) == Iir_Kind_Subtype_Attribute;
    }
    default:
      Vhdl::Errors::Error_Kind("is_object_name_fully_constrained", p);
  }
}

// The base type must be an array type with exactly one index.
bool Is_One_Dimensional_Array_Type(Iir def) {
  Iir b = Get_Base_Type(def);
  return Get_Kind(b) == Iir_Kind_Array_Type_Definition && Flists::Length(Get_Index_Subtype_List(b)) == 1;
}

// Subtype definitions, interface types and error nodes are already types and are returned as they
// are; names and the type-yielding attributes give the type stored on them.
Iir Get_Type_Of_Subtype_Indication(Iir ind) {
  Iir_Kind k = Get_Kind(ind);
  if (k == Iir_Kind_Error || k == Iir_Kind_Interface_Type_Definition || Is_Subtype_Definition(k)) return ind;
  if (Is_Denoting_Name(ind) || k == Iir_Kind_Subtype_Attribute || k == Iir_Kind_Element_Attribute ||
      k == Iir_Kind_Across_Attribute || k == Iir_Kind_Through_Attribute)
    return Get_Type(ind);
  Vhdl::Errors::Error_Kind("get_type_of_subtype_indication", ind);
}

// Unlike Get_Type_Of_Subtype_Indication, this returns null instead of reporting when the mark does
// not denote a type, so callers must handle null.
Iir Get_Type_Of_Type_Mark(Iir mark) {
  Iir_Kind k = Get_Kind(mark);
  if (k == Iir_Kind_Subtype_Attribute || k == Iir_Kind_Element_Attribute) return Get_Type(mark);
  if (Is_Denoting_Name(mark) || k == Iir_Kind_Attribute_Name) {
    Iir e = Get_Named_Entity(mark);
    if (e == Null_Iir) return Null_Iir;
    switch (Get_Kind(e)) {
      case Iir_Kind_Type_Declaration: return Get_Type_Definition(e);
      case Iir_Kind_Subtype_Declaration:
      case Iir_Kind_Base_Attribute:
      case Iir_Kind_Subtype_Attribute:
      case Iir_Kind_Element_Attribute: return Get_Type(e);
      default: return Null_Iir;
    }
  }
  return Null_Iir;
}

// Returns null when the definition was written without a type mark.
Iir Get_Denoted_Type_Mark(Iir def) {
  Iir mark = Get_Subtype_Type_Mark(def);
  if (mark == Null_Iir) return Null_Iir;
  return Get_Type(Get_Named_Entity(mark));
}

// True when the indication is a definition node built for this place, false when it is only a type
// mark given by a name or an attribute.
bool Is_Proper_Subtype_Indication(Iir ind) {
  Iir_Kind k = Get_Kind(ind);
  if (Is_Subtype_Definition(k) || k == Iir_Kind_Foreign_Vector_Type_Definition) return true;
  if (Is_Denoting_Name(ind) || k == Iir_Kind_Subtype_Attribute || k == Iir_Kind_Element_Attribute) return false;
  Vhdl::Errors::Error_Kind("is_proper_subtype_indication", ind);
}

// A declaration flagged Is_Ref is never treated as owning its subtype indication, even when that
// indication is a proper definition.
bool Is_Owned_Subtype_Indication(Iir decl) {
  if (Get_Is_Ref(decl)) return false;
  Iir ind = Get_Subtype_Indication(decl);
  if (ind == Null_Iir) return false;
  return Is_Proper_Subtype_Indication(ind);
}

Iir Get_Nature_Of_Subnature_Indication(Iir ind) {
  if (Get_Kind(ind) == Iir_Kind_Array_Subnature_Definition) return ind;
  if (Is_Denoting_Name(ind)) return Get_Nature(Get_Named_Entity(ind));
  Vhdl::Errors::Error_Kind("get_nature_of_subnature_indication", ind);
}

bool Is_Proper_Subnature_Indication(Iir ind) {
  if (Get_Kind(ind) == Iir_Kind_Array_Subnature_Definition) return true;
  if (Is_Denoting_Name(ind)) return false;
  Vhdl::Errors::Error_Kind("is_proper_subnature_indication", ind);
}

// Only a resolution indication written as a denoting name yields a function; any other form of
// indication gives null.
Iir Get_Resolution_Function(Iir def) {
  Iir r = Get_Resolution_Indication(def);
  if (r == Null_Iir) return Null_Iir;
  if (Is_Denoting_Name(r)) return Get_Named_Entity(r);
  return Null_Iir;
}

// A null slot in the list yields null rather than being passed to Get_Type_Of_Subtype_Indication.
Iir Get_Index_Type_From_List(Iir_Flist list, int n) {
  Iir el = Flists::Get_Nth_Element(list, n);
  return el == Null_Iir ? Null_Iir : Get_Type_Of_Subtype_Indication(el);
}

Iir Get_Index_Type(Iir arr, int n) { return Get_Index_Type_From_List(Get_Index_Subtype_List(arr), n); }

int Get_Nbr_Dimensions(Iir arr) { return Flists::Length(Get_Index_Subtype_List(arr)); }

// Returns the first index entry exactly as stored in the list, without converting it to a type;
// any kind other than an array subtype definition is reported.
Iir Get_String_Type_Bound_Type(Iir sub_type) {
  if (Get_Kind(sub_type) != Iir_Kind_Array_Subtype_Definition)
    Vhdl::Errors::Error_Kind("get_string_type_bound_type", sub_type);
  return Flists::Get_Nth_Element(Get_Index_Subtype_List(sub_type), 0);
}

// Maps an element of a record subtype to the declaration at the same position in the element list
// of its base record type.
Iir Get_Base_Element_Declaration(Iir el) {
  Iir rec = Get_Base_Type(Get_Parent(el));
  return Flists::Get_Nth_Element(Get_Elements_Declaration_List(rec), Get_Element_Position(el));
}

// Prepends, so the owned chain holds elements in reverse order of appending: appending a and then
// b gives b, a.
void Append_Owned_Element_Constraint(Iir rec_type, Iir el) {
  HDL_ASSERT(Get_Parent(el) == rec_type);
  Set_Chain(el, Get_Owned_Elements_Chain(rec_type));
  Set_Owned_Elements_Chain(rec_type, el);
}

// The new subtype takes its element subtype from the base type, copies resolution only from an
// array subtype, and takes its staticness from the element subtype. The index subtype list and the
// index constraint list are one and the same fresh flist of one slot per dimension, left unfilled
// here.
Iir Create_Array_Subtype(Iir sub_type, Types::Location_Type loc) {
  Iir b = Get_Base_Type(sub_type);
  Iir e = Get_Element_Subtype(b);
  Iir res = Create_Iir(Iir_Kind_Array_Subtype_Definition);
  Set_Location(res, loc);
  Set_Parent_Type(res, b);
  Set_Element_Subtype(res, e);
  if (Get_Kind(sub_type) == Iir_Kind_Array_Subtype_Definition)
    Set_Resolution_Indication(res, Get_Resolution_Indication(sub_type));
  Set_Resolved_Flag(res, Get_Resolved_Flag(sub_type));
  Set_Signal_Type_Flag(res, Get_Signal_Type_Flag(sub_type));
  Set_Type_Staticness(res, Get_Type_Staticness(e));
  Iir_Flist l = Flists::Create_Flist(Get_Nbr_Dimensions(b));
  Set_Index_Subtype_List(res, l);
  Set_Index_Constraint_List(res, l);
  return res;
}

// Flast is the last valid index, so the loop visits every dimension; a single index that is not
// locally static makes the result false.
bool Are_Array_Indexes_Locally_Static(Iir arr) {
  Iir_Flist l = Get_Index_Subtype_List(arr);
  for (int i = 0; i <= Flists::Flast(l); i++)
    if (Get_Type_Staticness(Get_Index_Type_From_List(l, i)) != Iir_Staticness::Locally) return false;
  return true;
}

// Locally static types, scalars, access types and protected types answer true at once. An
// unconstrained array type is false. An array subtype needs static indexes and a static element
// subtype, and a record needs every element type static; both require a fully constrained
// definition.
bool Are_Bounds_Locally_Static(Iir def) {
  if (Get_Type_Staticness(def) == Iir_Staticness::Locally) return true;
  Iir_Kind k = Get_Kind(def);
  if (k == Iir_Kind_Access_Type_Definition || k == Iir_Kind_Protected_Type_Declaration ||
      k == Iir_Kind_Access_Subtype_Definition || Is_Scalar_Subtype(k) || Is_Scalar_Type(k))
    return true;
  switch (k) {
    case Iir_Kind_Array_Type_Definition:
      return false;
    case Iir_Kind_Array_Subtype_Definition:
      HDL_ASSERT(Get_Constraint_State(def) == Fully_Constrained);
      if (!Are_Array_Indexes_Locally_Static(def)) return false;
      return Are_Bounds_Locally_Static(Get_Element_Subtype(def));
    case Iir_Kind_Record_Type_Definition:
    case Iir_Kind_Record_Subtype_Definition: {
      HDL_ASSERT(Get_Constraint_State(def) == Fully_Constrained);
      Iir_Flist l = Get_Elements_Declaration_List(def);
      for (int i = 0; i <= Flists::Flast(l); i++)
        if (!Are_Bounds_Locally_Static(Get_Type(Flists::Get_Nth_Element(l, i)))) return false;
      return true;
    }
    default:
      Vhdl::Errors::Error_Kind("are_bounds_locally_static", def);
  }
}

// Any direction other than Dir_To is treated as downto: for 7 downto 0 this gives low 0 and high
// 7.
void Get_Low_High_Limit(Iir rng, Iir& low, Iir& high) {
  if (Get_Direction(rng) == Dir_To) {
    low = Get_Left_Limit(rng);
    high = Get_Right_Limit(rng);
  } else {
    low = Get_Right_Limit(rng);
    high = Get_Left_Limit(rng);
  }
}

Iir Get_Low_Limit(Iir rng) { return Get_Direction(rng) == Dir_To ? Get_Left_Limit(rng) : Get_Right_Limit(rng); }
Iir Get_High_Limit(Iir rng) { return Get_Direction(rng) == Dir_To ? Get_Right_Limit(rng) : Get_Left_Limit(rng); }

// A scalar subtype gives its range constraint, and range expressions and 'range or 'reverse_range
// attributes are ranges already; a name is resolved through its named entity and tried again.
Iir Get_Range_From_Discrete_Range(Iir rng) {
  Iir_Kind k = Get_Kind(rng);
  if (Is_Scalar_Subtype(k)) return Get_Range_Constraint(rng);
  if (k == Iir_Kind_Range_Expression || k == Iir_Kind_Range_Array_Attribute ||
      k == Iir_Kind_Reverse_Range_Array_Attribute)
    return rng;
  if (Is_Denoting_Name(rng)) return Get_Range_From_Discrete_Range(Get_Named_Entity(rng));
  Vhdl::Errors::Error_Kind("get_range_from_discrete_range", rng);
}

// Builds an ascending range from the first literal to the last, e.g. from false to true for a
// two-literal type; with no literals both limits stay unset. The range is locally static and
// becomes the type's range constraint.
void Create_Range_Constraint_For_Enumeration_Type(Iir def) {
  Iir rng = Create_Iir(Iir_Kind_Range_Expression);
  Location_Copy(rng, def);
  Set_Type(rng, def);
  Set_Direction(rng, Dir_To);
  Iir_Flist l = Get_Enumeration_Literal_List(def);
  if (Flists::Length(l) > 0) {
    Set_Left_Limit(rng, Flists::Get_Nth_Element(l, 0));
    Set_Right_Limit(rng, Flists::Get_Nth_Element(l, Flists::Flast(l)));
  }
  Set_Expr_Staticness(rng, Iir_Staticness::Locally);
  Set_Range_Constraint(def, rng);
}

// Counts the characters Get_File_Signature writes: one per scalar, two brackets plus the element
// for an array, two angle brackets plus each element for a record. An array of records with an
// integer and a boolean gives 2 + (2 + 1 + 1) = 6, matching "[<ib>]".
int Get_File_Signature_Length(Iir def) {
  Iir_Kind k = Get_Kind(def);
  if (Is_Scalar_Subtype(k) || Is_Scalar_Type(k)) return 1;
  switch (k) {
    case Iir_Kind_Array_Type_Definition:
    case Iir_Kind_Array_Subtype_Definition:
      return 2 + Get_File_Signature_Length(Get_Element_Subtype(def));
    case Iir_Kind_Record_Type_Definition:
    case Iir_Kind_Record_Subtype_Definition: {
      int res = 2;
      Iir_Flist l = Get_Elements_Declaration_List(Get_Base_Type(def));
      for (int i = 0; i <= Flists::Flast(l); i++) res += Get_File_Signature_Length(Get_Type(Flists::Get_Nth_Element(l, i)));
      return res;
    }
    default:
      Vhdl::Errors::Error_Kind("get_file_signature_length", def);
  }
}

// The lambda advances the captured offset and checks that it stays inside RES, so RES must already
// be sized, for example from Get_File_Signature_Length. Boolean is 'b', other enumerations 'e' or
// 'E' by size, integers and physical types 'i' or 'p' when 32-bit and 'I' or 'P' when 64-bit, and
// floating types 'F'.
int Get_File_Signature(Iir def, std::string& res, int off) {
  auto put = [&](char c) {
    HDL_CHECK(off >= 0 && static_cast<std::size_t>(off) < res.size());
    res[static_cast<std::size_t>(off)] = c;
    off++;
  };
  Iir b = Get_Base_Type(def);
  switch (Get_Kind(b)) {
    case Iir_Kind_Enumeration_Type_Definition:
      if (b == Vhdl::Std_Package::Boolean_Type_Definition) {
        put('b');
      } else {
        Scalar_Size s = Get_Scalar_Size(b);
        if (s == Scalar_8)
          put('e');
        else if (s == Scalar_32)
          put('E');
        else
          HDL_INTERNAL_ERROR("get_file_signature: enumeration size");
      }
      return off;
    case Iir_Kind_Integer_Type_Definition:
    case Iir_Kind_Physical_Type_Definition: {
      bool integer = Get_Kind(b) == Iir_Kind_Integer_Type_Definition;
      Scalar_Size s = Get_Scalar_Size(b);
      if (s == Scalar_32)
        put(integer ? 'i' : 'p');
      else if (s == Scalar_64)
        put(integer ? 'I' : 'P');
      else
        HDL_INTERNAL_ERROR("get_file_signature: integer size");
      return off;
    }
    case Iir_Kind_Floating_Type_Definition:
      put('F');
      return off;
    case Iir_Kind_Array_Type_Definition:
      put('[');
      // The recursive call returns the advanced offset, which is stored back so the closing
      // bracket lands after the element's characters.
      off = Get_File_Signature(Get_Element_Subtype(def), res, off);
      put(']');
      return off;
    case Iir_Kind_Record_Type_Definition: {
      put('<');
      Iir_Flist l = Get_Elements_Declaration_List(b);
      // Each element's signature is written in declaration order, every call starting at the
      // offset the previous one returned.
      for (int i = 0; i <= Flists::Flast(l); i++) off = Get_File_Signature(Get_Type(Flists::Get_Nth_Element(l, i)), res, off);
      put('>');
      return off;
    }
    default:
      Vhdl::Errors::Error_Kind("get_file_signature", def);
  }
}

}  // namespace Vhdl::Utils
