// Runs the real qblpp on small sources and checks its output, messages and exit status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

// The tests run the built qblpp with `data` under the test data directory as the working
// directory, so file names such as top.v resolve there.
const std::string k_data = TEST_DATA_DIR "/data";
const std::string k_qblpp = KORVEX_BIN_DIR "/qblpp";

// The arguments come in by value, so inserting the program path in front changes only this copy.
plat_run_result run(std::vector<std::string> args) {
  args.insert(args.begin(), k_qblpp);
  return plat_run(args, k_data);
}

// With -L the output carries `line markers whose last number is 1 on entering ./defs.vh and 2 on
// returning to top.v. The single error counted in the trailer comment is the same one that sets
// the exit status to 1.
TEST(Qblpp, GoldenWithLineMarkers) {
  plat_run_result r = run({"-L", "top.v"});
  std::string want =
      "`line 1 \"top.v\" 0\n\n\n\n"
      "wire [8-1:0] x = 1+2 + 1+3 + +2 + +5;\n"
      "\n\n\nw\n\n\n\n\n"
      "`line 1 \"./defs.vh\" 1\n\nd=1\n\n"
      "`line 13 \"top.v\" 2\n"
      "line 13 \"top.v\"\n\n\n"
      "a\n b\n\n`line 16 \"top.v\" 2\n\n\n"
      "`timescale 1ns/1ps\n\n\nnoW\n\n"
      "\"\\042x\"\n"
      "// Quibar preprocessor had (1) errors.\n";
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("top.v:17: error: too many arguments for `M"), std::string::npos) << r.err;
}

struct fatal_case {
  const char* file;
  const char* message;
};

// Each fixture must stop with a recursion message on standard error, exit status 1, and the error
// trailer still written to standard output.
TEST(Qblpp, RecursionIsBoundedWithAClearError) {
  const fatal_case cases[] = {
      {"recurse_macro.v", "a macro probably uses itself"},
      {"recurse_include.v", "a file probably includes itself"},
  };
  for (const fatal_case& c : cases) {
    plat_run_result r = run({c.file});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
    EXPECT_NE(r.out.find("// Quibar preprocessor had (1) errors.\n"), std::string::npos) << r.out;
  }
}

// Each mode letter is appended to `M` in the -F file to choose what goes into the dependency file:
// `a` lists the source and the include, `i` only includes, `m` only the main source, and `p`
// prefixes each name with M or I.
TEST(Qblpp, DefinesFileAndDependencyModes) {
  std::string dir = KORVEX_BINARY_DIR "/quibarc/tests/qblpp_deps";
  plat_mkdirs(dir.c_str());
  const struct { char mode; const char* want; } cases[] = {
      {'a', "top.v\n./defs.vh\n"}, {'i', "./defs.vh\n"}, {'m', "top.v\n"}, {'p', "M top.v\nI ./defs.vh\n"}};
  for (const auto& c : cases) {
    std::string dep = dir + "/dep_" + c.mode;
    std::string defs = dir + "/defs_" + c.mode;
    // The dependency file is emptied first, so leftover contents from an earlier run cannot match,
    // and a missing file reads as "?".
    plat_write_file(dep.c_str(), "");
    plat_write_file(defs.c_str(), std::string("# settings\nD:WIDTH=8\nD:FAST\nI:inc\nM") + c.mode + ":" + dep + "\n");
    plat_run_result r = run({"-F", defs, "top.v"});
    EXPECT_EQ(plat_read_file(dep.c_str()).value_or("?"), c.want) << c.mode;
  }
  // In the second run, `D:FAST` with no value expands to 1 and `D:WIDTH=8` to 8. The order of
  // these lines in the file does not change the output.
  std::string defs = dir + "/defs_fast";
  plat_write_file(defs.c_str(), "D:FAST\nD:WIDTH=8\n");
  plat_write_file((dir + "/f.v").c_str(), "`FAST `WIDTH\n");
  plat_run_result r = plat_run({k_qblpp, "-F", defs, "f.v"}, dir);
  EXPECT_EQ(r.out, "1 8\n");
  EXPECT_EQ(r.status, 0);
}

