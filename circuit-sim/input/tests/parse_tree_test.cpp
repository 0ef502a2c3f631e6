// Expression trees of behavioural sources: grammar, values, derivatives and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compat.h"
#include "deck_source.h"
#include "inp_symtab.h"
#include "parse_tree.h"
#include "testkit.h"

namespace {

// Owns one parsed tree for a test; the destructor frees it, so each tree a case builds is released
// when the case's scope ends, including in death tests.
struct Tree {
  PTtree* t = nullptr;
  // Holds the text after the point where PTbuild stopped; the stop-position tests compare it with
  // what they expect.
  std::string rest;
  explicit Tree(const char* text, inp_symtab* tab = nullptr) {
    const char* p = text;
    // PTbuild moves p past the text it consumed, which is why p is read again on the next line.
    PTbuild(&p, &t, nullptr, tab);
    rest = p;
  }
  ~Tree() { PTfree(t); }
};

TEST(ParseTree, BehaviouralSourceValueAndDerivative) {
  inp_symtab* tab = inp_symtab_new(nullptr, 4);
  Tree b("2*v(in)+1", tab);
  ASSERT_NE(b.t, nullptr);
  ASSERT_EQ(b.t->num_vars, 1);
  EXPECT_EQ(b.t->var_types[0], IF_NODE);
  EXPECT_STREQ(b.t->var_names[0], "in");
  // With v(in)=3, 2*3+1 gives 7, and the derivative with respect to the one node is the
  // coefficient 2.
  double values[1] = {3.0}, derivs[1] = {0}, r = 0;
  ASSERT_EQ(b.t->eval(b.t, 0.0, &r, values, derivs), 0);
  EXPECT_EQ(r, 7.0);
  EXPECT_EQ(derivs[0], 2.0);
  inp_symtab_free(tab);
}

// One case: the text, the values for the tree's variables in order, the expected result and the
// expected partial derivatives; an empty derivs list with non-empty values means only the value is
// checked.
struct value_case {
  const char* text;
  std::vector<double> values;
  double value;
  std::vector<double> derivs;
};

TEST(ParseTree, ValuesAndDerivatives) {
  newcompat = compat_modes();
  // The cases also fix the grammar: 2^3^2 is 64 because ^ groups left, so (2^3)^2 and not 2^9=512;
  // 1 || 0 && 0 is 1 because && binds tighter; the chained ?: groups to the right; exp(300) is
  // capped at 1e99 and ln(0) at -1e99; pwr keeps the sign of its base while pow gives 8 for
  // (-2)^3.
  const value_case cases[] = {
      {"2*3+v(a)", {1}, 7, {1}},
      {"v(a,b)", {1, 5}, 4, {-1, 1}},  // variable 0 is node b
      {"v(a)*v(a)", {3}, 9, {6}},
      {"-v(a)^2", {3}, -9, {-6}},
      {"2^3^2", {}, 64, {}},
      {"v(a) ? 2 : 0 ? 4 : 5", {0}, 5, {0}},
      {"!v(a) == 1", {0}, 1, {0}},
      {"1 || 0 && 0", {}, 1, {}},
      {"v(a) > 1 && v(a) < 3", {2}, 1, {0}},
      {"u(v(a))", {0}, 0.5, {0}},
      {"u2(v(a))", {0.3}, 0.3, {1}},
      {"nint(2.5) + nint(3.5)", {}, 6, {}},
      {"pwl(v(a), 0,0, 1,1)", {2}, 2, {1}},
      {"pwl(v(a), 0,0, -1,1)", {-0.5}, 0.5, {-1}},
      {"exp(300)", {}, 1e99, {}},
      {"pwr(v(a), 3)", {-2}, -8, {12}},
      {"pow(v(a), 3)", {-2}, 8, {-12}},
      {"(-8)^(1/3)", {}, 2, {}},
      {"max(v(a), 2)", {3}, 3, {1}},
      {"min(v(a), 2)", {3}, 2, {0}},
      {"sin(v(a))*1", {0}, 0, {1}},
      {"ln(v(a))", {0}, -1e99, {}},
      {"pi + e - pi - e", {}, 0, {}},
  };
  for (const auto& c : cases) {
    Tree t(c.text);
    ASSERT_NE(t.t, nullptr) << c.text;
    ASSERT_EQ((size_t)t.t->num_vars, c.values.size()) << c.text;
    double r = 0;
    // One spare slot is kept so that a case with no variables still passes a valid pointer for the
    // derivatives.
    std::vector<double> d(c.values.size() + 1, 0.0);
    int rc = t.t->eval(t.t, 0.0, &r, c.values.data(), d.data());
    if (c.derivs.empty() && !c.values.empty()) {
      EXPECT_EQ(r, c.value) << c.text;  // derivative may legitimately fail (ln at 0)
      continue;
    }
    ASSERT_EQ(rc, 0) << c.text;
    EXPECT_NEAR(r, c.value, 1e-12 * std::fabs(c.value) + 1e-15) << c.text;
    for (size_t i = 0; i < c.derivs.size(); ++i) EXPECT_NEAR(d[i], c.derivs[i], 1e-12) << c.text << " d/dv" << i;
  }
}

TEST(ParseTree, ModesOfPower) {
  newcompat = compat_modes();
  // The modes are global, so each block sets one mode from fresh defaults, and the defaults are
  // restored at the end for the later tests.
  newcompat.lt = true;
  {
    Tree t("(-8)^(1/3) + pow(-2, 3)");
    double r = 0;
    // PTeval works on the root node alone and fills no derivatives.
    ASSERT_EQ(PTeval(t.t->tree, 0, &r, nullptr), 0);
    EXPECT_EQ(r, -8);
  }
  newcompat = compat_modes();
  newcompat.ps = true;
  {
    Tree t("exp(v(a))");
    double v[1] = {20}, d[1], r;
    ASSERT_EQ(t.t->eval(t.t, 0, &r, v, d), 0);
    EXPECT_NEAR(r, 7 * 1202604.284, 1e-6);
    EXPECT_NEAR(d[0], 1202604.284, 1e-9);
  }
  newcompat = compat_modes();
}

TEST(ParseTree, ExpressionEndsWhereItCannotContinue) {
  struct stop_case {
    const char* text;
    const char* rest;
    int vars;
  };
  const stop_case cases[] = {
      {"v(out) * 2 tc1=0.01", "tc1=0.01", 1},
      {"v(a) v(b)", " v(b)", 2},
      {"2 3", "3", 0},
      {"v(a) & 2", " & 2", 1},
      {"v(a) = 1", " = 1", 1},
      {"v(a) , 2", " , 2", 1},
      {"2**3", "", 0},
      {"v( a , b )", "", 2},
  };
  for (const auto& c : cases) {
    Tree t(c.text);
    ASSERT_NE(t.t, nullptr) << c.text;
    EXPECT_EQ(t.rest, c.rest) << c.text;
    EXPECT_EQ(t.t->num_vars, c.vars) << c.text;
  }
  Tree br("i(vdd)*2");
  ASSERT_NE(br.t, nullptr);
  // i(name) makes a branch-current variable whose name is held as a string in the variable's
  // value.
  EXPECT_EQ(br.t->var_types[0], IF_INSTANCE);
  EXPECT_STREQ(br.t->vars[0].uValue, "vdd");
  Tree pw("2**3");
  double r = 0;
  ASSERT_EQ(PTeval(pw.t->tree, 0, &r, nullptr), 0);
  EXPECT_EQ(r, 8);
}

TEST(ParseTree, DivisionGuardAndRangeErrors) {
  Tree t("1/v(a)");
  double v[1] = {0}, d[1], r = 0;
  testing::internal::CaptureStderr();
  // Dividing by zero returns E_PARMVAL and prints both operands and the operator to stderr.
  EXPECT_EQ(t.t->eval(t.t, 0.0, &r, v, d), E_PARMVAL);
  std::string msg = testing::internal::GetCapturedStderr();
  EXPECT_NE(msg.find("\nError: 1, 0 out of range for /"), std::string::npos) << msg;
  // A very small nonzero divisor still gives a finite result near 1e32, with no error.
  ASSERT_EQ(PTeval(t.t->tree, 1e-12, &r, v), 0);
  EXPECT_NEAR(r, 1e32, 1e20);
  // Not-a-number and negative infinity are reported as well.
  Tree nan_tree("acos(v(a))");
  v[0] = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(PTeval(nan_tree.t->tree, 0, &r, v), E_PARMVAL);
  msg = testing::internal::GetCapturedStderr();
  EXPECT_NE(msg.find("out of range for acos"), std::string::npos) << msg;
  Tree neg_inf("v(a)*1e308*10");
  v[0] = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(PTeval(neg_inf.t->tree, 0, &r, v), E_PARMVAL);
  testing::internal::GetCapturedStderr();
  Tree sq("sqrt(v(a))");
  v[0] = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(PTeval(sq.t->tree, 0, &r, v), E_PARMVAL);
  msg = testing::internal::GetCapturedStderr();
  EXPECT_NE(msg.find("Error: -1 out of range for sqrt"), std::string::npos) << msg;
}

// Both trees fail to build, but only the first failure reaches stderr: the message names "v(1) +
// foo", and "bar" is not printed at all.
TEST(ParseTree, UnresolvedNameFailsTheCheckOnce) {
  testing::internal::CaptureStderr();
  Tree a("v(1) + foo");
  Tree b("v(1) + bar");
  std::string msg = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.t, nullptr);
  EXPECT_EQ(b.t, nullptr);
  EXPECT_NE(msg.find("The internal check of parse tree \nv(1) + foo\nfailed"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("bar"), std::string::npos) << msg;
}

TEST(ParseTree, ConditionalConstantFolding) {
  // Building a condition from constants folds it right away: a false condition keeps the second
  // value of the list, so the node becomes the constant 2.
  PTnode* c = PTmkBinary(PTN_COND, PTmkConst(0), PTmkBinary(PTN_LIST, PTmkConst(1), PTmkConst(2)));
  ASSERT_EQ(c->type, PTN_CONST);
  EXPECT_EQ(c->constant, 2);
  PTkeepFirst(nullptr, c);
  // A parsed "0 ? 1 : 2" keeps its PTN_COND node, so parsing does not go through this folding.
  Tree t("0 ? 1 : 2");
  EXPECT_EQ(t.t->tree->type, PTN_COND);
}

TEST(ParseTree, DeckTemperatureExpressionHooks) {
  deck_services hooks = inp_default_deck_hooks();
  ASSERT_NE(hooks.parse_expression, nullptr);
  EXPECT_NE(hooks.expand_subcircuits, nullptr);
  void* t = hooks.parse_expression("1+0.01*(temper-17)");
  ASSERT_NE(t, nullptr);
  double v = 0;
  EXPECT_EQ(hooks.evaluate_expression(t, &v), 0);
  // Worked through: 1 + 0.01*(27-17) = 1.1.
  EXPECT_NEAR(v, 1.1, 1e-12);  // 27 degrees without a circuit
  hooks.free_expression(t);
}

TEST(ParseTree, EvaluationAllocatesNothing) {
  // Runs a helper program in its own process and reads the allocation count it prints after the
  // evaluations.
  plat_run_result r = testkit::run("inp_pteval_alloc", {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("allocations=0 "), std::string::npos) << r.out;
}

using ParseTreeDeath = ::testing::Test;

TEST(ParseTreeDeath, FatalForms) {
  struct fatal_case {
    const char* text;
    const char* message;
  };
  const fatal_case cases[] = {
      {"v(a) +", "YYparse error, syntax error, in expression"},
      {"(v(a) & 2)", "YYparse error, syntax error"},
      {"f()", "YYparse error, syntax error"},
      {"vx(a)", "Error: no such function 'vx'"},
      {"gauss(1, 0, 3)", "Error: bogus gauss form at line"},
      {"pwl(v(a), 0,0, 1)", "needs an even and >=2 number"},
      {"pwl(v(a), 0,0, 0,1)", "must be monotonic"},
      {"pwl(v(a), x1, 0, 1, 1)", "only \\*literal\\* points"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT({ Tree t(c.text); }, ::testing::ExitedWithCode(1), c.message) << c.text;
  }
}

}  // namespace
