/*
 * Builds VHDL diagnostics on top of Errorout. Initialize registers handlers so that message
 * arguments holding nodes print through %n, %i and %l, and arguments holding tokens print through
 * %t. The Error_Msg and Warning_Msg functions choose the severity, the origin (semantic or
 * elaboration) and the source coordinate. Error_Msg_Relaxed turns some errors into warnings under
 * -frelaxed and, without it, adds a hint note once. Disp_Node and its helpers give English
 * descriptions of nodes, types and subprograms, mostly from a per-kind table built from
 * disp_node.def. The internal-error helpers write details to the debug log and then raise an
 * internal error.
 */
#include "vhdl/vhdl_errors.h"

#include "common/console_io.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "vhdl/vhdl_tokens.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Errors {

using namespace Vhdl::Nodes;
using namespace Vhdl::Utils;

namespace {

// Becomes true after the -frelaxed note is first shown, so the note appears only once until
// Reset_Relaxed_Hint is called.
bool Relaxed_Hint_Given = false;

// For a node argument, 'n' prints the node's description, 'i' prints its identifier quoted as
// written in the source, and 'l' prints its location. Any other directive is an internal error.
void Vhdl_Node_Handler(char format, const Errorout::Error_Record& err, std::uint32_t val) {
  Iir n = static_cast<Iir>(val);
  switch (format) {
    case 'n':
      Errorout::Output_Message(Disp_Node(n));
      break;
    case 'i':
      Errorout::Output_Quoted_Source_Identifier(Get_Identifier(n), Get_Location(n));
      break;
    case 'l':
      Errorout::Output_Location(err, Get_Location(n));
      break;
    default:
      HDL_INTERNAL_ERROR("bad directive for a VHDL node argument");
  }
}

// Token arguments accept only 't'. End of file and identifiers get words; every other token prints
// its image in single quotes.
void Vhdl_Token_Handler(char format, const Errorout::Error_Record&, std::uint32_t val) {
  if (format != 't') HDL_INTERNAL_ERROR("bad directive for a VHDL token argument");
  HDL_CHECK(val <= static_cast<std::uint32_t>(Vhdl::Tokens::Token_Type_Last));
  auto tok = static_cast<Vhdl::Tokens::Token_Type>(val);
  if (tok == Vhdl::Tokens::Tok_Eof)
    Errorout::Output_Message("end of file");
  else if (tok == Vhdl::Tokens::Tok_Identifier)
    Errorout::Output_Message("an identifier");
  else
    Errorout::Output_Message("'" + Vhdl::Tokens::Image(tok) + "'");
}

// Decides how Disp_Node describes a kind. Fixed uses the word alone, Named adds the quoted
// identifier, Labelled adds the label, Type and Nature use the declarator, Operator quotes the
// operator name, and Special is handled by a per-kind switch.
enum Disp_Form { Fixed, Named, Labelled, Type, Nature, Operator, Special };
struct Disp_Entry {
  Disp_Form form;
  const char* word;
};
constexpr Disp_Entry Disp_Table[] = {
#define DISP_NODE(Kind, Form, Word) {Form, Word},
#include "vhdl/disp_node.def"
#undef DISP_NODE
};
// Disp_Node indexes the table by Iir_Kind, so the table needs one entry per kind; this assertion
// fixes the count of entries.
static_assert(sizeof(Disp_Table) / sizeof(Disp_Table[0]) == 336);

// With a declarator, gives the word followed by the quoted declarator name. Without one, gives
// "anonymous <word> defined at <location of n>".
std::string Type_Form(const char* word, Iir n, Iir decl) {
  if (decl != Null_Iir) return std::string(word) + " " + Quote_Identifier_As_Written(decl);
  return std::string("anonymous ") + word + " defined at " + Disp_Location(n);
}

// Walks parent types until a type with a declarator is found, or until a kind has no parent type,
// the parent is null, or a type is its own parent. The limit of 1000 steps stops a cyclic chain
// from looping forever.
Iir Base_Type_Of(Iir t) {
  for (int guard = 0; guard < 1000 && t != Null_Iir; guard++) {
    if (Nodes_Meta::Has_Type_Declarator(Get_Kind(t)) && Get_Type_Declarator(t) != Null_Iir) return t;
    if (!Nodes_Meta::Has_Parent_Type(Get_Kind(t))) return t;
    Iir p = Get_Parent_Type(t);
    if (p == Null_Iir || p == t) return t;
    t = p;
  }
  return t;
}

// A declared type prints its name as written. An anonymous subtype prints "a subtype of X" when a
// different base type with a declarator is found. Anything else prints "an unknown type".
std::string Disp_Type_Name(Iir t) {
  if (Is_Error(t)) return "an erroneous type";
  if (Nodes_Meta::Has_Type_Declarator(Get_Kind(t)) && Get_Type_Declarator(t) != Null_Iir)
    return Image_Identifier_As_Written(Get_Type_Declarator(t));
  Iir b = Base_Type_Of(t);
  if (b != t && Get_Type_Declarator(b) != Null_Iir)
    return "a subtype of " + Image_Identifier_As_Written(Get_Type_Declarator(b));
  return "an unknown type";
}

// Used for subprogram signatures. Gives the plain name-table image of the type's declarator, or of
// its base type's declarator, and "*unknown*" for a null or nameless type.
std::string Subprg_Type_Name(Iir t) {
  if (t == Null_Iir) return "*unknown*";
  if (Nodes_Meta::Has_Type_Declarator(Get_Kind(t)) && Get_Type_Declarator(t) != Null_Iir)
    return Name_Table::Image(Get_Identifier(Get_Type_Declarator(t)));
  Iir b = Base_Type_Of(t);
  if (Nodes_Meta::Has_Type_Declarator(Get_Kind(b)) && Get_Type_Declarator(b) != Null_Iir)
    return Name_Table::Image(Get_Identifier(Get_Type_Declarator(b)));
  return "*unknown*";
}

}  // namespace

