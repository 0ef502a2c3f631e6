// Visibility: overloads, homographs, hiding, potentially visible declarations and their
// conflicts, redeclaration errors, and the nesting of regions and analyses.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/std_names.h"
#include "front_end_fixture.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_sem_scopes.h"
#include "vhdl/vhdl_sem_utils.h"
#include "vhdl/vhdl_std_package.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Sem_Scopes;
namespace Std = Vhdl::Std_Package;

// Drives the scope table directly with hand-built declaration nodes: each test opens declarative
// regions, adds names or use clauses, and reads back the chain of interpretations for an
// identifier, newest first. Source registers a file and its line starts so that each declaration's
// location is the start of a line, which the diagnostics captured from stderr print as column 1.
// Regions close in the reverse order they were opened, and Push_Interpretations and
// Pop_Interpretations bracket a nested analysis; an unbalanced pop or close throws Internal_Error.
// UseClauseTest builds use-clause nodes whose named entities are set by hand, so no name
// resolution runs.
class ScopesTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    Flags::Bootstrap = true;
    // Reset at the start of each test so that every test begins from the same hint state.
    Vhdl::Errors::Reset_Relaxed_Hint();
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
  }
  // The source the declarations point into: line N holds the name of the Nth declaration.
  void Source(const std::string& text) {
    file_ = Make_File("s.vhd", text);
    std::int32_t line = 1;
    Files_Map::File_Add_Line_Number(file_, 1, 0);
    line_starts_ = {0};
    for (std::size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') {
        Files_Map::File_Add_Line_Number(file_, ++line, static_cast<Types::Source_Ptr>(i + 1));
        // line_starts_ keeps the same offsets, indexed by line - 1, for Decl to turn a line number
        // back into a position.
        line_starts_.push_back(static_cast<int>(i + 1));
      }
  }
  Types::Name_Id Id(const char* s) { return Name_Table::Get_Identifier(s); }
  // A declaration of KIND named NAME at the start of LINE, inside PARENT.
  Iir Decl(Iir_Kind kind, const char* name, int line, Iir parent = Null_Iir) {
    Iir d = Create_Iir(kind);
    Set_Identifier(d, Id(name));
    // at() throws std::out_of_range when LINE is beyond the lines that Source registered.
    Set_Location(d, Files_Map::File_Pos_To_Location(file_, line_starts_.at(static_cast<std::size_t>(line - 1))));
    if (parent != Null_Iir) Set_Parent(d, parent);
    return d;
  }
  Iir Constant(const char* name, int line, Iir parent = Null_Iir) {
    Iir d = Decl(Iir_Kind_Constant_Declaration, name, line, parent);
    Set_Type(d, Std::Integer_Subtype_Definition);
    return d;
  }
  // function NAME (x : PARAM) return boolean
  Iir Function(const char* name, Iir param, int line, Iir parent = Null_Iir) {
    Iir f = Decl(Iir_Kind_Function_Declaration, name, line, parent);
    Set_Implicit_Definition(f, Iir_Predefined_None);
    Set_Return_Type(f, Std::Boolean_Type_Definition);
    Iir p = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
    Set_Type(p, param);
    Set_Interface_Declaration_Chain(f, p);
    // Computed only after the return type and parameter are set, because the hash is derived from
    // that profile.
    Vhdl::Sem_Utils::Compute_Subprogram_Hash(f);
    return f;
  }
  std::vector<Iir> Visible(const char* name) {
    std::vector<Iir> res;
    // Walks from the newest interpretation to the oldest; a name with no interpretation gives an
    // empty vector.
    for (Name_Interpretation_Type i = Get_Interpretation(Id(name)); Valid_Interpretation(i); i = Get_Next_Interpretation(i))
      res.push_back(Get_Declaration(i));
    return res;
  }
  // Stays 0 until Source registers a file.
  Types::Source_File_Entry file_ = 0;
  std::vector<int> line_starts_;
};

