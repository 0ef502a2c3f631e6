// zelk on the command line: dispatch errors and exit statuses, response files, the syntax
// check, lines, fmt, and the reprint / compare-tokens round trip over the corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "driver/zelkmain.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

// Data files live under the build-time TEST_DATA_DIR in its data subdirectory; an empty name
// yields that directory itself.
std::string Data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/data/" + name; }

// Each call runs the zelk program as a separate process, with an optional working directory, and
// collects its status, standard output and standard error.
plat_run_result Zelk(const std::vector<std::string>& args, const std::string& cwd = {}) {
  return testkit::run("zelk", args, cwd);
}

TEST(ZelkDispatch, ErrorsAndStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // expected in standard error
  };
  // Each case gives the expected exit status and a fragment that must appear somewhere in standard
  // error, not the whole stream. Command names are case sensitive, an empty argument is reported
  // with its position, and a bare "@" names an empty response file.
  const Case cases[] = {
      {{}, 1, "error: missing command, try: "},
      {{"foo"}, 1, "error: unknown command 'foo', try 'help'"},
      {{"HELP"}, 1, "error: unknown command 'HELP', try 'help'"},
      {{"-s", ""}, 1, "error: empty argument on the command line (# 2)"},
      {{"version", "--bogus"}, 1, "error: unknown command option '--bogus'"},
      {{"version", "frob"}, 1, "warning: 'version' subcommand 'frob' not supported"},
      {{"help", "a", "b"}, 1, "error: Command 'help' accepts at most one argument."},
      {{"help", "-zz"}, 1, "error: Command '-zz' is unknown."},
      {{"@no-such.rsp"}, 1, "error: cannot open response file 'no-such.rsp'"},
      {{"@"}, 1, "error: cannot open response file ''"},
      {{"compare-tokens"}, 1, "error: missing ref file"},
      {{"lines", "no-such.vhd"}, 1, "error: cannot open file no-such.vhd"},
      {{"lines", "%i%l.vhd"}, 1, "error: cannot open file %i%l.vhd"},
      {{"-s", "--std=%i", "x.vhd"}, 1, "error: unknown language standard: %i. Should be one of"},
      {{"-s", "-W%n", "x.vhd"}, 1, "error: unknown warning identifier: %n"},
      {{"bug-box"}, 2, "zelk"},
  };
  for (const Case& c : cases) {
    plat_run_result r = Zelk(c.args);
    std::string what;
    // Each argument is bracketed so that empty ones show in a failure message.
    for (const std::string& a : c.args) what += " [" + a + "]";
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << what << " gave: " << r.err;
  }
  // With no command, the error also points the user at "zelk help".
  plat_run_result r = Zelk({});
  EXPECT_NE(r.err.find("zelk help\n"), std::string::npos) << r.err;
}

TEST(ZelkDispatch, HelpAndVersion) {
  plat_run_result r = Zelk({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("COMMAND is one of:\n"), std::string::npos);
  const std::size_t syntax = r.out.find("syntax [OPTS] FILEs"), help = r.out.find("help [CMD]");
  ASSERT_NE(syntax, std::string::npos);
  ASSERT_NE(help, std::string::npos);
  // This also confirms that the hidden bug-box command does not appear in the listing.
  EXPECT_LT(syntax, help);  // built-in commands come last
  EXPECT_EQ(r.out.find("bug-box"), std::string::npos);
  r = Zelk({"help", "version"});
  // The per-command help output is compared in full, including its alias line.
  EXPECT_EQ(r.out, "version\n  Display zelk version\n  aliases: -v, --version\nThis command does not accept options.\n");
  r = Zelk({"-v"});
  EXPECT_EQ(r.status, 0);
  // The banner must begin the output; rfind with position 0 tests for a prefix.
  EXPECT_EQ(r.out.rfind("Zelk 6.0.0 ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n Compiled with "), std::string::npos);
  EXPECT_NE(r.out.find("\n llvm 22.1.4 code generator\n"), std::string::npos);
  r = Zelk({"version", "ref", "extra"});
  EXPECT_EQ(r.status, 0);
  // Here the extra words do not cause an error, and the output is the single line "unknown".
  EXPECT_EQ(r.out, "unknown\n");
  r = Zelk({"opts-help", "x"});
  EXPECT_EQ(r.status, 0);
  // An unexpected argument to opts-help only warns, and the exit status stays 0.
  EXPECT_NE(r.err.find("warning: command 'opts-help' does not accept any argument"), std::string::npos);
}

// A command whose "-o" takes the next word.
class Arg_Command : public Zelkmain::Command_Words {
 public:
  Arg_Command() : Command_Words({"argcmd"}, "argcmd") {}
  // The option arrives with the following word as arg. Returning Option_Arg claims that word, and
  // an empty arg signals that none is available.
  Options::Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt != "-o") return Options::Option_Unknown;
    if (arg.empty()) return Options::Option_Arg_Req;
    output = std::string(arg);
    return Options::Option_Arg;
  }
  bool Perform_Action(const Zelkmain::Argument_List&) override { return true; }
  std::string output;
};

