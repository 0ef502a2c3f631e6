// Run-time helpers: strings, value images and parsers, checked arithmetic, VHDL files and
// area pools.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/areapools.h"
#include "common/types.h"
#include "common/zrt_files.h"
#include "common/zrt_strings.h"
#include "common/zrt_values.h"
#include "testkit.h"

namespace {

TEST(Vstrings, InlineThenHeap) {
  // Vstring<16> starts on its 16-byte inline buffer Buf, and Str points there while the text fits.
  Zrt::Vstrings::Vstring<16> v;
  for (int i = 0; i < 16; i++) Zrt::Vstrings::Append(v, 'a');
  EXPECT_EQ(v.Str, v.Buf);
  // The seventeenth character moves the text to the heap and doubles Max from 16 to 32.
  Zrt::Vstrings::Append(v, 'b');
  EXPECT_NE(v.Str, v.Buf);
  EXPECT_EQ(v.Max, 32);
  EXPECT_EQ(Zrt::Vstrings::View(v), std::string(16, 'a') + "b");
  Zrt::Vstrings::Free(v);
  EXPECT_EQ(v.Max, 0);
  // With no inline buffer, the first append allocates 32. Adding 30 to the 3 held makes 33, which
  // needs the next doubling, 64.
  Zrt::Vstrings::Vstring<0> z;
  Zrt::Vstrings::Append(z, std::string_view("abc"));
  EXPECT_EQ(z.Max, 32);
  Zrt::Vstrings::Append(z, std::string(30, 'x'));
  EXPECT_EQ(z.Max, 64);
  Zrt::Vstrings::Truncate(z, 3);
  // Truncate keeps the first 3 characters, and the appended NUL makes Get_Address usable as a C
  // string. Truncating to 10, more than the 4 characters held, raises Constraint_Error.
  Zrt::Vstrings::Append(z, '\0');
  EXPECT_STREQ(Zrt::Vstrings::Get_Address(z), "abc");
  EXPECT_THROW(Zrt::Vstrings::Truncate(z, 10), Types::Constraint_Error);
}

TEST(Rstrings, Prepend) {
  Zrt::Rstrings::Rstring r;
  // Prepend builds the string from its end, so b and then a reads "ab".
  Zrt::Rstrings::Prepend(r, 'b');
  Zrt::Rstrings::Prepend(r, 'a');
  EXPECT_EQ(Zrt::Rstrings::Length(r), 2);
  char t[1];
  // Copy fills at most the given room, here one character, but returns the whole length 2 so that
  // the caller can see the text was cut.
  EXPECT_EQ(Zrt::Rstrings::Copy(r, t, 1), 2);
  EXPECT_EQ(t[0], 'a');
  // Forty more characters force growth, and the new text still lands in front of the old.
  Zrt::Rstrings::Prepend(r, std::string(40, 'z'));
  EXPECT_EQ(std::string(Zrt::Rstrings::Get_Address(r), 42), std::string(40, 'z') + "ab");
  Zrt::Rstrings::Free(r);
  EXPECT_EQ(Zrt::Rstrings::Length(r), 0);
}

TEST(Strings, Helpers) {
  // Character 160 counts as whitespace while a tab does not, and To_Lower leaves character 201
  // unchanged.
  EXPECT_TRUE(Zrt::Strings::Is_Whitespace(static_cast<char>(160)));
  EXPECT_FALSE(Zrt::Strings::Is_Whitespace('\t'));
  EXPECT_EQ(Zrt::Strings::To_Lower(static_cast<char>(201)), static_cast<char>(201));
  EXPECT_EQ(Zrt::Strings::To_Natural("1234"), 1234);
  // To_Natural returns -1 when any character is not a digit.
  EXPECT_EQ(Zrt::Strings::To_Natural("12x"), -1);
  // Positions count from 0: in "  a " both the first and the last non-blank are at 2.
  EXPECT_EQ(Zrt::Strings::First_Non_Whitespace_Pos("  a "), 2);
  EXPECT_EQ(Zrt::Strings::Last_Non_Whitespace_Pos("  a "), 2);
  EXPECT_EQ(Zrt::Strings::Find_Nl("ab\ncd"), 2);
}

TEST(Astdio, Numbers) {
  testkit::TempDir d;
  std::string path = d.file("out.txt");
  std::FILE* f = std::fopen(path.c_str(), "w");
  // LLONG_MIN prints in full, and Put_Hex64 pads to 16 upper-case hex digits.
  Zrt::Astdio::Put_I64(f, LLONG_MIN);
  Zrt::Astdio::New_Line(f);
  Zrt::Astdio::Put_U64(f, ULLONG_MAX);
  Zrt::Astdio::New_Line(f);
  Zrt::Astdio::Put_I32(f, 0);
  Zrt::Astdio::Put(f, ' ');
  Zrt::Astdio::Put_Hex64(f, 0xABC);
  std::fclose(f);
  EXPECT_EQ(d.read("out.txt"), "-9223372036854775808\n18446744073709551615\n0 0000000000000ABC");
}

TEST(ToStrings, ParseIntegers) {
  using namespace Zrt::To_Strings;
  // Each case holds the input, the expected status and the value, which is checked only for
  // Value_Ok.
  struct Case {
    const char* s;
    Value_Status st;
    long long v;
  } cases[] = {
      {"1e16", Value_Ok, 10000000000000000LL}, {"16#FF#", Value_Ok, 255}, {"16#F#E1", Value_Err_Trailing_Chars, 0},
      {"1_000", Value_Ok, 1000},               {"1__0", Value_Err_No_Digit, 0}, {"1_", Value_Err_Underscore, 0},
      {"17#1#", Value_Err_Bad_Base, 0},        {"8#9#", Value_Err_Bad_Digit, 0}, {"16#FF", Value_Err_Bad_End_Sign, 0},
      {"16#FF:", Value_Err_Bad_End_Sign, 0},   {"1e-2", Value_Err_Bad_Exponent, 0},
      {"-9223372036854775808", Value_Ok, LLONG_MIN}, {"9223372036854775808", Value_Err_Overflow, 0},
      {"-", Value_Err_No_Digit, 0},            {"12 ", Value_Ok, 12}, {"12 3", Value_Err_Trailing_Chars, 0},
      {"2:101:", Value_Ok, 5},
  };
  for (const Case& c : cases) {
    // Value_I64 takes the length explicitly and a start position of 0. The cases show a base of at
    // most 16 with # or : delimiters (2:101: is 5), underscores only between digits, no negative
    // exponent, blanks only at the end, and overflow at 2^63 unless negated.
    Value_I64_Result r = Value_I64(c.s, static_cast<int>(std::strlen(c.s)), 0);
    EXPECT_EQ(r.Status, c.st) << c.s;
    if (c.st == Value_Ok) {
      EXPECT_EQ(r.Val, c.v) << c.s;
    }
  }
}

TEST(ToStrings, ParseReals) {
  using namespace Zrt::To_Strings;
  auto v = [](const char* s) { return Value_F64(s, static_cast<int>(std::strlen(s)), 0); };
  // Based reals take the exponent in their base: 16#F.8# is 15 + 8/16 = 15.5, and 2#1.1#e2 is 1.5
  // x 2^2 = 6. An exponent marker or sign without digits gives Value_Err_No_Digit.
  EXPECT_EQ(v("1.5e3").Val, 1500.0);
  EXPECT_EQ(v("16#F.8#").Val, 15.5);
  EXPECT_EQ(v("2#1.1#e2").Val, 6.0);
  EXPECT_EQ(v("-2.5").Val, -2.5);
  EXPECT_EQ(v("1.0e").Status, Value_Err_No_Digit);
  EXPECT_EQ(v("1.0e+").Status, Value_Err_No_Digit);
  EXPECT_EQ(v("1.0x").Status, Value_Err_Trailing_Chars);
}

TEST(ToStrings, ImagesAndSplit) {
  using namespace Zrt::To_Strings;
  EXPECT_EQ(To_String(std::int64_t{LLONG_MIN}), "-9223372036854775808");
  // To_String_Fixed(v, unit) writes v / unit without trailing zeros: 1500 / 1000 is 1.5, 1000 /
  // 1000 has no point, and 5 / 1000 keeps its leading zeros as 0.005.
  EXPECT_EQ(To_String_Fixed(1500, 1000), "1.5");
  EXPECT_EQ(To_String_Fixed(1000, 1000), "1");
  EXPECT_EQ(To_String_Fixed(5, 1000), "0.005");
  EXPECT_EQ(To_String_Fixed(0, 1000), "0");
  EXPECT_EQ(To_String_Fixed(-1500, 1000), "-1.5");
  EXPECT_EQ(To_String_Fixed(1234567, 1000), "1234.567");
  EXPECT_EQ(To_String_Fixed(0, 1), "0");
  EXPECT_EQ(To_String_Fixed(-5, 1000), "-0.005");
  EXPECT_EQ(To_String(2.5), "2.5");
  EXPECT_EQ(To_String(3.14159, 2), "3.14");
  EXPECT_EQ(To_String_Format(1.5, "%.3f"), "1.500");
  // Split_Physical returns 0-based positions: the literal "10" spans [2, 4) and the unit starts at
  // 5. Without a literal, both Lit_End and Unit_First are 0.
  Split_Result s = Split_Physical("  10 ns ", 8);
  EXPECT_EQ(s.Lit_First, 2);
  EXPECT_EQ(s.Lit_End, 4);
  EXPECT_EQ(s.Unit_First, 5);
  s = Split_Physical("ns", 2);
  EXPECT_EQ(s.Lit_End, 0);
  EXPECT_EQ(s.Unit_First, 0);
}

TEST(Arith, ExponentsAndHelpers) {
  bool ov;
  // (-2)^63 is exactly LLONG_MIN and fits, while 2^63 overflows. A negative exponent yields 0 with
  // ov set, and 65536 x 65536 = 2^32 overflows Int32.
  EXPECT_EQ(Zrt::Arith::Exp_I64(-2, 63, ov), LLONG_MIN);
  EXPECT_FALSE(ov);
  Zrt::Arith::Exp_I64(2, 63, ov);
  EXPECT_TRUE(ov);
  EXPECT_EQ(Zrt::Arith::Exp_I64(3, -1, ov), 0);
  EXPECT_TRUE(ov);
  EXPECT_EQ(Zrt::Arith::Exp_I32(3, 4, ov), 81);
  EXPECT_FALSE(ov);
  Zrt::Arith::Exp_I32(2, 31, ov);
  EXPECT_TRUE(ov);
  Zrt::Arith::Mul_Ov_I32(65536, 65536, ov);
  EXPECT_TRUE(ov);
  // Clog2 gives the least n with 2^n >= x, and 0 for both 0 and 1, so 2^63 + 1 needs 64. Is_Power2
  // counts 0 as a power of two.
  EXPECT_EQ(Clog2(0), 0);
  EXPECT_EQ(Clog2(1), 0);
  EXPECT_EQ(Clog2(2), 1);
  EXPECT_EQ(Clog2(3), 2);
  EXPECT_EQ(Clog2((1ull << 63) + 1), 64);
  EXPECT_TRUE(Is_Power2(0));
  EXPECT_FALSE(Is_Power2(6));
  Zrt::Asserts::Reset_Assert_Counts();
  // Inc_Assert_Count returns the new count, and index 4 is outside the accepted range.
  EXPECT_EQ(Zrt::Asserts::Inc_Assert_Count(2), 1);
  EXPECT_EQ(Zrt::Asserts::Get_Assert_Count(2), 1);
  EXPECT_THROW(Zrt::Asserts::Inc_Assert_Count(4), Types::Constraint_Error);
}

TEST(VhdlFiles, BinaryHeaderAndSignature) {
  using namespace Zrt::Files_Operations;
  using namespace Zrt::Files;
  testkit::TempDir d;
  std::string path = d.file("data.bin");
  // Modes as used here are 0 to read, 1 to write and 2 to append. The signature given at creation
  // is written after the header line and checked on opening.
  File_Index w = Create_Binary_File("i32");
  ASSERT_EQ(Binary_Open(w, 1, path.c_str()), Op_Ok);
  int v = 42;
  EXPECT_EQ(Binary_Write(w, &v, sizeof v), Op_Ok);
  EXPECT_EQ(Binary_Read(w, &v, sizeof v), Op_Read_Write_File);
  EXPECT_EQ(Binary_Close(w), Op_Ok);
  std::string text = d.read("data.bin");
  // The header line is 22 bytes with its newline, so the header and signature together take 25.
  EXPECT_EQ(text.substr(0, 25), "#ZELK-BINARY-FILE-0.0\ni32");
  // Appending writes no second header.
  ASSERT_EQ(Binary_Open(w, 2, path.c_str()), Op_Ok);
  EXPECT_EQ(Binary_Write(w, &v, sizeof v), Op_Ok);
  EXPECT_EQ(Binary_Close(w), Op_Ok);
  EXPECT_EQ(d.read("data.bin").size(), 25u + 2 * sizeof v);
  File_Index r = Create_Binary_File("i32");
  ASSERT_EQ(Binary_Open(r, 0, path.c_str()), Op_Ok);
  int got = 0;
  EXPECT_EQ(Binary_Read(r, &got, sizeof got), Op_Ok);
  EXPECT_EQ(got, 42);
  // Endfile reports the end only after the last value has been read, and Destroy is refused while
  // the file is open.
  EXPECT_EQ(Endfile(r), Op_Ok);
  EXPECT_EQ(Binary_Read(r, &got, sizeof got), Op_Ok);
  EXPECT_EQ(Endfile(r), Op_End_Of_File);
  EXPECT_EQ(Binary_Destroy(r), Op_Not_Closed);
  EXPECT_EQ(Binary_Close(r), Op_Ok);
  File_Index other = Create_Binary_File("i33");
  // A different signature leaves the file closed. The calls after it each get their own status: a
  // text open on a binary index, a missing file, standard streams in the wrong direction, an
  // unknown mode and an unknown index.
  EXPECT_EQ(Binary_Open(other, 0, path.c_str()), Op_Signature_Error);
  EXPECT_FALSE(Is_Open(other));
  EXPECT_EQ(Text_Open(other, 0, path.c_str()), Op_Bad_Mode);
  EXPECT_EQ(Binary_Open(other, 0, d.file("missing").c_str()), Op_Name_Error);
  EXPECT_EQ(Binary_Open(other, 2, "STD_OUTPUT"), Op_Mode_Error);
  EXPECT_EQ(Binary_Open(other, 1, "STD_INPUT"), Op_Mode_Error);
  EXPECT_EQ(Binary_Open(other, 7, path.c_str()), Op_Bad_Mode);
  EXPECT_EQ(Binary_Read(9999, &got, 4), Op_Bad_Index);
}

TEST(VhdlFiles, TextReads) {
  using namespace Zrt::Files_Operations;
  using namespace Zrt::Files;
  testkit::TempDir d;
  std::string path = d.write("t.txt", "abcdef\nx\r\ny\rz");
  File_Index f = Create_Text_File();
  ASSERT_EQ(Text_Open(f, 0, path.c_str()), Op_Ok);
  char buf[8];
  std::int32_t len;
  // Untruncated_Text_Read copies what fits, "abcd", yet reports the full line length 7 and
  // consumes the whole line, so the next read starts at "x".
  EXPECT_EQ(Untruncated_Text_Read(f, buf, 4, len), Op_Ok);
  EXPECT_EQ(len, 7);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // CR LF and a lone CR both come back as a single newline, and the last line, which has none, is
  // returned as is.
  EXPECT_EQ(Text_Read_Length(f, buf, 8, len), Op_Ok);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), "x\n");
  EXPECT_EQ(Text_Read_Length(f, buf, 8, len), Op_Ok);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), "y\n");
  EXPECT_EQ(Text_Read_Length(f, buf, 8, len), Op_Ok);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), "z");
  EXPECT_EQ(Text_Read_Length(f, buf, 8, len), Op_End_Of_File);
  EXPECT_EQ(Text_Write(f, "a", 1), Op_Write_Read_File);
  EXPECT_EQ(Text_Close(f), Op_Ok);
  EXPECT_EQ(Text_Write(f, "", 0), Op_Not_Open);
  EXPECT_EQ(Text_Destroy(f), Op_Ok);
}

