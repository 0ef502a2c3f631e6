// Vhdl.Parse: conventions shared by the whole parser (expect, skip, resynchronise, the
// checks at "end", the nesting bound) and the design units with their context clauses.

#include "vhdl/vhdl_parse.h"

#include "common/file_comments.h"
#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"
#include "vhdl/vhdl_utils.h"
#include "vhdl/vhdl_xrefs.h"

namespace Vhdl::Parse {

// Reset sets this back to false; nothing in this file sets it to true.
bool Keep_Parentheses = false;

namespace Detail {

using Errorout::Make_Earg_Id;
using Errorout::Make_Earg_Vhdl_Token;

namespace {
// Counts the Nest_Guard objects now alive: each constructor adds one and each destructor takes one
// away, so the value is the current depth of guarded constructs.
int Nesting_Depth = 0;
// Limits the "nested too deeply" error to one report per run of nesting. It is cleared only when
// the depth falls back to zero.
bool Nesting_Reported = false;
}  // namespace

// Equality, so only VHDL-87 counts here.
bool V87() { return Flags::Vhdl_Std == Flags::Vhdl_87; }
// Uses >=, so any standard from 2008 on passes.
bool V08() { return Flags::Vhdl_Std >= Flags::Vhdl_08; }

void Set_Token_Location(Iir n) { Set_Location(n, Tok_Loc()); }

// Reports at the coordinates of the current token. Error_Msg_Parse_At is used instead when the
// fault belongs to another place.
void Error_Msg_Parse(std::string_view msg, const Errorout::Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Parse, Scanner::Get_Token_Coord(), msg, args);
}

void Error_Msg_Parse_At(Location_Type loc, std::string_view msg, const Errorout::Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Parse, Errorout::Make_Earg_Coord(loc), msg, args);
}

// The construct text opens the message: Check_Vhdl_08("context clause") gives "context clause not
// allowed before VHDL 2008. Compile with --std=08". It reports only under an earlier standard.
void Check_Vhdl_08(std::string_view construct) {
  if (!V08()) Error_Msg_Parse(std::string(construct) + " not allowed before VHDL 2008. Compile with --std=08");
}

void Error_Unexpected_Token(std::string_view where) {
  Error_Msg_Parse("unexpected token %t in a " + std::string(where), {Make_Earg_Vhdl_Token(Tok())});
}

void Error_Missing_Semicolon(std::string_view msg) {
  Error_Msg_Parse_At(Scanner::Get_Prev_Location(), "missing \";\" at end of " + std::string(msg));
}

// A missing ")", ";" or "," is reported at the end of the previous token, since it belongs just
// after that token. Any other expected token is reported at the current token.
void Expect_Error(Token_Type tok, std::string_view msg) {
  const Location_Type loc = (tok == Tok_Right_Paren || tok == Tok_Semi_Colon || tok == Tok_Comma)
                                ? Scanner::Get_Prev_Location()
                                : Tok_Loc();
  // With no message, a single error names both tokens. A found identifier is printed by its name
  // and not as a token kind.
  if (msg.empty()) {
    if (Tok() == Tok_Identifier)
      Error_Msg_Parse_At(loc, "%t is expected instead of %i", {Make_Earg_Vhdl_Token(tok), Make_Earg_Id(Cur_Id())});
    else
      Error_Msg_Parse_At(loc, "%t is expected instead of %t", {Make_Earg_Vhdl_Token(tok), Make_Earg_Vhdl_Token(Tok())});
    return;
  }
  // With a message, the custom text and the found token are sent as one group of two messages.
  Errorout::Report_Start_Group();
  Error_Msg_Parse_At(loc, msg);
  Error_Msg_Parse_At(loc, "(found: %t)", {Make_Earg_Vhdl_Token(Tok())});
  Errorout::Report_End_Group();
}

// Consumes nothing, even on a match; the caller must scan past the token itself.
void Expect(Token_Type tok, std::string_view msg) {
  if (Tok() != tok) Expect_Error(tok, msg);
}

