// Runs the real corvane program on command scripts and decks and compares what it prints
// with golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "testkit.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

struct Env {
  Env() {
    // The system start-up script of the tests, and no user start-up script from the home
    // directory.
    setenv("SPICE_SCRIPTS", (kData + "scripts").c_str(), 1);
    unsetenv("SPICE_USERINIT_DIR");
  }
};
const Env env;

std::string masked(const std::string& text, const testkit::TempDir& dir) {
  std::string s = testkit::mask_volatile(text, {{{dir.path(), "<TMP>"}, {kData, "<DATA>/"}}});
  s = std::regex_replace(s, std::regex("corvane-" + std::regex_replace(CORVANE_VERSION_TEXT, std::regex("\\."), "\\.")),
                         "corvane-<VERSION>");
  s = std::regex_replace(s, std::regex(R"(current version is [0-9.]+)"), "current version is <VERSION>");
  s = std::regex_replace(s, std::regex(R"(<TIME>\s+\d{4})"), "<TIME> <YEAR>");
  return s;
}

std::string transcript(const plat_run_result& r, const testkit::TempDir& dir) {
  return masked(r.out, dir) + "--- errors ---\n" + masked(r.err, dir) + "--- status " + std::to_string(r.status) + "\n";
}

void expect_golden(const std::string& actual, const std::string& name) {
  std::string msg = testkit::compare_golden(actual, kData + "golden/" + name);
  EXPECT_TRUE(msg.empty()) << msg;
}

struct DeckCase {
  const char* deck;
  int status;
};

class BatchDeck : public ::testing::TestWithParam<DeckCase> {};

// Each deck's .control section runs in batch mode; decks without a simulation end with the
// batch-mode error and status 1 unless the section reports the simulation as done.
TEST_P(BatchDeck, MatchesGolden) {
  const DeckCase& c = GetParam();
  testkit::TempDir dir;
  plat_run_result r = testkit::run("corvane", {"-b", "-n", kData + c.deck}, dir.path());
  EXPECT_EQ(r.status, c.status) << r.err;
  expect_golden(transcript(r, dir), std::string(c.deck) + ".out");
}

INSTANTIATE_TEST_SUITE_P(Scripts, BatchDeck,
                         ::testing::Values(DeckCase{"vars.cir", 1}, DeckCase{"control.cir", 1},
                                           DeckCase{"vecmath.cir", 1}, DeckCase{"letwrite.cir", 1},
                                           DeckCase{"shell.cir", 1}, DeckCase{"errors.cir", 0},
                                           DeckCase{"nooutput.cir", 1}, DeckCase{"simstatus.cir", 0},
                                           DeckCase{"plots.cir", 1}),
                         [](const auto& info) {
                           std::string n = info.param.deck;
                           return n.substr(0, n.find('.'));
                         });

TEST(Corvane, HelpPrintsUsageAndExitsZero) {
  plat_run_result r = testkit::run("corvane", {"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: corvane [OPTION]... [FILE]...\nSimulate the electical circuits in FILE.\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("  -n, --no-spiceinit        don't load the local or user's config file\n"), std::string::npos);
}

// Commands piped in: prompts, history substitution, semicolons, redirection, blocks typed
// line by line and quit with a status.
TEST(Corvane, PipedCommands) {
  testkit::TempDir dir;
  std::string input = testkit::read_file(kData + "pipe.txt");
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 3);
  expect_golden(transcript(r, dir), "pipe.out");
  EXPECT_EQ(dir.read("redirect.txt"), "a = 5.000000e+00\nb = 1.000000e+01\n");
}

// The everyday commands typed through a pipe.
TEST(Corvane, PipedBasics) {
  testkit::TempDir dir;
  std::string input = testkit::read_file(kData + "basics.txt");
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 0);
  expect_golden(transcript(r, dir), "basics.out");
}

