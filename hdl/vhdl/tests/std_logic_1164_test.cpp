// Recognition of ieee.std_logic_1164 on package trees shaped as analysis leaves them: the
// structure check with its ill-formed cases, and the marking of functions by name and shape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/name_table.h"
#include "common/std_names.h"
#include "front_end_fixture.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_ieee_math.h"
#include "vhdl/vhdl_ieee_std_logic_1164.h"
#include "vhdl/vhdl_ieee_std_logic_vendor.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_std_package.h"

namespace {

using namespace Vhdl::Nodes;
namespace Std = Vhdl::Std_Package;
namespace Sl = Vhdl::Ieee::Std_Logic_1164;

// Builds package trees by hand in the order the recognisers expect and runs them on those trees.
// Any test that needs std_logic_1164 types calls Header and Run_Err first, because the other
// recognisers read the Sl globals that a successful run sets.
class StdLogic1164Test : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // With Bootstrap set, Load_Std_Library(true) builds STANDARD in memory, so
    // Std::Bit_Type_Definition, String_Type_Definition and the integer subtypes used in the tables
    // below exist before any tree is made.
    Flags::Bootstrap = true;
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
    file_ = Make_File("std_logic_1164.vhdl", "package std_logic_1164 is\n");
    Files_Map::File_Add_Line_Number(file_, 1, 0);
  }
  void TearDown() override {
    // The recognised types and the package are globals that outlive a test; clearing them keeps a
    // later test from seeing a package built by an earlier one. Math_Real_Pkg is not among them
    // and is cleared by the test that sets it.
    Sl::Std_Logic_1164_Pkg = Sl::Std_Ulogic_Type = Sl::Std_Ulogic_Vector_Type = Sl::Std_Logic_Type = Null_Iir;
    Sl::Std_Logic_Vector_Type = Sl::Std_Ulogic_0 = Sl::Std_Ulogic_1 = Null_Iir;
    FrontEndTest::TearDown();
  }
  Types::Name_Id Id(const std::string& s) { return Name_Table::Get_Identifier(s); }
  // Links D as the next declaration of pkg_: the first one becomes the head of the declaration
  // chain, and later ones hang off last_. Code that replaces pkg_ must also reset last_ to
  // Null_Iir, or the new package's first declaration would be chained onto the old package's last
  // one.
  void Append(Iir d) {
    Set_Parent(d, pkg_);
    if (last_ == Null_Iir) Set_Declaration_Chain(pkg_, d);
    else Set_Chain(last_, d);
    last_ = d;
  }
  // The package up to std_logic_vector; LITERALS are the characters of std_ulogic.
  void Header(const std::string& literals, bool leading_string = false, bool slv_as_type = false) {
    // Each call starts a fresh package, so StructureCheck can call Header once per case without
    // the previous tree leaking in.
    pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
    Set_Location(pkg_, Files_Map::File_Pos_To_Location(file_, 8));
    last_ = Null_Iir;
    // An optional STRING constant ahead of std_ulogic; StructureCheck expects this shape to be
    // accepted.
    if (leading_string) {
      Iir c = Create_Iir(Iir_Kind_Constant_Declaration);
      Set_Type(c, Std::String_Type_Definition);
      Append(c);
    }
    ulogic_ = Create_Iir(Iir_Kind_Enumeration_Type_Definition);
    // One enumeration literal per character, at the same index as in LITERALS. With "UX01ZWLH-"
    // the literal '1' sits at index 3, which FunctionsMarkedByNameAndShape checks against
    // Sl::Std_Ulogic_1.
    Iir_Flist l = Vhdl::Flists::Create_Flist(static_cast<std::int32_t>(literals.size()));
    for (std::size_t i = 0; i < literals.size(); i++) {
      Iir lit = Create_Iir(Iir_Kind_Enumeration_Literal);
      Set_Identifier(lit, Name_Table::Get_Identifier_Char(literals[i]));
      Set_Type(lit, ulogic_);
      Vhdl::Flists::Set_Nth_Element(l, static_cast<std::int32_t>(i), lit);
    }
    Set_Enumeration_Literal_List(ulogic_, l);
    Append(Type_Decl(Std_Names::Name_Std_Ulogic, ulogic_));
    vector_ = Create_Iir(Iir_Kind_Array_Type_Definition);
    Append(Type_Decl(Std_Names::Name_Std_Ulogic_Vector, vector_));
    // resolved takes std_ulogic_vector, the type made on the previous line.
    Append(Function("resolved", {vector_}));
    Iir logic = Create_Iir(Iir_Kind_Enumeration_Subtype_Definition);
    Set_Parent_Type(logic, ulogic_);
    Append(Subtype_Decl(Std_Names::Name_Std_Logic, logic));
    // std_logic_vector is made either as its own array type or as a subtype of std_ulogic_vector;
    // both shapes pass the structure check.
    if (slv_as_type) {
      slv_ = Create_Iir(Iir_Kind_Array_Type_Definition);
      Append(Type_Decl(Std_Names::Name_Std_Logic_Vector, slv_));
    } else {
      slv_ = Create_Iir(Iir_Kind_Array_Subtype_Definition);
      Set_Parent_Type(slv_, vector_);
      Append(Subtype_Decl(Std_Names::Name_Std_Logic_Vector, slv_));
    }
  }
  Iir Type_Decl(Types::Name_Id id, Iir def) {
    Iir d = Create_Iir(Iir_Kind_Type_Declaration);
    Set_Identifier(d, id);
    Set_Type_Definition(d, def);
    Set_Type_Declarator(def, d);
    return d;
  }
  Iir Subtype_Decl(Types::Name_Id id, Iir def) {
    Iir d = Create_Iir(Iir_Kind_Subtype_Declaration);
    Set_Identifier(d, id);
    Set_Type(d, def);
    return d;
  }
  // function NAME (p1 : T1; ...) with constant parameters, or a signal first parameter.
  Iir Function(const std::string& name, std::vector<Iir> types, bool signal = false) {
    Iir f = Create_Iir(Iir_Kind_Function_Declaration);
    // A name written in double quotes, such as "\"and\"", is stored without them. The size test
    // keeps a bare "\"\"" from being cut to an empty identifier. The tables pass operator names
    // unquoted, so both spellings give the same identifier.
    Set_Identifier(f, name.size() > 2 && name[0] == '"' ? Id(name.substr(1, name.size() - 2)) : Id(name));
    // Starts at None, so any mark the test reads afterwards was set by the recogniser.
    Set_Implicit_Definition(f, Iir_Predefined_None);
    Iir first = Null_Iir, prev = Null_Iir;
    for (Iir t : types) {
      // Only the first parameter can be a signal; the rest stay constants.
      Iir p = Create_Iir(signal && first == Null_Iir ? Iir_Kind_Interface_Signal_Declaration
                                                     : Iir_Kind_Interface_Constant_Declaration);
      // The active flag set here is what FunctionsMarkedByNameAndShape later expects to find
      // cleared on rising_edge.
      if (Get_Kind(p) == Iir_Kind_Interface_Signal_Declaration) Set_Has_Active_Flag(p, true);
      Set_Type(p, t);
      if (first == Null_Iir) first = p;
      else Set_Chain(prev, p);
      prev = p;
    }
    Set_Interface_Declaration_Chain(f, first);
    return f;
  }
  // Runs std_logic_1164 recognition on pkg_ and returns what it wrote to stderr, which is empty
  // when the package is accepted.
  std::string Run_Err() {
    testing::internal::CaptureStderr();
    Sl::Extract_Declarations(pkg_);
    return testing::internal::GetCapturedStderr();
  }
  Types::Source_File_Entry file_ = 0;
  Iir pkg_ = Null_Iir, last_ = Null_Iir, ulogic_ = Null_Iir, vector_ = Null_Iir, slv_ = Null_Iir;
};

