// Vhdl.Parse: names (with suffixes, attributes, signatures and external names), primaries,
// literals, aggregates, expressions by precedence, ranges, choices, association lists and
// sensitivity lists.

#include <string>

#include "common/name_table.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Parse::Detail {

using Errorout::Make_Earg_Vhdl_Token;

namespace {

// Count of parentheses opened by Parse_Primary and not yet closed by Parse_Aggregate. It caps
// nesting against Max_Parenthesis_Depth, and a missing-')' report quotes it as the total still
// open.
int Parenthesis_Depth = 0;
// Set after a missing-')' report that gives a total, so the enclosing levels that unwind
// afterwards stay quiet. For "((a;" the inner level, at depth 2, reports "Total missing
// parenthesis: 2" and sets this flag. The outer level, at depth 1, is silenced and clears the flag
// for the next statement.
bool Missing_Paren_Reported = false;

// The name of the operator an operator-symbol string denotes; reports (and takes "+")
// when the string is not one.
Name_Id Str_To_Operator_Name(Types::String8_Id str, std::int32_t len, Location_Type loc) {
  // The operator text is folded to lower case, adding 32 to A–Z, so "AND" and "and" look up the
  // same identifier.
  std::string text = Str_Table::String_String8(str, len);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // The lookup does not add unknown text to the name table. Such text yields an id outside every
  // range below and ends in the final error.
  const Name_Id id = Name_Table::Get_Identifier_No_Create(text);
  using namespace Std_Names;
  // These range tests depend on Std_Names keeping each group of operator names contiguous in its
  // enumeration.
  const bool word_op = (id >= Name_Mod && id <= Name_Not) || (id >= Name_And && id <= Name_Nor);
  // Within the span from Name_Xnor to Name_Ror, only Name_Xnor itself and the names from Name_Sll
  // onward count as VHDL-93 operators.
  const bool v93_op = id >= Name_Xnor && id <= Name_Ror && (id == Name_Xnor || id >= Name_Sll);
  const bool sym_op = id >= Name_Op_Equality && id <= Name_Op_Concatenation;
  const bool v08_op = id >= Name_Op_Condition && id <= Name_Op_Match_Greater_Equal;
  // Word operators and symbol operators are accepted in every language version.
  if (word_op || sym_op) return id;
  if (v93_op) {
    // The version error is reported, but the id is still returned so parsing goes on with the
    // right operator.
    if (V87())
      Error_Msg_Parse_At(loc, "\"" + Errorout::Escape_Directives(text) + "\" is not a vhdl87 operator symbol");
    return id;
  }
  if (v08_op) {
    if (!V08())
      Error_Msg_Parse_At(loc, "\"" + Errorout::Escape_Directives(text) + "\" is not an operator symbol");
    return id;
  }
  // Text that names no operator is reported and replaced by "+", so the node still carries a valid
  // operator name.
  Error_Msg_Parse_At(loc, "\"" + Errorout::Escape_Directives(text) + "\" is not an operator symbol");
  return Name_Op_Plus;
}

// Replaces a string-literal node by an Operator_Symbol node with the same location. STR is freed,
// so callers must only use the returned node afterwards.
Iir String_To_Operator_Symbol(Iir str) {
  Iir res = Create_Iir(Iir_Kind_Operator_Symbol);
  Location_Copy(res, str);
  Set_Identifier(res, Str_To_Operator_Name(Get_String8_Id(str), Get_String_Length(str), Get_Location(str)));
  Free_Iir(str);
  return res;
}

// Three forms are parsed. "@lib.pkg...." gives a package pathname, a leading "." gives an absolute
// pathname, and anything else gives a relative pathname with optional "^." steps. The nodes are
// linked through Pathname_Suffix from the returned root. LAST is shared by the lambda and the
// caret loop, so the name elements are appended after any extra relative nodes.
Iir Parse_External_Pathname() {
  Iir res;
  Iir last = Null_Iir;
  // Reads dotted elements until no '.' follows, so the last element is the object name. Each
  // element may carry a parenthesised expression. A missing identifier is reported, but the
  // element is still linked so the chain stays whole.
  auto add_element = [&](Iir first_holder) {
    // Elements "name." up to the final object name.
    for (;;) {
      Iir el = Create_Iir(Iir_Kind_Pathname_Element);
      Set_Token_Location(el);
      if (Tok() == Tok_Identifier) {
        Set_Identifier(el, Cur_Id());
        Scan();
      } else {
        Expect_Error(Tok_Identifier);
      }
      if (Tok() == Tok_Left_Paren) {
        Scan();
        Set_Pathname_Expression(el, Parse_Expression());
        Expect_And_Skip(Tok_Right_Paren);
      }
      if (last == Null_Iir)
        Set_Pathname_Suffix(first_holder, el);
      else
        Set_Pathname_Suffix(last, el);
      last = el;
      if (Tok() != Tok_Dot) break;
      Scan();
    }
  };
  switch (Tok()) {
    case Tok_Arobase:
      res = Create_Iir(Iir_Kind_Package_Pathname);
      Set_Token_Location(res);
      Scan();
      if (Tok() == Tok_Identifier) {
        Set_Identifier(res, Cur_Id());
        Scan();
      } else {
        Expect_Error(Tok_Identifier);
      }
      // After the library identifier a '.' is required before the first element.
      Expect_And_Skip(Tok_Dot);
      add_element(res);
      return res;
    case Tok_Dot:
      res = Create_Iir(Iir_Kind_Absolute_Pathname);
      Set_Token_Location(res);
      Scan();
      add_element(res);
      return res;
    default: {
      res = Create_Iir(Iir_Kind_Relative_Pathname);
      Set_Token_Location(res);
      Iir first = res;
      // Each pass consumes one "^.". When another '^' follows, a further Relative_Pathname node is
      // chained in. For "^.^.x" the chain is res -> r -> x.
      while (Tok() == Tok_Caret) {
        Scan();
        Expect_And_Skip(Tok_Dot);
        if (Tok() != Tok_Caret) break;
        Iir r = Create_Iir(Iir_Kind_Relative_Pathname);
        Set_Token_Location(r);
        Set_Pathname_Suffix(last == Null_Iir ? first : last, r);
        last = r;
      }
      add_element(res);
      return res;
    }
  }
}

// Parses "<< constant|signal|variable pathname : subtype_indication >>". It is entered with the
// current token on "<<".
Iir Parse_External_Name() {
  const Location_Type loc = Tok_Loc();
  Check_Vhdl_08("external name");
  Scan();
  Iir_Kind kind;
  switch (Tok()) {
    case Tok_Constant: kind = Iir_Kind_External_Constant_Name; break;
    case Tok_Signal: kind = Iir_Kind_External_Signal_Name; break;
    case Tok_Variable: kind = Iir_Kind_External_Variable_Name; break;
    // A missing object class is reported and the name is taken as a signal. The unexpected token
    // is not consumed, so it is read as the start of the pathname.
    default:
      Error_Msg_Parse("constant, signal or variable expected after '<<'");
      kind = Iir_Kind_External_Signal_Name;
      break;
  }
  Iir res = Create_Iir(kind);
  Set_Location(res, loc);
  if (Tok() == Tok_Constant || Tok() == Tok_Signal || Tok() == Tok_Variable) Scan();
  Set_External_Pathname(res, Parse_External_Pathname());
  Expect_And_Skip(Tok_Colon);
  Set_Subtype_Indication(res, Parse_Subtype_Indication());
  // The closing ">>" is a single token, Tok_Double_Greater.
  Expect_And_Skip(Tok_Double_Greater);
  return res;
}

// Attribute designators that the scanner gives as reserved words.
Name_Id Attribute_Identifier() {
  // Returns the designator without scanning, so the caller consumes the token. Null_Identifier
  // tells the caller that nothing usable followed the tick.
  switch (Tok()) {
    case Tok_Identifier: return Cur_Id();
    case Tok_Range: return Std_Names::Name_Range;
    case Tok_Subtype: return Std_Names::Name_Subtype;
    default:
      // The reserved words from Tok_Mod through Tok_Tolerance become name ids by a fixed offset.
      // The token and name enumerations must therefore keep these entries in matching order.
      if (Tok() >= Tok_Mod && Tok() <= Tok_Tolerance) return static_cast<Name_Id>(Tok() + 192);
      return Types::Null_Identifier;
  }
}

// Gives the priority and node kind of a binary operator token. Parse_Binary_Expression takes a
// larger Prio_Type to mean tighter binding. Unary-only tokens such as "not" and "abs" return
// false.
bool Is_Binary_Operator(Token_Type t, Prio_Type& prio, Iir_Kind& kind) {
  switch (t) {
    case Tok_And: prio = Prio_Logical; kind = Iir_Kind_And_Operator; return true;
    case Tok_Or: prio = Prio_Logical; kind = Iir_Kind_Or_Operator; return true;
    case Tok_Xor: prio = Prio_Logical; kind = Iir_Kind_Xor_Operator; return true;
    case Tok_Nand: prio = Prio_Logical; kind = Iir_Kind_Nand_Operator; return true;
    case Tok_Nor: prio = Prio_Logical; kind = Iir_Kind_Nor_Operator; return true;
    case Tok_Xnor: prio = Prio_Logical; kind = Iir_Kind_Xnor_Operator; return true;
    case Tok_Equal: prio = Prio_Relation; kind = Iir_Kind_Equality_Operator; return true;
    case Tok_Not_Equal: prio = Prio_Relation; kind = Iir_Kind_Inequality_Operator; return true;
    case Tok_Less: prio = Prio_Relation; kind = Iir_Kind_Less_Than_Operator; return true;
    case Tok_Less_Equal: prio = Prio_Relation; kind = Iir_Kind_Less_Than_Or_Equal_Operator; return true;
    case Tok_Greater: prio = Prio_Relation; kind = Iir_Kind_Greater_Than_Operator; return true;
    case Tok_Greater_Equal: prio = Prio_Relation; kind = Iir_Kind_Greater_Than_Or_Equal_Operator; return true;
    case Tok_Match_Equal: prio = Prio_Relation; kind = Iir_Kind_Match_Equality_Operator; return true;
    case Tok_Match_Not_Equal: prio = Prio_Relation; kind = Iir_Kind_Match_Inequality_Operator; return true;
    case Tok_Match_Less: prio = Prio_Relation; kind = Iir_Kind_Match_Less_Than_Operator; return true;
    case Tok_Match_Less_Equal: prio = Prio_Relation; kind = Iir_Kind_Match_Less_Than_Or_Equal_Operator; return true;
    case Tok_Match_Greater: prio = Prio_Relation; kind = Iir_Kind_Match_Greater_Than_Operator; return true;
    case Tok_Match_Greater_Equal: prio = Prio_Relation; kind = Iir_Kind_Match_Greater_Than_Or_Equal_Operator; return true;
    case Tok_Sll: prio = Prio_Shift; kind = Iir_Kind_Sll_Operator; return true;
    case Tok_Sla: prio = Prio_Shift; kind = Iir_Kind_Sla_Operator; return true;
    case Tok_Srl: prio = Prio_Shift; kind = Iir_Kind_Srl_Operator; return true;
    case Tok_Sra: prio = Prio_Shift; kind = Iir_Kind_Sra_Operator; return true;
    case Tok_Rol: prio = Prio_Shift; kind = Iir_Kind_Rol_Operator; return true;
    case Tok_Ror: prio = Prio_Shift; kind = Iir_Kind_Ror_Operator; return true;
    case Tok_Plus: prio = Prio_Simple; kind = Iir_Kind_Addition_Operator; return true;
    case Tok_Minus: prio = Prio_Simple; kind = Iir_Kind_Substraction_Operator; return true;
    case Tok_Ampersand: prio = Prio_Simple; kind = Iir_Kind_Concatenation_Operator; return true;
    case Tok_Star: prio = Prio_Term; kind = Iir_Kind_Multiplication_Operator; return true;
    case Tok_Slash: prio = Prio_Term; kind = Iir_Kind_Division_Operator; return true;
    case Tok_Mod: prio = Prio_Term; kind = Iir_Kind_Modulus_Operator; return true;
    case Tok_Rem: prio = Prio_Term; kind = Iir_Kind_Remainder_Operator; return true;
    case Tok_Double_Star: prio = Prio_Factor; kind = Iir_Kind_Exponentiation_Operator; return true;
    default: return false;
  }
}

// Precedence climbing: operators of priority at least PRIO are taken in a loop, and each right
// operand is parsed one level tighter. For "a + b * c" at expression level, '+' parses its right
// side at Prio_Term, which takes "b * c". "a - b - c" becomes ((a - b) - c), because the second
// '-' is not tighter than the first.
Iir Parse_Binary_Expression(Iir left, Prio_Type prio) {
  for (;;) {
    Prio_Type op_prio;
    Iir_Kind kind;
    // An operator looser than PRIO is left for the caller, which runs at a lower priority and will
    // take it.
    if (!Is_Binary_Operator(Tok(), op_prio, kind) || op_prio < prio) return left;
    const Token_Type op = Tok();
    Iir res = Create_Iir(kind);
    Set_Token_Location(res);
    Set_Left(res, left);
    Scan();
    // "and then" and "or else" are reported, and the extra keyword is skipped so the right operand
    // still parses.
    if (Tok() == Tok_Then || Tok() == Tok_Else) {
      Errorout::Report_Start_Group();
      Error_Msg_Parse("\"or else\" and \"and then\" sequences are not allowed in vhdl");
      Error_Msg_Parse("\"and\" and \"or\" are short-circuit operators for BIT and BOOLEAN types");
      Errorout::Report_End_Group();
      Scan();
    }
    // The right side of "**" is a single primary, so "a ** b ** c" is built left to right as (a **
    // b) ** c.
    if (op == Tok_Double_Star)
      Set_Right(res, Parse_Primary());
    else
      Set_Right(res, Parse_Expression(static_cast<Prio_Type>(op_prio + 1)));
    Prio_Type next_prio;
    Iir_Kind next_kind;
    // VHDL does not let relations or shifts chain, and allows repeated logical operators only when
    // they are the same non-nand/nor operator. Each case is reported, but the loop still builds
    // the left-leaning tree.
    if (Is_Binary_Operator(Tok(), next_prio, next_kind) && next_prio == op_prio) {
      if (op_prio == Prio_Relation) {
        Error_Msg_Parse("use parenthesis for consecutive relational expressions");
      } else if (op_prio == Prio_Shift) {
        Error_Msg_Parse("use parenthesis for consecutive shift expressions");
      } else if (op_prio == Prio_Logical) {
        if (Tok() == op) {
          if (op == Tok_Nand || op == Tok_Nor) {
            Errorout::Report_Start_Group();
            Error_Msg_Parse("sequence of 'nor' or 'nand' not allowed");
            Error_Msg_Parse("('nor' and 'nand' are not associative)");
            Errorout::Report_End_Group();
          }
        } else {
          Error_Msg_Parse("only one type of logical operators may be used to combine relation");
        }
      }
    }
    left = res;
  }
}

// A sized bit string: the literal is extended or truncated to N elements.
void Resize_Bit_String(Iir lit, std::int64_t n) {
  // Applies a length prefix such as 12X"FF": N is the wanted number of elements. Sizes over 2048
  // are reported and the literal is left as it is. An equal length returns with nothing changed.
  const std::int32_t len = Get_String_Length(lit);
  const Types::String8_Id id = Get_String8_Id(lit);
  const bool is_signed = Get_Has_Signed(lit);
  if (n > 2048) {
    Error_Msg_Parse_At(Get_Location(lit), "bit string size is too large (> 2048)");
    return;
  }
  std::string text = Str_Table::String_String8(id, len);
  std::string out;
  // Widening pads on the left with '0', or with the first element when the literal is signed. With
  // "11111111" and N = 12, the unsigned result is "000011111111".
  if (n > len) {
    char pad = '0';
    if (is_signed) {
      if (len == 0)
        Error_Msg_Parse_At(Get_Location(lit), "cannot expand an empty signed bit string");
      else
        pad = text[0];
    }
    out.assign(static_cast<std::size_t>(n - len), pad);
    out += text;
  } else if (n < len) {
    // Narrowing drops the first CUT elements. Unsigned literals may drop only '0's. Signed ones
    // may drop only copies of the element that becomes the new first one. For signed "11110101"
    // and N = 4, CUT = 4 and the pad is '0', so the leading '1's are reported.
    const std::size_t cut = static_cast<std::size_t>(len - n);
    const char pad = is_signed ? text[cut] : '0';
    for (std::size_t i = 0; i < cut; i++)
      if (text[i] != pad) {
        Error_Msg_Parse_At(Get_Location(lit), "truncation of bit string changes the value");
        break;
      }
    out = text.substr(cut);
  } else {
    return;
  }
  // The resized text goes into a new String8 and the literal is pointed at it. The old string is
  // not reused.
  const Types::String8_Id nid = Str_Table::Create_String8();
  Str_Table::Append_String8_String(out);
  Set_String8_Id(lit, nid);
  Set_String_Length(lit, static_cast<std::int32_t>(n));
}

// Builds a String_Literal8 from the scanner's current bit-string token. The base letter maps to a
// Number_Base_Type, and any letter other than 'b', 'o' or 'x' means base 10.
Iir Parse_Bit_String() {
  Iir res = Create_Iir(Iir_Kind_String_Literal8);
  Set_Token_Location(res);
  Set_String8_Id(res, Scanner::Current_String_Id());
  Set_String_Length(res, Scanner::Current_String_Length());
  Set_Literal_Length(res, Scanner::Get_Token_Width());
  Number_Base_Type base;
  switch (Scanner::Current_Bit_String_Base()) {
    case 'b': base = Base_2; break;
    case 'o': base = Base_8; break;
    case 'x': base = Base_16; break;
    default: base = Base_10; break;
  }
  Set_Bit_String_Base(res, base);
  // A space means no sign letter was given. Has_Sign is set for any letter, and Has_Signed only
  // for 's'.
  const char sign = Scanner::Current_Bit_String_Sign();
  Set_Has_Sign(res, sign != ' ');
  Set_Has_Signed(res, sign == 's');
  Scan();
  return res;
}

// A numeric literal directly followed by an identifier is a physical literal such as "10 ns". The
// value and literal length move to a new node of PHYS_KIND, and LIT is freed. Without an
// identifier, LIT is returned unchanged.
Iir Parse_Literal_Unit(Iir lit, Iir_Kind phys_kind) {
  if (Tok() != Tok_Identifier) return lit;
  Iir res = Create_Iir(phys_kind);
  Location_Copy(res, lit);
  if (phys_kind == Iir_Kind_Physical_Int_Literal)
    Set_Value(res, Get_Value(lit));
  else
    Set_Fp_Value(res, Get_Fp_Value(lit));
  Set_Literal_Length(res, Get_Literal_Length(lit));
  Free_Iir(lit);
  Set_Unit_Name(res, Parse_Simple_Name());
  return res;
}

// Parses the PSL built-in functions. prev takes (expr [, count [, clock]]), stable/rose/fell take
// (expr [, clock]), and onehot/onehot0 take (expr) only.
Iir Parse_Psl_Builtin() {
  Iir_Kind kind;
  switch (Tok()) {
    case Tok_Prev: kind = Iir_Kind_Psl_Prev; break;
    case Tok_Stable: kind = Iir_Kind_Psl_Stable; break;
    case Tok_Rose: kind = Iir_Kind_Psl_Rose; break;
    case Tok_Fell: kind = Iir_Kind_Psl_Fell; break;
    case Tok_Onehot: kind = Iir_Kind_Psl_Onehot; break;
    // Parse_Primary calls this only for the six built-in tokens, so the default is Tok_Onehot0.
    default: kind = Iir_Kind_Psl_Onehot0; break;
  }
  Iir res = Create_Iir(kind);
  Set_Token_Location(res);
  Scan();
  Expect_And_Skip(Tok_Left_Paren);
  Set_Expression(res, Parse_Expression());
  if (Tok() == Tok_Comma) {
    Scan();
    if (kind == Iir_Kind_Psl_Prev) {
      Set_Count_Expression(res, Parse_Expression());
      if (Tok() == Tok_Comma) {
        Scan();
        Set_Clock_Expression(res, Parse_Expression());
      }
    } else if (kind == Iir_Kind_Psl_Onehot || kind == Iir_Kind_Psl_Onehot0) {
      // The surplus argument to onehot/onehot0 is reported, then parsed and dropped so the parser
      // stays in step.
      Error_Msg_Parse("too many parameter for PSL builtin");
      Parse_Expression();
    } else {
      Set_Clock_Expression(res, Parse_Expression());
    }
    // For the other built-ins, one more comma after the last allowed argument is reported and
    // skipped.
    if (kind != Iir_Kind_Psl_Prev && Tok() == Tok_Comma) {
      Error_Msg_Parse("too many parameter for PSL builtin");
      Scan();
    }
  }
  Expect_And_Skip(Tok_Right_Paren);
  return res;
}

}  // namespace

