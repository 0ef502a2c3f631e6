// The hard internals one by one (positions, selected characters, list sort, the two
// containers), and search and output behaviour seen through the program's output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_table.h"
#include "keyword.h"
#include "kwhash_test_util.h"
#include "output.h"
#include "positions.h"

namespace kwhash {
namespace {

// The values are zero-based, while the printed form is one-based: 0 prints as "1".
Positions make_positions(std::initializer_list<int> zero_based) {
  Positions p;
  for (int v : zero_based) p.add(v);
  return p;
}

std::string printed(const Positions& p) {
  // print writes to standard output, so the text is captured there.
  testing::internal::CaptureStdout();
  p.print();
  return testing::internal::GetCapturedStdout();
}

TEST(KwhashPositions, PrintedForm) {
  // The runs 0, 1, 2 become "1-3", 4 alone becomes "5", and the last-character position prints as
  // "$".
  EXPECT_EQ(printed(make_positions({0, 1, 2, 4, LAST_CHAR_POSITION})), "1-3,5,$");
  // The printed form does not depend on the order the positions were added in.
  EXPECT_EQ(printed(make_positions({1, 0})), "1-2");
  EXPECT_EQ(printed(make_positions({LAST_CHAR_POSITION})), "$");
  EXPECT_EQ(printed(make_positions({})), "");
  Positions all;
  all.set_use_all();
  EXPECT_EQ(printed(all), "*");
  // "All" means 255 positions, the largest being zero-based 254, and it does not include the
  // last-character position.
  EXPECT_EQ(all.get_size(), 255u);
  EXPECT_EQ(all[0], 254);
  EXPECT_FALSE(all.contains(LAST_CHAR_POSITION));
}

TEST(KwhashPositions, KeptInDecreasingOrder) {
  // Positions are stored largest first, with the last-character position after every numbered one.
  Positions p = make_positions({3, LAST_CHAR_POSITION, 7, 0});
  ASSERT_EQ(p.get_size(), 4u);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], LAST_CHAR_POSITION);
  // remove takes the same zero-based value that add was given.
  p.remove(3);
  EXPECT_FALSE(p.contains(3));
  EXPECT_TRUE(p.contains(0));
  EXPECT_EQ(p.first_index_for_length(5), 1u);  // 7 lies beyond a 5-character keyword
}

std::vector<int> parse_all(const char* text) {
  std::vector<int> out;
  Key_Position_Parser parser(text);
  // The parser yields one-based values and "$" as -1; stopping after ERROR_VALUE makes an error
  // the final element.
  for (int v; (v = parser.next()) != POSITIONS_END;) {
    out.push_back(v);
    if (v == Key_Position_Parser::ERROR_VALUE) break;
  }
  return out;
}

TEST(KwhashPositions, ParserItems) {
  const int E = Key_Position_Parser::ERROR_VALUE;
  EXPECT_EQ(parse_all("1,2,3,5,$"), (std::vector<int>{1, 2, 3, 5, -1}));
  EXPECT_EQ(parse_all("2-4"), (std::vector<int>{2, 3, 4}));
  // An empty item between commas is skipped, while "3-3", 0, 256 and a blank separator are errors;
  // "1-255" expands to 255 values.
  EXPECT_EQ(parse_all("1,,2"), (std::vector<int>{1, 2}));
  EXPECT_EQ(parse_all("3-3"), (std::vector<int>{E}));
  EXPECT_EQ(parse_all("0"), (std::vector<int>{E}));
  EXPECT_EQ(parse_all("256"), (std::vector<int>{E}));
  EXPECT_EQ(parse_all("1 2"), (std::vector<int>{1, E}));
  EXPECT_EQ(parse_all("1-255").size(), 255u);
}