// Consumes the token only when it matches. On a mismatch it reports and leaves the current token
// for the caller.
void Expect_And_Skip(Token_Type tok, std::string_view msg) {
  if (Tok() == tok)
    Scan();
  else
    Expect_Error(tok, msg);
}

// Returns whether ";" was there, so each caller can choose its own resynchronisation on failure.
bool Skip_Semicolon(std::string_view msg) {
  if (Tok() == Tok_Semi_Colon) {
    Scan();
    return true;
  }
  Error_Missing_Semicolon(msg);
  return false;
}

// When the ";" is missing, skips ahead to the start of the next design unit.
void Skip_Semicolon_Unit(std::string_view msg) {
  if (!Skip_Semicolon(msg)) Resync_To_Next_Unit();
}

// When the ";" is missing, skips ahead to a token that can start a declaration.
void Skip_Semicolon_Declaration(std::string_view msg) {
  if (!Skip_Semicolon(msg)) Resync_To_End_Of_Declaration();
}

// The location is set even on error, so the node still has a position. On a non-identifier the
// identifier is left unset and the token is not consumed.
void Scan_Identifier(Iir n) {
  Set_Token_Location(n);
  if (Tok() == Tok_Identifier) {
    Set_Identifier(n, Cur_Id());
    Scan();
  } else {
    Expect_Error(Tok_Identifier);
  }
}

// A simple name node is returned even when the token is not an identifier. Expect has reported
// that case, and the node is left without an identifier and without consuming anything.
Iir Parse_Simple_Name() {
  Expect(Tok_Identifier);
  Iir n = Create_Iir(Iir_Kind_Simple_Name);
  Set_Token_Location(n);
  if (Tok() == Tok_Identifier) {
    Set_Identifier(n, Cur_Id());
    Scan();
  }
  return n;
}

// Stops on ";" or end of file without consuming that token.
void Resync_To_End_Of_Statement() {
  while (Tok() != Tok_Eof && Tok() != Tok_Semi_Colon) Scan();
}

// Stops before ";" or a reserved word that can start or close a statement, and consumes none of
// them. End of file also stops it, so the loop always ends.
void Resync_To_Next_Statement() {
  for (;;) {
    switch (Tok()) {
      case Tok_Eof: case Tok_Semi_Colon: case Tok_Assert: case Tok_Block: case Tok_Case: case Tok_Else:
      case Tok_End: case Tok_For: case Tok_If: case Tok_Loop: case Tok_Process: case Tok_Wait: case Tok_While:
        return;
      default:
        Scan();
    }
  }
}

// Stops before a word that can start a declaration or close the declarative part. A ";" is
// consumed, so the next declaration starts on a new token.
void Resync_To_End_Of_Declaration() {
  for (;;) {
    switch (Tok()) {
      case Tok_Eof: case Tok_Alias: case Tok_Attribute: case Tok_Begin: case Tok_Component: case Tok_Constant:
      case Tok_Disconnect: case Tok_End: case Tok_File: case Tok_For: case Tok_Function: case Tok_Package:
      case Tok_Procedure: case Tok_Signal: case Tok_Subtype: case Tok_Type: case Tok_Use: case Tok_Variable:
      case Tok_Group: case Tok_Impure: case Tok_Pure: case Tok_Shared:
        return;
      case Tok_Semi_Colon:
        Scan();
        return;
      default:
        Scan();
    }
  }
}

// For "end", skips to the ";" of that end and consumes it, so the rest of the unit's closing line
// is dropped before the next unit.
void Resync_To_Next_Unit() {
  for (;;) {
    switch (Tok()) {
      case Tok_Eof: case Tok_Context: case Tok_Architecture: case Tok_Configuration: case Tok_Entity:
      case Tok_Library: case Tok_Package: case Tok_Use:
        return;
      case Tok_Semi_Colon:
        Scan();
        return;
      case Tok_End:
        Resync_To_End_Of_Statement();
        if (Tok() == Tok_Semi_Colon) Scan();
        return;
      default:
        Scan();
    }
  }
}

