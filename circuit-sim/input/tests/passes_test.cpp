// Single passes and deck-level operations on card lists built in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat.h"
#include "deck_commands.h"
#include "deck_source.h"
#include "frontend_services.h"
#include "line_reader.h"
#include "pathresolve.h"
#include "preprocess.h"
#include <unistd.h>
#include "word_helpers.h"
#include "testkit.h"
#include "platform.h"

namespace {

// Numbers cards from 1 in list order and links them in that order; an empty list gives nullptr,
// and the caller frees the chain with card_free_list.
card* make_deck(const std::vector<std::string>& lines) {
  card* head = nullptr;
  card* tail = nullptr;
  unsigned n = 1;
  for (const std::string& l : lines) {
    card* c = card_new(l, n, n, "test");
    ++n;
    if (tail) tail->next = c;
    else head = c;
    tail = c;
  }
  return head;
}

std::vector<std::string> texts(const card* c) {
  std::vector<std::string> v;
  for (; c; c = c->next) v.push_back(c->line);
  return v;
}

// Sends front-end output and error text into out and err so the tests can search them, and resets
// the front-end settings and compat modes before each test.
struct DeckFixture : ::testing::Test {
  std::string out, err;
  // The hooks are plain lambdas without captures, so they reach the running fixture through this
  // static pointer, which SetUp sets.
  static DeckFixture* self;
  void SetUp() override {
    self = this;
    fe_reset_defaults();
    fe_hooks h{};
    h.write_out = [](const char* t) { self->out += t; };
    h.write_err = [](const char* t) { self->err += t; };
    fe_install(h);
    newcompat = compat_modes{};
  }
  void TearDown() override { fe_reset_defaults(); }
};
DeckFixture* DeckFixture::self = nullptr;

using Conditionals = DeckFixture;

TEST_F(Conditionals, Branches) {
  struct {
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {{".if 1", "a", ".else", "b", ".endif", "c"}, {"*if 1", "a", "*else", "*", "*endif", "c"}},
      {{".if 0", "a", ".elseif 1", "b", ".elseif 1", "c", ".endif"},
       {"*if 0", "*", "*elseif 1", "b", "*elseif 1", "*", "*endif"}},
      {{".if 0.5", "a", ".endif"}, {"*if 0.5", "*", "*endif"}},
      {{".if x", "a", ".else", "b", ".endif"}, {"*if x", "*", "*else", "b", "*endif"}},
      {{".if 0", ".if 1", "a", ".endif", "b", ".endif"}, {"*if 0", "*if 1", "*", "*endif", "*", "*endif"}},
      {{".if 1", "a", ".elseif 1", "b", ".else", "c", ".endif"}, {"*if 1", "a", "*elseif 1", "*", "*else", "*", "*endif"}},
      {{".if 1", "a"}, {"*if 1", "a"}},
  };
  for (auto& c : cases) {
    card* d = make_deck(c.in);
    inp_eval_if(d);
    EXPECT_EQ(texts(d), c.out) << c.in[0] << " " << c.in.size();
    card_free_list(d);
  }
}

using ParamOrder = DeckFixture;

// The second ".param a" replaces the first, and the cards come out sorted by dependency, so a is
// placed before b, which needs it, and c comes last.
TEST_F(ParamOrder, LevelsAndDuplicates) {
  card* chain = make_deck({".param b={a*2}", ".param a=1", ".param c={b+a}", ".param a=2"});
  card anchor;
  inp_param_order(chain, &anchor, nullptr, nullptr);
  EXPECT_EQ(texts(anchor.next), (std::vector<std::string>{".param a=2", ".param b={a*2}", ".param c={b+a}"}));
  card_free_list(anchor.next);
}

TEST_F(ParamOrder, DeviceLinesGetBraces) {
  card* deck = make_deck({"t", "r1 a b rval", "c1 a b c=cval", "r2 a b {rval}", "r3 a b {2*rval}",
                          "r4 a b {w*{x+1}}", "b1 a b v={v(a)*{x}}"});
  card* chain = make_deck({".param rval=1k", ".param cval=1p", ".param w=1", ".param x=2"});
  // The sorted .param cards go in after the title card; this is why r1, at index 1 in the input,
  // is checked at index 5.
  inp_param_order(chain, deck, deck->next, nullptr);
  std::vector<std::string> t = texts(deck);
  // A bare parameter name used as a value is wrapped in braces, a value after "c=" gets a space
  // before its brace, and braces nested inside an expression become parentheses.
  EXPECT_EQ(t[5], "r1 a b {rval}");
  EXPECT_EQ(t[6], "c1 a b c= {cval}");
  EXPECT_EQ(t[7], "r2 a b {rval}");
  EXPECT_EQ(t[8], "r3 a b {2*rval}");
  EXPECT_EQ(t[9], "r4 a b {w*(x+1)}");
  card_free_list(deck);
}

TEST_F(ParamOrder, SkywaterLeavesDeviceLines) {
  fe_set_bool("skywaterpdk", true);
  fe_refresh_flags();
  card* deck = make_deck({"t", "r1 a b rval"});
  inp_param_order(make_deck({".param rval=1k"}), deck, deck->next, nullptr);
  // With the flag set, the device value is left bare; the card sits two places on because one
  // .param card was put in after the title.
  EXPECT_EQ(deck->next->next->line, "r1 a b rval");
  card_free_list(deck);
  // The flag lives in global front-end state, so it is cleared again for the tests that follow.
  fe_set_bool("skywaterpdk", false);
  fe_refresh_flags();
}

TEST_F(ParamOrder, TooManyDependenciesIsFatal) {
  std::vector<std::string> lines;
  std::string big = ".param z={0";
  // Two hundred parameters that z depends on pass the limit named in the message, and the run
  // exits with status 1.
  for (int i = 0; i < 200; ++i) {
    lines.push_back(".param p" + std::to_string(i) + "=1");
    big += "+p" + std::to_string(i);
  }
  lines.push_back(big + "}");
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        card anchor;
        inp_param_order(make_deck(lines), &anchor, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1), "Too many parameter dependencies \\(> 200\\)");
}

