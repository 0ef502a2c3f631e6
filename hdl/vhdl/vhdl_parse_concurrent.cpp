// Vhdl.Parse: concurrent statements (processes, blocks, instantiations, generates, signal
// assignments, assertions, procedure calls) and the simultaneous statements of VHDL-AMS.

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// Tokens that close a concurrent statement list: the "end" of a block, process or generate, and
// the "elsif", "else" or "when" that begins the next generate alternative.
// Parse_Concurrent_Statements stops at them without consuming them, so the enclosing parser can
// read them.
bool Is_Statement_End(Token_Type t) {
  return t == Tok_End || t == Tok_Elsif || t == Tok_Else || t == Tok_When;
}

// Called with the current token on "process"; the caller has already read the label and its
// location. A parenthesised list after "process" makes a sensitized process, and "(all)" stores
// the Iir_List_All marker instead of a parsed list. The order is: declarations, "begin",
// sequential statements, then "end [postponed] process [label];".
Iir Parse_Process(Iir parent, Name_Id label, Location_Type loc, bool postponed) {
  // Taken before the Scan, so the start location is the "process" keyword itself, which differs
  // from loc (the label's location when there is a label).
  const Location_Type start = Tok_Loc();
  Scan();  // process
  Iir res;
  if (Tok() == Tok_Left_Paren) {
    res = Create_Iir(Iir_Kind_Sensitized_Process_Statement);
    Scan();
    if (Tok() == Tok_All) {
      Check_Vhdl_08("all sensitized process");
      Set_Sensitivity_List(res, Iir_List_All);
      Scan();
    } else {
      Set_Sensitivity_List(res, Parse_Sensitivity_List());
    }
    Expect_And_Skip(Tok_Right_Paren);
  } else {
    res = Create_Iir(Iir_Kind_Process_Statement);
  }
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Postponed_Flag(res, postponed);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, start);
  // An "is" in VHDL-87 is reported but still recorded and skipped, so parsing goes on as if it
  // were allowed.
  if (Tok() == Tok_Is) {
    if (V87()) Error_Msg_Parse("\"is\" not allowed here by vhdl 87");
    Set_Has_Is(res, true);
    Scan();
  }
  Parse_Declarative_Part(res, res);
  Eloc_Set(res, Elocations_Meta::Field_Begin_Location, Tok_Loc());
  Expect_And_Skip(Tok_Begin);
  Set_Sequential_Statement_Chain(res, Parse_Sequential_Statements(res));
  Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
  Expect_And_Skip(Tok_End);
  // The flag is still set after the error, so the tree records the "postponed" that was written
  // even when it does not match the process.
  if (Tok() == Tok_Postponed) {
    if (!postponed) Error_Msg_Parse("process is not a postponed process");
    Set_End_Has_Postponed(res, true);
    Scan();
  }
  Expect_End_Word(Tok_Process, res);
  Check_End_Label(label, res);
  Expect_And_Skip(Tok_Semi_Colon, "';' expected at end of process");
  return res;
}

// A missing label is reported, but the block node is still built so that parsing can continue.
Iir Parse_Block(Iir parent, Name_Id label, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Block_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  if (label == Types::Null_Identifier) Error_Msg_Parse("a block statement must have a label");
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, Tok_Loc());
  Scan();  // block
  // A guard expression creates the implicit GUARD signal declaration, links it back to this block,
  // and stores it as the block's guard declaration.
  if (Tok() == Tok_Left_Paren) {
    Iir guard = Create_Iir(Iir_Kind_Guard_Signal_Declaration);
    Set_Token_Location(guard);
    Set_Identifier(guard, Std_Names::Name_Guard);
    Set_Block_Statement(guard, res);
    Scan();
    Set_Guard_Expression(guard, Parse_Expression());
    Expect_And_Skip(Tok_Right_Paren);
    Set_Guard_Decl(res, guard);
  }
  if (Tok() == Tok_Is) {
    if (V87()) Error_Msg_Parse("'is' not allowed here in vhdl87");
    Set_Has_Is(res, true);
    Scan();
  }
  // The block header exists only when "generic" or "port" follows. A port map aspect is looked for
  // only after a port clause, and it is recognised by a second "port" token.
  if (Tok() == Tok_Generic || Tok() == Tok_Port) {
    Iir hdr = Create_Iir(Iir_Kind_Block_Header);
    Set_Token_Location(hdr);
    if (Tok() == Tok_Generic) Parse_Generic_Clause_And_Map(hdr, res);
    if (Tok() == Tok_Port) {
      Scan();
      Set_Port_Chain(hdr, Parse_Interface_List(Port_Interface_List, res));
      Skip_Semicolon("port clause");
      if (Tok() == Tok_Port) {
        Set_Port_Map_Aspect_Chain(hdr, Parse_Port_Map_Aspect());
        Skip_Semicolon("port map aspect");
      }
    }
    Set_Block_Header(res, hdr);
  }
  Parse_Declarative_Part(res, res);
  Eloc_Set(res, Elocations_Meta::Field_Begin_Location, Tok_Loc());
  Expect_And_Skip(Tok_Begin);
  // The statement list stops at "end", which Parse_End_Of_Construct then consumes together with
  // the "block" keyword.
  Parse_Concurrent_Statements(res);
  Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
  Parse_End_Of_Construct(Tok_Block, res);
  Check_End_Label(label, res);
  Skip_Semicolon("block statement");
  return res;
}

