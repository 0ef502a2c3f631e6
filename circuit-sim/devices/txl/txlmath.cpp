// Gauss-Jordan elimination and the cubic root of the lossy-line approximations.
#include "txlmath.h"

#include <cmath>
#include <utility>

// Gauss-Jordan with partial pivoting. For each column the largest remaining magnitude is swapped
// up, the row is normalised, and the column is cleared from the other two rows, so on success
// column 3 holds the solution. On failure A is left partly reduced.
bool TXLgaussJordan(double A[3][4], double threshold) {
  for (int i = 0; i < 3; i++) {
    int best = i;
    double big = std::fabs(A[i][i]);
    for (int r = i + 1; r < 3; r++)
      if (std::fabs(A[r][i]) > big) {
        big = std::fabs(A[r][i]);
        best = r;
      }
    if (big < threshold) return false;
    if (best != i)
      for (int c = i; c < 4; c++) std::swap(A[i][c], A[best][c]);
    double p = A[i][i];
    for (int c = i; c < 4; c++) A[i][c] /= p;
    A[i][i] = 1.0;
    for (int r = 0; r < 3; r++) {
      if (r == i) continue;
      double f = A[r][i];
      for (int c = i; c < 4; c++) A[r][c] -= f * A[i][c];
    }
  }
  return true;
}

// The start comes from the trigonometric form when Q^3 >= R^2 (three real roots) and from
// Cardano's form otherwise. Up to 32 Newton steps refine it, stopping once a step is at most 5e-4.
// Without convergence the unrefined start is returned.
double TXLcubicRoot(double a, double b, double c) {
  double Q = (a * a - 3 * b) / 9, R = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
  double x0;
  if (Q * Q * Q - R * R >= 0) {
    double theta = std::acos(R / (Q * std::sqrt(Q)));
    x0 = -2 * std::sqrt(Q) * std::cos(theta / 3) - a / 3;
  } else if (R > 0) {
    double M = std::cbrt(std::sqrt(R * R - Q * Q * Q) + R);
    x0 = -(Q / M + M) - a / 3;
  } else if (R != 0) {
    double M = std::cbrt(std::sqrt(R * R - Q * Q * Q) - R);
    x0 = Q / M + M - a / 3;
  } else {
    x0 = -a / 3;
  }
  double x = x0;
  for (int k = 0; k < 32; k++) {
    double f = ((x + a) * x + b) * x + c, fp = (3 * x + 2 * a) * x + b;
    double next = x - f / fp;
    if (std::fabs(next - x) <= 5e-4) return x;
    x = next;
  }
  return x0;
}