using Unused = DeckFixture;

TEST_F(Unused, DropsUnreachableDefinitions) {
  card* d = make_deck({"x1 a b amp", ".subckt amp a b", "xb a b buf", ".subckt nested p q", "r1 p q 1", ".ends",
                       ".ends", ".subckt buf a b", "r1 a b 1", ".ends", ".subckt opa a b", "r1 a b 1", ".ends",
                       ".param noeq", ".control", "x9 a b opa", ".endc"});
  // amp is used by x1, buf is used inside amp, and nested sits inside amp, so all three stay; opa
  // is named only inside .control, so its definition is commented out.
  inp_unused_subckt_drop(d);
  std::vector<std::string> t = texts(d);
  EXPECT_EQ(t[1], ".subckt amp a b");
  EXPECT_EQ(t[3], ".subckt nested p q");
  EXPECT_EQ(t[7], ".subckt buf a b");
  EXPECT_EQ(t[10], "*subckt opa a b");
  // A dropped card gets '*' in place of its first character, which is why "r1" turns into "*1".
  EXPECT_EQ(t[11], "*1 a b 1");
  EXPECT_EQ(t[12], "*ends");
  EXPECT_EQ(t[13], "*param noeq");
  card_free_list(d);
}

using Rewrites = DeckFixture;

TEST_F(Rewrites, ExprForNumparam) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"{2*v(in)+gain}", "  2.0000000000e+00 * v(in) + ({gain})"},
      {"(-1)", "(  -1.0000000000e+00 )"},
      {"a-1", "({a}) -   1.0000000000e+00"},
      {"1k+2.5meg", "  1.0000000000e+03 +   2.5000000000e+06"},
      {"sin(x)", "sin ( ({x}) )"},
      {"x tc1=1 m=2", "({x}) tc1=1 m=2"},
  };
  for (auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(expr_for_numparam(s), c.out) << c.in;
  }
}

TEST_F(Rewrites, MultiInputAndFrequency) {
  card* d = make_deck({"e1 out 0 and(2) a 0 b 0 0.5,0 1,1", "e5 out 0 nand(2) a b 0,0 1,1"});
  unsigned n = 100;
  // Each call returns 1 and puts a new instance card and its .model card after the source line, so
  // the second source, e5, is found three cards further on.
  EXPECT_EQ(inp_multi_input_vcvs(d, &n), 1);
  EXPECT_EQ(inp_multi_input_vcvs(d->next->next->next, &n), 1);
  std::vector<std::string> t = texts(d);
  EXPECT_EQ(t[1], "a1 %vd[ a 0 b 0 ] %vd( out 0 ) e1");
  // The point pairs "0.5,0 1,1" are split into x = [0.5 1] and y = [0 1], and the gate name is
  // passed as the model string.
  EXPECT_EQ(t[2], ".model e1 multi_input_pwl ( x = [0.5 1] y = [0 1] model = \"and\" )");
  EXPECT_EQ(t[5], ".model e5 multi_input_pwl ( x = [0 1] y = [0 1] model = \"nand\" )");
  card_free_list(d);

  card* f = make_deck({"e2 out 0 freq {v(a,b)} = db (0 0 0) (1k -3 -45)", "g3 out 0 freq {v(a)*2} = (0 0 0)",
                       "e4 out 0 freq {v(a)} mag (0 1 0)"});
  inp_freq_response(f, &n);
  inp_freq_response(f->next->next->next, &n);
  t = texts(f);
  EXPECT_EQ(t[1], "a_gen_2 %vd(a,b) %vd(out 0) gen_model_2");
  EXPECT_EQ(t[2], ".model gen_model_2 xfer  table = [(0 0 0) (1k -3 -45]");
  // A current output goes through a behavioural voltage source on a new node, and the generated
  // instance drives the output as a current (%id).
  EXPECT_EQ(t[4], "b_gen_3 gen_node_3 0 v=v(a)*2");
  EXPECT_EQ(t[5], "a_gen_3 gen_node_3  %id(out 0) gen_model_3");
  card* e4 = f;
  while (e4->line.compare(0, 2, "e4") != 0) e4 = e4->next;
  inp_freq_response(e4, &n);
  EXPECT_EQ(e4->next->next->line, ".model gen_model_4 xfer db=false table = [(0 1 0]");
  card_free_list(f);
}

TEST_F(Rewrites, MultiInputMalformedIsFatal) {
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        unsigned n = 1;
        inp_multi_input_vcvs(make_deck({"e1 out 0 and(2) a b"}), &n);
      },
      ::testing::ExitedWithCode(1), "ERROR: malformed line");
}

TEST_F(Rewrites, VdmosModels) {
  card* d = make_deck({".model m1 vdmos(pchan rds=1 ron=2 vds=30)", ".model m2 vdmos rds=1", ".model m3 vdmosp (rg=3)",
                       "m1 d g s tj tc m1 thermal"});
  EXPECT_EQ(inp_vdmos_fix(d), 0);
  std::vector<std::string> t = texts(d);
  // pchan becomes the type vdmosp; ron and vds are left out of this card, leaving only rds in the
  // parentheses.
  EXPECT_EQ(t[0], ".model m1 vdmosp ( rds=1 )");
  EXPECT_EQ(t[1], ".model m2 vdmosn ( rds=1 )");
  EXPECT_EQ(t[2], ".model m3 vdmosp ( rg=3 )");
  card_free_list(d);
  // The thermal instance here lists four nodes before the model name, where five are needed, so
  // the fix returns 1 and reports on err.
  card* bad = make_deck({".model m1 vdmos rds=1", "m1 d g s tj m1 thermal"});
  EXPECT_EQ(inp_vdmos_fix(bad), 1);
  EXPECT_NE(err.find("Error: We need exactly 5 nodes"), std::string::npos) << err;
  EXPECT_NE(err.find("No circuit loaded!"), std::string::npos);
  card_free_list(bad);
}