TEST_F(StdLogic1164Test, FunctionsMarkedByNameAndShape) {
  // Nine literals in the standard order, the well-formed case.
  Header("UX01ZWLH-");
  const Iir ul = ulogic_, suv = vector_, slv = slv_, bit = Std::Bit_Type_Definition;
  const Iir bv = Std::Bit_Vector_Type_Definition, in = Std::Integer_Subtype_Definition;
  // Each row is a function and the mark expected for it. The same name gets different marks by
  // parameter count and types (three forms of "and"). std_ulogic_vector and std_logic_vector give
  // the same mark for to_x01. to_x01z on BIT_VECTOR, sla and other stay None.
  const struct {
    const char* name;
    std::vector<Iir> types;
    Iir_Predefined_Functions def;
  } cases[] = {
      {"and", {ul, ul}, Iir_Predefined_Ieee_1164_Scalar_And},
      {"xnor", {ul, ul}, Iir_Predefined_Ieee_1164_Scalar_Xnor},
      {"and", {suv}, Iir_Predefined_Ieee_1164_And_Suv},
      {"and", {suv, suv}, Iir_Predefined_Ieee_1164_Vector_And},
      {"xnor", {slv, ul}, Iir_Predefined_Ieee_1164_Xnor_Suv_Log},
      {"nand", {ul, slv}, Iir_Predefined_Ieee_1164_Nand_Log_Suv},
      {"not", {ul}, Iir_Predefined_Ieee_1164_Scalar_Not},
      {"not", {slv}, Iir_Predefined_Ieee_1164_Vector_Not},
      {"??", {ul}, Iir_Predefined_Ieee_1164_Condition_Operator},
      {"is_x", {suv}, Iir_Predefined_Ieee_1164_Is_X_Slv},
      {"to_x01", {suv}, Iir_Predefined_Ieee_1164_To_X01_Slv},
      {"to_x01", {slv}, Iir_Predefined_Ieee_1164_To_X01_Slv},
      {"to_x01", {bit}, Iir_Predefined_Ieee_1164_To_X01_Bit_Log},
      {"to_x01", {bv}, Iir_Predefined_Ieee_1164_To_X01_Bv_Slv},
      {"to_x01z", {bv}, Iir_Predefined_None},
      {"to_01", {slv, ul}, Iir_Predefined_Ieee_1164_To_01_Slv_Log},
      {"to_stdlogicvector", {bv}, Iir_Predefined_Ieee_1164_To_Stdlogicvector_Bv},
      {"sll", {suv, in}, Iir_Predefined_Ieee_1164_Vector_Sll},
      {"sla", {suv, in}, Iir_Predefined_None},
      {"to_hstring", {suv}, Iir_Predefined_Ieee_1164_To_Hstring},
      {"other", {ul, ul}, Iir_Predefined_None},
  };
  std::vector<Iir> made;
  // made[i] matches cases[i], so the check loop can report failures by name and index.
  for (const auto& c : cases) {
    made.push_back(Function(c.name, c.types));
    Append(made.back());
  }
  // rising_edge with a signal parameter, appended after every other function.
  Iir edge = Function("rising_edge", {ul}, true);
  Append(edge);
  // Empty stderr means the whole package passed the structure check.
  EXPECT_EQ(Run_Err(), "");
  for (std::size_t i = 0; i < made.size(); i++)
    EXPECT_EQ(Get_Implicit_Definition(made[i]), cases[i].def) << cases[i].name << " #" << i;
  EXPECT_EQ(Get_Implicit_Definition(edge), Iir_Predefined_Ieee_1164_Rising_Edge);
  // The recogniser cleared the active flag that Function set on the signal parameter.
  EXPECT_FALSE(Get_Has_Active_Flag(Get_Interface_Declaration_Chain(edge)));
  EXPECT_EQ(Sl::Std_Ulogic_Type, ulogic_);
  EXPECT_EQ(Sl::Std_Logic_Vector_Type, slv_);
  EXPECT_EQ(Sl::Std_Ulogic_1, Vhdl::Flists::Get_Nth_Element(Get_Enumeration_Literal_List(ulogic_), 3));
}

