// Source files: locations, lines and columns, tab expansion, languages, checksums and
// time stamps.

#include <gtest/gtest.h>

#include "common/files_map.h"
#include "common/name_table.h"
#include "common/sha1.h"
#include "common/str_table.h"
#include "testkit.h"

namespace {

using namespace Files_Map;

// Each test gets fresh tables, Tab_Stop 8 and its own temporary directory from testkit::TempDir.
class FilesMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Name_Table::Initialize();
    Str_Table::Initialize();
    Files_Map::Initialize();
    Tab_Stop = 8;
  }
  Name_Id Id(const std::string& s) { return Name_Table::Get_Identifier(s); }
  Source_File_Entry Read(const std::string& name, const std::string& text) {
    // Writes the file into the temporary directory; Read_Source_File then takes the directory with
    // a trailing "/" and the bare file name.
    std::string path = dir.write(name, text);
    (void)path;
    return Read_Source_File(Id(dir.path() + "/"), Id(name));
  }
  // Records every line start, as a scanner would.
  void Add_All_Lines(Source_File_Entry f) {
    const char* src = Get_File_Source(f);
    std::int32_t line = 1;
    File_Add_Line_Number(f, 1, 0);
    for (Source_Ptr p = 0; p < Get_File_Length(f); p++)
      if (src[p] == '\n') File_Add_Line_Number(f, ++line, p + 1);
  }
  testkit::TempDir dir;
};

TEST_F(FilesMapTest, LocationRangesOfFilesAndVirtualFiles) {
  Source_File_Entry f = Read("ten.vhd", "0123456789");
  ASSERT_NE(f, 0u);
  // The first file's locations start at 1.
  EXPECT_EQ(Source_File_To_Location(f), 1u);
  // The buffer holds the 10 text bytes plus two end bytes, each with value 4.
  EXPECT_EQ(Get_Buffer_Length(f), 12);
  EXPECT_EQ(Get_File_Source(f)[10], 4);
  EXPECT_EQ(Get_File_Source(f)[11], 4);
  Source_File_Entry v = Create_Virtual_Source_File(Id("*libraries*"));
  // The virtual file takes the next location, 1 + 12 = 13, with a buffer of only the two end
  // bytes.
  EXPECT_EQ(Source_File_To_Location(v), 13u);
  EXPECT_EQ(Get_Buffer_Length(v), 2);
  // Location 12, the last end byte of f, still belongs to f; No_Location and locations past every
  // file map to 0.
  EXPECT_EQ(Location_To_File(12), f);
  EXPECT_EQ(Location_To_File(13), v);
  EXPECT_EQ(Location_To_File(No_Location), 0u);
  EXPECT_EQ(Location_To_File(1000), 0u);
  // A location in no file cannot be turned into an instance location and raises an internal error.
  EXPECT_THROW(Location_Instance_To_Location(1000), Types::Internal_Error);
}

TEST_F(FilesMapTest, ReadOnceAndMissingFile) {
  Source_File_Entry f = Read("a.vhd", "entity e is end;\n");
  // Reading the same name again returns the first entry without taking new locations. An absent
  // file returns 0, so the next virtual file starts right after f's buffer.
  EXPECT_EQ(Read_Source_File(Id(dir.path() + "/"), Id("a.vhd")), f);
  Location_Type before = Get_Buffer_Length(f) + 1;
  EXPECT_EQ(Read_Source_File(Id(dir.path() + "/"), Id("missing.vhd")), 0u);
  Source_File_Entry v = Create_Virtual_Source_File(Id("v"));
  EXPECT_EQ(Source_File_To_Location(v), before);
  // A null directory with the full path reaches the same entry.
  EXPECT_EQ(Read_Source_File_Path(Types::Null_Identifier, Id(dir.path() + "/a.vhd")), f);
}

