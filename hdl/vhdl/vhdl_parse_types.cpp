// Vhdl.Parse: type and subtype declarations, type definitions, subtype indications with
// their resolution indications and constraints.

#include <vector>

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_utils.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// Builds an Error node placed at the current token, so callers that hit a parse error still return
// a non-null, located node.
Iir Error_At_Token() {
  Iir err = Create_Iir(Iir_Kind_Error);
  Set_Token_Location(err);
  return err;
}

// "( discrete_range {, discrete_range} )" or "(open)" into DEF, then a further "(...)"
// as the element constraint.
void Parse_Index_Constraint(Iir def) {
  // Placed at the opening "(" before it is scanned; both flags are set even for "(open)", which
  // leaves the index constraint list unset.
  Set_Token_Location(def);
  Set_Index_Constraint_Flag(def, true);
  Set_Has_Array_Constraint_Flag(def, true);
  Scan();  // (
  // "(open)" is a VHDL-08 form: it stores no index list, only the flags set above.
  if (Tok() == Tok_Open) {
    Check_Vhdl_08("open index constraint");
    Scan();
  } else {
    std::vector<Iir> v;
    // At least one discrete range is read, then one more for each comma, so "(0 to 3, b)" gives a
    // two-entry flist in source order.
    for (;;) {
      v.push_back(Parse_Discrete_Range());
      if (Tok() != Tok_Comma) break;
      Scan();
    }
    Set_Index_Constraint_List(def, To_Flist(v));
  }
  Expect_And_Skip(Tok_Right_Paren);
  // A further "(...)" right after the ")" is the element constraint and recurses, so "(0 to
  // 1)(open)(2 to 3)" becomes a chain of array subtypes, each one the element constraint of the
  // one before it.
  if (Tok() == Tok_Left_Paren) {
    Iir el = Create_Iir(Iir_Kind_Array_Subtype_Definition);
    Parse_Index_Constraint(el);
    Set_Array_Element_Constraint(def, el);
    Set_Has_Element_Constraint_Flag(def, true);
  }
}

// "T(c1)(c2)" was parsed as nested parenthesis names around T: link them from the
// innermost (prefix T) outwards through Suffix and return the innermost.
Iir Unwrap_Parenthesis_Names(Iir n) {
  // For "T(c1)(c2)" the outer node P2 has prefix P1, whose prefix is T. First pass: p = P1, so
  // P1's suffix becomes P2 and n = P1. Next, p = T is not a parenthesis name, so the loop stops
  // and P1 is returned. Prefix links are left as they were.
  for (Iir p = Get_Prefix(n); Get_Kind(p) == Iir_Kind_Parenthesis_Name; p = Get_Prefix(n)) {
    Set_Suffix(p, n);
    n = p;
  }
  return n;
}

// The next link is read before the node is freed, because the node cannot be used once Free_Iir
// has run.
void Free_Associations(Iir chain) {
  while (chain != Null_Iir) {
    Iir next = Get_Chain(chain);
    Free_Iir(chain);
    chain = next;
  }
}

// Forward declaration: Set_Element_Constraint_From and Names_To_Constraint call each other.
Iir Names_To_Constraint(Iir p);

// The element constraint S, if any, of the array subtype RES.
void Set_Element_Constraint_From(Iir res, Iir s) {
  // A null suffix means nothing follows the constraint, so the element-constraint flag stays
  // unset.
  if (s == Null_Iir) return;
  Set_Array_Element_Constraint(res, Names_To_Constraint(s));
  Set_Has_Element_Constraint_Flag(res, true);
}

// A fresh array subtype with no index list and no flags, placed at AT. It is the normal starting
// result and also the fallback after a reported error.
Iir Empty_Array_Subtype(Iir at) {
  Iir res = Create_Iir(Iir_Kind_Array_Subtype_Definition);
  Location_Copy(res, at);
  return res;
}

