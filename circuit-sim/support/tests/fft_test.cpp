/*
 * Checks the radix-2 FFT routines against a direct O(n²) DFT and against small cases worked by
 * hand. Each transform takes the base-2 log of its length and a count of back-to-back rows.
 * fft_init builds the cosine and bit-reversal tables for a size, and fft_free releases them. The
 * real-input transform packs its output as DC at [0], Nyquist at [1], then real/imaginary pairs
 * for bins 1..n/2-1. Each fixture test ends with fft_free, so every test starts without tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "fft.h"

namespace {

using C = std::complex<double>;

// Reference transform: out[k] = sum of x[j]·e^(sign·2πi·kj/n). The product k*j is reduced mod n
// before scaling, so the angle stays inside one turn and polar keeps full precision at large n.
std::vector<C> naive_dft(const std::vector<C>& x, int sign) {
  const size_t n = x.size();
  std::vector<C> out(n);
  for (size_t k = 0; k < n; ++k) {
    C s = 0;
    for (size_t j = 0; j < n; ++j) s += x[j] * std::polar(1.0, sign * 2 * M_PI * double(k * j % n) / double(n));
    out[k] = s;
  }
  return out;
}

class Fft : public testing::Test {
 protected:
  // Releasing the tables after every test means TransformWithoutInitBuildsItsTables really starts
  // with no tables.
  void TearDown() override { fft_free(); }
};

// fft_init returns 1 for an unusable log size (32 or -1) and 0 on success. A second init for the
// same size keeps the existing table pointer, and fft_free nulls every lookup.
TEST_F(Fft, InitContract) {
  EXPECT_EQ(fft_init(32), 1);
  EXPECT_EQ(fft_init(-1), 1);
  EXPECT_EQ(fft_cos_table(31), nullptr);
  EXPECT_EQ(fft_init(10), 0);
  const double* c = fft_cos_table(10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(fft_init(10), 0);
  EXPECT_EQ(fft_cos_table(10), c);  // built once
  EXPECT_EQ(c[0], 1.0);
  // Index 256 of the 1024-entry table is a quarter turn, and the test requires an exact 0.0 there
  // rather than cos(π/2)'s rounding residue of about 6e-17.
  EXPECT_EQ(c[256], 0.0);
  EXPECT_NEAR(c[100], std::cos(2 * M_PI * 100 / 1024), 1e-16);
  // For log size 5 the expected entries are four-bit reversals, one bit fewer than the log size.
  // For example 3 = 0011 becomes 1100 = 12.
  const uint16_t* br = fft_bitrev_table(5);
  ASSERT_NE(br, nullptr);
  EXPECT_EQ(br[1], 8);   // 0001 -> 1000 in four bits
  EXPECT_EQ(br[6], 6);   // 0110 -> 0110
  EXPECT_EQ(br[3], 12);  // 0011 -> 1100
  // Initialising for size 10 also leaves a table available for the smaller size 4.
  ASSERT_NE(fft_bitrev_table(4), nullptr);
  fft_free();
  EXPECT_EQ(fft_cos_table(10), nullptr);
  EXPECT_EQ(fft_bitrev_table(5), nullptr);
}

// Log size 2 is a four-point transform. An impulse at 0 gives all-ones bins. An impulse at 1 gives
// e^(-2πik/4) = 1, -i, -1, i, which fixes the forward sign as negative.
TEST_F(Fft, FourPointCases) {
  fft_init(2);
  cx_complex a[4] = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
  fft_forward(a, 2, 1);
  for (auto z : a) {
    EXPECT_EQ(z.re, 1);
    EXPECT_EQ(z.im, 0);
  }
  cx_complex b[4] = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
  fft_forward(b, 2, 1);
  const cx_complex want[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(b[k].re, want[k].re, 1e-15) << k;
    EXPECT_NEAR(b[k].im, want[k].im, 1e-15) << k;
  }
  double r[4] = {1, 2, 3, 4};
  fft_real_forward(r, 2, 1);
  // For {1,2,3,4}: DC = 10, Nyquist = 1-2+3-4 = -2, and bin 1 = 1 - 2i - 3 + 4i = -2 + 2i. These
  // pack as {10, -2, -2, 2}.
  const double packed[4] = {10, -2, -2, 2};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[k], packed[k], 1e-14) << k;
  // The inverse recovers the input exactly, so it includes the 1/n scaling.
  fft_real_inverse(r, 2, 1);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[k], k + 1, 1e-14) << k;
}

TEST_F(Fft, ComplexAgainstNaiveDftAllSmallSizes) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int m = 0; m <= 11; ++m) {
    const size_t n = size_t{1} << m;
    std::vector<C> x(n);
    for (auto& v : x) v = C(u(gen), u(gen));
    // Rows lie one after another, with row r starting at d[r*n]. Both rows hold the same data, so
    // both must match the reference.
    std::vector<cx_complex> d(n * 2);  // two rows
    for (size_t i = 0; i < n; ++i) d[i] = d[n + i] = {x[i].real(), x[i].imag()};
    ASSERT_EQ(fft_init(m), 0);
    fft_forward(d.data(), m, 2);
    const auto want = naive_dft(x, -1);
    double err = 0;
    for (size_t k = 0; k < n; ++k)
      for (size_t row = 0; row < 2; ++row)
        err = std::max(err, std::abs(C(d[row * n + k].re, d[row * n + k].im) - want[k]));
    // The tolerance grows with log2(n)+1 and with sqrt(n), the usual error growth for a radix-2
    // FFT.
    EXPECT_LT(err, 1e-12 * (m + 1) * std::sqrt(double(n))) << "forward error for 2^" << m;
    fft_inverse(d.data(), m, 2);
    double back = 0;
    for (size_t i = 0; i < n; ++i) back = std::max(back, std::abs(C(d[n + i].re, d[n + i].im) - x[i]));
    EXPECT_LT(back, 1e-14 * (m + 1)) << "round trip for 2^" << m;
  }
}

TEST_F(Fft, RealAgainstNaiveDftAndProduct) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int m = 1; m <= 12; ++m) {
    const size_t n = size_t{1} << m;
    std::vector<double> x(n);
    for (auto& v : x) v = u(gen);
    std::vector<double> d = x;
    fft_init(m);
    fft_real_forward(d.data(), m, 1);
    std::vector<C> xc(x.begin(), x.end());
    const auto want = naive_dft(xc, -1);
    double err = std::abs(d[0] - want[0].real());
    // In the packed layout the Nyquist bin want[n/2] sits in slot 1 and is compared there.
    err = std::max(err, std::abs(d[1] - want[n / 2].real()));
    for (size_t k = 1; k < n / 2; ++k) err = std::max(err, std::abs(C(d[2 * k], d[2 * k + 1]) - want[k]));
    EXPECT_LT(err, 1e-12 * m * std::sqrt(double(n))) << "real forward 2^" << m;

    // Product with the spectrum of a unit impulse (all bins 1) leaves the spectrum alone.
    std::vector<double> imp(n, 0.0);
    imp[0] = 1;
    fft_real_forward(imp.data(), m, 1);
    std::vector<double> prod(n);
    // The length passed is the count of doubles n. Slots 0 and 1 must be multiplied as separate
    // real scalars for the unit spectrum to leave them unchanged.
    fft_real_spectrum_product(d.data(), imp.data(), prod.data(), static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(prod[i], d[i], 1e-12) << i;

    fft_real_inverse(d.data(), m, 1);
    double back = 0;
    for (size_t i = 0; i < n; ++i) back = std::max(back, std::abs(d[i] - x[i]));
    EXPECT_LT(back, 1e-14 * (m + 1)) << "real round trip 2^" << m;
  }
}

TEST_F(Fft, LargeTransformRoundTripAndTonePeak) {
  const int m = 16;
  const size_t n = size_t{1} << m;
  std::vector<cx_complex> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = {std::cos(2 * M_PI * 1234.0 * double(i) / double(n)), 0.0};
  fft_init(m);
  fft_forward(d.data(), m, 1);
  // A cosine of amplitude 1 at bin 1234 splits between bins 1234 and n-1234. Each gets n/2 = 32768
  // because the forward transform is unscaled.
  EXPECT_NEAR(d[1234].re, n / 2.0, 1e-6);
  EXPECT_NEAR(d[n - 1234].re, n / 2.0, 1e-6);
  EXPECT_NEAR(std::hypot(d[1235].re, d[1235].im), 0.0, 1e-6);
  fft_inverse(d.data(), m, 1);
  double err = 0;
  for (size_t i = 0; i < n; ++i)
    err = std::max(err, std::abs(d[i].re - std::cos(2 * M_PI * 1234.0 * double(i) / double(n))) + std::abs(d[i].im));
  EXPECT_LT(err, 1e-12);
}

TEST_F(Fft, TransformWithoutInitBuildsItsTables) {
  cx_complex a[8] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
  // No fft_init call comes first, so the transform must build the 8-point tables itself. A
  // constant input puts all its sum, 8, in bin 0.
  fft_forward(a, 3, 1);
  EXPECT_NEAR(a[0].re, 8, 1e-15);
  for (int k = 1; k < 8; ++k) EXPECT_NEAR(std::hypot(a[k].re, a[k].im), 0, 1e-15) << k;
}

TEST(FftHelpers, TransposeAndProducts) {
  std::vector<double> m(10 * 3), t(30);
  for (int i = 0; i < 30; ++i) m[i] = i;
  // Transposes a row-major 10×3 matrix into 3×10, so element (r,c) moves from r*3+c to c*10+r.
  fft_transpose_real(m.data(), t.data(), 10, 3);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(t[c * 10 + r], m[r * 3 + c]);
  std::vector<cx_complex> cm(6 * 5), ct(30);
  for (int i = 0; i < 30; ++i) cm[i] = {double(i), -double(i)};
  fft_transpose_complex(cm.data(), ct.data(), 6, 5);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 5; ++c) ASSERT_EQ(ct[c * 6 + r].im, cm[r * 5 + c].im);
  cx_complex a[2] = {{1, 2}, {0, 1}}, b[2] = {{3, -1}, {0, 1}}, o[2];
  // Elementwise complex product: (1+2i)(3-i) = 3 - i + 6i + 2 = 5+5i, and i·i = -1.
  fft_complex_product(a, b, o, 2);
  EXPECT_EQ(o[0].re, 5);
  EXPECT_EQ(o[0].im, 5);
  EXPECT_EQ(o[1].re, -1);
  EXPECT_EQ(o[1].im, 0);
}

}  // namespace
