// The VHDL parser: trees of the main constructs, the messages of version-specific
// constructs, expression precedence and its diagnostics, recovery, and the bounds on
// nesting that keep hostile input from exhausting the stack.

#include <gtest/gtest.h>

#include <string>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "front_end_fixture.h"
#include "vhdl/vhdl_elocations.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/vhdl_scanner.h"
#include "vhdl/vhdl_xrefs.h"

namespace {

using namespace Vhdl::Nodes;

// What one parse returns: the design file node, the captured stderr text, and the error count the
// run reported.
struct Parsed {
  Iir file = Null_Iir;
  std::string errors;
  int nbr_errors = 0;
};

class ParserTest : public FrontEndTest {
 protected:
  // Sets the global language standard, which stays in force after the call, and resets the error
  // count. It captures stderr while the scanner is bound to the file, so diagnostics can be
  // matched as text.
  Parsed Parse(const std::string& text, Flags::Vhdl_Std_Type std = Flags::Vhdl_93) {
    Flags::Vhdl_Std = std;
    auto f = Make_File("p.vhd", text);
    Errorout::Nbr_Errors = 0;
    Parsed r;
    testing::internal::CaptureStderr();
    Vhdl::Scanner::Set_File(f);
    // `Set_File` must come before `Parse_Design_File`, and `Close_File` after it, so each call
    // parses only the new text.
    r.file = Vhdl::Parse::Parse_Design_File();
    Vhdl::Scanner::Close_File();
    r.errors = testing::internal::GetCapturedStderr();
    r.nbr_errors = Errorout::Nbr_Errors;
    return r;
  }

  // The first statement of the first process of an architecture holding STMT.
  Iir First_Statement(const Parsed& p) {
    // Follows only the first unit, its first concurrent statement and that statement's first
    // sequential statement. It expects the text from `In_Process` to have parsed into that shape.
    Iir unit = Get_Library_Unit(Get_First_Design_Unit(p.file));
    Iir proc = Get_Concurrent_Statement_Chain(unit);
    return Get_Sequential_Statement_Chain(proc);
  }
  std::string In_Process(const std::string& stmt) {
    return "architecture a of e is begin process begin " + stmt + " end process; end;";
  }
};

TEST_F(ParserTest, DesignUnitsAndTheirFields) {
  Parsed p = Parse(
      "library ieee, work; use ieee.std_logic_1164.all;\n"
      "entity e is generic (n : integer := 1); port (a, b : in bit; y : out bit); end entity e;\n"
      "architecture rtl of e is signal s : bit; begin y <= a and b; end architecture rtl;\n");
  ASSERT_EQ(p.errors, "");
  Iir u1 = Get_First_Design_Unit(p.file);
  Iir lib = Get_Context_Items(u1);
  EXPECT_EQ(Get_Kind(lib), Iir_Kind_Library_Clause);
  EXPECT_TRUE(Get_Has_Identifier_List(lib));
  // "library ieee, work" gives two library clause nodes, so the use clause is the third element of
  // the context chain.
  EXPECT_EQ(Get_Kind(Get_Chain(Get_Chain(lib))), Iir_Kind_Use_Clause);
  Iir ent = Get_Library_Unit(u1);
  EXPECT_EQ(Get_Kind(ent), Iir_Kind_Entity_Declaration);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(u1)), "e");
  EXPECT_TRUE(Get_End_Has_Reserved_Id(ent));
  EXPECT_TRUE(Get_End_Has_Identifier(ent));
  Iir port_a = Get_Port_Chain(ent);
  EXPECT_TRUE(Get_Has_Identifier_List(port_a));
  EXPECT_EQ(Get_Mode(port_a), Iir_In_Mode);
  // a and b share one declaration list, so y is the third port in the chain, and it has mode out.
  EXPECT_EQ(Get_Mode(Get_Chain(Get_Chain(port_a))), Iir_Out_Mode);
  Iir arch = Get_Library_Unit(Get_Chain(u1));
  EXPECT_EQ(Get_Kind(arch), Iir_Kind_Architecture_Body);
  Iir assign = Get_Concurrent_Statement_Chain(arch);
  EXPECT_EQ(Get_Kind(assign), Iir_Kind_Concurrent_Simple_Signal_Assignment);
  EXPECT_EQ(Get_Kind(Get_We_Value(Get_Waveform_Chain(assign))), Iir_Kind_And_Operator);
  EXPECT_EQ(Get_Date(u1), 4);
}

