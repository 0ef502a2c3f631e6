// Vhdl.Prints: the text printing context, design units, context clauses, declarations, type
// definitions, interfaces and configurations.

#include "vhdl/vhdl_prints.h"

#include <cstdio>

#include "common/flags.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_prints_internal.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Prints {

using namespace Detail;

namespace {

// Words are tokens that would merge into one if written side by side: identifiers, numbers, bit
// strings, characters, and the reserved words whose enum values lie from Tok_Mod to Tok_Onehot0.
// That test depends on the token enum's order.
bool Is_Word(Token_Type t) {
  return t == Tok_Identifier || t == Tok_Integer || t == Tok_Real || t == Tok_Bit_String || t == Tok_Integer_Letter ||
         (t >= Tok_Mod && t <= Tok_Onehot0) || t == Tok_Character;
}

// Writes VHDL text: one line box per line, two columns per block level, single blanks
// between tokens where needed.
class Text_Ctxt : public Disp_Ctxt {
 public:
  // Only a reference to OUT is kept, so the caller's string must outlive the context.
  explicit Text_Ctxt(std::string& out) : out_(out) {}
  void Open_Line() override {
    // Line boxes nest: only the outermost Open_Line starts a line, so inner open and close pairs
    // never break it.
    if (hnum_++ == 0) {
      Start_Line();
    }
  }
  void Close_Line() override {
    // The line ends only when the outermost box closes.
    if (--hnum_ == 0) End_Line();
  }
  // VNUM_ is the block depth and becomes two spaces per level at line start. A block must
  // therefore be opened before the lines it indents begin.
  void Open_Block() override { vnum_++; }
  void Close_Block() override { vnum_--; }
  // Alignment points are ignored here, so aligned declarations print with single blanks.
  void Align_Point(int) override {}
  void Put_Token(Token_Type tok) override {
    Before(tok);
    out_ += Tokens::Image(tok);
    prev_ = tok;
  }
  // Spacing is decided by the literal's token kind; the characters then follow raw through
  // Put_Literal_Char. PREV_ takes the literal's kind so that the next token is spaced against it.
  void Open_Literal(Token_Type tok) override {
    Before(tok);
    prev_ = tok;
  }
  void Put_Literal_Char(char c) override { out_ += c; }
  void Close_Literal() override {}

 private:
  void Start_Line() {
    // Starting a line in the middle of one ends that line first. PREV_ is set to Tok_Newline so
    // the first token gets no leading blank.
    if (!at_bol_) End_Line();
    out_.append(static_cast<std::size_t>(2 * vnum_), ' ');
    at_bol_ = false;
    prev_ = Tok_Newline;
  }
  void End_Line() {
    out_ += '\n';
    at_bol_ = true;
  }
  void Before(Token_Type tok) {
    // A token that arrives after a line has ended, with no Open_Line, still starts an indented
    // line here.
    if (at_bol_) Start_Line();
    if (prev_ != Tok_Newline && Need_Space(tok, prev_)) out_ += ' ';
  }
  std::string& out_;
  int hnum_ = 0;
  int vnum_ = 0;
  bool at_bol_ = true;
  Token_Type prev_ = Tok_Newline;
};

}  // namespace

// Two words always get a blank, as in "end if". Closing punctuation, ".", and "'" never do. "("
// sticks to a name, tick, string, character or parenthesis, as in "f(" or "))". Nothing follows
// "(", ".", "'", "[" or "<<" directly. Anything else gets a blank, so "a + b" is spaced on both
// sides.
bool Need_Space(Token_Type tok, Token_Type prev) {
  if (prev == Tok_Newline) return false;
  if (Is_Word(prev) && Is_Word(tok)) return true;
  switch (tok) {
    case Tok_Right_Paren: case Tok_Comma: case Tok_Semi_Colon: case Tok_Dot: case Tok_Tick:
    case Tok_Right_Bracket:
      return false;
    case Tok_Left_Paren:
      return !(prev == Tok_Identifier || prev == Tok_Tick || prev == Tok_String || prev == Tok_Left_Paren ||
               prev == Tok_Character || prev == Tok_Right_Paren);
    case Tok_Left_Bracket:
      return !(prev == Tok_Identifier || prev == Tok_String);
    default:
      break;
  }
  switch (prev) {
    case Tok_Left_Paren: case Tok_Dot: case Tok_Tick: case Tok_Left_Bracket: case Tok_Double_Less:
      return false;
    default:
      break;
  }
  // Unary signs stay next to their operand only when nothing could merge.
  if (prev == Tok_Minus && tok == Tok_Minus) return true;
  return true;
}

