// Vhdl.Parse: sequential statements, and waveforms with their delay mechanisms.

#include "common/flags.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// Parses one "value [after time]" element. The node takes the location of the value's first token,
// and Time stays unset when no "after" follows.
Iir Parse_Waveform_Element() {
  Iir we = Create_Iir(Iir_Kind_Waveform_Element);
  Set_Token_Location(we);
  Set_We_Value(we, Parse_Expression());
  if (Tok() == Tok_After) {
    Scan();
    Set_Time(we, Parse_Expression());
  }
  return we;
}

}  // namespace

// "unaffected" gives one Unaffected_Waveform node and ends the waveform. Under VHDL-87 it is
// reported but still built. Otherwise at least one element is parsed, and elements separated by
// commas are chained in source order. The result is the head of that chain, so "a, b after 5 ns"
// gives a two-element chain starting at a.
Iir Parse_Waveform() {
  if (Tok() == Tok_Unaffected) {
    if (V87()) Error_Msg_Parse("'unaffected' is not allowed in vhdl87");
    Iir res = Create_Iir(Iir_Kind_Unaffected_Waveform);
    Set_Token_Location(res);
    Scan();
    return res;
  }
  Chain_Builder chain;
  for (;;) {
    chain.Append(Parse_Waveform_Element());
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  return chain.First;
}

// Sets the delay fields on ASSIGN and returns ASSIGN itself. Without "transport", "reject" or
// "inertial", the fields are left as they were and no token is consumed.
Iir Parse_Delay_Mechanism(Iir assign) {
  if (Tok() == Tok_Transport) {
    Set_Has_Delay_Mechanism(assign, true);
    Set_Delay_Mechanism(assign, Iir_Transport_Delay);
    Scan();
  } else if (Tok() == Tok_Reject || Tok() == Tok_Inertial) {
    Set_Has_Delay_Mechanism(assign, true);
    Set_Delay_Mechanism(assign, Iir_Inertial_Delay);
    // "reject T inertial" is an inertial delay with a reject time. Expect only reports a missing
    // "inertial"; the scan below consumes it. That scan also consumes a bare "inertial", so both
    // spellings end right after the keyword.
    if (Tok() == Tok_Reject) {
      if (V87()) Error_Msg_Parse("'reject' delay mechanism not allowed in vhdl 87");
      Scan();
      Set_Reject_Time_Expression(assign, Parse_Expression());
      Expect(Tok_Inertial);
    } else if (V87()) {
      Error_Msg_Parse("'inertial' keyword not allowed in vhdl 87");
    }
    if (Tok() == Tok_Inertial) Scan();
  }
  return assign;
}

// CONDITIONAL is always assigned, so callers may pass it uninitialised. Example: "a when c else b"
// gives two Conditional_Waveform nodes. The first holds waveform a and condition c. The second
// holds waveform b and no condition, because no "when" follows b and the loop stops before setting
// one.
Iir Parse_Conditional_Waveforms(bool& conditional) {
  Iir wf = Parse_Waveform();
  conditional = false;
  if (Tok() != Tok_When) return wf;
  conditional = true;
  Chain_Builder chain;
  for (;;) {
    Iir cw = Create_Iir(Iir_Kind_Conditional_Waveform);
    // The location is copied only when a waveform node exists, so a null waveform leaves the node
    // without a location.
    if (wf != Null_Iir) Location_Copy(cw, wf);
    Set_Waveform_Chain(cw, wf);
    chain.Append(cw);
    // On the first pass "when" is certain, since it was checked above. On later passes it decides
    // whether the waveform after "else" carries a condition.
    if (Tok() != Tok_When) break;
    Scan();
    Set_Condition(cw, Parse_Expression());
    // A "when cond" with no following "else" ends the chain, leaving the last node with a
    // condition. VHDL-87 requires the final "else", so only that version reports its absence.
    if (Tok() != Tok_Else) {
      if (V87()) Error_Msg_Parse("else missing in vhdl 87");
      break;
    }
    Scan();
    wf = Parse_Waveform();
  }
  return chain.First;
}

// Each alternative is "waveform when choices". Its waveform hangs on the Associated_Chain of the
// node that Parse_Choices returns. Commas separate alternatives, and the first token that is not a
// comma ends the list.
Iir Parse_Selected_Waveforms() {
  Chain_Builder chain;
  for (;;) {
    Iir wf = Parse_Waveform();
    Expect_And_Skip(Tok_When);
    Iir c = Parse_Choices(Null_Iir, Tok_Loc());
    Set_Associated_Chain(c, wf);
    chain.Append(c);
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  return chain.First;
}

// The location is copied before the switch because the parenthesis case frees NAME. The caller
// must not use NAME after this call in that case. An Error node leaves the call without a prefix.
// The other reported kinds still become the prefix, so later passes see a complete call node.
Iir Make_Procedure_Call(Iir name) {
  Iir call = Create_Iir(Iir_Kind_Procedure_Call);
  Location_Copy(call, name);
  switch (Get_Kind(name)) {
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
      Set_Prefix(call, name);
      break;
    // The parenthesis name is split up: its prefix becomes the callee and its association chain
    // becomes the actual parameters. An operator symbol as callee is reported at the operator's
    // own location.
    case Iir_Kind_Parenthesis_Name:
      if (Get_Kind(Get_Prefix(name)) == Iir_Kind_Operator_Symbol)
        Error_Msg_Parse_At(Get_Location(Get_Prefix(name)), "operator cannot be used as procedure call");
      Set_Prefix(call, Get_Prefix(name));
      Set_Parameter_Association_Chain(call, Get_Association_Chain(name));
      Free_Iir(name);
      break;
    case Iir_Kind_Error:
      break;
    case Iir_Kind_String_Literal8:
      Error_Msg_Parse("string or operator cannot be used as procedure call");
      Set_Prefix(call, name);
      break;
    default:
      Error_Msg_Parse("invalid name for a procedure call or missing assignment");
      Set_Prefix(call, name);
      break;
  }
  return call;
}

namespace {

// FIRST is the already parsed expression and the current token is "when". Example: "a when c1 else
// b when c2 else d" gives three nodes, (a, c1), (b, c2) and (d, no condition). A "when" with no
// "else" after its condition ends the chain, and no version check is made here.
Iir Parse_Conditional_Expressions(Iir first) {
  Chain_Builder chain;
  Iir e = first;
  for (;;) {
    Iir ce = Create_Iir(Iir_Kind_Conditional_Expression);
    Location_Copy(ce, e);
    Set_Expression(ce, e);
    chain.Append(ce);
    if (Tok() != Tok_When) break;
    Scan();
    Set_Condition(ce, Parse_Expression());
    if (Tok() != Tok_Else) break;
    Scan();
    e = Parse_Expression();
  }
  return chain.First;
}

// "case ... is when c => ..." alternatives: choices whose Associated_Chain holds statements.
Iir Parse_Case_Alternatives(Iir parent) {
  Chain_Builder chain;
  // A case with no alternatives is reported, but parsing goes on. The loop stops at any token
  // other than "when", and the caller's Expect_And_Skip(Tok_End) deals with that token.
  if (Tok() == Tok_End) Error_Msg_Parse("missing alternative in case statement");
  while (Tok() == Tok_When) {
    const Location_Type loc = Tok_Loc();
    Scan();
    Iir first = Parse_Choices(Null_Iir, loc);
    Expect_And_Skip(Tok_Double_Arrow);
    // The statements of each alternative get PARENT as parent, which is the case statement node
    // the caller passes.
    Set_Associated_Chain(first, Parse_Sequential_Statements(parent));
    chain.Append(first);
  }
  return chain.First;
}

// The signal or variable assignment after its target, in a process.
Iir Parse_Sequential_Assignment(Iir target, Location_Type loc) {
  // The current token must be "<=" or ":=". Any token that is not "<=" is consumed below as if it
  // were ":=".
  if (Tok() == Tok_Less_Equal) {
    Scan();
    // "target <= force [in|out] expr" and "target <= release [in|out]" take their own node kinds.
    // Only force reads an expression.
    if (Tok() == Tok_Force || Tok() == Tok_Release) {
      const bool force = Tok() == Tok_Force;
      Iir res = Create_Iir(force ? Iir_Kind_Signal_Force_Assignment_Statement
                                 : Iir_Kind_Signal_Release_Assignment_Statement);
      Set_Location(res, loc);
      Set_Target(res, target);
      Scan();
      if (Tok() == Tok_In || Tok() == Tok_Out) {
        Set_Has_Force_Mode(res, true);
        Set_Force_Mode(res, Tok() == Tok_In ? Iir_Force_In : Iir_Force_Out);
        Scan();
      }
      if (force) Set_Expression(res, Parse_Expression());
      return res;
    }
    // The delay mechanism comes before the waveforms, so it is stored on a provisional simple
    // assignment. If the waveforms turn out to be conditional, its three delay fields are copied
    // to the conditional node and the provisional node is freed.
    Iir tmp = Create_Iir(Iir_Kind_Simple_Signal_Assignment_Statement);
    Parse_Delay_Mechanism(tmp);
    // Before VHDL-2008 "unaffected" is reported here, but Parse_Waveform still builds the node.
    if (Tok() == Tok_Unaffected && !V08())
      Error_Msg_Parse("'unaffected' is not allowed in a sequential statement");
    bool conditional;
    Iir wf = Parse_Conditional_Waveforms(conditional);
    Iir res = tmp;
    if (conditional) {
      Check_Vhdl_08("conditional signal assignment in sequential statement");
      res = Create_Iir(Iir_Kind_Conditional_Signal_Assignment_Statement);
      Set_Has_Delay_Mechanism(res, Get_Has_Delay_Mechanism(tmp));
      Set_Delay_Mechanism(res, Get_Delay_Mechanism(tmp));
      Set_Reject_Time_Expression(res, Get_Reject_Time_Expression(tmp));
      Free_Iir(tmp);
      Set_Conditional_Waveform_Chain(res, wf);
    } else {
      Set_Waveform_Chain(res, wf);
    }
    // Location and target are set after the branch because RES may be the replacement node.
    Set_Location(res, loc);
    Set_Target(res, target);
    return res;
  }
  Scan();  // :=
  Iir e = Parse_Expression();
  if (Tok() == Tok_When) {
    Check_Vhdl_08("conditional variable assignment");
    Iir res = Create_Iir(Iir_Kind_Conditional_Variable_Assignment_Statement);
    Set_Location(res, loc);
    Set_Target(res, target);
    Set_Conditional_Expression_Chain(res, Parse_Conditional_Expressions(e));
    return res;
  }
  Iir res = Create_Iir(Iir_Kind_Variable_Assignment_Statement);
  Set_Location(res, loc);
  Set_Target(res, target);
  Set_Expression(res, e);
  return res;
}

// What follows a target in a process: ";" (a procedure call), "<=" or ":=".
Iir Parse_Sequential_Assignment_Statement(Iir target, Location_Type loc) {
  // The ";" of a procedure call is not consumed here; the caller's Skip_Semicolon takes it.
  if (Tok() == Tok_Less_Equal || Tok() == Tok_Assign) return Parse_Sequential_Assignment(target, loc);
  if (Tok() == Tok_Semi_Colon) {
    Iir res = Create_Iir(Iir_Kind_Procedure_Call_Statement);
    Set_Location(res, loc);
    Set_Procedure_Call(res, Make_Procedure_Call(target));
    return res;
  }
  // On any other token, a Variable_Assignment_Statement carrying the parsed name as its expression
  // is still returned, so the caller always gets a node to chain. Parsing then resynchronises at
  // the next statement.
  Error_Msg_Parse("\"<=\" or \":=\" expected instead of %t", {Errorout::Make_Earg_Vhdl_Token(Tok())});
  Iir res = Create_Iir(Iir_Kind_Variable_Assignment_Statement);
  Set_Location(res, loc);
  Set_Expression(res, target);
  Resync_To_Next_Statement();
  return res;
}

// "with e select [?] target <= / := ..." in a process.
Iir Parse_Sequential_Selected(Location_Type loc) {
  // Outside VHDL-2008 this is reported, but the statement is still parsed fully.
  Check_Vhdl_08("selected assignment in a process");
  Scan();  // with
  Iir expr = Parse_Case_Expression();
  Expect_And_Skip(Tok_Select);
  bool matching = false;
  if (Tok() == Tok_Question_Mark) {
    matching = true;
    Scan();
  }
  Iir target = Parse_Name(true);
  Iir res;
  // In the variable form each alternative's expression is stored on its choice node through
  // Associated_Expr. Anything other than ":=" must be "<=", which selects the waveform form with
  // an optional delay mechanism.
  if (Tok() == Tok_Assign) {
    Scan();
    res = Create_Iir(Iir_Kind_Selected_Variable_Assignment_Statement);
    Chain_Builder chain;
    for (;;) {
      Iir e = Parse_Expression();
      Expect_And_Skip(Tok_When);
      Iir c = Parse_Choices(Null_Iir, Tok_Loc());
      Set_Associated_Expr(c, e);
      chain.Append(c);
      if (Tok() != Tok_Comma) break;
      Scan();
    }
    Set_Selected_Expressions_Chain(res, chain.First);
  } else {
    Expect_And_Skip(Tok_Less_Equal);
    res = Create_Iir(Iir_Kind_Selected_Waveform_Assignment_Statement);
    Parse_Delay_Mechanism(res);
    Set_Selected_Waveform_Chain(res, Parse_Selected_Waveforms());
  }
  // These fields are shared by both node kinds, so they are set once after the branch.
  Set_Location(res, loc);
  Set_Target(res, target);
  Set_Expression(res, expr);
  Set_Matching_Flag(res, matching);
  return res;
}

// The extra locations record "if", "then" and the token that ends each statement chain. Statements
// inside every branch get RES as parent, while the else and elsif nodes get PARENT.
Iir Parse_If_Statement(Iir parent, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_If_Statement);
  Set_Location(res, loc);
  Set_Parent(res, parent);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, Tok_Loc());
  Scan();  // if
  Set_Condition(res, Parse_Expression_Rparen());
  Eloc_Set(res, Elocations_Meta::Field_Then_Location, Tok_Loc());
  Expect_And_Skip(Tok_Then, "'then' is expected here");
  Set_Sequential_Statement_Chain(res, Parse_Sequential_Statements(res));
  Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
  Iir clause = res;
  // Both "elsif" and "else" become Elsif nodes, each linked from the previous clause through
  // Else_Clause. An "else" has no condition and ends the loop, so a clause after "else" is left
  // for the "end" check to report. The label after "end if" is checked by the caller.
  while (Tok() == Tok_Elsif || Tok() == Tok_Else) {
    Iir el = Create_Iir(Iir_Kind_Elsif);
    Set_Token_Location(el);
    Set_Parent(el, parent);
    Eloc_Create(el);
    Eloc_Set(el, Elocations_Meta::Field_Start_Location, Tok_Loc());
    const bool is_elsif = Tok() == Tok_Elsif;
    Scan();
    if (is_elsif) {
      Set_Condition(el, Parse_Expression_Rparen());
      Eloc_Set(el, Elocations_Meta::Field_Then_Location, Tok_Loc());
      Expect_And_Skip(Tok_Then, "'then' is expected here");
    }
    Set_Sequential_Statement_Chain(el, Parse_Sequential_Statements(res));
    Eloc_Set(el, Elocations_Meta::Field_End_Location, Tok_Loc());
    Set_Else_Clause(clause, el);
    clause = el;
    if (!is_elsif) break;
  }
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_If);
  return res;
}

