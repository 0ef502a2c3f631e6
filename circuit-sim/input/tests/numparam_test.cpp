// The parameter evaluator, the dictionary and subcircuit expansion (through the test program
// that expands a real netlist as a batch run does).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compat.h"
#include "deck_source.h"
#include "numparam.h"
#include "subckt_expand.h"
#include "testkit.h"

namespace {

// Netlists used by the expansion cases, all under the test data directory.
const std::string kData = std::string(TEST_DATA_DIR) + "/data/expand/";

// A fresh dictionary with W = 2 and S = "abc" at the global scope.
struct DictFixture : ::testing::Test {
  // The line count is set before NUPA_START. The string mode newcompat is reset so each test
  // evaluates under default compatibility modes.
  void SetUp() override {
    nupa_line_count = 10;
    nupa_phase(NUPA_START);
    nupa_define_real("w", 2.0);
    std::string s = "abc";
    nupa_define(nupa_current, "s", NUPA_MODE_NEW, nupa_type::STRING, 0, 0, &s);
    newcompat = compat_modes();
  }
  // The error count left by the failing cases is cleared before stopping. The dictionary is
  // dropped so the next test starts with a fresh one.
  void TearDown() override {
    nupa_current->errcount = 0;
    nupa_phase(NUPA_STOP);
    nupa_drop_dictionary();
    newcompat = compat_modes();
  }
  // Evaluates the text range [begin, end) in the current dictionary. err is cleared first so each
  // call reports only its own failure.
  double eval(const std::string& e, bool* err) {
    *err = false;
    return Formula(nupa_current, e.c_str(), e.c_str() + e.size(), err);
  }
};

struct formula_case {
  const char* expr;
  double value;
};

TEST_F(DictFixture, FormulaValues) {
  // "2^3^2" = 64 shows that '^' groups from the left, as (2^3)^2. Nested ternaries group to the
  // right. The long '!' runs check that an even count of negations gives 0 and an odd count 1. In
  // the default modes "(-2)^3" gives 8, while PowerModes shows hs giving -8.
  const formula_case cases[] = {
      {"1+2*3", 7},        {"2^3^2", 64},       {"2**-1", 0.5},       {"-3", -3},
      {"1 ? 2 : 3", 2},    {"0 ? 2 : 0 ? 4 : 5", 5}, {"1 ? 2 : 0 ? 4 : 5", 2},
      {"w > 1 && w < 3", 1}, {"max(3)", 3},     {"pow(2)", 1},        {"7\\-2", 3},
      {"7%-2", 1},         {"1meg", 1e6},       {"1m", 1e-3},         {"1Meg", 1e6},
      {"2.5k", 2500},      {"1kohm", 1000},     {"1mil", 1e-3},       {"(-2)^3", 8},
      {"sqrt(16)+abs(-1)", 5}, {"!0", 1},       {"!!0", 0},           {"!!!!!!!!!!!!!!!!!!!!0", 0},
      {"!!!!!!!!!!!!!!!!!!!!!0", 1}, {"w*2", 4}, {"min(w, 5)", 2},    {"ternary_fcn(0, 1, 2)", 2},
      {"2 <> 3", 1},       {"w == 2", 1},       {"nint(2.5)", 2},     {"int(-2.7)", -2},
  };
  for (const auto& c : cases) {
    bool err = false;
    double v = eval(c.expr, &err);
    EXPECT_FALSE(err) << c.expr;
    // A relative tolerance plus a tiny absolute one, so rows expecting 0 can still pass.
    EXPECT_NEAR(v, c.value, 1e-12 * std::fabs(c.value) + 1e-15) << c.expr;
  }
}

// Every bad expression is expected to set err, return 1.0 and print something on standard error.
// This covers an empty string, an unknown name, a string in arithmetic and overflow.
TEST_F(DictFixture, FormulaErrors) {
  const char* bad[] = {"a b", "(1+2", "1 &", "2*-w", "", "foo", "s+1", "sqrt(-1)", "1/0", "-1e308*1e10"};
  for (const char* e : bad) {
    bool err = false;
    testing::internal::CaptureStderr();
    double v = eval(e, &err);
    std::string msg = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err) << e;
    EXPECT_EQ(v, 1.0) << e;
    EXPECT_FALSE(msg.empty()) << e;
  }
  bool err = false;
  testing::internal::CaptureStderr();
  eval("foo*2", &err);
  std::string msg = testing::internal::GetCapturedStderr();
  EXPECT_NE(msg.find("Undefined parameter [foo]"), std::string::npos) << msg;
}