TEST_F(Rewrites, RunBlock) {
  card* d = make_deck({"title", "r1 a b 1", ".end"});
  unsigned n = 10;
  fe_set_string("rawfile", "out.raw");
  inp_append_run_block(d, &n);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"title", "r1 a b 1", ".control", "strcmp __flag $curplot const",
                                                 "if $__flag eq 0", "  run", "end", "write out.raw", ".endc", ".end"}));
  // Seven cards are added (.control, strcmp, if, run, end, write, .endc), so the counter goes from
  // 10 to 17.
  EXPECT_EQ(n, 17u);
  card_free_list(d);
  fe_remove("rawfile");
  card* e = make_deck({"title", "r1 a b 1"});
  inp_append_run_block(e, &n);
  // Without a .end card and without rawfile set, the block is added at the end without the write
  // line: 2 + 6 = 8 cards, ending in .endc.
  EXPECT_EQ(card_count(e), 8u);
  EXPECT_EQ(card_last(e)->line, ".endc");
  card_free_list(e);
}

TEST_F(Rewrites, GainListsAndGround) {
  card* d = make_deck({"t", "e1 a b c d 2 3", "e2 a b c d 2 m=2", "f1 a gnd vs 2 3", "v1 gnd1 xgnd 1", "b1 x 0 v=v(gnd)"});
  // Starts after the title; only a whole word gnd becomes 0, so names such as gnd1 and xgnd stay
  // as they are.
  inp_auto_gnd(d->next);
  EXPECT_TRUE(inp_gain_lists(d));
  std::vector<std::string> t = texts(d);
  // A controlled source with two values after its controlling nodes gets poly(1) put in; with m=2
  // as the second word, e2 is left as it is.
  EXPECT_EQ(t[1], "e1 a b poly(1) c d 2 3");
  EXPECT_EQ(t[2], "e2 a b c d 2 m=2");
  EXPECT_EQ(t[3], "f1 a 0 poly(1) vs 2 3");
  EXPECT_EQ(t[4], "v1 gnd1 xgnd 1");
  EXPECT_EQ(t[5], "b1 x 0 v=v( 0 )");
  card_free_list(d);
  card* bad = make_deck({"t", "e1 a b"});
  EXPECT_FALSE(inp_gain_lists(bad));
  EXPECT_NE(err.find("Error: bad syntax of line"), std::string::npos);
  card_free_list(bad);
}

using DeckLevel = DeckFixture;

TEST_F(DeckLevel, AlterParam) {
  card* d = make_deck({"t", ".param w=1u", ".param w=3u", ".param l=2u", ".subckt amp a b params: g=2 k=3",
                       "x1 i o amp 5 6"});
  // Every .param card for w is changed, not only the last one.
  EXPECT_EQ(inp_alterparam_deck(d, {"w", "=", "2u"}), 0);
  // On the subcircuit, k is the second parameter after params:, so the second positional value of
  // x1 goes from 6 to 9.
  EXPECT_EQ(inp_alterparam_deck(d, {"amp", "k=9"}), 0);
  std::vector<std::string> t = texts(d);
  EXPECT_EQ(t[1], ".param w=2u");
  EXPECT_EQ(t[2], ".param w=2u");
  EXPECT_EQ(t[3], ".param l=2u");
  EXPECT_EQ(t[5], "x1 i o amp 5 9");
  EXPECT_EQ(inp_alterparam_deck(d, {"nope=1"}), 1);
  EXPECT_NE(err.find("Error: parameter 'nope' not found"), std::string::npos);
  EXPECT_EQ(inp_alterparam_deck(d, {"w"}), 1);
  EXPECT_NE(err.find("Error: Wrong format in line 'alterparam w'"), std::string::npos);
  card_free_list(d);
}

TEST_F(DeckLevel, ListingForms) {
  card* d = make_deck({"Title", "R1 a b 1", "* comment", "c1 a b 1p", ".end"});
  d->next->error = "bad value";
  char buf[4096] = {};
  FILE* f = fmemopen(buf, sizeof buf, "w");
  // The logical listing numbers each card in a six-wide field, prints names in lower case, prints
  // a card's error text after the card, and leaves out the comment card (number 3).
  inp_list(f, d, nullptr, LS_LOGICAL);
  std::fclose(f);
  EXPECT_STREQ(buf, "     1 : title\n     2 : r1 a b 1\nbad value\n     4 : c1 a b 1p\n     5 : .end\n");
  char buf2[4096] = {};
  f = fmemopen(buf2, sizeof buf2, "w");
  inp_list(f, d, nullptr, LS_RUNNABLE);
  std::fclose(f);
  EXPECT_STREQ(buf2, "title\nr1 a b 1\nbad value\nc1 a b 1p\n.end\n");
  f = fmemopen(buf2, sizeof buf2, "w");
  // 7 is not a listing type; inp_list writes an error and buf2 is left as it was.
  inp_list(f, d, nullptr, 7);
  std::fclose(f);
  EXPECT_NE(err.find("inp_list: Internal Error: bad type 7"), std::string::npos);
  card_free_list(d);
}

struct recorded {
  std::vector<std::string> commands, dots;
  std::vector<std::string> deck;
  std::string title;
};
// Global so that the capture-free deck hooks can fill the record of the running test.
recorded* rec;