// The stray `else, line number 0 and level 3 give three errors, and the count becomes the exit
// status.
TEST(Qblpp, ErrorsCountIntoTheExitStatus) {
  std::string dir = KORVEX_BINARY_DIR "/quibarc/tests/qblpp_errs";
  plat_mkdirs(dir.c_str());
  plat_write_file((dir + "/e.v").c_str(), "`else\n`line 0 \"x\" 1\n`line 3 \"x\" 3\n");
  plat_run_result r = plat_run({k_qblpp, "-o", "out.v", "e.v"}, dir);
  EXPECT_EQ(r.status, 3);
  std::string out = plat_read_file((dir + "/out.v").c_str()).value_or("");
  EXPECT_NE(out.find("// Quibar preprocessor had (3) errors.\n"), std::string::npos) << out;
  EXPECT_NE(r.err.find("had (3) errors."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("e.v:2: error: Invalid line number for `line directive."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Invalid level for `line directive"), std::string::npos) << r.err;
  // A source that does not exist and an unknown option each exit with status 1. The unknown option
  // also prints the usage text.
  r = plat_run({k_qblpp, "missing.v"}, dir);
  EXPECT_EQ(r.status, 1);
  r = plat_run({k_qblpp, "-Q"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Usage:"), std::string::npos);
}

// An empty `flags` adds no option, and an empty `out` skips the check on standard output.
struct macro_case {
  const char* source;
  const char* flags;
  const char* out;
  const char* err;  // expected in standard error, or "" for none
};

// Cases: a parameter named x replaces the token x but not xx; only `"a` of the string body reaches
// the output; a call with no argument list is counted as an error; -Wredef-chg is silent for an
// unchanged value while -Wredef-all reports it; `` pastes tokens; CRLF becomes LF.
TEST(Qblpp, MacroEdgeCases) {
  const macro_case cases[] = {
      {"`define x(x) x+xx\n`x(1)\n", "", "\n1+xx\n", ""},
      {"`define S \"a//b\"\n`S\n", "", "\n\"a\n", ""},
      {"`define M(a) a\n`M;\n", "", "\n;\n// Quibar preprocessor had (1) errors.\n", "missing argument list for `M."},
      {"`define J a \\\n b\n`J\n", "", "\n\na\n b\n", ""},
      {"`undef __FILE__\n`__FILE__\n", "", "\n\"t.v\"\n", ""},
      {"`define N 1\n`define N 1\n", "-Wredef-chg", "\n\n", ""},
      {"`define N 1\n`define N 1\n", "-Wredef-all", "\n\n", "redefinition of macro N from value '1' to '1'"},
      {"`define P(a,b) a``b\n`P(x,y)\n", "", "\nxy\n", ""},
      {"a\r\nb\r\n", "", "a\nb\n", ""},
      {"`ifdef A\n1\n`elsif `B\n2\n`endif\n", "", "", "`elsif without a macro name."},
  };
  std::string dir = KORVEX_BINARY_DIR "/quibarc/tests/qblpp_macros";
  plat_mkdirs(dir.c_str());
  for (const macro_case& c : cases) {
    plat_write_file((dir + "/t.v").c_str(), c.source);
    std::vector<std::string> args = {k_qblpp};
    if (*c.flags) args.push_back(c.flags);
    args.push_back("t.v");
    plat_run_result r = plat_run(args, dir);
    if (*c.out) {
      EXPECT_EQ(r.out, c.out) << c.source;
    }
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.source << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.source;
    }
  }
}

// Run one uses -p to write the macro table to pre.txt, and run two uses -P to read it back. The
// table holds only the M and N lines, not the `timescale, and is compared byte for byte.
TEST(Qblpp, PrecompiledDefinesCarryMacrosToTheNextRun) {
  std::string dir = KORVEX_BINARY_DIR "/quibarc/tests/qblpp_pre";
  plat_mkdirs(dir.c_str());
  plat_write_file((dir + "/a.v").c_str(), "`define M(a, b=2) a+b\n`define N \"q\"\n`timescale 1ns/1ns\n");
  plat_write_file((dir + "/b.v").c_str(), "`M(5,6) `N\n");
  plat_run_result r = plat_run({k_qblpp, "-p", "pre.txt", "a.v"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(plat_read_file((dir + "/pre.txt").c_str()).value_or(""), "M:3:5:\x07\x01+\x07\x02\nN:1:3:\"q\"\n");
  r = plat_run({k_qblpp, "-P", "pre.txt", "b.v"}, dir);
  EXPECT_EQ(r.out, "5+6 \"q\"\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