// Actual kinds taken as entries of an index constraint. Plain simple and selected names count as
// indexes too, so "(a, b)" is read as an array constraint and never as a record one.
bool Looks_Like_Index(Iir actual) {
  switch (Get_Kind(actual)) {
    case Iir_Kind_Range_Expression:
    case Iir_Kind_Subtype_Definition:
    case Iir_Kind_Character_Literal:
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
    case Iir_Kind_Operator_Symbol:
    case Iir_Kind_Reference_Name:
    case Iir_Kind_Attribute_Name:
      return true;
    default:
      return false;
  }
}

// The constraint a parenthesis name P (innermost of its nest) stands for: an index
// constraint, "(open)", or a record constraint "(a(0 to 1), b(open))".
Iir Names_To_Constraint(Iir p) {
  // "T()" with no associations gives an empty array subtype with no constraint flag set.
  Iir assocs = Get_Association_Chain(p);
  Iir s = Get_Suffix(p);
  if (assocs == Null_Iir) return Empty_Array_Subtype(p);
  Iir array_mark = Null_Iir, record_mark = Null_Iir;
  // First pass: classify every actual before building anything. A named association ("x => ...")
  // stops the walk at once.
  for (Iir el = assocs; el != Null_Iir; el = Get_Chain(el)) {
    if (Get_Formal(el) != Null_Iir) {
      Error_Msg_Parse_At(Get_Location(el), "incorrect constraint for a subtype");
      return Empty_Array_Subtype(el);
    }
    // "open" is only valid as the first and only element. In "(open, x)" the error is at x; in
    // "(x, open)" it reads "all indexes must be constrained". Each of these still returns the same
    // open array subtype and frees the whole chain.
    if (Get_Kind(el) == Iir_Kind_Association_Element_Open) {
      if (Get_Chain(el) != Null_Iir)
        Error_Msg_Parse_At(Get_Location(Get_Chain(el)), "'open' must be alone for an array constraint");
      else if (el != assocs)
        Error_Msg_Parse_At(Get_Location(el), "all indexes must be constrained");
      else
        Check_Vhdl_08("open index constraint");
      Iir res = Empty_Array_Subtype(p);
      Set_Has_Array_Constraint_Flag(res, true);
      Free_Associations(assocs);
      Free_Iir(p);
      Set_Element_Constraint_From(res, s);
      return res;
    }
    // A missing or erroneous actual returns an Error node based on the association.
    Iir actual = Get_Actual(el);
    if (actual == Null_Iir || Get_Kind(actual) == Iir_Kind_Error) return Utils::Create_Error(el);
    if (Looks_Like_Index(actual)) {
      array_mark = actual;
    } else if (Get_Kind(actual) == Iir_Kind_Parenthesis_Name) {
      if (Get_Kind(Get_Prefix(actual)) == Iir_Kind_Attribute_Name)
        array_mark = actual;
      else
        record_mark = actual;
    } else {
      Error_Msg_Parse_At(Get_Location(actual), "incorrect constraint for a subtype indication");
      return Utils::Create_Error(el);
    }
  }
  // The marks hold the last actual of each kind that was seen, and the error is reported at the
  // array one.
  if (array_mark != Null_Iir && record_mark != Null_Iir) {
    Error_Msg_Parse_At(Get_Location(array_mark), "cannot mix record and array constraints");
    return Empty_Array_Subtype(p);
  }
  // Array case: the actuals move into the index flist in order. The association nodes and P are
  // then freed, and the suffix, if any, becomes the element constraint.
  if (record_mark == Null_Iir) {
    Iir res = Empty_Array_Subtype(p);
    std::vector<Iir> v;
    for (Iir el = assocs; el != Null_Iir; el = Get_Chain(el)) v.push_back(Get_Actual(el));
    Set_Index_Constraint_List(res, To_Flist(v));
    Set_Has_Array_Constraint_Flag(res, true);
    Free_Associations(assocs);
    Free_Iir(p);
    Set_Element_Constraint_From(res, s);
    return res;
  }
  // Record case: each "a(0 to 1)" becomes a Record_Element_Constraint named a. Its subtype
  // indication is built recursively from "(0 to 1)" together with any further suffixes.
  Iir res = Create_Iir(Iir_Kind_Record_Subtype_Definition);
  Location_Copy(res, p);
  Chain_Builder els;
  for (Iir el = assocs; el != Null_Iir; el = Get_Chain(el)) {
    Iir rc = Create_Iir(Iir_Kind_Record_Element_Constraint);
    Location_Copy(rc, el);
    // Unwrapping turns "a(0 to 1)(open)" into its innermost node with prefix a, with "(open)"
    // linked as that node's suffix.
    Iir inner = Unwrap_Parenthesis_Names(Get_Actual(el));
    Iir pfx = Get_Prefix(inner);
    if (Get_Kind(pfx) == Iir_Kind_Simple_Name) {
      Set_Identifier(rc, Get_Identifier(pfx));
      Free_Iir(pfx);
    } else {
      // The constraint is still built for a non-simple prefix, but rc then gets no identifier.
      Error_Msg_Parse_At(Get_Location(pfx), "simple name expected for record element constraint");
    }
    // The prefix is cleared in both branches, so INNER no longer points at the freed or rejected
    // name when it is turned into a constraint.
    Set_Prefix(inner, Null_Iir);
    Set_Subtype_Indication(rc, Names_To_Constraint(inner));
    els.Append(rc);
  }
  Set_Owned_Elements_Chain(res, els.First);
  // "(a(0 to 1))(open)" is reported, and the trailing "(open)" is dropped from the result.
  if (s != Null_Iir) Error_Msg_Parse_At(Get_Location(s), "record constraint cannot be followed by a constraint");
  Free_Associations(assocs);
  Free_Iir(p);
  return res;
}

