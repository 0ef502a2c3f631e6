/*
 * Writes a VHDL node tree as indented text on the debug log. Disp_Iir prints a header line with
 * the node's kind, identifier and number, plus the value of an integer literal or the name of a
 * type definition's declarator. If depth is not zero, it then prints the node's location with its
 * instantiation chain and walks every field that the node catalogue lists for the kind. Disp_Field
 * formats each field by its type. For node, chain and list fields it recurses with a depth that
 * drops by one per level, and it uses depth zero for references, so referenced nodes get a header
 * line but are not expanded. The Image_* functions turn field values into text.
 */
#include "vhdl/vhdl_disp_tree.h"

#include <cstdio>

#include "common/console_io.h"
#include "common/files_map.h"
#include "common/name_table.h"
#include "common/outputs.h"
#include "common/str_table.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "vhdl/vhdl_tokens.h"

namespace Vhdl::Disp_Tree {

using namespace Vhdl::Nodes;
using namespace Vhdl::Nodes_Meta;

namespace {

void Log(const std::string& s) { Debug_Log::Log(s); }
void Log_Line(const std::string& s) { Debug_Log::Log_Line(s); }

// Indents two spaces per level. Zero or a negative level prints nothing.
void Put_Indent(int tab) {
  if (tab > 0) Log(std::string(2 * static_cast<std::size_t>(tab), ' '));
}

void Disp_Header(const std::string& msg, int indent) {
  Put_Indent(indent);
  Log(msg + ": ");
}

// Numbers of up to 8 digits are shown in brackets, for example 42 gives "[42]". From 9 digits on,
// only the last 8 digits are kept, with a leading space, for example 123456789 gives " 23456789]",
// so the image never exceeds 10 characters.
std::string Iir_Number(std::int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() >= 9) return " " + s.substr(s.size() - 8) + "]";
  return "[" + s + "]";
}

// Non-negative values get a leading space so that they line up with negative ones, which carry
// '-'. For example, 5 gives " 5" and -5 gives "-5".
std::string Signed_Image(std::int64_t v) { return (v >= 0 ? " " : "") + std::to_string(v); }

// Treats every kind from Access_Type_Definition through Physical_Type_Definition in Iir_Kind order
// as a type definition, and adds the wildcard kind, which lies outside that range.
bool Is_Type_Definition(Iir_Kind k) {
  return (k >= Iir_Kind_Access_Type_Definition && k <= Iir_Kind_Physical_Type_Definition) ||
         k == Iir_Kind_Wildcard_Type_Definition;
}

// The field attribute sets the depth of the elements. Owned lists go one level deeper. Reference
// lists print each element's header only. Maybe-ref lists depend on the node's Is_Ref flag. A
// node-only attribute on a list field is an internal error. Null lists and the all/others
// sentinels print a marker; any other list prints each element on its own line, one indent step
// deeper.
void Disp_List_Elements(Iir n, Node_Field f, int indent, int depth) {
  Field_Attribute a = Get_Field_Attribute(f);
  int d;
  switch (a) {
    case Attr_None: d = depth - 1; break;
    case Attr_Of_Ref:
    case Attr_Ref: d = 0; break;
    case Attr_Of_Maybe_Ref: d = Get_Is_Ref(n) ? 0 : depth - 1; break;
    default: HDL_INTERNAL_ERROR("disp_tree: node attribute on a list field");
  }
  if (Get_Field_Type(f) == Type_Iir_List) {
    Iir_List l = Get_Iir_List(n, f);
    if (l == Null_Iir_List) return Log_Line("null-list");
    if (l == Iir_List_All) return Log_Line("list-all");
    Log_Line("");
    for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it)) {
      Put_Indent(indent + 1);
      Disp_Iir(Lists::Get_Element(it), indent + 2, d);
    }
  } else {
    Iir_Flist l = Get_Iir_Flist(n, f);
    if (l == Null_Iir_Flist) return Log_Line("null-flist");
    if (l == Iir_Flist_Others) return Log_Line("flist-others");
    if (l == Iir_Flist_All) return Log_Line("flist-all");
    Log_Line("");
    // Flast is the last index, so the loop includes it.
    for (int i = 0; i <= Flists::Flast(l); i++) {
      Put_Indent(indent + 1);
      Disp_Iir(Flists::Get_Nth_Element(l, i), indent + 2, d);
    }
  }
}

