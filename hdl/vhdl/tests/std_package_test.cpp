// Package STANDARD as built in memory for each standard and option, the predefined
// operations of types and the subprogram hash.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/std_names.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_sem_utils.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace {

using namespace Vhdl::Nodes;
namespace Std = Vhdl::Std_Package;
namespace Flists = Vhdl::Flists;

// Each test rebuilds STANDARD with Build. SetUp resets flags once and Build leaves them alone, so
// a flag set before Build shapes that build, and a test that changes flags between builds resets
// them first.
class StdPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Flags::Reset();
  }
  // Builds STANDARD afresh under the current flags.
  void Build(Flags::Vhdl_Std_Type std) {
    // Options::Initialize runs after the standard is chosen; then Load_Std_Library(true) rebuilds
    // STANDARD, replacing the Std:: globals of any previous build.
    Flags::Vhdl_Std = std;
    Flags::Bootstrap = true;
    Options::Initialize();
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
  }
  static std::string Id(Iir n) { return Name_Table::Image(Get_Identifier(n)); }
  // Linear scan of STANDARD's declarations that returns the first match by identifier, or
  // Null_Iir.
  static Iir Find(Types::Name_Id id) {
    for (Iir d = Get_Declaration_Chain(Std::Standard_Package); d != Null_Iir; d = Get_Chain(d))
      if (Get_Identifier(d) == id) return d;
    return Null_Iir;
  }
  // Counts declarations sharing an identifier, that is, the overloads of one name.
  static int Count_Named(Types::Name_Id id) {
    int n = 0;
    for (Iir d = Get_Declaration_Chain(Std::Standard_Package); d != Null_Iir; d = Get_Chain(d))
      if (Get_Identifier(d) == id) n++;
    return n;
  }
  // Value of the right limit of SUB's range constraint, which is the upper bound for the ascending
  // ranges checked here.
  static std::int64_t High(Iir sub) { return Get_Value(Get_Right_Limit(Get_Range_Constraint(sub))); }
};

TEST_F(StdPackageTest, FixedNodesComeFirst) {
  Build(Flags::Vhdl_93);
  // The fixed nodes have set numbers, starting at 2 for Error_Mark.
  EXPECT_EQ(Std::Error_Mark, 2);
  EXPECT_EQ(Std::Universal_Integer_Type_Definition, 3);
  EXPECT_EQ(Std::Universal_Real_Type_Definition, 4);
  EXPECT_EQ(Std::Convertible_Integer_Type_Definition, 5);
  EXPECT_EQ(Std::Convertible_Real_Type_Definition, 6);
  EXPECT_EQ(Std::Wildcard_Any_Type, 7);
  EXPECT_EQ(Std::Wildcard_Psl_Boolean_Type, 15);
  EXPECT_EQ(Get_Kind(Std::Wildcard_Psl_Boolean_Type), Iir_Kind_Wildcard_Type_Definition);
  // The wildcard chain starts with the error type and ends with "any type".
  Iir w = Std::Wildcard_Type_Declaration_Chain;
  EXPECT_EQ(Id(w), "unknown type");
  EXPECT_EQ(Get_Type_Definition(w), Std::Error_Type);
  // n counts the head of the chain, so ten means nine more entries after "unknown type".
  int n = 1;
  while (Get_Chain(w) != Null_Iir) w = Get_Chain(w), n++;
  EXPECT_EQ(n, 10);
  EXPECT_EQ(Id(w), "any type");
  // A node created before the fixed nodes breaks their numbering.
  Vhdl::Nodes::Initialize();
  Create_Iir(Iir_Kind_Null_Literal);
  EXPECT_THROW(Std::Create_Fixed_Nodes(), Types::Internal_Error);
}

