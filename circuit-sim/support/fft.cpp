// Power-of-two FFT: bit-reversal permutation, an optional radix-2 stage, then radix-4 stages;
// the stages that fit in a cache-sized block run block by block before the wide ones run over
// the whole array. Twiddle factors come from the cached quarter-wave cosine table.
#include "fft.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double* g_cos[32];
uint16_t* g_bitrev[16];

constexpr int k_block_log2 = 12;  // 4096 complex points: 64 KiB

double* build_cos(int m) {
  const size_t n = size_t{1} << m;
  const size_t quarter = n / 4;
  auto* c = static_cast<double*>(std::malloc((quarter + 1) * sizeof(double)));
  if (!c) return nullptr;
  c[0] = 1.0;
  if (quarter == 0) return c;
  const double step = 6.283185307179586 / static_cast<double>(n);
  // Each half of the quarter wave from the function that is accurate there.
  for (size_t k = 1; k < quarter; ++k)
    c[k] = 2 * k <= quarter ? std::cos(step * static_cast<double>(k)) : std::sin(step * static_cast<double>(quarter - k));
  c[quarter] = 0.0;
  return c;
}

uint16_t* build_bitrev(int k) {
  const size_t count = k <= 1 ? 1 : size_t{1} << (k - 1);
  auto* t = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
  if (!t) return nullptr;
  const int bits = k - 1;
  for (size_t i = 0; i < count; ++i) {
    unsigned r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (size_t{1} << b)) r |= 1u << (bits - 1 - b);
    t[i] = static_cast<uint16_t>(r);
  }
  return t;
}

bool ensure_bitrev(int k) {
  if (g_bitrev[k]) return true;
  g_bitrev[k] = build_bitrev(k);
  return g_bitrev[k] != nullptr;
}

// Tables for a transform of exponent M whose complex core has exponent CORE.
bool tables_ready(int m, int core) {
  if (m < 0 || m > 31) return false;
  if (!g_cos[m] && fft_init(m) != 0) return false;
  return core <= 1 || ensure_bitrev(core / 2);
}

// Reversal of the K low bits of X through the (K-1)-bit table.
inline size_t rev_bits(const uint16_t* t, int k, size_t x) {
  return (static_cast<size_t>(t[x >> 1]) | ((x & 1) << (k - 1)));
}

// Reversal of all M bits of X through the half-width table of K = M / 2.
inline size_t rev_full(const uint16_t* t, int m, size_t x) {
  const int k = m / 2;
  const int hi_shift = m - k;
  const size_t lo = x & ((size_t{1} << k) - 1);
  const size_t hi = x >> hi_shift;
  const size_t mid = (m & 1) ? (x >> k) & 1 : 0;
  return (rev_bits(t, k, lo) << hi_shift) | (mid << k) | rev_bits(t, k, hi);
}

inline void swap_scaled(cx_complex* x, size_t i, size_t j, double scale) {
  if (i < j) {
    const cx_complex a = x[i], b = x[j];
    x[i] = {b.re * scale, b.im * scale};
    x[j] = {a.re * scale, a.im * scale};
  } else if (i == j && scale != 1.0) {
    x[i] = {x[i].re * scale, x[i].im * scale};
  }
}

// Bit-reversal permutation of 2^M complex values, each multiplied by SCALE. Indices are
// visited in 8 x 8 tiles (three top bits by three bottom bits around fixed middle bits) so
// that both the values and their partners come from a few cache lines at a time.
void permute(cx_complex* x, int m, double scale) {
  const size_t n = size_t{1} << m;
  if (m <= 1) {
    if (scale != 1.0)
      for (size_t i = 0; i < n; ++i) x[i] = {x[i].re * scale, x[i].im * scale};
    return;
  }
  const uint16_t* t = g_bitrev[m / 2];
  if (m < 6) {
    for (size_t i = 0; i < n; ++i) swap_scaled(x, i, rev_full(t, m, i), scale);
    return;
  }
  static constexpr size_t r3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int top = m - 3;
  const size_t mids = size_t{1} << (m - 6);
  for (size_t mid = 0; mid < mids; ++mid) {
    const size_t ib = mid << 3;
    const size_t jb = rev_full(t, m, ib);
    for (size_t h = 0; h < 8; ++h)
      for (size_t l = 0; l < 8; ++l) swap_scaled(x, (h << top) | ib | l, (r3[l] << top) | jb | r3[h], scale);
  }
}