namespace Detail {

void Printer::Label(Iir s) {
  // Only a labelled statement prints "lbl :"; a label of Null_Identifier prints nothing.
  if (Get_Label(s) != Types::Null_Identifier) {
    Ident(Get_Label(s));
    Tok(Tok_Colon);
  }
}

void Printer::End_Label(Iir s) {
  // The label is repeated after "end" only when the source had it there.
  if (Get_End_Has_Identifier(s)) Ident(Get_Label(s));
}

void Printer::Context_Items(Iir chain) {
  for (Iir c = chain; c != Null_Iir;) {
    switch (Get_Kind(c)) {
      case Iir_Kind_Library_Clause: {
        Line_Start();
        Tok(Tok_Library);
        // Consecutive library clauses of one list print as "library a, b;". The loop moves C
        // itself, so the "continue" below skips the shared Get_Chain that would pass over the next
        // item.
        for (;;) {
          Ident(Get_Identifier(c));
          const bool more = Get_Has_Identifier_List(c);
          c = Get_Chain(c);
          if (!more || c == Null_Iir) break;
          Tok(Tok_Comma);
        }
        Tok(Tok_Semi_Colon);
        Line_End();
        continue;
      }
      case Iir_Kind_Use_Clause:
        // Use clauses are printed by Declaration, which also walks their use-clause chain.
        Declaration(c);
        break;
      case Iir_Kind_Context_Reference:
        Line_Start();
        Tok(Tok_Context);
        // Further references of one "context a, b;" clause are reached through the
        // context-reference chain, not the item chain.
        for (Iir r = c; r != Null_Iir; r = Get_Context_Reference_Chain(r)) {
          if (r != c) Tok(Tok_Comma);
          Expr(Get_Selected_Name(r));
        }
        Tok(Tok_Semi_Colon);
        Line_End();
        break;
      default:
        break;
    }
    c = Get_Chain(c);
  }
}

void Printer::Interface_Clause(Token_Type word, Iir chain) {
  Line_Start();
  Tok(word);
  Tok(Tok_Left_Paren);
  Interfaces(chain);
  Tok(Tok_Right_Paren);
  Tok(Tok_Semi_Colon);
  Line_End();
}

void Printer::Interfaces(Iir chain) {
  bool first_group = true;
  for (Iir n = chain; n != Null_Iir;) {
    // Groups are separated by ";". A group is one interface, or one identifier list such as "a, b
    // : in bit".
    if (!first_group) Tok(Tok_Semi_Colon);
    first_group = false;
    const Iir_Kind k = Get_Kind(n);
    switch (k) {
      case Iir_Kind_Interface_Type_Declaration:
        Tok(Tok_Type);
        Ident(Get_Identifier(n));
        n = Get_Chain(n);
        continue;
      case Iir_Kind_Interface_Package_Declaration:
        Tok(Tok_Package);
        Ident(Get_Identifier(n));
        Tok(Tok_Is);
        Tok(Tok_New);
        Expr(Get_Uninstantiated_Package_Name(n));
        Tok(Tok_Generic);
        Tok(Tok_Map);
        Tok(Tok_Left_Paren);
        // The open flag prints "<>". With no generic map chain the map is "default"; otherwise the
        // associations are printed.
        if (Get_Open_Flag(n))
          Tok(Tok_Box);
        else if (Get_Generic_Map_Aspect_Chain(n) == Null_Iir)
          Tok(Tok_Default);
        else
          Assocs(Get_Generic_Map_Aspect_Chain(n));
        Tok(Tok_Right_Paren);
        n = Get_Chain(n);
        continue;
      case Iir_Kind_Interface_Function_Declaration:
      case Iir_Kind_Interface_Procedure_Declaration:
        Subprogram_Spec(n);
        if (Get_Open_Flag(n)) {
          Tok(Tok_Is);
          Tok(Tok_Box);
        } else if (Get_Default_Subprogram(n) != Null_Iir) {
          Tok(Tok_Is);
          Expr(Get_Default_Subprogram(n));
        }
        n = Get_Chain(n);
        continue;
      default:
        break;
    }
    // The class word appears only when it was written in the source.
    if (Get_Has_Class(n)) {
      switch (k) {
        case Iir_Kind_Interface_Constant_Declaration: Tok(Tok_Constant); break;
        case Iir_Kind_Interface_Signal_Declaration: Tok(Tok_Signal); break;
        case Iir_Kind_Interface_Variable_Declaration: Tok(Tok_Variable); break;
        case Iir_Kind_Interface_File_Declaration: Tok(Tok_File); break;
        case Iir_Kind_Interface_Terminal_Declaration: Tok(Tok_Terminal); break;
        case Iir_Kind_Interface_Quantity_Declaration: Tok(Tok_Quantity); break;
        default: break;
      }
    }
    // LAST ends at the final node of the identifier-list group. Mode, subtype, kind and default
    // are read from it, and N later jumps past it.
    Iir last = n;
    for (;;) {
      Ident(Get_Identifier(last));
      if (!Get_Has_Identifier_List(last) || Get_Chain(last) == Null_Iir) break;
      Tok(Tok_Comma);
      last = Get_Chain(last);
    }
    Tok(Tok_Colon);
    if (k == Iir_Kind_Interface_Terminal_Declaration) {
      Subtype_Indication(Get_Subnature_Indication(n));
    } else {
      if (Get_Has_Mode(last)) {
        // The table is indexed by Get_Mode's value: 1 is linkage, 2 buffer, 3 out, 4 inout and 5
        // in. That order must match the mode enumeration.
        static const Token_Type modes[] = {Tok_Invalid, Tok_Linkage, Tok_Buffer, Tok_Out, Tok_Inout, Tok_In};
        Tok(modes[Get_Mode(last)]);
      }
      Subtype_Indication(Get_Subtype_Indication(last));
      if (k == Iir_Kind_Interface_Signal_Declaration && Get_Guarded_Signal_Flag(last))
        Tok(Get_Signal_Kind(last) == Iir_Bus_Kind ? Tok_Bus : Tok_Register);
      if (Get_Default_Value(last) != Null_Iir) {
        Tok(Tok_Assign);
        Expr(Get_Default_Value(last));
      }
    }
    n = Get_Chain(last);
  }
}

void Printer::Subprogram_Spec(Iir spec) {
  const Iir_Kind k = Get_Kind(spec);
  const bool is_func = k == Iir_Kind_Function_Declaration || k == Iir_Kind_Interface_Function_Declaration;
  // "pure" or "impure" is printed only when written in the source.
  if (is_func && Get_Has_Pure(spec)) Tok(Get_Pure_Flag(spec) ? Tok_Pure : Tok_Impure);
  Tok(is_func ? Tok_Function : Tok_Procedure);
  Designator(Get_Identifier(spec));
  // Only non-interface subprograms can print a generic clause here.
  if ((k == Iir_Kind_Function_Declaration || k == Iir_Kind_Procedure_Declaration) &&
      Get_Generic_Chain(spec) != Null_Iir) {
    Tok(Tok_Generic);
    Tok(Tok_Left_Paren);
    Interfaces(Get_Generic_Chain(spec));
    Tok(Tok_Right_Paren);
  }
  if (Get_Has_Parameter(spec)) Tok(Tok_Parameter);
  if (Get_Interface_Declaration_Chain(spec) != Null_Iir) {
    Tok(Tok_Left_Paren);
    Interfaces(Get_Interface_Declaration_Chain(spec));
    Tok(Tok_Right_Paren);
  }
  if (is_func) {
    Tok(Tok_Return);
    // "return r of t" is printed when a function declaration names its return identifier.
    if (k == Iir_Kind_Function_Declaration && Get_Return_Identifier(spec) != Null_Iir) {
      Expr(Get_Return_Identifier(spec));
      Tok(Tok_Of);
    }
    // The written return type mark is preferred. Failing that, a function declaration prints its
    // analysed return type through Type_Name.
    if (Get_Return_Type_Mark(spec) != Null_Iir)
      Expr(Get_Return_Type_Mark(spec));
    else if (k == Iir_Kind_Function_Declaration && Get_Return_Type(spec) != Null_Iir)
      Type_Name(Get_Return_Type(spec));
  }
}

// The units of a physical type, one per line, then "end units"; the primary unit has no
// value (an analysed primary unit carries 1 of itself, which is not written).
void Printer::Units(Iir decl, Iir def) {
  C.Open_Block();
  Iir primary = Get_Unit_Chain(def);
  for (Iir u = primary; u != Null_Iir; u = Get_Chain(u)) {
    Line_Start();
    Ident(Get_Identifier(u));
    // The primary unit is recognised by node identity with the first unit of the chain.
    if (u != primary && Get_Physical_Literal(u) != Null_Iir) {
      Tok(Tok_Equal);
      Expr(Get_Physical_Literal(u));
    }
    Tok(Tok_Semi_Colon);
    Line_End();
  }
  C.Close_Block();
  Line_Start();
  Tok(Tok_End);
  Tok(Tok_Units);
  if (Get_End_Has_Identifier(def)) Ident(Get_Identifier(decl));
}

void Printer::Type_Name(Iir atype) {
  // A declared type prints as its declarator's name; an anonymous one falls back to its subtype
  // indication.
  Iir decl = Get_Type_Declarator(atype);
  if (decl != Null_Iir)
    Ident(Get_Identifier(decl));
  else
    Subtype_Indication(atype);
}

// A type declared with a range or units: its type is anonymous, its range is that of the
// subtype declared under the same name.
void Printer::Anonymous_Type(Iir d) {
  Iir def = Get_Type_Definition(d);
  Iir sub = Get_Subtype_Definition(d);
  Line_Start();
  Tok(Tok_Type);
  Ident(Get_Identifier(d));
  Tok(Tok_Is);
  // Array kinds print their own definition. Integer and floating types print the range of the
  // subtype declared under the same name, or nothing after "is" if that subtype has no range.
  switch (Get_Kind(def)) {
    case Iir_Kind_Array_Type_Definition:
    case Iir_Kind_Array_Subtype_Definition:
      Type_Definition(d, def);
      break;
    case Iir_Kind_Integer_Type_Definition:
    case Iir_Kind_Floating_Type_Definition:
      if (sub != Null_Iir && Get_Range_Constraint(sub) != Null_Iir) {
        Tok(Tok_Range);
        Expr(Get_Range_Constraint(sub));
      }
      break;
    case Iir_Kind_Physical_Type_Definition: {
      if (sub != Null_Iir && Get_Range_Constraint(sub) != Null_Iir) {
        Tok(Tok_Range);
        Expr(Get_Range_Constraint(sub));
      }
      // Physical: "range ... units" ends the line, and Units then indents the unit lines and
      // writes "end units [name]" before the ";" below.
      Tok(Tok_Units);
      Line_End();
      Units(d, def);
      break;
    }
    default:
      Type_Definition(d, def);
      break;
  }
  Tok(Tok_Semi_Colon);
  Line_End();
}

void Printer::Record_Elements(Iir decl, Iir def) {
  // Record nature definitions share this layout, with subnature indications in place of subtypes.
  const bool nature = Get_Kind(def) == Iir_Kind_Record_Nature_Definition;
  Tok(Tok_Record);
  Line_End();
  C.Open_Block();
  const Iir_Flist l = Get_Elements_Declaration_List(def);
  for (std::int32_t i = 0; i < Flists::Length(l); i++) {
    Line_Start();
    Iir el = Flists::Get_Nth_Element(l, i);
    for (;;) {
      Ident(Get_Identifier(el));
      if (!Get_Has_Identifier_List(el) || i + 1 >= Flists::Length(l)) break;
      Tok(Tok_Comma);
      el = Flists::Get_Nth_Element(l, ++i);
    }
    Tok(Tok_Colon);
    if (nature)
      Expr(Get_Subnature_Indication(el));
    else
      Subtype_Indication(Get_Subtype_Indication(el));
    Tok(Tok_Semi_Colon);
    Line_End();
  }
  C.Close_Block();
  Line_Start();
  Tok(Tok_End);
  Tok(Tok_Record);
  if (Get_End_Has_Identifier(def)) Ident(Get_Identifier(decl));
}

void Printer::Type_Definition(Iir decl, Iir def) {
  switch (Get_Kind(def)) {
    case Iir_Kind_Enumeration_Type_Definition: {
      const Iir_Flist l = Get_Enumeration_Literal_List(def);
      Tok(Tok_Left_Paren);
      for (std::int32_t i = 0; i < Flists::Length(l); i++) {
        if (i > 0) Tok(Tok_Comma);
        // Each enumeration literal is printed through Name_Or_Char.
        Name_Or_Char(Get_Identifier(Flists::Get_Nth_Element(l, i)));
      }
      Tok(Tok_Right_Paren);
      return;
    }
    case Iir_Kind_Integer_Subtype_Definition:
      Tok(Tok_Range);
      Expr(Get_Range_Constraint(def));
      return;
    case Iir_Kind_Physical_Type_Definition: {
      Tok(Tok_Range);
      Expr(Get_Range_Constraint(def));
      // The "units" line is indented one block deeper, and Units opens one more block, so the unit
      // lines sit two levels deeper than "type".
      Line_End();
      C.Open_Block();
      Line_Start();
      Tok(Tok_Units);
      Line_End();
      Units(decl, def);
      C.Close_Block();
      return;
    }
    case Iir_Kind_Array_Type_Definition: {
      Tok(Tok_Array);
      Tok(Tok_Left_Paren);
      const Iir_Flist l = Get_Index_Subtype_Definition_List(def);
      for (std::int32_t i = 0; i < Flists::Length(l); i++) {
        if (i > 0) Tok(Tok_Comma);
        Discrete_Range(Flists::Get_Nth_Element(l, i));
        // An unconstrained array prints "range <>" after every index, as in "array (natural range
        // <>) of bit".
        if (!Get_Index_Constraint_Flag(def)) {
          Tok(Tok_Range);
          Tok(Tok_Box);
        }
      }
      Tok(Tok_Right_Paren);
      Tok(Tok_Of);
      Subtype_Indication(Get_Element_Subtype_Indication(def));
      return;
    }
    case Iir_Kind_Record_Type_Definition: {
      Record_Elements(decl, def);
      return;
    }
    case Iir_Kind_Access_Type_Definition:
      Tok(Tok_Access);
      Subtype_Indication(Get_Designated_Subtype_Indication(def));
      return;
    case Iir_Kind_File_Type_Definition:
      Tok(Tok_File);
      Tok(Tok_Of);
      Expr(Get_File_Type_Mark(def));
      return;
    case Iir_Kind_Protected_Type_Declaration:
      Tok(Tok_Protected);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(def));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Protected);
      if (Get_End_Has_Identifier(def)) Ident(Get_Identifier(decl));
      return;
    // Other definition kinds print nothing here.
    default:
      return;
  }
}

