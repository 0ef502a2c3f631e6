#pragma once
// Values with their partial derivatives up to third order in the three oriented channel
// voltages, as plain arithmetic over the derivative records: the distortion setups of
// levels 2, 3 and 9 evaluate their drain-current equations with these, and the Taylor
// coefficients come out of the result.
#include "disto_derivs.h"
#include "mosdefs.h"

struct MOSjet {
  DistoDerivs d{};
  MOSjet() = default;
  explicit MOSjet(double v) { d.value = v; }
  double val() const { return d.value; }
  // The seed of variable k (0: x, 1: y, 2: z) at value v.
  static MOSjet seed(int k, double v) {
    MOSjet j(v);
    (k == 0 ? j.d.d1_x : k == 1 ? j.d.d1_y : j.d.d1_z) = 1;
    return j;
  }
};

inline MOSjet operator+(const MOSjet& a, const MOSjet& b) {
  MOSjet r;
  deriv_plus(&r.d, &a.d, &b.d);
  return r;
}
inline MOSjet operator*(double k, const MOSjet& a) {
  MOSjet r;
  deriv_scale(&r.d, &a.d, k);
  return r;
}
inline MOSjet operator*(const MOSjet& a, double k) { return k * a; }
inline MOSjet operator-(const MOSjet& a) { return -1.0 * a; }
inline MOSjet operator-(const MOSjet& a, const MOSjet& b) { return a + (-1.0 * b); }
inline MOSjet operator+(const MOSjet& a, double k) {
  MOSjet r = a;
  r.d.value += k;
  return r;
}
inline MOSjet operator+(double k, const MOSjet& a) { return a + k; }
inline MOSjet operator-(const MOSjet& a, double k) { return a + (-k); }
inline MOSjet operator-(double k, const MOSjet& a) { return (-a) + k; }
inline MOSjet operator*(const MOSjet& a, const MOSjet& b) {
  MOSjet r;
  deriv_times(&r.d, &a.d, &b.d);
  return r;
}
inline MOSjet operator/(const MOSjet& a, const MOSjet& b) {
  MOSjet r;
  deriv_divide(&r.d, &a.d, &b.d);
  return r;
}
inline MOSjet operator/(const MOSjet& a, double k) { return (1 / k) * a; }
inline MOSjet inv(const MOSjet& a) {
  MOSjet r;
  deriv_inverse(&r.d, &a.d);
  return r;
}
inline MOSjet operator/(double k, const MOSjet& a) { return k * inv(a); }
inline MOSjet sqrt(const MOSjet& a) {
  MOSjet r;
  deriv_sqrt(&r.d, &a.d);
  return r;
}
inline MOSjet exp(const MOSjet& a) {
  MOSjet r;
  deriv_exp(&r.d, &a.d);
  return r;
}
inline MOSjet pow(const MOSjet& a, double p) {
  MOSjet r;
  deriv_pow(&r.d, &a.d, p);
  return r;
}
inline MOSjet cube(const MOSjet& a) {
  MOSjet r;
  deriv_cube(&r.d, &a.d);
  return r;
}
inline MOSjet atan(const MOSjet& a) {
  MOSjet r;
  deriv_atan(&r.d, &a.d);
  return r;
}
inline MOSjet cos(const MOSjet& a) {
  MOSjet r;
  deriv_cos(&r.d, &a.d);
  return r;
}

// Shared pieces of the distortion setups (mosdisto.cpp).
struct MOSdistoPoint {
  double vbs, vgs, vds, vbd, vgd;  // in channel polarity
  int mode;
  double vg, vb, vd;  // oriented
};
// Reads the operating point and fills the junction-current coefficients and `mode`.
MOSdistoPoint MOSdistoBegin(const MOSmodel* m, MOSinstance* h, const CKTcircuit* ckt);
// Stores the sixteen drain-current coefficients from the oriented current record.
void MOSdistoStoreDrain(const MOSmodel* m, MOSinstance* h, const DistoDerivs& id);
// Junction charges and the Meyer gate charges, the latter from the gate overdrive vgst,
// the oriented drain voltage and the saturation voltage that ends the linear region.
void MOSdistoCharges(const MOSmodel* m, MOSinstance* h, const MOSdistoPoint& p, double vgst, double vdsat,
                     double oxideCap);
