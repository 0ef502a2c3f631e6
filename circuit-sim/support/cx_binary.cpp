// Element-wise operators of the vector language.
#include <cmath>

#include "alloc.h"
#include "vecfuncs.h"

namespace {

inline cx_complex at(const void* d, int16_t t, int i) {
  if (t == VF_REAL) return {static_cast<const double*>(d)[i], 0.0};
  return static_cast<const cx_complex*>(d)[i];
}

// Arithmetic: real result when both operands are real, else complex. ROP/COP return false
// for an element outside their domain, which fails the call with NAME's message.
template <class ROP, class COP>
void* arith(void* d1, void* d2, int16_t t1, int16_t t2, int n, const char* name, ROP rop, COP cop) {
  // Only two real operands take the real path; a real and a complex, in either order, go through
  // at() and give a complex result.
  if (t1 == VF_REAL && t2 == VF_REAL) {
    const double* a = static_cast<const double*>(d1);
    const double* b = static_cast<const double*>(d2);
    double* out = TMALLOC(double, n);
    for (int i = 0; i < n; ++i)
      if (!rop(a[i], b[i], out[i])) {
        cx_range_error(name);
        tfree(out);
        return nullptr;
      }
    return out;
  }
  cx_complex* out = TMALLOC(cx_complex, n);
  for (int i = 0; i < n; ++i)
    if (!cop(at(d1, t1, i), at(d2, t2, i), out[i])) {
      cx_range_error(name);
      tfree(out);
      return nullptr;
    }
  return out;
}

// Comparisons and logic: always a real 0/1 result.
template <class ROP, class COP>
void* compare(void* d1, void* d2, int16_t t1, int16_t t2, int n, ROP rop, COP cop) {
  // The result is real, 1 or 0 per element, whatever the operand types.
  double* out = TMALLOC(double, n);
  if (t1 == VF_REAL && t2 == VF_REAL) {
    const double* a = static_cast<const double*>(d1);
    const double* b = static_cast<const double*>(d2);
    for (int i = 0; i < n; ++i) out[i] = rop(a[i], b[i]) ? 1.0 : 0.0;
  } else {
    for (int i = 0; i < n; ++i) out[i] = cop(at(d1, t1, i), at(d2, t2, i)) ? 1.0 : 0.0;
  }
  return out;
}

// Remainder of the truncated magnitudes; false when the divisor truncates to 0.
inline bool trunc_mod(double x, double y, double& r) {
  // Both operands lose sign and fraction first: x = -7.8, y = 3.2 gives fmod(7, 3) = 1, while y =
  // 0.5 truncates to 0 and fails.
  const double ty = std::trunc(std::fabs(y));
  if (ty == 0) return false;
  r = std::fmod(std::trunc(std::fabs(x)), ty);
  return true;
}

}  // namespace

void* cx_plus(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(d1, d2, t1, t2, n, "plus", [](double x, double y, double& r) { return r = x + y, true; },
               [](cx_complex a, cx_complex b, cx_complex& r) { return r = cx_add(a, b), true; });
}

void* cx_minus(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(d1, d2, t1, t2, n, "minus", [](double x, double y, double& r) { return r = x - y, true; },
               [](cx_complex a, cx_complex b, cx_complex& r) { return r = cx_sub(a, b), true; });
}

void* cx_times(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(d1, d2, t1, t2, n, "times", [](double x, double y, double& r) { return r = x * y, true; },
               [](cx_complex a, cx_complex b, cx_complex& r) { return r = cx_mul(a, b), true; });
}

void* cx_divide(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(
      d1, d2, t1, t2, n, "divide",
      [](double x, double y, double& r) {
        if (y == 0) return false;
        r = x / y;
        return true;
      },
      [](cx_complex a, cx_complex b, cx_complex& r) {
        // A complex divisor fails only when both parts are zero; cx_div then divides without
        // squaring the divisor.
        if (b.re == 0 && b.im == 0) return false;
        r = cx_div(a, b);
        return true;
      });
}