void Printer::Map_Aspects(Iir generics, Iir ports) {
  // Each map is printed only when its chain is non-null, so either or both can be missing.
  if (generics != Null_Iir) {
    Tok(Tok_Generic);
    Tok(Tok_Map);
    Assocs_In_Parens(generics);
  }
  if (ports != Null_Iir) {
    Tok(Tok_Port);
    Tok(Tok_Map);
    Assocs_In_Parens(ports);
  }
}

void Printer::Entity_Aspect(Iir ea) {
  // The forms are "entity work.e(arch)", "configuration c" and "open". Any other node prints as an
  // expression.
  switch (Get_Kind(ea)) {
    case Iir_Kind_Entity_Aspect_Entity:
      Tok(Tok_Entity);
      Expr(Get_Entity_Name(ea));
      if (Get_Architecture(ea) != Null_Iir) {
        Tok(Tok_Left_Paren);
        Expr(Get_Architecture(ea));
        Tok(Tok_Right_Paren);
      }
      return;
    case Iir_Kind_Entity_Aspect_Configuration:
      Tok(Tok_Configuration);
      Expr(Get_Configuration_Name(ea));
      return;
    case Iir_Kind_Entity_Aspect_Open:
      Tok(Tok_Open);
      return;
    default:
      Expr(ea);
  }
}

