// Vhdl.Prints: sequential and concurrent statements.

#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_prints_internal.h"

namespace Vhdl::Prints::Detail {

namespace {

// Prints the optional "report" and "severity" parts; either or both may be absent, and then
// nothing is written for that part. Assertion and report statements both use it, so a report
// statement's output depends on its report expression being set.
void Report_Severity(Printer& p, Iir s) {
  if (Get_Report_Expression(s) != Null_Iir) {
    p.Tok(Tok_Report);
    p.Expr(Get_Report_Expression(s));
  }
  if (Get_Severity_Expression(s) != Null_Iir) {
    p.Tok(Tok_Severity);
    p.Expr(Get_Severity_Expression(s));
  }
}

// Walks the conditional waveform chain and prints "wf when cond else" for each element. "else" is
// written only when the element has a condition and another element follows, so the chain for "a
// when c1 else b" prints "a when c1 else b" with no trailing "when" after the unconditional last
// waveform.
void Conditional_Waveforms(Printer& p, Iir chain) {
  for (Iir cw = chain; cw != Null_Iir; cw = Get_Chain(cw)) {
    p.Waveform(Get_Waveform_Chain(cw));
    if (Get_Condition(cw) != Null_Iir) {
      p.Tok(Tok_When);
      p.Expr(Get_Condition(cw));
      if (Get_Chain(cw) != Null_Iir) p.Tok(Tok_Else);
    }
  }
}

// Prints one "value when choices" group per alternative, separated by commas, for example "x when
// '0', y when others". EXPRESSIONS selects between the expression of a selected variable
// assignment and the waveform of a selected signal assignment. The value is taken from HEAD, the
// first choice of the group.
void Selected_Waveforms(Printer& p, Iir chain, bool expressions) {
  for (Iir head = chain; head != Null_Iir;) {
    if (head != chain) p.Tok(Tok_Comma);
    if (expressions)
      p.Expr(Get_Associated_Expr(head));
    else
      p.Waveform(Get_Associated_Chain(head));
    p.Tok(Tok_When);
    // Choice_Group prints every choice sharing this alternative and returns the first choice of
    // the next one. That is why the loop has no step of its own and why the comma test compares
    // against CHAIN.
    head = p.Choice_Group(head);
  }
}

// "break [elements] [on sensitivity] [when condition]".
void Break(Printer& p, Iir s) {
  p.Tok(Tok_Break);
  for (Iir el = Get_Break_Element(s); el != Null_Iir; el = Get_Chain(el)) {
    // A comma goes before every break element except the first one in the chain.
    if (el != Get_Break_Element(s)) p.Tok(Tok_Comma);
    // The optional "for selector use" prefix is written only when the element names a selector
    // quantity.
    if (Get_Selector_Quantity(el) != Null_Iir) {
      p.Tok(Tok_For);
      p.Expr(Get_Selector_Quantity(el));
      p.Tok(Tok_Use);
    }
    p.Expr(Get_Break_Quantity(el));
    p.Tok(Tok_Double_Arrow);
    p.Expr(Get_Expression(el));
  }
  // Only the concurrent form has an "on" sensitivity list. The sequential break statement shares
  // this routine but never prints one.
  if (Get_Kind(s) == Iir_Kind_Concurrent_Break_Statement && Get_Sensitivity_List(s) != Null_Iir_List) {
    p.Tok(Tok_On);
    p.Sensitivity(Get_Sensitivity_List(s));
  }
  if (Get_Condition(s) != Null_Iir) {
    p.Tok(Tok_When);
    p.Expr(Get_Condition(s));
  }
}

// Declared ahead because simultaneous if, case and procedural statements nest lists of
// simultaneous statements, so the two routines call each other.
void Simultaneous_Statements(Printer& p, Iir chain);

// A simultaneous statement; its ";" included.
void Simultaneous_Statement(Printer& p, Iir s) {
  // Opens its own line and prints the label, so callers must not do either first.
  // Concurrent_Statement therefore dispatches here before its own Line_Start.
  p.Line_Start();
  p.Label(s);
  switch (Get_Kind(s)) {
    case Iir_Kind_Simple_Simultaneous_Statement:
      p.Expr(Get_Simultaneous_Left(s));
      p.Tok(Tok_Equal_Equal);
      p.Expr(Get_Simultaneous_Right(s));
      if (Get_Tolerance(s) != Null_Iir) {
        p.Tok(Tok_Tolerance);
        p.Expr(Get_Tolerance(s));
      }
      break;
    case Iir_Kind_Simultaneous_Null_Statement:
      p.Tok(Tok_Null);
      break;
    case Iir_Kind_Simultaneous_If_Statement:
      p.Tok(Tok_If);
      p.Expr(Get_Condition(s));
      p.Tok(Tok_Use);
      // The condition line is closed before the nested statements, which are indented by one block
      // level.
      p.Line_End();
      p.C.Open_Block();
      Simultaneous_Statements(p, Get_Simultaneous_Statement_Chain(s));
      p.C.Close_Block();
      // Elsif and else parts are linked through Get_Else_Clause. A clause with a condition prints
      // "elsif cond use"; the one without prints a bare "else".
      for (Iir el = Get_Else_Clause(s); el != Null_Iir; el = Get_Else_Clause(el)) {
        p.Line_Start();
        if (Get_Condition(el) != Null_Iir) {
          p.Tok(Tok_Elsif);
          p.Expr(Get_Condition(el));
          p.Tok(Tok_Use);
        } else {
          p.Tok(Tok_Else);
        }
        p.Line_End();
        p.C.Open_Block();
        Simultaneous_Statements(p, Get_Simultaneous_Statement_Chain(el));
        p.C.Close_Block();
      }
      p.Line_Start();
      p.Tok(Tok_End);
      p.Tok(Tok_Use);
      break;
    case Iir_Kind_Simultaneous_Case_Statement:
      p.Tok(Tok_Case);
      p.Expr(Get_Expression(s));
      p.Tok(Tok_Use);
      p.Line_End();
      p.C.Open_Block();
      // As in the sequential case statement, the statements of an alternative hang off its first
      // choice, HEAD. NEXT is fetched through Choice_Group before HEAD is reused for those
      // statements.
      for (Iir head = Get_Case_Statement_Alternative_Chain(s); head != Null_Iir;) {
        p.Line_Start();
        p.Tok(Tok_When);
        Iir next = p.Choice_Group(head);
        p.Tok(Tok_Double_Arrow);
        p.Line_End();
        p.C.Open_Block();
        Simultaneous_Statements(p, Get_Associated_Chain(head));
        p.C.Close_Block();
        head = next;
      }
      // Closes the indentation opened for the alternatives, so "end case" lines up with "case".
      p.C.Close_Block();
      p.Line_Start();
      p.Tok(Tok_End);
      p.Tok(Tok_Case);
      p.End_Label(s);
      break;
    case Iir_Kind_Simultaneous_Procedural_Statement:
      p.Tok(Tok_Procedural);
      // "is" is reproduced only when the source had it.
      if (Get_Has_Is(s)) p.Tok(Tok_Is);
      p.Line_End();
      p.C.Open_Block();
      // Declarations sit one level deeper than "procedural" and "begin", and the body's statements
      // sit one level deeper than "begin".
      p.Declarations(Get_Declaration_Chain(s));
      p.C.Close_Block();
      p.Line_Start();
      p.Tok(Tok_Begin);
      p.Line_End();
      p.C.Open_Block();
      p.Sequential_Statements(Get_Sequential_Statement_Chain(s));
      p.C.Close_Block();
      p.Line_Start();
      p.Tok(Tok_End);
      p.Tok(Tok_Procedural);
      p.End_Label(s);
      break;
    // Unhandled kinds still get the label, ";" and a line end, but no body.
    default:
      break;
  }
  p.Tok(Tok_Semi_Colon);
  p.Line_End();
}

void Simultaneous_Statements(Printer& p, Iir chain) {
  for (Iir s = chain; s != Null_Iir; s = Get_Chain(s)) Simultaneous_Statement(p, s);
}

void Procedure_Call(Printer& p, Iir call) {
  p.Expr(Get_Prefix(call));
  // The parentheses are omitted when there are no actual parameters, so a call without arguments
  // prints just its name.
  if (Get_Parameter_Association_Chain(call) != Null_Iir) p.Assocs_In_Parens(Get_Parameter_Association_Chain(call));
}

}  // namespace

void Printer::Sequential_Statements(Iir chain) {
  for (Iir s = chain; s != Null_Iir; s = Get_Chain(s)) Sequential_Statement(s);
}

// Each statement is printed on its own line, starting with its label and ending with ";". Compound
// statements close and reopen lines around their indented bodies before that final ";" is written.
void Printer::Sequential_Statement(Iir s) {
  Line_Start();
  Label(s);
  const Iir_Kind k = Get_Kind(s);
  switch (k) {
    case Iir_Kind_Simple_Signal_Assignment_Statement:
      Expr(Get_Target(s));
      Tok(Tok_Less_Equal);
      // Delay prints the delay mechanism, if any, between "<=" and the waveform.
      Delay(s);
      Waveform(Get_Waveform_Chain(s));
      break;
    case Iir_Kind_Conditional_Signal_Assignment_Statement:
      Expr(Get_Target(s));
      Tok(Tok_Less_Equal);
      Delay(s);
      Conditional_Waveforms(*this, Get_Conditional_Waveform_Chain(s));
      break;
    case Iir_Kind_Signal_Force_Assignment_Statement:
    case Iir_Kind_Signal_Release_Assignment_Statement:
      Expr(Get_Target(s));
      Tok(Tok_Less_Equal);
      // Force and release share one branch. The keyword is chosen from the kind, and only force
      // carries an expression.
      Tok(k == Iir_Kind_Signal_Force_Assignment_Statement ? Tok_Force : Tok_Release);
      // The mode is printed only when the source gave one explicitly; otherwise "in" or "out" is
      // left out.
      if (Get_Has_Force_Mode(s)) Tok(Get_Force_Mode(s) == Iir_Force_In ? Tok_In : Tok_Out);
      if (k == Iir_Kind_Signal_Force_Assignment_Statement) Expr(Get_Expression(s));
      break;
    case Iir_Kind_Variable_Assignment_Statement:
      Expr(Get_Target(s));
      Tok(Tok_Assign);
      Expr(Get_Expression(s));
      break;
    case Iir_Kind_Conditional_Variable_Assignment_Statement:
      Expr(Get_Target(s));
      Tok(Tok_Assign);
      // Same layout as the conditional waveforms: "else" only after a conditioned element that has
      // a successor.
      for (Iir ce = Get_Conditional_Expression_Chain(s); ce != Null_Iir; ce = Get_Chain(ce)) {
        Expr(Get_Expression(ce));
        if (Get_Condition(ce) != Null_Iir) {
          Tok(Tok_When);
          Expr(Get_Condition(ce));
          if (Get_Chain(ce) != Null_Iir) Tok(Tok_Else);
        }
      }
      break;
    case Iir_Kind_Selected_Waveform_Assignment_Statement:
    case Iir_Kind_Selected_Variable_Assignment_Statement:
      Tok(Tok_With);
      Expr(Get_Expression(s));
      Tok(Tok_Select);
      // The matching form prints "select?" and is driven by the statement's matching flag.
      if (Get_Matching_Flag(s)) Tok(Tok_Question_Mark);
      Expr(Get_Target(s));
      // The signal form uses "<=", an optional delay and waveforms; the variable form uses ":="
      // and plain expressions.
      if (k == Iir_Kind_Selected_Waveform_Assignment_Statement) {
        Tok(Tok_Less_Equal);
        Delay(s);
        Selected_Waveforms(*this, Get_Selected_Waveform_Chain(s), false);
      } else {
        Tok(Tok_Assign);
        Selected_Waveforms(*this, Get_Selected_Expressions_Chain(s), true);
      }
      break;
    case Iir_Kind_Null_Statement:
      Tok(Tok_Null);
      break;
    case Iir_Kind_Assertion_Statement:
      Tok(Tok_Assert);
      Expr(Get_Assertion_Condition(s));
      Report_Severity(*this, s);
      break;
    case Iir_Kind_Report_Statement:
      Report_Severity(*this, s);
      break;
    case Iir_Kind_Next_Statement:
    case Iir_Kind_Exit_Statement:
      Tok(k == Iir_Kind_Next_Statement ? Tok_Next : Tok_Exit);
      // The loop label, when present, is printed through Expr like any name.
      if (Get_Loop_Label(s) != Null_Iir) Expr(Get_Loop_Label(s));
      if (Get_Condition(s) != Null_Iir) {
        Tok(Tok_When);
        Expr(Get_Condition(s));
      }
      break;
    case Iir_Kind_Break_Statement:
      Break(*this, s);
      break;
    case Iir_Kind_Return_Statement:
      Tok(Tok_Return);
      // A return without an expression prints just "return;".
      if (Get_Expression(s) != Null_Iir) Expr(Get_Expression(s));
      break;
    case Iir_Kind_Procedure_Call_Statement:
      Procedure_Call(*this, Get_Procedure_Call(s));
      break;
    case Iir_Kind_Wait_Statement:
      Tok(Tok_Wait);
      // Each wait clause is independent, so "wait;" results when all three are absent.
      if (Get_Sensitivity_List(s) != Null_Iir_List) {
        Tok(Tok_On);
        Sensitivity(Get_Sensitivity_List(s));
      }
      if (Get_Condition_Clause(s) != Null_Iir) {
        Tok(Tok_Until);
        Expr(Get_Condition_Clause(s));
      }
      if (Get_Timeout_Clause(s) != Null_Iir) {
        Tok(Tok_For);
        Expr(Get_Timeout_Clause(s));
      }
      break;
    case Iir_Kind_If_Statement: {
      Tok(Tok_If);
      Expr(Get_Condition(s));
      Tok(Tok_Then);
      Line_End();
      C.Open_Block();
      Sequential_Statements(Get_Sequential_Statement_Chain(s));
      C.Close_Block();
      // The else chain is walked the same way as in the simultaneous if, but with "then" instead
      // of "use".
      for (Iir el = Get_Else_Clause(s); el != Null_Iir; el = Get_Else_Clause(el)) {
        Line_Start();
        if (Get_Condition(el) != Null_Iir) {
          Tok(Tok_Elsif);
          Expr(Get_Condition(el));
          Tok(Tok_Then);
        } else {
          Tok(Tok_Else);
        }
        Line_End();
        C.Open_Block();
        Sequential_Statements(Get_Sequential_Statement_Chain(el));
        C.Close_Block();
      }
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_If);
      End_Label(s);
      break;
    }
    case Iir_Kind_Case_Statement: {
      Tok(Tok_Case);
      // The matching "?" is repeated after "end case" so a "case?" prints as "end case?".
      if (Get_Matching_Flag(s)) Tok(Tok_Question_Mark);
      Expr(Get_Expression(s));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      // HEAD is the first choice of an alternative. Its associated chain holds that alternative's
      // statements, and Choice_Group yields the start of the next alternative.
      for (Iir head = Get_Case_Statement_Alternative_Chain(s); head != Null_Iir;) {
        Line_Start();
        Tok(Tok_When);
        Iir next = Choice_Group(head);
        Tok(Tok_Double_Arrow);
        Line_End();
        C.Open_Block();
        Sequential_Statements(Get_Associated_Chain(head));
        C.Close_Block();
        head = next;
      }
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Case);
      if (Get_Matching_Flag(s)) Tok(Tok_Question_Mark);
      End_Label(s);
      break;
    }
    case Iir_Kind_For_Loop_Statement:
    case Iir_Kind_While_Loop_Statement: {
      // A for loop prints "for id in range". A while loop prints "while cond" only when a
      // condition exists, so a loop with no condition prints as a bare "loop".
      if (k == Iir_Kind_For_Loop_Statement) {
        Iir it = Get_Parameter_Specification(s);
        Tok(Tok_For);
        Ident(Get_Identifier(it));
        Tok(Tok_In);
        Discrete_Range(Get_Discrete_Range(it));
      } else if (Get_Condition(s) != Null_Iir) {
        Tok(Tok_While);
        Expr(Get_Condition(s));
      }
      Tok(Tok_Loop);
      Line_End();
      C.Open_Block();
      Sequential_Statements(Get_Sequential_Statement_Chain(s));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Loop);
      End_Label(s);
      break;
    }
    default:
      break;
  }
  Tok(Tok_Semi_Colon);
  Line_End();
}