TEST_F(ScopesTest, OverloadsAndHidingAcrossRegions) {
  Source("f\nf\nf\nf\n");
  Open_Declarative_Region();
  Iir f_int = Function("f", Std::Integer_Subtype_Definition, 1);
  Iir f_bit = Function("f", Std::Bit_Type_Definition, 2);
  Add_Name(f_int);
  Add_Name(f_bit);
  // The parameter types differ, so both overloads stay visible, the newest first.
  EXPECT_EQ(Visible("f"), (std::vector<Iir>{f_bit, f_int}));
  Open_Declarative_Region();
  // Same profile as the outer f (NATURAL is a subtype of INTEGER): it hides that one only.
  Iir inner = Function("f", Std::Natural_Subtype_Definition, 3);
  testing::internal::CaptureStderr();
  Add_Name(inner);
  // An overload hiding its outer homograph produces no message, unlike the constant below.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Visible("f"), (std::vector<Iir>{inner, f_bit}));
  // An inner non-overloadable declaration hides every outer interpretation.
  Open_Declarative_Region();
  Iir c = Constant("f", 4);
  testing::internal::CaptureStderr();
  Add_Name(c);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "s.vhd:4:1:warning: declaration of \"f\" hides function \"f\" [-Whide]\n");
  EXPECT_EQ(Visible("f"), std::vector<Iir>{c});
  Close_Declarative_Region();
  // Closing the region removes the constant and brings back exactly the interpretations it hid.
  EXPECT_EQ(Visible("f"), (std::vector<Iir>{inner, f_bit}));
  Close_Declarative_Region();
  EXPECT_EQ(Visible("f"), (std::vector<Iir>{f_bit, f_int}));
  Close_Declarative_Region();
  EXPECT_EQ(Get_Interpretation(Id("f")), No_Name_Interpretation);
  // Runs only after every region is closed, when no interpretation of "f" remains.
  Check_Interpretations();
}

TEST_F(ScopesTest, PotentiallyVisibleDeclarations) {
  Source("c\nc\nc\nc\n");
  Open_Declarative_Region();
  Iir c1 = Constant("c", 1), c2 = Constant("c", 2);
  Add_Potential_Name(c1);
  Add_Potential_Name(c1);  // the same declaration twice: once
  EXPECT_EQ(Visible("c"), std::vector<Iir>{c1});
  Add_Potential_Name(c2);  // two packages declare c: no meaning
  EXPECT_EQ(Get_Interpretation(Id("c")), No_Name_Interpretation);
  // The raw interpretation still holds a conflict marker, although Get_Interpretation reports
  // none.
  EXPECT_TRUE(Is_Conflict_Declaration(Get_Interpretation_Raw(Id("c"))));
  Iir local = Constant("c", 3);
  Add_Name(local);
  // A directly visible declaration replaces the conflict entirely.
  EXPECT_EQ(Visible("c"), std::vector<Iir>{local});
  // A potential declaration never comes through a directly visible one.
  Add_Potential_Name(Constant("c", 4));
  EXPECT_EQ(Visible("c"), std::vector<Iir>{local});
  Close_Declarative_Region();
}

TEST_F(ScopesTest, ExplicitOperatorHidesPredefinedOne) {
  Source("t\n=\n");
  // The same hiding must hold under both the 93 and the 2008 rules.
  for (auto std : {Flags::Vhdl_93, Flags::Vhdl_08}) {
    Flags::Vhdl_Std = std;
    Open_Declarative_Region();
    Iir pkg = Create_Iir(Iir_Kind_Package_Declaration);
    Iir type_decl = Decl(Iir_Kind_Type_Declaration, "t", 1, pkg);
    Iir def = Create_Iir(Iir_Kind_Enumeration_Type_Definition);
    Set_Enumeration_Literal_List(def, Vhdl::Flists::Create_Flist(0));
    Set_Type_Definition(type_decl, def);
    Set_Type_Declarator(def, type_decl);
    // The implicit operations are chained after type_decl; the first of them is taken as the
    // predefined "=".
    Vhdl::Sem_Utils::Create_Predefined_Operations(type_decl, false);
    Iir predefined_eq = Get_Chain(type_decl);
    for (Iir op = predefined_eq; op != Null_Iir; op = Get_Chain(op)) Add_Name(op);
    Iir eq = Decl(Iir_Kind_Function_Declaration, "=", 2, pkg);
    Set_Identifier(eq, Std_Names::Name_Op_Equality);
    Set_Implicit_Definition(eq, Iir_Predefined_None);
    Set_Return_Type(eq, Std::Boolean_Type_Definition);
    Iir a = Create_Iir(Iir_Kind_Interface_Constant_Declaration), b = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
    Set_Type(a, def);
    Set_Type(b, def);
    // Two parameters of type t give the explicit "=" the same profile as the predefined one.
    Set_Chain(a, b);
    Set_Interface_Declaration_Chain(eq, a);
    Vhdl::Sem_Utils::Compute_Subprogram_Hash(eq);
    testing::internal::CaptureStderr();
    Add_Name(eq);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The explicit operator replaces the predefined one without a message: the predefined one
    // loses its visible flag and the explicit one gets the hide-implicit flag.
    EXPECT_FALSE(Get_Visible_Flag(predefined_eq));
    EXPECT_TRUE(Get_Hide_Implicit_Flag(eq));
    EXPECT_EQ(Get_Declaration(Get_Interpretation(Std_Names::Name_Op_Equality)), eq);
    Close_Declarative_Region();
  }
}