void* cx_mod(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(d1, d2, t1, t2, n, "mod", [](double x, double y, double& r) { return trunc_mod(x, y, r); },
               [](cx_complex a, cx_complex b, cx_complex& r) {
                 // Complex mod works part by part, and a zero in either truncated divisor part
                 // fails the whole call, as with (7+5i) mod (3+0.4i).
                 return trunc_mod(a.re, b.re, r.re) && trunc_mod(a.im, b.im, r.im);
               });
}

void* cx_power(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return arith(
      d1, d2, t1, t2, n, "power",
      [](double x, double y, double& r) {
        // A negative or NaN base with a non-integer exponent fails: (-8)^3 gives -512, (-8)^0.5
        // fails.
        if ((x < 0 || std::isnan(x)) && std::floor(y) != std::ceil(y)) return false;
        r = std::pow(x, y);
        return true;
      },
      [](cx_complex z, cx_complex w, cx_complex& r) {
        // A zero base gives 0 for every exponent and skips the logarithm, which would be minus
        // infinity.
        if (z.re == 0 && z.im == 0) {
          r = {0, 0};
          return true;
        }
        // z^w = exp(w·log z) with log z = l + i t: the real part of the product, w.re·l - w.im·t,
        // is the log of the magnitude m and its imaginary part u is the angle. For z = i, w = 2: l
        // = 0, t = π/2, u = π, m = 1.
        const double l = std::log(std::hypot(z.re, z.im));
        const double t = std::atan2(z.im, z.re);
        const double u = w.im * l + w.re * t;
        const double m = std::exp(w.re * l - w.im * t);
        // When u is exactly 0 the imaginary part is set to 0 directly, so it stays 0 even if m
        // overflows to infinity, where m·sin(0) would be NaN.
        r = {m * std::cos(u), u == 0 ? 0.0 : m * std::sin(u)};
        return true;
      });
}

void* cx_comma(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  cx_complex* out = TMALLOC(cx_complex, n);
  // Two real operands pair up as real and imaginary parts: 3 and 4 give 3+4i.
  if (t1 == VF_REAL && t2 == VF_REAL) {
    const double* a = static_cast<const double*>(d1);
    const double* b = static_cast<const double*>(d2);
    for (int i = 0; i < n; ++i) out[i] = {a[i], b[i]};
  } else {
    for (int i = 0; i < n; ++i) {
      const cx_complex a = at(d1, t1, i), b = at(d2, t2, i);
      out[i] = {a.re + b.im, a.im + b.re};
    }
  }
  return out;
}

void* cx_eq(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x == y; },
                 [](cx_complex a, cx_complex b) { return a.re == b.re && a.im == b.im; });
}

void* cx_gt(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  // Complex ordering tests need both parts to pass: (3+1i) > (2+2i) gives 0, since 1 > 2 fails.
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x > y; },
                 [](cx_complex a, cx_complex b) { return a.re > b.re && a.im > b.im; });
}

void* cx_lt(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x < y; },
                 [](cx_complex a, cx_complex b) { return a.re < b.re && a.im < b.im; });
}

void* cx_ge(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x >= y; },
                 [](cx_complex a, cx_complex b) { return a.re >= b.re && a.im >= b.im; });
}

void* cx_le(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x <= y; },
                 [](cx_complex a, cx_complex b) { return a.re <= b.re && a.im <= b.im; });
}

void* cx_ne(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x != y; },
                 [](cx_complex a, cx_complex b) { return a.re != b.re && a.im != b.im; });
}

void* cx_and(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x != 0 && y != 0; },
                 [](cx_complex a, cx_complex b) { return a.re != 0 && a.im != 0 && b.re != 0 && b.im != 0; });
}

void* cx_or(void* d1, void* d2, int16_t t1, int16_t t2, int n) {
  return compare(d1, d2, t1, t2, n, [](double x, double y) { return x != 0 || y != 0; },
                 [](cx_complex a, cx_complex b) { return (a.re != 0 || b.re != 0) && (a.im != 0 || b.im != 0); });
}
