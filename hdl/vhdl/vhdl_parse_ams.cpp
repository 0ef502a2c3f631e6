// Vhdl.Parse: the VHDL-AMS constructs: natures and subnatures, terminals, quantities, step
// limit specifications, break lists and the simultaneous statements.

#include <vector>

#include "common/flags.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// Replaces the quantities of IDS by nodes of KIND (same location, name and list flag).
std::vector<Iir> Rekind(const std::vector<Iir>& ids, Iir_Kind kind, Iir parent) {
  // Builds new nodes in order, chains them and gives each the parent. Only the location,
  // identifier and list flag carry over. Each old node is freed, so the caller must use only the
  // returned vector.
  std::vector<Iir> res;
  for (Iir old : ids) {
    Iir q = Create_Iir(kind);
    Location_Copy(q, old);
    Set_Identifier(q, Get_Identifier(old));
    Set_Has_Identifier_List(q, Get_Has_Identifier_List(old));
    Set_Parent(q, parent);
    if (!res.empty()) Set_Chain(res.back(), q);
    res.push_back(q);
    Free_Iir(old);
  }
  return res;
}

// Reads groups such as "a, b : n1; c : n2;". Positions run across all groups, so a, b and c get 0,
// 1 and 2. Each group shares one subnature indication node.
Iir Parse_Nature_Element_List(Iir def) {
  std::vector<Iir> els;
  do {
    const std::size_t first = els.size();
    for (;;) {
      Iir el = Create_Iir(Iir_Kind_Nature_Element_Declaration);
      Scan_Identifier(el);
      Set_Parent(el, def);
      Set_Element_Position(el, static_cast<Iir_Index32>(els.size()));
      els.push_back(el);
      if (Tok() != Tok_Comma) break;
      // The list flag is set on every element that a comma follows, as in the object declarations.
      Set_Has_Identifier_List(el, true);
      Scan();
    }
    Expect_And_Skip(Tok_Colon);
    Iir si = Parse_Subnature_Indication();
    for (std::size_t i = first; i < els.size(); i++) Set_Subnature_Indication(els[i], si);
    Skip_Semicolon_Declaration("element declaration");
  } while (Tok() == Tok_Identifier);
  Set_Elements_Declaration_List(def, To_Flist(els));
  return def;
}

}  // namespace

// Returns null without consuming anything when no nature mark is present.
Iir Parse_Subnature_Indication() {
  if (Tok() != Tok_Identifier) {
    Error_Msg_Parse("nature mark expected in a subnature indication");
    return Null_Iir;
  }
  Iir mark = Parse_Name(true);
  if (Tok() == Tok_Tolerance) {
    // The tolerance aspect of a subnature indication is checked for its form only.
    Scan();
    Parse_Expression();
    Expect_And_Skip(Tok_Across, "'across' required after tolerance");
    Parse_Expression();
    Expect_And_Skip(Tok_Through, "'through' required after tolerance");
  }
  return mark;
}

Iir Parse_Terminal_Declaration(Iir parent) {
  Scan();  // terminal
  // Only the first terminal gets the subnature indication, and that first node is returned as the
  // declaration.
  const std::vector<Iir> ids = Parse_Identifier_List(Iir_Kind_Terminal_Declaration, parent);
  Expect_And_Skip(Tok_Colon);
  Set_Subnature_Indication(ids.front(), Parse_Subnature_Indication());
  Skip_Semicolon_Declaration("terminal declaration");
  return ids.front();
}

