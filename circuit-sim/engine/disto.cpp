// Distortion Taylor-series helpers, written with complex arithmetic.

#include "disto.h"

#include <complex>

namespace {

using C = std::complex<double>;

// Third-harmonic value of a one-variable series: c3·r1³ plus 2·c2·r1·w.
C d1_3f1(double c2, double c3, C r1, C w) { return c3 * r1 * r1 * r1 + 2.0 * c2 * r1 * w; }
// The 2f1-f2 value of a one-variable series: c3·r1²·r2 plus one third of c2·(4·r1·w + 2·r2·v).
C d1_2f1mf2(double c2, double c3, C r1, C r2, C v, C w) {
  return c3 * r1 * r1 * r2 + c2 * (4.0 * r1 * w + 2.0 * r2 * v) / 3.0;
}

// Holds the coefficients of the six second-order monomials of three variables. The wrappers fill
// it by brace initialisation in field order xx yy zz xy yz xz, so reordering the fields would
// silently swap coefficients.
struct Second {
  double xx, yy, zz, xy, yz, xz;
};

// Cross terms are taken once, not doubled: with only xy = 1 and x = y = 1, the result is 1.
C d3_2f1(const Second& k, C x, C y, C z) {
  return k.xx * x * x + k.yy * y * y + k.zz * z * z + k.xy * x * y + k.yz * y * z + k.xz * x * z;
}

// The symmetric bilinear form of the same coefficients. Cross terms are averaged over both orders,
// so with x2 = x1, y2 = y1 and z2 = z1 the result equals d3_2f1.
C d3_f1pf2(const Second& k, C x1, C y1, C z1, C x2, C y2, C z2) {
  return k.xx * x1 * x2 + k.yy * y1 * y2 + k.zz * z1 * z2 + k.xy * (x1 * y2 + x2 * y1) / 2.0 +
         k.yz * (y1 * z2 + y2 * z1) / 2.0 + k.xz * (x1 * z2 + x2 * z1) / 2.0;
}

// Takes one factor from the second set in each product: with s, t and u paired to p, q and r, the
// three products are p·q·u, p·r·t and q·r·s.
C term(double k, C p, C q, C r, C s, C t, C u) { return k * (p * q * u + p * r * t + q * r * s); }

C d3_2f1mf2(const DistoInput3* in) {
  // x1 y1 z1 and x2 y2 z2 are the two first-order phasor sets; v and w are the two extra sets used
  // by the second-order part.
  C x1(in->x1r, in->x1i), y1(in->y1r, in->y1i), z1(in->z1r, in->z1i);
  C x2(in->x2r, in->x2i), y2(in->y2r, in->y2i), z2(in->z2r, in->z2i);
  C xv(in->xvr, in->xvi), yv(in->yvr, in->yvi), zv(in->zvr, in->zvi);
  C xw(in->xwr, in->xwi), yw(in->ywr, in->ywi), zw(in->zwr, in->zwi);
  // Third order: for monomial pqr, k (p1 q1 r2 + p1 r1 q2 + q1 r1 p2).
  C sum = term(in->xxx, x1, x1, x1, x2, x2, x2) + term(in->yyy, y1, y1, y1, y2, y2, y2) +
          term(in->zzz, z1, z1, z1, z2, z2, z2) + term(in->xxy, x1, x1, y1, x2, x2, y2) +
          term(in->xxz, x1, x1, z1, x2, x2, z2) + term(in->xyy, x1, y1, y1, x2, y2, y2) +
          term(in->yyz, y1, y1, z1, y2, y2, z2) + term(in->xzz, x1, z1, z1, x2, z2, z2) +
          term(in->yzz, y1, z1, z1, y2, z2, z2) + term(in->xyz, x1, y1, z1, x2, y2, z2);
  // Second order: for monomial pq, k (2 (Wq p1 + Wp q1) + (Vq p2 + Vp q2)).
  auto second = [](double k, C p1, C q1, C p2, C q2, C vp, C vq, C wp, C wq) {
    return k * (2.0 * (wq * p1 + wp * q1) + (vq * p2 + vp * q2));
  };
  sum += second(in->xx, x1, x1, x2, x2, xv, xv, xw, xw) + second(in->yy, y1, y1, y2, y2, yv, yv, yw, yw) +
         second(in->zz, z1, z1, z2, z2, zv, zv, zw, zw) + second(in->xy, x1, y1, x2, y2, xv, yv, xw, yw) +
         second(in->yz, y1, z1, y2, z2, yv, zv, yw, zw) + second(in->xz, x1, z1, x2, z2, xv, zv, xw, zw);
  // The combined third- and second-order sum is scaled by one third.
  return sum / 3.0;
}

// Unlike d3_2f1mf2, the sum is not divided. Unlike d3_f1pf2, the second-order cross terms are not
// halved, while the square terms are doubled.
C d3_3f1(const Second& k2, const double* k3, C x1, C y1, C z1, C x2, C y2, C z2) {
  // Third-order monomials in the fixed order xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz.
  C sum = k3[0] * x1 * x1 * x1 + k3[1] * y1 * y1 * y1 + k3[2] * z1 * z1 * z1 + k3[3] * x1 * x1 * y1 +
          k3[4] * x1 * x1 * z1 + k3[5] * x1 * y1 * y1 + k3[6] * y1 * y1 * z1 + k3[7] * x1 * z1 * z1 +
          k3[8] * y1 * z1 * z1 + k3[9] * x1 * y1 * z1;
  sum += k2.xx * 2.0 * x1 * x2 + k2.yy * 2.0 * y1 * y2 + k2.zz * 2.0 * z1 * z2 + k2.xy * (x1 * y2 + x2 * y1) +
         k2.yz * (y1 * z2 + y2 * z1) + k2.xz * (x1 * z2 + x2 * z1);
  return sum;
}

}  // namespace

