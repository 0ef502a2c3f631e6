// Text output helpers, sign extension, statistics and debug dumps, file system helpers.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/outputs.h"
#include "common/str_table.h"
#include "testkit.h"

namespace {

TEST(Outputs, FileAndImages) {
  testkit::TempDir d;
  // Open_File with a path sends the following Wr_ calls into that file until Close_File. The
  // expected text shows Wr_Indent(2) as four spaces and Wr_Trim dropping the leading blank of "
  // x".
  ASSERT_TRUE(Outputs::Open_File(d.file("o.txt")));
  Outputs::Wr_Int32(-7);
  Outputs::Wr_Char(' ');
  Outputs::Wr_Int32(7);
  Outputs::Wr_Char(' ');
  // Wr_Uns32 prints values beyond the Int32 range in full.
  Outputs::Wr_Uns32(4000000000u);
  Outputs::Wr_Indent(2);
  Outputs::Wr_Trim(" x");
  Outputs::Wr_Line("!");
  Outputs::Close_File();
  EXPECT_EQ(d.read("o.txt"), "-7 7 4000000000    x!\n");
  // Open_File returns false for a path inside a directory that does not exist.
  EXPECT_FALSE(Outputs::Open_File(d.file("no/such/dir/o.txt")));
  // Without a path, Open_File selects standard output.
  EXPECT_TRUE(Outputs::Open_File());
  Outputs::Close_File();  // standard output stays open
  testing::internal::CaptureStdout();
  Outputs::Wr("still");
  // CaptureStdout reads the file descriptor, so text still held in the stdio buffer has to be
  // flushed before the capture ends.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still");
}

TEST(UtilsIO, IndentAndNumbers) {
  testing::internal::CaptureStdout();
  // Put_Indent(0) writes nothing and Put_Indent(3) writes six spaces. Put_Trim drops the leading
  // blank, and Put_Fp64 writes 1.0 with fourteen fraction digits and a signed two-digit exponent.
  Utils_IO::Put_Indent(0);
  Utils_IO::Put_Indent(3);
  Utils_IO::Put_Int64(-5);
  Utils_IO::Put_Trim(" 9");
  Utils_IO::Put_Fp64(1.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "      -591.00000000000000E+00");
}

TEST(TypesUtils, Sext) {
  // Bit 7 of 0x80 is the sign of an 8-bit value, which gives -128. A width of 0 yields 0, a width
  // of 64 leaves the bits as they are, and 65 is out of range.
  EXPECT_EQ(Types_Utils::Sext(std::uint64_t{0x80}, 8), -128);
  EXPECT_EQ(Types_Utils::Sext(std::uint64_t{0x7F}, 8), 127);
  EXPECT_EQ(Types_Utils::Sext(std::uint64_t{5}, 0), 0);
  EXPECT_EQ(Types_Utils::Sext(~std::uint64_t{0}, 64), -1);
  EXPECT_EQ(Types_Utils::Sext(std::uint32_t{0xFFFF}, 16), -1);
  EXPECT_THROW(Types_Utils::Sext(std::uint64_t{1}, 65), Types::Constraint_Error);
}

TEST(NameTableStats, Lines) {
  Name_Table::Initialize();
  testing::internal::CaptureStderr();
  // A freshly initialized table already holds 257 identifiers with 513 bytes of strings.
  Name_Table::Disp_Stats();
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "Name table statistics:\n number of identifiers:  257\n size of strings:  513\n hash array length:  1024\n"
            " hash distribution (number of entries per length):\n   0: 1024\n");
}

TEST(FilesMapDebug, Lines) {
  Name_Table::Initialize();
  Str_Table::Initialize();
  Files_Map::Initialize();
  // The name and string tables are initialized first because the virtual file is registered under
  // an identifier from Get_Identifier.
  Files_Map::Create_Virtual_Source_File(Name_Table::Get_Identifier("*libraries*"));
  testing::internal::CaptureStderr();
  Files_Map::Debug_Source_Files();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "* 1 name: *libraries* dir: file length: 0\n location: 1 - 2\n");
}

TEST(Filesystem, PathsAndForeigns) {
  EXPECT_TRUE(Filesystem::Is_Absolute_Path("/dir"));
  EXPECT_FALSE(Filesystem::Is_Absolute_Path("dir/file"));
  EXPECT_FALSE(Filesystem::Is_Absolute_Path(""));
  EXPECT_EQ(Filesystem::Get_Current_Directory().back(), '/');
  EXPECT_NE(Foreigns::Find_Foreign("atan2"), nullptr);
  // Find_Foreign matches only the exact name: a difference in case or a trailing blank both fail.
  EXPECT_EQ(Foreigns::Find_Foreign("ATAN2"), nullptr);
  EXPECT_EQ(Foreigns::Find_Foreign("atan2 "), nullptr);
  EXPECT_EQ(String_Hash(""), 0u);
  EXPECT_EQ(String_Hash("ab"), 583u);
  Filesystem::Utc_Time t = Filesystem::Utc_Time_Of(1706951103.0074);  // 2024-02-03 09:05:03.007
  EXPECT_EQ(t.Year, 2024);
  EXPECT_EQ(t.Month, 2);
  EXPECT_EQ(t.Day, 3);
  EXPECT_EQ(t.Sec, 9 * 3600 + 5 * 60 + 3);
  EXPECT_EQ(t.Ms, 7);
  // Fractions of a millisecond are dropped, not rounded: .9996 stays at 999 ms in second 86399 and
  // does not carry into the next day.
  Filesystem::Utc_Time late = Filesystem::Utc_Time_Of(1706918399.9996);  // 23:59:59.9996
  EXPECT_EQ(late.Sec, 86399);
  EXPECT_EQ(late.Ms, 999);
  testkit::TempDir d;
  std::string p = d.write("f.bin", std::string(40, 'x'));
  Filesystem::File_Descriptor f = Filesystem::Open_Read(p);
  ASSERT_FALSE(Filesystem::Is_Error(f));
  EXPECT_EQ(Filesystem::File_Length(f), 40);
  char buf[100];
  // Asking for 100 bytes from a 40-byte file leaves the descriptor in its error state, and so does
  // closing it.
  Filesystem::Read(f, buf, 100);
  EXPECT_TRUE(Filesystem::Is_Error(f));
  Filesystem::Close(f);
  EXPECT_TRUE(Filesystem::Is_Error(f));
}

TEST(ConsoleColour, AutoIsOffWithoutTerminal) {
  Errorout::Reset();
  Flags::Reset();
  EXPECT_EQ(Flags::Flag_Color_Diagnostics, Flags::Auto);
  // With the flag at Auto, installing the handler resolves it from whether standard error is a
  // terminal; an explicit On set before installing is kept.
  Errorout::Install_Console_Handler();
  // The tests run with standard error on a pipe or file, never a terminal.
  if (!::isatty(2)) {
    EXPECT_EQ(Flags::Flag_Color_Diagnostics, Flags::Off);
  }
  Flags::Flag_Color_Diagnostics = Flags::On;
  Errorout::Install_Console_Handler();
  EXPECT_EQ(Flags::Flag_Color_Diagnostics, Flags::On);
}

}  // namespace
