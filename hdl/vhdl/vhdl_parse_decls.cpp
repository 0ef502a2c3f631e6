// Vhdl.Parse: declarative parts and declarations (objects, aliases, attributes, components,
// subprograms, nested packages, groups, disconnections), interface lists, generic and port
// clauses and map aspects.

#include <vector>

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

using Errorout::Make_Earg_Vhdl_Token;

namespace {

Iir_Mode Parse_Mode() {
  switch (Tok()) {
    case Tok_In:
      Scan();
      if (Tok() == Tok_Out) {
        Error_Msg_Parse("typo error, 'in out' must be 'inout' in vhdl");
        Scan();
        return Iir_Inout_Mode;
      }
      return Iir_In_Mode;
    case Tok_Out: Scan(); return Iir_Out_Mode;
    case Tok_Inout: Scan(); return Iir_Inout_Mode;
    case Tok_Buffer: Scan(); return Iir_Buffer_Mode;
    case Tok_Linkage: Scan(); return Iir_Linkage_Mode;
    default: return Iir_Unknown_Mode;
  }
}

Iir Parse_Subprogram_Interface(Iir_Kind kind);

// One interface declaration (with its identifier list) of a list of context CTXT.
Iir Parse_Interface(Interface_Kind ctxt, Iir parent) {
  // Generic types, packages and subprograms.
  const auto generic_only = [ctxt](const char* what) {
    // In a generic list these forms are allowed subject to the VHDL-2008 check. In port or
    // parameter lists an error is reported, but the branch still builds and returns the node so
    // that parsing continues.
    if (ctxt == Generic_Interface_List)
      Check_Vhdl_08(what);
    else
      Error_Msg_Parse(std::string(what) + " only allowed in generic interface");
  };
  {
    // A generic type is just "type T". A fresh Interface_Type_Definition is created at the same
    // location and linked both ways with its declarator. No identifier list is allowed, so exactly
    // one node is returned.
    if (Tok() == Tok_Type) {
      generic_only("type interface");
      Iir res = Create_Iir(Iir_Kind_Interface_Type_Declaration);
      Scan();
      Scan_Identifier(res);
      Set_Parent(res, parent);
      Iir def = Create_Iir(Iir_Kind_Interface_Type_Definition);
      Location_Copy(def, res);
      Set_Type_Declarator(def, res);
      Set_Interface_Type_Definition(res, def);
      return res;
    }
    // Generic package: "package P is new name generic map (...)". Inside the parentheses, "<>"
    // sets the open flag, "default" clears it, and anything else is read as an association list.
    // The closing parenthesis is required in all three cases.
    if (Tok() == Tok_Package) {
      generic_only("package interface");
      Iir res = Create_Iir(Iir_Kind_Interface_Package_Declaration);
      Scan();
      Scan_Identifier(res);
      Set_Parent(res, parent);
      Expect_And_Skip(Tok_Is);
      Expect_And_Skip(Tok_New);
      Set_Uninstantiated_Package_Name(res, Parse_Name(false));
      Expect_And_Skip(Tok_Generic);
      Expect_And_Skip(Tok_Map);
      Expect_And_Skip(Tok_Left_Paren);
      if (Tok() == Tok_Box) {
        Scan();
        Set_Open_Flag(res, true);
      } else if (Tok() == Tok_Default) {
        Scan();
        Set_Open_Flag(res, false);
      } else {
        Set_Generic_Map_Aspect_Chain(res, Parse_Association_List());
      }
      Expect_And_Skip(Tok_Right_Paren);
      return res;
    }
    // Generic subprogram. The kind is chosen from the current token before
    // Parse_Subprogram_Interface consumes it, so 'pure' and 'impure' lead to a function interface.
    // An optional "is <>" marks it open, while "is name" records a default subprogram; without
    // 'is', neither field is set.
    if (Tok() == Tok_Function || Tok() == Tok_Procedure || Tok() == Tok_Pure || Tok() == Tok_Impure) {
      generic_only("subprogram interface");
      Iir res = Parse_Subprogram_Interface(Tok() == Tok_Procedure ? Iir_Kind_Interface_Procedure_Declaration
                                                                   : Iir_Kind_Interface_Function_Declaration);
      Set_Parent(res, parent);
      if (Tok() == Tok_Is) {
        Scan();
        if (Tok() == Tok_Box) {
          Set_Open_Flag(res, true);
          Scan();
        } else {
          Set_Default_Subprogram(res, Parse_Name(false));
        }
      }
      return res;
    }
  }
  // Ordinary object interfaces. has_class records whether an explicit class keyword was written.
  // Without one, the class follows the list: a signal in a port list and a constant anywhere else.
  Iir_Kind kind;
  bool has_class = true;
  const bool generic = ctxt == Generic_Interface_List, port = ctxt == Port_Interface_List;
  switch (Tok()) {
    case Tok_Constant:
      // These placement errors do not stop parsing; kind is still set, so the declaration is built
      // as written.
      if (port) Error_Msg_Parse("constant interface not allowed for a port");
      kind = Iir_Kind_Interface_Constant_Declaration;
      break;
    case Tok_Signal:
      if (generic) Error_Msg_Parse("signal interface not allowed in generic clause");
      kind = Iir_Kind_Interface_Signal_Declaration;
      break;
    case Tok_Variable:
      if (generic || port) Error_Msg_Parse("variable interface not allowed in generic or port clause");
      kind = Iir_Kind_Interface_Variable_Declaration;
      break;
    case Tok_File:
      if (V87()) Error_Msg_Parse("file interface not allowed in vhdl 87");
      if (generic || port) Error_Msg_Parse("file interface not allowed in generic or port clause");
      kind = Iir_Kind_Interface_File_Declaration;
      break;
    case Tok_Terminal:
      if (generic) Error_Msg_Parse("terminal interface not allowed in generic clause");
      kind = Iir_Kind_Interface_Terminal_Declaration;
      break;
    case Tok_Quantity:
      kind = Iir_Kind_Interface_Quantity_Declaration;
      break;
    case Tok_Identifier:
      has_class = false;
      kind = port ? Iir_Kind_Interface_Signal_Declaration : Iir_Kind_Interface_Constant_Declaration;
      break;
    // On an unexpected token the error is reported and a variable interface is assumed without
    // consuming anything. Parsing then continues with the identifier list from the current token.
    default:
      Error_Msg_Parse("interface declaration expected");
      has_class = false;
      kind = Iir_Kind_Interface_Variable_Declaration;
      break;
  }
  // The class keyword is consumed only when one was written; in the Tok_Identifier case the
  // current token is already the first name.
  if (has_class) Scan();
  // Each name of "a, b, c : ..." gets its own node, already chained in source order. The vector
  // lets the shared subtype, mode and default be attached to each one below.
  std::vector<Iir> ids = Parse_Identifier_List(kind, parent);
  for (Iir n : ids) Set_Has_Class(n, has_class);
  Expect_And_Skip(Tok_Colon, "':' expected after interface identifier");
  Iir_Mode mode = Iir_Unknown_Mode;
  // Terminals take no mode and use a subnature indication instead of a subtype. A stray default
  // expression is reported, then parsed and discarded to keep the token stream in step. Only the
  // first node receives the subnature; the other names are just flagged Is_Ref.
  if (kind == Iir_Kind_Interface_Terminal_Declaration) {
    if (Parse_Mode() != Iir_Unknown_Mode) Error_Msg_Parse("mode not allowed for terminal interface");
    Set_Subnature_Indication(ids.front(), Parse_Subnature_Indication());
    if (Tok() == Tok_Assign) {
      Error_Msg_Parse("default expression not allowed for an interface terminal");
      Scan();
      Parse_Expression();
    }
    for (std::size_t i = 1; i < ids.size(); i++) Set_Is_Ref(ids[i], true);
    return ids.front();
  }
  // The location is taken before Parse_Mode consumes the mode word, so the mode errors below point
  // at that word rather than at the subtype.
  const Location_Type mode_loc = Tok_Loc();
  mode = Parse_Mode();
  // In a parameter list, a classless out or inout parameter means a variable, but
  // Parse_Identifier_List created constant nodes. Each node is replaced by a new variable node
  // carrying the same location, identifier and list flag, rechained in order, and the old node is
  // freed. Example: "procedure p(a, b : inout T)" yields two variable interfaces, with a chained
  // to b.
  if (ctxt == Parameter_Interface_List && !has_class && (mode == Iir_Out_Mode || mode == Iir_Inout_Mode)) {
    // Parameters of mode out or inout without a class are variables.
    std::vector<Iir> vars;
    for (Iir old : ids) {
      Iir v = Create_Iir(Iir_Kind_Interface_Variable_Declaration);
      Location_Copy(v, old);
      Set_Identifier(v, Get_Identifier(old));
      Set_Has_Identifier_List(v, Get_Has_Identifier_List(old));
      Set_Parent(v, parent);
      if (!vars.empty()) Set_Chain(vars.back(), v);
      vars.push_back(v);
      Free_Iir(old);
    }
    ids = vars;
    kind = Iir_Kind_Interface_Variable_Declaration;
  }
  // has_mode keeps whether a mode was written, while mode itself is normalised below. Files become
  // inout, quantities become in unless out was given, constants become in, and every other kind
  // defaults to in when no mode was written.
  const bool has_mode = mode != Iir_Unknown_Mode;
  switch (kind) {
    case Iir_Kind_Interface_File_Declaration:
      if (has_mode) Error_Msg_Parse_At(mode_loc, "mode can't be specified for a file interface");
      mode = Iir_Inout_Mode;
      break;
    case Iir_Kind_Interface_Quantity_Declaration:
      if (has_mode && mode != Iir_In_Mode && mode != Iir_Out_Mode)
        Error_Msg_Parse_At(mode_loc, "mode must be 'in' or 'out' for a quantity");
      // A rejected mode such as inout on a quantity is also forced to in, so the node still ends
      // up with in or out.
      if (mode != Iir_Out_Mode) mode = Iir_In_Mode;
      break;
    case Iir_Kind_Interface_Constant_Declaration:
      if (has_mode && mode != Iir_In_Mode) Error_Msg_Parse_At(mode_loc, "mode must be 'in' for a constant");
      mode = Iir_In_Mode;
      break;
    default:
      if (!has_mode) mode = Iir_In_Mode;
      break;
  }
  // One subtype indication and one default expression node are parsed once and attached to every
  // name of the list.
  Iir si = Parse_Subtype_Indication();
  bool kind_given = false;
  // sk starts as bus, and kind_given remembers whether bus or register was actually written;
  // kind_given becomes the guarded-signal flag. Both are stored only on signal interfaces, so a
  // bus keyword after a constant is consumed and ignored.
  Iir_Signal_Kind sk = Iir_Bus_Kind;
  if (Tok() == Tok_Bus || Tok() == Tok_Register) {
    kind_given = true;
    sk = Tok() == Tok_Bus ? Iir_Bus_Kind : Iir_Register_Kind;
    Scan();
  }
  Iir def = Null_Iir;
  // A default on a file interface is reported and still parsed to skip its tokens. It is then
  // dropped, so file interfaces always end with a null default.
  if (Tok() == Tok_Assign) {
    if (kind == Iir_Kind_Interface_File_Declaration)
      Error_Msg_Parse("default expression not allowed for an interface file");
    Scan();
    def = Parse_Expression();
    if (kind == Iir_Kind_Interface_File_Declaration) def = Null_Iir;
  }
  // Example: for "a, b : in bit := '0'" both nodes get the same subtype and default, mode in and
  // has_mode true. b, being after the first, is flagged Is_Ref.
  for (std::size_t i = 0; i < ids.size(); i++) {
    Iir n = ids[i];
    Set_Subtype_Indication(n, si);
    Set_Has_Mode(n, has_mode);
    Set_Mode(n, mode);
    Set_Default_Value(n, def);
    if (i > 0) Set_Is_Ref(n, true);
    if (kind == Iir_Kind_Interface_Signal_Declaration) {
      Set_Guarded_Signal_Flag(n, kind_given);
      Set_Signal_Kind(n, sk);
    }
  }
  // The first node heads the chain built by Parse_Identifier_List, so the caller receives every
  // name of the declaration through one node.
  return ids.front();
}

// "function name [parameter] (list) return T" or "procedure name (list)", without a body.
Iir Parse_Subprogram_Interface(Iir_Kind kind) {
  // kind can be an ordinary declaration or an interface subprogram kind. Later steps such as
  // generics and the VHDL-2019 return identifier are enabled only for the ordinary kinds.
  Iir res = Create_Iir(kind);
  // A subprogram written in the source is a user subprogram until a recogniser says otherwise.
  if (kind == Iir_Kind_Function_Declaration || kind == Iir_Kind_Procedure_Declaration)
    Set_Implicit_Definition(res, Iir_Predefined_None);
  // pure defaults to true with has_pure false. A plain "function f" is therefore stored as pure
  // without the keyword recorded, and procedures never receive either field.
  bool has_pure = false, pure = true;
  if (Tok() == Tok_Pure || Tok() == Tok_Impure) {
    if (V87()) Error_Msg_Parse("'pure' and 'impure' are not allowed in vhdl 87");
    has_pure = true;
    pure = Tok() == Tok_Pure;
    Scan();
    Expect(Tok_Function, "'function' must follow 'pure' or 'impure'");
  }
  // This consumes 'function' or 'procedure', whether it came directly or after 'pure'/'impure'.
  if (Tok() == Tok_Function || Tok() == Tok_Procedure) Scan();
  // The node's location is the designator token, taken after the keyword has been consumed.
  Set_Token_Location(res);
  if (Tok() == Tok_Identifier) {
    Set_Identifier(res, Cur_Id());
    Scan();
  } else if (Tok() == Tok_String) {
    if (kind == Iir_Kind_Procedure_Declaration || kind == Iir_Kind_Interface_Procedure_Declaration)
      Error_Msg_Parse("a procedure name must be an identifier");
    Set_Identifier(res, Parse_Operator_Designator());
  } else {
    Expect_Error(Tok_Identifier);
  }
  if (kind == Iir_Kind_Function_Declaration || kind == Iir_Kind_Interface_Function_Declaration) {
    Set_Has_Pure(res, has_pure);
    Set_Pure_Flag(res, pure);
  }
  // Generic clauses are parsed only on ordinary subprogram declarations, not on interface
  // subprograms. The generic list's parent is the subprogram node itself.
  if (Tok() == Tok_Generic && (kind == Iir_Kind_Function_Declaration || kind == Iir_Kind_Procedure_Declaration)) {
    Check_Vhdl_08("generic subprogram");
    Scan();
    Set_Generic_Chain(res, Parse_Interface_List(Generic_Interface_List, res));
  }
  // The optional 'parameter' keyword is only recorded. The list itself, if any, must follow in
  // parentheses; without '(' the interface chain stays unset.
  if (Tok() == Tok_Parameter) {
    Set_Has_Parameter(res, true);
    Scan();
  }
  if (Tok() == Tok_Left_Paren) Set_Interface_Declaration_Chain(res, Parse_Interface_List(Parameter_Interface_List, res));
  if (kind == Iir_Kind_Function_Declaration || kind == Iir_Kind_Interface_Function_Declaration) {
    Expect_And_Skip(Tok_Return);
    // For ordinary functions a name is read first, because VHDL-2019 allows "return r of T". If
    // 'of' follows, the first name becomes the return identifier and a second name is read as the
    // type mark. Interface functions, and returns not starting with an identifier, go directly
    // through Parse_Type_Mark.
    if (Tok() == Tok_Identifier && kind == Iir_Kind_Function_Declaration) {
      Iir mark = Parse_Name(false);
      if (Tok() == Tok_Of) {
        if (Flags::Vhdl_Std < Flags::Vhdl_19) Error_Msg_Parse("return identifier not allowed before vhdl 2019");
        Set_Return_Identifier(res, mark);
        Scan();
        mark = Parse_Name(false);
      }
      Set_Return_Type_Mark(res, mark);
    } else {
      Set_Return_Type_Mark(res, Parse_Type_Mark(true));
    }
  }
  return res;
}

// The caller dispatches here on constant, signal, variable, shared or file. Any token other than
// the first four selects a file declaration.
Iir Parse_Object_Declaration(Iir parent) {
  Iir_Kind kind;
  bool shared = false;
  switch (Tok()) {
    case Tok_Constant: kind = Iir_Kind_Constant_Declaration; break;
    case Tok_Signal: kind = Iir_Kind_Signal_Declaration; break;
    case Tok_Variable: kind = Iir_Kind_Variable_Declaration; break;
    case Tok_Shared:
      if (V87()) Error_Msg_Parse("shared variable not allowed in vhdl 87");
      shared = true;
      // After 'shared', the common Scan below consumes 'variable', just as it consumes the class
      // keyword in every other case.
      Scan();
      Expect(Tok_Variable);
      kind = Iir_Kind_Variable_Declaration;
      break;
    default: kind = Iir_Kind_File_Declaration; break;
  }
  Scan();
  const std::vector<Iir> ids = Parse_Identifier_List(kind, parent);
  if (shared)
    for (Iir n : ids) Set_Shared_Flag(n, true);
  Expect_And_Skip(Tok_Colon);
  Iir si = Parse_Subtype_Indication();
  Iir def = Null_Iir, open_kind = Null_Iir, logical = Null_Iir;
  // Signal kind and the guarded flag are written only when bus or register appears. Unlike signal
  // interfaces, a plain signal declaration gets neither field.
  Iir_Signal_Kind sk = Iir_Register_Kind;
  bool has_sk = false;
  Iir_Mode file_mode = Iir_Unknown_Mode;
  if (kind == Iir_Kind_Signal_Declaration && (Tok() == Tok_Bus || Tok() == Tok_Register)) {
    sk = Tok() == Tok_Bus ? Iir_Bus_Kind : Iir_Register_Kind;
    has_sk = true;
    Scan();
  }
  // File declarations take "open kind_expr" and "is [mode] name" instead of a default value. The
  // mode form is reported outside VHDL-87 unless the relaxed-files flag is set, and in VHDL-87 the
  // 'is' part is mandatory.
  if (kind == Iir_Kind_File_Declaration) {
    if (Tok() == Tok_Open) {
      if (V87()) Error_Msg_Parse("'open' and open kind expression not allowed in vhdl 87");
      Scan();
      open_kind = Parse_Expression();
    }
    if (Tok() == Tok_Is) {
      Scan();
      // The mode is parsed only when a mode keyword follows. "is name" alone therefore leaves
      // file_mode unknown, so Has_Mode is false and Mode is not written.
      if (Tok() == Tok_In || Tok() == Tok_Out || Tok() == Tok_Inout) {
        if (!V87() && !Flags::Flag_Relaxed_Files87) Error_Msg_Parse("mode allowed only in vhdl 87");
        file_mode = Parse_Mode();
      }
      logical = Parse_Expression();
    } else if (V87()) {
      Error_Msg_Parse("file name expected (vhdl 87)");
    }
  } else if (Tok() == Tok_Assign) {
    Scan();
    def = Parse_Expression();
  }
  // Same sharing rule as interfaces: every name gets the same subtype and the same default or file
  // fields, and names after the first are flagged Is_Ref.
  for (std::size_t i = 0; i < ids.size(); i++) {
    Iir n = ids[i];
    Set_Subtype_Indication(n, si);
    if (i > 0) Set_Is_Ref(n, true);
    if (kind == Iir_Kind_File_Declaration) {
      Set_File_Open_Kind(n, open_kind);
      Set_File_Logical_Name(n, logical);
      Set_Has_Mode(n, file_mode != Iir_Unknown_Mode);
      if (file_mode != Iir_Unknown_Mode) Set_Mode(n, file_mode);
    } else {
      Set_Default_Value(n, def);
    }
    if (has_sk) {
      Set_Signal_Kind(n, sk);
      Set_Guarded_Signal_Flag(n, true);
    }
  }
  // Only the head of the name chain is returned; the remaining names are already linked behind it.
  Skip_Semicolon_Declaration("object declaration");
  return ids.front();
}

// Alias designators may be identifiers, character literals or operator strings. The subtype after
// ':' is optional.
Iir Parse_Alias(Iir parent) {
  Scan();  // alias
  const Location_Type loc = Tok_Loc();
  Name_Id id = Types::Null_Identifier;
  if (Tok() == Tok_Identifier || Tok() == Tok_Character) {
    id = Cur_Id();
    Scan();
  } else if (Tok() == Tok_String) {
    id = Parse_Operator_Designator();
  } else {
    Expect_Error(Tok_Identifier);
  }
  Iir si = Null_Iir;
  if (Tok() == Tok_Colon) {
    Scan();
    si = Parse_Subtype_Indication();
  }
  Expect_And_Skip(Tok_Is);
  Iir name = Parse_Name(true, true);
  Iir res;
  // If the name came back as a signature, this is a non-object alias. The signature's prefix
  // becomes the alias name and is cleared in the signature, so it is reachable only from the
  // alias. The optional subtype indication is attached only to object aliases.
  if (Get_Kind(name) == Iir_Kind_Signature) {
    res = Create_Iir(Iir_Kind_Non_Object_Alias_Declaration);
    Set_Alias_Signature(res, name);
    Set_Name(res, Get_Signature_Prefix(name));
    Set_Signature_Prefix(name, Null_Iir);
  } else {
    res = Create_Iir(Iir_Kind_Object_Alias_Declaration);
    Set_Name(res, name);
    Set_Subtype_Indication(res, si);
  }
  // The location is the designator token, captured just after 'alias' was consumed.
  Set_Location(res, loc);
  Set_Identifier(res, id);
  Set_Parent(res, parent);
  Skip_Semicolon_Declaration("alias declaration");
  return res;
}

// Consumes and returns one entity class keyword. Anything else is reported, left unconsumed, and
// yields Tok_Invalid. Used by attribute specifications and group templates.
Token_Type Parse_Entity_Class() {
  const Token_Type t = Tok();
  switch (t) {
    case Tok_Entity: case Tok_Architecture: case Tok_Configuration: case Tok_Package: case Tok_Procedure:
    case Tok_Function: case Tok_Type: case Tok_Subtype: case Tok_Constant: case Tok_Signal: case Tok_Variable:
    case Tok_Component: case Tok_Label: case Tok_Literal: case Tok_Units: case Tok_Group: case Tok_File:
    case Tok_Property: case Tok_Sequence: case Tok_View: case Tok_Nature: case Tok_Subnature: case Tok_Quantity:
    case Tok_Terminal:
      Scan();
      return t;
    default:
      Error_Msg_Parse("class entity name expected");
      return Tok_Invalid;
  }
}

// Parses "component name [is] generic/port clauses end component [name];". Has_Is records the
// optional 'is', which VHDL-87 rejects.
Iir Parse_Component(Iir parent) {
  Iir res = Create_Iir(Iir_Kind_Component_Declaration);
  Scan();
  Scan_Identifier(res);
  Set_Parent(res, parent);
  if (Tok() == Tok_Is) {
    if (V87()) Error_Msg_Parse("\"is\" keyword is not allowed here by vhdl 87");
    Set_Has_Is(res, true);
    Scan();
  }
  Parse_Generic_Port_Clauses(res);
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Component, res);
  Check_End_Name(res);
  Skip_Semicolon_Declaration("component declaration");
  return res;
}