// A type mark read as a name: a parenthesis name "T(...)" becomes the array or record
// subtype of T it stands for.
Iir Check_Type_Mark(Iir name) {
  // Plain names and Error nodes pass through unchanged. A parenthesis name such as "T(0 to 3)" is
  // turned into the array or record subtype it denotes, with T as its type mark.
  switch (Get_Kind(name)) {
    case Iir_Kind_Simple_Name:
    case Iir_Kind_Selected_Name:
    case Iir_Kind_Attribute_Name:
    case Iir_Kind_Error:
      return name;
    case Iir_Kind_Parenthesis_Name: {
      Iir inner = Unwrap_Parenthesis_Names(name);
      Iir mark = Get_Prefix(inner);
      Iir res = Names_To_Constraint(inner);
      // No type mark is attached when the conversion failed. Any other kind returns null after the
      // error, so callers must accept a null mark.
      if (Get_Kind(res) != Iir_Kind_Error) Set_Subtype_Type_Mark(res, mark);
      return res;
    }
    default:
      Error_Msg_Parse_At(Get_Location(name), "type mark must be a name of a type");
      return Null_Iir;
  }
}

// True for a mark that Check_Type_Mark already converted from "T(...)": such a node is a subtype
// definition, not a name.
bool Is_Converted_Constraint(Iir n) {
  return n != Null_Iir &&
         (Get_Kind(n) == Iir_Kind_Array_Subtype_Definition || Get_Kind(n) == Iir_Kind_Record_Subtype_Definition);
}