// err is not checked here. With lt, a negative base to a fractional power gives 0. With hs alone,
// a negative base to an odd integer power keeps its sign.
TEST_F(DictFixture, PowerModes) {
  bool err = false;
  newcompat.lt = true;
  EXPECT_EQ(eval("(-8)^(1/3)", &err), 0);
  EXPECT_EQ(eval("(-2)^2", &err), 4);
  newcompat = compat_modes();
  newcompat.hs = true;
  EXPECT_EQ(eval("(-2)^3", &err), -8);
  EXPECT_EQ(eval("0^2", &err), 0);
}

// nupa_copy swaps each brace expression for a placeholder. nupa_substitute needs the recorded
// original to fill them back in. The line length must not change, so 2*w appears padded as "
// 4.000000000000000e+00  ". Strings and unknown names are left as text.
TEST_F(DictFixture, SubstitutePlaceholders) {
  card* c = card_new("r1 a b {2*w} {s} {last}", 1, 1, nullptr);
  std::string recorded = c->line;
  c->line = nupa_copy(c);
  EXPECT_NE(c->line.find("numparm__________"), std::string::npos) << c->line;
  size_t len = c->line.size();
  ASSERT_EQ(nupa_substitute(nupa_current, recorded, c->line), 0);
  EXPECT_EQ(c->line.size(), len);
  EXPECT_NE(c->line.find("  4.000000000000000e+00  "), std::string::npos) << c->line;
  EXPECT_NE(c->line.find("abc"), std::string::npos) << c->line;
  EXPECT_NE(c->line.find("last"), std::string::npos) << c->line;
  card_free(c);
}

// Across 150 keep calls, each slot is expected to equal its call's index. nupa_current is cleared
// after every stop so the next START does not reuse it.
TEST(Numparam, KeptDictionariesAlwaysGetASlotInsideTheTable) {
  std::vector<int> slots;
  for (int i = 0; i < 150; ++i) {
    nupa_line_count = 3;
    nupa_phase(NUPA_START);
    int slot = nupa_keep_dictionary();
    slots.push_back(slot);
    nupa_phase(NUPA_STOP);
    nupa_current = nullptr;
  }
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], (int)i);
  // Every slot selects its own dictionary and can be dropped.
  for (int slot : slots) {
    // Each slot must select a dictionary, which is then dropped and its slot given back.
    nupa_select_dictionary(slot);
    ASSERT_NE(nupa_current, nullptr) << slot;
    nupa_drop_dictionary();
    nupa_release_slot(slot);
  }
}

// The listing prints one "--->" line per symbol, with strings in quotes. A real lookup of a string
// symbol reports found 0. Once the dictionary is dropped, listing only warns on standard error.
TEST(Numparam, ListingShowsGlobalAndInstanceParameters) {
  nupa_line_count = 10;
  nupa_phase(NUPA_START);
  nupa_define_real("vdd", 1.8);
  std::string s = "fast";
  nupa_define(nupa_current, "corner", NUPA_MODE_NEW, nupa_type::STRING, 0, 0, &s);
  testing::internal::CaptureStdout();
  nupa_list_symbols();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" global symbol definitions:\n"), std::string::npos) << out;
  EXPECT_NE(out.find("       ---> vdd = 1.8\n"), std::string::npos) << out;
  EXPECT_NE(out.find("       ---> corner = \"fast\"\n"), std::string::npos) << out;
  int found = 0;
  EXPECT_EQ(nupa_lookup_real("vdd", &found), 1.8);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(nupa_lookup_string("corner"), "fast");
  nupa_lookup_real("corner", &found);
  EXPECT_EQ(found, 0);
  nupa_phase(NUPA_STOP);
  nupa_drop_dictionary();
  testing::internal::CaptureStderr();
  nupa_list_symbols();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nWarning: No symbol table available for 'listing param'\n");
}