// Free, source (spectrum, noise) and branch (across, through) quantities. What a
// declaration gives once is stored on its first quantity; the identifier lists follow the
// object declarations (Has_Identifier_List on every quantity a comma or a further list
// follows).
Iir Parse_Quantity_Declaration(Iir parent) {
  Scan();  // quantity
  // The names are read as free quantities first. Rekind changes them once a later token shows the
  // real kind.
  std::vector<Iir> ids = Parse_Identifier_List(Iir_Kind_Free_Quantity_Declaration, parent);
  if (Tok() == Tok_Colon) {
    Scan();
    Iir si = Parse_Subtype_Indication();
    // Spectrum takes a magnitude and a phase separated by a comma; noise takes a power expression.
    if (Tok() == Tok_Spectrum || Tok() == Tok_Noise) {
      const bool spectrum = Tok() == Tok_Spectrum;
      ids = Rekind(ids, spectrum ? Iir_Kind_Spectrum_Quantity_Declaration : Iir_Kind_Noise_Quantity_Declaration,
                   parent);
      Scan();
      if (spectrum) {
        Set_Magnitude_Expression(ids.front(), Parse_Expression());
        Expect_And_Skip(Tok_Comma);
        Set_Phase_Expression(ids.front(), Parse_Expression());
      } else {
        Set_Power_Expression(ids.front(), Parse_Expression());
      }
    } else if (Tok() == Tok_Assign) {
      Scan();
      Set_Default_Value(ids.front(), Parse_Expression());
    }
    // Set after Rekind, so the subtype indication lands on the node that replaced the first
    // quantity.
    Set_Subtype_Indication(ids.front(), si);
    Skip_Semicolon_Declaration("quantity declaration");
    return ids.front();
  }
  // Without a colon this is a branch quantity, which must go on with a tolerance, a default,
  // "across" or "through".
  if (Tok() != Tok_Assign && Tok() != Tok_Across && Tok() != Tok_Through && Tok() != Tok_Tolerance) {
    Error_Msg_Parse("missing type or across/throught aspect in quantity declaration");
    Resync_To_End_Of_Statement();
    return Null_Iir;
  }
  // Tolerance and default apply to the names before the word. Unlike the colon form, they are set
  // on every one of these quantities.
  Iir tol = Parse_Tolerance_Aspect();
  Iir def = Null_Iir;
  if (Tok() == Tok_Assign) {
    Scan();
    def = Parse_Expression();
  }
  if (Tok() != Tok_Across && Tok() != Tok_Through) {
    Error_Msg_Parse("'across' or 'through' expected here");
    Resync_To_End_Of_Statement();
    return Null_Iir;
  }
  const bool across = Tok() == Tok_Across;
  Scan();
  ids = Rekind(ids, across ? Iir_Kind_Across_Quantity_Declaration : Iir_Kind_Through_Quantity_Declaration, parent);
  for (Iir q : ids) {
    Set_Tolerance(q, tol);
    Set_Default_Value(q, def);
  }
  Iir first = ids.front();
  // After the word comes either the plus terminal or the first name of a through list. A following
  // comma, ":=", "across", "through" or "tolerance" means the list. In "quantity v across i
  // through p to m;", v is across, i is through, p is the plus terminal and m the minus terminal.
  Iir n = Parse_Name(true);
  if (Tok() == Tok_Comma || Tok() == Tok_Assign || Tok() == Tok_Across || Tok() == Tok_Through ||
      Tok() == Tok_Tolerance) {
    // N starts a through list: "quantity a across b through p to m;".
    if (!across) Error_Msg_Parse("terminal aspect expected");
    // The name already parsed becomes a through quantity with the same location, and the name node
    // is freed.
    Iir q = Create_Iir(Iir_Kind_Through_Quantity_Declaration);
    Location_Copy(q, n);
    if (Get_Kind(n) == Iir_Kind_Simple_Name)
      Set_Identifier(q, Get_Identifier(n));
    else
      Error_Msg_Parse_At(Get_Location(n), "identifier for quantity declaration expected");
    Free_Iir(n);
    for (;;) {
      Set_Parent(q, parent);
      // The quantity before each newly added one gets the list flag, and the chain of the whole
      // declaration is extended.
      Set_Has_Identifier_List(ids.back(), true);
      Set_Chain(ids.back(), q);
      ids.push_back(q);
      if (Tok() != Tok_Comma) break;
      Scan();
      q = Create_Iir(Iir_Kind_Through_Quantity_Declaration);
      Scan_Identifier(q);
    }
    // The tolerance and default of the through list are stored on its last quantity only.
    Set_Tolerance(ids.back(), Parse_Tolerance_Aspect());
    if (Tok() == Tok_Assign) {
      Scan();
      Set_Default_Value(ids.back(), Parse_Expression());
    }
    if (Tok() == Tok_Through) {
      Scan();
    } else if (Tok() == Tok_Across) {
      // A second "across" here is reported but consumed, so the terminal name can still be read.
      Error_Msg_Parse("across quantity declaration must appear before though declaration");
      Scan();
    } else {
      Error_Msg_Parse("'through' expected");
    }
    n = Parse_Name(true);
  }
  // The terminals are stored on the first quantity of the whole declaration, whichever list it
  // came from.
  Set_Plus_Terminal_Name(first, n);
  if (Tok() == Tok_To) {
    Scan();
    Set_Minus_Terminal_Name(first, Parse_Name(true));
  }
  Skip_Semicolon_Declaration("quantity declaration");
  return first;
}

