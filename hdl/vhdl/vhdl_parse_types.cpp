// Vhdl.Parse: type and subtype declarations, type definitions, subtype indications with
// their resolution indications and constraints.

#include <vector>

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// "( discrete_range {, discrete_range} )": an index constraint; "open" gives a null entry.
Iir_Flist Parse_Index_Constraint() {
  Scan();  // (
  std::vector<Iir> v;
  for (;;) {
    if (Tok() == Tok_Open) {
      Check_Vhdl_08("open index constraint");
      Scan();
      v.push_back(Null_Iir);
    } else {
      v.push_back(Parse_Discrete_Range());
    }
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  Expect_And_Skip(Tok_Right_Paren);
  return To_Flist(v);
}

// Turns a parenthesis name "mark(ranges)" into an array subtype of MARK.
Iir Array_Subtype_From_Name(Iir name) {
  Iir res = Create_Iir(Iir_Kind_Array_Subtype_Definition);
  Location_Copy(res, name);
  Set_Subtype_Type_Mark(res, Get_Prefix(name));
  std::vector<Iir> v;
  for (Iir a = Get_Association_Chain(name); a != Null_Iir;) {
    Iir next = Get_Chain(a);
    if (Get_Kind(a) == Iir_Kind_Association_Element_By_Expression && Get_Formal(a) == Null_Iir) {
      v.push_back(Get_Actual(a));
    } else {
      Error_Msg_Parse_At(Get_Location(a), "incorrect constraint for a subtype indication");
      v.push_back(Null_Iir);
    }
    Free_Iir(a);
    a = next;
  }
  Free_Iir(name);
  Set_Index_Constraint_List(res, To_Flist(v));
  Set_Has_Array_Constraint_Flag(res, true);
  return res;
}

Iir Parse_Element_Constraint(Iir res) {
  // Further "(...)" after an array constraint constrain the elements.
  Iir cur = res;
  while (Tok() == Tok_Left_Paren) {
    Iir el = Create_Iir(Iir_Kind_Array_Subtype_Definition);
    Set_Token_Location(el);
    Set_Index_Constraint_List(el, Parse_Index_Constraint());
    Set_Has_Array_Constraint_Flag(el, true);
    Set_Array_Element_Constraint(cur, el);
    Set_Has_Element_Constraint_Flag(cur, true);
    cur = el;
  }
  return res;
}

}  // namespace

Iir Parse_Range_Constraint() {
  Scan();  // range
  return Parse_Range();
}

Iir Parse_Type_Mark(bool check_paren) {
  Iir res = Parse_Name(false);
  if (check_paren && Tok() == Tok_Left_Paren) {
    Error_Msg_Parse("index constraint not allowed here");
    Iir old = res;
    res = Parse_Name_Suffix(old, true);
  }
  return res;
}

