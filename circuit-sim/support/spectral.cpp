/*
 * Turns a vector into its spectrum or back again. cx_fft pads the input to the next power of two,
 * derives a frequency scale from the input plot's scale, multiplies by the window that
 * "specwindow" and "specwindoworder" select through fft_window_fill, and transforms. cx_ifft
 * derives a time scale and runs the inverse transform. Each calls fft_init before its transform
 * and fft_free after it, and adds its new scale to the current plot only once fft_init has
 * succeeded. Results are newly allocated complex arrays whose length is written to newlength.
 */
#include "spectral.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "cx.h"
#include "fft.h"
#include "frontend_services.h"

namespace {

constexpr double k_2pi = 6.283185307179586;
constexpr double k_4pi = 12.566370614359172;
constexpr double k_6pi = 18.84955592153876;
constexpr double k_8pi = 25.132741228718345;
constexpr int k_scale_flags = 145;  // real data, plus the scale-vector flags of the plot record

// Takes the real part of a complex scale point, so a complex scale is read along its real axis.
double scale_at(const cx_scale_view& v, int i) { return v.real ? v.realdata[i] : v.compdata[i].re; }

void add_scale(const char* name, int type, double* values, int n) {
  fe_add_scale_vector(name, type, k_scale_flags, values, n);
}

// Smallest power of two not below LENGTH and its exponent: 1000 gives 1024 and 10, 1 gives 1 and
// 0.
int exponent_for(int length, size_t* n_out) {
  int m = 0;
  size_t n = 1;
  while (n < static_cast<size_t>(length)) {
    n <<= 1;
    ++m;
  }
  *n_out = n;
  return m;
}

}  // namespace

bool fft_window_fill(const char* name, double* win, const double* t, int count, double tmax, double span, int order) {
  enum Kind { NONE, RECT, TRI, HANN, HAMMING, BLACKMAN, BLACKMANHARRIS, FLATTOP, GAUSS } kind;
  struct Name {
    const char* text;
    Kind kind;
  };
  static const Name names[] = {
      {"none", NONE},         {"rectangular", RECT},  {"triangle", TRI},       {"bartlet", TRI},
      {"bartlett", TRI},      {"hann", HANN},         {"hanning", HANN},       {"cosine", HANN},
      {"hamming", HAMMING},   {"blackman", BLACKMAN}, {"blackmanharris", BLACKMANHARRIS},
      {"flattop", FLATTOP},   {"gaussian", GAUSS},
  };
  const Name* found = nullptr;
  for (const Name& n : names)
    if (std::strcmp(n.text, name) == 0) found = &n;
  if (!found) {
    std::printf("Warning: unknown window type %s\n", name);
    return false;
  }
  kind = found->kind;
  for (int i = 0; i < count; ++i) {
    // NONE gives 1 at every point, even outside the span.
    if (kind == NONE) {
      win[i] = 1.0;
      continue;
    }
    const double d = tmax - t[i];
    // Points more than SPAN before TMAX are zeroed; inside the span, x runs from -1 at its start
    // to 0 at TMAX.
    if (d > span) {
      win[i] = 0.0;
      continue;
    }
    const double x = (t[i] - tmax) / span;
    double w = 1.0;
    switch (kind) {
      case RECT:
        w = 1.0;
        break;
      case TRI:
        // Peaks at 2 halfway through the span: span 10 with d 2.5 gives 1, and d 5 gives 2.
        w = d < span / 2 ? 4 * d / span : 4 - 4 * d / span;
        break;
      // Each cosine window is 1 minus full-period cosines, so its mean over the span is 1; Hann
      // rises from 0 at both ends to 2 in the middle.
      case HANN:
        w = 1 - std::cos(k_2pi * x);
        break;
      case HAMMING:
        w = 1 - 0.8518518518518519 * std::cos(k_2pi * x);
        break;
      case BLACKMAN:
        w = 1 - 1.1904761904761905 * std::cos(k_2pi * x) + 0.1904761904761905 * std::cos(k_4pi * x);
        break;
      case BLACKMANHARRIS:
        w = 1 - 1.3610871080139373 * std::cos(k_2pi * x) + 0.39381184668989544 * std::cos(k_4pi * x) -
            0.0325574912891986 * std::cos(k_6pi * x);
        break;
      case FLATTOP:
        w = 1 - 1.93 * std::cos(k_2pi * x) + 1.29 * std::cos(k_4pi * x) - 0.388 * std::cos(k_6pi * x) +
            0.032 * std::cos(k_8pi * x);
        break;
      case GAUSS: {
        // Centred at TMAX / 2 with standard deviation TMAX / (2 * ORDER), independent of SPAN;
        // order 2 gives TMAX / 4.
        const double z = (t[i] - tmax / 2) / (tmax / (2.0 * order));
        w = 0.83 * order * std::exp(-0.5 * z * z);
        break;
      }
      case NONE:
        break;
    }
    win[i] = w;
  }
  return true;
}