// On a match, sets End_Has_Reserved_Id. On a mismatch it reports, and a wrong closing word (case,
// if, loop, process) is consumed so that Check_End_Name still sees the label after it.
void Expect_End_Word(Token_Type tok, Iir n) {
  if (Tok() == tok) {
    Set_End_Has_Reserved_Id(n, true);
    Scan();
    return;
  }
  Error_Msg_Parse("\"end\" must be followed by %t", {Make_Earg_Vhdl_Token(tok)});
  if (Tok() == Tok_Case || Tok() == Tok_If || Tok() == Tok_Loop || Tok() == Tok_Process) Scan();
}

void Eloc_Create(Iir n) {
  if (Flags::Flag_Elocations) Elocations::Create_Elocations(n);
}

void Eloc_Set(Iir n, Elocations_Meta::Elocations_Field f, Location_Type loc) {
  if (Flags::Flag_Elocations) Elocations_Meta::Set_Location_Type(n, f, loc);
}

// Does nothing when no identifier follows. Otherwise the identifier is always consumed. For
// example, with name foo and token bar it reports "misspelling, foo expected" and scans on.
void Check_End_Label(Name_Id name, Iir n) {
  if (Tok() != Tok_Identifier) return;
  if (name == Types::Null_Identifier) {
    Error_Msg_Parse("end label for an unlabeled declaration or statement");
  } else if (Cur_Id() == name) {
    Set_End_Has_Identifier(n, true);
    if (Flags::Flag_Xref) Xrefs::Xref_End(Tok_Loc(), n);
  } else
    Error_Msg_Parse("misspelling, %i expected", {Make_Earg_Id(name)});
  Scan();
}

void Check_End_Name(Iir n) { Check_End_Label(Get_Identifier(n), n); }

// When "end" is missing, only reports: no token is consumed and no flag is set.
void Parse_End_Of_Construct(Token_Type tok, Iir n) {
  if (Tok() == Tok_End) {
    Scan();
    Expect_End_Word(tok, n);
    Check_End_Name(n);
  } else {
    Error_Msg_Parse("\"end " + Image(tok) + ";\" expected");
  }
}

// The depth grows even when the bound is already reached, so that the destructor keeps it
// balanced. At depth 2000 construction gives ok_ false and depth 2001; callers check Ok and stop
// recursing.
Nest_Guard::Nest_Guard() {
  ok_ = Nesting_Depth < Max_Nesting_Depth;
  Nesting_Depth++;
  if (!ok_ && !Nesting_Reported) {
    Error_Msg_Parse("constructs nested too deeply (more than 2000 levels)");
    Nesting_Reported = true;
  }
}

// Clearing the flag only at depth zero allows one report per outermost construct that goes too
// deep.
Nest_Guard::~Nest_Guard() {
  Nesting_Depth--;
  if (Nesting_Depth == 0) Nesting_Reported = false;
}

// Copies the vector into a fixed-size flist, keeping its order: element i goes to position i.
Iir_Flist To_Flist(const std::vector<Iir>& v) {
  Iir_Flist fl = Flists::Create_Flist(static_cast<std::int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); i++) Flists::Set_Nth_Element(fl, static_cast<std::int32_t>(i), v[i]);
  return fl;
}