// First stage of an odd exponent: 2-point butterflies on neighbours.
void radix2_first(cx_complex* x, size_t n) {
  for (size_t i = 0; i < n; i += 2) {
    const cx_complex a = x[i], b = x[i + 1];
    x[i] = {a.re + b.re, a.im + b.im};
    x[i + 1] = {a.re - b.re, a.im - b.im};
  }
}

// Combines groups of four Q-point transforms into 4Q-point ones over N values. TAB_N is the
// size the cosine table was built for (the core may be smaller and read every other entry).
// Each complex value sits in one SSE2 register where the target has them.
#if defined(__SSE2__)
inline __m128d cmul(__m128d a, __m128d wr, __m128d wi_signed) {
  // (ar wr - ai wi, ai wr + ar wi): the swapped value times (-wi, wi).
  const __m128d swapped = _mm_shuffle_pd(a, a, 1);
  return _mm_add_pd(_mm_mul_pd(a, wr), _mm_mul_pd(swapped, wi_signed));
}

template <bool Inverse>
void radix4(cx_complex* x, size_t n, size_t q, const double* c, size_t tab_n) {
  const size_t step = tab_n / (4 * q);
  const size_t quarter = tab_n / 4;
  // Multiplying by -i (forward) or +i (inverse): swap the parts and negate one.
  const __m128d rot_sign = Inverse ? _mm_set_pd(1.0, -1.0) : _mm_set_pd(-1.0, 1.0);
  double* base = reinterpret_cast<double*>(x);
  // One butterfly on the four values starting at P0, q values apart.
  auto butterfly = [&](double* p0, __m128d v1r, __m128d v1i, __m128d v2r, __m128d v2i) {
    double* p1 = p0 + 2 * q;
    double* p2 = p1 + 2 * q;
    double* p3 = p2 + 2 * q;
    const __m128d a0 = _mm_loadu_pd(p0), a1 = _mm_loadu_pd(p1);
    const __m128d a2 = _mm_loadu_pd(p2), a3 = _mm_loadu_pd(p3);
    const __m128d b1 = cmul(a1, v1r, v1i), b3 = cmul(a3, v1r, v1i);
    const __m128d t0 = _mm_add_pd(a0, b1), t1 = _mm_sub_pd(a0, b1);
    const __m128d t2 = _mm_add_pd(a2, b3), t3 = _mm_sub_pd(a2, b3);
    const __m128d u2 = cmul(t2, v2r, v2i);
    const __m128d v3 = cmul(t3, v2r, v2i);
    const __m128d u3 = _mm_mul_pd(_mm_shuffle_pd(v3, v3, 1), rot_sign);
    _mm_storeu_pd(p0, _mm_add_pd(t0, u2));
    _mm_storeu_pd(p2, _mm_sub_pd(t0, u2));
    _mm_storeu_pd(p1, _mm_add_pd(t1, u3));
    _mm_storeu_pd(p3, _mm_sub_pd(t1, u3));
  };
  // Twiddles of K: W(4q)^k and its square W(2q)^k, each as the pair of registers cmul takes.
  struct Tw {
    __m128d r1, i1, r2, i2;
  };
  auto twiddle = [&](size_t k) {
    const size_t mi = k * step;
    const double w2r = c[mi];
    const double w2i = Inverse ? c[quarter - mi] : -c[quarter - mi];
    const double w1r = w2r * w2r - w2i * w2i;
    const double w1i = 2.0 * w2r * w2i;
    return Tw{_mm_set1_pd(w1r), _mm_set_pd(w1i, -w1i), _mm_set1_pd(w2r), _mm_set_pd(w2i, -w2i)};
  };
  for (size_t g = 0; g < n; g += 4 * q)
    for (size_t k = 0; k < q; ++k) {
      const Tw w = twiddle(k);
      butterfly(base + 2 * (g + k), w.r1, w.i1, w.r2, w.i2);
    }
}
#else
template <bool Inverse>
void radix4(cx_complex* x, size_t n, size_t q, const double* c, size_t tab_n) {
  const size_t step = tab_n / (4 * q);
  const size_t quarter = tab_n / 4;
  for (size_t g = 0; g < n; g += 4 * q) {
    cx_complex* p0 = x + g;
    cx_complex* p1 = p0 + q;
    cx_complex* p2 = p1 + q;
    cx_complex* p3 = p2 + q;
    for (size_t k = 0; k < q; ++k) {
      const size_t mi = k * step;
      const double w2r = c[mi];
      const double w2i = Inverse ? c[quarter - mi] : -c[quarter - mi];
      const double w1r = w2r * w2r - w2i * w2i;
      const double w1i = 2.0 * w2r * w2i;
      const cx_complex a0 = p0[k], a1 = p1[k], a2 = p2[k], a3 = p3[k];
      // First level: twiddle W(2q)^k on the odd members.
      const double b1r = a1.re * w1r - a1.im * w1i, b1i = a1.re * w1i + a1.im * w1r;
      const double b3r = a3.re * w1r - a3.im * w1i, b3i = a3.re * w1i + a3.im * w1r;
      const double t0r = a0.re + b1r, t0i = a0.im + b1i;
      const double t1r = a0.re - b1r, t1i = a0.im - b1i;
      const double t2r = a2.re + b3r, t2i = a2.im + b3i;
      const double t3r = a2.re - b3r, t3i = a2.im - b3i;
      // Second level: W(4q)^k, and W(4q)^(k+q) = W(4q)^k times -i (+i inverse).
      const double u2r = t2r * w2r - t2i * w2i, u2i = t2r * w2i + t2i * w2r;
      const double v3r = t3r * w2r - t3i * w2i, v3i = t3r * w2i + t3i * w2r;
      const double u3r = Inverse ? -v3i : v3i;
      const double u3i = Inverse ? v3r : -v3r;
      p0[k] = {t0r + u2r, t0i + u2i};
      p2[k] = {t0r - u2r, t0i - u2i};
      p1[k] = {t1r + u3r, t1i + u3i};
      p3[k] = {t1r - u3r, t1i - u3i};
    }
  }
}
#endif

