// Hostile input run through the real corvane program: deep nesting, huge sizes and counts,
// short cards and odd user functions must end in a clear message, never in a crash, a hang
// or gigabytes of memory.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/data/hostile/";

std::string repeat(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Parentheses nested N deep around "1".
std::string nested(int n) { return std::string(static_cast<size_t>(n), '(') + "1" + std::string(static_cast<size_t>(n), ')'); }

struct Case {
  const char* name;
  std::string text;  // a deck (run in batch mode) or, for scripts, commands piped in
  bool script;
  int status;
  const char* expected;  // in the output or the error stream
};

std::string describe(const plat_run_result& r) { return "status " + std::to_string(r.status) + "\n--- out\n" + r.out.substr(0, 2000) + "\n--- err\n" + r.err.substr(0, 2000); }

plat_run_result run_case(const Case& c, const testkit::TempDir& dir) {
  if (c.script) return testkit::run("corvane", {"-n", "-p"}, dir.path(), c.text);
  std::string deck = dir.write("deck.cir", c.text);
  return testkit::run("corvane", {"-b", "-n", deck}, dir.path());
}

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, EndsWithAClearMessage) {
  const Case& c = GetParam();
  testkit::TempDir dir;
  plat_run_result r = run_case(c, dir);
  EXPECT_EQ(r.status, c.status) << describe(r);
  EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << "expected \"" << c.expected << "\"\n" << describe(r);
}

const int kDeep = 50000;

INSTANTIATE_TEST_SUITE_P(
    Corvane, Hostile,
    ::testing::Values(
        Case{"ParamFormulaNesting", "* deep\n.param p=" + nested(kDeep) + "\nr1 1 0 {p}\n.end\n", false, 1,
             "Expression nested deeper than 1000 levels"},
        Case{"BehaviouralNesting", "* deep\nb1 1 0 v=" + nested(kDeep) + "\nr1 1 0 1\n.op\n.end\n", false, 1,
             "YYparse error, memory exhausted"},
        Case{"BehaviouralUnaryChain", "* deep\nb1 1 0 v=" + repeat("-", kDeep) + "1\nr1 1 0 1\n.op\n.end\n", false,
             1, "YYparse error, memory exhausted"},
        Case{"BehaviouralLongSum", "* long\nb1 1 0 v=" + repeat("1+", kDeep) + "1\nr1 1 0 1\n.op\n.end\n", false, 1,
             "YYparse error, memory exhausted"},
        Case{"ParamCycleWithLeaf", "* cycle\n.param l=1\n.param a={l+b}\n.param b={l+a}\nr1 1 0 {a}\n.end\n", false, 1,
             "You probably do have a circular parameter dependency"},
        Case{"PwlOnePoint", "* pwl\nb1 1 0 v=pwl(v(2), 0, 1)\nr1 1 0 1\nr2 2 0 1\n.op\n.end\n", false, 1,
             "Error: PWL(expr, points...) needs at least two points"},
        Case{"FuncCallNesting",
             "* deep\n.func g(x) {x+1}\n.param p={" + repeat("g(", kDeep) + "1" + repeat(")", kDeep) +
                 "}\nr1 1 0 {p}\n.end\n",
             false, 1, "ERROR: function calls nested deeper than 1000 levels"},
        Case{"FuncExpansionSize",
             "* doubling\n.func f(x) {x+x}\n.param p={" + repeat("f(", 40) + "1" + repeat(")", 40) +
                 "}\nr1 1 0 {p}\n.end\n",
             false, 1, "ERROR: expansion of function f longer than 16777216 bytes"},
        Case{"ExpressionNesting", "let x = " + nested(kDeep) + "\necho after\n", true, 0, "PPerror: memory exhausted"},
        Case{"ExpressionLongChain", "let x = " + repeat("1+", kDeep) + "1\necho after\n", true, 0,
             "PPerror: memory exhausted"},
        Case{"ExpressionLongList", "let x = 1\nprint " + repeat("x ", 2 * kDeep) + "\necho after\n", true, 0,
             "after"},
        Case{"UserFunctionExpansion",
             "define f(x) x+x\nprint " + repeat("f(", 40) + "1" + repeat(")", 40) + "\necho after\n", true, 0,
             "PPerror: memory exhausted"},
        Case{"BraceNesting", "echo " + repeat("{", kDeep) + "a" + repeat("}", kDeep) + "\necho after\n", true, 0,
             "Error: braces nested deeper than 100 levels."},
        Case{"BraceSequence", "echo " + repeat("{a}", kDeep) + "\necho after\n", true, 0, "after"},
        Case{"BraceProduct", "echo x" + repeat("{a,b}", 30) + "\necho after\n", true, 0,
             "Error: brace expansion gives more than 100000 words"},
        Case{"ShortProbeInstance", testkit::read_file(kData + "probe_short.cir"), false, 1,
             "Warning: Instance r1 has too few nodes,\n   .probe vd(r1) will be ignored\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileScripts, StrsliceTakesHugeOffsetsAndLengths) {
  testkit::TempDir dir;
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), testkit::read_file(kData + "strslice.txt"));
  EXPECT_EQ(r.status, 0) << describe(r);
  // Past the end, past the end with a length that overflowed the sum, to the end, before the
  // start, and the last two bytes.
  size_t at = 0;
  for (const char* want : {"[]", "[]", "[cdef]", "[]", "[ef]"}) {
    at = r.out.find(want, at);
    EXPECT_NE(at, std::string::npos) << want << "\n" << r.out;
    if (at == std::string::npos) break;
    at += 2;
  }
}