// Prints one field value after its header line has been written. Enumerations go through the
// Image_* functions, integer-like values through Signed_Image, and node and list fields through
// recursion with the same indent and depth rules as Disp_Iir.
void Disp_Field(Iir n, Node_Field f, int indent, int depth) {
  switch (Get_Field_Type(f)) {
    case Type_Boolean: return Log_Line(Image_Boolean(Get_Boolean(n, f)));
    case Type_Date_State_Type: return Log_Line(Image_Date_State_Type(Get_Date_State_Type(n, f)));
    case Type_Direction_Type: return Log_Line(Image_Direction_Type(Get_Direction_Type(n, f)));
    case Type_File_Checksum_Id: return Log_Line(Image_File_Checksum_Id(Get_File_Checksum_Id(n, f)));
    case Type_Time_Stamp_Id: return Log_Line(Image_Time_Stamp_Id(Get_Time_Stamp_Id(n, f)));
    case Type_Iir_All_Sensitized: return Log_Line(Image_Iir_All_Sensitized(Get_Iir_All_Sensitized(n, f)));
    case Type_Iir_Constraint: return Log_Line(Image_Iir_Constraint(Get_Iir_Constraint(n, f)));
    case Type_Iir_Delay_Mechanism: return Log_Line(Image_Iir_Delay_Mechanism(Get_Iir_Delay_Mechanism(n, f)));
    case Type_Iir_Force_Mode: return Log_Line(Image_Iir_Force_Mode(Get_Iir_Force_Mode(n, f)));
    case Type_Iir_Mode: return Log_Line(Image_Iir_Mode(Get_Iir_Mode(n, f)));
    case Type_Iir_Predefined_Functions:
      // Predefined operations are shown only by their numeric value after the prefix.
      return Log_Line("IIR_PREDEFINED_" + std::to_string(static_cast<int>(Get_Iir_Predefined_Functions(n, f))));
    case Type_Iir_Pure_State: return Log_Line(Image_Iir_Pure_State(Get_Iir_Pure_State(n, f)));
    case Type_Iir_Signal_Kind: return Log_Line(Image_Iir_Signal_Kind(Get_Iir_Signal_Kind(n, f)));
    case Type_Iir_Staticness: return Log_Line(Image_Iir_Staticness(Get_Iir_Staticness(n, f)));
    case Type_Scalar_Size: return Log_Line(Image_Scalar_Size(Get_Scalar_Size(n, f)));
    case Type_Tri_State_Type: return Log_Line(Image_Tri_State_Type(Get_Tri_State_Type(n, f)));
    case Type_Token_Type: return Log_Line(Vhdl::Tokens::Image(Get_Token_Type(n, f)));
    case Type_Date_Type: return Log_Line(Signed_Image(Get_Date_Type(n, f)));
    case Type_Iir_Index32: return Log_Line(Signed_Image(Get_Iir_Index32(n, f)));
    case Type_Iir_Int32: return Log_Line(Signed_Image(Get_Iir_Int32(n, f)));
    case Type_Int32: return Log_Line(Signed_Image(Get_Int32(n, f)));
    case Type_Source_Ptr: return Log_Line(Signed_Image(Get_Source_Ptr(n, f)));
    case Type_Int64: return Log_Line(Signed_Image(Get_Int64(n, f)));
    case Type_Source_File_Entry: return Log_Line(" " + std::to_string(Get_Source_File_Entry(n, f)));
    case Type_Fp64: {
      double v = Get_Fp64(n, f);
      return Log_Line((v >= 0 ? " " : "") + Utils_IO::Fp64_Image(v));
    }
    case Type_Number_Base_Type: {
      static const char* const imgs[] = {"BASE_NONE", "BASE_2", "BASE_8", "BASE_10", "BASE_16"};
      int b = static_cast<int>(Get_Number_Base_Type(n, f));
      return Log_Line(b <= 4 ? imgs[b] : "BASE_???");
    }
    case Type_Name_Id: {
      Types::Name_Id id = Get_Name_Id(n, f);
      // Shows the name image followed by the raw id number.
      return Log_Line(Image_Name_Id(id) + Signed_Image(id));
    }
    case Type_String8_Id: {
      Types::String8_Id s = Get_String8_Id(n, f);
      std::string line;
      // Each element of the string is shown as its number in Iir_Number form. Positions are
      // 1-based, and the length is read from the node.
      for (std::int32_t i = 1; i <= Get_String_Length(n); i++) line += Iir_Number(Str_Table::Element_String8(s, i));
      return Log_Line(line);
    }
    case Type_PSL_NFA: return Log_Line(Get_PSL_NFA(n, f) == 0 ? "*null*" : "*??*");
    case Type_PSL_Node: return Log_Line("psl node " + std::to_string(Get_PSL_Node(n, f)));
    case Type_Iir: {
      Iir child = Get_Iir(n, f);
      switch (Get_Field_Attribute(f)) {
        case Attr_None: return Disp_Iir(child, indent + 1, depth - 1);
        // A chain field prints each node reached through Get_Chain from the first one, each on its
        // own line with the child depth.
        case Attr_Chain:
          Log_Line("");
          for (Iir el = child; el != Null_Iir; el = Get_Chain(el)) {
            Put_Indent(indent + 1);
            Disp_Iir(el, indent + 2, depth - 1);
          }
          return;
        // Only the number of the next node is printed, so following the chain does not recurse
        // into the siblings here.
        case Attr_Chain_Next: return Log_Line(Iir_Number(child));
        case Attr_Ref:
        case Attr_Forward_Ref:
        // Reference-like fields are printed at depth 0, which gives a header line only, so shared
        // or cyclic links are not expanded again.
        case Attr_Maybe_Forward_Ref: return Disp_Iir(child, indent + 1, 0);
        case Attr_Maybe_Ref: return Disp_Iir(child, indent + 1, Get_Is_Ref(n) ? 0 : depth - 1);
        default: HDL_INTERNAL_ERROR("disp_tree: list attribute on a node field");
      }
    }
    case Type_Iir_List:
    case Type_Iir_Flist:
      return Disp_List_Elements(n, f, indent, depth);
  }
}

}  // namespace

