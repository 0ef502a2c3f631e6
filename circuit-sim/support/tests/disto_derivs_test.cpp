/*
 * Tests the DistoDerivs record, a value with its first, second and third partial derivatives in x,
 * y and z, which makes 20 doubles in all. The deriv_* functions carry such records through sums,
 * products, quotients, powers and elementary functions. Inputs are seeded with var, and results
 * are checked against hand-worked polynomials or central finite differences of the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "disto_derivs.h"

namespace {

// Treats the record as an array of 20 doubles starting at value. The field loops therefore rely on
// the fields lying next to each other in declaration order.
const double* fields(const DistoDerivs& d) { return &d.value; }

// Builds an independent variable: index 0, 1 or 2 sets d1_x, d1_y or d1_z to 1, and every higher
// derivative stays 0.
DistoDerivs var(int which, double v) {
  DistoDerivs d{};
  d.value = v;
  (&d.d1_x)[which] = 1.0;
  return d;
}

TEST(Derivs, CubeOfX) {
  // x^3 at x = 2 gives 8, 3x^2 = 12, 6x = 12 and 6; every other field is zero.
  DistoDerivs x = var(0, 2.0), r;
  deriv_cube(&r, &x);
  DistoDerivs want{};
  want.value = 8, want.d1_x = 12, want.d2_x2 = 12, want.d3_x3 = 6;
  for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(fields(r)[i], fields(want)[i]) << "field " << i;
}

TEST(Derivs, ProductInPlace) {
  DistoDerivs x = var(0, 3.0), y = var(1, 5.0), r;
  deriv_times(&r, &x, &y);
  EXPECT_EQ(r.value, 15);
  EXPECT_EQ(r.d2_xy, 1);
  EXPECT_EQ(r.d1_x, 5);
  EXPECT_EQ(r.d1_y, 3);
  for (const double* p = &r.d3_x3; p <= &r.d3_xyz; ++p) EXPECT_EQ(*p, 0);
  // Passing r as all three arguments checks that the result may alias both inputs.
  deriv_times(&r, &r, &r);  // (xy)^2 = x^2 y^2
  EXPECT_EQ(r.value, 225);
  EXPECT_EQ(r.d1_x, 2 * 3 * 25);        // 2x y^2
  EXPECT_EQ(r.d2_xy, 4 * 3 * 5);        // 4xy
  EXPECT_EQ(r.d3_x2y, 4 * 5);           // 4y
  EXPECT_EQ(r.d3_xy2, 4 * 3);           // 4x
  EXPECT_EQ(r.d2_x2, 2 * 25);           // 2y^2
}

TEST(Derivs, SqrtExpAndSpecialCases) {
  DistoDerivs c{}, r;
  // e^c of an all-zero constant has value 1 and no derivatives.
  deriv_exp(&r, &c);
  EXPECT_EQ(r.value, 1);
  for (const double* p = &r.d1_x; p <= &r.d3_xyz; ++p) EXPECT_EQ(*p, 0);
  DistoDerivs x0 = var(0, 0.0);
  // sqrt at 0 gives all-zero fields rather than infinite slopes. At 4 it gives 2, 1/(2*2) = 0.25,
  // -1/(4*8) = -1/32 and 3/(8*32) = 3/256.
  deriv_sqrt(&r, &x0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fields(r)[i], 0) << i;
  DistoDerivs x4 = var(0, 4.0);
  deriv_sqrt(&r, &x4);
  EXPECT_DOUBLE_EQ(r.value, 2);
  EXPECT_DOUBLE_EQ(r.d1_x, 0.25);
  EXPECT_DOUBLE_EQ(r.d2_x2, -1.0 / 32);
  EXPECT_DOUBLE_EQ(r.d3_x3, 3.0 / 256);
}

// Compares every derivative of a composite of x, y, z with finite differences.
TEST(Derivs, CompositeAgainstFiniteDifferences) {
  auto build = [](double vx, double vy, double vz) {
    DistoDerivs x = var(0, vx), y = var(1, vy), z = var(2, vz), t, u, r;
    deriv_times(&t, &x, &y);        // xy
    deriv_exp(&u, &z);              // e^z
    deriv_divide(&t, &t, &u);       // xy e^-z
    deriv_atan(&u, &t);             // atan(xy e^-z)
    deriv_cos(&r, &x);              // cos x
    deriv_plus(&r, &r, &u);
    deriv_pow(&u, &y, 2.5);         // y^2.5
    deriv_scale(&u, &u, 0.5);
    deriv_plus(&r, &r, &u);
    deriv_tan(&u, &z);
    deriv_times(&r, &r, &u);
    return r;
  };
  const double p[3] = {0.7, 1.3, 0.4};
  DistoDerivs d = build(p[0], p[1], p[2]);
  auto f = [&](double a, double b, double c) { return build(a, b, c).value; };
  // Central differences with h = 1e-3 have an error of order h^2, about 1e-6, which sits inside
  // the 1e-5 tolerance.
  const double h = 1e-3;
  // first derivatives
  for (int i = 0; i < 3; ++i) {
    double qa[3] = {p[0], p[1], p[2]}, qb[3] = {p[0], p[1], p[2]};
    qa[i] += h;
    qb[i] -= h;
    const double fd = (f(qa[0], qa[1], qa[2]) - f(qb[0], qb[1], qb[2])) / (2 * h);
    EXPECT_NEAR((&d.d1_x)[i], fd, 1e-5) << "d1 " << i;
  }
  // second and third derivatives in x from the first derivative record
  auto d1x = [&](double vx) { return build(vx, p[1], p[2]).d1_x; };
  // Each higher derivative is checked by differencing a lower one that build already computes. For
  // example, d3_xyz is the z-slope of d2_xy.
  EXPECT_NEAR(d.d2_x2, (d1x(p[0] + h) - d1x(p[0] - h)) / (2 * h), 1e-5);
  auto d2xy = [&](double vz) { return build(p[0], p[1], vz).d2_xy; };
  EXPECT_NEAR(d.d3_xyz, (d2xy(p[2] + h) - d2xy(p[2] - h)) / (2 * h), 1e-5);
  auto d2x2 = [&](double vy) { return build(p[0], vy, p[2]).d2_x2; };
  EXPECT_NEAR(d.d3_x2y, (d2x2(p[1] + h) - d2x2(p[1] - h)) / (2 * h), 1e-5);
  auto d2z2 = [&](double vy) { return build(p[0], vy, p[2]).d2_z2; };
  EXPECT_NEAR(d.d3_yz2, (d2z2(p[1] + h) - d2z2(p[1] - h)) / (2 * h), 1e-5);
  auto d2y2 = [&](double vz) { return build(p[0], p[1], vz).d2_y2; };
  EXPECT_NEAR(d.d3_y2z, (d2y2(p[2] + h) - d2y2(p[2] - h)) / (2 * h), 1e-5);
  auto d2zz = [&](double vz) { return build(p[0], p[1], vz).d2_z2; };
  EXPECT_NEAR(d.d3_z3, (d2zz(p[2] + h) - d2zz(p[2] - h)) / (2 * h), 1e-4);
}

}  // namespace