// A subprogram declaration or body (the body follows its specification in the chain).
Iir Parse_Subprogram(Iir parent) {
  // 'pure', 'impure' and 'function' all start a function; only 'procedure' selects a procedure.
  const Iir_Kind kind =
      (Tok() == Tok_Procedure) ? Iir_Kind_Procedure_Declaration : Iir_Kind_Function_Declaration;
  Iir spec = Parse_Subprogram_Interface(kind);
  Set_Parent(spec, parent);
  // "is new" makes a subprogram instantiation that replaces the specification. The spec node only
  // lends its location and identifier, and the instantiation is what is returned. Any other token
  // after 'is' begins a body.
  if (Tok() == Tok_Is) {
    Scan();
    if (Tok() == Tok_New) {
      // Subprogram instantiation.
      Iir inst = Create_Iir(kind == Iir_Kind_Procedure_Declaration ? Iir_Kind_Procedure_Instantiation_Declaration
                                                                  : Iir_Kind_Function_Instantiation_Declaration);
      Location_Copy(inst, spec);
      Set_Identifier(inst, Get_Identifier(spec));
      Set_Parent(inst, parent);
      Scan();
      Set_Uninstantiated_Subprogram_Name(inst, Parse_Name(false, true));
      if (Tok() == Tok_Generic) Set_Generic_Map_Aspect_Chain(inst, Parse_Generic_Map_Aspect());
      Skip_Semicolon_Declaration("subprogram instantiation");
      return inst;
    }
    // The body is linked both ways with its specification and chained right after it. A caller
    // appending the returned spec therefore gets spec then body. The body serves as both parent
    // and region for its declarative part, so the sequential placement rules apply.
    Iir body = Create_Iir(kind == Iir_Kind_Procedure_Declaration ? Iir_Kind_Procedure_Body : Iir_Kind_Function_Body);
    Location_Copy(body, spec);
    Set_Parent(body, parent);
    Set_Subprogram_Specification(body, spec);
    Set_Subprogram_Body(spec, body);
    Parse_Declarative_Part(body, body);
    Expect_And_Skip(Tok_Begin);
    Set_Sequential_Statement_Chain(body, Parse_Sequential_Statements(body));
    Expect_And_Skip(Tok_End);
    if (Tok() == Tok_Function || Tok() == Tok_Procedure) {
      if (V87()) Error_Msg_Parse(Tok() == Tok_Function ? "'function' not allowed here by vhdl 87"
                                                       : "'procedure' not allowed here by vhdl 87");
      Set_End_Has_Reserved_Id(body, true);
      Scan();
    }
    // The closing name may be an identifier or an operator string, and it is compared with the
    // specification's identifier. Example: "function "+" ... end function "+";" matches through
    // the operator designator and sets End_Has_Identifier; a different name is reported as a
    // misspelling.
    if (Tok() == Tok_Identifier || Tok() == Tok_String) {
      Name_Id end_id;
      if (Tok() == Tok_Identifier) {
        end_id = Cur_Id();
        Scan();
      } else {
        end_id = Parse_Operator_Designator();
      }
      if (end_id != Get_Identifier(spec))
        Error_Msg_Parse_At(Scanner::Get_Prev_Location(), "misspelling, %i expected",
                           {Errorout::Make_Earg_Id(Get_Identifier(spec))});
      else
        Set_End_Has_Identifier(body, true);
    }
    Set_Chain(spec, body);
    Skip_Semicolon_Declaration("subprogram body");
    return spec;
  }
  // Without 'is' this is only a declaration, and the spec stands alone with no chain.
  Skip_Semicolon_Declaration("subprogram declaration");
  return spec;
}

