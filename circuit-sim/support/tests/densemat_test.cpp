/*
 * Tests for the dense real (Mat) and complex (CMat) matrices: determinant, inverse, products,
 * transposes, slicing, concatenation, norms, printing, echelon form, null space, and LU and QR
 * factorization. Each operation returns a new matrix, which the test frees with mat_free or
 * cmat_free. Entries are set and read through rows[i][j]. Where rounding matters, the checks use
 * identities such as A times its inverse equals I, or L times U equals A, rather than stored
 * answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "densemat.h"
#include "rng.h"

namespace {

// Fills a new r by c matrix row by row: list element k goes to row k / c, column k % c. The list
// must not be longer than r * c.
CMat* cm(int r, int c, std::initializer_list<cx_complex> v) {
  CMat* m = cmat_new(r, c);
  int k = 0;
  for (auto z : v) m->rows[k / c][k % c] = z, ++k;
  return m;
}

Mat* rm(int r, int c, std::initializer_list<double> v) {
  Mat* m = mat_new(r, c);
  int k = 0;
  for (auto x : v) m->rows[k / c][k % c] = x, ++k;
  return m;
}

// Compares the shapes first and stops on a mismatch. Then it checks each real and imaginary part
// within tol; a tol of 0 demands exact equality.
void expect_cmat_near(const CMat* a, const CMat* b, double tol, const char* what) {
  ASSERT_EQ(a->nrows, b->nrows) << what;
  ASSERT_EQ(a->ncols, b->ncols) << what;
  for (int i = 0; i < a->nrows; ++i)
    for (int j = 0; j < a->ncols; ++j) {
      EXPECT_NEAR(a->rows[i][j].re, b->rows[i][j].re, tol) << what << " (" << i << "," << j << ")";
      EXPECT_NEAR(a->rows[i][j].im, b->rows[i][j].im, tol) << what << " (" << i << "," << j << ")";
    }
}

TEST(DenseMat, DeterminantsAndInverse) {
  // m = [[1+2i, 3-i], [i, 2+2i]]. Its determinant is (1+2i)(2+2i) - (3-i)i = (-2+6i) - (1+3i) =
  // -3+3i.
  CMat* m = cm(2, 2, {{1, 2}, {3, -1}, {0, 1}, {2, 2}});
  const cx_complex d = cmat_det(m);
  const cx_complex want = cx_sub(cx_mul({1, 2}, {2, 2}), cx_mul({3, -1}, {0, 1}));
  EXPECT_DOUBLE_EQ(d.re, want.re);
  EXPECT_DOUBLE_EQ(d.im, want.im);
  CMat* id3 = cmat_identity(3);
  EXPECT_EQ(cmat_det(id3).re, 1);
  EXPECT_EQ(cmat_det(id3).im, 0);
  CMat* inv = cmat_inverse(m);
  CMat* prod = cmat_mul(inv, m);
  CMat* id2 = cmat_identity(2);
  expect_cmat_near(prod, id2, 1e-14, "inverse times matrix");
  for (CMat* x : {m, id3, inv, prod, id2}) cmat_free(x);

  // A 5 x 5 real matrix: expansion against a known determinant and inverse.
  sim_srand(4);
  Mat* r = mat_random(5, 5, -1, 1);
  Mat* ri = mat_inverse(r);
  Mat* rp = mat_mul(r, ri);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(rp->rows[i][j], i == j ? 1 : 0, 1e-12) << i << "," << j;
  Mat* t = mat_transpose(r);
  // A transpose has the same determinant as the original matrix.
  EXPECT_NEAR(mat_det(t), mat_det(r), 1e-13);
  Mat* tri = rm(3, 3, {2, 5, 7, 0, 3, 1, 0, 0, 4});
  // For an upper triangular matrix the determinant is the diagonal product, 2 * 3 * 4 = 24.
  EXPECT_DOUBLE_EQ(mat_det(tri), 24);
  for (Mat* x : {r, ri, rp, t, tri}) mat_free(x);
}

TEST(DenseMat, LargeMatrixDeterminantByElimination) {
  Mat* m = mat_identity(20);
  m->rows[3][3] = 2;
  m->rows[7][7] = -3;
  m->rows[0][19] = 5;  // upper entries do not change a triangular determinant
  // The diagonal is all ones except 2 and -3, so the product is -6.
  EXPECT_NEAR(mat_det(m), -6, 1e-12);
  mat_free(m);
}

TEST(DenseMat, ScalarProducts) {
  // A 1 x 1 matrix on either side of cmat_mul acts as a scalar. Both products must equal
  // cmat_scale by 2i with zero tolerance.
  CMat* s = cm(1, 1, {{0, 2}});
  CMat* m = cm(2, 2, {{1, 0}, {0, 1}, {2, 2}, {-1, 0}});
  CMat* a = cmat_mul(s, m);
  CMat* b = cmat_mul(m, s);
  CMat* c = cmat_scale(m, {0, 2});
  expect_cmat_near(a, c, 0, "scalar on the left");
  expect_cmat_near(b, c, 0, "scalar on the right");
  for (CMat* x : {s, m, a, b, c}) cmat_free(x);
}

TEST(DenseMat, ShapesAndPieces) {
  Mat* m = rm(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Mat* rc = mat_remove_col(m, 1);
  EXPECT_EQ(rc->ncols, 2);
  EXPECT_EQ(rc->rows[0][0], 1);
  EXPECT_EQ(rc->rows[0][1], 3);
  EXPECT_EQ(rc->rows[2][1], 9);
  Mat* rr = mat_remove_row(m, 0);
  EXPECT_EQ(rr->rows[0][0], 4);
  // mat_submatrix takes inclusive row and column bounds: rows 1 to 2 of column 0 give 4 and 7.
  Mat* sub = mat_submatrix(m, 1, 2, 0, 0);
  EXPECT_EQ(sub->nrows, 2);
  EXPECT_EQ(sub->ncols, 1);
  EXPECT_EQ(sub->rows[0][0], 4);
  EXPECT_EQ(sub->rows[1][0], 7);
  Mat* col = mat_submatrix(m, 0, 2, 2, 2);
  Mat* h = mat_hcat(m, col);
  EXPECT_EQ(h->ncols, 4);
  EXPECT_EQ(h->rows[2][3], 9);
  mat_free(col);
  Mat* v = mat_vcat(m, rr);
  EXPECT_EQ(v->nrows, 5);
  EXPECT_EQ(v->rows[4][2], 9);
  EXPECT_EQ(mat_trace(m), 15);
  // This is the Frobenius norm: the squares 1 through 81 of the entries sum to 285.
  EXPECT_DOUBLE_EQ(mat_norm(m), std::sqrt(285.0));
  Mat* two = rm(2, 2, {1, 2, 3, 4});
  // A 2 x 2 adjugate swaps the diagonal and negates the off-diagonal entries, so [[1,2],[3,4]]
  // becomes [[4,-2],[-3,1]].
  Mat* adj = mat_adjugate(two);
  mat_free(two);
  EXPECT_EQ(adj->rows[0][0], 4);
  EXPECT_EQ(adj->rows[0][1], -2);
  EXPECT_EQ(adj->rows[1][0], -3);
  mat_resize(m, 2, 2);
  // mat_resize does not keep the old entries: rows[1][1] held 5 and reads 0 afterwards.
  EXPECT_EQ(m->rows[1][1], 0);
  // mat_free_checked accepts null.
  mat_free_checked(nullptr);
  for (Mat* x : {m, rc, rr, sub, h, v, adj}) mat_free(x);

  CMat* z = cm(1, 2, {{3, 4}, {0, 1}});
  // This is the square root of the sum of 1/|z|^2 over the entries: |3+4i|^2 = 25 and |i|^2 = 1.
  EXPECT_DOUBLE_EQ(cmat_recip_norm(z), std::sqrt(1.0 / 25 + 1.0));
  CMat* zh = cmat_conj_transpose(z);
  // The conjugate transpose moves i at (0,1) to (1,0) as -i.
  EXPECT_EQ(zh->rows[1][0].im, -1);
  cmat_free(z);
  cmat_free(zh);
}

TEST(DenseMat, PrintFormat) {
  Mat* m = rm(2, 2, {1, 2, 3, 4});
  testing::internal::CaptureStdout();
  mat_print(m);
  // Each entry is printed with six decimals followed by a tab. Rows are separated by a newline,
  // the whole sits inside brackets, and a blank line follows. An empty matrix prints only "[]".
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[1.000000\t2.000000\t\n3.000000\t4.000000\t]\n\n");
  Mat* e = mat_new(0, 3);
  testing::internal::CaptureStdout();
  mat_print(e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[]");
  CMat* c = cm(1, 1, {{1, -2}});
  testing::internal::CaptureStdout();
  cmat_print(c);
  // A complex entry prints as the real part, "+i", then the imaginary part with its own sign.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[1.000000+i-2.000000\t]\n\n");
  mat_free(m);
  mat_free(e);
  cmat_free(c);
}

}  // namespace

namespace {

Mat* rmat(int r, int c, std::initializer_list<double> v) {
  Mat* m = mat_new(r, c);
  int k = 0;
  for (auto x : v) m->rows[k / c][k % c] = x, ++k;
  return m;
}

TEST(DenseMatExtras, EchelonNullSpaceLuQr) {
  // Row 2 is twice row 1, so the rank is 2 and the null space has one dimension.
  Mat* a = rmat(3, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1});  // rank 2
  Mat* e = mat_row_echelon(a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(e->rows[i][j], 0) << "below the diagonal " << i << "," << j;
  // The first pivot is scaled to 1.
  EXPECT_DOUBLE_EQ(e->rows[0][0], 1);
  EXPECT_NEAR(e->rows[2][2], 0, 1e-15) << "rank 2: the last row vanishes";
  Mat* ns = mat_null_space(a);
  ASSERT_EQ(ns->nrows, 3);
  ASSERT_EQ(ns->ncols, 1);
  Mat* an = mat_mul(a, ns);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(an->rows[i][0], 0, 1e-12);
  double len = 0;
  for (int i = 0; i < 3; ++i) len += ns->rows[i][0] * ns->rows[i][0];
  // The null-space column comes back with unit length.
  EXPECT_NEAR(len, 1, 1e-12);
  Mat* full = mat_identity(3);
  Mat* none = mat_null_space(full);
  // A full-rank matrix gives a 0 x 0 result, not a 3 x 0 one.
  EXPECT_EQ(none->nrows, 0);
  EXPECT_EQ(none->ncols, 0);

  Mat* b = rmat(3, 3, {4, 3, 2, 2, 1, 3, 3, 2, 1});
  // L comes back in first with a unit diagonal and U in second. No row permutation is returned, so
  // L times U must equal b itself.
  MatPair lu = mat_lu(b);
  Mat* prod = mat_mul(lu.first, lu.second);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lu.first->rows[i][i], 1);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(prod->rows[i][j], b->rows[i][j], 1e-12);
      if (j > i) {
        EXPECT_EQ(lu.first->rows[i][j], 0);
      }
      if (j < i) {
        EXPECT_EQ(lu.second->rows[i][j], 0);
      }
    }
  }
  // Q must be orthogonal (Q transposed times Q is I) and R upper triangular, with Q times R equal
  // to b.
  MatPair qr = mat_qr(b);
  Mat* qrp = mat_mul(qr.first, qr.second);
  Mat* qt = mat_transpose(qr.first);
  Mat* qtq = mat_mul(qt, qr.first);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(qrp->rows[i][j], b->rows[i][j], 1e-12);
      EXPECT_NEAR(qtq->rows[i][j], i == j ? 1 : 0, 1e-12);
      if (j < i) {
        EXPECT_EQ(qr.second->rows[i][j], 0);
      }
    }
  Mat* r1 = rmat(1, 3, {1, 2, 3});
  Mat* r2 = rmat(1, 3, {4, 5, 6});
  // The dot product of two 1 x 3 rows is 4 + 10 + 18 = 32.
  EXPECT_EQ(mat_dot(r1, r2), 32);
  Mat* tin = rmat(2, 2, {2, 4, 7, 8});
  // Diagonal entries become reciprocals (2 to 0.5, 8 to 0.125), and the entry below the diagonal
  // comes back 0 even though the input held 7 there.
  Mat* t = mat_triu_recip(tin);
  EXPECT_EQ(t->rows[0][0], 0.5);
  EXPECT_EQ(t->rows[0][1], -0.5);
  EXPECT_EQ(t->rows[1][0], 0);
  EXPECT_EQ(t->rows[1][1], 0.125);
  for (Mat* x : {a, e, ns, an, full, none, b, lu.first, lu.second, prod, qr.first, qr.second, qrp, qt, qtq, r1, r2, tin, t})
    mat_free(x);

  CMat* c = cmat_new(2, 2);
  c->rows[0][0] = {0, 2};
  c->rows[0][1] = {2, 0};
  c->rows[1][0] = {1, 0};
  c->rows[1][1] = {0, 0};
  CMat* ce = cmat_row_echelon(c);
  // The pivot 2i is scaled to 1.
  EXPECT_NEAR(ce->rows[0][0].re, 1, 1e-15);
  EXPECT_NEAR(ce->rows[0][0].im, 0, 1e-15);
  EXPECT_EQ(ce->rows[1][0].re, 0);
  CMat* ct = cmat_triu_recip(c);
  // The reciprocal of 2i is -0.5i.
  EXPECT_NEAR(ct->rows[0][0].im, -0.5, 1e-15);
  cmat_free(c);
  cmat_free(ce);
  cmat_free(ct);
}

}  // namespace