TEST_F(DeckLevel, CircbylineSourcesAtEnd) {
  recorded r;
  rec = &r;
  deck_hooks = deck_services{};
  deck_hooks.run_command = [](const char* l) { rec->commands.push_back(l); };
  deck_hooks.dodeck = [](card* d, const std::string& title, const std::vector<std::string>& dots, card* opts,
                         const char*) {
    rec->title = title;
    rec->dots = dots;
    rec->deck = texts(d);
    card_free_list(d);
    card_free_list(opts);
    return 0;
  };
  // true marks this line as the start of a new circuit, which is used as its title.
  circbyline_add("test circuit", true, false);
  circbyline_add("  v1 1 0 dc 1", false, false);
  circbyline_add("R1 1 0 1k", false, false);
  circbyline_add(".option seed=5", false, false);
  circbyline_add(".subckt s a", false, false);
  circbyline_add("r9 a 0 1", false, false);
  circbyline_add(".ends", false, false);
  // No deck is handed on before the .END line.
  EXPECT_TRUE(r.deck.empty());
  circbyline_add(".print dc V(1)", false, false);
  circbyline_add(".op", false, false);
  circbyline_add(".control", false, false);
  circbyline_add("pre_set x=1", false, false);
  circbyline_add("run", false, false);
  circbyline_add(".endc", false, false);
  circbyline_add(".END", false, false);
  EXPECT_EQ(r.title, "test circuit");
  // Lines inside .control go to run_command, with pre_set turned into set; dot commands are
  // lower-cased and gathered separately.
  EXPECT_EQ(r.commands, (std::vector<std::string>{"set x=1", "run"}));
  EXPECT_EQ(r.dots, (std::vector<std::string>{".print dc v(1)", ".op"}));
  ASSERT_GE(r.deck.size(), 4u);
  // A .global gnd card is put in after the title, and leading spaces are stripped from device
  // lines.
  EXPECT_EQ(r.deck[1], ".global gnd");
  EXPECT_EQ(r.deck[2], "v1 1 0 dc 1");
  int seed = 0;
  // The seed option is stored as the rndseed variable.
  EXPECT_TRUE(fe_var_int("rndseed", &seed));
  EXPECT_EQ(seed, 5);
  ASSERT_NE(inp_internal_deck, nullptr);
  EXPECT_EQ(inp_internal_deck->linenum, 0u);
  deck_hooks = deck_services{};
}

TEST_F(DeckLevel, StatisticalFunctions) {
  deck_hooks = deck_services{};
  // The random sources are fixed so that each statistical call is replaced by one set number.
  deck_hooks.rand_gauss = []() { return 1.0; };
  deck_hooks.rand_uniform_signed = []() { return 0.5; };
  card* d = make_deck({"b1 a 0 v=agauss(1, 0.1, 2)+unif(10, 0.1)+limit(3, 1)", "r1 a b agauss(1,1,1)"});
  inp_replace_stat_functions(d);
  EXPECT_EQ(d->line, "b1 a 0 v=1.05+10.5+4");
  // Only the behavioural b line is rewritten; the agauss in the resistor value is left alone.
  EXPECT_EQ(d->next->line, "r1 a b agauss(1,1,1)");
  card_free_list(d);
  deck_hooks = deck_services{};
}

}  // namespace

namespace {

using EditCommand = DeckFixture;

TEST_F(EditCommand, NeedsInteractive) {
  EXPECT_EQ(inp_edit_command({"x.cir"}), 1);
  EXPECT_NE(err.find("Warning: `edit' is disabled because 'interactive' has not been set."), std::string::npos);
}

// The editor is started without a shell: a ';' in the file name must not start a second command,
// so the marker file must not exist afterwards.
TEST_F(EditCommand, FileNameNeverReachesAShell) {
  testkit::TempDir tmp;
  std::string marker = tmp.file("pwned");
  // a name that a shell would run as a second command
  std::string evil = tmp.file("a.cir; touch " + marker);
  fe_set_string("editor", "true");
  EXPECT_EQ(inp_run_editor(evil), 0);
  EXPECT_FALSE(plat_exists(marker.c_str()));
  fe_set_string("editor", "false");
  // The editor's exit status is passed back, so false gives a nonzero result.
  EXPECT_NE(inp_run_editor(evil), 0);
  std::vector<std::string> argv;
  fe_set_string("editor", "code -w");
  // The editor setting is split at spaces into the program name and its arguments.
  argv = inp_editor_argv();
  EXPECT_EQ(argv, (std::vector<std::string>{"code", "-w"}));
}

}  // namespace

namespace {

using SourceCommand = DeckFixture;

TEST_F(SourceCommand, MissingFileEndsNonInteractiveRun) {
  // Outside interactive mode a file that cannot be read ends the run with status 1 and the message
  // shown.
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        inp_source_command({"/nonexistent/dir/deck.cir"});
      },
      ::testing::ExitedWithCode(1),
      "Command 'source' failed:\n/nonexistent/dir/deck.cir: No such file or directory\n    Simulation interrupted due to error!");
}

TEST_F(SourceCommand, MissingFileInteractiveReturns) {
  fe_set_bool("interactive", true);
  EXPECT_EQ(inp_source_command({"/nonexistent/deck.cir"}), 1);
  EXPECT_NE(err.find("Command 'source' failed:"), std::string::npos);
}

TEST_F(SourceCommand, SeveralFilesAreJoined) {
  testkit::TempDir tmp;
  std::string a = tmp.write("a.cir", "Joined deck\nr1 a b 1\n");
  std::string b = tmp.write("b.cir", "r2 a b 2\n.end\n");
  // Static so that the capture-free dodeck hook can reach the local vector.
  static std::vector<std::string>* got;
  std::vector<std::string> deck;
  got = &deck;
  deck_hooks = deck_services{};
  deck_hooks.dodeck = [](card* d, const std::string&, const std::vector<std::string>&, card* o, const char*) {
    *got = texts(d);
    card_free_list(d);
    card_free_list(o);
    return 0;
  };
  // The files are read in order as one deck; the title is taken from the first line of the first
  // file and lower-cased.
  EXPECT_EQ(inp_source_command({a, b}), 0);
  ASSERT_EQ(deck.size(), 6u);  // title, ground, r1, r2, the .end line as a comment, .end
  EXPECT_EQ(deck[0], "joined deck");
  EXPECT_EQ(deck[3], "r2 a b 2");
  // mc_source re-sources the internal deck made from it
  deck.clear();
  // The internal deck kept from the last source is read again, and this time it gives five cards.
  EXPECT_EQ(inp_mc_source(), 0);
  EXPECT_EQ(deck.size(), 5u);  // title and the non-comment cards
  deck_hooks = deck_services{};
}

