// Generated lookups for real keyword sets, compiled with the system C (or C++) compiler and
// checked: every keyword is found, near misses and other words are not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated_words.h"
#include "kwhash_test_util.h"

namespace {

struct LookupCase {
  std::string name;
  std::vector<std::string> options;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

// True when any option begins with PREFIX, since rfind(prefix, 0) can only match at index 0; only
// long spellings such as "--ignore-case" are recognised, so every option set below uses them.
bool has_option(const LookupCase& c, const std::string& prefix) {
  return std::any_of(c.options.begin(), c.options.end(),
                     [&](const std::string& o) { return o.rfind(prefix, 0) == 0; });
}

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values.
std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Generates, compiles and runs one lookup over KEYWORDS; returns "" or what went wrong.
std::string check_lookup(const std::vector<std::string>& keywords, const LookupCase& c) {
  testkit::TempDir tmp;
  const bool is_struct = has_option(c, "--struct-type");
  const bool fold = has_option(c, "--ignore-case");
  const bool cplusplus = has_option(c, "--language=C++");
  // "--language=C" is also a prefix of "--language=C++", so old_c is set for C++ cases as well; it
  // is read only in the C branch below, where that cannot happen.
  const bool old_c = has_option(c, "--language=KR-C") || has_option(c, "--language=C");

  std::string input;
  // With --pic the name field holds an offset into the string pool.
  const bool pic = has_option(c, "--pic");
  // A struct input needs the type declaration and a "%%" line before the keywords; with --pic the
  // name field is an int.
  if (is_struct) input = pic ? "struct kw { int name; int id; };\n%%\n" : "struct kw { const char *name; int id; };\n%%\n";
  // Keywords are numbered from 1 so that 0 can mean "not a keyword" in the word list; with a
  // struct type the number becomes each line's second field, e.g. "int, 7".
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    input += keywords[i];
    if (is_struct) input += ", " + std::to_string(i + 1);
    input += "\n";
  }
  std::string in_path = tmp.write("keywords.txt", input);

  // The options come first, then the output file, and the keyword file last.
  std::vector<std::string> args = c.options;
  args.push_back("--output-file=" + tmp.file("gen.c"));
  args.push_back(in_path);
  plat_run_result gen = kwtest::kwhash(args);
  if (gen.status != 0) return "kwhash failed with status " + std::to_string(gen.status) + ": " + gen.err;

  // The word list: every keyword, and words that must not be found.
  std::map<std::string, std::size_t> ids;  // keyword (folded with --ignore-case) -> its number
  // On a duplicate key emplace keeps the first number, so with --ignore-case, "If" and "if" both
  // map to the earlier one.
  for (std::size_t i = 0; i < keywords.size(); ++i) ids.emplace(fold ? lower(keywords[i]) : keywords[i], i + 1);
  auto id_of = [&](const std::string& w) -> std::size_t {
    auto it = ids.find(fold ? lower(w) : w);
    return it == ids.end() ? 0 : it->second;
  };
  std::string list;
  // Each list line is "word TAB expected TAB id", with expected as 1 or 0 and id as 0 for words
  // that are not keywords.
  auto add = [&](const std::string& w, bool expect, std::size_t id) {
    list += w + "\t" + (expect ? "1" : "0") + "\t" + std::to_string(id) + "\n";
  };
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    const std::string& k = keywords[i];
    add(k, true, i + 1);
    // For "int" the near misses are "intx", "xint", "in", "intint", "INT" and "nt"; each is
    // expected to be found only when id_of shows it is itself a keyword, as "INT" is under
    // --ignore-case, and empty ones from one-character keywords are skipped.
    for (const std::string& w : {k + "x", "x" + k, k.substr(0, k.size() - 1), k + k, upper(k), k.substr(1)})
      if (!w.empty()) add(w, id_of(w) != 0, id_of(w));
  }
  // The fixed words are added only when they are not keywords of the set, so no set can make them
  // expected hits.
  for (const char* w : {"a", "zz", "identifier", "counter_0", "~", "0123456789abcdefghijklmnopqrstuvwxyz"})
    if (id_of(w) == 0) add(w, false, 0);
  std::string list_path = tmp.write("words.txt", list);