// Parses "disconnect signal_list : type_mark after time_expression;". The location is taken on the
// 'disconnect' keyword before it is scanned.
Iir Parse_Disconnection(Iir parent) {
  Iir res = Create_Iir(Iir_Kind_Disconnection_Specification);
  Set_Token_Location(res);
  Set_Parent(res, parent);
  Scan();
  Set_Signal_List(res, Parse_Instantiation_List());
  Expect_And_Skip(Tok_Colon);
  Set_Type_Mark(res, Parse_Type_Mark(true));
  Expect_And_Skip(Tok_After);
  Set_Expression(res, Parse_Expression());
  Skip_Semicolon_Declaration("disconnection specification");
  return res;
}

}  // namespace

// Parses "( item ; item ; ... )" and returns the head of the chained declarations. One
// Parse_Interface call may contribute several chained nodes for an identifier list. EOF at any
// point returns what has been built so far.
Iir Parse_Interface_List(Interface_Kind ctxt, Iir parent) {
  Location_Type e = Tok_Loc();
  Expect_And_Skip(Tok_Left_Paren);
  Chain_Builder chain;
  for (;;) {
    // A ')' reached at the top of the loop means either an empty list or a trailing ';'. Both are
    // reported at e, the saved location of the '(' or of the last separator. From VHDL-2019 on,
    // the trailing ';' is accepted silently.
    if (Tok() == Tok_Right_Paren) {
      if (chain.First == Null_Iir)
        Error_Msg_Parse_At(e, "empty interface list not allowed");
      else if (Flags::Vhdl_Std < Flags::Vhdl_19)
        Error_Msg_Parse_At(e, "extra ';' at end of interface list");
      Scan();
      return chain.First;
    }
    if (Tok() == Tok_Eof) return chain.First;
    chain.Append(Parse_Interface(ctxt, parent));
    e = Tok_Loc();
    switch (Tok()) {
      case Tok_Semi_Colon:
        Scan();
        continue;
      // A comma between interfaces is reported but otherwise treated like ';'.
      case Tok_Comma:
        Error_Msg_Parse("interfaces must be separated by ';' (found ',')");
        Scan();
        continue;
      case Tok_Right_Paren:
        Scan();
        return chain.First;
      default:
        break;
    }
    Error_Msg_Parse("';' or ')' expected after interface");
    // Error recovery skips tokens while tracking parenthesis depth. At depth 0, ')' ends the list,
    // and ';' or a token that can start an interface resumes the outer loop. At depth 0, begin,
    // end, is or port returns so the enclosing construct can continue. A ';' inside nested
    // parentheses is skipped rather than treated as a separator.
    for (int depth = 0;;) {
      switch (Tok()) {
        case Tok_Eof:
          return chain.First;
        case Tok_Left_Paren:
          depth++;
          break;
        case Tok_Right_Paren:
          if (depth == 0) {
            Scan();
            return chain.First;
          }
          depth--;
          break;
        case Tok_Semi_Colon:
          if (depth == 0) {
            Scan();
            goto next;
          }
          break;
        case Tok_Constant: case Tok_File: case Tok_Function: case Tok_Package: case Tok_Procedure:
        case Tok_Signal: case Tok_Type: case Tok_Variable:
          if (depth == 0) goto next;
          break;
        case Tok_Begin: case Tok_End: case Tok_Is: case Tok_Port:
          if (depth == 0) return chain.First;
          break;
        default:
          break;
      }
      Scan();
    }
  // The label closes the outer loop body, so each goto continues with the next interface.
  next:;
  }
}

