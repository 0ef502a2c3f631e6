// Element-wise vector functions.
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>

#include "alloc.h"
#include "vec_angles.h"
#include "vecfuncs.h"

namespace {

// Records N and the real type in the caller's out-parameters, then allocates N doubles for the
// caller to fill.
double* new_real(int n, int* newlength, int16_t* newtype) {
  *newlength = n;
  *newtype = VF_REAL;
  return TMALLOC(double, n);
}

// Complex counterpart of new_real: records N and VF_COMPLEX, then allocates N complex slots.
cx_complex* new_complex(int n, int* newlength, int16_t* newtype) {
  *newlength = n;
  *newtype = VF_COMPLEX;
  return TMALLOC(cx_complex, n);
}

// Applies RF to real input (real result) and CF to complex input (real result).
template <class RF, class CF>
void* map_to_real(void* data, int16_t type, int n, int* nl, int16_t* nt, RF rf, CF cf) {
  // The result is real for either input, so length and type are set before the loop. Any type
  // other than VF_REAL is read as complex storage.
  double* out = new_real(n, nl, nt);
  if (type == VF_REAL) {
    const double* in = static_cast<const double*>(data);
    for (int i = 0; i < n; ++i) out[i] = rf(in[i]);
  } else {
    const cx_complex* in = static_cast<const cx_complex*>(data);
    for (int i = 0; i < n; ++i) out[i] = cf(in[i]);
  }
  return out;
}

// Real input to a real result, complex input to a complex result.
template <class RF, class CF>
void* map_same(void* data, int16_t type, int n, int* nl, int16_t* nt, RF rf, CF cf) {
  // Only VF_REAL takes the real branch. Every other type falls through to complex storage and CF,
  // so the result type follows the input.
  if (type == VF_REAL) {
    double* out = new_real(n, nl, nt);
    const double* in = static_cast<const double*>(data);
    for (int i = 0; i < n; ++i) out[i] = rf(in[i]);
    return out;
  }
  cx_complex* out = new_complex(n, nl, nt);
  const cx_complex* in = static_cast<const cx_complex*>(data);
  for (int i = 0; i < n; ++i) out[i] = cf(in[i]);
  return out;
}

// hypot avoids squaring each part. For 3e200 + 4e200i it yields 5e200, whereas re*re alone would
// already be infinite.
double magnitude(cx_complex z) { return std::hypot(z.re, z.im); }

// Continuous phase of complex values (radians inside, degrees out when asked).
void continuous_phase(const cx_complex* in, double* out, int n) {
  double prev = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = std::atan2(in[i].im, in[i].re);
    // The first sample keeps atan2's principal value in (-pi, pi]. Each later raw angle is passed
    // to unwrap_step together with the previous unwrapped value, so the series follows the running
    // result and not the raw angles.
    const double r = i == 0 ? t : unwrap_step(t, prev);
    // prev keeps the radian value, not the converted output, so angle_out is applied exactly once
    // per sample.
    prev = r;
    out[i] = angle_out(r);
  }
}

// Checked real logarithm shared by log and log10.
template <class F>
void* checked_log(void* data, int16_t type, int n, int* nl, int16_t* nt, const char* name, F f) {
  if (type == VF_REAL) {
    const double* in = static_cast<const double*>(data);
    double* out = TMALLOC(double, n);
    for (int i = 0; i < n; ++i) {
      // A negative or NaN element aborts the whole vector. The message names the caller, the
      // partial buffer is released, and nl and nt stay untouched because they are only written
      // after the loop.
      if (in[i] < 0 || std::isnan(in[i])) {
        cx_range_error(name);
        tfree(out);
        return nullptr;
      }
      // Zero is mapped to -HUGE_VAL without calling F, so log(0) and log10(0) both give -HUGE_VAL
      // for that element instead of an error.
      out[i] = in[i] == 0 ? -HUGE_VAL : f(in[i]);
    }
    *nl = n;
    *nt = VF_REAL;
    return out;
  }
  const cx_complex* in = static_cast<const cx_complex*>(data);
  cx_complex* out = TMALLOC(cx_complex, n);
  for (int i = 0; i < n; ++i) {
    // The real part is F of the modulus and the imaginary part is the radian phase, unscaled even
    // for log10. For -1+0i, log gives {0, pi}.
    const double m = magnitude(in[i]);
    if (std::isnan(m)) {
      cx_range_error(name);
      tfree(out);
      return nullptr;
    }
    if (m == 0)
      out[i] = {-HUGE_VAL, 0.0};
    else
      out[i] = {f(m), std::atan2(in[i].im, in[i].re)};
  }
  *nl = n;
  *nt = VF_COMPLEX;
  return out;
}

