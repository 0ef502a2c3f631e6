// Runs the real quibarc with a recording stand-in for the compiler proper.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

// quibarc runs from a separate directory for each test. The qbl script copied from the test data
// records its arguments and configuration there.
const std::string k_data = TEST_DATA_DIR "/data";
const std::string k_quibarc = KORVEX_BIN_DIR "/quibarc";

// SetUp builds run_<test name> with tmp/ as TMPDIR and qblbin/ holding an executable copy of
// qbl_standin.sh named qbl. It clears TMP, TEMP and QUIBARC_ICONFIG so outside values cannot reach
// the run.
class Quibarc : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(KORVEX_BINARY_DIR "/quibarc/tests/run_") + t->name();
    tmp = dir + "/tmp";
    stand = dir + "/qblbin";
    plat_mkdirs(tmp.c_str());
    plat_mkdirs(stand.c_str());
    plat_write_file((stand + "/qbl").c_str(), plat_read_file((k_data + "/qbl_standin.sh").c_str()).value_or(""));
    chmod_exec(stand + "/qbl");
    plat_setenv("TMPDIR", tmp.c_str());
    plat_setenv("TMP", nullptr);
    plat_setenv("TEMP", nullptr);
    plat_setenv("QUIBARC_ICONFIG", nullptr);
    // Everything is recorded under the prefix dir/rec, which the tests later read back as rec.args
    // and rec.config.
    plat_setenv("QBL_RECORD", (dir + "/rec").c_str());
    // QBL_EXIT and QBL_KILL start unset; individual tests set them to choose the script's exit
    // status or make it killed.
    plat_setenv("QBL_EXIT", nullptr);
    plat_setenv("QBL_KILL", nullptr);
  }
  void TearDown() override {
    // INCD and SRCD are set only by the command-file test, but they are cleared here for every
    // test so they never carry over.
    for (const char* v : {"TMPDIR", "QBL_RECORD", "QBL_EXIT", "QBL_KILL", "INCD", "SRCD"}) plat_setenv(v, nullptr);
  }
  static void chmod_exec(const std::string& p) { plat_run({"chmod", "+x", p}); }
  plat_run_result run(std::vector<std::string> args) {
    // Both -B options point quibarc at the qblbin directory, so it runs the copied qbl script and
    // reads qvx.conf from there.
    args.insert(args.begin(), {k_quibarc, "-BI" + stand, "-Bt" + stand});
    return plat_run(args, dir);
  }
  // This returns true when quibarc has left no temporary files in TMPDIR.
  bool tmp_empty() {
    std::vector<plat_dir_entry> ents;
    plat_list_dir(tmp.c_str(), ents);
    return ents.empty();
  }
  // The "<missing>" result lets a test tell an absent file apart from an empty one.
  std::string read(const std::string& p) { return plat_read_file(p.c_str()).value_or("<missing>"); }
  std::string dir, tmp, stand;
};