// Reads generic and port clauses until another token appears. A second clause of either kind, or a
// generic after a port, is reported but still parsed and stored. The keyword location goes into
// the extra-location table only for parent kinds that have that field.
void Parse_Generic_Port_Clauses(Iir parent) {
  bool has_generic = false, has_port = false;
  for (;;) {
    if (Tok() == Tok_Generic) {
      if (has_generic) Error_Msg_Parse("at most one generic clause is allowed");
      if (has_port) Error_Msg_Parse("generic clause must precede port clause");
      has_generic = true;
      if (Elocations_Meta::Has_Generic_Location(Get_Kind(parent)))
        Eloc_Set(parent, Elocations_Meta::Field_Generic_Location, Tok_Loc());
      Scan();
      Set_Generic_Chain(parent, Parse_Interface_List(Generic_Interface_List, parent));
      Skip_Semicolon("generic clause");
    } else if (Tok() == Tok_Port) {
      if (has_port) Error_Msg_Parse("at most one port clause is allowed");
      has_port = true;
      if (Elocations_Meta::Has_Port_Location(Get_Kind(parent)))
        Eloc_Set(parent, Elocations_Meta::Field_Port_Location, Tok_Loc());
      Scan();
      Set_Port_Chain(parent, Parse_Interface_List(Port_Interface_List, parent));
      Skip_Semicolon("port clause");
    } else {
      return;
    }
  }
}