void Printer::Binding(Iir bi) {
  // A null binding prints nothing. Otherwise "use ..." is followed by the generic and port maps
  // that exist.
  if (bi == Null_Iir) return;
  if (Get_Entity_Aspect(bi) != Null_Iir) {
    Tok(Tok_Use);
    Entity_Aspect(Get_Entity_Aspect(bi));
  }
  Map_Aspects(Get_Generic_Map_Aspect_Chain(bi), Get_Port_Map_Aspect_Chain(bi));
}

void Printer::Instantiation_List(Iir_Flist l) {
  // The flists Others and All are sentinel values, checked before L is read as a list.
  if (l == Iir_Flist_Others) {
    Tok(Tok_Others);
  } else if (l == Iir_Flist_All) {
    Tok(Tok_All);
  } else {
    for (std::int32_t i = 0; i < Flists::Length(l); i++) {
      if (i > 0) Tok(Tok_Comma);
      Expr(Flists::Get_Nth_Element(l, i));
    }
  }
}

// Nested block configurations recurse. Each component configuration prints "for u1 : comp", an
// optional binding ending in ";", an optional nested block configuration, and "end for;".
void Printer::Block_Configuration(Iir bc) {
  if (bc == Null_Iir) return;
  Line_Start();
  Tok(Tok_For);
  Expr(Get_Block_Specification(bc));
  Line_End();
  C.Open_Block();
  Declarations(Get_Declaration_Chain(bc));
  for (Iir item = Get_Configuration_Item_Chain(bc); item != Null_Iir; item = Get_Chain(item)) {
    if (Get_Kind(item) == Iir_Kind_Block_Configuration) {
      Block_Configuration(item);
      continue;
    }
    Line_Start();
    Tok(Tok_For);
    Instantiation_List(Get_Instantiation_List(item));
    Tok(Tok_Colon);
    Expr(Get_Component_Name(item));
    Line_End();
    C.Open_Block();
    if (Get_Binding_Indication(item) != Null_Iir) {
      Line_Start();
      Binding(Get_Binding_Indication(item));
      Tok(Tok_Semi_Colon);
      Line_End();
    }
    Block_Configuration(Get_Block_Configuration(item));
    C.Close_Block();
    Line_Start();
    Tok(Tok_End);
    Tok(Tok_For);
    Tok(Tok_Semi_Colon);
    Line_End();
  }
  C.Close_Block();
  Line_Start();
  Tok(Tok_End);
  Tok(Tok_For);
  Tok(Tok_Semi_Colon);
  Line_End();
}