void Initialize() {
  Errorout::Register_Earg_Handler(Errorout::Earg_Vhdl_Node, Vhdl_Node_Handler);
  Errorout::Register_Earg_Handler(Errorout::Earg_Vhdl_Token, Vhdl_Token_Handler);
}

Earg_Type Make_Earg_Vhdl_Node(Iir n) { return Errorout::Make_Earg_Vhdl_Node(n); }
Earg_Type Make_Earg_Vhdl_Token(int tok) { return Errorout::Make_Earg_Vhdl_Token(tok); }

// A null node gives No_Location, so Get_Location is never called on null.
Location_Type Get_Location_Safe(Iir n) { return n == Null_Iir ? Types::No_Location : Get_Location(n); }

Errorout::Source_Coord_Type Make_Earg_Node_Coord(Iir n) { return Errorout::Make_Earg_Coord(Get_Location_Safe(n)); }

void Error_Msg_Sem(Location_Type loc, std::string_view msg, const Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Semantic, Errorout::Make_Earg_Coord(loc), msg, args);
}

void Warning_Msg_Sem(Msgid_Type id, Location_Type loc, std::string_view msg, const Earg_Arr& args) {
  // Semantic warnings are dropped entirely while only elaboration warnings are enabled.
  if (Flags::Flag_Only_Elab_Warnings) return;
  Errorout::Report_Message(id, Errorout::Semantic, Errorout::Make_Earg_Coord(loc), msg, args);
}

void Warning_Msg_Elab(Msgid_Type id, Iir n, std::string_view msg, const Earg_Arr& args) {
  Errorout::Report_Message(id, Errorout::Elaboration, Make_Earg_Node_Coord(n), msg, args);
}

// This message carries no source coordinate.
void Error_Msg_Elab(std::string_view msg, const Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Elaboration, Errorout::No_Source_Coord, msg, args);
}

void Error_Msg_Elab(Iir n, std::string_view msg, const Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Elaboration, Make_Earg_Node_Coord(n), msg, args);
}

// Under -frelaxed, the message is reported with id as its class, or dropped when that warning is
// disabled. Otherwise it is reported as an error. The first error reported this way is followed by
// one note about -frelaxed; for example, two calls without -frelaxed give two errors and one note.
void Error_Msg_Relaxed(Report_Origin origin, Msgid_Type id, std::string_view msg, Iir n, const Earg_Arr& args) {
  Msgid_Type cls;
  if (Flags::Flag_Relaxed_Rules) {
    if (!Errorout::Is_Warning_Enabled(id)) return;
    cls = id;
  } else {
    cls = Errorout::Msgid_Error;
  }
  Errorout::Source_Coord_Type coord = Make_Earg_Node_Coord(n);
  Errorout::Report_Message(cls, origin, coord, msg, args);
  if (cls == Errorout::Msgid_Error && !Relaxed_Hint_Given) {
    Errorout::Report_Message(Errorout::Msgid_Note, origin, coord,
                             "(you can use -frelaxed to turn this error into a warning)");
    Relaxed_Hint_Given = true;
  }
}