Iir Parse_Nature_Declaration(Iir parent) {
  // "subnature ID is INDICATION;" is handled separately and has no definition node.
  if (Tok() == Tok_Subnature) {
    Iir res = Create_Iir(Iir_Kind_Subnature_Declaration);
    Scan();
    Scan_Identifier(res);
    Set_Parent(res, parent);
    Expect_And_Skip(Tok_Is);
    Set_Subnature_Indication(res, Parse_Subnature_Indication());
    Skip_Semicolon_Declaration("subnature declaration");
    return res;
  }
  Scan();  // nature
  Expect(Tok_Identifier, "an identifier is expected after 'nature'");
  Iir res = Create_Iir(Iir_Kind_Nature_Declaration);
  Set_Token_Location(res);
  // Without an identifier the name is Null_Identifier. The Scan that follows still consumes one
  // token.
  Set_Identifier(res, Tok() == Tok_Identifier ? Cur_Id() : Types::Null_Identifier);
  Set_Parent(res, parent);
  Scan();
  Expect_And_Skip(Tok_Is);
  Iir def = Null_Iir;
  switch (Tok()) {
    // A single "range <>" in the index list makes the whole definition an unconstrained array
    // nature. "(integer range 0 to 3)" gives a subtype definition with a range constraint, and "(0
    // to 3)" gives a range expression.
    case Tok_Array: {
      Scan();
      Expect_And_Skip(Tok_Left_Paren);
      std::vector<Iir> idx;
      bool unconstrained = false;
      for (;;) {
        Iir e = Parse_Expression(Prio_Simple);
        if (Tok() == Tok_Range) {
          Scan();
          if (Tok() == Tok_Box) {
            Scan();
            unconstrained = true;
          } else {
            Iir st = Create_Iir(Iir_Kind_Subtype_Definition);
            Location_Copy(st, e);
            Set_Subtype_Type_Mark(st, e);
            Set_Range_Constraint(st, Parse_Range());
            e = st;
          }
        } else if (Tok() == Tok_To || Tok() == Tok_Downto) {
          e = Parse_Range_Expression(e);
        }
        idx.push_back(e);
        if (Tok() != Tok_Comma) break;
        Scan();
      }
      Expect_And_Skip(Tok_Right_Paren);
      Expect_And_Skip(Tok_Of);
      if (unconstrained) {
        def = Create_Iir(Iir_Kind_Array_Nature_Definition);
        Set_Index_Subtype_Definition_List(def, To_Flist(idx));
        Set_Element_Subnature_Indication(def, Parse_Subnature_Indication());
      } else {
        def = Create_Iir(Iir_Kind_Array_Subnature_Definition);
        Set_Index_Constraint_List(def, To_Flist(idx));
        Set_Index_Constraint_Flag(def, true);
        Set_Array_Element_Constraint(def, Parse_Subnature_Indication());
      }
      break;
    }
    case Tok_Record:
      def = Create_Iir(Iir_Kind_Record_Nature_Definition);
      Scan();
      Parse_Nature_Element_List(def);
      Expect_And_Skip(Tok_End);
      Expect_And_Skip(Tok_Record);
      Set_End_Has_Reserved_Id(def, true);
      // The end label is checked against the nature's own name, and any flags are set on the
      // definition node.
      if (Tok() == Tok_Identifier) Check_End_Label(Get_Identifier(res), def);
      break;
    // The form is "TYPE across TYPE through REF reference". REF becomes a terminal declaration
    // flagged as the reference terminal.
    case Tok_Identifier: {
      def = Create_Iir(Iir_Kind_Scalar_Nature_Definition);
      Set_Across_Type_Mark(def, Parse_Type_Mark());
      Expect_And_Skip(Tok_Across, "'across' expected after type mark");
      Set_Through_Type_Mark(def, Parse_Type_Mark());
      Expect_And_Skip(Tok_Through, "'through' expected after type mark");
      if (Tok() != Tok_Identifier) {
        Error_Msg_Parse("reference identifier expected");
        Resync_To_End_Of_Statement();
        break;
      }
      Iir ref = Create_Iir(Iir_Kind_Terminal_Declaration);
      Scan_Identifier(ref);
      Set_Reference_Terminal_Flag(ref, true);
      Set_Reference(def, ref);
      if (Tok() == Tok_Reference) {
        Scan();
      } else {
        // Expect reports the missing "reference" without consuming it, and the statement is then
        // skipped up to its ";".
        Expect(Tok_Reference, "'reference' expected");
        Resync_To_End_Of_Statement();
      }
      break;
    }
    default:
      Error_Msg_Parse("nature definition expected here");
      Resync_To_End_Of_Statement();
      break;
  }
  // The definition takes the location of the nature's identifier.
  if (def != Null_Iir) Location_Copy(def, res);
  Set_Nature_Definition(res, def);
  Skip_Semicolon_Declaration("nature declaration");
  return res;
}

