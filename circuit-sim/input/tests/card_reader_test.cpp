// The reader passes on a small simulator: model cards, device cards, dot cards, .nodeset/.ic
// and shunt capacitors, checked through what the reader asked the simulator to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat.h"
#include "devdefs.h"
#include "fake_sim.h"
#include "frontend_services.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "model_table.h"
#include "parse_tree.h"

namespace {

// One table row. As the rows use it, error_card 1 is the first line after the title.
struct log_case {
  std::vector<std::string> deck;        // after the title
  std::vector<std::string> expect_log;  // entries that must be logged
  std::vector<std::string> absent_log;  // entries that must not be logged
  int error_card;                       // card whose error text is checked (0: none)
  std::string error_has;                // text in that card's error
};

class ReaderCards : public ::testing::TestWithParam<log_case> {};

// Stdout and stderr are captured to keep the run quiet; stderr is shown only with a missing
// expected entry.
TEST_P(ReaderCards, Log) {
  const log_case& c = GetParam();
  fake_sim f;
  std::vector<std::string> lines = {"title"};
  lines.insert(lines.end(), c.deck.begin(), c.deck.end());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  f.run(lines);
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  for (const auto& e : c.expect_log) EXPECT_TRUE(f.logged(e)) << "missing [" << e << "] in\n" << f.log_text() << err;
  for (const auto& e : c.absent_log) EXPECT_FALSE(f.logged(e)) << "unexpected [" << e << "] in\n" << f.log_text();
  if (c.error_card) {
    card* k = f.card_at(c.error_card);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k->error.find(c.error_has), std::string::npos)
        << "card " << k->line << ": expected [" << c.error_has << "] in [" << k->error << "]";
  } else {
    // With no error card, every card must come through with an empty error, so the plain rows also
    // assert that nothing was reported.
    for (card* k = f.deck; k; k = k->next) EXPECT_EQ(k->error, "") << k->line;
  }
}