// The start location is taken at "while", "for" or "loop", while the statement's own location is
// LOC, which is the label's when there is one. A bare "loop" is built as a While_Loop_Statement
// with no condition. The iterator's parent is the loop statement itself.
Iir Parse_Loop(Iir parent, Location_Type loc) {
  const Location_Type start = Tok_Loc();
  Iir res;
  if (Tok() == Tok_While) {
    res = Create_Iir(Iir_Kind_While_Loop_Statement);
    Scan();
    Set_Condition(res, Parse_Expression());
  } else if (Tok() == Tok_For) {
    res = Create_Iir(Iir_Kind_For_Loop_Statement);
    Scan();
    Iir it = Create_Iir(Iir_Kind_Iterator_Declaration);
    Scan_Identifier(it);
    Set_Parent(it, res);
    Expect_And_Skip(Tok_In);
    Set_Discrete_Range(it, Parse_Discrete_Range());
    Set_Parameter_Specification(res, it);
  } else {
    res = Create_Iir(Iir_Kind_While_Loop_Statement);
  }
  Set_Location(res, loc);
  Set_Parent(res, parent);
  Eloc_Create(res);
  Eloc_Set(res, Elocations_Meta::Field_Start_Location, start);
  Eloc_Set(res, Elocations_Meta::Field_Loop_Location, Tok_Loc());
  Expect_And_Skip(Tok_Loop);
  Set_Sequential_Statement_Chain(res, Parse_Sequential_Statements(res));
  Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_Loop);
  return res;
}