TEST_F(ParserTest, ExpressionPrecedence) {
  // -a * b is -(a * b); a + b * c ** d groups the power first.
  Parsed p = Parse(In_Process("x := -a * b + c * d ** 2;"));
  ASSERT_EQ(p.errors, "");
  Iir e = Get_Expression(First_Statement(p));
  ASSERT_EQ(Get_Kind(e), Iir_Kind_Addition_Operator);
  EXPECT_EQ(Get_Kind(Get_Left(e)), Iir_Kind_Negation_Operator);
  // The sign covers the whole first term: the negation's operand is the multiplication `a * b`.
  EXPECT_EQ(Get_Kind(Get_Operand(Get_Left(e))), Iir_Kind_Multiplication_Operator);
  // The right operand of `+` is `c * d ** 2`, whose right side is the power.
  EXPECT_EQ(Get_Kind(Get_Right(Get_Right(e))), Iir_Kind_Exponentiation_Operator);
}

TEST_F(ParserTest, ExpressionDiagnostics) {
  // Each case gives a standard, a statement to wrap in a process, and a substring that must appear
  // somewhere in the captured diagnostics.
  struct Case {
    Flags::Vhdl_Std_Type std;
    const char* stmt;
    const char* message;
  };
  const Case cases[] = {
      {Flags::Vhdl_93, "x := a and b or c;", "only one type of logical operators may be used to combine relation"},
      {Flags::Vhdl_93, "x := a nand b nand c;", "sequence of 'nor' or 'nand' not allowed"},
      {Flags::Vhdl_93, "x := a < b < c;", "use parenthesis for consecutive relational expressions"},
      {Flags::Vhdl_93, "x := a and then b;", "\"or else\" and \"and then\" sequences are not allowed in vhdl"},
      {Flags::Vhdl_93, "x := a * -b;", "'-'/'+' can only appear before the first term"},
      {Flags::Vhdl_93, "x := and y;", "missing left operand of logical expression"},
      {Flags::Vhdl_08, "x := ?? y = 1;", "'?" "?' cannot be followed by a binary expression"},
      {Flags::Vhdl_93, "x := f(a, );", "extra ',' ignored"},
      {Flags::Vhdl_93, "x := ((a);", "missing ')' for opening parenthesis at"},
      {Flags::Vhdl_93, "x := \"foo\"(a);", "\"foo\" is not an operator symbol"},
      {Flags::Vhdl_93, "x := \"%i\"(a);", "\"%i\" is not an operator symbol"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(In_Process(c.stmt), c.std);
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.stmt << " gave: " << p.errors;
  }
  // Under VHDL-2008 a leading `and` is a unary reduction, so the text that fails under VHDL-93
  // parses without errors.
  Parsed ok = Parse(In_Process("x := and y;"), Flags::Vhdl_08);
  EXPECT_EQ(ok.errors, "");
  EXPECT_EQ(Get_Kind(Get_Expression(First_Statement(ok))), Iir_Kind_Reduction_And_Operator);
}

TEST_F(ParserTest, StatementDiagnostics) {
  struct Case {
    const char* stmt;
    const char* message;
  };
  // All of these use the default VHDL-93. Each statement is wrapped in a process and its message
  // is matched as a substring.
  const Case cases[] = {
      {"wait on a on b;", "only one sensitivity is allowed"},
      {"wait until a until b;", "only one condition clause is allowed"},
      {"wait x;", "'on', 'until', 'for' or ';' expected"},
      {"assert c severity note report \"x\";", "report expression must precede severity expression"},
      {"signal s : bit; x := 1;", "declaration not allowed within statements"},
      {"x := 1;; y := 2;", "extra ';' ignored"},
      {"x + 1;", "\"<=\" or \":=\" expected instead of '+'"},
      {"\"+\"(a, b);", "operator cannot be used as procedure call"},
      {"if c x := 1; end if;", "'then' is expected here"},
      {"case x is end case;", "missing alternative in case statement"},
      {"if (a and b)) then x := 1; end if;", "extra ')' ignored"},
      {"if a then null; elsif b) then x := 1; end if;", "extra ')' ignored"},
      {"case (x)) is when others => null; end case;", "extra ')' ignored"},
      {"begin x := 1;", "'begin' not allowed within statements"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(In_Process(c.stmt));
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.stmt << " gave: " << p.errors;
  }
}

TEST_F(ParserTest, ExtraRightParenIsSkipped) {
  // The stray ')' is reported once, at its own column, and the statement still
  // parses as an if statement with its then-branch.
  Parsed p = Parse(In_Process("if (a)) then x := 1; end if;"));
  EXPECT_EQ(p.nbr_errors, 1) << p.errors;
  // The stray `)` is the seventh character of `if (a)) then`. With the statement starting at
  // column 44, that puts it at 44 + 6 = 50.
  EXPECT_NE(p.errors.find("p.vhd:1:50:"), std::string::npos) << p.errors;
  Iir s = First_Statement(p);
  ASSERT_EQ(Get_Kind(s), Iir_Kind_If_Statement);
  EXPECT_EQ(Get_Kind(Get_Sequential_Statement_Chain(s)), Iir_Kind_Variable_Assignment_Statement);
  // The same statement without the stray parenthesis parses with no message at all.
  Parsed ok = Parse(In_Process("if (a) then x := 1; end if;"));
  EXPECT_EQ(ok.errors, "");
}

// The subtype indication of the first declaration of a package holding DECL.
Iir First_Subtype_Indication(const Parsed& p) {
  // Takes the first declaration of the first unit, so it expects the text to be a package whose
  // first item is a subtype or object declaration.
  Iir pkg = Get_Library_Unit(Get_First_Design_Unit(p.file));
  return Get_Subtype_Indication(Get_Declaration_Chain(pkg));
}

TEST_F(ParserTest, RecordConstraintsAndResolutions) {
  // Under VHDL-2008, `r(a(...), b(...))` is read as a record constraint because each element is a
  // name applied to a constraint.
  Parsed p = Parse("package p is subtype s is r(a(0 to 1), b(open)(3 downto 0)); end;", Flags::Vhdl_08);
  ASSERT_EQ(p.errors, "");
  Iir si = First_Subtype_Indication(p);
  ASSERT_EQ(Get_Kind(si), Iir_Kind_Record_Subtype_Definition);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(Get_Subtype_Type_Mark(si))), "r");
  Iir a = Get_Owned_Elements_Chain(si);
  ASSERT_EQ(Get_Kind(a), Iir_Kind_Record_Element_Constraint);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(a)), "a");
  Iir ac = Get_Subtype_Indication(a);
  ASSERT_EQ(Get_Kind(ac), Iir_Kind_Array_Subtype_Definition);
  // The element constraint has no type mark of its own; only its index range is kept, as element 0
  // of the index flist.
  EXPECT_EQ(Get_Subtype_Type_Mark(ac), Null_Iir);
  EXPECT_EQ(Get_Kind(Vhdl::Flists::Get_Nth_Element(Get_Index_Constraint_List(ac), 0)), Iir_Kind_Range_Expression);
  Iir b = Get_Chain(a);
  ASSERT_NE(b, Null_Iir);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(b)), "b");
  Iir bc = Get_Subtype_Indication(b);
  // An open index: no index list, but constrained; its elements are constrained.
  EXPECT_EQ(Get_Index_Constraint_List(bc), Null_Iir_Flist);
  EXPECT_TRUE(Get_Has_Array_Constraint_Flag(bc));
  ASSERT_TRUE(Get_Has_Element_Constraint_Flag(bc));
  // `(3 downto 0)` gives the element constraint a one-entry index list.
  EXPECT_EQ(Vhdl::Flists::Length(Get_Index_Constraint_List(Get_Array_Element_Constraint(bc))), 1);
  EXPECT_EQ(Get_Chain(b), Null_Iir);

  // A parenthesised name before the type mark is an array element resolution that wraps the
  // resolution function's name.
  p = Parse("package p is subtype s is (resolved) std_ulogic_vector; end;", Flags::Vhdl_08);
  ASSERT_EQ(p.errors, "");
  si = First_Subtype_Indication(p);
  ASSERT_EQ(Get_Kind(si), Iir_Kind_Subtype_Definition);
  Iir res = Get_Resolution_Indication(si);
  ASSERT_EQ(Get_Kind(res), Iir_Kind_Array_Element_Resolution);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(Get_Resolution_Indication(res))), "resolved");

  // In a record resolution each element carries its own indication: `a f` gives a simple name, and
  // `b (g)` gives a nested array element resolution.
  p = Parse("package p is subtype s is (a f, b (g)) rec; end;", Flags::Vhdl_08);
  ASSERT_EQ(p.errors, "");
  res = Get_Resolution_Indication(First_Subtype_Indication(p));
  ASSERT_EQ(Get_Kind(res), Iir_Kind_Record_Resolution);
  Iir ea = Get_Record_Element_Resolution_Chain(res);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(ea)), "a");
  EXPECT_EQ(Get_Kind(Get_Resolution_Indication(ea)), Iir_Kind_Simple_Name);
  Iir eb = Get_Chain(ea);
  ASSERT_NE(eb, Null_Iir);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(eb)), "b");
  EXPECT_EQ(Get_Kind(Get_Resolution_Indication(eb)), Iir_Kind_Array_Element_Resolution);

  // A variable's index constraint is converted from the name "t(1 to 3)".
  p = Parse("architecture a of e is begin process variable v : t(1 to 3)(0 to 1); begin end process; end;");
  ASSERT_EQ(p.errors, "");
  Iir proc = Get_Concurrent_Statement_Chain(Get_Library_Unit(Get_First_Design_Unit(p.file)));
  si = Get_Subtype_Indication(Get_Declaration_Chain(proc));
  ASSERT_EQ(Get_Kind(si), Iir_Kind_Array_Subtype_Definition);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(Get_Subtype_Type_Mark(si))), "t");
  // The second constraint `(0 to 1)` becomes the element constraint of the array subtype.
  EXPECT_TRUE(Get_Has_Element_Constraint_Flag(si));
}