const log_case kCases[] = {
    {{"r1 a b 1k"}, {"model R Resistor", "inst r1 R", "set r1 resistance=1000", "bind r1 1 a", "bind r1 2 b"}, {}, 0, ""},
    {{".model rmod r rsh=2", "r1 a b rmod 2k"}, {"model rmod Resistor", "mset rmod rsh=2", "set r1 resistance=2000"}, {}, 0, ""},
    {{".model rmod r", "r1 a b 2k rmod"}, {"inst r1 rmod", "set r1 resistance=2000"}, {}, 0, ""},
    {{"r1 a b 1k tc=1m 2u"}, {"set r1 tc1=0.001", "set r1 tc2=2e-06"}, {}, 0, ""},
    {{"r1 a b"}, {}, {"inst r1 R"}, 0, ""},
    {{"r1 a b 1k foo=1 w=2"}, {"set r1 resistance=1000"}, {"set r1 w=2"}, 1, "  unknown parameter (foo) \n"},
    {{"c1 a 0 4n7"}, {"set c1 capacitance=4e-09"}, {}, 0, ""},
    {{"v1 in 0 dc 5 ac 1"}, {"inst v1 V", "set v1 dc=5", "set v1 ac=1"}, {}, 0, ""},
    {{"v1 in 0 3"}, {"set v1 dc=3"}, {}, 0, ""},
    {{"v1 in 0 pwl 0 0 1n 1 2n 0"}, {"set v1 pwl=[0 0 1e-09 1 2e-09 0]"}, {}, 0, ""},
    {{"e1 a 0 b c 10"}, {"inst e1 E", "set e1 gain=10", "bind e1 3 b", "bind e1 4 c"}, {}, 0, ""},
    {{"f1 a 0 vsense 2"}, {"set f1 control=vsense", "set f1 gain=2"}, {}, 0, ""},
    {{".model dmod d is=1e-14", "d1 a b dmod 2"}, {"model dmod Diode", "mset dmod is=1e-14", "set d1 area=2"}, {}, 0, ""},
    {{".model qmod npn bf=100", "q1 c b e qmod"}, {"inst q1 qmod", "bind q1 4 0", "mset qmod bf=100"}, {}, 0, ""},
    {{".model qmod npn", "q1 c b e s t qmod"}, {}, {"inst q1 qmod"}, 2, "Too many nodes for this model type"},
    {{".model q1 npn level=3", "q2 c b e q1"}, {}, {}, 1, "Only BJT levels 1-2, 4, 8, 9 are supported in this binary\n"},
    {{"j1 d g s nosuch"}, {"model J JFET", "inst j1 J"}, {}, 1, "Unable to find definition of model nosuch\n"},
    {{".model nch nmos level=1 vto=0.7", "m1 d g s b nch w=1u l=2u"},
     {"model nch Mos1", "mset nch vto=0.7", "set m1 w=1e-06", "set m1 l=2e-06", "bind m1 4 b"}, {}, 0, ""},
    {{".model nch nmos level=14 version=4.8", "m1 d g s nch"}, {}, {"inst m1 nch"}, 2, "not enough nodes"},
    {{".model nch nmos level=14 version=4.8", "m1 d g s b e nch"}, {}, {"inst m1 nch"}, 2, "too many nodes connected to instance"},
    {{".model nch nmos level=1", "m1 d g s b nch 2"}, {"inst m1 nch"}, {}, 2, " error:  no unlabeled parameter permitted on mosfet\n"},
    {{".model nch nmos level=49 version=3.2.4", "m1 d g s b nch"}, {"model nch BSIM3v32"}, {}, 0, ""},
    {{".model nch nmos level=14 version=4.5", "m1 d g s b nch"}, {"model nch BSIM4v5"}, {}, 0, ""},
    {{".model nch nmos level=100", "m1 d g s b nch"}, {"model nch Mos1"}, {}, 1, " illegal (too high) argument to level parameter - level=1 assumed"},
    {{".model soi nmos level=10", "m1 d g s b soi"}, {"bind m1 4 b"}, {}, 0, ""},
    {{".model nch nmos level=1 vto=1 bogus=3 7", "m1 d g s b nch"}, {"mset nch vto=1"}, {}, 1, "unrecognized parameter (bogus) - ignored"},
    {{".model nch nmos level=1 w=3u", "m1 d g s b nch l=1u"}, {"set m1 w=3e-06", "set m1 l=1e-06"}, {}, 0, ""},
    {{".model a nmos level=1 vto=1", ".model a nmos level=1 vto=2", "m1 d g s b a"}, {"mset a vto=1"}, {"mset a vto=2"}, 0, ""},
    {{".model unused nmos level=1 bogus=1"}, {}, {"model unused Mos1"}, 0, ""},
    {{".model nch.1 nmos level=14 version=4.8 lmin=1u lmax=10u wmin=1u wmax=10u",
      ".model nch.2 nmos level=14 version=4.8 lmin=0.1u lmax=1u wmin=1u wmax=10u", "m1 d g s b nch l=1u w=2u"},
     {"inst m1 nch.2"}, {"inst m1 nch.1"}, 0, ""},
    {{".model nch.1 nmos level=14 version=4.8 lmin=1u lmax=10u wmin=1u wmax=10u", "m1 d g s b nch l=5u w=2u"},
     {"inst m1 nch.1"}, {}, 0, ""},
    {{"x1 a b sub"}, {}, {}, 1, " unknown device type - error \n"},
    {{".op"}, {"analysis OP Operating Point"}, {}, 0, ""},
    {{".tran 1n 100n"}, {"aset TRAN tstep=1e-09", "aset TRAN tstop=1e-07"}, {"aset TRAN tstart=0"}, 0, ""},
    {{".tran 1n 100n 0 1n uic"}, {"aset TRAN tstart=0", "aset TRAN tmax=1e-09", "aset TRAN uic=1"}, {}, 0, ""},
    {{".tran 1n 100n uic"}, {"aset TRAN uic=1"}, {"aset TRAN tstart=0"}, 0, ""},
    {{".tran 1n 100n foo"}, {}, {}, 1, " Error: unknown parameter on .tran - ignored\n"},
    {{".ac dec 10 1 1k"}, {"aset AC dec=1", "aset AC numsteps=10", "aset AC start=1", "aset AC stop=1000"}, {}, 0, ""},
    {{".ac dec 0 1 1k"}, {"aset AC numsteps=10"}, {}, 0, ""},
    {{".ac dec 10 1k 10"}, {"aset AC stop=1e+06"}, {}, 0, ""},
    {{".ac foo 10 1 1k"}, {}, {"aset AC numsteps=10"}, 1, "Missing DEC, OCT, or LIN.\n"},
    {{".dc vin 0 5 0.1 vbias 0 1 0.5"}, {"aset DC name1=vin", "aset DC step1=0.1", "aset DC name2=vbias", "aset DC step2=0.5"}, {}, 0, ""},
    {{".dc vin 0 5 0", "r1 a b 1"}, {}, {"inst r1 R"}, 1, "Bad syntax! "},
    {{".tf v(out) vin"}, {"aset TF outpos=out", "aset TF outneg=0", "aset TF outname=V(out)", "aset TF insrc=vin"}, {}, 0, ""},
    {{".tf v(out,ref) vin"}, {"aset TF outname=V(out,ref)"}, {}, 0, ""},
    {{".tf i(vx) vin"}, {"aset TF outsrc=vx"}, {}, 0, ""},
    {{".options reltol=1e-4 itl1=50"}, {"aset options reltol=0.0001", "aset options itl1=50"}, {}, 0, ""},
    {{".options oldopt=1"}, {}, {}, 1, " Warning: oldopt not yet implemented - ignored \n"},
    {{".options foo=1"}, {}, {}, 1, " Error: unknown option - ignored\n\n Error: unknown option - ignored\n"},
    {{".end", "r1 a b 1"}, {}, {"inst r1 R"}, 0, ""},
    {{".frobnicate"}, {}, {}, 1, " unimplemented dot command '.frobnicate'\n"},
    {{".print tran v(1)"}, {}, {}, 1, " obsolete dot command '.print' - ignored \n"},
    {{"r1 1 0 1", "r2 2 0 1", ".nodeset all=1.5"}, {"nodeset 1 1.5", "nodeset 2 1.5"}, {"nodeset 0 1.5"}, 0, ""},
    {{"r1 1 0 1", "r2 2 0 1", ".nodeset v(nosuch)=1 v(2)=3"}, {"nodeset 2 3"}, {}, 0, ""},
    {{"r1 1 0 1", ".ic v(1)=0.5"}, {"ic 1 0.5"}, {}, 0, ""},
    {{"r1 1 0 1", ".nodeset x(1)=2"}, {}, {}, 2, " Error: .nodeset syntax error.\n"},
    {{".model tmod txl r=12.45 l=8.972e-9 c=1e-12", "y1 a 0 b 0 tmod len=0.1"}, {"model tmod TransLine", "inst y1 tmod", "set y1 length=0.1", "bind y1 1 a", "bind y1 2 b"}, {}, 0, ""},
    {{".model tmod txl r=1e3 l=1e-8 c=1e-12", "y1 a 0 b 0 tmod len=0.1"}, {}, {}, 0, ""},
    {{".model lad txl r=1000 l=1e-14 c=6e-12", "y1 a 0 b 0 lad len=0.1"},
     {"inst txlres1y1 R", "set txlres1y1 resistance=33.3333", "bind txlres3y1 2 b", "inst txlcap1y1 C", "set txlcap1y1 capacitance=1e-13",
      "set txlcap2y1 capacitance=2e-13", "bind txlcap4y1 1 b", "bind txlcap4y1 2 0", "bind txlres1y1 2 txlnd1y1"}, {"inst y1 lad"}, 0, ""},
    {{".model cmod cpl", "p1 a1 a2 0 b1 b2 0 cmod length=2"},
     {"inst p1 cmod", "set p1 dimension=2", "set p1 pos_nodes=[a1 a2]", "set p1 neg_nodes=[b1 b2]", "set p1 length=2"}, {}, 0, ""},
    {{"p1 a 0 b 0"}, {}, {}, 1, "model name is not found"},
    {{".model om myosdi vth=0.4", "n1 d g s om w=2u"}, {"model om myosdi", "mset om vth=0.4", "bind n1 3 s", "set n1 w=2e-06"}, {}, 0, ""},
    // The model is the word before the first keyword=value: a stray number there is taken as the model.
    {{".model om myosdi", "n1 d g s om 5 w=2u"}, {}, {"inst n1 om"}, 2, "Unable to find definition of model 5\n"},
    {{".model rmod r", "n1 d g rmod w=1"}, {}, {"inst n1 rmod"}, 2, "incorrect model type! Expected OSDI device"},
};
// Rows are named case0, case1 and so on by their index in kCases, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Cards, ReaderCards, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// newcompat is global, so it is reset before the run and restored right after it, before the
// checks, leaving later tests in the default mode. In lt mode the letter acts as the decimal
// point: 4n7 gives 4.7e-09 and 4k7 gives 4700.
TEST(ReaderCards, LetterAsDecimalPointInLtMode) {
  newcompat = compat_modes();
  newcompat.lt = true;
  fake_sim f;
  f.run({"t", "c1 a 0 4n7", "r1 a 0 4k7"});
  newcompat = compat_modes();
  EXPECT_TRUE(f.logged("set c1 capacitance=4.7e-09")) << f.log_text();
  EXPECT_TRUE(f.logged("set r1 resistance=4700")) << f.log_text();
}