// The output file holds the preprocessed module with X replaced by 1'b1, plus a `line marker for
// the included file. The recorded arguments show -C, the qvx.conf path, `--` and `-`.
TEST_F(Quibarc, CompilesThroughThePreprocessorIntoTheCompiler) {
  plat_run_result r = run({"-o", "x.qvx", "-I", k_data + "/inc", "-D", "X=1'b1", k_data + "/top2.v"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = read(dir + "/x.qvx");
  EXPECT_NE(out.find("module top; wire [4-1:0] x = 1'b1; endmodule"), std::string::npos) << out;
  EXPECT_NE(out.find("`line 1 \"" + k_data + "/inc/w.vh\" 1"), std::string::npos) << out;
  std::string args = read(dir + "/rec.args");
  EXPECT_NE(args.find("-C\n"), std::string::npos);
  EXPECT_NE(args.find(stand + "/qvx.conf\n--\n-\n"), std::string::npos) << args;
  std::string cfg = read(dir + "/rec.config");
  for (const char* line : {"module:", "v2005_math.vpi\n", "va_math.vpi\n", "generation:2005\ngeneration:no-specify\n",
                           "warnings:nu\n", "ignore_missing_modules:false\n", "out:x.qvx\n", "iwidth:32\nwidthcap:65536\n",
                           "qblpp:"})
    EXPECT_NE(cfg.find(line), std::string::npos) << line << " in\n" << cfg;
  // With generation 2005 the configuration must not list v2009.vpi.
  EXPECT_EQ(cfg.find("v2009.vpi"), std::string::npos);
  EXPECT_TRUE(tmp_empty());
}

// QBL_EXIT=3 must come back as quibarc's own exit status. QBL_KILL must give a non-zero status and
// the "Command signaled" message.
TEST_F(Quibarc, FailedOrKilledCompilerGivesNonZeroExitAndRemovesTemporaries) {
  plat_setenv("QBL_EXIT", "3");
  plat_run_result r = run({"-o", "x.qvx", "-I", k_data + "/inc", "-DX=0", k_data + "/top2.v"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(tmp_empty());
  plat_setenv("QBL_EXIT", nullptr);
  plat_setenv("QBL_KILL", "1");
  r = run({"-o", "x.qvx", "-I", k_data + "/inc", "-DX=0", k_data + "/top2.v"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Command signaled"), std::string::npos) << r.err;
  EXPECT_TRUE(tmp_empty());
  // A preprocessing error fails the compile even when the compiler succeeds.
  plat_setenv("QBL_KILL", nullptr);
  // Without -D, X stays undefined in top2.v, so preprocessing fails even though the script would
  // exit 0.
  r = run({"-o", "x.qvx", k_data + "/top2.v"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(tmp_empty());
  // Stops on bad options and missing sources leave nothing behind either.
  for (std::vector<std::string> args : {std::vector<std::string>{"-Q"}, {"-gbogus", "a.v"}, {"-Mx=y", "a.v"}, {}}) {
    r = run(args);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(tmp_empty());
  }
}

TEST_F(Quibarc, CommandFilesWithEnvironmentSubstitution) {
  plat_setenv("INCD", (k_data + "/inc").c_str());
  plat_setenv("SRCD", k_data.c_str());
  // $(VAR) and ${VAR} are both expanded, # starts a comment line, a trailing // comment is
  // dropped, and -c nests sub.f. The two extensions in +libext each become their own -Y entry.
  plat_write_file((dir + "/main.f").c_str(),
                  "# sources\n+incdir+$(INCD)\n+define+X=7\n-y ${SRCD}/lib\n+libext+.v+.sv\n-c sub.f\n+unknown+a\n");
  plat_write_file((dir + "/sub.f").c_str(), "$(SRCD)/top2.v  // the top\n");
  plat_run_result r = run({"-o", "x.qvx", "-c", "main.f"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("main.f:7: Ignoring +unknown"), std::string::npos) << r.err;
  EXPECT_NE(read(dir + "/x.qvx").find("wire [4-1:0] x = 7;"), std::string::npos);
  std::string cfg = read(dir + "/rec.config");
  EXPECT_NE(cfg.find("-y:" + k_data + "/lib\n-Y:.v\n-Y:.sv\n"), std::string::npos) << cfg;

  // The file has no trailing `+` or newline, so the plusarg stays unterminated and parsing of the
  // base command file fails with status 1.
  plat_write_file((dir + "/bad.f").c_str(), "+define+A=1");
  r = run({"-c", "bad.f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: Plusargs statement not terminated."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("parsing failed in base command file bad.f."), std::string::npos) << r.err;
  EXPECT_TRUE(tmp_empty());
}

// With -E only pp.v is written. Because rec.args is absent, the qbl script never ran.
TEST_F(Quibarc, PreprocessOnlyWritesTheOutputFile) {
  plat_run_result r = run({"-E", "-o", "pp.v", "-I", k_data + "/inc", "-DX=2", k_data + "/top2.v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read(dir + "/pp.v"), "\nmodule top; wire [4-1:0] x = 2; endmodule\n");
  EXPECT_EQ(read(dir + "/rec.args"), "<missing>");
  EXPECT_TRUE(tmp_empty());
}

}  // namespace