// Returns the principal root: the real part is never negative and the imaginary part takes the
// sign of b. For example, 3+4i gives 2+i because h = 5 and r = sqrt(4) = 2.
cx_complex principal_sqrt(cx_complex z) {
  const double a = z.re, b = z.im;
  if (a == 0 && b == 0) return {0, 0};
  // On the real axis a negative a gives a positive imaginary root: -4 becomes 0+2i.
  if (b == 0) return a > 0 ? cx_complex{std::sqrt(a), 0} : cx_complex{0, std::sqrt(-a)};
  if (a == 0) {
    const double s = std::sqrt(std::fabs(b) / 2);
    return {s, b > 0 ? s : -s};
  }
  // For a > 0 the real part comes from a + h, a sum of non-negatives. For a < 0 the imaginary part
  // uses h - a instead, so neither case subtracts nearly equal numbers.
  const double h = std::hypot(a, b);
  if (a > 0) {
    const double r = std::sqrt((a + h) / 2);
    return {r, b / (2 * r)};
  }
  // For -3+4i: h = 5, q = sqrt(8/2) = 2 with the sign of b, and the real part is 4/(2*2) = 1,
  // giving 1+2i.
  const double q = std::copysign(std::sqrt((h - a) / 2), b);
  return {b / (2 * q), q};
}

}  // namespace

// Only prints the message. Each caller frees its own buffer and returns null itself.
void cx_range_error(const char* name) { std::fprintf(stderr, "Error: argument out of range for %s\n", name); }

void* cx_mag(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_to_real(data, type, n, nl, nt, [](double x) { return std::fabs(x); }, magnitude);
}

void* cx_ph(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Every real element maps to 0.0. Complex elements take atan2(im, re), in (-pi, pi], converted
  // by angle_out.
  return map_to_real(data, type, n, nl, nt, [](double) { return 0.0; },
                     [](cx_complex z) { return angle_out(std::atan2(z.im, z.re)); });
}

void* cx_cph(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  double* out = new_real(n, nl, nt);
  if (type == VF_COMPLEX) continuous_phase(static_cast<const cx_complex*>(data), out, n);
  return out;
}

void* cx_unwrap(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  double* out = new_real(n, nl, nt);
  if (type != VF_REAL || n == 0) return out;
  const double* in = static_cast<const double*>(data);
  if (n == 1) {
    out[0] = in[0];
    return out;
  }
  // Each sample goes to radians with angle_in, is unwrapped against the previous unwrapped radian
  // value, and returns through angle_out, so input and output share one angle unit.
  double prev = angle_in(in[0]);
  out[0] = angle_out(prev);
  for (int i = 1; i < n; ++i) {
    prev = unwrap_step(angle_in(in[i]), prev);
    out[i] = angle_out(prev);
  }
  return out;
}

// Multiplies by j: (a+bj)j = -b + aj, so 3+4j becomes -4+3j and a real x becomes 0+xj. The result
// is always complex.
void* cx_j(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  cx_complex* out = new_complex(n, nl, nt);
  if (type == VF_REAL) {
    const double* in = static_cast<const double*>(data);
    for (int i = 0; i < n; ++i) out[i] = {0.0, in[i]};
  } else {
    const cx_complex* in = static_cast<const cx_complex*>(data);
    for (int i = 0; i < n; ++i) out[i] = {-in[i].im, in[i].re};
  }
  return out;
}

void* cx_real(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_to_real(data, type, n, nl, nt, [](double x) { return x; }, [](cx_complex z) { return z.re; });
}

void* cx_imag(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_to_real(data, type, n, nl, nt, [](double) { return 0.0; }, [](cx_complex z) { return z.im; });
}

void* cx_conj(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return x; },
                  [](cx_complex z) { return cx_complex{z.re, -z.im}; });
}

void* cx_pos(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Complex values are judged by the real part alone: -1+5i gives 0 and 2-9i gives 1.
  return map_to_real(data, type, n, nl, nt, [](double x) { return x > 0 ? 1.0 : 0.0; },
                     [](cx_complex z) { return z.re > 0 ? 1.0 : 0.0; });
}