TEST_F(ParserTest, ConstraintDiagnostics) {
  struct Case {
    Flags::Vhdl_Std_Type std;
    const char* decl;
    const char* message;
  };
  const Case cases[] = {
      {Flags::Vhdl_08, "signal x : t(1 to 2, a(0 to 1));", "cannot mix record and array constraints"},
      {Flags::Vhdl_08, "signal x : t(open, 1 to 2);", "'open' must be alone for an array constraint"},
      {Flags::Vhdl_08, "signal x : t(1 to 2, open);", "all indexes must be constrained"},
      {Flags::Vhdl_08, "signal x : t(i => 1 to 2);", "incorrect constraint for a subtype"},
      {Flags::Vhdl_08, "signal x : t(1 + 2);", "incorrect constraint for a subtype indication"},
      {Flags::Vhdl_08, "signal x : r(a(0 to 1))(0 to 3);", "record constraint cannot be followed by a constraint"},
      {Flags::Vhdl_08, "signal x : r(p.a(0 to 1));", "simple name expected for record element constraint"},
      {Flags::Vhdl_08, "subtype s is (a f, 3) rec;", "record element identifier expected"},
      {Flags::Vhdl_08, "subtype s is (;) bit;", "resolution indication expected"},
      {Flags::Vhdl_93, "subtype s is (resolved) std_ulogic_vector;",
       "resolution indication not allowed before VHDL 2008. Compile with --std=08"},
  };
  for (const Case& c : cases) {
    // Each declaration is placed inside a package so that it is parsed in a declarative region.
    Parsed p = Parse(std::string("package p is ") + c.decl + " end;", c.std);
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.decl << " gave: " << p.errors;
  }
}