void* cx_fft(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl, int) {
  cx_scale_view sv{}, cur{};
  if (!fe_plot_scale(pl, &sv) || !fe_plot_scale(newpl, &cur)) {
    std::fprintf(stderr, "Internal error cx_fft: bad scale\n");
    return nullptr;
  }
  if (type != VF_REAL && type != VF_COMPLEX) {
    std::fprintf(stderr, "Internal error cx_fft: argument has wrong data\n");
    return nullptr;
  }
  // An empty input returns null without a message.
  if (length < 1) return nullptr;
  const int L = length;
  size_t n = 1;
  const int m = exponent_for(L, &n);
  const int N = static_cast<int>(n);
  // Real input keeps only the non-negative half: N 1024 gives 513 bins.
  const int K = type == VF_COMPLEX ? N : N / 2 + 1;

  std::vector<double> t(static_cast<size_t>(L));
  double* f = TMALLOC(double, K);
  double span;
  // A type-1 scale, the type cx_ifft gives its scale, supplies the times; bin j lies at j * L /
  // (span * N), so 1000 points over 1 ms padded to 1024 give bins 976.5625 Hz apart.
  if (sv.type == 1) {
    if (sv.length < L) {
      std::fprintf(stderr, "Internal error cx_fft: bad scale\n");
      tfree(f);
      return nullptr;
    }
    for (int i = 0; i < L; ++i) t[i] = scale_at(sv, i);
    span = t[L - 1] - t[0];
    for (int j = 0; j < K; ++j) f[j] = j * static_cast<double>(L) / (span * N);
  } else if (sv.type == 2) {
    const int have = sv.length;
    const double hs = have > 0 ? scale_at(sv, have - 1) - scale_at(sv, 0) : 0.0;
    // Past the input scale's own points the frequencies go on in its mean step.
    const double step = have > 1 ? hs / (have - 1) : 0.0;
    for (int j = 0; j < K; ++j)
      f[j] = j < have ? scale_at(sv, j) : (have > 0 ? scale_at(sv, have - 1) + (j - have + 1) * step : 0.0);
    for (int i = 0; i < L; ++i) t[i] = i * static_cast<double>(L) / (hs * N);
    span = t[L - 1] - t[0];
  } else {
    // Without a type 1 or 2 scale, both axes are plain indices.
    for (int i = 0; i < L; ++i) t[i] = i;
    for (int j = 0; j < K; ++j) f[j] = j;
    span = L - 1;
  }

  std::string window_name;
  if (!fe_var_string("specwindow", &window_name)) window_name = "none";
  const char* wname = window_name.c_str();
  int order = 2;
  // An unset variable or an order below 2 falls back to 2.
  if (!fe_var_int("specwindoworder", &order) || order < 2) order = 2;
  std::vector<double> win(static_cast<size_t>(L));
  // Every branch sets span to t[L-1] - t[0], so passing the last time as TMAX makes the window
  // cover exactly the whole input.
  if (!fft_window_fill(wname, win.data(), t.data(), L, t[L - 1], span, order)) {
    tfree(f);
    return nullptr;
  }
  if (fft_init(m) != 0) {
    std::fprintf(stderr, "Error: not enough memory for the FFT of %d points\n", N);
    tfree(f);
    return nullptr;
  }
  // f is not freed after this point, unlike on the earlier failure paths.
  add_scale("fft_scale", 2, f, K);
  std::printf("FFT: Time span: %g s, input length: %d, zero padding: %d\n", span, L, N - L);
  std::printf("FFT: Frequency resolution: %g Hz, output length: %d\n", 1.0 / span, K);

  cx_complex* out = TMALLOC(cx_complex, K);
  if (type == VF_COMPLEX) {
    const cx_complex* in = static_cast<const cx_complex*>(data);
    std::vector<cx_complex> work(n, cx_complex{0, 0});
    for (int i = 0; i < L; ++i) work[i] = {in[i].re * win[i], in[i].im * win[i]};
    fft_forward(work.data(), m, 1);
    // Complex input keeps all N bins, each divided by N.
    const double inv = 1.0 / N;
    for (int k = 0; k < N; ++k) out[k] = {work[k].re * inv, work[k].im * inv};
  } else {
    const double* in = static_cast<const double*>(data);
    std::vector<double> work(n < 2 ? 2 : n, 0.0);
    for (int i = 0; i < L; ++i) work[i] = in[i] * win[i];
    if (N == 1) {
      out[0] = {work[0], 0.0};  // a single point is its own spectrum
    } else {
      // The packed result is read as DC in work[0], the Nyquist term in work[1], and bin k's real
      // and imaginary parts in work[2k] and work[2k+1]; all bins except DC and Nyquist are doubled
      // to give a one-sided amplitude.
      fft_real_forward(work.data(), m, 1);
      out[0] = {work[0] / N, 0.0};
      for (int k = 1; k < N / 2; ++k) out[k] = {2 * work[2 * k] / N, 2 * work[2 * k + 1] / N};
      out[N / 2] = {2 * work[1] / N, 0.0};
    }
  }
  // Reached on every path where fft_init succeeded.
  fft_free();
  *nl = K;
  *nt = VF_COMPLEX;
  return out;
}

