// Runs qvxhost on qvx files that call the system tasks and checks the printed text, worked
// out by hand from the definitions of the formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "testkit.h"

namespace {

std::string data_dir() { return std::string(TEST_DATA_DIR) + "/data"; }

TEST(SystemDisplay, FormatTable) {
  plat_run_result r = testkit::run("qvxhost", {"display.qvx"}, data_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // One line per $display of the file, in order; the last two come from $finish(2).
  const char* expect[] = {
      "10100101|10100101|a5|245|165|165|a5",
      // A 4-bit value takes the two columns of 15; %0 drops them.
      "[ 3] [3]",
      // Whole digits of x or z print x and z, mixed digits X (any x) or Z.
      "xz xxxxzzzz   X 0x X0   z Z0   Z",
      // -5 in 8 signed bits: columns of "-128".
      "[  -5] [-5] fb 11111011",
      "[  165] [165  ] [00a5] [f]",
      "OK Hi|text",
      "2.500000 2.50e+00 2.5 [   2.500] [2.5   ]",
      "top 100% St1 HiZ",
      // Times in the default format: nanoseconds (the precision), 20 columns; 1.5 us of
      // $realtime, and $time rounded to 2 us.
      "[                1500] [2000] [                2000]",
      "[   1.50 us] [2.00 us]",
      "Time scale of (top) is 1us / 1ns",
      "a5 X",
      "10100101",
      "a=165 o=245 s=  -5",
      "missing %d",
      "$finish at time 2 (units 1us) in top, test.v:19",
  };
  std::string want;
  for (const char* line : expect) want += std::string(line) + "\n";
  ASSERT_GT(r.out.size(), want.size());
  EXPECT_EQ(r.out.substr(0, want.size()), want);
  std::string rest = r.out.substr(want.size());
  EXPECT_TRUE(std::regex_match(rest, std::regex("Statistics: CPU time [0-9]+\\.[0-9]{2} s, peak memory [1-9][0-9]* kB\n")))
      << "got: " << rest;
}

TEST(SystemDisplay, MonitorPrintsOnlyOnChange) {
  plat_run_result r = testkit::run("qvxhost", {"monitor.qvx"}, data_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // No line at 2 (same value stored), none at 4 (off), the current value when turned on at
  // 5, one line for two changes at 6; $strobe sees the value stored after it at 7; the b and
  // h forms print unformatted values in their radix.
  EXPECT_EQ(r.out, "t=0 v=0\nt=1 v=1\nt=3 v=2\nt=5 v=3\nt=6 v=5\ndisplay v=5\nstrobe v=7\nfstrobe v=07\nt=7 v=7\n"
            // A file monitor replaces the monitor: printed at once and on the change at 9.
            "fmonitor v=00000111\nfmonitor v=00001001\n") << r.err;
}

TEST(SystemNumbers, RandomMatchesThePublishedGenerator) {
  plat_run_result r = testkit::run("qvxhost", {"random.qvx"}, data_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // The reference: the generator written out again in Python.
  plat_run_result ref = plat_run({"python3", std::string(TEST_DATA_DIR) + "/random_reference.py"});
  ASSERT_EQ(ref.status, 0) << ref.err;
  ASSERT_EQ(std::count(ref.out.begin(), ref.out.end(), '\n'), 6) << ref.out;
  ASSERT_GE(r.out.size(), ref.out.size());
  EXPECT_EQ(r.out.substr(0, ref.out.size()), ref.out);
  std::string rest = r.out.substr(ref.out.size());
  int uniform = 0, seed = 0, range = 0;
  ASSERT_EQ(sscanf(rest.c_str(), "uniform %d %d\nrange %d\n", &uniform, &seed, &range), 3) << rest;
  EXPECT_TRUE(uniform >= -5 && uniform <= 10) << uniform;
  EXPECT_TRUE(range >= 3 && range <= 7) << range;
  // $clog2 of 0, 1, 16, 17 and 2^39; sqrt(2.5); 2.5^3; the IEEE bits of 2.5 and back.
  EXPECT_NE(rest.find("\nclog2 0 0 4 5 39\nsqrt 1.581138830084\npow 15.625\nbits 4004000000000000\nback 2.5 rtoi 2\n"),
            std::string::npos)
      << rest;
}

TEST(SystemFiles, WriteReadAndScan) {
  testkit::TempDir tmp;
  plat_run_result r = testkit::run("qvxhost", {data_dir() + "/files.qvx"}, tmp.file(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "to both\n"
            "fgets 13 [first line 1\n]fscanf 2 a=ab b=0000000000001x0z\n"
            "fgetc 10\nfscanf 1 a=42\nfeof 0\nfscanf at end -1\n"
            // -12 into eight unsigned bits.
            "sscanf 3 a=244 b=00ab word=word\nsformat [7-10]\n"
            "test.v:27: ERROR: $fopen: \"bogus\" is not a file mode.\nbad mode gives 0\n")
      << r.err;
  EXPECT_EQ(testkit::read_file(tmp.file("out.txt")), "first line 1\nx=ab y=1x0z\n        42\n");
  EXPECT_EQ(testkit::read_file(tmp.file("mcd.txt")), "to both\n");
}

// The memory-file tasks, against files written here; the expected words are worked out by
// hand from the file texts.
TEST(SystemMemFiles, ReadWriteAndAddressChecks) {
  testkit::TempDir tmp;
  testkit::write_file(tmp.file("in.hex"), "// header\nA5 3c\n/* block\n comment */ @4 1_F x\nz5\n");
  testkit::write_file(tmp.file("in.bin"), "0000_0001\n10\n");
  testkit::write_file(tmp.file("short.bin"), "1\n");
  testkit::write_file(tmp.file("long.hex"), "1 2 3\n");
  testkit::write_file(tmp.file("bad.hex"), "12 g4\n");
  plat_run_result r = testkit::run("qvxhost", {data_dir() + "/memfile.qvx"}, tmp.file(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "m[4]=1f\n"
            "test.v:5: WARNING: $readmemb: short.bin: not enough words in the file for the requested range [5:7].\n"
            "test.v:6: ERROR: $readmemh: in.hex:4: address @4 is outside the range [6:7].\n"
            "test.v:7: ERROR: $readmemh: the start address 8 is outside the memory's range [0:7].\n"
            "test.v:8: WARNING: $readmemh: long.hex:1: too many words in the file for the requested range [0:1].\n"
            "test.v:9: ERROR: $readmemh: unable to open missing.hex for reading.\n"
            "test.v:10: ERROR: $readmemh: bad.hex:1: invalid number \"g4\".\n"
            "m[5]=00000001\n"
            "test.v:13: ERROR: $readmemh: the start address has x or z bits.\n")
      << r.err;
  // Words 2, 3 and 7 were never loaded; a lone x digit fills its word with x.
  EXPECT_EQ(testkit::read_file(tmp.file("out.hex")), "a5\n3c\nxx\nxx\n1f\nxx\nz5\nxx\n");
  // Written from address 3 down to 2 after the binary load.
  EXPECT_EQ(testkit::read_file(tmp.file("out.bin")), "00000010\n00000001\n");
}

TEST(SystemVcd, CounterDumpReadBack) {
  testkit::TempDir tmp;
  plat_run_result r = testkit::run("qvxhost", {data_dir() + "/vcd_counter.qvx"}, tmp.file(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << r.err;
  plat_run_result check = plat_run({"python3", std::string(TEST_DATA_DIR) + "/vcd_check.py", tmp.file("counter.vcd")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "ok\n");
}

TEST(SystemVcd, FullDiskIsReported) {
  testkit::TempDir tmp;
  std::string text = testkit::read_file(data_dir() + "/vcd_counter.qvx");
  size_t at = text.find("\"counter.vcd\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "\"/dev/full\"");
  std::string path = tmp.write("full.qvx", text);
  plat_run_result r = testkit::run("qvxhost", {path}, tmp.file(""));
  EXPECT_EQ(r.status, 1) << "a dump that lost data must fail the run";
  EXPECT_EQ(r.out, "VCD: writing \"/dev/full\" failed: No space left on device; dumping stops.\n") << r.err;
}

}  // namespace