TEST_F(ParserTest, ToleranceOnSubtypeIndications) {
  // The AMS flag is global; it must be set during the parse for `tolerance` to be accepted.
  Flags::Flag_Ams = true;
  Parsed p = Parse("package p is subtype v is real range 0.0 to 1.0 tolerance \"volt\"; end;", Flags::Vhdl_08);
  // Cleared before the `ASSERT` below, so a failing assertion cannot leave the flag set for later
  // tests.
  Flags::Flag_Ams = false;
  ASSERT_EQ(p.errors, "");
  Iir si = First_Subtype_Indication(p);
  ASSERT_EQ(Get_Kind(si), Iir_Kind_Subtype_Definition);
  EXPECT_NE(Get_Range_Constraint(si), Null_Iir);
  EXPECT_EQ(Get_Kind(Get_Tolerance(si)), Iir_Kind_String_Literal8);
}

// "line:column" of LOC.
std::string Line_Col(Types::Location_Type loc) {
  // `Location_To_Position` fills the file name, line and column through its out-parameters; only
  // line and column are kept.
  Types::Name_Id name;
  std::int32_t line;
  int col;
  Files_Map::Location_To_Position(loc, name, line, col);
  return std::to_string(line) + ":" + std::to_string(col);
}

TEST_F(ParserTest, ExtraLocationsAndEndLabelReferences) {
  using namespace Vhdl::Elocations;
  // Clears any earlier cross references, so `Get_Last_Xref` counts only what this parse records.
  Vhdl::Xrefs::Init();
  Flags::Flag_Elocations = true;
  Flags::Flag_Xref = true;
  Parsed p = Parse(
      "entity e is\n"
      "  generic (n : natural);\n"
      "  port (a : bit);\n"
      "begin\n"
      "end entity e;\n"
      "architecture rtl of e is\n"
      "begin\n"
      "  process begin\n"
      "    if a = '1' then null; elsif a = '0' then null; else null; end if;\n"
      "  end process;\n"
      "  b : block is begin end block b;\n"
      "  process begin while a = '1' loop end loop; case a is when others => end case; end process;\n"
      "end rtl;\n"
      "package p is\n"
      "end package p;\n");
  // Both flags are cleared before any `ASSERT` can return early, so later parses do not record
  // extra locations or references.
  Flags::Flag_Elocations = false;
  Flags::Flag_Xref = false;
  ASSERT_EQ(p.errors, "");
  Iir u = Get_First_Design_Unit(p.file);
  Iir ent = Get_Library_Unit(u);
  EXPECT_EQ(Line_Col(Get_Start_Location(ent)), "1:1");
  EXPECT_EQ(Line_Col(Get_Generic_Location(ent)), "2:3");
  EXPECT_EQ(Line_Col(Get_Port_Location(ent)), "3:3");
  EXPECT_EQ(Line_Col(Get_Begin_Location(ent)), "4:1");
  EXPECT_EQ(Line_Col(Get_End_Location(ent)), "5:1");
  Iir arch = Get_Library_Unit(Get_Chain(u));
  EXPECT_EQ(Line_Col(Get_Start_Location(arch)), "6:1");
  EXPECT_EQ(Line_Col(Get_Begin_Location(arch)), "7:1");
  EXPECT_EQ(Line_Col(Get_End_Location(arch)), "13:1");
  Iir proc = Get_Concurrent_Statement_Chain(arch);
  EXPECT_EQ(Line_Col(Get_Start_Location(proc)), "8:3");
  EXPECT_EQ(Line_Col(Get_Begin_Location(proc)), "8:11");
  EXPECT_EQ(Line_Col(Get_End_Location(proc)), "10:3");
  Iir blk = Get_Chain(proc);
  // A labelled block's start is the `block` keyword, not the label: in "  b : block", b is column
  // 3 and `block` is column 7.
  EXPECT_EQ(Line_Col(Get_Start_Location(blk)), "11:7");
  EXPECT_EQ(Line_Col(Get_Begin_Location(blk)), "11:16");
  EXPECT_EQ(Line_Col(Get_End_Location(blk)), "11:22");
  Iir loop = Get_Sequential_Statement_Chain(Get_Chain(blk));
  ASSERT_EQ(Get_Kind(loop), Iir_Kind_While_Loop_Statement);
  EXPECT_EQ(Line_Col(Get_Start_Location(loop)), "12:17");
  // The loop location is the `loop` keyword: `while` at 17, `a` at 23, `=` at 25, `'1'` at 27 to
  // 29, then `loop` at 31.
  EXPECT_EQ(Line_Col(Get_Loop_Location(loop)), "12:31");
  EXPECT_EQ(Line_Col(Get_End_Location(loop)), "12:36");
  EXPECT_EQ(Line_Col(Get_End_Location(Get_Chain(loop))), "12:71");
  Iir ifs = Get_Sequential_Statement_Chain(proc);
  ASSERT_EQ(Get_Kind(ifs), Iir_Kind_If_Statement);
  EXPECT_EQ(Line_Col(Get_Start_Location(ifs)), "9:5");
  EXPECT_EQ(Line_Col(Get_Then_Location(ifs)), "9:16");
  EXPECT_EQ(Line_Col(Get_End_Location(ifs)), "9:27");
  Iir elsif = Get_Else_Clause(ifs);
  // The elsif clause starts where the if statement's end location lies, at the `elsif` keyword in
  // column 27.
  EXPECT_EQ(Line_Col(Get_Start_Location(elsif)), "9:27");
  EXPECT_EQ(Line_Col(Get_Then_Location(elsif)), "9:41");
  Iir els = Get_Else_Clause(elsif);
  // The else clause is a further else-clause node, starting at `else` and ending at the `end if`.
  EXPECT_EQ(Line_Col(Get_Start_Location(els)), "9:52");
  EXPECT_EQ(Line_Col(Get_End_Location(els)), "9:63");
  Iir pkg = Get_Library_Unit(Get_Chain(Get_Chain(u)));
  EXPECT_EQ(Line_Col(Get_Start_Location(pkg)), "14:1");
  EXPECT_EQ(Line_Col(Get_End_Location(pkg)), "15:1");

  // The end labels "e", "b", "rtl" and "p" refer to what they end.
  ASSERT_EQ(Vhdl::Xrefs::Get_Last_Xref(), 4);
  const Iir units[] = {ent, blk, arch, pkg};
  const char* where[] = {"5:12", "11:32", "13:5", "15:13"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Vhdl::Xrefs::Get_Xref_Kind(i + 1), Vhdl::Xrefs::Xref_Kind::Xref_End);
    EXPECT_EQ(Vhdl::Xrefs::Get_Xref_Node(i + 1), units[i]);
    EXPECT_EQ(Line_Col(Vhdl::Xrefs::Get_Xref_Location(i + 1)), where[i]);
  }
}

