// Throughput of the FFT package and of the element-wise vector operators, each beside a
// straightforward hand-written loop doing the same work; the ratio is printed as a counter.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "fft.h"
#include "vecfuncs.h"

namespace {

// 2^20 = 1,048,576 points per transform; the same exponent goes to fft_init and to every transform
// call, so the two must agree.
constexpr int k_fft_log2 = 20;
// Ten million elements is 80 MB per real vector and 160 MB per complex vector, so each operator
// call streams a large amount of memory.
constexpr int k_vec_len = 10'000'000;

// Seconds per call of F, best of a few runs.
template <class F>
double seconds_per_call(F f, int runs = 5) {
  // F is run RUNS times outside the benchmark loop, and the lowest time is kept, since slower runs
  // mostly carry outside noise.
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

// Reports how the routine's time compares with the plain loop's (below 1: faster).
template <class Ours, class Plain>
void report_ratio(benchmark::State& st, Ours ours, Plain plain) {
  // For example 0.012 s for the routine and 0.015 s for the plain loop gives 0.8, meaning the
  // routine needs 80% of the loop's time.
  st.counters["time/plain"] = seconds_per_call(ours) / seconds_per_call(plain);
}

std::vector<cx_complex> signal(size_t n) {
  std::vector<cx_complex> x(n);
  // The input is fixed by the index alone, so the package transform and the plain loop see the
  // same data on every run.
  for (size_t i = 0; i < n; ++i) x[i] = {std::sin(0.001 * double(i)), std::cos(0.0007 * double(i))};
  return x;
}

// Iterative radix-2 transform with on-the-fly twiddles: the plain textbook loop.
void plain_fft(std::complex<double>* a, size_t n) {
  // Bit-reversal permutation: j holds i with its bits reversed and is advanced by adding 1 from
  // the top bit down; for n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only when i < j exchanges
  // each pair once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Butterfly passes of size 2, 4, ..., n; within a block the twiddle w starts at 1 and is
  // multiplied by e^(-2πi/len) after each butterfly, the negative angle of a forward transform.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * M_PI / double(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

void BM_fft_forward(benchmark::State& st) {
  const size_t n = size_t{1} << k_fft_log2;
  const auto src = signal(n);
  std::vector<cx_complex> x(n);
  // Setup happens before the timed loop, and fft_free waits until after report_ratio, whose first
  // lambda also calls fft_forward.
  fft_init(k_fft_log2);
  for (auto _ : st) {
    // The transform works in place, so each iteration restores the input; both sides of the ratio
    // include the same copy, keeping the comparison even.
    std::memcpy(x.data(), src.data(), n * sizeof(cx_complex));
    fft_forward(x.data(), k_fft_log2, 1);
    benchmark::DoNotOptimize(x.data());
  }
  std::vector<std::complex<double>> y(n);
  report_ratio(
      st,
      [&] {
        std::memcpy(x.data(), src.data(), n * sizeof(cx_complex));
        fft_forward(x.data(), k_fft_log2, 1);
      },
      [&] {
        // The destination is a class type, hence the cast to void*; the byte copy treats a
        // cx_complex and a std::complex<double> both as a real double followed by an imaginary
        // double.
        std::memcpy(static_cast<void*>(y.data()), src.data(), n * sizeof(cx_complex));
        plain_fft(y.data(), n);
      });
  fft_free();
  // kIsIterationInvariantRate multiplies N by the iteration count and divides by the elapsed time,
  // giving transformed points per second.
  st.counters["points/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_fft_forward)->Unit(benchmark::kMillisecond);

// The plain transform on its own, so its millisecond time appears in a row of its own beside the
// package's.
void BM_fft_plain_loop(benchmark::State& st) {
  const size_t n = size_t{1} << k_fft_log2;
  const auto src = signal(n);
  std::vector<std::complex<double>> x(n);
  for (auto _ : st) {
    std::memcpy(static_cast<void*>(x.data()), src.data(), n * sizeof(cx_complex));
    plain_fft(x.data(), n);
    benchmark::DoNotOptimize(x.data());
  }
  st.counters["points/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_fft_plain_loop)->Unit(benchmark::kMillisecond);

void BM_fft_real_forward(benchmark::State& st) {
  const size_t n = size_t{1} << k_fft_log2;
  std::vector<double> src(n), x(n);
  for (size_t i = 0; i < n; ++i) src[i] = std::sin(0.001 * double(i));
  fft_init(k_fft_log2);
  for (auto _ : st) {
    std::memcpy(x.data(), src.data(), n * sizeof(double));
    fft_real_forward(x.data(), k_fft_log2, 1);
    benchmark::DoNotOptimize(x.data());
  }
  fft_free();
  st.counters["points/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_fft_real_forward)->Unit(benchmark::kMillisecond);

// Vector operators through the vector-function convention versus the loops they replace.
void BM_vec_plus(benchmark::State& st) {
  std::vector<double> a(k_vec_len, 1.5), b(k_vec_len, 2.5);
  for (auto _ : st) {
    // Each call returns a fresh heap block owned by the caller, freed with tfree here, so
    // allocation is part of the timing just as malloc and free are in the plain loop.
    void* r = cx_plus(a.data(), b.data(), VF_REAL, VF_REAL, k_vec_len);
    benchmark::DoNotOptimize(r);
    tfree(r);
  }
  report_ratio(
      st, [&] { tfree(cx_plus(a.data(), b.data(), VF_REAL, VF_REAL, k_vec_len)); },
      [&] {
        auto* r = static_cast<double*>(std::malloc(sizeof(double) * k_vec_len));
        for (int i = 0; i < k_vec_len; ++i) r[i] = a[i] + b[i];
        benchmark::DoNotOptimize(r);
        std::free(r);
      });
}
BENCHMARK(BM_vec_plus)->Unit(benchmark::kMillisecond);

void BM_vec_times_complex(benchmark::State& st) {
  std::vector<cx_complex> a(k_vec_len, cx_complex{1.5, 0.5}), b(k_vec_len, cx_complex{2.5, -1});
  for (auto _ : st) {
    void* r = cx_times(a.data(), b.data(), VF_COMPLEX, VF_COMPLEX, k_vec_len);
    benchmark::DoNotOptimize(r);
    tfree(r);
  }
  report_ratio(
      st, [&] { tfree(cx_times(a.data(), b.data(), VF_COMPLEX, VF_COMPLEX, k_vec_len)); },
      [&] {
        auto* r = static_cast<cx_complex*>(std::malloc(sizeof(cx_complex) * k_vec_len));
        for (int i = 0; i < k_vec_len; ++i)
          r[i] = {a[i].re * b[i].re - a[i].im * b[i].im, a[i].re * b[i].im + a[i].im * b[i].re};
        benchmark::DoNotOptimize(r);
        std::free(r);
      });
}
BENCHMARK(BM_vec_times_complex)->Unit(benchmark::kMillisecond);

void BM_vec_sqrt(benchmark::State& st) {
  std::vector<double> a(k_vec_len, 2.0);
  for (auto _ : st) {
    int nl;
    int16_t nt;
    // NL and NT receive the result's length and type; the benchmark does not use them.
    void* r = cx_sqrt(a.data(), VF_REAL, k_vec_len, &nl, &nt);
    benchmark::DoNotOptimize(r);
    tfree(r);
  }
  int nl;
  int16_t nt;
  report_ratio(
      st, [&] { tfree(cx_sqrt(a.data(), VF_REAL, k_vec_len, &nl, &nt)); },
      [&] {
        auto* r = static_cast<double*>(std::malloc(sizeof(double) * k_vec_len));
        for (int i = 0; i < k_vec_len; ++i) r[i] = std::sqrt(a[i]);
        benchmark::DoNotOptimize(r);
        std::free(r);
      });
}
BENCHMARK(BM_vec_sqrt)->Unit(benchmark::kMillisecond);

// Stand-alone plain loops with the same sizes as the operator benchmarks, reported in their own
// rows.
void BM_plain_plus(benchmark::State& st) {
  std::vector<double> a(k_vec_len, 1.5), b(k_vec_len, 2.5);
  for (auto _ : st) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * k_vec_len));
    for (int i = 0; i < k_vec_len; ++i) r[i] = a[i] + b[i];
    benchmark::DoNotOptimize(r);
    std::free(r);
  }
}
BENCHMARK(BM_plain_plus)->Unit(benchmark::kMillisecond);

void BM_plain_times_complex(benchmark::State& st) {
  std::vector<std::complex<double>> a(k_vec_len, {1.5, 0.5}), b(k_vec_len, {2.5, -1});
  for (auto _ : st) {
    auto* r = static_cast<std::complex<double>*>(std::malloc(sizeof(std::complex<double>) * k_vec_len));
    for (int i = 0; i < k_vec_len; ++i)
      r[i] = {a[i].real() * b[i].real() - a[i].imag() * b[i].imag(), a[i].real() * b[i].imag() + a[i].imag() * b[i].real()};
    benchmark::DoNotOptimize(r);
    std::free(r);
  }
}
BENCHMARK(BM_plain_times_complex)->Unit(benchmark::kMillisecond);

void BM_plain_sqrt(benchmark::State& st) {
  std::vector<double> a(k_vec_len, 2.0);
  for (auto _ : st) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * k_vec_len));
    for (int i = 0; i < k_vec_len; ++i) r[i] = std::sqrt(a[i]);
    benchmark::DoNotOptimize(r);
    std::free(r);
  }
}
BENCHMARK(BM_plain_sqrt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