TEST_F(StdPackageTest, Vhdl87HasNoLaterDeclarations) {
  // VHDL-87 has 128 characters and no delay_length, file_open_kind, file_open_status, foreign
  // attribute or xnor. Its fs unit is locally static, and NOW returns TIME and is marked pure.
  Build(Flags::Vhdl_87);
  EXPECT_EQ(Flists::Length(Get_Enumeration_Literal_List(Std::Character_Type_Definition)), 128);
  EXPECT_EQ(Std::Delay_Length_Subtype_Definition, Null_Iir);
  EXPECT_EQ(Std::File_Open_Kind_Type_Definition, Null_Iir);
  EXPECT_EQ(Std::File_Open_Status_Type_Definition, Null_Iir);
  EXPECT_EQ(Std::Foreign_Attribute, Null_Iir);
  EXPECT_EQ(Get_Expr_Staticness(Std::Time_Fs_Unit), Iir_Staticness::Locally);
  Iir now = Find(Std_Names::Name_Now);
  ASSERT_NE(now, Null_Iir);
  EXPECT_EQ(Get_Return_Type(now), Std::Time_Subtype_Definition);
  EXPECT_TRUE(Get_Pure_Flag(now));
  EXPECT_EQ(Find(Std_Names::Name_Xnor), Null_Iir);
}

TEST_F(StdPackageTest, NowPurityAndCharacterSetByStandard) {
  // Only VHDL-2002 marks NOW pure.
  const struct { Flags::Vhdl_Std_Type std; bool pure; } cases[] = {
      {Flags::Vhdl_93, false}, {Flags::Vhdl_00, false}, {Flags::Vhdl_02, true}, {Flags::Vhdl_08, false}};
  for (const auto& c : cases) {
    Build(c.std);
    Iir now = Find(Std_Names::Name_Now);
    EXPECT_EQ(Get_Pure_Flag(now), c.pure) << static_cast<int>(c.std);
    // From VHDL-93 on, NOW returns delay_length.
    EXPECT_EQ(Get_Return_Type(now), Std::Delay_Length_Subtype_Definition);
    Iir_Flist chars = Get_Enumeration_Literal_List(Std::Character_Type_Definition);
    ASSERT_EQ(Flists::Length(chars), 256);
    // Past the 128 ASCII characters, position 127 is del and position 128 is named c128.
    EXPECT_EQ(Id(Flists::Get_Nth_Element(chars, 128)), "c128");
    EXPECT_EQ(Id(Flists::Get_Nth_Element(chars, 127)), "del");
    // The fs unit is globally static from VHDL-93 on.
    EXPECT_EQ(Get_Expr_Staticness(Std::Time_Fs_Unit), Iir_Staticness::Globally);
  }
}

TEST_F(StdPackageTest, WidthsFollowTheOptions) {
  Build(Flags::Vhdl_93);
  // By default INTEGER is 32 bits, universal integer 64 bits and TIME 64 bits.
  EXPECT_EQ(High(Std::Integer_Subtype_Definition), 2147483647);
  EXPECT_EQ(Get_Scalar_Size(Std::Integer_Type_Definition), Scalar_32);
  EXPECT_EQ(Get_Scalar_Size(Std::Universal_Integer_Type_Definition), Scalar_64);
  EXPECT_EQ(High(Std::Time_Subtype_Definition), INT64_MAX);
  // Build keeps flags, so each variant resets them before changing one.
  Flags::Reset();
  // Without 64-bit time, both universal integer and TIME shrink to 32 bits.
  Flags::Flag_Time_64 = false;
  Build(Flags::Vhdl_93);
  EXPECT_EQ(Get_Scalar_Size(Std::Universal_Integer_Type_Definition), Scalar_32);
  EXPECT_EQ(High(Std::Time_Subtype_Definition), 2147483647);
  Flags::Reset();
  // 64-bit INTEGER widens NATURAL and POSITIVE too; POSITIVE still starts at 1.
  Flags::Flag_Integer_64 = true;
  Build(Flags::Vhdl_93);
  EXPECT_EQ(Get_Scalar_Size(Std::Integer_Type_Definition), Scalar_64);
  EXPECT_EQ(High(Std::Natural_Subtype_Definition), INT64_MAX);
  EXPECT_EQ(High(Std::Positive_Subtype_Definition), INT64_MAX);
  EXPECT_EQ(Get_Value(Get_Left_Limit(Get_Range_Constraint(Std::Positive_Subtype_Definition))), 1);
}

