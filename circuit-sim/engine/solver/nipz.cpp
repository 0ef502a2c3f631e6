// Trial steps of the pole-zero search: the next trial point from three earlier trials by
// fitting a quadratic to their determinant values, in the complex plane (Muller's method)
// or on the real axis. Determinant values are mantissa x 2^exponent.

#include <cmath>
#include <complex>

#include "cktdefs.h"
#include "niter.h"

int NIpzTrapped = 0;
double NIpzComplexMag = 0.0;
int NIpzComplexExp = 0;

namespace {

using cplx = std::complex<double>;

// A real number as mantissa x 2^exponent, mantissa normalised to 0.5 <= |m| <= 1.
struct Scaled {
  double m;
  int e;
};

Scaled normalise(double m, int e) {
  if (m == 0.0) return {0.0, 0};
  // Example: m = 6, e = 0 halves three times to m = 0.75, e = 3, since 6 = 0.75 x 2^3. Zero is
  // returned directly, as the loops could never normalise it.
  while (std::fabs(m) > 1.0) {
    m /= 2.0;
    e++;
  }
  while (std::fabs(m) < 0.5) {
    m *= 2.0;
    e--;
  }
  return {m, e};
}

Scaled add(Scaled a, Scaled b) {
  if (a.m == 0.0) return b;
  if (b.m == 0.0) return a;
  // The smaller value is shifted to the larger exponent. When the two are more than 50 binary
  // places apart, it is dropped as 0.
  if (a.e < b.e) std::swap(a, b);
  int diff = a.e - b.e;
  double bm = diff > 50 ? 0.0 : std::ldexp(b.m, -diff);
  return normalise(a.m + bm, a.e);
}

Scaled negate(Scaled a) { return {-a.m, a.e}; }
Scaled divide(Scaled a, double d) { return normalise(a.m / d, a.e); }
Scaled divide(Scaled a, Scaled b) { return normalise(a.m / b.m, a.e - b.e); }
double plain(Scaled a) { return std::ldexp(a.m, a.e); }

}  // namespace

int NIpzTrialComplex(PZtrial* set[3], PZtrial* out) {
  // A common exponent for the three values.
  long sum = 0;
  int count = 0, b = -999999;
  for (int i = 0; i < 3; i++) {
    if (set[i]->f_raw.real == 0.0 && set[i]->f_raw.imag == 0.0) continue;
    sum += set[i]->mag_raw;
    count++;
    if (set[i]->mag_raw - 50 > b) b = set[i]->mag_raw - 50;
  }
  int a = count ? static_cast<int>(sum / count) : 0;
  int ref = a > b ? a : b;
  cplx D[3], s[3];
  for (int i = 0; i < 3; i++) {
    int p = set[i]->mag_raw - ref;
    // Values more than 90 binary places below the reference become 0 rather than being passed to
    // ldexp.
    double f = p < -90 ? 0.0 : std::ldexp(1.0, p);
    D[i] = cplx(set[i]->f_raw.real * f, set[i]->f_raw.imag * f);
    s[i] = cplx(set[i]->s.real, set[i]->s.imag);
  }
  // q is the ratio of the last two step sizes. A, B and C are the coefficients of the quadratic
  // through the three values, in a variable measured in steps of s[0] - s[1] from s[0].
  cplx q = (s[0] - s[1]) / (s[1] - s[2]);
  cplx A = q * (q * D[2] - (1.0 + q) * D[1] + D[0]);
  cplx B = q * q * D[2] - (1.0 + q) * (1.0 + q) * D[1] + (1.0 + 2.0 * q) * D[0];
  cplx C = (1.0 + q) * D[0];
  auto big = [](cplx z) { return std::fabs(z.real()) > 1.0 || std::fabs(z.imag()) > 1.0; };
  // The next point depends only on the ratio of C to a mix of B and the root, so halving all three
  // together leaves it unchanged. This bounds their parts by 1 before they are squared.
  while (big(A) || big(B) || big(C)) {
    A *= 0.5;
    B *= 0.5;
    C *= 0.5;
  }
  cplx disc = B * B - 4.0 * A * C;
  // The square root of disc = K + jJ is taken by hand as M + jL, with M*M - L*L = K and 2ML = J.
  // The second branch covers rounding that makes N equal K.
  double K = disc.real(), J = disc.imag(), L, M;
  if (J != 0.0) {
    double N = std::hypot(K, J);
    if ((N - K) / 2.0 > 0.0) {
      L = std::sqrt((N - K) / 2.0);
      M = J / (2.0 * L);
    } else {
      M = std::sqrt(N);
      L = J / (2.0 * M);
    }
  } else if (K < 0.0) {
    L = std::sqrt(-K);
    M = 0.0;
  } else {
    L = 0.0;
    M = std::sqrt(K);
  }
  cplx root(M, L);
  // Re(B * conj(root)) > 0 means B + root has the larger magnitude; choosing it avoids
  // cancellation in the denominator.
  cplx den = (B.real() * M + B.imag() * L > 0.0) ? B + root : B - root;
  cplx r = -2.0 * C / den;
  cplx next = s[0] + (s[0] - s[1]) * r;
  out->s.real = next.real();
  out->s.imag = next.imag();
  return OK;
}