// Parses "[mark, ... return mark]" with the current token on '['. The marks are gathered in a
// vector first so the Flist can be made at its exact size. Empty brackets give a zero-length list.
Iir Parse_Signature() {
  Iir res = Create_Iir(Iir_Kind_Signature);
  Set_Token_Location(res);
  Scan();  // [
  std::vector<Iir> marks;
  if (Tok() != Tok_Right_Bracket && Tok() != Tok_Return) {
    for (;;) {
      // Indexes are not allowed, so a type mark never consumes a '('.
      marks.push_back(Parse_Name(false));
      if (Tok() != Tok_Comma) break;
      Scan();
    }
  }
  Iir_Flist fl = Flists::Create_Flist(static_cast<std::int32_t>(marks.size()));
  for (std::size_t i = 0; i < marks.size(); i++) Flists::Set_Nth_Element(fl, static_cast<std::int32_t>(i), marks[i]);
  Set_Type_Marks_List(res, fl);
  if (Tok() == Tok_Return) {
    Scan();
    Set_Return_Type_Mark(res, Parse_Name(false));
  }
  Expect_And_Skip(Tok_Right_Bracket);
  return res;
}

// Applies suffixes left to right, and each suffix wraps the name built so far as its prefix. So
// "a.b'c(1)" becomes Parenthesis_Name(Attribute_Name(Selected_Name(a, b), c), 1). With
// ALLOW_INDEXES or ALLOW_SIGNATURE false, a '(' or '[' is left for the caller.
Iir Parse_Name_Suffix(Iir pfx, bool allow_indexes, bool allow_signature) {
  Iir res = pfx;
  for (;;) {
    switch (Tok()) {
      case Tok_Left_Bracket: {
        if (!allow_signature) return res;
        Iir sig = Parse_Signature();
        Set_Signature_Prefix(sig, res);
        res = sig;
        break;
      }
      case Tok_Tick: {
        Scan();
        // "mark'(...)" is a qualified expression. It ends the name, so no further suffix is
        // applied.
        if (Tok() == Tok_Left_Paren) {
          Iir q = Create_Iir(Iir_Kind_Qualified_Expression);
          Location_Copy(q, res);
          Set_Type_Mark(q, res);
          Set_Expression(q, Parse_Aggregate());
          return q;
        }
        const Name_Id id = Attribute_Identifier();
        Iir attr = Create_Iir(Iir_Kind_Attribute_Name);
        Set_Token_Location(attr);
        Set_Prefix(attr, res);
        // A missing designator is reported. The partial attribute node is returned without
        // consuming the token.
        if (id == Types::Null_Identifier) {
          Error_Msg_Parse("attribute identifier expected after '");
          return attr;
        }
        if (id == Std_Names::Name_Subtype) Check_Vhdl_08("'subtype attribute");
        Set_Identifier(attr, id);
        Scan();
        res = attr;
        break;
      }
      case Tok_Dot: {
        Scan();
        Iir sel;
        if (Tok() == Tok_All) {
          sel = Create_Iir(Iir_Kind_Selected_By_All_Name);
          Set_Token_Location(sel);
          Scan();
        } else {
          sel = Create_Iir(Iir_Kind_Selected_Name);
          Set_Token_Location(sel);
          if (Tok() == Tok_Identifier || Tok() == Tok_Character) {
            Set_Identifier(sel, Cur_Id());
            Scan();
          } else if (Tok() == Tok_String) {
            Set_Identifier(sel, Str_To_Operator_Name(Scanner::Current_String_Id(), Scanner::Current_String_Length(),
                                                     Tok_Loc()));
            Scan();
          } else {
            Error_Msg_Parse("identifier or \"all\" is expected after '.'");
          }
        }
        Set_Prefix(sel, res);
        res = sel;
        break;
      }
      case Tok_Left_Paren: {
        if (!allow_indexes) return res;
        Iir par = Create_Iir(Iir_Kind_Parenthesis_Name);
        Set_Token_Location(par);
        Set_Prefix(par, res);
        Scan();
        // The contents are always read as an association list. Later stages decide whether it is
        // an index, a slice or a call.
        Set_Association_Chain(par, Parse_Association_List());
        Expect_And_Skip(Tok_Right_Paren);
        res = par;
        break;
      }
      default:
        return res;
    }
  }
}