Iir Parse_Subtype_Indication(Iir name) {
  Nest_Guard guard;
  if (!guard.Ok()) {
    Resync_To_End_Of_Statement();
    Iir err = Create_Iir(Iir_Kind_Error);
    Set_Token_Location(err);
    return err;
  }
  Iir resolution = Null_Iir;
  if (name == Null_Iir) {
    if (Tok() == Tok_Left_Paren) {
      // An element resolution indication: "(resolved) std_logic_vector".
      Check_Vhdl_08("resolution indication");
      Iir par = Create_Iir(Iir_Kind_Parenthesis_Expression);
      Set_Token_Location(par);
      Scan();
      Set_Expression(par, Parse_Name(false));
      Expect_And_Skip(Tok_Right_Paren);
      resolution = par;
      name = Parse_Name(false);
    } else {
      if (Tok() != Tok_Identifier && Tok() != Tok_Double_Less) {
        Error_Msg_Parse("type mark expected in a subtype indication");
        Iir err = Create_Iir(Iir_Kind_Error);
        Set_Token_Location(err);
        return err;
      }
      name = Parse_Name(false);
      if (Tok() == Tok_Identifier) {
        resolution = name;
        name = Parse_Name(false);
        if (Tok() == Tok_Identifier) {
          Error_Msg_Parse("resolution function already indicated");
          resolution = name;
          name = Parse_Name(false);
        }
      }
    }
  } else if (Tok() == Tok_Identifier) {
    resolution = name;
    name = Parse_Name(false);
  }
  Iir res = name;
  if (Get_Kind(name) == Iir_Kind_Parenthesis_Name) {
    res = Parse_Element_Constraint(Array_Subtype_From_Name(name));
  } else if (Tok() == Tok_Left_Paren) {
    Iir arr = Create_Iir(Iir_Kind_Array_Subtype_Definition);
    Set_Token_Location(arr);
    Set_Subtype_Type_Mark(arr, name);
    Set_Index_Constraint_List(arr, Parse_Index_Constraint());
    Set_Has_Array_Constraint_Flag(arr, true);
    res = Parse_Element_Constraint(arr);
  } else if (Tok() == Tok_Range) {
    res = Create_Iir(Iir_Kind_Subtype_Definition);
    Set_Token_Location(res);
    Set_Subtype_Type_Mark(res, name);
    Set_Range_Constraint(res, Parse_Range_Constraint());
  } else if (resolution != Null_Iir) {
    res = Create_Iir(Iir_Kind_Subtype_Definition);
    Location_Copy(res, name);
    Set_Subtype_Type_Mark(res, name);
  }
  if (resolution != Null_Iir) Set_Resolution_Indication(res, resolution);
  return res;
}