TEST_F(StdPackageTest, ChainAroundIntegerAndVhdl08Order) {
  Build(Flags::Vhdl_08);
  // INTEGER's type, its operations, then the "**" of universal integer and real, then the subtype.
  Iir d = Std::Integer_Type_Declaration;
  // before trails prev by one step, so at loop end they hold the last two functions between
  // INTEGER's type and subtype declarations.
  Iir prev = Null_Iir, before = Null_Iir;
  for (d = Get_Chain(d); d != Std::Integer_Subtype_Declaration; d = Get_Chain(d)) {
    ASSERT_EQ(Get_Kind(d), Iir_Kind_Function_Declaration);
    before = prev;
    prev = d;
  }
  EXPECT_EQ(Get_Implicit_Definition(before), Iir_Predefined_Integer_Exp);
  EXPECT_EQ(Get_Type(Get_Interface_Declaration_Chain(before)), Std::Universal_Integer_Type_Definition);
  EXPECT_EQ(Get_Implicit_Definition(prev), Iir_Predefined_Floating_Exp);
  EXPECT_EQ(Get_Type(Get_Interface_Declaration_Chain(prev)), Std::Universal_Real_Type_Definition);
  // Edge functions for BOOLEAN and BIT; fourteen to_string of their own and the one BIT_VECTOR
  // gets as an array of characters; boolean_vector before bit_vector.
  EXPECT_EQ(Count_Named(Std_Names::Name_Rising_Edge), 2);
  EXPECT_EQ(Count_Named(Std_Names::Name_To_String), 15);
  int bv = 0, bool_v = 0, pos = 0;
  // pos is the position in the declaration chain, counted from 0.
  for (Iir e = Get_Declaration_Chain(Std::Standard_Package); e != Null_Iir; e = Get_Chain(e), pos++) {
    if (e == Std::Bit_Vector_Type_Declaration) bv = pos;
    if (e == Std::Boolean_Vector_Type_Declaration) bool_v = pos;
  }
  EXPECT_LT(bool_v, bv);
  EXPECT_NE(Std::Time_Vector_Type_Definition, Null_Iir);
}

TEST_F(StdPackageTest, AmsBeforeVhdl08) {
  // The AMS flag is set before Build so that it takes effect for VHDL-93.
  Flags::Flag_Ams = true;
  Build(Flags::Vhdl_93);
  // real_vector exists under AMS, while boolean_vector and integer_vector stay absent before
  // VHDL-2008.
  EXPECT_NE(Std::Real_Vector_Type_Definition, Null_Iir);
  EXPECT_EQ(Std::Boolean_Vector_Type_Definition, Null_Iir);
  EXPECT_EQ(Std::Integer_Vector_Type_Definition, Null_Iir);
  EXPECT_TRUE(Get_Has_Signal_Flag(Std::Domain_Type_Type_Definition));
  // There are two declarations named NOW under AMS.
  EXPECT_EQ(Count_Named(Std_Names::Name_Now), 2);
  EXPECT_EQ(Get_Type(Std::Domain_Signal), Std::Domain_Type_Type_Definition);
}