void Printer::Declarations(Iir chain) {
  for (Iir d = chain; d != Null_Iir;) {
    Declaration(d);
    // Objects declared in one list print together.
    const Iir_Kind k = Get_Kind(d);
    // Declaration has already printed the whole identifier-list group, so D skips to the group's
    // last node before moving on.
    if (k == Iir_Kind_Signal_Declaration || k == Iir_Kind_Variable_Declaration ||
        k == Iir_Kind_Constant_Declaration || k == Iir_Kind_File_Declaration ||
        k == Iir_Kind_Terminal_Declaration || k == Iir_Kind_Free_Quantity_Declaration ||
        k == Iir_Kind_Spectrum_Quantity_Declaration || k == Iir_Kind_Noise_Quantity_Declaration ||
        k == Iir_Kind_Across_Quantity_Declaration || k == Iir_Kind_Through_Quantity_Declaration) {
      while (Get_Has_Identifier_List(d) && Get_Chain(d) != Null_Iir) d = Get_Chain(d);
    }
    d = Get_Chain(d);
  }
}

void Printer::Declaration(Iir d) {
  const Iir_Kind k = Get_Kind(d);
  switch (k) {
    case Iir_Kind_Use_Clause:
      Line_Start();
      Tok(Tok_Use);
      for (Iir u = d; u != Null_Iir; u = Get_Use_Clause_Chain(u)) {
        if (u != d) Tok(Tok_Comma);
        Expr(Get_Selected_Name(u));
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Type_Declaration: {
      Line_Start();
      Tok(Tok_Type);
      Ident(Get_Identifier(d));
      Iir def = Get_Type_Definition(d);
      // An incomplete type has no definition and prints as "type t;".
      if (def != Null_Iir) {
        Tok(Tok_Is);
        Type_Definition(d, def);
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Protected_Type_Body:
      Line_Start();
      Tok(Tok_Type);
      Ident(Get_Identifier(d));
      Tok(Tok_Is);
      Tok(Tok_Protected);
      Tok(Tok_Body);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(d));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      Tok(Tok_Protected);
      Tok(Tok_Body);
      if (Get_End_Has_Identifier(d)) Ident(Get_Identifier(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Anonymous_Type_Declaration:
      Anonymous_Type(d);
      return;
    case Iir_Kind_Subtype_Declaration: {
      // The subtype a type declaration declares under its own name is not printed again.
      Iir base = Get_Type(d) != Null_Iir ? Vhdl::Utils::Get_Base_Type(Get_Type(d)) : Null_Iir;
      if (base != Null_Iir && Get_Type_Declarator(base) != Null_Iir &&
          Get_Identifier(Get_Type_Declarator(base)) == Get_Identifier(d))
        return;
    }
      Line_Start();
      Tok(Tok_Subtype);
      Ident(Get_Identifier(d));
      Tok(Tok_Is);
      Subtype_Indication(Get_Subtype_Indication(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Signal_Declaration: case Iir_Kind_Variable_Declaration: case Iir_Kind_Constant_Declaration:
    case Iir_Kind_File_Declaration: {
      Line_Start();
      if (k == Iir_Kind_Variable_Declaration && Get_Shared_Flag(d)) Tok(Tok_Shared);
      Tok(k == Iir_Kind_Signal_Declaration     ? Tok_Signal
          : k == Iir_Kind_Variable_Declaration ? Tok_Variable
          : k == Iir_Kind_Constant_Declaration ? Tok_Constant
                                               : Tok_File);
      Iir last = d;
      for (;;) {
        Ident(Get_Identifier(last));
        if (!Get_Has_Identifier_List(last) || Get_Chain(last) == Null_Iir) break;
        Tok(Tok_Comma);
        last = Get_Chain(last);
      }
      // Align_Point 1 marks the ":" and 2 marks the ":="; Text_Ctxt ignores both.
      C.Align_Point(1);
      Tok(Tok_Colon);
      Subtype_Indication(Get_Subtype_Indication(last));
      if (k == Iir_Kind_Signal_Declaration && Get_Guarded_Signal_Flag(last))
        Tok(Get_Signal_Kind(last) == Iir_Bus_Kind ? Tok_Bus : Tok_Register);
      // A file declaration prints "open kind" and then "is [in|out] name". Any mode other than out
      // prints as "in".
      if (k == Iir_Kind_File_Declaration) {
        if (Get_File_Open_Kind(last) != Null_Iir) {
          Tok(Tok_Open);
          Expr(Get_File_Open_Kind(last));
        }
        if (Get_File_Logical_Name(last) != Null_Iir) {
          Tok(Tok_Is);
          if (Get_Has_Mode(last)) Tok(Get_Mode(last) == Iir_Out_Mode ? Tok_Out : Tok_In);
          Expr(Get_File_Logical_Name(last));
        }
      } else if (Get_Default_Value(last) != Null_Iir) {
        C.Align_Point(2);
        Tok(Tok_Assign);
        Expr(Get_Default_Value(last));
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Object_Alias_Declaration:
    case Iir_Kind_Non_Object_Alias_Declaration:
      Line_Start();
      Tok(Tok_Alias);
      Designator(Get_Identifier(d));
      // Only an object alias can have a subtype, and only a non-object alias a signature.
      if (k == Iir_Kind_Object_Alias_Declaration && Get_Subtype_Indication(d) != Null_Iir) {
        Tok(Tok_Colon);
        Subtype_Indication(Get_Subtype_Indication(d));
      }
      Tok(Tok_Is);
      Expr(Get_Name(d));
      if (k == Iir_Kind_Non_Object_Alias_Declaration && Get_Alias_Signature(d) != Null_Iir)
        Expr(Get_Alias_Signature(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Attribute_Declaration:
      Line_Start();
      Tok(Tok_Attribute);
      Ident(Get_Identifier(d));
      Tok(Tok_Colon);
      Expr(Get_Type_Mark(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Attribute_Specification:
      Line_Start();
      Tok(Tok_Attribute);
      Expr(Get_Attribute_Designator(d));
      Tok(Tok_Of);
      Instantiation_List(Get_Entity_Name_List(d));
      Tok(Tok_Colon);
      Tok(Get_Entity_Class(d));
      Tok(Tok_Is);
      Expr(Get_Expression(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Component_Declaration:
      Line_Start();
      Tok(Tok_Component);
      Ident(Get_Identifier(d));
      // "is" after the component name is printed only when written in the source.
      if (Get_Has_Is(d)) Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      if (Get_Generic_Chain(d) != Null_Iir) Interface_Clause(Tok_Generic, Get_Generic_Chain(d));
      if (Get_Port_Chain(d) != Null_Iir) Interface_Clause(Tok_Port, Get_Port_Chain(d));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(d)) Tok(Tok_Component);
      if (Get_End_Has_Identifier(d)) Ident(Get_Identifier(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Procedure_Declaration: {
      // Operations the language declares are not printed; NOW of package STANDARD is.
      if (Vhdl::Utils::Is_Implicit_Subprogram(d) && Get_Implicit_Definition(d) != Iir_Predefined_Now_Function)
        return;
      Line_Start();
      Subprogram_Spec(d);
      // A declaration with a body prints the whole subprogram: "is", declarations, "begin",
      // statements, then "end [function|procedure] [name];".
      Iir body = Get_Subprogram_Body(d);
      if (body == Null_Iir) {
        Tok(Tok_Semi_Colon);
        Line_End();
        return;
      }
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(body));
      C.Close_Block();
      Line_Start();
      Tok(Tok_Begin);
      Line_End();
      C.Open_Block();
      Sequential_Statements(Get_Sequential_Statement_Chain(body));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(body)) Tok(k == Iir_Kind_Function_Declaration ? Tok_Function : Tok_Procedure);
      if (Get_End_Has_Identifier(body)) Designator(Get_Identifier(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Function_Body:
    case Iir_Kind_Procedure_Body:
      // Bodies are skipped here because their declaration already printed them through
      // Get_Subprogram_Body.
      return;  // printed with its specification
    case Iir_Kind_Function_Instantiation_Declaration:
    case Iir_Kind_Procedure_Instantiation_Declaration:
      Line_Start();
      Tok(k == Iir_Kind_Function_Instantiation_Declaration ? Tok_Function : Tok_Procedure);
      Designator(Get_Identifier(d));
      Tok(Tok_Is);
      Tok(Tok_New);
      Expr(Get_Uninstantiated_Subprogram_Name(d));
      Map_Aspects(Get_Generic_Map_Aspect_Chain(d), Null_Iir);
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Package_Declaration:
    case Iir_Kind_Package_Body:
    case Iir_Kind_Package_Instantiation_Declaration:
      Design_Unit(d);
      return;
    case Iir_Kind_Group_Template_Declaration:
      Line_Start();
      Tok(Tok_Group);
      Ident(Get_Identifier(d));
      Tok(Tok_Is);
      Tok(Tok_Left_Paren);
      for (Iir e = Get_Entity_Class_Entry_Chain(d); e != Null_Iir; e = Get_Chain(e)) {
        // A comma goes before every entry except the first and except "<>" entries, so "signal"
        // followed by "<>" prints "(signal <>)".
        if (e != Get_Entity_Class_Entry_Chain(d) && Get_Entity_Class(e) != Tok_Box) Tok(Tok_Comma);
        Tok(Get_Entity_Class(e));
      }
      Tok(Tok_Right_Paren);
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Group_Declaration:
      Line_Start();
      Tok(Tok_Group);
      Ident(Get_Identifier(d));
      Tok(Tok_Colon);
      Expr(Get_Group_Template_Name(d));
      Tok(Tok_Left_Paren);
      Instantiation_List(Get_Group_Constituent_List(d));
      Tok(Tok_Right_Paren);
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Disconnection_Specification:
      Line_Start();
      Tok(Tok_Disconnect);
      Instantiation_List(Get_Signal_List(d));
      Tok(Tok_Colon);
      Expr(Get_Type_Mark(d));
      Tok(Tok_After);
      Expr(Get_Expression(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Terminal_Declaration:
    case Iir_Kind_Free_Quantity_Declaration:
    case Iir_Kind_Spectrum_Quantity_Declaration:
    case Iir_Kind_Noise_Quantity_Declaration: {
      // What the declaration gives once is on its first node.
      Line_Start();
      Tok(k == Iir_Kind_Terminal_Declaration ? Tok_Terminal : Tok_Quantity);
      Iir last = d;
      for (;;) {
        Ident(Get_Identifier(last));
        if (!Get_Has_Identifier_List(last) || Get_Chain(last) == Null_Iir) break;
        Tok(Tok_Comma);
        last = Get_Chain(last);
      }
      Tok(Tok_Colon);
      if (k == Iir_Kind_Terminal_Declaration) {
        Subtype_Indication(Get_Subnature_Indication(d));
      } else {
        Subtype_Indication(Get_Subtype_Indication(d));
        if (k == Iir_Kind_Spectrum_Quantity_Declaration) {
          Tok(Tok_Spectrum);
          Expr(Get_Magnitude_Expression(d));
          Tok(Tok_Comma);
          Expr(Get_Phase_Expression(d));
        } else if (k == Iir_Kind_Noise_Quantity_Declaration) {
          Tok(Tok_Noise);
          Expr(Get_Power_Expression(d));
        } else if (Get_Default_Value(d) != Null_Iir) {
          Tok(Tok_Assign);
          Expr(Get_Default_Value(d));
        }
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Across_Quantity_Declaration:
    case Iir_Kind_Through_Quantity_Declaration: {
      Line_Start();
      Tok(Tok_Quantity);
      Iir q = d;
      for (;;) {
        Ident(Get_Identifier(q));
        // Names of one kind are joined by commas. When the kind changes, the tolerance, the
        // default and "across" or "through" come first. For v (across) followed by i (through)
        // this prints "v across i through" and then the terminals.
        Iir next = Get_Has_Identifier_List(q) ? Get_Chain(q) : Null_Iir;
        if (next != Null_Iir && Get_Kind(next) == Get_Kind(q)) {
          Tok(Tok_Comma);
          q = next;
          continue;
        }
        if (Get_Tolerance(q) != Null_Iir) {
          Tok(Tok_Tolerance);
          Expr(Get_Tolerance(q));
        }
        if (Get_Default_Value(q) != Null_Iir) {
          Tok(Tok_Assign);
          Expr(Get_Default_Value(q));
        }
        Tok(Get_Kind(q) == Iir_Kind_Across_Quantity_Declaration ? Tok_Across : Tok_Through);
        if (next == Null_Iir) break;
        q = next;
      }
      Expr(Get_Plus_Terminal_Name(d));
      if (Get_Minus_Terminal_Name(d) != Null_Iir) {
        Tok(Tok_To);
        Expr(Get_Minus_Terminal_Name(d));
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Nature_Declaration: {
      Line_Start();
      Tok(Tok_Nature);
      Ident(Get_Identifier(d));
      Tok(Tok_Is);
      Iir def = Get_Nature_Definition(d);
      if (def != Null_Iir) {
        switch (Get_Kind(def)) {
          case Iir_Kind_Scalar_Nature_Definition:
            Expr(Get_Across_Type_Mark(def));
            Tok(Tok_Across);
            Expr(Get_Through_Type_Mark(def));
            Tok(Tok_Through);
            if (Get_Reference(def) != Null_Iir) {
              Ident(Get_Identifier(Get_Reference(def)));
              Tok(Tok_Reference);
            }
            break;
          case Iir_Kind_Array_Nature_Definition:
          case Iir_Kind_Array_Subnature_Definition: {
            // An array nature definition prints "range <>" for each index and its element
            // subnature. An array subnature prints its index constraints and its element
            // constraint.
            const bool open = Get_Kind(def) == Iir_Kind_Array_Nature_Definition;
            const Iir_Flist l = open ? Get_Index_Subtype_Definition_List(def) : Get_Index_Constraint_List(def);
            Tok(Tok_Array);
            Tok(Tok_Left_Paren);
            for (std::int32_t i = 0; i < Flists::Length(l); i++) {
              if (i > 0) Tok(Tok_Comma);
              Discrete_Range(Flists::Get_Nth_Element(l, i));
              if (open) {
                Tok(Tok_Range);
                Tok(Tok_Box);
              }
            }
            Tok(Tok_Right_Paren);
            Tok(Tok_Of);
            Expr(open ? Get_Element_Subnature_Indication(def) : Get_Array_Element_Constraint(def));
            break;
          }
          case Iir_Kind_Record_Nature_Definition: {
            Record_Elements(d, def);
            break;
          }
          default:
            break;
        }
      }
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    }
    case Iir_Kind_Step_Limit_Specification:
      Line_Start();
      Tok(Tok_Limit);
      Instantiation_List(Get_Quantity_List(d));
      Tok(Tok_Colon);
      Expr(Get_Type_Mark(d));
      Tok(Tok_With);
      Expr(Get_Expression(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Subnature_Declaration:
      Line_Start();
      Tok(Tok_Subnature);
      Ident(Get_Identifier(d));
      Tok(Tok_Is);
      Subtype_Indication(Get_Subnature_Indication(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      return;
    case Iir_Kind_Configuration_Specification:
      Line_Start();
      Tok(Tok_For);
      Instantiation_List(Get_Instantiation_List(d));
      Tok(Tok_Colon);
      Expr(Get_Component_Name(d));
      Binding(Get_Binding_Indication(d));
      Tok(Tok_Semi_Colon);
      Line_End();
      // "end for;" is printed only when the specification had it.
      if (Get_Has_End(d)) {
        Line_Start();
        Tok(Tok_End);
        Tok(Tok_For);
        Tok(Tok_Semi_Colon);
        Line_End();
      }
      return;
    default:
      return;
  }
}

void Printer::Design_Unit(Iir unit) {
  switch (Get_Kind(unit)) {
    case Iir_Kind_Design_Unit:
      // A design unit prints its context items and then its library unit, through the same
      // function.
      Context_Items(Get_Context_Items(unit));
      if (Get_Library_Unit(unit) != Null_Iir) Design_Unit(Get_Library_Unit(unit));
      return;
    case Iir_Kind_Entity_Declaration:
      Line_Start();
      Tok(Tok_Entity);
      Ident(Get_Identifier(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      if (Get_Generic_Chain(unit) != Null_Iir) Interface_Clause(Tok_Generic, Get_Generic_Chain(unit));
      if (Get_Port_Chain(unit) != Null_Iir) Interface_Clause(Tok_Port, Get_Port_Chain(unit));
      Declarations(Get_Declaration_Chain(unit));
      C.Close_Block();
      if (Get_Has_Begin(unit)) {
        Line_Start();
        Tok(Tok_Begin);
        Line_End();
        C.Open_Block();
        Concurrent_Statements(Get_Concurrent_Statement_Chain(unit));
        C.Close_Block();
      }
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) Tok(Tok_Entity);
      break;
    case Iir_Kind_Architecture_Body:
      Line_Start();
      Tok(Tok_Architecture);
      Ident(Get_Identifier(unit));
      Tok(Tok_Of);
      Expr(Get_Entity_Name(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_Begin);
      Line_End();
      C.Open_Block();
      Concurrent_Statements(Get_Concurrent_Statement_Chain(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) Tok(Tok_Architecture);
      break;
    case Iir_Kind_Package_Declaration: {
      Line_Start();
      Tok(Tok_Package);
      Ident(Get_Identifier(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Iir hdr = Get_Package_Header(unit);
      if (hdr != Null_Iir) {
        // A package header always prints its generic clause. A generic map follows on its own line
        // when present.
        Interface_Clause(Tok_Generic, Get_Generic_Chain(hdr));
        if (Get_Generic_Map_Aspect_Chain(hdr) != Null_Iir) {
          Line_Start();
          Map_Aspects(Get_Generic_Map_Aspect_Chain(hdr), Null_Iir);
          Tok(Tok_Semi_Colon);
          Line_End();
        }
      }
      Declarations(Get_Declaration_Chain(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) Tok(Tok_Package);
      break;
    }
    case Iir_Kind_Package_Body:
      Line_Start();
      Tok(Tok_Package);
      Tok(Tok_Body);
      Ident(Get_Identifier(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) {
        Tok(Tok_Package);
        Tok(Tok_Body);
      }
      break;
    case Iir_Kind_Package_Instantiation_Declaration:
      Line_Start();
      Tok(Tok_Package);
      Ident(Get_Identifier(unit));
      Tok(Tok_Is);
      Tok(Tok_New);
      Expr(Get_Uninstantiated_Package_Name(unit));
      Map_Aspects(Get_Generic_Map_Aspect_Chain(unit), Null_Iir);
      Tok(Tok_Semi_Colon);
      Line_End();
      // A package instantiation writes its own ";" and returns, leaving out the shared end tail
      // below.
      return;
    case Iir_Kind_Configuration_Declaration:
      Line_Start();
      Tok(Tok_Configuration);
      Ident(Get_Identifier(unit));
      Tok(Tok_Of);
      Expr(Get_Entity_Name(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Declarations(Get_Declaration_Chain(unit));
      Block_Configuration(Get_Block_Configuration(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) Tok(Tok_Configuration);
      break;
    case Iir_Kind_Context_Declaration:
      Line_Start();
      Tok(Tok_Context);
      Ident(Get_Identifier(unit));
      Tok(Tok_Is);
      Line_End();
      C.Open_Block();
      Context_Items(Get_Context_Items(unit));
      C.Close_Block();
      Line_Start();
      Tok(Tok_End);
      if (Get_End_Has_Reserved_Id(unit)) Tok(Tok_Context);
      break;
    default:
      return;
  }
  // Every case that reaches here with "break" ends with the optional name and ";" after its "end"
  // and reserved word.
  if (Get_End_Has_Identifier(unit)) Ident(Get_Identifier(unit));
  Tok(Tok_Semi_Colon);
  Line_End();
}

}  // namespace Detail

void Disp_Vhdl(Disp_Ctxt& ctxt, Iir n) {
  Printer p{ctxt};
  // A null node prints nothing.
  if (n == Null_Iir) return;
  switch (Get_Kind(n)) {
    case Iir_Kind_Design_File:
      for (Iir u = Get_First_Design_Unit(n); u != Null_Iir; u = Get_Chain(u)) p.Design_Unit(u);
      return;
    case Iir_Kind_Design_Unit:
      p.Design_Unit(n);
      return;
    default:
      // Kinds from Entity_Declaration to Architecture_Body count as library units, which depends
      // on the node-kind enum's order. Any other node prints as an expression on a line of its
      // own.
      if (Get_Kind(n) >= Iir_Kind_Entity_Declaration && Get_Kind(n) <= Iir_Kind_Architecture_Body) {
        p.Design_Unit(n);
        return;
      }
      p.Line_Start();
      p.Expr(n);
      p.Line_End();
  }
}

std::string Disp_Vhdl_String(Iir n) {
  std::string out;
  // The text is built in OUT through a Text_Ctxt.
  Text_Ctxt ctxt(out);
  Disp_Vhdl(ctxt, n);
  return out;
}

void Disp_Vhdl(Iir n) {
  const std::string s = Disp_Vhdl_String(n);
  // The text is written unchanged to stdout, and the stream is not flushed here.
  std::fwrite(s.data(), 1, s.size(), stdout);
}

}  // namespace Vhdl::Prints
