#pragma once
// Small dense real and complex matrices (one row per port in the S-parameter analysis): whole-
// matrix operations that return new matrices or write into a caller's, and the determinant,
// adjugate and inverse by cofactor expansion. Each row is its own zero-filled block; a matrix
// owns its rows. Indices start at 0; shapes are the caller's responsibility. A 1 x 1 matrix
// stands for a scalar in the products.

#include "cx.h"

struct Mat {
  double** rows;
  int nrows;
  int ncols;
};

struct CMat {
  cx_complex** rows;
  int nrows;
  int ncols;
};

Mat* mat_new(int r, int c);
Mat* mat_new_filled(int r, int c, double v);
Mat* mat_new_zero(int r, int c);
Mat* mat_new_ones(int r, int c);
Mat* mat_identity(int n);
Mat* mat_random(int r, int c, double a, double b);
void mat_resize(Mat* m, int r, int c);
void mat_free(Mat* m);
void mat_free_checked(Mat* m);
void mat_fill(Mat* m, double v);
inline double mat_get(const Mat* m, int i, int j) { return m->rows[i][j]; }
inline void mat_set(Mat* m, int i, int j, double v) { m->rows[i][j] = v; }
Mat* mat_copy(const Mat* m);
Mat* mat_scale(const Mat* m, double k);
Mat* mat_add(const Mat* a, const Mat* b);
Mat* mat_sub(const Mat* a, const Mat* b);
Mat* mat_mul(const Mat* a, const Mat* b);
Mat* mat_transpose(const Mat* m);
double mat_trace(const Mat* m);
double mat_norm(const Mat* m);
Mat* mat_submatrix(const Mat* m, int r0, int r1, int c0, int c1);
void mat_submatrix_into(const Mat* m, Mat* dest, int r0, int r1, int c0, int c1);
Mat* mat_remove_row(const Mat* m, int k);
Mat* mat_remove_col(const Mat* m, int k);
void mat_remove_row_into(const Mat* m, Mat* dest, int k);
void mat_remove_col_into(const Mat* m, Mat* dest, int k);
Mat* mat_hcat(const Mat* a, const Mat* b);
Mat* mat_vcat(const Mat* a, const Mat* b);
double mat_det(const Mat* m);
Mat* mat_adjugate(const Mat* m);
Mat* mat_inverse(const Mat* m);
void mat_print(const Mat* m);

// Operations offered beside the analysis's needs.
struct MatPair {
  Mat* first;
  Mat* second;
};
// Row-echelon form: each leading non-zero entry scaled to 1, the entries below it eliminated.
Mat* mat_row_echelon(const Mat* m);
// Orthogonal basis of the null space as unit-length columns; 0 x 0 when there is none.
Mat* mat_null_space(const Mat* m);
// LU factors without pivoting: (unit lower triangular, upper triangular).
MatPair mat_lu(const Mat* m);
// QR factors by Gram-Schmidt: (Q with orthonormal columns, upper triangular R).
MatPair mat_qr(const Mat* m);
// Dot product of the first rows of two one-row matrices.
double mat_dot(const Mat* a, const Mat* b);
// Element-wise upper-triangular reciprocal: 1 / m(i,i) on the diagonal, -m(i,j) / m(j,j)
// above it, 0 below.
Mat* mat_triu_recip(const Mat* m);

CMat* cmat_new(int r, int c);
CMat* cmat_new_filled(int r, int c, double re, double im);
CMat* cmat_new_zero(int r, int c);
CMat* cmat_new_ones(int r, int c);
CMat* cmat_identity(int n);
CMat* cmat_random(int r, int c, double a, double b);
void cmat_resize(CMat* m, int r, int c);
void cmat_free(CMat* m);
void cmat_free_checked(CMat* m);
void cmat_fill(CMat* m, double re, double im);
inline cx_complex cmat_get(const CMat* m, int i, int j) { return m->rows[i][j]; }
inline void cmat_set(CMat* m, int i, int j, cx_complex z) { m->rows[i][j] = z; }
CMat* cmat_copy(const CMat* m);
void cmat_copy_into(const CMat* m, CMat* dest);
CMat* cmat_scale_real(const CMat* m, double k);
CMat* cmat_scale(const CMat* m, cx_complex z);
void cmat_scale_into(const CMat* m, cx_complex z, CMat* dest);
CMat* cmat_add(const CMat* a, const CMat* b);
CMat* cmat_sub(const CMat* a, const CMat* b);
CMat* cmat_mul(const CMat* a, const CMat* b);
void cmat_mul_into(const CMat* a, const CMat* b, CMat* dest);
CMat* cmat_transpose(const CMat* m);
CMat* cmat_conj_transpose(const CMat* m);
cx_complex cmat_trace(const CMat* m);
double cmat_recip_norm(const CMat* m);
CMat* cmat_submatrix(const CMat* m, int r0, int r1, int c0, int c1);
void cmat_submatrix_into(const CMat* m, CMat* dest, int r0, int r1, int c0, int c1);
CMat* cmat_remove_row(const CMat* m, int k);
CMat* cmat_remove_col(const CMat* m, int k);
void cmat_remove_row_into(const CMat* m, CMat* dest, int k);
void cmat_remove_col_into(const CMat* m, CMat* dest, int k);
CMat* cmat_hcat(const CMat* a, const CMat* b);
CMat* cmat_vcat(const CMat* a, const CMat* b);
cx_complex cmat_det(const CMat* m);
CMat* cmat_adjugate(const CMat* m);
CMat* cmat_inverse(const CMat* m);
void cmat_inverse_into(const CMat* m, CMat* dest);
void cmat_print(const CMat* m);
CMat* cmat_row_echelon(const CMat* m);
CMat* cmat_triu_recip(const CMat* m);
