/*
 * Table-driven tests for the tokenizers, each case fixing the tokens a function yields or where it
 * leaves the cursor on a given line. all_tokens drives any char* (*)(char**) tokenizer over a copy
 * of the line until it returns null. It records an empty token as <empty> so that it differs from
 * no token, and frees each token with tfree. The cases cover blank and comma splitting,
 * parentheses, brace groups, v/i probe expressions, the bounded scans of get_token_until and the
 * paren skippers with their return codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc.h"
#include "tokens.h"

namespace {

using TokenFn = char* (*)(char**);

// All tokens a tokenizer yields from LINE, "<empty>" for an empty one, until null.
std::vector<std::string> all_tokens(TokenFn fn, const char* line) {
  std::string buf = line;
  char* cur = buf.data();
  std::vector<std::string> out;
  // At most 50 calls, so a tokenizer that keeps returning empty tokens without moving cannot hang
  // the test.
  for (int guard = 0; guard < 50; ++guard) {
    char* t = fn(&cur);
    if (!t) break;
    out.push_back(*t ? t : "<empty>");
    tfree(t);
  }
  return out;
}

using V = std::vector<std::string>;

// The cases pin the splitting rules. get_token ends a token at any blank, even inside parentheses,
// so f(a, b) splits after the comma, and a leading comma yields one empty token. get_vi_token
// drops blanks inside v(...) and returns null at the first word not starting with v or i.
TEST(Tokens, TokenizerTable) {
  struct Case {
    TokenFn fn;
    const char* name;
    const char* line;
    V want;
  } cases[] = {
      {get_token, "get_token", "  rload  in,out , gnd", {"rload", "in", "out", "gnd"}},
      {get_token, "get_token", "f(a, b) x", {"f(a,", "b)", "x"}},
      {get_token, "get_token", ",x", {"<empty>", "x"}},
      {get_token, "get_token", "v(a,b) 1", {"v(a,b)", "1"}},
      {get_token, "get_token", "   ", {}},
      {get_token_sep, "get_token_sep", "(a, b)c", {"a", "b", "c"}},
      {get_token_nopar, "get_token_nopar", "a,b c", {"a,b", "c"}},
      {get_token_braces, "get_token_braces", "r1 a{b c,d}e x", {"r1", "a{b c,d}e", "x"}},
      {get_token_braces, "get_token_braces", "{x y", {"{x", "y"}},
      {get_vi_token, "get_vi_token", "= v( out , 0 ) , i(vdd)", {"v(out,0)", "i(vdd)"}},
      {get_vi_token, "get_vi_token", "vx i", {"vx", "i"}},
      {get_vi_token, "get_vi_token", "  x(1)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(all_tokens(c.fn, c.line), c.want) << c.name << " on \"" << c.line << "\"";
}

// A null cursor or a null line gives null; a blank line gives null and leaves the cursor on the
// terminator.
TEST(Tokens, NullCursorAndBlankLine) {
  char* null_line = nullptr;
  EXPECT_EQ(get_token(&null_line), nullptr);
  EXPECT_EQ(get_token(static_cast<char**>(nullptr)), nullptr);
  std::string blank = "  \t ";
  char* cur = blank.data();
  EXPECT_EQ(get_token(&cur), nullptr);
  EXPECT_EQ(*cur, '\0');
}

TEST(Tokens, DelimStopsAtDelimiter) {
  std::string line = "  ab(c)";
  char* cur = line.data();
  char* t = get_token_delim(&cur);
  EXPECT_STREQ(t, "ab");
  tfree(t);
  EXPECT_EQ(*cur, '(');
  t = get_token_delim(&cur);  // a delimiter right at the cursor: empty token, cursor stays
  EXPECT_STREQ(t, "");
  tfree(t);
  EXPECT_EQ(*cur, '(');
  char* start;
  char* end;
  ++cur;
  // token_bounds reports the range without copying; the cursor stops on the closing parenthesis
  // because ')' is a delimiter.
  token_bounds(&cur, &start, &end);
  EXPECT_EQ(std::string(start, end), "c");
  EXPECT_EQ(*cur, ')');
}

TEST(Tokens, NextTokenPointers) {
  char line[] = "abc, def(x) g";
  // next_token copies nothing: it returns a pointer past the token and the blanks and commas after
  // it.
  char* p = next_token(line);
  EXPECT_STREQ(p, "def(x) g");
  p = next_token(p);
  EXPECT_STREQ(p, "g");
  char line2[] = "abc( def ) g";
  // next_token_delim also treats parentheses as separators, so it skips the whole run of blanks
  // and brackets after the word.
  p = next_token_delim(line2);
  EXPECT_STREQ(p, "def ) g");
  p = next_token_delim(p);
  EXPECT_STREQ(p, "g");
}

TEST(Tokens, UntilNestedAndPlain) {
  struct Case {
    const char* line;
    char c;
    bool inclusive, nested;
    const char* want;  // null: no token
    const char* rest;  // what the cursor points at afterwards
  } cases[] = {
      {"{a {b}} rest", '}', false, true, "{a {b}", "} rest"},
      {"{a {b}} rest", '}', true, true, "{a {b}}", "rest"},
      {"abc", '=', false, false, nullptr, ""},
      {"  k=v", '=', false, false, "k", "=v"},
      {"=v", '=', false, false, "", "=v"},
      {"f(a(b)) z", ')', true, true, "f(a(b))", "z"},
      {"f(a(b) z", ')', true, true, nullptr, ""},
      {"a } b", '}', true, true, nullptr, ""},
  };
  // A null want means the call fails, and the cursor must then sit at the end of the line; the
  // last case fails because no opening brace precedes the closing one.
  for (const auto& c : cases) {
    std::string buf = c.line;
    char* cur = buf.data();
    char* t = get_token_until(&cur, c.c, c.inclusive, c.nested);
    if (c.want) {
      ASSERT_NE(t, nullptr) << c.line;
      EXPECT_STREQ(t, c.want) << c.line;
    } else {
      EXPECT_EQ(t, nullptr) << c.line << " gave " << (t ? t : "");
    }
    EXPECT_STREQ(cur, c.rest) << c.line;
    tfree(t);
  }
}

TEST(Tokens, SkipParensAndStrip) {
  struct Case {
    int (*fn)(char**);
    const char* line;
    int rc;
    const char* rest;
  } cases[] = {
      {skip_past_lparen, "abc", 1, ""},
      {skip_past_lparen, "f(", -1, ""},
      {skip_past_lparen, "f(x)", 0, "x)"},
      {skip_past_rparen, "f(x) y", 0, " y"},
      {skip_past_rparen, "f(x)", -1, ""},
  };
  // The skippers return 1 when the character is absent and -1 when it is the last character,
  // moving the cursor to the end; otherwise they return 0 with the cursor just past it.
  for (const auto& c : cases) {
    std::string buf = c.line;
    char* cur = buf.data();
    EXPECT_EQ(c.fn(&cur), c.rc) << c.line;
    EXPECT_STREQ(cur, c.rest) << c.line;
  }
  char* s = strip_spaces_in_parens("   v( a , b ) + x");
  EXPECT_STREQ(s, "v(a,b) + x");
  tfree(s);
  s = strip_spaces_in_parens("f( (a b) c )");  // the first ')' ends the region
  EXPECT_STREQ(s, "f((ab) c )");
  tfree(s);
}

}  // namespace