// "others" and "all" give the special flists and no name list. Anything else is read as one or
// more names separated by commas.
Iir_Flist Parse_Instantiation_List(bool allow_signature) {
  if (Tok() == Tok_Others || Tok() == Tok_All) {
    const Iir_Flist l = Tok() == Tok_Others ? Iir_Flist_Others : Iir_Flist_All;
    Scan();
    return l;
  }
  std::vector<Iir> v;
  for (;;) {
    v.push_back(Parse_Name(false, allow_signature));
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  return To_Flist(v);
}

// Null is ignored, and N may head a chain of its own. Last moves to the end of that chain, so
// appending a→b to an empty builder gives First a and Last b.
void Chain_Builder::Append(Iir n) {
  if (n == Null_Iir) return;
  if (First == Null_Iir)
    First = n;
  else
    Set_Chain(Last, n);
  Last = n;
  while (Get_Chain(Last) != Null_Iir) Last = Get_Chain(Last);
}

namespace {

// Reports only under VHDL-87, where no reserved word is allowed after "end".
void Keyword_After_End_87(const char* word) {
  if (V87()) Error_Msg_Parse(std::string("'") + word + "' keyword not allowed here by vhdl 87");
}

// The reserved word of the unit after "end", with the VHDL-87 check.
void Parse_Unit_End(Token_Type word, const char* image, Iir unit, const char* what) {
  // The end location is taken from the current token before "end" is checked, so it is recorded
  // even when "end" is missing.
  Eloc_Set(unit, Elocations_Meta::Field_End_Location, Tok_Loc());
  Expect_And_Skip(Tok_End);
  // The unit's reserved word after "end" is optional. When it is present it is flagged and
  // consumed.
  if (Tok() == word) {
    Keyword_After_End_87(image);
    Set_End_Has_Reserved_Id(unit, true);
    Scan();
  }
  Check_End_Name(unit);
  Skip_Semicolon_Unit(what);
}

// The first Scan consumes "entity". The statement part is parsed only when "begin" is present.
Iir Parse_Entity() {
  Iir res = Create_Iir(Iir_Kind_Entity_Declaration);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, Tok_Loc());
  Scan();
  Scan_Identifier(res);
  Expect_And_Skip(Tok_Is);
  Parse_Generic_Port_Clauses(res);
  Parse_Declarative_Part(res, res);
  if (Tok() == Tok_Begin) {
    Eloc_Set(res, Elocations_Meta::Field_Begin_Location, Tok_Loc());
    Set_Has_Begin(res, true);
    Scan();
    Parse_Concurrent_Statements(res);
  }
  Parse_Unit_End(Tok_Entity, "entity", res, "entity");
  return res;
}

// Here "begin" is required: its location is recorded from whatever token is current, and a missing
// "begin" is only reported.
Iir Parse_Architecture() {
  Iir res = Create_Iir(Iir_Kind_Architecture_Body);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, Tok_Loc());
  Scan();
  Scan_Identifier(res);
  Expect_And_Skip(Tok_Of);
  Set_Entity_Name(res, Parse_Name(false));
  Expect_And_Skip(Tok_Is);
  Parse_Declarative_Part(res, res);
  Eloc_Set(res, Elocations_Meta::Field_Begin_Location, Tok_Loc());
  Expect_And_Skip(Tok_Begin);
  Parse_Concurrent_Statements(res);
  Parse_Unit_End(Tok_Architecture, "architecture", res, "architecture");
  return res;
}

Iir Parse_Configuration() {
  Iir res = Create_Iir(Iir_Kind_Configuration_Declaration);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, Tok_Loc());
  Scan();
  Scan_Identifier(res);
  Expect_And_Skip(Tok_Of);
  Set_Entity_Name(res, Parse_Name(false));
  Expect_And_Skip(Tok_Is);
  // Only attribute specifications, use clauses and group declarations are accepted here. Any other
  // token ends the list and starts the block configuration.
  Chain_Builder decls;
  for (;;) {
    Iir d = Null_Iir;
    if (Tok() == Tok_Attribute) {
      d = Parse_Attribute(res);
      if (d != Null_Iir && Get_Kind(d) != Iir_Kind_Attribute_Specification)
        Error_Msg_Parse_At(Get_Location(d), "attribute declaration not allowed here");
    } else if (Tok() == Tok_Use) {
      d = Parse_Use_Clause();
    } else if (Tok() == Tok_Group) {
      d = Parse_Group(res);
      if (d != Null_Iir && Get_Kind(d) != Iir_Kind_Group_Declaration)
        Error_Msg_Parse_At(Get_Location(d), "group template declaration not allowed here");
    } else {
      break;
    }
    // D may be a chain, so every node of that chain gets the configuration as its parent before
    // the builder links it.
    for (Iir e = d; e != Null_Iir; e = Get_Chain(e)) Set_Parent(e, res);
    decls.Append(d);
  }
  Set_Declaration_Chain(res, decls.First);
  Iir bc = Parse_Block_Configuration();
  // A null block configuration is stored as it is, without a parent.
  if (bc != Null_Iir) Set_Parent(bc, res);
  Set_Block_Configuration(res, bc);
  Parse_Unit_End(Tok_Configuration, "configuration", res, "configuration");
  return res;
}

