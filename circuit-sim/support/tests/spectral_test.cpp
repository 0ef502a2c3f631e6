/*
 * Checks the spectral routines: window shapes from fft_window_fill, then cx_fft and cx_ifft on
 * real and complex input. Each test builds a FakeFrontend. It supplies the option strings and
 * integers the transforms read, such as specwindow and specwindoworder, and records each vector
 * they add, so tests can inspect the generated scale. The call helper runs a transform with stdout
 * and stderr captured, since lengths and warnings are printed to stdout and internal errors go to
 * stderr. Each test frees the returned arrays with tfree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_frontend.h"
#include "spectral.h"

namespace {

// One transform result: the returned array, the output length and type written through the
// out-parameters, and the captured stdout and stderr text.
struct Call {
  cx_complex* out;
  int nl;
  int16_t nt;
  std::string out_text, err;
};

template <class Fn>
Call call(Fn fn, void* data, int16_t type, int len, plot* pl, plot* cur) {
  // Value-initialised, so nl and nt read as zero if the function returns before writing them.
  Call c{};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  c.out = static_cast<cx_complex*>(fn(data, type, len, &c.nl, &c.nt, pl, cur, 0));
  c.err = testing::internal::GetCapturedStderr();
  c.out_text = testing::internal::GetCapturedStdout();
  return c;
}

TEST(Windows, ShapesAndNames) {
  const int n = 101;
  std::vector<double> t(n), w(n);
  for (int i = 0; i < n; ++i) t[i] = i;
  // Hann on 101 points is expected to be 0 at the first point and to peak at 2 in the middle; the
  // triangle also reaches 2 in the middle and falls to 0 at the last point.
  ASSERT_TRUE(fft_window_fill("hann", w.data(), t.data(), n, 100, 100, 2));
  EXPECT_NEAR(w[0], 0, 1e-12);
  EXPECT_NEAR(w[50], 2, 1e-12);
  ASSERT_TRUE(fft_window_fill("triangle", w.data(), t.data(), n, 100, 100, 2));
  EXPECT_NEAR(w[50], 2, 1e-12);
  EXPECT_NEAR(w[100], 0, 1e-12);
  // With the fifth argument at 50, the rectangular window is zero before the span and one inside
  // it, while none gives one everywhere.
  ASSERT_TRUE(fft_window_fill("rectangular", w.data(), t.data(), n, 100, 50, 2));
  EXPECT_EQ(w[10], 0) << "before the span";
  EXPECT_EQ(w[60], 1);
  ASSERT_TRUE(fft_window_fill("none", w.data(), t.data(), n, 100, 50, 2));
  EXPECT_EQ(w[10], 1);
  for (const char* name : {"hamming", "blackman", "blackmanharris", "flattop", "gaussian", "bartlet", "cosine"})
    EXPECT_TRUE(fft_window_fill(name, w.data(), t.data(), n, 100, 100, 2)) << name;
  testing::internal::CaptureStdout();
  // Names are matched case-sensitively: Hann is rejected with a warning on stdout, although hann
  // is accepted above.
  EXPECT_FALSE(fft_window_fill("Hann", w.data(), t.data(), n, 100, 100, 2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: unknown window type Hann\n");
}

TEST(VecFft, RealInputOnTimeScale) {
  FakeFrontend fe;
  plot pl, cur;
  const int L = 1000;
  std::vector<double> x(L, 3.0);
  for (int i = 0; i < L; ++i) pl.scale.push_back(i * 1e-3);
  Call c = call(cx_fft, x.data(), VF_REAL, L, &pl, &cur);
  ASSERT_NE(c.out, nullptr) << c.err;
  // The 1000 samples are padded with 24 zeros to 1024, and the real input gives 1024 / 2 + 1 = 513
  // one-sided bins of complex type.
  EXPECT_EQ(c.nl, 513);
  EXPECT_EQ(c.nt, VF_COMPLEX);
  EXPECT_NE(c.out_text.find("input length: 1000, zero padding: 24\n"), std::string::npos) << c.out_text;
  EXPECT_NE(c.out_text.find("output length: 513\n"), std::string::npos) << c.out_text;
  ASSERT_EQ(fe.added.size(), 1u);
  EXPECT_EQ(fe.added[0].name, "fft_scale");
  EXPECT_EQ(fe.added[0].type, 2);
  EXPECT_EQ(fe.added[0].flags, 145);
  ASSERT_EQ(fe.added[0].data.size(), 513u);
  const double span = 0.999;
  // The scale covers 999 steps of 1e-3, a span of 0.999, so bin k is expected at k * 1000 / (0.999
  // * 1024), about 6.84 for k = 7.
  EXPECT_NEAR(fe.added[0].data[7], 7 * 1000.0 / (span * 1024), 1e-9);
  // The zero padding spreads the constant; its DC bin holds the mean over the padded length.
  EXPECT_NEAR(c.out[0].re, 3.0 * 1000 / 1024, 1e-12);
  tfree(c.out);
}

TEST(VecFft, ConstantAndToneWithoutPadding) {
  FakeFrontend fe;
  plot pl, cur;
  pl.scale_type = 0;  // index scale
  const int N = 64;
  std::vector<double> x(N, 2.5);
  Call c = call(cx_fft, x.data(), VF_REAL, N, &pl, &cur);
  ASSERT_NE(c.out, nullptr);
  // Without padding the DC bin equals the mean, 2.5, and every other bin has zero magnitude.
  EXPECT_NEAR(c.out[0].re, 2.5, 1e-12);
  for (int k = 1; k < c.nl; ++k) EXPECT_NEAR(std::hypot(c.out[k].re, c.out[k].im), 0, 1e-12) << k;
  tfree(c.out);
  for (int i = 0; i < N; ++i) x[i] = 1.5 * std::cos(2 * M_PI * 5 * i / N);
  c = call(cx_fft, x.data(), VF_REAL, N, &pl, &cur);
  ASSERT_NE(c.out, nullptr);
  // A cosine of amplitude 1.5 at 5 cycles per 64 samples shows up in bin 5 with magnitude 1.5, so
  // non-DC bins are scaled to the one-sided amplitude.
  EXPECT_NEAR(std::hypot(c.out[5].re, c.out[5].im), 1.5, 1e-12);
  tfree(c.out);
}

TEST(VecFft, RoundTripComplexOnIndexScale) {
  FakeFrontend fe;
  plot pl, cur;
  pl.scale_type = 0;
  pl.scale = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<cx_complex> z;
  for (int i = 0; i < 8; ++i) z.push_back({std::sin(i * 0.7), i * 0.25 - 1});
  Call f = call(cx_fft, z.data(), VF_COMPLEX, 8, &pl, &cur);
  ASSERT_NE(f.out, nullptr);
  EXPECT_EQ(f.nl, 8);
  // Feeding the forward result to cx_ifft must restore the input to within 1e-14, so the two
  // scalings undo each other.
  Call b = call(cx_ifft, f.out, VF_COMPLEX, 8, &pl, &cur);
  ASSERT_NE(b.out, nullptr) << b.err;
  EXPECT_EQ(b.nl, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(b.out[i].re, z[i].re, 1e-14) << i;
    EXPECT_NEAR(b.out[i].im, z[i].im, 1e-14) << i;
  }
  // Each transform adds one scale vector, fft_scale from the first call and ifft_scale from the
  // second.
  ASSERT_EQ(fe.added.size(), 2u);
  EXPECT_EQ(fe.added[1].name, "ifft_scale");
  EXPECT_EQ(fe.added[1].type, 1);
  tfree(f.out);
  tfree(b.out);
}

TEST(VecFft, WindowSettingsAndErrors) {
  FakeFrontend fe;
  plot pl, cur;
  pl.scale_type = 0;
  std::vector<double> x(16, 1.0);
  fe.strings["specwindow"] = "Hann";
  Call c = call(cx_fft, x.data(), VF_REAL, 16, &pl, &cur);
  // An unknown window name makes cx_fft return null after the warning, before any scale is added.
  EXPECT_EQ(c.out, nullptr);
  EXPECT_EQ(c.out_text, "Warning: unknown window type Hann\n");
  EXPECT_TRUE(fe.added.empty()) << "a failed fft adds no scale";
  fe.strings["specwindow"] = "gaussian";
  fe.ints["specwindoworder"] = 0;
  Call g0 = call(cx_fft, x.data(), VF_REAL, 16, &pl, &cur);
  fe.ints["specwindoworder"] = 2;
  Call g2 = call(cx_fft, x.data(), VF_REAL, 16, &pl, &cur);
  ASSERT_NE(g0.out, nullptr);
  ASSERT_NE(g2.out, nullptr);
  for (int k = 0; k < g0.nl; ++k) EXPECT_EQ(g0.out[k].re, g2.out[k].re) << "order below 2 acts as 2";
  tfree(g0.out);
  tfree(g2.out);
  // Without a scale both transforms fail with an internal error on stderr; a type of 3 is rejected
  // the same way with its own message.
  pl.has_scale = false;
  c = call(cx_fft, x.data(), VF_REAL, 16, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error cx_fft: bad scale\n");
  c = call(cx_ifft, x.data(), VF_REAL, 16, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error cx_ifft: bad scale\n");
  pl.has_scale = true;
  c = call(cx_fft, x.data(), 3, 16, &pl, &cur);
  EXPECT_EQ(c.err, "Internal error cx_fft: argument has wrong data\n");
  // A single real point is its own spectrum and nothing is read past it.
  fe.strings.erase("specwindow");
  c = call(cx_fft, x.data(), VF_REAL, 1, &pl, &cur);
  ASSERT_NE(c.out, nullptr);
  EXPECT_EQ(c.nl, 1);
  EXPECT_EQ(c.out[0].re, 1.0);
  tfree(c.out);
}

}  // namespace