// Clauses are accepted in the order on, until, for, and each may be omitted. Example: "wait on s
// until c for 10 ns;" fills the sensitivity list, the condition and the timeout. A repeated or
// misplaced clause is reported and parsing skips to the next statement. Each helper scans its own
// keyword first.
Iir Parse_Wait(Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Wait_Statement);
  Set_Location(res, loc);
  Scan();
  auto timeout = [res] {
    Scan();
    Set_Timeout_Clause(res, Parse_Expression());
  };
  auto condition = [res, &timeout] {
    Scan();
    Set_Condition_Clause(res, Parse_Expression());
    switch (Tok()) {
      case Tok_Semi_Colon: break;
      case Tok_For: timeout(); break;
      case Tok_On:
        Error_Msg_Parse("only one sensitivity clause is allowed");
        Resync_To_Next_Statement();
        break;
      case Tok_Until:
        Error_Msg_Parse("only one condition clause is allowed");
        Resync_To_Next_Statement();
        break;
      default:
        Error_Msg_Parse("'for' or ';' expected");
        Resync_To_Next_Statement();
        break;
    }
  };
  switch (Tok()) {
    case Tok_Semi_Colon:
      break;
    case Tok_On:
      Scan();
      Set_Sensitivity_List(res, Parse_Sensitivity_List());
      switch (Tok()) {
        case Tok_Semi_Colon: break;
        case Tok_For: timeout(); break;
        case Tok_Until: condition(); break;
        case Tok_On:
          Error_Msg_Parse("only one sensitivity is allowed");
          Resync_To_Next_Statement();
          break;
        default:
          Error_Msg_Parse("'until', 'for' or ';' expected");
          Resync_To_Next_Statement();
          break;
      }
      break;
    case Tok_Until:
      condition();
      break;
    case Tok_For:
      timeout();
      break;
    default:
      Error_Msg_Parse("'on', 'until', 'for' or ';' expected");
      Resync_To_Next_Statement();
      break;
  }
  return res;
}