// The first radix-4 stage of an even exponent: 4-point transforms, all twiddle factors 1.
template <bool Inverse>
void radix4_unit(cx_complex* x, size_t n) {
  for (size_t g = 0; g < n; g += 4) {
    const cx_complex a0 = x[g], a1 = x[g + 1], a2 = x[g + 2], a3 = x[g + 3];
    const double t0r = a0.re + a1.re, t0i = a0.im + a1.im;
    const double t1r = a0.re - a1.re, t1i = a0.im - a1.im;
    const double t2r = a2.re + a3.re, t2i = a2.im + a3.im;
    const double t3r = a2.re - a3.re, t3i = a2.im - a3.im;
    // t3 turned by -i (forward) or +i (inverse).
    const double u3r = Inverse ? -t3i : t3i;
    const double u3i = Inverse ? t3r : -t3r;
    x[g] = {t0r + t2r, t0i + t2i};
    x[g + 2] = {t0r - t2r, t0i - t2i};
    x[g + 1] = {t1r + u3r, t1i + u3i};
    x[g + 3] = {t1r - u3r, t1i - u3i};
  }
}

// Runs the stages of an N-point block (N = Q0 times a power of 4) whose input is already in
// bit-reversed order. Blocks larger than the cache block are done depth first: each quarter
// gets all its stages while it is still in cache, then one radix-4 stage joins them.
template <bool Inverse>
void stages(cx_complex* x, size_t n, size_t q0, size_t block, const double* c, size_t tab_n) {
  if (n > block) {
    const size_t quarter = n / 4;
    for (size_t b = 0; b < 4; ++b) stages<Inverse>(x + b * quarter, quarter, q0, block, c, tab_n);
    radix4<Inverse>(x, n, quarter, c, tab_n);
    return;
  }
  size_t q = q0;
  if (q0 == 2) {
    radix2_first(x, n);
  } else if (n >= 4) {
    radix4_unit<Inverse>(x, n);
    q = 4;
  }
  for (; 4 * q <= n; q *= 4) radix4<Inverse>(x, n, q, c, tab_n);
}