// "f", "(f)" or "(a f, b g)".
Iir Parse_Resolution_Indication() {
  // A bare identifier is a resolution function name, as in "resolved std_ulogic".
  if (Tok() == Tok_Identifier) return Parse_Name(false);
  if (Tok() != Tok_Left_Paren) {
    Error_Msg_Parse("resolution indication expected");
    return Null_Iir;
  }
  // If the nesting guard fails, the parse resyncs to the end of the statement and yields no
  // resolution.
  Nest_Guard guard;
  if (!guard.Ok()) {
    Resync_To_End_Of_Statement();
    return Null_Iir;
  }
  // The location of "(" is kept for the resolution node and for the first record element.
  const Location_Type loc = Tok_Loc();
  Scan();  // (
  // Recursion: in "(f)" INNER is f, and in "((f))" INNER is itself an array element resolution.
  Iir inner = Parse_Resolution_Indication();
  Iir res;
  // A name or "(" after INNER means INNER was a record element name that its own resolution
  // follows. In "(a f, b g)", INNER is a and the loop then parses f.
  if (Tok() == Tok_Identifier || Tok() == Tok_Left_Paren) {
    // A record resolution: INNER was the first element's name.
    Types::Name_Id id = Types::Null_Identifier;
    // When the first element is not a simple name, an error is reported and the element keeps
    // Null_Identifier.
    if (inner != Null_Iir && Get_Kind(inner) == Iir_Kind_Simple_Name)
      id = Get_Identifier(inner);
    else if (inner != Null_Iir)
      Error_Msg_Parse_At(Get_Location(inner), "element name expected");
    // Only the identifier is kept, so the name node is freed.
    if (inner != Null_Iir) Free_Iir(inner);
    res = Create_Iir(Iir_Kind_Record_Resolution);
    Set_Location(res, loc);
    Chain_Builder els;
    Location_Type el_loc = loc;
    for (;;) {
      Iir el = Create_Iir(Iir_Kind_Record_Element_Resolution);
      Set_Location(el, el_loc);
      Set_Identifier(el, id);
      Set_Resolution_Indication(el, Parse_Resolution_Indication());
      els.Append(el);
      if (Tok() != Tok_Comma) break;
      Scan();
      // Each comma must be followed by an element identifier. If it is not, the chain ends after
      // the elements built so far.
      if (Tok() != Tok_Identifier) {
        Error_Msg_Parse("record element identifier expected");
        break;
      }
      id = Cur_Id();
      el_loc = Tok_Loc();
      Scan();
    }
    Set_Record_Element_Resolution_Chain(res, els.First);
  } else {
    // "(f)" wraps INNER as the resolution of the array elements. INNER may be null after an error.
    res = Create_Iir(Iir_Kind_Array_Element_Resolution);
    Set_Location(res, loc);
    Set_Resolution_Indication(res, inner);
  }
  Expect_And_Skip(Tok_Right_Paren);
  return res;
}

// Called with "range" already consumed. If MARK is null, the location comes from the current
// token.
Iir Parse_Range_Constraint_Of(Iir mark, Iir resolution) {
  Iir res = Create_Iir(Iir_Kind_Subtype_Definition);
  if (mark != Null_Iir)
    Location_Copy(res, mark);
  else
    Set_Token_Location(res);
  Set_Subtype_Type_Mark(res, mark);
  Set_Range_Constraint(res, Parse_Range());
  Set_Resolution_Indication(res, resolution);
  Set_Tolerance(res, Parse_Tolerance_Aspect());
  return res;
}

}  // namespace

Iir Parse_Tolerance_Aspect() {
  // Tolerance is only read when the AMS flag is on and the current token is "tolerance". Otherwise
  // nothing is consumed and null is returned.
  if (!Flags::Flag_Ams || Tok() != Tok_Tolerance) return Null_Iir;
  Scan();
  return Parse_Expression();
}

Iir Parse_Range_Constraint() {
  // The caller must be on "range": the token is skipped without being checked.
  Scan();  // range
  return Parse_Range();
}

// With CHECK_PAREN the mark may not be constrained: a "(...)" after it is reported and
// skipped.
Iir Parse_Type_Mark(bool check_paren) {
  // Parse_Name gets the inverse of CHECK_PAREN. A "(" that is still current afterwards is
  // reported, then consumed by parsing it as a suffix of a throwaway Error node, while the mark is
  // still returned.
  Iir res = Check_Type_Mark(Parse_Name(!check_paren));
  if (check_paren && res != Null_Iir && Tok() == Tok_Left_Paren) {
    Error_Msg_Parse("index constraint not allowed here");
    Parse_Name_Suffix(Error_At_Token(), true);
  }
  return res;
}