// The body of a generate statement (or of one of its alternatives): declarations,
// "begin", statements, and the optional "end [label];" of an alternative.
Iir Parse_Generate_Body(Iir parent, Name_Id alt_label) {
  // Both generate statements and each if or case alternative build one body node, and the body is
  // parented to the clause that owns it.
  Iir bod = Create_Iir(Iir_Kind_Generate_Statement_Body);
  Set_Token_Location(bod);
  Set_Parent(bod, parent);
  Set_Alternative_Label(bod, alt_label);
  // The token before the declarations is saved to tell a body that opens with declarations from
  // one that does not. With "begin" present, Has_Begin is set. Without it, declarations make
  // Expect_And_Skip report the missing "begin", and a body with no declarations goes straight to
  // its statements.
  const Token_Type start = Tok();
  if (Is_Declaration_Start(start)) Parse_Declarative_Part(bod, bod);
  if (Tok() == Tok_Begin) {
    if (V87() && Get_Declaration_Chain(bod) != Null_Iir)
      Error_Msg_Parse("declarations not allowed in a generate in vhdl87");
    Set_Has_Begin(bod, true);
    Scan();
  } else if (Get_Declaration_Chain(bod) != Null_Iir || start == Tok_Begin) {
    Expect_And_Skip(Tok_Begin);
  }
  Parse_Concurrent_Statements(bod);
  return bod;
}

// After the statements of a generate alternative at "end": either the "end generate" of
// the whole statement (true: "end" is consumed) or the VHDL-2008 "end [alt];" of the
// alternative (consumed entirely).
bool Parse_Alternative_End(Iir bod, Name_Id alt) {
  // Returns false without consuming anything when the alternative stops at "elsif", "else" or
  // "when". For "end generate", only "end" is consumed and the result is true, so the caller
  // checks "generate". For "end alt1;", the tokens up to and including ';' are consumed and the
  // result is false, so the caller looks for another alternative.
  if (Tok() != Tok_End) return false;
  Scan();
  if (Tok() == Tok_Generate) return true;
  Check_Vhdl_08("alternative end");
  Check_End_Label(alt, bod);
  Set_Has_End(bod, true);
  Skip_Semicolon("alternative");
  return false;
}

// Handles "for id in range generate body end generate [label];". The body has no alternative
// label, so it is closed by an explicit "end" rather than by Parse_Alternative_End.
Iir Parse_For_Generate(Iir parent, Name_Id label, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_For_Generate_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Scan();  // for
  // The iterator declaration is parented to the generate statement, so the name it declares
  // belongs to that statement.
  Iir it = Create_Iir(Iir_Kind_Iterator_Declaration);
  Scan_Identifier(it);
  Set_Parent(it, res);
  Expect_And_Skip(Tok_In);
  Set_Discrete_Range(it, Parse_Discrete_Range());
  Set_Parameter_Specification(res, it);
  Expect_And_Skip(Tok_Generate);
  Set_Generate_Statement_Body(res, Parse_Generate_Body(res, Types::Null_Identifier));
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Generate, res);
  Check_End_Label(label, res);
  Skip_Semicolon("generate statement");
  return res;
}