// Parses a name starting at an identifier, a string (read as an operator symbol), a character
// literal, or "<<" for an external name, then its suffixes. On any other token, an Error node is
// returned and nothing is consumed.
Iir Parse_Name(bool allow_indexes, bool allow_signature) {
  Iir res;
  switch (Tok()) {
    case Tok_Identifier:
      res = Create_Iir(Iir_Kind_Simple_Name);
      Set_Identifier(res, Cur_Id());
      Set_Token_Location(res);
      Scan();
      break;
    case Tok_String:
      res = Create_Iir(Iir_Kind_String_Literal8);
      Set_Token_Location(res);
      Set_String8_Id(res, Scanner::Current_String_Id());
      Set_String_Length(res, Scanner::Current_String_Length());
      Scan();
      res = String_To_Operator_Symbol(res);
      break;
    case Tok_Character:
      res = Create_Iir(Iir_Kind_Character_Literal);
      Set_Identifier(res, Cur_Id());
      Set_Token_Location(res);
      Scan();
      break;
    case Tok_Double_Less:
      res = Parse_External_Name();
      break;
    default:
      Error_Msg_Parse("identifier expected here");
      res = Create_Iir(Iir_Kind_Error);
      Set_Token_Location(res);
      return res;
  }
  return Parse_Name_Suffix(res, allow_indexes, allow_signature);
}