void* cx_ifft(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl, int) {
  cx_scale_view sv{}, cur{};
  if (!fe_plot_scale(pl, &sv) || !fe_plot_scale(newpl, &cur)) {
    std::fprintf(stderr, "Internal error cx_ifft: bad scale\n");
    return nullptr;
  }
  if (type != VF_REAL && type != VF_COMPLEX) {
    std::fprintf(stderr, "Internal error cx_ifft: argument has wrong data\n");
    return nullptr;
  }
  if (length < 1) return nullptr;
  const int L = length;
  size_t n = 1;
  const int m = exponent_for(L, &n);
  const int N = static_cast<int>(n);
  int K;
  double* t;
  if (sv.type == 1 || sv.type == 2) {
    // The output never reaches past the transform's N points.
    K = sv.length < N ? sv.length : N;
    if (K < 1) {
      std::fprintf(stderr, "Internal error cx_ifft: bad scale\n");
      return nullptr;
    }
    t = TMALLOC(double, K);
    // The output is cut to at most N points; a type-1 scale supplies the times directly, while a
    // type-2 scale's frequency span hs gives them as i * L / (hs * N).
    if (sv.type == 1) {
      for (int i = 0; i < K; ++i) t[i] = scale_at(sv, i);
    } else {
      const double hs = scale_at(sv, sv.length - 1) - scale_at(sv, 0);
      for (int i = 0; i < K; ++i) t[i] = i * static_cast<double>(L) / (hs * N);
    }
  } else {
    // Without a type 1 or 2 scale, the output has the input's length and index times.
    K = L;
    t = TMALLOC(double, K);
    for (int i = 0; i < K; ++i) t[i] = i;
  }
  if (fft_init(m) != 0) {
    std::fprintf(stderr, "Error: not enough memory for the FFT of %d points\n", N);
    tfree(t);
    return nullptr;
  }
  // T is the output time span; the printed frequency span L / T and the step T / (K - 1) are both
  // derived from it.
  const double T = t[K - 1] - t[0];
  // t reaches the plot only after fft_init succeeded; the earlier failure path frees it instead.
  add_scale("ifft_scale", 1, t, K);
  std::printf("IFFT: Frequency span: %g Hz, input length: %d, zero padding: %d\n", L / T, L, N - L);
  std::printf("IFFT: Time resolution: %g s, output length: %d\n", T / (K - 1), K);

  // Inputs shorter than N are zero-padded up to the transform length.
  std::vector<cx_complex> work(n, cx_complex{0, 0});
  if (type == VF_COMPLEX) {
    const cx_complex* in = static_cast<const cx_complex*>(data);
    for (int i = 0; i < L; ++i) work[i] = in[i];
  } else {
    const double* in = static_cast<const double*>(data);
    for (int i = 0; i < L; ++i) work[i] = {in[i], 0.0};
  }
  fft_inverse(work.data(), m, 1);
  fft_free();
  cx_complex* out = TMALLOC(cx_complex, K);
  for (int i = 0; i < K; ++i) out[i] = {work[i].re * K, work[i].im * K};
  *nl = K;
  *nt = VF_COMPLEX;
  return out;
}