// NAME is a name the caller has already parsed at the start of the indication; when it is null,
// everything is read here.
Iir Parse_Subtype_Indication(Iir name) {
  Nest_Guard guard;
  if (!guard.Ok()) {
    Resync_To_End_Of_Statement();
    return Error_At_Token();
  }
  Iir resolution = Null_Iir;
  Iir mark;
  if (name != Null_Iir) {
    mark = Check_Type_Mark(name);
    // An identifier after NAME shows that NAME was a resolution function: in "resolved
    // std_ulogic", NAME becomes the resolution and std_ulogic the mark.
    if (Tok() == Tok_Identifier) {
      resolution = mark;
      mark = Parse_Type_Mark();
    }
  } else {
    // A leading "(" is a VHDL-08 resolution indication, as in "(resolved) std_ulogic_vector".
    if (Tok() == Tok_Left_Paren) {
      Check_Vhdl_08("resolution indication");
      resolution = Parse_Resolution_Indication();
    }
    // "<<" is accepted as the start of the mark, as well as an identifier.
    if (Tok() != Tok_Identifier && Tok() != Tok_Double_Less) {
      Error_Msg_Parse("type mark expected in a subtype indication");
      return Error_At_Token();
    }
    mark = Parse_Type_Mark();
    // "r1 r2 t" or "(r1) r2 t": one resolution too many, the last one is kept.
    while (Tok() == Tok_Identifier) {
      if (resolution != Null_Iir) Error_Msg_Parse("resolution function already indicated");
      resolution = mark;
      mark = Parse_Type_Mark();
    }
  }
  // "std_logic_vector(7 downto 0)" becomes an array subtype with mark, resolution and then
  // tolerance.
  if (Tok() == Tok_Left_Paren) {
    Iir res = Create_Iir(Iir_Kind_Array_Subtype_Definition);
    Parse_Index_Constraint(res);
    Set_Subtype_Type_Mark(res, mark);
    Set_Resolution_Indication(res, resolution);
    Set_Tolerance(res, Parse_Tolerance_Aspect());
    return res;
  }
  // "integer range 0 to 7" takes the range-constraint path, and the tolerance is read after the
  // range.
  if (Tok() == Tok_Range) {
    Scan();
    return Parse_Range_Constraint_Of(mark, resolution);
  }
  Iir tolerance = Parse_Tolerance_Aspect();
  // With a null or Error mark, any resolution or tolerance is still kept, on a subtype definition
  // that has no type mark and is placed at the current token.
  if (mark == Null_Iir || Get_Kind(mark) == Iir_Kind_Error) {
    if (resolution == Null_Iir && tolerance == Null_Iir) return mark;
    Iir res = Create_Iir(Iir_Kind_Subtype_Definition);
    Set_Token_Location(res);
    Set_Resolution_Indication(res, resolution);
    Set_Tolerance(res, tolerance);
    return res;
  }
  // A mark converted from "T(...)" is already the subtype definition, so resolution and tolerance
  // go directly on it instead of on a wrapper.
  if (Is_Converted_Constraint(mark)) {
    Set_Resolution_Indication(mark, resolution);
    Set_Tolerance(mark, tolerance);
    return mark;
  }
  // A bare mark such as "integer" is returned as the name node itself.
  if (resolution == Null_Iir && tolerance == Null_Iir) return mark;
  Iir res = Create_Iir(Iir_Kind_Subtype_Definition);
  Location_Copy(res, mark);
  Set_Subtype_Type_Mark(res, mark);
  Set_Resolution_Indication(res, resolution);
  Set_Tolerance(res, tolerance);
  return res;
}