// Context items of UNIT (a design unit or a context declaration). Returns a context
// declaration met in the clause (it ends the clause), or null.
Iir Parse_Context_Clause(Iir unit);

// The name must be a simple name. Otherwise the declaration takes the location of the "context"
// keyword, an error is reported, and the name node is freed in both cases.
Iir Parse_Context_Declaration(Iir unit, Iir name, Location_Type ctx_loc) {
  Iir decl = Create_Iir(Iir_Kind_Context_Declaration);
  if (Get_Kind(name) == Iir_Kind_Simple_Name) {
    Location_Copy(decl, name);
    Set_Identifier(decl, Get_Identifier(name));
  } else {
    Set_Location(decl, ctx_loc);
    Error_Msg_Parse_At(Get_Location(name), "identifier for context expected");
  }
  Free_Iir(name);
  // A nested declaration is reported but still parsed, so the tokens are consumed. It returns null
  // so that it does not become the library unit.
  const bool nested = Get_Kind(unit) == Iir_Kind_Context_Declaration;
  if (nested) Error_Msg_Parse("nested context declaration not allowed");
  Eloc_Create(decl);
  Eloc_Set(decl, Elocations_Meta::Field_Start_Location, ctx_loc);
  // The caller has already seen "is" as the current token.
  Scan();  // is
  Parse_Context_Clause(decl);
  Eloc_Set(decl, Elocations_Meta::Field_End_Location, Tok_Loc());
  // Expect does not consume, but the Scan that follows runs anyway, so one token is dropped even
  // when it is not "end".
  Expect(Tok_End);
  Scan();
  if (Tok() == Tok_Context) {
    Set_End_Has_Reserved_Id(decl, true);
    Scan();
  }
  Check_End_Name(decl);
  Skip_Semicolon_Unit("context declaration");
  // Parse_Context_Clause stored on UNIT the items met before "context ... is". Any non-null value
  // there means a clause came before the declaration.
  if (Get_Context_Items(unit) != Null_Iir)
    Error_Msg_Parse_At(Get_Location(Get_Context_Items(unit)),
                       "context declaration does not allow context clauses before it");
  return nested ? Null_Iir : decl;
}

// Gathers items until a token that cannot start one. Both exits store the gathered chain on UNIT
// before returning.
Iir Parse_Context_Clause(Iir unit) {
  Chain_Builder items;
  for (;;) {
    switch (Tok()) {
      case Tok_Library: {
        // Each identifier of a library clause becomes its own clause node. Has_Identifier_List is
        // set on every node a comma follows, so "library a, b;" gives clause a (flagged) and then
        // clause b.
        for (;;) {
          const Location_Type start = Tok_Loc();
          // On the first turn this consumes "library", on later turns the comma.
          Scan();  // library or comma
          Iir cl = Create_Iir(Iir_Kind_Library_Clause);
          Eloc_Create(cl);
          Eloc_Set(cl, Elocations_Meta::Field_Start_Location, start);
          Scan_Identifier(cl);
          items.Append(cl);
          if (Tok() != Tok_Comma) break;
          Set_Has_Identifier_List(cl, true);
        }
        Skip_Semicolon_Unit("library clause");
        break;
      }
      case Tok_Use:
        items.Append(Parse_Use_Clause());
        break;
      // "with" is reported, then parsed as a use clause so that parsing can go on.
      case Tok_With:
        Error_Msg_Parse("'with' not allowed in context clause (try 'use' or 'library')");
        items.Append(Parse_Use_Clause());
        break;
      case Tok_Context: {
        const Location_Type ctx_loc = Tok_Loc();
        Scan();
        Iir name = Parse_Name(true);
        // "context NAME is" starts a declaration, which ends the clause. Without "is" the names
        // form a list of context references.
        if (Tok() == Tok_Is) {
          Set_Context_Items(unit, items.First);
          return Parse_Context_Declaration(unit, name, ctx_loc);
        }
        // The references are linked through Context_Reference_Chain and all take the location of
        // the "context" keyword. Only the first is appended to the items.
        Iir first = Create_Iir(Iir_Kind_Context_Reference);
        Set_Location(first, ctx_loc);
        Set_Selected_Name(first, name);
        Iir last = first;
        while (Tok() == Tok_Comma) {
          Scan();
          Iir r = Create_Iir(Iir_Kind_Context_Reference);
          Set_Location(r, ctx_loc);
          Set_Selected_Name(r, Parse_Name(true));
          Set_Context_Reference_Chain(last, r);
          last = r;
        }
        Skip_Semicolon_Unit("context reference");
        items.Append(first);
        break;
      }
      default:
        Set_Context_Items(unit, items.First);
        return Null_Iir;
    }
  }
}

}  // namespace
}  // namespace Detail