// The caller must be positioned at 'generic'. The generic chain is stored on holder while its
// interfaces take parent as their parent. An optional generic map aspect may then follow, with its
// own ';'.
void Parse_Generic_Clause_And_Map(Iir holder, Iir parent) {
  Scan();  // generic
  Set_Generic_Chain(holder, Parse_Interface_List(Generic_Interface_List, parent));
  Skip_Semicolon("generic clause");
  if (Tok() == Tok_Generic) {
    Set_Generic_Map_Aspect_Chain(holder, Parse_Generic_Map_Aspect());
    Skip_Semicolon("generic map aspect");
  }
}

// Builds one node per name of "a, b, c", chained in source order. Each node followed by a comma
// gets Has_Identifier_List. At least one node is always created, even if the identifier is
// missing, so callers can rely on front().
std::vector<Iir> Parse_Identifier_List(Iir_Kind kind, Iir parent) {
  std::vector<Iir> ids;
  for (;;) {
    Iir n = Create_Iir(kind);
    Set_Parent(n, parent);
    Scan_Identifier(n);
    if (!ids.empty()) Set_Chain(ids.back(), n);
    ids.push_back(n);
    if (Tok() != Tok_Comma) break;
    Set_Has_Identifier_List(n, true);
    Scan();
  }
  return ids;
}