// An optional alternative label "alt :" of VHDL-2008 generates.
Name_Id Parse_Alternative_Label(Iir& cond_start, Location_Type& cond_loc) {
  // cond_start is cleared first so that callers can test it. If the identifier is followed by ':',
  // it was an alternative label. Otherwise it began the condition and is rebuilt as a name in
  // cond_start. For "a1 : en = '1'", the result is a1 and cond_start is null; for "en = '1'", the
  // result is the null identifier and cond_start holds the name en.
  cond_start = Null_Iir;
  if (Tok() != Tok_Identifier) return Types::Null_Identifier;
  const Name_Id id = Cur_Id();
  cond_loc = Tok_Loc();
  Scan();
  if (Tok() == Tok_Colon) {
    Check_Vhdl_08("alternative label");
    Scan();
    return id;
  }
  cond_start = Parse_Name_From_Identifier(id, cond_loc);
  return Types::Null_Identifier;
}

// "[alt :] condition" of an if generate (or of an AMS "if ... use").
Iir Parse_Generate_Condition(Name_Id& alt) {
  Iir start;
  Location_Type cloc = Types::No_Location;
  alt = Parse_Alternative_Label(start, cloc);
  // When the identifier was already consumed as the start of the condition, the expression
  // continues from that name, so the first operand is not lost.
  return start != Null_Iir ? Parse_Expression_Continued(start) : Parse_Expression();
}

// An if generate whose first alternative label and condition were read.
Iir Parse_If_Generate(Iir parent, Name_Id label, Location_Type loc, Name_Id first_alt, Iir first_cond) {
  // clause starts as the statement node itself; each elsif creates an else clause, chains it from
  // the previous clause, and then becomes the clause being filled. end_consumed records whether
  // Parse_Alternative_End already consumed "end", so that it is not expected twice.
  Iir res = Create_Iir(Iir_Kind_If_Generate_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Iir clause = res;
  bool end_consumed = false;
  Name_Id alt = first_alt;
  Iir cond = first_cond;
  for (;;) {
    Set_Condition(clause, cond);
    Expect_And_Skip(Tok_Generate);
    Iir bod = Parse_Generate_Body(clause, alt);
    Set_Generate_Statement_Body(clause, bod);
    // If "end generate" follows, the loop ends here. Otherwise the token is an elsif, an else, or
    // something else; the loop also ends on something else, leaving the missing "end" to be
    // reported below.
    end_consumed = Parse_Alternative_End(bod, alt);
    if (end_consumed) break;
    if (Tok() == Tok_Elsif) {
      Check_Vhdl_08("elsif generate");
      Iir el = Create_Iir(Iir_Kind_If_Generate_Else_Clause);
      Set_Token_Location(el);
      Set_Parent(el, parent);
      Scan();
      Set_Generate_Else_Clause(clause, el);
      clause = el;
      cond = Parse_Generate_Condition(alt);
      continue;
    }
    if (Tok() == Tok_Else) {
      Check_Vhdl_08("else generate");
      Iir el = Create_Iir(Iir_Kind_If_Generate_Else_Clause);
      Set_Token_Location(el);
      Set_Parent(el, parent);
      Scan();
      // An else alternative takes no condition, only an optional "alt :" label. An identifier
      // without a colon leaves a name in dummy, and that is reported as an error at its location.
      Iir dummy;
      Location_Type aloc;
      const Name_Id ealt = Parse_Alternative_Label(dummy, aloc);
      if (dummy != Null_Iir) Error_Msg_Parse_At(aloc, "'generate' expected after 'else'");
      Expect_And_Skip(Tok_Generate);
      Iir ebod = Parse_Generate_Body(el, ealt);
      Set_Generate_Statement_Body(el, ebod);
      Set_Generate_Else_Clause(clause, el);
      end_consumed = Parse_Alternative_End(ebod, ealt);
    }
    break;
  }
  if (!end_consumed) Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Generate, res);
  Check_End_Label(label, res);
  Skip_Semicolon("generate statement");
  return res;
}