void Reset_Relaxed_Hint() { Relaxed_Hint_Given = false; }

void Error_Msg_Sem_Relaxed(Iir n, Msgid_Type id, std::string_view msg, const Earg_Arr& args) {
  Error_Msg_Relaxed(Errorout::Semantic, id, msg, n, args);
}

void Error_Msg_Elab_Relaxed(Iir n, Msgid_Type id, std::string_view msg, const Earg_Arr& args) {
  Error_Msg_Relaxed(Errorout::Elaboration, id, msg, n, args);
}

void Error_Not_Match(Iir expr, Iir a_type) {
  // No message is given when the type is already erroneous.
  if (Is_Error(a_type)) return;
  Error_Msg_Sem(Get_Location_Safe(expr), "can't match %n with type %n",
                {Make_Earg_Vhdl_Node(expr), Make_Earg_Vhdl_Node(a_type)});
}

namespace {
// Node images may contain '%' (extended identifiers): they must not be read as directives.
std::string Escape_Percent(const std::string& s) {
  // Doubles each '%', so "a%b" becomes "a%%b" and Report_Message prints the percent sign
  // literally.
  std::string r;
  for (char c : s) {
    if (c == '%') r += '%';
    r += c;
  }
  return r;
}
}  // namespace

// Reports two messages. The first says the pure caller cannot call the impure callee, placed at
// loc if it is given, else at the caller. The second, placed at the callee, says where the callee
// is defined. Both use Warnid_Pure through Error_Msg_Relaxed, so -frelaxed can make them warnings.
void Error_Pure(Report_Origin origin, Iir caller, Iir callee, Iir loc) {
  std::string text = "pure " + Disp_Node(caller) + " cannot call (impure) " + Disp_Node(callee);
  Error_Msg_Relaxed(origin, Errorout::Warnid_Pure, Escape_Percent(text), loc != Null_Iir ? loc : caller);
  text = "(" + Disp_Node(callee) + " is defined here)";
  Error_Msg_Relaxed(origin, Errorout::Warnid_Pure, Escape_Percent(text), callee);
}

// Logs the message, the node's kind and its location, then raises an internal error, so this
// function does not return.
void Error_Kind(std::string_view msg, Iir n) {
  Debug_Log::Log_Line(std::string(msg) + ": cannot handle " + Nodes_Meta::Get_Iir_Kind_Image(Get_Kind(n)) + " (" +
                      Disp_Location(n) + ")");
  HDL_INTERNAL_ERROR("cannot handle node kind");
}

void Error_Kind(std::string_view msg, Iir_Predefined_Functions def) {
  Debug_Log::Log_Line(std::string(msg) + ": cannot handle IIR_PREDEFINED_" + std::to_string(static_cast<int>(def)));
  HDL_INTERNAL_ERROR("cannot handle predefined operation");
}

// The node argument is not used; only the message is logged.
void Error_Internal(Iir, std::string_view msg) {
  Debug_Log::Log_Line("internal error: " + std::string(msg));
  HDL_INTERNAL_ERROR("internal error");
}

std::string Disp_Location(Iir n) { return Files_Map::Image(Get_Location_Safe(n)); }