TEST_F(StdLogic1164Test, StructureCheck) {
  // Every failing case produces this exact line, located at the package name.
  const char* const ill = "std_logic_1164.vhdl:1:9: package ieee.std_logic_1164 is ill-formed\n";
  const struct {
    const char* literals;
    bool leading_string, slv_as_type;
    const char* err;
  } cases[] = {
      {"UX01ZWLH-", true, false, ""},   // a leading STRING constant
      {"UX01ZWLH-", false, true, ""},   // std_logic_vector as a type
      {"UX01ZWLH", false, false, ill},  // eight literals
      {"UX01ZWLH-?", false, false, ill},
      {"U0X1ZWLH-", false, false, ill},  // '0' and '1' out of place
  };
  // Header replaces pkg_ each round, and Extract_Declarations runs once per package.
  for (const auto& c : cases) {
    Header(c.literals, c.leading_string, c.slv_as_type);
    Iir f = Function("and", {ulogic_, ulogic_});
    Append(f);
    EXPECT_EQ(Run_Err(), c.err) << c.literals;
    // A case counts as accepted when its expected message is empty.
    const bool ok = c.err[0] == 0;
    // On an ill-formed package the globals read Null_Iir even after an earlier round of this loop
    // had set them, so a failed run leaves no recognised package behind; the "and" function also
    // stays unmarked.
    EXPECT_EQ(Sl::Std_Ulogic_Type, ok ? ulogic_ : Null_Iir) << c.literals;
    EXPECT_EQ(Sl::Std_Logic_1164_Pkg, ok ? pkg_ : Null_Iir) << c.literals;
    EXPECT_EQ(Get_Implicit_Definition(f), ok ? Iir_Predefined_Ieee_1164_Scalar_And : Iir_Predefined_None);
  }
  // Another first declaration.
  pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
  Set_Location(pkg_, Files_Map::File_Pos_To_Location(file_, 8));
  last_ = Null_Iir;
  // The package starts with a function instead of std_ulogic.
  Append(Function("and", {Std::Bit_Type_Definition}));
  EXPECT_EQ(Run_Err(), ill);
}

