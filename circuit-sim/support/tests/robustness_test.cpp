// Randomised inputs through the scanners and the interpolation: every call must stay inside
// its input (the sanitizer build checks) and keep its documented invariants.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "alloc.h"
#include "interp.h"
#include "strutil.h"
#include "tokens.h"

namespace {

std::string random_line(std::mt19937& gen, size_t max_len) {
  static const char alphabet[] = " \t,(){}[]=abcvVI01.-+*/\"'\\";
  // sizeof alphabet counts the terminating NUL, so an upper bound of sizeof - 2 picks only real
  // characters; the length range 0..max_len includes the empty line.
  std::uniform_int_distribution<size_t> len(0, max_len), pick(0, sizeof alphabet - 2);
  std::string s(len(gen), ' ');
  for (char& c : s) c = alphabet[pick(gen)];
  return s;
}

TEST(Robustness, TokenizersStayInsideTheLine) {
  using Fn = char* (*)(char**);
  const Fn fns[] = {get_token, get_token_delim, get_token_nopar, get_token_sep, get_token_braces, get_vi_token};
  std::mt19937 gen(12345);
  for (int iter = 0; iter < 3000; ++iter) {
    const std::string line = random_line(gen, 40);
    for (Fn fn : fns) {
      std::string buf = line;
      char* cur = buf.data();
      const char* end = buf.data() + buf.size();
      // The guard caps each line at 100 calls, so a tokenizer that returns tokens without
      // advancing cannot hang the test.
      for (int guard = 0; guard < 100; ++guard) {
        char* before = cur;
        char* t = fn(&cur);
        ASSERT_GE(cur, buf.data());
        ASSERT_LE(cur, end) << "cursor past the line \"" << line << "\"";
        if (!t) break;
        tfree(t);
        if (cur == before) break;  // a delimiter at the cursor: the caller steps over it
      }
      ASSERT_EQ(buf, line) << "the line was changed";
    }
    // Each closing character is tried with nested on and inclusive alternating by iteration
    // parity, covering both cursor placements on success.
    for (char c : {')', '}', ']', '='}) {
      std::string buf = line;
      char* cur = buf.data();
      char* t = get_token_until(&cur, c, iter % 2 == 0, true);
      tfree(t);
      ASSERT_LE(cur, buf.data() + buf.size());
    }
    std::string buf = line;
    char* cur = buf.data();
    skip_past_lparen(&cur);
    skip_past_rparen(&cur);
    ASSERT_LE(cur, buf.data() + buf.size());
    tfree(strip_spaces_in_parens(line.c_str()));
    int v;
    // The results of these calls are not checked; only out-of-bounds access, caught by the
    // sanitizer, fails here.
    scan_int_counted(line.c_str(), line.size(), &v);
  }
}

TEST(Robustness, InterpolationOnRandomMonotoneScales) {
  std::mt19937 gen(777);
  std::uniform_real_distribution<double> step(0.0, 1.0), val(-5, 5);
  std::uniform_int_distribution<int> len(2, 30), deg(1, 4), coin(0, 3);
  for (int iter = 0; iter < 2000; ++iter) {
    const int n = len(gen), m = len(gen), d = deg(gen);
    std::vector<double> x(n), y(n), xn(m), out(m, 0.0);
    double v = val(gen);
    for (int i = 0; i < n; ++i) {
      // The first point always steps up; after that, one draw in four of coin keeps the previous
      // value, so x is non-decreasing with ties.
      if (i == 0 || coin(gen) != 0) v += step(gen);  // some repeated abscissae
      x[i] = v;
      y[i] = val(gen);
    }
    double w = x[0] - 1 + step(gen);
    // xn starts less than one unit below x[0] and rises by at least 0.1 per point, so it is
    // strictly increasing and can run past either end of x.
    for (int i = 0; i < m; ++i) xn[i] = (w += 0.1 + step(gen) * (x[n - 1] - x[0]) / m);
    // Anything the interpolation writes to stderr is captured and dropped.
    testing::internal::CaptureStderr();
    ft_interpolate(y.data(), out.data(), x.data(), n, xn.data(), m, d);
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
