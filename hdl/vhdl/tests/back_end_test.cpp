// Decoding the 'FOREIGN value of a subprogram: library and subprogram words, the intrinsic
// marker and each malformed form with its message.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "front_end_fixture.h"
#include "vhdl/vhdl_back_end.h"
#include "vhdl/vhdl_nodes.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Back_End;

class ForeignTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    file_ = Make_File("f.vhd", "attribute foreign of f : function is \"...\";\n");
    Files_Map::File_Add_Line_Number(file_, 1, 0);
  }
  // A function of a package decorated with 'FOREIGN whose value is TEXT.
  Iir Foreign_Function(const std::string& text, Iir_Kind kind = Iir_Kind_Function_Declaration) {
    Iir pkg = Create_Iir(Iir_Kind_Package_Declaration);
    Iir func = Create_Iir(kind);
    Set_Parent(func, pkg);
    Iir spec = Create_Iir(Iir_Kind_Attribute_Specification);
    // Every expected message reads f.vhd:1:1, this specification's location, not that of the
    // literal at byte 37.
    Set_Location(spec, Files_Map::File_Pos_To_Location(file_, 0));
    Iir designator = Create_Iir(Iir_Kind_Simple_Name);
    Set_Identifier(designator, Std_Names::Name_Foreign);
    Set_Attribute_Designator(spec, designator);
    Iir lit = Create_Iir(Iir_Kind_String_Literal8);
    Set_Location(lit, Files_Map::File_Pos_To_Location(file_, 37));
    Types::String8_Id id = Str_Table::Create_String8();
    Str_Table::Append_String8_String(text);
    Set_String8_Id(lit, id);
    Set_String_Length(lit, static_cast<std::int32_t>(text.size()));
    Set_Expression(spec, lit);
    Iir value = Create_Iir(Iir_Kind_Attribute_Value);
    Set_Attribute_Specification(value, spec);
    Set_Designated_Entity(value, func);
    // The value is chained on the package, the function's parent, with the function as designated
    // entity.
    Set_Attribute_Value_Chain(pkg, value);
    return func;
  }
  Types::Source_File_Entry file_ = 0;
};

TEST_F(ForeignTest, Values) {
  const std::string long_lib(33, 'l');
  struct Case {
    std::string value;
    Foreign_Kind_Type kind;
    const char* library;
    const char* subprogram;
    const char* err;
  };
  // Each row gives the text, expected kind, library, subprogram and exact diagnostic. Extra inner
  // spaces are accepted but a trailing one reports garbage; no space is needed after VHPIDIRECT; a
  // tab does not separate words; the intrinsic marker must match exactly, since a trailing space
  // makes it unknown; a 33-character library name is refused and leaves both names empty.
  const Case cases[] = {
      {"", Foreign_Unknown, "", "", ""},
      {"VHPIDIRECT my_func", Foreign_Vhpidirect, "", "my_func", ""},
      {"VHPIDIRECT libm.so sin", Foreign_Vhpidirect, "libm.so", "sin", ""},
      {"VHPIDIRECT  libm.so  sin ", Foreign_Vhpidirect, "libm.so", "sin", "f.vhd:1:1: garbage at end of VHPIDIRECT\n"},
      {"VHPIDIRECT", Foreign_Vhpidirect, "", "", "f.vhd:1:1: missing subprogram/library name after VHPIDIRECT\n"},
      {"VHPIDIRECT   ", Foreign_Vhpidirect, "", "", "f.vhd:1:1: missing subprogram/library name after VHPIDIRECT\n"},
      {"VHPIDIRECTfoo", Foreign_Vhpidirect, "", "foo", ""},
      {"VHPIDIRECT a\tb", Foreign_Vhpidirect, "", "a\tb", ""},
      {"ZELK intrinsic", Foreign_Intrinsic, "", "", ""},
      {"ZELK intrinsic ", Foreign_Unknown, "", "", "f.vhd:1:1: value of 'FOREIGN attribute does not begin with VHPIDIRECT\n"},
      {"VHPIDIRECT " + long_lib + " f", Foreign_Vhpidirect, "", "", "f.vhd:1:1: library name is too long in VHPIDIRECT\n"},
  };
  for (const Case& c : cases) {
    Iir func = Foreign_Function(c.value);
    // Each value gets its own node tree and its own capture, and the bracketed value names a
    // failing row.
    testing::internal::CaptureStderr();
    const Foreign_Info_Type info = Translate_Foreign_Id(func);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << "[" << c.value << "]";
    EXPECT_EQ(info.Kind, c.kind) << "[" << c.value << "]";
    EXPECT_EQ(info.Library(), c.library) << "[" << c.value << "]";
    EXPECT_EQ(info.Subprogram(), c.subprogram) << "[" << c.value << "]";
  }
}

TEST_F(ForeignTest, ArchitecturesAndHook) {
  // An architecture decorated with an empty 'FOREIGN value is diagnosed rather than decoded.
  Iir arch = Create_Iir(Iir_Kind_Architecture_Body);
  Set_Location(arch, Files_Map::File_Pos_To_Location(file_, 0));
  Iir spec = Create_Iir(Iir_Kind_Attribute_Specification);
  Set_Location(spec, Files_Map::File_Pos_To_Location(file_, 0));
  Iir designator = Create_Iir(Iir_Kind_Simple_Name);
  Set_Identifier(designator, Std_Names::Name_Foreign);
  Set_Attribute_Designator(spec, designator);
  Iir lit = Create_Iir(Iir_Kind_String_Literal8);
  Set_String8_Id(lit, Str_Table::Create_String8());
  Set_Expression(spec, lit);
  Iir value = Create_Iir(Iir_Kind_Attribute_Value);
  Set_Attribute_Specification(value, spec);
  Set_Designated_Entity(value, arch);
  Set_Attribute_Value_Chain(arch, value);
  testing::internal::CaptureStderr();
  Sem_Foreign(arch);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "f.vhd:1:1: FOREIGN architectures are not yet handled\n");

  // Static, so the captureless lambda below can record the kind without capturing anything.
  static Foreign_Kind_Type seen = Foreign_Unknown;
  Sem_Foreign_Hook = [](Iir, const Foreign_Info_Type& info) { seen = info.Kind; };
  // A procedure carrying the intrinsic marker reaches the hook with kind Foreign_Intrinsic.
  Sem_Foreign(Foreign_Function("ZELK intrinsic", Iir_Kind_Procedure_Declaration));
  // Cleared so that later calls of Sem_Foreign in this process do not reach a lambda tied to this
  // test.
  Sem_Foreign_Hook = nullptr;
  EXPECT_EQ(seen, Foreign_Intrinsic);
  testing::internal::CaptureStderr();
  // A constant declaration is outside the kinds Sem_Foreign handles: it raises Internal_Error and
  // names the routine in the message.
  EXPECT_THROW(Sem_Foreign(Foreign_Function("x", Iir_Kind_Constant_Declaration)), Types::Internal_Error);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sem_foreign: cannot handle"), std::string::npos);
}

}  // namespace