TEST(KwhashKeywords, SelectedCharacters) {
  // Length 2 with positions 1, 3 and the last character: the first and the last byte.
  KeywordExt ab("ab", 2, "", 1);
  // Positions are visited largest first: 2 lies beyond the two characters and is skipped, 0 gives
  // 'a' and the last-character position gives 'b'.
  ab.select_chars_tuple(make_positions({0, 2, LAST_CHAR_POSITION}), nullptr);
  EXPECT_EQ(ab._selchars, (std::vector<unsigned int>{'a', 'b'}));

  Positions all;
  all.set_use_all();
  KeywordExt cab("cab", 3, "", 1);
  // Of the 255 "all" positions only 2, 1 and 0 fall inside "cab", giving 'b', 'a', 'c' in that
  // order; the multiset form then sorts them to 'a', 'b', 'c'.
  cab.select_chars_tuple(all, nullptr);
  EXPECT_EQ(cab._selchars, (std::vector<unsigned int>{'b', 'a', 'c'}));
  cab.select_chars_multiset(all, nullptr, nullptr);
  EXPECT_EQ(cab._selchars, (std::vector<unsigned int>{'a', 'b', 'c'}));

  // Increments may push a value past 255.
  const char high[] = "\xc8";
  KeywordExt h(high, 1, "", 1);
  unsigned int inc[1] = {100};
  h.select_chars_multiset(make_positions({0}), nullptr, inc);
  // The values are unsigned int, so the byte plus the increment 100 gives 300 without wrapping.
  EXPECT_EQ(h._selchars, (std::vector<unsigned int>{300}));

  // A keyword of 300 characters with "all" positions uses its first 255.
  std::string long_text(300, 'x');
  KeywordExt lk(long_text.c_str(), 300, "", 1);
  lk.select_chars_tuple(all, nullptr);
  // One character is selected for each of the 255 "all" positions; the last 45 characters are
  // never looked at.
  EXPECT_EQ(lk._selchars.size(), 255u);
}

TEST(KwhashKeywords, SortByHashValue) {
  // An empty list sorts to an empty list.
  EXPECT_EQ(sort_list(nullptr, hash_value_less), nullptr);
  Keyword_Factory<KeywordExt> factory;
  KeywordExt_List_Pool pool;
  KeywordExt_List* head = nullptr;
  // tail always points at the link to fill next, so appending needs no special case for the head.
  KeywordExt_List** tail = &head;
  for (int v : {5, 3, 9, 1, 7, 2, 8}) {
    KeywordExt* k = factory.create_keyword("k", 1, "", 1);
    // A freshly created keyword has no final index yet, shown as -1.
    EXPECT_EQ(k->_final_index, -1);
    k->_hash_value = v;
    *tail = pool.make(k);
    tail = &(*tail)->_next;
  }
  // sort_list returns the new head, which is why the result is assigned back; hash_value_less
  // orders the keywords ascending.
  head = sort_list(head, hash_value_less);
  std::vector<int> got;
  for (KeywordExt_List* l = head; l; l = l->_next) got.push_back(l->_keyword->_hash_value);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 5, 7, 8, 9}));
}

TEST(KwhashContainers, HashTableSizeAndEquality) {
  // These are observed sizes for the arguments 0, 1, 2 and 7: 1, 8, 16 and 64.
  EXPECT_EQ(Hash_Table(0, false).size(), 1u);
  EXPECT_EQ(Hash_Table(1, false).size(), 8u);
  EXPECT_EQ(Hash_Table(2, false).size(), 16u);
  EXPECT_EQ(Hash_Table(7, false).size(), 64u);

  KeywordExt a("ab", 2, "", 1), b("abc", 3, "", 2);
  a._selchars = {'a'};
  b._selchars = {'a'};
  Hash_Table ignoring(2, true);
  EXPECT_EQ(ignoring.find_or_insert(&a), nullptr);
  // With the second argument true, the lengths 2 and 3 are ignored, so b equals a by their shared
  // selected characters and find_or_insert returns the earlier entry; it returns nullptr when it
  // inserts.
  EXPECT_EQ(ignoring.find_or_insert(&b), &a);
  Hash_Table by_length(2, false);
  EXPECT_EQ(by_length.find_or_insert(&a), nullptr);
  // With lengths compared, a and b differ and both are inserted.
  EXPECT_EQ(by_length.find_or_insert(&b), nullptr);
}

TEST(KwhashContainers, BoolArrayClearsByIteration) {
  Bool_Array b(10);
  EXPECT_FALSE(b.test_and_set(3));
  EXPECT_TRUE(b.test_and_set(3));
  b.clear_all();
  EXPECT_FALSE(b.test_and_set(3));
  // clear_all advances an iteration counter instead of touching storage: 254 clears in all reach
  // 255, so each clear adds one from a start of 1.
  for (int i = 0; i < 253; ++i) b.clear_all();
  EXPECT_EQ(b.iteration(), 255u);
  EXPECT_FALSE(b.test_and_set(4));
  b.clear_all();
  // Past 255 the counter wraps to 1.
  EXPECT_EQ(b.iteration(), 1u);
  EXPECT_FALSE(b.test_and_set(4));  // the storage was really cleared
}