namespace {

Iir Parse_Enumeration_Type_Definition(Iir parent) {
  Iir res = Create_Iir(Iir_Kind_Enumeration_Type_Definition);
  Set_Token_Location(res);
  Scan();  // (
  std::vector<Iir> lits;
  if (Tok() == Tok_Right_Paren) {
    Error_Msg_Parse("at least one literal must be declared");
    Scan();
    Set_Enumeration_Literal_List(res, To_Flist(lits));
    return res;
  }
  for (;;) {
    Iir lit = Create_Iir(Iir_Kind_Enumeration_Literal);
    Set_Token_Location(lit);
    Set_Parent(lit, parent);
    Set_Enum_Pos(lit, static_cast<Iir_Int32>(lits.size()));
    if (Tok() == Tok_Identifier || Tok() == Tok_Character) {
      Set_Identifier(lit, Cur_Id());
      Scan();
    } else {
      Error_Msg_Parse("identifier or character expected");
    }
    lits.push_back(lit);
    if (Tok() != Tok_Comma) break;
    Scan();
    if (Tok() == Tok_Right_Paren) {
      Error_Msg_Parse("extra ',' ignored");
      break;
    }
  }
  Set_Enumeration_Literal_List(res, To_Flist(lits));
  Expect_And_Skip(Tok_Right_Paren, "')' expected at end of enumeration type");
  return res;
}

Iir Parse_Array_Type_Definition() {
  Iir res = Create_Iir(Iir_Kind_Array_Type_Definition);
  Set_Token_Location(res);
  Scan();  // array
  Expect_And_Skip(Tok_Left_Paren);
  std::vector<Iir> idx;
  bool constrained = false, unconstrained = false;
  for (;;) {
    Iir e = Parse_Expression(Prio_Simple);
    if (Tok() == Tok_Range) {
      Scan();
      if (Tok() == Tok_Box) {
        unconstrained = true;
        Scan();
        idx.push_back(e);
      } else {
        constrained = true;
        Iir st = Create_Iir(Iir_Kind_Subtype_Definition);
        Location_Copy(st, e);
        Set_Subtype_Type_Mark(st, e);
        Set_Range_Constraint(st, Parse_Range());
        idx.push_back(st);
      }
    } else if (Tok() == Tok_To || Tok() == Tok_Downto) {
      constrained = true;
      idx.push_back(Parse_Range_Expression(e));
    } else {
      constrained = true;
      idx.push_back(e);
    }
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  if (constrained && unconstrained) Error_Msg_Parse("cannot mix constrained and unconstrained index");
  Expect_And_Skip(Tok_Right_Paren);
  Set_Index_Subtype_Definition_List(res, To_Flist(idx));
  Set_Index_Constraint_Flag(res, !unconstrained);
  Expect_And_Skip(Tok_Of);
  Set_Element_Subtype_Indication(res, Parse_Subtype_Indication());
  return res;
}

Iir Parse_Record_Type_Definition(Iir decl) {
  Iir res = Create_Iir(Iir_Kind_Record_Type_Definition);
  Set_Token_Location(res);
  Scan();  // record
  std::vector<Iir> els;
  if (Tok() == Tok_End) Error_Msg_Parse("empty records are not allowed");
  while (Tok() != Tok_End && Tok() != Tok_Eof) {
    const std::size_t first = els.size();
    for (;;) {
      Iir el = Create_Iir(Iir_Kind_Element_Declaration);
      Set_Parent(el, res);
      Set_Element_Position(el, static_cast<Iir_Index32>(els.size()));
      if (Tok() != Tok_Identifier) {
        Error_Msg_Parse("record element identifier expected");
        Set_Token_Location(el);
        Resync_To_End_Of_Statement();
      } else {
        Scan_Identifier(el);
      }
      els.push_back(el);
      if (Tok() != Tok_Comma) break;
      Set_Has_Identifier_List(el, true);
      Scan();
    }
    Expect_And_Skip(Tok_Colon);
    Iir si = Parse_Subtype_Indication();
    for (std::size_t i = first; i < els.size(); i++) {
      Set_Subtype_Indication(els[i], si);
      if (i + 1 < els.size()) Set_Is_Ref(els[i + 1], true);
    }
    Skip_Semicolon_Declaration("element declaration");
  }
  Set_Elements_Declaration_List(res, To_Flist(els));
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Record, res);
  if (Tok() == Tok_Identifier) {
    if (V87()) Error_Msg_Parse("simple_name not allowed here in vhdl87");
    Check_End_Label(Get_Identifier(decl), res);
  }
  return res;
}

Iir Parse_Physical_Units(Iir range, Iir decl) {
  Iir res = Create_Iir(Iir_Kind_Physical_Type_Definition);
  Set_Token_Location(res);
  Set_Range_Constraint(res, range);
  Scan();  // units
  Chain_Builder units;
  Iir primary = Create_Iir(Iir_Kind_Unit_Declaration);
  Set_Parent(primary, decl);
  Scan_Identifier(primary);
  Skip_Semicolon("primary physical unit");
  units.Append(primary);
  while (Tok() != Tok_End && Tok() != Tok_Eof) {
    Iir u = Create_Iir(Iir_Kind_Unit_Declaration);
    Set_Parent(u, decl);
    const Token_Type before = Tok();
    Scan_Identifier(u);
    Expect_And_Skip(Tok_Equal);
    Iir lit = Parse_Primary();
    if (lit != Null_Iir && Get_Kind(lit) != Iir_Kind_Physical_Int_Literal &&
        Get_Kind(lit) != Iir_Kind_Physical_Fp_Literal && Get_Kind(lit) != Iir_Kind_Simple_Name)
      Error_Msg_Parse("physical literal expected to define a secondary unit");
    Set_Physical_Literal(u, lit);
    Skip_Semicolon("secondary physical unit");
    units.Append(u);
    if (before != Tok_Identifier) break;
  }
  Set_Unit_Chain(res, units.First);
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Units, res);
  if (Tok() == Tok_Identifier) {
    if (V87()) Error_Msg_Parse("simple_name not allowed here in vhdl87");
    Check_End_Label(Get_Identifier(decl), res);
  }
  return res;
}