// The current token must be a string. Its operator name is returned and the token is consumed.
Name_Id Parse_Operator_Designator() {
  const Name_Id id = Str_To_Operator_Name(Scanner::Current_String_Id(), Scanner::Current_String_Length(), Tok_Loc());
  Scan();
  return id;
}

// Used when the caller has already consumed the identifier. It rebuilds the Simple_Name and goes
// on with index suffixes allowed.
Iir Parse_Name_From_Identifier(Name_Id id, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Simple_Name);
  Set_Identifier(res, id);
  Set_Location(res, loc);
  return Parse_Name_Suffix(res, true);
}

// Entered on '('. A lone expression followed by ')' is a parenthesised expression, not an
// aggregate. The Parenthesis_Expression wrapper is kept only when Keep_Parentheses is set, or when
// the inner expression is itself an aggregate, which also draws a warning.
Iir Parse_Aggregate() {
  const Location_Type loc = Tok_Loc();
  Scan();  // (
  Iir expr = Null_Iir;
  if (Tok() != Tok_Others) {
    expr = Parse_Expression();
    switch (Tok()) {
      case Tok_Right_Paren: {
        Scan();
        if (expr != Null_Iir && Get_Kind(expr) == Iir_Kind_Aggregate) {
          Errors::Warning_Msg_Sem(Errorout::Warnid_Parenthesis, Get_Location(expr),
                                  "suspicious parenthesis around aggregate");
        } else if (!Keep_Parentheses) {
          return expr;
        }
        Iir res = Create_Iir(Iir_Kind_Parenthesis_Expression);
        Set_Location(res, loc);
        Set_Expression(res, expr);
        return res;
      }
      // These tokens end a statement, so the ')' is taken as missing and the expression parsed so
      // far is returned. See Parenthesis_Depth and Missing_Paren_Reported for how repeated reports
      // are limited.
      case Tok_Semi_Colon: case Tok_Generate: case Tok_Is: case Tok_Loop: case Tok_Then:
        if (!Missing_Paren_Reported) {
          if (Parenthesis_Depth < 2) {
            Error_Msg_Parse("missing ')' for opening parenthesis at %l. ", {Errorout::Make_Earg_Location(loc)});
          } else {
            Error_Msg_Parse("missing ')' for opening parenthesis at %l. Total missing parenthesis: " +
                                Errorout::Natural_Image(Parenthesis_Depth),
                            {Errorout::Make_Earg_Location(loc)});
            Missing_Paren_Reported = true;
          }
        }
        if (Parenthesis_Depth == 1) Missing_Paren_Reported = false;
        return expr;
      default:
        break;
    }
  }
  // Each element is positional (Choice_By_None) when ',' or ')' follows, or named with choices and
  // "=>". For "(1, others => 0)", the already-parsed 1 becomes Choice_By_None, and "others" then
  // goes through Parse_Choices.
  Iir res = Create_Iir(Iir_Kind_Aggregate);
  Set_Location(res, loc);
  Chain_Builder choices;
  bool first = true;
  for (;;) {
    // The first element was parsed before the aggregate node existed, so its location comes from
    // that expression.
    const Location_Type el_loc = first && expr != Null_Iir ? Get_Location(expr) : Tok_Loc();
    Iir el_first;
    if (Tok() == Tok_Others && !(first && expr != Null_Iir)) {
      el_first = Parse_Choices(Null_Iir, el_loc);
      Expect(Tok_Double_Arrow);
      Scan();
      Set_Associated_Expr(el_first, Parse_Expression());
    } else {
      Iir e = first ? expr : Parse_Expression();
      // A null expression, as left by the parenthesis-depth cap, abandons the whole aggregate.
      if (e == Null_Iir) return Null_Iir;
      if (Tok() == Tok_Right_Paren || Tok() == Tok_Comma) {
        el_first = Create_Iir(Iir_Kind_Choice_By_None);
        Set_Location(el_first, el_loc);
        Set_Associated_Expr(el_first, e);
      } else {
        el_first = Parse_Choices(e, el_loc);
        Expect(Tok_Double_Arrow);
        Scan();
        Set_Associated_Expr(el_first, Parse_Expression());
      }
    }
    choices.Append(el_first);
    first = false;
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  Set_Association_Choices_Chain(res, choices.First);
  Expect_And_Skip(Tok_Right_Paren);
  return res;
}

Iir Parse_Primary() {
  switch (Tok()) {
    case Tok_Integer: {
      Iir lit = Create_Iir(Iir_Kind_Integer_Literal);
      Set_Token_Location(lit);
      Set_Value(lit, Scanner::Current_Iir_Int64());
      Set_Literal_Length(lit, Scanner::Get_Token_Width());
      Scan();
      return Parse_Literal_Unit(lit, Iir_Kind_Physical_Int_Literal);
    }
    case Tok_Real: {
      Iir lit = Create_Iir(Iir_Kind_Floating_Point_Literal);
      Set_Token_Location(lit);
      Set_Fp_Value(lit, Scanner::Current_Iir_Fp64());
      Set_Literal_Length(lit, Scanner::Get_Token_Width());
      Scan();
      return Parse_Literal_Unit(lit, Iir_Kind_Physical_Fp_Literal);
    }
    // An integer glued to a letter is either a bit-string length prefix, as in 12X"FF", or a
    // number fused to its unit, as in "10ns". The number, its width and its location are saved
    // before scanning on.
    case Tok_Integer_Letter: {
      const Location_Type loc = Tok_Loc();
      const std::int64_t n = Scanner::Current_Iir_Int64();
      const std::int32_t width = Scanner::Get_Token_Width();
      Scan();
      if (Tok() == Tok_Bit_String) {
        Iir res = Parse_Bit_String();
        // The literal's location moves to the length prefix, and its length grows by the prefix
        // width before resizing.
        Set_Location(res, loc);
        Set_Has_Length(res, true);
        Set_Literal_Length(res, Get_Literal_Length(res) + width);
        Resize_Bit_String(res, n);
        return res;
      }
      // "10ns" is reported, but it is still built as a physical literal so parsing continues.
      Error_Msg_Parse("space is required between number and unit name");
      Iir lit = Create_Iir(Iir_Kind_Integer_Literal);
      Set_Location(lit, loc);
      Set_Value(lit, n);
      Set_Literal_Length(lit, width);
      return Parse_Literal_Unit(lit, Iir_Kind_Physical_Int_Literal);
    }
    case Tok_Identifier:
    case Tok_Double_Less:
      return Parse_Name(true);
    case Tok_Character: {
      Iir res = Create_Iir(Iir_Kind_Character_Literal);
      Set_Identifier(res, Cur_Id());
      Set_Token_Location(res);
      Scan();
      // A character literal takes only a suffix that starts with a tick, such as an attribute or a
      // qualified expression.
      if (Tok() == Tok_Tick) return Parse_Name_Suffix(res, true);
      return res;
    }
    case Tok_String: {
      Iir res = Create_Iir(Iir_Kind_String_Literal8);
      Set_Token_Location(res);
      Set_String8_Id(res, Scanner::Current_String_Id());
      Set_String_Length(res, Scanner::Current_String_Length());
      Set_Literal_Length(res, Scanner::Get_Token_Width());
      Scan();
      // A string followed by '(' is an operator called in function form, as in "+"(a, b).
      if (Tok() == Tok_Left_Paren) return Parse_Name_Suffix(String_To_Operator_Symbol(res), true);
      return res;
    }
    case Tok_Bit_String:
      return Parse_Bit_String();
    case Tok_Null: {
      Iir res = Create_Iir(Iir_Kind_Null_Literal);
      Set_Token_Location(res);
      Scan();
      return res;
    }
    // "new T'(expr)" becomes an allocator by expression. Any other name is taken as the start of a
    // subtype indication, which Parse_Subtype_Indication finishes.
    case Tok_New: {
      const Location_Type loc = Tok_Loc();
      Scan();
      Iir e = Parse_Name(true);
      Iir res;
      if (Get_Kind(e) == Iir_Kind_Qualified_Expression) {
        res = Create_Iir(Iir_Kind_Allocator_By_Expression);
        Set_Expression(res, e);
      } else {
        res = Create_Iir(Iir_Kind_Allocator_By_Subtype);
        Set_Subtype_Indication(res, Parse_Subtype_Indication(e));
      }
      Set_Location(res, loc);
      return res;
    }
    case Tok_Left_Paren: {
      // Past the depth cap, tokens are skipped up to the matching ')' or to a statement-ending
      // token, whichever comes first. LEVEL starts at 0 and the first token seen is this '(', so
      // the matching ')' brings LEVEL back to 0. The Null_Iir result is checked by
      // Parse_Aggregate.
      if (Parenthesis_Depth >= Max_Parenthesis_Depth) {
        Error_Msg_Parse("too many open parenthesis, skip to the matching one");
        int level = 0;
        for (;;) {
          const Token_Type t = Tok();
          if (t == Tok_Eof || t == Tok_Semi_Colon || t == Tok_Else || t == Tok_End || t == Tok_Loop ||
              t == Tok_Then)
            break;
          if (t == Tok_Left_Paren) level++;
          if (t == Tok_Right_Paren) {
            level--;
            if (level == 0) {
              Scan();
              break;
            }
          }
          Scan();
        }
        return Null_Iir;
      }
      // The depth is raised only around Parse_Aggregate, so it counts open '(' of primaries and
      // not other parentheses.
      Parenthesis_Depth++;
      Iir res = Parse_Aggregate();
      Parenthesis_Depth--;
      return res;
    }
    case Tok_Prev: case Tok_Stable: case Tok_Rose: case Tok_Fell: case Tok_Onehot: case Tok_Onehot0:
      return Parse_Psl_Builtin();
    default: {
      // The error is worded by the token, and nothing is consumed so the caller's recovery sees
      // the same token.
      if (Tok() == Tok_Semi_Colon || Tok() == Tok_Right_Paren || Tok() == Tok_Comma || Tok() == Tok_Eof)
        Error_Msg_Parse("primary expression expected");
      else
        Error_Unexpected_Token("primary expression");
      Iir res = Create_Iir(Iir_Kind_Error);
      Set_Token_Location(res);
      return res;
    }
  }
}

// Parses a prefix operator or a primary, then lets Parse_Binary_Expression take the operators
// binding at least as tightly as PRIO.
Iir Parse_Expression(Prio_Type prio) {
  Nest_Guard guard;
  // When the nesting guard refuses, the rest of the statement up to ';' is skipped, and an Error
  // node stands for the expression.
  if (!guard.Ok()) {
    Iir res = Create_Iir(Iir_Kind_Error);
    Set_Token_Location(res);
    while (Tok() != Tok_Eof && Tok() != Tok_Semi_Colon) Scan();
    return res;
  }
  Iir res;
  switch (Tok()) {
    case Tok_Plus:
    case Tok_Minus:
      // A sign may only start a simple expression, so "a * -b" is reported but still built. The
      // operand is parsed at Prio_Term, so "-a + b" becomes (-a) + b.
      if (prio > Prio_Simple) Error_Msg_Parse("'-'/'+' can only appear before the first term");
      res = Create_Iir(Tok() == Tok_Plus ? Iir_Kind_Identity_Operator : Iir_Kind_Negation_Operator);
      Set_Token_Location(res);
      Scan();
      Set_Operand(res, Parse_Expression(Prio_Term));
      break;
    case Tok_Condition: {
      if (prio != Prio_Expression) Error_Msg_Parse("'?" "?' must be the first operator of an expression");
      res = Create_Iir(Iir_Kind_Condition_Operator);
      Set_Token_Location(res);
      Scan();
      Set_Operand(res, Parse_Primary());
      Prio_Type p;
      Iir_Kind k;
      if (Is_Binary_Operator(Tok(), p, k)) {
        Error_Msg_Parse("'?" "?' cannot be followed by a binary expression");
        break;
      }
      return res;
    }
    case Tok_Not:
    case Tok_Abs:
      res = Create_Iir(Tok() == Tok_Not ? Iir_Kind_Not_Operator : Iir_Kind_Absolute_Operator);
      Set_Token_Location(res);
      Scan();
      // The operand is a single primary, so "not a and b" is (not a) and b.
      Set_Operand(res, Parse_Primary());
      break;
    // A leading logical operator is a reduction operator from VHDL-2008 on. Before that it is
    // reported as a missing left operand, and only the operand is kept.
    case Tok_And: case Tok_Or: case Tok_Xor: case Tok_Nand: case Tok_Nor: case Tok_Xnor: {
      if (!V08()) {
        Error_Msg_Parse("missing left operand of logical expression");
        Scan();
        res = Parse_Primary();
        break;
      }
      Iir_Kind k;
      switch (Tok()) {
        case Tok_And: k = Iir_Kind_Reduction_And_Operator; break;
        case Tok_Or: k = Iir_Kind_Reduction_Or_Operator; break;
        case Tok_Xor: k = Iir_Kind_Reduction_Xor_Operator; break;
        case Tok_Nand: k = Iir_Kind_Reduction_Nand_Operator; break;
        case Tok_Nor: k = Iir_Kind_Reduction_Nor_Operator; break;
        default: k = Iir_Kind_Reduction_Xnor_Operator; break;
      }
      res = Create_Iir(k);
      Set_Token_Location(res);
      Scan();
      Set_Operand(res, Parse_Primary());
      break;
    }
    default:
      res = Parse_Primary();
      break;
  }
  return Parse_Binary_Expression(res, prio);
}

// For callers that have already parsed the left operand. Parsing resumes at the loosest priority.
Iir Parse_Expression_Continued(Iir left) { return Parse_Binary_Expression(left, Prio_Expression); }

// An expression followed by a stray ')', as in "if (a and b)) then": the extra
// parenthesis is reported and skipped so the rest of the statement parses.
Iir Parse_Expression_Rparen() {
  Iir res = Parse_Expression();
  if (Tok() == Tok_Right_Paren) {
    Error_Msg_Parse("extra ')' ignored");
    Scan();
  }
  return res;
}

// While the case expression is parsed, Keep_Parentheses makes Parse_Aggregate keep its
// Parenthesis_Expression node. The old value is restored afterwards so other expressions are not
// affected.
Iir Parse_Case_Expression() {
  const bool save = Keep_Parentheses;
  Keep_Parentheses = true;
  Iir res = Parse_Expression_Rparen();
  Keep_Parentheses = save;
  return res;
}

// The current token must be "to" or "downto". LEFT may be null, in which case the location is
// taken from that token. The right bound is parsed at Prio_Simple so a following relational
// operator is not absorbed into it.
Iir Parse_Range_Expression(Iir left) {
  Iir res = Create_Iir(Iir_Kind_Range_Expression);
  if (left != Null_Iir) {
    Set_Left_Limit_Expr(res, left);
    Location_Copy(res, left);
  } else {
    Set_Token_Location(res);
  }
  if (Tok() == Tok_Downto)
    Set_Direction(res, Dir_Downto);
  else if (Tok() == Tok_To)
    Set_Direction(res, Dir_To);
  else
    HDL_INTERNAL_ERROR("parse_range_expression");
  Scan();
  Set_Right_Limit_Expr(res, Parse_Expression(Prio_Simple));
  return res;
}

// "<>" is reported and skipped, returning Null_Iir. Besides "l to r" or "l downto r", an attribute
// name such as a'range or a parenthesis name is returned as it is. Any other expression is
// reported and wrapped in an error node.
Iir Parse_Range() {
  if (Tok() == Tok_Box) {
    Error_Msg_Parse("range constraint required");
    Scan();
    return Null_Iir;
  }
  Iir e = Parse_Expression(Prio_Simple);
  if (Tok() == Tok_To || Tok() == Tok_Downto) return Parse_Range_Expression(e);
  if (e != Null_Iir && (Get_Kind(e) == Iir_Kind_Attribute_Name || Get_Kind(e) == Iir_Kind_Parenthesis_Name))
    return e;
  if (e != Null_Iir) Error_Msg_Parse("'to' or 'downto' expected");
  return e != Null_Iir ? Utils::Create_Error(e) : Null_Iir;
}

// Like Parse_Range, but "mark range l to r" becomes a subtype indication. Any other expression is
// returned unchanged, for example a plain type mark.
Iir Parse_Discrete_Range() {
  Iir e = Parse_Expression(Prio_Simple);
  if (Tok() == Tok_To || Tok() == Tok_Downto) return Parse_Range_Expression(e);
  if (Tok() == Tok_Range) return Parse_Subtype_Indication(e);
  return e;
}

namespace {

// EXPR may already have been parsed by the aggregate parser. When it is null, "others" or a fresh
// simple expression is read. A null parse result still yields an empty Choice_By_Expression.
Iir Parse_Choice(Iir expr, Location_Type loc) {
  Iir res;
  if (expr == Null_Iir) {
    if (Tok() == Tok_Others) {
      res = Create_Iir(Iir_Kind_Choice_By_Others);
      Set_Location(res, loc);
      Scan();
      return res;
    }
    expr = Parse_Expression(Prio_Simple);
    if (expr == Null_Iir) {
      res = Create_Iir(Iir_Kind_Choice_By_Expression);
      Set_Location(res, loc);
      return res;
    }
  }
  // A range attribute, "l to r" or "l downto r", or "mark range ..." makes a range choice.
  // Anything else is a single-value choice.
  if (Get_Kind(expr) == Iir_Kind_Attribute_Name && Utils::Is_Range_Attribute_Name(expr)) {
    res = Create_Iir(Iir_Kind_Choice_By_Range);
    Set_Choice_Range(res, expr);
  } else if (Tok() == Tok_To || Tok() == Tok_Downto) {
    res = Create_Iir(Iir_Kind_Choice_By_Range);
    Set_Choice_Range(res, Parse_Range_Expression(expr));
  } else if (Tok() == Tok_Range) {
    res = Create_Iir(Iir_Kind_Choice_By_Range);
    Set_Choice_Range(res, Parse_Subtype_Indication(expr));
  } else {
    res = Create_Iir(Iir_Kind_Choice_By_Expression);
    Set_Choice_Expression(res, expr);
  }
  Set_Location(res, loc);
  return res;
}

}  // namespace

// Reads alternatives separated by '|'. Every alternative after the first gets
// Same_Alternative_Flag, and the head of the chain is returned.
Iir Parse_Choices(Iir expr, Location_Type loc) {
  Chain_Builder chain;
  Iir first = Parse_Choice(expr, loc);
  chain.Append(first);
  while (Tok() == Tok_Bar) {
    const Location_Type bar_loc = Tok_Loc();
    Scan();
    // "1 | others" is reported here. "others | 1" is caught after the loop, once the first choice
    // has a successor.
    if (Tok() == Tok_Others) Error_Msg_Parse("'others' choice must be alone");
    Iir c = Parse_Choice(Null_Iir, bar_loc);
    Set_Same_Alternative_Flag(c, true);
    chain.Append(c);
  }
  if (Get_Kind(first) == Iir_Kind_Choice_By_Others && Get_Chain(first) != Null_Iir)
    Error_Msg_Parse_At(loc, "'others' choice must be alone");
  return first;
}

// An empty "()" is reported and returns Null_Iir, leaving the ')' for the caller. Each element is
// "open", an actual, or "formal => actual". Range forms are allowed in either position.
Iir Parse_Association_List() {
  if (Tok() == Tok_Right_Paren) {
    Error_Msg_Parse("empty association list is not allowed");
    return Null_Iir;
  }
  Chain_Builder chain;
  for (;;) {
    Location_Type loc = Tok_Loc();
    Iir el;
    if (Tok() == Tok_Open) {
      el = Create_Iir(Iir_Kind_Association_Element_Open);
      Set_Location(el, loc);
      Scan();
    } else {
      Iir e = Parse_Expression();
      if (Tok() == Tok_To || Tok() == Tok_Downto)
        e = Parse_Range_Expression(e);
      else if (Tok() == Tok_Range)
        e = Parse_Subtype_Indication(e);
      Iir formal = Null_Iir;
      // The expression before "=>" becomes the formal. A string literal becomes an operator
      // symbol. A parenthesis name marks its inner associations In_Formal_Flag. Other kinds are
      // reported and dropped, and the actual is still parsed.
      if (Tok() == Tok_Double_Arrow) {
        formal = e;
        if (formal != Null_Iir) {
          switch (Get_Kind(formal)) {
            case Iir_Kind_String_Literal8:
              formal = String_To_Operator_Symbol(formal);
              break;
            case Iir_Kind_Simple_Name: case Iir_Kind_Selected_Name: case Iir_Kind_Slice_Name:
            case Iir_Kind_Operator_Symbol:
              break;
            case Iir_Kind_Parenthesis_Name:
              if (Get_Association_Chain(formal) != Null_Iir)
                Set_In_Formal_Flag(Get_Association_Chain(formal), true);
              break;
            default:
              Error_Msg_Parse_At(Get_Location(formal), "incorrect formal name ignored");
              formal = Null_Iir;
          }
        }
        Scan();
        // The element's location moves to the actual that follows "=>".
        loc = Tok_Loc();
        if (Tok() == Tok_Open) {
          el = Create_Iir(Iir_Kind_Association_Element_Open);
          Set_Location(el, loc);
          Set_Formal(el, formal);
          Scan();
          chain.Append(el);
          if (Tok() != Tok_Comma) break;
          Scan();
          continue;
        }
        e = Parse_Expression();
      }
      el = Create_Iir(Iir_Kind_Association_Element_By_Expression);
      Set_Location(el, loc);
      Set_Actual(el, e);
      Set_Formal(el, formal);
    }
    chain.Append(el);
    if (Tok() != Tok_Comma) break;
    const Location_Type comma = Tok_Loc();
    Scan();
    // A trailing comma before ')' is reported and the list ends normally.
    if (Tok() == Tok_Right_Paren) {
      Error_Msg_Parse_At(comma, "extra ',' ignored");
      break;
    }
  }
  return chain.First;
}

// Expects '(' before the association list and ')' after it.
Iir Parse_Association_List_In_Parenthesis() {
  Expect_And_Skip(Tok_Left_Paren);
  Iir res = Parse_Association_List();
  Expect_And_Skip(Tok_Right_Paren);
  return res;
}

// Each entry must be a name kind. Any other entry is reported and replaced by an error node,
// unless it already is one. It is still appended, so the list keeps one element per entry parsed.
Iir_List Parse_Sensitivity_List() {
  Iir_List list = Lists::Create_List();
  for (;;) {
    Iir n = Parse_Name(true);
    switch (Get_Kind(n)) {
      case Iir_Kind_Simple_Name: case Iir_Kind_Selected_Name: case Iir_Kind_Selected_By_All_Name:
      case Iir_Kind_Parenthesis_Name: case Iir_Kind_Slice_Name: case Iir_Kind_Indexed_Name:
      case Iir_Kind_Attribute_Name:
        break;
      default:
        Error_Msg_Parse("only names are allowed in a sensitivity list");
        if (Get_Kind(n) != Iir_Kind_Error) n = Utils::Create_Error(n);
        break;
    }
    Lists::Append_Element(list, n);
    if (Tok() != Tok_Comma) break;
    Scan();
  }
  return list;
}

}  // namespace Vhdl::Parse::Detail