TEST(KwhashOutputHelpers, SmallestUnsignedType) {
  // The thresholds are exactly 255 and 65535, the largest values of 8- and 16-bit unsigned types.
  EXPECT_STREQ(smallest_unsigned_type(255), "unsigned char");
  EXPECT_STREQ(smallest_unsigned_type(256), "unsigned short");
  EXPECT_STREQ(smallest_unsigned_type(65535), "unsigned short");
  EXPECT_STREQ(smallest_unsigned_type(65536), "unsigned int");
}

// ---- behaviour through the program -------------------------------------------------------

std::string kw_generate(const std::vector<std::string>& args, const std::string& input, std::string* err = nullptr) {
  plat_run_result r = kwtest::kwhash(args, {}, input);
  // EXPECT_EQ does not stop the test, so the output is still returned after a failed run; stderr
  // is copied only when ERR is given.
  EXPECT_EQ(r.status, 0) << r.err;
  if (err) *err = r.err;
  return r.out;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(KwhashSearch, PermutedPairTakesTheFirstPosition) {
  // Position 1 is enough to tell "ab" from "ba".
  std::string out = kw_generate({}, "ab\nba\n");
  EXPECT_TRUE(contains(out, "/* Computed positions: -k'1' */\n")) << out;
}

TEST(KwhashSearch, IncrementSeparatesPermutations) {
  std::string err;
  // At positions 2 and 3 both keywords hold the same characters, b and c, only swapped, so no
  // choice of positions separates them; an increment of 1 on position 3 does.
  std::string out = kw_generate({"-k", "2,3", "-d"}, "abc\nacb\n", &err);
  EXPECT_TRUE(contains(err, "\nComputed alpha increments: 3:+1\n")) << err;
  // Position 3 appears as str[2] because the generated code indexes from zero.
  EXPECT_TRUE(contains(out, "asso_values[(unsigned char)str[2]+1]")) << out;
  EXPECT_FALSE(contains(out, "Computed positions"));
  std::string cxx = kw_generate({"-k", "2,3", "-L", "C++"}, "abc\nacb\n");
  EXPECT_TRUE(contains(cxx, "asso_values[static_cast<unsigned char>(str[2]+1)]")) << cxx;
}

TEST(KwhashSearch, ValueRangeFollowsTheSizeMultiple) {
  const std::string eight = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\n";
  std::string err;
  kw_generate({"-d"}, eight, &err);
  // Eight keywords give a maximum of 16 with the default size multiple and 8 with a multiple of
  // 1/2.
  EXPECT_TRUE(contains(err, "maximum associated value is 16\n")) << err;
  kw_generate({"-d", "-s", "1/2"}, eight, &err);
  EXPECT_TRUE(contains(err, "maximum associated value is 8\n")) << err;
}

TEST(KwhashSearch, RandomSearchGrowsAnOverfullRange) {
  // Forty keywords cannot get distinct values from a range of 2; the random search must
  // widen the range as the systematic one does instead of trying forever.
  std::string input;
  for (const std::string& w : kwtest::read_lines(kwtest::data_path("c-keywords.txt"))) input += w + "\n";
  // timeout ends a run that never finishes after 60 seconds, turning it into a nonzero status
  // rather than a hung test.
  plat_run_result r =
      plat_run({"timeout", "60", testkit::bin_path("kwhash"), "-d", "-r", "-s", "0.01"}, {}, input);
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_TRUE(contains(r.err, "maximum associated value is 2\n"));
  int sizes = 0;  // the first line comes from the preparation, every further one from a growth
  // pos is advanced past each match so the same line is not counted twice.
  for (std::size_t pos = 0; (pos = r.err.find("\nbool array size = ", pos)) != std::string::npos; ++pos) ++sizes;
  EXPECT_GE(sizes, 2) << "the range never grew";
  EXPECT_TRUE(contains(r.out, "in_word_set"));
}

TEST(KwhashSearch, DebugAndPlainRunsFindTheSameValues) {
  // The plain run takes shortcuts in the collision check; the values must not change.
  std::string input;
  for (const std::string& w : kwtest::read_lines(kwtest::data_path("verilog-keywords.txt"))) input += w + "\n";
  auto table = [](const std::string& out) {
    std::size_t a = out.find("asso_values[] =");
    return out.substr(a, out.find("};", a) - a);
  };
  std::string err;
  std::string plain = kw_generate({}, input);
  std::string debug = kw_generate({"-d"}, input, &err);
  EXPECT_EQ(table(plain), table(debug));
  EXPECT_TRUE(contains(err, "\ndumping boolean array information\nsize = ")) << err.substr(0, 500);
}

TEST(KwhashSearch, MultipleIterationsIgnoreStartingValues) {
  const std::string words = "alpha\nbeta\ngamma\ndelta\nepsilon\nzeta\neta\ntheta\n";
  // The comparison starts after the header comment containing "Command-line", since the command
  // lines of the two runs differ.
  auto body = [](const std::string& s) { return s.substr(s.find("*/\n", s.find("Command-line"))); };
  std::string a = kw_generate({"-m", "4"}, words);
  // With -m, the values given by -i and -j must leave the generated code unchanged.
  std::string b = kw_generate({"-m", "4", "-i", "3", "-j", "7"}, words);
  EXPECT_EQ(body(a), body(b));
}

TEST(KwhashHashFunction, SingleKeywordHasNoPositions) {
  std::string out = kw_generate({}, "hello\n");
  EXPECT_TRUE(contains(out, "/* Computed positions: -k'' */\n")) << out;
  // With a single keyword, hash ignores both arguments and returns 0; the (void) casts and
  // ARGSUSED keep compilers and lint quiet about the unused parameters.
  EXPECT_TRUE(contains(out, "/*ARGSUSED*/\nstatic unsigned int\nhash (register const char *str, register size_t len)\n{\n"
                            "  (void) str;\n  (void) len;\n  return 0;\n}\n"))
      << out;
}

TEST(KwhashHashFunction, FirstAndLastCharacter) {
  std::string out = kw_generate({"-k", "1,$"}, "a\nbb\nccc\ndd\n");
  EXPECT_TRUE(contains(
      out, "  return len + asso_values[(unsigned char)str[len - 1]] + asso_values[(unsigned char)str[0]];\n"))
      << out;
}

TEST(KwhashHashFunction, NoLengthWithShortPositions) {
  // With -n the length is left out of the sum, so len is unused and gets the same (void)
  // treatment.
  std::string out = kw_generate({"-n", "-k", "1,3"}, "abc\nbcd\ncde\nxyzw\n");
  EXPECT_TRUE(contains(out, "  return asso_values[(unsigned char)str[2]] + asso_values[(unsigned char)str[0]];\n"))
      << out;
  EXPECT_TRUE(contains(out, "/*ARGSUSED*/\n"));
  EXPECT_TRUE(contains(out, "  (void) len;\n"));
}

TEST(KwhashHashFunction, PositionsBeyondEveryKeyword) {
  std::string out = kw_generate({"-k", "10"}, "a\nbb\nccc\n");
  EXPECT_TRUE(contains(out, "asso_values[] =")) << out;
  // When no position falls inside any keyword, the table is still emitted, but hash returns only
  // len.
  EXPECT_TRUE(contains(out, "    };\n  return len;\n}\n")) << out;
}

TEST(KwhashOutput, UnprintableBytesAreOctalEscapes) {
  // The input line is a quoted keyword with \t, \" and \310 escapes; the output shows the tab as
  // the octal \011 and keeps \" as it is.
  std::string out = kw_generate({"-l"}, "\"\\t\\\"\\310\"\nplain\n");
  EXPECT_TRUE(contains(out, "\"\\011\\\"\\310\"")) << out;
}

TEST(KwhashOutput, KRCHasNoConst) {
  std::string out = kw_generate({"-L", "KR-C", "-C", "--ignore-case", "-S", "1"}, "alpha\nbeta\ngamma\n");
  EXPECT_FALSE(contains(out, "const")) << out;
  // The K&R output has no const, contains an "error" line, and declares its parameters in the old
  // style after the parameter list.
  EXPECT_TRUE(contains(out, "\nerror \"kwhash generated tables")) << out;
  EXPECT_TRUE(contains(out, "(str, len)\n     register char *str;\n     register size_t len;\n"));
  EXPECT_TRUE(contains(out, "(s1, s2)\n     register char *s1;\n     register char *s2;\n"));
}

TEST(KwhashOutput, DowncaseTableRows) {
  std::string out = kw_generate({"--ignore-case"}, "alpha\nbeta\n");
  std::size_t start = out.find("kwhash_downcase[256] =\n  {");
  ASSERT_NE(start, std::string::npos) << out;
  std::size_t end = out.find("\n  };", start);
  std::string table = out.substr(start, end - start);
  int rows = 0;
  for (char ch : table) rows += ch == '\n';
  // Counting newlines from the table's start finds one before "{" and one before each row, hence
  // rows - 1: 256 values at 15 per row fill 17 rows, with 255 left alone on the last.
  EXPECT_EQ(rows - 1, 18);  // 17 rows of 15 values and one with the value for 255
  // The row holding 60 to 64 continues with 97, showing that 'A' (65) maps to 'a'.
  EXPECT_TRUE(contains(table, "\n     60,  61,  62,  63,  64,  97,")) << table;
  EXPECT_TRUE(contains(table, "\n    255")) << table;
}

// ---- input file details -------------------------------------------------------------------

TEST(KwhashInput, CrLfReadsLikeLf) {
  std::string lf = kw_generate({}, "%{\n#include <stdio.h>\n%}\n%%\nalpha\nbeta\n%%\nint x;\n");
  std::string crlf = kw_generate({}, "%{\r\n#include <stdio.h>\r\n%}\r\n%%\r\nalpha\r\nbeta\r\n%%\r\nint x;\r\n");
  // Identical output shows that each CR before a LF is dropped everywhere, in the declarations,
  // the keywords and the trailing code.
  EXPECT_EQ(crlf, lf);
}

TEST(KwhashInput, KeywordsBeforeSingleSeparatorAndTrailingCode) {
  // Without a leading "%%" section, the lines before the single "%%" are keywords, and the lines
  // after it are copied to the end of the output.
  std::string out = kw_generate({}, "alpha\n beta\n%%\nint trailing_code;\n");
  EXPECT_TRUE(contains(out, "\" beta\"")) << out;  // leading blanks stay part of the keyword
  EXPECT_TRUE(contains(out, "#define TOTAL_KEYWORDS 2\n"));
  const std::string tail = "}\n\nint trailing_code;\n";  // the function's end, then the code as given
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
}

TEST(KwhashInput, StructTagAndSemicolon) {
  std::string out = kw_generate({"-t"}, "/* the type */\nstruct foo {\n  const char *name;\n}\n%%\nalpha\nbeta\n");
  // The struct declaration given without a closing semicolon gets one added, and the lookup then
  // returns a pointer to that struct.
  EXPECT_TRUE(contains(out, "struct foo {\n  const char *name;\n};\n")) << out;
  EXPECT_TRUE(contains(out, "\nstruct foo *\nin_word_set (")) << out;
}

TEST(KwhashInput, OptionsAndDirectivesPrecedence) {
  const std::string input =
      "%define slot-name first\n%define slot-name second\n%define hash-function-name   \n"
      "%language=C\n%language=KR-C\n%define lookup-function-name from_file\n%%\nalpha\nbeta\n";
  std::string err;
  // For a repeated %define or %language the first one wins, a blank value gives an empty name, and
  // -N on the command line overrides the file's lookup function name.
  std::string out = kw_generate({"-d", "-N", "from_command_line"}, input, &err);
  EXPECT_TRUE(contains(err, "\nslot name = first\n")) << err;
  EXPECT_TRUE(contains(err, "\nhash function name = \n")) << err;
  EXPECT_TRUE(contains(err, "\nlookup function name = from_command_line\n")) << err;
  EXPECT_EQ(out.rfind("/* C code produced by kwhash", 0), 0u) << out;
  // -L on the command line wins over %language in the file.
  std::string cmd = kw_generate({"-L", "C++"}, "%language=KR-C\n%%\nalpha\nbeta\n");
  EXPECT_EQ(cmd.rfind("/* C++ code produced by kwhash", 0), 0u);
}

TEST(KwhashInput, UnderscoreNamesAndDelimiters) {
  std::string err;
  // The underscore spellings %struct_type and slot_name are accepted like their hyphenated forms,
  // and %delimiters sets ';' as the field separator.
  kw_generate({"-d"}, "%struct_type\n%delimiters=;\n%define slot_name key\nstruct s { const char *key; };\n%%\na;1\nb;2\n",
           &err);
  EXPECT_TRUE(contains(err, "TYPE is........: enabled")) << err;
  EXPECT_TRUE(contains(err, "\ndelimiters = ;\n")) << err;
  EXPECT_TRUE(contains(err, "\nslot name = key\n")) << err;
}

TEST(KwhashInput, EscapesKeepTheLowByte) {
  // \400 is 256: a warning and the byte 0; \x without digits also gives 0.
  std::string out = kw_generate({"-l"}, "\"a\\400\"\n\"b\\x\"\nc\n");
  EXPECT_TRUE(contains(out, "\"a\\000\"")) << out;
  EXPECT_TRUE(contains(out, "\"b\\000\"")) << out;
}

}  // namespace
}  // namespace kwhash
