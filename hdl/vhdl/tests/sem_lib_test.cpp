// Units known from a library index re-parsed from their source: the unit keeps its place,
// and a changed, missing or obsolete source stops the load with a message naming it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/sha1.h"
#include "front_end_fixture.h"
#include "testkit.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_sem_lib.h"

namespace {

using namespace Vhdl::Nodes;

// Writes a library index recording one entity of a small source file, loads the work library from
// that index, then re-parses the unit from its source through Load_Parse_Design_Unit. SetUp moves
// into a temporary directory before Init writes the std index and c.vhd, and TearDown restores the
// previous directory. Load must follow Init, since the index it writes carries the unit's checksum
// and date and the library loads read the files just written. One test checks that the re-parsed
// unit keeps its design file, date and library entry; the other checks that each failing case
// throws and leaves the unit unparsed.
const char* const Source_Text = "-- counter\nentity counter is\n  port (clk : in bit);\nend;\n";

class SemLibTest : public FrontEndTest {
 protected:
  void SetUp() override {
    char buf[4096];
    old_cwd_ = ::getcwd(buf, sizeof buf);
    // The library loads look up their index files by relative name, so the working directory must
    // be the temporary one before anything is loaded.
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    Init();
  }
  void TearDown() override {
    // The front end is torn down first, while still inside the temporary directory; only then is
    // the previous directory restored.
    FrontEndTest::TearDown();
    ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
  }
  // A fresh front end and the original source.
  void Init() {
    // Calling the base SetUp here lets LoadFailures call Init again for each case and get a fresh
    // front end every time.
    FrontEndTest::SetUp();
    dir_.write("std-obj93.cf", "v 4\n");
    dir_.write("c.vhd", Source_Text);
  }

  // The work library with one entity recorded at line 2 of c.vhd, with DATE.
  Iir Load(const std::string& checksum, int date = 12) {
    // The checksum argument becomes the recorded checksum of c.vhd, so passing the sum of the
    // current text makes them match and any other content of c.vhd makes them differ.
    dir_.write("work-obj93.cf", "v 4\nfile . \"c.vhd\" \"" + checksum +
                                    "\" \"20240101000000.000\":\n  entity counter at 2( 11) + 0 on " +
                                    std::to_string(date) + ";\n");
    EXPECT_TRUE(Libraries::Load_Std_Library(true));
    Libraries::Load_Work_Library();
    Iir unit = Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("counter"));
    EXPECT_NE(unit, Null_Iir);
    return unit;
  }
  // Hex of the SHA-1 of the text, the same form Load records for c.vhd.
  static std::string Sum(const std::string& text) { return Sha1::Hex(Sha1::Compute(text.data(), text.size())); }

  testkit::TempDir dir_;
  std::string old_cwd_;
};

TEST_F(SemLibTest, ReparsedUnitKeepsItsPlace) {
  Iir unit = Load(Sum(Source_Text));
  Iir file = Get_Design_File(unit);
  Vhdl::Sem_Lib::Load_Parse_Design_Unit(unit, Types::No_Location);
  // The date state moves from disk to parse, while the date 12 read from the index is kept.
  EXPECT_EQ(Get_Date_State(unit), Date_Parse);
  EXPECT_EQ(Get_Date(unit), 12);
  EXPECT_EQ(Get_Design_File(unit), file);
  // The file still lists this unit first and the entity links back to it, so the re-parse fills
  // the existing design unit instead of replacing it.
  EXPECT_EQ(Get_First_Design_Unit(file), unit);
  Iir entity = Get_Library_Unit(unit);
  ASSERT_EQ(Get_Kind(entity), Iir_Kind_Entity_Declaration);
  EXPECT_EQ(Get_Design_Unit(entity), unit);
  ASSERT_NE(Get_Port_Chain(entity), Null_Iir);
  EXPECT_EQ(Name_Table::Image(Get_Identifier(Get_Port_Chain(entity))), "clk");
  EXPECT_EQ(Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("counter")), unit);
}

TEST_F(SemLibTest, LoadFailures) {
  struct Case {
    const char* what;
    bool remove_source;
    bool change_source;
    int date;
    const char* err;
  };
  const Case cases[] = {
      {"changed", false, true, 12, "zelk: file \"c.vhd\" has changed and must be reanalysed\n"},
      {"missing", true, false, 12, "zelk: cannot load entity \"counter\": file \"c.vhd\" not found\n"},
      {"obsolete", false, false, 0, "zelk: entity \"counter\" has been obsoleted\n"},
  };
  for (const Case& c : cases) {
    // Each case starts again from a fresh front end and the original source before it removes or
    // edits c.vhd.
    Init();
    if (c.remove_source) std::remove(dir_.file("c.vhd").c_str());
    // Appending a comment line changes the SHA-1, so it no longer equals the sum Load records for
    // the original text.
    if (c.change_source) dir_.write("c.vhd", std::string(Source_Text) + "-- edited\n");
    // Load always records the sum of the original text; the obsolete case differs only by its date
    // of 0.
    Iir unit = Load(Sum(Source_Text), c.date);
    testing::internal::CaptureStderr();
    EXPECT_THROW(Vhdl::Sem_Lib::Load_Parse_Design_Unit(unit, Types::No_Location), Errorout::Compilation_Error)
        << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
    // On every failure the unit is left in its disk state rather than parsed.
    EXPECT_EQ(Get_Date_State(unit), Date_Disk) << c.what;
  }
}

}  // namespace