TEST(ReaderCards, BehaviouralSourceTreeEvaluatesWithDerivatives) {
  fake_sim f;
  f.run({"t", "v1 in 0 2", "b1 out 0 v=2*v(in)+1"});
  // For v=2*v(in)+1 the tree has one node variable, in. Evaluating with in=2 must give 2*2+1=5,
  // with derivative 2.
  auto* tree = static_cast<PTtree*>(f.tree_of("b1", "v"));
  ASSERT_NE(tree, nullptr) << f.log_text();
  ASSERT_EQ(tree->num_vars, 1);
  EXPECT_EQ(tree->var_types[0], IF_NODE);
  EXPECT_STREQ(tree->vars[0].nValue->name, "in");
  double values[1] = {2.0}, d[1], r;
  ASSERT_EQ(tree->eval(tree, 1e-12, &r, values, d), 0);
  EXPECT_EQ(r, 5.0);
  EXPECT_EQ(d[0], 2.0);
  PTfree(tree);
}

TEST(ReaderCards, ShuntCapacitors) {
  fake_sim f;
  // With cshunt_value at 1e-15, nodes 1, 2 and 3 each get one capacitor, three in all. The
  // variable is removed afterwards so later runs add none.
  fe_set_real("cshunt_value", 1e-15);
  testing::internal::CaptureStdout();
  f.run({"t", "r1 1 2 1", "r2 2 3 1"});
  std::string out = testing::internal::GetCapturedStdout();
  fe_remove("cshunt_value");
  EXPECT_TRUE(f.logged("inst capac1shunt C")) << f.log_text();
  EXPECT_TRUE(f.logged("inst capac3shunt C")) << f.log_text();
  EXPECT_TRUE(f.logged("set capac2shunt capacitance=1e-15")) << f.log_text();
  EXPECT_NE(out.find("Option cshunt: 3 capacitors added with 1e-15 F each\n"), std::string::npos) << out;
}