TEST(VhdlFiles, DestroyLowersLast) {
  using namespace Zrt::Files;
  // Last_File_Index drops only when the highest index is destroyed, and it then also drops past
  // the lower slot freed earlier.
  File_Index base = Last_File_Index();
  File_Index a = Zrt::Files_Operations::Create_Text_File();
  File_Index b = Zrt::Files_Operations::Create_Text_File();
  Zrt::Files_Operations::Text_Destroy(a);
  EXPECT_EQ(Last_File_Index(), base + 2);
  Zrt::Files_Operations::Text_Destroy(b);
  EXPECT_EQ(Last_File_Index(), base);
}

TEST(Areapools, AllocateMarkRelease) {
  Areapools::Areapool pool;
  EXPECT_TRUE(Areapools::Is_Empty(pool));
  Areapools::Mark_Type m;
  Areapools::Mark(m, pool);
  std::uint8_t* a = static_cast<std::uint8_t*>(Areapools::Allocate(pool, 100, 1));
  std::uint8_t* b = static_cast<std::uint8_t*>(Areapools::Allocate(pool, 100, 8));
  // The 100 bytes of a are rounded up to 104 before b so that b meets its alignment of 8.
  EXPECT_EQ(b - a, 104);
  Areapools::Release(m, pool);
  EXPECT_TRUE(Areapools::Is_Empty(pool));
  int before = Areapools::Free_Chunks_Count();
  Areapools::Mark(m, pool);
  std::uint8_t* first = nullptr;
  for (int i = 0; i < 40; i++) {
    std::uint8_t* p = static_cast<std::uint8_t*>(Areapools::Allocate(pool, 1000, 1));
    if (i == 0) first = p;
  }
  Areapools::Release(m, pool);
  EXPECT_TRUE(Areapools::Is_At_Mark(pool, m));
  // One chunk came from the free list, two were new: three go back.
  EXPECT_EQ(Areapools::Free_Chunks_Count(), before + 2);
  // Release fills the released bytes with 0xDE.
  EXPECT_EQ(first[0], 0xDE);
  // A large allocation gets a chunk of its own, freed on release.
  Areapools::Mark(m, pool);
  Areapools::Allocate(pool, 20000, 8);
  // The 20000-byte request gets a chunk ending at index 19999, sized to the request.
  EXPECT_EQ(Areapools::Chunk_Last(pool.Last), 19999u);
  Areapools::Release(m, pool);
  EXPECT_TRUE(Areapools::Is_Empty(pool));
}

}  // namespace

