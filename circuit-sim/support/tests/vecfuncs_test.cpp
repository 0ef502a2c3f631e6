/*
 * Tests the element-wise vector functions and reductions against hand-computed values, including
 * the inputs that make a whole call fail. run feeds a real or complex array to a unary function
 * and copies out a result of the length and type that the function reports. run2 does the same for
 * binary operators, whose result length is the input length and whose type the caller states. Both
 * capture stderr, where errors are printed, and free the returned array, so the expect_ helpers
 * compare plain vectors. DegreesOn switches the shared angle_unit_degrees setting for one scope,
 * and the random tests reseed the generator so draws can be replayed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "alloc.h"
#include "frontend_services.h"
#include "rng.h"
#include "settings.h"
#include "vecfuncs.h"
#include "vecreduce.h"

namespace {

using R = std::vector<double>;
using Cx = std::vector<cx_complex>;

// The result of a vector function as the test sees it.
struct Result {
  // ok is false when the function returned null; type and both vectors then stay empty, and err
  // holds what was printed.
  bool ok = false;
  int16_t type = 0;
  R real;
  Cx cx;
  std::string err;
};

Result run(cx_unary_fn fn, void* data, int16_t type, int n) {
  Result r;
  int nl = -1;
  int16_t nt = 0;
  testing::internal::CaptureStderr();
  void* out = fn(data, type, n, &nl, &nt);
  r.err = testing::internal::GetCapturedStderr();
  r.ok = out != nullptr;
  if (!out) return r;
  r.type = nt;
  // The reported type picks the view: VF_REAL results are read as doubles, any other type as
  // cx_complex pairs.
  if (nt == VF_REAL)
    r.real.assign(static_cast<double*>(out), static_cast<double*>(out) + nl);
  else
    r.cx.assign(static_cast<cx_complex*>(out), static_cast<cx_complex*>(out) + nl);
  tfree(out);
  return r;
}
Result run(cx_unary_fn fn, R in) { return run(fn, in.data(), VF_REAL, static_cast<int>(in.size())); }
Result run(cx_unary_fn fn, Cx in) { return run(fn, in.data(), VF_COMPLEX, static_cast<int>(in.size())); }

Result run2(cx_binary_fn fn, void* a, int16_t ta, void* b, int16_t tb, int n, bool real_result) {
  Result r;
  testing::internal::CaptureStderr();
  // Binary functions report no length or type, so n and real_result decide how much is read and
  // how.
  void* out = fn(a, b, ta, tb, n);
  r.err = testing::internal::GetCapturedStderr();
  r.ok = out != nullptr;
  if (!out) return r;
  r.type = real_result ? VF_REAL : VF_COMPLEX;
  if (real_result)
    r.real.assign(static_cast<double*>(out), static_cast<double*>(out) + n);
  else
    r.cx.assign(static_cast<cx_complex*>(out), static_cast<cx_complex*>(out) + n);
  tfree(out);
  return r;
}

// An ASSERT_ failure returns from this helper only; the calling test goes on with its next check.
void expect_real(const Result& r, const R& want, const char* what, double tol = 1e-12) {
  ASSERT_TRUE(r.ok) << what << " failed: " << r.err;
  ASSERT_EQ(r.type, VF_REAL) << what;
  ASSERT_EQ(r.real.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r.real[i], want[i], tol) << what << " element " << i;
}

void expect_cx(const Result& r, const Cx& want, const char* what, double tol = 1e-12) {
  ASSERT_TRUE(r.ok) << what << " failed: " << r.err;
  ASSERT_EQ(r.type, VF_COMPLEX) << what;
  ASSERT_EQ(r.cx.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(r.cx[i].re, want[i].re, tol) << what << " re " << i;
    EXPECT_NEAR(r.cx[i].im, want[i].im, tol) << what << " im " << i;
  }
}

void expect_fail(const Result& r, const std::string& msg, const char* what) {
  EXPECT_FALSE(r.ok) << what;
  EXPECT_EQ(r.err, msg) << what;
}

struct DegreesOn {
  // Sets the global unit for one scope; the destructor sets radians unconditionally rather than
  // restoring the previous value.
  DegreesOn() { angle_unit_degrees = true; }
  ~DegreesOn() { angle_unit_degrees = false; }
};

TEST(VecFuncs, PhaseFamily) {
  // Real inputs have phase 0, even when negative.
  expect_real(run(cx_ph, R{1, -2}), {0, 0}, "ph real");
  expect_real(run(cx_cph, R{1, -2}), {0, 0}, "cph real");
  expect_real(run(cx_unwrap, Cx{{1, 1}}), {0}, "unwrap complex");
  expect_real(run(cx_ph, Cx{{0, 1}, {-1, 0}}), {M_PI / 2, M_PI}, "ph");
  // Phases that cross the negative real axis keep falling instead of jumping back.
  Cx z;
  // Points on the unit circle at -k radians. From k = 4 on, the plain angle would jump to the
  // positive side past -pi, but cph keeps counting down to -7.
  for (int k = 0; k < 8; ++k) z.push_back({std::cos(-k * 1.0), std::sin(-k * 1.0)});
  R want;
  for (int k = 0; k < 8; ++k) want.push_back(-k * 1.0);
  expect_real(run(cx_cph, z), want, "cph continuous", 1e-12);
  {
    DegreesOn deg;
    R wantd;
    for (double w : want) wantd.push_back(w * 180 / M_PI);
    expect_real(run(cx_cph, z), wantd, "cph degrees", 1e-9);
    // From 170 to -170 is a jump of -340, more than half a turn, so 360 is added, giving 190. The
    // step to -10 is small, so it keeps the same offset and becomes 350.
    expect_real(run(cx_unwrap, R{170, -170, -10}), {170, 190, 350}, "unwrap degrees", 1e-9);
    expect_real(run(cx_unwrap, R{-500}), {-500}, "unwrap one element");
  }
  // In radians, 3 to -3 jumps by -6, more than pi, so 2 pi is added to the second element.
  expect_real(run(cx_unwrap, R{3, -3}), {3, 2 * M_PI - 3}, "unwrap radians");
}

TEST(VecFuncs, SimpleMaps) {
  expect_real(run(cx_mag, Cx{{3, 4}}), {5}, "mag");
  expect_real(run(cx_mag, R{-2}), {2}, "mag real");
  expect_cx(run(cx_j, R{2}), {{0, 2}}, "j real");
  // cx_j multiplies by i: (1 + 2i) i = -2 + i.
  expect_cx(run(cx_j, Cx{{1, 2}}), {{-2, 1}}, "j complex");
  expect_real(run(cx_real, Cx{{1, 2}}), {1}, "real");
  expect_real(run(cx_imag, Cx{{1, 2}}), {2}, "imag");
  expect_real(run(cx_imag, R{7}), {0}, "imag of real");
  expect_cx(run(cx_conj, Cx{{1, 2}}), {{1, -2}}, "conj");
  expect_real(run(cx_conj, R{3}), {3}, "conj real");
  // pos gives 1 only for strictly positive values; 0 maps to 0.
  expect_real(run(cx_pos, R{-1, 0, 2}), {0, 0, 1}, "pos");
  // Halfway cases round to even: 0.5 to 0, 1.5 to 2, -2.5 to -2.
  expect_real(run(cx_nint, R{0.5, 1.5, -2.5, 2.4, -0.6}), {0, 2, -2, 2, -1}, "nint");
  expect_cx(run(cx_floor, Cx{{1.5, -1.5}}), {{1, -2}}, "floor");
  expect_cx(run(cx_ceil, Cx{{1.5, -1.5}}), {{2, -1}}, "ceil");
  expect_real(run(cx_not, R{0, 3}), {1, 0}, "not");
  expect_real(run(cx_not, Cx{{0, 0}, {0, 1}}), {1, 0}, "not complex");
  Result m = run(cx_uminus, R{0});
  ASSERT_TRUE(m.ok);
  EXPECT_TRUE(std::signbit(m.real[0])) << "minus of 0 is -0";
  expect_cx(run(cx_exp, Cx{{0, M_PI}}), {{-1, 0}}, "exp complex", 1e-15);
  // An empty input makes the function return null.
  Result empty = run(cx_mag, R{});
  EXPECT_FALSE(empty.ok);
}

TEST(VecFuncs, SqrtCases) {
  // One negative real element turns the whole result complex; all non-negative elements keep it
  // real.
  expect_cx(run(cx_sqrt, R{4, -9}), {{2, 0}, {0, 3}}, "sqrt mixed signs");
  expect_real(run(cx_sqrt, R{4, 9}), {2, 3}, "sqrt positive");
  expect_cx(run(cx_sqrt, Cx{{0, -2}}), {{1, -1}}, "sqrt (0,-2)");
  // (2 - i)^2 = 4 - 4i - 1 = 3 - 4i, so the root with positive real part is the one returned.
  expect_cx(run(cx_sqrt, Cx{{3, -4}}), {{2, -1}}, "sqrt (3,-4)");
  expect_cx(run(cx_sqrt, Cx{{-3, 4}}), {{1, 2}}, "sqrt (-3,4)");
  expect_cx(run(cx_sqrt, Cx{{-4, 0}, {0, 0}, {9, 0}}), {{0, 2}, {0, 0}, {3, 0}}, "sqrt axis");
  // A not-a-number is not negative: the result stays real.
  Result r = run(cx_sqrt, R{std::nan(""), 1});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.type, VF_REAL);
}

TEST(VecFuncs, CheckedLogarithms) {
  const std::string msg = "Error: argument out of range for ";
  // A single out-of-range element fails the whole call with the named message; for complex 10i, 20
  // log10 |10i| = 20.
  expect_fail(run(cx_db, R{10, 0}), msg + "db\n", "db of 0");
  expect_real(run(cx_db, Cx{{0, 10}}), {20}, "db complex");
  // log of a real 0 is accepted and returns -inf with nothing printed, unlike negative or NaN
  // input.
  Result l0 = run(cx_log, R{0});
  ASSERT_TRUE(l0.ok);
  EXPECT_TRUE(std::isinf(l0.real[0]) && l0.real[0] < 0);
  EXPECT_EQ(l0.err, "");
  expect_fail(run(cx_log, R{-1}), msg + "log\n", "log of -1");
  expect_fail(run(cx_log10, R{std::nan("")}), msg + "log10\n", "log10 of nan");
  expect_cx(run(cx_log10, Cx{{0, 1}}), {{0, 1.5707963267948966}}, "log10 of i", 0);
  Result lz = run(cx_log, Cx{{0, 0}});
  ASSERT_TRUE(lz.ok);
  EXPECT_TRUE(std::isinf(lz.cx[0].re));
  EXPECT_EQ(lz.cx[0].im, 0);
}

TEST(VecFuncs, TrigAndUnits) {
  {
    DegreesOn deg;
    expect_real(run(cx_sin, R{90}), {1}, "sin 90 degrees");
    expect_real(run(cx_atan, R{1}), {45}, "atan degrees");
    // In degree mode sin takes degrees and atan returns degrees, while atanh is unaffected.
    expect_real(run(cx_atanh, R{0.5}), {std::atanh(0.5)}, "atanh ignores units");
  }
  expect_real(run(cx_atan, Cx{{1, 5}}), {M_PI / 4}, "atan complex uses real part");
  expect_cx(run(cx_tan, Cx{{M_PI / 4, 0}}), {{1, 0}}, "complex tan", 1e-15);
  // A large imaginary part fails the complex tangent, with a message that has no trailing newline.
  Result ovf = run(cx_tan, Cx{{0, 400}});
  EXPECT_FALSE(ovf.ok);
  EXPECT_EQ(ovf.err, "Invalid argument 0.000000 + 400.000000 i for compex tangent");
  expect_fail(run(cx_tan, R{INFINITY}), "Error: argument out of range for tan\n", "tan inf");
  expect_real(run(cx_tan, R{0.3}), {std::tan(0.3)}, "tan");
  // tanh z = -i tan(i z)
  Result th = run(cx_tanh, Cx{{0.5, 0.25}});
  ASSERT_TRUE(th.ok);
  // Compared against the standard library's complex tanh.
  const std::complex<double> want = std::tanh(std::complex<double>(0.5, 0.25));
  EXPECT_NEAR(th.cx[0].re, want.real(), 1e-14);
  EXPECT_NEAR(th.cx[0].im, want.imag(), 1e-14);
  const std::complex<double> s = std::sin(std::complex<double>(0.5, 0.25));
  expect_cx(run(cx_sin, Cx{{0.5, 0.25}}), {{s.real(), s.imag()}}, "complex sin", 1e-14);
  const std::complex<double> ch = std::cosh(std::complex<double>(0.5, 0.25));
  expect_cx(run(cx_cosh, Cx{{0.5, 0.25}}), {{ch.real(), ch.imag()}}, "complex cosh", 1e-14);
}

TEST(VecOps, ArithmeticAndDomains) {
  const std::string msg = "Error: argument out of range for ";
  R a{1, 2}, b{3, 4};
  expect_real(run2(cx_plus, a.data(), VF_REAL, b.data(), VF_REAL, 2, true), {4, 6}, "plus");
  Cx c{{1, 1}, {2, -1}};
  expect_cx(run2(cx_times, c.data(), VF_COMPLEX, a.data(), VF_REAL, 2, false), {{1, 1}, {4, -2}}, "times mixed");
  Cx z0{{0, 0}}, one1{{1, 1}};
  expect_fail(run2(cx_divide, one1.data(), VF_COMPLEX, z0.data(), VF_COMPLEX, 1, false), msg + "divide\n",
              "divide by complex 0");
  R r1{1}, r0{0};
  expect_fail(run2(cx_divide, r1.data(), VF_REAL, r0.data(), VF_REAL, 1, true), msg + "divide\n", "divide by 0");
  Cx num{{1, 2}}, den{{3, 4}};
  // (1 + 2i) / (3 + 4i) = (1 + 2i)(3 - 4i) / 25 = (11 + 2i) / 25 = 0.44 + 0.08i.
  expect_cx(run2(cx_divide, num.data(), VF_COMPLEX, den.data(), VF_COMPLEX, 1, false), {{0.44, 0.08}}, "divide",
            1e-15);
  R m1{7.9}, m2{-3.2};
  expect_real(run2(cx_mod, m1.data(), VF_REAL, m2.data(), VF_REAL, 1, true), {1}, "mod");
  expect_fail(run2(cx_mod, c.data(), VF_COMPLEX, a.data(), VF_REAL, 2, false), msg + "mod\n", "mod complex by real");
  R m3{1e10}, m4{3};
  // 1e10 = 3 * 3333333333 + 1, so the remainder is 1 even though the value is beyond 32-bit
  // integer range.
  expect_real(run2(cx_mod, m3.data(), VF_REAL, m4.data(), VF_REAL, 1, true), {1}, "mod of a large value");
  R p1{-8}, p2{1.0 / 3};
  // A negative base with a fractional exponent fails; with an integer exponent the real result is
  // kept, (-2)^3 = -8.
  expect_fail(run2(cx_power, p1.data(), VF_REAL, p2.data(), VF_REAL, 1, true), msg + "power\n", "power");
  R p3{-2}, p4{3};
  expect_real(run2(cx_power, p3.data(), VF_REAL, p4.data(), VF_REAL, 1, true), {-8}, "power int");
  Cx w{{-1, 0}};
  // 0 raised to -1 is expected to give 0 rather than fail.
  expect_cx(run2(cx_power, z0.data(), VF_COMPLEX, w.data(), VF_COMPLEX, 1, false), {{0, 0}}, "0^-1");
  Cx base{{0, 1}}, two{{2, 0}};
  expect_cx(run2(cx_power, base.data(), VF_COMPLEX, two.data(), VF_COMPLEX, 1, false), {{-1, 0}}, "i^2", 1e-15);
  R x1{1}, x2{2};
  // comma pairs two reals into one complex value: 1 and 2 give 1 + 2i.
  expect_cx(run2(cx_comma, x1.data(), VF_REAL, x2.data(), VF_REAL, 1, false), {{1, 2}}, "comma real");
  Cx k1{{1, 1}}, k2{{2, 3}};
  expect_cx(run2(cx_comma, k1.data(), VF_COMPLEX, k2.data(), VF_COMPLEX, 1, false), {{4, 3}}, "comma complex");
}

TEST(VecOps, ComparisonsAndLogic) {
  Cx a{{1, 2}}, b{{1, 3}};
  R one{1};
  expect_real(run2(cx_eq, a.data(), VF_COMPLEX, one.data(), VF_REAL, 1, true), {0}, "eq mixed");
  expect_real(run2(cx_ne, a.data(), VF_COMPLEX, b.data(), VF_COMPLEX, 1, true), {0}, "ne");
  // With a NaN in the pair, lt and le give 0 and ne gives 1, while and treats NaN as non-zero.
  R x{1, 2, std::nan("")}, y{2, 2, std::nan("")};
  expect_real(run2(cx_lt, x.data(), VF_REAL, y.data(), VF_REAL, 3, true), {1, 0, 0}, "lt");
  expect_real(run2(cx_le, x.data(), VF_REAL, y.data(), VF_REAL, 3, true), {1, 1, 0}, "le");
  expect_real(run2(cx_ne, x.data(), VF_REAL, y.data(), VF_REAL, 3, true), {1, 0, 1}, "ne nan");
  expect_real(run2(cx_and, x.data(), VF_REAL, y.data(), VF_REAL, 3, true), {1, 1, 1}, "and (nan is true)");
  Cx c{{2, 1}};
  expect_real(run2(cx_gt, c.data(), VF_COMPLEX, one.data(), VF_REAL, 1, true), {1}, "gt complex vs real");
  expect_real(run2(cx_and, c.data(), VF_COMPLEX, one.data(), VF_REAL, 1, true), {0}, "and complex with real");
  R z{0};
  expect_real(run2(cx_or, z.data(), VF_REAL, one.data(), VF_REAL, 1, true), {1}, "or");
}

// ---- reductions and generators ----

TEST(VecReduce, Table) {
  expect_cx(run(cx_mean, Cx{{1, 2}, {3, 4}}), {{2, 3}}, "mean complex");
  // Sample deviation: the mean is 2.5 and the squared deviations sum to 5, so sqrt(5 / 3) =
  // 1.2910.
  expect_real(run(cx_stddev, R{1, 2, 3, 4}), {1.2909944487358056}, "stddev", 1e-15);
  expect_cx(run(cx_max, Cx{{1, 5}, {2, 0}}), {{2, 5}}, "max complex");
  expect_real(run(cx_min, R{3, -1, 2}), {-1}, "min");
  expect_real(run(cx_length, R{}), {0}, "length of empty");
  // avg is the running mean: 2, then (2 + 4) / 2 = 3, then (2 + 4 + 6) / 3 = 4.
  expect_real(run(cx_avg, R{2, 4, 6}), {2, 3, 4}, "avg");
  // Interior points take the difference of their neighbours (9 - 1 = 8, 16 - 4 = 12); the ends
  // take a one-sided difference (4 - 1 = 3, 16 - 9 = 7).
  expect_real(run(cx_d, R{1, 4, 9, 16}), {3, 8, 12, 7}, "vecd");
  expect_real(run(cx_d, R{1, 4}), {3, 3}, "vecd of two");
  // sortorder lists the indices that sort the input: value 1 is at index 1, 2 at index 2 and 3 at
  // index 0.
  expect_real(run(cx_sortorder, R{3, 1, 2}), {1, 2, 0}, "sortorder");
  // norm divides by the largest magnitude, here 4.
  expect_real(run(cx_norm, R{-4, 2}), {-1, 0.5}, "norm");
  // vector of 3.7 gives the three values 0, 1, 2; 0 and -0.5 still yield a single 0.
  expect_real(run(cx_vector, R{3.7}), {0, 1, 2}, "vector");
  expect_real(run(cx_vector, R{0}), {0}, "vector of 0");
  expect_real(run(cx_vector, R{-0.5}), {0}, "vector of -0.5");
  // A complex count uses its magnitude: |3 + 4i| = 5, so five ones.
  expect_real(run(cx_unitvec, Cx{{3, 4}}), {1, 1, 1, 1, 1}, "unitvec complex");
  expect_cx(run(cx_cvector, R{2}), {{0, 0}, {1, 0}}, "cvector");
  Result st = run(cx_stddev, R{5});
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(std::isnan(st.real[0])) << "stddev of one element is 0/0";
}

TEST(VecReduce, ErrorsAndEmptyInputs) {
  // Empty inputs fail with a message naming the reduction, and norm of an all-zero vector fails
  // like an empty one.
  expect_fail(run(cx_mean, R{}), "mean calculation requires at least one element.\n", "mean");
  expect_fail(run(cx_stddev, R{}), "standard deviation calculation requires at least one element.\n", "stddev");
  expect_fail(run(cx_max, R{}), "maximum calculation requires at least one element.\n", "max");
  expect_fail(run(cx_min, R{}), "minimum calculation requires at least one element.\n", "min");
  expect_fail(run(cx_d, R{}), "differential calculation requires at least one element.\n", "vecd");
  expect_fail(run(cx_norm, R{0, 0}), "Error: can't normalize a 0 vector\n", "norm 0");
  expect_fail(run(cx_norm, R{}), "Error: can't normalize a 0 vector\n", "norm empty");
  // One element has no neighbour and an empty vector no count: reported, never read past.
  Result d1 = run(cx_d, R{5});
  EXPECT_FALSE(d1.ok);
  EXPECT_NE(d1.err, "");
  for (cx_unary_fn g : {cx_vector, cx_cvector, cx_unitvec}) {
    Result r = run(g, R{});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.err, "");
  }
}

TEST(VecReduce, RandomVectors) {
  sim_srand(3);
  rand_init_state();
  // Each element bounds its own draw: 0.5 gives 0, -3.5 gives a value from 0 to 3, and 10 gives an
  // integer from 0 to 9.
  Result r = run(cx_rnd, R{0.5, -3.5, 10, 10, 10, 10, 10, 10});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.real[0], 0);
  EXPECT_GE(r.real[1], 0);
  EXPECT_LE(r.real[1], 3);
  for (size_t i = 2; i < r.real.size(); ++i) {
    EXPECT_GE(r.real[i], 0);
    EXPECT_LE(r.real[i], 9);
    EXPECT_EQ(r.real[i], std::floor(r.real[i]));
  }
  Result u = run(cx_sunif, Cx(100, cx_complex{5, 5}));
  ASSERT_TRUE(u.ok);
  for (auto z : u.cx) {
    EXPECT_GE(z.re, -1);
    EXPECT_LT(z.im, 1);
  }
  // Complex sgauss uses the spare-keeping generator: part pairs come from one polar step.
  sim_srand(8);
  rand_init_state();
  Result g = run(cx_sgauss, Cx(1, cx_complex{0, 0}));
  // Reseeding to the same state replays the stream; the complex element takes the second value of
  // the pair as its real part and the first as its imaginary part.
  sim_srand(8);
  rand_init_state();
  double x, y;
  rand_gauss_pair(&x, &y);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.cx[0].re, y);
  EXPECT_EQ(g.cx[0].im, x);
  // Poisson and exponential draws are checked only by their sample mean over 2000 values.
  Result p = run(cx_poisson, R(2000, 3.0));
  double s = 0;
  for (double v : p.real) s += v;
  EXPECT_NEAR(s / 2000, 3.0, 0.15);
  Result e = run(cx_exponential, R(2000, 2.0));
  s = 0;
  for (double v : e.real) s += v;
  EXPECT_NEAR(s / 2000, 2.0, 0.2);
}

}  // namespace
