// tarvox_bin as a user runs it: version, mode errors, unknown and conflicting options, the
// option listing, option files under --debugi, the make run and the self-tests.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testkit.h"

namespace {

// Runs the built tarvox_bin as a child process and checks its exit status, standard output and
// error text as a user sees them. The fixture gives each test a temporary directory holding an
// empty module file t.v and runs the program there. Tests that need environment variables go
// through env with plat_run instead. Fake make scripts written into the directory record the
// argument list they receive and exit with a chosen status, so the make step is checked without a
// real build.
const std::string BIN = testkit::bin_path("tarvox_bin");

class TarvoxBin : public ::testing::Test {
protected:
    testkit::TempDir dir;
    std::string top;
    // The path is kept in top, but the cases below name t.v relative to the working directory,
    // which is the temporary directory.
    void SetUp() override { top = dir.write("t.v", "module t; endmodule\n"); }
    plat_run_result run(const std::vector<std::string>& args) { return testkit::run(BIN, args, dir.path()); }
};

TEST_F(TarvoxBin, VersionAndConfiguration) {
    const plat_run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with start position 0 only matches at the beginning, so this checks that the output
    // starts with "Tarvox ".
    EXPECT_EQ(version.out.rfind("Tarvox ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
    const plat_run_result config = run({"-V"});
    EXPECT_EQ(config.status, 0);
    EXPECT_NE(config.out.find("Summary of configuration:\n  Compiled in defaults if not in environment:\n"),
              std::string::npos);
    // The root is found beside the program: build/bin/../share/tarvox.
    EXPECT_NE(config.out.find("    TARVOX_ROOT        = " + std::string{KORVEX_BINARY_DIR} + "/share/tarvox\n"),
              std::string::npos)
        << config.out;
    // The standard package file is expected under the same root in the build tree.
    const std::string std = testkit::read_file(std::string{KORVEX_BINARY_DIR} + "/share/tarvox/include/tarvoxed_std.sv");
    EXPECT_NE(std.find("package std;"), std::string::npos);
    // A TARVOX_ROOT set in the environment is reported instead of the compiled-in default.
    const plat_run_result env = plat_run({"env", "TARVOX_ROOT=/opt/tv", BIN, "-getenv", "TARVOX_ROOT"});
    EXPECT_EQ(env.out, "/opt/tv\n");
}

TEST_F(TarvoxBin, UserErrors) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"t.v"}, "%Error: tarvox: Need --binary, --cc, --sc, --dpi-hdr-only, --lint-only, --json-only or --E option"},
        {{"--cc", "--tracee", "t.v"}, "%Error: Invalid option: --tracee... Suggested alternative: '-trace'"},
        {{"--binary", "--lint-only", "t.v"},
         "%Error: The following cannot be used together: --binary, --lint-only. Suggest see manual"},
        {{"--lint-only", "-E", "t.v"}, "%Error: The following cannot be used together: -E, --lint-only."},
        {{"--cc"}, "%Error: tarvox: No input Verilog file specified on command line"},
        {{"--cc", "-f", "nofile.f", "t.v"}, "Cannot open -f command file: nofile.f"},
        {{"--cc", "-Wno-WIDTH,BOGUS", "t.v"}, "%Error: Unknown warning specified: -Wno-WIDTH,BOGUS"},
        {{"--cc", "-Wwarn-WIDHT", "t.v"}, "%Error: Unknown warning specified: -Wwarn-WIDHT... Suggested alternative: '-Wwarn-WIDTH'"},
        {{"--cc", "-Werror-NOPE", "t.v"}, "%Error: Unknown warning specified: -Werror-NOPE"},
        {{"--cc", "--coverage", "--savable", "t.v"}, "%Error: Unsupported: --coverage and --savable not supported together"},
        {{"--cc", "--protect-ids", "--trace-saif", "t.v"},
         "%Warning-INSECURE: Using --protect-ids with --trace may expose private design details"},
        {{"--cc", "--trace-fst", "--trace-vcd", "t.v"}, "Only one of --trace-fst, --trace-saif or --trace--vcd may be used"},
    };
    // Every case must exit with status 1 and put its text on stderr, and none of them may reach an
    // internal error.
    for (const auto& c : cases) {
        const plat_run_result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected " << c.message << "\ngot " << r.err;
        EXPECT_EQ(r.err.find("Internal Error"), std::string::npos) << r.err;
    }
}

