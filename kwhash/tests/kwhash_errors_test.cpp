// What the user sees on bad input files and options: the exact messages, the exit status,
// and that a failed run leaves no output file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwhash_test_util.h"

namespace {

struct InputCase {
  std::string name;
  std::string input;
  std::vector<std::string> options;
  std::string expected_err;
  int expected_status;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class KwhashInputErrors : public ::testing::TestWithParam<InputCase> {};

TEST_P(KwhashInputErrors, MessageAndStatus) {
  const InputCase& c = GetParam();
  testkit::TempDir tmp;
  tmp.write("x.txt", c.input);
  std::vector<std::string> args = c.options;
  args.push_back("--output-file=out.c");
  args.push_back("x.txt");
  plat_run_result r = kwtest::kwhash(args, tmp.path());
  EXPECT_EQ(r.status, c.expected_status) << r.err;
  EXPECT_EQ(r.err, c.expected_err);
  // Errors stop the run before the output file is opened; warnings let it be written.
  EXPECT_EQ(plat_exists(tmp.file("out.c").c_str()), c.expected_status == 0);
}

const std::string kTooMuch = "Empty input keyword is not allowed.\n"
                             "To recognize an empty input keyword, your code should check for\n"
                             "len == 0 before calling the kwhash generated lookup function.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KwhashInputErrors,
    ::testing::Values(
        InputCase{"SecondCodeBlock", "%{\n%}\n%{\n%}\n%%\na\n", {}, "x.txt:1:\nx.txt:3: only one %{...%} section is allowed\n", 1},
        InputCase{"CloseWithoutOpen", "%}\n%%\na\n", {}, "x.txt:1: %} outside of %{...%} section\n", 1},
        InputCase{"CloseTwice", "%{\n%}\n%}\n%%\na\n", {}, "x.txt:3: %{...%} section already closed\n", 1},
        InputCase{"UnterminatedBlock", "%{\nint x;\n%%\na\n", {}, "x.txt:1: unterminated %{ section\n", 1},
        InputCase{"UnknownDirective", "%frobnicate\n%%\na\n", {}, "x.txt:1: unrecognized % directive\n", 1},
        InputCase{"JunkAfterFlag", "%struct-type now\nstruct s { char *name; };\n%%\na\n", {},
                  "x.txt:1: junk after declaration\n", 1},
        InputCase{"JunkAfterAssign", "%language=C++ please\n%%\na\n", {}, "x.txt:1: junk after declaration\n", 1},
        InputCase{"AssignWithoutArgument", "%delimiters\n%%\na\n", {},
                  "x.txt:1: missing argument in %delimiters=ARG declaration.\n", 1},
        InputCase{"DefineWithoutArgument", "%define slot-name\n%%\na\n", {},
                  "x.txt:1: missing argument in %define slot-name ARG declaration.\n", 1},
        InputCase{"JunkAfterDefine", "%define slot-name key extra\n%%\na\n", {}, "x.txt:1: junk after declaration\n", 1},
        InputCase{"SwitchDirectiveZero", "%switch=0\n%%\na\n", {}, "x.txt:1: number of switches 0 must be a positive number\n", 1},
        InputCase{"DirectiveAmongKeywords", "%{\n%}\n%%\nalpha\n%beta\n", {},
                  "x.txt:5: declarations are not allowed in the keywords section.\n"
                  "To declare a keyword starting with %, enclose it in double-quotes.\n",
                  1},
        InputCase{"UnterminatedString", "alpha\n\"beta\n", {}, "x.txt:2: unterminated string\n", 1},
        InputCase{"LoneQuote", "\"\n", {}, "x.txt:1: unterminated string\n", 1},
        InputCase{"InvalidEscape", "\"a\\qb\"\n", {}, "x.txt:1: invalid escape sequence in string\n", 1},
        InputCase{"StringWithoutDelimiter", "\"ab\"c\n", {}, "x.txt:1: string not followed by delimiter\n", 1},
        InputCase{"OnlyComments", "# nothing here\n", {}, "x.txt: No keywords in input file!\n", 1},
        InputCase{"EmptyFile", "", {}, "x.txt: No keywords in input file!\n", 1},
        InputCase{"StructTypeWithoutStruct", "%%\na\n", {"-t"},
                  "x.txt: missing struct declaration for option --struct-type\n", 1},
        InputCase{"StructTypeOnlyComments", "/* none */\n%%\na\n", {"--struct-type"},
                  "x.txt: missing struct declaration for option --struct-type\n", 1},
        InputCase{"BlankKeywordLine", "alpha\n\nbeta\n", {}, kTooMuch, 1},
        InputCase{"SevenBitViolation", "alpha\nb\xc8ta\n", {"-7"},
                  "Option --seven-bit has been specified,\nbut keyword \"b\xc8ta\" contains non-ASCII characters.\n"
                  "Try removing option --seven-bit.\n",
                  1},
        InputCase{"IdenticalKeywords", "ab\nab\n", {},
                  "Key link: \"ab\" = \"ab\", with key set \"\".\n1 input keys have identical hash values,\nuse option -D.\n", 1},
        InputCase{"DuplicatesWithGivenPositions", "ab\nac\nad\n", {"-k1"},
                  "Key link: \"ac\" = \"ab\", with key set \"a\".\nKey link: \"ad\" = \"ab\", with key set \"a\".\n"
                  "2 input keys have identical hash values,\ntry different key positions or use option -D.\n",
                  1},
        InputCase{"DuplicatesAllowed", "ab\nac\nad\n", {"-k1", "-D"},
                  "2 input keys have identical hash values, examine output carefully...\n", 0},
        InputCase{"WarningsOnly",
                  "%{\n%language=C\n%}  x\n%%  junk\n\"a\\400\"\n\"b\\x\"\n\"c\\x1ff\"\n", {},
                  "x.txt:2: warning: % directives are ignored inside the %{...%} section\n"
                  "x.txt:3: warning: junk after %} is ignored\n"
                  "x.txt:4: warning: junk after %% is ignored\n"
                  "x.txt:5: octal escape out of range\n"
                  "x.txt:6: hexadecimal escape without any hex digits\n"
                  "x.txt:7: hexadecimal escape out of range\n",
                  0}),
    [](const ::testing::TestParamInfo<InputCase>& i) { return i.param.name; });

TEST(KwhashFiles, StandardInputIsNamedInMessages) {
  plat_run_result r = kwtest::kwhash({}, {}, "alpha\n\"beta\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "(standard input):2: unterminated string\n");
}

TEST(KwhashFiles, MissingInputFile) {
  testkit::TempDir tmp;
  plat_run_result r = kwtest::kwhash({"no-such-file.txt"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open input file 'no-such-file.txt'\n");
}

TEST(KwhashFiles, UnreadableInput) {
  testkit::TempDir tmp;
  plat_mkdirs(tmp.file("folder").c_str());
  plat_run_result r = kwtest::kwhash({"folder"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "folder: error while reading input file\n");
}

TEST(KwhashFiles, DashAsInputIsAFileName) {
  testkit::TempDir tmp;
  tmp.write("-", "alpha\nbeta\n");
  plat_run_result r = kwtest::kwhash({"-"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"alpha\""), std::string::npos);
}

TEST(KwhashFiles, UnwritableOutputFile) {
  testkit::TempDir tmp;
  tmp.write("x.txt", "alpha\nbeta\n");
  std::string out = tmp.file("no-dir/out.c");
  plat_run_result r = kwtest::kwhash({"--output-file=" + out, "x.txt"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open output file '" + out + "'\n");
}

TEST(KwhashFiles, DashAsOutputIsStandardOutput) {
  testkit::TempDir tmp;
  tmp.write("x.txt", "alpha\nbeta\n");
  plat_run_result r = kwtest::kwhash({"--output-file=-", "x.txt"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("in_word_set"), std::string::npos);
  EXPECT_FALSE(plat_exists(tmp.file("-").c_str()));
}

TEST(KwhashFiles, FullDiskIsReported) {
  if (!plat_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  testkit::TempDir tmp;
  tmp.write("x.txt", "alpha\nbeta\n");
  plat_run_result r = kwtest::kwhash({"--output-file=/dev/full", "x.txt"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error while writing output file\n");
}

// Option errors end in the "Try" line with the program name as it was started.
struct OptionCase {
  std::string name;
  std::vector<std::string> options;
  std::string expected_first;  // the message before the "Try" line
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class KwhashOptionErrors : public ::testing::TestWithParam<OptionCase> {};

TEST_P(KwhashOptionErrors, MessageThenTryLine) {
  const OptionCase& c = GetParam();
  std::vector<std::string> args = c.options;
  plat_run_result r = kwtest::kwhash(args, {}, "alpha\nbeta\n");
  const std::string prog = testkit::bin_path("kwhash");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.expected_first + "Try '" + prog + " --help' for more information.\n");
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KwhashOptionErrors,
    ::testing::Values(
        OptionCase{"SwitchZero", {"--switch=0"}, "number of switches 0 must be a positive number\n"},
        OptionCase{"SwitchNotANumber", {"-S", "many"}, "number of switches many must be a positive number\n"},
        OptionCase{"NegativeJump", {"--jump=-3"}, "Jump value -3 must be a positive number.\n"},
        OptionCase{"PositionZero", {"-k", "0"}, "Invalid position value or range, use 1,2,3-255,'$' or '*'.\n"},
        OptionCase{"Position256", {"-k", "256"}, "Invalid position value or range, use 1,2,3-255,'$' or '*'.\n"},
        OptionCase{"EmptyRange", {"-k", "3-3"}, "Invalid position value or range, use 1,2,3-255,'$' or '*'.\n"},
        OptionCase{"BlankInPositions", {"-k", "1, 2"}, "Invalid position value or range, use 1,2,3-255,'$' or '*'.\n"},
        OptionCase{"LastTwice", {"-k", "$,$"}, "Duplicate key positions selected\n"},
        OptionCase{"OverlappingRange", {"-k", "2,1-3"}, "Duplicate key positions selected\n"},
        OptionCase{"NoPositions", {"-k", ",,"}, "No key positions selected.\n"},
        OptionCase{"SizeWithLetter", {"-s", "3x"}, "Invalid value for option -s.\n"},
        OptionCase{"SizeBadFraction", {"-s", "1/"}, "Invalid value for option -s.\n"},
        OptionCase{"ExtraArguments", {"a.txt", "b.txt"}, "Extra trailing arguments to " + testkit::bin_path("kwhash") + ".\n"}),
    [](const ::testing::TestParamInfo<OptionCase>& i) { return i.param.name; });

TEST(KwhashOptions, UnknownOptionEndsInTryLine) {
  plat_run_result r = kwtest::kwhash({"--no-such-option"}, {}, "alpha\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no-such-option"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try '" + testkit::bin_path("kwhash") + " --help' for more information.\n"), std::string::npos);
}

// Warnings and values that the options dump of --debug shows.
struct WarningCase {
  std::string name;
  std::vector<std::string> options;
  std::string expected_warning;  // empty: no warning line at all before the debug banner
  std::string expected_dump_line;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class KwhashOptionWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(KwhashOptionWarnings, RunGoesOnWithTheStoredValue) {
  const WarningCase& c = GetParam();
  std::vector<std::string> args = c.options;
  args.push_back("-d");
  plat_run_result r = kwtest::kwhash(args, {}, "alpha\nbeta\ngamma\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string before_banner = r.err.substr(0, r.err.find("Starting program"));
  EXPECT_EQ(before_banner, c.expected_warning);
  EXPECT_NE(r.err.find("\n" + c.expected_dump_line + "\n"), std::string::npos)
      << "expected the dump line '" << c.expected_dump_line << "' in:\n" << r.err.substr(r.err.find("dumping Options"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KwhashOptionWarnings,
    ::testing::Values(
        WarningCase{"EvenJump", {"-j", "4"}, "Jump value 4 should be odd, adding 1 and continuing...\n", "jump value = 5"},
        WarningCase{"ZeroJump", {"-j", "0"}, "", "jump value = 0"},
        WarningCase{"Fraction", {"-s", "1/3"}, "", "hash table size multiplier = 0.333333"},
        WarningCase{"NegativeSize", {"-s", "-3"}, "", "hash table size multiplier = 0.333333"},
        WarningCase{"ZeroSize", {"-s", "0"}, "", "hash table size multiplier = 1"},
        WarningCase{"ExcessiveSize", {"-s", "100"},
                    "Size multiple 100 is excessive, did you really mean this?! (try '" + testkit::bin_path("kwhash") +
                        " --help' for help)\n",
                    "hash table size multiplier = 100"},
        WarningCase{"TinySize", {"-s", "0.001"},
                    "Size multiple 0.001 is extremely small, did you really mean this?! (try '" +
                        testkit::bin_path("kwhash") + " --help' for help)\n",
                    "hash table size multiplier = 0.001"},
        WarningCase{"NegativeIterations", {"-m", "-2"}, "asso_iterations value must not be negative, assuming 0\n",
                    "asso_values iterations = 0"},
        WarningCase{"NegativeInitial", {"-i", "5", "-i", "-3"},
                    "Initial value -3 should be non-zero, ignoring and continuing.\n", "initial associated value = 5"},
        WarningCase{"RandomAfterInitial", {"-i", "5", "-r"},
                    "warning, -r option supersedes -i, disabling -i option and continuing\n",
                    "initial associated value = 5"},
        WarningCase{"InitialAfterRandom", {"-r", "-i", "2"},
                    "warning, -r option superceeds -i, ignoring -i option and continuing\n",
                    "initial associated value = 2"},
        WarningCase{"UnknownLanguage", {"-L", "Fortran"}, "unsupported language option Fortran, defaulting to ANSI-C\n",
                    "ANSIC is.......: enabled"}),
    [](const ::testing::TestParamInfo<WarningCase>& i) { return i.param.name; });

TEST(KwhashOptions, HelpAndVersion) {
  plat_run_result h = kwtest::kwhash({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.rfind("Vessa 'kwhash' generates perfect hash functions.\n\nUsage: " + testkit::bin_path("kwhash") +
                            " [OPTION]... [INPUT-FILE]\n\n",
                        0),
            0u)
      << h.out;
  EXPECT_NE(h.out.find("                         The allowable choices range between 1-255, inclusive.\n"),
            std::string::npos);
  EXPECT_NE(h.out.find("                         be an odd number, default is 5.\n"), std::string::npos);
  EXPECT_NE(h.out.find("\n\nReport bugs to <"), std::string::npos);
  plat_run_result v = kwtest::kwhash({"-v"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("Vessa kwhash 3.3\n", 0), 0u) << v.out;
}

TEST(KwhashOptions, DumpListsEveryFlagAndThePositions) {
  plat_run_result r = kwtest::kwhash({"-d", "-k", "1,3,$", "--ignore-case", "-l"}, {}, "alpha\nbeta\ngamma\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dump = r.err.substr(r.err.find("\ndumping Options:\n"));
  EXPECT_NE(dump.find("TYPE is........: disabled\nUPPERLOWER is..: enabled\nKRC is.........: disabled\n"),
            std::string::npos);
  EXPECT_NE(dump.find("LENTABLE is....: enabled\n"), std::string::npos);
  EXPECT_NE(dump.find("DEBUG is.......: enabled\nlookup function name = in_word_set\n"), std::string::npos);
  EXPECT_NE(dump.find("maximum keysig size = 3\nkey positions are: \n3\n1\n$\nfinished dumping Options\n"),
            std::string::npos)
      << dump;
}

}  // namespace
