#pragma once
// A value with all its partial derivatives up to third order in three variables x, y, z, and
// the arithmetic that carries them through sums, products, quotients and elementary
// functions exactly (chain and product rules). Devices build their distortion equations from
// these records and read the Taylor coefficients off the result. Every operation writes its
// result first; the result may be an operand.

struct DistoDerivs {
  double value;
  double d1_x, d1_y, d1_z;
  double d2_x2, d2_y2, d2_z2;
  double d2_xy, d2_yz, d2_xz;
  double d3_x3, d3_y3, d3_z3;
  double d3_x2y, d3_x2z;
  double d3_xy2, d3_y2z;
  double d3_xz2, d3_yz2;
  double d3_xyz;
};

void deriv_copy(DistoDerivs* r, const DistoDerivs* a);
void deriv_plus(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b);
void deriv_scale(DistoDerivs* r, const DistoDerivs* a, double k);
void deriv_times(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b);
void deriv_divide(DistoDerivs* r, const DistoDerivs* a, const DistoDerivs* b);
void deriv_inverse(DistoDerivs* r, const DistoDerivs* a);
void deriv_cube(DistoDerivs* r, const DistoDerivs* a);
void deriv_pow(DistoDerivs* r, const DistoDerivs* a, double p);
void deriv_sqrt(DistoDerivs* r, const DistoDerivs* a);
void deriv_exp(DistoDerivs* r, const DistoDerivs* a);
void deriv_cos(DistoDerivs* r, const DistoDerivs* a);
void deriv_tan(DistoDerivs* r, const DistoDerivs* a);
void deriv_atan(DistoDerivs* r, const DistoDerivs* a);