// Looks up the kind's table entry. The Special form leaves the first switch and is described by
// the per-kind switch below.
std::string Disp_Node(Iir n) {
  Iir_Kind kind = Get_Kind(n);
  const Disp_Entry& e = Disp_Table[kind];
  switch (e.form) {
    case Fixed:
      return e.word;
    case Named:
      return std::string(e.word) + " " + Quote_Identifier_As_Written(n);
    case Labelled:
      // A labelled node gives "<word> labeled <label>"; without a label it gives "(unlabeled)
      // <word>".
      if (Get_Label(n) != Types::Null_Identifier) return std::string(e.word) + " labeled " + Quote_Identifier_As_Written(n);
      return std::string("(unlabeled) ") + e.word;
    case Type:
      return Type_Form(e.word, n, Get_Type_Declarator(n));
    case Nature:
      return Type_Form(e.word, n, Get_Nature_Declarator(n));
    case Operator:
      return "operator \"" + Name_Table::Image(Get_Operator_Name(n)) + "\"";
    case Special:
      break;
  }
  switch (kind) {
    case Iir_Kind_Design_Unit:
      // A design unit is described by its library unit, and an overflow literal by the literal it
      // came from.
      return Disp_Node(Get_Library_Unit(n));
    case Iir_Kind_Overflow_Literal:
      return Disp_Node(Get_Literal_Origin(n));
    case Iir_Kind_Entity_Aspect_Entity: {
      std::string r = "aspect " + Disp_Node(Get_Entity(n));
      if (Get_Architecture(n) != Null_Iir) r += "(" + Image_Identifier_As_Written(Get_Architecture(n)) + ")";
      return r;
    }
    case Iir_Kind_Record_Element_Constraint:
      return "record element constraint " + Image_Identifier_As_Written(n);
    case Iir_Kind_Enumeration_Type_Definition:
    case Iir_Kind_Integer_Type_Definition:
      return Image_Identifier_As_Written(Get_Type_Declarator(n));
    case Iir_Kind_Protected_Type_Body: {
      Iir decl = Get_Protected_Type_Declaration(n);
      return Type_Form("protected type body", decl, decl != Null_Iir ? Get_Type_Declarator(decl) : Null_Iir);
    }
    // An unnamed configuration is described as the default configuration of the entity reached
    // through its entity name, unwrapping a design unit. The block specification, when present,
    // follows in parentheses.
    case Iir_Kind_Configuration_Declaration: {
      if (Get_Identifier(n) != Types::Null_Identifier) return "configuration " + Quote_Identifier_As_Written(n);
      Iir ent = Null_Iir;
      Iir ename = Get_Entity_Name(n);
      if (ename != Null_Iir && Nodes_Meta::Has_Named_Entity(Get_Kind(ename))) ent = Get_Named_Entity(ename);
      if (ent != Null_Iir && Get_Kind(ent) == Iir_Kind_Design_Unit) ent = Get_Library_Unit(ent);
      std::string r = "default configuration of " + (ent != Null_Iir ? Image_Identifier_As_Written(ent) : std::string());
      Iir bc = Get_Block_Configuration(n);
      if (bc != Null_Iir && Get_Block_Specification(bc) != Null_Iir)
        r += "(" + Image_Identifier_As_Written(Get_Block_Specification(bc)) + ")";
      return r;
    }
    case Iir_Kind_Architecture_Body:
      return "architecture " + Quote_Identifier_As_Written(n) + " of " + Quote_Identifier_As_Written(Get_Entity_Name(n));
    case Iir_Kind_Enumeration_Literal:
      return "enumeration literal " + Image_Identifier_As_Written(n);
    case Iir_Kind_Interface_Constant_Declaration: {
      Iir parent = Get_Parent(n);
      if (parent == Null_Iir) return "anonymous interface";
      Iir_Kind pk = Get_Kind(parent);
      // Constants whose parent is an entity, block or block header are described as generics; the
      // others as constant interfaces.
      if (pk == Iir_Kind_Entity_Declaration || pk == Iir_Kind_Block_Statement || pk == Iir_Kind_Block_Header)
        return "generic " + Quote_Identifier_As_Written(n);
      return "constant interface " + Quote_Identifier_As_Written(n);
    }
    case Iir_Kind_Interface_Signal_Declaration: {
      Iir parent = Get_Parent(n);
      Iir_Kind pk = parent == Null_Iir ? Iir_Kind_Unused : Get_Kind(parent);
      // Likewise, signals under an entity, block or block header are described as ports. A signal
      // without a parent falls to "signal interface".
      if (pk == Iir_Kind_Entity_Declaration || pk == Iir_Kind_Block_Statement || pk == Iir_Kind_Block_Header)
        return "port " + Quote_Identifier_As_Written(n);
      return "signal interface " + Quote_Identifier_As_Written(n);
    }
    case Iir_Kind_Character_Literal:
      return "character literal " + Image_Identifier(n);
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      return Quote_Identifier_As_Written(n);
    // Covers Special kinds that have no case in this switch.
    default:
      return "???";
  }
}