TEST_F(FilesMapTest, EmptyFileChecksum) {
  Source_File_Entry f = Read("empty.vhd", "");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(Get_File_Length(f), 0);
  // An empty file still gets the two end bytes.
  EXPECT_EQ(Get_Buffer_Length(f), 2);
  EXPECT_EQ(Get_File_Checksum_String(Get_File_Checksum(f)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // The checksum value 0 prints as "NO_CHECKSUM".
  EXPECT_EQ(Get_File_Checksum_String(0), "NO_CHECKSUM");
}

TEST_F(FilesMapTest, ChecksumDependsOnTextOnly) {
  Source_File_Entry a = Read("x.vhd", "abc");
  Source_File_Entry b = Read("y.vhd", "abc");
  Source_File_Entry c = Read("z.vhd", "abd");
  // Equal text under different names gives equal checksums, and one changed byte gives a different
  // one.
  EXPECT_TRUE(Is_Eq_Checksum(Get_File_Checksum(a), Get_File_Checksum(b)));
  EXPECT_FALSE(Is_Eq_Checksum(Get_File_Checksum(a), Get_File_Checksum(c)));
  EXPECT_EQ(Get_File_Checksum_String(Get_File_Checksum(a)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(FilesMapTest, TabExpansionAndCaretColumns) {
  Source_File_Entry f = Read("t.vhd", "ab\tc\n1234567\tX\n");
  Add_All_Lines(f);
  // Offset 3 is the c after "ab\t"; with stops every 8 columns, the tab at column 3 moves it to
  // column 9.
  Location_Type c = File_Pos_To_Location(f, 3);
  Name_Id name;
  std::int32_t line;
  int col;
  Location_To_Position(c, name, line, col);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 9);
  Location_To_Position(File_Pos_To_Location(f, 13), name, line, col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 9);
  // The extracted line expands each tab into spaces up to the next stop.
  EXPECT_EQ(Extract_Expanded_Line(f, 2), "1234567 X");
  EXPECT_EQ(Extract_Expanded_Line(f, 1), "ab      c");
  EXPECT_EQ(Image(File_Pos_To_Location(f, 13)), "t.vhd:2:9");
  // Passing false leaves out the file name.
  EXPECT_EQ(Image(File_Pos_To_Location(f, 13), false), "2:9");
  EXPECT_EQ(Image(No_Location), "??:??:??");
}

TEST_F(FilesMapTest, LinesWithoutRecordedStart) {
  Source_File_Entry f = Read("l.vhd", "l1\nl2\nl3\nl4\nl5\nl6\n");
  File_Add_Line_Number(f, 1, 0);
  File_Add_Line_Number(f, 2, 3);
  File_Add_Line_Number(f, 5, 12);
  // The line count is the highest recorded line, 5.
  EXPECT_EQ(Get_Nbr_Lines(f), 5);
  EXPECT_EQ(File_Line_To_Position(f, 3), Types::Source_Ptr_Bad);
  EXPECT_EQ(Location_File_To_Line(File_Pos_To_Location(f, 7), f), 2);
  EXPECT_EQ(Location_File_To_Line(File_Pos_To_Location(f, 12), f), 5);
  EXPECT_EQ(Location_File_To_Line(File_Pos_To_Location(f, 1), f), 1);
  EXPECT_EQ(Location_File_To_Line(File_Pos_To_Location(f, 13), f), 5);
  // A second, different start for a recorded line is an internal error.
  testing::internal::CaptureStderr();
  EXPECT_THROW(File_Add_Line_Number(f, 2, 4), Types::Internal_Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "file 1 for line 2 pos = 4, lines_table =  3\n");
}

TEST_F(FilesMapTest, LineSearchMatchesLinearScan) {
  std::string text;
  // 500 lines of 0 to 36 x characters each, so line lengths vary and some lines are empty.
  for (int i = 0; i < 500; i++) text += std::string(static_cast<std::size_t>(i % 37), 'x') + "\n";
  Source_File_Entry f = Read("big.vhd", text);
  Add_All_Lines(f);
  const char* src = Get_File_Source(f);
  // Forward, backward and random positions all agree with counting line feeds.
  std::vector<Source_Ptr> order;
  // Positions are visited in increasing order and then in decreasing order, so lookups are made in
  // both directions across the file.
  for (Source_Ptr p = 0; p < Get_File_Length(f); p += 7) order.push_back(p);
  for (Source_Ptr p = Get_File_Length(f) - 1; p >= 0; p -= 13) order.push_back(p);
  for (Source_Ptr p : order) {
    std::int32_t expected = 1;
    // The expected line is one plus the number of line feeds before p.
    for (Source_Ptr i = 0; i < p; i++)
      if (src[i] == '\n') expected++;
    ASSERT_EQ(Location_File_To_Line(File_Pos_To_Location(f, p), f), expected) << "position " << p;
  }
}

TEST_F(FilesMapTest, StringAndInstanceEntries) {
  Source_File_Entry s = Create_Source_File_From_String(Id("*str*"), "abcdef");
  Source_Ptr lp;
  std::int32_t line, off;
  File_Pos_To_Coord(s, 4, lp, line, off);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(off, 4);
  // The instance shares the name of s and carries location 3 as the place it was instantiated
  // from.
  Source_File_Entry i = Create_Instance_Source_File(s, 3);
  EXPECT_EQ(Get_File_Name(i), Get_File_Name(s));
  // A location inside s relocates to the same offset inside i, while a location outside s comes
  // back unchanged.
  EXPECT_EQ(Instance_Relocate(i, Source_File_To_Location(s) + 2), Source_File_To_Location(i) + 2);
  EXPECT_EQ(Instance_Relocate(i, 100000), 100000u);
  EXPECT_EQ(Location_Instance_To_Location(Source_File_To_Location(i)), 3u);
  // A file that is not an instance gives No_Location.
  EXPECT_EQ(Location_Instance_To_Location(Source_File_To_Location(s)), No_Location);
}

TEST_F(FilesMapTest, UnloadLastReusesLocations) {
  Create_Virtual_Source_File(Id("first"));
  Source_File_Entry f = Create_Source_File_From_String(Id("x"), "hello");
  Location_Type first = Source_File_To_Location(f);
  // Unloading the last file hands its locations back, so the next file begins where f began.
  Unload_Last_Source_File(f);
  Source_File_Entry g = Create_Source_File_From_String(Id("y"), "hi");
  EXPECT_EQ(Source_File_To_Location(g), first);
}

TEST_F(FilesMapTest, Languages) {
  struct Case {
    const char* name;
    Language_Type lang;
  } cases[] = {{"top.VHD", Language_Vhdl},   {"b.vhdl", Language_Vhdl},       {"a.sv", Language_Verilog},
               {"a.SVH", Language_Verilog},  {"x.psl", Language_Psl},         {".vhd", Language_Unknown},
               {"design.vhdlx", Language_Unknown}, {"readme", Language_Unknown}, {"c.v.bak", Language_Unknown},
               {"m.v", Language_Verilog}};
  // Extensions match without regard to case. Only the last extension counts, and a name that is
  // only an extension, or has none, is unknown.
  for (const Case& c : cases) EXPECT_EQ(Find_Language(c.name), c.lang) << c.name;
}

TEST_F(FilesMapTest, TimeStamps) {
  // The arguments are year, month, day, second of the day and milliseconds. 9 × 3600 + 5 × 60 + 3
  // = 32703 s is 09:05:03, printed as YYYYMMDDhhmmss.mmm.
  Time_Stamp_Id t = Make_Time_Stamp(2024, 2, 3, 9 * 3600 + 5 * 60 + 3, 7);
  EXPECT_EQ(Get_Time_Stamp_String(t), "20240203090503.007");
  Time_Stamp_Id u = Make_Time_Stamp(2024, 2, 3, 9 * 3600 + 5 * 60 + 3, 7);
  // Two stamps made separately from the same values compare equal; one millisecond more compares
  // greater.
  EXPECT_TRUE(Is_Eq(t, u));
  EXPECT_FALSE(Is_Gt(t, u));
  Time_Stamp_Id v = Make_Time_Stamp(2024, 2, 3, 9 * 3600 + 5 * 60 + 3, 8);
  EXPECT_TRUE(Is_Gt(v, t));
  EXPECT_FALSE(Is_Gt(t, v));
  EXPECT_EQ(Get_Time_Stamp_String(Types::Null_Time_Stamp), "NULL_TS");
  // The current time prints in the same layout: 14 digits, a point and 3 digits, 18 characters in
  // all.
  EXPECT_EQ(Get_Time_Stamp_String(Get_Os_Time_Stamp()).size(), 18u);
}

TEST(Sha1, Vectors) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // The inputs span from no data to many 64-byte blocks, the last being a million bytes.
  for (const Case& c : cases) EXPECT_EQ(Sha1::Hex_Of(c.in), c.out) << c.in.substr(0, 20);
  // Feeding in pieces gives the same digest.
  Sha1::Context ctx;
  std::string s = "The quick brown fox jumps over the lazy dog";
  // Feeding one byte at a time makes every update carry a partial block.
  for (char ch : s) ctx.Update(&ch, 1);
  EXPECT_EQ(Sha1::Hex(ctx.Final()), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

}  // namespace
