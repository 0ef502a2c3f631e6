// The deck reader end to end: the test program reads a fixture deck and prints the resulting
// cards; output and messages are compared with golden files (KORVEX_UPDATE_GOLDEN=1 rewrites).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace {

// Fixture root, built from the compile-time TEST_DATA_DIR. The same string is masked as <DATA> in
// every captured output, so golden files do not depend on where the tree lives.
const std::string kData = std::string(TEST_DATA_DIR) + "/data";

// One golden case: a fixture deck, the -s settings passed before it, and the exit status
// inp_deckprint must return.
struct reader_case {
  const char* name;     // golden file name
  const char* deck;     // fixture path under data/
  std::vector<std::string> vars;  // -s arguments
  int status;           // expected exit status
};

// Adds one "-s" pair per entry of vars, then the deck path. For example, vars {"cvbehavior=psa"}
// gives {"-s", "cvbehavior=psa", "<data>/ps/top.cir"}. Runs the printer, stores its status through
// status, and returns stdout and stderr joined under "== stdout" and "== stderr" headers.
std::string run_case(const reader_case& c, int* status) {
  std::vector<std::string> args;
  for (const std::string& v : c.vars) {
    args.push_back("-s");
    args.push_back(v);
  }
  // The deck path is absolute, so the run's current directory plays no part in finding the deck
  // itself.
  args.push_back(kData + "/" + c.deck);
  testkit::TempDir tmp;  // current directory of the run: nothing resolves there by accident
  plat_run_result r = testkit::run("inp_deckprint", args, tmp.path());
  *status = r.status;
  testkit::Mask m;
  // Both paths differ between machines and runs, so they are replaced with fixed placeholders
  // before the golden comparison.
  m.paths = {{kData, "<DATA>"}, {tmp.path(), "<TMP>"}};
  return testkit::mask_volatile("== stdout\n" + r.out + "== stderr\n" + r.err, m);
}

class ReaderGolden : public ::testing::TestWithParam<reader_case> {};

// Status and golden text are checked with separate EXPECTs, so a wrong status still reports any
// text difference. The full output is attached to both failure messages.
TEST_P(ReaderGolden, MatchesGolden) {
  const reader_case& c = GetParam();
  int status = -1;
  std::string out = run_case(c, &status);
  EXPECT_EQ(status, c.status) << "exit status of " << c.deck << "\n" << out;
  // compare_golden yields an empty string on a match; any other result is the difference that gets
  // printed.
  std::string diff = testkit::compare_golden(out, kData + "/golden/" + c.name + ".txt");
  EXPECT_EQ(diff, "") << out;
}

// Each name is both the gtest case suffix and the golden file base name, so names must be unique.
// Some decks run twice with different settings: behav with enable_noisy_r, gnd_probe with
// no_auto_gnd, and lib/top.cir plain and with cvbehavior=ps, where the expected status changes
// from 0 to 1.
const reader_case kCases[] = {
    {"includes", "includes/top.cir", {}, 0},
    {"lib", "lib/top.cir", {}, 0},
    {"params", "params/top.cir", {}, 0},
    {"ps", "ps/top.cir", {"cvbehavior=psa"}, 0},
    {"lt", "lt/top.cir", {"cvbehavior=lta"}, 0},
    {"behav", "behav/top.cir", {}, 0},
    {"behav_noisy", "behav/top.cir", {"enable_noisy_r"}, 0},
    {"err_selfinc", "errors/selfinc.cir", {}, 1},
    {"err_cycle", "errors/cycle_a.cir", {}, 1},
    {"err_libself", "errors/libself.cir", {}, 1},
    {"err_recfunc", "errors/recfunc.cir", {}, 1},
    {"err_missing_inc", "errors/missing_inc.cir", {}, 1},
    {"err_ends", "errors/ends.cir", {}, 1},
    {"err_mismatch", "errors/mismatch.cir", {}, 1},
    {"err_circular", "errors/circular.cir", {}, 1},
    {"err_utf8", "errors/utf8.cir", {}, 1},
    {"micro", "errors/micro.cir", {}, 0},
    {"empty_title", "edge/empty_title.cir", {}, 0},
    {"at_stop", "edge/at_stop.cir", {}, 0},
    {"title_only", "edge/title_only.cir", {}, 0},
    {"title_end", "edge/title_end.cir", {}, 0},
    {"expanded", "edge/expanded.cir", {}, 0},
    {"gnd_probe", "edge/gnd_probe.cir", {}, 0},
    {"probe_req", "edge/probe_req.cir", {}, 0},
    {"checks", "edge/checks.cir", {}, 0},
    {"temper", "edge/temper.cir", {}, 0},
    {"no_auto_gnd", "edge/gnd_probe.cir", {"no_auto_gnd"}, 0},
    {"models", "edge/models.cir", {}, 0},
    {"random", "edge/random.cir", {}, 0},
    {"err_stray_ends", "errors/stray_ends.cir", {}, 1},
    {"misc", "edge/misc.cir", {}, 0},
    {"hs", "edge/hs.cir", {"cvbehavior=hs"}, 0},
    {"deep", "edge/deep.cir", {}, 0},
    {"err_strict_lead", "errors/strict_lead.cir", {"strict_errorhandling"}, 1},
    {"err_nested_control", "errors/nested_control.cir", {}, 1},
    {"err_assign_temper", "errors/assign_temper.cir", {}, 1},
    {"lib_ps_whole_file", "lib/ps_top.cir", {"cvbehavior=ps"}, 0},
    {"err_lib_ps_selfinc", "lib/top.cir", {"cvbehavior=ps"}, 1},
};