TEST_F(ParserTest, InterfaceLists) {
  struct Case {
    const char* text;
    const char* message;
  };
  // All of these parse under VHDL-2008. Each text must produce its message as a substring of the
  // captured diagnostics.
  const Case cases[] = {
      {"entity e is generic (signal s : bit); end;", "signal interface not allowed in generic clause"},
      {"entity e is port (variable v : bit); end;", "variable interface not allowed in generic or port clause"},
      {"entity e is port (constant c : bit); end;", "constant interface not allowed for a port"},
      {"entity e is port (file f : t); end;", "file interface not allowed in generic or port clause"},
      {"entity e is port (type t); end;", "type interface only allowed in generic interface"},
      {"package p is procedure q (constant c : out bit); end;", "mode must be 'in' for a constant"},
      {"package p is procedure q (file f : in t); end;", "mode can't be specified for a file interface"},
      {"package p is procedure q (a : in out bit); end;", "typo error, 'in out' must be 'inout' in vhdl"},
      {"entity e is port (a : bit, b : bit); end;", "interfaces must be separated by ';' (found ',')"},
      {"entity e is port (a : bit b : bit); end;", "';' or ')' expected after interface"},
      {"entity e is port (); end;", "empty interface list not allowed"},
      {"entity e is port (a bit); end;", "':' expected after interface identifier"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, Flags::Vhdl_08);
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.text << " gave: " << p.errors;
  }
  // Parameters of mode out or inout without a class are variables.
  Parsed p = Parse("package p is procedure q (a : out bit; b : in bit); end;", Flags::Vhdl_08);
  ASSERT_EQ(p.errors, "");
  Iir proc = Get_Declaration_Chain(Get_Library_Unit(Get_First_Design_Unit(p.file)));
  Iir a = Get_Interface_Declaration_Chain(proc);
  // Parameter a (mode out) becomes a variable interface, while b (mode in) becomes a constant
  // interface.
  EXPECT_EQ(Get_Kind(a), Iir_Kind_Interface_Variable_Declaration);
  EXPECT_EQ(Get_Kind(Get_Chain(a)), Iir_Kind_Interface_Constant_Declaration);
}

