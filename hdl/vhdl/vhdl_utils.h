#pragma once
// Vhdl.Utils: small queries on the syntax tree shared by every phase (identifier images,
// operator names, design-unit relations, chains).

#include <string>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Utils {

using Nodes::Iir;
using Types::Name_Id;

// The identifier of N as stored (lower case for basic identifiers).
std::string Image_Identifier(Iir n);
// The identifier of N as written in the source at N's location.
std::string Image_Identifier_As_Written(Iir n);
std::string Quote_Identifier_As_Written(Iir n);
// The operator symbol of an operator node ("+", "and", "??").
Name_Id Get_Operator_Name(Iir op);
// The identifier of the entity named by an architecture.
Name_Id Get_Entity_Identifier_Of_Architecture(Iir arch);
// The entity declaration designated by an entity aspect or an architecture, or null.
Iir Get_Entity(Iir n);
bool Is_Error(Iir n);
// The library declaration that holds a design unit.
Iir Get_Library(Iir design_unit);
bool Is_Primary_Unit_Kind(Nodes::Iir_Kind k);

// Kind tests and literals.
bool Is_Overflow_Literal(Iir n);
bool Kind_In(Iir n, Nodes::Iir_Kind k1, Nodes::Iir_Kind k2);
bool Kind_In(Iir n, Nodes::Iir_Kind k1, Nodes::Iir_Kind k2, Nodes::Iir_Kind k3);
Iir Strip_Literal_Origin(Iir n);
bool Is_Literal_Or_Expandable_Aggregate(Iir n);
Iir Copy_Enumeration_Literal(Iir lit);
bool Is_Range_Attribute_Name(Iir n);
Iir Get_Attribute_Name_Expression(Iir name);

// Identifiers and their text.
std::string Image_String8(Iir lit);
Name_Id Get_Source_Identifier(Iir n);
bool Has_Explicit_Label(Iir n);
Iir Find_Name_In_Chain(Iir chain, Name_Id id);
Iir Find_Name_In_Flist(Nodes::Iir_Flist list, Name_Id id);
bool Is_In_Chain(Iir chain, Iir el);

// Names and the objects they denote.
Iir Get_Object_Prefix(Iir name, bool with_alias = true);
Iir Name_To_Object(Iir name);
bool Is_Object_Name(Iir name);
Iir Name_To_Value(Iir name);
bool Is_Signal_Object(Iir name, bool view_is_signal = false);
bool Is_Signal_Name(Iir name, bool view_is_signal = false);
bool Is_Quantity_Name(Iir name);
bool Is_Interface_View_Declaration(Iir n);
bool Is_Signal_Parameter(Iir n);
bool Is_Parameter(Iir inter);
bool Is_Copyback_Parameter(Iir inter);
Iir Get_Longest_Static_Prefix(Iir expr);

// Denoting names and new name nodes.
bool Is_Denoting_Name(Iir n);
Iir Strip_Denoting_Name(Iir name);
Iir Strip_Reference_Name(Iir n);
Iir Build_Simple_Name(Iir ent, Types::Location_Type loc);
Iir Build_Reference_Name(Iir name);

// Associations and interfaces.
Iir Get_Interface_Of_Formal(Iir formal);
Iir Get_Association_Interface(Iir assoc, Iir inter);
void Next_Association_Interface(Iir& assoc, Iir& inter);
Iir Find_First_Association_For_Interface(Iir assoc_chain, Iir inter_chain, Iir inter);
Iir Get_Association_Formal(Iir assoc, Iir inter);
Iir Get_Actual_Or_Default(Iir assoc, Iir inter);
void Set_Interface_Associated(Iir inter_chain, Iir assoc_chain);
void Clear_Interface_Associated(Iir inter_chain);
Iir Get_Parameter_Nth(Iir attr, int n);
void Set_Parameter_Nth(Iir attr, int n, Iir value);

// Fixed-length lists.
Nodes::Iir_Flist List_To_Flist(Nodes::Iir_List list);
Nodes::Iir_Flist Truncate_Flist(Nodes::Iir_Flist list, int len);

// Freeing names and discarded trees.
void Free_Name(Iir n);
void Free_Recursive(Iir n, bool free_list = false);
void Free_Recursive_List(Nodes::Iir_List list);