// Prints the declarative part and statements of one generate alternative. Its "begin" and "end
// [label];" are written only when the source had them, so a body with neither prints only its
// indented contents. The caller prints the closing "end generate".
void Printer::Generate_Body(Iir bod) {
  C.Open_Block();
  Declarations(Get_Declaration_Chain(bod));
  C.Close_Block();
  if (Get_Has_Begin(bod)) {
    Line_Start();
    Tok(Tok_Begin);
    Line_End();
  }
  C.Open_Block();
  Concurrent_Statements(Get_Concurrent_Statement_Chain(bod));
  C.Close_Block();
  if (Get_Has_End(bod)) {
    Line_Start();
    Tok(Tok_End);
    // The identifier after "end" is the alternative label of this body, not the label of the
    // generate statement.
    if (Get_End_Has_Identifier(bod)) Ident(Get_Alternative_Label(bod));
    Tok(Tok_Semi_Colon);
    Line_End();
  }
}

void Printer::Concurrent_Statements(Iir chain) {
  for (Iir s = chain; s != Null_Iir; s = Get_Chain(s)) Concurrent_Statement(s);
}

void Printer::Concurrent_Statement(Iir s) {
  // Simultaneous statements are dispatched before Line_Start and Label because
  // Simultaneous_Statement prints its own line start, label and ";". Returning early keeps them
  // from being printed twice.
  switch (Get_Kind(s)) {
    case Iir_Kind_Simple_Simultaneous_Statement: case Iir_Kind_Simultaneous_Null_Statement:
    case Iir_Kind_Simultaneous_If_Statement: case Iir_Kind_Simultaneous_Case_Statement:
    case Iir_Kind_Simultaneous_Procedural_Statement:
      Simultaneous_Statement(*this, s);
      return;
    default:
      break;
  }
  Line_Start();
  Label(s);
  const Iir_Kind k = Get_Kind(s);
  switch (k) {
    case Iir_Kind_Process_Statement:
    case Iir_Kind_Sensitized_Process_Statement:
      // "postponed" is checked separately at the start and at the end, so each keyword appears
      // only where the source had it.
      if (Get_Postponed_Flag(s)) Tok(Tok_Postponed);
      Tok(Tok_Process);
      // Only the sensitized kind prints the parenthesised sensitivity list after "process".
      if (k == Iir_Kind_Sensitized_Process_Statement) {
        Tok(Tok_Left_Paren);
        Sensitivity(Get_Sensitivity_List(s));
        Tok(Tok_Right_Paren);
      }
      if (Get_Has_Is(s)) Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(s));
      C.Close_Block();
      Line_Start();
      Tok(Tok_Begin);
      Line_End();
      C.Open_Block();
      Sequential_Statements(Get_Sequential_Statement_Chain(s));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Postponed(s)) Tok(Tok_Postponed);
      Tok(Tok_Process);
      End_Label(s);
      break;
    case Iir_Kind_Block_Statement: {
      Tok(Tok_Block);
      // The guard expression is read from the block's guard declaration, so it is printed only
      // when that declaration exists.
      if (Get_Guard_Decl(s) != Null_Iir) {
        Tok(Tok_Left_Paren);
        Expr(Get_Guard_Expression(Get_Guard_Decl(s)));
        Tok(Tok_Right_Paren);
      }
      if (Get_Has_Is(s)) Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      // The block header's generic and port clauses are printed inside the declarative
      // indentation, before the ordinary declarations.
      Iir hdr = Get_Block_Header(s);
      if (hdr != Null_Iir) {
        if (Get_Generic_Chain(hdr) != Null_Iir) {
          Interface_Clause(Tok_Generic, Get_Generic_Chain(hdr));
          // A generic map is printed only after a generic clause, and a port map only after a port
          // clause. Each map goes on its own line, ending in ";", with Null_Iir passed for the
          // other aspect.
          if (Get_Generic_Map_Aspect_Chain(hdr) != Null_Iir) {
            Line_Start();
            Map_Aspects(Get_Generic_Map_Aspect_Chain(hdr), Null_Iir);
            Tok(Tok_Semi_Colon);
            Line_End();
          }
        }
        if (Get_Port_Chain(hdr) != Null_Iir) {
          Interface_Clause(Tok_Port, Get_Port_Chain(hdr));
          if (Get_Port_Map_Aspect_Chain(hdr) != Null_Iir) {
            Line_Start();
            Map_Aspects(Null_Iir, Get_Port_Map_Aspect_Chain(hdr));
            Tok(Tok_Semi_Colon);
            Line_End();
          }
        }
      }
      Declarations(Get_Declaration_Chain(s));
      C.Close_Block();
      Line_Start();
      Tok(Tok_Begin);
      Line_End();
      C.Open_Block();
      Concurrent_Statements(Get_Concurrent_Statement_Chain(s));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Block);
      End_Label(s);
      break;
    }
    case Iir_Kind_For_Generate_Statement: {
      Iir it = Get_Parameter_Specification(s);
      Tok(Tok_For);
      Ident(Get_Identifier(it));
      Tok(Tok_In);
      Discrete_Range(Get_Discrete_Range(it));
      Tok(Tok_Generate);
      Line_End();
      // Generate_Body handles its own indentation and optional inner "end". This branch only
      // writes the closing "end generate [label]".
      Generate_Body(Get_Generate_Statement_Body(s));
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Generate);
      End_Label(s);
      break;
    }
    case Iir_Kind_If_Generate_Statement: {
      Tok(Tok_If);
      // The clause chain starts at S itself, which is the "if" clause. Later clauses come from
      // Get_Generate_Else_Clause and begin a new line with "elsif", or "else" when they have no
      // condition.
      for (Iir clause = s; clause != Null_Iir; clause = Get_Generate_Else_Clause(clause)) {
        Iir bod = Get_Generate_Statement_Body(clause);
        if (clause != s) {
          Line_Start();
          Tok(Get_Condition(clause) != Null_Iir ? Tok_Elsif : Tok_Else);
        }
        // An alternative label, when present, is printed as "label:" before the condition, for
        // example "if a1: cond generate". A clause without a body prints only its header line.
        if (bod != Null_Iir && Get_Alternative_Label(bod) != Types::Null_Identifier) {
          Ident(Get_Alternative_Label(bod));
          Tok(Tok_Colon);
        }
        if (Get_Condition(clause) != Null_Iir) Expr(Get_Condition(clause));
        Tok(Tok_Generate);
        Line_End();
        if (bod != Null_Iir) Generate_Body(bod);
      }
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Generate);
      End_Label(s);
      break;
    }
    case Iir_Kind_Case_Generate_Statement: {
      Tok(Tok_Case);
      Expr(Get_Expression(s));
      Tok(Tok_Generate);
      Line_End();
      C.Open_Block();
      for (Iir head = Get_Case_Statement_Alternative_Chain(s); head != Null_Iir;) {
        Iir bod = Get_Associated_Block(head);
        Line_Start();
        Tok(Tok_When);
        // In a case generate, the alternative label goes right after "when" and before the
        // choices, giving "when alt: choice =>".
        if (bod != Null_Iir && Get_Alternative_Label(bod) != Types::Null_Identifier) {
          Ident(Get_Alternative_Label(bod));
          Tok(Tok_Colon);
        }
        Iir next = Choice_Group(head);
        Tok(Tok_Double_Arrow);
        Line_End();
        if (bod != Null_Iir) Generate_Body(bod);
        head = next;
      }
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Generate);
      End_Label(s);
      break;
    }
    case Iir_Kind_Component_Instantiation_Statement: {
      Iir unit = Get_Instantiated_Unit(s);
      const Iir_Kind uk = Get_Kind(unit);
      // Entity and configuration aspects print through Entity_Aspect. Anything else is a component
      // name, prefixed with "component" only when the source wrote that keyword.
      if (uk == Iir_Kind_Entity_Aspect_Entity || uk == Iir_Kind_Entity_Aspect_Configuration) {
        Entity_Aspect(unit);
      } else {
        if (Get_Has_Component(s)) Tok(Tok_Component);
        Expr(unit);
      }
      // Map_Aspects receives both chains and may get either one empty.
      Map_Aspects(Get_Generic_Map_Aspect_Chain(s), Get_Port_Map_Aspect_Chain(s));
      break;
    }
    case Iir_Kind_Concurrent_Simple_Signal_Assignment:
    case Iir_Kind_Concurrent_Conditional_Signal_Assignment:
      if (Get_Postponed_Flag(s)) Tok(Tok_Postponed);
      Expr(Get_Target(s));
      Tok(Tok_Less_Equal);
      // "guarded" is printed whenever the assignment has a guard set.
      if (Get_Guard(s) != Null_Iir) Tok(Tok_Guarded);
      Delay(s);
      // Simple and conditional concurrent assignments share the prefix and differ only in how the
      // right side is printed.
      if (k == Iir_Kind_Concurrent_Simple_Signal_Assignment)
        Waveform(Get_Waveform_Chain(s));
      else
        Conditional_Waveforms(*this, Get_Conditional_Waveform_Chain(s));
      break;
    case Iir_Kind_Concurrent_Selected_Signal_Assignment:
      if (Get_Postponed_Flag(s)) Tok(Tok_Postponed);
      Tok(Tok_With);
      Expr(Get_Expression(s));
      Tok(Tok_Select);
      if (Get_Matching_Flag(s)) Tok(Tok_Question_Mark);
      Expr(Get_Target(s));
      Tok(Tok_Less_Equal);
      if (Get_Guard(s) != Null_Iir) Tok(Tok_Guarded);
      Delay(s);
      Selected_Waveforms(*this, Get_Selected_Waveform_Chain(s), false);
      break;
    case Iir_Kind_Concurrent_Assertion_Statement:
      if (Get_Postponed_Flag(s)) Tok(Tok_Postponed);
      Tok(Tok_Assert);
      Expr(Get_Assertion_Condition(s));
      Report_Severity(*this, s);
      break;
    case Iir_Kind_Concurrent_Procedure_Call_Statement:
      if (Get_Postponed_Flag(s)) Tok(Tok_Postponed);
      Procedure_Call(*this, Get_Procedure_Call(s));
      break;
    case Iir_Kind_Concurrent_Break_Statement:
      // Break handles the "on" sensitivity list, which only this concurrent form carries.
      Break(*this, s);
      break;
    default:
      break;
  }
  // Every non-simultaneous kind, including unhandled ones, ends with ";" and a line end, after the
  // label printed above.
  Tok(Tok_Semi_Colon);
  Line_End();
}

}  // namespace Vhdl::Prints::Detail
