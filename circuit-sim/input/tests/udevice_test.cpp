// The U-device translator: timing models, gates, flip-flops, latches, LOGICEXP and PINDLY,
// checked line by line against the expected code-model cards.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "frontend_services.h"
#include "testkit.h"
#include "udevice.h"

namespace {

// Translates the body of one subcircuit; returns the result cards' texts (empty on failure).
std::vector<std::string> translate(const std::vector<std::string>& models, const std::vector<std::string>& instances,
                                   bool* ok = nullptr, const char* subckt = ".subckt top a b y") {
  // Paired with udev_cleanup at the end, so each call starts its own translation for the given
  // subcircuit header.
  udev_init(subckt);
  bool good = true;
  // good sits on the right of &&, so every model is still translated after an earlier failure,
  // while the failure stays recorded.
  for (const auto& m : models) good = udev_translate_model(m.c_str(), false) && good;
  // Here good is on the left, so checks and translations stop at the first failure. All instances
  // are checked before any is translated.
  for (const auto& i : instances) good = good && udev_check_instance(i.c_str());
  for (const auto& i : instances) good = good && udev_translate_instance(i.c_str());
  std::vector<std::string> out;
  // Cards are fetched only when every step succeeded; otherwise the loop sees no cards and out
  // stays empty.
  card* c = good ? udev_result_cards() : nullptr;
  for (card* k = c; k; k = k->next) out.push_back(k->line);
  card_free_list(c);
  udev_cleanup(false);
  // Success needs both good and at least one card, so a translation that produced nothing counts
  // as a failure.
  if (ok) *ok = good && !out.empty();
  return out;
}

// Ends every line with a newline, so comparing two joined vectors with EXPECT_EQ shows whole
// outputs side by side.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

struct udev_case {
  const char* name;
  // Each entry is split at the first '=' and its value parsed with std::stoi, so values must be
  // integers.
  std::vector<std::string> settings;  // name=value integer variables
  std::vector<std::string> models;
  std::vector<std::string> instances;
  // Compared as one joined string, so both the order and the number of cards matter.
  std::vector<std::string> expected;  // the whole output, in order
};

class Udevice : public ::testing::TestWithParam<udev_case> {};

TEST_P(Udevice, Translation) {
  const udev_case& c = GetParam();
  // The variables are set before translating and removed before the expectations run, so a failing
  // case still removes them.
  for (const auto& s : c.settings) {
    size_t eq = s.find('=');
    fe_set_int(s.substr(0, eq).c_str(), std::stoi(s.substr(eq + 1)));
  }
  // The translator's stdout is captured and thrown away, keeping test output quiet.
  testing::internal::CaptureStdout();
  bool ok = false;
  std::vector<std::string> out = translate(c.models, c.instances, &ok);
  testing::internal::GetCapturedStdout();
  for (const auto& s : c.settings) fe_remove(s.substr(0, s.find('=')).c_str());
  EXPECT_TRUE(ok) << c.name;
  EXPECT_EQ(joined(out), joined(c.expected)) << c.name;
}

// Shared timing models. tm's 2ns and 3ns reappear as rise_delay = 2ns fall_delay = 3ns in the gate
// cases; tg, tf and tl feed the tristate, flip-flop and latch cases.
const std::string kTm = ".model tm ugate (tplhty=2ns tphlty=3ns)";
const std::string kTg = ".model tg utgate (tplhty=4ns tphlty=2ns)";
const std::string kFf = ".model tf ueff (tpclkqlhty=5ns tpclkqhlty=6ns tppcqhlty=1ns)";
const std::string kGf = ".model tl ugff (tpdqlhty=2ns tpdqhlty=2ns tpgqlhty=3ns)";

// Expected names follow the instance: u5 gives au5 and model d_au5_<kind>. An array such as
// nanda(2,2) gives au8_0 and au8_1 sharing one model. Instances naming d0_gate or d0_eff, with no
// model given, get 1.0e-12 delays. In "estimate of min and max", only tplhmn=1ns and tplhmx=3ns
// are given, and the expected rise_delay 2.00ns is their midpoint (1+3)/2.
const udev_case kCases[] = {
    {"nand", {}, {kTm}, {"u5 nand(3) dpwr dgnd a b c y tm io"},
     {"au5 [ a b c ] y d_au5_nand", ".model d_au5_nand d_nand(inertial_delay=true rise_delay = 2ns fall_delay = 3ns)"}},
    {"inv", {}, {kTm}, {"u5 inv dpwr dgnd a y tm io"},
     {"au5  a y d_au5_inv", ".model d_au5_inv d_inverter(inertial_delay=true rise_delay = 2ns fall_delay = 3ns)"}},
    {"default model", {}, {}, {"u5 and(2) dpwr dgnd a b y d0_gate io"},
     {"au5 [ a b ] y d_au5_and", ".model d_au5_and d_and(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)"}},
    {"nand3 two stages", {}, {kTg}, {"u6 nand3(2) dpwr dgnd a b en y tg io"},
     {"au6 [ a b ] con_au6_y d_au6_nand3", ".model d_au6_nand3 d_nand(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
      "au6_tri con_au6_y en y d_au6_tribuf", ".model d_au6_tribuf d_tristate(inertial_delay=true delay = 2ns)"}},
    {"inv3", {}, {kTg}, {"u6 inv3 dpwr dgnd a en y tg io"},
     {"au6  ~ a   en y d_au6_buf3", ".model d_au6_buf3 d_tristate(inertial_delay=true delay = 2ns)"}},
    {"inv3 with tri inverters", {"ps_with_tri_inverters=1"}, {kTg}, {"u6 inv3 dpwr dgnd a en y tg io"},
     {"au6  a con_au6_y d_au6_inv3", ".model d_au6_inv3 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
      "au6_tri con_au6_y en y d_au6_tribuf", ".model d_au6_tribuf d_tristate(inertial_delay=true delay = 2ns)"}},
    {"inv3a", {"ps_use_mntymx=2"}, {kTg}, {"u7 inv3a(2) dpwr dgnd a b en y1 y2 tg io"},
     {"au7_0  ~a  en y1 d_au7_buf3a", ".model d_au7_buf3a d_tristate(inertial_delay=true delay = 4ns)",
      "au7_1  ~b  en y2 d_au7_buf3a"}},
    {"nanda array", {}, {kTm}, {"u8 nanda(2,2) dpwr dgnd a b c d y1 y2 tm io"},
     {"au8_0 [ a b ] y1 d_au8_nanda", ".model d_au8_nanda d_nand(inertial_delay=true rise_delay = 2ns fall_delay = 3ns)",
      "au8_1 [ c d ] y2 d_au8_nanda"}},
    {"aoi", {}, {kTm}, {"u9 aoi(2,3) dpwr dgnd a1 a2 b1 b2 c1 c2 y tm io"},
     {"au9_0 [ a1 a2 ] con_u9_0 d_u9_aoi", "au9_1 [ b1 b2 ] con_u9_1 d_u9_aoi", "au9_2 [ c1 c2 ] con_u9_2 d_u9_aoi",
      ".model d_u9_aoi d_and(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
      "au9_out [ con_u9_0 con_u9_1 con_u9_2 ] y d_u9_aoi_out",
      ".model d_u9_aoi_out d_nor(inertial_delay=true rise_delay = 2ns fall_delay = 3ns)"}},
    {"dff", {}, {kFf}, {"u1 dff(1) dpwr dgnd pre clr clk d q qb tf io"},
     {"au1_0  d  clk  ~pre ~clr q qb d_au1_dff",
      ".model d_au1_dff d_dff(clk_delay = 5ns set_delay = 1ns reset_delay = 1ns rise_delay = 1.0ns fall_delay = 1.0ns)"}},
    {"dff with inverters", {"ps_with_inverters=1"}, {kFf}, {"u1 dff(1) dpwr dgnd pre clr clk d q qb tf io"},
     {"au1_pre  pre  not_au1_pre  d_zero_inv99", "au1_clr  clr  not_au1_clr  d_zero_inv99",
      "au1_0  d  clk  not_au1_pre  not_au1_clr  q  qb  d_au1_dff",
      ".model d_au1_dff d_dff(clk_delay = 5ns set_delay = 1ns reset_delay = 1ns rise_delay = 1.0ns fall_delay = 1.0ns)",
      ".model d_zero_inv99 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)"}},
    {"jkff", {}, {kFf}, {"u2 jkff(1) dpwr dgnd pre clr clkb j k q qb tf io"},
     {"au2_0  j  k  ~clkb  ~pre ~clr  q  qb  d_au2_jkff",
      ".model d_au2_jkff d_jkff(clk_delay = 5ns set_delay = 1ns reset_delay = 1ns rise_delay = 1.0ns fall_delay = 1.0ns)"}},
    {"dltch", {}, {kGf}, {"u3 dltch(1) dpwr dgnd pre clr gate d q qb tl io"},
     {"au3_0  d  gate  ~pre  ~clr q  qb  d_au3_dltch",
      ".model d_au3_dltch d_dlatch(data_delay = 2ns enable_delay = 3ns rise_delay = 1.0ns fall_delay = 1.0ns)"}},
    {"dff preset high, clear open", {}, {}, {"u1 dff(2) dpwr dgnd $d_hi $d_nc clk d1 d2 q1 q2 qb1 qb2 d0_eff io"},
     {"au1_0  d1  clk  NULL NULL q1 qb1 d_au1_dff", "au1_1  d2  clk  NULL NULL q2 qb2 d_au1_dff",
      ".model d_au1_dff d_dff(clk_delay=1.0e-12 set_delay=1.0e-12 reset_delay=1.0e-12 rise_delay=1.0e-12 fall_delay=1.0e-12)"}},
    {"dff constant data", {}, {}, {"u1 dff(1) dpwr dgnd pre clr clk $d_lo q qb d0_eff io"},
     {"au1_0  hilo_drive___0  clk  ~pre ~clr q qb d_au1_dff",
      ".model d_au1_dff d_dff(clk_delay=1.0e-12 set_delay=1.0e-12 reset_delay=1.0e-12 rise_delay=1.0e-12 fall_delay=1.0e-12)",
      ".subckt hilo_dollar___lo drive___0", "a1 0 drive___0 dbuf1",
      ".model dbuf1 d_buffer(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)", ".ends hilo_dollar___lo",
      ".subckt hilo_dollar___hi drive___1", "a2 0 drive___1 dinv1",
      ".model dinv1 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)", ".ends hilo_dollar___hi",
      "x8100000 hilo_drive___1 hilo_dollar___hi", "x8100001 hilo_drive___0 hilo_dollar___lo"}},
    {"estimate of min and max", {}, {".model te ugate (tplhmn=1ns tplhmx=3ns tphlty=2ns)"}, {"u4 buf dpwr dgnd a y te io"},
     {"au4  a y d_au4_buf", ".model d_au4_buf d_buffer(inertial_delay=true rise_delay = 2.00ns fall_delay = 2ns)"}},
    {"pullup", {}, {}, {"u10 pullup(2) dpwr dgnd a b"},
     {"au10_0 a d_au10_pullup", "au10_1 b d_au10_pullup", ".model d_au10_pullup d_pullup(load = 1pf)"}},
    {"dlyline", {}, {".model td udly (dlyty=5ns)"}, {"u11 dlyline dpwr dgnd a y td io"},
     {"au11 a y d_au11_dlyline", ".model d_au11_dlyline d_buffer(inertial_delay=false rise_delay = 5ns fall_delay = 5ns)"}},
};
// Case names contain spaces and commas, which gtest rejects in parameter names. Every
// non-alphanumeric character becomes '_', so "dff preset high, clear open" becomes
// "dff_preset_high__clear_open".
INSTANTIATE_TEST_SUITE_P(Kinds, Udevice, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Each failing call must return no cards. Stderr is collected across all calls and searched for
// the expected messages at the end.
TEST(UdeviceFlow, FailuresLeaveTheSubcircuitAlone) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  bool ok = true;
  // This instance must produce the syntax error and the "ERROR at line" message quoting the whole
  // instance line, both checked below.
  EXPECT_TRUE(translate({}, {"u1 and(1) dpwr dgnd a y d0_gate io"}, &ok).empty());
  EXPECT_FALSE(ok);
  // Here $d_nc sits on the clock and on one data pin; the check below expects one message per pin,
  // data first.
  EXPECT_TRUE(translate({}, {"u1 dff(3) dpwr dgnd p c $d_nc d1 d2 $d_nc q1 q2 q3 b1 b2 b3 d0_eff io"}, &ok).empty());
  // An internal node that is also a port collides.
  EXPECT_TRUE(translate({}, {"u6 nand3(2) dpwr dgnd a b en y d0_tgate io"}, &ok, ".subckt top a b con_au6_y").empty());
  // Passes when the output is empty or ok is false, so an r-type model must not let the whole
  // translation succeed.
  EXPECT_FALSE(translate({".model r1 r (r=1)"}, {"u1 inv dpwr dgnd a y d0_gate io"}, &ok).empty() && ok);
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // Matched as substrings of all captured stderr, each ending in a newline. The two dff messages
  // must be adjacent and in this order.
  EXPECT_NE(err.find("ERROR U* device syntax error\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR at line  \"u1 and(1) dpwr dgnd a y d0_gate io\"\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR incompatible dff d input $d_nc\nERROR incompatible dff clk $d_nc\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR name collision: internal node con_au6_y collides with a pin or port\n"), std::string::npos)
      << err;
}

// With ps_udevice_msgs set, the exact expected output shows the "WARNING in .subckt" header
// printed once, before the first unsupported instance only.
TEST(UdeviceFlow, UnsupportedKindsWarnOnce) {
  fe_set_int("ps_udevice_msgs", 1);
  testing::internal::CaptureStdout();
  udev_init(".subckt top a b");
  EXPECT_FALSE(udev_check_instance("u1 frob dpwr dgnd a b tm io"));
  EXPECT_FALSE(udev_check_instance("u2 blip dpwr dgnd a b tm io"));
  udev_cleanup(false);
  std::string out = testing::internal::GetCapturedStdout();
  // Removed before the comparison, so a mismatch does not leave the message switch on for later
  // tests.
  fe_remove("ps_udevice_msgs");
  EXPECT_EQ(out, "\nWARNING in .subckt top a b\nWARNING Instance u1 type frob is not supported\n"
                 "WARNING Instance u2 type blip is not supported\n");
}

// With optimize 1, a three-input AND becomes one gate. With 0, it is split into two two-input
// gates joined by a temporary node.
TEST(Logicexp, Statements) {
  struct lx_case {
    const char* line;
    int optimize;
    std::vector<std::string> has;  // lines expected, with the instance number replaced by N
  };
  const lx_case cases[] = {
      {"u1 logicexp(3,1) dpwr dgnd a b c out d0_gate io logic: out = {a & b & c}", 1, {"a_N [ a b c ] out d__and__1"}},
      {"u1 logicexp(3,1) dpwr dgnd a b c out d0_gate io logic: out = {a & b & c}", 0,
       {"a_N [ a b ] tmp__N d__and__1", "a_N [ tmp__N c ] out d__and__1"}},
      {"u1 logicexp(2,1) dpwr dgnd a b out d0_gate io logic: out = {~(a | b)}", 1, {"a_N [ a b ] out d__nor__1"}},
      {"u1 logicexp(2,1) dpwr dgnd a b out d0_gate io logic: out = {~a & b}", 1, {"a_N [ ~a b ] out d__and__1"}},
      {"u1 logicexp(1,1) dpwr dgnd a out d0_gate io logic: out = {a}", 1, {"a_N a out d__buffer__1"}},
      {"u1 logicexp(1,1) dpwr dgnd a out tm io logic: out = {a}", 1, {"a_N a out dplexa_dly_buffer"}},
  };
  for (const auto& c : cases) {
    // Each case starts a fresh translation, and kTm is loaded so the last case's tm gives the
    // dplexa_dly_buffer model.
    udev_init(".subckt top a b c out");
    udev_translate_model(kTm.c_str(), false);
    ASSERT_TRUE(translate_logicexp(c.line, c.optimize)) << c.line;
    card* r = udev_result_cards();
    std::string text;
    for (card* k = r; k; k = k->next) {
      std::string l = k->line;
      // Instance and temporary numbers run on through the program: mask them.
      for (const char* p : {"a_", "tmp__"}) {
        size_t at = 0;
        while ((at = l.find(p, at)) != std::string::npos) {
          at += std::strlen(p);
          size_t e = at;
          while (e < l.size() && std::isdigit((unsigned char)l[e])) ++e;
          // Replaces only when at least one digit follows. at already points past the prefix, so
          // the search always moves forward.
          if (e > at) l.replace(at, e - at, "N");
        }
      }
      text += l + "\n";
    }
    card_free_list(r);
    udev_cleanup(false);
    for (const auto& h : c.has) EXPECT_NE(text.find(h + "\n"), std::string::npos) << c.line << "\n" << text;
    // Every case, including those without an OR, expects the d__or__1 model card in the output.
    EXPECT_NE(text.find(".model d__or__1 d_or(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)\n"),
              std::string::npos);
  }
}

// Each bad statement must produce its own numbered message plus the two trailer lines that name
// the instance.
TEST(Logicexp, SyntaxErrors) {
  struct err_case {
    const char* stmt;
    const char* message;
  };
  const err_case cases[] = {
      {"out = {a &}", "ERROR (8) incomplete infix expression\n"},
      {"out = {(a & b}", "ERROR (9) mismatched parentheses\n"},
      {"out = {a b}", "ERROR (2) incorrect token after ID\n"},
  };
  for (const auto& c : cases) {
    std::string line = std::string("u1 logicexp(2,1) dpwr dgnd a b out d0_gate io logic: ") + c.stmt;
    udev_init(".subckt top a b out");
    // Capture starts after udev_init, so only messages from translate_logicexp are searched.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(translate_logicexp(line.c_str(), 1)) << c.stmt;
    std::string err = testing::internal::GetCapturedStderr();
    udev_cleanup(false);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.stmt << "\n" << err;
    EXPECT_NE(err.find("ERROR parsing logicexp\nERROR in instance u1\n"), std::string::npos) << err;
  }
}

// Entries given as -1 do not appear in the expected delays. y1's delay(-1,2ns,-1) gives rise and
// fall of 2ns. The tristate y2's delay(1ns,-1,3ns) gives delay=2.00ns, the average (1+3)/2.
TEST(Pindly, BuffersAndTristates) {
  udev_init(".subckt top a b en y1 y2");
  const char* line =
      "u3 pindly(2,1,0) dpwr dgnd a b en y1 y2 io pindly: y1 = { delay(-1,2ns,-1) } "
      "tristate: enable hi = en y2 = { delay(1ns,-1,3ns) }";
  ASSERT_TRUE(translate_pindly(line));
  card* r = udev_result_cards();
  std::vector<std::string> lines;
  for (card* k = r; k; k = k->next) lines.push_back(k->line);
  card_free_list(r);
  udev_cleanup(false);
  ASSERT_EQ(lines.size(), 4u) << joined(lines);
  // The leading instance names are read from the cards rather than fixed, and each whole line is
  // then checked against them.
  std::string n1 = lines[0].substr(0, lines[0].find(' '));
  std::string n2 = lines[2].substr(0, lines[2].find(' '));
  EXPECT_EQ(lines[0], n1 + " a y1 d_pindly_buf_" + n1);
  EXPECT_EQ(lines[1], ".model d_pindly_buf_" + n1 + " d_buffer(inertial_delay=true rise_delay=2ns fall_delay=2ns)");
  EXPECT_EQ(lines[2], n2 + " b en y2 d_tristate_buf_" + n2);
  EXPECT_EQ(lines[3], ".model d_tristate_buf_" + n2 + " d_tristate(inertial_delay=true delay=2.00ns)");
}

// Runs the whole program on a deck. With cvbehavior=psa, the U instance inside the subcircuit must
// turn into code-model cards.
TEST(UdeviceDeck, PsDialectTranslatesDigitalSubcircuits) {
  testkit::TempDir tmp;
  std::string deck = tmp.path() + "/u.cir";
  testkit::write_file(deck,
                      "digital\n"
                      ".subckt dig a b y optional: dpwr=$g_dpwr dgnd=$g_dgnd\n"
                      "u1 nand(2) dpwr dgnd a b y tm io\n"
                      ".model tm ugate (tplhty=2ns tphlty=3ns)\n"
                      ".ends\n"
                      "x1 in1 in2 out dig\n"
                      ".end\n");
  // The temporary directory is the current directory, and the deck is passed by absolute path.
  plat_run_result r = testkit::run("inp_deckprint", {"-t", "-s", "cvbehavior=psa", deck}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("au1 [ a b ] y d_au1_nand\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(".model d_au1_nand d_nand(inertial_delay=true rise_delay=2ns fall_delay=3ns)\n"),
            std::string::npos)
      << r.out;
  // The original U instance text must not survive in the printed deck.
  EXPECT_EQ(r.out.find("u1 nand(2)"), std::string::npos) << r.out;
}

}  // namespace