void* cx_db(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // The buffer is allocated before any validation, and nl and nt are written only after every
  // element passes.
  double* out = TMALLOC(double, n);
  for (int i = 0; i < n; ++i) {
    const double m = type == VF_REAL ? static_cast<const double*>(data)[i]
                                     : magnitude(static_cast<const cx_complex*>(data)[i]);
    // !(m > 0) rejects zero, negative and NaN together, because every comparison with NaN is
    // false. On complex input only a zero or NaN modulus can fail here.
    if (!(m > 0)) {
      cx_range_error("db");
      tfree(out);
      return nullptr;
    }
    // Amplitude decibels: a magnitude of 10 gives 20 and 0.1 gives -20.
    out[i] = 20.0 * std::log10(m);
  }
  *nl = n;
  *nt = VF_REAL;
  return out;
}

void* cx_log(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return checked_log(data, type, n, nl, nt, "log", [](double x) { return std::log(x); });
}

void* cx_log10(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return checked_log(data, type, n, nl, nt, "log10", [](double x) { return std::log10(x); });
}

// Uses e^(a+bi) = e^a (cos b + i sin b). Here b goes to cos and sin directly, without angle_in, so
// 0 + pi i gives about -1 + 0i.
void* cx_exp(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::exp(x); }, [](cx_complex z) {
    const double e = std::exp(z.re);
    return cx_complex{e * std::cos(z.im), e * std::sin(z.im)};
  });
}

void* cx_sqrt(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (type == VF_REAL) {
    const double* in = static_cast<const double*>(data);
    // The common all-positive case is a plain square-root loop after a quick sign scan.
    bool negative = false;
    for (int i = 0; i < n; ++i)
      if (in[i] < 0) {
        negative = true;
        break;
      }
    if (!negative) {
      double* real_out = new_real(n, nl, nt);
      for (int i = 0; i < n; ++i) real_out[i] = std::sqrt(in[i]);
      return real_out;
    }
    // A single negative element promotes the whole vector to complex so the result keeps one type:
    // {4, -9} becomes {2+0i, 0+3i}.
    cx_complex* out = new_complex(n, nl, nt);
    for (int i = 0; i < n; ++i)
      out[i] = in[i] < 0 ? cx_complex{0.0, std::sqrt(-in[i])} : cx_complex{std::sqrt(in[i]), 0.0};
    return out;
  }
  // Only complex input reaches this call, so the real lambda is never invoked.
  return map_same(data, type, n, nl, nt, [](double x) { return x; }, principal_sqrt);
}

void* cx_sin(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Both parts pass through angle_in before sin(a+bi) = sin a cosh b + i cos a sinh b is applied.
  return map_same(data, type, n, nl, nt, [](double x) { return std::sin(angle_in(x)); }, [](cx_complex z) {
    const double a = angle_in(z.re), b = angle_in(z.im);
    return cx_complex{std::sin(a) * std::cosh(b), std::cos(a) * std::sinh(b)};
  });
}

void* cx_cos(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Both parts pass through angle_in before cos(a+bi) = cos a cosh b - i sin a sinh b is applied.
  return map_same(data, type, n, nl, nt, [](double x) { return std::cos(angle_in(x)); }, [](cx_complex z) {
    const double a = angle_in(z.re), b = angle_in(z.im);
    return cx_complex{std::cos(a) * std::cosh(b), -std::sin(a) * std::sinh(b)};
  });
}

// Uses tan(a+bi) = (sin 2a + i sinh 2b) / (cos 2a + cosh 2b). errno is cleared for each element so
// that a range error raised by sinh or cosh of a large 2b is seen. A zero denominator also stops
// the loop, and on failure out holds only the earlier elements. The caller keeps ownership of out.
bool cx_tan_complex(const cx_complex* in, cx_complex* out, int n) {
  for (int i = 0; i < n; ++i) {
    errno = 0;
    const double a = angle_in(in[i].re), b = angle_in(in[i].im);
    const double sh = std::sinh(2 * b), ch = std::cosh(2 * b);
    const double d = std::cos(2 * a) + ch;
    if (errno != 0 || d == 0) {
      std::fprintf(stderr, "Invalid argument %lf + %lf i for compex tangent", in[i].re, in[i].im);
      return false;
    }
    out[i] = {std::sin(2 * a) / d, sh / d};
  }
  return true;
}

void* cx_tan(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (type == VF_REAL) {
    const double* in = static_cast<const double*>(data);
    double* out = TMALLOC(double, n);
    for (int i = 0; i < n; ++i) {
      // Infinite or undefined arguments (and results) have no tangent.
      const double t = std::tan(angle_in(in[i]));
      if (!std::isfinite(t)) {
        cx_range_error("tan");
        tfree(out);
        return nullptr;
      }
      out[i] = t;
    }
    *nl = n;
    *nt = VF_REAL;
    return out;
  }
  cx_complex* out = TMALLOC(cx_complex, n);
  // cx_tan_complex leaves the buffer with the caller, so it is freed here before null is returned.
  if (!cx_tan_complex(static_cast<const cx_complex*>(data), out, n)) {
    tfree(out);
    return nullptr;
  }
  *nl = n;
  *nt = VF_COMPLEX;
  return out;
}