// A case generate whose expression was read.
Iir Parse_Case_Generate(Iir parent, Name_Id label, Location_Type loc, Iir expr) {
  // Each "when" alternative may begin with "alt :". An identifier without a colon is the start of
  // the first choice, so it is rebuilt as a name, continued as an expression, and handed to
  // Parse_Choices. The body is attached to the first choice of its alternative, and that choice is
  // what goes into the chain.
  Iir res = Create_Iir(Iir_Kind_Case_Generate_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Expression(res, expr);
  Expect_And_Skip(Tok_Generate);
  Chain_Builder chain;
  bool end_consumed = false;
  // The loop ends when a token other than "when" follows an alternative, or when
  // Parse_Alternative_End has consumed the "end" of "end generate".
  while (Tok() == Tok_When) {
    const Location_Type wloc = Tok_Loc();
    Scan();
    Name_Id alt = Types::Null_Identifier;
    Iir first;
    if (Tok() == Tok_Identifier) {
      const Name_Id id = Cur_Id();
      const Location_Type iloc = Tok_Loc();
      Scan();
      if (Tok() == Tok_Colon) {
        alt = id;
        Scan();
        first = Parse_Choices(Null_Iir, wloc);
      } else {
        first = Parse_Choices(Parse_Expression_Continued(Parse_Name_From_Identifier(id, iloc)), wloc);
      }
    } else {
      first = Parse_Choices(Null_Iir, wloc);
    }
    Expect_And_Skip(Tok_Double_Arrow);
    Iir bod = Parse_Generate_Body(res, alt);
    Set_Associated_Block(first, bod);
    chain.Append(first);
    end_consumed = Parse_Alternative_End(bod, alt);
    if (end_consumed) break;
  }
  Set_Case_Statement_Alternative_Chain(res, chain.First);
  if (!end_consumed) Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Generate, res);
  Check_End_Label(label, res);
  Skip_Semicolon("generate statement");
  return res;
}