Iir Parse_Protected(Iir decl, Iir parent) {
  if (Flags::Vhdl_Std < Flags::Vhdl_00) Error_Msg_Parse("protected type not allowed in vhdl87/93");
  Scan();  // protected
  if (Tok() == Tok_Body) {
    Iir body = Create_Iir(Iir_Kind_Protected_Type_Body);
    Location_Copy(body, decl);
    Set_Identifier(body, Get_Identifier(decl));
    Set_Parent(body, parent);
    Free_Iir(decl);
    Scan();
    Parse_Declarative_Part(body, body);
    Expect_And_Skip(Tok_End);
    Expect_And_Skip(Tok_Protected);
    Expect_And_Skip(Tok_Body);
    Set_End_Has_Reserved_Id(body, true);
    Check_End_Name(body);
    return body;
  }
  Iir def = Create_Iir(Iir_Kind_Protected_Type_Declaration);
  Location_Copy(def, decl);
  Set_Parent(def, parent);
  Parse_Declarative_Part(def, def);
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Protected, def);
  Check_End_Label(Get_Identifier(decl), def);
  Set_Type_Definition(decl, def);
  Set_Type_Declarator(def, decl);
  return decl;
}

}  // namespace

Iir Parse_Type_Declaration(Iir parent) {
  Iir decl = Create_Iir(Iir_Kind_Type_Declaration);
  Scan();  // type
  if (Tok() != Tok_Identifier) Error_Msg_Parse("identifier is expected after 'type'");
  Scan_Identifier(decl);
  Set_Parent(decl, parent);
  if (Tok() == Tok_Semi_Colon) {
    // Incomplete type declaration.
    Scan();
    return decl;
  }
  if (Tok() != Tok_Is) {
    Error_Msg_Parse("'is' expected here");
    Resync_To_End_Of_Declaration();
    return decl;
  }
  Scan();
  Iir def = Null_Iir;
  switch (Tok()) {
    case Tok_Left_Paren:
      def = Parse_Enumeration_Type_Definition(parent);
      break;
    case Tok_Range: {
      Iir range = Parse_Range_Constraint();
      if (Tok() == Tok_Units) {
        def = Parse_Physical_Units(range, decl);
      } else {
        def = Create_Iir(Iir_Kind_Integer_Subtype_Definition);
        if (range != Null_Iir) Location_Copy(def, range);
        Set_Range_Constraint(def, range);
      }
      break;
    }
    case Tok_Array:
      def = Parse_Array_Type_Definition();
      break;
    case Tok_Record:
      def = Parse_Record_Type_Definition(decl);
      break;
    case Tok_Access:
      def = Create_Iir(Iir_Kind_Access_Type_Definition);
      Set_Token_Location(def);
      Scan();
      Set_Designated_Subtype_Indication(def, Parse_Subtype_Indication());
      break;
    case Tok_File:
      def = Create_Iir(Iir_Kind_File_Type_Definition);
      Set_Token_Location(def);
      Scan();
      Expect_And_Skip(Tok_Of);
      Set_File_Type_Mark(def, Parse_Type_Mark(true));
      break;
    case Tok_Protected: {
      Iir res = Parse_Protected(decl, parent);
      Skip_Semicolon_Declaration("protected type declaration");
      return res;
    }
    case Tok_Identifier:
      if (Cur_Id() == Std_Names::Name_Protected) {
        // Reported as a protected type of VHDL-87/93 by the parse of the type itself.
        Iir res = Parse_Protected(decl, parent);
        Skip_Semicolon_Declaration("protected type declaration");
        return res;
      }
      Error_Msg_Parse("type %i cannot be defined from another type", {Errorout::Make_Earg_Id(Get_Identifier(decl))});
      Resync_To_End_Of_Declaration();
      return decl;
    default:
      Error_Msg_Parse("missing type definition after 'is'");
      Resync_To_End_Of_Declaration();
      return decl;
  }
  if (def != Null_Iir) {
    Set_Type_Definition(decl, def);
    if (Get_Kind(def) != Iir_Kind_Integer_Subtype_Definition) Set_Type_Declarator(def, decl);
  }
  Skip_Semicolon_Declaration("type declaration");
  return decl;
}

Iir Parse_Subtype_Declaration(Iir parent) {
  Iir decl = Create_Iir(Iir_Kind_Subtype_Declaration);
  Scan();  // subtype
  Scan_Identifier(decl);
  Set_Parent(decl, parent);
  Expect_And_Skip(Tok_Is);
  Set_Subtype_Indication(decl, Parse_Subtype_Indication());
  Skip_Semicolon_Declaration("subtype declaration");
  return decl;
}

}  // namespace Vhdl::Parse::Detail
