/*
 * Carries a value and its partial derivatives up to third order in x, y and z through arithmetic
 * and elementary functions, stored as a record of 20 doubles. Each rule first unpacks its operands
 * into full symmetric tensors, then applies the product rule or the third-order chain rule once
 * over all index combinations, and packs one entry per distinct partial back into the record.
 * Operands are read into local tensors or arrays before the result is written, so the result
 * pointer may equal an operand.
 */
#include "disto_derivs.h"

#include <cmath>
#include <cstring>

namespace {

// deriv_plus and deriv_scale walk the record as 20 contiguous doubles starting at value; this
// assertion guarantees there is no padding to step over.
static_assert(sizeof(DistoDerivs) == 20 * sizeof(double));

// The record as full symmetric tensors, so the rules can be written once over indices.
struct Tensor {
  double v;
  double d1[3];
  double d2[3][3];
  double d3[3][3][3];
};

void unpack(const DistoDerivs& a, Tensor& t) {
  t.v = a.value;
  t.d1[0] = a.d1_x, t.d1[1] = a.d1_y, t.d1[2] = a.d1_z;
  const double d2[3][3] = {{a.d2_x2, a.d2_xy, a.d2_xz}, {a.d2_xy, a.d2_y2, a.d2_yz}, {a.d2_xz, a.d2_yz, a.d2_z2}};
  std::memcpy(t.d2, d2, sizeof d2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        // Counts how often x, y and z occur in the index triple, so that every ordering of the
        // same partial maps to one field; for example (0,1,0) gives n = {2,1,0}, which is d3_x2y.
        const int n[3] = {(i == 0) + (j == 0) + (k == 0), (i == 1) + (j == 1) + (k == 1), (i == 2) + (j == 2) + (k == 2)};
        double v = 0;
        if (n[0] == 3) v = a.d3_x3;
        else if (n[1] == 3) v = a.d3_y3;
        else if (n[2] == 3) v = a.d3_z3;
        else if (n[0] == 2 && n[1] == 1) v = a.d3_x2y;
        else if (n[0] == 2 && n[2] == 1) v = a.d3_x2z;
        else if (n[1] == 2 && n[0] == 1) v = a.d3_xy2;
        else if (n[1] == 2 && n[2] == 1) v = a.d3_y2z;
        else if (n[2] == 2 && n[0] == 1) v = a.d3_xz2;
        else if (n[2] == 2 && n[1] == 1) v = a.d3_yz2;
        else v = a.d3_xyz;
        t.d3[i][j][k] = v;
      }
}

// Reads one canonical entry for each distinct partial, relying on the tensors being symmetric as
// unpack and the rules build them.
void pack(const Tensor& t, DistoDerivs& r) {
  r.value = t.v;
  r.d1_x = t.d1[0], r.d1_y = t.d1[1], r.d1_z = t.d1[2];
  r.d2_x2 = t.d2[0][0], r.d2_y2 = t.d2[1][1], r.d2_z2 = t.d2[2][2];
  r.d2_xy = t.d2[0][1], r.d2_yz = t.d2[1][2], r.d2_xz = t.d2[0][2];
  r.d3_x3 = t.d3[0][0][0], r.d3_y3 = t.d3[1][1][1], r.d3_z3 = t.d3[2][2][2];
  r.d3_x2y = t.d3[0][0][1], r.d3_x2z = t.d3[0][0][2];
  r.d3_xy2 = t.d3[0][1][1], r.d3_y2z = t.d3[1][1][2];
  r.d3_xz2 = t.d3[0][2][2], r.d3_yz2 = t.d3[1][2][2];
  r.d3_xyz = t.d3[0][1][2];
}

// f(u) given f and its first three derivatives at u's value.
void chain(DistoDerivs* r, const DistoDerivs* a, double f0, double f1, double f2, double f3) {
  // f0..f3 are the function and its first, second and third derivatives at u's value; the d3 line
  // below is the third-order chain rule, with the three f2 terms covering each way of splitting
  // the indices into a pair and a single.
  Tensor u, o;
  unpack(*a, u);
  o.v = f0;
  for (int i = 0; i < 3; ++i) {
    o.d1[i] = f1 * u.d1[i];
    for (int j = 0; j < 3; ++j) {
      o.d2[i][j] = f2 * u.d1[i] * u.d1[j] + f1 * u.d2[i][j];
      for (int k = 0; k < 3; ++k)
        o.d3[i][j][k] = f3 * u.d1[i] * u.d1[j] * u.d1[k] +
                        f2 * (u.d2[i][j] * u.d1[k] + u.d2[i][k] * u.d1[j] + u.d2[j][k] * u.d1[i]) +
                        f1 * u.d3[i][j][k];
    }
  }
  pack(o, *r);
}

}  // namespace