// Both map aspects start at their keyword, which is consumed unconditionally, then require 'map'
// and a parenthesised association list.
Iir Parse_Generic_Map_Aspect() {
  Scan();  // generic
  Expect_And_Skip(Tok_Map);
  return Parse_Association_List_In_Parenthesis();
}

Iir Parse_Port_Map_Aspect() {
  Scan();  // port
  Expect_And_Skip(Tok_Map);
  return Parse_Association_List_In_Parenthesis();
}

// "use a.b, c.d;" produces one Use_Clause per name, linked through the use clause chain, so the
// returned head stands for all of them. The first iteration consumes 'use' and later ones the
// comma, and each clause is located at that token.
Iir Parse_Use_Clause() {
  Iir first = Null_Iir, last = Null_Iir;
  for (;;) {
    const Location_Type loc = Tok_Loc();
    Scan();  // use or comma
    Iir cl = Create_Iir(Iir_Kind_Use_Clause);
    Set_Location(cl, loc);
    Expect(Tok_Identifier);
    Set_Selected_Name(cl, Parse_Name(true));
    if (first == Null_Iir)
      first = cl;
    else
      Set_Use_Clause_Chain(last, cl);
    last = cl;
    if (Tok() != Tok_Comma) break;
  }
  Skip_Semicolon("use clause");
  return first;
}

// A ':' after the identifier makes a declaration "attribute id : type_mark;", located at the
// identifier. Otherwise it is a specification "attribute id of names : class is expr;", located at
// 'attribute', whose designator is a simple name built from id. With no identifier, id stays
// Null_Identifier and parsing goes on.
Iir Parse_Attribute(Iir parent) {
  const Location_Type loc = Tok_Loc();
  Scan();  // attribute
  const Name_Id id = Tok() == Tok_Identifier ? Cur_Id() : Types::Null_Identifier;
  const Location_Type id_loc = Tok_Loc();
  if (Tok() == Tok_Identifier)
    Scan();
  else
    Expect_Error(Tok_Identifier);
  if (Tok() == Tok_Colon) {
    Iir res = Create_Iir(Iir_Kind_Attribute_Declaration);
    Set_Location(res, id_loc);
    Set_Identifier(res, id);
    Set_Parent(res, parent);
    Scan();
    Set_Type_Mark(res, Parse_Type_Mark(true));
    Skip_Semicolon_Declaration("attribute declaration");
    return res;
  }
  Iir res = Create_Iir(Iir_Kind_Attribute_Specification);
  Set_Location(res, loc);
  Set_Parent(res, parent);
  Iir designator = Create_Iir(Iir_Kind_Simple_Name);
  Set_Location(designator, id_loc);
  Set_Identifier(designator, id);
  Set_Attribute_Designator(res, designator);
  Expect_And_Skip(Tok_Of);
  Set_Entity_Name_List(res, Parse_Instantiation_List(true));
  Expect_And_Skip(Tok_Colon);
  Set_Entity_Class(res, Parse_Entity_Class());
  Expect_And_Skip(Tok_Is);
  Set_Expression(res, Parse_Expression());
  Skip_Semicolon_Declaration("attribute specification");
  return res;
}

// 'is' after the name makes a group template: each entity class in the parentheses may be followed
// by "<>", stored as an extra Entity_Class entry whose class is Tok_Box. Otherwise ": template
// (names)" makes a group declaration, with its constituents collected in a vector and stored as an
// flist. Example: "group g is (signal, label <>);" yields entries signal, label, box.
Iir Parse_Group(Iir parent) {
  Scan();  // group
  const Name_Id id = Tok() == Tok_Identifier ? Cur_Id() : Types::Null_Identifier;
  const Location_Type id_loc = Tok_Loc();
  Expect_And_Skip(Tok_Identifier);
  if (Tok() == Tok_Is) {
    Iir res = Create_Iir(Iir_Kind_Group_Template_Declaration);
    Set_Location(res, id_loc);
    Set_Identifier(res, id);
    Set_Parent(res, parent);
    Scan();
    Expect_And_Skip(Tok_Left_Paren);
    Chain_Builder entries;
    for (;;) {
      Iir e = Create_Iir(Iir_Kind_Entity_Class);
      Set_Token_Location(e);
      Set_Entity_Class(e, Parse_Entity_Class());
      entries.Append(e);
      if (Tok() == Tok_Box) {
        Iir box = Create_Iir(Iir_Kind_Entity_Class);
        Set_Token_Location(box);
        Set_Entity_Class(box, Tok_Box);
        entries.Append(box);
        Scan();
      }
      if (Tok() != Tok_Comma || e == Null_Iir) break;
      Scan();
    }
    Set_Entity_Class_Entry_Chain(res, entries.First);
    Expect_And_Skip(Tok_Right_Paren);
    Skip_Semicolon_Declaration("group template declaration");
    return res;
  }
  Iir res = Create_Iir(Iir_Kind_Group_Declaration);
  Set_Location(res, id_loc);
  Set_Identifier(res, id);
  Set_Parent(res, parent);
  Expect_And_Skip(Tok_Colon);
  Set_Group_Template_Name(res, Parse_Name(false));
  Expect_And_Skip(Tok_Left_Paren);
  std::vector<Iir> v;
  for (;;) {
    v.push_back(Parse_Name(false));
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  Set_Group_Constituent_List(res, To_Flist(v));
  Expect_And_Skip(Tok_Right_Paren);
  Skip_Semicolon_Declaration("group declaration");
  return res;
}

// Three forms follow 'package': a body, an instantiation with "is new", and a declaration with an
// optional generic header. Each stores its start location from the 'package' token. The body and
// the declaration store their end location at 'end', before it is consumed.
Iir Parse_Package(Iir parent) {
  const Location_Type start = Tok_Loc();
  Scan();  // package
  if (Tok() == Tok_Body) {
    Scan();
    Iir res = Create_Iir(Iir_Kind_Package_Body);
    Eloc_Create(res);
    Eloc_Set(res, Elocations_Meta::Field_Start_Location, start);
    Set_Parent(res, parent);
    Scan_Identifier(res);
    Expect_And_Skip(Tok_Is);
    // Declarations are checked against the region from Rules_Region_Of, which is the package body
    // itself when it sits at library level.
    Parse_Declarative_Part(res, Rules_Region_Of(res));
    Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
    Expect_And_Skip(Tok_End);
    if (Tok() == Tok_Package) {
      if (V87()) Error_Msg_Parse("'package' keyword not allowed here by vhdl 87");
      Set_End_Has_Reserved_Id(res, true);
      Scan();
      if (Tok() == Tok_Body)
        Scan();
      else
        Error_Msg_Parse("missing 'body' after 'package'");
    }
    Check_End_Name(res);
    Skip_Semicolon_Unit("package body");
    return res;
  }
  const Location_Type loc = Tok_Loc();
  Name_Id id = Types::Null_Identifier;
  if (Tok() == Tok_Identifier) {
    id = Cur_Id();
    Scan();
  } else {
    Expect_Error(Tok_Identifier);
  }
  Expect_And_Skip(Tok_Is);
  // In an instantiation the generic map is optional. A bare '(' is reported as a missing 'generic
  // map' but is still parsed as the association list.
  if (Tok() == Tok_New) {
    Iir res = Create_Iir(Iir_Kind_Package_Instantiation_Declaration);
    Eloc_Create(res);
    Eloc_Set(res, Elocations_Meta::Field_Start_Location, start);
    Set_Location(res, loc);
    Set_Identifier(res, id);
    Set_Parent(res, parent);
    Scan();
    Set_Uninstantiated_Package_Name(res, Parse_Name(false));
    if (Tok() == Tok_Generic) {
      Eloc_Set(res, Elocations_Meta::Field_Generic_Map_Location, Tok_Loc());
      Set_Generic_Map_Aspect_Chain(res, Parse_Generic_Map_Aspect());
    } else if (Tok() == Tok_Left_Paren) {
      Error_Msg_Parse("missing 'generic map'");
      Set_Generic_Map_Aspect_Chain(res, Parse_Association_List_In_Parenthesis());
    }
    Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
    Skip_Semicolon_Unit("package instantiation");
    return res;
  }
  Iir res = Create_Iir(Iir_Kind_Package_Declaration);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, start);
  Set_Location(res, loc);
  Set_Identifier(res, id);
  Set_Parent(res, parent);
  // A generic package gets a Package_Header holding the generic clause and optional map. The
  // header's interfaces take the package as their parent.
  if (Tok() == Tok_Generic) {
    Check_Vhdl_08("generic packages");
    Iir hdr = Create_Iir(Iir_Kind_Package_Header);
    Set_Token_Location(hdr);
    Parse_Generic_Clause_And_Map(hdr, res);
    Set_Package_Header(res, hdr);
  }
  // For a package nested in a process, Rules_Region_Of gives the process, so its variable
  // declarations follow the process's rules.
  Parse_Declarative_Part(res, Rules_Region_Of(res));
  Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
  Expect_And_Skip(Tok_End);
  if (Tok() == Tok_Package) {
    if (V87()) Error_Msg_Parse("'package' keyword not allowed here by vhdl 87");
    Set_End_Has_Reserved_Id(res, true);
    Scan();
  }
  Check_End_Name(res);
  Skip_Semicolon_Unit("package declaration");
  return res;
}

