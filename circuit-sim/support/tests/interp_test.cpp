/*
 * Checks polynomial fitting and evaluation, the ft_interpolate resampler, and the vector functions
 * for interpolation, derivative, integral and group delay. The cx_ functions take data, a type, a
 * length, the source plot and the current plot, and a grouping. They report output length and type
 * through pointers and return a tfree-able buffer, or null with a message on stderr. The call
 * helper captures that stderr so messages can be compared exactly. A FakeFrontend supplies
 * settings such as polydegree to the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_frontend.h"
#include "interp.h"
#include "settings.h"

namespace {

using R = std::vector<double>;

// Coefficients come out lowest order first: y = x² through (0,0), (1,1), (2,4) gives {0, 0, 1}.
// scratch is work space for the solve.
TEST(Polyfit, ClosedForms) {
  double scratch[64], c[4];
  const double x[] = {0, 1, 2}, y[] = {0, 1, 4};
  ASSERT_TRUE(ft_polyfit(x, y, c, 2, scratch));
  EXPECT_NEAR(c[0], 0, 1e-12);
  EXPECT_NEAR(c[1], 0, 1e-12);
  EXPECT_NEAR(c[2], 1, 1e-12);
  const double x2[] = {0, 1, 1}, y2[] = {0, 1, 2};
  // A repeated x makes the fitting system singular, so the fit reports failure.
  EXPECT_FALSE(ft_polyfit(x2, y2, c, 2, scratch)) << "equal abscissae: zero pivot";
  const double x3[] = {-1, 0.5, 2, 3}, y3[] = {-1 + 2 - 3 + 4 * -1, 0, 0, 0};
  (void)y3;
  // A cubic through four points, checked at other points.
  auto cubic = [](double v) { return 2 - 3 * v + 0.5 * v * v + 0.25 * v * v * v; };
  double y4[4];
  for (int i = 0; i < 4; ++i) y4[i] = cubic(x3[i]);
  ASSERT_TRUE(ft_polyfit(x3, y4, c, 3, scratch));
  for (double v : {-0.7, 1.1, 2.6}) EXPECT_NEAR(ft_polyeval(v, c, 3), cubic(v), 1e-10) << v;
  // Differentiating in place turns the cubic into -3 + v + 0.75v². That is a degree-2 polynomial,
  // hence the degree 2 in the next evaluation, which at v = 1 gives -1.25.
  ft_poly_deriv(c, 3);
  EXPECT_NEAR(ft_polyeval(1.0, c, 2), -3 + 1.0 + 0.75, 1e-10);
  // Null coefficients evaluate to 0 instead of being read.
  EXPECT_EQ(ft_polyeval(1.0, nullptr, 3), 0.0);
  const double xl[] = {1, 3}, yl[] = {2, 6};
  ASSERT_TRUE(ft_polyfit(xl, yl, c, 1, scratch));
  // The line through (1,2) and (3,6) has intercept 0 and slope 2.
  EXPECT_DOUBLE_EQ(c[0], 0);
  EXPECT_DOUBLE_EQ(c[1], 2);
}

// The output starts filled with zeros, so points the interpolator leaves unset show up as 0 in
// expectations.
R interpolate(const R& y, const R& x, const R& xn, int d, bool* ok = nullptr, std::string* err = nullptr) {
  R out(xn.size(), 0.0);
  testing::internal::CaptureStderr();
  const bool r = ft_interpolate(y.data(), out.data(), x.data(), int(x.size()), xn.data(), int(xn.size()), d);
  const std::string e = testing::internal::GetCapturedStderr();
  if (ok) *ok = r;
  if (err) *err = e;
  return out;
}

TEST(Interpolate, LinearAndExtrapolated) {
  // Between samples the result lies on the segment: 0.5 gives 5. Before the first sample the first
  // segment's line continues, so -1 gives -10.
  EXPECT_EQ(interpolate({0, 10, 20}, {0, 1, 2}, {0.5, 1.5}, 1), (R{5, 15}));
  EXPECT_EQ(interpolate({0, 10, 20}, {0, 1, 2}, {-1, 0.5}, 1), (R{-10, 5}));
  // Past the last old abscissa only the last new point is set (to the last ordinate).
  EXPECT_EQ(interpolate({0, 10, 20}, {0, 1, 2}, {0.5, 3, 4, 5}, 1), (R{5, 0, 0, 20}));
  // Decreasing old scale.
  R got = interpolate({20, 10, 0}, {2, 1, 0}, {1.5, 0.5}, 1);
  EXPECT_NEAR(got[0], 15, 1e-12);
  EXPECT_NEAR(got[1], 5, 1e-12);
}

TEST(Interpolate, QuadraticAndCubicReproducePolynomials) {
  R x, y, xn;
  // The samples are y = x² - 3x at steps of 0.25 over 0..10. The new points run from 0 to 9.6.
  for (int i = 0; i <= 40; ++i) x.push_back(i * 0.25), y.push_back(std::pow(i * 0.25, 2) - 3 * i * 0.25);
  for (int i = 0; i < 97; ++i) xn.push_back(i * 0.1);
  for (int d : {2, 3}) {
    bool ok = false;
    R got = interpolate(y, x, xn, d, &ok);
    // A quadratic is reproduced by degree 2 and degree 3 pieces alike, up to rounding.
    ASSERT_TRUE(ok) << d;
    for (size_t k = 0; k < xn.size(); ++k) EXPECT_NEAR(got[k], xn[k] * xn[k] - 3 * xn[k], 1e-9) << "degree " << d << " at " << xn[k];
  }
  // The same on falling scales.
  R rx(x.rbegin(), x.rend()), ry(y.rbegin(), y.rend()), rxn(xn.rbegin(), xn.rend());
  for (int d : {1, 2, 3}) {
    bool ok = false;
    R got = interpolate(ry, rx, rxn, d, &ok);
    ASSERT_TRUE(ok) << d;
    // Linear interpolation of x² with spacing h = 0.25 errs by at most h²/8 ≈ 0.0078, inside 0.02.
    const double tol = d == 1 ? 0.02 : 1e-9;  // a line between samples of a parabola
    for (size_t k = 0; k < rxn.size(); ++k)
      EXPECT_NEAR(got[k], rxn[k] * rxn[k] - 3 * rxn[k], tol) << "falling, degree " << d << " at " << rxn[k];
  }
}

TEST(Interpolate, Errors) {
  bool ok = true;
  std::string err;
  // Degrees above 3 are refused.
  interpolate({1, 2, 3}, {0, 1, 2}, {0.5, 1}, 4, &ok, &err);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "Error: degree is 4, can't interpolate.\n");
  // One sample is too few for any interpolation.
  interpolate({1}, {0}, {0.5, 1}, 1, &ok, &err);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "Error: lengths too small to interpolate.\n");
  // A cubic needs four points, and only three are given.
  interpolate({1, 2, 3}, {0, 1, 2}, {0.5, 1}, 3, &ok, &err);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "Error: too few points to calculate polynomial\n");
}

TEST(Interpolate, RepeatedAbscissaAtABreakpoint) {
  // A step at x = 1 given twice; values on both sides stay on their own lines.
  bool ok = false;
  R got = interpolate({0, 1, 5, 6}, {0, 1, 1, 2}, {0.5, 1.5}, 1, &ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(got[0], 0.5, 1e-2);
  EXPECT_NEAR(got[1], 5.5, 1e-2);
}

// Captures one vector-function call: returned buffer, output length, output type and stderr text.
struct VecCall {
  void* out;
  int nl;
  int16_t nt;
  std::string err;
};

template <class Fn>
VecCall call(Fn fn, void* data, int16_t type, int len, plot* pl, plot* cur, int grouping = 0) {
  VecCall c{};
  testing::internal::CaptureStderr();
  c.out = fn(data, type, len, &c.nl, &c.nt, pl, cur, grouping);
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

TEST(VecInterp, InterpolateChecks) {
  FakeFrontend fe;
  plot old_pl, cur;
  old_pl.scale = {0, 1, 1, 2};
  cur.scale = {0.5, 1.5};
  R y{0, 1, 2, 3};
  // A rising old scale with a repeated value counts as non-monotonic.
  VecCall c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur);
  EXPECT_EQ(c.out, nullptr);
  EXPECT_EQ(c.err, "Error: old scale not monotonic\n");
  old_pl.scale = {2, 1, 1, 0};
  cur.scale = {1.5, 0.5};
  c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur);
  // A falling scale with a repeated value is accepted, and the buffer must be released with tfree.
  ASSERT_NE(c.out, nullptr) << "a falling scale with a repeated value passes: " << c.err;
  tfree(c.out);
  cur.scale = {0.5, 1.5, 1.0};
  c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur);
  EXPECT_EQ(c.err, "Error: new scale not monotonic\n");
  cur.scale = {1.5, 0.5};
  // A nonzero grouping is refused by interpolation, unlike cx_deriv below.
  c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur, 2);
  EXPECT_EQ(c.err, "Error: interpolation of multi-dimensional vectors is currently not supported\n");
  c = call(cx_interpolate, y.data(), VF_REAL, 3, &old_pl, &cur);
  EXPECT_EQ(c.err, "Error: lengths don't match\n");
  cur.has_scale = false;
  c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur);
  EXPECT_EQ(c.err, "Internal error: cx_interpolate: bad scale\n");
  cur.has_scale = true;
  std::vector<cx_complex> z(4);
  c = call(cx_interpolate, z.data(), VF_COMPLEX, 4, &old_pl, &cur);
  EXPECT_EQ(c.err, "Error: argument has complex data\n");
  // Once the old plot carries a complex scale, interpolation refuses even real data.
  old_pl.cscale = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  c = call(cx_interpolate, y.data(), VF_REAL, 4, &old_pl, &cur);
  EXPECT_EQ(c.err, "Error: old scale has complex data\n");

  // The degree comes from "polydegree".
  plot a, b;
  for (int i = 0; i <= 10; ++i) a.scale.push_back(i);
  b.scale = {0.5, 2.5, 7.25};
  R sq;
  for (double v : a.scale) sq.push_back(v * v);
  // The degree is read from the front end's polydegree setting. With degree 2, squares sampled on
  // 0..10 are reproduced at 0.5, 2.5 and 7.25.
  fe.ints["polydegree"] = 2;
  c = call(cx_interpolate, sq.data(), VF_REAL, 11, &a, &b);
  ASSERT_NE(c.out, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double*>(c.out)[i], b.scale[i] * b.scale[i], 1e-9);
  tfree(c.out);
}

TEST(VecInterp, DerivIntegGroupDelay) {
  FakeFrontend fe;
  plot pl, cur;
  pl.scale = {0, 1, 2, 3, 4};
  cur.scale = {0};
  R y{0, 1, 4, 9, 16};
  VecCall c = call(cx_deriv, y.data(), VF_REAL, 5, &pl, &cur);
  ASSERT_NE(c.out, nullptr) << c.err;
  // The derivative of i² on an integer scale is 2i at every point, endpoints included.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(static_cast<double*>(c.out)[i], 2 * i, 1e-9) << i;
  tfree(c.out);
  // Two groups of the same curve, each differentiated on its own.
  pl.scale = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
  R yy{0, 1, 4, 9, 16, 0, 1, 4, 9, 16};
  // A grouping of 5 splits the 10 samples into two blocks. Each block is differentiated on its
  // own, so the jump from 16 back to 0 does not leak between them.
  c = call(cx_deriv, yy.data(), VF_REAL, 10, &pl, &cur, 5);
  ASSERT_NE(c.out, nullptr) << c.err;
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(static_cast<double*>(c.out)[i], 2 * (i % 5), 1e-9) << i;
  tfree(c.out);
  // Complex: parts separately.
  pl.scale = {0, 1, 2, 3, 4};
  std::vector<cx_complex> z;
  for (int i = 0; i < 5; ++i) z.push_back({double(i * i), double(3 * i)});
  // Real and imaginary parts are differentiated separately: i² gives 2i, and 3i gives 3.
  c = call(cx_deriv, z.data(), VF_COMPLEX, 5, &pl, &cur);
  ASSERT_NE(c.out, nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(static_cast<cx_complex*>(c.out)[i].re, 2 * i, 1e-9);
    EXPECT_NEAR(static_cast<cx_complex*>(c.out)[i].im, 3, 1e-9);
  }
  tfree(c.out);

  pl.scale = {0, 1, 3};
  R ones{1, 1, 1};
  // A running trapezoid integral of ones over the scale {0, 1, 3} gives {0, 1, 3}.
  c = call(cx_integ, ones.data(), VF_REAL, 3, &pl, &cur);
  ASSERT_NE(c.out, nullptr);
  EXPECT_EQ(std::vector<double>(static_cast<double*>(c.out), static_cast<double*>(c.out) + 3), (R{0, 1, 3}));
  tfree(c.out);
  c = call(cx_integ, z.data(), VF_COMPLEX, 3, &pl, &cur);
  EXPECT_EQ(c.err, "Error: Function integ is not supported for complex data\n");
  pl.has_scale = false;
  c = call(cx_integ, ones.data(), VF_REAL, 3, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error: cx_integ: bad scale\n");
  c = call(cx_deriv, ones.data(), VF_REAL, 3, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error: cx_deriv: bad scale\n");
  pl.has_scale = true;
  pl.scale = {0, 1};
  c = call(cx_integ, ones.data(), VF_REAL, 3, &pl, &cur);
  EXPECT_EQ(c.out, nullptr) << "a scale shorter than the vector is refused, not read past";

  // Group delay: phase falls 90 degrees per hertz -> 0.25 s, in either angle unit.
  plot fp;
  fp.scale_name = "frequency";
  fp.scale_type = 2;
  std::vector<cx_complex> h;
  for (int i = 0; i < 12; ++i) {
    fp.scale.push_back(i * 0.5);
    const double ph = -M_PI / 2 * i * 0.5;
    // The phase is -π/2 times the frequency. Group delay -dφ/dω = (π/2)/(2π) = 0.25 s.
    h.push_back({std::cos(ph), std::sin(ph)});
  }
  for (bool deg : {false, true}) {
    // angle_unit_degrees is global state, so it is reset after the loop to keep it from reaching
    // later tests.
    angle_unit_degrees = deg;
    c = call(cx_group_delay, h.data(), VF_COMPLEX, 12, &fp, &cur);
    ASSERT_NE(c.out, nullptr) << c.err;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(static_cast<double*>(c.out)[i], 0.25, 1e-9) << i << " deg=" << deg;
    tfree(c.out);
  }
  angle_unit_degrees = false;
  EXPECT_EQ(fp.first_vector_type, 1);
  // Group delay needs complex data.
  c = call(cx_group_delay, ones.data(), VF_REAL, 3, &fp, &cur);
  EXPECT_EQ(c.err, "Signal must be complex to calculate group delay\n");
  // pl has no frequency scale, so group delay is refused.
  c = call(cx_group_delay, h.data(), VF_COMPLEX, 3, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error: cx_group_delay: need frequency based complex vector.\n");
}

}  // namespace
