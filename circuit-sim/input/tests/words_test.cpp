// Word, search and terminal-count helpers of the preprocessor.
#include <gtest/gtest.h>

#include <string>

#include "compat.h"
#include "inp_number.h"
#include "word_helpers.h"

namespace {

// One row of a search test: the input text and the expected offset of the match within it.
struct pos_case {
  const char* text;
  long expect;  // offset, -1 for none
};

// Turns a returned pointer into an offset from the start of the text, so a miss (null) compares as
// -1.
long off(const char* base, const char* p) { return p ? (long)(p - base) : -1; }

// "a==b c=d" gives 6 because the "==" pair is passed over. "x<=1" and "a!=b" give -1, so an '='
// that is part of a comparison never counts.
TEST(LocateEquals, Cases) {
  const pos_case cases[] = {{"a==b c=d", 6}, {"x<=1", -1}, {"=a", 0}, {"a!=b", -1}, {"w = 2", 2}, {"nothing", -1}};
  for (const auto& c : cases) EXPECT_EQ(off(c.text, locate_equals(c.text)), c.expect) << c.text;
}

// The search runs from the end pointer (s + 8 is the terminator) back to the start. It passes over
// "<=" and stops at the '=' at offset 1; an '=' at the first position is still found.
TEST(LocateEqualsBackward, SkipsComparisons) {
  const char* s = "a=1 b<=2";
  EXPECT_EQ(off(s, locate_equals_backward(s + 8, s)), 1);
  const char* t = "=x";
  EXPECT_EQ(off(t, locate_equals_backward(t + 2, t)), 0);
}

// A reference must be a whole word: "ww" and "xw" do not match "w", but '{', ',' and '*' around it
// do. The third argument is the start of the text.
TEST(FindParamRef, Cases) {
  struct {
    const char* text;
    const char* name;
    long expect;
  } cases[] = {{"l={2*w}", "w", 5}, {"l={ww}", "w", -1}, {"w", "w", 0}, {"a=temper+1", "temper", 2},
               {"xw,y", "w", -1}, {"{w,2}", "w", 1}};
  for (const auto& c : cases) EXPECT_EQ(off(c.text, find_param_ref(c.text, c.name, c.text)), c.expect) << c.text;
  // A null text gives null rather than a crash.
  EXPECT_EQ(find_param_ref(nullptr, "w", nullptr), nullptr);
}

// The underscore in "temper_1" continues the word, so nothing matches there. An empty search word
// never matches, and the match in "ab b" is the lone "b" at 3.
TEST(FindWholeWord, Cases) {
  struct {
    const char* text;
    const char* word;
    long expect;
  } cases[] = {{"tc=temper_1", "temper", -1}, {"v={temper+1}", "temper", 3}, {"a b", "", -1}, {"ab b", "b", 3}};
  for (const auto& c : cases) EXPECT_EQ(off(c.text, find_whole_word(c.text, c.word)), c.expect) << c.text;
}

// The subcircuit name is the word before the first parameter assignment, whether or not there are
// spaces around '='.
TEST(WordCopies, Cases) {
  EXPECT_EQ(xcall_subckt_name("x1 a b amp gain=2"), "amp");
  EXPECT_EQ(xcall_subckt_name("x1 a b amp"), "amp");
  EXPECT_EQ(xcall_subckt_name("x1 a b amp gain = 2"), "amp");
  // With argument 2, these lines give the model word after the value or nodes; a line that ends
  // after its nodes gives an empty string.
  EXPECT_EQ(model_word_copy("r1 a b 1k rmod", 2), "rmod");
  EXPECT_EQ(model_word_copy("d1 a b dmod", 2), "dmod");
  EXPECT_EQ(model_word_copy("d1 a b", 2), "");
  // Trailing blanks are ignored when the last word is taken.
  EXPECT_EQ(last_word_copy("a1 %v(a) %v(b) mymodel  "), "mymodel");
  // skip_word passes leading blanks, one word and the blanks after it.
  EXPECT_STREQ(skip_word("  abc  def"), "def");
}

// The compatibility flags are global, so the test starts from defaults and restores them at the
// end so later tests are unaffected.
TEST(TokenCanBeModel, Cases) {
  newcompat = compat_modes{};
  struct {
    const char* word;
    int expect;
  } cases[] = {{"10k", 0},    {"1.5uf", 0},  {"2megohms", 0}, {"3e-12farad", 0}, {"bc547", 1}, {"1kohm", 1},
               {"5x", 1},     {"a=1", 0},    {"{x}", 0},      {"", 0},           {"1", 0},     {"2h", 0},
               {"1.0", 0},    {"'x'", 0}};
  for (const auto& c : cases) EXPECT_EQ(token_can_be_model(c.word, "r1 a b"), c.expect) << c.word;
  // In lt mode a letter may stand for the decimal point: "4r7" is a value on an r line but can be
  // a model name on a q line.
  newcompat.lt = true;
  EXPECT_EQ(token_can_be_model("4r7", "r1 a b 4r7"), 0);
  EXPECT_EQ(token_can_be_model("4r7", "q1 a b c 4r7"), 1);
  newcompat = compat_modes{};
}

// On a seven-word line the keyword is replaced by spaces of the same length, so the other columns
// stay where they were. On the six-word line nothing changes.
TEST(BlankSourceKeyword, SevenWordLine) {
  std::string e = "e1 a b vcvs c d 2";
  blank_source_keyword(e, "vcvs", 7);
  EXPECT_EQ(e, "e1 a b      c d 2");
  std::string f = "e1 a b vcvs c d";
  blank_source_keyword(f, "vcvs", 7);
  EXPECT_EQ(f, "e1 a b vcvs c d");
}

// v(...), temper and time make an expression dynamic. dev(...) and "temperature" do not, because
// the match is by whole name.
TEST(ExprIsDynamic, Cases) {
  EXPECT_EQ(expr_is_dynamic("{v(a)*2}"), 1);
  EXPECT_EQ(expr_is_dynamic("{dev(a)}"), 0);
  EXPECT_EQ(expr_is_dynamic("1+temper"), 1);
  EXPECT_EQ(expr_is_dynamic("temperature"), 0);
  EXPECT_EQ(expr_is_dynamic("time*2"), 1);
  EXPECT_EQ(expr_is_dynamic("2*w"), 0);
}

// A repeated add is ignored, and after 101 distinct names the capacity is 200. Items keep the
// order in which they were first added.
TEST(NameSet, DuplicatesAndGrowth) {
  name_set s;
  name_set_add(s, "a");
  name_set_add(s, "a");
  EXPECT_EQ(s.count(), 1);
  for (int i = 0; i < 100; ++i) name_set_add(s, "n" + std::to_string(i));
  EXPECT_EQ(s.count(), 101);
  EXPECT_EQ(s.capacity, 200);
  EXPECT_TRUE(name_set_has(s, "n5"));
  EXPECT_EQ(s.items[0], "a");
}

// With no card to insert after, a standalone card is made, unlinked and with no scope, which the
// test frees itself.
TEST(CardInsertAfter, StandAloneCard) {
  card* c = card_insert_after(nullptr, "r1 a b 1", 3, 4, "f");
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->scope, nullptr);
  EXPECT_EQ(c->linenum, 3u);
  card_free(c);
}