TEST_F(TarvoxBin, DebugOptionsListsTheTable) {
    const plat_run_result r = run({"--debug-options"});
    EXPECT_EQ(r.status, 0);
    // The listing must start with the two warning-prefix entries, so the match is anchored at
    // position 0.
    EXPECT_EQ(r.out.rfind("OPTION: \"-Wno- EC_FIRST_WARN\"\nOPTION: \"-Wwarn- EC_FIRST_WARN\"\n", 0), 0u);
    for (const char* line : {"OPTION: \"-fgate\"\n", "OPTION: \"-fno-gate\"\n", "OPTION: \"-no-trace\"\n",
                             "OPTION: \"+define+\"\n", "OPTION: \"-Wno-WIDTH\"\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    // Hidden options must not appear in the listing.
    EXPECT_EQ(r.out.find("\"-debug-self-test\""), std::string::npos);  // hidden
}

TEST_F(TarvoxBin, OptionFileWordsInOrderUnderDebugi) {
    dir.write("opts.f", "--cc // comment\n-Mdir out\n\"t.v\"\n");
    // Debug level 9 on TqOptions makes the program print each option word it reads, including the
    // words read from the option file.
    const plat_run_result r = run({"--debugi-TqOptions", "9", "-f", "opts.f", "--no-tarvoxate"});
    EXPECT_EQ(r.status, 0) << r.err;
    const char* words[] = {"Reading Options File opts.f", "Option: --cc", "Option: -Mdir",
                           "Option: t.v", "Option: --no-tarvoxate"};
    // Each word is searched from where the previous one was found, so the check also requires this
    // order.
    size_t at = 0;
    for (const char* word : words) {
        const size_t found = r.out.find(word, at);
        ASSERT_NE(found, std::string::npos) << "expected '" << word << "' in order in\n" << r.out;
        at = found;
    }
}

TEST_F(TarvoxBin, BuildRunsMakeWithAnArgumentList) {
    const std::string record = dir.file("make-args");
    // The space in the script name and the ';' in the -MAKEFLAGS value check that the arguments
    // reach make as separate words and are not run through a shell; the file pwned must not exist
    // afterwards.
    const std::string fake = dir.write("fake make", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + record
                                                        + "'\nexit 3\n");
    ::chmod(fake.c_str(), 0755);
    const plat_run_result r = plat_run(
        {"env", "MAKE=" + fake, "MAKEFLAGS=", BIN, "--cc", "--build", "--no-tarvoxate", "-j", "2", "-MAKEFLAGS",
                "X=1;touch pwned", "t.v"},
        dir.path());
    // The program passes make's exit status 3 through as its own.
    EXPECT_EQ(r.status, 3) << r.err;
    // The script writes each argument in brackets on its own line, so the expected text is -C
    // obj_dir -f Tt.mk, then -j 2, then the MAKEFLAGS value as one word.
    EXPECT_EQ(testkit::read_file(record), "[-C]\n[obj_dir]\n[-f]\n[Tt.mk]\n[-j]\n[2]\n[X=1;touch pwned]\n");
    EXPECT_NE(r.err.find("exited with 3"), std::string::npos) << r.err;
    struct stat st {};
    EXPECT_NE(::stat(dir.file("pwned").c_str(), &st), 0);
    // A signal is reported as 128 + its number.
    const std::string killed = dir.write("killed", "#!/bin/sh\nkill -TERM $$\n");
    ::chmod(killed.c_str(), 0755);
    // SIGTERM is 15, so the expected status is 128 + 15 = 143.
    const plat_run_result k =
        plat_run({"env", "MAKE=" + killed, BIN, "--cc", "--build", "--no-tarvoxate", "t.v"}, dir.path());
    EXPECT_EQ(k.status, 128 + 15) << k.err;
}

TEST_F(TarvoxBin, WarningSwitchesAndFutureNames) {
    // A name declared with -Wfuture- is accepted later by -Werror-, and the lower-case group names
    // lint and style are accepted too.
    const plat_run_result r =
        run({"--cc", "--no-tarvoxate", "-Wno-WIDTH,UNUSED", "-Wwarn-CASEX", "-Werror-WIDTH", "-Wfuture-NEWONE",
             "-Werror-NEWONE", "-Wno-lint", "-Wwarn-style", "t.v"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(TarvoxBin, CompilingWithoutASourceReaderIsRefused) {
    // Without --no-tarvoxate the program gets as far as reading sources and refuses with status 1.
    const plat_run_result r = run({"--cc", "t.v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read Verilog sources yet"), std::string::npos) << r.err;
}

TEST_F(TarvoxBin, SelfTests) {
    // The hidden self-test option must succeed and print nothing to stderr.
    const plat_run_result r = run({"--debug-self-test", "--cc", "--no-tarvoxate", "t.v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
