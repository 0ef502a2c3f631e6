// Kernels of the lossy line: modified Bessel functions (polynomial approximations of the
// mathematical handbooks), the RLC and RC impulse-response integrals, the coefficient sets
// of the convolutions over the accepted time points, and the safe step of RLC lines.
#include <cmath>

#include "ltradefs.h"

// Both branches depend only on |x| or x squared, so the result is even. Below 3.75 it is a
// polynomial in y = (x/3.75)^2, and x = 0 gives exactly 1.0. From 3.75 up it is exp(|x|)/sqrt(|x|)
// times a polynomial in t = 3.75/|x|.
double LTRAbesselI0(double x) {
  double ax = std::fabs(x);
  if (ax < 3.75) {
    double y = (x / 3.75) * (x / 3.75);
    return 1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813)))));
  }
  double t = 3.75 / ax;
  return std::exp(ax) / std::sqrt(ax) *
         (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 + t * (-0.02057706 +
          t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

namespace {
// Returns I1(x)/x as a polynomial in y = (x/3.75)^2. At y = 0 it gives 0.5, the limit of I1(x)/x
// as x goes to 0.
double i1Small(double y) {
  return 0.5 + y * (0.87890594 + y * (0.51498869 + y * (0.15084934 + y * (0.02658733 + y * (0.00301532 + y * 0.00032411)))));
}
// Form for ax >= 3.75, so the division by ax and the square root always see a positive argument.
double i1Large(double ax) {
  double t = 3.75 / ax;
  return std::exp(ax) / std::sqrt(ax) *
         (0.39894228 + t * (-0.03988024 + t * (-0.00362018 + t * (0.00163801 + t * (-0.01031555 + t * (0.02282967 +
          t * (-0.02895312 + t * (0.01787654 - t * 0.00420059))))))));
}
}  // namespace

// I1 is odd: the magnitude is computed from |x| and the sign of x is restored last, so x = -1
// returns -I1(1).
double LTRAbesselI1(double x) {
  double ax = std::fabs(x);
  double v = ax < 3.75 ? ax * i1Small((x / 3.75) * (x / 3.75)) : i1Large(ax);
  return x < 0 ? -v : v;
}

double LTRAbesselI1overX(double x) {
  double ax = std::fabs(x);
  if (ax < 3.75) return i1Small((x / 3.75) * (x / 3.75));
  return i1Large(ax) / ax;
}

// Compares trapezoid areas under |y|: the single span x1..x3 against the sum over x1..x2 and
// x2..x3. Example (0,0),(1,1),(2,2): a12 = 0.5, a23 = 1.5, a13 = 2, difference 0, so it returns
// true. For (0,0),(1,2),(2,0) the difference is 2, and it holds only if 2*rel + abs > 2.
bool LTRAstraightLine(double x1, double y1, double x2, double y2, double x3, double y3, double rel, double abs) {
  double a12 = (std::fabs(y1) + std::fabs(y2)) / 2 * std::fabs(x2 - x1);
  double a23 = (std::fabs(y2) + std::fabs(y3)) / 2 * std::fabs(x3 - x2);
  double a13 = (std::fabs(y1) + std::fabs(y3)) / 2 * std::fabs(x3 - x1);
  return (a12 + a23) * rel + abs > std::fabs(a13 - a12 - a23);
}

// At s = td, z = 0 and I1overX gives 0.5, so the value jumps from 0 to alpha^2*td*exp(-beta*td)/2.
double LTRArlcH2(double s, const LTRAmodel* m) {
  if (m->alpha == 0 || s < m->td) return 0;
  double z = m->alpha * std::sqrt(s * s - m->td * m->td);
  return m->alpha * m->alpha * m->td * std::exp(-m->beta * s) * LTRAbesselI1overX(z);
}

// At s = td, I0(0) = 1 and I1overX(0) = 0.5, giving alpha*exp(-beta*td)*(alpha*td/2 - 1).
double LTRArlcH3dash(double s, const LTRAmodel* m) {
  if (m->alpha == 0 || s < m->td) return 0;
  double z = m->alpha * std::sqrt(s * s - m->td * m->td);
  return m->alpha * std::exp(-m->beta * s) * (m->alpha * s * LTRAbesselI1overX(z) - LTRAbesselI0(z));
}

namespace {

// Both terms equal exp(-beta*td) as s approaches td from above, so the result rises continuously
// from 0.
double rlcG3(double s, const LTRAmodel* m) {
  if (s <= m->td || m->beta == 0) return 0;
  double z = m->alpha * std::sqrt(s * s - m->td * m->td);
  return std::exp(-m->beta * s) * LTRAbesselI0(z) - std::exp(-m->beta * m->td);
}

double rlcF1(double s, const LTRAmodel* m) {
  if (s == 0) return 0;
  if (m->beta == 0) return s;
  double bs = m->beta * s;
  return s * std::exp(-bs) * (LTRAbesselI0(bs) + LTRAbesselI1(bs)) - s;
}

// sqrt(4*cByR*s/pi), and 0 at s = 0.
double rcF1(double s, const LTRAmodel* m) { return s == 0 ? 0 : std::sqrt(4 * m->cByR * s / M_PI); }
double rcF2(double s, const LTRAmodel* m) {
  if (s == 0) return 0;
  // q = rclsqr/(4s) grows as s shrinks. At q >= 100 the erfc term is taken as 0, since erfc(10) is
  // negligible.
  double r = m->rclsqr, q = r / (4 * s);
  double e = q >= 100 ? 0 : std::erfc(std::sqrt(q));
  return (r / 2 + s) * e - std::sqrt(s * r / M_PI) * std::exp(-q);
}
double rcF3(double s, const LTRAmodel* m) {
  if (s == 0) return 0;
  double r = m->rclsqr, q = r / (4 * s);
  double e = q >= 100 ? 0 : std::erfc(std::sqrt(q));
  return std::sqrt(m->cByR) * (2 * std::sqrt(s / M_PI) * std::exp(-q) - std::sqrt(r) * e);
}

// First coefficient and coefficients c[k] (k = n..1) of a kernel with integral F.
template <class F>
double kernelCoeffs(F f, const double* times, int n, double t, double* c, bool stopAtZero) {
  // un = t - times[n] is the age of the newest point. first is the slope F(un)/un, or 0 when un <=
  // 0. Each S_k is the slope of F between the ages of points k and k-1, and c[k] = S_k - S_(k+1),
  // walking from newest to oldest. If F(s) = s, every slope is 1 and every c[k] is 0. With
  // stopAtZero, after the first coefficient that is exactly 0, older ones are set to 0 without
  // evaluating F. c[0] is never written.
  double un = t - times[n];
  double first = un > 0 ? f(un) / un : 0;
  double next = first;  // S_(k+1)
  bool zero = false;
  for (int k = n; k >= 1; k--) {
    if (zero) {
      c[k] = 0;
      continue;
    }
    double uk = t - times[k], ukm = t - times[k - 1];
    double Sk = (f(ukm) - f(uk)) / (times[k] - times[k - 1]);
    c[k] = Sk - next;
    next = Sk;
    if (stopAtZero && c[k] == 0) zero = true;
  }
  return first;
}

}  // namespace

// All three RC kernels run without early stop, so c[1..n] of each array is recomputed at every
// call.
void LTRAupdateRCcoeffs(LTRAmodel* m, const CKTcircuit* ckt) {
  const double* tl = ckt->CKTtimePointList;
  int n = ckt->CKTtimePointIndex;
  double t = ckt->CKTcurTime;
  m->h1first = kernelCoeffs([m](double s) { return rcF1(s, m); }, tl, n, t, m->h1coeffs, false);
  m->h2first = kernelCoeffs([m](double s) { return rcF2(s, m); }, tl, n, t, m->h2coeffs, false);
  m->h3first = kernelCoeffs([m](double s) { return rcF3(s, m); }, tl, n, t, m->h3coeffs, false);
}

void LTRAupdateRLCcoeffs(LTRAmodel* m, const CKTcircuit* ckt) {
  const double* tl = ckt->CKTtimePointList;
  int n = ckt->CKTtimePointIndex;
  double t = ckt->CKTcurTime;
  m->h1first = kernelCoeffs([m](double s) { return rlcF1(s, m); }, tl, n, t, m->h1coeffs, true);
  // a becomes the newest point strictly older than t - td. If none exists, kernels 2 and 3 are 0
  // and their coefficient arrays are left as they were.
  int a = 0;
  for (int k = n; k >= 1; k--)
    if (tl[k] < t - m->td) {
      a = k;
      break;
    }
  m->auxIndex = a;
  if (a == 0) {
    m->h2first = m->h3first = 0;
    return;
  }
  // u(k) is the age of point k, with 0 past n, so u(a+1) is 0 when a == n. w is how far the age of
  // point a exceeds td.
  auto u = [&](int k) { return k > n ? 0.0 : t - tl[k]; };
  double ua = u(a), w = ua - m->td;
  // Kernel 3.
  m->h3first = rlcG3(ua, m) / 2;
  double next = m->h3first;
  bool zero = false;
  for (int k = a; k >= 1; k--) {
    if (zero) {
      m->h3coeffs[k] = 0;
      continue;
    }
    // Each S averages G3 at both ends of an interval. The coefficient is the difference between
    // successive averages and stops after an exact zero.
    double S = (rlcG3(u(k), m) + rlcG3(u(k - 1), m)) / 2;
    m->h3coeffs[k] = S - next;
    next = S;
    if (m->h3coeffs[k] == 0) zero = true;
  }
  // Kernel 2.
  double h2td = LTRArlcH2(m->td, m);
  // Weights H2 at td twice and H2 at ua once over the span w beyond td, all divided by 6.
  m->h2first = w * (2 * h2td + LTRArlcH2(ua, m)) / 6;
  double Dnext = m->h2first;
  zero = false;
  for (int k = a; k >= 1; k--) {
    if (zero) {
      m->h2coeffs[k] = 0;
      continue;
    }
    double dk = tl[k] - tl[k - 1];
    // P is the trapezoid of H2 over the next newer interval. For k = a it uses the value at td and
    // the interval tl[a+1] - tl[a].
    double D = dk * (2 * LTRArlcH2(u(k), m) + LTRArlcH2(u(k - 1), m)) / 6;
    double P = k < a ? (tl[k + 1] - tl[k]) * (LTRArlcH2(u(k + 1), m) + LTRArlcH2(u(k), m)) / 2
                     : (ua - u(a + 1)) * (h2td + LTRArlcH2(ua, m)) / 2;
    m->h2coeffs[k] = D - Dnext + P;
    Dnext = D;
    if (m->h2coeffs[k] == 0) zero = true;
  }
}

void LTRAsafeStep(LTRAmodel* m) {
  // x starts halfway between td and 10*td and halves its distance to td, at most 51 times, until
  // both H2 and H3dash pass the straightness test over td, x and xold. With td = 1 the first try
  // is x = 5.5 and xold = 10, and success there gives maxSafeStep = 9.
  double xold = 10 * m->td, x = (m->td + xold) / 2;
  for (int i = 0; i < 51; i++) {
    bool ok2 = LTRAstraightLine(m->td, LTRArlcH2(m->td, m), x, LTRArlcH2(x, m), xold, LTRArlcH2(xold, m),
                                m->stLineReltol, m->stLineAbstol);
    bool ok3 = LTRAstraightLine(m->td, LTRArlcH3dash(m->td, m), x, LTRArlcH3dash(x, m), xold,
                                LTRArlcH3dash(xold, m), m->stLineReltol, m->stLineAbstol);
    if (ok2 && ok3) break;
    xold = x;
    x = (m->td + x) / 2;
  }
  m->maxSafeStep = xold - m->td;
}