TEST(ZelkDispatch, OptionArguments) {
  // The error and console state is reset and the handler reinstalled, so the captured message has
  // a known program name and no leftovers from earlier tests.
  Errorout::Reset();
  Errorout::Console::Reset();
  Errorout::Install_Console_Handler();
  Errorout::Set_Program_Name("zelk");
  Arg_Command cmd;
  const Zelkmain::Argument_List ok = {"argcmd", "-o", "-x", "file"};
  // The returned index is the first non-option word: "-o" consumes "-x", so "file" at index 3 is
  // next.
  EXPECT_EQ(Zelkmain::Decode_Command_Options(cmd, ok, 1), 3u);
  EXPECT_EQ(cmd.output, "-x");
  const Zelkmain::Argument_List missing = {"argcmd", "-o"};
  testing::internal::CaptureStderr();
  // A missing argument is both printed and thrown.
  EXPECT_THROW(Zelkmain::Decode_Command_Options(cmd, missing, 1), Options::Option_Error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk:error: option '-o' requires an argument\n");
  // A word that does not start with "-" ends the options, even before other "-" words.
  const Zelkmain::Argument_List after = {"argcmd", "f.vhd", "-o", "x"};
  EXPECT_EQ(Zelkmain::Decode_Command_Options(cmd, after, 1), 1u);
}

TEST(ZelkDispatch, ResponseFiles) {
  testkit::TempDir dir;
  dir.write("a.vhd", "entity a is end;\n");
  // Words split on blanks, tabs and line ends; more than 32 of them.
  std::string words = "lines\n\ta.vhd  ";
  // Forty extra words push the response file past 32 words, so the test can show that word count
  // is not limited there.
  for (int i = 0; i < 40; i++) words += "a.vhd ";
  dir.write("r.rsp", words);
  plat_run_result r = Zelk({"@r.rsp"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::size_t count = 0;
  for (std::size_t p = r.out.find("a.vhd:\n"); p != std::string::npos; p = r.out.find("a.vhd:\n", p + 1)) count++;
  // One listing per file word: the first a.vhd plus the 40 repeats.
  EXPECT_EQ(count, 41u);
  // A response file naming itself is not expanded again: the word reaches the command.
  dir.write("self.rsp", "lines @self.rsp");
  r = Zelk({"@self.rsp"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open file @self.rsp"), std::string::npos) << r.err;
}

TEST(ZelkSyntax, ChecksAndReportsPositions) {
  testkit::TempDir dir;
  dir.write("good.vhd", "entity e is end entity e;\n");
  dir.write("bad.vhd", "entity e is end entity e\n");
  dir.write("nul.vhd", std::string("entity e is\nen") + '\0' + "d;\n");
  // The file starts with the UTF-8 byte-order mark, which the syntax check rejects.
  dir.write("bom.vhd", "\xEF\xBB\xBF" "entity e is end;\n");
  plat_run_result r = Zelk({"-s", "good.vhd"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = Zelk({"-s", "bad.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // Column 25 is just past the final "e", where the missing semicolon belongs.
  EXPECT_NE(r.err.find("bad.vhd:1:25:error: missing \";\" at end of entity"), std::string::npos) << r.err;
  // With --expect-failure the status is inverted: a failing file succeeds and a clean one fails.
  r = Zelk({"syntax", "--expect-failure", "bad.vhd"}, dir.path());
  EXPECT_EQ(r.status, 0);
  r = Zelk({"syntax", "--expect-failure", "good.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  r = Zelk({"-s", "nul.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nul.vhd:2:3:error: control character that is not CR, LF, FF, HT or VT is not allowed"),
            std::string::npos)
      << r.err;
  r = Zelk({"-s", "bom.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("source encoding must be latin-1 (UTF-8 BOM detected)"), std::string::npos) << r.err;
  // The same good file fails under the 87 standard, because "end entity" is rejected there.
  r = Zelk({"-s", "--std=87", "good.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'entity' keyword not allowed here by vhdl 87"), std::string::npos) << r.err;
}

TEST(ZelkPrint, LinesAndFormat) {
  // Data("") runs zelk in the data directory, so the bare file name resolves there.
  plat_run_result r = Zelk({"lines", "messy.vhd"}, Data(""));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testkit::compare_golden(r.out, Data("messy.lines.golden")), "");
  r = Zelk({"fmt", "messy.vhd"}, Data(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testkit::compare_golden(r.out, Data("messy.fmt.golden")), "");
  // Only the lines of the range are written.
  r = Zelk({"fmt", "--range=9:11", "messy.vhd"}, Data(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "  process (a)\n  begin\n    s <= a;\n");
  // A zero line, a non-number and an end before the start all fail with status 1 and print nothing
  // to standard error.
  for (const char* bad : {"--range=0", "--range=x", "--range=3:0"}) {
    r = Zelk({"fmt", bad, "messy.vhd"}, Data(""));
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err, "") << bad;
  }
  // Declarations of one block line up at their colons and ":=".
  testkit::TempDir dir;
  dir.write("al.vhd",
            "architecture a of e is\n  signal a : bit;\n  signal bbbb : bit := '0';\n  constant c : integer := 1;\n"
            "begin\nend;\n");
  r = Zelk({"fmt", "--realign", "al.vhd"}, dir.path());
  EXPECT_EQ(r.out,
            "architecture a of e is\n  signal a    : bit;\n  signal bbbb : bit     := '0';\n"
            "  constant c  : integer := 1;\nbegin\nend;\n");
  // The value "none" for --level is refused, giving status 1.
  r = Zelk({"reprint", "--level=none", "messy.vhd"}, Data(""));
  EXPECT_EQ(r.status, 1);
}

TEST(ZelkPrint, CompareTokens) {
  testkit::TempDir dir;
  dir.write("ref.vhd", "entity e is end;\n");
  // Case, spacing, comments and even the identifier differ, yet the comparison passes. It checks
  // each later file against the first, so ref.vhd can also be compared with itself.
  dir.write("same.vhd", "ENTITY   other IS\nEND;  -- comment\n");
  dir.write("more.vhd", "entity e is end; x\n");
  plat_run_result r = Zelk({"compare-tokens", "ref.vhd", "same.vhd", "ref.vhd"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  r = Zelk({"compare-tokens", "ref.vhd", "more.vhd"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // Column 18 is the extra "x", the first token with no counterpart in the reference.
  EXPECT_NE(r.err.find("more.vhd:1:18:error: token mismatch"), std::string::npos) << r.err;
}

// Every corpus file parses without a message, reprints to the same token stream, and
// formats to the same token stream.
TEST(ZelkPrint, CorpusRoundTrip) {
  // The corpus is read from the source tree at KORVEX_SOURCE_DIR, not the test data directory.
  const fs::path corpus = fs::path(KORVEX_SOURCE_DIR) / "hdl" / "tests" / "corpus";
  testkit::TempDir dir;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".vhd") continue;
    // The parent directory name selects the language options; files in other directories use the
    // defaults.
    const std::string family = entry.path().parent_path().filename().string();
    std::vector<std::string> opts;
    if (family == "87") opts = {"--std=87"};
    if (family == "93") opts = {"--std=93"};
    if (family == "08") opts = {"--std=08"};
    if (family == "ams") opts = {"--std=08", "--ams"};
    const std::string src = entry.path().string();
    // The arguments are built as the command words, then the family options, then the files.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
      head.insert(head.end(), opts.begin(), opts.end());
      head.insert(head.end(), tail.begin(), tail.end());
      return head;
    };
    plat_run_result r = Zelk(with({"-s"}, {src}));
    EXPECT_EQ(r.status, 0) << src << r.err;
    EXPECT_EQ(r.err, "") << src;
    r = Zelk(with({"reprint", "--no-sem"}, {src}));
    EXPECT_EQ(r.status, 0) << src << r.err;
    // The reprinted text is written to a temporary file so compare-tokens can read it. The same
    // name is reused for every corpus file.
    const std::string out = dir.write("out.vhd", r.out);
    r = Zelk(with({"compare-tokens"}, {src, out}));
    EXPECT_EQ(r.status, 0) << src << r.err;
    r = Zelk(with({"fmt"}, {src}));
    EXPECT_EQ(r.status, 0) << src << r.err;
    const std::string fmt = dir.write("fmt.vhd", r.out);
    r = Zelk(with({"compare-tokens"}, {src, fmt}));
    EXPECT_EQ(r.status, 0) << src << r.err;
    files++;
  }
  // A minimum file count keeps an empty or misplaced corpus from passing with no checks run.
  EXPECT_GE(files, 8);
}

}  // namespace