// Parses a subprogram with no enclosing declarative part, so the result and any body have a null
// parent.
Iir Parse_Subprogram_Declaration() { return Parse_Subprogram(Null_Iir); }

// Returns true for the tokens listed here, which include Tok_Begin besides the declaration
// keywords.
bool Is_Declaration_Start(Token_Type tok) {
  switch (tok) {
    case Tok_Type: case Tok_Subtype: case Tok_Constant: case Tok_Signal: case Tok_Variable: case Tok_Shared:
    case Tok_File: case Tok_Alias: case Tok_Attribute: case Tok_Component: case Tok_Function: case Tok_Procedure:
    case Tok_Pure: case Tok_Impure: case Tok_Package: case Tok_Use: case Tok_Group: case Tok_Disconnect:
    case Tok_Begin: case Tok_Terminal: case Tok_Quantity: case Tok_Nature: case Tok_Subnature: case Tok_Limit:
      return true;
    default:
      return false;
  }
}

namespace {

// The variable placement error of a region.
void Error_Variable_Location(Iir_Kind region) {
  // Concurrent and package-like regions get the non-shared message. Protected bodies, function
  // bodies, processes and procedural statements get the shared message, matching the two call
  // sites in Check_Region_Rules. A region not listed gets the generic non-shared message.
  switch (region) {
    case Iir_Kind_Entity_Declaration:
      Error_Msg_Parse("non-shared variable declaration not allowed in entity declaration");
      break;
    case Iir_Kind_Architecture_Body:
      Error_Msg_Parse("non-shared variable declaration not allowed in architecture body");
      break;
    case Iir_Kind_Block_Statement:
      Error_Msg_Parse("non-shared variable declaration not allowed in block statement");
      break;
    case Iir_Kind_Generate_Statement_Body:
      Error_Msg_Parse("non-shared variable declaration not allowed in generate statement body");
      break;
    case Iir_Kind_Package_Declaration:
      Error_Msg_Parse("non-shared variable declaration not allowed in package declaration");
      break;
    case Iir_Kind_Protected_Type_Declaration:
      Error_Msg_Parse("non-shared variable declaration not allowed in protected type declaration");
      break;
    case Iir_Kind_Protected_Type_Body:
      Error_Msg_Parse("shared variable declaration not allowed in protected type body");
      break;
    case Iir_Kind_Function_Body:
      Error_Msg_Parse("shared variable declaration not allowed in function body");
      break;
    case Iir_Kind_Process_Statement:
    case Iir_Kind_Sensitized_Process_Statement:
      Error_Msg_Parse("shared variable declaration not allowed in process statement");
      break;
    case Iir_Kind_Simultaneous_Procedural_Statement:
      Error_Msg_Parse("shared variable declaration not allowed in procedural statement");
      break;
    default:
      Error_Msg_Parse("non-shared variable declaration not allowed here");
      break;
  }
}

// Which declarations a region allows. The declaration is parsed and kept in every case.
void Check_Region_Rules(Token_Type word, Iir parent, Iir region) {
  // Both the direct parent p and the rules region r are examined; for nested packages r is the
  // enclosing non-package scope. Errors are only reported, and the caller parses and keeps the
  // declaration either way.
  const Iir_Kind r = Get_Kind(region);
  const Iir_Kind p = Get_Kind(parent);
  const bool sequential = r == Iir_Kind_Function_Body || r == Iir_Kind_Procedure_Body ||
                          r == Iir_Kind_Process_Statement || r == Iir_Kind_Sensitized_Process_Statement ||
                          r == Iir_Kind_Simultaneous_Procedural_Statement;
  const bool concurrent = r == Iir_Kind_Architecture_Body || r == Iir_Kind_Block_Statement ||
                          r == Iir_Kind_Generate_Statement_Body;
  switch (word) {
    case Tok_Signal:
      // Testing r as well as p catches a signal in a package nested inside a package body, since
      // the region is then that body.
      if (p == Iir_Kind_Package_Body || r == Iir_Kind_Package_Body)
        Error_Msg_Parse("signal declaration not allowed in package body");
      else if (r == Iir_Kind_Protected_Type_Declaration || r == Iir_Kind_Protected_Type_Body)
        Error_Msg_Parse("signal declaration not allowed in protected type");
      else if (r == Iir_Kind_Function_Body || r == Iir_Kind_Procedure_Body)
        Error_Msg_Parse("signal declaration not allowed in subprogram body");
      else if (r == Iir_Kind_Process_Statement || r == Iir_Kind_Sensitized_Process_Statement)
        Error_Msg_Parse("signal declaration not allowed in process");
      else if (r == Iir_Kind_Simultaneous_Procedural_Statement)
        Error_Msg_Parse("signal declaration not allowed in procedural statement");
      return;
    case Tok_Variable:
      // Non-shared variables belong in sequential regions, protected bodies and vunits. Shared
      // variables are rejected in sequential regions and protected bodies. Example: 'variable v'
      // in an architecture reports the architecture message.
      if (!(sequential || r == Iir_Kind_Protected_Type_Body || r == Iir_Kind_Vunit_Declaration))
        Error_Variable_Location(r);
      return;
    case Tok_Shared:
      if (sequential || r == Iir_Kind_Protected_Type_Body) Error_Variable_Location(r);
      return;
    case Tok_Component:
      // Components are accepted in concurrent regions and directly in package declarations or
      // vunits, judged by the parent, not by the region.
      if (!(concurrent || p == Iir_Kind_Package_Declaration || p == Iir_Kind_Vunit_Declaration))
        Error_Msg_Parse("component declaration are not allowed here");
      return;
    case Tok_Disconnect:
      if (!(concurrent || p == Iir_Kind_Entity_Declaration || p == Iir_Kind_Package_Declaration ||
            p == Iir_Kind_Vunit_Declaration))
        Error_Msg_Parse("disconnect specification not allowed here");
      return;
    case Tok_For:
      if (!concurrent) Error_Msg_Parse("configuration specification not allowed here");
      return;
    default:
      return;
  }
}

}  // namespace