void Parse_Report_Severity(Iir res) {
  // Either part may be missing. A "report" found after "severity" is reported but still parsed,
  // and it replaces any report expression read before.
  if (Tok() == Tok_Report) {
    Scan();
    Set_Report_Expression(res, Parse_Expression());
  }
  if (Tok() == Tok_Severity) {
    Scan();
    Set_Severity_Expression(res, Parse_Expression());
    if (Tok() == Tok_Report) {
      Error_Msg_Parse("report expression must precede severity expression");
      Scan();
      Set_Report_Expression(res, Parse_Expression());
    }
  }
}

// One sequential statement, after its label (if any). Null at the end of a sequence.
Iir Parse_Sequential_Statement(Iir parent, Name_Id label, Location_Type label_loc) {
  // A labelled statement is located at its label, and an unlabelled one at its first keyword.
  const Location_Type loc = label != Types::Null_Identifier ? label_loc : Tok_Loc();
  Iir res = Null_Iir;
  switch (Tok()) {
    case Tok_If:
      res = Parse_If_Statement(parent, loc);
      Set_Label(res, label);
      // For if and case the end label is checked only outside VHDL-87, while loops are always
      // checked.
      if (!V87()) Check_End_Label(label, res);
      break;
    case Tok_Case: {
      res = Create_Iir(Iir_Kind_Case_Statement);
      Set_Location(res, loc);
      Set_Parent(res, parent);
      Set_Label(res, label);
      Scan();
      // "case?" is recognised only in VHDL-2008. Once matching is set, "end case" must also be
      // followed by "?".
      if (Tok() == Tok_Question_Mark && V08()) {
        Set_Matching_Flag(res, true);
        Scan();
      }
      Set_Expression(res, Parse_Case_Expression());
      Expect_And_Skip(Tok_Is);
      Set_Case_Statement_Alternative_Chain(res, Parse_Case_Alternatives(res));
      Eloc_Create(res);
      Eloc_Set(res, Elocations_Meta::Field_End_Location, Tok_Loc());
      Expect_And_Skip(Tok_End);
      Expect_And_Skip(Tok_Case);
      if (Get_Matching_Flag(res)) Expect_And_Skip(Tok_Question_Mark);
      if (!V87()) Check_End_Label(label, res);
      break;
    }
    case Tok_While:
    case Tok_For:
    case Tok_Loop:
      res = Parse_Loop(parent, loc);
      Set_Label(res, label);
      Check_End_Label(label, res);
      break;
    case Tok_Next:
    case Tok_Exit:
      res = Create_Iir(Tok() == Tok_Next ? Iir_Kind_Next_Statement : Iir_Kind_Exit_Statement);
      Set_Location(res, loc);
      Scan();
      // The loop label is read only when an identifier follows "next" or "exit". The condition is
      // read only after "when".
      if (Tok() == Tok_Identifier) Set_Loop_Label(res, Parse_Name(false));
      if (Tok() == Tok_When) {
        Scan();
        Set_Condition(res, Parse_Expression());
      }
      break;
    case Tok_Return:
      res = Create_Iir(Iir_Kind_Return_Statement);
      Set_Location(res, loc);
      Scan();
      if (Tok() != Tok_Semi_Colon) Set_Expression(res, Parse_Expression());
      break;
    case Tok_Null:
      res = Create_Iir(Iir_Kind_Null_Statement);
      Set_Location(res, loc);
      Scan();
      break;
    case Tok_Wait:
      res = Parse_Wait(loc);
      break;
    case Tok_Assert:
      res = Create_Iir(Iir_Kind_Assertion_Statement);
      Set_Location(res, loc);
      Scan();
      Set_Assertion_Condition(res, Parse_Expression());
      Parse_Report_Severity(res);
      break;
    case Tok_Report:
      if (V87()) Error_Msg_Parse("report statement not allowed in vhdl87");
      res = Create_Iir(Iir_Kind_Report_Statement);
      Set_Location(res, loc);
      Parse_Report_Severity(res);
      break;
    case Tok_With:
      res = Parse_Sequential_Selected(loc);
      break;
    case Tok_Break:
      res = Parse_Break_Statement(Iir_Kind_Break_Statement, loc, false);
      break;
    case Tok_Identifier:
    case Tok_String:
    case Tok_Double_Less:
      // A name may start with an identifier, a string or "<<". The token after the name decides
      // whether the statement is an assignment or a procedure call.
      res = Parse_Sequential_Assignment_Statement(Parse_Name(true), loc);
      break;
    case Tok_Left_Paren: {
      // An aggregate can only be an assignment target. Otherwise null is returned without
      // consuming anything, and the caller then treats this as the end of the statements.
      Iir target = Parse_Aggregate();
      if (Tok() != Tok_Less_Equal && Tok() != Tok_Assign) {
        Error_Msg_Parse("'<=' or ':=' expected");
        return Null_Iir;
      }
      res = Parse_Sequential_Assignment(target, loc);
      break;
    }
    default:
      return Null_Iir;
  }
  // Parent and label are set here for every kind, including those already set above.
  Set_Parent(res, parent);
  Set_Label(res, label);
  // When the ";" is missing, resynchronisation moves to the next statement so the caller's loop
  // does not stall on the same tokens.
  if (!Skip_Semicolon("statement")) Resync_To_Next_Statement();
  if (Tok() == Tok_Semi_Colon) {
    // The resynchronisation stopped on a ";": the statement ends there.
  }
  return res;
}

}  // namespace