// With unixcom set an unknown word runs as a system command; shell sets shellstatus.
TEST(Corvane, SystemCommands) {
  testkit::TempDir dir;
  std::string input = "set unixcom\ntrue\nfalse\nshell exit 3\necho status $shellstatus\nrehash\n";
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("true: no such command"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("false: no such command available in corvane\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("status 3\n"), std::string::npos) << r.out;
}

// The start-up script in the deck's folder is read unless -n is given.
TEST(Corvane, SpiceinitInDeckFolder) {
  testkit::TempDir dir;
  dir.write(".spiceinit", "* start-up\necho from spiceinit\nset fromrc = 7\n");
  std::string deck = dir.write("d.cir", "deck\n.control\necho fromrc=$fromrc\nset sim_status = 0\n.endc\n.end\n");
  plat_run_result with = testkit::run("corvane", {"-b", deck}, dir.path());
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.out.find("from spiceinit\n"), std::string::npos) << with.out;
  EXPECT_NE(with.out.find("fromrc=7\n"), std::string::npos) << with.out;
  plat_run_result without = testkit::run("corvane", {"-b", "-n", deck}, dir.path());
  EXPECT_EQ(without.out.find("from spiceinit"), std::string::npos) << without.out;
  EXPECT_NE(without.err.find("Error: fromrc: no such variable.\n"), std::string::npos) << without.err;
}

// -c reads the circuit from the named file.
TEST(Corvane, CircuitFileOption) {
  testkit::TempDir dir;
  std::string deck = dir.write("c.cir", "from c\n.control\necho circuit file read\nset sim_status = 0\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-n", "-c", deck}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("circuit file read\n"), std::string::npos) << r.out;
  plat_run_result missing = testkit::run("corvane", {"-n", "-c", dir.file("nope.cir")}, dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nope.cir: No such file or directory"), std::string::npos) << missing.err;
}

TEST(Corvane, MissingDeckInBatchIsFatal) {
  testkit::TempDir dir;
  plat_run_result r = testkit::run("corvane", {"-b", "-n", dir.file("absent.cir")}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absent.cir: No such file or directory"), std::string::npos) << r.err;
}

// A script file named as a command runs with argc and argv, which are gone afterwards.
TEST(Corvane, ScriptFileAsCommand) {
  testkit::TempDir dir;
  dir.write("myscript", "* a script\necho argc=$argc argv=$argv\n");
  std::string deck = dir.write("d.cir", "deck\n.control\nmyscript one two\necho $?argc $?argv\nset sim_status = 0\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-b", "-n", deck}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("argc=2 argv=one two\n0 0\n"), std::string::npos) << r.out;
}

// The pager, reading a list from a file, $< and the resource and system reports.
TEST(Corvane, PagerAndReports) {
  testkit::TempDir dir;
  dir.write("list.txt", testkit::read_file(kData + "list.txt.in"));
  std::string input = testkit::read_file(kData + "more.txt");
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 0) << r.err;
  // With height 10 a listing stops after every 8 lines; "c" prints the rest, "q" drops it.
  size_t first = r.out.find("-- hit return for more, ? for help -- ");
  ASSERT_NE(first, std::string::npos) << r.out;
  size_t second = r.out.find("-- hit return for more, ? for help -- ", first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("-- hit return for more", second + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wrs2p file : Send s-param data to file."), std::string::npos);
  EXPECT_NE(r.out.find("1 2 three\ncorvane 8 -> 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("typed line here\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Total DRAM available = "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Current corvane program size = "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Note: no resource usage information for 'nosuch',\n\tor no active circuit available\n"),
            std::string::npos)
      << r.err;
}

// source reads a deck and runs its control section; a missing file is reported.
TEST(Corvane, SourceCommand) {
  testkit::TempDir dir;
  dir.write("inner.cir", "inner deck\n.control\necho sourced inner\n.endc\n.end\n");
  std::string input = "source inner.cir\nset interactive\nsource missing.cir\necho still here\n";
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sourced inner\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Command 'source' failed:\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("still here\n"), std::string::npos) << r.out;
}

// Options that set variables or only print.
TEST(Corvane, DefineAndInformationOptions) {
  testkit::TempDir dir;
  std::string deck = dir.write("d.cir", "deck\n.control\necho flag=$?flag val=$val\nset sim_status = 0\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-b", "-n", "-D", "flag", "--define=val=abc", "-q", deck}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("flag=1 val=abc\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Warning: Command completion is not supported, 'q' is ignored\n"), std::string::npos);
  plat_run_result v = testkit::run("corvane", {"-v"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("******\n** corvane-", 0), 0u) << v.out;
}

// A first file marked as a parameterised script makes the later arguments its parameters.
TEST(Corvane, ScriptWithParameters) {
  testkit::TempDir dir;
  std::string script = dir.write("s.sp", "*CV_SCRIPT_WITH_PARAMS\necho script body\nset sim_status = 0\n");
  plat_run_result r = testkit::run("corvane", {"-b", "-n", script, "not-a-file", "x"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("script body\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("not-a-file"), std::string::npos) << r.err;
}

// With strict error handling a library that failed to load ends the program.
TEST(Corvane, StrictErrorHandlingAfterLoadFailure) {
  testkit::TempDir dir;
  std::string deck =
      dir.write("d.cir", "deck\n.control\ncodemodel /nonexistent/x.cm\necho goes on\nset strict_errorhandling\necho never\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-b", "-n", deck}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("goes on\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\nERROR: fatal error in corvane, exit(1)\n"), std::string::npos) << r.err;
}

// quit asks before unsaved plots are lost; a number skips the question and is the status.
TEST(Corvane, QuitAsksAboutUnsavedPlots) {
  testkit::TempDir dir;
  std::string input = "set askquit\nsetplot new\nlet a = 1\nquit\nno\necho still running\nquit 5\n";
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.out.find("Warning: the following plot hasn't been saved:\nunknown1\tAnonymous, unknown\n\nAre you "
                       "sure you want to quit (yes)? "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("still running\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("corvane-" CORVANE_VERSION_TEXT " done\n"), std::string::npos) << r.out;
}

// Malformed and unusual command lines are reported, never fatal.
TEST(Corvane, OddCommandLinesAreSurvived) {
  testkit::TempDir dir;
  std::string input = testkit::read_file(kData + "odd_lines.txt");
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("corvane-" CORVANE_VERSION_TEXT " done"), std::string::npos);
  EXPECT_NE(r.err.find("Error: alias loop.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Warning: EOF before block terminated\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// -o sends the program's output and messages to a log file.
TEST(Corvane, OutputLogFile) {
  testkit::TempDir dir;
  std::string deck = dir.write("d.cir", "deck\n.control\necho into the log\nset sim_status = 0\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-b", "-n", "-o", "log.txt", deck}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Comments and warnings go to log-file: log.txt"), std::string::npos) << r.out;
  std::string log = dir.read("log.txt");
  EXPECT_NE(log.find("into the log\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Note: Simulation executed from .control section"), std::string::npos) << log;
}

}  // namespace