// numeric_std_unsigned and math_real, over the types of a recognised std_logic_1164.
TEST_F(StdLogic1164Test, NumericStdUnsignedAndMathReal) {
  Header("UX01ZWLH-");
  // Recognising std_logic_1164 first sets Sl::Std_Logic_Type and the vector types that the other
  // recognisers compare parameter types against.
  ASSERT_EQ(Run_Err(), "");
  // logic is read from the global that Run_Err set, not from the fixture.
  const Iir suv = vector_, slv = slv_, nat = Std::Natural_Subtype_Definition, logic = Sl::Std_Logic_Type;
  // std_ulogic_vector and std_logic_vector both give the SLV mark for "+". "+" of two naturals and
  // shift_left with a std_logic second parameter are left unmarked without making the package
  // ill-formed.
  const struct {
    const char* name;
    std::vector<Iir> types;
    Iir_Predefined_Functions def;
  } nsu[] = {
      {"+", {suv, nat}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_Add_Slv_Nat},
      {"+", {slv, nat}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_Add_Slv_Nat},
      {"+", {nat, nat}, Iir_Predefined_None},
      {"-", {nat, slv}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_Sub_Nat_Slv},
      {"resize", {nat, nat}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_Resize_Slv_Nat},
      {"to_stdulogicvector", {nat, suv}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Suv_Nat_Suv},
      {"find_leftmost", {slv, logic}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_Find_Leftmost},
      {"shift_left", {slv, logic}, Iir_Predefined_None},
      {"to_integer", {slv}, Iir_Predefined_Ieee_Numeric_Std_Unsigned_To_Integer_Slv_Nat},
  };
  // A new package for numeric_std_unsigned; the std_logic_1164 globals stay set from the run
  // above.
  pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
  Set_Location(pkg_, Files_Map::File_Pos_To_Location(file_, 8));
  last_ = Null_Iir;
  std::vector<Iir> made;
  for (const auto& c : nsu) {
    made.push_back(Function(c.name, c.types));
    Append(made.back());
  }
  testing::internal::CaptureStderr();
  Vhdl::Ieee::Numeric_Std_Unsigned::Extract_Declarations(pkg_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (std::size_t i = 0; i < made.size(); i++) EXPECT_EQ(Get_Implicit_Definition(made[i]), nsu[i].def) << i;
  // A constant among the functions is reported.
  Append(Create_Iir(Iir_Kind_Constant_Declaration));
  // The constant sits after the functions, and this package has a location, so the report carries
  // 1:9.
  testing::internal::CaptureStderr();
  Vhdl::Ieee::Numeric_Std_Unsigned::Extract_Declarations(pkg_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "std_logic_1164.vhdl:1:9: package ieee.numeric_std_unsigned is ill-formed\n");

  // The math_real package has no location and stderr is not captured, since no report is expected.
  pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
  last_ = Null_Iir;
  // math_real's declarations start with a REAL constant.
  Iir math_e = Create_Iir(Iir_Kind_Constant_Declaration);
  Set_Type(math_e, Std::Real_Subtype_Definition);
  Append(math_e);
  const Iir real = Std::Real_Subtype_Definition, integer = Std::Integer_Subtype_Definition;
  // "**" is marked with INTEGER or REAL as left operand but not with NATURAL. log is marked for
  // one and for two REAL parameters, and uniform is left unmarked.
  const struct {
    const char* name;
    std::vector<Iir> types;
    Iir_Predefined_Functions def;
  } math[] = {
      {"**", {real, real}, Iir_Predefined_Ieee_Math_Real_Pow_Real_Real},
      {"**", {integer, real}, Iir_Predefined_Ieee_Math_Real_Pow_Int_Real},
      {"**", {nat, real}, Iir_Predefined_None},
      {"log", {real}, Iir_Predefined_Ieee_Math_Real_Log},
      {"log", {real, real}, Iir_Predefined_Ieee_Math_Real_Log},
      {"arctanh", {real}, Iir_Predefined_Ieee_Math_Real_Arctanh},
      {"uniform", {real}, Iir_Predefined_None},
  };
  made.clear();
  for (const auto& c : math) {
    made.push_back(Function(c.name, c.types));
    Append(made.back());
  }
  // Unlike the other recognisers here, this one records its package in Math_Real_Pkg.
  Vhdl::Ieee::Math_Real::Extract_Declarations(pkg_);
  EXPECT_EQ(Vhdl::Ieee::Math_Real::Math_Real_Pkg, pkg_);
  for (std::size_t i = 0; i < made.size(); i++) EXPECT_EQ(Get_Implicit_Definition(made[i]), math[i].def) << i;
  // TearDown does not reset Math_Real_Pkg, so it is cleared here.
  Vhdl::Ieee::Math_Real::Math_Real_Pkg = Null_Iir;
}

// std_logic_unsigned, std_logic_signed and std_logic_misc.
TEST_F(StdLogic1164Test, VendorArithmeticPackages) {
  // std_logic_vector is declared as a type here.
  Header("UX01ZWLH-", false, true);
  ASSERT_EQ(Run_Err(), "");
  const Iir slv = slv_, in = Std::Integer_Subtype_Definition, lg = Sl::Std_Logic_Type;
  // One row gives two expected marks. The signed package also marks unary "-" and abs, which
  // unsigned leaves as None; "=" of std_logic_vector and std_logic is unmarked in both.
  const struct {
    const char* name;
    std::vector<Iir> types;
    Iir_Predefined_Functions unsigned_def, signed_def;
  } cases[] = {
      {"+", {lg, slv}, Iir_Predefined_Ieee_Std_Logic_Unsigned_Add_Log_Slv, Iir_Predefined_Ieee_Std_Logic_Signed_Add_Log_Slv},
      {"<", {in, slv}, Iir_Predefined_Ieee_Std_Logic_Unsigned_Lt_Int_Slv, Iir_Predefined_Ieee_Std_Logic_Signed_Lt_Int_Slv},
      {"=", {slv, lg}, Iir_Predefined_None, Iir_Predefined_None},
      {"*", {slv, slv}, Iir_Predefined_Ieee_Std_Logic_Unsigned_Mul_Slv_Slv, Iir_Predefined_Ieee_Std_Logic_Signed_Mul_Slv_Slv},
      {"shr", {slv, slv}, Iir_Predefined_Ieee_Std_Logic_Unsigned_Shr, Iir_Predefined_Ieee_Std_Logic_Signed_Shr},
      {"-", {slv}, Iir_Predefined_None, Iir_Predefined_Ieee_Std_Logic_Signed_Neg_Slv},
      {"abs", {slv}, Iir_Predefined_None, Iir_Predefined_Ieee_Std_Logic_Signed_Abs_Slv},
      {"conv_integer", {slv}, Iir_Predefined_Ieee_Std_Logic_Unsigned_Conv_Integer,
       Iir_Predefined_Ieee_Std_Logic_Signed_Conv_Integer},
  };
  // The same declarations are checked under each flag value, each time in a fresh package.
  for (bool is_signed : {false, true}) {
    pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
    Set_Location(pkg_, Files_Map::File_Pos_To_Location(file_, 8));
    last_ = Null_Iir;
    std::vector<Iir> made;
    for (const auto& c : cases) {
      made.push_back(Function(c.name, c.types));
      Append(made.back());
    }
    testing::internal::CaptureStderr();
    Vhdl::Ieee::Std_Logic_Unsigned::Extract_Declarations(pkg_, is_signed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (std::size_t i = 0; i < made.size(); i++)
      EXPECT_EQ(Get_Implicit_Definition(made[i]), is_signed ? cases[i].signed_def : cases[i].unsigned_def)
          << cases[i].name << " " << is_signed;
    // "+" of two integers has no place in the package.
    Append(Function("+", {in, in}));
    // Appended to a package just accepted, the extra function alone turns the second run into an
    // ill-formed report named after the package the flag selects.
    testing::internal::CaptureStderr();
    Vhdl::Ieee::Std_Logic_Unsigned::Extract_Declarations(pkg_, is_signed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("std_logic_1164.vhdl:1:9: package ieee.") + (is_signed ? "std_logic_signed" : "std_logic_unsigned") +
                  " is ill-formed\n");
  }

  pkg_ = Create_Iir(Iir_Kind_Package_Declaration);
  Set_Location(pkg_, Files_Map::File_Pos_To_Location(file_, 8));
  last_ = Null_Iir;
  // or_reduce on std_ulogic_vector and xnor_reduce on std_logic_vector get distinct SUV and SLV
  // marks; majority is not a recognised name and stays None.
  Iir or_suv = Function("or_reduce", {vector_});
  Iir xnor_slv = Function("xnor_reduce", {slv});
  Iir other = Function("majority", {slv});
  for (Iir f : {or_suv, xnor_slv, other}) Append(f);
  testing::internal::CaptureStderr();
  Vhdl::Ieee::Std_Logic_Misc::Extract_Declarations(pkg_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Get_Implicit_Definition(or_suv), Iir_Predefined_Ieee_Std_Logic_Misc_Or_Reduce_Suv);
  EXPECT_EQ(Get_Implicit_Definition(xnor_slv), Iir_Predefined_Ieee_Std_Logic_Misc_Xnor_Reduce_Slv);
  EXPECT_EQ(Get_Implicit_Definition(other), Iir_Predefined_None);
  // and_reduce with two parameters makes the package ill-formed.
  Append(Function("and_reduce", {slv, slv}));
  testing::internal::CaptureStderr();
  Vhdl::Ieee::Std_Logic_Misc::Extract_Declarations(pkg_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "std_logic_1164.vhdl:1:9: package ieee.std_logic_misc is ill-formed\n");
}

}  // namespace