Iir Parse_Sequential_Statements(Iir parent) {
  // When the input nests too deeply, everything up to the end of the file is skipped. This stops
  // the recursion, and null is returned.
  Nest_Guard guard;
  if (!guard.Ok()) {
    while (Tok() != Tok_Eof) Scan();
    return Null_Iir;
  }
  Chain_Builder chain;
  for (;;) {
    Name_Id label = Types::Null_Identifier;
    Location_Type label_loc = Types::No_Location;
    // One token of lookahead separates a label from a name. If no ":" follows the identifier, the
    // name is rebuilt from the already scanned identifier and parsed as an assignment or procedure
    // call.
    if (Tok() == Tok_Identifier) {
      label_loc = Tok_Loc();
      const Name_Id id = Cur_Id();
      Scan();
      if (Tok() == Tok_Colon) {
        label = id;
        Scan();
        // In VHDL-87 only loops may carry a label; other labelled statements are reported at the
        // label.
        if (V87() && Tok() != Tok_For && Tok() != Tok_While && Tok() != Tok_Loop)
          Error_Msg_Parse_At(label_loc, "this statement can't have a label in vhdl 87");
      } else {
        // Not a label: the identifier starts a name.
        Iir res = Parse_Sequential_Assignment_Statement(Parse_Name_From_Identifier(id, label_loc), label_loc);
        Set_Parent(res, parent);
        chain.Append(res);
        // After resynchronisation a ";" that was reached is consumed here, so the next pass starts
        // on a fresh statement.
        if (!Skip_Semicolon("statement")) {
          Resync_To_Next_Statement();
          if (Tok() == Tok_Semi_Colon) Scan();
        }
        continue;
      }
    }
    switch (Tok()) {
      // A stray ";", "'", declaration keyword or "begin" is reported and skipped, and parsing
      // continues with the next statement instead of ending the sequence.
      case Tok_Semi_Colon:
        Error_Msg_Parse("extra ';' ignored");
        Scan();
        continue;
      case Tok_Tick:
        Error_Unexpected_Token("statement");
        Resync_To_Next_Statement();
        if (Tok() == Tok_Semi_Colon) Scan();
        continue;
      case Tok_Alias: case Tok_Attribute: case Tok_Constant: case Tok_File: case Tok_Signal: case Tok_Variable:
        Error_Msg_Parse("declaration not allowed within statements");
        Scan();
        Resync_To_End_Of_Declaration();
        continue;
      case Tok_Begin:
        Error_Msg_Parse("'begin' not allowed within statements");
        Scan();
        continue;
      default:
        break;
    }
    Iir st = Parse_Sequential_Statement(parent, label, label_loc);
    // A label followed by no statement is reported before the sequence ends.
    if (st == Null_Iir) {
      // Any other token ends the statements; the enclosing construct reports it.
      if (label != Types::Null_Identifier) Error_Msg_Parse("statement expected after label");
      break;
    }
    chain.Append(st);
  }
  return chain.First;
}

}  // namespace Vhdl::Parse::Detail
