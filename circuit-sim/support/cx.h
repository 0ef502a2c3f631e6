#pragma once
// The complex value of the vector language, the FFT and the S-parameter matrices, and the
// type codes of vector data. Complex arrays are contiguous arrays of cx_complex.

#include <cstdint>

struct cx_complex {
  double re;
  double im;
};

// Type codes of vector data.
enum : int16_t { VF_REAL = 1, VF_COMPLEX = 2 };

inline cx_complex cx_make(double re, double im) { return cx_complex{re, im}; }
inline cx_complex cx_add(cx_complex a, cx_complex b) { return {a.re + b.re, a.im + b.im}; }
inline cx_complex cx_sub(cx_complex a, cx_complex b) { return {a.re - b.re, a.im - b.im}; }
inline cx_complex cx_mul(cx_complex a, cx_complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline cx_complex cx_scale_by(cx_complex a, double k) { return {a.re * k, a.im * k}; }
inline cx_complex cx_conjugate(cx_complex a) { return {a.re, -a.im}; }
// Division by the scaled rule (no overflow of the squared divisor); the caller checks for 0.
inline cx_complex cx_div(cx_complex a, cx_complex b) {
  const double c = b.re, d = b.im;
  if ((d < 0 ? -d : d) < (c < 0 ? -c : c)) {
    const double r = d / c, den = c + r * d;
    return {(a.re + r * a.im) / den, (a.im - r * a.re) / den};
  }
  const double r = c / d, den = r * c + d;
  return {(r * a.re + a.im) / den, (r * a.im - a.re) / den};
}