TEST_F(ParserTest, ConcurrentStatementDiagnostics) {
  struct Case {
    const char* stmts;
    const char* message;
  };
  // These run under the default VHDL-93, each as the statement part of an architecture.
  const Case cases[] = {
      {"s := a;", "':=' not allowed in concurrent statement, replaced by '<='"},
      {"b : postponed block begin end block;", "'postponed' not allowed here"},
      {"u : postponed c port map (a);", "'postponed' not allowed for an instantiation statement"},
      {"wait for 1 ns;", "sequential statement only allowed in processes"},
      {"s <= a", "';' expected at end of signal assignment"},
      {"f(x) generic map (1);", "component name expected"},
      {"(a, b) x;", "'<=' expected after aggregate"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(std::string("architecture a of e is begin ") + c.stmts + " end;");
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.stmts << " gave: " << p.errors;
  }
  // Input that ends inside an open block reports the end of file and the expected `END;`.
  Parsed p = Parse("architecture a of e is begin b : block begin");
  EXPECT_NE(p.errors.find("unexpected end of file, 'END;' expected"), std::string::npos) << p.errors;
}

// Each construct must be reported under the older standard it targets.
TEST_F(ParserTest, VersionSpecificConstructs) {
  struct Case {
    Flags::Vhdl_Std_Type std;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {Flags::Vhdl_87, "entity e is end entity e;", "'entity' keyword not allowed here by vhdl 87"},
      {Flags::Vhdl_87, "architecture a of e is begin p : process is begin wait; end process; end a;",
       "\"is\" not allowed here by vhdl 87"},
      {Flags::Vhdl_87, "architecture a of e is begin process begin l : null; end process; end a;",
       "this statement can't have a label in vhdl 87"},
      {Flags::Vhdl_87, "architecture a of e is begin process begin report \"x\"; end process; end a;",
       "report statement not allowed in vhdl87"},
      {Flags::Vhdl_87, "architecture a of e is begin u : entity work.x; end a;",
       "component instantiation using keyword 'component', 'entity', or 'configuration' is not allowed in vhdl87"},
      {Flags::Vhdl_87, "package p is procedure q (file f : t); end p;", "file interface not allowed in vhdl 87"},
      {Flags::Vhdl_93, "package p is type t is protected end protected; end p;",
       "protected type not allowed in vhdl87/93"},
      {Flags::Vhdl_93, "package p is generic (n : integer); end p;",
       "generic packages not allowed before VHDL 2008. Compile with --std=08"},
      {Flags::Vhdl_93, "architecture a of e is begin process (all) begin end process; end a;",
       "all sensitized process not allowed before VHDL 2008. Compile with --std=08"},
      {Flags::Vhdl_93, "architecture a of e is begin g : case x generate when others => end generate; end a;",
       "case generate not allowed before VHDL 2008. Compile with --std=08"},
      {Flags::Vhdl_93, "architecture a of e is begin process begin x <= a when c else b; end process; end a;",
       "conditional signal assignment in sequential statement not allowed before VHDL 2008. Compile with --std=08"},
      {Flags::Vhdl_93, "package p is procedure q (a : integer;); end p;", "extra ';' at end of interface list"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, c.std);
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.text << " gave: " << p.errors;
    // The same text must not give that message under VHDL-2019, so each check depends on the
    // version.
    Parsed later = Parse(c.text, Flags::Vhdl_19);
    EXPECT_EQ(later.errors.find(c.message), std::string::npos) << c.text << " under VHDL-2019";
  }
}

TEST_F(ParserTest, DeclarationsByRegion) {
  struct Case {
    const char* text;
    const char* message;
  };
  // All cases run under VHDL-2008. The last one shows that a package nested in a process is still
  // checked against the process's rule for signals.
  const Case cases[] = {
      {"architecture a of e is begin process signal s : bit; begin end process; end;",
       "signal declaration not allowed in process"},
      {"architecture a of e is variable v : integer; begin end;",
       "non-shared variable declaration not allowed in architecture body"},
      {"package body p is variable v : integer; end;", "non-shared variable declaration not allowed here"},
      {"architecture a of e is begin process shared variable v : t; begin end process; end;",
       "shared variable declaration not allowed in process statement"},
      {"package body p is signal s : bit; end;", "signal declaration not allowed in package body"},
      {"package p is procedure q is begin end; end;", "subprogram body not allowed in a package"},
      {"architecture a of e is begin process component c end component; begin end process; end;",
       "component declaration are not allowed here"},
      {"entity e is for all : c use entity work.x; end;", "configuration specification not allowed here"},
      {"package p is impure functikn f return integer; end p;", "'function' must follow 'pure' or 'impure'"},
      {"package p is type e is (); end;", "at least one literal must be declared"},
      {"package p is signal s : 3; end;", "type mark expected in a subtype indication"},
      {"package p is signal s : r1 r2 bit; end;", "resolution function already indicated"},
      {"architecture a of e is begin process package n is signal s : bit; end package; begin end process; end;",
       "signal declaration not allowed in process"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, Flags::Vhdl_08);
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.text << " gave: " << p.errors;
  }
  // The declaration is still kept.
  Parsed p = Parse(cases[0].text, Flags::Vhdl_08);
  Iir proc = Get_Concurrent_Statement_Chain(Get_Library_Unit(Get_First_Design_Unit(p.file)));
  // The signal declaration rejected in a process still heads the process's declaration chain.
  EXPECT_EQ(Get_Kind(Get_Declaration_Chain(proc)), Iir_Kind_Signal_Declaration);
}

TEST_F(ParserTest, AmsStatementsNeedAms) {
  // Without the AMS flag, `if ... use` and a concurrent `null` are reported instead of being
  // parsed as simultaneous statements.
  Parsed p = Parse("architecture a of e is begin if c use end use; null; end;", Flags::Vhdl_08);
  EXPECT_NE(p.errors.find("if/use is an AMS-VHDL statement"), std::string::npos) << p.errors;
  EXPECT_NE(p.errors.find("concurrent null statement not allowed"), std::string::npos) << p.errors;
  // The AMS flag is set from here until the end of this test.
  Flags::Flag_Ams = true;
  p = Parse("architecture a of e is quantity q : real; begin if c use q == 1.0; end use; null; end;",
            Flags::Vhdl_08);
  EXPECT_EQ(p.errors, "");
  Iir arch = Get_Library_Unit(Get_First_Design_Unit(p.file));
  Iir st = Get_Concurrent_Statement_Chain(arch);
  // With AMS enabled, the if/use becomes a simultaneous if holding a simple simultaneous
  // statement, and `null` becomes a simultaneous null statement.
  EXPECT_EQ(Get_Kind(st), Iir_Kind_Simultaneous_If_Statement);
  EXPECT_EQ(Get_Kind(Get_Simultaneous_Statement_Chain(st)), Iir_Kind_Simple_Simultaneous_Statement);
  EXPECT_EQ(Get_Kind(Get_Chain(st)), Iir_Kind_Simultaneous_Null_Statement);
  p = Parse("architecture a of e is quantity q; begin end;", Flags::Vhdl_08);
  // A quantity declared with neither a type nor an across/through aspect is reported.
  EXPECT_NE(p.errors.find("missing type or across/throught aspect in quantity declaration"), std::string::npos);
}

TEST_F(ParserTest, UnitLevelDiagnosticsAndRecovery) {
  // A file with only a comment has no design unit, and the parser reports that.
  EXPECT_NE(Parse("-- nothing\n").errors.find("design file is empty (no design unit found)"), std::string::npos);
  Parsed p = Parse("entity e is end; library ieee;");
  EXPECT_NE(p.errors.find("missing entity, architecture, package or configuration"), std::string::npos);
  // A trailing context clause with no library unit still creates a design unit, whose library unit
  // is `Null_Iir`.
  EXPECT_EQ(Get_Library_Unit(Get_Last_Design_Unit(p.file)), Null_Iir);
  p = Parse("architecture a of e is begin end architecture x;");
  EXPECT_NE(p.errors.find("misspelling, \"a\" expected"), std::string::npos) << p.errors;
  p = Parse("architecture a of e is begin process begin end process x; end;");
  EXPECT_NE(p.errors.find("end label for an unlabeled declaration or statement"), std::string::npos);
  p = Parse("entity e is end entity e\narchitecture a of e is begin end;");
  EXPECT_NE(p.errors.find("missing \";\" at end of entity"), std::string::npos);
  // After the missing `;` is reported, parsing goes on and the following architecture becomes the
  // last unit.
  EXPECT_EQ(Get_Kind(Get_Library_Unit(Get_Last_Design_Unit(p.file))), Iir_Kind_Architecture_Body);
  p = Parse("with ieee.std_logic_1164.all; entity e is end;");
  EXPECT_NE(p.errors.find("'with' not allowed in context clause (try 'use' or 'library')"), std::string::npos);
  p = Parse("library ieee; context c is library ieee; end context c;", Flags::Vhdl_08);
  EXPECT_NE(p.errors.find("context declaration does not allow context clauses before it"), std::string::npos);
}

TEST_F(ParserTest, ParenthesesAreBounded) {
  // Fifty parentheses beyond the limit on both sides, so the limit is hit while the matching
  // closers still follow.
  std::string deep(Vhdl::Parse::Max_Parenthesis_Depth + 50, '(');
  deep += "a";
  deep += std::string(Vhdl::Parse::Max_Parenthesis_Depth + 50, ')');
  // The second assignment checks that parsing resumes after the skipped text.
  Parsed p = Parse(In_Process("x := " + deep + "; y := 1;"));
  EXPECT_NE(p.errors.find("too many open parenthesis, skip to the matching one"), std::string::npos);
  // Parsing went on after the skipped text.
  EXPECT_EQ(Get_Kind(Get_Chain(First_Statement(p))), Iir_Kind_Variable_Assignment_Statement);
}

TEST_F(ParserTest, NestingIsBounded) {
  // Every construct is nested 100 levels past the limit, so the bound must be hit before the stack
  // grows further.
  const int n = Vhdl::Parse::Max_Nesting_Depth + 100;
  std::string ifs;
  // The `if` constructs are built as n openers followed by n closers.
  for (int i = 0; i < n; i++) ifs += "if c then ";
  for (int i = 0; i < n; i++) ifs += "end if; ";
  Parsed p = Parse(In_Process(ifs));
  EXPECT_NE(p.errors.find("constructs nested too deeply (more than"), std::string::npos);
  std::string minus(static_cast<std::size_t>(n) * 2, ' ');
  // Puts a `-` at every even index with spaces between, giving n separate unary signs before `a`.
  for (int i = 0; i < n; i++) minus[static_cast<std::size_t>(i) * 2] = '-';
  // Every nested sign is also reported: lift the error limit so the bound's report shows.
  Errorout::Max_Nbr_Errors = 1 << 20;
  p = Parse(In_Process("x := " + minus + "a;"));
  EXPECT_NE(p.errors.find("constructs nested too deeply (more than"), std::string::npos);
  std::string blocks;
  // n nested blocks that are never closed; the depth report must come before the end of file is
  // reached.
  for (int i = 0; i < n; i++) blocks += "b : block begin ";
  p = Parse("architecture a of e is begin " + blocks);
  EXPECT_NE(p.errors.find("constructs nested too deeply (more than"), std::string::npos);
}

TEST_F(ParserTest, ReprintKeepsTheTokens) {
  // Keeps source parentheses in the tree, so `(1 + 2) * 3` prints with them.
  Vhdl::Parse::Keep_Parentheses = true;
  Parsed p = Parse(
      "entity e is port (a : in bit_vector(3 downto 0)); end;\n"
      "architecture r of e is\n"
      "  type t is array (natural range <>) of bit;\n"
      "begin\n"
      "  p : process (a) is variable v : integer := (1 + 2) * 3; begin\n"
      "    case a is when \"0000\" | \"1111\" => v := 0; when others => null; end case;\n"
      "  end process p;\n"
      "end r;\n");
  ASSERT_EQ(p.errors, "");
  // The printer puts one construct per line with two-space indentation, and it keeps the end
  // labels and the `is` of the process.
  EXPECT_EQ(Vhdl::Prints::Disp_Vhdl_String(p.file),
            "entity e is\n"
            "  port (a : in bit_vector(3 downto 0));\n"
            "end;\n"
            "architecture r of e is\n"
            "  type t is array (natural range <>) of bit;\n"
            "begin\n"
            "  p : process (a) is\n"
            "    variable v : integer := (1 + 2) * 3;\n"
            "  begin\n"
            "    case a is\n"
            "      when \"0000\" | \"1111\" =>\n"
            "        v := 0;\n"
            "      when others =>\n"
            "        null;\n"
            "    end case;\n"
            "  end process p;\n"
            "end r;\n");
}

}  // namespace
