// Line clean-up: inline comments, case folding, blank squeezing; compatibility selection.
#include <gtest/gtest.h>

#include <string>

#include "compat.h"
#include "frontend_services.h"
#include "line_cleanup.h"

namespace {

// Each case sets the global newcompat.ps before calling inp_cut_comment, so the result depends on
// that state as well as on the two flags. With ps off, " $ source" is cut. With ps on, it is kept.
// With the second argument true, "$var" (no blank after the dollar) survives while " $ note" is
// cut. A line holding only blanks before its ';' is expected to come back as a '*' comment card.
TEST(CutComment, Cases) {
  struct {
    const char* in;
    bool dollar_blank;
    bool ps;
    const char* out;
  } cases[] = {
      {"r1 a b 1k ; load", false, false, "r1 a b 1k"},
      {"v1 a 0 dc 1 $ source", false, false, "v1 a 0 dc 1"},
      {"v1 a 0 dc 1 $ source", false, true, "v1 a 0 dc 1 $ source"},
      {"echo $var", true, false, "echo $var"},
      {"echo x $ note", true, false, "echo x"},
      {".include \"a//b.cir\"", false, false, ".include \"a//b.cir\""},
      {"r1 a b 1k // c", false, false, "r1 a b 1k"},
      {"   ; only", false, false, "*  ; only"},
      {";starts", false, false, ";starts"},
      {"r1 a b 'x;y'", false, false, "r1 a b 'x;y'"},
      {"r1 a b 1k   ", false, false, "r1 a b 1k"},
  };
  for (const auto& c : cases) {
    // Reset the whole mode set per case so a ps flag from an earlier row cannot leak into the next
    // one.
    newcompat = compat_modes{};
    newcompat.ps = c.ps;
    std::string s = c.in;
    inp_cut_comment(s, c.dollar_blank, false);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // Start the extra checks below from the default modes, whatever the last table row set.
  newcompat = compat_modes{};
  std::string e;
  // An empty line is expected to turn into the bare comment card "*".
  inp_cut_comment(e, false, false);
  EXPECT_EQ(e, "*");
  std::string inc = ".include $HOME/x.lib $ c";
  // With the third argument true, "$HOME" stays attached to the path while the blank-separated "$
  // c" is cut.
  inp_cut_comment(inc, false, true);
  EXPECT_EQ(inc, ".include $HOME/x.lib");
}

// The expected outputs show that letters are folded to lower case outside quotes. Quotes after
// "tc1=" become blanks, leaving the X upper case. The quoted file name of a filesource model keeps
// its case. A control byte inside a line becomes '_', and a line of only that byte becomes "*".
TEST(Casefold, Cases) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"R1 A B TC1=\"X\"", "r1 a b tc1= X "},
      {".PARAM A=\"Q\"", ".param a=\"q\""},
      {".model M1 filesource file=\"My.Dat\" Amp=1", ".model m1 filesource file=\"My.Dat\" amp=1"},
      {"X1 A B \"S\"", "x1 a b \"s\""},
      {"R\x01 a", "r_ a"},
      {"\x01", "*"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    inp_line_casefold(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

// Runs of blanks shrink to one. Blanks around '=', '+' and ',' go, and trailing blanks are
// dropped. A single leading blank is kept. The returned flag is true only when the text actually
// changed, as the unchanged "r1 a b 1k" row shows.
TEST(SqueezeBlanks, Cases) {
  struct {
    const char* in;
    const char* out;
    bool changed;
  } cases[] = {
      {"r1  a   b {  x + y , z }", "r1 a b { x+y,z }", true},
      {"a = 1", "a=1", true},
      {"r1 a b 1k", "r1 a b 1k", false},
      {" lead  x", " lead x", true},
      {"trail  ", "trail", true},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    bool ch = inp_squeeze_blanks(s);
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(ch, c.changed) << c.in;
  }
}

// newcompat is not reset between rows, so every call must replace the whole previous selection.
// The "mc" row after "spe,ps" expects any to fall back to false. "hsps" sets ps but not hs, and mc
// alone leaves any false.
TEST(CompatModes, Selection) {
  struct {
    const char* value;
    bool ps, hs, lt, a, s3, mc, any;
  } cases[] = {
      {"psa", true, false, false, true, false, false, true},
      {"hsps", true, false, false, false, false, false, true},
      {"spe,ps", false, false, false, false, false, false, true},
      {"mc", false, false, false, false, false, true, false},
      {"mc s3", false, false, false, false, true, true, false},
      {"lt", false, false, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    inp_select_compat_from(c.value);
    EXPECT_EQ(newcompat.ps, c.ps) << c.value;
    EXPECT_EQ(newcompat.hs, c.hs) << c.value;
    EXPECT_EQ(newcompat.lt, c.lt) << c.value;
    EXPECT_EQ(newcompat.a, c.a) << c.value;
    EXPECT_EQ(newcompat.s3, c.s3) << c.value;
    EXPECT_EQ(newcompat.mc, c.mc) << c.value;
    EXPECT_EQ(newcompat.any, c.any) << c.value;
  }
  // A null value is expected to clear the selection, leaving any false for later tests.
  inp_select_compat_from(nullptr);
  EXPECT_FALSE(newcompat.any);
}

// A lambda with no capture cannot reach the local string, so it writes through a static pointer
// aimed at it. After the test, fe_reset_defaults and the null selection put the global hooks and
// modes back for later tests.
TEST(CompatModes, Note) {
  std::string out;
  static std::string* sink;
  sink = &out;
  fe_hooks h{};
  h.write_out = [](const char* t) { *sink += t; };
  fe_install(h);
  inp_select_compat_from("psa");
  inp_print_compat();
  EXPECT_EQ(out, "\nNote: Compatibility modes selected: ps a\n\n");
  out.clear();
  inp_select_compat_from("mc");
  inp_print_compat();
  // Selecting only mc is expected to print no note at all.
  EXPECT_EQ(out, "");
  fe_reset_defaults();
  inp_select_compat_from(nullptr);
}

}  // namespace
