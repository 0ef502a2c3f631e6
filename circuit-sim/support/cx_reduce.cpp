// Reductions, running combinations, reordering, generators and random vectors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "alloc.h"
#include "cx.h"
#include "rng.h"
#include "vecreduce.h"
#include "veclimit.h"

namespace {

// Views of the untyped data; the type code decides which view is valid.
const double* rd(const void* d) { return static_cast<const double*>(d); }
const cx_complex* cd(const void* d) { return static_cast<const cx_complex*>(d); }

// A result of N elements of the input's type.
void* alloc_like(int16_t type, int n, int* nl, int16_t* nt) {
  *nl = n;
  *nt = type;
  // *nl and *nt are set before allocating so the caller learns the result's shape; N of 0 gives a
  // null block, since tmalloc returns null for size 0.
  return type == VF_REAL ? static_cast<void*>(TMALLOC(double, n)) : static_cast<void*>(TMALLOC(cx_complex, n));
}

// Empty input prints "WHAT calculation requires at least one element." and gives false; callers
// then return null without allocating.
bool need_elements(int n, const char* what) {
  if (n > 0) return true;
  std::fprintf(stderr, "%s calculation requires at least one element.\n", what);
  return false;
}

cx_complex mean_of(const void* data, int16_t type, int n) {
  cx_complex s{0, 0};
  if (type == VF_REAL) {
    for (int i = 0; i < n; ++i) s.re += rd(data)[i];
  } else {
    for (int i = 0; i < n; ++i) s = cx_add(s, cd(data)[i]);
  }
  // Divides by N, so callers have already required N > 0.
  return {s.re / n, s.im / n};
}

// The running extreme (strictly better replaces), complex parts independently.
template <class Better>
void* extreme(void* data, int16_t type, int n, int* nl, int16_t* nt, const char* what, Better better) {
  if (!need_elements(n, what)) return nullptr;
  void* out = alloc_like(type, 1, nl, nt);
  if (type == VF_REAL) {
    // Starts from the first element and only a strictly better value replaces it.
    double m = rd(data)[0];
    for (int i = 1; i < n; ++i)
      if (better(rd(data)[i], m)) m = rd(data)[i];
    static_cast<double*>(out)[0] = m;
  } else {
    // Complex parts are tracked separately, so the result need not be an element: the maximum of
    // {1+5i, 3+2i} is 3+5i.
    cx_complex m = cd(data)[0];
    for (int i = 1; i < n; ++i) {
      if (better(cd(data)[i].re, m.re)) m.re = cd(data)[i].re;
      if (better(cd(data)[i].im, m.im)) m.im = cd(data)[i].im;
    }
    static_cast<cx_complex*>(out)[0] = m;
  }
  return out;
}

// The count of the generators: the first element truncated (magnitude for complex), at least 1.
int generator_count(const void* data, int16_t type, int n) {
  // -1 marks empty input for check_generator.
  if (n < 1) return -1;
  // Only the first element counts; a complex 3+4i gives magnitude 5.
  const double v = type == VF_REAL ? std::fabs(rd(data)[0]) : std::hypot(cd(data)[0].re, cd(data)[0].im);
  const double c = std::trunc(v);
  // Values below 1, and NaN, whose comparison is false, give 1; for example 0.4 gives 1 and -3.9
  // gives 3.
  if (!(c >= 1)) return 1;
  // Counts past the int range saturate at 2147483647.
  return c > 2147483647.0 ? 2147483647 : static_cast<int>(c);
}

bool check_generator(int c, const char* name) {
  // A positive count goes on to cx_length_ok under the generator's name; only the -1 of empty
  // input reaches this message.
  if (c > 0) return cx_length_ok(c, name);
  std::fprintf(stderr, "Error: %s needs a count as its first element, the vector is empty.\n", name);
  return false;
}

// Replaces each part of each element by DRAW(part), real part before imaginary part.
template <class Draw>
void* random_like(void* data, int16_t type, int n, int* nl, int16_t* nt, Draw draw) {
  // check_seed_change runs once per call, before the first draw.
  check_seed_change();
  void* out = alloc_like(type, n, nl, nt);
  if (type == VF_REAL) {
    for (int i = 0; i < n; ++i) static_cast<double*>(out)[i] = draw(rd(data)[i]);
  } else {
    for (int i = 0; i < n; ++i) {
      cx_complex& o = static_cast<cx_complex*>(out)[i];
      o.re = draw(cd(data)[i].re);
      // Real part drawn before imaginary part, so for a given seed the sequence of draws is fixed.
      o.im = draw(cd(data)[i].im);
    }
  }
  return out;
}

}  // namespace