TEST_F(SourceCommand, ListingAndAlterparamMessages) {
  // Each call writes its message to err and nothing is asserted about its return value; true in
  // the second alterparam call asks for the internal deck, which is missing here.
  inp_listing_command(nullptr, {});
  EXPECT_NE(err.find("Error: no circuit loaded.\n"), std::string::npos);
  listing_view v;
  inp_listing_command(&v, {"x"});
  EXPECT_NE(err.find("Error: bad listing type x\n"), std::string::npos);
  inp_alterparam_command(false, nullptr, {"w=1"});
  EXPECT_NE(err.find("Warning: No circuit loaded!\n    Command 'alterparam' ignored\n"), std::string::npos);
  inp_alterparam_command(true, nullptr, {"w=1"});
  EXPECT_NE(err.find("Error: No internal deck available\n"), std::string::npos);
}

}  // namespace

namespace {

using SaveCurrents = DeckFixture;

TEST_F(SaveCurrents, LinesPerDevice) {
  card* d = make_deck({"t", "r1 a b 1", "m1 d g s b nm", "q1 c b e qn", "v1 a 0 1", ".model nm nmos"});
  card* opt = make_deck({".options savecurrents savecurrents_bsim3"});
  std::vector<std::string> dots;
  // With no earlier .save lines, ".save all" comes first, followed by one line per resistor,
  // MOSFET and bipolar device; v1 and the .model card give nothing.
  inp_savecurrents(d, opt, {}, dots);
  EXPECT_EQ(dots, (std::vector<std::string>{".save all", ".save @r1[i]", ".save @m1[id] @m1[ibd] @m1[ibs]",
                                            ".save @q1[ic] @q1[ie] @q1[ib] @q1[is]"}));
  // An existing .save line is kept first and no ".save all" is added.
  dots = {".save v(a)"};
  card_free_list(opt);
  opt = make_deck({".options savecurrents"});
  inp_savecurrents(d, opt, {}, dots);
  EXPECT_EQ(dots[0], ".save v(a)");
  // Without savecurrents_bsim3 the MOSFET gets the id, is, ig and ib currents instead of id, ibd
  // and ibs.
  EXPECT_EQ(dots[2], ".save @m1[id] @m1[is] @m1[ig] @m1[ib]");
  card_free_list(opt);
  card_free_list(d);
}

}  // namespace

namespace {

using IpcChannel = DeckFixture;

// Globals that feed the capture-free read_line hook one line per call.
std::vector<std::string> g_ipc_lines;
size_t g_ipc_pos = 0;

TEST_F(IpcChannel, LinesComeFromTheChannel) {
  g_ipc_lines = {"ipc deck\n", "R1 a b 1k\n", ".end\n"};
  g_ipc_pos = 0;
  inp_ipc.active = []() { return true; };
  // A status of 0 hands over a line and 2 ends the input; any other status is fatal, as the next
  // test shows.
  inp_ipc.read_line = [](std::string* l) {
    if (g_ipc_pos >= g_ipc_lines.size()) return 2;
    *l = g_ipc_lines[g_ipc_pos++];
    return 0;
  };
  unsigned next = 0;
  card* d = inp_read_lines(nullptr, 0, nullptr, "ipc", false, false, &next);
  // Lines read from the channel are handled like a file: lower-cased, .global gnd added, and the
  // .end line kept as "*end" with a new .end card after it.
  EXPECT_EQ(texts(d), (std::vector<std::string>{"ipc deck", ".global gnd", "r1 a b 1k", "*end", ".end"}));
  card_free_list(d);
  inp_ipc = inp_ipc_channel{};
}

TEST_F(IpcChannel, BadStatusIsFatal) {
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        inp_ipc.active = []() { return true; };
        inp_ipc.read_line = [](std::string*) { return 5; };
        unsigned next = 0;
        inp_read_lines(nullptr, 0, nullptr, "ipc", false, false, &next);
      },
      ::testing::ExitedWithCode(1), "Error: IPC status not o.k.");
}

}  // namespace