  std::vector<std::string> cc = {cplusplus ? "c++" : "cc", "-w", "-O1"};
  if (cplusplus) {
    cc.insert(cc.end(), {"-x", "c++", "-std=c++17"});
  } else {
    // KR-C and traditional C output is built as gnu89, everything else in C as C11.
    cc.push_back(old_c ? "-std=gnu89" : "-std=c11");
  }
  // The generated file's path reaches the driver as a quoted string macro; the macros added below
  // pick the driver's struct, PIC and case-folding modes.
  cc.push_back("-DKW_GENERATED=\"" + tmp.file("gen.c") + "\"");
  if (is_struct) cc.push_back(pic ? "-DKW_STRUCT_PIC" : "-DKW_STRUCT");
  if (fold) cc.push_back("-DKW_FOLD");
  cc.insert(cc.end(), {"-o", tmp.file("lookup"), kwtest::data_path("lookup_driver.c")});
  plat_run_result comp = plat_run(cc);
  if (comp.status != 0) return "the generated code does not compile:\n" + comp.err;

  // The driver gets the word list as its only argument, and a nonzero status means some word was
  // answered wrongly.
  plat_run_result run = plat_run({tmp.file("lookup"), list_path});
  if (run.status != 0) return "lookup check failed:\n" + run.out + run.err;
  // Upper-case variants of keywords must be found with --ignore-case: the driver checks
  // them case-insensitively, so a wrong answer shows above.
  return "";
}

// Empty lines are dropped, because check_lookup takes substr(0, size - 1) of each keyword and an
// empty one would underflow.
std::vector<std::string> load(const char* name) {
  std::vector<std::string> lines = kwtest::read_lines(kwtest::data_path(name));
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  return lines;
}

const std::vector<LookupCase> option_sets = {
    {"Default", {}},
    {"Switch1", {"--switch=1"}},
    {"Switch3", {"--switch=3"}},
    {"SwitchLengths", {"--switch=2", "--compare-lengths"}},
    {"Duplicates", {"--duplicates"}},
    {"CompareLengths", {"--compare-lengths"}},
    {"CompareStrncmp", {"--compare-strncmp"}},
    {"IgnoreCase", {"--ignore-case"}},
    {"IgnoreCaseLengths", {"--ignore-case", "--compare-lengths"}},
    {"IgnoreCaseStrncmp", {"--ignore-case", "--compare-strncmp"}},
    {"Pic", {"--pic"}},
    {"PicGlobal", {"--pic", "--global-table"}},
    {"PicLengths", {"--pic", "--compare-lengths"}},
    {"GlobalEnumReadonly", {"--global-table", "--enum", "--readonly-tables"}},
    {"Enum", {"--enum"}},
    {"NullStrings", {"--null-strings"}},
    {"NoStrlen", {"--no-strlen"}},
    {"SevenBit", {"--seven-bit"}},
    {"AllPositions", {"--key-positions=*"}},
    {"CPlusPlus", {"--language=C++"}},
    {"CPlusPlusSwitch", {"--language=C++", "--switch=2", "--ignore-case"}},
    {"CPlusPlusStructDuplicates", {"--language=C++", "--struct-type", "--key-positions=1", "--duplicates"}},
    {"CPlusPlusPicLengths", {"--language=C++", "--pic", "--compare-lengths", "--readonly-tables"}},
    {"SevenBitIgnoreCase", {"--seven-bit", "--ignore-case", "--includes"}},
    {"KRC", {"--language=KR-C"}},
    {"KRCIgnoreCase", {"--language=KR-C", "--ignore-case"}},
    {"TraditionalC", {"--language=C", "--compare-lengths"}},
    {"MultipleIterations", {"--multiple-iterations=5"}},
    {"Random", {"--random"}},
    {"RandomJump", {"--jump=0"}},
    {"RandomTinyRange", {"--random", "--size-multiple=0.01"}},
    {"SizeMultiple3", {"--size-multiple=3"}},
    {"SizeMultipleHalf", {"--size-multiple=1/2"}},
    {"InitialAndJump", {"--initial-asso=7", "--jump=3"}},
    {"Struct", {"--struct-type"}},
    {"StructSwitch", {"--struct-type", "--switch=2"}},
    {"StructPic", {"--struct-type", "--pic"}},
    {"StructGlobalLengths", {"--struct-type", "--global-table", "--compare-lengths"}},
    {"ForcedDuplicates", {"--key-positions=1", "--duplicates"}},
    {"ForcedDuplicatesLengths", {"--key-positions=1", "--duplicates", "--compare-lengths"}},
    {"ForcedDuplicatesSwitch", {"--key-positions=1", "--duplicates", "--switch=1"}},
    {"ForcedDuplicatesSwitchLengths", {"--key-positions=1", "--duplicates", "--switch=2", "--compare-lengths"}},
    {"ForcedDuplicatesPic", {"--key-positions=1", "--duplicates", "--pic"}},
    {"ForcedDuplicatesStruct", {"--key-positions=1", "--duplicates", "--struct-type"}},
    {"ForcedDuplicatesStructSwitch", {"--key-positions=1,$", "--duplicates", "--struct-type", "--switch=1"}},
    {"ForcedDuplicatesPicSwitch", {"--key-positions=2", "--duplicates", "--pic", "--switch=1", "--global-table"}},
};