void* cx_mean(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (!need_elements(n, "mean")) return nullptr;
  void* out = alloc_like(type, 1, nl, nt);
  const cx_complex m = mean_of(data, type, n);
  if (type == VF_REAL)
    static_cast<double*>(out)[0] = m.re;
  else
    static_cast<cx_complex*>(out)[0] = m;
  return out;
}

void* cx_stddev(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (!need_elements(n, "standard deviation")) return nullptr;
  const cx_complex m = mean_of(data, type, n);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const cx_complex z = type == VF_REAL ? cx_complex{rd(data)[i], 0.0} : cd(data)[i];
    // Squared distance from the complex mean, so the deviation of complex data is a real number.
    sum += (z.re - m.re) * (z.re - m.re) + (z.im - m.im) * (z.im - m.im);
  }
  double* out = static_cast<double*>(alloc_like(VF_REAL, 1, nl, nt));
  // Divides by N - 1: {1, 3} has mean 2 and squared sum 2, giving sqrt(2) ≈ 1.414.
  out[0] = std::sqrt(sum / (n - 1));
  return out;
}

void* cx_max(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return extreme(data, type, n, nl, nt, "maximum", [](double a, double b) { return a > b; });
}

void* cx_min(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return extreme(data, type, n, nl, nt, "minimum", [](double a, double b) { return a < b; });
}

void* cx_length(void*, int16_t, int n, int* nl, int16_t* nt) {
  double* out = static_cast<double*>(alloc_like(VF_REAL, 1, nl, nt));
  // Only the count is used; the data is not read, and empty input gives a one-element vector
  // holding 0.
  out[0] = n;
  return out;
}

void* cx_avg(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  void* out = alloc_like(type, n, nl, nt);
  cx_complex s{0, 0};
  for (int i = 0; i < n; ++i) {
    if (type == VF_REAL) {
      s.re += rd(data)[i];
      // Running mean of the elements so far: {2, 4, 9} gives {2, 3, 5}.
      static_cast<double*>(out)[i] = s.re / (i + 1);
    } else {
      s = cx_add(s, cd(data)[i]);
      static_cast<cx_complex*>(out)[i] = {s.re / (i + 1), s.im / (i + 1)};
    }
  }
  return out;
}

void* cx_d(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (!need_elements(n, "differential")) return nullptr;
  if (n == 1) {
    // One element has no neighbour: there is no difference to take.
    std::fprintf(stderr, "differential calculation requires at least two elements.\n");
    return nullptr;
  }
  void* out = alloc_like(type, n, nl, nt);
  if (type == VF_REAL) {
    const double* x = rd(data);
    double* o = static_cast<double*>(out);
    // The ends take a one-sided difference, the interior a two-step difference that is not halved:
    // {1, 4, 9, 16} gives {3, 8, 12, 7}.
    o[0] = x[1] - x[0];
    for (int k = 1; k < n - 1; ++k) o[k] = x[k + 1] - x[k - 1];
    o[n - 1] = x[n - 1] - x[n - 2];
  } else {
    const cx_complex* x = cd(data);
    cx_complex* o = static_cast<cx_complex*>(out);
    o[0] = cx_sub(x[1], x[0]);
    for (int k = 1; k < n - 1; ++k) o[k] = cx_sub(x[k + 1], x[k - 1]);
    o[n - 1] = cx_sub(x[n - 1], x[n - 2]);
  }
  return out;
}