namespace {

using PathResolve = DeckFixture;

// Inside a death test: messages to the real standard error again.
void stderr_messages() {
  fe_hooks h{};
  h.write_err = [](const char* t) { std::fputs(t, stderr); };
  fe_install(h);
}

// Changes to a directory and goes back to the old one when destroyed; if the old directory cannot
// be read, "." is used instead.
struct cwd_guard {
  std::string old;
  explicit cwd_guard(const std::string& to) {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : ".";
    if (chdir(to.c_str()) != 0) ADD_FAILURE() << "chdir " << to;
  }
  ~cwd_guard() {
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }
};

TEST_F(PathResolve, CurrentDirectoryBeforeIncludingDirectory) {
  testkit::TempDir tmp;
  tmp.write("work/x.inc", "cwd\n");
  tmp.write("lib/x.inc", "lib\n");
  tmp.write("lib/only.inc", "lib only\n");
  cwd_guard g(tmp.file("work"));
  std::string out;
  ASSERT_TRUE(inp_pathresolve_at("x.inc", tmp.file("lib").c_str(), &out));
  // A file in the current directory wins over one in the including directory and is returned as
  // "./x.inc".
  EXPECT_EQ(out, "./x.inc");
  ASSERT_TRUE(inp_pathresolve_at("only.inc", tmp.file("lib").c_str(), &out));
  EXPECT_EQ(out, tmp.file("lib") + "/only.inc");
  EXPECT_FALSE(inp_pathresolve_at("none.inc", tmp.file("lib").c_str(), &out));
}

TEST_F(PathResolve, SourcepathAndMingwNames) {
  testkit::TempDir tmp;
  tmp.write("12/y.lib", "y\n");
  tmp.write("sp/z.lib", "z\n");
  cwd_guard g(tmp.path());
  std::vector<fe_value> sp(2);
  // A number in sourcepath is used as a directory name, here "12".
  sp[0].kind = fe_value::INT;
  sp[0].ival = 12;
  sp[1].kind = fe_value::STRING;
  sp[1].sval = tmp.file("sp");
  fe_set_list("sourcepath", sp);
  std::string out;
  ASSERT_TRUE(inp_pathresolve("y.lib", &out));
  EXPECT_EQ(out, "12/y.lib");
  ASSERT_TRUE(inp_pathresolve("z.lib", &out));
  EXPECT_EQ(out, tmp.file("sp") + "/z.lib");
  // /c/... is looked up as c:/... only with mingwpath set
  EXPECT_FALSE(inp_pathresolve("/q/none.lib", &out));
  sp.resize(1);
  // A boolean entry in sourcepath is fatal when the next lookup reaches it.
  sp[0].kind = fe_value::BOOL;
  fe_set_list("sourcepath", sp);
  EXPECT_EXIT((stderr_messages(), inp_pathresolve("nothing.lib", &out)), ::testing::ExitedWithCode(1),
              "ERROR: enumeration value `CP_BOOL' or `CP_LIST' not handled in inp_pathresolve");
}

TEST_F(PathResolve, EnvironmentVariables) {
  testkit::TempDir tmp;
  tmp.write("a/b/f.lib", "f\n");
  plat_setenv("KVX_A", tmp.file("a").c_str());
  plat_setenv("KVX_B", "b");
  plat_setenv("KVX_F", tmp.file("a/b/f.lib").c_str());
  std::string out;
  // $NAME at the start of a part of the path is replaced by the variable's value, and several such
  // parts are expanded; backslash separators are accepted too.
  ASSERT_TRUE(inp_pathresolve_at("$KVX_A/b/f.lib", "/nowhere", &out));
  EXPECT_EQ(out, tmp.file("a") + "/b/f.lib");
  ASSERT_TRUE(inp_pathresolve_at("$KVX_A/$KVX_B/f.lib", "/nowhere", &out));
  EXPECT_EQ(out, tmp.file("a") + "/b/f.lib");
  ASSERT_TRUE(inp_pathresolve_at("$KVX_F", nullptr, &out));
  EXPECT_EQ(out, tmp.file("a/b/f.lib"));
  ASSERT_TRUE(inp_pathresolve_at("$KVX_A\\b\\f.lib", nullptr, &out));
  // An unset variable is fatal and exits with status 1.
  EXPECT_EXIT((stderr_messages(), inp_pathresolve_at("$KVX_UNSET_VARIABLE/x", nullptr, &out)), ::testing::ExitedWithCode(1),
              "Error: Cannot read environmental variable KVX_UNSET_VARIABLE");
}

}  // namespace

namespace {

using DoDeck = DeckFixture;

TEST_F(DoDeck, ReportsErrorsAndPrintsNetlist) {
  deck_hooks = deck_services{};
  // Fake circuit build that attaches an error to the q1 card and to the .model card and reports
  // success.
  deck_hooks.build_circuit = [](card* d) {
    for (card* c = d; c; c = c->next) {
      if (c->line.compare(0, 2, "q1") == 0) c->error = "unknown model\nsecond line";
      if (c->line.compare(0, 6, ".model") == 0) c->error = "bad parameter";
    }
    return true;
  };
  card* d = make_deck({"title", "q1 c b e nomod", ".model m nmos xx=1", ".prot", "r1 a b 1", ".unprot", "r2 a b 2"});
  // inp_dodeck returns 1 because a card has an error; the device error names the line number and
  // the model error is printed as a warning.
  EXPECT_EQ(inp_dodeck(d, "title", {}, nullptr, nullptr), 1);
  EXPECT_NE(err.find("Error on line 2 or its substitute:\n  q1 c b e nomod\nunknown model\nsecond line\n\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Warning: Model issue on line 3 :\n  .model m nmos xx=1 ...\nbad parameter\n"), std::string::npos)
      << err;
  // The printed netlist leaves out the .prot/.unprot lines and the cards between them, so r1 is
  // not listed.
  EXPECT_NE(out.find("\nProcessed Netlist\n=================\ntitle\nq1 c b e nomod\n.model m nmos xx=1\nr2 a b 2\n\n"),
            std::string::npos)
      << out;
  deck_hooks = deck_services{};
  card* lin = make_deck({"t", "r1 a b 1", "* c", ".tran 1n 1u", "v1 a 0 1"});
  EXPECT_TRUE(inp_deck_is_linear(lin));
  // A diode makes the deck nonlinear, while resistors, sources, comments and .tran do not.
  lin->next->line = "d1 a b dm";
  EXPECT_FALSE(inp_deck_is_linear(lin));
  card_free_list(lin);
}

}  // namespace

namespace {

using EntryWalk = DeckFixture;

TEST_F(EntryWalk, ParamsAndMeasCutOut) {
  fe_set_bool("autostop", true);
  card* d = make_deck({"t", ".param a=1", ".param b=2", "r1 a b 1", ".meas tran x max v(a)", ".end"});
  card *params = nullptr, *meas = nullptr;
  // The .param and .meas cards are cut out into their own chains and the rest stays linked in d.
  inp_entry_card_walk(d, &params, &meas);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"t", "r1 a b 1", ".end"}));
  EXPECT_EQ(texts(params), (std::vector<std::string>{".param a=1", ".param b=2"}));
  EXPECT_EQ(texts(meas), (std::vector<std::string>{".meas tran x max v(a)"}));
  // With a .meas card present, autostop is switched off and a message is written to err.
  EXPECT_FALSE(fe_var_bool("autostop"));
  EXPECT_NE(err.find("AUTOSTOP being disabled"), std::string::npos);
  card_free_list(d);
  card_free_list(params);
  card_free_list(meas);
  card* e = make_deck({"t", "r1 a b 1", ".param a=1"});
  inp_entry_card_walk(e, &params, &meas);
  // A deck with no .end card gets a warning on standard output.
  EXPECT_NE(out.find("Warning: Missing .end card!\n"), std::string::npos);
  card_free_list(e);
  card_free_list(params);
}

}  // namespace