Iir Parse_Step_Limit_Specification(Iir parent) {
  Iir res = Create_Iir(Iir_Kind_Step_Limit_Specification);
  Set_Token_Location(res);
  Set_Parent(res, parent);
  Scan();  // limit
  // Uses the instantiation list, so "others" and "all" are accepted as the quantity list.
  Set_Quantity_List(res, Parse_Instantiation_List());
  Expect_And_Skip(Tok_Colon);
  Set_Type_Mark(res, Parse_Type_Mark(true));
  Expect_And_Skip(Tok_With);
  Set_Expression(res, Parse_Expression());
  Skip_Semicolon_Declaration("step limit specification");
  return res;
}

// Each element is "[for SEL use] Q => EXPR", and elements are separated by commas. Returns null
// when no element is present.
Iir Parse_Break_List() {
  Chain_Builder chain;
  for (;;) {
    Iir sel = Null_Iir;
    if (Tok() == Tok_For) {
      Scan();
      sel = Parse_Name(true);
      Expect_And_Skip(Tok_Use, "'use' expected after quantity name");
    } else if (Tok() != Tok_Identifier) {
      break;
    }
    Iir el = Create_Iir(Iir_Kind_Break_Element);
    Set_Token_Location(el);
    Set_Selector_Quantity(el, sel);
    Set_Break_Quantity(el, Parse_Name(true));
    Expect_And_Skip(Tok_Double_Arrow, "'=>' expected after quantity name");
    Set_Expression(el, Parse_Expression());
    chain.Append(el);
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  return chain.First;
}

// The caller supplies the kind and the location. The sensitivity list after "on" is read only when
// ON is true, and the "when" condition is optional. No ";" is consumed here.
Iir Parse_Break_Statement(Iir_Kind kind, Location_Type loc, bool on) {
  Iir res = Create_Iir(kind);
  Set_Location(res, loc);
  Scan();  // break
  Set_Break_Element(res, Parse_Break_List());
  if (on && Tok() == Tok_On) {
    Scan();
    Set_Sensitivity_List(res, Parse_Sensitivity_List());
  }
  if (Tok() == Tok_When) {
    Scan();
    Set_Condition(res, Parse_Expression());
  }
  return res;
}

// LEFT is an expression already begun by the caller, and Parse_Expression_Continued completes it.
// The location set here is that of "==", which the statement list later overwrites.
Iir Parse_Simple_Simultaneous_Statement(Iir left) {
  Iir res = Create_Iir(Iir_Kind_Simple_Simultaneous_Statement);
  Set_Simultaneous_Left(res, Parse_Expression_Continued(left));
  Set_Token_Location(res);
  Expect_And_Skip(Tok_Equal_Equal, "'==' expected after expression");
  Set_Simultaneous_Right(res, Parse_Expression(Prio_Simple));
  Set_Tolerance(res, Parse_Tolerance_Aspect());
  Expect_And_Skip(Tok_Semi_Colon);
  return res;
}

Iir Parse_Simultaneous_Statements(Iir parent) {
  // When the nesting bound is passed, the rest of the file is skipped so that the recursion stops,
  // and null is returned.
  Nest_Guard guard;
  if (!guard.Ok()) {
    while (Tok() != Tok_Eof) Scan();
    return Null_Iir;
  }
  Chain_Builder chain;
  for (;;) {
    const Location_Type loc = Tok_Loc();
    Name_Id label = Types::Null_Identifier;
    Iir st = Null_Iir;
    // A leading identifier is either a label (followed by ":") or the start of a simple statement.
    // It is already consumed, so it is rebuilt as a name with Parse_Name_From_Identifier.
    if (Tok() == Tok_Identifier) {
      const Name_Id id = Cur_Id();
      Scan();
      if (Tok() != Tok_Colon) {
        st = Parse_Simple_Simultaneous_Statement(Parse_Name_From_Identifier(id, loc));
      } else {
        Scan();
        label = id;
      }
    }
    if (st == Null_Iir) {
      switch (Tok()) {
        case Tok_Eof:
          Error_Msg_Parse("unexpected end of file, 'END;' expected");
          return chain.First;
        // After a label, an identifier starts a simple simultaneous statement.
        case Tok_Identifier:
          st = Parse_Simple_Simultaneous_Statement(Parse_Name(true));
          break;
        case Tok_Case:
          Scan();
          st = Parse_Simultaneous_Case_Statement(label, loc, Parse_Expression());
          break;
        case Tok_If:
          Scan();
          st = Parse_Simultaneous_If_Statement(label, loc, Parse_Expression());
          break;
        case Tok_Null:
          st = Create_Iir(Iir_Kind_Simultaneous_Null_Statement);
          Scan();
          Skip_Semicolon_Declaration("null statement");
          break;
        // These words close the list and are left for the caller. A label before them is reported.
        case Tok_Else: case Tok_Elsif: case Tok_End: case Tok_When:
          if (label != Types::Null_Identifier) Error_Msg_Parse_At(loc, "label is not allowed here");
          return chain.First;
        // At least one token is skipped before resynchronising, so the loop always moves forward.
        default:
          Error_Unexpected_Token("simultaneous statement list");
          Scan();
          Resync_To_Next_Statement();
          if (Tok() == Tok_Semi_Colon) Scan();
          continue;
      }
    }
    // Overwrites any location set while parsing, so every statement takes the position of its
    // label or first token.
    Set_Location(st, loc);
    Set_Label(st, label);
    Set_Parent(st, parent);
    chain.Append(st);
  }
}

// Each "elsif" and the final "else" become Simultaneous_Elsif nodes linked through Else_Clause;
// the "else" node has no condition. Each clause's statements get that clause as parent. The
// statement ends with "end use;".
Iir Parse_Simultaneous_If_Statement(Name_Id label, Location_Type loc, Iir cond) {
  Iir res = Create_Iir(Iir_Kind_Simultaneous_If_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Condition(res, cond);
  Iir clause = res;
  for (;;) {
    // A missing "use" is reported without consuming anything, and the clause's statements are
    // parsed anyway.
    if (Tok() == Tok_Use)
      Scan();
    else
      Expect_Error(Tok_Use, "'use' is expected here");
    Set_Simultaneous_Statement_Chain(clause, Parse_Simultaneous_Statements(clause));
    if (Tok() != Tok_Elsif && Tok() != Tok_Else) break;
    Iir el = Create_Iir(Iir_Kind_Simultaneous_Elsif);
    Set_Token_Location(el);
    Set_Else_Clause(clause, el);
    if (Tok() == Tok_Else) {
      Scan();
      Set_Simultaneous_Statement_Chain(el, Parse_Simultaneous_Statements(el));
      break;
    }
    Scan();
    Set_Condition(el, Parse_Expression());
    clause = el;
  }
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_Use);
  Expect_And_Skip(Tok_Semi_Colon);
  return res;
}

// Each alternative's statements hang on the first node of its choice chain, and the builder
// appends the whole choice chain. The end label is compared with LABEL.
Iir Parse_Simultaneous_Case_Statement(Name_Id label, Location_Type loc, Iir expr) {
  Iir res = Create_Iir(Iir_Kind_Simultaneous_Case_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Expression(res, expr);
  Expect_And_Skip(Tok_Use);
  // An empty alternative list is only reported; the "end" is then handled below.
  if (Tok() == Tok_End) Error_Msg_Parse("missing alternative in case statement");
  Chain_Builder chain;
  while (Tok() == Tok_When) {
    const Location_Type w = Tok_Loc();
    Scan();
    Iir first = Parse_Choices(Null_Iir, w);
    Expect_And_Skip(Tok_Double_Arrow);
    Set_Associated_Chain(first, Parse_Simultaneous_Statements(res));
    chain.Append(first);
  }
  Set_Case_Statement_Alternative_Chain(res, chain.First);
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_Case);
  Check_End_Label(label, res);
  Expect_And_Skip(Tok_Semi_Colon);
  return res;
}

// The form is "procedural [is] declarations begin statements end procedural [label];". The
// declarations and statements both have this node as parent.
Iir Parse_Simultaneous_Procedural_Statement(Name_Id label, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Simultaneous_Procedural_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Scan();  // procedural
  if (Tok() == Tok_Is) {
    Set_Has_Is(res, true);
    Scan();
  }
  Parse_Declarative_Part(res, res);
  Expect_And_Skip(Tok_Begin);
  Set_Sequential_Statement_Chain(res, Parse_Sequential_Statements(res));
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_Procedural, "missing 'procedural' after 'end'");
  Set_End_Has_Reserved_Id(res, true);
  Check_End_Label(label, res);
  Skip_Semicolon_Declaration("procedural statement");
  return res;
}

}  // namespace Vhdl::Parse::Detail