TEST(HostileScripts, SizesFromTheInputAreLimited) {
  testkit::TempDir dir;
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), testkit::read_file(kData + "sizes.txt"));
  EXPECT_EQ(r.status, 0) << describe(r);
  for (const char* want :
       {"Error: vector: 1000000000 points requested, more than the limit of 16777216.",
        "Error: unitvec: 2147483647 points requested, more than the limit of 16777216.",
        "Error: cvector: 2147483647 points requested, more than the limit of 16777216.",
        "Error: compose: 1000000000001 points requested, more than the limit of 16777216.",
        "Error: compose: 2147483647 points requested, more than the limit of 16777216."})
    EXPECT_NE(r.err.find(want), std::string::npos) << want << "\n" << describe(r);
  // A size within the limit still works.
  EXPECT_NE(r.out.find("3\t3.000000e+00"), std::string::npos) << describe(r);
}

TEST(HostileScripts, UserFunctionsSurvivePrintingUndefiningAndUse) {
  testkit::TempDir dir;
  plat_run_result r =
      testkit::run("corvane", {"-n", "-p"}, dir.path(), testkit::read_file(kData + "user_functions.txt"));
  EXPECT_EQ(r.status, 0) << describe(r);
  for (const char* want : {"f (x) = 1\n", "a = 5.000000e+00\n", "g (x) = 5\n", "h(3,4) = 3.000000e+00\n",
                           "h(7,8) + 1 = 8.000000e+00\n", "h (x, y) = x\n", "u (x) = y\n", "k (x) = (x)+(1)\n", "done\n"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << describe(r);
  // A body name that was no vector when the function was defined stays unknown.
  EXPECT_NE(r.err.find("vector y is not available or has zero length"), std::string::npos) << describe(r);
}

// The reader's models belong to their circuit: a second deck with the same model names,
// loaded after the first circuit was removed, finds none of the first one's.
TEST(HostileScripts, ModelsOfARemovedCircuitAreGone) {
  testkit::TempDir dir;
  const char* deck = "* %s\n.model dm d is=1e-14\nd1 1 0 dm\nv1 1 0 0.6\n.end\n";
  char text[256];
  snprintf(text, sizeof text, deck, "first");
  dir.write("a.cir", text);
  snprintf(text, sizeof text, deck, "second");
  dir.write("b.cir", text);
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(),
                                   "source a.cir\nremcirc\nsource b.cir\nop\nprint i(v1)\nsetcirc\n");
  EXPECT_EQ(r.status, 0) << describe(r);
  // Diode current at 0.6 V: -IS*(exp(0.6/Vt)-1) through the source.
  EXPECT_NE(r.out.find("i(v1) = -1.1"), std::string::npos) << describe(r);
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << describe(r);
}

}  // namespace