namespace {

using TemperAlters = DeckFixture;

std::vector<std::vector<std::string>> g_altered;

TEST_F(TemperAlters, CollectedBlankedAndApplied) {
  card* d = make_deck({"t", "m1 d g s b nch w=1u l= 2.0e-01 * temper", "r1 a b 1k",
                       ".model nch nmos (vth0= 5.0e-01 + 1.0e-03 * ( temper - 27 ) kp=1e-4)", "v1 a 0 temper"});
  temper_alters al;
  // Only device and model cards whose value is an expression with temper are collected; v1, whose
  // whole value is the word temper, stays as it is.
  inp_collect_temper_alters(d, &al);
  ASSERT_EQ(al.instances.size(), 1u);
  ASSERT_EQ(al.models.size(), 1u);
  // The instance's words end with "0" as a placeholder value, and the expression text is kept
  // apart; the model entry keeps the model name and the parameter.
  EXPECT_EQ(al.instances[0].words, (std::vector<std::string>{"m1", "l", "=", "0"}));
  EXPECT_EQ(al.instances[0].expression, " 2.0e-01 * temper");
  EXPECT_EQ(al.models[0].words[0], "nch");
  EXPECT_EQ(al.models[0].words[1], "vth0");
  EXPECT_EQ(al.models[0].expression, " 5.0e-01 + 1.0e-03 * ( temper - 27 ) ");
  std::vector<std::string> t = texts(d);
  EXPECT_EQ(t[1].find("temper"), std::string::npos) << t[1];
  EXPECT_EQ(t[3].find("temper"), std::string::npos) << t[3];
  EXPECT_NE(t[3].find("kp=1e-4"), std::string::npos) << t[3];
  EXPECT_EQ(t[4], "v1 a 0 temper");
  deck_hooks = deck_services{};
  // Fake evaluator: every expression "parses" to a heap int and always evaluates to 2.5.
  deck_hooks.parse_expression = [](const char*) -> void* { return new int(1); };
  deck_hooks.free_expression = [](void* p) { delete static_cast<int*>(p); };
  deck_hooks.evaluate_expression = [](void*, double* v) {
    *v = 2.5;
    return 0;
  };
  deck_hooks.alter = [](const std::vector<std::string>& w) { g_altered.push_back(w); };
  deck_hooks.altermod = [](const std::vector<std::string>& w) { g_altered.push_back(w); };
  inp_parse_temper_alters(&al);
  inp_apply_temper_alters(&al);
  // Instance changes go through alter and model changes through altermod, one call each, with the
  // placeholder replaced by the value.
  ASSERT_EQ(g_altered.size(), 2u);
  EXPECT_EQ(g_altered[0], (std::vector<std::string>{"m1", "l", "=", "2.5"}));
  EXPECT_EQ(g_altered[1], (std::vector<std::string>{"nch", "vth0", "=", "2.5"}));
  card_free_list(d);
}

}  // namespace

namespace {

using Scripts = DeckFixture;

std::vector<std::string> g_ran;

TEST_F(Scripts, ScriptLinesRunAsCommands) {
  testkit::TempDir tmp;
  // Lines starting with "*#" become commands without that prefix, plain comments are dropped, and
  // lines inside .control run as commands.
  std::string f = tmp.write("s.cir", "*cv_script_with_params\n* comment\n*# echo hidden\nset x=1\n.control\nprint x\n.endc\n");
  deck_hooks = deck_services{};
  g_ran.clear();
  deck_hooks.run_command = [](const char* l) { g_ran.push_back(l); };
  // The remaining program arguments become argc and argv; the empty argument is written as "".
  deck_hooks.remaining_program_args = []() { return std::vector<std::string>{"-v", "name", ""}; };
  deck_hooks.dodeck = [](card* d, const std::string&, const std::vector<std::string>&, card* o, const char*) {
    ADD_FAILURE() << "a script builds no circuit";
    card_free_list(d);
    card_free_list(o);
    return 0;
  };
  FILE* fp = std::fopen(f.c_str(), "rb");
  EXPECT_EQ(inp_source_deck(fp, false, f.c_str(), false), 0);
  std::fclose(fp);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"set argc = 3 argv = (  \"-v\" name \"\" )", "echo hidden", "set x=1",
                                             "print x"}));
  deck_hooks = deck_services{};
}

}  // namespace

namespace {

using SubcktParams = DeckFixture;

TEST_F(SubcktParams, AssignmentsBecomeOrderedParamsList) {
  // The same result comes from both orders: the defaults get params: put in front of them and are
  // sorted so that gain comes before k, which uses it.
  for (const char* line : {".subckt amp in out gain=2 k={gain*3}", ".subckt amp in out k={gain*3} gain=2"}) {
    card* d = make_deck({line, "r1 in out 1", ".ends", "x1 a b amp params: gain=4", ".param q='a+b'"});
    std::vector<std::string> names;
    inp_collect_subckt_params(names, d);
    EXPECT_EQ(d->line, ".subckt amp in out params: gain=2 k={gain*3}") << line;
    EXPECT_EQ(names, (std::vector<std::string>{"amp"}));
    // In an instance line the word params: is overwritten with spaces, so the other words keep
    // their columns.
    EXPECT_EQ(d->next->next->next->line, "x1 a b amp         gain=4");
    // Quoted parameter values are turned into braces.
    EXPECT_EQ(d->next->next->next->next->line, ".param q={a+b}");
    card_free_list(d);
  }
}

TEST_F(SubcktParams, ScopesAndRedefinition) {
  card* d = make_deck({".subckt a p", ".subckt b p", ".ends", ".ends", ".subckt a q", ".ends", "r1 x y 1"});
  subckt_scope* root = inp_build_scopes(d);
  EXPECT_NE(err.find("Warning: redefinition of .subckt a, ignored\n"), std::string::npos);
  // The second definition of a is renamed "_" and a warning is written, so the name keeps pointing
  // at the first definition.
  EXPECT_EQ(d->next->next->next->next->line, ".subckt _ q");
  EXPECT_EQ(d->scope->parent, root);
  // Each card's scope is the subcircuit it sits in, cards outside every definition belong to the
  // root, and def_index maps a name to its .subckt card.
  EXPECT_EQ(d->next->scope->parent, d->scope);
  EXPECT_EQ(card_last(d)->scope, root);
  EXPECT_EQ(root->def_index.at("a")->subckt_card, d);
  inp_free_scopes(root);
  card_free_list(d);
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        card* e = make_deck({".ends"});
        inp_build_scopes(e);
      },
      ::testing::ExitedWithCode(1), "Error: .subckt/.ends not balanced");
}

}  // namespace