int NIpzTrialReal(PZtrial* set[3], PZtrial* out) {
  // The bracketing test below takes x0 <= x2.
  double x0 = set[0]->s.real, x1 = set[1]->s.real, x2 = set[2]->s.real;
  Scaled D0 = normalise(set[0]->f_raw.real, set[0]->mag_raw);
  Scaled D1 = normalise(set[1]->f_raw.real, set[1]->mag_raw);
  Scaled D2 = normalise(set[2]->f_raw.real, set[2]->mag_raw);
  Scaled d01 = divide(add(D1, negate(D0)), x1 - x0);
  Scaled d12 = divide(add(D2, negate(D1)), x2 - x1);
  // e is twice the second divided difference. The parabola through the points is D1 + s(x - x1) +
  // (e/2)(x - x1)^2, with slope s = d01 + (e/2)(x1 - x0).
  Scaled e = divide(add(d12, negate(d01)), (x2 - x0) / 2.0);
  out->s.imag = 0.0;

  // Nearly linear: a secant step from the centre.
  Scaled slope{0.0, 0};
  bool linear = false;
  if (e.m == 0.0) {
    if (d01.m == 0.0 && d12.m == 0.0) {
      out->s.real = x1;
      return OK;
    }
    slope = d01.m != 0.0 ? d01 : d12;
    linear = true;
  } else if (d01.m != 0.0 && e.e < d01.e - 40 && e.e < d12.e - 40) {
    slope = d01;
    linear = true;
  } else if (d01.m == 0.0 && e.e < d12.e - 40) {
    slope = d12;
    linear = true;
  }
  if (linear) {
    // A secant step from x1 along the chosen slope. Equal values at all three points return x1
    // itself, above.
    out->s.real = x1 - plain(divide(D1, slope));
    return OK;
  }

  // c = s/e, so the roots are x1 - c ± sqrt(c*c - 2*D1/e).
  double c = plain(divide(d01, e)) + (x1 - x0) / 2.0;
  double twoD1e = 2.0 * plain(divide(D1, e));
  double delta = c * c - twoD1e;
  double root = 0.0;
  if (delta < 0.0) {
    // With no real root, root stays 0 and sqrt(|delta|) is recorded once, as mantissa and
    // exponent. |delta| = 8 gives frexp 0.5 and 4, so 0.707 x 2^2; |delta| = 4 gives 0.5 and 3
    // (odd), so 1.0 x 2^1.
    if (NIpzComplexMag == 0.0) {
      int ex = 0;
      double mant = std::frexp(std::fabs(delta), &ex);
      if (ex % 2 != 0) {
        NIpzComplexMag = std::sqrt(2.0 * mant);
        NIpzComplexExp = (ex - 1) / 2;
      } else {
        NIpzComplexMag = std::sqrt(mant);
        NIpzComplexExp = ex / 2;
      }
    }
  } else {
    root = std::sqrt(delta);
  }
  // Adding the root with c's sign avoids cancellation. X = x1 - w is one root, and W, from the
  // product of the roots 2*D1/e, is the other; with real roots, W is the one nearer x1.
  double w = c + (c < 0.0 ? -root : root);
  double W = w != 0.0 ? x1 - twoD1e / w : HUGE_VAL;
  double X = x1 - w;
  auto inside = [&](double v) { return std::isfinite(v) && v >= x0 && v <= x2; };
  // A candidate counts only if it is finite and within [x0, x2]. W is taken unless X is also
  // inside and c <= 0.
  if (inside(W)) {
    out->s.real = (inside(X) && c <= 0.0) ? X : W;
    return OK;
  }
  if (inside(X)) {
    out->s.real = X;
    return OK;
  }
  // With neither root inside, the trap state picks a bisection: 1 halves [x0, x1], 2 halves [x1,
  // x2], and 3 goes halfway from x1 toward the nearer candidate. State 0 fails.
  switch (NIpzTrapped) {
    case 1:
      out->s.real = (x0 + x1) / 2.0;
      return OK;
    case 2:
      out->s.real = (x1 + x2) / 2.0;
      return OK;
    case 3: {
      double nearer = (std::isfinite(W) && std::fabs(W - x1) <= std::fabs(X - x1)) ? W : X;
      out->s.real = (x1 + nearer) / 2.0;
      return OK;
    }
    default:
      setPendingErrorText("Lost numerical stability");
      return E_PANIC;
  }
}

int NIpzTrialSymmetric(PZtrial* set[3], PZtrial* out) { return NIpzTrialReal(set, out); }