// Both parts pass through angle_in before sinh(a+bi) = sinh a cos b + i cosh a sin b is applied.
void* cx_sinh(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::sinh(angle_in(x)); }, [](cx_complex z) {
    const double a = angle_in(z.re), b = angle_in(z.im);
    return cx_complex{std::sinh(a) * std::cos(b), std::cosh(a) * std::sin(b)};
  });
}

void* cx_cosh(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::cosh(angle_in(x)); }, [](cx_complex z) {
    const double a = angle_in(z.re), b = angle_in(z.im);
    return cx_complex{std::cosh(a) * std::cos(b), std::sinh(a) * std::sin(b)};
  });
}

void* cx_tanh(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  if (type == VF_REAL)
    return map_same(data, type, n, nl, nt, [](double x) { return std::tanh(angle_in(x)); },
                    [](cx_complex z) { return z; });  // complex input goes below
  // Complex tanh uses tanh(z) = -i tan(iz). Each value is rotated a quarter turn into iz, passed
  // through cx_tan_complex, and the result w is rotated back as -i w = {w.im, -w.re}.
  const cx_complex* in = static_cast<const cx_complex*>(data);
  cx_complex* iz = TMALLOC(cx_complex, n);
  for (int i = 0; i < n; ++i) iz[i] = {-in[i].im, in[i].re};
  cx_complex* out = TMALLOC(cx_complex, n);
  if (!cx_tan_complex(iz, out, n)) {
    // Both buffers are released on failure; iz is scratch only and is also freed on success before
    // the rotation back.
    tfree(iz);
    tfree(out);
    return nullptr;
  }
  tfree(iz);
  for (int i = 0; i < n; ++i) out[i] = {out[i].im, -out[i].re};
  *nl = n;
  *nt = VF_COMPLEX;
  return out;
}

void* cx_atan(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_to_real(data, type, n, nl, nt, [](double x) { return angle_out(std::atan(x)); },
                     [](cx_complex z) { return angle_out(std::atan(z.re)); });
}

void* cx_atanh(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::atanh(x); }, [](cx_complex z) {
    // Complex input goes through std::atanh from <complex> after both parts pass through angle_in.
    // Real input calls std::atanh directly, which gives NaN outside [-1, 1] and infinities at ±1.
    const std::complex<double> r = std::atanh(std::complex<double>(angle_in(z.re), angle_in(z.im)));
    return cx_complex{r.real(), r.imag()};
  });
}

void* cx_floor(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::floor(x); },
                  [](cx_complex z) { return cx_complex{std::floor(z.re), std::floor(z.im)}; });
}

void* cx_ceil(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return std::ceil(x); },
                  [](cx_complex z) { return cx_complex{std::ceil(z.re), std::ceil(z.im)}; });
}

namespace {
// Nearest integer with halves going to the even neighbour, whatever the rounding mode.
double round_half_even(double x) {
  const double r = std::round(x);  // halves away from zero
  // std::round sends halves away from zero, so only an exact .5 fraction whose rounded value is
  // odd is stepped one toward zero. For example, 2.5 becomes 3 then 2, -2.5 becomes -3 then -2,
  // and -3.5 stays at -4.
  if (std::fabs(x - std::trunc(x)) == 0.5 && std::fmod(r, 2.0) != 0.0) return r - std::copysign(1.0, x);
  return r;
}
}  // namespace

void* cx_nint(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // Real and imaginary parts are rounded independently with the same half-to-even rule.
  return map_same(data, type, n, nl, nt, round_half_even,
                  [](cx_complex z) { return cx_complex{round_half_even(z.re), round_half_even(z.im)}; });
}

void* cx_not(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  // A complex value is "false" only when both parts are zero.
  return map_to_real(data, type, n, nl, nt, [](double x) { return x == 0 ? 1.0 : 0.0; },
                     [](cx_complex z) { return z.re == 0 && z.im == 0 ? 1.0 : 0.0; });
}

void* cx_uminus(void* data, int16_t type, int n, int* nl, int16_t* nt) {
  return map_same(data, type, n, nl, nt, [](double x) { return -x; },
                  [](cx_complex z) { return cx_complex{-z.re, -z.im}; });
}