namespace {

using ParamLines = DeckFixture;

TEST_F(ParamLines, SplitMacroAndBraces) {
  card* d = make_deck({".param a=1 b=2 c=3", ".param f={g(x,y)}, h={1,2}", ".macro amp a b", ".eom amp",
                       "x1 (in out) amp", ".param f(x)={x*2}"});
  unsigned next = inp_param_line_split(d, 50);
  // Splitting adds five cards (a, b, c, f, h), so the next free line number goes from 50 to 55;
  // the first card added takes number 50.
  EXPECT_EQ(next, 55u);
  inp_macro_paren_param_fix(d);
  // A multi-assignment .param line is commented out with one .param card per assignment after it;
  // .macro/.eom become .subckt/.ends, the parentheses around instance nodes are dropped, and
  // .param f(x) becomes .func.
  EXPECT_EQ(texts(d), (std::vector<std::string>{"*param a=1 b=2 c=3", ".param a=1", ".param b=2", ".param c=3",
                                                 "*param f={g(x,y)}, h={1,2}", ".param f={g(x,y)}", ".param h={1",
                                                 ".subckt amp a b", ".ends amp", "x1 in out amp", ".func f(x) {x*2}"}));
  EXPECT_EQ(d->next->linenum, 50u);
  card_free_list(d);

  card* b = make_deck({"m1 d g s b nmos w=wmin l=1u", "r1 a b r=-1.5 tc1=true", "a1 x y m vec=[1 abc 2]",
                       ".control", "let q=abc", ".endc", "b1 a 0 v=x"});
  inp_brace_param_values(b);
  std::vector<std::string> t = texts(b);
  // A bare name as a device value is braced, a number or true is not, names in [ ] lists are
  // braced, and cards inside .control and b lines are left alone.
  EXPECT_EQ(t[0], "m1 d g s b nmos w={wmin} l=1u");
  EXPECT_EQ(t[1], "r1 a b r=-1.5 tc1=true");
  EXPECT_EQ(t[2], "a1 x y m vec=[1 {abc} 2] ");
  EXPECT_EQ(t[4], "let q=abc");
  EXPECT_EQ(t[6], "b1 a 0 v=x");
  card_free_list(b);
}

using Funcs = DeckFixture;

TEST_F(Funcs, ScopesAndNewestDefinition) {
  card* d = make_deck({".func sq(x) {x*x}", ".func sq(x) {x*x*1}", "r1 a b {sq(2)}", ".subckt s a b",
                       ".func loc(y) {y+1}", "r2 a b {loc(1)+sq(w+1)}", ".ends", ".subckt t a b", "r3 a b {loc(1)}",
                       ".ends", "r4 a b {loc(2)}"});
  inp_func_pass_deck(d);
  std::vector<std::string> t = texts(d);
  // The later definition of sq wins, and a call is replaced by the body in parentheses with each
  // argument put in parentheses where it is more than a name.
  EXPECT_EQ(t[2], "r1 a b {(2*2*1)}");
  EXPECT_EQ(t[5], "r2 a b {(1+1)+((w+1)*(w+1)*1)}");
  // loc is defined inside s only, so calls to it in t and at the top level are left as they are.
  EXPECT_EQ(t[8], "r3 a b {loc(1)}");
  EXPECT_EQ(t[10], "r4 a b {loc(2)}");
  card_free_list(d);
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        inp_func_pass_deck(make_deck({".func f(a,) {a}"}));
      },
      ::testing::ExitedWithCode(1), "ERROR: failed to parse .func in: .func f\\(a,\\) \\{a\\}");
  EXPECT_EXIT(
      {
        fe_reset_defaults();
        inp_func_pass_deck(make_deck({".subckt s a", "r1 a 0 1"}));
      },
      ::testing::ExitedWithCode(1), "Error: missing .ends for line .subckt s a");
}

using Switches = DeckFixture;

TEST_F(Switches, PsSwitchModels) {
  newcompat.ps = true;
  card* d = make_deck({".model sw1 vswitch (von=1 voff=0 ron=1)", ".model sw2 vswitch vt=1",
                       ".model sw3 iswitch (ion=1m)", "s1 a b c d sw1", "s2 a b c d sw2", "w1 a b vc sw3",
                       ".model bad vswitch (foo=1)"});
  card* head = inp_ps_rewrite(d);
  std::vector<std::string> t = texts(head);
  // The rewritten deck has sixteen cards; the returned head is used because the rewrite can give a
  // different first card.
  ASSERT_EQ(t.size(), 16u);
  // A von/voff switch model becomes a pswitch model named with an "a" in front, and its instance
  // becomes an "a" instance with %gd ports for control and output.
  EXPECT_EQ(t[9], ".model asw1 pswitch( log=TRUE r_off=1.0e6 cntl_on=1 cntl_off=0 r_on=1)") << t[9];
  // A vt form stays a sw model with fixed ron and roff values added, and its instance is kept.
  EXPECT_EQ(t[10], ".model sw2 sw ron=1.0 roff=1.0e12 vh=0 vt=1");
  EXPECT_EQ(t[12], "as1 %gd(c d) %gd(a b) asw1");
  EXPECT_EQ(t[13], "s2 a b c d sw2");
  // A current-controlled switch is driven by the current of the named source through %vnam.
  EXPECT_EQ(t[14], "aw1 %vnam(vc) %gd(a b) asw3");
  EXPECT_NE(err.find("Error: Bad switch model in line .model bad vswitch (foo=1)"), std::string::npos);
  card_free_list(head);
  newcompat = compat_modes{};
}

}  // namespace