void deriv_copy(DistoDerivs* r, const DistoDerivs* a) { *r = *a; }

void deriv_plus(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b) {
  const double* pa = &a->value;
  const double* pb = &b->value;
  double out[20];
  for (int i = 0; i < 20; ++i) out[i] = pa[i] + pb[i];
  std::memcpy(r, out, sizeof out);
}

void deriv_scale(DistoDerivs* r, const DistoDerivs* a, double k) {
  const double* pa = &a->value;
  double out[20];
  for (int i = 0; i < 20; ++i) out[i] = pa[i] * k;
  std::memcpy(r, out, sizeof out);
}

void deriv_times(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b) {
  Tensor x, y, o;
  unpack(*a, x);
  unpack(*b, y);
  o.v = x.v * y.v;
  for (int i = 0; i < 3; ++i) {
    o.d1[i] = x.d1[i] * y.v + x.v * y.d1[i];
    for (int j = 0; j < 3; ++j) {
      // Second-order product rule; the two mixed terms keep o.d2 symmetric in i and j.
      o.d2[i][j] = x.d2[i][j] * y.v + x.d1[i] * y.d1[j] + x.d1[j] * y.d1[i] + x.v * y.d2[i][j];
      // Leibniz rule for the third derivative: eight terms, one for each way of sharing the three
      // indices between x and y.
      for (int k = 0; k < 3; ++k)
        o.d3[i][j][k] = x.d3[i][j][k] * y.v + x.d2[i][j] * y.d1[k] + x.d2[i][k] * y.d1[j] +
                        x.d2[j][k] * y.d1[i] + x.d1[i] * y.d2[j][k] + x.d1[j] * y.d2[i][k] +
                        x.d1[k] * y.d2[i][j] + x.v * y.d3[i][j][k];
    }
  }
  pack(o, *r);
}

void deriv_inverse(DistoDerivs* r, const DistoDerivs* a) {
  const double u = a->value;
  // Derivatives of 1/u; at u = 2 this passes 0.5, -0.25, 0.25 and -0.375.
  chain(r, a, 1.0 / u, -1.0 / (u * u), 2.0 / (u * u * u), -6.0 / (u * u * u * u));
}

// The quotient is formed as a times the reciprocal of b.
void deriv_divide(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b) {
  DistoDerivs inv;
  deriv_inverse(&inv, b);
  deriv_times(r, a, &inv);
}

void deriv_cube(DistoDerivs* r, const DistoDerivs* a) {
  const double u = a->value;
  chain(r, a, u * u * u, 3.0 * u * u, 6.0 * u, 6.0);
}

void deriv_pow(DistoDerivs* r, const DistoDerivs* a, double p) {
  const double u = a->value;
  const double w = std::pow(u, p);
  // f'' = p(p-1)u^(p-2), written as w/u^2 so that pow is called once; f''' reuses it times
  // (p-2)/u. For p = 2 and u = 3 the values passed are 9, 6, 2 and 0.
  const double f2 = p * (p - 1.0) * w / (u * u);
  chain(r, a, w, p * w / u, f2, f2 * (p - 2.0) / u);
}

void deriv_sqrt(DistoDerivs* r, const DistoDerivs* a) {
  // At zero every one of the 20 entries of the result is set to 0 instead of applying the chain
  // rule.
  if (a->value == 0.0) {
    std::memset(r, 0, sizeof *r);
    return;
  }
  const double s = std::sqrt(a->value);
  chain(r, a, s, 1.0 / (2.0 * s), -1.0 / (4.0 * s * s * s), 3.0 / (8.0 * s * s * s * s * s));
}

void deriv_exp(DistoDerivs* r, const DistoDerivs* a) {
  const double e = std::exp(a->value);
  chain(r, a, e, e, e, e);
}

// The derivatives of cos cycle as -sin, -cos, sin.
void deriv_cos(DistoDerivs* r, const DistoDerivs* a) {
  const double s = std::sin(a->value), c = std::cos(a->value);
  chain(r, a, c, -s, -c, s);
}

void deriv_tan(DistoDerivs* r, const DistoDerivs* a) {
  const double t = std::tan(a->value);
  // q is 1 + tan^2, the first derivative of tan; the higher ones follow from differentiating q = 1
  // + t^2 again.
  const double q = 1.0 + t * t;
  chain(r, a, t, q, 2.0 * t * q, 2.0 * q * (1.0 + 3.0 * t * t));
}

void deriv_atan(DistoDerivs* r, const DistoDerivs* a) {
  const double u = a->value;
  const double b = 1.0 + u * u;
  chain(r, a, std::atan(u), 1.0 / b, -2.0 * u / (b * b), (6.0 * u * u - 2.0) / (b * b * b));
}