// Complex transform of 2^M points in place; the cosine table was built for 2^TAB_M points.
template <bool Inverse>
void transform(cx_complex* x, int m, const double* c, int tab_m, double scale) {
  if (m <= 0) {
    if (scale != 1.0 && m == 0) x[0] = {x[0].re * scale, x[0].im * scale};
    return;
  }
  const size_t n = size_t{1} << m;
  const size_t tab_n = size_t{1} << tab_m;
  permute(x, m, scale);
  const size_t q0 = (m & 1) ? 2 : 1;
  size_t block = q0;
  while (block * 4 <= n && block * 4 <= (size_t{1} << k_block_log2)) block *= 4;
  if (block < 2) block = 2;
  stages<Inverse>(x, n, q0, block < n ? block : n, c, tab_n);
}

}  // namespace

int fft_init(int m) {
  if (m < 0 || m > 31) return 1;
  if (g_cos[m]) return 0;
  double* c = build_cos(m);
  if (!c) return 2;
  g_cos[m] = c;
  if (m > 1 && !ensure_bitrev(m / 2)) return 2;
  if (m > 2 && !ensure_bitrev((m - 1) / 2)) return 2;
  return 0;
}

void fft_free() {
  for (int k = 15; k >= 0; --k) {
    std::free(g_bitrev[k]);
    g_bitrev[k] = nullptr;
  }
  for (int m = 31; m >= 0; --m) {
    std::free(g_cos[m]);
    g_cos[m] = nullptr;
  }
}

const double* fft_cos_table(int m) { return m >= 0 && m < 32 ? g_cos[m] : nullptr; }
const uint16_t* fft_bitrev_table(int k) { return k >= 0 && k < 16 ? g_bitrev[k] : nullptr; }

void fft_forward(cx_complex* data, int m, int rows) {
  if (!tables_ready(m, m)) return;
  const size_t n = size_t{1} << m;
  for (int r = 0; r < rows; ++r) transform<false>(data + n * static_cast<size_t>(r), m, g_cos[m], m, 1.0);
}

void fft_inverse(cx_complex* data, int m, int rows) {
  if (!tables_ready(m, m)) return;
  const size_t n = size_t{1} << m;
  const double scale = 1.0 / static_cast<double>(n);
  for (int r = 0; r < rows; ++r) transform<true>(data + n * static_cast<size_t>(r), m, g_cos[m], m, scale);
}

