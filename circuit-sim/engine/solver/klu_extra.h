#pragma once
// Operations on KLU's compressed-column arrays and factor objects that the library itself
// does not offer: determinant factors, printing, scaling, conversion to compressed rows and
// matrix-vector products. They follow the library's conventions: the control record's
// status is set, and the result is 1 for success and 0 for failure.

#include <klu.h>

int klu_get_det_factors(klu_numeric* numeric, klu_symbolic* symbolic, double* udiag, int* pnum, int* q,
                        double* rs, klu_common* common);
int klu_z_get_det_factors(klu_numeric* numeric, klu_symbolic* symbolic, double* udiagRe, double* udiagIm,
                          int* pnum, int* q, double* rs, klu_common* common);
int klu_print_csc(const int* ap, const int* ai, const double* ax, int n, const int* rowMap, const int* colMap);
int klu_z_print_csc(const int* ap, const int* ai, const double* ax, int n, const int* rowMap, const int* colMap);
int klu_scale_values(const int* ap, double* ax, int n, klu_common* common, double constant);
int klu_z_scale_values(const int* ap, double* ax, int n, klu_common* common, double constant);
int klu_csc_to_csr(const int* ap, const int* ai, const double* ax, int* rp, int* rj, double* rx, int n, int nz,
                   klu_common* common);
int klu_z_csc_to_csr(const int* ap, const int* ai, const double* ax, int* rp, int* rj, double* rx, int n, int nz,
                     klu_common* common);
int klu_csr_matvec(const int* rp, const int* rj, const double* rx, double* result, const double* input,
                   const int* outMap, const int* inMap, int n, klu_common* common);
int klu_z_csr_matvec(const int* rp, const int* rj, const double* rx, double* resultRe, const double* inputRe,
                     double* resultIm, const double* inputIm, const int* outMap, const int* inMap, int n,
                     klu_common* common);

// Status of a call made on an empty matrix (the library itself reports size 0 as invalid).
constexpr int KLU_EMPTY_MATRIX = 2;