// Describes the type of a node. An overload list gives "unknown" for 0 types, the type's name for
// 1, and for more the names joined by commas with " or " before the last. For example, types A, B
// and C give "one of A, B or C".
std::string Disp_Type_Of(Iir n) {
  Iir t = Get_Type(n);
  if (t == Null_Iir) return "unknown";
  if (Get_Kind(t) != Iir_Kind_Overload_List) return Disp_Type_Name(t);
  Iir_List l = Get_Overload_List(t);
  // List values not greater than Iir_List_All count as having no elements.
  int count = l > Iir_List_All ? Lists::Get_Nbr_Elements(l) : 0;
  if (count == 0) return "unknown";
  if (count == 1) return Disp_Type_Name(Lists::Get_First_Element(l));
  std::string r = "one of ";
  int i = 0;
  for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it), i++) {
    r += Disp_Type_Name(Lists::Get_Element(it));
    if (i < count - 2)
      r += ", ";
    else if (i == count - 2)
      r += " or ";
  }
  return r;
}

// Builds a signature such as: function "+" [integer, integer return integer]. An enumeration
// literal lists no parameters but does get a return type, and any other kind is an internal error.
std::string Disp_Subprg(Iir subprg) {
  std::string r;
  Iir_Kind k = Get_Kind(subprg);
  switch (k) {
    case Iir_Kind_Enumeration_Literal: r = "enumeration literal "; break;
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Interface_Function_Declaration: r = "function "; break;
    case Iir_Kind_Procedure_Declaration:
    case Iir_Kind_Interface_Procedure_Declaration: r = "procedure "; break;
    default: Error_Kind("disp_subprg", subprg);
  }
  Types::Name_Id id = Get_Identifier(subprg);
  using namespace Std_Names;
  // Operator names are quoted. This relies on Std_Names placing the operator names in the
  // contiguous ranges tested here.
  bool quoted = (id >= Name_Mod && id <= Name_Not) || id == Name_Xnor || (id >= Name_Sll && id <= Name_Ror) ||
                (id >= Name_Op_Equality && id <= Name_Op_Match_Greater_Equal);
  r += quoted ? "\"" + Name_Table::Image(id) + "\"" : Name_Table::Image(id);
  r += " [";
  if (k != Iir_Kind_Enumeration_Literal) {
    bool first = true;
    for (Iir inter = Get_Interface_Declaration_Chain(subprg); inter != Null_Iir; inter = Get_Chain(inter)) {
      if (!first) r += ", ";
      r += Subprg_Type_Name(Get_Type(inter));
      first = false;
    }
  }
  if (k == Iir_Kind_Enumeration_Literal || k == Iir_Kind_Function_Declaration ||
      k == Iir_Kind_Interface_Function_Declaration)
    r += " return " + Subprg_Type_Name(Get_Return_Type(subprg));
  r += "]";
  return r;
}

// For an enumeration type, gives the name of the literal at position pos. For an integer type,
// gives the decimal value. Any other kind is an internal error.
std::string Disp_Discrete(Iir dtype, std::int64_t pos) {
  switch (Get_Kind(dtype)) {
    case Iir_Kind_Enumeration_Type_Definition:
      return Image_Identifier_As_Written(
          Flists::Get_Nth_Element(Get_Enumeration_Literal_List(dtype), static_cast<std::int32_t>(pos)));
    case Iir_Kind_Integer_Type_Definition:
      return std::to_string(pos);
    default:
      Error_Kind("disp_discrete", dtype);
  }
}

// Any mode other than the five listed is an internal error.
std::string Get_Mode_Name(Iir_Mode mode) {
  switch (mode) {
    case Iir_Linkage_Mode: return "linkage";
    case Iir_Buffer_Mode: return "buffer";
    case Iir_Out_Mode: return "out";
    case Iir_Inout_Mode: return "inout";
    case Iir_In_Mode: return "in";
    default: HDL_INTERNAL_ERROR("get_mode_name: unknown mode");
  }
}

std::string Disp_Kind_Name(Iir_Kind kind) {
  switch (kind) {
    case Iir_Kind_File_Declaration: return "file declaration";
    case Iir_Kind_Signal_Declaration: return "signal declaration";
    case Iir_Kind_Variable_Declaration: return "variable declaration";
    case Iir_Kind_Constant_Declaration: return "constant declaration";
    default: return "???" + Nodes_Meta::Get_Iir_Kind_Image(kind);
  }
}

}  // namespace Vhdl::Errors