TEST_F(StdPackageTest, TimeResolution) {
  Build(Flags::Vhdl_93);
  // With fs resolution, one hour is 3600 s × 10^15 = 3600000000000000000 fs.
  Std::Set_Time_Resolution('f');
  EXPECT_EQ(Get_Value(Get_Physical_Literal(Std::Time_Hr_Unit)), 3600000000000000000);
  // At ns resolution the unit chain starts with ns at value 1. fs and ps, finer than the
  // resolution, drop to 0, and each coarser unit is counted in ns: 1 us = 1000, 1 hr = 3600 × 10^9
  // = 3600000000000.
  Std::Set_Time_Resolution('n');
  const char* order[] = {"ns", "fs", "ps", "us", "ms", "sec", "min", "hr"};
  const std::int64_t values[] = {1, 0, 0, 1000, 1000000, 1000000000, 60000000000, 3600000000000};
  int i = 0;
  for (Iir u = Get_Unit_Chain(Std::Time_Type_Definition); u != Null_Iir; u = Get_Chain(u), i++) {
    ASSERT_LT(i, 8);
    EXPECT_EQ(Id(u), order[i]);
    EXPECT_EQ(Get_Value(Get_Physical_Literal(u)), values[i]) << order[i];
  }
  EXPECT_EQ(i, 8);
  // The right limit of TIME's range is now written in ns.
  EXPECT_EQ(Get_Named_Entity(Get_Unit_Name(Get_Right_Limit(Get_Range_Constraint(Std::Time_Subtype_Definition)))),
            Std::Time_Ns_Unit);
  // 'x' is not a resolution letter and raises Internal_Error.
  EXPECT_THROW(Std::Set_Time_Resolution('x'), Types::Internal_Error);
}

TEST_F(StdPackageTest, HourResolution) {
  Build(Flags::Vhdl_93);
  // At hour resolution every unit finer than hr has value 0, and hr is 1.
  Std::Set_Time_Resolution('h');
  for (Iir u = Get_Unit_Chain(Std::Time_Type_Definition); u != Null_Iir; u = Get_Chain(u))
    EXPECT_EQ(Get_Value(Get_Physical_Literal(u)), u == Std::Time_Hr_Unit ? 1 : 0) << Id(u);
}

// Operations of a type declared in a user package, counted by the standard.
class PredefinedTest : public StdPackageTest {
 protected:
  // Puts a single type declaration "t" in a fresh package and has Create_Predefined_Operations
  // chain the implicit operations after it.
  Iir Declare(Iir def) {
    Iir pkg = Create_Iir(Iir_Kind_Package_Declaration);
    Iir decl = Create_Iir(Iir_Kind_Type_Declaration);
    Set_Parent(decl, pkg);
    Set_Identifier(decl, Name_Table::Get_Identifier("t"));
    Set_Type_Definition(decl, def);
    Set_Type_Declarator(def, decl);
    Set_Declaration_Chain(pkg, decl);
    Vhdl::Sem_Utils::Create_Predefined_Operations(decl, false);
    return decl;
  }
  // Counts only the operations, skipping the declaration at the head of the chain.
  static int Ops(Iir decl) { return Vhdl::Utils::Get_Chain_Length(Get_Chain(decl)); }
  Iir Enum() {
    Iir def = Create_Iir(Iir_Kind_Enumeration_Type_Definition);
    // No literals are needed for the counts checked.
    Set_Enumeration_Literal_List(def, Flists::Create_Flist(0));
    return def;
  }
  Iir Array_Of(Iir el) {
    Iir def = Create_Iir(Iir_Kind_Array_Type_Definition);
    Iir_Flist l = Flists::Create_Flist(1);
    // One NATURAL index.
    Flists::Set_Nth_Element(l, 0, Std::Natural_Subtype_Definition);
    Set_Index_Subtype_List(def, l);
    Set_Element_Subtype(def, el);
    return def;
  }
};

TEST_F(PredefinedTest, EnumerationByStandard) {
  Build(Flags::Vhdl_93);
  // VHDL-93 gives the six relational operators; VHDL-2008 adds three more, the last being
  // to_string returning STRING.
  EXPECT_EQ(Ops(Declare(Enum())), 6);
  Build(Flags::Vhdl_08);
  Iir decl = Declare(Enum());
  EXPECT_EQ(Ops(decl), 9);
  Iir last = decl;
  while (Get_Chain(last) != Null_Iir) last = Get_Chain(last);
  EXPECT_EQ(Get_Implicit_Definition(last), Iir_Predefined_Enum_To_String);
  EXPECT_EQ(Get_Return_Type(last), Std::String_Type_Definition);
}

