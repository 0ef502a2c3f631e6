// Vhdl.Prints: identifiers, literals, names, expressions, choices, associations, ranges and
// subtype indications.

#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_prints_internal.h"

namespace Vhdl::Prints::Detail {

namespace {

// The token a predefined word is read as under the current standard, or Tok_Identifier.
Token_Type Word_Token(Types::Name_Id id) {
  // Ids outside this band always print as identifiers. Inside it, a word is reserved only from the
  // standard that the matching test names onward, and the last band only when Flag_Ams is set. A
  // reserved word becomes the token at a fixed offset below its id, so the cast relies on the word
  // order and the token order lining up.
  if (id < 257 || id > 384) return Tok_Identifier;
  const auto std = Flags::Vhdl_Std;
  const bool reserved = id <= 337 || (id <= 353 && std != Flags::Vhdl_87) || (id == 354 && std >= Flags::Vhdl_00) ||
                        (id <= 369 && id > 354 && std >= Flags::Vhdl_08) ||
                        (id <= 371 && id > 369 && std >= Flags::Vhdl_19) || (id > 371 && Flags::Flag_Ams);
  return reserved ? static_cast<Token_Type>(id - 192) : Tok_Identifier;
}

// Each literal reaches the context as one Open_Literal, then its characters one at a time, then
// Close_Literal. A context can therefore collect the whole text before writing it.
void Put_Text(Disp_Ctxt& c, Token_Type kind, std::string_view text) {
  c.Open_Literal(kind);
  for (char ch : text) c.Put_Literal_Char(ch);
  c.Close_Literal();
}

// Maps each binary operator kind to its token. Tok_Invalid tells Expr that the node is not a
// binary operator.
Token_Type Binary_Token(Iir_Kind k) {
  switch (k) {
    case Iir_Kind_And_Operator: return Tok_And;
    case Iir_Kind_Or_Operator: return Tok_Or;
    case Iir_Kind_Nand_Operator: return Tok_Nand;
    case Iir_Kind_Nor_Operator: return Tok_Nor;
    case Iir_Kind_Xor_Operator: return Tok_Xor;
    case Iir_Kind_Xnor_Operator: return Tok_Xnor;
    case Iir_Kind_Equality_Operator: return Tok_Equal;
    case Iir_Kind_Inequality_Operator: return Tok_Not_Equal;
    case Iir_Kind_Less_Than_Operator: return Tok_Less;
    case Iir_Kind_Less_Than_Or_Equal_Operator: return Tok_Less_Equal;
    case Iir_Kind_Greater_Than_Operator: return Tok_Greater;
    case Iir_Kind_Greater_Than_Or_Equal_Operator: return Tok_Greater_Equal;
    case Iir_Kind_Match_Equality_Operator: return Tok_Match_Equal;
    case Iir_Kind_Match_Inequality_Operator: return Tok_Match_Not_Equal;
    case Iir_Kind_Match_Less_Than_Operator: return Tok_Match_Less;
    case Iir_Kind_Match_Less_Than_Or_Equal_Operator: return Tok_Match_Less_Equal;
    case Iir_Kind_Match_Greater_Than_Operator: return Tok_Match_Greater;
    case Iir_Kind_Match_Greater_Than_Or_Equal_Operator: return Tok_Match_Greater_Equal;
    case Iir_Kind_Sll_Operator: return Tok_Sll;
    case Iir_Kind_Sla_Operator: return Tok_Sla;
    case Iir_Kind_Srl_Operator: return Tok_Srl;
    case Iir_Kind_Sra_Operator: return Tok_Sra;
    case Iir_Kind_Rol_Operator: return Tok_Rol;
    case Iir_Kind_Ror_Operator: return Tok_Ror;
    case Iir_Kind_Addition_Operator: return Tok_Plus;
    case Iir_Kind_Substraction_Operator: return Tok_Minus;
    case Iir_Kind_Concatenation_Operator: return Tok_Ampersand;
    case Iir_Kind_Multiplication_Operator: return Tok_Star;
    case Iir_Kind_Division_Operator: return Tok_Slash;
    case Iir_Kind_Modulus_Operator: return Tok_Mod;
    case Iir_Kind_Remainder_Operator: return Tok_Rem;
    case Iir_Kind_Exponentiation_Operator: return Tok_Double_Star;
    default: return Tok_Invalid;
  }
}

// Reduction operators share their tokens with the binary logical operators. Expr tells the two
// apart by which table matched, not by the token.
Token_Type Unary_Token(Iir_Kind k) {
  switch (k) {
    case Iir_Kind_Identity_Operator: return Tok_Plus;
    case Iir_Kind_Negation_Operator: return Tok_Minus;
    case Iir_Kind_Absolute_Operator: return Tok_Abs;
    case Iir_Kind_Not_Operator: return Tok_Not;
    case Iir_Kind_Condition_Operator: return Tok_Condition;
    case Iir_Kind_Reduction_And_Operator: return Tok_And;
    case Iir_Kind_Reduction_Or_Operator: return Tok_Or;
    case Iir_Kind_Reduction_Nand_Operator: return Tok_Nand;
    case Iir_Kind_Reduction_Nor_Operator: return Tok_Nor;
    case Iir_Kind_Reduction_Xor_Operator: return Tok_Xor;
    case Iir_Kind_Reduction_Xnor_Operator: return Tok_Xnor;
    default: return Tok_Invalid;
  }
}

}  // namespace

// Prints nothing for Null_Identifier. Character names go to Name_Or_Char, and reserved words are
// sent as tokens rather than literals. Other names are sorted by their first character.
void Printer::Ident(Types::Name_Id id) {
  if (id == Types::Null_Identifier) return;
  if (Name_Table::Is_Character(id)) {
    Name_Or_Char(id);
    return;
  }
  const Token_Type t = Word_Token(id);
  if (t != Tok_Identifier) {
    Tok(t);
    return;
  }
  const std::string text = Name_Table::Image(id);
  // An empty image counts as a word, so it prints as an empty identifier rather than as a quoted
  // operator.
  const char c0 = text.empty() ? 'a' : text[0];
  // Letters, a backslash (extended identifiers) or a byte of 192 or above mark a word. Anything
  // else, such as "+" or "<=", is an operator name and prints quoted, e.g. "+" becomes the string
  // literal "+" with its quotes.
  const bool is_word = (c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z') || c0 == '\\' ||
                       static_cast<unsigned char>(c0) >= 192;
  if (is_word) {
    Put_Text(C, Tok_Identifier, text);
  } else {
    // An operator name: written as an operator symbol.
    Put_Text(C, Tok_String, "\"" + text + "\"");
  }
}

// Used where an operator function may be named, such as selected names and operator symbols.
// Operator names are detected by the contiguous Std_Names ranges tested here and printed as quoted
// strings; everything else goes to Name_Or_Char.
void Printer::Designator(Types::Name_Id id) {
  using namespace Std_Names;
  const bool op = (id >= Name_Mod && id <= Name_Not) || (id >= Name_And && id <= Name_Nor) || id == Name_Xnor ||
                  (id >= Name_Sll && id <= Name_Ror) || (id >= Name_Op_Equality && id <= Name_Op_Match_Greater_Equal);
  if (op) {
    Put_Text(C, Tok_String, "\"" + Name_Table::Image(id) + "\"");
    return;
  }
  Name_Or_Char(id);
}

// Character ids print as a character literal, e.g. x becomes 'x'. Other ids go to Ident, which
// sends characters back here, so the two never loop.
void Printer::Name_Or_Char(Types::Name_Id id) {
  if (Name_Table::Is_Character(id)) {
    std::string t = "'";
    t += Name_Table::Get_Character(id);
    t += "'";
    Put_Text(C, Tok_Character, t);
  } else {
    Ident(id);
  }
}

// Prefers the exact source text, which keeps the written form such as 16#FF# or 1_000. It copies
// only when the literal has a length and lies wholly within the file's text.
void Printer::Source_Literal(Token_Type kind, Iir lit) {
  const std::int32_t len = Get_Literal_Length(lit);
  if (len > 0) {
    Types::Source_File_Entry file;
    Types::Source_Ptr pos;
    Files_Map::Location_To_File_Pos(Get_Location(lit), file, pos);
    const char* src = Files_Map::Get_File_Source(file);
    // Guards against a missing source buffer or a span that runs past the file's end. Either case
    // falls through to printing the value.
    if (src != nullptr && pos >= 0 && pos + len <= Files_Map::Get_File_Length(file)) {
      Put_Text(C, kind, std::string_view(src + pos, static_cast<std::size_t>(len)));
      return;
    }
  }
  // No source text: the value.
  switch (Get_Kind(lit)) {
    case Iir_Kind_Integer_Literal:
    case Iir_Kind_Physical_Int_Literal:
      Put_Text(C, Tok_Integer, std::to_string(Get_Value(lit)));
      return;
    // %.17g keeps enough digits to read the double back unchanged. If the result has no point or
    // exponent, ".0" is added so it still scans as a real, e.g. 1.0 prints as "1", then "1.0".
    case Iir_Kind_Floating_Point_Literal:
    case Iir_Kind_Physical_Fp_Literal: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", Get_Fp_Value(lit));
      std::string s = buf;
      if (s.find_first_of(".en") == std::string::npos) s += ".0";
      Put_Text(C, Tok_Real, s);
      return;
    }
    // Rebuilds a string literal from its stored characters, doubling each quote, e.g. a"b prints
    // as "a""b".
    default: {
      std::string s = "\"";
      const std::string v = Str_Table::String_String8(Get_String8_Id(lit), Get_String_Length(lit));
      for (char ch : v) {
        s += ch;
        if (ch == '"') s += '"';
      }
      s += "\"";
      Put_Text(C, Tok_String, s);
      return;
    }
  }
}

void Printer::Name(Iir n) { Expr(n); }

// Prints "formal => actual" pairs separated by commas. Positional elements have no formal, and
// open elements print the word open in place of an actual.
void Printer::Assocs(Iir chain) {
  for (Iir a = chain; a != Null_Iir; a = Get_Chain(a)) {
    if (a != chain) Tok(Tok_Comma);
    if (Get_Formal(a) != Null_Iir) {
      Expr(Get_Formal(a));
      Tok(Tok_Double_Arrow);
    }
    if (Get_Kind(a) == Iir_Kind_Association_Element_Open)
      Tok(Tok_Open);
    else
      Expr(Get_Actual(a));
  }
}

void Printer::Assocs_In_Parens(Iir chain) {
  Tok(Tok_Left_Paren);
  Assocs(chain);
  Tok(Tok_Right_Paren);
}

// Prints one alternative, e.g. "1 | 2 to 4 | others". A following choice joins it only when its
// Same_Alternative_Flag is set. Returns the first choice of the next alternative, or null at the
// end of the chain.
Iir Printer::Choice_Group(Iir head) {
  Iir c = head;
  for (;;) {
    switch (Get_Kind(c)) {
      case Iir_Kind_Choice_By_Others: Tok(Tok_Others); break;
      case Iir_Kind_Choice_By_Expression: Expr(Get_Choice_Expression(c)); break;
      case Iir_Kind_Choice_By_Range: Discrete_Range(Get_Choice_Range(c)); break;
      default: break;
    }
    Iir next = Get_Chain(c);
    if (next == Null_Iir || !Get_Same_Alternative_Flag(next)) return next;
    Tok(Tok_Bar);
    c = next;
  }
}

// In an aggregate, each alternative's expression is read from its first choice. Choice_By_None
// marks a positional element, which gets no arrow, e.g. "(a, 1 | 2 => b, others => c)".
void Printer::Choices(Iir first, bool aggregate) {
  for (Iir head = first; head != Null_Iir;) {
    if (head != first) Tok(Tok_Comma);
    Iir next = Choice_Group(head);
    if (aggregate) {
      if (Get_Kind(head) != Iir_Kind_Choice_By_None) Tok(Tok_Double_Arrow);
      Expr(Get_Associated_Expr(head));
    }
    head = next;
  }
}

void Printer::Discrete_Range(Iir r) { Expr(r); }

// "f", "(f)" or "(a f, b g)" before a type mark.
void Printer::Resolution_Indication(Iir res) {
  if (res == Null_Iir) return;
  switch (Get_Kind(res)) {
    case Iir_Kind_Array_Element_Resolution:
      Tok(Tok_Left_Paren);
      Resolution_Indication(Get_Resolution_Indication(res));
      Tok(Tok_Right_Paren);
      return;
    case Iir_Kind_Record_Resolution:
      Tok(Tok_Left_Paren);
      for (Iir el = Get_Record_Element_Resolution_Chain(res); el != Null_Iir; el = Get_Chain(el)) {
        if (el != Get_Record_Element_Resolution_Chain(res)) Tok(Tok_Comma);
        Ident(Get_Identifier(el));
        Resolution_Indication(Get_Resolution_Indication(el));
      }
      Tok(Tok_Right_Paren);
      return;
    default:
      Expr(res);
  }
}

// The constraint of an array or record subtype, without its type mark.
void Printer::Constraint(Iir def) {
  if (def == Null_Iir) return;
  if (Get_Kind(def) == Iir_Kind_Record_Subtype_Definition) {
    Tok(Tok_Left_Paren);
    for (Iir el = Get_Owned_Elements_Chain(def); el != Null_Iir; el = Get_Chain(el)) {
      if (el != Get_Owned_Elements_Chain(def)) Tok(Tok_Comma);
      Ident(Get_Identifier(el));
      Constraint(Get_Subtype_Indication(el));
    }
    Tok(Tok_Right_Paren);
    return;
  }
  if (Get_Kind(def) != Iir_Kind_Array_Subtype_Definition) return;
  // A null slot in the index list prints as open. With no list but Has_Array_Constraint_Flag set,
  // the whole index constraint prints as "(open)".
  const Iir_Flist l = Get_Index_Constraint_List(def);
  if (l != Null_Iir_Flist) {
    Tok(Tok_Left_Paren);
    for (std::int32_t i = 0; i < Flists::Length(l); i++) {
      if (i > 0) Tok(Tok_Comma);
      Iir e = Flists::Get_Nth_Element(l, i);
      if (e == Null_Iir)
        Tok(Tok_Open);
      else
        Discrete_Range(e);
    }
    Tok(Tok_Right_Paren);
  } else if (Get_Has_Array_Constraint_Flag(def)) {
    Tok(Tok_Left_Paren);
    Tok(Tok_Open);
    Tok(Tok_Right_Paren);
  }
  // Element constraints follow directly, e.g. "(0 to 3)(7 downto 0)". Recursion stops when the
  // element constraint is null.
  Constraint(Get_Array_Element_Constraint(def));
}

void Printer::Tolerance(Iir si) {
  Iir t = Get_Tolerance(si);
  if (t == Null_Iir) return;
  Tok(Tok_Tolerance);
  Expr(t);
}

// Scalar subtypes print resolution, type mark, then "range ..." and, for Subtype_Definition only,
// a tolerance. Composite subtypes print resolution, optional mark, constraint and tolerance.
void Printer::Subtype_Indication(Iir si) {
  if (si == Null_Iir) return;
  switch (Get_Kind(si)) {
    case Iir_Kind_Subtype_Definition:
    case Iir_Kind_Integer_Subtype_Definition:
    case Iir_Kind_Floating_Subtype_Definition:
    case Iir_Kind_Physical_Subtype_Definition:
    case Iir_Kind_Enumeration_Subtype_Definition: {
      Resolution_Indication(Get_Resolution_Indication(si));
      Iir mark = Get_Subtype_Type_Mark(si);
      Expr(mark);
      // An analysed subtype repeats no range it shares with its type mark.
      Iir rng = Get_Range_Constraint(si);
      // The check applies only when the mark is a simple name whose type is not itself a
      // Subtype_Definition. Returning here also skips the tolerance.
      Iir mark_type = mark != Null_Iir && Get_Kind(mark) == Iir_Kind_Simple_Name ? Get_Type(mark) : Null_Iir;
      if (rng != Null_Iir && mark_type != Null_Iir && Get_Kind(mark_type) != Iir_Kind_Subtype_Definition &&
          Get_Range_Constraint(mark_type) == rng)
        return;
      if (rng != Null_Iir) {
        Tok(Tok_Range);
        Expr(Get_Range_Constraint(si));
      }
      if (Get_Kind(si) == Iir_Kind_Subtype_Definition) Tolerance(si);
      return;
    }
    case Iir_Kind_Array_Subtype_Definition:
    case Iir_Kind_Record_Subtype_Definition:
      Resolution_Indication(Get_Resolution_Indication(si));
      if (Get_Subtype_Type_Mark(si) != Null_Iir) Expr(Get_Subtype_Type_Mark(si));
      Constraint(si);
      Tolerance(si);
      return;
    // Anything else, such as a bare type mark name, prints as an expression.
    default:
      Expr(si);
  }
}

// Prints nothing for a null node. Binary and unary operators are tried before the switch.
void Printer::Expr(Iir e) {
  if (e == Null_Iir) return;
  const Iir_Kind k = Get_Kind(e);
  const Token_Type bin = Binary_Token(k);
  if (bin != Tok_Invalid) {
    // No parentheses are added here. Grouping appears only where the tree holds a
    // Parenthesis_Expression node.
    Expr(Get_Left(e));
    Tok(bin);
    Expr(Get_Right(e));
    return;
  }
  const Token_Type un = Unary_Token(k);
  if (un != Tok_Invalid) {
    Tok(un);
    Expr(Get_Operand(e));
    return;
  }
  switch (k) {
    case Iir_Kind_Integer_Literal:
      // A literal folded from what was written prints as written.
      if (Flags::Dump_Origin_Flag && Get_Literal_Origin(e) != Null_Iir) {
        Expr(Get_Literal_Origin(e));
        return;
      }
      Source_Literal(Tok_Integer, e);
      return;
    case Iir_Kind_Floating_Point_Literal:
      Source_Literal(Tok_Real, e);
      return;
    // Physical literals print the value, then the unit, e.g. "10 ns".
    case Iir_Kind_Physical_Int_Literal:
      Source_Literal(Tok_Integer, e);
      Expr(Get_Unit_Name(e));
      return;
    case Iir_Kind_Physical_Fp_Literal:
      Source_Literal(Tok_Real, e);
      Expr(Get_Unit_Name(e));
      return;
    case Iir_Kind_String_Literal8:
      Source_Literal(Get_Bit_String_Base(e) != Base_None ? Tok_Bit_String : Tok_String, e);
      return;
    case Iir_Kind_Character_Literal:
      Name_Or_Char(Get_Identifier(e));
      return;
    case Iir_Kind_Null_Literal:
      Tok(Tok_Null);
      return;
    case Iir_Kind_Simple_Name:
      Ident(Get_Identifier(e));
      return;
    case Iir_Kind_Operator_Symbol:
      Designator(Get_Identifier(e));
      return;
    case Iir_Kind_Selected_Name:
      Expr(Get_Prefix(e));
      Tok(Tok_Dot);
      Designator(Get_Identifier(e));
      return;
    case Iir_Kind_Selected_By_All_Name:
      Expr(Get_Prefix(e));
      Tok(Tok_Dot);
      Tok(Tok_All);
      return;
    case Iir_Kind_Parenthesis_Name:
      Expr(Get_Prefix(e));
      Assocs_In_Parens(Get_Association_Chain(e));
      return;
    case Iir_Kind_Attribute_Name:
      Expr(Get_Prefix(e));
      Tok(Tok_Tick);
      Ident(Get_Identifier(e));
      return;
    case Iir_Kind_Signature: {
      if (Get_Signature_Prefix(e) != Null_Iir) Expr(Get_Signature_Prefix(e));
      Tok(Tok_Left_Bracket);
      const Iir_Flist l = Get_Type_Marks_List(e);
      for (std::int32_t i = 0; i < Flists::Length(l); i++) {
        if (i > 0) Tok(Tok_Comma);
        Expr(Flists::Get_Nth_Element(l, i));
      }
      if (Get_Return_Type_Mark(e) != Null_Iir) {
        Tok(Tok_Return);
        Expr(Get_Return_Type_Mark(e));
      }
      Tok(Tok_Right_Bracket);
      return;
    }
    // An aggregate or parenthesized operand already prints its own parentheses, so none are added:
    // T'(a, b) instead of T'((a, b)).
    case Iir_Kind_Qualified_Expression: {
      Expr(Get_Type_Mark(e));
      Tok(Tok_Tick);
      Iir x = Get_Expression(e);
      if (x != Null_Iir && (Get_Kind(x) == Iir_Kind_Aggregate || Get_Kind(x) == Iir_Kind_Parenthesis_Expression)) {
        Expr(x);
      } else {
        Tok(Tok_Left_Paren);
        Expr(x);
        Tok(Tok_Right_Paren);
      }
      return;
    }
    case Iir_Kind_Parenthesis_Expression:
      Tok(Tok_Left_Paren);
      Expr(Get_Expression(e));
      Tok(Tok_Right_Paren);
      return;
    case Iir_Kind_Aggregate:
      Tok(Tok_Left_Paren);
      Choices(Get_Association_Choices_Chain(e), true);
      Tok(Tok_Right_Paren);
      return;
    case Iir_Kind_Allocator_By_Expression:
      Tok(Tok_New);
      Expr(Get_Expression(e));
      return;
    case Iir_Kind_Allocator_By_Subtype:
      Tok(Tok_New);
      Subtype_Indication(Get_Subtype_Indication(e));
      return;
    case Iir_Kind_Range_Expression:
      Expr(Get_Left_Limit_Expr(e));
      Tok(Get_Direction(e) == Dir_To ? Tok_To : Tok_Downto);
      Expr(Get_Right_Limit_Expr(e));
      return;
    case Iir_Kind_Subtype_Definition:
    case Iir_Kind_Array_Subtype_Definition:
    case Iir_Kind_Record_Subtype_Definition:
      Subtype_Indication(e);
      return;
    // Prints e.g. "<< signal .top.u1.s : bit >>". The path starts with "@lib." for a package
    // pathname, "." for an absolute one, or "^." for each Relative_Pathname node at the chain's
    // head.
    case Iir_Kind_External_Constant_Name:
    case Iir_Kind_External_Signal_Name:
    case Iir_Kind_External_Variable_Name: {
      Tok(Tok_Double_Less);
      Tok(k == Iir_Kind_External_Constant_Name ? Tok_Constant
                                               : k == Iir_Kind_External_Signal_Name ? Tok_Signal : Tok_Variable);
      Iir p = Get_External_Pathname(e);
      if (Get_Kind(p) == Iir_Kind_Package_Pathname) {
        Tok(Tok_Arobase);
        Ident(Get_Identifier(p));
        Tok(Tok_Dot);
      } else if (Get_Kind(p) == Iir_Kind_Absolute_Pathname) {
        Tok(Tok_Dot);
      } else {
        for (Iir r = p; r != Null_Iir && Get_Kind(r) == Iir_Kind_Relative_Pathname; r = Get_Pathname_Suffix(r)) {
          Tok(Tok_Caret);
          Tok(Tok_Dot);
        }
      }
      bool first = true;
      // Only Pathname_Element nodes are printed, joined by dots. An element with an expression
      // prints as "g(3)".
      for (Iir el = Get_Pathname_Suffix(p); el != Null_Iir; el = Get_Pathname_Suffix(el)) {
        if (Get_Kind(el) != Iir_Kind_Pathname_Element) continue;
        if (!first) Tok(Tok_Dot);
        first = false;
        Ident(Get_Identifier(el));
        if (Get_Pathname_Expression(el) != Null_Iir) {
          Tok(Tok_Left_Paren);
          Expr(Get_Pathname_Expression(el));
          Tok(Tok_Right_Paren);
        }
      }
      Tok(Tok_Colon);
      Subtype_Indication(Get_Subtype_Indication(e));
      Tok(Tok_Double_Greater);
      return;
    }
    case Iir_Kind_Psl_Prev: case Iir_Kind_Psl_Stable: case Iir_Kind_Psl_Rose: case Iir_Kind_Psl_Fell:
    case Iir_Kind_Psl_Onehot: case Iir_Kind_Psl_Onehot0: {
      // Indexed by the kind's offset from Psl_Prev, so the table follows the order of the six
      // kinds as listed in the case labels.
      static const Token_Type words[] = {Tok_Prev, Tok_Stable, Tok_Rose, Tok_Fell, Tok_Onehot, Tok_Onehot0};
      Tok(words[k - Iir_Kind_Psl_Prev]);
      Tok(Tok_Left_Paren);
      Expr(Get_Expression(e));
      if (k == Iir_Kind_Psl_Prev && Get_Count_Expression(e) != Null_Iir) {
        Tok(Tok_Comma);
        Expr(Get_Count_Expression(e));
      }
      // Only prev takes a count, and only prev, stable, rose and fell take a clock, e.g. "prev(a,
      // 2, clk)".
      if ((k == Iir_Kind_Psl_Prev || k == Iir_Kind_Psl_Stable || k == Iir_Kind_Psl_Rose || k == Iir_Kind_Psl_Fell) &&
          Get_Clock_Expression(e) != Null_Iir) {
        Tok(Tok_Comma);
        Expr(Get_Clock_Expression(e));
      }
      Tok(Tok_Right_Paren);
      return;
    }
    case Iir_Kind_Error:
    default:
      return;
  }
}

// Prints "unaffected" or comma-separated elements, e.g. "a after 5 ns, b after 10 ns". A null
// waveform prints nothing.
void Printer::Waveform(Iir wf) {
  if (wf != Null_Iir && Get_Kind(wf) == Iir_Kind_Unaffected_Waveform) {
    Tok(Tok_Unaffected);
    return;
  }
  for (Iir we = wf; we != Null_Iir; we = Get_Chain(we)) {
    if (we != wf) Tok(Tok_Comma);
    Expr(Get_We_Value(we));
    if (Get_Time(we) != Null_Iir) {
      Tok(Tok_After);
      Expr(Get_Time(we));
    }
  }
}

// Prints nothing without an explicit mechanism. Otherwise it prints "transport", or "reject t
// inertial", or plain "inertial" when there is no reject time.
void Printer::Delay(Iir stmt) {
  if (!Get_Has_Delay_Mechanism(stmt)) return;
  if (Get_Delay_Mechanism(stmt) == Iir_Transport_Delay) {
    Tok(Tok_Transport);
    return;
  }
  if (Get_Reject_Time_Expression(stmt) != Null_Iir) {
    Tok(Tok_Reject);
    Expr(Get_Reject_Time_Expression(stmt));
  }
  Tok(Tok_Inertial);
}

// The Iir_List_All sentinel prints "all". Otherwise the names are separated by commas, and an
// empty list prints nothing.
void Printer::Sensitivity(Iir_List l) {
  if (l == Iir_List_All) {
    Tok(Tok_All);
    return;
  }
  bool first = true;
  for (auto it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it)) {
    if (!first) Tok(Tok_Comma);
    first = false;
    Expr(Lists::Get_Element(it));
  }
}

}  // namespace Vhdl::Prints::Detail