// Sourcing a deck with the library's own hooks: the expansion takes the cards, so a failed
// expansion must not leave the caller freeing them again.
TEST(Numparam, SourcingDecksThroughTheExpansionHook) {
  // The hooks are global, so the test saves them and restores them afterwards. unknown.cir and
  // toofew.cir are expected to fail with 1 and hier.cir to succeed.
  deck_services saved = deck_hooks;
  deck_hooks = inp_default_deck_hooks();
  struct case_t {
    const char* deck;
    int status;
  };
  for (const case_t& c : {case_t{"unknown.cir", 1}, case_t{"hier.cir", 0}, case_t{"toofew.cir", 1}}) {
    FILE* fp = std::fopen((kData + c.deck).c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    // Output is captured only to keep the test log quiet, and is then thrown away.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = inp_source_deck(fp, false, (kData + c.deck).c_str(), false);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    std::fclose(fp);
    EXPECT_EQ(r, c.status) << c.deck;
  }
  deck_hooks = saved;
  nupa_drop_dictionary();
}

// Inside x1, device r1 becomes "r.x1.r1": its first letter, the path, then its own name, with the
// letter's case kept ("R.x1.x2.R5"). A subcircuit call x2 only gets the path prefix.
TEST(SubcktNames, InstanceNames) {
  EXPECT_EQ(subckt_inst_name_of("x1", "r1"), "r.x1.r1");
  EXPECT_EQ(subckt_inst_name_of("x1", "x2"), "x1.x2");
  EXPECT_EQ(subckt_inst_name_of("x1.x2", "R5"), "R.x1.x2.R5");
  EXPECT_EQ(subckt_dev_count("e1 a b c d 1"), 2);
  EXPECT_EQ(subckt_dev_count("H1 a b vx 1"), 1);
  EXPECT_EQ(subckt_dev_count("r1 a b 1"), 0);
}

// One netlist run through inp_expandprint with -l, with the expected exit status and texts.
struct expand_case {
  const char* deck;
  int status;
  std::vector<std::string> out_has;   // lines that must appear in standard output
  std::vector<std::string> err_has;   // texts that must appear in standard error
};

class Expand : public ::testing::TestWithParam<expand_case> {};

// Runs inside a temporary directory. Prefixing the output with a newline lets each expected text
// match only a whole line.
TEST_P(Expand, FlatDeck) {
  const expand_case& c = GetParam();
  testkit::TempDir tmp;
  plat_run_result r = testkit::run("inp_expandprint", {"-l", kData + c.deck}, tmp.path());
  EXPECT_EQ(r.status, c.status) << c.deck << "\n" << r.out << r.err;
  for (const std::string& l : c.out_has)
    EXPECT_NE(("\n" + r.out).find("\n" + l + "\n"), std::string::npos) << "expected line [" << l << "] in\n" << r.out;
  for (const std::string& e : c.err_has) EXPECT_NE(r.err.find(e), std::string::npos) << "expected [" << e << "] in\n" << r.err;
}

// Substituted brace values show up as padded scientific numbers. Lines starting "--->" come from
// the -l parameter listing. Failing decks give exit status 1 and an error text on standard error.
const expand_case kExpandCases[] = {
    {"divider.cir", 0, {"r1 in out    1.000000000000000e+03   ", "r2 out 0    2.000000000000000e+03   ", "       ---> rv = 1000"}, {}},
    {"hier.cir",
     0,
     {"m.x1.x1.m1 x1.mid in 0 0 x1.x1:nch w=1u l=1u", "r.x1.x1.r1 x1.mid vdd 10k", "c.x1.x2.c1 x1.x2.n1 0 1p",
      ".model x1.x1:nch nmos level=1", ".model x1.x2:nch nmos level=1", ".save v(x1.mid)"},
     {}},
    {"params.cir", 0, {"r.x1.r1 in 0   6.000000000000000e+03   ", "r.x2.r1 in 0   1.800000000000000e+01   ", "       ---> x1.r = 2000"}, {}},
    {"undefined.cir", 1, {}, {"Netlist line no. 2:", "Undefined parameter [foo]"}},
    {"unknown.cir", 1, {}, {"Error: unknown subckt: x1 a b nosuch", "    in line no. 2 from file"}},
    {"toofew.cir", 1, {}, {"Too few parameters for subcircuit type \"inv\" (instance: xx1)"}},
    {"toomany.cir", 1, {}, {"Too many parameters for subcircuit type \"inv\" (instance: xx1)"}},
    {"poly.cir", 0, {"e.x1.e1 x1.a 0 POLY( 2 ) in 0 x1.c 0 0 1 1", "r.x1.r1 x1.a 0 1k", "b.x1.b1 x1.a 0 v= v(in,x1.c) * i(v.x1.vs)"}, {}},
    // A negative actual parameter must be written in braces: the call does not match its definition.
    {"negparam.cir", 1, {}, {"Error: unknown subckt: x1 in 0 res -1"}},
    {"nested.cir", 0, {"r.xa.r.x1.r1 in xa.mid   6.000000000000000e+00   ", "r.xb.r.x1.r1 in xb.mid   1.000000000000000e+01   ",
                       "r.xb.r2 xb.mid 0   5.000000000000000e+00   ", "       ---> xb.g = 5"}, {}},
    {"recursive.cir", 1, {}, {"Error: infinite subckt recursion\n"}},
    {"parens.cir", 0, {"r.x1.r1 a b   1.000000000000000e+03   ", "r.x2.r1 a x2.n 2k"}, {}},
};
// Cases are named by table index, so a failure points back to a row of kExpandCases.
INSTANTIATE_TEST_SUITE_P(Decks, Expand, ::testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
