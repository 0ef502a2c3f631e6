// After analysis: std.env's subprograms are marked as built-in operations, and VITAL level 1
// is refused on anything but an architecture.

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
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_post_sems.h"

namespace {

using namespace Vhdl::Nodes;

class PostSemsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // Bootstrap is set before the std library loads, so the load runs with it.
    Flags::Bootstrap = true;
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
    Libraries::Load_Work_Library(true);
    file_ = Make_File("u.vhd", "entity e is end;\n");
    Files_Map::File_Add_Line_Number(file_, 1, 0);
  }
  void TearDown() override {
    FrontEndTest::TearDown();
    // Resets the globals that the tests or Post_Sem_Checks set, so each test starts with no VITAL
    // attribute and no recorded env package.
    Vhdl::Ieee::Vital_Timing::Vital_Level1_Attribute = Null_Iir;
    Vhdl::Std_Env::Env_Package = Null_Iir;
  }
  // A design unit of LIBRARY holding a library unit of KIND named NAME.
  Iir Unit(Iir library, Iir_Kind kind, const char* name) {
    // The unit is built by hand, with no parsing. The design file is parented to LIBRARY, so the
    // unit's library is reached through its design file.
    Iir file = Create_Iir(Iir_Kind_Design_File);
    Set_Parent(file, library);
    Iir unit = Create_Iir(Iir_Kind_Design_Unit);
    Set_Design_File(unit, file);
    Iir lu = Create_Iir(kind);
    Set_Identifier(lu, Name_Table::Get_Identifier(name));
    // Offset 7 of "entity e is end;" is the "e", so every library unit built here is located at
    // the name in the source line.
    Set_Location(lu, Files_Map::File_Pos_To_Location(file_, 7));
    Set_Library_Unit(unit, lu);
    // Links the unit and the library unit both ways.
    Set_Design_Unit(lu, unit);
    return unit;
  }
  // Appends a subprogram of N anonymous parameters to PKG.
  Iir Subprogram(Iir pkg, Types::Name_Id id, int n, Iir& last) {
    // Appends a procedure with N anonymous parameters to PKG. LAST must start as Null_Iir and be
    // reused across calls, because the first call sets the head of PKG's declaration chain and
    // each later call chains after LAST.
    Iir d = Create_Iir(Iir_Kind_Procedure_Declaration);
    Set_Identifier(d, id);
    // Starts as None, so a changed value can only come from Post_Sem_Checks.
    Set_Implicit_Definition(d, Iir_Predefined_None);
    Iir chain = Null_Iir;
    // Each new parameter is put in front of the chain. The parameters are identical, so only their
    // count N matters.
    for (int i = 0; i < n; i++) {
      Iir p = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
      Set_Chain(p, chain);
      chain = p;
    }
    Set_Interface_Declaration_Chain(d, chain);
    if (last == Null_Iir) Set_Declaration_Chain(pkg, d);
    else Set_Chain(last, d);
    last = d;
    return d;
  }
  Types::Source_File_Entry file_ = 0;
};

// The same "env" package is analysed in work and in std, and only the std copy may be recognised.
TEST_F(PostSemsTest, StdEnvRecognised) {
  for (Iir lib : {Libraries::Work_Library, Libraries::Std_Library}) {
    Iir unit = Unit(lib, Iir_Kind_Package_Declaration, "env");
    Iir pkg = Get_Library_Unit(unit), last = Null_Iir;
    // Stop and finish with 0 and 1 parameters map to different predefined definitions, while
    // "other" with 2 parameters must stay None.
    const struct { Types::Name_Id id; int n; Iir_Predefined_Functions def; } decls[] = {
        {Std_Names::Name_Stop, 0, Iir_Predefined_Std_Env_Stop},
        {Std_Names::Name_Stop, 1, Iir_Predefined_Std_Env_Stop_Status},
        {Std_Names::Name_Finish, 0, Iir_Predefined_Std_Env_Finish},
        {Std_Names::Name_Finish, 1, Iir_Predefined_Std_Env_Finish_Status},
        {Std_Names::Name_Resolution_Limit, 0, Iir_Predefined_Std_Env_Resolution_Limit},
        {Name_Table::Get_Identifier("other"), 2, Iir_Predefined_None}};
    std::vector<Iir> made;
    for (const auto& d : decls) made.push_back(Subprogram(pkg, d.id, d.n, last));
    Vhdl::Post_Sems::Post_Sem_Checks(unit);
    const bool in_std = lib == Libraries::Std_Library;
    // The env package is recorded only for the std library.
    EXPECT_EQ(Vhdl::Std_Env::Env_Package, in_std ? pkg : Null_Iir);
    for (std::size_t i = 0; i < made.size(); i++)
      EXPECT_EQ(Get_Implicit_Definition(made[i]), in_std ? decls[i].def : Iir_Predefined_None) << i;
  }
}

// The same entity is checked with VITAL checks on and off, and an architecture with checks on.
TEST_F(PostSemsTest, VitalLevel1OnlyOnArchitectures) {
  Iir attr = Create_Iir(Iir_Kind_Attribute_Declaration);
  // The check recognises only attribute values whose designator names this global declaration.
  Vhdl::Ieee::Vital_Timing::Vital_Level1_Attribute = attr;
  // The chain built is value, then specification, then a simple name naming attr. The value is
  // placed on lu's own attribute value chain, with lu as its designated entity.
  auto decorate = [attr](Iir lu) {
    Iir spec = Create_Iir(Iir_Kind_Attribute_Specification);
    Iir designator = Create_Iir(Iir_Kind_Simple_Name);
    Set_Named_Entity(designator, attr);
    Set_Attribute_Designator(spec, designator);
    Iir value = Create_Iir(Iir_Kind_Attribute_Value);
    Set_Attribute_Specification(value, spec);
    Set_Designated_Entity(value, lu);
    Set_Attribute_Value_Chain(lu, value);
  };
  // Only an entity checked with the flag set reports, at the "e" position.
  const struct { Iir_Kind kind; bool checks; const char* err; } cases[] = {
      {Iir_Kind_Entity_Declaration, true, "u.vhd:1:8: only architecture can be VITAL_Level1\n"},
      {Iir_Kind_Entity_Declaration, false, ""},
      {Iir_Kind_Architecture_Body, true, ""},
  };
  for (const auto& c : cases) {
    Flags::Flag_Vital_Checks = c.checks;
    Iir unit = Unit(Libraries::Work_Library, c.kind, "e");
    decorate(Get_Library_Unit(unit));
    // Captures stderr around the check call only.
    testing::internal::CaptureStderr();
    Vhdl::Post_Sems::Post_Sem_Checks(unit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
}

}  // namespace