// Each of the three keyword files is checked under every option set, giving one test per pair.
class KwhashLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KwhashLookup, CKeywords) {
  EXPECT_EQ(check_lookup(load("c-keywords.txt"), GetParam()), "");
}
TEST_P(KwhashLookup, VhdlKeywords) {
  EXPECT_EQ(check_lookup(load("vhdl-keywords.txt"), GetParam()), "");
}
TEST_P(KwhashLookup, VerilogKeywords) {
  EXPECT_EQ(check_lookup(load("verilog-keywords.txt"), GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Options, KwhashLookup, ::testing::ValuesIn(option_sets),
                         [](const ::testing::TestParamInfo<LookupCase>& i) { return i.param.name; });

}  // namespace

namespace {

// The bundled example and its driver, as the demonstration script uses them.
TEST(KwhashExample, VerilogDemoBuildsAndAnswers) {
  testkit::TempDir tmp;
  const std::string examples = std::string(KORVEX_SOURCE_DIR) + "/kwhash/examples";
  // The example is generated with default options, and only the output file is named.
  plat_run_result gen =
      kwtest::kwhash({"--output-file=" + tmp.file("verilog_keywords.c"), examples + "/verilog-keywords.txt"});
  ASSERT_EQ(gen.status, 0) << gen.err;
  EXPECT_EQ(gen.err, "");
  // The demo includes the generated file through -I with the temporary folder; -Wall -Werror turns
  // any warning in it into a failure.
  plat_run_result cc = plat_run({"cc", "-std=c11", "-Wall", "-Werror", "-O1", "-I" + tmp.path(), "-o",
                                 tmp.file("demo"), examples + "/demo_main.c"});
  ASSERT_EQ(cc.status, 0) << cc.err;
  plat_run_result run = plat_run({tmp.file("demo"), "module", "posedge", "nand", "modules", "Module"});
  EXPECT_EQ(run.status, 0);
  // "modules" is a longer near miss, and "Module" is not found because the default lookup is
  // case-sensitive.
  EXPECT_EQ(run.out,
            "module       keyword (structure)\n"
            "posedge      keyword (statement)\n"
            "nand         keyword (gate)\n"
            "modules      not a keyword\n"
            "Module       not a keyword\n");
}

}  // namespace

namespace {

// The associated values table of a generated lookup.
std::string asso_table(const std::string& code) {
  std::size_t at = code.find("asso_values[] =");
  if (at == std::string::npos) return "";
  // The table text runs up to, but not including, the first "};" after its start; "" when no table
  // is present.
  return code.substr(at, code.find("};", at) - at);
}

// A large set: the search that tells a step's values apart by the pairs a single character
// can make meet must pick the same values as the one that checks whole classes (the one the
// debugging run keeps), and the lookup must still find every keyword and nothing else.
TEST(KwhashLargeSet, ThousandsOfKeywordsGiveAPerfectHash) {
  // Three thousand generated words, large enough to exercise the search with many keywords.
  std::vector<std::string> words = kwtest::generated_words(3000, 4242);
  EXPECT_EQ(check_lookup(words, LookupCase{"Default", {}}), "");
  std::string input;
  for (const std::string& w : words) input += w + "\n";
  // Both runs read the words on standard input, so no file argument is passed.
  plat_run_result plain = kwtest::kwhash({}, {}, input);
  plat_run_result debug = kwtest::kwhash({"-d"}, {}, input);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(debug.status, 0);
  // Without this check, two outputs that both lack a table would compare equal as "".
  ASSERT_NE(asso_table(plain.out), "");
  EXPECT_EQ(asso_table(plain.out), asso_table(debug.out));
}

}  // namespace