TEST_F(ScopesTest, RedeclarationMessages) {
  struct Case {
    bool functions;
    const char* err;
  };
  const Case cases[] = {
      {false,
       "s.vhd:2:1: identifier \"x\" already used for a declaration\n"
       "s.vhd:1:1: previous declaration: constant \"x\"\n"},
      {true, "s.vhd:2:1: redeclaration of function \"x\" defined at line 1:1\n"},
  };
  Source("x\nx\n");
  for (const Case& c : cases) {
    Open_Declarative_Region();
    // Two functions with equal profiles give a redeclaration message, while two constants give the
    // "already used" pair that also points at the first declaration.
    Iir first = c.functions ? Function("x", Std::Bit_Type_Definition, 1) : Constant("x", 1);
    Iir second = c.functions ? Function("x", Std::Bit_Type_Definition, 2) : Constant("x", 2);
    Add_Name(first);
    testing::internal::CaptureStderr();
    Add_Name(second);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    // The second declaration is rejected, so only the first remains visible.
    EXPECT_EQ(Visible("x"), std::vector<Iir>{first});
    Close_Declarative_Region();
  }
}

TEST_F(ScopesTest, UnitNamedLikeALibrary) {
  Source("mylib\nmylib\nmylib\n");
  for (bool relaxed : {true, false}) {
    Flags::Flag_Relaxed_Rules = relaxed;
    Open_Declarative_Region();
    Iir lib = Decl(Iir_Kind_Library_Declaration, "mylib", 1);
    Add_Name(lib);
    // A repeated library clause adds no stderr check; only the entity below is checked.
    Add_Name(Decl(Iir_Kind_Library_Declaration, "mylib", 2));  // a repeated library clause
    Iir ent = Decl(Iir_Kind_Entity_Declaration, "mylib", 3);
    testing::internal::CaptureStderr();
    Add_Name(ent);
    const std::string err = testing::internal::GetCapturedStderr();
    // Relaxed rules turn the clash into a hide warning and let the entity win; strict rules report
    // an error and keep the library.
    if (relaxed) {
      EXPECT_EQ(err, "s.vhd:3:1:warning: unit \"mylib\" hides library \"mylib\" [-Whide]\n");
      EXPECT_EQ(Visible("mylib"), std::vector<Iir>{ent});
    } else {
      EXPECT_EQ(err,
                "s.vhd:3:1: identifier \"mylib\" already used for a declaration\n"
                "s.vhd:1:1: previous declaration: library \"mylib\"\n");
      EXPECT_EQ(Visible("mylib"), std::vector<Iir>{lib});
    }
    Close_Declarative_Region();
  }
}

TEST_F(ScopesTest, HideWarningAndNesting) {
  Source("s\ns\ns\n");
  // Turned on explicitly so that the warning checked below is emitted.
  Errorout::Enable_Warning(Errorout::Warnid_Hide, true);
  Open_Declarative_Region();
  Add_Name(Constant("s", 1));
  Open_Declarative_Region();
  testing::internal::CaptureStderr();
  Add_Name(Constant("s", 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "s.vhd:2:1:warning: declaration of \"s\" hides constant \"s\" [-Whide]\n");
  // A nested analysis sees nothing of the outer one and gives it back intact.
  Push_Interpretations();
  // After the push, the outer "s" no longer shows.
  EXPECT_EQ(Get_Interpretation(Id("s")), No_Name_Interpretation);
  Open_Declarative_Region();
  Add_Name(Constant("s", 3));
  // Popping while a region opened after the push is still open throws.
  EXPECT_THROW(Pop_Interpretations(), Types::Internal_Error);
  Close_Declarative_Region();
  Pop_Interpretations();
  EXPECT_EQ(Get_Location(Visible("s").at(0)), Files_Map::File_Pos_To_Location(file_, 2));
  Close_Declarative_Region();
  Close_Declarative_Region();
  // Both regions are already closed, so a third close throws.
  EXPECT_THROW(Close_Declarative_Region(), Types::Internal_Error);
}

}  // namespace

