// The vector expression parser and evaluator.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alloc.h"
#include "control.h"
#include "dvec.h"
#include "frontend_main.h"
#include "vecexpr.h"

namespace {

struct Init {
  Init() { ft_frontend_init(); }
};

// The function-local static runs ft_frontend_init once, on the first helper call of any test in
// this binary.
void init() { static Init once; }

// The tree of TEXT in the listing form of user functions, expressions separated by " | ".
std::string tree(const char* text) {
  init();
  // The result is a chain of expressions linked through pn_next, or null when the text does not
  // parse or is empty.
  pnode* p = ft_string_to_pnodes(text, false);
  if (!p) return "<error>";
  std::string out;
  for (pnode* e = p; e; e = e->pn_next) {
    char* buf = nullptr;
    size_t len = 0;
    // open_memstream collects the printed tree in a malloc'd buffer that is valid after fclose and
    // is released with free.
    FILE* f = open_memstream(&buf, &len);
    pnode_print(e, f);
    fclose(f);
    if (!out.empty()) out += " | ";
    out += buf;
    free(buf);
  }
  pnode_release(p);
  return out;
}

std::string name_of(const char* text) {
  init();
  pnode* p = ft_string_to_pnodes(text, false);
  // pn_name keeps the text as typed, spacing included, as the "a  +  b" check shows.
  std::string n = p && p->pn_name ? p->pn_name : "<none>";
  pnode_release(p);
  return n;
}

// Each expected string is the printed tree with parentheses showing the grouping: "a - b - c"
// groups to the left while "^" groups to the right, and unary "~" takes the whole comparison-free
// rest. Juxtaposed operands such as "a b c" become separate expressions joined by " | ".
TEST(Parser, PrecedenceAndAssociativity) {
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"1 + 2 * 3", "(1)+((2)*(3))"},
      {"- a ^ b", "-((a)^(b))"},
      {"- a * b", "(-(a))*(b)"},
      {"~ a = b", "(~(a))=(b)"},
      {"~ a + b", "~((a)+(b))"},
      {"~ a , b", "~((a),(b))"},
      {"a , b , c", "(a),((b),(c))"},
      {"a = b , c", "(a)=((b),(c))"},
      {"a ^ b ^ c", "(a)^((b)^(c))"},
      {"a - b - c", "((a)-(b))-(c)"},
      {"a gt b", "(a)>(b)"},
      {"a>b", "(a)>(b)"},
      {"a >< b", "(a)<>(b)"},
      {"a ne b", "(a)<>(b)"},
      {"x ? 1 : 2", "(x)?:((1),(2))"},
      {"a ? b : c ? d : e", "(a)?:((b),((c)?:((d),(e))))"},
      {"v(1)[2]", "(v (1))[(2)"},
      {"a[[1,2]]", "(a)[[((1),(2))"},
      {"a b c", "a | b | c"},
      {"a -b", "(a)-(b)"},
      {"(a)(b)", "a | b"},
  };
  for (auto& c : cases) {
    std::string t = tree(c.text);
    EXPECT_EQ(t, c.expected) << c.text;
  }
}

TEST(Parser, NamesAndNumbers) {
  // The printed tree drops a number's unit suffix and fraction, so "3v" shows as 3 and 2.5 as 2.
  EXPECT_EQ(tree("3v"), "3");
  EXPECT_EQ(tree("2.5"), "2");
  EXPECT_EQ(tree("1:2"), "1:2");
  EXPECT_EQ(tree("x?1:2"), "x?1:2");
  EXPECT_EQ(tree("@m1[gm]"), "@m1[gm]");
  EXPECT_EQ(tree("GT"), "GT");
  EXPECT_EQ(tree("sin()"), "<error>");
  EXPECT_EQ(tree(""), "<error>");  // no tree at all
  EXPECT_EQ(name_of("a  +  b"), "a  +  b");
}

// Returns -999 when parsing fails, evaluation gives null, or index is past the end. Complex
// results give their real part. cp_housekeeping runs after each evaluation, and the temporaries
// test relies on that.
double value(const char* text, int index = 0) {
  init();
  pnode* p = ft_string_to_pnodes(text, false);
  if (!p) return -999;
  dvec* v = ft_evaluate(p);
  double r = -999;
  if (v && index < v->v_length) r = isreal(v) ? v->v_realdata[index] : v->v_compdata[index].re;
  pnode_release(p);
  cp_housekeeping();
  return r;
}

TEST(Evaluator, ArithmeticAndFunctions) {
  EXPECT_DOUBLE_EQ(value("1k + 2meg"), 2001000);
  EXPECT_DOUBLE_EQ(value("2 ^ 10"), 1024);
  EXPECT_DOUBLE_EQ(value("mag(3,4)"), 5);
  // vector(4) holds 0..3, so index 3 plus 1 is 4. Likewise mean(vector(5)) is (0+1+2+3+4)/5 = 2.
  EXPECT_DOUBLE_EQ(value("vector(4) + 1", 3), 4);
  EXPECT_DOUBLE_EQ(value("mean(vector(5))"), 2);
  EXPECT_DOUBLE_EQ(value("length(vector(7))"), 7);
  EXPECT_DOUBLE_EQ(value("vector(3)[1]"), 1);
  // Element 0 of the "[3,1]" slice is 3, the first bound given.
  EXPECT_DOUBLE_EQ(value("vector(5)[3,1]", 0), 3);
  EXPECT_DOUBLE_EQ(value("1 ? 4 : 5"), 4);
  EXPECT_DOUBLE_EQ(value("0 ? 4 : 5"), 5);
  EXPECT_DOUBLE_EQ(value("max(2, 7)"), 7);
  EXPECT_DOUBLE_EQ(value("min(2, 7)"), 2);
  EXPECT_DOUBLE_EQ(value("pi"), 3.141592653589793);
  EXPECT_DOUBLE_EQ(value("vector(3) + vector(5)", 4), 6);  // shorter operand padded with its last element
  EXPECT_DOUBLE_EQ(value("log(e)"), 1);
  EXPECT_DOUBLE_EQ(value("log10(100)"), 2);
}

TEST(Evaluator, ResultKindsAndTypes) {
  init();
  // An element-wise comparison of equal vectors gives a real 1.
  pnode* p = ft_string_to_pnodes("(1,2) = (1,2)", false);
  dvec* v = ft_evaluate(p);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(isreal(v));
  EXPECT_EQ(v->v_realdata[0], 1.0);
  pnode_release(p);
  p = ft_string_to_pnodes("ph(1,1)", false);
  v = ft_evaluate(p);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v_type, SV_PHASE);
  pnode_release(p);
  p = ft_string_to_pnodes("db(10)", false);
  v = ft_evaluate(p);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v_type, SV_DB);
  // The result vector is named after the expression text.
  EXPECT_STREQ(v->v_name, "db(10)");
  pnode_release(p);
  cp_housekeeping();
}

TEST(Evaluator, TemporariesAreCollected) {
  init();
  // After 100 evaluations, each followed by housekeeping, every plot is scanned for vectors
  // without DV_PERMANENT. Any that remain were not collected.
  for (int i = 0; i < 100; i++) value("vector(10) * 2 + 1");
  int temps = 0;
  for (plot* pl = plot_list; pl; pl = pl->pl_next)
    for (dvec* v = pl->pl_dvecs; v; v = v->v_next)
      if (!(v->v_flags & DV_PERMANENT)) temps++;
  EXPECT_EQ(temps, 0);
}

}  // namespace