using namespace Detail;

Iir Parse_Design_Unit() {
  Iir res = Create_Iir(Iir_Kind_Design_Unit);
  Set_Token_Location(res);
  Set_Date_State(res, Date_Extern);
  if (Flags::Flag_Gather_Comments) File_Comments::Gather_Comments_Block(static_cast<std::uint32_t>(res));
  // A context declaration that ends the clause becomes the library unit. Otherwise the next
  // reserved word selects the kind of unit.
  Iir unit = Parse_Context_Clause(res);
  if (unit == Null_Iir) {
    switch (Tok()) {
      case Tok_Entity:
        unit = Parse_Entity();
        break;
      case Tok_Architecture:
        unit = Parse_Architecture();
        break;
      case Tok_Package:
        unit = Parse_Package(res);
        break;
      case Tok_Configuration:
        unit = Parse_Configuration();
        break;
      // An identifier equal to Name_Context gets the VHDL-2008 check in place of the generic
      // error. Either way the unit is skipped and returned with no library unit.
      case Tok_Identifier:
        if (Cur_Id() == Std_Names::Name_Context)
          Check_Vhdl_08("context clause");
        else
          Error_Msg_Parse("missing entity, architecture, package or configuration");
        Resync_To_Next_Unit();
        return res;
      default:
        Error_Msg_Parse("missing entity, architecture, package or configuration");
        Resync_To_Next_Unit();
        return res;
    }
  }
  // Links the design unit and the library unit both ways, and gives the design unit the library
  // unit's identifier.
  if (unit != Null_Iir) {
    Set_Library_Unit(res, unit);
    Set_Design_Unit(unit, res);
    Set_Identifier(res, Get_Identifier(unit));
  }
  Set_Date(res, 4);
  return res;
}

// Precondition: no token has been scanned yet (Tok_Invalid); anything else is an internal error.
// The first Scan loads the first token.
Iir Parse_Design_File() {
  if (Tok() != Tok_Invalid) HDL_INTERNAL_ERROR("parse_design_file");
  if (Flags::Flag_Gather_Comments) File_Comments::Comment_Init_Scan(Scanner::Get_Current_Source_File());
  Scan();
  Iir res = Create_Iir(Iir_Kind_Design_File);
  Set_Token_Location(res);
  Iir last = Null_Iir;
  // Units are chained in source order, and First and Last are kept on the file node. The loop ends
  // only at end of file.
  while (Tok() != Tok_Eof) {
    Iir unit = Parse_Design_Unit();
    Set_Design_File(unit, res);
    if (last == Null_Iir)
      Set_First_Design_Unit(res, unit);
    else
      Set_Chain(last, unit);
    last = unit;
    Set_Last_Design_Unit(res, unit);
  }
  // Gathered comments are sorted by node before the comment scan is closed.
  if (Flags::Flag_Gather_Comments) {
    File_Comments::Sort_Comments_By_Node();
    File_Comments::Comment_Close_Scan();
  }
  // An empty file is reported, but the file node is still returned.
  if (last == Null_Iir) Error_Msg_Parse("design file is empty (no design unit found)");
  return res;
}

void Reset() { Keep_Parentheses = false; }

}  // namespace Vhdl::Parse