namespace {

// Use clauses over package STANDARD and library std.
class UseClauseTest : public ScopesTest {
 protected:
  // use <prefix>.<suffix> where the suffix denotes ENT; or use <prefix>.all with ENT the prefix.
  Iir Use(Iir ent, bool all) {
    Iir clause = Create_Iir(Iir_Kind_Use_Clause);
    Iir name;
    if (all) {
      // With all, ENT is held by the prefix, a simple name, rather than by the selected name
      // itself.
      name = Create_Iir(Iir_Kind_Selected_By_All_Name);
      Iir prefix = Create_Iir(Iir_Kind_Simple_Name);
      Set_Named_Entity(prefix, ent);
      Set_Prefix(name, prefix);
    } else {
      name = Create_Iir(Iir_Kind_Selected_Name);
      // Without all, the selected name itself denotes ENT.
      Set_Named_Entity(name, ent);
    }
    Set_Selected_Name(clause, name);
    return clause;
  }
};

TEST_F(UseClauseTest, AllOfAPackageTwice) {
  Open_Declarative_Region();
  Add_Use_Clause(Use(Std::Standard_Package, true));
  // Using the same package a second time adds nothing, so each name stays visible once.
  Add_Use_Clause(Use(Std::Standard_Package, true));
  EXPECT_EQ(Visible("bit"), std::vector<Iir>{Std::Bit_Type_Declaration});
  EXPECT_EQ(Visible("true"), std::vector<Iir>{Std::Boolean_True});
  EXPECT_EQ(Visible("ns"), std::vector<Iir>{Std::Time_Ns_Unit});
  // Names brought in by a use clause are potentially visible, not directly visible.
  EXPECT_TRUE(Is_Potentially_Visible(Get_Interpretation(Id("bit"))));
  // The "and" of BOOLEAN, BIT and BIT_VECTOR, once each.
  EXPECT_EQ(Visible("and").size(), 3u);
  Close_Declarative_Region();
  // Closing the region also drops what its use clauses made visible.
  EXPECT_EQ(Get_Interpretation(Id("bit")), No_Name_Interpretation);
}

TEST_F(UseClauseTest, TypeBringsLiteralsAndOperationsFrom2008) {
  const struct { Flags::Vhdl_Std_Type std; bool relaxed; bool with_type; } cases[] = {
      {Flags::Vhdl_93, false, false}, {Flags::Vhdl_93, true, true}, {Flags::Vhdl_08, false, true}};
  for (const auto& c : cases) {
    Flags::Flag_Relaxed_Rules = c.relaxed;
    Flags::Vhdl_Std = c.std;
    Options::Initialize();
    // The std library is reloaded after the standard changes, so the declarations compared below
    // come from the reloaded STANDARD.
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
    Open_Declarative_Region();
    Add_Use_Clause(Use(Std::Bit_Type_Declaration, false));
    EXPECT_EQ(Visible("bit"), std::vector<Iir>{Std::Bit_Type_Declaration});
    // The identifier of the character literal '0', which is among BIT's literals.
    const Name_Interpretation_Type zero = Get_Interpretation(Name_Table::Get_Identifier_Char('0'));
    const Name_Interpretation_Type and_op = Get_Interpretation(Std_Names::Name_And);
    if (c.with_type) {
      ASSERT_NE(zero, No_Name_Interpretation);
      EXPECT_EQ(Get_Declaration(zero), Std::Bit_0);
      ASSERT_NE(and_op, No_Name_Interpretation);
      EXPECT_EQ(Get_Implicit_Definition(Get_Declaration(and_op)), Iir_Predefined_Bit_And);
    } else {
      EXPECT_EQ(zero, No_Name_Interpretation);
      EXPECT_EQ(and_op, No_Name_Interpretation);
    }
    Close_Declarative_Region();
  }
}

TEST_F(UseClauseTest, AllOfALibraryAndInnerUseClauses) {
  Open_Declarative_Region();
  Add_Use_Clause(Use(Libraries::Std_Library, true));
  // Using all of a library makes its units visible, such as STANDARD.
  EXPECT_EQ(Visible("standard"), std::vector<Iir>{Std::Std_Standard_Unit});
  // A use clause inside a package does not act where the package is used; an incomplete
  // type makes nothing visible.
  Iir pkg = Create_Iir(Iir_Kind_Package_Declaration);
  Iir inner = Use(Std::Standard_Package, true);
  Iir incomplete = Create_Iir(Iir_Kind_Type_Declaration);
  Set_Identifier(incomplete, Id("cell"));
  Set_Type_Definition(incomplete, Create_Iir(Iir_Kind_Incomplete_Type_Definition));
  // The package's declaration chain holds the inner use clause followed by the incomplete type
  // "cell".
  Set_Chain(inner, incomplete);
  Set_Declaration_Chain(pkg, inner);
  Use_All_Names(pkg);
  EXPECT_EQ(Get_Interpretation(Id("bit")), No_Name_Interpretation);
  EXPECT_EQ(Get_Interpretation(Id("cell")), No_Name_Interpretation);
  // Directly, the same package's use clause applies.
  Add_Package_Declarations(pkg);
  EXPECT_EQ(Visible("bit"), std::vector<Iir>{Std::Bit_Type_Declaration});
  Close_Declarative_Region();
}

}  // namespace