namespace {
TEST(StreamGlue, FormatsAndLoading) {
  char buf[8];
  // zrt_snprintf_g returns the number of characters written, which is 3 with room 4, unlike
  // std::snprintf, which returns the untruncated length.
  EXPECT_EQ(zrt_snprintf_g(buf, sizeof buf, 1.5), 3);
  EXPECT_STREQ(buf, "1.5");
  EXPECT_EQ(zrt_snprintf_g(buf, 4, 123456.0), 3);  // truncated to what fits
  char big[32];
  EXPECT_EQ(zrt_snprintf_fmt(big, sizeof big, "%.2f", 2.5), 4);
  EXPECT_STREQ(big, "2.50");
  EXPECT_EQ(zrt_get_stdout(), stdout);
  // A failed load returns null and leaves a non-empty message for zrt_dynload_error.
  EXPECT_EQ(zrt_dynload_open("/no/such/library.so"), nullptr);
  EXPECT_NE(std::string(zrt_dynload_error()), "");
  testkit::TempDir d;
  std::FILE* f = std::fopen(d.file("ms.txt").c_str(), "w");
  // zrt_fprintf_ms writes the seconds right-aligned in three columns, then a point and three
  // millisecond digits.
  zrt_fprintf_ms(f, 5, 7);
  std::fclose(f);
  EXPECT_EQ(d.read("ms.txt"), "  5.007");
}
}  // namespace