TEST_F(PredefinedTest, ArraysOfIntegerAndReal) {
  Build(Flags::Vhdl_08);
  // = /= > >= < <= maximum minimum, four "&", vector maximum and minimum.
  EXPECT_EQ(Ops(Declare(Array_Of(Std::Integer_Subtype_Definition))), 14);
  // No ordering for REAL elements, but the vector forms.
  EXPECT_EQ(Ops(Declare(Array_Of(Std::Real_Subtype_Definition))), 8);
  Build(Flags::Vhdl_93);
  // Without the VHDL-2008 maximum and minimum forms, this leaves the six relational operators and
  // four "&".
  EXPECT_EQ(Ops(Declare(Array_Of(Std::Integer_Subtype_Definition))), 10);
  // A string-like array gets to_string in VHDL-2008 only; BIT arrays get logic and shifts.
  EXPECT_EQ(Ops(Declare(Array_Of(Std::Bit_Type_Definition))), 6 + 4 + 7 + 6);
}

TEST_F(PredefinedTest, FileOperations) {
  Build(Flags::Vhdl_93);
  Iir def = Create_Iir(Iir_Kind_File_Type_Definition);
  // Build_Simple_Name with location 0 makes a type mark naming STRING.
  Iir mark = Vhdl::Utils::Build_Simple_Name(Std::String_Type_Declaration, 0);
  Set_Type(mark, Std::String_Type_Definition);
  Set_File_Type_Mark(def, mark);
  Iir decl = Declare(def);
  // file_open twice, file_close, read (with length: STRING is unbounded), write, endfile.
  EXPECT_EQ(Ops(decl), 6);
  // Four steps from the declaration: file_open, file_open, file_close, then read.
  Iir read = Get_Chain(Get_Chain(Get_Chain(Get_Chain(decl))));
  EXPECT_EQ(Get_Implicit_Definition(read), Iir_Predefined_Read_Length);
  EXPECT_EQ(Get_Kind(Get_Interface_Declaration_Chain(read)), Iir_Kind_Interface_File_Declaration);
  // VHDL-87 gives only read, write and endfile, and its read takes a variable interface, not a
  // file one.
  Build(Flags::Vhdl_87);
  def = Create_Iir(Iir_Kind_File_Type_Definition);
  mark = Vhdl::Utils::Build_Simple_Name(Std::Integer_Subtype_Declaration, 0);
  Set_Type(mark, Std::Integer_Subtype_Definition);
  Set_File_Type_Mark(def, mark);
  decl = Declare(def);
  EXPECT_EQ(Ops(decl), 3);
  EXPECT_EQ(Get_Implicit_Definition(Get_Chain(decl)), Iir_Predefined_Read);
  EXPECT_EQ(Get_Kind(Get_Interface_Declaration_Chain(Get_Chain(decl))), Iir_Kind_Interface_Variable_Declaration);
}

TEST_F(PredefinedTest, HashOfLiteralAndParameterlessFunction) {
  Build(Flags::Vhdl_93);
  Iir f = Create_Iir(Iir_Kind_Function_Declaration);
  // A parameterless function returning BIT hashes like BIT's literal '0', which the next line
  // fixes at the type's node number plus 8.
  Set_Return_Type(f, Std::Bit_Type_Definition);
  Vhdl::Sem_Utils::Compute_Subprogram_Hash(f);
  EXPECT_EQ(Get_Subprogram_Hash(f), Get_Subprogram_Hash(Std::Bit_0));
  EXPECT_EQ(Get_Subprogram_Hash(Std::Bit_0), Std::Bit_Type_Definition + 8);
  // A procedure of one INTEGER parameter: 7 * 0 + T, plus T >> 28, plus a count of two.
  Iir p = Create_Iir(Iir_Kind_Procedure_Declaration);
  Iir inter = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
  Set_Type(inter, Std::Natural_Subtype_Definition);
  Set_Interface_Declaration_Chain(p, inter);
  Vhdl::Sem_Utils::Compute_Subprogram_Hash(p);
  // The expected value uses INTEGER's type definition, not the NATURAL subtype set on the
  // parameter.
  EXPECT_EQ(Get_Subprogram_Hash(p), Std::Integer_Type_Definition + 2);
}

}  // namespace
