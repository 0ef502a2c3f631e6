// The qvx file scanner: token kinds at and after the start of a line, vector and number
// forms, strings with escapes, comments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer.h"

namespace {

// Runs the lexer until END; the END token itself is never kept, so the size checks in each test
// count only real tokens.
std::vector<qvx_token> scan(const std::string& text) {
  qvx_lexer lex(text);
  std::vector<qvx_token> toks;
  for (;;) {
    qvx_token t = lex.next();
    if (t.kind == qvx_token::END) break;
    toks.push_back(t);
  }
  return toks;
}

TEST(Lexer, LabelsOnlyAtTheStartOfALine) {
  // A label is recognised only in the first column; the same text after leading spaces comes back
  // as a KEYWORD with its text unchanged.
  auto t = scan(".net/2s\n  .net/2s");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, qvx_token::LABEL);
  EXPECT_EQ(t[1].kind, qvx_token::KEYWORD);
  EXPECT_EQ(t[1].text, ".net/2s");
  // Mid-line the colon is a CHAR of its own with the name as a separate token, while at the start
  // of a line the whole thing is one HEADER.
  t = scan("x :vpi_module\n:vpi_module");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].kind, qvx_token::CHAR);
  EXPECT_EQ(t[3].kind, qvx_token::HEADER);
}

TEST(Lexer, SymbolsAndInstructions) {
  // Commas inside angle brackets stay in one SYMBOL token, '%' names are INSTR, and a lone '-'
  // after '-debug' is a CHAR.
  auto t = scan("x C4<01zx> Cr<m1g1000> S<3,vec4,s8> %vpi_callx %add .scopes -debug -");
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[1].kind, qvx_token::SYMBOL);
  EXPECT_EQ(t[1].text, "C4<01zx>");
  EXPECT_EQ(t[2].text, "Cr<m1g1000>");
  EXPECT_EQ(t[3].text, "S<3,vec4,s8>");
  EXPECT_EQ(t[4].kind, qvx_token::INSTR);
  EXPECT_EQ(t[4].text, "%vpi_callx");
  EXPECT_EQ(t[5].kind, qvx_token::INSTR);
  EXPECT_EQ(t[6].kind, qvx_token::SYMBOL);
  EXPECT_EQ(t[7].kind, qvx_token::KEYWORD);
  EXPECT_EQ(t[8].kind, qvx_token::CHAR);
}

TEST(Lexer, VectorsAndNumbers) {
  // Digits are zero-filled or cut from the low end to the width, 's' marks a signed vector, a
  // leading 0 reads octal (010 is 8), 0x reads hex, and 09 is expected to give 0.
  auto t = scan("x 8'b101 4'b111111 4'sb1 010 0x1F 09");
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[1].width, 8u);
  EXPECT_EQ(t[1].text, "00000101");
  EXPECT_EQ(t[2].text, "1111");
  EXPECT_EQ(t[3].text, "s0001");
  EXPECT_EQ(t[4].number, 8u);
  EXPECT_EQ(t[5].number, 31u);
  EXPECT_EQ(t[6].number, 0u);
}

TEST(Lexer, StringsCommentsAndLines) {
  auto t = scan("x \"a\\\"b\\\\c\\td\" ; trailing text\n# comment\n  y");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].kind, qvx_token::STRING);
  EXPECT_EQ(t[1].text, "a\"b\\c\\td");
  EXPECT_EQ(t[2].ch, ';');
  EXPECT_EQ(t[3].text, "y");
  EXPECT_EQ(t[3].line, 3u);
}

}  // namespace