// Each public function builds complex values from its real and imaginary arguments, evaluates the
// expression and returns one part, so a re/im pair evaluates it twice. For example, c2 1 and r +
// i·j = 0 + 1i give -1 here and 0 from the imaginary twin.
double disto1_2f1_re(double c2, double r, double i) { return (c2 * C(r, i) * C(r, i)).real(); }
double disto1_2f1_im(double c2, double r, double i) { return (c2 * C(r, i) * C(r, i)).imag(); }
double disto1_3f1_re(double c2, double c3, double r1r, double r1i, double wr, double wi) {
  return d1_3f1(c2, c3, C(r1r, r1i), C(wr, wi)).real();
}
double disto1_3f1_im(double c2, double c3, double r1r, double r1i, double wr, double wi) {
  return d1_3f1(c2, c3, C(r1r, r1i), C(wr, wi)).imag();
}
double disto1_f1pf2_re(double c2, double r1r, double r1i, double r2r, double r2i) {
  return (c2 * C(r1r, r1i) * C(r2r, r2i)).real();
}
double disto1_f1pf2_im(double c2, double r1r, double r1i, double r2r, double r2i) {
  return (c2 * C(r1r, r1i) * C(r2r, r2i)).imag();
}
double disto1_2f1mf2_re(double c2, double c3, double r1r, double r1i, double r2r, double r2i, double vr, double vi,
                        double wr, double wi) {
  return d1_2f1mf2(c2, c3, C(r1r, r1i), C(r2r, r2i), C(vr, vi), C(wr, wi)).real();
}
double disto1_2f1mf2_im(double c2, double c3, double r1r, double r1i, double r2r, double r2i, double vr, double vi,
                        double wr, double wi) {
  return d1_2f1mf2(c2, c3, C(r1r, r1i), C(r2r, r2i), C(vr, vi), C(wr, wi)).imag();
}

double disto3_2f1_re(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                     double y1r, double y1i, double z1r, double z1i) {
  return d3_2f1({xx, yy, zz, xy, yz, xz}, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i)).real();
}
double disto3_2f1_im(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                     double y1r, double y1i, double z1r, double z1i) {
  return d3_2f1({xx, yy, zz, xy, yz, xz}, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i)).imag();
}

double disto3_3f1_re(double xx, double yy, double zz, double xy, double yz, double xz, double xxx, double yyy,
                     double zzz, double xxy, double xxz, double xyy, double yyz, double xzz, double yzz, double xyz,
                     double x1r, double x1i, double y1r, double y1i, double z1r, double z1i, double x2r, double x2i,
                     double y2r, double y2i, double z2r, double z2i) {
  // The array order must match the fixed monomial order that d3_3f1 indexes.
  const double k3[] = {xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz};
  return d3_3f1({xx, yy, zz, xy, yz, xz}, k3, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i), C(x2r, x2i), C(y2r, y2i),
                C(z2r, z2i))
      .real();
}
double disto3_3f1_im(double xx, double yy, double zz, double xy, double yz, double xz, double xxx, double yyy,
                     double zzz, double xxy, double xxz, double xyy, double yyz, double xzz, double yzz, double xyz,
                     double x1r, double x1i, double y1r, double y1i, double z1r, double z1i, double x2r, double x2i,
                     double y2r, double y2i, double z2r, double z2i) {
  const double k3[] = {xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz};
  return d3_3f1({xx, yy, zz, xy, yz, xz}, k3, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i), C(x2r, x2i), C(y2r, y2i),
                C(z2r, z2i))
      .imag();
}

double disto3_f1pf2_re(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                       double y1r, double y1i, double z1r, double z1i, double x2r, double x2i, double y2r, double y2i,
                       double z2r, double z2i) {
  // The arguments map one to one onto d3_f1pf2, and the brace list follows Second's field order.
  return d3_f1pf2({xx, yy, zz, xy, yz, xz}, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i), C(x2r, x2i), C(y2r, y2i),
                  C(z2r, z2i))
      .real();
}
double disto3_f1pf2_im(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                       double y1r, double y1i, double z1r, double z1i, double x2r, double x2i, double y2r, double y2i,
                       double z2r, double z2i) {
  return d3_f1pf2({xx, yy, zz, xy, yz, xz}, C(x1r, x1i), C(y1r, y1i), C(z1r, z1i), C(x2r, x2i), C(y2r, y2i),
                  C(z2r, z2i))
      .imag();
}

// Both parts take the whole coefficient and phasor set through DistoInput3.
double disto3_2f1mf2_re(const DistoInput3* in) { return d3_2f1mf2(in).real(); }
double disto3_2f1mf2_im(const DistoInput3* in) { return d3_2f1mf2(in).imag(); }

// Exposes a single third-order term of the 2f1-f2 sum, without the final division by 3.
double disto3_2f1mf2_term_re(double k, double pr, double pi, double qr, double qi, double rr, double ri, double sr,
                             double si, double tr, double ti, double ur, double ui) {
  return term(k, C(pr, pi), C(qr, qi), C(rr, ri), C(sr, si), C(tr, ti), C(ur, ui)).real();
}
double disto3_2f1mf2_term_im(double k, double pr, double pi, double qr, double qi, double rr, double ri, double sr,
                             double si, double tr, double ti, double ur, double ui) {
  return term(k, C(pr, pi), C(qr, qi), C(rr, ri), C(sr, si), C(tr, ti), C(ur, ui)).imag();
}
