// Internals of modgen: the list reader, path building, literal escaping and the
// interface reader's table.

#include <gtest/gtest.h>

#include "modgen.h"
#include "platform.h"
#include "testkit.h"

namespace {

std::vector<std::string> tokens_of(const std::string& content, std::size_t buffer = 0) {
  testkit::TempDir dir;
  const std::string path = dir.write("l.lst", content);
  mg_list_reader* r = list_reader_open(path.c_str(), buffer);
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // returning void. If opening fails, the loop and close below still run on a null reader.
  EXPECT_NE(r, nullptr);
  std::vector<std::string> out;
  int kind;
  mg_list_value v;
  while (list_reader_next(r, 0, nullptr, &kind, &v) == 0) out.emplace_back(v.str.text, v.str.length);
  EXPECT_EQ(list_reader_close(r), 0);
  return out;
}

// Tokens are whitespace-separated. A '#' ends the line's tokens even when it is glued to a word,
// so "dir#x y" yields only "dir".
TEST(ModgenListReader, TokenRules) {
  EXPECT_EQ(tokens_of("dir # comment\nnext"), (std::vector<std::string>{"dir", "next"}));
  EXPECT_EQ(tokens_of("dir#x y\nz"), (std::vector<std::string>{"dir", "z"}));
  // A line starting with '*' yields no tokens, and tab, CR, vertical tab and form feed all
  // separate tokens.
  EXPECT_EQ(tokens_of("* all\n\t a\r\n\vb\f"), (std::vector<std::string>{"a", "b"}));
  // Inside double quotes, '#' and '*' are plain text and a backslash keeps a quote character in
  // the token.
  EXPECT_EQ(tokens_of("\"x\\\"y\" \"# not *\""), (std::vector<std::string>{"x\"y", "# not *"}));
  // A quote left open at end of file still yields its text as a token.
  EXPECT_EQ(tokens_of("\"unterminated"), (std::vector<std::string>{"unterminated"}));
  const std::string longtok(50000, 'a');
  // A 50000-character token is returned whole even with a 16-byte buffer.
  EXPECT_EQ(tokens_of(longtok + " b", 16), (std::vector<std::string>{longtok, "b"}));
}

TEST(ModgenListReader, ValueKinds) {
  testkit::TempDir dir;
  const std::string path = dir.write("l.lst", "12 -3 2.5 x 99999999999999999999999");
  mg_list_reader* r = list_reader_open(path.c_str(), 0);
  // The count argument of list_reader_next says how many entries of kinds are tried. With count 3
  // the trailing 0 is never consulted.
  const int kinds[] = {1, 2, 3, 0};
  int kind;
  mg_list_value v;
  // With kinds 1, 2, 3 tried: "12" matches kind 1, "-3" kind 2 and "2.5" kind 3. "x" fits none and
  // comes back as kind 0.
  ASSERT_EQ(list_reader_next(r, 3, kinds, &kind, &v), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(v.uvalue, 12u);
  ASSERT_EQ(list_reader_next(r, 3, kinds, &kind, &v), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(v.ivalue, -3);
  ASSERT_EQ(list_reader_next(r, 3, kinds, &kind, &v), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(v.rvalue, 2.5);
  ASSERT_EQ(list_reader_next(r, 3, kinds, &kind, &v), 0);
  EXPECT_EQ(kind, 0);
  // Only the two integer kinds are tried here, and the 23-digit number overflows both.
  ASSERT_EQ(list_reader_next(r, 2, kinds, &kind, &v), 0);
  EXPECT_EQ(kind, 0);  // out of range for both integer kinds
  // Returns 1 once the input is used up.
  EXPECT_EQ(list_reader_next(r, 3, kinds, &kind, &v), 1);
  EXPECT_EQ(list_reader_close(r), 0);
  EXPECT_EQ(list_reader_close(nullptr), 0);
}

TEST(ModgenPath, BuildPath) {
  plat_setenv("MODGEN_IDIR", "in");
  // A variable that is set but empty still counts as set. Writes then get "/" prefixed, as the "w"
  // and "a" checks show.
  plat_setenv("MODGEN_ODIR", "");
  EXPECT_EQ(build_path("a.ifs", "r"), "in/a.ifs");
  EXPECT_EQ(build_path("/abs/a.ifs", "r"), "/abs/a.ifs");
  EXPECT_EQ(build_path("a.c", "w"), "/a.c");
  EXPECT_EQ(build_path("a.c", "a"), "/a.c");
  // Passing nullptr unsets the variables, so names then come back unchanged.
  plat_setenv("MODGEN_IDIR", nullptr);
  plat_setenv("MODGEN_ODIR", nullptr);
  EXPECT_EQ(build_path("a.ifs", "r"), "a.ifs");
  EXPECT_EQ(build_path("a.c", "w"), "a.c");
}

TEST(ModgenEscape, CLiterals) {
  EXPECT_EQ(mg_c_escape("plain text"), "plain text");
  EXPECT_EQ(mg_c_escape("a\"b\\c\nd\te"), "a\\\"b\\\\c\\nd\\te");
  EXPECT_EQ(mg_c_escape("?" "?="), "?\\?=");
  // Control bytes become three-digit octal escapes: 0x01 gives \001.
  EXPECT_EQ(mg_c_escape(std::string("\x01x", 2)), "\\001x");
}

TEST(ModgenIfsReader, TableContents) {
  testkit::TempDir dir;
  // Two PORT_TABLE sections each add ports, giving a, b and c (num_conn 3). Parameter p's
  // Vector_Bounds "b" refers to port b, which is index 1.
  const std::string path = dir.write(
      "m.ifs",
      "NAME_TABLE:\nC_Function_Name: cm_m\nSpice_Model_Name: m\n"
      "PORT_TABLE:\nPort_Name: a b\nDirection: in inout\nAllowed_Types: [v vd] [g, gd]\n"
      "Default_Type: v gd\nVector: no yes\nVector_Bounds: - [1, 5]\n"
      "PORT_TABLE:\nPort_Name: c\nAllowed_Types: [udt]\nDefault_Type: udt\n"
      "PARAMETER_TABLE:\nParameter_Name: p q\nData_Type: real complex\nLimits: [0 10] -\n"
      "Default_Value: 1 <1.5 -2.0>\nVector: yes no\nVector_Bounds: b -\n");
  ifs_table t;
  ASSERT_EQ(read_ifs(path, false, &t), 0);
  EXPECT_EQ(t.function_name, "cm_m");
  EXPECT_EQ(t.model_name, "m");
  ASSERT_EQ(t.num_conn, 3);
  EXPECT_EQ(t.conn[1].direction, MG_DIR_INOUT);
  EXPECT_EQ(t.conn[1].allowed_type, (std::vector<int>{MG_PORT_G, MG_PORT_GD}));
  EXPECT_TRUE(t.conn[1].has_lower_bound);
  EXPECT_EQ(t.conn[1].lower_bound, 1);
  EXPECT_EQ(t.conn[1].upper_bound, 5);
  // "udt" is not a built-in type, so it maps to MG_PORT_USER and keeps its text in
  // allowed_type_str.
  EXPECT_EQ(t.conn[2].default_port_type, MG_PORT_USER);
  EXPECT_EQ(t.conn[2].allowed_type_str[0], "udt");
  ASSERT_EQ(t.num_param, 2);
  EXPECT_EQ(t.param[0].lower_limit.kind, MODGEN_REAL);
  EXPECT_EQ(t.param[0].lower_limit.rvalue, 0.0);
  EXPECT_EQ(t.param[0].upper_limit.rvalue, 10.0);
  EXPECT_TRUE(t.param[0].has_conn_ref);
  EXPECT_EQ(t.param[0].conn_ref, 1);
  ASSERT_EQ(t.num_default(), 2);
  EXPECT_EQ(t.default_values[1].kind, MODGEN_COMPLEX);
  EXPECT_EQ(t.default_values[1].cvalue.imag, -2.0);
  free_ifs_table(&t);
  // free_ifs_table resets the counts as well as releasing the table.
  EXPECT_EQ(t.num_conn, 0);
}

TEST(ModgenIfsReader, NamesOnlyStopsAfterBothNames) {
  testkit::TempDir dir;
  // The names come in reverse order, followed by unparseable text. With names-only set, the read
  // stops once both names are known and never reaches that text.
  const std::string path =
      dir.write("m.ifs", "NAME_TABLE:\nSpice_Model_Name: m\nC_Function_Name: cm_m\n%%% garbage [[[ \"open");
  ifs_table t;
  EXPECT_EQ(read_ifs(path, true, &t), 0);
  EXPECT_EQ(t.model_name, "m");
  EXPECT_EQ(t.function_name, "cm_m");
}

}  // namespace