// The instantiated unit has already been parsed by the caller. The generic map is accepted only
// before the port map, and either may be absent.
Iir Parse_Instantiation(Iir parent, Name_Id label, Location_Type loc, Iir unit, bool has_component) {
  Iir res = Create_Iir(Iir_Kind_Component_Instantiation_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Instantiated_Unit(res, unit);
  Set_Has_Component(res, has_component);
  if (Tok() == Tok_Generic) Set_Generic_Map_Aspect_Chain(res, Parse_Generic_Map_Aspect());
  if (Tok() == Tok_Port) Set_Port_Map_Aspect_Chain(res, Parse_Port_Map_Aspect());
  Skip_Semicolon("component instantiation");
  return res;
}

// "<= [guarded] [delay] waveforms" of a concurrent signal assignment to TARGET.
Iir Parse_Concurrent_Assignment(Iir parent, Name_Id label, Location_Type loc, Iir target, bool postponed) {
  // A ':=' is reported and then treated as '<='.
  if (Tok() == Tok_Assign) {
    Error_Msg_Parse("':=' not allowed in concurrent statement, replaced by '<='");
    Scan();
  } else {
    Expect_And_Skip(Tok_Less_Equal);
  }
  bool guarded = false;
  if (Tok() == Tok_Guarded) {
    guarded = true;
    Scan();
  }
  // The delay mechanism is parsed before the waveforms show whether the assignment is conditional,
  // so a simple assignment node receives it first. For a conditional assignment, the three delay
  // fields are copied to the conditional node and the temporary node is freed.
  Iir tmp = Create_Iir(Iir_Kind_Concurrent_Simple_Signal_Assignment);
  Parse_Delay_Mechanism(tmp);
  bool conditional;
  Iir wf = Parse_Conditional_Waveforms(conditional);
  Iir res = tmp;
  if (conditional) {
    res = Create_Iir(Iir_Kind_Concurrent_Conditional_Signal_Assignment);
    Set_Has_Delay_Mechanism(res, Get_Has_Delay_Mechanism(tmp));
    Set_Delay_Mechanism(res, Get_Delay_Mechanism(tmp));
    Set_Reject_Time_Expression(res, Get_Reject_Time_Expression(tmp));
    Free_Iir(tmp);
    Set_Conditional_Waveform_Chain(res, wf);
  } else {
    Set_Waveform_Chain(res, wf);
  }
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Target(res, target);
  Set_Postponed_Flag(res, postponed);
  // When "guarded" was written, the node is stored as its own guard. This is applied only after
  // the final node kind is chosen, because the temporary node may have been freed.
  if (guarded) Set_Guard(res, res);
  Expect_And_Skip(Tok_Semi_Colon, "';' expected at end of signal assignment");
  return res;
}

// Handles "with expr select [?] target <= [guarded] [delay] waveforms;". A '?' sets the matching
// flag, and a target that opens with '(' is read as an aggregate.
Iir Parse_Concurrent_Selected(Iir parent, Name_Id label, Location_Type loc, bool postponed) {
  Scan();  // with
  Iir res = Create_Iir(Iir_Kind_Concurrent_Selected_Signal_Assignment);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Postponed_Flag(res, postponed);
  Set_Expression(res, Parse_Case_Expression());
  Expect_And_Skip(Tok_Select);
  if (Tok() == Tok_Question_Mark) {
    Set_Matching_Flag(res, true);
    Scan();
  }
  Set_Target(res, Tok() == Tok_Left_Paren ? Parse_Aggregate() : Parse_Name(true));
  Expect_And_Skip(Tok_Less_Equal);
  if (Tok() == Tok_Guarded) {
    Set_Guard(res, res);
    Scan();
  }
  Parse_Delay_Mechanism(res);
  Set_Selected_Waveform_Chain(res, Parse_Selected_Waveforms());
  Skip_Semicolon("selected signal assignment");
  return res;
}

// Wraps an already-parsed name into a procedure call node, so any parenthesised arguments are
// whatever the name parser attached to the name.
Iir Make_Concurrent_Call(Iir name, Iir parent, Name_Id label, Location_Type loc, bool postponed) {
  Iir res = Create_Iir(Iir_Kind_Concurrent_Procedure_Call_Statement);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  Set_Postponed_Flag(res, postponed);
  Set_Procedure_Call(res, Make_Procedure_Call(name));
  return res;
}

// A simple simultaneous statement starting with the name LEFT, with its label.
Iir Simple_Simultaneous(Iir parent, Name_Id label, Location_Type loc, Iir left) {
  // The statement is parsed from the given left-hand name; location, label and parent are set
  // afterwards because the parser receives only that name.
  Iir res = Parse_Simple_Simultaneous_Statement(left);
  Set_Location(res, loc);
  Set_Label(res, label);
  Set_Parent(res, parent);
  return res;
}

// A concurrent statement that starts with the name NAME: a procedure call, a signal
// assignment, an instantiation or (VHDL-AMS) a simple simultaneous statement.
Iir Parse_Statement_After_Name(Iir parent, Name_Id label, Location_Type loc, Iir name, bool postponed) {
  // The decision rests on the single token after the name. ';' gives a procedure call. '<=' or
  // ':=' gives a signal assignment. "generic" or "port" gives an instantiation without a keyword,
  // whose name must be a kind that can denote a component. Anything else is, under AMS, a simple
  // simultaneous statement.
  switch (Tok()) {
    case Tok_Semi_Colon: {
      Iir res = Make_Concurrent_Call(name, parent, label, loc, postponed);
      Scan();
      return res;
    }
    case Tok_Less_Equal:
    case Tok_Assign:
      return Parse_Concurrent_Assignment(parent, label, loc, name, postponed);
    case Tok_Generic:
    case Tok_Port:
      switch (Get_Kind(name)) {
        case Iir_Kind_Character_Literal: case Iir_Kind_Simple_Name: case Iir_Kind_Selected_Name:
        case Iir_Kind_Operator_Symbol: case Iir_Kind_Reference_Name:
          break;
        default:
          Error_Msg_Parse_At(Get_Location(name), "component name expected");
      }
      // The error is reported at the statement location, and the instantiation is still parsed
      // without the flag.
      if (postponed) Error_Msg_Parse_At(loc, "'postponed' not allowed for an instantiation statement");
      return Parse_Instantiation(parent, label, loc, name, false);
    default:
      if (Flags::Flag_Ams) return Simple_Simultaneous(parent, label, loc, name);
      // The name continued as an expression; the missing "<=" is reported there.
      return Parse_Concurrent_Assignment(parent, label, loc, Parse_Expression_Continued(name), postponed);
  }
}

}  // namespace