// The null identifier prints <anonymous>. Character identifiers print unquoted, as the name table
// gives them, and all other identifiers are wrapped in double quotes.
std::string Image_Name_Id(Types::Name_Id id) {
  if (id == Types::Null_Identifier) return "<anonymous>";
  if (Name_Table::Is_Character(id)) return Name_Table::Image(id);
  return "\"" + Name_Table::Image(id) + "\"";
}
std::string Image_Boolean(bool b) { return b ? "true" : "false"; }
std::string Image_Iir_Staticness(Iir_Staticness s) {
  static const char* const t[] = {"???", "none", "glob", "local"};
  return t[static_cast<int>(s)];
}
std::string Image_Iir_Delay_Mechanism(Iir_Delay_Mechanism d) { return d == Iir_Inertial_Delay ? "inertial" : "transport"; }
std::string Image_Iir_Force_Mode(Iir_Force_Mode m) { return m == Iir_Force_In ? "in" : "out"; }
std::string Image_Iir_Mode(Iir_Mode m) {
  static const char* const t[] = {"???", "linkage", "buffer", "out", "inout", "in"};
  // Checks that the value fits the six-entry table before indexing it.
  HDL_CHECK(static_cast<int>(m) <= 5);
  return t[static_cast<int>(m)];
}
std::string Image_Iir_Signal_Kind(Iir_Signal_Kind k) { return k == Iir_Register_Kind ? "register" : "bus"; }
std::string Image_Iir_Pure_State(Iir_Pure_State p) {
  static const char* const t[] = {"unknown", "pure", "maybe_impure", "impure"};
  return t[static_cast<int>(p)];
}
std::string Image_Iir_All_Sensitized(Iir_All_Sensitized a) {
  static const char* const t[] = {"???", "no_signal", "read_signal", "invalid_signal"};
  return t[static_cast<int>(a)];
}
std::string Image_Iir_Constraint(Iir_Constraint c) {
  static const char* const t[] = {"unconstrained", "partially constrained", "fully constrained"};
  return t[static_cast<int>(c)];
}
std::string Image_Date_State_Type(Date_State_Type d) {
  static const char* const t[] = {"extern", "disk", "parse", "analyze"};
  return t[static_cast<int>(d)];
}
std::string Image_Tri_State_Type(Tri_State_Type t) {
  static const char* const im[] = {"unknown", "false", "true"};
  return im[static_cast<int>(t)];
}
std::string Image_Time_Stamp_Id(Types::Time_Stamp_Id id) { return Files_Map::Get_Time_Stamp_String(id); }
std::string Image_File_Checksum_Id(Types::File_Checksum_Id id) { return Files_Map::Get_File_Checksum_String(id); }
std::string Image_Location_Type(Types::Location_Type loc) { return Files_Map::Image(loc); }
std::string Image_Direction_Type(Direction_Type d) { return d == Dir_To ? "to" : "downto"; }
std::string Image_Scalar_Size(Scalar_Size s) {
  static const char* const t[] = {"8", "16", "32", "64"};
  return t[static_cast<int>(s)];
}