// Instances are named after the case name rather than its index, so a failing test names its
// golden file directly.
INSTANTIATE_TEST_SUITE_P(Decks, ReaderGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<reader_case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Decks of random words from the netlist vocabulary: the reader either reads them or stops
// with a message and status 1; it never crashes (the sanitizer build checks memory errors).
TEST(ReaderRobustness, RandomDecksNeverCrash) {
  // The vocabulary mixes element names, dot commands, continuation and comment markers, brackets
  // and expression fragments, so random lines reach many reader paths.
  static const char* const words[] = {
      "r1", "c1", "l1", "e1", "g1", "f1", "k1", "b1", "x1", "q1", "m1", "d1", "v1", "a1", "s1", "n1", "p1",
      ".param", ".func", ".subckt", ".ends", ".model", ".lib", ".endl", ".if", ".else", ".endif", ".control",
      ".endc", ".probe", ".meas", ".print", ".save", ".option", ".temp", ".end", "+", "*", ";", "$", "{", "}",
      "(", ")", "=", ",", "a", "b", "0", "gnd", "params:", "m=2", "w=1u", "value=", "table", "{v(a)*2}",
      "temper", "agauss(1,2,3)", "f(x)", "1k", "vdmos", "thermal", "ako:", "nand(2)", "freq", "i(r1)",
      "par({v(a)})", "\\\\", "\"q\"", "'x'", "tc=1m", "noiseless", "vswitch"};
  const size_t nwords = sizeof words / sizeof words[0];
  // With a fixed seed, every run builds the same 24 decks, so a failure can be reproduced from the
  // deck text printed with it.
  unsigned long long state = 12345;
  // A 64-bit linear congruential step. The high bits (state >> 33) are reduced modulo n, giving a
  // value in [0, n); n must be nonzero.
  auto next = [&](unsigned n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)((state >> 33) % n);
  };
  testkit::TempDir tmp;
  for (int deck = 0; deck < 24; ++deck) {
    std::string text = "random deck\n";
    // Each deck has 1 to 40 lines after the title line, each with 1 to 10 words separated by
    // single spaces.
    unsigned lines = 1 + next(40);
    for (unsigned l = 0; l < lines; ++l) {
      unsigned n = 1 + next(10);
      for (unsigned w = 0; w < n; ++w) text += std::string(w ? " " : "") + words[next((unsigned)nwords)];
      text += "\n";
    }
    std::string path = tmp.write("d" + std::to_string(deck) + ".cir", text);
    // Each deck is read in the default dialect and again with cvbehavior=psa. The empty mode adds
    // no -s pair.
    for (const char* mode : {"", "psa"}) {
      std::vector<std::string> args;
      if (*mode) args = {"-s", std::string("cvbehavior=") + mode};
      args.push_back(path);
      plat_run_result r = testkit::run("inp_deckprint", args, tmp.path());
      // Statuses 0, 1 and 3 are accepted; any other status fails with the deck text and stderr
      // attached.
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3)
          << "status " << r.status << " for deck\n" << text << r.err;
      // Sanitizer reports appear on stderr, so the text is searched separately from the status
      // check.
      EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << text << r.err;
      EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << text << r.err;
    }
  }
}

}  // namespace