// The location is the label's location when a label was given, otherwise the current token's
// location.
Iir Parse_Concurrent_Statement(Iir parent, Name_Id label, Location_Type label_loc) {
  const Location_Type loc = label != Types::Null_Identifier ? label_loc : Tok_Loc();
  bool postponed = false;
  if (Tok() == Tok_Postponed) {
    if (V87()) Error_Msg_Parse("'postponed' is not allowed in vhdl 87");
    postponed = true;
    Scan();
  }
  // For constructs that cannot be postponed, the prefix is reported once and cleared, so the flag
  // does not reach their parsers.
  switch (Tok()) {
    case Tok_Block: case Tok_For: case Tok_If: case Tok_Case: case Tok_Component: case Tok_Entity:
    case Tok_Configuration: case Tok_Procedural: case Tok_Break: case Tok_Else: case Tok_Elsif: case Tok_End:
    case Tok_When:
      if (postponed) {
        Error_Msg_Parse("'postponed' not allowed here");
        postponed = false;
      }
      break;
    default:
      break;
  }
  switch (Tok()) {
    case Tok_Process:
      return Parse_Process(parent, label, loc, postponed);
    case Tok_Block:
      return Parse_Block(parent, label, loc);
    case Tok_For:
      if (label == Types::Null_Identifier) Error_Msg_Parse("a generate statement must have a label");
      return Parse_For_Generate(parent, label, loc);
    // The if generate and the AMS simultaneous if both begin "if [alt :] condition"; "use" rather
    // than "generate" after the condition selects the simultaneous form. The label requirement is
    // therefore checked only once the generate form is chosen.
    case Tok_If: {
      Scan();
      Name_Id alt;
      Iir cond = Parse_Generate_Condition(alt);
      if (Tok() == Tok_Use) {
        if (!Flags::Flag_Ams) Error_Msg_Parse("if/use is an AMS-VHDL statement");
        Iir res = Parse_Simultaneous_If_Statement(label, loc, cond);
        Set_Parent(res, parent);
        return res;
      }
      if (label == Types::Null_Identifier) Error_Msg_Parse_At(loc, "a generate statement must have a label");
      return Parse_If_Generate(parent, label, loc, alt, cond);
    }
    // As with "if", the case expression is read before "use" or "generate" decides between the
    // simultaneous case and the case generate.
    case Tok_Case: {
      Scan();
      Iir expr = Parse_Case_Expression();
      if (Tok() == Tok_Use) {
        if (!Flags::Flag_Ams) Error_Msg_Parse("if/use is an AMS-VHDL statement");
        Iir res = Parse_Simultaneous_Case_Statement(label, loc, expr);
        Set_Parent(res, parent);
        return res;
      }
      Check_Vhdl_08("case generate");
      if (label == Types::Null_Identifier) Error_Msg_Parse_At(loc, "a generate statement must have a label");
      return Parse_Case_Generate(parent, label, loc, expr);
    }
    case Tok_Procedural: {
      Iir res = Parse_Simultaneous_Procedural_Statement(label, loc);
      Set_Parent(res, parent);
      return res;
    }
    case Tok_Break: {
      Iir res = Parse_Break_Statement(Iir_Kind_Concurrent_Break_Statement, loc, true);
      Set_Label(res, label);
      Set_Parent(res, parent);
      Skip_Semicolon("break statement");
      return res;
    }
    // has_component is true only for the "component" form. Parse_Entity_Aspect returns entity or
    // configuration aspect kinds for the other two keywords.
    case Tok_Component:
    case Tok_Entity:
    case Tok_Configuration: {
      if (V87())
        Error_Msg_Parse(
            "component instantiation using keyword 'component', 'entity', or 'configuration' is not allowed in vhdl87");
      Iir unit = Parse_Instantiated_Unit();
      return Parse_Instantiation(parent, label, loc, unit, Get_Kind(unit) != Iir_Kind_Entity_Aspect_Entity &&
                                                               Get_Kind(unit) != Iir_Kind_Entity_Aspect_Configuration);
    }
    case Tok_Assert: {
      Iir res = Create_Iir(Iir_Kind_Concurrent_Assertion_Statement);
      Set_Location(res, loc);
      Set_Label(res, label);
      Set_Parent(res, parent);
      Set_Postponed_Flag(res, postponed);
      Scan();
      Set_Assertion_Condition(res, Parse_Expression());
      if (Tok() == Tok_Report) {
        Scan();
        Set_Report_Expression(res, Parse_Expression());
      }
      if (Tok() == Tok_Severity) {
        Scan();
        Set_Severity_Expression(res, Parse_Expression());
      }
      Skip_Semicolon("assertion");
      return res;
    }
    case Tok_With:
      return Parse_Concurrent_Selected(parent, label, loc, postponed);
    case Tok_Null: {
      if (!Flags::Flag_Ams) Error_Msg_Parse("concurrent null statement not allowed");
      Iir res = Create_Iir(Iir_Kind_Simultaneous_Null_Statement);
      Set_Location(res, loc);
      Set_Label(res, label);
      Set_Parent(res, parent);
      Scan();
      Skip_Semicolon("null statement");
      return res;
    }
    // The statement starts with a name; a plain identifier reaches this point only after a label,
    // because Parse_Concurrent_Statements handles unlabelled identifiers itself.
    case Tok_Identifier:
    case Tok_Double_Less:
    case Tok_String:
      return Parse_Statement_After_Name(parent, label, loc, Parse_Name(true), postponed);
    // An aggregate can only be an assignment target. Without a following '<=', the parser
    // resynchronises past the statement and returns Null_Iir.
    case Tok_Left_Paren: {
      Iir target = Parse_Aggregate();
      if (Tok() != Tok_Less_Equal) {
        Error_Msg_Parse("'<=' expected after aggregate");
        Resync_To_End_Of_Statement();
        if (Tok() == Tok_Semi_Colon) Scan();
        return Null_Iir;
      }
      return Parse_Concurrent_Assignment(parent, label, loc, target, postponed);
    }
    // These sequential statements are parsed with the enclosing parent only to step over them.
    case Tok_Loop:
    case Tok_Wait:
    case Tok_While:
      // The statements are parsed and dropped.
      Error_Msg_Parse("sequential statement only allowed in processes");
      Parse_Sequential_Statements(parent);
      return Null_Iir;
    // These tokens close the statement list and are left unconsumed so that the caller can stop on
    // them. A label written just before them is reported.
    case Tok_Else: case Tok_Elsif: case Tok_End: case Tok_When:
      if (label != Types::Null_Identifier) Error_Msg_Parse_At(loc, "label is not allowed here");
      return Null_Iir;
    case Tok_Eof:
      Error_Msg_Parse("unexpected end of file, 'END;' expected");
      return Null_Iir;
    default:
      Error_Unexpected_Token("concurrent statement list");
      Resync_To_Next_Statement();
      if (Tok() == Tok_Semi_Colon) Scan();
      return Null_Iir;
  }
}

