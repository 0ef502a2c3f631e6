#pragma once
// Numeric routines against a vector's scale: polynomial fit with an accuracy check, its
// evaluation and derivative, sliding-window polynomial interpolation onto a new scale, and
// the vector functions interpolate, deriv, integ and group_delay. The vector functions take
// the unary convention (vecfuncs.h) plus the plot owning the input, the current plot and the
// length of the input's first dimension (0 or the whole length for a plain vector).

#include <cstdint>

struct plot;

// Fits the polynomial of DEGREE through the DEGREE + 1 points; SCRATCH holds
// (degree + 1) * (degree + 2) doubles. False when there is none or it misses a point.
bool ft_polyfit(const double* xdata, const double* ydata, double* result, int degree, double* scratch);
// Value at X (0 for a null coefficient array).
double ft_polyeval(double x, const double* coeffs, int degree);
// Replaces the first DEGREE coefficients with those of the derivative.
void ft_poly_deriv(double* coeffs, int degree);
// Interpolates DATA on OSCALE (OLEN points) onto NSCALE (NLEN points) into NDATA (zero-filled
// by the caller) with polynomials of DEGREE. False after a message on failure.
bool ft_interpolate(const double* data, double* ndata, const double* oscale, int olen, const double* nscale,
                    int nlen, int degree);
// Writes the new points after index LAST whose scale is not beyond LIMIT in direction SIGN;
// returns the last index written.
int ft_interpolate_segment(const double* coeffs, int degree, double* ndata, int last, const double* nscale, int nlen,
                           double limit, int sign);

void* cx_interpolate(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl,
                     plot* newpl, int grouping);
void* cx_deriv(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl, plot* newpl,
               int grouping);
void* cx_integ(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl, plot* newpl,
               int grouping);
void* cx_group_delay(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl,
                     plot* newpl, int grouping);