namespace {

// Each literal's parent is PARENT, the region that holds the type declaration, not the declaration
// itself.
Iir Parse_Enumeration_Type_Definition(Iir parent) {
  Iir res = Create_Iir(Iir_Kind_Enumeration_Type_Definition);
  Set_Token_Location(res);
  Scan();  // (
  std::vector<Iir> lits;
  // "()" is reported and gives an empty literal list; the ")" is consumed here.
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
    // The position is the 0-based index in source order: "(a, b, c)" gives 0, 1 and 2. A bad
    // literal still takes its position.
    Set_Enum_Pos(lit, static_cast<Iir_Int32>(lits.size()));
    if (Tok() == Tok_Identifier || Tok() == Tok_Character) {
      Set_Identifier(lit, Cur_Id());
      Scan();
    } else {
      // The bad token is not consumed, and the literal is kept with no identifier.
      Error_Msg_Parse("identifier or character expected");
    }
    lits.push_back(lit);
    if (Tok() != Tok_Comma) break;
    Scan();
    // A trailing comma, as in "(a, b,)", is reported and ends the list. The ")" is then consumed
    // by the final expect.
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
    // Only a simple expression is read, so "range", "to" or "downto" stays current and selects the
    // index form below.
    Iir e = Parse_Expression(Prio_Simple);
    if (Tok() == Tok_Range) {
      Scan();
      // "natural range <>" stores the type mark expression itself as the index entry.
      if (Tok() == Tok_Box) {
        unconstrained = true;
        Scan();
        idx.push_back(e);
      } else {
        constrained = true;
        // "natural range 0 to 7" becomes a subtype definition with mark natural and the range as
        // its constraint.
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
  // Mixing is reported but the type is still built. Its index-constraint flag is false as soon as
  // any "<>" appeared.
  if (constrained && unconstrained) Error_Msg_Parse("cannot mix constrained and unconstrained index");
  Expect_And_Skip(Tok_Right_Paren);
  Set_Index_Subtype_Definition_List(res, To_Flist(idx));
  Set_Index_Constraint_Flag(res, !unconstrained);
  Expect_And_Skip(Tok_Of);
  Set_Element_Subtype_Indication(res, Parse_Subtype_Indication());
  return res;
}

// DECL is used only to check the "end record" label.
Iir Parse_Record_Type_Definition(Iir decl) {
  Iir res = Create_Iir(Iir_Kind_Record_Type_Definition);
  Set_Token_Location(res);
  Scan();  // record
  std::vector<Iir> els;
  // "record end record" is reported, and the loop then never runs, which leaves an empty element
  // list.
  if (Tok() == Tok_End) Error_Msg_Parse("empty records are not allowed");
  while (Tok() != Tok_End && Tok() != Tok_Eof) {
    // Each outer pass reads one "a, b : t;" group, and FIRST is the index where that group starts.
    const std::size_t first = els.size();
    for (;;) {
      Iir el = Create_Iir(Iir_Kind_Element_Declaration);
      Set_Parent(el, res);
      // Positions count across the whole record: "a, b : bit; c : integer;" gives 0, 1 and 2.
      Set_Element_Position(el, static_cast<Iir_Index32>(els.size()));
      // A non-identifier is reported and skipped to the end of the statement, but the element is
      // still stored, with no identifier.
      if (Tok() != Tok_Identifier) {
        Error_Msg_Parse("record element identifier expected");
        Set_Token_Location(el);
        Resync_To_End_Of_Statement();
      } else {
        Scan_Identifier(el);
      }
      els.push_back(el);
      if (Tok() != Tok_Comma) break;
      // Every element of a group except the last is flagged, so in "a, b" only a has the flag.
      Set_Has_Identifier_List(el, true);
      Scan();
    }
    Expect_And_Skip(Tok_Colon);
    Iir si = Parse_Subtype_Indication();
    // All elements of a group share one subtype indication node. All but the first get Is_Ref, so
    // in "a, b, c : bit" only a owns it.
    for (std::size_t i = first; i < els.size(); i++) {
      Set_Subtype_Indication(els[i], si);
      if (i + 1 < els.size()) Set_Is_Ref(els[i + 1], true);
    }
    Skip_Semicolon_Declaration("element declaration");
  }
  Set_Elements_Declaration_List(res, To_Flist(els));
  Expect_And_Skip(Tok_End);
  Expect_End_Word(Tok_Record, res);
  // An end label, as in "end record r", is checked against the declared name and reported under
  // VHDL-87.
  if (Tok() == Tok_Identifier) {
    if (V87()) Error_Msg_Parse("simple_name not allowed here in vhdl87");
    Check_End_Label(Get_Identifier(decl), res);
  }
  return res;
}

// RANGE has already been parsed, and the current token is "units". The primary unit is just "fs;"
// with no value.
Iir Parse_Physical_Units(Iir range, Iir decl) {
  Iir res = Create_Iir(Iir_Kind_Physical_Type_Definition);
  Set_Token_Location(res);
  Set_Range_Constraint(res, range);
  Scan();  // units
  Chain_Builder units;
  Iir primary = Create_Iir(Iir_Kind_Unit_Declaration);
  // Unit declarations take the type declaration DECL as parent, whereas enumeration literals take
  // the enclosing region.
  Set_Parent(primary, decl);
  Scan_Identifier(primary);
  Skip_Semicolon("primary physical unit");
  units.Append(primary);
  while (Tok() != Tok_End && Tok() != Tok_Eof) {
    Iir u = Create_Iir(Iir_Kind_Unit_Declaration);
    Set_Parent(u, decl);
    // BEFORE keeps the token that started this unit. If it was not an identifier, the list ends
    // after this unit.
    const Token_Type before = Tok();
    Scan_Identifier(u);
    Expect_And_Skip(Tok_Equal);
    Iir lit = Parse_Primary();
    // The value must be a physical literal such as "1000 fs" or "1.5 fs", or a bare unit name. Any
    // other primary is reported but still stored.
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
  // Before VHDL-00 this is reported, and the protected type is still parsed.
  if (Flags::Vhdl_Std < Flags::Vhdl_00) Error_Msg_Parse("protected type not allowed in vhdl87/93");
  Scan();  // protected
  // For "protected body" a Protected_Type_Body replaces DECL: it copies the name and location,
  // DECL is freed, and the caller must use the returned body.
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
    // Set unconditionally because the expects above have just read the "protected body" after
    // "end".
    Set_End_Has_Reserved_Id(body, true);
    Check_End_Name(body);
    return body;
  }
  // For a protected declaration the definition is linked to DECL in both directions, and DECL is
  // returned.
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
  // A missing identifier is reported, and Scan_Identifier still runs on DECL.
  if (Tok() != Tok_Identifier) Error_Msg_Parse("identifier is expected after 'type'");
  Scan_Identifier(decl);
  Set_Parent(decl, parent);
  // "type t;" is an incomplete type, returned without a definition.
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
    // "type t is range 0 to 9;" gives an integer subtype definition holding the range. If "units"
    // follows the range, it is a physical type instead.
    case Tok_Range: {
      Iir range = Parse_Range_Constraint();
      if (Tok() == Tok_Units) {
        def = Parse_Physical_Units(range, decl);
      } else {
        def = Create_Iir(Iir_Kind_Integer_Subtype_Definition);
        // The location is taken from the range only when the range parsed to a node.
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
      // The check flag is true here, so a constrained mark such as "file of t(0 to 3)" is
      // reported.
      Set_File_Type_Mark(def, Parse_Type_Mark(true));
      break;
    // Protected types return early, because the returned node may be a body that has replaced
    // DECL.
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
      // A reference to another type, as in "type t is integer;", is reported and skipped to the
      // end of the declaration.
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
    // Integer subtype definitions are the only definitions built here that get no link back to
    // DECL.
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
  // "subtype s is t range 0 to 3;": everything after "is" is one subtype indication.
  Expect_And_Skip(Tok_Is);
  Set_Subtype_Indication(decl, Parse_Subtype_Indication());
  Skip_Semicolon_Declaration("subtype declaration");
  return decl;
}

}  // namespace Vhdl::Parse::Detail