void* cx_sortorder(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  double* out = static_cast<double*>(alloc_like(VF_REAL, n, nl, nt));
  if (type != VF_REAL || n == 0) return out;
  std::vector<std::pair<double, int>> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = {rd(data)[i], i};
  // The result holds original indices in ascending order of value: {5, 1, 3} gives {1, 2, 0}.
  // std::sort is not stable, so the order of indices of equal values is unspecified.
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < n; ++i) out[i] = v[static_cast<size_t>(i)].second;
  return out;
}

void* cx_norm(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // The largest magnitude divides every element, so it maps to magnitude 1: {2, -4} gives {0.5,
  // -1}.
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    const double m = type == VF_REAL ? std::fabs(rd(data)[i]) : std::hypot(cd(data)[i].re, cd(data)[i].im);
    if (m > largest) largest = m;
  }
  // Also catches empty input, where the largest magnitude stays 0.
  if (largest == 0) {
    std::fprintf(stderr, "Error: can't normalize a 0 vector\n");
    return nullptr;
  }
  void* out = alloc_like(type, n, nl, nt);
  for (int i = 0; i < n; ++i) {
    if (type == VF_REAL)
      static_cast<double*>(out)[i] = rd(data)[i] / largest;
    else
      static_cast<cx_complex*>(out)[i] = {cd(data)[i].re / largest, cd(data)[i].im / largest};
  }
  return out;
}

void* cx_vector(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  const int c = generator_count(data, type, n);
  if (!check_generator(c, "vector")) return nullptr;
  double* out = static_cast<double*>(alloc_like(VF_REAL, c, nl, nt));
  // A count of 4 gives {0, 1, 2, 3}.
  for (int i = 0; i < c; ++i) out[i] = i;
  return out;
}

void* cx_cvector(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  const int c = generator_count(data, type, n);
  if (!check_generator(c, "cvector")) return nullptr;
  cx_complex* out = static_cast<cx_complex*>(alloc_like(VF_COMPLEX, c, nl, nt));
  for (int i = 0; i < c; ++i) out[i] = {static_cast<double>(i), 0.0};
  return out;
}

void* cx_unitvec(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  const int c = generator_count(data, type, n);
  if (!check_generator(c, "unitvec")) return nullptr;
  double* out = static_cast<double*>(alloc_like(VF_REAL, c, nl, nt));
  for (int i = 0; i < c; ++i) out[i] = 1.0;
  return out;
}

void* cx_rnd(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return random_like(data, type, n, nl, nt, [](double x) {
    const double f = std::floor(x);
    // Out-of-range values saturate rather than overflow the integer conversion.
    const long long k = f >= 9.2e18 ? 9200000000000000000LL : f <= -9.2e18 ? -9200000000000000000LL
                        : std::isnan(f) ? 0 : static_cast<long long>(f);
    // A value that floors to 0 gives 0; otherwise the draw is the remainder of sim_rand() by |k|,
    // e.g. -2.5 floors to -3 and so divides by 3.
    if (k == 0) return 0.0;
    return static_cast<double>(sim_rand() % std::llabs(k));
  });
}

void* cx_sunif(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return random_like(data, type, n, nl, nt, [](double) { return rand_uniform_signed(); });
}

void* cx_sgauss(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Real data draws with rand_gauss1 and complex data with rand_gauss; the input values are not
  // read, only the length and type carry over.
  if (type == VF_REAL) return random_like(data, type, n, nl, nt, [](double) { return rand_gauss1(); });
  return random_like(data, type, n, nl, nt, [](double) { return rand_gauss(); });
}

void* cx_poisson(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Each part of each element is the parameter passed to rand_poisson.
  return random_like(data, type, n, nl, nt, [](double x) { return static_cast<double>(rand_poisson(x)); });
}

void* cx_exponential(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return random_like(data, type, n, nl, nt, [](double x) { return rand_exponential(x); });
}