// "component name" yields a plain name; every other form is delegated to the entity aspect parser.
Iir Parse_Instantiated_Unit() {
  if (Tok() == Tok_Component) {
    Scan();
    return Parse_Name(false);
  }
  return Parse_Entity_Aspect();
}

// When nesting is too deep, all remaining tokens are skipped up to end of file and no chain is set
// on the parent.
void Parse_Concurrent_Statements(Iir parent) {
  Nest_Guard guard;
  if (!guard.Ok()) {
    while (Tok() != Tok_Eof) Scan();
    return;
  }
  Chain_Builder chain;
  for (;;) {
    Iir st;
    // A leading identifier is read before deciding whether it is a label: if a ':' follows, it is
    // the label; otherwise it is rebuilt as a name, and the statement is parsed with no label and
    // no "postponed".
    if (Tok() == Tok_Identifier) {
      const Location_Type loc = Tok_Loc();
      const Name_Id id = Cur_Id();
      Scan();
      if (Tok() == Tok_Colon) {
        Scan();
        st = Parse_Concurrent_Statement(parent, id, loc);
      } else {
        // The identifier starts the statement itself.
        st = Parse_Statement_After_Name(parent, Types::Null_Identifier, loc, Parse_Name_From_Identifier(id, loc),
                                        false);
      }
    } else {
      // The list also stops at '}'; the stop tokens are not consumed.
      if (Is_Statement_End(Tok()) || Tok() == Tok_Right_Curly) break;
      if (Tok() == Tok_Eof) {
        Error_Msg_Parse("unexpected end of file, 'END;' expected");
        break;
      }
      // A lone ';' is reported and skipped, so the loop keeps going without adding a statement.
      if (Tok() == Tok_Semi_Colon) {
        Error_Msg_Parse("';' (semi colon) not allowed alone");
        Scan();
        continue;
      }
      st = Parse_Concurrent_Statement(parent, Types::Null_Identifier, Types::No_Location);
    }
    chain.Append(st);
  }
  Set_Concurrent_Statement_Chain(parent, chain.First);
}

}  // namespace Vhdl::Parse::Detail