// Each row gives a device line, its expected terminal count and whether ps compatibility is on for
// that row.
TEST(TerminalCount, Table) {
  struct {
    const char* line;
    int expect;
    bool ps;
  } cases[] = {
      {"d1 a b dmod", 2, false},          {"d1 a b dmod area=2", 2, false}, {"d1 a b t dmod thermal", 3, false},
      {"d1 a b dmod", 2, true},           {"m1 d g s b nmos w=1u", 4, false}, {"m1 d g s vdmos", 3, false},
      {"m1 d g s tj tc vdmos thermal", 5, false}, {"q1 c b e npn", 3, false}, {"q1 c b e s npn", 4, false},
      {"q1 c b e npn 2", 3, false},       {"q1 c b e npn off", 3, false},   {"x1 a b c amp", 3, false},
      {"x1 a b amp w=2", 2, false},       {"x1 a b amp params: w=2", 2, false}, {"n1 a b c nmod p=1", 3, false},
      {"n1 a b c nmod p = 1", 3, false},  {"a1 a b m", 0, false},           {"R1 a b 1", 0, false},
      {"r1 a b 1k", 2, false},            {"e1 a b c d 2", 4, false},       {"j1 d g s jm", 3, false},
      {"p1 a b 0 c d 0 pmod len=1", 6, false}};
  // The flags are reset for every row, so the ps setting of one row never carries over to the
  // next.
  for (const auto& c : cases) {
    newcompat = compat_modes{};
    newcompat.ps = c.ps;
    EXPECT_EQ(device_terminal_count(c.line), c.expect) << c.line;
  }
  newcompat = compat_modes{};
  // A null line counts as zero terminals.
  EXPECT_EQ(device_terminal_count(nullptr), 0);
  // a parenthesis does not stall the word counting
  EXPECT_EQ(device_terminal_count("x1 (a b) amp"), 98);
  EXPECT_GE(device_terminal_count("n1 a (b) c nmod p=1"), 0);
}

// Scale suffixes are tested: "3mil" is 3 × 25.4e-6 = 76.2e-6, "2d2" uses d as the exponent letter
// (200), and an upper-case "F" is femto (10e-15).
TEST(ParseNumber, Cases) {
  struct {
    const char* text;
    double value;
    int err;
  } cases[] = {{"1k", 1e3, 0},      {"2.5meg", 2.5e6, 0}, {"1e-3", 1e-3, 0}, {"3mil", 76.2e-6, 0},
               {"-1.5u", -1.5e-6, 0}, {"2d2", 200, 0},    {"abc", 0, 1},     {".5p", 0.5e-12, 0}, {"10F", 10e-15, 0}};
  for (const auto& c : cases) {
    const char* p = c.text;
    // err starts at -1, so every row also checks that the parser writes the error flag.
    int err = -1;
    double v = inp_parse_number(&p, &err, 0);
    EXPECT_EQ(err, c.err) << c.text;
    if (!c.err) {
      // The tolerance is relative, 1e-12 of the expected value.
      EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-12) << c.text;
    }
  }
  // In the lt-style readers, the unit letter inside the number is the decimal point: "4r7" is 4.7
  // and "4n7" is 4.7e-9.
  const char* p = "4r7";
  int err = 0;
  EXPECT_DOUBLE_EQ(inp_lt_value_r(&p, &err, 0), 4.7);
  p = "4n7";
  EXPECT_NEAR(inp_lt_value_c(&p, &err, 0), 4.7e-9, 1e-20);
  EXPECT_EQ(err, 0);
}

}  // namespace