// The expected list shows vcurr_r1:1 renamed r1 and vcurr_m1:d:x renamed m1:d, while vsup keeps
// its name. The V instances come in reverse deck order.
TEST(ReaderCards, ProbeSourcesTakeTheNamesTheyMeasure) {
  fake_sim f;
  f.run({"t", "vcurr_r1:1 a b 0", "vcurr_m1:d:x c d 0", "vsup e 0 1"});
  std::vector<std::string> names;
  inp_restore_probe_names(f.tab);
  for (GENinstance* i = f.tab->default_models['V' - 'A']->GENinstances; i; i = i->GENnextInstance) names.push_back(i->GENname);
  EXPECT_EQ(names, (std::vector<std::string>{"vsup", "m1:d", "r1"}));
}

TEST(ReaderCore, TokenReaders) {
  struct tok_case {
    const char* text;
    int reader;  // 0 token, 1 name, 2 value, 3 string
    const char* token;
    const char* rest;
  };
  // The name reader splits "a-b" at '-' but keeps "1e-3" whole and consumes the '=' of "w=1u". The
  // value reader drops quotes, giving "" for ''. The plain token reader stops "v(1) = 2" at ')'.
  const tok_case cases[] = {
      {"a-b", 1, "a", "-b"},        {"1e-3 x", 1, "1e-3", "x"},   {"(x)", 1, "x", ")"},
      {"* 2", 1, "*", "2"},         {"2-3", 1, "2", "-3"},         {"'5k' z", 2, "5k", "z"},
      {"'' z", 2, "", "z"},         {"v(1) = 2", 0, "v(1", ") = 2"}, {"\"abc\" d", 3, "abc", "d"},
      {"w=1u l=2u", 1, "w", "1u l=2u"},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    std::string t = c.reader == 0   ? inp_get_token(&p, true)
                    : c.reader == 1 ? inp_get_name_token(&p, true)
                    : c.reader == 2 ? inp_get_value_token(&p, true)
                                    : inp_get_string_token(&p, true);
    EXPECT_EQ(t, c.token) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

TEST(ReaderCore, ErrorTexts) {
  // Code 12 maps to a fallback text and code 0 to nullptr. inp_cat_error puts a newline only
  // between pieces, giving "a\nb".
  EXPECT_STREQ(inp_errcode_text(12), "Unknown error code");
  EXPECT_EQ(inp_errcode_text(0), nullptr);
  EXPECT_EQ(inp_error_message(7), "no such parameter on this device or parameter is missing\n");
  std::string e;
  inp_cat_error(e, "a");
  inp_cat_error(e, "b");
  EXPECT_EQ(e, "a\nb");
}

TEST(ReaderCore, IdentifiersAreInterned) {
  // The table is installed as inp_current_tables for inp_new_uid and cleared before it is freed.
  // An instance uid joins parent and name with '#', and a second request returns the same pointer.
  // Type 3 without a parent is rejected with E_BADPARM.
  inp_symtab* tab = inp_symtab_new(nullptr, 4);
  inp_current_tables = tab;
  IFuid a = nullptr, b = nullptr;
  char parent[] = "x1", name[] = "mid";
  EXPECT_EQ(inp_new_uid(nullptr, &a, parent, name, UID_INSTANCE, nullptr), 0);
  EXPECT_EQ(inp_new_uid(nullptr, &b, parent, name, UID_INSTANCE, nullptr), 0);
  EXPECT_STREQ(a, "x1#mid");
  EXPECT_EQ(a, b);
  EXPECT_EQ(inp_new_uid(nullptr, &a, nullptr, name, 3, nullptr), E_BADPARM);
  inp_current_tables = nullptr;
  inp_symtab_free(tab);
}

}  // namespace
