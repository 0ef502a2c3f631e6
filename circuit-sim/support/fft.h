#pragma once
// The simulator's fast Fourier transform: in-place complex and real transforms of N = 2^M
// points, forward and inverse, with cosine and bit-reversal tables built once per size and
// cached process-wide until fft_free. Call fft_init for the exponent before transforming
// (a transform whose tables are missing builds them itself).
//
// Packed real spectrum (real forward output, real inverse input), N doubles: [0] X0,
// [1] X(N/2), then Re X(k), Im X(k) at [2k], [2k+1] for k = 1 .. N/2 - 1.

#include <cstdint>

#include "cx.h"

// Builds the tables for exponent M: 0 on success, 1 for M outside 0..31, 2 without memory.
int fft_init(int m);
// Frees every cached table.
void fft_free();

// X(k) = sum x(n) e^(-2 pi i k n / N), unscaled, for each of ROWS consecutive rows.
void fft_forward(cx_complex* data, int m, int rows);
// x(n) = (1/N) sum X(k) e^(+2 pi i k n / N).
void fft_inverse(cx_complex* data, int m, int rows);
// Real forward transform into the packed spectrum, unscaled.
void fft_real_forward(double* data, int m, int rows);
// From the packed spectrum back to N reals, scaled by 1/N.
void fft_real_inverse(double* data, int m, int rows);

// Product of two packed real spectra of N points.
void fft_real_spectrum_product(const double* a, const double* b, double* out, long n);
// OUT(i) = A(i) B(i) for COUNT complex values.
void fft_complex_product(const cx_complex* a, const cx_complex* b, cx_complex* out, long count);

// Writes the transpose of the ROWS x COLS matrix IN into OUT (COLS x ROWS).
void fft_transpose_real(const double* in, double* out, long rows, long cols);
void fft_transpose_complex(const cx_complex* in, cx_complex* out, long rows, long cols);

// The cached tables (null when not built), for inspection.
const double* fft_cos_table(int m);
const uint16_t* fft_bitrev_table(int k);