// Error nodes.
Iir Create_Error(Iir orig);
Iir Create_Error_Expr(Iir orig, Iir atype);
Iir Create_Error_Name(Iir orig);
// An error node standing in for a type whose analysis failed (its type is Error_Type).
Iir Create_Error_Type(Iir orig);
// Appends EL to the chain whose first and last nodes are FIRST and LAST.
void Sub_Chain_Append(Iir& first, Iir& last, Iir el);
int Get_Chain_Length(Iir first);

}  // namespace Vhdl::Utils

// Types, subtypes and ranges.
namespace Vhdl::Utils {

Iir Get_Base_Type(Iir def);
bool Is_Anonymous_Type_Definition(Iir def);
bool Is_Array_Type(Iir def);
bool Is_Record_Type(Iir def);
bool Is_Fully_Constrained_Type(Iir def);
bool Is_Object_Fully_Constrained(Iir decl);
bool Is_Object_Name_Fully_Constrained(Iir obj);
bool Is_One_Dimensional_Array_Type(Iir def);
Iir Get_Type_Of_Subtype_Indication(Iir ind);
Iir Get_Type_Of_Type_Mark(Iir mark);
Iir Get_Denoted_Type_Mark(Iir def);
bool Is_Proper_Subtype_Indication(Iir ind);
bool Is_Owned_Subtype_Indication(Iir decl);
Iir Get_Nature_Of_Subnature_Indication(Iir ind);
bool Is_Proper_Subnature_Indication(Iir ind);
Iir Get_Resolution_Function(Iir def);
Iir Get_Index_Type_From_List(Nodes::Iir_Flist list, int n);
Iir Get_Index_Type(Iir arr, int n);
int Get_Nbr_Dimensions(Iir arr);
Iir Get_String_Type_Bound_Type(Iir sub_type);
Iir Get_Base_Element_Declaration(Iir el);
void Append_Owned_Element_Constraint(Iir rec_type, Iir el);
Iir Create_Array_Subtype(Iir sub_type, Types::Location_Type loc);
bool Are_Array_Indexes_Locally_Static(Iir arr);
bool Are_Bounds_Locally_Static(Iir def);
void Get_Low_High_Limit(Iir rng, Iir& low, Iir& high);
Iir Get_Low_Limit(Iir rng);
Iir Get_High_Limit(Iir rng);
Iir Get_Range_From_Discrete_Range(Iir rng);
void Create_Range_Constraint_For_Enumeration_Type(Iir def);
int Get_File_Signature_Length(Iir def);
// Writes the signature of DEF into RES from OFF; returns the offset after it.
int Get_File_Signature(Iir def, std::string& res, int off);

}  // namespace Vhdl::Utils

// Design units, subprograms, packages and mode views.
namespace Vhdl::Utils {

void Add_Dependence(Iir target, Iir unit);
Iir Get_Unit_From_Dependence(Iir dep);
Iir Get_Configuration(Iir aspect);
Iir Get_Entity_From_Entity_Aspect(Iir aspect);
Iir Get_Entity_From_Configuration(Iir config_unit);
Iir Get_Block_From_Block_Specification(Iir spec);
void Clear_Instantiation_Configuration(Iir parent);
bool Is_Component_Instantiation(Iir inst);
bool Is_Entity_Instantiation(Iir inst);
bool Is_Entity_Attribute_Value(Iir value);
bool Is_Nested_Package(Iir pkg);
bool Is_Simple_Package(Iir pkg);
bool Is_Uninstantiated_Package(Iir pkg);
bool Is_Generic_Mapped_Package(Iir pkg);
bool Is_Uninstantiated_Subprogram(Iir subprg);
bool Needs_Macro_Expansion(Iir unit, bool any_package);
bool Is_Function_Declaration(Iir n);
bool Is_Procedure_Declaration(Iir n);
bool Is_Implicit_Subprogram(Iir spec);
bool Is_Second_Subprogram_Specification(Iir spec);
Iir Get_Callees_List_Holder(Iir subprg);
void Clear_Seen_Flag(Iir top);
bool Is_Same_Profile(Iir l, Iir r);
bool Is_Operation_For_Type(Iir subprg, Iir atype);
bool Is_Protected_Type_Method(Iir decl);
Iir Get_Protected_Type_Of_Method(Iir decl);
Nodes::Iir_Mode Get_Converse_Mode(Nodes::Iir_Mode mode);
Iir Extract_Mode_View_Name(Iir name, bool& reversed);
Iir Get_Mode_View_Element(Iir view, bool& reversed, int pos);
Iir Get_Mode_View_Of_Element(Iir view, bool& reversed, Iir element);
Iir Get_Mode_View_From_Name(Iir name, bool& reversed);

}  // namespace Vhdl::Utils