// Walks up from a package or package body through enclosing packages. It stops at a node whose
// parent is null or a design unit, or at the first non-package node. Example: a package inside a
// process returns the process, while a library-level package returns itself.
Iir Rules_Region_Of(Iir pkg) {
  Iir n = pkg;
  while ((Get_Kind(n) == Iir_Kind_Package_Declaration || Get_Kind(n) == Iir_Kind_Package_Body) &&
         Get_Parent(n) != Null_Iir && Get_Kind(Get_Parent(n)) != Iir_Kind_Design_Unit)
    n = Get_Parent(n);
  return n;
}

// Parses declarative items until a token that cannot start one, appending each to a chain that
// becomes parent's declaration chain on exit. region drives the placement checks. When the
// Nest_Guard is not Ok, every remaining token up to EOF is skipped and nothing is stored.
void Parse_Declarative_Part(Iir parent, Iir region) {
  Nest_Guard guard;
  if (!guard.Ok()) {
    while (Tok() != Tok_Eof) Scan();
    return;
  }
  Chain_Builder chain;
  for (;;) {
    Iir decl = Null_Iir;
    switch (Tok()) {
      case Tok_Type:
        decl = Parse_Type_Declaration(parent);
        break;
      case Tok_Subtype:
        decl = Parse_Subtype_Declaration(parent);
        break;
      case Tok_Signal: case Tok_Variable: case Tok_Shared:
        Check_Region_Rules(Tok(), parent, region);
        decl = Parse_Object_Declaration(parent);
        break;
      case Tok_Constant: case Tok_File:
        decl = Parse_Object_Declaration(parent);
        break;
      case Tok_Alias:
        decl = Parse_Alias(parent);
        break;
      case Tok_Attribute:
        decl = Parse_Attribute(parent);
        break;
      case Tok_Component:
        Check_Region_Rules(Tok(), parent, region);
        decl = Parse_Component(parent);
        break;
      case Tok_Function: case Tok_Procedure: case Tok_Pure: case Tok_Impure:
        decl = Parse_Subprogram(parent);
        // Subprogram bodies are parsed fully even inside a package declaration and only then
        // reported at the spec. The body stays chained after the spec.
        if (Get_Kind(parent) == Iir_Kind_Package_Declaration && Get_Chain(decl) != Null_Iir &&
            (Get_Kind(Get_Chain(decl)) == Iir_Kind_Function_Body || Get_Kind(Get_Chain(decl)) == Iir_Kind_Procedure_Body))
          Error_Msg_Parse_At(Get_Location(decl), "subprogram body not allowed in a package");
        break;
      case Tok_Package: {
        Check_Vhdl_08("nested package");
        decl = Parse_Package(parent);
        // A package body is likewise parsed fully before being reported, and it is still appended
        // to the chain.
        if (Get_Kind(parent) == Iir_Kind_Package_Declaration && Get_Kind(decl) == Iir_Kind_Package_Body)
          Error_Msg_Parse_At(Get_Location(decl), "package body not allowed in a package");
        break;
      }
      case Tok_Use:
        decl = Parse_Use_Clause();
        break;
      case Tok_Group:
        decl = Parse_Group(parent);
        break;
      case Tok_Disconnect:
        Check_Region_Rules(Tok(), parent, region);
        decl = Parse_Disconnection(parent);
        break;
      case Tok_For:
        Check_Region_Rules(Tok(), parent, region);
        decl = Parse_Configuration_Specification();
        // Configuration specifications are parsed without a parent argument, so the parent is set
        // here whenever a node was returned.
        if (decl != Null_Iir) Set_Parent(decl, parent);
        break;
      case Tok_Terminal:
        decl = Parse_Terminal_Declaration(parent);
        break;
      case Tok_Quantity:
        decl = Parse_Quantity_Declaration(parent);
        break;
      case Tok_Nature:
      case Tok_Subnature:
        decl = Parse_Nature_Declaration(parent);
        break;
      case Tok_Limit:
        decl = Parse_Step_Limit_Specification(parent);
        break;
      // A bare identifier is reported and the declaration skipped by resynchronisation; continue
      // bypasses the Append because no node exists.
      case Tok_Identifier:
        Error_Msg_Parse("object class keyword such as 'variable' is expected");
        Resync_To_End_Of_Declaration();
        continue;
      // A lone ';' is reported and consumed, and parsing resumes with the next item.
      case Tok_Semi_Colon:
        Error_Msg_Parse("';' (semi colon) not allowed alone");
        Scan();
        continue;
      // Any other token ends the part without being consumed, leaving it for the caller, typically
      // 'begin' or 'end'.
      default:
        Set_Declaration_Chain(parent, chain.First);
        return;
    }
    chain.Append(decl);
  }
}

}  // namespace Vhdl::Parse::Detail