// Renders a string literal as characters. If the literal's type has an element subtype that leads,
// through parent types, to an enumeration type, each element number picks that type's literal. A
// character literal contributes its character and any other literal contributes '?'. If no
// enumeration is found, the raw String8 text of the given length is returned.
std::string Image_String8_Characters(Iir lit) {
  Types::String8_Id s = Get_String8_Id(lit);
  std::int32_t len = Get_String_Length(lit);
  Iir t = Get_Type(lit);
  Iir lits = Null_Iir;
  if (t != Null_Iir && Has_Element_Subtype(Get_Kind(t))) {
    Iir el = Get_Element_Subtype(t);
    // Climbs parent types until an enumeration is reached or a kind has no parent type.
    while (el != Null_Iir && Get_Kind(el) != Iir_Kind_Enumeration_Type_Definition && Has_Parent_Type(Get_Kind(el)))
      el = Get_Parent_Type(el);
    if (el != Null_Iir && Get_Kind(el) == Iir_Kind_Enumeration_Type_Definition) lits = el;
  }
  if (lits == Null_Iir) return Str_Table::String_String8(s, len);
  Iir_Flist l = Get_Enumeration_Literal_List(lits);
  std::string r;
  for (std::int32_t i = 1; i <= len; i++) {
    Types::Name_Id id = Get_Identifier(Flists::Get_Nth_Element(l, Str_Table::Element_String8(s, i)));
    r += Name_Table::Is_Character(id) ? Name_Table::Get_Character(id) : '?';
  }
  return r;
}

// The header line is printed for every node. Depth 0 stops right after it, which is how references
// and flat dumps stay at one line per node.
void Disp_Iir(Iir n, int indent, int depth) {
  if (n == Null_Iir) return Log_Line("*null*");
  Iir_Kind k = Get_Kind(n);
  std::string head = Get_Iir_Image(k);
  if (Has_Identifier(k)) head += " " + Image_Name_Id(Get_Identifier(n));
  head += " " + Iir_Number(n);
  if (k == Iir_Kind_Integer_Literal) head += " " + std::to_string(Get_Value(n));
  if (Is_Type_Definition(k)) {
    Iir decl = Get_Type_Declarator(n);
    if (decl != Null_Iir && Get_Identifier(decl) != Types::Null_Identifier) head += " " + Image_Name_Id(Get_Identifier(decl));
  }
  Log_Line(head);
  if (depth == 0) return;
  Disp_Header("location", indent);
  Types::Location_Type loc = Get_Location(n);
  std::string l = Image_Location_Type(loc);
  // Follows the instantiation chain. Each step maps a location to the place where its instance was
  // created, until the result is 0, which appends text such as " instantiated at <location>".
  // Location 0 skips the loop.
  for (Types::Location_Type inst = loc == 0 ? 0 : Files_Map::Location_Instance_To_Location(loc); inst != 0;
       inst = Files_Map::Location_Instance_To_Location(inst))
    l += " instantiated at " + Image_Location_Type(inst);
  Log_Line(l);
  // Fields are printed in the catalogue order for the kind, each after a "name: " header at the
  // current indent.
  for (Node_Field f : Get_Fields(k)) {
    Disp_Header(Get_Field_Image(f), indent);
    Disp_Field(n, f, indent, depth);
  }
}

// The dump starts at indent 1. Flat mode prints only the root's header line; otherwise the
// recursion is limited to 10 levels below the root.
void Disp_Tree(Iir n, bool flat) { Disp_Iir(n, 1, flat ? 0 : 10); }

}  // namespace Vhdl::Disp_Tree