namespace {

// Packed real spectrum from the half-size complex spectrum Z (in place).
void real_forward_finish(double* d, size_t n, const double* c) {
  cx_complex* z = reinterpret_cast<cx_complex*>(d);
  const size_t half = n / 2, quarter = n / 4;
  const double z0r = z[0].re, z0i = z[0].im;
  d[0] = z0r + z0i;
  d[1] = z0r - z0i;
  if (n < 4) return;
  for (size_t k = 1; k < quarter; ++k) {
    const cx_complex a = z[k], b = z[half - k];
    // Even and odd halves: Fe = (Z(k) + conj Z(N/2-k)) / 2, Fo = (Z(k) - conj Z(N/2-k)) / 2i.
    const double fer = 0.5 * (a.re + b.re), fei = 0.5 * (a.im - b.im);
    const double for_ = 0.5 * (a.im + b.im), foi = -0.5 * (a.re - b.re);
    const double wr = c[k], wi = -c[quarter - k];
    const double tr = wr * for_ - wi * foi, ti = wr * foi + wi * for_;
    z[k] = {fer + tr, fei + ti};
    z[half - k] = {fer - tr, -(fei - ti)};
  }
  z[quarter].im = -z[quarter].im;
}

// Half-size complex spectrum (times 2) from the packed real spectrum (in place).
void real_inverse_start(double* d, size_t n, const double* c) {
  cx_complex* z = reinterpret_cast<cx_complex*>(d);
  const size_t half = n / 2, quarter = n / 4;
  const double x0 = d[0], xh = d[1];
  z[0] = {0.5 * (x0 + xh), 0.5 * (x0 - xh)};
  if (n < 4) return;
  for (size_t k = 1; k < quarter; ++k) {
    const cx_complex a = z[k], b = z[half - k];
    const double fer = 0.5 * (a.re + b.re), fei = 0.5 * (a.im - b.im);
    const double dr = 0.5 * (a.re - b.re), di = 0.5 * (a.im + b.im);
    const double wr = c[k], wi = c[quarter - k];  // conjugate twiddle
    const double for_ = dr * wr - di * wi, foi = dr * wi + di * wr;
    // Z(k) = Fe + i Fo, Z(N/2-k) = conj Fe + i conj Fo.
    z[k] = {fer - foi, fei + for_};
    z[half - k] = {fer + foi, -fei + for_};
  }
  z[quarter].im = -z[quarter].im;
}

}  // namespace

void fft_real_forward(double* data, int m, int rows) {
  if (m <= 0) return;
  if (!tables_ready(m, m - 1)) return;
  const size_t n = size_t{1} << m;
  for (int r = 0; r < rows; ++r) {
    double* d = data + n * static_cast<size_t>(r);
    transform<false>(reinterpret_cast<cx_complex*>(d), m - 1, g_cos[m], m, 1.0);
    real_forward_finish(d, n, g_cos[m]);
  }
}

void fft_real_inverse(double* data, int m, int rows) {
  if (m <= 0) return;
  if (!tables_ready(m, m - 1)) return;
  const size_t n = size_t{1} << m;
  const double scale = 2.0 / static_cast<double>(n);
  for (int r = 0; r < rows; ++r) {
    double* d = data + n * static_cast<size_t>(r);
    real_inverse_start(d, n, g_cos[m]);
    transform<true>(reinterpret_cast<cx_complex*>(d), m - 1, g_cos[m], m, scale);
  }
}

void fft_complex_product(const cx_complex* a, const cx_complex* b, cx_complex* out, long count) {
  for (long i = 0; i < count; ++i) out[i] = cx_mul(a[i], b[i]);
}

void fft_real_spectrum_product(const double* a, const double* b, double* out, long n) {
  out[0] = a[0] * b[0];
  if (n > 1) out[1] = a[1] * b[1];
  if (n > 2)
    fft_complex_product(reinterpret_cast<const cx_complex*>(a + 2), reinterpret_cast<const cx_complex*>(b + 2),
                        reinterpret_cast<cx_complex*>(out + 2), n / 2 - 1);
}

void fft_transpose_real(const double* in, double* out, long rows, long cols) {
  long r = 0;
  for (; r + 8 <= rows; r += 8)
    for (long c = 0; c < cols; ++c)
      for (long k = 0; k < 8; ++k) out[c * rows + r + k] = in[(r + k) * cols + c];
  for (; r < rows; ++r)
    for (long c = 0; c < cols; ++c) out[c * rows + r] = in[r * cols + c];
}

void fft_transpose_complex(const cx_complex* in, cx_complex* out, long rows, long cols) {
  long r = 0;
  for (; r + 4 <= rows; r += 4)
    for (long c = 0; c < cols; ++c)
      for (long k = 0; k < 4; ++k) out[c * rows + r + k] = in[(r + k) * cols + c];
  for (; r < rows; ++r)
    for (long c = 0; c < cols; ++c) out[c * rows + r] = in[r * cols + c];
}
