#pragma once
// Numerics of the lossy-line approximations shared by the single and the coupled lines:
// a 3-by-4 Gauss-Jordan elimination and the real root of a cubic.

// Solves the 3x3 system whose right-hand side is column 3 of A in place; false when no
// pivot reaches the threshold (the caller reports it).
bool TXLgaussJordan(double A[3][4], double threshold);
// The real root of x^3 + a x^2 + b x + c, polished by Newton steps.
double TXLcubicRoot(double a, double b, double c);
